// The data-bound grid over a list's data set: the grid setup in force, the
// field descriptors' captions and the field a record names.
#include "tests/grids/dbgrid_fixture.h"

#include "core/qelcls.h"
#include "data/qeldblistctrls.h"
#include "data/qeldblistdesc.h"
#include "data/qeldblists.h"
#include "grids/qelgridsetup.h"

namespace qel {
namespace {

// Checks a grid over an in-memory table whose list control is bound to the description of the list
// GOODS. SetUp puts an environment and a descriptor registry of the test's own into the globals
// RootEnv and DefaultDescList, and TearDown puts the saved ones back. Open builds the table, binds
// the control and makes the source. A test then puts a grid and gives it that source, which is
// when the grid takes up the list's setup.
struct DBGridListTest : DBGridTest {
  TDBDescList* savedDefault = nullptr;
  TQELDescList* registry = nullptr;
  TRootEnv* savedEnv = nullptr;
  TRootEnv* env = nullptr;
  TListDesc* list = nullptr;
  TListControl* control = nullptr;

  void SetUp() override {
    DBGridTest::SetUp();
    savedEnv = RootEnv;
    env = Create<TRootEnv>();
    RootEnv = env;
    RegisterListDescClasses();
    savedDefault = DefaultDescList;
    // The default is empty while GetDescList runs and then becomes the lists of the registry it
    // returned. TearDown deletes that registry, so it must not be the one saved above.
    DefaultDescList = nullptr;
    registry = GetDescList();
    DefaultDescList = registry->Lists();
    list = registry->AddListDesc("GOODS");
    // Each field with its default view, as the list's rows make them.
    for (const char* name : {"ID", "NAME", "PRICE", "TEXTCOLOR", "KIND"})
      FindOrAddPropDesc(list->Owner(), name)->Field();
  }
  void TearDown() override {
    // The base part goes first, while the registry and the environment that its table and grid
    // were working with still exist.
    DBGridTest::TearDown();
    delete registry;
    DefaultDescList = savedDefault;
    // Restored before env is deleted, so the global does not point at a freed object.
    RootEnv = savedEnv;
    delete env;
  }

  // The list's table with a row; its list control bound.
  void Open(std::initializer_list<std::pair<const char*, TFieldType>> extra = {}) {
    table = Create<TMemDataSet>(form);
    table->FieldDefs()->Add("ID", ftInteger);
    table->FieldDefs()->Add("NAME", ftString, 30);
    table->FieldDefs()->Add("PRICE", ftFloat);
    table->FieldDefs()->Add("TEXTCOLOR", ftInteger);
    for (const auto& [name, type] : extra) table->FieldDefs()->Add(name, type, type == ftString ? 20 : 0);
    table->CreateDataSet();
    control = Create<TListControl>(table);
    control->SetObjectDescByName("GOODS");
    control->BindPropControls();
    // Values go by position, in the order of the definitions above. Extra fields come after these
    // four and get no value here.
    table->AppendRecord({Variant(1), Variant("first"), Variant(2.5), Variant(9)});
    source = Create<TDataSource>(form);
    source->SetDataSet(table);
  }
  TGridSetup* AddSetup() {
    LoadGridSetups(list);  // no store to read here: the list keeps its views
    list->Views()->ViewAt(1);
    return AddGridSetup(list->Views());
  }
};

TEST_F(DBGridListTest, TheSetupInForceOrdersAndHidesTheColumns) {
  Open();
  ASSERT_EQ(GetListDescOf(table), list);
  TGridSetup* setup = AddSetup();
  setup->FieldView("PRICE")->SetIndex(0);
  setup->FieldView("ID")->SetIndex(1);
  // NAME holds place 2 but is hidden, as is TEXTCOLOR, so the grid is left with PRICE and ID in
  // that order.
  setup->FieldView("NAME")->SetIndex(2);
  setup->FieldView("NAME")->SetVisible(false);
  setup->FieldView("TEXTCOLOR")->SetVisible(false);
  DBTestGrid* grid = Put();
  grid->SetDataSource(source);
  EXPECT_EQ(grid->View(), setup);
  EXPECT_EQ(Names(grid), (std::vector<std::string>{"PRICE", "ID"}));
  EXPECT_EQ(grid->TextColorFieldName(), "TEXTCOLOR");
  // Hiding TEXTCOLOR removes its column but not its effect: the row holds 9 there, and the cells
  // take their font colour from it.
  EXPECT_EQ(grid->GetCellFontColor(grid->Column(0)), 0xFF0000);

  // The list's own view when no setup matches the grid.
  setup->SetUserProp(-45160, "4");
  // Taking the source off and giving it back makes the grid choose its view anew after the
  // property changed.
  grid->SetDataSource(nullptr);
  grid->SetDataSource(source);
  EXPECT_EQ(grid->View(), nullptr);
  EXPECT_EQ(Names(grid).size(), 4u);
}

TEST_F(DBGridListTest, ASelfFieldNameShowsTheFieldTheRecordNames) {
  // Ties KIND to the field FIELDNAME: the KIND column shows whichever field the record names
  // there, "first" for NAME and "1" for ID.
  list->FindPropDesc("KIND")->Owner()->SetSelfFieldName("*FIELDNAME");
  Open({{"KIND", ftString}, {"FIELDNAME", ftString}});
  table->Edit();
  table->FieldByName("FIELDNAME")->SetAsString("NAME");
  table->Post();
  DBTestGrid* grid = Put();
  grid->SetDataSource(source);
  TQELDBVector* kind = nullptr;
  for (int i = 0; i < grid->Columns()->Count(); ++i)
    if (grid->Column(i)->FieldName() == "KIND") kind = grid->Column(i);
  ASSERT_NE(kind, nullptr);
  std::string text;
  kind->GetDisplayText(text);
  EXPECT_EQ(text, "first");
  table->Edit();
  table->FieldByName("FIELDNAME")->SetAsString("ID");
  table->Post();
  // The same column object is asked again, so the name is read from the current record and not
  // fixed when the column was made.
  kind->GetDisplayText(text);
  EXPECT_EQ(text, "1");
  table->Edit();
  table->FieldByName("FIELDNAME")->SetAsString("NOSUCH");
  table->Post();
  // A name that no field has leaves the column with its own field.
  EXPECT_EQ(kind->GetField(), table->FieldByName("KIND"));
}

TEST_F(DBGridListTest, CaptionsComeFromTheFieldDescriptors) {
  list->FindPropDesc("NAME")->Owner()->SetDisplayLabel("Наименование");
  Open();
  DBTestGrid* grid = Put();
  grid->SetDataSource(source);
  std::string caption;
  grid->GetFieldCaption(caption, table->FieldByName("NAME"));
  EXPECT_EQ(caption, "Наименование");
}


TEST_F(DBGridListTest, SumTitlesShowTheCompanionFieldInTheFieldsFormat) {
  Open({{"PRICE_", ftFloat}, {"ID_", ftInteger}});
  // The format is set on PRICE and not on its companion PRICE_, yet the companion's 1234.5 comes
  // out as 1234.50.
  static_cast<TNumericField*>(table->FieldByName("PRICE"))->SetDisplayFormat("0.00");
  table->Edit();
  table->FieldByName("PRICE_")->SetAsFloat(1234.5);
  table->FieldByName("ID_")->SetAsInteger(42);
  table->Post();
  TGridSetup* setup = AddSetup();
  for (const char* field : {"ID", "NAME", "PRICE"}) setup->FieldView(field)->SetVisible(true);
  DBTestGrid* grid = Put();
  grid->sumTitle = true;
  grid->SetDataSource(source);
  ASSERT_EQ(grid->View(), setup);
  auto caption = [&](const char* name) {
    for (int i = 0; i < grid->Columns()->Count(); ++i)
      if (grid->Column(i)->FieldName() == name) return grid->Column(i)->GetDefaultCaption();
    // A missing column gives "?", so it cannot pass for the empty caption expected of NAME.
    return std::string("?");
  };
  EXPECT_EQ(caption("PRICE"), "1234.50");
  EXPECT_EQ(caption("ID"), "42");
  EXPECT_EQ(caption("NAME"), "");  // no companion, shown in the setup
  grid->sumTitle = false;
  EXPECT_EQ(caption("PRICE"), "PRICE");
}

TEST_F(DBGridListTest, CellFormatsComeFromTheDescriptorsStylesAndAreKept) {
  auto* red = new qeltextstyles::TTextStyle(nullptr);
  red->SetName("GridListRed");
  red->Format()->SetColor(0x0000FF);
  // Only the second of the two names belongs to a style made here, and its format is the one the
  // column must give.
  list->FindPropDesc("NAME")->SetStandardStyleName("Flipped;GridListRed");
  Open();
  DBTestGrid* grid = Put();
  grid->SetDataSource(source);
  TQELDBVector* name = grid->Column(1);
  ASSERT_EQ(name->FieldName(), "NAME");
  EXPECT_EQ(name->GetFormatOfKind(FormatKind::Data), red->Format());
  EXPECT_NE(grid->Column(0)->GetFormatOfKind(FormatKind::Data), red->Format());
  list->FindPropDesc("NAME")->SetStandardStyleName("");
  // The column keeps the format it found first, so clearing the style name does not change the
  // answer.
  EXPECT_EQ(name->GetFormatOfKind(FormatKind::Data), red->Format());
  delete red;
}

TEST_F(DBGridListTest, ARecordChangeClearsTheDescriptorsChangeMarks) {
  Open();
  DBTestGrid* grid = Put();
  grid->SetDataSource(source);
  TPropDesc* name = list->FindPropDesc("NAME");
  // The mark is put on NAME while the write below goes to PRICE: a change anywhere in the record
  // clears it, even before a post.
  name->SetValueChanged(true);
  table->Edit();
  table->FieldByName("PRICE")->SetAsFloat(3);
  EXPECT_FALSE(name->ValueChanged());
  table->Cancel();
}

}  // namespace
}  // namespace qel
