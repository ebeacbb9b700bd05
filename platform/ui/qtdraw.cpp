/*
 * Translates values between the program and Qt: strings, colours, fonts, cursors and rectangles.
 * Every text entering the program passes through FromQString, which converts the whole text or
 * throws. TryFromQString turns that throw into false, and the forgiving variants try it first,
 * going character by character only when it fails. Collecting the characters a paste loses is
 * separate from telling the user about them, so a caller can put the text in between the two
 * steps. The functions keep no state of their own; system colours and fonts need a QApplication
 * and have it created when there is none.
 */
#include "platform/ui/qtdraw_p.h"

#include <QApplication>
#include <QPalette>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/rtl/codepages.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/forms.h"

namespace qel {

// ---- Texts --------------------------------------------------------------------------------------

QString ToQString(const std::string& text) {
  // The length is passed along, so a zero character inside the text does not cut it short; the
  // QString takes its own copy, so the temporary may go.
  std::u16string wide = Cp1251ToUtf16(text);
  return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

std::string FromQString(const QString& text) {
  std::u16string wide(reinterpret_cast<const char16_t*>(text.utf16()),
                      static_cast<std::size_t>(text.size()));
  return Utf16ToCp1251(wide);
}

bool TryFromQString(const QString& text, std::string& result) {
  try {
    // Assigned only once the conversion has succeeded, so on false the caller's string keeps its
    // former content.
    result = FromQString(text);
    return true;
  } catch (const EConvertError&) {
    return false;
  }
}

bool FitsCp1251(const QString& text) {
  std::string ignored;
  return TryFromQString(text, ignored);
}

namespace {

// Walks the text's characters (a surrogate pair is one), putting what
// windows-1251 holds into the result and giving the code of every other
// character to `outside`.
template <class Outside>
std::string ConvertEachCharacter(const QString& text, Outside outside) {
  std::string result;
  for (qsizetype i = 0; i < text.size();) {
    // A high surrogate takes the unit after it along: U+1F600 is stored as D83D DE00 and gives
    // length 2. As the last unit of the text it goes alone.
    const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QString character = text.mid(i, length);
    std::string converted;
    // The callback gets the result built so far, so whatever it appends lands in the place of the
    // character that failed.
    if (TryFromQString(character, converted)) result += converted;
    else outside(character.toUcs4().value(0), result);
    i += length;
  }
  return result;
}

}  // namespace

std::string FromQStringLeavingOut(const QString& text, std::vector<char32_t>& leftOut) {
  // Cleared before the quick return below, so a vector used for an earlier paste does not report
  // old characters.
  leftOut.clear();
  std::string result;
  // A text that converts whole ends here after one pass; the walk below costs a thrown and caught
  // exception for each character that fails.
  if (TryFromQString(text, result)) return result;
  return ConvertEachCharacter(text, [&leftOut](char32_t code, std::string&) {
    if (std::find(leftOut.begin(), leftOut.end(), code) == leftOut.end()) leftOut.push_back(code);
  });
}

std::string FromQStringReplacing(const QString& text, char replacement) {
  std::string result;
  if (TryFromQString(text, result)) return result;
  // One replacement for a character, not for a UTF-16 unit: with '?' the text a, U+1F600, b
  // becomes "a?b", though its middle takes two units.
  return ConvertEachCharacter(text, [replacement](char32_t, std::string& converted) { converted += replacement; });
}

void TellLeftOutOfPaste(const std::vector<char32_t>& leftOut, const std::string& kept) {
  if (leftOut.empty()) return;
  // The program's own texts cannot hold these characters: the box is given
  // its text in Unicode, and names each character as itself and by its
  // number, for a character the screen's fonts may not draw.
  std::u16string names;
  // Keeps the box readable: of eleven characters ten are named, and the closing words stand for
  // the rest.
  for (std::size_t k = 0; k < leftOut.size() && k < 10; ++k) {
    // Room for "U+", the eight hex digits a 32-bit value can take and the final zero.
    char number[16];
    // Pads to four digits and grows when needed: 0x4E2D gives U+4E2D, 0x1F600 gives U+1F600.
    std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(leftOut[k]));
    const QString character = QString::fromUcs4(&leftOut[k], 1);
    if (!names.empty()) names += u", ";
    names += u"«";
    names.append(reinterpret_cast<const char16_t*>(character.utf16()), static_cast<std::size_t>(character.size()));
    names += u"» (";
    names.append(number, number + std::strlen(number));
    names += u")";
  }
  if (leftOut.size() > 10) names += u" и другие";
  const std::u16string told = kept.empty()
                                 ? u"Текст не вставлен: ни одного его символа нет в кодировке windows-1251: "
                                 : u"Вставлен текст без символов, которых нет в кодировке windows-1251: ";
  Application->MessageBox(told + names + u".", "Вставка", MB_OK | MB_ICONWARNING);
}

std::string FromQStringKeepingCp1251(const QString& text) {
  std::vector<char32_t> leftOut;
  std::string result = FromQStringLeavingOut(text, leftOut);
  TellLeftOutOfPaste(leftOut, result);
  return result;
}

// ---- Colours, fonts, cursors ----------------------------------------------------------------------

namespace {

QColor SystemColor(TColor color) {
  EnsureQtApplication();
  // Read anew on each call, so a palette changed while the program runs counts from the next
  // conversion on.
  QPalette palette = QApplication::palette();
  // The low byte alone is the index; ToQColor has already established that the value is a system
  // colour.
  switch (color & 0xFF) {
    case 0x00: return palette.color(QPalette::Button);            // clScrollBar
    case 0x01: return palette.color(QPalette::Dark);              // clBackground
    case 0x02: return palette.color(QPalette::Highlight);         // clActiveCaption
    case 0x03: return palette.color(QPalette::Mid);               // clInactiveCaption
    case 0x04: return palette.color(QPalette::Window);            // clMenu
    case 0x05: return palette.color(QPalette::Base);              // clWindow
    case 0x06: return palette.color(QPalette::Shadow);            // clWindowFrame
    case 0x07: return palette.color(QPalette::WindowText);        // clMenuText
    case 0x08: return palette.color(QPalette::Text);              // clWindowText
    case 0x09: return palette.color(QPalette::HighlightedText);   // clCaptionText
    case 0x0A: return palette.color(QPalette::Window);            // clActiveBorder
    case 0x0B: return palette.color(QPalette::Window);            // clInactiveBorder
    case 0x0C: return palette.color(QPalette::Mid);               // clAppWorkSpace
    case 0x0D: return palette.color(QPalette::Highlight);         // clHighlight
    case 0x0E: return palette.color(QPalette::HighlightedText);   // clHighlightText
    case 0x0F: return palette.color(QPalette::Button);            // clBtnFace
    case 0x10: return palette.color(QPalette::Dark);              // clBtnShadow
    // Qt has no role for grey text: it is the text role as disabled widgets show it.
    case 0x11: return palette.color(QPalette::Disabled, QPalette::Text);  // clGrayText
    case 0x12: return palette.color(QPalette::ButtonText);        // clBtnText
    case 0x13: return palette.color(QPalette::Text);              // clInactiveCaptionText
    case 0x14: return palette.color(QPalette::Light);             // clBtnHighlight
    case 0x15: return palette.color(QPalette::Shadow);            // cl3DDkShadow
    case 0x16: return palette.color(QPalette::Midlight);          // cl3DLight
    case 0x17: return palette.color(QPalette::ToolTipText);       // clInfoText
    case 0x18: return palette.color(QPalette::ToolTipBase);       // clInfoBk
    case 0x1A: return palette.color(QPalette::Link);              // clHotLight
    case 0x1B: return palette.color(QPalette::Highlight);         // clGradientActiveCaption
    case 0x1C: return palette.color(QPalette::Mid);               // clGradientInactiveCaption
    case 0x1D: return palette.color(QPalette::Highlight);         // clMenuHighlight
    case 0x1E: return palette.color(QPalette::Window);            // clMenuBar
    // Index 0x19 and those above 0x1E have no row and take the window colour.
    default: return palette.color(QPalette::Window);
  }
}

}  // namespace

QColor ToQColor(TColor color) {
  // Must come first: the low byte of a system colour is an index, which the split below would read
  // as red.
  if (IsSystemColor(color)) return SystemColor(color);
  if (color == clNone || color == clDefault) return QColor(Qt::black);
  // Red is the lowest byte, so 0x0000FF becomes QColor(255, 0, 0).
  return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

// Alpha is dropped. A system colour that went through ToQColor comes back as the plain value it
// had then and no longer follows the palette.
TColor FromQColor(const QColor& color) { return RGB(color.red(), color.green(), color.blue()); }

QFont ToQFont(const TFont& font) {
  EnsureQtApplication();
  // The starting point for whatever the TFont leaves open: an empty or "default" name keeps this
  // family, a height of 0 keeps this size.
  QFont result = QApplication::font();
  if (!font.Name().empty() && !SameText(font.Name(), "default")) result.setFamily(ToQString(font.Name()));
  // Both signs are taken as a size in pixels, so -13 and 13 give the same font; setPixelSize
  // accepts only positive numbers.
  if (font.Height() < 0) result.setPixelSize(-font.Height());
  else if (font.Height() > 0) result.setPixelSize(font.Height());
  TFontStyles style = font.Style();
  // Set in both directions, so a bold application font does not make a plain TFont bold.
  result.setBold(style.Contains(fsBold));
  result.setItalic(style.Contains(fsItalic));
  result.setUnderline(style.Contains(fsUnderline));
  result.setStrikeOut(style.Contains(fsStrikeOut));
  if (font.Pitch() == fpFixed) {
    result.setFixedPitch(true);
    // The hint steers Qt to another monospaced family when the named one is not installed.
    result.setStyleHint(QFont::Monospace);
  }
  return result;
}

Qt::CursorShape ToQtCursor(TCursor cursor) {
  switch (cursor) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    // Qt names the diagonals after the slashes: BDiag runs like /, FDiag like \.
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass: return Qt::WaitCursor;
    case crDrag:
    case crMultiDrag: return Qt::DragCopyCursor;
    case crNoDrop:
    case crNo: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crSQLWait:
    case crAppStart: return Qt::BusyCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    // Cursor numbers without a case of their own show the arrow.
    default: return Qt::ArrowCursor;
  }
}

// Built from the width because QRect::right() is the last column inside: Left 10 and Right 30 give
// width 20 and right() 29.
QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

// Goes by width and height for the same reason; taking right() and bottom() would shrink the
// rectangle by one each way.
TRect FromQRect(const QRect& r) { return Bounds(r.x(), r.y(), r.width(), r.height()); }

}  // namespace qel
