// The properties of a report's cells and its measured fonts, shared by the
// keys that set them, the model that merges them and the writers that turn
// them into styles; a part of the run's shared state (qelLirn_RunState.h),
// whose unit implements what is declared here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "report/engine/qelLirn_Types.h"

namespace qel {

class TRF;

// ---- Cell properties and measured fonts ------------------------------------------

// One measured font of a run. Measuring a font is costly (the first font a
// process measures loads the font database) and most runs never ask for
// the width of a text, so an entry is measured when first asked.
struct TTextSize {
  std::string FontName;
  std::int32_t FontSize = 0;   // half points
  std::int32_t FontStyle = 0;  // bits 1 bold, 2 italic, 8 underline
  bool ListedDuplicate = false;  // measured, but its name belongs to an earlier entry
  bool NameOnly = false;         // only for the RTF font table, never measured
  std::array<std::int32_t, 256> Widths{};  // twips per character code, once measured
  std::int32_t Height = 0;                 // pixels of the text "A", once measured
  // What fills the widths and the height; empty once it has, and for an
  // entry filled by hand.
  std::function<void(TTextSize&)> Measurer;

  void MeasureOnce() {
    if (!Measurer) return;
    const std::function<void(TTextSize&)> measure = std::move(Measurer);
    Measurer = nullptr;
    measure(*this);
  }
};

// The properties of one cell; every field holds its "not set" value in the
// default record, so merging a record over another changes only what it sets.
// Groups of four are left, top, right, bottom. Font style bits: 1 bold,
// 2 italic, 8 underline.
struct TCellProp {
  std::int32_t FontColor = -1;
  std::int32_t BgColor = -1;
  std::string FontName;
  std::int32_t FontSize = -1;  // half points
  bool StyleGiven = false;
  std::int32_t FontStyle = 0;
  std::array<std::int32_t, 4> BorderColor{0x1FFFFFFF, 0x1FFFFFFF, 0x1FFFFFFF, 0x1FFFFFFF};
  std::array<TLineStyle, 4> BorderStyle{lsNone, lsNone, lsNone, lsNone};
  std::array<std::int16_t, 4> BorderWidth{-1, -1, -1, -1};  // twips
  std::array<std::int16_t, 4> Margin{-1, -1, -1, -1};       // twips
  THAlign HAlign = haNoSet;
  TVAlign VAlign = vaNoSet;
  std::int32_t Reserved = 0;
  TTextSize* TextSize = nullptr;   // the font's text-size entry, not owned
  const void* FormatRef = nullptr;
  std::string ExcelFormula;
  std::string NumberFormat;
  TWrap Wrap = wNoSet;
  std::int16_t Rotation = -32768;
  TCellSplitType SplitType = cstNoSet;
  std::int32_t SplitWidth = 2147483647;
  std::int32_t ValueType = 0;
  std::string ValueText;

  // Field by field.
  bool operator==(const TCellProp&) const = default;
};

// The record with every field unset.
extern const TCellProp DefaultCellProp;

// The style bits of the letters "B" (1), "I" (2) and "U" (8) found anywhere in
// the text; only upper-case letters count, so "b" gives 0.
std::int32_t FontStyleFromLetters(const std::string& letters);
// The record's style becomes the bits of the letters, and is marked as given,
// so that merging it over another overrides the style even when it is none.
void SetCellFontStyle(TCellProp& props, const std::string& letters);
// The style bits themselves, marked as given.
void SetCellFontStyleBits(TCellProp& props, std::int32_t bits);

// Setters of the keys and format strings; the texts are key arguments.
// Colours are names or numbers; sizes are points with "." decimals; widths
// and margins are lengths in points unless a unit word follows, stored in
// twips on every side whose bit is set in sides (1 left, 2 top, 4 right,
// 8 bottom). A length or size that is not a number raises EConvertError.
void SetCellColor(TCellProp& props, const std::string& text);
void SetCellBgColor(TCellProp& props, const std::string& text);
void SetCellFontName(TCellProp& props, const std::string& name);
void SetCellFontSize(TCellProp& props, const std::string& text);
void SetCellBorderWidths(TCellProp& props, const std::string& text, std::int32_t sides,
                         std::int32_t charWidth);
void SetCellMargins(TCellProp& props, const std::string& text, std::int32_t sides,
                    std::int32_t charWidth);
void SetCellBorderColors(TCellProp& props, const std::string& text, std::int32_t sides);
void SetCellBorderStyles(TCellProp& props, const std::string& text, std::int32_t sides);

// Turns the alignments and margins of a record rotated by 90 or -90 degrees
// so that they keep meaning the sides of the upright text.
void RotateCellMargins(TCellProp& props);

// The record of a cell: every field the override sets, the base's where it
// does not. RTF turns margins and alignments with the rotation; the result's
// font is then found or measured in the run's text sizes. ExcelFormula,
// ValueType and ValueText stay as the result held them. The records may be
// the same object.
void MergeCellProps(TRF* run, TCellProp& result, const TCellProp& base, const TCellProp& over);
// The same for a report type, without touching the text sizes.
void MergeCellPropsOfType(TRepType type, TCellProp& result, const TCellProp& base,
                          const TCellProp& over);

// Whether two texts are the same byte for byte (case counts), for the short
// names the writers compare at every cell (font names, style names,
// attributes): up to 16 characters are compared as two words that may
// overlap, without a call.
template <typename Word>
[[gnu::always_inline]] inline bool SameWordAt(const char* p, const char* q, size_t at) {
  Word x, y;
  std::memcpy(&x, p + at, sizeof x);
  std::memcpy(&y, q + at, sizeof y);
  return x == y;
}

[[gnu::always_inline]] inline bool SameBytes(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  const char* const p = a.data();
  const char* const q = b.data();
  // The shortest come first: most of the names are empty or a few letters,
  // and of up to three bytes the first, middle and last are all of them.
  if (n < 4) return n == 0 || (p[0] == q[0] && p[n / 2] == q[n / 2] && p[n - 1] == q[n - 1]);
  if (n < 8) return SameWordAt<std::uint32_t>(p, q, 0) && SameWordAt<std::uint32_t>(p, q, n - 4);
  if (n <= 16) return SameWordAt<std::uint64_t>(p, q, 0) && SameWordAt<std::uint64_t>(p, q, n - 8);
  return std::memcmp(p, q, n) == 0;
}

// The borders, margins and alignments lie side by side in the record, every
// one of them 4-aligned and a multiple of 4 bytes long, so nothing pads
// them: equal bytes are equal fields, and they are compared as seven words
// without a call (the writers compare a cell's props with its style's at
// every write).
inline constexpr size_t kCellPropBoxBytes =
    sizeof(TCellProp::BorderColor) + sizeof(TCellProp::BorderStyle) +
    sizeof(TCellProp::BorderWidth) + sizeof(TCellProp::Margin) + sizeof(TCellProp::HAlign) +
    sizeof(TCellProp::VAlign);
static_assert(kCellPropBoxBytes == 56 && alignof(THAlign) == 4 && alignof(TVAlign) == 4);

[[gnu::always_inline]] inline bool SameCellPropBox(const TCellProp& a, const TCellProp& b) {
  const auto* p = reinterpret_cast<const char*>(a.BorderColor.data());
  const auto* q = reinterpret_cast<const char*>(b.BorderColor.data());
  std::uint64_t differ = 0;
  for (size_t at = 0; at < kCellPropBoxBytes; at += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, p + at, sizeof x);
    std::memcpy(&y, q + at, sizeof y);
    differ |= x ^ y;
  }
  return differ == 0;
}

// Whether two records make the same style: the typed value, the formula,
// the text size and the format reference do not count, nor the font style
// while it is not given. Field-by-field equality is operator==. Inline: a
// writer asks it for every cell it writes.
[[gnu::always_inline]] inline bool CellPropsEqual(const TCellProp& a, const TCellProp& b) {
  return a.FontColor == b.FontColor && a.BgColor == b.BgColor && a.FontSize == b.FontSize &&
         a.StyleGiven == b.StyleGiven && (!a.StyleGiven || a.FontStyle == b.FontStyle) &&
         a.Wrap == b.Wrap && a.Rotation == b.Rotation && a.SplitType == b.SplitType &&
         a.SplitWidth == b.SplitWidth && SameCellPropBox(a, b) &&
         SameBytes(a.NumberFormat, b.NumberFormat) && SameBytes(a.FontName, b.FontName);
}
// Whether the borders, margins and alignments of the record lie in one run
// of bytes with nothing between them, as CellPropsEqual compares them.
bool CellPropBoxIsPacked(const TCellProp& props);

// A colour (red in the low byte) as six upper-case hexadecimal digits
// (the class library's ColorToRGB answers a colour, not its text)
// RRGGBB, as "#" colours are written.
std::string ColorToHexRGB(std::int32_t color);

}  // namespace qel
