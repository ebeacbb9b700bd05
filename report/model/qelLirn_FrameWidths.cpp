/*
 * Compiles the frames named by a part's text slots and turns their width lists into spreadsheet
 * columns. PrepareFrameTexts walks the slots of the current part and hands each one to
 * PrepareFrameText, which reuses an earlier variant's compiled text or compiles the frame anew. In
 * spreadsheet reports the first use of a frame also gives it sub-columns and records where that
 * use was. MergeFrameWidths sorts by those records, so it has to run after the slots are prepared.
 * The merged grid hangs on the run and is deleted by the installed free services.
 */
#include "report/model/qelLirn_FrameWidths.h"

#include <algorithm>
#include <cstdint>

#include "core/qelunits.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_Markup.h"
#include "report/engine/qelLirn_RepClasses.h"

namespace qel {

namespace {

bool FrameIsSpreadsheet(TRepType type) { return type == rtHExcel || type == rtFlatODS; }

// The layers of a level's four texts and where their slots lie.
struct TFrameTextPlace {
  TGroupLayer Layer;
  int Side;
  int Position;
};
// This table and the two functions below must agree on a layer's side and position:
// PrepareFrameTexts reaches a slot through the table, PrepareFrameText reaches its sibling
// variants through the functions.
constexpr TFrameTextPlace frameTextPlaces[4] = {
    {glHText1, 0, 0}, {glHText2, 0, 1}, {glTText1, 1, 0}, {glTText2, 1, 1}};

int FrameSideOfLayer(int layer) { return layer > glBody ? 1 : 0; }
int FramePositionOfLayer(int layer) { return layer == glHText2 || layer == glTText2 ? 1 : 0; }

TLayerSlot& FrameSlotOf(TGroupBy& level, int layer, int variant) {
  return level.LayerSlots[static_cast<size_t>(
      LayerSlotIndex(FrameSideOfLayer(layer), FramePositionOfLayer(layer), variant))];
}

// The HTML-import flag is on only while a flat ODS frame compiles, whatever
// the compilation does.
class TFrameHTMLImportScope {
public:
  TFrameHTMLImportScope(TRF* run, bool on) : FRun(run) { FRun->FHTMLImport = on; }
  ~TFrameHTMLImportScope() { FRun->FHTMLImport = false; }
  TFrameHTMLImportScope(const TFrameHTMLImportScope&) = delete;
  TFrameHTMLImportScope& operator=(const TFrameHTMLImportScope&) = delete;

private:
  TRF* FRun;
};

// The frame's text as its format string reads it: each data value in it
// text of the document, and literal text of the format string whatever
// its escape character.
std::string FrameTextOfDocument(TRF* run, const TReportFrame& frame) {
  const bool markedUp = run->FRepType == rtHTML || run->FRepType == rtRTF ||
                        run->FRepType == rtHExcel || run->FRepType == rtFlatODS;
  // Markup escaping comes before format escaping, since the parser takes off the format escapes
  // and must then find the markup still whole.
  return PlaceMarkedData(frame.FrameText, [&](const std::string& escaped) {
    std::string value = UnescapeFormatData(escaped);
    if (markedUp) {
      std::string text;
      run->EscapeOutText(text, value);
      value = std::move(text);
    }
    return EscapeFormatDataWith(value, frame.Cover ? '^' : '\\');
  });
}

TFormatCommands* CompileFrame(TRF* run, const TReportFrame& frame) {
  const TLirnServices& services = LirnServices();
  if (!services.ParseFrameText)
    throw EInvalidOperation("The report service ParseFrameText is not installed");
  const std::string text = FrameTextOfDocument(run, frame);
  // An old-style frame carries its style text inside the bracket, so it returns here without the
  // separate style merge.
  if (frame.OldStyle)
    return services.ParseFrameText(run, "[Frame " + frame.StyleText + ";" + text + "]",
                                   frame.Cover, false);
  TFormatCommands* format = nullptr;
  {
    const bool ods = run->FRepType == rtFlatODS;
    TFrameHTMLImportScope htmlImport(run, ods);
    format = services.ParseFrameText(run, text, frame.Cover, ods);
  }
  if (format && services.MergeFrameStyles) {
    try {
      services.MergeFrameStyles(run, frame.StyleText, format);
    } catch (...) {
      // The caller has not received the format yet, so nobody else could release it once the merge
      // throws.
      ReleaseFormatString(run, format);
      throw;
    }
  }
  return format;
}

// Whether another variant of the level's text still holds the compiled text.
bool FrameFormatShared(TGroupBy& level, int layer, int variant, const TFormatCommands* format) {
  for (int other = 0; other < 3; ++other)
    if (other != variant && FrameSlotOf(level, layer, other).Format == format) return true;
  return false;
}

}  // namespace

// format is the slot's own pointer and is replaced in place. An empty name, an unknown frame or a
// frame with neither style nor text leaves it as it was.
void PrepareFrameText(TRF* run, const std::string& frameName, TFormatCommands*& format,
                      TGroupBy* level, int levelIndex, int layer, int variant, bool isHead) {
  (void)isHead;  // the layer already tells head from tail
  if (frameName.empty()) return;
  TReportFrame* frame = FindByName(run->FFrames, frameName);
  if (!frame || (frame->StyleText.empty() && frame->FrameText.empty())) return;
  // With the same frame name in variants 0 and 1, variant 1 takes over variant 0's pointer. Its
  // old text is released first, unless it is that same pointer or a sibling still holds it.
  if (level)
    for (int earlier = 0; earlier < variant; ++earlier) {
      TLayerSlot& slot = FrameSlotOf(*level, layer, earlier);
      if (!SameText(slot.FrameName, frameName)) continue;
      if (format != slot.Format && !FrameFormatShared(*level, layer, variant, format))
        ReleaseFormatString(run, format);
      format = slot.Format;
      return;
    }
  // Only the first use creates sub-columns and sets the sort keys. The replacement text has level
  // -1 and gets an empty list, which adds nothing in the merge.
  if (FrameIsSpreadsheet(run->FRepType) && !frame->SubCols) {
    frame->SubCols = std::make_unique<TMaskSubCols>();
    frame->FirstUseLevel = levelIndex;
    frame->FirstUseLayer = layer;
    frame->FirstUseVariant = variant;
    if (levelIndex >= 0) ReadFrameWidths(run, *frame->SubCols, frame->StyleText);
  }
  if (level && FrameFormatShared(*level, layer, variant, format))
    format = nullptr;  // the other variant keeps it
  else
    ReleaseFormatString(run, format);
  format = CompileFrame(run, *frame);
}

void PrepareFrameTexts(TRF* run) {
  TReportPart& part = *run->FCurPart;
  PrepareFrameText(run, part.FReplaceText.Text, part.FReplaceText.Object, nullptr, -1, glHText1, 0,
                   true);
  for (int l = 0; l < part.FGroupBys.Count(); ++l) {
    TGroupBy& level = *part.FGroupBys.GetItem(l);
    // Variants go upwards because a slot can share only with variants already prepared.
    for (int variant = 0; variant < 3; ++variant)
      for (const TFrameTextPlace& place : frameTextPlaces) {
        TLayerSlot& slot = level.LayerSlots[static_cast<size_t>(
            LayerSlotIndex(place.Side, place.Position, variant))];
        PrepareFrameText(run, slot.FrameName, slot.Format, &level, l, place.Layer, variant,
                         place.Side == 0);
      }
  }
}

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
    // For "W:10,,20" the 10 is divided and cut to 4 and the 20 to 8, while the empty item between
    // them gives width 0 with WidthSet off. A written 0 also gives width 0, but with WidthSet on,
    // so it overwrites in the merge.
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
  // The last item has no comma after it; a bare "W:" therefore still yields one unset sub-column.
  endItem();
}

void MergeFrameWidths(TReportFrames& frames, TMaskSubCols& target) {
  std::vector<const TReportFrame*> order;
  // Walking backwards puts the frame listed first last among equal sort keys, and the stable sort
  // keeps it there, so its widths win.
  for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame)
    if (frame->SubCols) order.push_back(&*frame);
  std::stable_sort(order.begin(), order.end(), [](const TReportFrame* a, const TReportFrame* b) {
    // Later copies win, so variant 2 goes first and variant 0 last, and tails go before heads.
    // Within one layer, heads run from the highest level index down and tails from the lowest up.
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
      // Only the width is overwritten; visibility and outline level stay as they were when the
      // column was made.
      if (from.WidthSet && from.Width >= 0) {
        target.GetItem(i)->Width = from.Width;
        target.GetItem(i)->WidthSet = true;
      }
    }
  }
}

void MergeFrameWidths(TRF* run) {
  if (!run->FMaskSubCols) run->FMaskSubCols = new TMaskSubCols;
  MergeFrameWidths(run->FFrames, *run->FMaskSubCols);
}

namespace {

void FreeRunMaskSubCols(TRF* run) {
  delete run->FMaskSubCols;
  run->FMaskSubCols = nullptr;
}

}  // namespace

void InstallLirnFrameServices() {
  TLirnServices& services = LirnServices();
  // The grid the frames made goes with the document and with the run,
  // whoever frees them first.
  services.FreeDocumentObjects = [next = services.FreeDocumentObjects](TRF* run) {
    FreeRunMaskSubCols(run);
    if (next) next(run);
  };
  services.FreeRunObjects = [next = services.FreeRunObjects](TRF* run) {
    FreeRunMaskSubCols(run);
    if (next) next(run);
  };
}

namespace {
[[maybe_unused]] const bool qelLirnFrameWidthsRegistered = RegisterUnit(
    {UnitRank::reportUnits, "qelLirn_FrameWidths", &InstallLirnFrameServices, nullptr});
}  // namespace

}  // namespace qel
