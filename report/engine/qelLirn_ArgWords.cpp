/*
 * Turns one argument word into an enum value, a colour, a flag or a measure. Most parsers keep a
 * constant table of upper-case words beside their code and pass it to one shared search with a
 * fallback value. The others split the text, try it as a number first or compare word by word,
 * because a single table lookup is not enough for them. Nothing is kept between calls, so the
 * parsers can be called in any order. A caller sees an unknown word only as the fallback.
 */
#include "report/engine/qelLirn_ArgWords.h"

#include <cmath>

#include "platform/rtl/format.h"
#include "report/engine/qelLirn_Lib.h"

namespace qel {

namespace {

// A plain aggregate, so that the tables can be built at compile time; the words are string
// literals and need no owner.
template <typename T>
struct WordValue {
  const char* word;
  T value;
};

// The value of the first word equal to the text without regard to ASCII
// case; the default otherwise.
template <typename T, size_t N>
T LookUp(const WordValue<T> (&table)[N], const std::string& text, T defaultValue) {
  // The array's size is deduced from the table, so a new row needs no count or end mark. If a word
  // stood twice, the earlier row would win.
  for (const auto& entry : table)
    if (EqualsUpper(entry.word, text)) return entry.value;
  return defaultValue;
}

// Red is the lowest byte: SKYBLUE, 0x00F0CAA6, is red A6, green CA and blue F0.
constexpr WordValue<std::int32_t> NamedColors[] = {
    {"BLACK", 0x00000000},   {"MAROON", 0x00000080}, {"GREEN", 0x00008000},
    {"OLIVE", 0x00008080},   {"NAVY", 0x00800000},   {"PURPLE", 0x00800080},
    {"TEAL", 0x00808000},    {"GRAY", 0x00808080},   {"SILVER", 0x00C0C0C0},
    {"RED", 0x000000FF},     {"LIME", 0x0000FF00},   {"YELLOW", 0x0000FFFF},
    {"BLUE", 0x00FF0000},    {"FUCHSIA", 0x00FF00FF}, {"AQUA", 0x00FFFF00},
    {"WHITE", 0x00FFFFFF},   {"MONEYGREEN", 0x00C0DCC0}, {"SKYBLUE", 0x00F0CAA6},
    {"CREAM", 0x00F0FBFF},   {"MEDGRAY", 0x00A4A0A0},
};

}  // namespace

// The fallback comes from the caller here, so an unknown word can leave an alignment as it was.
TAlignment AlignByName(const std::string& text, TAlignment defaultValue) {
  static constexpr WordValue<TAlignment> Words[] = {
      {"LEFT", taLeftJustify}, {"RIGHT", taRightJustify}, {"CENTER", taCenter}};
  return LookUp(Words, text, defaultValue);
}

THAlign HAlignByName(const std::string& text) {
  static constexpr WordValue<THAlign> Words[] = {
      {"LEFT", haLeft}, {"CENTER", haCenter}, {"RIGHT", haRight}};
  return LookUp(Words, text, haNoSet);
}

TVAlign VAlignByName(const std::string& text) {
  static constexpr WordValue<TVAlign> Words[] = {
      {"TOP", vaTop}, {"MIDDLE", vaMiddle}, {"BOTTOM", vaBottom}};
  return LookUp(Words, text, vaNoSet);
}

TWrap WrapModeByName(const std::string& text) {
  return EqualsUpper("WRAP", text) ? wWrap : wNoWrap;
}

// WRAP is a word here and in WrapModeByName, but the two give different enums and are not
// interchangeable.
TCellSplitType WrapKindByName(const std::string& text) {
  static constexpr WordValue<TCellSplitType> Words[] = {{"BREAK", cstBreak}, {"WRAP", cstWrap}};
  return LookUp(Words, text, cstNone);
}

TRowHideType RowHideByName(const std::string& text) {
  static constexpr WordValue<TRowHideType> Words[] = {
      {"HIDE", rhtHide}, {"DELIFCANTHIDE", rhtDelIfCantHide}, {"DEL", rhtDel}, {"SHOW", rhtShow}};
  return LookUp(Words, text, rhtNone);
}

TRowExistKind RowsKindByName(const std::string& text) {
  static constexpr WordValue<TRowExistKind> Words[] = {
      {"ALL", rekAll}, {"EXIST", rekExist}, {"VISIBLE", rekVisible}};
  return LookUp(Words, text, rekNone);
}

// The fallback lsNone is also the value FitSpanCellProps reads as a border without a style of its
// own.
TLineStyle LineStyleByName(const std::string& text) {
  static constexpr WordValue<TLineStyle> Words[] = {
      {"SOLID", lsSolid},
      {"HAIR", lsHair},
      {"DOTTED", lsDotted},
      {"DOTDOTDASH", lsDotDotDash},
      {"DOTDASH", lsDotDash},
      {"DASHED", lsDashed},
      {"DOTDASHSLANTED", lsDotDashSlanted},
      {"DOUBLE", lsDouble},
      {"WAVE", lsWave},
      {"DOUBLEWAVE", lsDoubleWave},
      {"TRIPLE", lsTriple},
      {"THICKTHIN", lsThickThin},
      {"THINTHICK", lsThinThick},
      {"THINTHICKTHIN", lsThinThickThin},
      {"THICKSPACETHIN", lsThickSpaceThin},
      {"THINSPACETHICK", lsThinSpaceThick},
      {"THINSPACETHICKSPACETHIN", lsThinSpaceThickSpaceThin},
      {"EMBOSS", lsEmboss},
      {"ENGRAVE", lsEngrave},
  };
  return LookUp(Words, text, lsNone);
}

// ALWAYS has no row in the table: it reaches rvkAllways through the fallback, as a misspelt word
// does.
TRestoreValKind RestoreValByName(const std::string& text) {
  static constexpr WordValue<TRestoreValKind> Words[] = {
      {"ONLYBACK", rvkOnlyBack}, {"ONLYFORWARD", rvkOnlyForward}, {"NO", rvkNo}};
  return LookUp(Words, text, rvkAllways);
}

TFieldType FieldTypeByWord(const std::string& text) {
  static constexpr WordValue<TFieldType> Words[] = {
      {"DATE", ftDateTime}, {"FLOAT", ftFloat}, {"INTEGER", ftInteger}, {"BOOLEAN", ftBoolean}};
  return LookUp(Words, text, ftString);
}

bool IsTrueWord(const std::string& text) {
  static constexpr WordValue<bool> Words[] = {{"TRUE", true}, {"ON", true}, {"YES", true}};
  return LookUp(Words, text, false);
}

// Not the opposite of IsTrueWord: for "1", an empty text or an unknown word this gives true and
// IsTrueWord gives false.
bool IsNotFalseWord(const std::string& text) {
  static constexpr WordValue<bool> Words[] = {
      {"0", false}, {"FALSE", false}, {"NO", false}, {"N", false}, {"OFF", false}};
  return LookUp(Words, text, true);
}

std::int32_t ColorByName(const std::string& text) {
  std::int32_t number = 0;
  // Numbers go first and are returned unchanged, so "255" gives the same value as RED.
  if (TryStrToInt(text, number)) return number;
  return LookUp(NamedColors, text, NoColor);
}

// The two vocabularies share no word (CENTER is horizontal, MIDDLE vertical), so one call changes
// at most one output. An unknown word leaves both as they were, which lets a caller apply several
// words in turn.
void CellAlignByName(const std::string& text, THAlign& hAlign, TVAlign& vAlign) {
  const THAlign h = HAlignByName(text);
  if (h != haNoSet) {
    hAlign = h;
    return;
  }
  const TVAlign v = VAlignByName(text);
  if (v != vaNoSet) vAlign = v;
}

TRowSpanType RowSpanModeByName(const std::string& text, bool& hideBorders) {
  // Cleared first, so that a caller's earlier value does not survive the other words. HIDETEXT and
  // HIDETEXTANDBORDERS return the same mode and differ only in this flag.
  hideBorders = false;
  if (EqualsUpper("SPAN", text)) return rstSpan;
  if (EqualsUpper("HIDETEXT", text)) return rstHideText;
  if (EqualsUpper("HIDETEXTANDBORDERS", text)) {
    hideBorders = true;
    return rstHideText;
  }
  return rstNone;
}

TGroupLayer LayerByName(const std::string& text, std::int32_t& number) {
  static constexpr WordValue<TGroupLayer> Words[] = {
      {"HTEXT1", glHText1}, {"HHEAD", glHHead},       {"HNUMCOLS", glHNumCols},
      {"HTOTAL", glHTotal}, {"HTEXT2", glHText2},     {"BODY", glBody},
      {"TTEXT1", glTText1}, {"THEAD", glTHead},       {"TNUMCOLS", glTNumCols},
      {"TTOTAL", glTTotal}, {"TTEXT2", glTText2},
  };
  const size_t plus = text.find('+');
  number = 0;
  if (plus == std::string::npos) return LookUp(Words, text, glNone);
  // "BODY+2" splits at index 4 into BODY and 2. The number is set even when the word is unknown:
  // "BODY +2" keeps its space, so it gives glNone with number 2.
  number = StrToIntDef(text.substr(plus + 1), 0);
  return LookUp(Words, text.substr(0, plus), glNone);
}

bool FieldTypeByLetter(const std::string& text, TFieldType& type) {
  static constexpr WordValue<TFieldType> Letters[] = {
      {"B", ftBoolean}, {"D", ftDateTime}, {"F", ftFloat}, {"I", ftInteger}, {"S", ftString}};
  // ftString comes back both for S and for an unknown letter; only the returned flag tells them
  // apart.
  type = ftString;
  if (text.empty()) return false;
  const std::string first = text.substr(0, 1);
  for (const auto& letter : Letters) {
    if (EqualsUpper(letter.word, first)) {
      type = letter.value;
      return true;
    }
  }
  return false;
}

std::string BoolToWord(bool value) { return value ? "true" : "false"; }

// Searches the shared format table in its order and returns the row's writer type, not its index,
// so several words can lead to one writer.
TRepType RepTypeByName(const std::string& text) {
  for (const TPropRepType& row : RepTypeDefs)
    if (EqualsUpper(row.KeyWord, text)) return row.WriterType;
  return rtNone;
}

TRepType RepTypeByExt(const std::string& extension) {
  static constexpr WordValue<TRepType> Exts[] = {
      {".XLS", rtExcel}, {".TXT", rtText}, {".HTML", rtHTML}, {".HTM", rtHTML},
      {".LIRN", rtLirn}, {".REP", rtLirn}, {".RTF", rtRTF},   {".FODS", rtFlatODS},
  };
  return LookUp(Exts, extension, rtNone);
}

std::int32_t MmToTwips(const std::string& text) {
  // The product is taken in extended precision and truncated toward zero:
  // 10 mm is 566 twips, and 127 mm (five inches) exactly 7200.
  const long double twips = static_cast<long double>(StrToInt(text)) * (1440.0L / 25.4L);
  // Truncation also holds below zero: -10 mm gives -566, where rounding down would give -567.
  return static_cast<std::int32_t>(std::trunc(twips));
}

}  // namespace qel
