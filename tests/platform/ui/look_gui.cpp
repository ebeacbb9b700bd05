// What a user sees of the GUI layer: the grid's current cell, the editor's
// side, the message dialogs' words and icons, the page frame, the calendar's
// week and texts cut with an ellipsis. Checked through what the widgets draw
// and hold; one test keeps a picture of a whole form in the build folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/db/memdataset.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatsettings.h"
#include "platform/ui/calendar.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/dbgrids.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/grids.h"
#include "platform/ui/uitest.h"
#include "gui_fixture.h"
#include "tests/platform/ui/box_user.h"

namespace qel {
namespace {

bool Dark(TColor color) {
  TColor rgb = ColorToRGB(color);
  return GetRValue(rgb) + GetGValue(rgb) + GetBValue(rgb) < 3 * 110;
}

// Whether the text drawn (dark on light) inside the rectangle ends in an
// ellipsis: its right-most dark pixels are dots on the base line, where a
// tall letter cut at the edge would reach up to the top of the text.
bool EndsInDots(TBitmap* picture, const TRect& rect) {
  TCanvas* c = picture->Canvas();
  Integer top = rect.Bottom, bottom = rect.Top - 1, last = -1;
  for (Integer x = rect.Left; x < rect.Right; ++x)
    for (Integer y = rect.Top; y < rect.Bottom; ++y)
      if (Dark(c->Pixels(x, y))) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        last = x;
      }
  if (last < 0) return false;
  Integer middle = (top + bottom) / 2;
  for (Integer x = last - 2; x <= last; ++x)
    for (Integer y = top; y <= middle; ++y)
      if (Dark(c->Pixels(x, y))) return false;
  return true;
}

// The left-most column of dark pixels inside the rectangle; -1 for none.
Integer FirstDarkColumn(TBitmap* picture, const TRect& rect) {
  for (Integer x = rect.Left; x < rect.Right; ++x)
    for (Integer y = rect.Top; y < rect.Bottom; ++y)
      if (Dark(picture->Canvas()->Pixels(x, y))) return x;
  return -1;
}

// The program's Russian names, as it installs them at start.
TFormatSettings RussianNames() {
  TFormatSettings s = DefaultFormatSettings();
  s.LongMonthNames = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                      "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
  s.ShortDayNames = {"Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"};
  return s;
}

const char* const kLong = "ШШШШШШШШШШШШШШШШШШШШШШШШШШШШШШШШШШШШШШШШ";

struct LookTest : GuiTest {
  TForm* form = nullptr;
  TMemDataSet* table = nullptr;
  TDBGrid* grid = nullptr;
  TEdit* edit = nullptr;

  void SetUp() override {
    GuiTest::SetUp();
    form = Own(Create<TForm>(nullptr, 0));
    form->SetBounds(0, 0, 640, 480);
    form->SetCaption("Внешний вид");
  }

  // A grid over goods with Cyrillic names, amounts, dates and a flag, and an
  // edit to take the focus from it.
  void MakeGrid() {
    table = Create<TMemDataSet>(form);
    table->FieldDefs()->Add("NAME", ftString, 24);
    table->FieldDefs()->Add("AMOUNT", ftCurrency);
    table->FieldDefs()->Add("DAY", ftDate);
    table->FieldDefs()->Add("PAID", ftBoolean);
    table->CreateDataSet();
    table->AppendRecord({Variant("Шкаф"), Variant(1234.5), Variant(EncodeDate(2024, 12, 31)), Variant(true)});
    table->AppendRecord({Variant("Ёлка"), Variant(7.25), Variant(EncodeDate(2025, 1, 9)), Variant(false)});
    table->First();
    auto* source = Create<TDataSource>(form);
    source->SetDataSet(table);
    grid = Create<TDBGrid>(form);
    grid->SetParent(form);
    grid->SetBounds(0, 0, 420, 150);
    grid->SetDataSource(source);
    edit = Create<TEdit>(form);
    edit->SetParent(form);
    edit->SetBounds(0, 200, 120, 24);
  }

  // The colour inside the cell, away from its text and its focus frame.
  TColor CellColor(TCustomGrid* g, Integer col, Integer row) {
    TRect r = g->CellRect(col, row);
    return GrabControl(g)->Canvas()->Pixels(r.Right - 4, r.Top + 3);
  }
};

TEST_F(LookTest, TheDataGridHighlightsItsCurrentCellWhileFocusedOrAlwaysWhenAsked) {
  MakeGrid();
  form->Show();
  struct Case {
    bool always;
    bool focused;
    bool highlighted;
  } cases[] = {{false, true, true}, {false, false, false}, {true, true, true}, {true, false, true}};
  for (const Case& c : cases) {
    TDBGridOptions options = grid->Options();
    if (c.always) options.Include(dgAlwaysShowSelection);
    else options.Exclude(dgAlwaysShowSelection);
    grid->SetOptions(options);
    if (c.focused) grid->SetFocus();
    else edit->SetFocus();
    Application->ProcessMessages();
    ASSERT_EQ(grid->Focused(), c.focused);
    TColor expected = ColorToRGB(c.highlighted ? clHighlight : grid->Color());
    EXPECT_EQ(CellColor(grid, grid->Col(), grid->Row()), expected) << c.always << c.focused;
    // The other records' cells stay plain.
    EXPECT_EQ(CellColor(grid, grid->Col(), grid->Row() + 1), ColorToRGB(grid->Color()));
  }
}

TEST_F(LookTest, TheStringGridKeepsItsOwnRuleForTheFocusedCell) {
  auto* strings = Create<TStringGrid>(form);
  strings->SetParent(form);
  strings->SetBounds(0, 0, 300, 150);
  form->Show();
  strings->SetFocus();
  Application->ProcessMessages();
  // Focused, the current cell shows only its focus frame...
  EXPECT_EQ(CellColor(strings, strings->Col(), strings->Row()), ColorToRGB(strings->Color()));
  // ...unless the grid asks for the focused cell to be drawn selected.
  strings->SetOptions(strings->Options() + TGridOptions{goDrawFocusSelected});
  EXPECT_EQ(CellColor(strings, strings->Col(), strings->Row()), ColorToRGB(clHighlight));
}

TEST_F(LookTest, TheInPlaceEditorKeepsTheColumnsAlignment) {
  MakeGrid();
  form->Show();
  grid->SetFocus();
  struct Case {
    const char* field;
    TAlignment alignment;
  } cases[] = {{"AMOUNT", taRightJustify}, {"NAME", taLeftJustify}};
  for (const Case& c : cases) {
    grid->SetSelectedIndex(table->FieldByName(c.field)->Index());
    grid->SetEditorMode(true);
    Application->ProcessMessages();
    TInplaceEdit* editor = grid->InplaceEditor();
    ASSERT_TRUE(editor && editor->Visible()) << c.field;
    EXPECT_EQ(editor->Alignment(), c.alignment) << c.field;
    // The text stands where the cell showed it: an amount in the editor's
    // right half, a name at its left edge.
    auto picture = GrabControl(editor);
    Integer first = FirstDarkColumn(picture.get(), Rect(0, 0, editor->Width(), editor->Height()));
    ASSERT_GE(first, 0) << c.field;
    if (c.alignment == taRightJustify) EXPECT_GT(first, editor->Width() / 2) << c.field;
    else EXPECT_LT(first, editor->Width() / 4) << c.field;
    grid->SetEditorMode(false);
  }
}

// The caption and the buttons' words of a message form.
std::string Words(TForm* form) {
  std::string words = form->Caption() + ":";
  for (int i = 0; i < form->ComponentCount(); ++i)
    if (auto* button = dynamic_cast<TButton*>(form->Components(i))) words += " " + button->Caption();
  return words;
}

TImage* IconOf(TForm* form) { return dynamic_cast<TImage*>(form->FindComponent("Image")); }

TEST_F(LookTest, MessageDialogsSpeakRussianAndShowTheIconOfTheirKind) {
  Application->SetTitle("QEL");
  struct Case {
    TMsgDlgType type;
    TMsgDlgButtons buttons;
    const char* words;
    bool icon;
  } cases[] = {
      {mtWarning, mbYesNoCancel, "Предупреждение: Да Нет Отмена", true},
      {mtError, {mbOK}, "Ошибка: ОК", true},
      {mtInformation, {mbOK, mbHelp}, "Информация: ОК Справка", true},
      {mtConfirmation, mbAbortRetryIgnore, "Подтверждение: Прервать Повторить Пропустить", true},
      {mtCustom, {mbAll, mbCancel}, "QEL: Отмена Все", false},
  };
  std::vector<std::unique_ptr<TForm>> dialogs;
  for (const Case& c : cases) {
    dialogs.emplace_back(CreateMessageDialog("Удалить запись?", c.type, c.buttons));
    TForm* dialog = dialogs.back().get();
    EXPECT_EQ(Words(dialog), c.words);
    TImage* icon = IconOf(dialog);
    ASSERT_EQ(icon != nullptr, c.icon) << c.words;
    if (!icon) continue;
    EXPECT_EQ(icon->Picture()->Width(), 32);
    // The text stands beside the icon, not over it.
    auto* text = dynamic_cast<TLabel*>(dialog->FindComponent("Message"));
    ASSERT_TRUE(text);
    EXPECT_GE(text->Left(), icon->Left() + icon->Width());
  }
  // Each kind has an icon of its own.
  auto picture = [&](std::size_t i) { return IconOf(dialogs[i].get())->Picture()->Bitmap()->SaveToBytes(); };
  EXPECT_NE(picture(0), picture(1));
  EXPECT_NE(picture(1), picture(2));
  EXPECT_NE(picture(2), picture(3));
}

TEST_F(LookTest, MessageBoxesLookLikeMessageDialogs) {
  struct Case {
    Integer flags;
    const char* words;
    const char* defaultButton;
    const char* cancelButton;  // "" for none
    bool icon;
  } cases[] = {
      {MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, "Вопрос: Да Нет Отмена", "No", "Cancel", true},
      {MB_ABORTRETRYIGNORE | MB_ICONSTOP, "Вопрос: Прервать Повторить Пропустить", "Abort", "Abort", true},
      {MB_YESNO | MB_ICONWARNING, "Вопрос: Да Нет", "Yes", "No", true},
      {MB_OK, "Вопрос: ОК", "OK", "OK", false},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TForm> box(CreateMessageBox("Продолжить?", "Вопрос", c.flags));
    EXPECT_EQ(Words(box.get()), c.words);
    EXPECT_EQ(IconOf(box.get()) != nullptr, c.icon) << c.words;
    for (int i = 0; i < box->ComponentCount(); ++i) {
      auto* button = dynamic_cast<TButton*>(box->Components(i));
      if (!button) continue;
      EXPECT_EQ(button->Default(), button->Name() == c.defaultButton) << c.words << " " << button->Name();
      EXPECT_EQ(button->Cancel(), button->Name() == c.cancelButton) << c.words << " " << button->Name();
    }
  }
  // The same answers as before: a button's modal result is the box's answer.
  std::unique_ptr<TForm> box(CreateMessageBox("?", "", MB_YESNO));
  EXPECT_EQ(dynamic_cast<TButton*>(box->FindComponent("No"))->ModalResult(), IDNO);
}

// Without a hook the box is shown for real: a user (here a timer) clicks
// "Нет" on it, and the box answers IDNO.
TEST_F(LookTest, AMessageBoxShownForRealAnswersWithTheButtonClicked) {
  struct User : TObject {
    std::string seen;
    int ticks = 0;
    void Click(TObject* sender) {
      auto* timer = static_cast<TTimer*>(sender);
      for (int i = 0; i < Screen->FormCount(); ++i) {
        auto* box = dynamic_cast<TForm*>(Screen->Forms(i));
        if (!box || !box->Visible()) continue;
        if (auto* no = dynamic_cast<TButton*>(box->FindComponent("No"))) {
          timer->SetEnabled(false);
          seen = Words(box);
          SimulateClick(no);
          return;
        }
        // No box after many ticks: end whatever waits, so the test fails
        // instead of waiting for ever.
        if (++ticks > 500) box->SetModalResult(mrAbort);
      }
    }
  } user;
  auto* timer = Create<TTimer>(form);
  timer->SetInterval(1);
  timer->OnTimer = EventOf<&User::Click>(&user);
  timer->UpdateTimer();
  TModalHook hook = SetModalHook({});
  Integer answer = Application->MessageBox("Сохранить изменения?", "Вопрос", MB_YESNOCANCEL | MB_ICONQUESTION);
  SetModalHook(hook);
  EXPECT_EQ(answer, IDNO);
  EXPECT_EQ(user.seen, "Вопрос: Да Нет Отмена");
}

// A question shown for real is answered the safe way by Escape and by the
// close of its window: Cancel where the box offers it, else No, else
// Abort, else OK; never an answer the box does not offer, which a caller
// asking "not No?" would take for Yes. Enter answers with the default.
TEST_F(LookTest, EscapeAndTheWindowsCloseAnswerAQuestionTheSafeWay) {
  struct Case {
    Integer flags;
    TBoxAnswer how;
    Integer answer;
  } cases[] = {
      {MB_YESNO | MB_ICONQUESTION, TBoxAnswer::Escape, IDNO},
      {MB_YESNO | MB_ICONQUESTION, TBoxAnswer::WindowClose, IDNO},
      {MB_YESNO | MB_ICONQUESTION, TBoxAnswer::Enter, IDYES},
      {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, TBoxAnswer::Enter, IDNO},
      {MB_YESNOCANCEL | MB_ICONQUESTION, TBoxAnswer::Escape, IDCANCEL},
      {MB_YESNOCANCEL | MB_ICONQUESTION, TBoxAnswer::WindowClose, IDCANCEL},
      {MB_OKCANCEL, TBoxAnswer::Escape, IDCANCEL},
      {MB_RETRYCANCEL, TBoxAnswer::WindowClose, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_ICONSTOP, TBoxAnswer::Escape, IDABORT},
      {MB_ABORTRETRYIGNORE | MB_ICONSTOP, TBoxAnswer::WindowClose, IDABORT},
      {MB_OK | MB_ICONWARNING, TBoxAnswer::Escape, IDOK},
      {MB_OK | MB_ICONWARNING, TBoxAnswer::WindowClose, IDOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.flags) + " " + std::to_string(static_cast<int>(c.how)));
    Integer answer = 0;
    const TShownBox box = AnswerShownBox(
        c.how, [&] { answer = Application->MessageBox("Удалить элемент?", "Вопрос пользователю", c.flags); });
    ASSERT_TRUE(box.shown);
    EXPECT_FALSE(box.stayed);
    EXPECT_EQ(box.caption, "Вопрос пользователю");
    EXPECT_EQ(box.text, "Удалить элемент?");
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(ShownMessageBox(), nullptr);
  }
  // The confirmation dialogs, and what a script makes of one and shows.
  struct DialogCase {
    TMsgDlgButtons buttons;
    TBoxAnswer how;
    TModalResult answer;
  } dialogs[] = {
      {mbYesNo, TBoxAnswer::WindowClose, mrNo},
      {mbYesNoCancel, TBoxAnswer::WindowClose, mrCancel},
      {mbAbortRetryIgnore, TBoxAnswer::Escape, mrAbort},
      {mbAbortIgnore, TBoxAnswer::WindowClose, mrAbort},
      {{mbOK}, TBoxAnswer::WindowClose, mrOk},
  };
  for (const DialogCase& c : dialogs) {
    SCOPED_TRACE(static_cast<int>(c.how));
    TModalResult answer = mrNone;
    ASSERT_TRUE(AnswerShownBox(c.how, [&] { answer = MessageDlg("Удалить элемент?", mtConfirmation, c.buttons, 0); })
                    .shown);
    EXPECT_EQ(answer, c.answer);
    std::unique_ptr<TForm> made(CreateMessageDialog("Удалить элемент?", mtConfirmation, c.buttons));
    ASSERT_TRUE(AnswerShownBox(c.how, [&] { answer = made->ShowModal(); }).shown);
    EXPECT_EQ(answer, c.answer);
  }
}

TEST_F(LookTest, ThePageControlFramesItsPagesAndTheSheetLeavesRoomForTheFrame) {
  auto* pages = Create<TPageControl>(form);
  pages->SetParent(form);
  pages->SetBounds(10, 10, 300, 200);
  auto* sheet = Create<TTabSheet>(form);
  sheet->SetPageControl(pages);
  sheet->SetCaption("Реквизиты");
  auto* panel = Create<TPanel>(form);
  panel->SetParent(sheet);
  panel->SetAlign(alClient);
  form->Show();

  TRect r = sheet->BoundsRect();
  EXPECT_GT(r.Left, 0);
  EXPECT_GT(r.Top, pages->TabRowExtent());
  EXPECT_LT(r.Right, pages->Width());
  EXPECT_LT(r.Bottom, pages->Height());
  // What fills the sheet keeps off the control's edges too.
  EXPECT_EQ(panel->BoundsRect(), Rect(0, 0, r.Width(), r.Height()));

  // The frame is drawn in the room left: some pixel between the edge and
  // the sheet differs from the page's own colour.
  auto picture = GrabControl(pages);
  TColor page = picture->Canvas()->Pixels(r.Left + r.Width() / 2, r.Top + r.Height() / 2);
  bool framed = false;
  for (Integer x = 0; x < r.Left; ++x) framed |= picture->Canvas()->Pixels(x, r.Top + r.Height() / 2) != page;
  EXPECT_TRUE(framed);

  // Buttons instead of tabs stand on a page area without a frame.
  pages->SetStyle(tsButtons);
  EXPECT_EQ(sheet->Left(), 0);
  EXPECT_EQ(sheet->Width(), pages->Width());
}

TEST_F(LookTest, TheCalendarStartsOnMondayWithTheProgramsNames) {
  FormatSettingsScope russian(RussianNames());
  auto* calendar = Create<TCalendar>(form);
  calendar->SetParent(form);
  calendar->SetBounds(0, 0, 280, 200);
  calendar->SetDateTime(EncodeDate(2024, 3, 15));
  form->Show();
  EXPECT_EQ(calendar->DayHeading(0), "Пн");
  EXPECT_EQ(calendar->DayHeading(5), "Сб");
  EXPECT_EQ(calendar->DayHeading(6), "Вс");
  EXPECT_EQ(calendar->MonthHeading(), "Март");
  // Turning the page names the new month the program's way as well.
  calendar->SetDateTime(EncodeDate(2024, 9, 1));
  EXPECT_EQ(calendar->MonthHeading(), "Сентябрь");
  // The headings are drawn by the program, over the toolkit's days.
  EXPECT_FALSE(GrabControl(calendar)->Empty());
}

TEST_F(LookTest, ListTreeAndGridCutALongTextWithAnEllipsisAtItsEnd) {
  auto* view = Create<TListView>(form);
  view->SetParent(form);
  view->SetBounds(0, 0, 300, 100);
  view->SetViewStyle(vsReport);
  view->Columns()->Add()->SetWidth(120);
  view->Columns()->Add()->SetWidth(120);
  TListItem* item = view->Items()->Add();
  item->SetCaption(kLong);
  item->SubItems()->Add(kLong);
  auto* tree = Create<TTreeView>(form);
  tree->SetParent(form);
  tree->SetBounds(310, 0, 150, 100);
  tree->Items()->Add(nullptr, kLong);
  MakeGrid();
  grid->SetTop(220);
  form->Show();
  edit->SetFocus();  // no highlight on the grid's current cell

  auto listPicture = GrabControl(view);
  TRect row = view->Items()->Item(0)->DisplayRect();
  EXPECT_TRUE(EndsInDots(listPicture.get(), Rect(row.Left, row.Top, row.Left + 120, row.Bottom)));
  EXPECT_TRUE(EndsInDots(listPicture.get(), Rect(row.Left + 120, row.Top, row.Left + 240, row.Bottom)));

  auto treePicture = GrabControl(tree);
  TRect node = tree->Items()->Item(0)->DisplayRect(false);
  EXPECT_TRUE(EndsInDots(treePicture.get(), Rect(0, node.Top, tree->ClientWidth(), node.Bottom)));

  table->AppendRecord({Variant(std::string(kLong, 24)), Variant(1.0), Variant(EncodeDate(2025, 1, 9)), Variant(false)});
  Application->ProcessMessages();
  TRect cell = grid->CellRect(1, grid->Row());
  EXPECT_TRUE(EndsInDots(GrabControl(grid).get(), cell));
  // A short text is drawn whole, with no dots of its own.
  TRect first = grid->CellRect(1, 1);
  EXPECT_FALSE(EndsInDots(GrabControl(grid).get(), first));
}

// A form as a user meets it, and a message dialog, kept as pictures in the
// build folder (ui_look.bmp, ui_message.bmp) for a person to look at.
TEST_F(LookTest, AFormOfEveryKindOfControlIsKeptAsAPicture) {
  FormatSettingsScope russian(RussianNames());
  auto* pages = Create<TPageControl>(form);
  pages->SetParent(form);
  pages->SetAlign(alClient);
  auto* data = Create<TTabSheet>(form);
  data->SetPageControl(pages);
  data->SetCaption("Данные");
  auto* other = Create<TTabSheet>(form);
  other->SetPageControl(pages);
  other->SetCaption("Справочники");
  MakeGrid();
  grid->SetParent(data);
  grid->SetBounds(0, 0, 420, 120);
  edit->SetParent(data);
  edit->SetBounds(0, 130, 200, 24);
  edit->SetText("Поиск по наименованию");
  auto* tree = Create<TTreeView>(form);
  tree->SetParent(data);
  tree->SetBounds(0, 160, 200, 120);
  TTreeNode* root = tree->Items()->Add(nullptr, "Склады");
  tree->Items()->AddChild(root, "Центральный склад готовой продукции");
  tree->Items()->AddChild(root, "Магазин");
  root->Expand(false);
  auto* view = Create<TListView>(form);
  view->SetParent(data);
  view->SetBounds(210, 160, 210, 120);
  view->SetViewStyle(vsReport);
  view->Columns()->Add()->SetCaption("Документ");
  view->Columns()->Items(0)->SetWidth(120);
  view->Columns()->Add()->SetCaption("Сумма");
  view->Columns()->Items(1)->SetAlignment(taRightJustify);
  TListItem* item = view->Items()->Add();
  item->SetCaption("Счёт-фактура на поставку № 17");
  item->SubItems()->Add("1 234,50");
  auto* calendar = Create<TCalendar>(form);
  calendar->SetParent(data);
  calendar->SetBounds(430, 0, 190, 170);
  calendar->SetDateTime(EncodeDate(2024, 12, 31));
  form->Show();
  grid->SetFocus();
  Application->ProcessMessages();

  auto picture = GrabControl(form);
  std::string file = (std::filesystem::current_path() / "ui_look.bmp").string();
  picture->SaveToFile(file);
  EXPECT_GT(std::filesystem::file_size(file), 640u * 400u);

  std::unique_ptr<TForm> dialog(
      CreateMessageDialog("Документ изменён. Сохранить изменения?", mtConfirmation, mbYesNoCancel));
  dialog->Show();
  std::string message = (std::filesystem::current_path() / "ui_message.bmp").string();
  GrabControl(dialog.get())->SaveToFile(message);
  EXPECT_GT(std::filesystem::file_size(message), 200u * 80u);
}

}  // namespace
}  // namespace qel
