/*
 * Checks the data-aware controls against in-memory tables: that they show the current record, open
 * it for editing when the user types or clicks, and write it back on post. The fixture fills two
 * tables and puts a data source over each, and the controls reach the data through those sources.
 * Text typed into an edit stays in the control until the focus leaves it or the record is posted,
 * and the tests follow these stages through the data set's state. Lookup lists and controls read
 * from form text are bound to the same tables.
 */
#include "platform/ui/dbctrls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classes/formtext.h"
#include "platform/db/memdataset.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/uitest.h"
#include "gui_fixture.h"

namespace qel {
namespace {

// A form over two in-memory tables: people, and the kinds their KIND
// column names.
struct DBCtrlsTest : GuiTest {
  TForm* form = nullptr;
  TMemDataSet* people = nullptr;
  TMemDataSet* kinds = nullptr;
  TDataSource* source = nullptr;
  TDataSource* kindSource = nullptr;

  void SetUp() override {
    GuiTest::SetUp();
    form = Own(Create<TForm>(nullptr, 0));
    form->SetBounds(0, 0, 500, 400);
    kinds = Create<TMemDataSet>(form);
    kinds->FieldDefs()->Add("KIND", ftInteger);
    kinds->FieldDefs()->Add("TITLE", ftString, 20);
    kinds->CreateDataSet();
    kinds->AppendRecord({Variant(1), Variant("Клиент")});
    kinds->AppendRecord({Variant(2), Variant("Поставщик")});
    kinds->AppendRecord({Variant(3), Variant("Партнёр")});
    kinds->First();

    people = Create<TMemDataSet>(form);
    people->FieldDefs()->Add("ID", ftInteger);
    people->FieldDefs()->Add("NAME", ftString, 20);
    people->FieldDefs()->Add("ACTIVE", ftBoolean);
    people->FieldDefs()->Add("KIND", ftInteger);
    people->FieldDefs()->Add("CITY", ftString, 20);
    people->FieldDefs()->Add("NOTE", ftMemo);
    people->CreateDataSet();
    people->AppendRecord({Variant(1), Variant("Иванов"), Variant(true), Variant(2), Variant("Москва"),
                          Variant("первая\nзаметка")});
    people->AppendRecord({Variant(2), Variant("Петров"), Variant(false), Variant(1), Variant("Тверь"),
                          Variant("")});
    // The third row leaves ACTIVE and NOTE null, where the second has false and an empty string. A
    // null boolean shows as a grayed box, while a null note shows as empty text just like the
    // empty one.
    people->AppendRecord({Variant(3), Variant("Сидоров"), Variant(), Variant(3), Variant("Омск"), Variant()});
    people->First();

    source = Create<TDataSource>(form);
    source->SetDataSet(people);
    kindSource = Create<TDataSource>(form);
    kindSource->SetDataSet(kinds);
  }

  // An empty field name leaves the control on the data source without a column. The form owns the
  // control, so a test need not delete it.
  template <class T>
  T* Put(const std::string& field, Integer top, Integer height = 24) {
    T* control = Create<T>(form);
    control->SetParent(form);
    control->SetBounds(10, top, 200, height);
    control->SetDataSource(source);
    if (!field.empty()) control->SetDataField(field);
    return control;
  }

  TDBNavigator* PutNavigator() {
    auto* nav = Create<TDBNavigator>(form);
    nav->SetParent(form);
    nav->SetBounds(10, 350, 300, 25);
    nav->SetDataSource(source);
    return nav;
  }

  // The navigator's buttons that are enabled now.
  static TNavButtonSet EnabledButtons(TDBNavigator* nav) {
    TNavButtonSet set;
    for (int i = nbFirst; i <= nbRefresh; ++i)
      if (nav->Buttons(static_cast<TNavigateBtn>(i))->Enabled()) set.Include(static_cast<TNavigateBtn>(i));
    return set;
  }

  // Focusing a one-line edit selects its whole text, so what is typed replaces the old value:
  // typing Смирнов over Иванов leaves Смирнов.
  static void Type(TWinControl* control, const std::string& text) {
    control->SetFocus();
    SimulateText(text);
  }
};

const TNavButtonSet kBrowseFirst{nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbRefresh};
const TNavButtonSet kBrowseMiddle{nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbRefresh};
const TNavButtonSet kBrowseLast{nbFirst, nbPrior, nbInsert, nbDelete, nbEdit, nbRefresh};
// This set is for a record in the middle; on the first one a test subtracts nbFirst and nbPrior.
// nbEdit is missing because the record is already being edited, and nbPost and nbCancel take its
// place.
const TNavButtonSet kEditing{nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbPost, nbCancel, nbRefresh};

// ---- Edit and navigator --------------------------------------------------------------------

// A refused record asks for its field's control; on a window not shown (a
// wizard's other page) the control is passed over without an error of its
// own, on a window shown it takes the keys.
TEST_F(DBCtrlsTest, AFieldsControlTakesTheFocusOnlyOnAWindowThatShows) {
  // The CITY edit is created first, so when the focus lands on the NAME edit it was picked by its
  // field and not by its position.
  Put<TDBEdit>("CITY", 10);
  auto* name = Put<TDBEdit>("NAME", 40);
  TField* field = people->FieldByName("NAME");
  EXPECT_NO_THROW(field->FocusControl());
  form->Show();
  Application->ProcessMessages();
  field->FocusControl();
  EXPECT_EQ(FocusedControl(), name);
}

TEST_F(DBCtrlsTest, EditAndNavigatorEditAndPostARecord) {
  auto* edit = Put<TDBEdit>("NAME", 10);
  auto* nav = PutNavigator();
  form->Show();
  EXPECT_EQ(edit->Text(), "Иванов");
  EXPECT_EQ(edit->Field(), people->FieldByName("NAME"));
  EXPECT_EQ(EnabledButtons(nav), kBrowseFirst);

  edit->SetFocus();
  edit->SelectAll();
  SimulateText("Кузнецов");
  // Typing put the data set into edit state; the field waits for the post.
  EXPECT_EQ(people->State(), dsEdit);
  EXPECT_EQ(edit->Text(), "Кузнецов");
  EXPECT_EQ(people->FieldByName("NAME")->AsString(), "Иванов");
  // Still on the first record: nothing before it.
  EXPECT_EQ(EnabledButtons(nav), (kEditing - TNavButtonSet{nbFirst, nbPrior}));

  // Posting makes the edit hand its pending text to the field first, which is why the field
  // changes only now.
  SimulateClick(nav->Buttons(nbPost));
  EXPECT_EQ(people->State(), dsBrowse);
  EXPECT_EQ(people->FieldByName("NAME")->AsString(), "Кузнецов");
  EXPECT_TRUE(nav->Buttons(nbEdit)->Enabled());
  EXPECT_FALSE(nav->Buttons(nbPost)->Enabled());
  EXPECT_FALSE(nav->Buttons(nbCancel)->Enabled());

  SimulateClick(nav->Buttons(nbNext));
  EXPECT_EQ(edit->Text(), "Петров");
  EXPECT_EQ(EnabledButtons(nav), kBrowseMiddle);
  SimulateClick(nav->Buttons(nbLast));
  EXPECT_EQ(edit->Text(), "Сидоров");
  EXPECT_EQ(EnabledButtons(nav), kBrowseLast);
  SimulateClick(nav->Buttons(nbFirst));
  EXPECT_EQ(edit->Text(), "Кузнецов");
}

TEST_F(DBCtrlsTest, CancelAndEscapeGiveTheFieldsValueBack) {
  auto* edit = Put<TDBEdit>("NAME", 10);
  auto* nav = PutNavigator();
  form->Show();

  Type(edit, "x");
  EXPECT_EQ(people->State(), dsEdit);
  SimulateClick(nav->Buttons(nbCancel));
  EXPECT_EQ(people->State(), dsBrowse);
  EXPECT_EQ(edit->Text(), "Иванов");

  // Escape forgets what was typed; the post that follows writes nothing.
  edit->SetFocus();
  // Position 6 is after the six letters of Иванов. Moving the caret there drops the selection made
  // on entering, so the typing appends instead of replacing.
  edit->SetSelStart(6);
  SimulateText("ич");
  EXPECT_EQ(edit->Text(), "Иванович");
  SimulateKey(VK_ESCAPE);
  EXPECT_EQ(edit->Text(), "Иванов");
  // BtnClick runs the button's action without a mouse click. The field keeps Иванов because Escape
  // has dropped the pending text.
  nav->BtnClick(nbPost);
  EXPECT_EQ(people->FieldByName("NAME")->AsString(), "Иванов");

  // Leaving the edit writes its pending value into the record.
  auto* other = Put<TDBEdit>("CITY", 40);
  Type(edit, "Смирнов");
  other->SetFocus();
  EXPECT_EQ(people->FieldByName("NAME")->AsString(), "Смирнов");
  EXPECT_EQ(people->State(), dsEdit);
  nav->BtnClick(nbPost);
  EXPECT_EQ(people->FieldByName("NAME")->AsString(), "Смирнов");
}

TEST_F(DBCtrlsTest, EditRefusesTypingWhenTheFieldCannotChange) {
  struct Case {
    const char* name;
    bool fieldReadOnly, controlReadOnly, autoEdit;
  };
  // Each row raises a single barrier. The loop sets all three properties on every pass, so the
  // barrier of the row before is lifted again.
  const Case cases[] = {
      {"field read-only", true, false, true},
      {"control read-only", false, true, true},
      {"no AutoEdit", false, false, false},
  };
  auto* edit = Put<TDBEdit>("NAME", 10);
  form->Show();
  for (const Case& c : cases) {
    people->FieldByName("NAME")->SetReadOnly(c.fieldReadOnly);
    edit->SetReadOnly(c.controlReadOnly);
    source->SetAutoEdit(c.autoEdit);
    Type(edit, "x");
    EXPECT_EQ(edit->Text(), "Иванов") << c.name;
    EXPECT_EQ(people->State(), dsBrowse) << c.name;
  }
  // Editing started elsewhere opens the edit again, when allowed.
  people->FieldByName("NAME")->SetReadOnly(false);
  edit->SetReadOnly(false);
  // AutoEdit is still false from the last case. It only stops typing from starting an edit; once
  // Edit has been called, the control accepts keys.
  people->Edit();
  edit->SetSelStart(6);
  SimulateText("а");
  EXPECT_EQ(edit->Text(), "Иванова");
}

TEST_F(DBCtrlsTest, NavigatorDeletesOnlyWhenConfirmedAndShowsHints) {
  auto* nav = PutNavigator();
  form->Show();
  Integer reply = mrCancel;
  // reply is captured by reference, so setting it to mrOk below changes the answer to the next
  // question.
  answer = [&](TModalRequest&) { return reply; };
  nav->BtnClick(nbDelete);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Text, "Удалить запись?");
  EXPECT_EQ(people->RecordCount(), 3);
  reply = mrOk;
  SimulateClick(nav->Buttons(nbDelete));
  EXPECT_EQ(people->RecordCount(), 2);
  EXPECT_EQ(people->FieldByName("NAME")->AsString(), "Петров");
  nav->SetConfirmDelete(false);
  nav->BtnClick(nbDelete);
  // The count stays at 2: with ConfirmDelete off, the third delete asks nothing.
  EXPECT_EQ(requests.size(), 2u);
  EXPECT_EQ(people->RecordCount(), 1);

  EXPECT_EQ(nav->Buttons(nbNext)->Hint(), "Следующая запись");
  // Hints are matched to buttons by line, starting at nbFirst. The second line is empty and
  // nbRefresh has no line, so those two buttons keep their built-in hints.
  nav->Hints()->SetText("В начало\n\nДальше\n");
  EXPECT_EQ(nav->Buttons(nbFirst)->Hint(), "В начало");
  EXPECT_EQ(nav->Buttons(nbPrior)->Hint(), "Предыдущая запись");
  EXPECT_EQ(nav->Buttons(nbNext)->Hint(), "Дальше");
  EXPECT_EQ(nav->Buttons(nbRefresh)->Hint(), "Обновить данные");

  // Insert, then a closed data set: nothing is left to press.
  nav->BtnClick(nbInsert);
  EXPECT_EQ(people->State(), dsInsert);
  EXPECT_TRUE(nav->Buttons(nbPost)->Enabled());
  nav->BtnClick(nbCancel);
  people->Close();
  EXPECT_EQ(EnabledButtons(nav), TNavButtonSet{});
}

// A navigator that never lets its user delete (as the framework's own
// navigator asks its data source).
class TNoDeleteNavigator : public TDBNavigator {
  QEL_CLASS(TNoDeleteNavigator, TDBNavigator)

public:
  explicit TNoDeleteNavigator(TComponent* owner) : TDBNavigator(owner) {}

protected:
  // The ancestor still judges the other buttons, so an override written this way can only switch
  // buttons off. The answer is asked for again as the record changes, which the test below sees
  // after Next.
  bool ButtonEnabled(TNavigateBtn index) override {
    return index != nbDelete && TDBNavigator::ButtonEnabled(index);
  }
};
QEL_RTTI(TNoDeleteNavigator) {}

TEST_F(DBCtrlsTest, DescendantsNarrowTheButtonsThatAreEnabled) {
  auto* nav = Create<TNoDeleteNavigator>(form);
  nav->SetParent(form);
  nav->SetDataSource(source);
  EXPECT_EQ(EnabledButtons(nav), kBrowseFirst - TNavButtonSet{nbDelete});
  people->Next();
  EXPECT_EQ(EnabledButtons(nav), kBrowseMiddle - TNavButtonSet{nbDelete});
}

// ---- Controls follow the record ----------------------------------------------------------------

TEST_F(DBCtrlsTest, ControlsFollowTheRecordTheDataSetIsOn) {
  auto* text = Put<TDBText>("NAME", 10);
  auto* check = Put<TDBCheckBox>("ACTIVE", 40);
  auto* combo = Put<TDBComboBox>("CITY", 70);
  combo->Items()->SetCommaText("Москва,Тверь,Омск");
  combo->SetStyle(csDropDownList);
  auto* memo = Put<TDBMemo>("NOTE", 100, 60);
  auto* list = Put<TDBListBox>("CITY", 170, 60);
  list->Items()->SetCommaText("Москва,Тверь,Омск");
  auto* radio = Put<TDBRadioGroup>("KIND", 240, 90);
  radio->Items()->SetCommaText("Клиент,Поставщик,Партнёр");
  // Values line up with Items by position: the field is compared with the values, and the item at
  // the same index is selected. KIND 2 selects index 1, Поставщик.
  radio->Values()->SetCommaText("1,2,3");
  form->Show();

  // city and kind are positions in the lists, not field values: kind 1 stands for a stored 2,
  // hence the kind + 1 where Value is checked.
  struct Row {
    const char* name;
    TCheckBoxState state;
    int city;
    const char* note;
    int kind;
  };
  const Row rows[] = {
      {"Иванов", cbChecked, 0, "первая\nзаметка", 1},
      {"Петров", cbUnchecked, 1, "", 0},
      {"Сидоров", cbGrayed, 2, "", 2},  // a null boolean shows grayed
  };
  people->First();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(text->Caption(), r.name);
    EXPECT_EQ(check->State(), r.state);
    EXPECT_EQ(combo->ItemIndex(), r.city);
    EXPECT_EQ(list->ItemIndex(), r.city);
    EXPECT_EQ(memo->Text(), r.note);
    EXPECT_EQ(radio->ItemIndex(), r.kind);
    EXPECT_EQ(radio->Value(), std::to_string(r.kind + 1));
    people->Next();
  }
  // Closed: nothing is shown.
  people->Close();
  EXPECT_EQ(text->Caption(), "");
  EXPECT_EQ(memo->Text(), "");
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(check->Field(), nullptr);
}

TEST_F(DBCtrlsTest, ClicksAndPicksEditTheRecordAndPost) {
  auto* check = Put<TDBCheckBox>("ACTIVE", 40);
  auto* combo = Put<TDBComboBox>("CITY", 70);
  combo->Items()->SetCommaText("Москва,Тверь,Омск");
  combo->SetStyle(csDropDownList);
  auto* radio = Put<TDBRadioGroup>("KIND", 240, 90);
  radio->Items()->SetCommaText("Клиент,Поставщик,Партнёр");
  radio->Values()->SetCommaText("1,2,3");
  form->Show();

  SimulateClick(check);
  EXPECT_EQ(people->State(), dsEdit);
  EXPECT_FALSE(check->Checked());
  combo->SetFocus();
  SimulateKey(VK_DOWN);
  EXPECT_EQ(combo->Text(), "Тверь");
  SimulateClick(radio->Buttons(2));
  EXPECT_EQ(radio->Value(), "3");
  people->Post();
  EXPECT_FALSE(people->FieldByName("ACTIVE")->AsBoolean());
  EXPECT_EQ(people->FieldByName("CITY")->AsString(), "Тверь");
  EXPECT_EQ(people->FieldByName("KIND")->AsInteger(), 3);

  // A check box over a text field writes the first of its texts.
  check->SetDataField("CITY");
  check->SetValueChecked("Да;Yes");
  check->SetValueUnchecked("Нет");
  EXPECT_EQ(check->State(), cbGrayed);  // "Тверь" is neither
  SimulateClick(check);
  EXPECT_EQ(check->State(), cbChecked);
  people->Post();
  EXPECT_EQ(people->FieldByName("CITY")->AsString(), "Да");
  people->Edit();
  // The texts are matched without regard to case, since yes counts as the listed Yes. The box also
  // follows a change made directly to the field.
  people->FieldByName("CITY")->SetAsString("yes");
  EXPECT_EQ(check->State(), cbChecked);

  // A data set that refuses editing keeps the box as the field is.
  people->Cancel();
  source->SetAutoEdit(false);
  SimulateClick(check);
  // Cancel brought back Да, so the box was checked before the click, and with AutoEdit off the
  // click must leave it so.
  EXPECT_EQ(check->State(), cbChecked);
  EXPECT_EQ(people->State(), dsBrowse);
}

TEST_F(DBCtrlsTest, MemoTypesIntoTheFieldOnPost) {
  auto* memo = Put<TDBMemo>("NOTE", 100, 60);
  form->Show();
  memo->SetFocus();
  memo->SetSelStart(0);
  SimulateText("ещё ");
  EXPECT_EQ(people->State(), dsEdit);
  people->Post();
  EXPECT_EQ(people->FieldByName("NOTE")->AsString(), "ещё первая\nзаметка");
}

// A memo entered keeps its caret (only a one-line edit is selected whole),
// and its keys move the caret while the record is not yet edited: what is
// typed goes where the caret is, never over the whole text.
TEST_F(DBCtrlsTest, AMemoIsWalkedByItsKeysAndTypedIntoAtTheCaret) {
  auto* edit = Put<TDBEdit>("NAME", 10);
  auto* memo = Put<TDBMemo>("NOTE", 100, 60);
  form->Show();
  edit->SetFocus();
  EXPECT_EQ(edit->SelLength(), static_cast<Integer>(edit->Text().size()));
  memo->SetFocus();
  EXPECT_EQ(memo->SelLength(), 0);
  struct Key {
    Word key;
    TShiftState shift;
    // The character goes with a key that also types, such as Return with its carriage return; for
    // the keys that only move the caret it is 0.
    char character;
  };
  // The cases build on one another: each starts from the text the one before posted. In the third,
  // Ctrl+Home, Down and Right put the caret after the first letter of line two, so the hyphen
  // gives з-аметка, with the earlier comma and exclamation mark still there.
  struct Case {
    std::vector<Key> keys;
    const char* typed;
    const char* note;  // the field after the post
  } cases[] = {
      {{{VK_END, {ssCtrl}, 0}}, "!", "первая\nзаметка!"},
      {{{VK_HOME, {ssCtrl}, 0}, {VK_END, {}, 0}}, ",", "первая,\nзаметка!"},
      {{{VK_HOME, {ssCtrl}, 0}, {VK_DOWN, {}, 0}, {VK_RIGHT, {}, 0}}, "-", "первая,\nз-аметка!"},
      {{{VK_END, {ssCtrl}, 0}, {VK_RETURN, {}, '\r'}}, "+", "первая,\nз-аметка!\n+"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The previous post must have ended the edit, so that the caret keys are tried on a record
    // that is not being edited.
    ASSERT_EQ(people->State(), dsBrowse);
    for (const Key& key : c.keys) SimulateKey(key.key, key.shift, key.character);
    SimulateText(c.typed);
    people->Post();
    EXPECT_EQ(people->FieldByName("NOTE")->AsString(), c.note);
  }
}

// ---- Lookup lists --------------------------------------------------------------------------------

TEST_F(DBCtrlsTest, LookupComboShowsTheListFieldAndWritesTheKey) {
  auto* lookup = Put<TDBLookupComboBox>("KIND", 10);
  lookup->SetListSource(kindSource);
  lookup->SetKeyField("KIND");
  lookup->SetListField("TITLE");
  form->Show();
  EXPECT_EQ(lookup->Items()->Count(), 3);
  EXPECT_EQ(lookup->Text(), "Поставщик");
  EXPECT_TRUE(VarEquals(lookup->KeyValue(), Variant(2)));
  people->Next();
  EXPECT_EQ(lookup->Text(), "Клиент");

  lookup->SetFocus();
  SimulateKey(VK_DOWN);
  EXPECT_EQ(lookup->Text(), "Поставщик");
  EXPECT_EQ(people->State(), dsEdit);
  // The lookup writes the key as soon as a row is picked, unlike the text edit, which holds its
  // value until the focus leaves or the record is posted.
  EXPECT_EQ(people->FieldByName("KIND")->AsInteger(), 2);
  people->Post();
  EXPECT_EQ(people->FieldByName("KIND")->AsInteger(), 2);
  // The list's own cursor was left where it was.
  EXPECT_EQ(kinds->RecNo(), 1);

  // A new row in the list is offered at once.
  kinds->AppendRecord({Variant(4), Variant("Прочие")});
  EXPECT_EQ(lookup->Items()->Count(), 4);

  // A lookup field brings its list along.
  auto* list = Put<TDBLookupListBox>("", 60, 80);
  // Put attached the shared source; taking it away leaves the key to be set by hand through
  // SetKeyValue.
  list->SetDataSource(nullptr);
  list->SetListSource(kindSource);
  list->SetKeyField("KIND");
  list->SetListField("KIND;TITLE");
  // ListField names two columns and the index counts from 0, so 1 shows TITLE.
  list->SetListFieldIndex(1);
  list->SetKeyValue(Variant(3));
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_EQ(list->Items()->Get(2), "Партнёр");
  list->SetKeyValue(Variant(99));
  EXPECT_EQ(list->ItemIndex(), -1);
  // A key that matches no row selects nothing but is kept as the value.
  EXPECT_TRUE(VarEquals(list->KeyValue(), Variant(99)));
}

TEST_F(DBCtrlsTest, LookupFieldGivesTheListAndTheKeyField) {
  auto* staff = Create<TMemDataSet>(form);
  auto* kind = Create<TIntegerField>(staff);
  kind->SetFieldName("KIND");
  kind->SetDataSet(staff);
  auto* title = Create<TStringField>(staff);
  title->SetFieldName("KIND_TITLE");
  // A lookup field takes its value from another table: it finds the row of kinds whose KIND equals
  // this record's KIND and gives that row's TITLE. For the 2 appended below that is Поставщик.
  title->SetFieldKind(fkLookup);
  title->SetKeyFields("KIND");
  title->SetLookupDataSet(kinds);
  title->SetLookupKeyFields("KIND");
  title->SetLookupResultField("TITLE");
  title->SetSize(20);
  title->SetDataSet(staff);
  staff->CreateDataSet();
  staff->AppendRecord({Variant(2)});
  // The source is switched before the control is made, because Put binds KIND_TITLE, a field
  // people does not have.
  source->SetDataSet(staff);
  auto* lookup = Put<TDBLookupListBox>("KIND_TITLE", 10, 80);
  form->Show();
  // No list source, key field or list field is set on the control; the three rows come from the
  // lookup field's own settings.
  EXPECT_EQ(lookup->Items()->Count(), 3);
  EXPECT_EQ(lookup->ItemIndex(), 1);
  TRect first = lookup->ItemRect(0);
  // Picking the first row writes 1 to KIND, the key field, and the text of KIND_TITLE then follows
  // from it.
  SimulateClick(lookup, first.Left + 3, first.Top + 3);
  EXPECT_EQ(staff->State(), dsEdit);
  EXPECT_EQ(kind->AsInteger(), 1);
  EXPECT_EQ(title->AsString(), "Клиент");
}

// ---- Form text -------------------------------------------------------------------------------------

TEST_F(DBCtrlsTest, FormTextBindsTheControlsByName) {
  // The controls refer to Src and Kinds by component name. The data sets are not in the text, so
  // they are attached in code after the reading.
  const std::string text = R"(
object Host: TForm
  object Src: TDataSource
  end
  object Kinds: TDataSource
  end
  object NameEdit: TDBEdit
    Left = 8
    DataField = 'NAME'
    DataSource = Src
  end
  object KindBox: TDBLookupComboBox
    Top = 30
    DataField = 'KIND'
    DataSource = Src
    KeyField = 'KIND'
    ListField = 'TITLE'
    ListSource = Kinds
  end
  object Nav: TDBNavigator
    Top = 60
    DataSource = Src
    VisibleButtons = [nbPrior, nbNext, nbPost]
    ConfirmDelete = False
  end
end
)";
  auto* host = Own(Create<TForm>(nullptr, 0));
  ReadComponentFromText(text, host);
  auto* src = dynamic_cast<TDataSource*>(host->FindComponent("Src"));
  auto* edit = dynamic_cast<TDBEdit*>(host->FindComponent("NameEdit"));
  auto* box = dynamic_cast<TDBLookupComboBox*>(host->FindComponent("KindBox"));
  auto* nav = dynamic_cast<TDBNavigator*>(host->FindComponent("Nav"));
  ASSERT_TRUE(src && edit && box && nav);
  EXPECT_EQ(edit->DataSource(), src);
  EXPECT_EQ(nav->VisibleButtons(), (TNavButtonSet{nbPrior, nbNext, nbPost}));
  EXPECT_FALSE(nav->Buttons(nbFirst)->Visible());
  EXPECT_FALSE(nav->ConfirmDelete());
  src->SetDataSet(people);
  dynamic_cast<TDataSource*>(host->FindComponent("Kinds"))->SetDataSet(kinds);
  // The controls were bound before there was any data, and they fill in once the sources get their
  // data sets.
  EXPECT_EQ(edit->Text(), "Иванов");
  EXPECT_EQ(box->Text(), "Поставщик");
  std::string written = WriteComponentToText(host);
  EXPECT_NE(written.find("ListField = 'TITLE'"), std::string::npos);
  EXPECT_NE(written.find("VisibleButtons = [nbPrior, nbNext, nbPost]"), std::string::npos);
}

}  // namespace
}  // namespace qel
