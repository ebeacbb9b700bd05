#include "report/model/qelLirn_FrameWidths.h"

#include <algorithm>
#include <cstdint>

#include "report/engine/qelLirn_Main.h"

namespace qel {

void ReadFrameWidths(TRF* run, TMaskSubCols& subCols, const std::string& styleText) {
  subCols.Clear();
  size_t pos = 0;
  while (pos < styleText.size() && static_cast<unsigned char>(styleText[pos]) < 33) ++pos;
  const bool hasList = pos + 1 < styleText.size() && (styleText[pos] == 'W' || styleText[pos] == 'w') &&
                       styleText[pos + 1] == ':';
  if (!hasList) {
    if (!styleText.empty()) run->FNoTableMode = true;
    return;
  }
  pos += 2;
  // A long digit run stops at the largest width instead of overflowing.
  std::int64_t value = 0;
  bool itemEmpty = true;
  const auto endItem = [&] {
    TMaskSubCol& col = subCols.Add();
    col.Width = static_cast<std::int32_t>(static_cast<double>(value) / 2.437587);
    col.WidthSet = value != 0 || !itemEmpty;
    value = 0;
    itemEmpty = true;
  };
  for (; pos < styleText.size(); ++pos) {
    const char c = styleText[pos];
    if (static_cast<unsigned char>(c) <= ' ') break;
    if (c == ',') {
      endItem();
      continue;
    }
    itemEmpty = false;
    if (c >= '0' && c <= '9') value = std::min<std::int64_t>(value * 10 + (c - '0'), 2147483647);
  }
  endItem();
}

void MergeFrameWidths(std::vector<TReportFrame>& frames, TMaskSubCols& target) {
  std::vector<const TReportFrame*> order;
  for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame)
    if (frame->SubCols) order.push_back(&*frame);
  std::stable_sort(order.begin(), order.end(), [](const TReportFrame* a, const TReportFrame* b) {
    if (a->FirstUseVariant != b->FirstUseVariant) return a->FirstUseVariant > b->FirstUseVariant;
    const bool tailA = a->FirstUseLayer > 4;
    const bool tailB = b->FirstUseLayer > 4;
    if (tailA != tailB) return tailA;
    if (a->FirstUseLayer != b->FirstUseLayer) return a->FirstUseLayer > b->FirstUseLayer;
    return tailA ? a->FirstUseLevel < b->FirstUseLevel : a->FirstUseLevel > b->FirstUseLevel;
  });
  // Over the common range a given width overwrites the grid's; the frame's
  // further sub-columns are appended.
  for (const TReportFrame* frame : order) {
    const TMaskSubCols& source = *frame->SubCols;
    for (int i = 0; i < source.Count(); ++i) {
      const TMaskSubCol& from = *source.GetItem(i);
      if (i >= target.Count()) {
        TMaskSubCol& added = target.Add();
        added.Width = from.Width;
        added.WidthSet = from.WidthSet;
        added.Visible = from.Visible;
        added.OutlineLevel = from.OutlineLevel;
        continue;
      }
      if (from.WidthSet && from.Width >= 0) {
        target.GetItem(i)->Width = from.Width;
        target.GetItem(i)->WidthSet = true;
      }
    }
  }
}

}  // namespace qel
