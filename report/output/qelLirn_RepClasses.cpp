/*
 * Numbers colours on first use and writes them as RTF. References go through IndexOf, which
 * appends an unknown colour, so writing a cell border can grow the table. WriteColorTable covers
 * only the colours numbered so far and must therefore run after the text that refers to them is
 * built.
 */
#include "report/output/qelLirn_RepClasses.h"

#include <charconv>

#include "report/engine/qelLirn_ArgWords.h"
#include "report/output/qelLirn_Styles.h"

namespace qel {

namespace {

void AppendBorderWidth(std::string& text, std::int32_t width) {
  // The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of room.
  char digits[12];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, width);
  text.append(digits, static_cast<size_t>(end.ptr - digits));
}

}  // namespace

int TRepColors::IndexOf(std::int32_t color) {
  if (color == NoColor) return -1;
  // Count() is taken before the append, so the first colour gets 0 and the next new one 1; a known
  // colour keeps its number.
  const auto [entry, added] = FIndex.try_emplace(color, Count());
  if (added) FItems.Add().Color = color;
  return entry->second;
}

TRepColor* TRepColors::FindOrAdd(std::int32_t color) { return GetItem(IndexOf(color)); }

void TRepColors::AppendColorRef(std::string& text, std::int32_t color) {
  text += "\\cf";
  text += IndexText(color);
}

void TRepColors::WriteColorTable(std::string& text) const {
  text += "{\\colortbl";
  for (int i = 0; i < Count(); ++i) {
    // Red is the lowest byte: 0x00FF8000 gives \red0\green128\blue255;
    const auto color = static_cast<std::uint32_t>(GetItem(i)->Color);
    text += "\\red" + std::to_string(color & 0xFF);
    text += "\\green" + std::to_string((color >> 8) & 0xFF);
    text += "\\blue" + std::to_string((color >> 16) & 0xFF);
    text += ';';
  }
  text += '}';
}

void TRepColors::WriteCellBorders(std::string& text, const TCellProp& props) {
  static constexpr char SideLetters[4] = {'l', 't', 'r', 'b'};
  for (int side = 0; side < 4; ++side) {
    const std::int32_t width = props.BorderWidth[static_cast<size_t>(side)];
    if (width > 0) {
      text += "\\clbrdr";
      text += SideLetters[side];
      text += "\\brdr";
      text += LineStyleToRTF(props.BorderStyle[static_cast<size_t>(side)]);
      text += "\\brdrw";
      AppendBorderWidth(text, width);
    }
    const std::int32_t color = props.BorderColor[static_cast<size_t>(side)];
    // Tested apart from the width, so a side of zero width still numbers and writes its colour;
    // NoColor would come out as -1.
    if (color != NoColor) {
      text += "\\brdrcf";
      text += IndexText(color);
    }
    text += ' ';
  }
}

}  // namespace qel
