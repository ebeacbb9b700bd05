/*
 * Settles how the columns and grouping levels of the current part are written, once both are
 * known. PrepareOutputSettings runs the steps in order: line modes of the group texts for the
 * document type, marks for columns kept together, cell properties, and row spans. The results are
 * stored in the columns, the levels and the part itself. The compiled formats are reached through
 * services, and where a service is not installed the step that needs it is left out.
 */
#include "report/model/qelLirn_OutputSettings.h"

#include <climits>

#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_FieldLists.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Main.h"
#include "report/model/qelLirn_ColCells.h"
#include "report/model/qelLirn_Cols.h"
#include "report/model/qelLirn_Groups.h"
#include "report/model/qelLirn_PartCols.h"

namespace qel {

namespace {

// The four texts of a level as (head, text1): before and after the head,
// before and after the tail.
constexpr bool OutputTextIsHead[4] = {true, true, false, false};
constexpr bool OutputTextIsFirst[4] = {true, false, true, false};

// The first index is 0 for the head and 1 for the tail, the second 0 for the text before and 1 for
// the text after. Text 3, after the tail, is therefore LayerSlotIndex(1, 1, variant).
TFormatCommands* OutputTextFormat(TGroupBy& level, int text, int variant) {
  return level.LayerSlots[static_cast<size_t>(
                              LayerSlotIndex(OutputTextIsHead[text] ? 0 : 1,
                                             OutputTextIsFirst[text] ? 0 : 1, variant))]
      .Format;
}

bool OutputIsFrameText(const TFormatCommands* format) {
  const auto& isFragment = LirnServices().FormatIsFragment;
  return format && isFragment && isFragment(format);
}

// Changes the compiled format in place, so each call adds the text once more.
void OutputAppend(TRF* run, TFormatCommands* format, const std::string& text) {
  const auto& append = LirnServices().AppendFormatText;
  if (format && append) append(run, format, text);
}

void OutputAppendToCopyTexts(TRF* run, const std::string& text) {
  TReportPart& part = *run->FCurPart;
  for (TFormatCommands* format : {part.FCopyTextFirst, part.FCopyTextBetween, part.FCopyTextLast})
    OutputAppend(run, format, text);
}

// Looks at the text before the head or tail in its three variants; a format or a frame name alone
// is enough.
bool OutputLevelHasTextBefore(TGroupBy& level, bool head) {
  for (int variant = 0; variant < 3; ++variant) {
    const TLayerSlot& slot =
        level.LayerSlots[static_cast<size_t>(LayerSlotIndex(head ? 0 : 1, 0, variant))];
    if (slot.Format || !slot.FrameName.empty()) return true;
  }
  return false;
}

// Compares the resolved columns by identity first, then the written names, so it works before and
// after the level's fields are resolved.
bool OutputGroupsBy(const TGroupBy& level, const TCol& col) {
  for (const TCol* grouped : level.GroupCols)
    if (grouped == &col) return true;
  int pos = 1;
  std::string item;
  // The level's fields, as GROUPBY wrote them, when they are not resolved yet.
  while (true) {
    // The result is kept until the item has been compared, so the last item is tested too. An item
    // "A.City" is compared as "A.CITY".
    const bool more = NextItem(item, level.GroupFields, pos, ',');
    std::string alias, field;
    SplitAliasField(Trim(item), alias, field);
    if (!field.empty() && MatchesRef(col, UpperCase(alias + "." + field))) return true;
    if (!more) break;
  }
  return false;
}

// Both values mean no span: rstNoSet is a column not decided yet, rstNone one decided against.
bool OutputSpanned(const TCol& col) {
  return col.RowSpanKind != rstNone && col.RowSpanKind != rstNoSet;
}

}  // namespace

void SetGroupTextModes(TRF* run) {
  TReportPart& part = *run->FCurPart;
  const TRepType type = run->FRepType;
  const int levels = part.FGroupBys.Count();
  switch (type) {
    case rtText:
      for (int l = 0; l < levels; ++l) part.FGroupBys.GetItem(l)->TextModes = {0, 0, 0, 0};
      return;
    case rtHTML:
    case rtHExcel:
    case rtFlatODS: {
      OutputAppendToCopyTexts(run, "<BR>");
      int newHeadLevel = 0;
      // Level 0 stands for no new head, and then no text counts as outside. If level 2 is the
      // first with a new head, the texts before the head and after the tail of levels 0 and 1 get
      // mode 0.
      if (type == rtHTML && !run->FNewHeadBy.empty())
        for (int l = 1; l < levels; ++l)
          if (part.FGroupBys.GetItem(l)->NewHeadBy) {
            newHeadLevel = l;
            break;
          }
      for (int l = 0; l < levels; ++l) {
        TGroupBy& level = *part.FGroupBys.GetItem(l);
        for (int text = 0; text < 4; ++text) {
          const bool frame = OutputIsFrameText(OutputTextFormat(level, text, 0));
          // Above the level of a new table head, the texts outside the
          // table have no line of their own.
          const bool outside = type == rtHTML && l < newHeadLevel && (text == 0 || text == 3);
          // A frame takes precedence over the outside rule. Mode 2 marks a frame, 1 a text with a
          // line of its own, 0 a text without one.
          level.TextModes[static_cast<size_t>(text)] = frame ? 2 : outside ? 0 : 1;
        }
      }
      return;
    }
    case rtRTF:
      OutputAppendToCopyTexts(run, "\\par");
      for (int l = 0; l < levels; ++l) {
        TGroupBy& level = *part.FGroupBys.GetItem(l);
        level.TextModes = {0, 0, 0, 0};
        // Several slots may hold the same format object, and the sharing test keeps such an object
        // from getting the paragraph mark more than once.
        for (int text = 0; text < 4; ++text)
          for (int variant = 0; variant < 3; ++variant)
            if (!SharesLayerObject(level, OutputTextIsHead[text], OutputTextIsFirst[text], variant))
              OutputAppend(run, OutputTextFormat(level, text, variant), "\\par");
      }
      return;
    default:
      return;
  }
}

void MarkTogetherChains(TRF* run) {
  TCols& cols = run->FCurPart->FCols;
  // Cleared before any return, so marks of an earlier build do not survive.
  for (int i = 0; i < cols.Count(); ++i) cols.GetItem(i)->TogetherMark = 0;
  if (!run->FHPages) return;
  const THLirnPageSettings& settings = run->FHPages->Settings;
  int index = 0;
  for (int pair = 0; pair < settings.TogetherCount && pair < MaxTogether; ++pair) {
    const auto& chain = settings.Together[static_cast<size_t>(pair)];
    // Each pair is searched from the column after the previous chain, so the pairs must follow the
    // column order. A column that is not found ends the marking for the remaining pairs too.
    const int first = IndexOfCol(cols, chain[0], index);
    if (first < 0) return;
    const int last = IndexOfCol(cols, chain[1], first);
    if (last < 0) return;
    cols.GetItem(first)->TogetherMark = 1;
    // A chain from column 2 to 4 gets mark 1 on column 2 and mark 2 on columns 3 and 4. A chain of
    // one column gets only mark 1.
    for (int i = first + 1; i <= last; ++i) cols.GetItem(i)->TogetherMark = 2;
    index = last + 1;
  }
}

void BindRowSpans(TRF* run) {
  TReportPart& part = *run->FCurPart;
  TCols& cols = part.FCols;
  part.FRowSpansOn = false;
  part.FOwnStyleSpans = false;
  // Read from the last definition to the first: a column takes the first one that fits and is then
  // no longer rstNoSet, so the later definition in the script wins.
  for (auto def = run->FRowSpanDefs.rbegin(); def != run->FRowSpanDefs.rend(); ++def) {
    if (def->Mode == rstNone) continue;
    part.FRowSpansOn = true;
    for (int i = 0; i < cols.Count(); ++i) {
      TCol& col = *cols.GetItem(i);
      bool included = true;
      if (col.RowSpanKind != rstNoSet ||
          FieldInList(0, 0, col.Alias, col.FieldName, def->ColList, included) < 0 || !included)
        continue;
      col.RowSpanKind = def->Mode;
      col.SpanHideBorders = def->HideBorders;
      col.SpanChangeText = def->ChangeText;
      col.HiddenTextFormat = nullptr;
      if (def->ChangeText) {
        // Compiled anew for each column. The column keeps a bare pointer, and the entry in
        // FColFormats frees the format.
        col.HiddenTextFormat = CompileFormatString(run, def->HiddenText, true);
        if (col.HiddenTextFormat)
          part.FColFormats.emplace_back(col.HiddenTextFormat, [](TFormatCommands* format) {
            if (const auto& free = LirnServices().FreeFormat) free(nullptr, format);
          });
      }
      col.HasHiddenProps = def->OwnProps;
      if (def->OwnProps) part.FOwnStyleSpans = true;
      col.HiddenProps = def->Props;
      col.SpanTerminateLevel = def->TerminateLevel;
      col.SpanEqualLevel = def->EqualLevel;
      col.SpanIncludeNull = def->IncludeEmpty;
    }
  }
  // The definitions are used up here and do not reach the next part.
  run->FRowSpanDefs.clear();
  if (!part.FRowSpansOn) {
    for (int i = 0; i < cols.Count(); ++i)
      if (cols.GetItem(i)->RowSpanKind == rstNoSet) cols.GetItem(i)->RowSpanKind = rstNone;
    return;
  }
  const std::int32_t last = part.FGroupBys.Count() - 1;
  // A grouped column takes the outermost level that groups by it: with levels 2 and 3 and no level
  // set, it gets 2 and keeps it at 3. A smaller level set by the definition stays.
  for (int l = 1; l <= last; ++l)
    for (int i = 0; i < cols.Count(); ++i) {
      TCol& col = *cols.GetItem(i);
      if (OutputSpanned(col) && OutputGroupsBy(*part.FGroupBys.GetItem(l), col) &&
          (col.SpanEqualLevel < 0 || col.SpanEqualLevel > l))
        col.SpanEqualLevel = l;
    }
  for (int i = 0; i < cols.Count(); ++i) {
    TCol& col = *cols.GetItem(i);
    if (col.RowSpanKind == rstNoSet) {
      col.RowSpanKind = rstNone;
      continue;
    }
    col.SpanGroupRowsLevel = -1;
    // With last at 2, a negative level becomes SpanEqualLevel if there is one, else 2, and a level
    // of 5 is cut to 2. INT32_MIN is kept out of this default and is only raised to
    // FNewHeadByLevel below.
    if (col.SpanTerminateLevel < 0 && col.SpanTerminateLevel != INT32_MIN)
      col.SpanTerminateLevel = col.SpanEqualLevel >= 0 ? col.SpanEqualLevel : last;
    if (col.SpanTerminateLevel > last) col.SpanTerminateLevel = last;
    // Applied after the cap, so the level of a new table head is the final lower bound.
    if (col.SpanTerminateLevel < part.FNewHeadByLevel) col.SpanTerminateLevel = part.FNewHeadByLevel;
  }
  for (int l = 1; l <= last; ++l) {
    TGroupBy& level = *part.FGroupBys.GetItem(l);
    const bool rows = level.HeadShown || level.TailShown || level.NewHeadBy ||
                      level.ShowTotalInHead || level.ShowNumCols ||
                      OutputLevelHasTextBefore(level, true) || OutputLevelHasTextBefore(level, false);
    if (!rows) continue;
    for (int i = 0; i < cols.Count(); ++i) {
      TCol& col = *cols.GetItem(i);
      // Records the deepest level below the column's terminate level that writes rows of its own.
      // A column terminating at 1, with such rows at levels 2 and 3, ends with 3; without any it
      // keeps -1.
      if (col.RowSpanKind != rstNone && col.SpanTerminateLevel < l) col.SpanGroupRowsLevel = l;
    }
  }
}

// Must run once for each build of a part, since SetGroupTextModes adds to the formats in place and
// BindRowSpans empties the definitions it uses. FCurPart must already have its columns and levels.
void PrepareOutputSettings(TRF* run) {
  SetGroupTextModes(run);
  SetKeyFieldFlags(run);
  MarkTogetherChains(run);
  ApplyGroupCellStyles(run);
  FinishColumnCellsForType(run);
  SetPartDefaultCellProps(run);
  BindRowSpans(run);
  TurnRotatedMargins(run);
}

}  // namespace qel
