/*
 * Builds and runs the program's modal message boxes, its text prompt, the file, colour and font
 * choosers, and the modeless find and replace window. Message boxes of both kinds come together in
 * BuildMessageForm, which returns a form the caller shows and deletes. The common dialogs and
 * InputQuery first offer the request to the modal hook; only when it does not answer do they start
 * Qt and open a window. Results go back into the dialog component's own properties, so callers
 * read them there after Execute returns true. The find window instead stays open and reports each
 * button press through events.
 */
#include "platform/ui/dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/rtl/files.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/published_p.h"
#include "platform/ui/qtpeer_p.h"
#include "platform/ui/stdctrls.h"

namespace qel {

namespace {

// Form text names these classes.
[[maybe_unused]] const bool dialogsClassesRegistered = [] {
  // Runs during static initialisation, purely for its side effect. The message form and its
  // Unicode label are left out because only the code below creates them.
  RegisterClasses({TOpenDialog::StaticClass(), TSaveDialog::StaticClass(), TColorDialog::StaticClass(), TFontDialog::StaticClass(), TFindDialog::StaticClass(), TReplaceDialog::StaticClass()});
  return true;
}();

}  // namespace

// ---- Message dialogs ----------------------------------------------------------------------------------

TModalResult ModalResultOf(TMsgDlgBtn button) {
  // This value is what a button of BuildMessageForm ends the dialog with, and what an Escape
  // answer is translated to. A button without a case here gives mrNone.
  switch (button) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    case mbClose: return mrClose;
    default: return mrNone;
  }
}

namespace {

// The program's own words on its message dialogs and boxes: Russian, as the
// rest of the program speaks, whatever language the toolkit or the process
// would choose.
struct MessageTexts {
  // Indexed directly by TMsgDlgBtn, so the strings must stand in the order of that enumeration.
  // The compiler rejects too many strings, but too few would leave null pointers at the end.
  const char* buttons[mbClose + 1];
  // Indexed by TMsgDlgType. mtCustom is the size of the array and so has no entry; TypeCaption
  // must filter it out first.
  const char* captions[mtCustom];
};
constexpr MessageTexts kMessageTexts = {
    {"Да", "Нет", "ОК", "Отмена", "Прервать", "Повторить", "Пропустить", "Все", "Нет для всех", "Да для всех",
     "Справка", "Закрыть"},
    {"Предупреждение", "Ошибка", "Информация", "Подтверждение"},
};

// A kind outside the known ones (a script may pass any number) is a custom
// message, captioned with the application's title.
std::string TypeCaption(TMsgDlgType type) {
  // Both bounds are checked before the value is used as an index: mtError gives "Ошибка", while
  // mtCustom, -1 or 100 gives the application's title.
  if (type < mtWarning || type >= mtCustom) return Application->Title();
  return kMessageTexts.captions[type];
}

// The button that answers a question the safe way, which Escape and the
// window's close give: Cancel, else No, else Abort, else OK; none for a
// set without any of them.
std::optional<TMsgDlgBtn> EscapeButtonOf(TMsgDlgButtons buttons) {
  // The order of this list is the order of preference. Yes and No give No; Abort, Retry and Ignore
  // give Abort; OK alone gives OK; Yes and All give nothing, and then no button is bound to
  // Escape.
  for (TMsgDlgBtn button : {mbCancel, mbNo, mbAbort, mbOK})
    if (buttons.Contains(button)) return button;
  return std::nullopt;
}

// The form of message dialogs and boxes: it tells the modal hook its text
// and buttons.
class TMessageForm : public TForm {
  QEL_CLASS(TMessageForm, TForm)

public:
  TMessageForm(TComponent* owner, std::string message, std::u16string unicodeMessage, TMsgDlgType type,
               TMsgDlgButtons buttons)
      : TForm(owner, 0),
        message_(std::move(message)),
        unicodeMessage_(std::move(unicodeMessage)),
        type_(type),
        buttons_(buttons) {}

protected:
  void FillModalRequest(TModalRequest& request) override {
    // The hook gets what the user would see: the text, the kind and the button set as bits.
    // UnicodeText is empty for a windows-1251 message; for a Unicode one both texts are filled,
    // and Text has '?' for what it cannot hold.
    request.Kind = TModalKind::MessageDialog;
    request.Text = message_;
    request.UnicodeText = unicodeMessage_;
    request.DialogType = type_;
    request.Flags = static_cast<Integer>(buttons_.Bits());
  }

  // Closed without a button (the window's close, the end of the program):
  // the answer of the button Escape presses, never one the box does not
  // offer, which a caller could take for any answer but No.
  void DoClose(TCloseAction& action) override {
    // Only a result of mrCancel is translated, so the result of any other pressed button stays. A
    // box with Yes and No closed by its window turns mrCancel into mrNo, and one with only OK
    // gives mrOk. If Cancel is offered the value maps to itself, and without an escape button it
    // stays mrCancel.
    TForm::DoClose(action);
    const std::optional<TMsgDlgBtn> escape = EscapeButtonOf(buttons_);
    if (ModalResult() == mrCancel && escape) SetModalResult(ModalResultOf(*escape));
  }

private:
  // For a Unicode message this is the copy with replaced characters, not the text shown.
  std::string message_;
  std::u16string unicodeMessage_;
  TMsgDlgType type_;
  TMsgDlgButtons buttons_;
};

// The text of a message that holds characters the program's own texts
// cannot: a label drawn from the Unicode text itself, left-aligned and
// wrapped as the message label is.
class TUnicodeMessageLabel : public TLabel {
  // Its Caption still holds the windows-1251 copy of the message, so code that wants the real text
  // must ask Text() and not Caption().
  QEL_CLASS(TUnicodeMessageLabel, TLabel)

public:
  TUnicodeMessageLabel(TComponent* owner, QString text) : TLabel(owner), text_(std::move(text)) {}
  const QString& Text() const noexcept { return text_; }

protected:
  void Paint() override {
    TCanvas* canvas = Canvas();
    TRect client = ClientRect();
    canvas->Brush()->SetColor(Color());
    canvas->Brush()->SetStyle(bsSolid);
    canvas->FillRect(client);
    // The background is filled already; the clear brush keeps the text from being drawn on a
    // filled box of its own.
    canvas->Brush()->SetStyle(bsClear);
    canvas->Font()->Assign(Font());
    detail::CanvasPainter* painter = canvas->Painter();
    QPainter* p = painter->Ready();
    // Without a painter nothing can be drawn, and the text is skipped.
    if (!p) return;
    painter->ApplyFont(*p);
    // Wrapping must match the flags BuildMessageForm measured with, or the text would not fit the
    // label's height. Without Qt's mnemonic flag an ampersand in the message is drawn as it is.
    p->drawText(ToQRect(client), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text_);
  }

private:
  QString text_;
};

// The toolkit's icon of the kind of message; a null image for mtCustom.
QImage MessageIcon(TMsgDlgType type, int size) {
  // Left unset on purpose: the default case returns before it is read.
  QStyle::StandardPixmap kind;
  switch (type) {
    case mtWarning: kind = QStyle::SP_MessageBoxWarning; break;
    case mtError: kind = QStyle::SP_MessageBoxCritical; break;
    case mtInformation: kind = QStyle::SP_MessageBoxInformation; break;
    case mtConfirmation: kind = QStyle::SP_MessageBoxQuestion; break;
    default: return {};
  }
  return QApplication::style()->standardIcon(kind).pixmap(size, size).toImage().convertToFormat(
      QImage::Format_ARGB32);
}

// The icon of the kind at the form's top-left corner; the width it takes.
Integer AddMessageIcon(TForm* form, TMsgDlgType type, Integer margin) {
  constexpr int size = 32;
  QImage icon = MessageIcon(type, size);
  // A message without an icon takes no width, and BuildMessageForm uses that 0 as its sign that
  // there is no icon to align with.
  if (icon.isNull()) return 0;
  auto* image = Create<TImage>(form);
  image->SetName("Image");
  image->SetParent(form);
  TBitmap* bitmap = image->Picture()->Bitmap();
  // The pixels are put straight into the bitmap's image, past its canvas. Keep Flush before the
  // exchange and ImageChanged after it.
  bitmap->Image()->Flush();
  bitmap->Image()->image = icon;
  bitmap->ImageChanged();
  image->SetBounds(margin, margin, size, size);
  // With a margin of 12 this is 44: the icon and the gap after it. The caller adds its own left
  // margin, so the text starts at 56.
  return size + margin;
}

// The one layout of message dialogs and message boxes: icon, text, then the
// buttons in a centred row.
// A Unicode message (not empty) is shown in place of the windows-1251 one.
TForm* BuildMessageForm(const std::string& caption, const std::string& message, const std::u16string& unicodeMessage,
                        TMsgDlgType type, TMsgDlgButtons buttons, TMsgDlgBtn defaultButton,
                        std::optional<TMsgDlgBtn> cancelButton) {
  // Has to come before the font metrics, the style's icon and any other use of Qt below.
  EnsureQtApplication();
  // Application owns the form, and the form owns the controls created on it. A caller that is done
  // with the dialog must delete the form, or it lives as long as Application does.
  auto* form = Create<TMessageForm>(Application, message, unicodeMessage, type, buttons);
  form->SetBorderStyle(bsDialog);
  form->SetBorderIcons({biSystemMenu});
  form->SetPosition(poScreenCenter);
  form->SetCaption(caption);
  constexpr Integer margin = 12, buttonWidth = 75, buttonHeight = 25, gap = 8;
  Integer iconWidth = AddMessageIcon(form, type, margin);
  const QString shown = unicodeMessage.empty()
                            ? ToQString(message)
                            : QString::fromUtf16(unicodeMessage.data(), static_cast<qsizetype>(unicodeMessage.size()));
  auto* label = unicodeMessage.empty() ? Create<TLabel>(form) : Create<TUnicodeMessageLabel>(form, shown);
  // ShownMessageText finds the label by this name; change both together.
  label->SetName("Message");
  label->SetParent(form);
  // An ampersand in a message is text and must not turn into an underlined access key.
  label->SetShowAccelChar(false);
  label->SetCaption(message);
  QFontMetrics metrics(ToQFont(*label->Font()));
  // Wraps at 400 pixels. The height of 10000 is only room to measure in; the rectangle returned is
  // as large as the text needs.
  QRect textRect = metrics.boundingRect(QRect(0, 0, 400, 10000), Qt::TextWordWrap, shown);
  label->SetWordWrap(true);
  // Switched off before SetBounds, so that the label keeps the size measured here.
  label->SetAutoSize(false);
  // An empty message still gets the height of one line.
  Integer textHeight = std::max(textRect.height(), metrics.height());
  // A short text stands level with the icon's middle.
  Integer textTop = iconWidth && textHeight < 32 ? margin + (32 - textHeight) / 2 : margin;
  label->SetBounds(margin + iconWidth, textTop, std::max(textRect.width(), 1), textHeight);

  int count = 0;
  for (int b = mbYes; b <= mbClose; ++b)
    if (buttons.Contains(static_cast<TMsgDlgBtn>(b))) ++count;
  // Two buttons take 2 * 75 + 8 = 158 pixels. The inner max keeps an empty set from counting a gap
  // of -8.
  Integer buttonsWidth = count * buttonWidth + std::max(count - 1, 0) * gap;
  // The wider of text and button row decides. With an icon, a text 100 wide and two buttons this
  // is max(44 + 100, 158) + 24 = 182, and the row then starts at x = (182 - 158) / 2 = 12.
  Integer clientWidth = std::max(iconWidth + textRect.width(), buttonsWidth) + 2 * margin;
  // The row goes below whichever reaches lower, text or icon. A text 18 high beside the icon
  // stands at 19 and ends at 37, the icon ends at 44, so the buttons start at 56.
  Integer buttonsTop = std::max(label->Top() + label->Height(), iconWidth ? margin + 32 : 0) + margin;
  form->SetClientSize(clientWidth, buttonsTop + buttonHeight + margin);
  Integer x = (clientWidth - buttonsWidth) / 2;
  // The buttons appear in the order of the enumeration, since a set keeps no order of its own.
  for (int b = mbYes; b <= mbClose; ++b) {
    auto kind = static_cast<TMsgDlgBtn>(b);
    if (!buttons.Contains(kind)) continue;
    auto* button = Create<TButton>(form);
    button->SetParent(form);
    // Cuts the "mb" prefix, so mbYes gives a button named "Yes". The name does not depend on the
    // Russian caption.
    button->SetName(std::string(GetEnumName(TypeInfo<TMsgDlgBtn>(), b)).substr(2));
    button->SetCaption(kMessageTexts.buttons[kind]);
    button->SetModalResult(ModalResultOf(kind));
    button->SetDefault(kind == defaultButton);
    // An empty cancelButton equals no kind, so then no button answers Escape.
    button->SetCancel(kind == cancelButton);
    button->SetBounds(x, buttonsTop, buttonWidth, buttonHeight);
    if (kind == defaultButton) form->SetActiveControl(button);
    x += buttonWidth + gap;
  }
  return form;
}

}  // namespace

QEL_RTTI(TMessageForm) {}
QEL_RTTI(TUnicodeMessageLabel) {}

// Read from the label that draws the text, so what the screen shows is read.
std::u16string ShownMessageText(TForm* form) {
  // Any other form, such as the one InputQuery builds, gives an empty text, and so does a null
  // pointer.
  if (!dynamic_cast<TMessageForm*>(form)) return {};
  TComponent* label = form->FindComponent("Message");
  QString shown;
  // This test must come first: the Unicode label is a TLabel too, and its Caption would give the
  // copy with replaced characters.
  if (auto* unicode = dynamic_cast<TUnicodeMessageLabel*>(label)) shown = unicode->Text();
  else if (auto* plain = dynamic_cast<TLabel*>(label)) shown = ToQString(plain->Caption());
  return std::u16string(reinterpret_cast<const char16_t*>(shown.utf16()), static_cast<std::size_t>(shown.size()));
}

TForm* CreateMessageDialog(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons) {
  // Prefers OK, then Yes, then Retry. If the set has none of the three, no button matches in
  // BuildMessageForm, so none becomes the default or the active control.
  TMsgDlgBtn defaultButton = buttons.Contains(mbOK) ? mbOK : buttons.Contains(mbYes) ? mbYes : mbRetry;
  return BuildMessageForm(TypeCaption(type), message, {}, type, buttons, defaultButton, EscapeButtonOf(buttons));
}

namespace {

// The buttons of a message box's flags, in the order the flags' default
// button counts them.
std::vector<TMsgDlgBtn> MessageBoxButtons(Integer flags) {
  // The low four bits are one number that picks the button set, not separate flags. An unknown
  // number gives a plain OK box, so the list is never empty and its first entry can always be
  // used.
  switch (flags & 0x0F) {
    case MB_OKCANCEL: return {mbOK, mbCancel};
    case MB_ABORTRETRYIGNORE: return {mbAbort, mbRetry, mbIgnore};
    case MB_YESNOCANCEL: return {mbYes, mbNo, mbCancel};
    case MB_YESNO: return {mbYes, mbNo};
    case MB_RETRYCANCEL: return {mbRetry, mbCancel};
    default: return {mbOK};
  }
}

TMsgDlgType MessageBoxType(Integer flags) {
  // The icon bits pick only the icon and the type told to the hook, because a message box brings
  // its own caption. No icon or an unknown one becomes mtCustom, which shows none.
  switch (flags & 0xF0) {
    case MB_ICONSTOP: return mtError;
    case MB_ICONQUESTION: return mtConfirmation;
    case MB_ICONWARNING: return mtWarning;
    case MB_ICONINFORMATION: return mtInformation;
    default: return mtCustom;
  }
}

}  // namespace

namespace {

TForm* BuildMessageBox(const std::string& text, const std::u16string& unicodeText, const std::string& caption,
                       Integer flags) {
  // The list is kept beside the set because the default button is given as a position in it.
  std::vector<TMsgDlgBtn> order = MessageBoxButtons(flags);
  TMsgDlgButtons buttons;
  for (TMsgDlgBtn b : order) buttons.Include(b);
  // MB_DEFBUTTON2 is 0x100 and gives index 1, which is No in a Yes and No box. An index past the
  // end, such as 2 in that box, falls back to the first button.
  auto defaultIndex = static_cast<std::size_t>((flags & 0xF00) >> 8);
  TMsgDlgBtn defaultButton = order[defaultIndex < order.size() ? defaultIndex : 0];
  return BuildMessageForm(caption, text, unicodeText, MessageBoxType(flags), buttons, defaultButton,
                          EscapeButtonOf(buttons));
}

}  // namespace

TForm* CreateMessageBox(const std::string& text, const std::string& caption, Integer flags) {
  return BuildMessageBox(text, {}, caption, flags);
}

TForm* CreateMessageBox(const std::u16string& text, const std::string& caption, Integer flags) {
  const QString shown = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
  // The caption and the hook's plain text need a windows-1251 form, so characters outside it
  // become '?' there. The original text goes along and is the one drawn, even when every character
  // would have fitted.
  return BuildMessageBox(FromQStringReplacing(shown, '?'), text, caption, flags);
}

TModalResult MessageDlgPos(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons, Integer,
                           Integer x, Integer y) {
  TForm* form = CreateMessageDialog(message, type, buttons);
  TModalResult result = mrNone;
  try {
    // A negative coordinate means "not given". With both negative, as MessageDlg passes them, the
    // form stays centred on the screen.
    if (x >= 0) {
      form->SetPosition(poDesigned);
      form->SetLeft(x);
    }
    if (y >= 0) {
      form->SetPosition(poDesigned);
      form->SetTop(y);
    }
    result = form->ShowModal();
  } catch (...) {
    // Application owns the form, so it must be deleted on this path too, or each exception would
    // leave a dialog behind.
    delete form;
    throw;
  }
  delete form;
  return result;
}

TModalResult MessageDlg(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons, Integer helpContext) {
  return MessageDlgPos(message, type, buttons, helpContext, -1, -1);
}

void ShowMessage(const std::string& message) { MessageDlgPos(message, mtCustom, {mbOK}, 0, -1, -1); }

void ShowMessagePos(const std::string& message, Integer x, Integer y) {
  MessageDlgPos(message, mtCustom, {mbOK}, 0, x, y);
}

// The value changes only when the answer is accepted; after a refusal the caller still has what it
// passed in.
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  TModalRequest request;
  request.Kind = TModalKind::InputQuery;
  request.Caption = caption;
  request.Text = prompt;
  request.Value = value;
  Integer answer = 0;
  // True means that the hook has answered, and then no window is opened. An answer of 0 is a
  // refusal, anything else accepts the text the hook left in request.Value.
  if (CallModalHook(request, answer)) {
    if (answer == 0) return false;
    value = request.Value;
    return true;
  }
  EnsureQtApplication();
  TForm* form = Create<TForm>(Application, 0);
  bool accepted = false;
  try {
    form->SetBorderStyle(bsDialog);
    form->SetPosition(poScreenCenter);
    form->SetCaption(caption);
    form->SetClientSize(300, 100);
    auto* label = Create<TLabel>(form);
    label->SetParent(form);
    label->SetCaption(prompt);
    label->SetBounds(8, 8, 284, 17);
    auto* edit = Create<TEdit>(form);
    edit->SetParent(form);
    edit->SetBounds(8, 30, 284, 21);
    edit->SetText(value);
    auto* ok = Create<TButton>(form);
    ok->SetParent(form);
    ok->SetCaption(kMessageTexts.buttons[mbOK]);
    ok->SetModalResult(mrOk);
    ok->SetDefault(true);
    ok->SetBounds(136, 66, 75, 25);
    auto* cancel = Create<TButton>(form);
    cancel->SetParent(form);
    cancel->SetCaption(kMessageTexts.buttons[mbCancel]);
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
    cancel->SetBounds(217, 66, 75, 25);
    form->SetActiveControl(edit);
    if (form->ShowModal() == mrOk) {
      // The text must be read before the form is deleted, as the edit goes with it.
      value = edit->Text();
      accepted = true;
    }
  } catch (...) {
    delete form;
    throw;
  }
  delete form;
  return accepted;
}

// The caller cannot tell a cancelled prompt from an accepted default; InputQuery can tell them
// apart.
std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& defaultValue) {
  std::string value = defaultValue;
  return InputQuery(caption, prompt, value) ? value : defaultValue;
}

// ---- TCommonDialog ----------------------------------------------------------------------------------------------

QEL_RTTI(TCommonDialog) {
  c.Property("Ctl3D", &TCommonDialog::Ctl3D, &TCommonDialog::SetCtl3D).Default(true);
  c.Property("HelpContext", &TCommonDialog::HelpContext, &TCommonDialog::SetHelpContext).Default(0);
  c.Property("OnClose", &TCommonDialog::OnClose, &TCommonDialog::OnClose);
  c.Property("OnShow", &TCommonDialog::OnShow, &TCommonDialog::OnShow);
}

TCommonDialog::TCommonDialog(TComponent* owner) : TComponent(owner) {}

// The base has no window to show and so reports nothing chosen; the real dialogs override this.
bool TCommonDialog::Execute() { return false; }

// The return value says whether the hook answered, and accepted says what. When it returns false,
// accepted is untouched and the caller must open the real dialog. Subject lets the hook set the
// dialog's properties, such as a file name, itself. The Execute methods call neither DoShow nor
// DoClose on the hook's path.
bool TCommonDialog::AskHook(bool& accepted) {
  TModalRequest request;
  request.Kind = TModalKind::CommonDialog;
  request.Caption = title_;
  request.Subject = this;
  Integer answer = 0;
  if (!CallModalHook(request, answer)) return false;
  accepted = answer != 0;
  return true;
}

// ---- File dialogs ---------------------------------------------------------------------------------------------------

namespace {

// "Text (*.txt)|*.txt|All|*.*" as the toolkit's "Text (*.txt) (*.txt);;All (*.*)".
QStringList QtFilters(const std::string& filter) {
  QStringList result;
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t bar = filter.find('|', start);
    parts.push_back(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  // Takes the parts in pairs of label and masks; a last label without masks is dropped. An empty
  // filter gives one empty part and so an empty list. "Images|*.bmp;*.png" becomes "Images (*.bmp
  // *.png)", as Qt separates masks by spaces.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string masks = StringReplace(parts[i + 1], ";", " ", {rfReplaceAll});
    result << ToQString(parts[i] + " (" + masks + ")");
  }
  return result;
}

}  // namespace

QEL_RTTI(TOpenDialog) {
  c.Property("DefaultExt", &TOpenDialog::DefaultExt, &TOpenDialog::SetDefaultExt);
  c.Property("FileName", &TOpenDialog::FileName, &TOpenDialog::SetFileName);
  c.Property("Filter", &TOpenDialog::Filter, &TOpenDialog::SetFilter);
  c.Property("FilterIndex", &TOpenDialog::FilterIndex, &TOpenDialog::SetFilterIndex).Default(1);
  c.Property("InitialDir", &TOpenDialog::InitialDir, &TOpenDialog::SetInitialDir);
  c.Property("Options", &TOpenDialog::Options, &TOpenDialog::SetOptions)
      .Default(TOpenOptions{ofHideReadOnly, ofEnableSizing});
  c.Property("Title", &TOpenDialog::Title, &TOpenDialog::SetTitle);
  c.Property("OnTypeChange", &TOpenDialog::OnTypeChange, &TOpenDialog::OnTypeChange);
}

TOpenDialog::TOpenDialog(TComponent* owner)
    : TCommonDialog(owner), files_(new TStringList), historyList_(new TStringList) {}

TOpenDialog::~TOpenDialog() {
  delete files_;
  delete historyList_;
}

bool TOpenDialog::RunDialog(bool save) {
  EnsureQtApplication();
  QFileDialog dialog(nullptr, ToQString(Title()), ToQString(initialDir_));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Saving may name a new file. When opening, multiple selection is looked at first and asks for
  // existing files even without ofFileMustExist.
  if (save) dialog.setFileMode(QFileDialog::AnyFile);
  else if (options_.Contains(ofAllowMultiSelect)) dialog.setFileMode(QFileDialog::ExistingFiles);
  else dialog.setFileMode(options_.Contains(ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // Qt asks before overwriting unless told not to, so the option is turned round here.
  if (save && !options_.Contains(ofOverwritePrompt)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  QStringList filters = QtFilters(filter_);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // FilterIndex counts from 1 and the list from 0. The clamp keeps odd values usable: with two
    // filters, 0 selects the first and 5 the second.
    int index = std::clamp<int>(filterIndex_ - 1, 0, static_cast<int>(filters.size()) - 1);
    dialog.selectNameFilter(filters[index]);
  }
  if (!defaultExt_.empty()) dialog.setDefaultSuffix(ToQString(defaultExt_));
  if (!fileName_.empty()) dialog.selectFile(ToQString(fileName_));
  DoShow();
  bool accepted = dialog.exec() == QDialog::Accepted;
  // Comes before the results are stored, so an OnClose handler still sees the former FileName and
  // Files.
  DoClose();
  if (!accepted) return false;
  files_->Clear();
  for (const QString& name : dialog.selectedFiles()) {
    std::string converted;
    // A name that cannot be written in the program's character set is left out of the list. If no
    // name remains, the choice counts as not made.
    if (TryFromQString(name, converted)) files_->Add(converted);
  }
  if (files_->Count() == 0) return false;
  fileName_ = files_->Get(0);
  // Remembers the filter the user ended with, as a number from 1. Without filters nothing is found
  // and FilterIndex stays as it was.
  int chosen = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
  if (chosen >= 0) filterIndex_ = chosen + 1;
  return true;
}

bool TOpenDialog::Execute() {
  bool accepted = false;
  if (AskHook(accepted)) {
    // The hook may have set only FileName, while callers may read Files. An empty list gets the
    // name, and a list whose first entry differs is replaced by it; a list that already starts
    // with FileName is kept whole, so a multiple selection survives.
    if (accepted && files_->Count() == 0 && !fileName_.empty()) files_->Add(fileName_);
    if (accepted && !fileName_.empty() && files_->Count() > 0 && files_->Get(0) != fileName_) {
      files_->Clear();
      files_->Add(fileName_);
    }
    return accepted;
  }
  return RunDialog(false);
}

QEL_RTTI(TSaveDialog) {}

bool TSaveDialog::Execute() {
  bool accepted = false;
  if (AskHook(accepted)) {
    if (accepted) {
      // On this path no Qt dialog runs to add the default suffix, so it is done here: "report"
      // with DefaultExt "txt" becomes "report.txt", while "report.dat" is left alone.
      if (!DefaultExt().empty() && ExtractFileExt(FileName()).empty()) SetFileName(FileName() + "." + DefaultExt());
      Files()->Clear();
      if (!FileName().empty()) Files()->Add(FileName());
    }
    return accepted;
  }
  return RunDialog(true);
}

// ---- Colour and font dialogs ------------------------------------------------------------------------------------------

QEL_RTTI(TColorDialog) {
  c.Property("Color", &TColorDialog::Color, &TColorDialog::SetColor).Type(ColorTypeInfo()).Default(clBlack);
  c.Property("CustomColors", &TColorDialog::CustomColors, &TColorDialog::SetCustomColors);
  c.Property("Options", &TColorDialog::Options, &TColorDialog::SetOptions).Default(TColorDialogOptions{});
}

TColorDialog::TColorDialog(TComponent* owner) : TCommonDialog(owner), customColors_(new TStringList) {}

TColorDialog::~TColorDialog() { delete customColors_; }

bool TColorDialog::Execute() {
  bool accepted = false;
  // A hook that accepts sets the colour on the dialog itself, through the request's Subject.
  if (AskHook(accepted)) return accepted;
  EnsureQtApplication();
  DoShow();
  QColor chosen = QColorDialog::getColor(ToQColor(color_), nullptr, ToQString(Title()));
  DoClose();
  // Qt returns an invalid colour when the user cancels; the former colour is then kept.
  if (!chosen.isValid()) return false;
  color_ = FromQColor(chosen);
  return true;
}

QEL_RTTI(TFontDialog) {
  c.Property("Font", &TFontDialog::Font, &TFontDialog::SetFont);
  c.Property("MaxFontSize", &TFontDialog::MaxFontSize, &TFontDialog::SetMaxFontSize).Default(0);
  c.Property("MinFontSize", &TFontDialog::MinFontSize, &TFontDialog::SetMinFontSize).Default(0);
  c.Property("Options", &TFontDialog::Options, &TFontDialog::SetOptions).Default(TFontDialogOptions{fdEffects});
}

TFontDialog::TFontDialog(TComponent* owner) : TCommonDialog(owner), font_(new TFont) {}

TFontDialog::~TFontDialog() { delete font_; }

bool TFontDialog::Execute() {
  bool accepted = false;
  if (AskHook(accepted)) return accepted;
  EnsureQtApplication();
  DoShow();
  bool ok = false;
  QFont chosen = QFontDialog::getFont(&ok, ToQFont(*font_), nullptr, ToQString(Title()));
  DoClose();
  if (!ok) return false;
  std::string family;
  // A family name that cannot be converted leaves the former name in place, while size and style
  // are still taken.
  if (TryFromQString(chosen.family(), family)) font_->SetName(family);
  // A QFont has its size either in pixels or in points, and the other one reads -1. A negative
  // Height means the character height in pixels, so 16 pixels become -16.
  if (chosen.pixelSize() > 0) font_->SetHeight(-chosen.pixelSize());
  else if (chosen.pointSize() > 0) font_->SetSize(chosen.pointSize());
  // Built from an empty set, so a style the user switched off really goes away.
  TFontStyles style;
  if (chosen.bold()) style.Include(fsBold);
  if (chosen.italic()) style.Include(fsItalic);
  if (chosen.underline()) style.Include(fsUnderline);
  if (chosen.strikeOut()) style.Include(fsStrikeOut);
  font_->SetStyle(style);
  return true;
}

// ---- Find and replace ---------------------------------------------------------------------------------------------------

namespace detail {

// The window of both the find and the replace dialog; it adds the replace controls when its owner
// is a TReplaceDialog. The owner creates it in Execute and disposes of it in CloseDialog, so
// owner_ is only a reference. Controls take their values from the owner once, on construction, and
// give them back in Run.
class FindWindow : public QDialog {
public:
  explicit FindWindow(TFindDialog* owner) : owner_(owner) {
    setWindowTitle(ToQString(owner->Title().empty() ? (owner->IsReplace() ? "Замена" : "Поиск") : owner->Title()));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(ToQString("Что искать:"), this), 0, 0);
    findEdit_ = new QLineEdit(ToQString(owner->FindText()), this);
    layout->addWidget(findEdit_, 0, 1);
    // The next free grid row. The check boxes start in row 1 for find and in row 2 for replace,
    // which puts Cancel in row 4 or 5 of the button column.
    int row = 1;
    auto* replace = dynamic_cast<TReplaceDialog*>(owner);
    if (replace) {
      layout->addWidget(new QLabel(ToQString("Заменить на:"), this), row, 0);
      replaceEdit_ = new QLineEdit(ToQString(replace->ReplaceText()), this);
      layout->addWidget(replaceEdit_, row++, 1);
    }
    TFindOptions options = owner->Options();
    matchCase_ = new QCheckBox(ToQString("С &учетом регистра"), this);
    matchCase_->setChecked(options.Contains(frMatchCase));
    // Hidden controls are still created and set, so Run can read them and the option keeps its
    // value.
    matchCase_->setVisible(!options.Contains(frHideMatchCase));
    layout->addWidget(matchCase_, row++, 0, 1, 2);
    wholeWord_ = new QCheckBox(ToQString("Только &слово целиком"), this);
    wholeWord_->setChecked(options.Contains(frWholeWord));
    wholeWord_->setVisible(!options.Contains(frHideWholeWord));
    layout->addWidget(wholeWord_, row++, 0, 1, 2);
    up_ = new QRadioButton(ToQString("&Вверх"), this);
    down_ = new QRadioButton(ToQString("В&низ"), this);
    down_->setChecked(options.Contains(frDown));
    up_->setChecked(!options.Contains(frDown));
    up_->setVisible(!options.Contains(frHideUpDown));
    down_->setVisible(!options.Contains(frHideUpDown));
    layout->addWidget(up_, row, 0);
    layout->addWidget(down_, row++, 1);
    auto* findNext = new QPushButton(ToQString("Найти &далее"), this);
    layout->addWidget(findNext, 0, 2);
    connect(findNext, &QPushButton::clicked, this, [this] { Run([this] { owner_->Find(); }); });
    if (replace) {
      auto* one = new QPushButton(ToQString("&Заменить"), this);
      auto* all = new QPushButton(ToQString("Заменить в&се"), this);
      layout->addWidget(one, 1, 2);
      layout->addWidget(all, 2, 2);
      connect(one, &QPushButton::clicked, this, [this, replace] { Run([replace] { replace->Replace(false); }); });
      connect(all, &QPushButton::clicked, this, [this, replace] { Run([replace] { replace->Replace(true); }); });
    }
    auto* cancel = new QPushButton(ToQString(kMessageTexts.buttons[mbCancel]), this);
    layout->addWidget(cancel, row, 2);
    connect(cancel, &QPushButton::clicked, this, [this] { owner_->CloseDialog(); });
  }

private:
  // Takes the window's values into the dialog, then runs the action.
  void Run(const std::function<void()>& action) {
    // The values must be stored before the action, since the event handlers it raises read the
    // text and options from the dialog.
    GuardEvent(nullptr, [&] {
      std::string text;
      if (TryFromQString(findEdit_->text(), text)) owner_->SetFindText(text);
      // replaceEdit_ exists only for a replace dialog, so this cast also guards the pointer.
      if (auto* replace = dynamic_cast<TReplaceDialog*>(owner_))
        if (TryFromQString(replaceEdit_->text(), text)) replace->SetReplaceText(text);
      // Starts from the owner's current options, so flags without a control here, such as the
      // hiding ones, are carried over.
      TFindOptions options = owner_->Options();
      matchCase_->isChecked() ? options.Include(frMatchCase) : options.Exclude(frMatchCase);
      wholeWord_->isChecked() ? options.Include(frWholeWord) : options.Exclude(frWholeWord);
      down_->isChecked() ? options.Include(frDown) : options.Exclude(frDown);
      owner_->SetOptions(options);
      action();
    });
  }

  TFindDialog* owner_;
  QLineEdit* findEdit_ = nullptr;
  QLineEdit* replaceEdit_ = nullptr;
  QCheckBox* matchCase_ = nullptr;
  QCheckBox* wholeWord_ = nullptr;
  QRadioButton* up_ = nullptr;
  QRadioButton* down_ = nullptr;
};

}  // namespace detail

QEL_RTTI(TFindDialog) {
  c.Property("FindText", &TFindDialog::FindText, &TFindDialog::SetFindText);
  c.Property("Options", &TFindDialog::Options, &TFindDialog::SetOptions).Default(TFindOptions{frDown});
  c.Property("OnFind", &TFindDialog::OnFind, &TFindDialog::OnFind);
}

TFindDialog::TFindDialog(TComponent* owner) : TCommonDialog(owner) {}

TFindDialog::~TFindDialog() { CloseDialog(); }

bool TFindDialog::Execute() {
  bool accepted = false;
  if (AskHook(accepted)) return accepted;
  EnsureQtApplication();
  // The window is kept for further calls until CloseDialog. Execute does not wait: true means the
  // window is shown, and the search itself arrives later through OnFind.
  if (!window_) {
    window_ = new detail::FindWindow(this);
    handle_ = reinterpret_cast<QWord>(window_);
  }
  // The place is applied only when both coordinates are given; otherwise the window system or Qt
  // chooses it.
  if (left_ >= 0 && top_ >= 0) window_->move(left_, top_);
  DoShow();
  window_->show();
  return true;
}

void TFindDialog::CloseDialog() {
  if (!window_) return;
  detail::FindWindow* window = window_;
  // Both members are cleared before OnClose is raised, so a handler may call CloseDialog again
  // without effect, or Execute to open a new window. While the component is being destroyed the
  // event is left out.
  window_ = nullptr;
  handle_ = 0;
  detail::DisposeWidget(window);
  if (!IsDestroying()) DoClose();
}

void TFindDialog::SetFindText(const std::string& text) { findText_ = text; }

void TFindDialog::SetLeft(Integer left) {
  left_ = left;
  // Moving needs both coordinates, so one not yet given counts as 0: with top_ at -1, a left of
  // 200 moves the window to (200, 0). SetTop does the same the other way round.
  if (window_) window_->move(left_, std::max(top_, 0));
}

void TFindDialog::SetTop(Integer top) {
  top_ = top;
  if (window_) window_->move(std::max(left_, 0), top_);
}

void TFindDialog::Find() {
  // Of the three action flags exactly one is set when the event comes, so a handler can tell which
  // button was pressed. Replace keeps the same rule.
  options_.Include(frFindNext);
  options_.Exclude(frReplace);
  options_.Exclude(frReplaceAll);
  OnFind(this);
}

QEL_RTTI(TReplaceDialog) {
  c.Property("ReplaceText", &TReplaceDialog::ReplaceText, &TReplaceDialog::SetReplaceText);
  c.Property("OnReplace", &TReplaceDialog::OnReplace, &TReplaceDialog::OnReplace);
}

TReplaceDialog::TReplaceDialog(TComponent* owner) : TFindDialog(owner) {}

void TReplaceDialog::Replace(bool all) {
  TFindOptions options = Options();
  options.Exclude(frFindNext);
  // With all true, frReplaceAll is set and frReplace cleared, and the other way round for a single
  // replacement. Both raise OnReplace, so the flag is the handler's only sign of which one was
  // asked for.
  options.Include(all ? frReplaceAll : frReplace);
  options.Exclude(all ? frReplace : frReplaceAll);
  SetOptions(options);
  OnReplace(this);
}

}  // namespace qel
