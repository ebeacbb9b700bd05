// The RTF colour table of a report document, or of one RTF fragment of a
// format string: a colour's number is its position in the table. It writes
// the table itself and the colour and border words of cells. The rest of the
// report support classes: report/engine/qelLirn_RepClasses.h.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "report/engine/qelLirn_RepClasses.h"
#include "report/engine/qelLirn_RunState.h"

namespace qel {

struct TRepColor {
  std::int32_t Color = 0;  // 0x00BBGGRR
};

class TRepColors {
public:
  int Count() const { return FItems.Count(); }
  TRepColor* GetItem(int index) const { return FItems.GetItem(index); }
  // The entry of the colour, appended when missing; nil for NoColor, which
  // is never stored.
  TRepColor* FindOrAdd(std::int32_t color);
  // The colour's number, appending the colour when missing; -1 for NoColor.
  int IndexOf(std::int32_t color);
  // The colour's number in decimal.
  std::string IndexText(std::int32_t color) { return std::to_string(IndexOf(color)); }
  // Appends "\cf" and the colour's number.
  void AppendColorRef(std::string& text, std::int32_t color);
  // "{\colortbl" + "\redR\greenG\blueB;" per colour + "}", with no leading
  // empty entry.
  void WriteColorTable(std::string& text) const;
  // The RTF borders of the left, top, right and bottom sides, each followed
  // by a blank.
  void WriteCellBorders(std::string& text, const TCellProp& props);
  // Empties the table for a new document.
  void Clear() {
    FItems.Clear();
    FIndex.clear();
  }

private:
  TOwnedList<TRepColor> FItems;
  std::unordered_map<std::int32_t, int> FIndex;  // colour -> number
};

}  // namespace qel
