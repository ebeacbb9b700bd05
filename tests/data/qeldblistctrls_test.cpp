// List controls over in-memory tables: binding, fields by name, defaults of
// new records, field properties, links and record copies.
#include "data/qeldblistctrls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/qellib.h"
#include "core/qelsys.h"
#include "data/qelvalues.h"
#include "platform/db/datasource.h"
#include "platform/db/fields.h"
#include "platform/db/params.h"
#include "platform/rtl/datetime.h"
#include "tests/data/registry_fixture.h"

namespace qel {
namespace {

using datatest::FieldSpec;

class ListControls : public datatest::RegistryTest {
protected:
  void SetUp() override {
    RegistryTest::SetUp();
    goods_ = List("GOODS");
    goods_->SetListKey(7);
    table_.reset(datatest::MakeTable({{"ID", ftInteger},
                                      {"NAME", ftString, 30},
                                      {"PRICE", ftFloat},
                                      {"PRICEDIV", ftInteger},
                                      {"DOCDATE", ftDate},
                                      {"STAMP", ftString, 30},
                                      {"NOTE", ftString, 30},
                                      {"-LISTID-", ftString, 30}}));
    table_->SetName("Goods");
    control_ = Create<TListControl>(table_.get());
  }
  void TearDown() override {
    delete control_;
    table_.reset();
    RegistryTest::TearDown();
  }

  TPropDesc* Prop(const std::string& name) { return FindOrAddPropDesc(goods_->Owner(), name); }
  // Binds the list and its fields.
  void Bind() {
    control_->SetObjectDescByName("GOODS");
    control_->BindPropControls();
  }

  TListDesc* goods_ = nullptr;
  std::unique_ptr<TMemDataSet> table_;
  TListControl* control_ = nullptr;
};

TEST_F(ListControls, BindingByKeyNameAndObject) {
  control_->SetObjectDescByID(7);
  EXPECT_EQ(control_->ListDesc(), goods_);
  control_->SetObjectDescByName("nothing");
  EXPECT_EQ(control_->ListDesc(), nullptr);
  control_->SetObjectDescByName("goods");
  EXPECT_EQ(control_->ListDesc(), goods_);
  control_->SetObjectDescByObject(nullptr);
  EXPECT_EQ(control_->ListDesc(), nullptr);
  control_->SetObjectDescByObject(goods_->Owner());
  EXPECT_EQ(control_->ListID(), "GOODS");
  EXPECT_EQ(control_->ListKey(), 7);
  table_->Append();
  table_->FieldByName("NAME")->SetAsString(" GOODS ");
  control_->SetObjectDescByObject(nullptr);
  control_->SetObjectDescByObject(table_->FieldByName("NAME"));
  EXPECT_EQ(control_->ListDesc(), goods_);
  table_->FieldByName("ID")->SetAsInteger(8);
  control_->SetObjectDescByObject(table_->FieldByName("ID"));
  EXPECT_EQ(control_->ListDesc(), nullptr);
}

TEST_F(ListControls, FieldsAreFoundOnlyOnceBound) {
  Prop("NAME");
  EXPECT_EQ(control_->FindFieldOrProp("NAME"), nullptr);
  Bind();
  EXPECT_EQ(control_->FindFieldOrProp("name"), table_->FieldByName("NAME"));
  EXPECT_EQ(GetPropDescOf(table_->FieldByName("NAME")), Prop("NAME"));
  EXPECT_EQ(GetPropDescOf(table_->FieldByName("NOTE")), nullptr);
  try {
    control_->FieldByNameOrError("X");
    FAIL();
  } catch (const Exception& error) {
    EXPECT_EQ(std::string(error.Message()), "Goods : Поле/свойство 'X' не найдено");
  }
  EXPECT_EQ(control_->SubListField(), nullptr);
  Prop("-LISTID-");
  Bind();
  EXPECT_EQ(control_->SubListField(), table_->FieldByName("-LISTID-"));
}

TEST_F(ListControls, DefaultsOfANewRecord) {
  Prop("ID")->SetDefaultValue("5");
  Prop("NAME")->SetDefaultValue("Новый");
  Prop("PRICE")->SetDefaultValue("2");
  Prop("PRICEDIV");
  Prop("STAMP")->SetParamName("now16");
  Prop("DOCDATE")->SetParamName("DATE");
  Prop("-LISTID-");
  Bind();
  table_->Append();
  table_->FieldByName("ID")->SetAsInteger(9);
  control_->ApplyDefaults("*");
  EXPECT_EQ(table_->FieldByName("ID")->AsInteger(), 9);  // only nulls are filled
  EXPECT_EQ(table_->FieldByName("NAME")->AsString(), "Новый");
  EXPECT_EQ(table_->FieldByName("PRICE")->AsFloat(), 2);
  EXPECT_EQ(table_->FieldByName("PRICEDIV")->AsInteger(), 1);
  EXPECT_EQ(table_->FieldByName("STAMP")->AsString().size(), TimeStampName(16).size());
  EXPECT_EQ(table_->FieldByName("DOCDATE")->AsDateTime(), GetQELDefaultDate());
  EXPECT_EQ(table_->FieldByName("-LISTID-")->AsString(), "GOODS");
  // A named list overwrites whatever the fields hold.
  table_->FieldByName("PRICE")->SetAsFloat(7);
  table_->FieldByName("NAME")->SetAsString("Старый");
  control_->ApplyDefaults("price;ID");
  EXPECT_EQ(table_->FieldByName("PRICE")->AsFloat(), 2);
  EXPECT_EQ(table_->FieldByName("ID")->AsInteger(), 5);
  EXPECT_EQ(table_->FieldByName("NAME")->AsString(), "Старый");
}

TEST_F(ListControls, KeywordDefaults) {
  Bind();
  table_->Append();
  TField* note = table_->FieldByName("NOTE");
  note->SetAsString("x");
  control_->ApplyDefaultKeyword(note, "clear");
  EXPECT_TRUE(note->IsNull());
  // Without a current counter a counter keyword does nothing.
  control_->ApplyDefaultKeyword(table_->FieldByName("ID"), "COUNTER5");
  EXPECT_TRUE(table_->FieldByName("ID")->IsNull());
  // A parameter of the data set: none here, so nothing changes.
  control_->ApplyDefaultKeyword(note, ":P");
  EXPECT_TRUE(note->IsNull());
  control_->ApplyDefaultKeyword(note, "unknown");
  EXPECT_TRUE(note->IsNull());
}

TEST_F(ListControls, ParentDateComesFromTheMaster) {
  std::unique_ptr<TMemDataSet> master(datatest::MakeTable({{"DOCDATE", ftDate}}));
  master->Append();
  master->FieldByName("DOCDATE")->SetAsDateTime(EncodeDate(2024, 3, 5));
  master->Post();
  std::unique_ptr<TDataSource> source(Create<TDataSource>(nullptr));
  source->SetDataSet(master.get());
  table_->SetMasterSource(source.get());
  Bind();
  table_->Append();
  control_->ApplyDefaultKeyword(table_->FieldByName("DOCDATE"), "PARENTDATE");
  EXPECT_EQ(table_->FieldByName("DOCDATE")->AsDateTime(), EncodeDate(2024, 3, 5));
  table_->SetMasterSource(nullptr);
}

TEST_F(ListControls, FieldPropertiesFromTheDescriptors) {
  Prop("NAME")->SetDisplayLabel("Наименование");
  Prop("NAME")->SetRequired(true);
  Prop("PRICE")->SetDisplayFormat(",0.00");
  Prop("NOTE")->SetDisplayFormat(" ");
  Bind();
  control_->DataEvent(dePropertyChange, reinterpret_cast<std::intptr_t>(goods_));
  EXPECT_EQ(table_->FieldByName("NAME")->DisplayLabel(), "Наименование");
  EXPECT_TRUE(table_->FieldByName("NAME")->Required());
  EXPECT_EQ(GetStrPropByName(table_->FieldByName("PRICE"), "DisplayFormat"), ",0.00");
  EXPECT_EQ(GetStrPropByName(table_->FieldByName("NOTE"), "DisplayFormat"), "");
  // Fields without a descriptor are hidden when titles are assigned.
  EXPECT_FALSE(table_->FieldByName("STAMP")->Visible());
  auto other = std::unique_ptr<TListControl>(Create<TListControl>(nullptr));
  other->SetAssignTitles(false);
  other->SetLinkID("L");
  control_->Assign(other.get());
  EXPECT_FALSE(control_->AssignTitles());
  EXPECT_EQ(control_->LinkID(), "");
}

TEST_F(ListControls, TheListIDFieldSwitchesTheList) {
  TListDesc* other = List("OTHER");
  Prop("-LISTID-");
  Bind();
  table_->Append();
  table_->FieldByName("-LISTID-")->SetAsString("OTHER");
  table_->Post();
  EXPECT_TRUE(control_->UpdateLinkedList());
  EXPECT_EQ(control_->ListDesc(), other);
  EXPECT_FALSE(control_->UpdateLinkedList());
}

TEST_F(ListControls, CopiesSkipCustomAndIdentityFields) {
  // Fields are custom (not copied) unless their rows say otherwise.
  Prop("NAME")->SetCustomField(false);
  Prop("NOTE");
  Bind();
  table_->Append();
  table_->FieldByName("ID")->SetAsInteger(1);
  table_->FieldByName("NAME")->SetAsString("Чай");
  table_->FieldByName("NOTE")->SetAsString("своё");
  table_->Post();
  EXPECT_TRUE(control_->CanCopyField(table_->FieldByName("NAME")));
  control_->CopyRecordTo(true);
  EXPECT_EQ(table_->State(), dsInsert);
  EXPECT_EQ(table_->FieldByName("NAME")->AsString(), "Чай");
  EXPECT_TRUE(table_->FieldByName("NOTE")->IsNull());
  EXPECT_TRUE(table_->FieldByName("ID")->IsNull());
  EXPECT_FALSE(control_->CopyDataInProgress());
  table_->Cancel();
}

TEST_F(ListControls, DependantsTakeTheValue) {
  Prop("NAME");
  Prop("NOTE")->SetSelfFieldName("NAME");
  Bind();
  table_->Append();
  table_->FieldByName("NAME")->SetAsString("Чай");
  ListFieldChanged(table_->FieldByName("NAME"));
  EXPECT_EQ(table_->FieldByName("NOTE")->AsString(), "Чай");
}

}  // namespace
}  // namespace qel
