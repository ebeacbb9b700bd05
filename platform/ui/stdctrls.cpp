/*
 * Implements the standard controls: labels and group boxes paint themselves, the others drive a Qt
 * widget made in CreatePeer. State is kept in the control's own fields, so a control can be used
 * before it has a widget; InitializePeer copies that state into a new widget, and setters then
 * update both. The user's actions return through Qt signals, whose handlers do nothing while
 * peer->updating is set and otherwise run the control's code inside GuardEvent. Code that changes
 * a widget therefore holds a PeerUpdate and calls Change or Click itself where an event is due.
 * Combo and list boxes share TControlStrings, whose OnItemsChange callback makes them refill the
 * widget.
 */
#include "platform/ui/stdctrls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QValidator>

#include <algorithm>

#include "platform/rtl/strutils.h"
#include "platform/ui/menus.h"
#include "platform/ui/published_p.h"
#include "platform/ui/qtpeer_p.h"

namespace qel {

namespace {

// Shared by the combo box and the list box, so that both report a bad item index in the same
// words.
std::string ListIndexText(int index) { return "List index (" + std::to_string(index) + ") out of bounds"; }

// Background and text colours of a widget that the toolkit paints.
void ApplyColors(QWidget* widget, QPalette::ColorRole background, TColor color, TColor fontColor) {
  // The colour updates may run before the control has a widget. Three text roles are set because
  // Qt widgets differ in which one they draw with: edits and lists use Text, labels WindowText,
  // buttons ButtonText.
  if (!widget) return;
  QPalette palette = widget->palette();
  palette.setColor(background, ToQColor(color));
  palette.setColor(QPalette::Text, ToQColor(fontColor));
  palette.setColor(QPalette::WindowText, ToQColor(fontColor));
  palette.setColor(QPalette::ButtonText, ToQColor(fontColor));
  widget->setPalette(palette);
}

// Accepts only what windows-1251 can spell, and applies the character case.
class Cp1251Validator : public QValidator {
public:
  explicit Cp1251Validator(TEditCharCase charCase, QObject* parent) : QValidator(parent), charCase_(charCase) {}
  // Qt passes the text by reference, so the change of case is written back into what the edit will
  // show. Invalid makes the edit refuse the keystroke or paste; every text that converts is
  // Acceptable, whatever its content.
  State validate(QString& input, int&) const override {
    std::string text;
    if (!TryFromQString(input, text)) return Invalid;
    if (charCase_ == ecUpperCase) input = ToQString(AnsiUpperCase(text));
    else if (charCase_ == ecLowerCase) input = ToQString(AnsiLowerCase(text));
    return Acceptable;
  }

private:
  // Fixed for the validator's life; to change the case, SetCharCase installs a new validator.
  TEditCharCase charCase_;
};

// A memo's text as lines: a break ends each line; a break at the very end
// makes no further line.
std::vector<std::string> SplitLines(const std::string& text, bool& trailingBreak) {
  // "a\r\nb\n" gives the lines "a" and "b" with trailingBreak set; "a\nb" gives the same lines
  // without it; "\n" gives one empty line with it. The flag is what lets JoinLines restore the
  // final break.
  std::vector<std::string> lines;
  trailingBreak = false;
  // Without this return an empty text would come out as one empty line, since the last step adds
  // whatever follows the last break.
  if (text.empty()) return lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      // CR LF is one break, so its LF is skipped; a CR or an LF alone is a break as well.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.push_back(line);
      line.clear();
      if (i + 1 == text.size()) trailingBreak = true;
    } else {
      line += c;
    }
  }
  if (!trailingBreak) lines.push_back(line);
  return lines;
}

// Undoes SplitLines, except that each break is written as a single LF whatever it was before.
std::string JoinLines(const std::vector<std::string>& lines, bool trailingBreak) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) text += '\n';
    text += lines[i];
  }
  // An empty list stays an empty text even with the flag set; a lone break would read back as one
  // empty line.
  if (trailingBreak && !lines.empty()) text += '\n';
  return text;
}

}  // namespace

namespace {

// Form text names these classes.
[[maybe_unused]] const bool stdctrlsClassesRegistered = [] {
  RegisterClasses({TLabel::StaticClass(), TEdit::StaticClass(), TMemo::StaticClass(), TComboBox::StaticClass(), TListBox::StaticClass(), TButton::StaticClass(), TCheckBox::StaticClass(), TRadioButton::StaticClass(), TScrollBar::StaticClass(), TGroupBox::StaticClass()});
  return true;
}();

}  // namespace

// ---- TCustomLabel -------------------------------------------------------------------------------------------

QEL_RTTI(TCustomLabel) {}

QEL_RTTI(TLabel) {
  published::CommonControl(c);
  c.Property("Alignment", &TLabel::Alignment, &TLabel::SetAlignment).Default(taLeftJustify);
  published::AutoSize(c, true);
  published::Caption(c);
  published::Color(c, clBtnFace, true);
  c.Property("FocusControl", &TLabel::FocusControl, &TLabel::SetFocusControl);
  published::Font(c);
  c.Property("Layout", &TLabel::Layout, &TLabel::SetLayout).Default(tlTop);
  c.Property("ShowAccelChar", &TLabel::ShowAccelChar, &TLabel::SetShowAccelChar).Default(true);
  c.Property("Transparent", &TLabel::Transparent, &TLabel::SetTransparent).Default(false);
  c.Property("WordWrap", &TLabel::WordWrap, &TLabel::SetWordWrap).Default(false);
}

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner) {
  SetControlStyle(ControlStyle() + TControlStyle{csOpaque, csReplicatable});
  SetBounds(0, 0, 65, 17);
  SetAutoSize(true);
}

// An empty label, or a lone "&" that would only mark an accelerator, is measured and drawn as a
// text with a space in it. AdjustSize and Paint both take the text from here, so the size fits
// what is drawn.
std::string TCustomLabel::LabelText() const {
  std::string text = Caption();
  if (text.empty() || (showAccelChar_ && text == "&")) text += ' ';
  return text;
}

// SingleLine is off so that breaks in the caption start new lines even when word wrap is off.
TTextStyle TCustomLabel::Style() const {
  TTextStyle style;
  style.Alignment = alignment_;
  style.Layout = layout_;
  style.WordBreak = wordWrap_;
  style.SingleLine = false;
  style.ShowPrefix = showAccelChar_;
  style.Clipping = true;
  return style;
}

void TCustomLabel::Paint() {
  TCanvas* canvas = Canvas();
  TRect client = ClientRect();
  if (!transparent_) {
    canvas->Brush()->SetColor(Color());
    canvas->Brush()->SetStyle(bsSolid);
    canvas->FillRect(client);
  }
  // The background is either filled by now or meant to show through, so the text must not paint
  // one of its own.
  canvas->Brush()->SetStyle(bsClear);
  // The canvas gets a copy of the control's font; graying a disabled label then changes the copy
  // and leaves the control's own colour alone.
  canvas->Font()->Assign(Font());
  if (!Enabled()) canvas->Font()->SetColor(clGrayText);
  canvas->TextRect(client, 0, 0, LabelText(), Style());
}

// A wrapping label keeps its width; with a maximum width it takes the width
// its text needs up to that maximum and wraps beyond it.
void TCustomLabel::AdjustSize() {
  // While a form is being read, the font, the caption and the bounds arrive one by one, so nothing
  // is fitted until loading is over.
  if (!AutoSize() || ComponentState().Contains(csLoading)) return;
  QFontMetrics metrics(ToQFont(*Font()));
  QString text = ToQString(LabelText());
  // With accelerators shown, the "&" is not drawn, and this flag keeps it out of the measured
  // width too.
  int flags = showAccelChar_ ? Qt::TextShowMnemonic : 0;
  // The huge rectangle gives the size of the text with no wrapping but at its own breaks.
  QRect natural = metrics.boundingRect(QRect(0, 0, 100000, 100000), flags, text);
  Integer maxWidth = Constraints()->MaxWidth();
  Integer width = natural.width();
  Integer height = std::max(natural.height(), metrics.height());
  if (wordWrap_) {
    // With a maximum of 200, a text 350 wide wraps at 200 and one 120 wide is measured at 120.
    // Without a maximum the label's present width is the limit. The floor of 1 keeps the measuring
    // rectangle from being empty.
    Integer wrapAt = maxWidth > 0 ? std::min(maxWidth, std::max(width, 1)) : std::max(1, Width());
    QRect wrapped = metrics.boundingRect(QRect(0, 0, wrapAt, 100000), flags | Qt::TextWordWrap, text);
    width = maxWidth > 0 ? std::min(wrapped.width(), maxWidth) : Width();
    height = std::max(wrapped.height(), metrics.height());
  }
  Integer left = Left();
  // Keeps the right edge in place: a label at 10 that shrinks from 100 to 60 wide moves to 50, and
  // still ends at 110. A wrapping label needs no shift for this when it keeps its width.
  if (alignment_ == taRightJustify && !wordWrap_) left += Width() - width;
  SetBounds(left, Top(), width, height);
}

// The alignment moves the text inside the label without changing the size it needs, so a repaint
// is enough. The same goes for the layout.
void TCustomLabel::SetAlignment(TAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout layout) {
  if (layout == layout_) return;
  layout_ = layout;
  Invalidate();
}

// Showing or hiding the "&" changes the width of the text, so the label is fitted again before it
// is repainted.
void TCustomLabel::SetShowAccelChar(bool value) {
  if (value == showAccelChar_) return;
  showAccelChar_ = value;
  AdjustSize();
  Invalidate();
}

void TCustomLabel::SetTransparent(bool value) {
  if (value == transparent_) return;
  transparent_ = value;
  Invalidate();
}

// Wrapping changes how the size is worked out, so the label is fitted again; with automatic sizing
// off only the repaint has an effect.
void TCustomLabel::SetWordWrap(bool value) {
  if (value == wordWrap_) return;
  wordWrap_ = value;
  AdjustSize();
  Invalidate();
}

// The label does not own the control it points to. It asks to be told when that control is freed,
// and takes the request back from the former one, so that focusControl_ does not outlive its
// target.
void TCustomLabel::SetFocusControl(TWinControl* control) {
  if (control == focusControl_) return;
  if (focusControl_) focusControl_->RemoveFreeNotification(this);
  focusControl_ = control;
  if (control) control->FreeNotification(this);
}

void TCustomLabel::Notification(TComponent* component, TOperation operation) {
  TGraphicControl::Notification(component, operation);
  // The control is going away; the pointer is dropped without RemoveFreeNotification, as the
  // notice has already come.
  if (operation == opRemove && component == focusControl_) focusControl_ = nullptr;
}

// ---- Edits: the widget side -------------------------------------------------------------------------------------

namespace {

// TCustomEdit serves both the one-line edit and the memo, so the widget's real class is checked.
// At most one of LineEditOf and TextEditOf answers for a control, and both give nil before there
// is a widget; callers can simply try each.
QLineEdit* LineEditOf(const TControl* control) { return qobject_cast<QLineEdit*>(detail::WidgetOf<QWidget>(control)); }
QPlainTextEdit* TextEditOf(const TControl* control) {
  return qobject_cast<QPlainTextEdit*>(detail::WidgetOf<QWidget>(control));
}

// A read-only memo, as the library's, still shows its caret and moves it
// by the keys.
void SetMemoReadOnly(QPlainTextEdit* memo, bool value) {
  memo->setReadOnly(value);
  // This must follow setReadOnly, which sets interaction flags of its own. Selection by keyboard
  // is the flag that keeps the caret alive.
  if (value) memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

// A memo's selection is counted in its Text, where a line break is CR LF;
// the widget's document holds one place for it. An offset inside a CR LF
// stands at the break. The count runs from the nearer end of the text, so
// that places near the end, where a message window works, cost the length
// of the last lines only.
bool EndsCrLf(const std::string& text, size_t i) { return i >= 2 && text[i - 1] == '\n' && text[i - 2] == '\r'; }
// The counting loops use this to pass over the CR of a pair and count its LF, so that a pair makes
// one place.
bool StartsCrLf(const std::string& text, size_t i) {
  return i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n';
}

// Qt counts the separator that ends the last paragraph too, so an empty document has a count of 1
// and a length of 0.
int MemoDocLength(const QPlainTextEdit* memo) { return memo->document()->characterCount() - 1; }

// Turns an offset in Text into a document position. In "ab\r\ncd" the document length is 5; offset
// 4, before the "c", lies past the middle, so the two places after it are taken from 5, giving 3.
// Offset 3, inside the pair, gives 2, the place of the break. Offsets outside the text are clamped
// to its ends.
int MemoDocPosition(const QPlainTextEdit* memo, const std::string& text, Integer offset) {
  const size_t end = std::min(static_cast<size_t>(std::max(offset, 0)), text.size());
  int position = 0;
  if (end > text.size() / 2) {
    for (size_t i = end; i < text.size(); ++i)
      if (!StartsCrLf(text, i)) ++position;
    // The lower bound matters if the widget holds less text than the string passed in.
    return std::max(MemoDocLength(memo) - position, 0);
  }
  for (size_t i = 0; i < end; ++i)
    if (!StartsCrLf(text, i)) ++position;
  return position;
}

// The way back from a document position to an offset in Text. In "ab\r\ncd", position 3 is past
// half of 5, so two steps back from offset 6 give 4. A step over a CR LF moves by 2, so the result
// does not fall inside a pair when the count starts outside one.
Integer MemoTextOffset(const QPlainTextEdit* memo, const std::string& text, int position) {
  const int length = MemoDocLength(memo);
  if (position > length / 2) {
    size_t i = text.size();
    for (int p = length; p > position && i > 0; --p) i -= EndsCrLf(text, i) ? 2 : 1;
    return static_cast<Integer>(i);
  }
  size_t i = 0;
  for (int p = 0; p < position && i < text.size(); ++p) i += StartsCrLf(text, i) ? 2 : 1;
  return static_cast<Integer>(i);
}

}  // namespace

// ---- TCustomEdit ------------------------------------------------------------------------------------------------

QEL_RTTI(TCustomEdit) {}

QEL_RTTI(TEdit) {
  published::CommonWinControl(c, true);
  c.Property("AutoSelect", &TEdit::AutoSelect, &TEdit::SetAutoSelect).Default(true);
  published::AutoSize(c, true);
  c.Property("BorderStyle", &TEdit::BorderStyle, &TEdit::SetBorderStyle).Default(TBorderStyle::bsSingle);
  c.Property("CharCase", &TEdit::CharCase, &TEdit::SetCharCase).Default(ecNormal);
  published::Color(c, clWindow);
  published::Font(c);
  c.Property("HideSelection", &TEdit::HideSelection, &TEdit::SetHideSelection).Default(true);
  c.Property("MaxLength", &TEdit::MaxLength, &TEdit::SetMaxLength).Default(0);
  c.Property("PasswordChar", &TEdit::PasswordChar, &TEdit::SetPasswordChar).Default(0);
  c.Property("ReadOnly", &TEdit::ReadOnly, &TEdit::SetReadOnly).Default(false);
  published::Text(c);
  c.Property("OnChange", &TEdit::OnChange, &TEdit::OnChange);
}

// The memo passes false for autoSize: fitting the height to one line of text would be wrong for
// it.
TCustomEdit::TCustomEdit(TComponent* owner, bool autoSize) : TWinControl(owner) {
  SetBounds(0, 0, 121, 21);
  SetTabStop(true);
  SetColor(clWindow);
  SetAutoSize(autoSize);
}

detail::QtPeer* TCustomEdit::CreatePeer() {
  auto* edit = new QLineEdit;
  auto* peer = new detail::QtPeer(this, edit);
  edit->setValidator(new Cp1251Validator(charCase_, edit));
  // textChanged fires for changes made by the program as well as for typing, which is why the
  // updating check comes first. The edit is given as the context object, so the connection ends
  // with the widget.
  QObject::connect(edit, &QLineEdit::textChanged, edit, [this, peer](const QString& text) {
    if (peer->updating) return;
    std::string converted;
    // A text that cannot be converted leaves the control's stored text as it was.
    if (!TryFromQString(text, converted)) return;
    detail::GuardEvent(this, [&] { TextEdited(converted); });
  });
  return peer;
}

void TCustomEdit::InitializePeer() {
  TWinControl::InitializePeer();
  // Filling a new widget must not pass for typing, or it would set modified_ and raise OnChange.
  detail::PeerUpdate update(this);
  QLineEdit* edit = LineEditOf(this);
  if (!edit) return;
  edit->setText(ToQString(Text()));
  // A maxLength_ of 0 means no limit, but Qt needs a number; this one comes to 33,553,408.
  edit->setMaxLength(maxLength_ > 0 ? maxLength_ : 32767 * 1024);
  edit->setReadOnly(readOnly_);
  edit->setEchoMode(passwordChar_ ? QLineEdit::Password : QLineEdit::Normal);
  edit->setFrame(borderStyle_ == TBorderStyle::bsSingle);
  edit->setSelection(selStart_, selLength_);
  // With nothing selected, only the caret has to be put in its stored place.
  if (selLength_ == 0) edit->setCursorPosition(selStart_);
}

void TCustomEdit::UpdatePeerColor() {
  ApplyColors(detail::WidgetOf<QWidget>(this), QPalette::Base, Color(), Font()->Color());
}

// The text colour belongs to the font here but to the palette in Qt, so a change of font has to
// set the colours again.
void TCustomEdit::UpdatePeerFont() {
  TWinControl::UpdatePeerFont();
  UpdatePeerColor();
}

// Converts text that the program sets; typing in a one-line edit gets its case from the validator.
std::string TCustomEdit::ApplyCharCase(const std::string& text) const {
  switch (charCase_) {
    case ecUpperCase: return AnsiUpperCase(text);
    case ecLowerCase: return AnsiLowerCase(text);
    default: return text;
  }
}

// The path for text set by the program. The widget is changed with its signals held back, so
// Change is called here, once. The selection starts anew at 0 and the text no longer counts as
// modified.
void TCustomEdit::SetTextValue(const std::string& text) {
  std::string value = ApplyCharCase(text);
  TWinControl::SetTextValue(value);
  if (QLineEdit* edit = LineEditOf(this)) {
    detail::PeerUpdate update(this);
    edit->setText(ToQString(value));
  }
  selStart_ = selLength_ = 0;
  modified_ = false;
  Change();
}

// The path for text typed by the user. The widget shows the text already, so it is only stored,
// marked as modified and reported.
void TCustomEdit::TextEdited(const std::string& text) {
  TWinControl::SetTextValue(text);
  modified_ = true;
  Change();
}

void TCustomEdit::Change() { OnChange(this); }

void TCustomEdit::AdjustSize() {
  if (!AutoSize() || ComponentState().Contains(csLoading)) return;
  QFontMetrics metrics(ToQFont(*Font()));
  // The extra pixels make room for the frame, or for a small margin without one: a font 13 high
  // gives 21 with a border, the constructor's height, and 15 without.
  Integer height = metrics.height() + (borderStyle_ == TBorderStyle::bsSingle ? 8 : 2);
  SetBounds(Left(), Top(), Width(), height);
}

// A one-line edit is selected whole as the focus enters it; a memo keeps
// its caret, so that what is typed next is not typed over all its lines.
void TCustomEdit::DoEnter() {
  // A held mouse button means that the focus comes with a click, which places the caret itself;
  // selecting everything would fight with it.
  if (autoSelect_ && !TextEditOf(this) && QApplication::mouseButtons() == Qt::NoButton) SelectAll();
  TWinControl::DoEnter();
}

void TCustomEdit::SetBorderStyle(TBorderStyle style) {
  if (style == borderStyle_) return;
  borderStyle_ = style;
  if (QLineEdit* edit = LineEditOf(this)) edit->setFrame(style == TBorderStyle::bsSingle);
  // The frame counts in the automatic height, so the edit is fitted again.
  AdjustSize();
}

void TCustomEdit::SetCharCase(TEditCharCase charCase) {
  if (charCase == charCase_) return;
  charCase_ = charCase;
  // The new validator sees only what is typed from now on; the text already there is converted
  // below.
  if (QLineEdit* edit = LineEditOf(this)) edit->setValidator(new Cp1251Validator(charCase, edit));
  std::string converted = ApplyCharCase(Text());
  // A text that is already in the right case is not set again, so it raises no OnChange and keeps
  // its selection.
  if (converted != Text()) SetTextValue(converted);
}

void TCustomEdit::SetMaxLength(Integer length) {
  // A negative length counts as 0, which stands for no limit.
  maxLength_ = std::max(length, 0);
  if (QLineEdit* edit = LineEditOf(this)) {
    detail::PeerUpdate update(this);
    QString text = edit->text();
    edit->setMaxLength(maxLength_ > 0 ? maxLength_ : 32767 * 1024);
    if (edit->text() != text) edit->setText(text);  // the limit stops typing only
  }
}

// Only whether the character is zero matters to the widget: Qt masks the text with the style's own
// character, not with this one.
void TCustomEdit::SetPasswordChar(char c) {
  passwordChar_ = c;
  if (QLineEdit* edit = LineEditOf(this)) edit->setEchoMode(c ? QLineEdit::Password : QLineEdit::Normal);
}

void TCustomEdit::SetReadOnly(bool value) {
  readOnly_ = value;
  if (QLineEdit* edit = LineEditOf(this)) edit->setReadOnly(value);
  if (QPlainTextEdit* memo = TextEditOf(this)) SetMemoReadOnly(memo, value);
}

// Keeps the stored selection inside the text. The start is clamped first because the room left for
// the length depends on it: in a text of 5, start 3 with length 10 becomes 3 and 2. The stored
// values are what SelStart and SelLength answer while there is no widget.
void TCustomEdit::StoreSelection(Integer start, Integer length) {
  Integer size = static_cast<Integer>(Text().size());
  selStart_ = std::clamp(start, 0, size);
  selLength_ = std::clamp(length, 0, size - selStart_);
}

// The widget is asked first, since the user moves the caret without the control being told. Qt's
// selectionStart is -1 when nothing is selected, so the caret's position is used then.
Integer TCustomEdit::SelStart() const {
  if (QLineEdit* edit = LineEditOf(this))
    return edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
  if (QPlainTextEdit* memo = TextEditOf(this))
    return MemoTextOffset(memo, Text(), memo->textCursor().selectionStart());
  return selStart_;
}

// For a memo both ends are converted to offsets before subtracting, so each line break inside the
// selection counts as two where Text holds CR LF.
Integer TCustomEdit::SelLength() const {
  if (QLineEdit* edit = LineEditOf(this)) return static_cast<Integer>(edit->selectedText().size());
  if (QPlainTextEdit* memo = TextEditOf(this)) {
    QTextCursor cursor = memo->textCursor();
    const std::string text = Text();
    return MemoTextOffset(memo, text, cursor.selectionEnd()) -
           MemoTextOffset(memo, text, cursor.selectionStart());
  }
  return selLength_;
}

// Setting the start also drops the selection: its length is stored as 0 and the widget gets a bare
// caret.
void TCustomEdit::SetSelStart(Integer start) {
  StoreSelection(start, 0);
  detail::PeerUpdate update(this);
  if (QLineEdit* edit = LineEditOf(this)) edit->setCursorPosition(selStart_);
  if (QPlainTextEdit* memo = TextEditOf(this)) {
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(MemoDocPosition(memo, Text(), selStart_));
    memo->setTextCursor(cursor);
  }
}

void TCustomEdit::SetSelLength(Integer length) {
  // The start is read back from the widget, where the user may have moved it since it was last
  // stored.
  StoreSelection(SelStart(), length);
  detail::PeerUpdate update(this);
  if (QLineEdit* edit = LineEditOf(this)) edit->setSelection(selStart_, selLength_);
  if (QPlainTextEdit* memo = TextEditOf(this)) {
    const std::string text = Text();
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(MemoDocPosition(memo, text, selStart_));
    // The first setPosition fixes the anchor and this one moves the caret, which leaves the range
    // between them selected and the caret at its end.
    cursor.setPosition(MemoDocPosition(memo, text, selStart_ + selLength_), QTextCursor::KeepAnchor);
    memo->setTextCursor(cursor);
  }
}

std::string TCustomEdit::SelText() const {
  Integer start = SelStart(), length = SelLength();
  std::string text = Text();
  // A start at or past the end has nothing after it, and past the end substr would throw. A length
  // that is too long is cut by substr itself.
  if (start >= static_cast<Integer>(text.size())) return std::string();
  return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
}

// Replaces the selection, or inserts at the caret when there is none. In "hello" with start 1 and
// length 3, the text "XY" gives "hXYo" and puts the caret at 3. The call to SetTextValue is
// virtual, so a memo writes to its own kind of widget.
void TCustomEdit::SetSelText(const std::string& text) {
  Integer start = SelStart(), length = SelLength();
  std::string current = Text();
  start = std::min(start, static_cast<Integer>(current.size()));
  std::string updated = current.substr(0, static_cast<std::size_t>(start)) + text +
                        current.substr(static_cast<std::size_t>(std::min<Integer>(start + length, static_cast<Integer>(current.size()))));
  SetTextValue(updated);
  Perform(CM_TEXTCHANGED, 0, 0);
  // SetTextValue has replaced the whole text and with it the caret's place, so the caret is put
  // after the inserted part.
  SetSelStart(start + static_cast<Integer>(text.size()));
}

// The range is stored as well, so that it holds for a control that has no widget yet.
void TCustomEdit::SelectAll() {
  StoreSelection(0, static_cast<Integer>(Text().size()));
  detail::PeerUpdate update(this);
  if (QLineEdit* edit = LineEditOf(this)) edit->selectAll();
  if (QPlainTextEdit* memo = TextEditOf(this)) memo->selectAll();
}

void TCustomEdit::ClearSelection() {
  // With nothing selected, SetSelText would still set the whole text again and raise OnChange.
  if (SelLength() > 0) SetSelText(std::string());
}

void TCustomEdit::Clear() { SetText(std::string()); }

void TCustomEdit::CopyToClipboard() {
  std::string selected = SelText();
  // An empty selection leaves the clipboard's present content alone.
  if (selected.empty()) return;
  // The clipboard can be used only once Qt's application object exists.
  EnsureQtApplication();
  QGuiApplication::clipboard()->setText(ToQString(selected));
}

void TCustomEdit::CutToClipboard() {
  // The whole command is refused, the copying included, when the text may not be changed.
  if (readOnly_) return;
  CopyToClipboard();
  ClearSelection();
}

void TCustomEdit::PasteFromClipboard() {
  if (readOnly_) return;
  EnsureQtApplication();
  // In first, told after: the box takes the focus from the edit.
  std::vector<char32_t> leftOut;
  // The characters that the program cannot hold are gathered in leftOut, and the rest takes the
  // edit's case before it is inserted.
  const std::string kept = ApplyCharCase(FromQStringLeavingOut(QGuiApplication::clipboard()->text(), leftOut));
  // Nothing left of the text: the selection stays as it is.
  if (!kept.empty() || leftOut.empty()) SetSelText(kept);
  TellLeftOutOfPaste(leftOut, kept);
}

// The history lives in the widget alone. No PeerUpdate is held here, so the change comes back
// through textChanged and is stored like typing.
void TCustomEdit::Undo() {
  if (QLineEdit* edit = LineEditOf(this)) edit->undo();
  if (QPlainTextEdit* memo = TextEditOf(this)) memo->undo();
}

bool TCustomEdit::CanUndo() const {
  if (QLineEdit* edit = LineEditOf(this)) return edit->isUndoAvailable();
  if (QPlainTextEdit* memo = TextEditOf(this)) return memo->document()->isUndoAvailable();
  return false;
}

// ---- TCustomMemo ------------------------------------------------------------------------------------------------

// A memo's lines over its text.
class TMemoStrings : public TStrings {
  QEL_CLASS(TMemoStrings, TStrings)

public:
  // The strings belong to the memo and hold no text of their own beyond a cache; each change
  // splits the memo's text, edits the lines and sets the whole text again.
  explicit TMemoStrings(TCustomMemo* memo) : memo_(memo) {}

  std::string Get(int index) const override {
    CheckIndex(index);
    return Lines()[static_cast<std::size_t>(index)];
  }
  int GetCount() const override { return static_cast<int>(Lines().size()); }
  void Clear() override { SetText(std::vector<std::string>(), false); }
  void Delete(int index) override {
    // Besides checking the range, this brings the cached lines and trailingBreak_ up to date with
    // the memo's text.
    CheckIndex(index);
    std::vector<std::string> lines = Lines();
    lines.erase(lines.begin() + index);
    // Once the last line is gone the text becomes empty, with no break left behind.
    SetText(lines, trailingBreak_ && !lines.empty());
  }
  void Insert(int index, const std::string& s) override {
    std::vector<std::string> lines = Lines();
    // An index equal to the number of lines is allowed and appends.
    if (index < 0 || index > static_cast<int>(lines.size())) IndexError(index);
    // The first line put into an empty memo gets a break after it, and later ones keep it: adding
    // "a" and then "b" passes on "a\n" and then "a\nb\n". A text that did not end in a break still
    // does not.
    bool trailing = trailingBreak_ || lines.empty();
    lines.insert(lines.begin() + index, s);
    SetText(lines, trailing);
  }
  void Put(int index, const std::string& s) override {
    CheckIndex(index);
    std::vector<std::string> lines = Lines();
    lines[static_cast<std::size_t>(index)] = s;
    SetText(lines, trailingBreak_);
  }

protected:
  // Answers the memo's text as it is, with its own breaks, not one joined again from the lines.
  std::string GetTextStr() const override { return memo_->Text(); }
  // The text goes through a split and a join, so breaks of any kind reach the memo as LF.
  void SetTextStr(const std::string& text) override {
    bool trailing;
    std::vector<std::string> lines = SplitLines(text, trailing);
    SetText(lines, trailing);
  }

private:
  void CheckIndex(int index) const {
    if (index < 0 || index >= GetCount()) IndexError(index);
  }
  // Splits only when the memo's text differs from the one split last, which spares a loop over the
  // lines a split at each step. The reference is to the cache and shows other lines after the next
  // refresh, so methods that edit take a copy.
  const std::vector<std::string>& Lines() const {
    // The split of the text last seen; an empty text splits into no lines.
    if (text_ != memo_->Text()) {
      text_ = memo_->Text();
      lines_ = SplitLines(text_, trailingBreak_);
    }
    return lines_;
  }
  // The cache is not touched here: the next call of Lines sees that the text has changed and
  // splits it again.
  void SetText(const std::vector<std::string>& lines, bool trailingBreak) {
    memo_->SetText(JoinLines(lines, trailingBreak));
  }

  // Not owned; it is the memo that owns and deletes this object.
  TCustomMemo* memo_;
  // text_, lines_ and trailingBreak_ are refreshed together and describe the same text. They are
  // mutable because reading a line through a const method may refresh them.
  mutable std::string text_;
  mutable std::vector<std::string> lines_;
  // Current only after a call of Lines, so the methods that use it call that first.
  mutable bool trailingBreak_ = false;
};

QEL_RTTI(TMemoStrings) {}

QEL_RTTI(TCustomMemo) {}

QEL_RTTI(TMemo) {
  published::CommonWinControl(c, true);
  c.Property("Alignment", &TMemo::Alignment, &TMemo::SetAlignment).Default(taLeftJustify);
  c.Property("BorderStyle", &TMemo::BorderStyle, &TMemo::SetBorderStyle).Default(TBorderStyle::bsSingle);
  published::Color(c, clWindow);
  published::Font(c);
  c.Property("HideSelection", &TMemo::HideSelection, &TMemo::SetHideSelection).Default(true);
  c.Property("Lines", &TMemo::Lines, &TMemo::SetLines);
  c.Property("MaxLength", &TMemo::MaxLength, &TMemo::SetMaxLength).Default(0);
  c.Property("ReadOnly", &TMemo::ReadOnly, &TMemo::SetReadOnly).Default(false);
  c.Property("ScrollBars", &TMemo::ScrollBars, &TMemo::SetScrollBars).Default(ssNone);
  c.Property("WantReturns", &TMemo::WantReturns, &TMemo::SetWantReturns).Default(true);
  c.Property("WantTabs", &TMemo::WantTabs, &TMemo::SetWantTabs).Default(false);
  c.Property("WordWrap", &TMemo::WordWrap, &TMemo::SetWordWrap).Default(true);
  c.Property("OnChange", &TMemo::OnChange, &TMemo::OnChange);
}

TCustomMemo::TCustomMemo(TComponent* owner) : TCustomEdit(owner, false), lines_(new TMemoStrings(this)) {
  SetBounds(0, 0, 185, 89);
}

TCustomMemo::~TCustomMemo() { delete lines_; }

// Takes over the content of the given strings; lines_ itself stays the same object, and the
// argument remains the caller's.
void TCustomMemo::SetLines(TStrings* lines) { lines_->Assign(lines); }

namespace {

// Sets all the options at once, so InitializePeer and the three setters share it and each passes
// the full present state.
void ApplyMemoOptions(QPlainTextEdit* memo, TAlignment alignment, TScrollStyle scrollBars, bool wordWrap) {
  memo->setLineWrapMode(wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  bool horizontal = scrollBars == ssHorizontal || scrollBars == ssBoth;
  bool vertical = scrollBars == ssVertical || scrollBars == ssBoth;
  // The bars follow the property alone: one that is asked for shows even when the text fits, and
  // one that is not stays hidden even when it does not.
  memo->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  memo->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  // The document's present option is read and changed, so the settings other than the alignment
  // are kept.
  QTextOption option = memo->document()->defaultTextOption();
  option.setAlignment(alignment == taCenter ? Qt::AlignHCenter : alignment == taRightJustify ? Qt::AlignRight
                                                                                               : Qt::AlignLeft);
  memo->document()->setDefaultTextOption(option);
}

}  // namespace

detail::QtPeer* TCustomMemo::CreatePeer() {
  auto* memo = new QPlainTextEdit;
  auto* peer = new detail::QtPeer(this, memo);
  // In a Qt scroll area the mouse and paint events go to the viewport, so the peer has to watch it
  // to hear of them.
  peer->Watch(memo->viewport());
  // The widget itself must not turn Tab into a change of focus; whether the memo wants Tab is
  // answered by WantedKeys.
  memo->setTabChangesFocus(false);
  QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [this, peer, memo] {
    // Skips changes made under a PeerUpdate, among them the restoring of the old text a few lines
    // below, which would otherwise call this handler again.
    if (peer->updating) return;
    std::string text;
    if (!TryFromQString(memo->toPlainText(), text)) {
      // Pasted characters the program cannot hold: the text stays as it was.
      detail::PeerUpdate update(this);
      memo->setPlainText(ToQString(Text()));
      return;
    }
    detail::GuardEvent(this, [&] { TextEdited(text); });
  });
  return peer;
}

void TCustomMemo::InitializePeer() {
  TWinControl::InitializePeer();
  // Held over the whole filling, so that setting the text is not taken for typing.
  detail::PeerUpdate update(this);
  QPlainTextEdit* memo = TextEditOf(this);
  if (!memo) return;
  memo->setPlainText(ToQString(Text()));
  SetMemoReadOnly(memo, ReadOnly());
  memo->setFrameShape(BorderStyle() == TBorderStyle::bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
  ApplyMemoOptions(memo, alignment_, scrollBars_, wordWrap_);
}

void TCustomMemo::UpdatePeerColor() {
  ApplyColors(detail::WidgetOf<QWidget>(this), QPalette::Base, Color(), Font()->Color());
}

// Stands in for the edit's version, which writes to a QLineEdit only. It calls TWinControl's
// directly, so Change runs once.
void TCustomMemo::SetTextValue(const std::string& text) {
  std::string value = ApplyCharCase(text);
  TWinControl::SetTextValue(value);
  if (QPlainTextEdit* memo = TextEditOf(this)) {
    detail::PeerUpdate update(this);
    memo->setPlainText(ToQString(value));
  }
  SetModified(false);
  Change();
}

// Adds to the end without setting the whole text again, so a log window that grows line by line
// does not rebuild its document each time. The text gets the case setting first, as in
// SetTextValue.
void TCustomMemo::AppendText(const std::string& text) {
  // Appending nothing raises no OnChange.
  if (text.empty()) return;
  const std::string value = ApplyCharCase(text);
  AppendTextValue(value);
  if (QPlainTextEdit* memo = TextEditOf(this)) {
    detail::PeerUpdate update(this);
    // A separate cursor on the document does the insertion, so the memo's own selection is not
    // replaced to reach the end.
    QTextCursor cursor(memo->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(ToQString(value));
  }
  Change();
}

// Tells which keys the memo keeps from the form. With WantReturns it claims all keys, so that
// Enter makes a new line instead of pressing the default button.
LRESULT TCustomMemo::WantedKeys() const {
  return DLGC_WANTARROWS | DLGC_WANTCHARS | (wantTabs_ ? DLGC_WANTTAB : 0) | (wantReturns_ ? DLGC_WANTALLKEYS : 0);
}

void TCustomMemo::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  if (QPlainTextEdit* memo = TextEditOf(this)) ApplyMemoOptions(memo, alignment_, scrollBars_, wordWrap_);
}

void TCustomMemo::SetScrollBars(TScrollStyle style) {
  scrollBars_ = style;
  if (QPlainTextEdit* memo = TextEditOf(this)) ApplyMemoOptions(memo, alignment_, scrollBars_, wordWrap_);
}

void TCustomMemo::SetWordWrap(bool value) {
  wordWrap_ = value;
  if (QPlainTextEdit* memo = TextEditOf(this)) ApplyMemoOptions(memo, alignment_, scrollBars_, wordWrap_);
}

TPoint TCustomMemo::CaretPos() const {
  Integer position = SelStart();
  std::string text = Text();
  Integer line = 0, column = 0;
  for (Integer i = 0; i < position && i < static_cast<Integer>(text.size()); ++i) {
    if (text[static_cast<std::size_t>(i)] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  return {column, line};
}

void TCustomMemo::SetCaretPos(const TPoint& pos) {
  std::string text = Text();
  Integer line = 0, position = 0;
  while (line < pos.Y && position < static_cast<Integer>(text.size())) {
    if (text[static_cast<std::size_t>(position)] == '\n') ++line;
    ++position;
  }
  SetSelStart(position + pos.X);
}

// ---- Items of combo and list boxes ----------------------------------------------------------------------------

QEL_RTTI(TControlStrings) {}

void TControlStrings::CheckIndex(int index) const {
  if (index < 0 || index >= GetCount()) IndexError(index);
}

TControlStrings::Item& TControlStrings::At(int index) {
  CheckIndex(index);
  return items_[static_cast<std::size_t>(index)];
}

const TControlStrings::Item& TControlStrings::At(int index) const {
  CheckIndex(index);
  return items_[static_cast<std::size_t>(index)];
}

// Between the start and the end of an update only the fact of a change is noted, so that many
// changes refill the widget once.
void TControlStrings::Changed() {
  if (updating_) {
    changedWhileUpdating_ = true;
    return;
  }
  if (OnItemsChange) OnItemsChange();
}

// updating_ is already false when Changed is called, so the call gets through to the callback. An
// update that changed nothing reports nothing.
void TControlStrings::SetUpdateState(bool updating) {
  updating_ = updating;
  if (!updating && changedWhileUpdating_) {
    changedWhileUpdating_ = false;
    Changed();
  }
}

std::string TControlStrings::Get(int index) const { return At(index).text; }

void TControlStrings::Clear() {
  // Clearing an empty list is no change and does not refill the widget.
  if (items_.empty()) return;
  items_.clear();
  Changed();
}

void TControlStrings::Delete(int index) {
  CheckIndex(index);
  items_.erase(items_.begin() + index);
  Changed();
}

// Puts the string exactly where told, in a sorted list as well; finding the sorted place is the
// work of AddObject. An index equal to the count appends.
void TControlStrings::Insert(int index, const std::string& s) {
  if (index < 0 || index > GetCount()) IndexError(index);
  items_.insert(items_.begin() + index, Item{s});
  Changed();
}

// Replaces the text only: the item keeps its object, its selection flag and its place.
void TControlStrings::Put(int index, const std::string& s) {
  At(index).text = s;
  Changed();
}

TObject* TControlStrings::GetObject(int index) const { return At(index).object; }

// Objects are not shown by the widget, so nothing is reported.
void TControlStrings::PutObject(int index, TObject* object) { At(index).object = object; }

// In a sorted list the new item goes after those that compare equal: adding "b" to "a", "b", "c"
// answers 2. In an unsorted list it goes to the end.
int TControlStrings::AddObject(const std::string& s, TObject* object) {
  int index = GetCount();
  if (sorted_) {
    auto it = std::upper_bound(items_.begin(), items_.end(), s, [](const std::string& value, const Item& item) {
      return AnsiCompareText(value, item.text) < 0;
    });
    index = static_cast<int>(it - items_.begin());
  }
  items_.insert(items_.begin() + index, Item{s, object});
  Changed();
  return index;
}

void TControlStrings::Exchange(int index1, int index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  // The whole items change places, so the object and the selection flag travel with the text.
  std::swap(items_[static_cast<std::size_t>(index1)], items_[static_cast<std::size_t>(index2)]);
  Changed();
}

// newIndex is the item's place once the move is done: in "a", "b", "c", moving 0 to 2 gives "b",
// "c", "a". Since both indexes are below the full count, the insertion point is still valid after
// the erase.
void TControlStrings::Move(int currentIndex, int newIndex) {
  CheckIndex(currentIndex);
  CheckIndex(newIndex);
  // A copy, because the erase destroys the original.
  Item item = items_[static_cast<std::size_t>(currentIndex)];
  items_.erase(items_.begin() + currentIndex);
  items_.insert(items_.begin() + newIndex, item);
  Changed();
}

// Turning sorting off leaves the items in their present order. Turning it on keeps the order of
// items that compare equal, and objects and selection flags move with their texts.
void TControlStrings::SetSorted(bool sorted) {
  sorted_ = sorted;
  if (!sorted) return;
  std::stable_sort(items_.begin(), items_.end(),
                   [](const Item& a, const Item& b) { return AnsiCompareText(a.text, b.text) < 0; });
  Changed();
}

// ---- TCustomComboBox ----------------------------------------------------------------------------------------------

namespace {

// The combo box tells when its list opens and closes.
class QelComboBox : public QComboBox {
public:
  std::function<void()> onShow;
  std::function<void()> onHide;
  void showPopup() override {
    // Called before the list opens, so a handler that fills the items is in time for what is
    // shown.
    if (onShow) onShow();
    QComboBox::showPopup();
  }
  void hidePopup() override {
    // The list is closed first, so onHide finds it already hidden.
    QComboBox::hidePopup();
    if (onHide) onHide();
  }
};

QComboBox* ComboOf(const TControl* control) { return detail::WidgetOf<QComboBox>(control); }

// These styles have an edit field and take free text; in the others a text can be set only by
// matching an item.
bool IsEditableStyle(TComboBoxStyle style) { return style == csDropDown || style == csSimple; }

}  // namespace

QEL_RTTI(TCustomComboBox) {}

QEL_RTTI(TComboBox) {
  // In a form text that keeps this order the style is known before the text arrives; SetTextValue
  // treats the text by the style.
  c.Property("Style", &TComboBox::Style, &TComboBox::SetStyle).Default(csDropDown);
  published::CommonWinControl(c, true);
  c.Property("CharCase", &TComboBox::CharCase, &TComboBox::SetCharCase).Default(ecNormal);
  published::Color(c, clWindow);
  c.Property("DropDownCount", &TComboBox::DropDownCount, &TComboBox::SetDropDownCount).Default(8);
  published::Font(c);
  c.Property("ItemHeight", &TComboBox::ItemHeight, &TComboBox::SetItemHeight);
  c.Property("ItemIndex", &TComboBox::ItemIndex, &TComboBox::SetItemIndex).Default(-1);
  c.Property("MaxLength", &TComboBox::MaxLength, &TComboBox::SetMaxLength).Default(0);
  c.Property("Sorted", &TComboBox::Sorted, &TComboBox::SetSorted).Default(false);
  published::Text(c);
  c.Property("OnChange", &TComboBox::OnChange, &TComboBox::OnChange);
  c.Property("OnCloseUp", &TComboBox::OnCloseUp, &TComboBox::OnCloseUp);
  c.Property("OnDropDown", &TComboBox::OnDropDown, &TComboBox::OnDropDown);
  c.Property("OnSelect", &TComboBox::OnSelect, &TComboBox::OnSelect);
  // The items come after ItemIndex here, so an index read in this order has no items yet to refer
  // to; SetItemIndex holds it back until Loaded.
  c.Property("Items", &TComboBox::Items, &TComboBox::SetItems);
}

TCustomComboBox::TCustomComboBox(TComponent* owner) : TWinControl(owner), items_(new TControlStrings(this)) {
  // From here on, a change of the items leads to ItemsChanged, which refills the widget.
  items_->OnItemsChange = [this] { ItemsChanged(); };
  SetBounds(0, 0, 145, 21);
  SetTabStop(true);
  SetColor(clWindow);
}

TCustomComboBox::~TCustomComboBox() { delete items_; }

TStrings* TCustomComboBox::Items() const { return items_; }

void TCustomComboBox::SetItems(TStrings* items) { items_->Assign(items); }

// Refilling disturbs the widget's current index and its edit field: Qt may select the first item
// added to an empty box. Both are therefore put back after the loop from the control's own state.
void TCustomComboBox::PushItems() {
  QComboBox* combo = ComboOf(this);
  if (!combo) return;
  detail::PeerUpdate update(this);
  combo->clear();
  for (int i = 0; i < items_->Count(); ++i) combo->addItem(ToQString(items_->Get(i)));
  combo->setCurrentIndex(itemIndex_);
  if (combo->isEditable()) combo->setEditText(ToQString(Text()));
}

// An index past the new end means no choice. Without an edit field the text follows the item now
// at the index; with one, what is in the field stays.
void TCustomComboBox::ItemsChanged() {
  if (itemIndex_ >= items_->Count()) itemIndex_ = -1;
  if (!IsEditableStyle(style_)) TWinControl::SetTextValue(itemIndex_ >= 0 ? items_->Get(itemIndex_) : std::string());
  PushItems();
}

detail::QtPeer* TCustomComboBox::CreatePeer() {
  auto* combo = new QelComboBox;
  auto* peer = new detail::QtPeer(this, combo);
  // By default Qt adds a typed text to its own list on Enter, and the widget would then hold items
  // that items_ does not.
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->onShow = [this] { detail::GuardEvent(this, [this] { DropDown(); }); };
  combo->onHide = [this] { detail::GuardEvent(this, [this] { CloseUp(); }); };
  // activated comes only from the user's choice, and comes even when the same item is picked
  // again.
  QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), combo, [this, peer](int index) {
    if (peer->updating) return;
    detail::GuardEvent(this, [&] { UserPicked(index); });
  });
  return peer;
}

void TCustomComboBox::InitializePeer() {
  TWinControl::InitializePeer();
  QComboBox* combo = ComboOf(this);
  {
    detail::PeerUpdate update(this);
    // This must come before the edit field is set up, as Qt creates the field only for an editable
    // box.
    combo->setEditable(IsEditableStyle(style_));
    combo->setMaxVisibleItems(std::max(1, dropDownCount_));
  }
  if (QLineEdit* edit = combo->lineEdit()) {
    edit->setValidator(new Cp1251Validator(charCase_, edit));
    if (maxLength_ > 0) edit->setMaxLength(maxLength_);
    detail::QtPeer* peer = Peer();
    // Qt's completer would fill in the rest of an item while the user types, and so change the
    // text behind UserTyped.
    combo->setCompleter(nullptr);
    // textEdited reports typing and not texts set by the program, unlike the textChanged used for
    // the one-line edit.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [this, peer](const QString& text) {
      if (peer->updating) return;
      std::string converted;
      if (!TryFromQString(text, converted)) return;
      detail::GuardEvent(this, [&] { UserTyped(converted); });
    });
  }
  PushItems();
}

void TCustomComboBox::UpdatePeerColor() {
  ApplyColors(detail::WidgetOf<QWidget>(this), QPalette::Base, Color(), Font()->Color());
}

// The index and the text are stored before any event, so handlers see the new choice.
void TCustomComboBox::UserPicked(int index) {
  itemIndex_ = index;
  TWinControl::SetTextValue(index >= 0 && index < items_->Count() ? items_->Get(index) : std::string());
  Click();
  // A click handler may free the control, which must not be used after that.
  if (IsLiveObject(this)) Select();
}

void TCustomComboBox::UserTyped(const std::string& text) {
  TWinControl::SetTextValue(text);
  itemIndex_ = items_->IndexOf(text);
  // IndexOf may find an item that is spelt differently, in another case for instance; only an
  // exact match counts as a choice.
  if (itemIndex_ >= 0 && items_->Get(itemIndex_) != text) itemIndex_ = -1;
  Change();
}

void TCustomComboBox::SetItemIndex(Integer index) {
  // While the form is being read the items may not be there yet, so the index cannot be checked;
  // it is kept for Loaded.
  if (ComponentState().Contains(csLoading)) {
    pendingIndex_ = index;
    return;
  }
  // -1 is valid and means no choice; anything else outside the items raises before the control is
  // changed.
  if (index < -1 || index >= items_->Count()) throw EListError(ListIndexText(index));
  itemIndex_ = index;
  TWinControl::SetTextValue(index >= 0 ? items_->Get(index) : std::string());
  if (QComboBox* combo = ComboOf(this)) {
    detail::PeerUpdate update(this);
    combo->setCurrentIndex(index);
    // The field is set explicitly, so that it is emptied along with the text when the index is -1.
    if (combo->isEditable()) combo->setEditText(ToQString(Text()));
  }
}

void TCustomComboBox::Loaded() {
  TWinControl::Loaded();
  // -2 marks that nothing is waiting, since -1 is an index that a form may ask for.
  if (pendingIndex_ != -2) {
    Integer index = pendingIndex_;
    // Cleared before the index is applied, so that an index out of range, which raises, is not
    // left waiting. The base's Loaded has to come first: while csLoading is set, SetItemIndex
    // would only store the index again.
    pendingIndex_ = -2;
    SetItemIndex(index);
  }
}

void TCustomComboBox::SetTextValue(const std::string& text) {
  // Without an edit field the text can only name an item: with "Red" as the sole item, setting
  // "Blue" leaves the text empty and the index -1. The item's own spelling is stored, not the one
  // passed in.
  if (!IsEditableStyle(style_)) {
    int index = items_->IndexOf(text);
    itemIndex_ = index;
    TWinControl::SetTextValue(index >= 0 ? items_->Get(index) : std::string());
    if (QComboBox* combo = ComboOf(this)) {
      detail::PeerUpdate update(this);
      combo->setCurrentIndex(index);
    }
    return;
  }
  TWinControl::SetTextValue(text);
  int index = items_->IndexOf(text);
  // With an edit field any text is kept, and the index is set only when an item has exactly this
  // spelling.
  itemIndex_ = index >= 0 && items_->Get(index) == text ? index : -1;
  if (QComboBox* combo = ComboOf(this)) {
    detail::PeerUpdate update(this);
    combo->setCurrentIndex(itemIndex_);
    // Follows setCurrentIndex, which puts an item's text, or none, into the field.
    combo->setEditText(ToQString(text));
  }
}

LRESULT TCustomComboBox::WantedKeys() const {
  // While the list is open it claims all keys, so that Enter and Escape act on the list and not on
  // the form's buttons.
  return DLGC_WANTARROWS | DLGC_WANTCHARS | (DroppedDown() ? DLGC_WANTALLKEYS : 0);
}

void TCustomComboBox::SetStyle(TComboBoxStyle style) {
  if (style == style_) return;
  style_ = style;
  if (QComboBox* combo = ComboOf(this)) {
    detail::PeerUpdate update(this);
    combo->setEditable(IsEditableStyle(style));
    // Switching the edit field on or off can lose what the box shows, so the items, the index and
    // the text are put in again.
    PushItems();
  }
}

void TCustomComboBox::SetDropDownCount(Integer count) {
  dropDownCount_ = count;
  // The property keeps the value as given, while the widget is told to show at least one item.
  if (QComboBox* combo = ComboOf(this)) combo->setMaxVisibleItems(std::max(1, count));
}

bool TCustomComboBox::DroppedDown() const {
  QComboBox* combo = ComboOf(this);
  return combo && combo->view() && combo->view()->isVisible();
}

void TCustomComboBox::SetDroppedDown(bool value) {
  if (value == DroppedDown()) return;
  // Opening needs a widget, so one is made here if need be; both calls below rely on it.
  HandleNeeded();
  if (value) ComboOf(this)->showPopup();
  else ComboOf(this)->hidePopup();
}

void TCustomComboBox::SetSorted(bool value) {
  sorted_ = value;
  items_->SetSorted(value);
}

void TCustomComboBox::SetMaxLength(Integer length) {
  maxLength_ = std::max(length, 0);
  // 32767 is QLineEdit's own default limit and serves here as no limit. A box without an edit
  // field only stores the length.
  if (QComboBox* combo = ComboOf(this))
    if (QLineEdit* edit = combo->lineEdit()) edit->setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
}

void TCustomComboBox::SetCharCase(TEditCharCase charCase) {
  charCase_ = charCase;
  if (QComboBox* combo = ComboOf(this))
    if (QLineEdit* edit = combo->lineEdit()) edit->setValidator(new Cp1251Validator(charCase, edit));
}

Integer TCustomComboBox::SelStart() const {
  QComboBox* combo = ComboOf(this);
  QLineEdit* edit = combo ? combo->lineEdit() : nullptr;
  if (!edit) return 0;
  // selectionStart is -1 without a selection, so the caret's position stands in for it.
  return edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
}

void TCustomComboBox::SetSelStart(Integer start) {
  QComboBox* combo = ComboOf(this);
  if (QLineEdit* edit = combo ? combo->lineEdit() : nullptr) edit->setCursorPosition(start);
}

Integer TCustomComboBox::SelLength() const {
  QComboBox* combo = ComboOf(this);
  QLineEdit* edit = combo ? combo->lineEdit() : nullptr;
  return edit ? static_cast<Integer>(edit->selectedText().size()) : 0;
}

void TCustomComboBox::SetSelLength(Integer length) {
  QComboBox* combo = ComboOf(this);
  if (QLineEdit* edit = combo ? combo->lineEdit() : nullptr) edit->setSelection(SelStart(), length);
}

std::string TCustomComboBox::SelText() const {
  QComboBox* combo = ComboOf(this);
  QLineEdit* edit = combo ? combo->lineEdit() : nullptr;
  std::string text;
  if (edit) TryFromQString(edit->selectedText(), text);
  return text;
}

// Replaces the selection in the field, or inserts at the caret. The widget's signals are held
// back, so the result is passed to UserTyped by hand, which stores the text, looks for a matching
// item and raises the change.
void TCustomComboBox::SetSelText(const std::string& text) {
  QComboBox* combo = ComboOf(this);
  QLineEdit* edit = combo ? combo->lineEdit() : nullptr;
  if (!edit) return;
  {
    detail::PeerUpdate update(this);
    edit->insert(ToQString(text));
  }
  std::string converted;
  if (TryFromQString(edit->text(), converted)) UserTyped(converted);
}

void TCustomComboBox::SelectAll() {
  QComboBox* combo = ComboOf(this);
  if (QLineEdit* edit = combo ? combo->lineEdit() : nullptr) edit->selectAll();
}

// Clearing the items does not empty the edit field of an editable box, so the text is cleared as
// well.
void TCustomComboBox::Clear() {
  items_->Clear();
  SetText(std::string());
}

void TCustomComboBox::Change() { OnChange(this); }

// OnSelect takes the place of OnChange for a picked item; OnChange runs only when no OnSelect is
// set.
void TCustomComboBox::Select() {
  if (OnSelect) OnSelect(this);
  else Change();
}

void TCustomComboBox::DropDown() { OnDropDown(this); }
void TCustomComboBox::CloseUp() { OnCloseUp(this); }

// ---- TCustomListBox -------------------------------------------------------------------------------------------------

namespace {
QListWidget* ListOf(const TControl* control) { return detail::WidgetOf<QListWidget>(control); }
}  // namespace

QEL_RTTI(TCustomListBox) {}

QEL_RTTI(TListBox) {
  published::CommonWinControl(c, true);
  c.Property("BorderStyle", &TListBox::BorderStyle, &TListBox::SetBorderStyle).Default(TBorderStyle::bsSingle);
  published::Color(c, clWindow);
  c.Property("Columns", &TListBox::Columns, &TListBox::SetColumns).Default(0);
  c.Property("ExtendedSelect", &TListBox::ExtendedSelect, &TListBox::SetExtendedSelect).Default(true);
  published::Font(c);
  c.Property("IntegralHeight", &TListBox::IntegralHeight, &TListBox::SetIntegralHeight).Default(false);
  c.Property("ItemHeight", &TListBox::ItemHeight, &TListBox::SetItemHeight);
  c.Property("ItemIndex", &TListBox::ItemIndex, &TListBox::SetItemIndex).Default(-1);
  c.Property("Items", &TListBox::Items, &TListBox::SetItems);
  c.Property("MultiSelect", &TListBox::MultiSelect, &TListBox::SetMultiSelect).Default(false);
  c.Property("Sorted", &TListBox::Sorted, &TListBox::SetSorted).Default(false);
  c.Property("Style", &TListBox::Style, &TListBox::SetStyle).Default(lbStandard);
  c.Property("OnMeasureItem", &TListBox::OnMeasureItem, &TListBox::OnMeasureItem);
}

TCustomListBox::TCustomListBox(TComponent* owner) : TWinControl(owner), items_(new TControlStrings(this)) {
  items_->OnItemsChange = [this] { ItemsChanged(); };
  SetBounds(0, 0, 121, 97);
  SetTabStop(true);
  SetColor(clWindow);
}

TCustomListBox::~TCustomListBox() { delete items_; }

// The usual height is passed to the handler as its starting value and stands unless the handler
// changes it.
Integer TCustomListBox::MeasureItem(Integer index) {
  Integer height = ItemHeight();
  OnMeasureItem(this, index, height);
  return height;
}

TStrings* TCustomListBox::Items() const { return items_; }

void TCustomListBox::SetItems(TStrings* items) { items_->Assign(items); }

// When the list has become shorter than the index, nothing is chosen any more.
void TCustomListBox::ItemsChanged() {
  if (itemIndex_ >= items_->Count()) itemIndex_ = -1;
  PushItems();
}

// The selection flags are kept in items_, since clear() destroys the widget's items together with
// their state; each new item gets its flag back.
void TCustomListBox::PushItems() {
  QListWidget* list = ListOf(this);
  if (!list) return;
  detail::PeerUpdate update(this);
  list->clear();
  for (int i = 0; i < items_->Count(); ++i) {
    auto* item = new QListWidgetItem(ToQString(items_->Get(i)), list);
    item->setSelected(items_->At(i).selected);
  }
  // In a multi-select list moving the current row must not touch the flags just restored. In a
  // single-select list the current row and the selection are the same thing, and -1 clears both.
  list->setCurrentRow(itemIndex_, multiSelect_ ? QItemSelectionModel::NoUpdate : QItemSelectionModel::ClearAndSelect);
}

// The item index is the selected item (a current item without selection,
// which the toolkit makes when a list gets the focus, is no choice); in a
// multi-select list it is the current one.
detail::QtPeer* TCustomListBox::CreatePeer() {
  auto* list = new QListWidget;
  auto* peer = new detail::QtPeer(this, list);
  peer->Watch(list->viewport());
  QObject::connect(list, &QListWidget::currentRowChanged, list, [this, peer](int row) {
    // Rows matter here only for a multi-select list; in a single-select one the selection handler
    // below decides.
    if (peer->updating || !multiSelect_ || row == itemIndex_) return;
    detail::GuardEvent(this, [&] { UserSelected(row); });
  });
  QObject::connect(list, &QListWidget::itemSelectionChanged, list, [this, peer, list] {
    if (peer->updating) return;
    // All flags are copied before any event is raised, so Selected and SelCount are right inside a
    // click handler.
    for (int i = 0; i < items_->Count() && i < list->count(); ++i) items_->At(i).selected = list->item(i)->isSelected();
    if (multiSelect_) return;
    // In a single-select list the first selected row becomes the index, and -1 when nothing is
    // selected. A click that leaves the same row selected raises no event.
    int row = -1;
    for (int i = 0; i < items_->Count(); ++i)
      if (items_->At(i).selected) {
        row = i;
        break;
      }
    if (row != itemIndex_) detail::GuardEvent(this, [&] { UserSelected(row); });
  });
  return peer;
}

void TCustomListBox::InitializePeer() {
  TWinControl::InitializePeer();
  QListWidget* list = ListOf(this);
  // ExtendedSelect chooses between selecting with Shift and Ctrl and toggling each item by a plain
  // click; it has no effect on a single-select list.
  list->setSelectionMode(multiSelect_ ? (extendedSelect_ ? QAbstractItemView::ExtendedSelection
                                                         : QAbstractItemView::MultiSelection)
                                      : QAbstractItemView::SingleSelection);
  list->setFrameShape(borderStyle_ == TBorderStyle::bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
  // Comes after the selection mode, which decides how many of the restored flags the widget
  // accepts.
  PushItems();
}

void TCustomListBox::UpdatePeerColor() {
  ApplyColors(detail::WidgetOf<QWidget>(this), QPalette::Base, Color(), Font()->Color());
}

// In a multi-select list the selection handler keeps the flags, so only the index is stored; in a
// single-select one the flags are made to match the index.
void TCustomListBox::UserSelected(int index) {
  itemIndex_ = index;
  if (!multiSelect_)
    for (int i = 0; i < items_->Count(); ++i) items_->At(i).selected = i == index;
  Click();
}

// Works as in the combo box: the index waits while loading, -1 means none, and other values
// outside the items raise. No click is reported, as the choice is the program's own.
void TCustomListBox::SetItemIndex(Integer index) {
  if (ComponentState().Contains(csLoading)) {
    pendingIndex_ = index;
    return;
  }
  if (index < -1 || index >= items_->Count()) throw EListError(ListIndexText(index));
  itemIndex_ = index;
  // Keeps exactly one flag set, or none for -1, so that the flags and the index agree without a
  // widget too.
  if (!multiSelect_)
    for (int i = 0; i < items_->Count(); ++i) items_->At(i).selected = i == index;
  if (QListWidget* list = ListOf(this)) {
    detail::PeerUpdate update(this);
    list->setCurrentRow(index, multiSelect_ ? QItemSelectionModel::NoUpdate : QItemSelectionModel::ClearAndSelect);
  }
}

void TCustomListBox::Loaded() {
  TWinControl::Loaded();
  // As in the combo box, -2 stands for no index waiting, and the base's Loaded must have ended the
  // loading state first.
  if (pendingIndex_ != -2) {
    Integer index = pendingIndex_;
    pendingIndex_ = -2;
    SetItemIndex(index);
  }
}

Integer TCustomListBox::TopIndex() const {
  QListWidget* list = ListOf(this);
  if (!list) return topIndex_;
  // The item under a point just inside the viewport's corner is the top one; an empty list has
  // none there and answers 0.
  QModelIndex index = list->indexAt(QPoint(1, 1));
  return index.isValid() ? index.row() : 0;
}

// The value is stored even without a widget. A row past the end has no item, and then the widget
// does not scroll.
void TCustomListBox::SetTopIndex(Integer index) {
  topIndex_ = std::max(index, 0);
  if (QListWidget* list = ListOf(this))
    if (QListWidgetItem* item = list->item(topIndex_)) list->scrollToItem(item, QAbstractItemView::PositionAtTop);
}

void TCustomListBox::SetMultiSelect(bool value) {
  multiSelect_ = value;
  // The selection mode is set and the items are filled in again from the stored flags by running
  // the whole setup once more.
  if (Peer()) InitializePeer();
}

void TCustomListBox::SetExtendedSelect(bool value) {
  extendedSelect_ = value;
  if (Peer()) InitializePeer();
}

bool TCustomListBox::Selected(int index) const { return items_->At(index).selected; }

void TCustomListBox::SetSelected(int index, bool selected) {
  // In a single-select list, selecting an item is choosing it: SetItemIndex clears the other flags
  // and sets the index.
  if (!multiSelect_ && selected) {
    SetItemIndex(index);
    return;
  }
  items_->At(index).selected = selected;
  if (QListWidget* list = ListOf(this)) {
    // Without this the widget's signal would report the program's change as a click of the user.
    detail::PeerUpdate update(this);
    list->item(index)->setSelected(selected);
  }
}

int TCustomListBox::SelCount() const {
  // -1 tells callers that the count has no meaning in a single-select list.
  if (!multiSelect_) return -1;
  int count = 0;
  for (int i = 0; i < items_->Count(); ++i) count += items_->At(i).selected ? 1 : 0;
  return count;
}

void TCustomListBox::SetSorted(bool value) {
  sorted_ = value;
  items_->SetSorted(value);
}

Integer TCustomListBox::ItemHeight() const {
  // An itemHeight_ that is not above 0 means that the height follows the font, with two pixels to
  // spare.
  if (itemHeight_ > 0) return itemHeight_;
  QFontMetrics metrics(ToQFont(*Font()));
  return metrics.height() + 2;
}

void TCustomListBox::SetBorderStyle(TBorderStyle style) {
  borderStyle_ = style;
  if (QListWidget* list = ListOf(this))
    list->setFrameShape(style == TBorderStyle::bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TCustomListBox::Clear() { items_->Clear(); }

void TCustomListBox::ClearSelection() {
  for (int i = 0; i < items_->Count(); ++i) items_->At(i).selected = false;
  // In a multi-select list the index is only the current row, so it stays when the selection goes.
  if (!multiSelect_) itemIndex_ = -1;
  PushItems();
}

void TCustomListBox::SelectAll() {
  if (!multiSelect_) return;
  for (int i = 0; i < items_->Count(); ++i) items_->At(i).selected = true;
  PushItems();
}

// The position is relative to the control. Where there is no item, the answer is -1 if existing is
// asked for and otherwise the item count, the place after the last.
Integer TCustomListBox::ItemAtPos(const TPoint& pos, bool existing) const {
  if (QListWidget* list = ListOf(this)) {
    // indexAt expects the viewport's coordinates, which are shifted by the frame.
    QPoint p = list->viewport()->mapFrom(list, QPoint(pos.X, pos.Y));
    QModelIndex index = list->indexAt(p);
    if (index.isValid()) return index.row();
    return existing ? -1 : items_->Count();
  }
  // Without a widget the row is worked out: with items 15 high and topIndex_ 2, Y = 40 gives 40 /
  // 15 + 2 = 4. The floor of 1 prevents a division by zero.
  Integer row = pos.Y / std::max<Integer>(1, ItemHeight()) + topIndex_;
  if (row >= 0 && row < items_->Count()) return row;
  return existing ? -1 : items_->Count();
}

TRect TCustomListBox::ItemRect(Integer index) const {
  if (QListWidget* list = ListOf(this)) {
    if (QListWidgetItem* item = list->item(index)) {
      QRect r = list->visualItemRect(item);
      // Qt gives the rectangle in the viewport's coordinates; this moves it into the control's,
      // the reverse of ItemAtPos.
      r.moveTopLeft(list->viewport()->mapTo(list, r.topLeft()));
      return FromQRect(r);
    }
    return TRect{};
  }
  // The same estimate as in ItemAtPos; a row above topIndex_ gets a negative top.
  Integer height = ItemHeight();
  return Bounds(0, (index - topIndex_) * height, Width(), height);
}

// ---- Buttons ------------------------------------------------------------------------------------------------------------

QEL_RTTI(TButtonControl) {}

TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner) {}

QEL_RTTI(TButton) {
  published::CommonWinControl(c, true);
  c.Property("Cancel", &TButton::Cancel, &TButton::SetCancel).Default(false);
  published::Caption(c);
  c.Property("Default", &TButton::Default, &TButton::SetDefault).Default(false);
  published::Font(c);
  c.Property("ModalResult", &TButton::ModalResult, &TButton::SetModalResult).Type(ModalResultTypeInfo()).Default(0);
}

QEL_MESSAGES(TButton) { m.Handle<&TButton::CMDialogKey>(CM_DIALOGKEY); }

TButton::TButton(TComponent* owner) : TButtonControl(owner) {
  SetBounds(0, 0, 75, 25);
  SetTabStop(true);
}

detail::QtPeer* TButton::CreatePeer() {
  auto* button = new QPushButton;
  auto* peer = new detail::QtPeer(this, button);
  // Otherwise Qt may make a push button in a dialog the default one as it gets the focus. Which
  // button Enter presses is decided by CMDialogKey.
  button->setAutoDefault(false);
  QObject::connect(button, &QPushButton::clicked, button, [this, peer] {
    if (peer->updating) return;
    detail::GuardEvent(this, [this] { Click(); });
  });
  return peer;
}

void TButton::InitializePeer() {
  TButtonControl::InitializePeer();
  auto* button = detail::WidgetOf<QPushButton>(this);
  button->setText(ToQString(Caption()));
  button->setDefault(default_);
}

// The caption is stored first and then shown; without a widget InitializePeer shows it later.
void TButton::SetTextValue(const std::string& text) {
  TButtonControl::SetTextValue(text);
  if (auto* button = detail::WidgetOf<QPushButton>(this)) button->setText(ToQString(text));
}

void TButton::SetDefault(bool value) {
  default_ = value;
  if (auto* button = detail::WidgetOf<QPushButton>(this)) button->setDefault(value);
}

// A button claims no keys, which leaves Enter, Escape and the arrows to the form.
LRESULT TButton::WantedKeys() const { return 0; }

void TButton::Click() {
  // The form gets its result before the click handler runs, so the handler can still change it.
  // Nothing of the button is used after the inherited Click, which may free it.
  if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(modalResult_);
  TButtonControl::Click();
}

// Enter clicks the default button, or the focused button; Escape the cancel
// button.
void TButton::CMDialogKey(TMessage& message) {
  TShiftState shift = KeyDataToShiftState(message.LParam);
  // A key with Shift, Ctrl or Alt, or a button that cannot be used, leaves the message unanswered
  // for others.
  if (!shift.Empty() || !CanFocus() || !Visible()) return;
  bool active = default_;
  if (TCustomForm* form = GetParentForm(this))
    if (auto* focused = dynamic_cast<TButton*>(form->ActiveControl())) active = focused == this;
  if ((message.WParam == VK_RETURN && active) || (message.WParam == VK_ESCAPE && cancel_)) {
    Click();
    // Marks the key as used.
    message.Result = 1;
  }
}

// ---- TCustomCheckBox ------------------------------------------------------------------------------------------------------

QEL_RTTI(TCustomCheckBox) {}

QEL_RTTI(TCheckBox) {
  published::CommonWinControl(c, true);
  c.Property("Alignment", &TCheckBox::Alignment, &TCheckBox::SetAlignment).Default(taRightJustify);
  c.Property("AllowGrayed", &TCheckBox::AllowGrayed, &TCheckBox::SetAllowGrayed).Default(false);
  published::AutoSize(c);
  published::Caption(c);
  c.Property("Checked", &TCheckBox::Checked, &TCheckBox::SetChecked).Default(false);
  published::Color(c, clBtnFace, true);
  published::Font(c);
  c.Property("State", &TCheckBox::State, &TCheckBox::SetState).Default(cbUnchecked);
}

TCustomCheckBox::TCustomCheckBox(TComponent* owner) : TButtonControl(owner) {
  SetBounds(0, 0, 97, 17);
  SetTabStop(true);
}

namespace {

// The whole control takes clicks, as the library's check boxes and radio
// buttons do (the toolkit's take them on the box and the text only).
class QelCheckBox : public QCheckBox {
protected:
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

class QelRadioButton : public QRadioButton {
protected:
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// Alignment names the side of the caption; the toolkit puts the box on the
// side its layout direction starts from.
Qt::LayoutDirection CaptionSide(TAlignment alignment) {
  // A caption on the left needs the box on the right, which is where Qt draws it when the layout
  // runs from right to left.
  return alignment == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight;
}
}  // namespace

detail::QtPeer* TCustomCheckBox::CreatePeer() {
  auto* box = new QelCheckBox;
  auto* peer = new detail::QtPeer(this, box);
  // clicked comes from the user and not from setCheckState. By then Qt has moved the widget to its
  // own next state, and Toggle works from state_ instead.
  QObject::connect(box, &QCheckBox::clicked, box, [this, peer] {
    if (peer->updating) return;
    detail::GuardEvent(this, [this] { Toggle(); });
  });
  return peer;
}

void TCustomCheckBox::InitializePeer() {
  TButtonControl::InitializePeer();
  detail::PeerUpdate update(this);
  auto* box = detail::WidgetOf<QCheckBox>(this);
  box->setText(ToQString(Caption()));
  // A grayed box needs the widget's third state even when the user may not choose it, and it must
  // be on before the state is set.
  box->setTristate(allowGrayed_ || state_ == cbGrayed);
  box->setCheckState(CheckStateToQt(state_));
  box->setLayoutDirection(CaptionSide(alignment_));
}

void TCustomCheckBox::SetTextValue(const std::string& text) {
  TButtonControl::SetTextValue(text);
  if (auto* box = detail::WidgetOf<QCheckBox>(this)) box->setText(ToQString(text));
}

// The box, the gap and the whole caption in the control's font, as the
// style draws them.
void TCustomCheckBox::AdjustSize() {
  if (!AutoSize() || ComponentState().Contains(csLoading)) return;
  // The size is asked of Qt's style, which exists only with the application object.
  EnsureQtApplication();
  const QFontMetrics metrics(ToQFont(*Font()));
  QStyle* style = QApplication::style();
  // The size of the caption alone, with the "&" left out; sizeFromContents below adds the box and
  // the gap.
  const QSize text = style->itemTextRect(metrics, QRect(), Qt::TextShowMnemonic, false, ToQString(Caption())).size();
  QStyleOptionButton option;
  option.fontMetrics = metrics;
  option.text = ToQString(Caption());
  const QSize needed = style->sizeFromContents(QStyle::CT_CheckBox, &option, text, nullptr);
  // The height is at least that of the font's line, so that the text is not cut where the style
  // asks for less.
  SetBounds(Left(), Top(), needed.width(), std::max(needed.height(), metrics.height()));
}

void TCustomCheckBox::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  if (auto* box = detail::WidgetOf<QCheckBox>(this))
    box->setLayoutDirection(CaptionSide(alignment_));
}

void TCustomCheckBox::SetAllowGrayed(bool value) {
  allowGrayed_ = value;
  if (auto* box = detail::WidgetOf<QCheckBox>(this)) {
    detail::PeerUpdate update(this);
    // Turning the property off while the box is grayed leaves the third state on, so that the
    // widget can go on showing it.
    box->setTristate(value || state_ == cbGrayed);
  }
}

void TCustomCheckBox::SetState(TCheckBoxState state) {
  // Setting the present state again raises no click.
  if (state == state_) return;
  state_ = state;
  if (auto* box = detail::WidgetOf<QCheckBox>(this)) {
    detail::PeerUpdate update(this);
    box->setTristate(allowGrayed_ || state == cbGrayed);
    box->setCheckState(CheckStateToQt(state));
  }
  // A change by the program reports a click just as one by the user does, since Toggle comes
  // through here too; reading a form does not.
  if (!ComponentState().Contains(csLoading)) Click();
}

// Unchecked goes to grayed if that is allowed and otherwise to checked, grayed goes to checked,
// and checked to unchecked.
void TCustomCheckBox::Toggle() {
  switch (state_) {
    case cbUnchecked: SetState(allowGrayed_ ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    default: SetState(cbChecked); break;
  }
  // The widget changed itself on the click; it shows our state again.
  if (IsLiveObject(this))
    if (auto* box = detail::WidgetOf<QCheckBox>(this)) {
      detail::PeerUpdate update(this);
      box->setCheckState(CheckStateToQt(state_));
    }
}

// ---- TRadioButton ---------------------------------------------------------------------------------------------------------

QEL_RTTI(TRadioButton) {
  published::CommonWinControl(c, false);
  c.Property("Alignment", &TRadioButton::Alignment, &TRadioButton::SetAlignment).Default(taRightJustify);
  published::Caption(c);
  c.Property("Checked", &TRadioButton::Checked, &TRadioButton::SetChecked).Default(false);
  published::Color(c, clBtnFace, true);
  published::Font(c);
}

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) { SetBounds(0, 0, 113, 17); }

detail::QtPeer* TRadioButton::CreatePeer() {
  auto* button = new QelRadioButton;
  auto* peer = new detail::QtPeer(this, button);
  // Qt would exclude sibling buttons by itself, without the controls being told; SetChecked does
  // this among the parent's controls instead.
  button->setAutoExclusive(false);
  QObject::connect(button, &QRadioButton::clicked, button, [this, peer] {
    if (peer->updating) return;
    detail::GuardEvent(this, [this] { ButtonClicked(); });
  });
  return peer;
}

// A radio button cannot be switched off by clicking it. The widget, no longer exclusive, has
// unchecked itself on such a click, so the mark is put back and no click is reported.
void TRadioButton::ButtonClicked() {
  if (!checked_) {
    SetChecked(true);
  } else if (auto* button = detail::WidgetOf<QRadioButton>(this)) {
    detail::PeerUpdate update(this);
    button->setChecked(true);
  }
}

void TRadioButton::InitializePeer() {
  TButtonControl::InitializePeer();
  // Held so that setting up the widget is not taken for the user's doing.
  detail::PeerUpdate update(this);
  auto* button = detail::WidgetOf<QRadioButton>(this);
  button->setText(ToQString(Caption()));
  button->setChecked(checked_);
  button->setLayoutDirection(CaptionSide(alignment_));
}

void TRadioButton::SetTextValue(const std::string& text) {
  TButtonControl::SetTextValue(text);
  if (auto* button = detail::WidgetOf<QRadioButton>(this)) button->setText(ToQString(text));
}

void TRadioButton::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  if (auto* button = detail::WidgetOf<QRadioButton>(this))
    button->setLayoutDirection(CaptionSide(alignment_));
}

void TRadioButton::SetChecked(bool checked) {
  // An unchanged state does nothing, so checking the button that is already checked raises no
  // second click.
  if (checked == checked_) return;
  checked_ = checked;
  // Of radio buttons that exclude each other, Tab reaches the checked one.
  SetTabStop(checked);
  if (auto* button = detail::WidgetOf<QRadioButton>(this)) {
    detail::PeerUpdate update(this);
    button->setChecked(checked);
  }
  // Unchecking ends here, without a click and without touching the siblings. This also stops the
  // calls made below for the other buttons from going any deeper.
  if (!checked) return;
  if (TWinControl* parent = Parent())
    for (int i = 0; i < parent->ControlCount(); ++i)
      if (auto* other = dynamic_cast<TRadioButton*>(parent->Controls(i)); other && other != this)
        other->SetChecked(false);
  // Comes last, so a handler finds the siblings already unchecked and may free the button.
  if (!ComponentState().Contains(csLoading)) Click();
}

// ---- TScrollBar --------------------------------------------------------------------------------------------------------------

QEL_RTTI(TScrollBar) {
  published::CommonWinControl(c, true);
  c.Property("Kind", &TScrollBar::Kind, &TScrollBar::SetKind).Default(sbHorizontal);
  c.Property("LargeChange", &TScrollBar::LargeChange, &TScrollBar::SetLargeChange).Default(1);
  c.Property("Max", &TScrollBar::Max, &TScrollBar::SetMax).Default(100);
  c.Property("Min", &TScrollBar::Min, &TScrollBar::SetMin).Default(0);
  c.Property("PageSize", &TScrollBar::PageSize, &TScrollBar::SetPageSize).Default(0);
  c.Property("Position", &TScrollBar::Position, &TScrollBar::SetPosition).Default(0);
  c.Property("SmallChange", &TScrollBar::SmallChange, &TScrollBar::SetSmallChange).Default(1);
  c.Property("OnChange", &TScrollBar::OnChange, &TScrollBar::OnChange);
  c.Property("OnScroll", &TScrollBar::OnScroll, &TScrollBar::OnScroll);
}

TScrollBar::TScrollBar(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 121, 16);
  SetTabStop(true);
}

namespace {
// Every other action, dragging the slider among them, counts as tracking.
TScrollCode ScrollCodeOf(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: return scLineDown;
    case QAbstractSlider::SliderSingleStepSub: return scLineUp;
    case QAbstractSlider::SliderPageStepAdd: return scPageDown;
    case QAbstractSlider::SliderPageStepSub: return scPageUp;
    case QAbstractSlider::SliderToMinimum: return scTop;
    case QAbstractSlider::SliderToMaximum: return scBottom;
    default: return scTrack;
  }
}
}  // namespace

detail::QtPeer* TScrollBar::CreatePeer() {
  auto* bar = new QScrollBar;
  auto* peer = new detail::QtPeer(this, bar);
  // Qt sends actionTriggered once the slider has its new position but before the value follows,
  // which leaves room to correct it.
  QObject::connect(bar, &QScrollBar::actionTriggered, bar, [this, peer, bar](int action) {
    if (peer->updating || action == QAbstractSlider::SliderNoAction) return;
    detail::GuardEvent(this, [&] {
      Integer position = bar->sliderPosition();
      // The OnScroll handler may change the position before it is applied.
      Scroll(ScrollCodeOf(action), position);
      SetParams(position, min_, max_);
      detail::PeerUpdate update(this);
      // SetParams has clamped the position, and a handler may have changed it, so the slider is
      // moved to what was accepted.
      bar->setSliderPosition(position_);
    });
  });
  QObject::connect(bar, &QScrollBar::sliderReleased, bar, [this, peer] {
    if (peer->updating) return;
    detail::GuardEvent(this, [this] {
      // A copy: what the handler of the end of a drag makes of the position is not applied.
      Integer position = position_;
      Scroll(scEndScroll, position);
    });
  });
  return peer;
}

void TScrollBar::InitializePeer() {
  TWinControl::InitializePeer();
  auto* bar = detail::WidgetOf<QScrollBar>(this);
  bar->setOrientation(kind_ == sbHorizontal ? Qt::Horizontal : Qt::Vertical);
  PushRange();
}

// Sends the range, the steps and the position together, because the end of Qt's range depends on
// the page size. Without a widget it does nothing, and InitializePeer calls it later.
void TScrollBar::PushRange() {
  auto* bar = detail::WidgetOf<QScrollBar>(this);
  if (!bar) return;
  detail::PeerUpdate update(this);
  // The page takes up room at the end of the range: with 0 to 100 and a page of 10 the last
  // position is 91, while a page of 0 or 1 allows 100. The end is kept from falling below min_.
  bar->setRange(min_, std::max(min_, max_ - std::max(pageSize_ - 1, 0)));
  // Qt has one number for both the length of the slider and the step of a page, so the larger of
  // the two properties is used.
  bar->setPageStep(std::max<Integer>(pageSize_, largeChange_));
  bar->setSingleStep(smallChange_);
  bar->setValue(position_);
}

void TScrollBar::SetKind(TScrollBarKind kind) {
  if (kind == kind_) return;
  kind_ = kind;
  // Turning the bar swaps its width and height, so 121 by 16 becomes 16 by 121. Bounds read from a
  // form are left as they are.
  if (!ComponentState().Contains(csLoading)) SetBounds(Left(), Top(), Height(), Width());
  if (auto* bar = detail::WidgetOf<QScrollBar>(this))
    bar->setOrientation(kind_ == sbHorizontal ? Qt::Horizontal : Qt::Vertical);
}

// The setter for position and range together. A range in the wrong order raises before anything is
// stored, but is let through while loading, when the two limits arrive one at a time.
void TScrollBar::SetParams(Integer position, Integer min, Integer max) {
  if (max < min && !ComponentState().Contains(csLoading))
    throw EInvalidOperation("Scroll bar property out of range");
  min_ = min;
  max_ = max;
  // std::clamp needs an upper limit not below the lower one, hence the inner max for a range still
  // out of order. Position 80 with a new maximum of 50 becomes 50.
  position = std::clamp(position, min, std::max(min, max));
  bool changed = position != position_;
  position_ = position;
  PushRange();
  // OnChange runs only when the position itself has moved; a new range that leaves it in place is
  // silent.
  if (changed && !ComponentState().Contains(csLoading)) Change();
}

void TScrollBar::SetPageSize(Integer value) {
  pageSize_ = std::max(value, 0);
  PushRange();
}

void TScrollBar::SetSmallChange(Word value) {
  smallChange_ = value;
  PushRange();
}

void TScrollBar::SetLargeChange(Word value) {
  largeChange_ = value;
  PushRange();
}

void TScrollBar::Change() { OnChange(this); }

void TScrollBar::Scroll(TScrollCode code, Integer& position) { OnScroll(this, code, position); }

// ---- TCustomGroupBox ------------------------------------------------------------------------------------------------------

QEL_RTTI(TCustomGroupBox) {}

QEL_RTTI(TGroupBox) {
  published::CommonWinControl(c, false);
  published::Caption(c);
  published::Color(c, clBtnFace, true);
  published::Font(c);
  published::Resize(c);
}

TCustomGroupBox::TCustomGroupBox(TComponent* owner) : TCustomControl(owner) {
  SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls, csOpaque});
  SetBounds(0, 0, 185, 105);
}

// Child controls start below the caption's line and two pixels inside each edge, clear of the two
// lines of the frame.
void TCustomGroupBox::AdjustClientRect(TRect& rect) {
  TCustomControl::AdjustClientRect(rect);
  rect.Top += Canvas()->TextHeight("0");
  InflateRect(rect, -2, -2);
}

void TCustomGroupBox::Paint() {
  TCanvas* canvas = Canvas();
  canvas->Font()->Assign(Font());
  Integer textHeight = canvas->TextHeight("0");
  // The frame's top runs through the middle of the caption's height, so the caption sits on the
  // line.
  TRect frame = Rect(0, textHeight / 2, Width(), Height());
  canvas->Brush()->SetStyle(bsClear);
  canvas->Pen()->SetColor(clBtnShadow);
  // Two rectangles, the light one shifted by a pixel right and down from the dark one, make the
  // frame look engraved.
  canvas->Rectangle(frame.Left, frame.Top, frame.Right - 1, frame.Bottom - 1);
  canvas->Pen()->SetColor(clBtnHighlight);
  canvas->Rectangle(frame.Left + 1, frame.Top + 1, frame.Right, frame.Bottom);
  std::string caption = Caption();
  // Without a visible caption the top line of the frame stays unbroken.
  if (caption.empty() || caption == "&") return;
  TTextStyle style;
  style.ShowPrefix = true;
  style.SingleLine = true;
  // The caption's background is filled with the control's colour, which wipes out the frame's line
  // behind it.
  style.Opaque = true;
  canvas->Brush()->SetColor(Color());
  canvas->Brush()->SetStyle(bsSolid);
  // Measured without the "&", which is not drawn.
  Integer width = canvas->TextWidth(StripHotkey(caption));
  // The filled part is two pixels wider than the text on each side: a caption 40 wide is drawn
  // from 10 to 50 on a ground from 8 to 52.
  canvas->TextRect(Bounds(8, 0, width + 4, textHeight), 10, 0, caption, style);
}

}  // namespace qel
