/*
 * Checks the standard controls against the behaviour the program expects: which events fire and in
 * what order, how values are kept in range, and how keys, clicks and focus act. The fixture makes
 * one form and an event log; tests put named controls on the form, attach handlers that write to
 * the log, and compare it with the expected list. Many tests first change a control from code and
 * then show the form and repeat the change as a user would, since the two often fire different
 * events. Modal message boxes are answered through a hook, and the timer test pumps messages until
 * its ticks arrive.
 */
#include "platform/ui/stdctrls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/process.h"
#include "platform/ui/buttons.h"
#include "platform/ui/checklst.h"
#include "platform/ui/clipbrd.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/mask.h"
#include "platform/ui/uitest.h"
#include "gui_fixture.h"

namespace qel {
namespace {

// Counts the events it is given and remembers their order.
struct EventLog : TComponent {
  EventLog() : TComponent(nullptr) {}
  // Logs who sent the event, while the three handlers below log what happened. Tests with several
  // senders use this one, tests of event order the others.
  void Note(TObject* sender) { log.push_back(static_cast<TComponent*>(sender)->Name()); }
  void Changed(TObject*) { log.push_back("change"); }
  void Clicked(TObject*) { log.push_back("click"); }
  void Selected(TObject*) { log.push_back("select"); }
  std::vector<std::string> log;
};

struct StdCtrlsTest : GuiTest {
  TForm* form = nullptr;
  EventLog events;
  void SetUp() override {
    GuiTest::SetUp();
    form = Own(Create<TForm>(nullptr, 0));
    form->SetBounds(0, 0, 400, 300);
  }
  // Makes a control owned by the form and placed on it. Controls that take the default position
  // lie on top of each other at the top left, so tests that click with the mouse pass positions of
  // their own when there is more than one.
  template <class T>
  T* Put(const std::string& name, Integer left = 0, Integer top = 0, Integer width = 100, Integer height = 21) {
    T* control = Create<T>(form);
    control->SetName(name);
    control->SetParent(form);
    control->SetBounds(left, top, width, height);
    return control;
  }
};

// ---- Edits -----------------------------------------------------------------------------------------------

TEST_F(StdCtrlsTest, EditReportsEveryChangeAndKnowsWhoMadeIt) {
  auto* edit = Put<TEdit>("Edit");
  edit->OnChange = EventOf<&EventLog::Changed>(&events);
  edit->SetText("один");
  edit->SetText("один");  // the same text is no change
  EXPECT_EQ(events.log.size(), 1u);
  // The text was set by the program, so the edit is not marked as modified, though OnChange did
  // fire. Typing below sets the mark.
  EXPECT_FALSE(edit->Modified());
  form->Show();
  edit->SetFocus();
  // Puts the caret behind the four letters of "один", so the typed character is appended.
  edit->SetSelStart(4);
  SimulateText("!");
  EXPECT_EQ(edit->Text(), "один!");
  EXPECT_TRUE(edit->Modified());
  EXPECT_EQ(events.log.size(), 2u);
}

TEST_F(StdCtrlsTest, EditLimitsCaseAndReadOnlyApplyToTyping) {
  auto* edit = Put<TEdit>("Edit");
  form->Show();
  edit->SetFocus();
  edit->SetMaxLength(3);
  // Typing stops at three characters, but the limit does not bind SetText, as the longer text
  // below shows.
  SimulateText("abcdef");
  EXPECT_EQ(edit->Text(), "abc");
  edit->SetText("the program may set more");
  EXPECT_EQ(edit->Text(), "the program may set more");

  edit->SetMaxLength(0);
  // The new case is applied to the text already there, not just to what comes later. The zero
  // maximum length set before lifts the limit, so the typing below gets in.
  edit->SetCharCase(ecUpperCase);
  EXPECT_EQ(edit->Text(), "THE PROGRAM MAY SET MORE");
  edit->SetText("привет");
  EXPECT_EQ(edit->Text(), "ПРИВЕТ");
  edit->SetSelStart(6);
  SimulateText("ёж");
  EXPECT_EQ(edit->Text(), "ПРИВЕТЁЖ");

  edit->SetReadOnly(true);
  SimulateText("x");
  EXPECT_EQ(edit->Text(), "ПРИВЕТЁЖ");
}

TEST_F(StdCtrlsTest, EditSelectionWorksWithAndWithoutAWidget) {
  // The first round runs while the form is hidden, the second after it is shown. Selection and
  // clipboard calls must give the same results in both.
  for (bool shown : {false, true}) {
    auto* edit = Put<TEdit>(shown ? "Shown" : "Hidden");
    if (shown) form->Show();
    edit->SetText("Москва, Тверская");
    // Positions count characters from 0: "Москва, " takes 8, so the selection covers the 8 letters
    // of "Тверская".
    edit->SetSelStart(8);
    edit->SetSelLength(8);
    EXPECT_EQ(edit->SelText(), "Тверская") << shown;
    edit->SetSelText("Арбат");
    EXPECT_EQ(edit->Text(), "Москва, Арбат") << shown;
    edit->SelectAll();
    // "Москва, Арбат" has 6 + 2 + 5 = 13 characters.
    EXPECT_EQ(edit->SelLength(), 13) << shown;
    edit->SetSelStart(0);
    edit->SetSelLength(6);
    edit->CopyToClipboard();
    EXPECT_EQ(Clipboard()->AsText(), "Москва");
    // Setting the start also has to drop the selection of "Москва"; the paste then appends at the
    // end and replaces nothing.
    edit->SetSelStart(static_cast<Integer>(edit->Text().size()));
    edit->PasteFromClipboard();
    EXPECT_EQ(edit->Text(), "Москва, АрбатМосква") << shown;
    edit->Clear();
    EXPECT_EQ(edit->Text(), "");
  }
}

// A paste of characters windows-1251 has no form for (an emoji, Chinese)
// puts the rest in and tells which were left out, as themselves and by
// their numbers, once each in the order met; keys and the paste command
// alike. What the box says is read from the box the screen would show.
TEST_F(StdCtrlsTest, APasteKeepsWhatTheProgramCanHoldAndTellsWhatItLeftOut) {
  std::vector<std::u16string> boxes;
  // The hook stands in for the user: it notes the text of each box and answers OK. It holds a
  // reference to the local list of boxes, so the former hook must be put back before this test
  // returns.
  const TModalHook saved = SetModalHook([&boxes](TModalRequest& request) {
    EXPECT_EQ(request.Caption, "Вставка");
    EXPECT_EQ(request.Flags, MB_OK | MB_ICONWARNING);
    boxes.push_back(ShownMessageText(dynamic_cast<TForm*>(request.Subject)));
    return Integer{IDOK};
  });
  auto* edit = Put<TEdit>("Edit");
  auto* memo = Put<TMemo>("Memo", 0, 40, 200, 100);
  form->Show();
  // "Чай", a cup of tea, "и", the Chinese for tea, the cup again, in UTF-8.
  const std::string pasted =
      "\xD0\xA7\xD0\xB0\xD0\xB9 \xF0\x9F\x8D\xB5 \xD0\xB8 \xE8\x8C\xB6\xF0\x9F\x8D\xB5!";
  // The cup occurs twice in the pasted text but is named once, ahead of the Chinese character, as
  // it was met first.
  const std::u16string told = u"Вставлен текст без символов, которых нет в кодировке windows-1251: "
                              u"«🍵» (U+1F375), «茶» (U+8336).";
  struct Case {
    const char* how;
    TCustomEdit* into;
    std::function<void()> paste;
  };
  const Case cases[] = {
      {"Ctrl+V in an edit", edit, [edit] { SimulateKey('V', {ssCtrl}, 0, edit); }},
      {"Ctrl+V in a memo", memo, [memo] { SimulateKey('V', {ssCtrl}, 0, memo); }},
      {"the paste command", edit, [edit] { edit->PasteFromClipboard(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // The list is emptied for each case, so the comparison below also proves that exactly one box
    // was shown.
    boxes.clear();
    c.into->SetText("");
    c.into->SetFocus();
    SetClipboardUtf8(pasted);
    c.paste();
    // The spaces around the dropped cup both stay, hence two of them after "Чай". The last two
    // unsupported characters vanish between the space and "!".
    EXPECT_EQ(c.into->Text(), "Чай  и !");
    EXPECT_EQ(boxes, std::vector<std::u16string>{told});
  }
  // What fits whole goes in without a word.
  boxes.clear();
  edit->SetText("");
  // Cyrillic letters and the angle quotation marks have places in windows-1251, so nothing is
  // dropped and no box may appear.
  SetClipboardUtf8("\xD0\xA7\xD0\xB0\xD0\xB9 \xC2\xAB\xD0\xA3\xD1\x82\xD1\x80\xD0\xBE\xC2\xBB");
  SimulateKey('V', {ssCtrl}, 0, edit);
  EXPECT_EQ(edit->Text(), "Чай «Утро»");
  EXPECT_TRUE(boxes.empty());
  // Nothing left of the text: what was selected stays, and the box says
  // the text was not put in.
  const std::u16string none =
      u"Текст не вставлен: ни одного его символа нет в кодировке windows-1251: «🍵» (U+1F375), «茶» (U+8336).";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    boxes.clear();
    c.into->SetText("Утро");
    c.into->SetFocus();
    // With the whole text selected, a paste normally replaces it. When nothing of the clipboard
    // can be kept, the selection must not be deleted either.
    c.into->SelectAll();
    SetClipboardUtf8("\xF0\x9F\x8D\xB5\xE8\x8C\xB6");
    c.paste();
    EXPECT_EQ(c.into->Text(), "Утро");
    EXPECT_EQ(c.into->SelText(), "Утро");
    EXPECT_EQ(boxes, std::vector<std::u16string>{none});
  }
  // The clipboard's text as the grids take it.
  boxes.clear();
  // Reading the text straight from the clipboard filters and reports in the same way, with no edit
  // involved.
  SetClipboardUtf8(pasted);
  EXPECT_EQ(Clipboard()->AsText(), "Чай  и !");
  EXPECT_EQ(boxes, std::vector<std::u16string>{told});
  // Puts the former hook back, so later tests don't call into a list that is gone.
  SetModalHook(saved);
}

TEST_F(StdCtrlsTest, MemoLinesFollowTheText) {
  auto* memo = Put<TMemo>("Memo", 0, 0, 200, 100);
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\nb", {"a", "b"}},
      {"a\n", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"\n\n", {"", ""}},
  };
  // A line break ends a line and does not start another: "a\n" is one line, "\n\n" is two empty
  // ones, and an empty text has none. CR LF counts as one break.
  for (const Case& c : cases) {
    memo->Lines()->SetText(c.text);
    std::vector<std::string> lines;
    for (int i = 0; i < memo->Lines()->Count(); ++i) lines.push_back(memo->Lines()->Get(i));
    EXPECT_EQ(lines, c.lines) << c.text;
  }
  memo->Clear();
  memo->Lines()->Add("первая");
  memo->Lines()->Add("вторая");
  // Each added line ends with a break, the last one included.
  EXPECT_EQ(memo->Text(), "первая\nвторая\n");
  memo->Lines()->Insert(1, "средняя");
  memo->Lines()->Delete(0);
  memo->Lines()->SetStrings(1, "последняя");
  EXPECT_EQ(memo->Lines()->Count(), 2);
  EXPECT_EQ(memo->Text(), "средняя\nпоследняя\n");
  EXPECT_THROW(memo->Lines()->Get(2), EStringListError);
}

// A memo's selection is counted in its Text, CR LF two places, while the
// widget holds one place for a line break: a selection after a break must
// still fall on its characters, as the keys typed over it show.
TEST_F(StdCtrlsTest, MemoSelectionAfterALineBreakFallsOnItsText) {
  auto* memo = Put<TMemo>("Memo", 0, 0, 200, 100);
  form->Show();
  memo->SetFocus();
  memo->SetText("one\r\ntwo words\r\nend");
  // "one" is 3 places, CR LF 2 and "two " 4, so "words" starts at 9 in the text. In the widget,
  // with one place for the break, it starts at 8.
  memo->SetSelStart(9);
  memo->SetSelLength(5);
  EXPECT_EQ(memo->SelStart(), 9);
  EXPECT_EQ(memo->SelLength(), 5);
  EXPECT_EQ(memo->SelText(), "words");
  SimulateText("X");
  // After typing, the text comes back with plain LF breaks, so positions found in the old text no
  // longer fit.
  EXPECT_EQ(memo->Text(), "one\ntwo X\nend");
  // The end of the text is a place of its own, not past the widget's end.
  memo->SetSelStart(static_cast<Integer>(memo->Text().size()));
  EXPECT_EQ(memo->SelStart(), static_cast<Integer>(memo->Text().size()));
  SimulateText("!");
  EXPECT_EQ(memo->Text(), "one\ntwo X\nend!");
}

TEST_F(StdCtrlsTest, MemoTakesEnterAndTabOnlyWhenItWantsThem) {
  auto* memo = Put<TMemo>("Memo", 0, 0, 200, 100);
  auto* ok = Put<TButton>("OK", 0, 120, 75, 25);
  // A default button is clicked by Enter if the focused control doesn't take the key. That makes
  // the log show who got each Enter.
  ok->SetDefault(true);
  ok->OnClick = EventOf<&EventLog::Clicked>(&events);
  auto* next = Put<TEdit>("Next", 0, 160);
  form->Show();
  memo->SetFocus();
  SimulateText("a");
  SimulateKey(VK_RETURN, {}, '\r');
  SimulateText("b");
  EXPECT_EQ(memo->Lines()->Count(), 2);
  EXPECT_TRUE(events.log.empty());
  // Enter now passes the memo by and clicks the default button.
  memo->SetWantReturns(false);
  SimulateKey(VK_RETURN, {}, '\r');
  EXPECT_EQ(events.log, (std::vector<std::string>{"click"}));
  // The memo has not been told to want tabs yet, so Tab moves the focus on to the button; once it
  // wants them, the same key writes a tab character.
  SimulateKey(VK_TAB, {}, '\t');
  EXPECT_EQ(FocusedControl(), ok);
  memo->SetFocus();
  memo->SetWantTabs(true);
  SimulateKey(VK_TAB, {}, '\t');
  EXPECT_EQ(FocusedControl(), memo);
  EXPECT_NE(memo->Text().find('\t'), std::string::npos);
  (void)next;
}

TEST_F(StdCtrlsTest, MaskEditTurnsTheLibrarysMaskIntoTheToolkits) {
  struct Case {
    const char* mask;
    const char* inputMask;
  };
  const Case cases[] = {
      {"!99/99/0000;1;_", "00\\.00\\.9999;_"},
      {"000-LL;0; ", "999-XX; "},
      {">ll<aa;1;*", ">xx<xx;*"},
      {"\\A00", "\\A99;_"},
  };
  // The two notations swap digits: the library's 0 is a required digit and 9 an optional one, the
  // toolkit's the other way round. "!" is dropped, "/" becomes the given date separator, escaped,
  // and the blank character after the last semicolon is carried over. A mask without these fields
  // gets "_".
  for (const Case& c : cases) EXPECT_EQ(MaskToInputMask(c.mask, '.', ':'), c.inputMask) << c.mask;

  auto* edit = Put<TMaskEdit>("Masked");
  form->Show();
  // The middle field, 0, keeps the literal dash out of Text, while EditText shows it.
  edit->SetEditMask("000-000;0;_");
  edit->SetFocus();
  SimulateText("123456");
  EXPECT_EQ(edit->Text(), "123456");
  EXPECT_EQ(edit->EditText(), "123-456");
  EXPECT_NO_THROW(edit->ValidateEdit());
  // The required digits are now missing, so validation throws; the complete number passed above.
  edit->SetText("");
  EXPECT_THROW(edit->ValidateEdit(), EDBEditError);
}

// ---- Lists ----------------------------------------------------------------------------------------------

TEST_F(StdCtrlsTest, ComboBoxIndexTextAndEvents) {
  auto* combo = Put<TComboBox>("Combo");
  combo->OnChange = EventOf<&EventLog::Changed>(&events);
  combo->OnClick = EventOf<&EventLog::Clicked>(&events);
  combo->Items()->SetCommaText("Январь,Февраль,Март");
  combo->SetItemIndex(1);
  EXPECT_EQ(combo->Text(), "Февраль");
  // Valid indexes for three items are 0 to 2, and -1 means none; 3 and -2 lie just outside on
  // either side.
  EXPECT_THROW(combo->SetItemIndex(3), EListError);
  EXPECT_THROW(combo->SetItemIndex(-2), EListError);
  // Text equal to an item selects that item. Other text is kept in this editable style, with the
  // index at -1.
  combo->SetText("Март");
  EXPECT_EQ(combo->ItemIndex(), 2);
  combo->SetText("Апрель");
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(combo->Text(), "Апрель");
  EXPECT_TRUE(events.log.empty());  // the program's changes fire nothing

  form->Show();
  combo->SetFocus();
  // Selects "Апрель" so that the typed letters replace it. Two letters make two changes and no
  // click.
  combo->SelectAll();
  SimulateText("Ма");
  EXPECT_EQ(combo->Text(), "Ма");
  EXPECT_EQ(events.log, (std::vector<std::string>{"change", "change"}));

  // A list-only combo shows the selected item; a deleted item takes the
  // selection with it.
  combo->SetStyle(csDropDownList);
  combo->SetItemIndex(0);
  // A list-only combo can't show a text that is not among its items: the selection is cleared and
  // the text is empty.
  combo->SetText("Нет такого");
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(combo->Text(), "");
  combo->SetItemIndex(2);
  combo->Items()->Delete(2);
  EXPECT_EQ(combo->ItemIndex(), -1);
}

TEST_F(StdCtrlsTest, ComboBoxPickedByTheUserClicksAndSelects) {
  auto* combo = Put<TComboBox>("Combo");
  combo->SetStyle(csDropDownList);
  combo->Items()->SetCommaText("a,b,c");
  combo->OnChange = EventOf<&EventLog::Changed>(&events);
  combo->OnClick = EventOf<&EventLog::Clicked>(&events);
  form->Show();
  combo->SetFocus();
  // With nothing chosen, Down picks the first item. The click is reported before the change.
  SimulateKey(VK_DOWN);
  EXPECT_EQ(combo->ItemIndex(), 0);
  EXPECT_EQ(combo->Text(), "a");
  EXPECT_EQ(events.log, (std::vector<std::string>{"click", "change"}));
  // Once OnSelect has a handler it is called in place of OnChange: the second key adds "click" and
  // "select" but no "change".
  combo->OnSelect = EventOf<&EventLog::Selected>(&events);
  SimulateKey(VK_DOWN);
  EXPECT_EQ(events.log, (std::vector<std::string>{"click", "change", "click", "select"}));
}

TEST_F(StdCtrlsTest, ListBoxSelectionSortingAndHitTests) {
  auto* list = Put<TListBox>("List", 0, 0, 120, 150);
  // Items added later go to their sorted places. The order ignores case, so "апельсин" comes
  // before "Банан".
  list->SetSorted(true);
  list->Items()->Add("Яблоко");
  list->Items()->Add("апельсин");
  list->Items()->Add("Банан");
  EXPECT_EQ(list->Items()->CommaText(), "апельсин,Банан,Яблоко");
  list->OnClick = EventOf<&EventLog::Clicked>(&events);
  form->Show();
  TRect second = list->ItemRect(1);
  EXPECT_EQ(list->ItemAtPos({second.Left + 2, second.Top + 2}, true), 1);
  // The point is inside the box but below its three items. With true as the last argument that
  // means no item, -1; with false it means the place after the last one, 3.
  EXPECT_EQ(list->ItemAtPos({2, 140}, true), -1);
  EXPECT_EQ(list->ItemAtPos({2, 140}, false), 3);
  SimulateClick(list, second.Left + 2, second.Top + 2);
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_EQ(events.log, (std::vector<std::string>{"click"}));
  // Choosing from the program fires no click, so the log keeps its one entry.
  list->SetItemIndex(2);
  EXPECT_EQ(events.log.size(), 1u);
  EXPECT_THROW(list->SetItemIndex(3), EListError);

  list->SetMultiSelect(true);
  list->SetSelected(0, true);
  list->SetSelected(2, true);
  EXPECT_EQ(list->SelCount(), 2);
  EXPECT_TRUE(list->Selected(2));
  list->ClearSelection();
  EXPECT_EQ(list->SelCount(), 0);
}

TEST_F(StdCtrlsTest, CheckListBoxStatesTravelWithTheirItems) {
  auto* list = Put<TCheckListBox>("Checks", 0, 0, 120, 150);
  list->Items()->SetCommaText("a,b,c");
  list->SetChecked(1, true);
  list->SetItemEnabled(2, false);
  // The new item pushes the others down: the check on b moves from index 1 to 2 and the disabled c
  // from 2 to 3. Deleting it moves them back.
  list->Items()->Insert(0, "z");
  EXPECT_TRUE(list->Checked(2));
  EXPECT_FALSE(list->ItemEnabled(3));
  list->Items()->Delete(0);
  EXPECT_TRUE(list->Checked(1));
  list->SetAllowGrayed(true);
  list->CheckAll(cbGrayed, true, false);
  EXPECT_EQ(list->State(0), cbGrayed);
  EXPECT_EQ(list->State(2), cbUnchecked);  // disabled: left alone
  EXPECT_THROW(list->Checked(5), EStringListError);

  list->OnClickCheck = EventOf<&EventLog::Note>(&events);
  list->SetAllowGrayed(false);
  // Brings the first item to a known state, with the grey state switched off, so a single press of
  // the space bar must leave it checked.
  list->SetState(0, cbUnchecked);
  form->Show();
  list->SetFocus();
  list->SetItemIndex(0);
  SimulateKey(VK_SPACE, {}, ' ');
  EXPECT_TRUE(list->Checked(0));
  EXPECT_EQ(events.log, (std::vector<std::string>{"Checks"}));
}

// ---- Buttons, check boxes, radio buttons -----------------------------------------------------------

TEST_F(StdCtrlsTest, CheckBoxStatesAndClicks) {
  auto* box = Put<TCheckBox>("Box");
  box->OnClick = EventOf<&EventLog::Clicked>(&events);
  box->SetChecked(true);
  EXPECT_EQ(box->State(), cbChecked);
  EXPECT_EQ(events.log.size(), 1u);  // the program's change clicks too
  box->SetChecked(true);
  EXPECT_EQ(events.log.size(), 1u);
  // This change fires the second click event; the one above that set the same value again fired
  // none.
  box->SetState(cbUnchecked);
  box->SetAllowGrayed(true);
  form->Show();
  std::vector<TCheckBoxState> states;
  for (int i = 0; i < 3; ++i) {
    SimulateClick(box);
    states.push_back(box->State());
  }
  // With the grey state allowed, clicks go round from unchecked to grey, to checked and back.
  EXPECT_EQ(states, (std::vector<TCheckBoxState>{cbGrayed, cbChecked, cbUnchecked}));
  // Two events came from the program's changes and three from the mouse.
  EXPECT_EQ(events.log.size(), 5u);
}

TEST_F(StdCtrlsTest, RadioButtonsOfOneParentExcludeEachOther) {
  auto* a = Put<TRadioButton>("A");
  auto* b = Put<TRadioButton>("B", 0, 30);
  auto* panel = Put<TPanel>("Panel", 0, 60, 200, 50);
  auto* c = Create<TRadioButton>(form);
  // Its parent is the panel, not the form, so it belongs to another set and must stay checked
  // while the other two compete.
  c->SetParent(panel);
  a->OnClick = EventOf<&EventLog::Note>(&events);
  b->OnClick = EventOf<&EventLog::Note>(&events);
  c->SetChecked(true);
  a->SetChecked(true);
  b->SetChecked(true);
  EXPECT_FALSE(a->Checked());
  EXPECT_TRUE(b->Checked());
  EXPECT_TRUE(c->Checked());
  form->Show();
  SimulateClick(a);
  EXPECT_TRUE(a->Checked());
  EXPECT_FALSE(b->Checked());
  // Just the button that becomes checked reports a click, whether the program or the mouse did it.
  // The one that loses its check stays silent.
  EXPECT_EQ(events.log, (std::vector<std::string>{"A", "B", "A"}));
}

TEST_F(StdCtrlsTest, RadioGroupMakesButtonsForItsItems) {
  auto* group = Put<TRadioGroup>("Group", 0, 0, 210, 100);
  group->OnClick = EventOf<&EventLog::Note>(&events);
  // The quotation marks keep "1 мин" together; without them the space would split it into two
  // items.
  group->Items()->SetCommaText("Вручную,\"1 мин\",\"5 мин\",\"10 мин\"");
  EXPECT_EQ(group->ButtonCount(), 4);
  EXPECT_EQ(group->Buttons(1)->Caption(), "1 мин");
  group->SetItemIndex(10);  // brought into range, as the library does
  EXPECT_EQ(group->ItemIndex(), 3);
  EXPECT_TRUE(group->Buttons(3)->Checked());
  // Four items in two columns are filled downwards: 0 and 1 share the left column, 2 and 3 the
  // right one.
  group->SetColumns(2);
  EXPECT_EQ(group->Buttons(0)->Left(), group->Buttons(1)->Left());
  EXPECT_GT(group->Buttons(2)->Left(), group->Buttons(0)->Left());
  // Unlike a single check box or radio button, the group fires no click when the program sets its
  // index.
  EXPECT_TRUE(events.log.empty());
  form->Show();
  SimulateClick(group->Buttons(1));
  EXPECT_EQ(group->ItemIndex(), 1);
  EXPECT_FALSE(group->Buttons(3)->Checked());
  EXPECT_EQ(events.log, (std::vector<std::string>{"Group"}));
  // Removing items removes their buttons. The higher index goes first, so the other one still
  // means the same item.
  group->Items()->Delete(3);
  group->Items()->Delete(2);
  EXPECT_EQ(group->ButtonCount(), 2);
}

// The keyboard reaches a radio group as the library's does: Tab stops at
// its chosen alternative (at the group itself while none is chosen), and
// the arrow keys choose the next enabled one, round from the last to the
// first, as a click would: the group's OnClick tells of each choice.
TEST_F(StdCtrlsTest, TabReachesTheChosenAlternativeAndArrowsChooseAnother) {
  auto* before = Put<TEdit>("Before");
  auto* group = Put<TRadioGroup>("Group", 0, 30, 210, 120);
  auto* after = Put<TButton>("After", 0, 160);
  group->Items()->SetCommaText("A,B,C,D");
  group->Buttons(2)->SetEnabled(false);
  group->SetItemIndex(1);
  group->OnClick = EventOf<&EventLog::Note>(&events);
  form->Show();
  // Names the focused control by caption and name joined. The radio buttons are recognised by
  // caption, the edit and the button by name.
  const auto focusName = [] { return FocusedControl() ? FocusedControl()->Caption() + FocusedControl()->Name() : "(none)"; };

  before->SetFocus();
  std::vector<std::string> visited;
  // Starting from Before, three Tabs stop at B, After and, going round, Before; two Shift+Tabs go
  // back to After and B. The whole group is one stop, at its chosen button.
  for (TShiftState shift : {TShiftState{}, TShiftState{}, TShiftState{}, TShiftState{ssShift}, TShiftState{ssShift}}) {
    SimulateKey(VK_TAB, shift);
    visited.push_back(focusName());
  }
  EXPECT_EQ(visited, (std::vector<std::string>{"B", "After", "Before", "After", "B"}));

  struct Case {
    Word key;
    Integer chosen;  // the item chosen and focused after the key
  } cases[] = {
      {VK_RIGHT, 3},  // past the disabled C
      {VK_DOWN, 0},   // round from the last to the first
      {VK_UP, 3},     // and back
      {VK_LEFT, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // The key goes to whatever has the focus, so each case starts from the button the previous one
    // chose, beginning at B. The order of the cases matters.
    SimulateKey(c.key);
    EXPECT_EQ(group->ItemIndex(), c.chosen);
    EXPECT_EQ(FocusedControl(), group->Buttons(c.chosen));
    for (int i = 0; i < group->ButtonCount(); ++i) EXPECT_EQ(group->Buttons(i)->Checked(), i == c.chosen) << i;
  }
  // One report for each of the four keys, sent by the group.
  EXPECT_EQ(events.log, (std::vector<std::string>(4, "Group")));

  // Tab leaves the group from the alternative the arrows chose.
  SimulateKey(VK_TAB);
  EXPECT_EQ(FocusedControl(), after);

  // A group with nothing chosen is reached itself; an arrow chooses.
  group->SetItemIndex(-1);
  before->SetFocus();
  SimulateKey(VK_TAB);
  EXPECT_EQ(FocusedControl(), group);
  // With nothing chosen yet, the first arrow picks item 0 and moves the focus from the group to
  // that button.
  SimulateKey(VK_DOWN);
  EXPECT_EQ(group->ItemIndex(), 0);
  EXPECT_EQ(FocusedControl(), group->Buttons(0));
  // Going back from the chosen button leaves the group at once and does not stop at the group
  // itself.
  SimulateKey(VK_TAB, {ssShift});
  EXPECT_EQ(FocusedControl(), before);
}

TEST_F(StdCtrlsTest, BitBtnKindsAndSpeedButtonGroups) {
  struct Case {
    TBitBtnKind kind;
    const char* caption;
    TModalResult result;
    bool isDefault;
    bool isCancel;
  };
  // The kind alone must set caption, result and the two key roles. Close has neither role and no
  // modal result.
  for (Case c : {Case{bkOK, "ОК", mrOk, true, false}, Case{bkCancel, "Отмена", mrCancel, false, true},
                 Case{bkYes, "&Да", mrYes, true, false}, Case{bkNo, "&Нет", mrNo, false, true},
                 Case{bkClose, "&Закрыть", mrNone, false, false}, Case{bkAll, "&Все", mrAll, true, false}}) {
    auto* button = Put<TBitBtn>("Bit");
    button->SetKind(c.kind);
    EXPECT_EQ(button->Caption(), c.caption);
    EXPECT_EQ(button->ModalResult(), c.result);
    EXPECT_EQ(button->Default(), c.isDefault);
    EXPECT_EQ(button->Cancel(), c.isCancel);
    // Each round uses the name "Bit" again on the same form, so the button is freed before the
    // next is made.
    delete button;
  }
  auto* left = Put<TSpeedButton>("Left", 0, 0, 23, 22);
  auto* right = Put<TSpeedButton>("Right", 30, 0, 23, 22);
  auto* plain = Put<TSpeedButton>("Plain", 60, 0, 23, 22);
  // A shared group index other than zero ties the two buttons together; the third stays outside.
  left->SetGroupIndex(1);
  right->SetGroupIndex(1);
  plain->SetDown(true);  // not in a group: never down
  EXPECT_FALSE(plain->Down());
  left->SetDown(true);
  right->OnClick = EventOf<&EventLog::Note>(&events);
  form->Show();
  SimulateClick(right);
  EXPECT_TRUE(right->Down());
  EXPECT_FALSE(left->Down());
  SimulateClick(right);  // the last one down stays down
  EXPECT_TRUE(right->Down());
  // The second click changes nothing in the state but is still reported.
  EXPECT_EQ(events.log, (std::vector<std::string>{"Right", "Right"}));
}

TEST_F(StdCtrlsTest, ScrollBarAndProgressBarKeepTheirRange) {
  auto* bar = Put<TScrollBar>("Bar");
  bar->OnChange = EventOf<&EventLog::Changed>(&events);
  // The arguments are position, minimum and maximum. The position moves to 50, which is the first
  // change; 500 is then cut to 200, the second.
  bar->SetParams(50, 0, 200);
  bar->SetPosition(500);
  EXPECT_EQ(bar->Position(), 200);
  EXPECT_EQ(events.log.size(), 2u);
  // The maximum, 5, is below the minimum, 10, so the call is refused.
  EXPECT_THROW(bar->SetParams(0, 10, 5), EInvalidOperation);

  auto* progress = Put<TProgressBar>("Progress");
  progress->SetMax(25);
  progress->SetPosition(30);
  EXPECT_EQ(progress->Position(), 25);
  progress->SetPosition(20);
  // A step of 10 from 20 would reach 30, which is 5 past the maximum of 25, so the bar goes on
  // from the start at 5.
  progress->StepIt();
  EXPECT_EQ(progress->Position(), 5);  // past the end: round again
}

// ---- Labels, shapes, images, splitters, timers -------------------------------------------------------

TEST_F(StdCtrlsTest, LabelSizesToItsCaption) {
  auto* label = Put<TLabel>("Label", 10, 10, 5, 5);
  label->SetCaption("Короткая");
  // The label was placed 5 pixels wide; setting the caption has already resized it, so this is the
  // width its text needs.
  Integer shortWidth = label->Width();
  label->SetCaption("Гораздо более длинная подпись");
  EXPECT_GT(label->Width(), shortWidth);
  label->SetAutoSize(false);
  label->SetCaption("x");
  // With automatic sizing off, the label keeps the width of the long caption although "x" needs
  // far less.
  EXPECT_GT(label->Width(), shortWidth);
  label->SetAutoSize(true);
  label->SetWordWrap(true);
  // When wrapping, the width is kept and the height follows the text, so more than one line must
  // come out at 60 pixels.
  label->SetBounds(10, 10, 60, 10);
  label->SetCaption("Гораздо более длинная подпись");
  EXPECT_EQ(label->Width(), 60);
  Integer lineHeight = label->Canvas()->TextHeight("W");
  EXPECT_GT(label->Height(), lineHeight);

  // With a maximum width a wrapping label takes what it needs up to it.
  auto* bounded = Put<TLabel>("Bounded", 10, 50, 5, 5);
  bounded->SetWordWrap(true);
  bounded->Constraints()->SetMaxWidth(120);
  bounded->SetCaption("Кратко");
  EXPECT_LT(bounded->Width(), 120);
  EXPECT_EQ(bounded->Height(), lineHeight);
  bounded->SetCaption("Очень длинная подпись, которой не хватит ста двадцати точек");
  EXPECT_LE(bounded->Width(), 120);
  EXPECT_GT(bounded->Height(), lineHeight);

  auto* panel = Put<TPanel>("Panel", 0, 100, 100, 40);
  panel->Constraints()->SetMinWidth(50);
  panel->SetWidth(10);
  EXPECT_EQ(panel->Width(), 50);
  // The limit acts at once on the present height, 40, without a new size being set.
  panel->Constraints()->SetMaxHeight(30);
  EXPECT_EQ(panel->Height(), 30);
}

TEST_F(StdCtrlsTest, ShapeImageAndPanelPaintWhatTheyHold) {
  auto* shape = Put<TShape>("Shape", 0, 0, 40, 40);
  shape->Brush()->SetColor(clRed);
  shape->Pen()->SetColor(clBlue);
  auto* image = Put<TImage>("Image", 50, 0, 40, 40);
  // Asking an image for its canvas while it holds no picture gives it a bitmap of the control's
  // size, which is why the picture is 40 wide at the end.
  image->Canvas()->Brush()->SetColor(clLime);
  image->Canvas()->FillRect(Rect(0, 0, 40, 40));
  auto* panel = Put<TPanel>("Panel", 100, 0, 40, 40);
  panel->SetColor(clPurple);
  form->Show();
  struct Probe {
    TControl* control;
    Integer x, y;
    TColor color;
  };
  // The shape is probed twice: its middle shows the brush and its corner the pen, which draws the
  // outline.
  for (Probe p : {Probe{shape, 20, 20, clRed}, Probe{shape, 0, 0, clBlue}, Probe{image, 20, 20, clLime},
                  Probe{panel, 20, 20, clPurple}}) {
    auto grabbed = GrabControl(p.control);
    EXPECT_EQ(grabbed->Canvas()->Pixels(p.x, p.y), p.color) << p.control->Name();
  }
  EXPECT_EQ(image->Picture()->Width(), 40);
}

TEST_F(StdCtrlsTest, SplitterDragResizesTheControlItFollows) {
  auto* side = Put<TPanel>("Side", 0, 0, 100, 100);
  side->SetAlign(alLeft);
  auto* splitter = Put<TSplitter>("Splitter", 100, 0, 3, 100);
  splitter->SetAlign(alLeft);
  auto* rest = Put<TPanel>("Rest", 0, 0, 10, 10);
  rest->SetAlign(alClient);
  splitter->OnMoved = EventOf<&EventLog::Note>(&events);
  form->Show();
  // The figures below assume the splitter starts right behind the 100 pixel panel, so the test
  // stops if the alignment placed it elsewhere.
  ASSERT_EQ(splitter->Left(), 100);
  SimulateMouseDown(splitter, mbLeft, {}, 1, 50);
  // Mouse positions are relative to the splitter. From 1 to 41 is a drag of 40, so the panel grows
  // from 100 to 140 and the rest starts at 140 plus the splitter's 3.
  SimulateMouseMove(splitter, {ssLeft}, 41, 50);
  SimulateMouseUp(splitter, mbLeft, {}, 41, 50);
  EXPECT_EQ(side->Width(), 140);
  EXPECT_EQ(splitter->Left(), 140);
  EXPECT_EQ(rest->Left(), 143);
  EXPECT_EQ(events.log, (std::vector<std::string>{"Splitter"}));
}

TEST_F(StdCtrlsTest, TimerRunsOnlyWhenEnabledWithAnIntervalAndAHandler) {
  auto* timer = Create<TTimer>(form);
  timer->SetInterval(5);
  EXPECT_FALSE(timer->Running());  // no handler yet
  timer->OnTimer = EventOf<&EventLog::Note>(&events);
  timer->SetName("Tick");
  // Called after the handler is assigned, to have the timer weigh its conditions again: enabled,
  // an interval above zero and a handler.
  timer->UpdateTimer();
  EXPECT_TRUE(timer->Running());
  // Two ticks, waited for as long as a loaded machine may take.
  const std::uint64_t start = GetTickCount64();
  // Ticks arrive through the message loop, so it has to be pumped. The limit of 60000 milliseconds
  // ends the wait if none come, and the short sleep keeps the loop from using a whole processor.
  while (events.log.size() < 2 && GetTickCount64() - start < 60000) {
    Application->ProcessMessages();
    Sleep(1);
  }
  ASSERT_GE(events.log.size(), 2u) << "the timer did not fire twice in a minute";
  timer->SetEnabled(false);
  EXPECT_FALSE(timer->Running());
  timer->SetEnabled(true);
  // An interval of 0 stops the timer although it is enabled and has its handler.
  timer->SetInterval(0);
  EXPECT_FALSE(timer->Running());
}

}  // namespace
}  // namespace qel
