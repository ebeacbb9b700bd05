/*
 * Implements the masked line edits on top of QLineEdit's own input mask. A mask in the library's
 * notation is split into body, literal flag and blank, and the body is translated character by
 * character into the toolkit's notation. The edit stores only the library mask: the toolkit mask
 * is derived when the mask is set or the peer is created, the literal flag when the text is read.
 * Validation is left to the toolkit.
 */
#include "platform/ui/mask.h"

#include <QLineEdit>

#include "platform/rtl/formatsettings.h"
#include "platform/ui/published_p.h"
#include "platform/ui/qtpeer_p.h"

namespace qel {

namespace {

// The mask's fields: the mask itself, the literal-saving flag, the blank.
struct MaskParts {
  std::string body;
  bool saveLiterals = true;
  char blank = '_';
};

// Cuts "!99/99/0000;1;_" at positions 11 and 13 into the body "!99/99/0000", the flag "1" and the
// blank "_". With a single separator, as in "000;0", the field after it is the flag and the blank
// stays "_"; with none the whole mask is the body and both defaults hold.
MaskParts SplitMask(const std::string& mask) {
  MaskParts parts;
  parts.body = mask;
  // The separators are the last two unescaped ";" of the mask.
  std::size_t last = mask.rfind(';');
  if (last == std::string::npos || (last > 0 && mask[last - 1] == '\\')) return parts;
  std::size_t first = last > 0 ? mask.rfind(';', last - 1) : std::string::npos;
  if (first != std::string::npos && !(first > 0 && mask[first - 1] == '\\')) {
    parts.body = mask.substr(0, first);
    // Only the exact field "0" turns literal saving off; an empty field or another character
    // leaves it on.
    parts.saveLiterals = mask.substr(first + 1, last - first - 1) != "0";
    if (last + 1 < mask.size()) parts.blank = mask[last + 1];
  } else {
    parts.body = mask.substr(0, last);
    parts.saveLiterals = mask.substr(last + 1) != "0";
  }
  return parts;
}

}  // namespace

// The library's letters and digits map to the toolkit's; its letter classes
// become "any character" so that Cyrillic letters can be typed.
std::string MaskToInputMask(const std::string& mask, char dateSeparator, char timeSeparator) {
  const MaskParts parts = SplitMask(mask);
  const std::string& body = parts.body;
  std::string result;
  bool literalNext = false;
  for (std::size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (literalNext) {
      result += '\\';
      result += c;
      literalNext = false;
      continue;
    }
    switch (c) {
      case '\\': literalNext = true; break;
      case '!': break;  // leading blanks are trimmed: the toolkit has no such mode
      // The pair "><" ends case conversion and becomes the toolkit's single "!"; the extra ++i
      // consumes the "<" so that it is not translated again as lower case.
      case '>': result += (i + 1 < body.size() && body[i + 1] == '<') ? (++i, '!') : '>'; break;
      case '<': result += '<'; break;
      // The two notations use these digits the other way round: the toolkit's 9 is a required
      // digit, its 0 an optional one. With "." as the date separator "!99/99/0000" becomes
      // 00\.00\.9999.
      case '0': result += '9'; break;
      case '9': result += '0'; break;
      case '#': result += '#'; break;
      case 'L': case 'A': case 'C': result += 'X'; break;
      case 'l': case 'a': case 'c': result += 'x'; break;
      case '/': result += '\\'; result += dateSeparator; break;
      case ':': result += '\\'; result += timeSeparator; break;
      default:
        // Characters the toolkit reads as mask characters are escaped.
        if (std::string("AaNnXx90Dd#HhBb><!;\\[]{}").find(c) != std::string::npos) result += '\\';
        result += c;
        break;
    }
  }
  result += ';';
  result += parts.blank;
  return result;
}

QEL_RTTI(TCustomMaskEdit) {}

QEL_RTTI(TMaskEdit) {
  published::CommonWinControl(c, true);
  c.Property("AutoSelect", &TMaskEdit::AutoSelect, &TMaskEdit::SetAutoSelect).Default(true);
  published::AutoSize(c, true);
  c.Property("BorderStyle", &TMaskEdit::BorderStyle, &TMaskEdit::SetBorderStyle).Default(TBorderStyle::bsSingle);
  c.Property("CharCase", &TMaskEdit::CharCase, &TMaskEdit::SetCharCase).Default(ecNormal);
  published::Color(c, clWindow);
  c.Property("EditMask", &TMaskEdit::EditMask, &TMaskEdit::SetEditMask);
  published::Font(c);
  c.Property("MaxLength", &TMaskEdit::MaxLength, &TMaskEdit::SetMaxLength).Default(0);
  c.Property("PasswordChar", &TMaskEdit::PasswordChar, &TMaskEdit::SetPasswordChar).Default(0);
  c.Property("ReadOnly", &TMaskEdit::ReadOnly, &TMaskEdit::SetReadOnly).Default(false);
  published::Text(c);
  c.Property("OnChange", &TMaskEdit::OnChange, &TMaskEdit::OnChange);
}

TCustomMaskEdit::TCustomMaskEdit(TComponent* owner) : TCustomEdit(owner) {}

bool TCustomMaskEdit::SavesLiterals() const { return SplitMask(editMask_).saveLiterals; }

void TCustomMaskEdit::SetEditMask(const std::string& mask) {
  editMask_ = mask;
  if (auto* edit = detail::WidgetOf<QLineEdit>(this)) {
    detail::PeerUpdate update(this);
    const TFormatSettings& settings = DefaultFormatSettings();
    edit->setInputMask(mask.empty() ? QString()
                                    : ToQString(MaskToInputMask(mask, settings.DateSeparator, settings.TimeSeparator)));
    // A new mask can reformat what the widget holds, so its text is read back and handed to
    // TCustomEdit; a text that fails to convert is not passed on.
    std::string text;
    if (TryFromQString(edit->text(), text)) TCustomEdit::TextEdited(text);
  }
}

void TCustomMaskEdit::InitializePeer() {
  TCustomEdit::InitializePeer();
  // Relies on SetEditMask having no early return for an equal mask: the stored mask is passed in
  // again just to bring it to the new widget.
  if (!editMask_.empty()) SetEditMask(editMask_);
}

std::string TCustomMaskEdit::EditText() const {
  if (auto* edit = detail::WidgetOf<QLineEdit>(this)) {
    std::string text;
    if (TryFromQString(edit->displayText(), text)) return text;
  }
  return TCustomEdit::GetText();
}

void TCustomMaskEdit::SetEditText(const std::string& text) { SetText(text); }

// Without the literals when the mask says so: the positions the user fills.
std::string TCustomMaskEdit::GetText() const {
  std::string text = TCustomEdit::GetText();
  if (editMask_.empty() || SavesLiterals() || !Peer()) return text;
  auto* edit = detail::WidgetOf<QLineEdit>(this);
  QString mask = edit->inputMask();
  std::string result;
  QString shown = edit->text();
  int position = 0;
  // The toolkit mask and the text are walked side by side: case marks take no position in the
  // text, a literal takes one and is dropped. The mask 00\.00\.9999 and the text "01.02.2024" give
  // "01022024".
  for (int i = 0; i < mask.size() && mask[i] != u';' && position < shown.size(); ++i) {
    QChar m = mask[i];
    if (m == u'\\') {
      ++i;
      ++position;
      continue;
    }
    if (m == u'<' || m == u'>' || m == u'!') continue;
    if (QString("AaNnXx90Dd#HhBb").contains(m)) {
      std::string c;
      if (TryFromQString(shown.mid(position, 1), c)) result += c;
    }
    ++position;
  }
  return result;
}

void TCustomMaskEdit::ValidateEdit() {
  if (editMask_.empty()) return;
  if (auto* edit = detail::WidgetOf<QLineEdit>(this)) {
    if (!edit->hasAcceptableInput())
      throw EDBEditError("Invalid input value.  Use escape key to abandon changes");
  }
}

namespace {
// Form text names the class.
[[maybe_unused]] const bool maskClassRegistered = (RegisterClass(TMaskEdit::StaticClass()), true);
}  // namespace

}  // namespace qel
