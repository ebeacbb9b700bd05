// Data sets, fields and data sources read from stored form text: the
// classes are found by name, persistent fields join their data set, the
// data source finds its data set by name, and an active data set opens once
// everything is read.
#include <gtest/gtest.h>

#include "platform/classes/datamodule.h"
#include "platform/classes/formtext.h"
#include "platform/db/datasource.h"
#include "platform/db/memdataset.h"

namespace qel {
namespace {

const char* const kModule = R"(object Module: TDataModule
  object Table: TMemDataSet
    FieldDefs = <
      item
        Name = 'ID'
        DataType = ftInteger
      end
      item
        Name = 'NAME'
        DataType = ftString
        Size = 10
      end
      item
        Name = 'PRICE'
        DataType = ftFloat
      end>
    Active = True
    Filter = 'ID > 1'
    object TableID: TIntegerField
      FieldName = 'ID'
      Required = True
      DisplayFormat = '#,##0'
    end
    object TableNAME: TStringField
      DisplayLabel = 'Наименование'
      FieldName = 'NAME'
      Size = 10
    end
    object TablePRICE: TFloatField
      FieldName = 'PRICE'
      Visible = False
      Currency = True
    end
  end
  object Source: TDataSource
    DataSet = Table
    AutoEdit = False
  end
end
)";

TEST(DataSetFormText, ModuleWithPersistentFields) {
  RegisterClass(TDataModule::StaticClass());
  TComponent* root = ReadComponentFromText(kModule);
  ASSERT_NE(root, nullptr);
  auto* table = dynamic_cast<TMemDataSet*>(root->FindComponent("Table"));
  auto* source = dynamic_cast<TDataSource*>(root->FindComponent("Source"));
  ASSERT_NE(table, nullptr);
  ASSERT_NE(source, nullptr);
  EXPECT_TRUE(table->Active());
  EXPECT_EQ(source->DataSet(), table);
  EXPECT_FALSE(source->AutoEdit());
  EXPECT_EQ(source->State(), dsBrowse);
  ASSERT_EQ(table->FieldCount(), 3);
  EXPECT_FALSE(table->DefaultFields());
  TField* id = table->FieldByName("ID");
  EXPECT_EQ(id, root->FindComponent("TableID"));
  EXPECT_EQ(id->Owner(), root);
  EXPECT_TRUE(id->Required());
  EXPECT_EQ(table->FieldByName("NAME")->DisplayLabel(), "Наименование");
  EXPECT_FALSE(table->FieldByName("PRICE")->Visible());

  table->AppendRecord({Variant(1), Variant("one"), Variant(1.5)});
  table->AppendRecord({Variant(1234), Variant("many"), Variant(2.5)});
  table->SetFiltered(true);
  EXPECT_EQ(table->RecordCount(), 1);
  EXPECT_EQ(id->DisplayText(), "1,234");
  root->Free();
}

}  // namespace
}  // namespace qel
