// The data vectors: texts, read-only rules, widths, typed dates and the
// in-cell buttons, over an in-memory table.
#include "tests/grids/dbgrid_fixture.h"

#include "data/qeldblistdesc.h"
#include "data/qeldblists.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/formatsettings.h"

namespace qel {
namespace {

// Checks what a grid's columns make of their fields: the texts shown and edited, read-only state,
// widths, dates parsed from typed text, lookups and cell buttons. Bind builds a one-row memory
// table, a source and a grid; tests that need a special table or fields of their own build the
// same chain by hand. Vector and Display then reach a column by its field's name. A test that
// writes a value calls Edit first and ends with Post or Cancel, because column edits go into the
// record being edited.
struct DBVectorTest : DBGridTest {
  DBTestGrid* grid = nullptr;

  // The table with the extra fields asked for, one row, shown by a grid.
  void Bind(std::initializer_list<std::pair<const char*, TFieldType>> extra = {}) {
    table = Create<TMemDataSet>(form);
    table->FieldDefs()->Add("ID", ftInteger);
    table->FieldDefs()->Add("NAME", ftString, 30);
    // Strings get a size of 20 and other types 0. The row added below fills only ID and NAME, so
    // extra fields start out null.
    for (const auto& [name, type] : extra) table->FieldDefs()->Add(name, type, type == ftString ? 20 : 0);
    table->CreateDataSet();
    table->Append();
    table->FieldByName("ID")->SetAsInteger(1);
    table->FieldByName("NAME")->SetAsString("first");
    table->Post();
    source = Create<TDataSource>(form);
    source->SetDataSet(table);
    grid = Put();
    grid->SetDataSource(source);
  }
  // Names are compared exactly, case included, and an unknown name gives null.
  TQELDBVector* Vector(const std::string& name) {
    for (int i = 0; i < grid->Columns()->Count(); ++i)
      if (grid->Column(i)->FieldName() == name) return grid->Column(i);
    return nullptr;
  }
  std::string Display(const std::string& name) {
    std::string text;
    // The column is used without a check, so the name must be that of an existing column.
    Vector(name)->GetDisplayText(text);
    return text;
  }
};

// Handlers for a field's text events. GetText throws in order to reach the columns' fallback text.
// SetText is only attached, since its presence alone decides whether a blob can be changed.
struct ThrowOnText : TObject {
  void GetText(TField*, std::string&, bool) { throw Exception("no text"); }
  void SetText(TField* field, const std::string& text) { field->SetAsString("set:" + text); }
};

TEST_F(DBVectorTest, DisplayTextsAndTheirFallbacks) {
  Bind({{"PassWord", ftString}, {"MEMO", ftMemo}});
  table->Edit();
  table->FieldByName("PassWord")->SetAsString("secret");
  table->Post();
  EXPECT_EQ(Display("NAME"), "first");
  EXPECT_EQ(Display("PassWord"), "secret");
  // The display text above comes unmasked; the column only tells which character to hide it with.
  // NAME is a string field too and gets none, so the type is not what decides.
  EXPECT_EQ(Vector("PassWord")->GetPasswordChar(), '*');
  EXPECT_EQ(Vector("NAME")->GetPasswordChar(), '\0');

  ThrowOnText handler;
  table->FieldByName("NAME")->OnGetText = EventOf<&ThrowOnText::GetText>(&handler);
  // The handler's exception does not get out of the column: the display text and the edit text
  // both become this placeholder.
  EXPECT_EQ(Display("NAME"), "(пусто)");
  std::string edit;
  Vector("NAME")->GetEditText(edit);
  EXPECT_EQ(edit, "(пусто)");
  // Taken off so that the later checks on NAME are not answered by the throwing handler.
  table->FieldByName("NAME")->OnGetText = nullptr;

  // A blob can be changed in a cell only through its text setter.
  EXPECT_FALSE(Vector("MEMO")->CanModify());
  table->FieldByName("MEMO")->OnSetText = EventOf<&ThrowOnText::SetText>(&handler);
  EXPECT_TRUE(Vector("MEMO")->CanModify());
  EXPECT_TRUE(Vector("NAME")->CanModify());
  // The limit is the size Bind gave the field; 0 for the integer field means it has no limit of
  // its own.
  EXPECT_EQ(Vector("NAME")->GetEditLimit(), 30);
  EXPECT_EQ(Vector("ID")->GetEditLimit(), 0);
  EXPECT_EQ(Vector("ID")->GetDataType(), static_cast<int>(ftInteger));
  EXPECT_FALSE(Vector("ID")->IsNull());
  Variant value;
  Vector("ID")->GetValue(value);
  EXPECT_EQ(value.AsInteger(), 1);
}

TEST_F(DBVectorTest, ReadOnlyRules) {
  Bind({{"CODE", ftString}});
  // The list names the read-only fields, and a leading "*" turns it round: "*;NAME" makes ID and
  // CODE read only and spares NAME, while "*" alone spares none. The field's own flag and the
  // grid's flag add to the list and are not lifted by it, so NAME stays read only under "*;name"
  // when its field is.
  struct Case {
    const char* list;
    bool fieldReadOnly;
    bool gridReadOnly;
    bool id, name, code;
  };
  const Case cases[] = {
      {"", false, false, false, false, false},   {"NAME", false, false, false, true, false},
      {"*;NAME", false, false, true, false, true}, {"*", false, false, true, true, true},
      {"", true, false, false, true, false},      {"*;name", true, false, true, true, true},
      {"", false, true, true, true, true},
  };
  // All three settings are written in each round, so no case depends on the one before it.
  for (const Case& c : cases) {
    grid->SetReadOnlyFields(c.list);
    table->FieldByName("NAME")->SetReadOnly(c.fieldReadOnly);
    grid->SetReadOnly(c.gridReadOnly);
    EXPECT_EQ(Vector("ID")->ReadOnly(), c.id) << c.list;
    EXPECT_EQ(Vector("NAME")->ReadOnly(), c.name) << c.list;
    EXPECT_EQ(Vector("CODE")->ReadOnly(), c.code) << c.list;
  }
}

TEST_F(DBVectorTest, TitlesAndWidthsFromTheField) {
  Bind({{"LONGNAME", ftString}});
  table->FieldByName("NAME")->SetDisplayLabel("Наименование");
  EXPECT_EQ(Vector("NAME")->Title()->Caption(), "Наименование");
  EXPECT_EQ(Vector("ID")->Title()->Caption(), "ID");

  TField* name = table->FieldByName("NAME");
  name->SetDisplayWidth(20);
  const Integer twenty = Vector("NAME")->GetDefaultWidth();
  name->SetDisplayWidth(40);
  const Integer forty = Vector("NAME")->GetDefaultWidth();
  EXPECT_GT(twenty, 20 * 2);
  // The width is proportional to the number of characters with no fixed margin added, so going
  // from 20 to 40 doubles it exactly.
  EXPECT_EQ(forty, twenty * 2);
  // A caption longer than the width counts in characters.
  name->SetDisplayWidth(2);
  const Integer narrow = Vector("NAME")->GetDefaultWidth();
  // The caption has 12 characters and the field asks for 2. As forty is the width of 40
  // characters, forty * 12 / 40 is that of 12, and the column must not be narrower.
  EXPECT_GE(narrow, forty * 12 / 40);
  EXPECT_EQ(Vector("NAME")->GetDefaultAlignment(), name->Alignment());
}

TEST_F(DBVectorTest, TypedDatesInADateTimeFieldWithAnEditMask) {
  Bind({{"WHEN", ftDateTime}, {"FLAG", ftBoolean}});
  TFormatSettings settings = DefaultFormatSettings();
  // The cases are typed with these separators and in this order of day, month and year, so the
  // test sets them itself and does not rely on the defaults.
  settings.DateSeparator = '.';
  settings.TimeSeparator = ':';
  settings.ShortDateFormat = "dd.mm.yyyy";
  settings.LongTimeFormat = "hh:nn:ss";
  FormatSettingsScope scope(settings);
  TField* when = table->FieldByName("WHEN");
  when->SetEditMask("!99.99.9999 99:99:99;1;_");
  Word year = 0, month = 0, day = 0;
  // Today's month and day are needed below, because they fill in the parts that were not typed.
  DecodeDate(Date(), year, month, day);

  struct Case {
    const char* typed;
    TDateTime expected;
  };
  // The last number of the date is the year even when fewer than three are typed: "1.2" is day 1
  // of the current month in 2002, and "15" is today's day and month in 2015. Short years fall in
  // the 2000s, so 26 gives 2026 and 07 gives 2007, while 1999 stays as typed. A missing time is
  // midnight and missing seconds are 0.
  const Case cases[] = {
      {"1.2.26", EncodeDate(2026, 2, 1)},
      {"5.6.07 8:30", EncodeDate(2007, 6, 5) + EncodeTime(8, 30, 0, 0)},
      {"1.2", EncodeDate(2002, month, 1)},
      {"15", EncodeDate(2015, month, day)},
      {"31.12.1999 23:59:59", EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 59, 0)},
  };
  TQELDBVector* vector = Vector("WHEN");
  for (const Case& c : cases) {
    table->Edit();
    vector->SetEditText(c.typed);
    // The tolerance is a part of a day: 1e-6 is less than a tenth of a second.
    EXPECT_NEAR(when->AsDateTime(), c.expected, 1e-6) << c.typed;
    table->Cancel();
  }
  EXPECT_TRUE(requests.empty());

  // No such date: the message, and nothing written.
  answer = [](TModalRequest&) { return Integer{mrOk}; };
  // In turn a day the month lacks, a month past 12, an hour past 23, and a number too large for 32
  // bits.
  const char* bad[] = {"31.02.2026", "1.13.2026", "1.1.2026 24:00", "99999999999.1.1"};
  for (const char* typed : bad) {
    requests.clear();
    table->Edit();
    // A known date goes in first, so the check after the call can show that the refused text left
    // the field alone.
    when->SetAsDateTime(EncodeDate(2020, 1, 1));
    vector->SetEditText(typed);
    // Stops here unless there was exactly one message, as the next line reads the first element.
    ASSERT_EQ(requests.size(), 1u) << typed;
    EXPECT_EQ(requests[0].Text, "Такой даты не существует");
    EXPECT_NEAR(when->AsDateTime(), EncodeDate(2020, 1, 1), 1e-6) << typed;
    table->Cancel();
  }

  // Without digits the field is cleared.
  requests.clear();
  // Separators, blanks and letters without a digit count as nothing typed, which is no error and
  // brings up no message.
  const char* empty[] = {"", "..", "abc", " : "};
  for (const char* typed : empty) {
    table->Edit();
    // The row's WHEN is null to begin with, so it needs a value for the clearing to show.
    when->SetAsDateTime(EncodeDate(2020, 1, 1));
    vector->SetEditText(typed);
    EXPECT_TRUE(when->IsNull()) << typed;
    table->Cancel();
  }
  EXPECT_TRUE(requests.empty());

  // A Boolean field takes the first character.
  table->Edit();
  Vector("FLAG")->SetEditText("1xyz");
  EXPECT_TRUE(table->FieldByName("FLAG")->AsBoolean());
  Vector("FLAG")->SetEditText("0");
  EXPECT_FALSE(table->FieldByName("FLAG")->AsBoolean());
  table->Cancel();
}

TEST_F(DBVectorTest, CellButtons) {
  Bind({{"FILEPATH_DOC", ftString}});
  EXPECT_TRUE(grid->HasCellButton(1));  // NAME
  grid->SetReadOnlyFields("NAME");
  EXPECT_FALSE(grid->HasCellButton(1));
  // The list names only NAME, so the file path column keeps its button until editing is switched
  // off for the whole grid.
  EXPECT_TRUE(grid->HasCellButton(2));
  grid->SetOptions(grid->Options() - TQELDBGridOptions{dgEditing});
  EXPECT_FALSE(grid->HasCellButton(2));
  // An index past the last column answers false and does not fail.
  EXPECT_FALSE(grid->HasCellButton(99));
  EXPECT_FALSE(grid->IsComboCell(2, 0));
}


TEST_F(DBVectorTest, MovingADefaultVectorMovesItsFieldWhereSetupsAreKept) {
  Bind({{"CODE", ftString}});
  ASSERT_EQ(Names(grid), (std::vector<std::string>{"ID", "NAME", "CODE"}));
  // No setups kept: the default vectors follow their fields again.
  grid->Column(0)->SetIndex(2);
  EXPECT_EQ(Names(grid), (std::vector<std::string>{"ID", "NAME", "CODE"}));
  EXPECT_EQ(table->FieldByName("ID")->Index(), 0);

  RegisterListDescClasses();
  TDBDescList* savedDefault = DefaultDescList;
  DefaultDescList = nullptr;
  TQELDescList* registry = GetDescList();
  DefaultDescList = registry->Lists();
  // A list of this name in the default registry is what makes setups count as kept. The same
  // SetIndex(2) that changed nothing above now moves the field ID from place 0 to 2, and the
  // columns follow.
  registry->AddListDesc("фп_гриднастройки");
  // The field of a data set without a list takes the target's place.
  grid->Column(0)->SetIndex(2);  // ID
  EXPECT_EQ(table->FieldByName("ID")->Index(), 2);
  EXPECT_EQ(Names(grid), (std::vector<std::string>{"NAME", "CODE", "ID"}));
  delete registry;
  DefaultDescList = savedDefault;
}


TEST_F(DBVectorTest, ALookupFieldIsEditableOnlyThroughAnEditableKey) {
  auto* kinds = Create<TMemDataSet>(form);
  kinds->FieldDefs()->Add("KIND", ftInteger);
  kinds->FieldDefs()->Add("TITLE", ftString, 20);
  kinds->CreateDataSet();
  kinds->AppendRecord({Variant(1), Variant("Odd")});
  table = Create<TMemDataSet>(form);
  auto* kind = Create<TIntegerField>(table);
  kind->SetFieldName("KIND");
  kind->SetDataSet(table);
  // Only KIND gets a definition, because the table stores it. TITLE is a lookup field: its value
  // is found in kinds through KIND.
  table->FieldDefs()->Add("KIND", ftInteger);
  auto* title = Create<TStringField>(table);
  title->SetFieldName("TITLE");
  title->SetFieldKind(fkLookup);
  title->SetKeyFields("KIND");
  title->SetLookupDataSet(kinds);
  title->SetLookupKeyFields("KIND");
  title->SetLookupResultField("TITLE");
  title->SetDataSet(table);
  table->CreateDataSet();
  table->AppendRecord({Variant(1)});
  source = Create<TDataSource>(form);
  source->SetDataSet(table);
  grid = Put();
  grid->SetDataSource(source);
  ASSERT_NE(Vector("TITLE"), nullptr);
  EXPECT_TRUE(Vector("TITLE")->IsLookup());
  EXPECT_EQ(Vector("TITLE")->LookupKeyField(), kind);
  EXPECT_TRUE(Vector("TITLE")->GetAttributes().Contains(paValueList));
  EXPECT_FALSE(Vector("KIND")->GetAttributes().Contains(paValueList));
  EXPECT_FALSE(Vector("TITLE")->ReadOnly());
  // Choosing a title means writing its key, so a read-only KIND closes TITLE although TITLE's own
  // flag has not changed.
  kind->SetReadOnly(true);
  EXPECT_TRUE(Vector("TITLE")->ReadOnly());
  kind->SetReadOnly(false);
  grid->SetReadOnlyFields("KIND");  // the grid's list does not make the key read only
  EXPECT_FALSE(Vector("TITLE")->ReadOnly());
  // The row holds KIND 1, and the row of kinds with that key has the title "Odd".
  EXPECT_EQ(Display("TITLE"), "Odd");
}

// A table that may not be changed.
class FixedTable : public TMemDataSet {
  QEL_CLASS(FixedTable, TMemDataSet)

public:
  explicit FixedTable(TComponent* owner) : TMemDataSet(owner) {}

protected:
  // Refuses changes for the table as a whole, so its fields cannot be modified although none of
  // them is marked read only.
  bool GetCanModify() const override { return false; }
};

}  // namespace

QEL_RTTI(FixedTable) {}

namespace {

TEST_F(DBVectorTest, AFilePathColumnOffersItsButtonEvenWhenItsFieldCannotChange) {
  table = Create<FixedTable>(form);
  table->FieldDefs()->Add("NAME", ftString, 20);
  table->FieldDefs()->Add("FilePath_Doc", ftString, 20);
  table->FieldDefs()->Add("FILE", ftInteger);
  table->CreateDataSet();
  source = Create<TDataSource>(form);
  source->SetDataSet(table);
  grid = Put();
  grid->SetDataSource(source);
  ASSERT_EQ(grid->Columns()->Count(), 3);
  EXPECT_FALSE(grid->HasCellButton(0));
  // The path column is known by its field's name whatever the case, and keeps its button where the
  // plain text column NAME loses it.
  EXPECT_TRUE(grid->HasCellButton(1));
  EXPECT_FALSE(grid->HasCellButton(2));
}

TEST_F(DBVectorTest, ImageListFieldsShowImages) {
  Bind({{"PICTURE", ftInteger}});
  EXPECT_FALSE(Vector("PICTURE")->ImageDisplay());
  // Names are separated by semicolons and matched without regard to case. The field's type does
  // not matter: NAME is a string field and shows images as well.
  grid->SetImageListFields("name;picture");
  EXPECT_TRUE(Vector("PICTURE")->ImageDisplay());
  EXPECT_TRUE(Vector("NAME")->ImageDisplay());
  EXPECT_FALSE(Vector("ID")->ImageDisplay());
}

}  // namespace
}  // namespace qel
