// A data module of stored form text with a connection, a query, its update
// object and a data source: every component found by its class name, every
// property by its name, and the connection made once the text is read.
#include <gtest/gtest.h>

#include "platform/classes/datamodule.h"
#include "platform/classes/formtext.h"
#include "platform/classes/stringlist.h"
#include "platform/db/datasource.h"
#include "platform/db/params.h"
#include "platform/zdb/zupdatesql.h"
#include "zdbtest.h"

namespace qel::zdbtest {
namespace {

// The text goes between the apostrophes as it is, so it must hold none of its own: one inside
// would end the form's literal early.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

class ZdbFormText : public ZdbTest {};

TEST_F(ZdbFormText, ModuleWithConnectionQueryAndUpdateObject) {
  const std::string t = Table("zf_items", "id int, name varchar(20)");
  Exec("insert into " + t + " values (1, 'один'), (2, 'два')");
  const std::string port = pgtest::Setting("port");
  const std::string text =
      "object Module: TDataModule\n"
      "  object Conn: TZConnection\n"
      "    Protocol = 'postgresql-8'\n"
      "    HostName = " + Quoted(pgtest::Setting("host")) + "\n" +
      (port.empty() ? "" : "    Port = " + port + "\n") +
      "    Database = " + Quoted(pgtest::Setting("dbname")) + "\n"
      "    User = " + Quoted(pgtest::Setting("user")) + "\n"
      "    Properties.Strings = (\n"
      "      'controls_cp=CP_UTF16'\n"
      "      'AutoEncodeStrings=ON')\n"
      "    TransactIsolationLevel = tiReadCommitted\n"
      "    ControlsCodePage = cCP_UTF16\n"
      "    Connected = True\n"
      "  end\n"
      "  object Items: TZQuery\n"
      "    Connection = Conn\n"
      "    UpdateObject = ItemsUpdate\n"
      "    SQL.Strings = (\n"
      "      'select * from " + t + "'\n"
      "      'where id >= :ID order by id')\n"
      "    Params = <\n"
      "      item\n"
      "        DataType = ftInteger\n"
      "        Name = 'ID'\n"
      "        ParamType = ptInput\n"
      "      end>\n"
      "    IndexFieldNames = 'NAME'\n"
      "  end\n"
      "  object ItemsUpdate: TZUpdateSQL\n"
      "    ModifySQL.Strings = (\n"
      "      'update " + t + " set name = :NAME where id = :OLD_ID')\n"
      "  end\n"
      "  object Source: TDataSource\n"
      "    DataSet = Items\n"
      "  end\n"
      "end\n";
  // The root object's class is looked up by the name in the text, so it has to be registered
  // before the read.
  RegisterClass(TDataModule::StaticClass());
  std::unique_ptr<TComponent> root(ReadComponentFromText(text));
  ASSERT_NE(root, nullptr);
  // The cast gives null both for a missing component and for one of another class, so the
  // assertions below cover either case before the pointers are used.
  auto* connection = dynamic_cast<TZConnection*>(root->FindComponent("Conn"));
  auto* items = dynamic_cast<TZQuery*>(root->FindComponent("Items"));
  ASSERT_NE(connection, nullptr);
  ASSERT_NE(items, nullptr);
  EXPECT_TRUE(connection->Connected());
  // The count stays at the two lines the text lists, although ControlsCodePage is set as a
  // property besides the controls_cp line.
  EXPECT_EQ(connection->Properties()->Count(), 2);
  // Items names ItemsUpdate before the text declares it, so this holds only if the reference is
  // settled once the later object exists.
  EXPECT_EQ(items->UpdateObject(), root->FindComponent("ItemsUpdate"));
  EXPECT_EQ(items->ParamByName("ID")->DataType(), ftInteger);

  // With 1 the condition id >= :ID takes both rows, which leaves the sort something to reorder.
  items->ParamByName("ID")->SetAsInteger(1);
  items->Open();
  // Texts come as wide fields for UTF-16 controls, sorted by name.
  EXPECT_EQ(items->FieldByName("NAME")->DataType(), ftWideString);
  // The SQL orders by id and would give 'один' first; IndexFieldNames sorts by NAME, where 'два'
  // comes before 'один', so the current row is id 2.
  EXPECT_EQ(items->FieldByName("NAME")->AsString(), "два");
  items->Edit();
  items->FieldByName("NAME")->SetAsString("второй");
  // Post sends the change through ModifySQL, with :NAME the new text and :OLD_ID the row's id
  // before the edit, here 2.
  items->Post();
  // A separate select shows that the table itself changed, not just the row held by items.
  EXPECT_EQ(Scalar("select name from " + t + " where id = 2").AsString(), "второй");

  // A password is set first so that its absence from the written text means it was held back, not
  // merely empty.
  connection->SetPassword("не-записывать");
  const std::string written = WriteComponentToText(root.get());
  EXPECT_NE(written.find("ControlsCodePage = cCP_UTF16"), std::string::npos) << written;
  EXPECT_NE(written.find("Connection = Conn"), std::string::npos) << written;
  EXPECT_EQ(written.find("Password"), std::string::npos) << written;
}

}  // namespace
}  // namespace qel::zdbtest
