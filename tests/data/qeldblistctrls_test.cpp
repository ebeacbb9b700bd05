// List controls over in-memory tables: binding, fields by name, defaults of
// new records, field properties, links and record copies.
#include "data/qeldblistctrls.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/qelcls.h"
#include "core/qellib.h"
#include "core/qelsys.h"
#include "data/qelblobutil.h"
#include "data/qelvalues.h"
#include "platform/db/datasource.h"
#include "platform/db/fields.h"
#include "platform/classes/stringlist.h"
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

// A FILEPATH field loads the file it names, compressed, into its parent
// blob field; an empty path clears the blob; a path to nothing leaves it.
TEST_F(ListControls, AFilePathLoadsItsFileIntoTheParentBlob) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("qel-filepath-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(dir);
  const std::string text = "Договор поставки № 7\r\n";
  std::string binary(300000, '\0');
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 7919) >> 3);
  std::ofstream(dir / "text.txt", std::ios::binary) << text;
  std::ofstream(dir / "data.bin", std::ios::binary) << binary;

  std::unique_ptr<TMemDataSet> docs(datatest::MakeTable({{"ID", ftInteger},
                                                         {"FilePath", ftString, 200},
                                                         {"FILEPATH2", ftString, 200},
                                                         {"DOC", ftBlob}}));
  TListDesc* list = List("DOCS");
  FindOrAddPropDesc(list->Owner(), "FILEPATH")->SetParentFieldName("DOC");
  FindOrAddPropDesc(list->Owner(), "FILEPATH2")->SetParentFieldName("NOSUCH");
  auto* control = Create<TListControl>(docs.get());
  control->SetObjectDescByName("DOCS");
  control->BindPropControls();
  docs->Append();
  TField* path = docs->FieldByName("FilePath");
  TField* doc = docs->FieldByName("DOC");

  struct Case {
    std::string path;
    std::string document;  // what the blob holds afterwards, decompressed
    bool compressed;
  };
  const Case cases[] = {
      {(dir / "text.txt").string(), text, true},
      {(dir / "data.bin").string(), binary, true},
      {(dir / "missing.txt").string(), binary, true},  // left as it was
      {"", "", false},
  };
  for (const Case& c : cases) {
    path->SetAsString(c.path);
    ListFieldChanged(path);
    EXPECT_EQ(ReadCompressedBlob(doc), c.document) << c.path;
    std::string bytes;
    EXPECT_EQ(DecompressBytes(doc->AsString(), bytes), c.compressed) << c.path;
    EXPECT_EQ(doc->IsNull(), c.path.empty()) << c.path;
  }

  TField* orphan = docs->FieldByName("FILEPATH2");
  orphan->SetAsString((dir / "text.txt").string());
  EXPECT_THROW(ListFieldChanged(orphan), EDatabaseError);
  docs->Cancel();
  delete control;
  std::filesystem::remove_all(dir);
}

// ---- Lists of a window ----

// A window root: its own list "ORDERS" shown by the data set "ObjTable",
// and the lists of its other data sets by name.
class TWindowRoot : public TComponent, public IrAppRoot {
  QEL_CLASS(TWindowRoot, TComponent)

public:
  TWindowRoot() : TComponent(nullptr) { lists.SetText("Goods=GOODS\nLines=LINES"); }
  void Run(Variant&, TObject*, const std::string&, const std::string&, TObject*) override {}
  TObject* MasterField() override { return nullptr; }
  TObject* MasterSender() override { return nullptr; }
  TDataSet* ValuesDataSet() override { return values; }
  std::string MasterItem(Integer index) override {
    if (index == kRootMasterListID) return "ORDERS";
    return index == kRootMasterListName ? "ObjTable" : "";
  }
  TStrings* MasterLists() override { return &lists; }
  bool MasterListActive() override { return active; }
  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TComponent::QueryInterface(iid, out);
  }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

  TStringList lists;
  bool active = true;
  TDataSet* values = nullptr;
};

// The application: every component belongs to its one root.
class TWindowApp : public TComponent, public IrApp {
  QEL_CLASS(TWindowApp, TComponent)

public:
  explicit TWindowApp(TWindowRoot* root) : TComponent(nullptr), root_(root) {}
  void OpenRoot(Variant&, TObject*, const std::string&, const std::string&, TObject*) override {}
  std::string GetScriptText(const std::string&) override { return {}; }
  TStrings* GetScriptCalls() override { return nullptr; }
  Integer GetScriptErrorLine() override { return 0; }
  bool GetAppRoot(IrAppRoot*& root) override {
    root = root_;
    return root_ != nullptr;
  }
  bool GetAppRootOf(IrAppRoot*& root, TComponent*) override { return GetAppRoot(root); }
  TComponent* RunScript(TComponent*, const std::string&) override { return nullptr; }
  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TComponent::QueryInterface(iid, out);
  }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

private:
  TWindowRoot* root_;
};

}  // namespace

QEL_RTTI(TWindowRoot) { c.Implements<IrAppRoot>(); }
QEL_RTTI(TWindowApp) { c.Implements<IrApp>(); }

namespace {

class WindowLists : public ListControls {
protected:
  void SetUp() override {
    ListControls::SetUp();
    List("LINES");
    List("ORDERS");
    List("OTHER");
    RootEnv->App = static_cast<IrApp*>(&app_);
  }
  void TearDown() override {
    RootEnv->App = nullptr;
    ListControls::TearDown();
  }
  // SetListID as reading the form text of the data set calls it.
  void ReadListID(const std::string& text) {
    table_->IncludeState(csLoading);
    control_->SetListID(text);
    table_->ExcludeState(csLoading);
  }

  TWindowRoot root_;
  TWindowApp app_{&root_};
};

TEST_F(WindowLists, ADataSetReadFromFormTextTakesTheListTheWindowGivesItsName) {
  struct Case {
    const char* name;
    Integer tag;
    bool loading;
    const char* expected;
  };
  const Case cases[] = {
      {"Goods", 0, true, "GOODS"},      // the window's list for the name
      {"lines", 0, true, "LINES"},      // names are compared without case
      {"ObjTable", 0, true, "ORDERS"},  // the window's own data set: its list
      {"Other", 0, true, "OTHER"},      // the window names nothing: the text stays
      {"Goods", -1, true, "OTHER"},     // a negative tag keeps the text
      {"Goods", 0, false, "OTHER"},     // set in code, the text is what counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    control_->SetObjectDesc(nullptr);
    table_->SetName(c.name);
    table_->SetTag(c.tag);
    if (c.loading) {
      ReadListID("OTHER");
    } else {
      control_->SetListID("OTHER");
    }
    EXPECT_EQ(control_->ListID(), c.expected);
  }
}

TEST_F(WindowLists, AnInactiveWindowListLeavesTheDataSetClosedAndUnbound) {
  root_.active = false;
  table_->SetName("Goods");
  // The form text says "Active = True" before the list; once read, the data
  // set stays closed.
  table_->Close();
  table_->IncludeState(csLoading);
  table_->SetActive(true);
  control_->SetListID("OTHER");
  table_->ExcludeState(csLoading);
  table_->Loaded();
  EXPECT_EQ(control_->ListDesc(), nullptr);
  EXPECT_FALSE(table_->Active());
  // A list the window does not name is bound as asked.
  table_->SetName("Other");
  ReadListID("OTHER");
  EXPECT_EQ(control_->ListID(), "OTHER");
}

TEST_F(WindowLists, AnUnboundDataSetResolvesItsListWhenAskedForIt) {
  table_->SetName("Goods");
  control_->SetObjectDesc(nullptr);
  // Outside form text nothing resolves.
  EXPECT_EQ(control_->GetListDescResolved(), nullptr);
  table_->IncludeState(csLoading);
  EXPECT_EQ(control_->GetListDescResolved(), goods_);
  table_->ExcludeState(csLoading);
  // Without an application there is no window to ask.
  RootEnv->App = nullptr;
  control_->SetObjectDesc(nullptr);
  table_->IncludeState(csLoading);
  EXPECT_EQ(control_->GetListDescResolved(), nullptr);
  table_->ExcludeState(csLoading);
}

TEST_F(WindowLists, ALinkedDetailTakesTheListItsLinkLeadsTo) {
  // LINES.ORDERID leads to ORDERS by the link "L".
  TPropDesc* orderId = FindOrAddPropDesc(List("LINES")->Owner(), "ORDERID");
  orderId->Link()->SetLinkListID("ORDERS");
  orderId->Link()->SetLinkIDChain("L");
  std::unique_ptr<TMemDataSet> orders(datatest::MakeTable({{"ID", ftInteger}}));
  auto* ordersControl = Create<TListControl>(orders.get());
  ordersControl->SetObjectDescByName("ORDERS");
  auto* source = Create<TDataSource>(orders.get());
  source->SetDataSet(orders.get());
  table_->SetMasterSource(source);
  control_->SetLinkBase(lbLink);
  control_->SetLinkID("L");
  EXPECT_EQ(control_->FindLinkByTail(""), orderId);
  EXPECT_EQ(control_->FindLinkByTail("Q"), nullptr);
  // A tail that leads nowhere is tried without, and cleared.
  control_->SetLinkIDTail("Q");
  control_->SetListID("OTHER");
  EXPECT_EQ(control_->ListID(), "LINES");
  EXPECT_EQ(control_->LinkIDTail(), "");
  control_->SetObjectDesc(nullptr);
  control_->ReopenOnLink(false);
  EXPECT_EQ(control_->ListID(), "LINES");
  // A link that leads nowhere leaves the list alone.
  control_->SetLinkID("NONE");
  control_->ReopenOnLink(false);
  EXPECT_EQ(control_->ListID(), "LINES");
  table_->SetMasterSource(nullptr);
}

TEST_F(WindowLists, AMasterlessDetailIsFoundByItsRowsRootList) {
  // OTHER.ROOTID leads to ORDERS; a row whose ROOTLISTID names ORDERS.
  TPropDesc* rootId = FindOrAddPropDesc(List("OTHER")->Owner(), "ROOTID");
  rootId->Link()->SetLinkListID("ORDERS");
  std::unique_ptr<TMemDataSet> rows(datatest::MakeTable({{"ROOTLISTID", ftString, 20}}));
  auto* rowsControl = Create<TListControl>(rows.get());
  rowsControl->SetObjectDescByName("GOODS");
  rowsControl->SetLinkBase(lbLinkID);
  EXPECT_EQ(rowsControl->FindLinkByTail(""), nullptr);  // empty: nothing to read
  AddRow(rows.get(), {{"ROOTLISTID", "orders"}});
  EXPECT_EQ(rowsControl->FindLinkByTail(""), rootId);
  rows->Edit();
  rows->FieldByName("ROOTLISTID")->SetAsString("NOWHERE");
  rows->Post();
  EXPECT_EQ(rowsControl->FindLinkByTail(""), nullptr);
  // Without the field the row cannot say.
  std::unique_ptr<TMemDataSet> bare(datatest::MakeTable({{"ID", ftInteger}}));
  auto* bareControl = Create<TListControl>(bare.get());
  bareControl->SetObjectDescByName("GOODS");
  AddRow(bare.get(), {{"ID", 1}});
  EXPECT_THROW(bareControl->FindLinkByTail(""), Exception);
}

// A default "@KEY" is the text of the stored value in the window's own values,
// whichever column holds it; the program's value tables are not asked.
TEST_F(WindowLists, AStoredValueDefaultComesFromTheWindowsValues) {
  std::unique_ptr<TMemDataSet> values(datatest::MakeTable(
      {{"ROOTID", ftString, 20}, {"VDATE", ftDate}, {"VINTEGER", ftInteger}, {"VSTRING", ftString, 40}}));
  AddRow(values.get(), {{"ROOTID", "Count"}, {"VINTEGER", 12}});
  AddRow(values.get(), {{"ROOTID", "Day"}, {"VDATE", EncodeDate(2026, 3, 15)}});
  AddRow(values.get(), {{"ROOTID", "Town"}, {"VSTRING", "Тверь"}});
  AddRow(values.get(), {{"ROOTID", "Blank"}});
  root_.values = values.get();
  // The program's own table holds other values under the same keys.
  std::unique_ptr<TMemDataSet> program(datatest::MakeTable({{"ROOTID", ftString, 20}, {"VSTRING", ftString, 40}}));
  AddRow(program.get(), {{"ROOTID", "Town"}, {"VSTRING", "Псков"}});
  ClearValueTables();
  RegisterValueTable(program.get());
  struct Case {
    const char* field;
    const char* param;
    const char* defaultValue;
    std::string expected;  // the field's text
  };
  const Case cases[] = {
      {"PRICE", "@count", "1", "12"},                               // an integer value, the key in any case
      {"DOCDATE", "@Day", "", DateToStr(EncodeDate(2026, 3, 15))},  // a date value
      {"NOTE", "@Town", "", "Тверь"},                               // the window's, not the program's
      {"NAME", "@Blank", "пусто", "пусто"},                         // every column null: the default
      {"STAMP", "@Nowhere", "нет", "нет"},                          // no such key: the default
  };
  for (const Case& c : cases) {
    Prop(c.field)->SetParamName(c.param);
    Prop(c.field)->SetDefaultValue(c.defaultValue);
  }
  Bind();
  table_->Append();
  control_->ApplyDefaults("*");
  for (const Case& c : cases) EXPECT_EQ(table_->FieldByName(c.field)->Text(), c.expected) << c.param;
  table_->Cancel();
  ClearValueTables();
  root_.values = nullptr;
}

}  // namespace
}  // namespace qel
