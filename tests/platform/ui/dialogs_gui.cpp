/*
 * Checks message boxes, message dialogs, input queries and the common dialogs with no user at
 * hand. Each test stores a callback in the fixture's "answer"; when the code under test opens a
 * modal dialog, the callback receives the request, plays the user and returns a result. "requests"
 * keeps what was asked, in order, for the checks that follow. The callback has to be in place
 * before the call that opens the dialog, and the locals it captures by reference must outlive that
 * call.
 */
#include "platform/ui/dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/stdctrls.h"
#include "platform/ui/uitest.h"
#include "gui_fixture.h"

namespace qel {
namespace {

using DialogsTest = GuiTest;

TEST_F(DialogsTest, MessageBoxTellsTheHookItsFlagsAndAnswers) {
  Application->SetTitle("QEL");
  // The low four bits hold the set of buttons, so the icon bits are masked off before comparing:
  // 35 & 15 = 3, which is MB_YESNOCANCEL, gives IDNO, and the second box's 0 gives IDOK.
  answer = [](TModalRequest& request) { return (request.Flags & 0x0F) == MB_YESNOCANCEL ? IDNO : IDOK; };
  EXPECT_EQ(Application->MessageBox("Сохранить изменения?", "Вопрос пользователю", MB_YESNOCANCEL | MB_ICONQUESTION),
            IDNO);
  EXPECT_EQ(Application->MessageBox("Готово", ""), IDOK);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Kind, TModalKind::MessageBox);
  EXPECT_EQ(requests[0].Caption, "Вопрос пользователю");
  EXPECT_EQ(requests[0].Text, "Сохранить изменения?");
  // MB_YESNOCANCEL is 3 and MB_ICONQUESTION is 32; the hook gets their sum unmasked.
  EXPECT_EQ(requests[0].Flags, 35);
  EXPECT_EQ(requests[1].Caption, "QEL");  // no caption: the application's title
  EXPECT_EQ(requests[1].Flags, MB_OK);
}

// The colours of every pixel the control shows now.
std::vector<TColor> PixelsOf(TControl* control) {
  std::unique_ptr<TBitmap> picture = GrabControl(control);
  std::vector<TColor> pixels;
  // Row by row from the top. The size is not kept, so pictures of 2 by 3 and 3 by 2 in one flat
  // colour would compare equal.
  for (Integer y = 0; y < picture->Height(); ++y)
    for (Integer x = 0; x < picture->Width(); ++x) pixels.push_back(picture->Canvas()->Pixels(x, y));
  return pixels;
}

// A box whose text holds characters windows-1251 has no form for (what a
// paste left out) shows them: the hook is given the text whole and the form
// that shows it, and the program's own form of the text marks each with "?".
TEST_F(DialogsTest, AMessageBoxShowsCharactersTheProgramsTextsCannotHold) {
  // The face takes two char16_t units and the other character one, yet each becomes a single "?"
  // in the Text checked below.
  const std::u16string text = u"Нет в кодировке: «😀» и «茶».";
  std::vector<std::u16string> shown;
  answer = [&shown](TModalRequest& request) {
    // For a box with no Subject the cast gives null and ShownMessageText gives an empty string, so
    // the plain box further down adds u"" as the second entry.
    shown.push_back(ShownMessageText(dynamic_cast<TForm*>(request.Subject)));
    return Integer{IDOK};
  };
  EXPECT_EQ(Application->MessageBox(text, "Проба", MB_OK | MB_ICONWARNING), IDOK);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Kind, TModalKind::MessageBox);
  EXPECT_EQ(requests[0].Caption, "Проба");
  EXPECT_EQ(requests[0].Flags, MB_OK | MB_ICONWARNING);
  EXPECT_EQ(requests[0].UnicodeText, text);
  EXPECT_EQ(requests[0].Text, "Нет в кодировке: «?» и «?».");
  // Every other box tells its text as before, with no Unicode text.
  EXPECT_EQ(Application->MessageBox("Готово", "Проба"), IDOK);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].Text, "Готово");
  EXPECT_TRUE(requests[1].UnicodeText.empty());
  EXPECT_EQ(requests[1].Subject, nullptr);
  EXPECT_EQ(shown, (std::vector<std::u16string>{text, u""}));

  // The label draws the characters themselves: the face is not drawn as
  // the "?" of the program's own form, nor left blank.
  struct Shown {
    // The label is a component of the box, so the box has to be kept alive for as long as the
    // label is used.
    std::unique_ptr<TForm> box;
    TControl* label;
  };
  auto show = [](std::unique_ptr<TForm> box) {
    box->Show();
    auto* label = dynamic_cast<TControl*>(box->FindComponent("Message"));
    // Moving the pointer leaves the form itself where it is, so the label found before the move
    // stays valid.
    return Shown{std::move(box), label};
  };
  // Outside the checks' macros: their texts of the arguments are windows-1251.
  const std::u16string smile = u"«😀»";
  Shown face = show(std::unique_ptr<TForm>(CreateMessageBox(smile, "Проба", MB_OK)));
  // Made through the same UTF-16 call as the face, so that the two labels differ only in the
  // character they draw.
  Shown mark = show(std::unique_ptr<TForm>(CreateMessageBox(u"«?»", "Проба", MB_OK)));
  Shown plain = show(std::unique_ptr<TForm>(CreateMessageBox("«?»", "Проба", MB_OK)));
  ASSERT_NE(face.label, nullptr);
  EXPECT_EQ(ShownMessageText(face.box.get()), smile);
  EXPECT_EQ(ShownMessageText(plain.box.get()), u"«?»");
  EXPECT_NE(PixelsOf(face.label), PixelsOf(mark.label));
  const std::vector<TColor> marked = PixelsOf(mark.label);
  // If every pixel equalled the first, the picture would be one flat colour; this shows that a
  // grabbed label really holds drawn text.
  EXPECT_NE(std::count(marked.begin(), marked.end(), marked.front()), static_cast<long>(marked.size()));
  EXPECT_EQ(ShownMessageText(nullptr), u"");
}

TEST_F(DialogsTest, MessageDialogsAreFormsWhoseButtonsGiveModalResults) {
  struct Case {
    TMsgDlgType type;
    const char* caption;
  };
  Application->SetTitle("QEL");
  for (Case c : {Case{mtWarning, "Предупреждение"}, Case{mtError, "Ошибка"}, Case{mtInformation, "Информация"},
                 Case{mtConfirmation, "Подтверждение"}, Case{mtCustom, "QEL"}}) {
    // The caller owns the dialog; here it is only looked at and deleted, never shown.
    TForm* dialog = CreateMessageDialog("Текст", c.type, mbYesNoCancel);
    EXPECT_EQ(dialog->Caption(), c.caption);
    delete dialog;
  }
  // The hook works the dialog as a user would: it clicks "No".
  answer = [](TModalRequest& request) {
    // Found by its component name, which does not depend on the language of the caption.
    auto* no = dynamic_cast<TButton*>(request.Subject->FindComponent("No"));
    if (no) SimulateClick(no);
    // Zero gives no answer of the hook's own, so the result set by the click stands.
    return Integer{0};
  };
  EXPECT_EQ(MessageDlg("Удалить запись?", mtConfirmation, mbYesNo, 0), mrNo);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Kind, TModalKind::MessageDialog);
  EXPECT_EQ(requests[0].Text, "Удалить запись?");
  EXPECT_EQ(requests[0].DialogType, mtConfirmation);
  // For a message dialog Flags carries the button set as bits, not the MB_ values a message box
  // has.
  EXPECT_EQ(TMsgDlgButtons::FromBits(static_cast<std::uint64_t>(requests[0].Flags)), mbYesNo);
  EXPECT_EQ(requests[0].Caption, "Подтверждение");

  // Enter clicks OK (or Yes), Escape Cancel (else No).
  struct KeyCase {
    TMsgDlgButtons buttons;
    Word key;
    TModalResult result;
  };
  for (KeyCase c : {KeyCase{mbOKCancel, VK_RETURN, mrOk}, KeyCase{mbOKCancel, VK_ESCAPE, mrCancel},
                    KeyCase{mbYesNo, VK_RETURN, mrYes}, KeyCase{mbYesNo, VK_ESCAPE, mrNo}}) {
    answer = [&](TModalRequest&) {
      SimulateKey(c.key);
      return Integer{0};
    };
    // The key is printed on failure to tell which of the four rounds went wrong.
    EXPECT_EQ(MessageDlg("?", mtConfirmation, c.buttons, 0), c.result) << c.key;
  }
}

TEST_F(DialogsTest, ShowMessageAndInputQueryAskTheHook) {
  Application->SetTitle("QEL");
  answer = [](TModalRequest& request) {
    if (request.Kind == TModalKind::InputQuery) {
      // The edit is made in the request; on a nonzero answer it is copied back to the caller's
      // string, so "Иван" becomes "Иван Иванович".
      request.Value += " Иванович";
      return Integer{1};
    }
    return mrOk;
  };
  ShowMessage("Выполнено");
  std::string name = "Иван";
  EXPECT_TRUE(InputQuery("Пользователь", "Имя:", name));
  EXPECT_EQ(name, "Иван Иванович");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Kind, TModalKind::MessageDialog);
  EXPECT_EQ(requests[0].Caption, "QEL");
  EXPECT_EQ(requests[1].Caption, "Пользователь");
  EXPECT_EQ(requests[1].Text, "Имя:");

  // Zero stands for Cancel: InputQuery leaves the string alone and InputBox returns its default.
  answer = [](TModalRequest&) { return Integer{0}; };
  EXPECT_FALSE(InputQuery("Пользователь", "Имя:", name));
  EXPECT_EQ(name, "Иван Иванович");
  EXPECT_EQ(InputBox("Пользователь", "Имя:", "по умолчанию"), "по умолчанию");
}

TEST_F(DialogsTest, FileDialogsTakeWhatTheHookChooses) {
  TOpenDialog open(nullptr);
  open.SetFilter("Файлы Excel (*.xls)|*.xls|Все файлы (*.*)|*.*");
  answer = [&](TModalRequest& request) {
    EXPECT_EQ(request.Kind, TModalKind::CommonDialog);
    // The subject of a common dialog is the dialog component itself, not a form.
    EXPECT_EQ(request.Subject, &open);
    open.SetFileName("/tmp/отчёт.xls");
    return Integer{1};
  };
  EXPECT_TRUE(open.Execute());
  EXPECT_EQ(open.FileName(), "/tmp/отчёт.xls");
  // One chosen name also fills the list of files, with that single entry.
  ASSERT_EQ(open.Files()->Count(), 1);
  EXPECT_EQ(open.Files()->Get(0), "/tmp/отчёт.xls");

  TSaveDialog save(nullptr);
  // Given without a dot; it is added with one to a name that has no extension, so "письмо" ends as
  // "письмо.doc".
  save.SetDefaultExt("doc");
  answer = [&](TModalRequest&) {
    save.SetFileName("/tmp/письмо");
    return Integer{1};
  };
  EXPECT_TRUE(save.Execute());
  EXPECT_EQ(save.FileName(), "/tmp/письмо.doc");

  answer = [](TModalRequest&) { return Integer{0}; };
  EXPECT_FALSE(save.Execute());
}

TEST_F(DialogsTest, FindAndReplaceDialogsReportWhatTheUserAsks) {
  struct Finder : TComponent {
    Finder() : TComponent(nullptr) {}
    void OnFind(TObject* sender) {
      auto* dialog = static_cast<TFindDialog*>(sender);
      // The option is read while the handler runs, since Find() has it set only for that time: the
      // log says "next", and after Execute it is gone.
      found.push_back(dialog->FindText() + (dialog->Options().Contains(frFindNext) ? " next" : ""));
    }
    void OnReplace(TObject* sender) {
      auto* dialog = static_cast<TReplaceDialog*>(sender);
      found.push_back(dialog->ReplaceText() + (dialog->Options().Contains(frReplaceAll) ? " all" : " one"));
    }
    std::vector<std::string> found;
  } finder;
  TReplaceDialog dialog(nullptr);
  // The finder is declared before the dialog, so it is destroyed after it and the bound handlers
  // never point at a dead object.
  dialog.OnFind = EventOf<&Finder::OnFind>(&finder);
  dialog.OnReplace = EventOf<&Finder::OnReplace>(&finder);
  answer = [&](TModalRequest&) {
    dialog.SetFindText("Петров");
    dialog.Find();
    dialog.SetReplaceText("Сидоров");
    dialog.Replace(true);
    return Integer{1};
  };
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(finder.found, (std::vector<std::string>{"Петров next", "Сидоров all"}));
  EXPECT_FALSE(dialog.Options().Contains(frFindNext));
}

TEST_F(DialogsTest, ColourAndFontDialogsKeepTheirChoiceOnlyWhenAccepted) {
  TColorDialog colors(nullptr);
  colors.SetColor(clRed);
  answer = [&](TModalRequest&) {
    // The colour starts as red, so finding blue after Execute shows that the choice made while the
    // dialog was open was kept.
    colors.SetColor(clBlue);
    return Integer{1};
  };
  EXPECT_TRUE(colors.Execute());
  EXPECT_EQ(colors.Color(), clBlue);
  TFontDialog fonts(nullptr);
  answer = [](TModalRequest&) { return Integer{0}; };
  EXPECT_FALSE(fonts.Execute());
}

}  // namespace
}  // namespace qel
