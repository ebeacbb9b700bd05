// The list registry: the lists every process starts with, finding lists by
// name, loading LISTS and LISTFLD rows, and resolving the link chains.
#include "data/qeldblists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/qeldb.h"
#include "data/qelprgs.h"
#include "platform/classes/datamodule.h"
#include "platform/classes/formtext.h"
#include "tests/data/registry_fixture.h"

namespace qel::datatest {
namespace {

using ListRegistryTest = RegistryTest;

// Joins the names in the order of the Lists collection, with a comma before all but the first, so
// one string comparison checks both which lists there are and the order in which they were added.
std::string ListNames(TQELDescList* registry) {
  std::string names;
  for (int i = 0; i < registry->Lists()->Count(); ++i)
    names += (i ? "," : "") + ListDescByIndex(registry->Lists(), i)->Name();
  return names;
}

TEST_F(ListRegistryTest, StartsWithTheAliasListsAndTheBuiltInLists) {
  EXPECT_EQ(Registry()->Name(), "Lists");
  // The two blanks on either side of SETUP belong to the name: they are compared here, and the
  // lookups below need them too.
  EXPECT_EQ(ListNames(Registry()), "  SETUP  ,QEL,SP_USER,XP_USER,DP_USERMENU,SP_CHANGEPASSWORD");
  EXPECT_EQ(List("  SETUP  ")->Caption(), "Основные настройки");
  EXPECT_EQ(List("  SETUP  ")->AliasID(), "  SETUP  ");
  EXPECT_EQ(List("QEL")->Caption(), "Основные данные");
  EXPECT_EQ(List("QEL")->AliasID(), "QEL");
  EXPECT_EQ(List("QEL")->TableName(), "");
  EXPECT_EQ(List("SP_USER")->Caption(), "Аутентификация пользователя");
  EXPECT_EQ(List("XP_USER")->Caption(), "Аутентификация пользователя");
  EXPECT_EQ(List("DP_USERMENU")->Caption(), "Пользовательское меню");
  EXPECT_EQ(List("SP_CHANGEPASSWORD")->Caption(), "Смена пароля");
  EXPECT_EQ(List("SP_USER")->TableName(), "SP_USER");
  EXPECT_EQ(List("SP_USER")->AliasID(), "QEL");
  EXPECT_EQ(List("SP_USER")->TempTableNames(), "");  // ORAPROC is for Oracle only
  // A list descriptor is owned by its component, and that component by the registry, hence the two
  // steps up.
  EXPECT_EQ(List("SP_USER")->Owner()->Owner(), Registry());
}

TEST_F(ListRegistryTest, OnOracleTheBuiltInListsNameTheirPackages) {
  const Integer savedKind = ServerKind;
  // The server kind is switched before the registry is made again, because the table names checked
  // below are those of a registry created under kind 2. The registry from the fixture was made
  // under the former kind, so it is deleted first.
  ServerKind = 2;
  delete Registry();
  TQELDescList* registry = GetDescList();
  EXPECT_EQ(registry->FindListDesc("XP_USER")->TableName(), "UACCESS.XP_USER");
  EXPECT_EQ(registry->FindListDesc("XP_USER")->TempTableNames(), "LOGIN");
  EXPECT_EQ(registry->FindListDesc("DP_USERMENU")->TableName(), "USERS.MENU");
  // ServerKind is shared by the whole process, so it is put back for the tests that follow. The
  // checks above are EXPECT and not ASSERT, so a failed comparison does not return before this
  // line.
  ServerKind = savedKind;
  // The registry that the test started with was deleted above; the fixture gets the new one to
  // clean up in its place.
  SetRegistryForTearDown(registry);
}

TEST_F(ListRegistryTest, FindsListsByNameInAnyCase) {
  EXPECT_EQ(Registry()->FindListDesc("sp_user"), List("SP_USER"));
  EXPECT_EQ(Registry()->FindListDesc("NOSUCH"), nullptr);
  // Adding a name that exists in another case returns the list already there and makes no second
  // one.
  EXPECT_EQ(Registry()->AddListDesc("xp_user"), List("XP_USER"));
  EXPECT_FALSE(Registry()->HasGridSetups());
  // Adding a list of this very name is what turns HasGridSetups from false to true. The lookup two
  // lines down shows that case is ignored for Cyrillic letters as well, while the list keeps the
  // spelling it was added with.
  Registry()->AddListDesc("ФП_ГРИДНАСТРОЙКИ");
  EXPECT_TRUE(Registry()->HasGridSetups());
  EXPECT_EQ(Registry()->FindListDesc("фп_гриднастройки")->Name(), "ФП_ГРИДНАСТРОЙКИ");

  IrLists* lists = RootEnv->Lists.Get();
  // The cast picks the interface part of the registry object, so that both sides compare the same
  // kind of pointer. It is an ASSERT because the lines below call through the pointer.
  ASSERT_EQ(lists, static_cast<IrLists*>(Registry()));
  EXPECT_EQ(lists->GetListDesc("NOSUCH"), nullptr);
  EXPECT_EQ(lists->GetListDesc("sp_user"), static_cast<IrListDesc*>(List("SP_USER")));
  EXPECT_EQ(IntfOf<IDescListRef>(Registry())->GetDescListObject(), Registry());
}

// Deleting the registry clears both ways to reach it, the environment's Lists and CurrentDescList.
// The next GetDescList then builds a new one, which holds the six starting lists and not EXTRA,
// the seventh of the old one.
TEST_F(ListRegistryTest, AFreedRegistryLeavesTheEnvironmentAndComesBackFresh) {
  List("EXTRA");
  delete Registry();
  EXPECT_EQ(RootEnv->Lists.Get(), nullptr);
  EXPECT_EQ(CurrentDescList(), nullptr);
  TQELDescList* registry = GetDescList();
  EXPECT_EQ(registry->Lists()->Count(), 6);
  EXPECT_EQ(registry->FindListDesc("EXTRA"), nullptr);
  SetRegistryForTearDown(registry);
}

// An application object that offers its component.
class TFakeApp : public TComponent, public IrApp {
  QEL_CLASS(TFakeApp, TComponent)

public:
  explicit TFakeApp(TComponent* owner) : TComponent(owner) {}
  void OpenRoot(Variant&, TObject*, const std::string&, const std::string&, TObject*) override {}
  std::string GetScriptText(const std::string&) override { return {}; }
  TStrings* GetScriptCalls() override { return nullptr; }
  Integer GetScriptErrorLine() override { return 0; }
  bool GetAppRoot(IrAppRoot*& root) override {
    root = nullptr;
    return false;
  }
  bool GetAppRootOf(IrAppRoot*& root, TComponent*) override {
    root = nullptr;
    return false;
  }
  TComponent* RunScript(TComponent*, const std::string&) override { return nullptr; }
  std::int32_t QueryInterface(const TGUID& iid, void** out) override { return TComponent::QueryInterface(iid, out); }
  // AddRef and Release count nothing and answer -1, so interface pointers neither keep this object
  // alive nor free it. It lives until the test deletes it.
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }
};

}  // namespace

QEL_RTTI(TFakeApp) { c.template Implements<IrApp>(); }

namespace {

TEST_F(ListRegistryTest, TheApplicationOwnsTheRegistryWhicheverCameFirst) {
  // The registry first: the next call hands it to the application.
  auto* app = Create<TFakeApp>(nullptr);
  RootEnv->App = static_cast<IrApp*>(app);
  EXPECT_EQ(Registry()->Owner(), nullptr);
  // GetDescList returns the same registry and, as a side effect, gives it an owner: the line
  // before still finds none although App is already set, and the line after finds the application.
  EXPECT_EQ(GetDescList(), Registry());
  EXPECT_EQ(Registry()->Owner(), app);

  // The application first: the registry is made in it.
  RootEnv->App = nullptr;
  delete app;  // and the registry with it
  EXPECT_EQ(CurrentDescList(), nullptr);
  app = Create<TFakeApp>(nullptr);
  RootEnv->App = static_cast<IrApp*>(app);
  TQELDescList* registry = GetDescList();
  EXPECT_EQ(registry->Owner(), app);
  EXPECT_EQ(app->FindComponent("Lists"), registry);
  RootEnv->App = nullptr;
  // The registry is taken out of the application before that is deleted. Otherwise it would be
  // freed along with its owner, as in the first half of the test, and the fixture would be handed
  // a dangling pointer.
  app->RemoveComponent(registry);
  delete app;
  SetRegistryForTearDown(registry);
}

// ---- Loading rows -------------------------------------------------------------------------

std::vector<std::string> Captions(std::initializer_list<const char*> keys) {
  // One progress object serves the whole key list, since it remembers the letters seen from row to
  // row. Row answers whether the caption has changed, and captions are collected just for those
  // rows, so the result can be shorter than the key list.
  TLoadProgress progress("Загружаются списки");
  std::vector<std::string> shown;
  for (const char* key : keys)
    if (progress.Row(std::string(key) + " ")) shown.push_back(progress.Caption());
  return shown;
}

TEST(ListLoadProgress, ShowsADotForEachNewFirstLetter) {
  // ALPHA and BETA bring a new letter and so a dot each. AGAIN starts with an A that was seen
  // before, so three keys give two captions.
  EXPECT_EQ(Captions({"ALPHA", "BETA", "AGAIN"}),
            (std::vector<std::string>{"Загружаются списки .", "Загружаются списки . ."}));
  // The letters seen keep their case while the test is in upper case.
  EXPECT_EQ(Captions({"alpha", "beta", "again"}),
            (std::vector<std::string>{"Загружаются списки .", "Загружаются списки . .",
                                      "Загружаются списки . . ."}));
  // The same first letter row after row shows nothing new.
  EXPECT_EQ(Captions({"A1", "A2", "A3"}), (std::vector<std::string>{"Загружаются списки ."}));
  // The helper appends a blank to every key, so the empty key still has a first letter, the blank,
  // and earns one dot.
  EXPECT_EQ(Captions({""}), (std::vector<std::string>{"Загружаются списки ."}));
}

std::unique_ptr<TMemDataSet> ListsTable() {
  return OwnTable({{"ROOTID", ftString, 40}, {"NAME", ftString, 40}, {"OBJECTNAME", ftString, 40},
                   {"PARENTID", ftInteger}});
}

// The three rows cover the three outcomes: GOODS is new, sp_user finds the built-in SP_USER in
// spite of its case, and the row of nulls becomes a list with an empty name. Six starting lists
// and two new ones make the 8 counted below.
TEST_F(ListRegistryTest, LoadListsFromAddsOrUpdatesAListPerRow) {
  auto rows = ListsTable();
  AddRow(rows.get(), {{"ROOTID", Variant("GOODS")}, {"NAME", Variant("Товары")}, {"OBJECTNAME", Variant("V_GOODS")}});
  AddRow(rows.get(), {{"ROOTID", Variant("sp_user")}, {"NAME", Variant("Вход")}});
  AddRow(rows.get(), {});
  DebugTexts debug;
  Registry()->LoadListsFrom(rows.get());
  EXPECT_EQ(List("GOODS")->Caption(), "Товары");
  EXPECT_EQ(List("GOODS")->TableName(), "V_GOODS");
  EXPECT_EQ(List("SP_USER")->Caption(), "Вход");
  // The sp_user row has no OBJECTNAME, and the null overwrites the table name that the built-in
  // list had. A row replaces the table name even when it has nothing to put there.
  EXPECT_EQ(List("SP_USER")->TableName(), "");
  EXPECT_NE(Registry()->FindListDesc(""), nullptr);
  EXPECT_EQ(Registry()->Lists()->Count(), 8);
  // The load must take its progress entry off the stack again by the time it returns.
  EXPECT_EQ(ProgressStack()->Count(), 0);
  ASSERT_GE(debug.lines.size(), 2u);
  // A list that is really created logs two lines, .1 on entry and .2 after it. The existing
  // sp_user logs just .1, which is why the line for the empty name follows it directly.
  EXPECT_EQ(debug.lines[0], "TQELDescList.AddListDesc('GOODS').1");
  EXPECT_EQ(debug.lines[1], "TQELDescList.AddListDesc('GOODS').2");
  EXPECT_EQ(debug.lines[2], "TQELDescList.AddListDesc('sp_user').1");
  EXPECT_EQ(debug.lines[3], "TQELDescList.AddListDesc('').1");

  auto noRoot = OwnTable({{"NAME", ftString, 40}});
  // ROOTID is required: without that column the load raises an exception and does not treat the
  // name as empty.
  EXPECT_THROW(Registry()->LoadListsFrom(noRoot.get()), Exception);
}

TEST_F(ListRegistryTest, LoadPropsFromSkipsUnknownListsAndLogsEachField) {
  // Both lists must exist before the load, because LoadPropsFrom creates fields but no lists: the
  // NOSUCH row is skipped and leaves no list behind.
  List("A");
  List("B");
  auto rows = FieldTable();
  AddRow(rows.get(), {{"ROOTID", Variant("A")}, {"FIELDNAME", Variant("ID")}});
  AddRow(rows.get(), {{"ROOTID", Variant("NOSUCH")}, {"FIELDNAME", Variant("X")}});
  AddRow(rows.get(), {{"ROOTID", Variant("b")}, {"FIELDNAME", Variant("name")}});
  AddRow(rows.get(), {{"ROOTID", Variant("B")}, {"FIELDNAME", Variant("CODE")}});
  DebugTexts debug;
  Registry()->LoadPropsFrom(rows.get());
  EXPECT_EQ(List("A")->Props()->Count(), 1);
  // The rows for 'b' and 'B' reach the same list, so it ends up with two fields.
  EXPECT_EQ(List("B")->Props()->Count(), 2);
  EXPECT_NE(List("B")->FindPropDesc("NAME"), nullptr);
  EXPECT_EQ(Registry()->FindListDesc("NOSUCH"), nullptr);
  // The comparison covers the first five lines; later ones are cut off. Were there fewer, resize
  // would pad with empty strings and the comparison would fail. The log shows names as the row
  // spells them, such as 'b' and 'name', and has no line for the skipped row.
  debug.lines.resize(5);
  EXPECT_EQ(debug.lines, (std::vector<std::string>{"TQELDescList.LoadPropsFrom.1",
                                                   "TQELDescList.LoadPropsFrom.2 ... 'A', 'ID'",
                                                   "TQELDescList.LoadPropsFrom.2 ... 'b', 'name'",
                                                   "TQELDescList.LoadPropsFrom.2 ... 'B', 'CODE'",
                                                   "TQELDescList.LoadPropsFrom.3 ... complete"}));
  EXPECT_EQ(ProgressStack()->Count(), 0);

  for (auto columns : {std::initializer_list<FieldSpec>{{"ROOTID", ftString, 10}},
                       std::initializer_list<FieldSpec>{{"FieldName", ftString, 10}}}) {
    // Each of the two tables has one of the required columns and lacks the other, ROOTID in one
    // round and FIELDNAME in the other. Either gap must raise.
    auto table = OwnTable(columns);
    EXPECT_THROW(Registry()->LoadPropsFrom(table.get()), Exception);
  }
}

// ---- Link chains ---------------------------------------------------------------------------

// Fields of list `list`: name, LinkID, linked list and next field.
void AddLinkedField(TListDesc* list, const char* name, const char* linkID, const char* linkList,
                    const char* next) {
  TPropDesc* field = FindOrAddPropDesc(list->Owner(), name);
  // SetLinkData takes the next field before the LinkID, the reverse of this helper's own order.
  // The three empty strings between them are link data that these tests leave blank.
  field->Link()->SetLinkData(linkList, "", "", "", next, linkID);
}

TEST_F(ListRegistryTest, ResolveLinkChainsFollowsTheNextFields) {
  TListDesc* list = List("DOCS");
  AddLinkedField(list, "GOODSID", "Goods", "GOODS", "UNITID");
  AddLinkedField(list, "UNITID", "Unit", "UNITS", "KINDID");
  AddLinkedField(list, "KINDID", "", "KINDS", "");
  AddLinkedField(list, "LOOSE", "Loose", "", "GOODSID");
  Registry()->ResolveLinkChains();
  TPropDesc* goods = list->FindPropDesc("GOODSID");
  // The chain starts with the field's own LinkID and goes on along the next fields: Goods, then
  // Unit. KINDID ends it with an empty LinkID, which adds neither a part nor a trailing semicolon.
  EXPECT_EQ(goods->Link()->LinkIDChain(), "Goods;Unit");
  EXPECT_EQ(goods->Link()->NextPropDesc(), list->FindPropDesc("UNITID"));
  EXPECT_EQ(list->FindPropDesc("UNITID")->Link()->LinkIDChain(), "Unit");
  // Resolving also sets the way back. LOOSE names GOODSID as its next field too, but it has no
  // linked list and so takes no part.
  EXPECT_EQ(list->FindPropDesc("UNITID")->Link()->PriorPropDesc(), goods);
  EXPECT_EQ(list->FindPropDesc("KINDID")->Link()->LinkIDChain(), "");
  EXPECT_EQ(list->FindPropDesc("KINDID")->Link()->NextPropDesc(), nullptr);
  // Without a linked list a field's link is left alone.
  EXPECT_EQ(list->FindPropDesc("LOOSE")->Link()->LinkIDChain(), "");
  EXPECT_EQ(list->FindPropDesc("LOOSE")->Link()->NextPropDesc(), nullptr);
}

// A walk stops at a field it has passed, or it would not end on these lists. From P it goes to Q
// and meets P again, giving "P;Q"; from Q it gives "Q;P". NextPropDesc is still set on the field
// that closes the cycle, so code following it must guard against going round for ever.
TEST_F(ListRegistryTest, CyclesOfNextFieldsEndAtAFieldAlreadyPassed) {
  TListDesc* list = List("CYCLE");
  AddLinkedField(list, "SELF", "S", "GOODS", "SELF");
  AddLinkedField(list, "P", "P", "GOODS", "Q");
  AddLinkedField(list, "Q", "Q", "GOODS", "P");
  Registry()->ResolveLinkChains();
  EXPECT_EQ(list->FindPropDesc("SELF")->Link()->LinkIDChain(), "S");
  EXPECT_EQ(list->FindPropDesc("SELF")->Link()->NextPropDesc(), list->FindPropDesc("SELF"));
  EXPECT_EQ(list->FindPropDesc("P")->Link()->LinkIDChain(), "P;Q");
  EXPECT_EQ(list->FindPropDesc("Q")->Link()->LinkIDChain(), "Q;P");
  EXPECT_EQ(list->FindPropDesc("Q")->Link()->NextPropDesc(), list->FindPropDesc("P"));
}

TEST_F(ListRegistryTest, ResolveLinkChainsMovesFieldsBehindAHigherIndex) {
  TListDesc* list = List("ORDERED");
  // The fields are compared in the order they are added here, not by the indexes set below.
  for (const char* name : {"A", "B", "C", "D"}) FindOrAddPropDesc(list->Owner(), name);
  list->FindPropDesc("A")->Field()->SetIndex(7);
  list->FindPropDesc("B")->Field()->SetIndex(3);
  list->FindPropDesc("C")->Field()->SetIndex(9);
  list->FindPropDesc("D")->Field()->SetIndex(1);
  Registry()->ResolveLinkChains();
  // B stood after a higher index: it takes place 0; C stays; D goes to 2.
  EXPECT_EQ(list->FindPropDesc("A")->Field()->Index(), 7);
  // Walked in list order, the indexes are 7, 3, 9, 1. B has 3 behind a 7 and D has 1 behind a 9,
  // so both are changed, each to one less than its place counted from 0: place 1 gives 0 and place
  // 3 gives 2. The result 7, 0, 9, 2 is not in rising order.
  EXPECT_EQ(list->FindPropDesc("B")->Field()->Index(), 0);
  EXPECT_EQ(list->FindPropDesc("C")->Field()->Index(), 9);
  EXPECT_EQ(list->FindPropDesc("D")->Field()->Index(), 2);
}

TEST_F(ListRegistryTest, UpdateLinksResolvesOnceUntilFormTextLoadsAList) {
  TListDesc* list = List("U");
  AddLinkedField(list, "F", "F", "GOODS", "");
  Registry()->UpdateLinks();
  EXPECT_TRUE(Registry()->LinksUpdated());
  EXPECT_EQ(list->FindPropDesc("F")->Link()->LinkIDChain(), "F");

  AddLinkedField(list, "G", "G", "GOODS", "");
  // The flag is still set from the first call, so this one does nothing and G keeps an empty
  // chain. Fields added in code do not clear the flag.
  Registry()->UpdateLinks();
  EXPECT_EQ(list->FindPropDesc("G")->Link()->LinkIDChain(), "");

  RegisterClass(TDataModule::StaticClass());
  std::unique_ptr<TDataModule> module(Create<TDataModule>(nullptr));
  // The text loads a list component named UL, not the list U, yet the flag is one for the whole
  // registry. Its reset makes the next UpdateLinks resolve every list, and so G gets its chain.
  ReadComponentFromText("object M: TDataModule\n  object UL: TQELListDesc\n  end\nend\n", module.get());
  EXPECT_FALSE(Registry()->LinksUpdated());
  Registry()->UpdateLinks();
  EXPECT_EQ(list->FindPropDesc("G")->Link()->LinkIDChain(), "G");
}

TEST_F(ListRegistryTest, TenThousandFieldsInOneListLoadAndResolve) {
  auto rows = FieldTable({{"INDEX", ftInteger}, {"NEXTFIELDNAME", ftString, 20}});
  List("BIG");
  // Every fifth field has a linked list and names the field five places on, so F0, F5, F10 and so
  // on form one chain of 2000 links. The last, F9995, names F10000, which does not exist. The
  // indexes fall from 10000 to 1, so all fields but the first stand behind a higher index and the
  // reordering has work on nearly every row.
  for (int i = 0; i < 10000; ++i)
    AddRow(rows.get(), {{"ROOTID", Variant("BIG")},
                        {"FIELDNAME", Variant("F" + std::to_string(i))},
                        {"LINKLISTID", Variant(i % 5 == 0 ? "GOODS" : "")},
                        {"NEXTFIELDNAME", Variant("F" + std::to_string(i + 5))},
                        {"INDEX", Variant(10000 - i)}});
  Registry()->LoadPropsFrom(rows.get());
  Registry()->ResolveLinkChains();
  AlignFieldTitles(List("BIG"));
  EXPECT_EQ(List("BIG")->Props()->Count(), 10000);
  EXPECT_EQ(List("BIG")->FindPropDesc("F0")->Link()->NextPropDesc(), List("BIG")->FindPropDesc("F5"));
}

}  // namespace
}  // namespace qel::datatest
