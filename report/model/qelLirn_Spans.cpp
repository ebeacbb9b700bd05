/*
 * Works out which columns a united head covers, and how runs of equal cells in consecutive rows
 * are joined or hidden. Heads are sorted by kind, templates are bound to the cases of their cross,
 * and each layout resolves hot, field and number ends in that order before cell properties are
 * inherited. Row spans take two passes: the first records the runs in each column's SavedSpans,
 * the second replays them through SpanRowsLeft, SpanStarts and SpanTextFlag. The engine reaches
 * these functions through the LirnServices table.
 */
#include "report/model/qelLirn_Spans.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/qelunits.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_FieldLists.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_Markup.h"
#include "report/model/qelLirn_Cols.h"
#include "report/model/qelLirn_Cross.h"
#include "report/model/qelLirn_HotCols.h"
#include "report/model/qelLirn_SaveTtls.h"

namespace qel {

namespace {

// Alias and field of a reference, upper case, alias "A" when none.
std::pair<std::string, std::string> SpansSplitRef(const std::string& ref) {
  // Spaces are trimmed before and after the split, so " b . name " gives the pair B and NAME.
  std::string alias, field;
  SplitAliasField(Trim(ref), alias, field);
  return {AnsiUpperCase(Trim(alias)), AnsiUpperCase(Trim(field))};
}

// The reference must already be upper case, as SpansSplitRef returns it; only the column's side is
// converted here.
bool SpansNamed(const TCol& col, const std::pair<std::string, std::string>& ref) {
  return AnsiUpperCase(col.Alias) == ref.first && AnsiUpperCase(col.FieldName) == ref.second;
}

// A positive result of FieldInList means found; the include flag is there for the call and is not
// read afterwards.
bool SpansListed(const std::pair<std::string, std::string>& ref, const std::string& list) {
  bool include = true;
  return FieldInList(0, 0, ref.first, ref.second, list, include) > 0;
}

// Ends given backwards are taken the right way round.
void SpansOrderEnds(const TCols& cols, TUnionColData& head) {
  // With one end still null nothing is swapped, so this may run on a half-resolved head. Ends at
  // columns 5 and 2 become 2 and 5.
  if (head.FirstCol && head.LastCol && cols.IndexOf(head.LastCol) < cols.IndexOf(head.FirstCol))
    std::swap(head.FirstCol, head.LastCol);
}

// The cross is found by address, not by content. A result of -1 means it does not belong to the
// current part.
int SpansCrossIndex(TRF* run, const THors& cross) {
  const auto& crosses = run->FCurPart->FHors;
  for (size_t i = 0; i < crosses.size(); ++i)
    if (crosses[i].get() == &cross) return static_cast<int>(i);
  return -1;
}

}  // namespace

void ParseUnionHotRefs(TRF* run, TUnionColData& head) {
  // One tilde in either end is enough to make both ends hot, because ResolveUnionHotRefs works
  // only on heads that have both.
  if (head.FromRef.find('~') == std::string::npos && head.ToRef.find('~') == std::string::npos)
    return;
  head.FromHot = std::make_shared<TSpecField>();
  head.FromHot->Item = head.FromRef;
  ParseSpecField(run, head.FromRef, *head.FromHot);
  head.ToHot = std::make_shared<TSpecField>();
  head.ToHot->Item = head.ToRef;
  ParseSpecField(run, head.ToRef, *head.ToHot);
  run->FCurPart->FHasHotHeads = true;
}

// Sorts the heads before any case exists. Ends and bindings of an earlier preparation are cleared
// first, since BuildCaseUnionCols takes a set FirstCol as the sign that a head already has its
// case.
void BindToCrosses(TRF* run) {
  TUnionCols& heads = run->FCurPart->FUnionCols;
  for (int i = 0; i < heads.Count(); ++i) {
    TUnionCol& head = *heads.GetItem(i);
    head.FirstCol = head.LastCol = nullptr;
    head.BoundCross = -1;
    // Valid for now; ResolveUnionHotRefs decides again at each layout.
    if (head.FromHot || head.ToHot) {
      head.Valid = true;
      continue;
    }
    // An end given by number holds no field name, so it is left out of the test.
    if ((head.FromNum < 0 && IsCrossHeadField(run, head.FromRef)) ||
        (head.ToNum < 0 && IsCrossHeadField(run, head.ToRef))) {
      head.Kind = ucCrossHead;
      head.Valid = true;
    }
    // A head whose first end is a number gets no verdict here: ResolveUnionNumRefs sets its
    // validity once both ends are known.
    if (head.FromNum < 0) {
      const std::int32_t b = CrossOfBodyField(run, head.FromRef);
      // A number at the far end counts as -1, so a head that mixes a body field with a number does
      // not become a template. Ends in crosses 0 and 0 make a template of cross 0; ends in crosses
      // 0 and 1 leave an ordinary head.
      const std::int32_t a = head.ToNum >= 0 ? -1 : CrossOfBodyField(run, head.ToRef);
      if (b < 0 || a != b) {
        head.Valid = true;
      } else {
        head.BoundCross = b;
        head.Valid = false;  // a template: each case gets a valid copy
      }
    }
  }
}

// Ends that are already set are kept, so a copied head must come here with both cleared. For each
// end the first matching body column wins.
void BindUnionColToCase(TRF* run, TUnionColData& head, THor& item) {
  const auto from = SpansSplitRef(head.FromRef);
  const auto to = SpansSplitRef(head.ToRef);
  const TLirnServices& services = LirnServices();
  for (TCol* col : item.BodyCols) {
    if (!col) continue;
    if (!head.FirstCol && SpansNamed(*col, from)) {
      head.FirstCol = col;
      // The text shows the case's head values: its static part runs now.
      if (head.HeadText && services.PrepareFormat) {
        // The format is prepared with this column as the run's current one; the previous current
        // column is put back for the caller.
        TCol* saved = run->FCurCol;
        run->FCurCol = col;
        services.PrepareFormat(run, head.HeadText, col);
        run->FCurCol = saved;
      }
    }
    if (!head.LastCol && SpansNamed(*col, to)) head.LastCol = col;
    if (head.FirstCol && head.LastCol) break;
  }
  SpansOrderEnds(run->FCurPart->FCols, head);
  // Set even when an end was not found among the case's columns: ResolveUnionFieldRefs then looks
  // for the missing end in the whole part.
  head.Valid = true;
}

// Called for one new case of the cross. With a template at position 0, the first case binds it in
// place; the second inserts a copy at 1 and binds that; the third skips 0, copies 1 to position 2
// and binds the copy there.
void BuildCaseUnionCols(TRF* run, THors& cross, THor& item) {
  const int crossIndex = SpansCrossIndex(run, cross);
  TUnionCols& heads = run->FCurPart->FUnionCols;
  const TLirnServices& services = LirnServices();
  for (int i = 0; i < heads.Count(); ++i) {
    TUnionCol* head = heads.GetItem(i);
    // The test for a negative index matters: unbound heads carry -1 too and would otherwise match
    // a cross that was not found.
    if (head->BoundCross != crossIndex || crossIndex < 0) continue;
    if (head->FirstCol) {
      // The bound head keeps a copy of the text; the new copy after it,
      // still a template, takes this case.
      TUnionCol& copy = heads.Insert(i + 1);
      // The insertion changed the collection, so the head is fetched again before it is read.
      head = heads.GetItem(i);
      // Copies the data part alone, while the copy's own place in the collection stays. BoundCross
      // is still the cross index at this point, which keeps the copy a template.
      static_cast<TUnionColData&>(copy) = *head;
      copy.FirstCol = copy.LastCol = nullptr;
      if (head->HeadText && services.CopyFormat) {
        head->HeadText = services.CopyFormat(run, head->HeadText);
        // The cross takes the copied format into its list of owned title formats, since the head
        // itself only points to it.
        if (head->HeadText) cross.OwnedTitleFormats.push_back(head->HeadText);
      }
      // Matches no cross index and differs from the -1 of unbound heads, so later cases pass this
      // head by.
      head->BoundCross = -2;
      head = &copy;
      // Steps over the copy, which is bound just below; visited again in this loop it would be
      // taken for a used template and copied once more.
      ++i;
    }
    BindUnionColToCase(run, *head, item);
  }
}

// ResolveSpecField leaves the column it found in the run's FCurCol, from where each end is picked
// up; the caller's current column is restored after the loop.
void ResolveUnionHotRefs(TRF* run) {
  TUnionCols& heads = run->FCurPart->FUnionCols;
  TCol* saved = run->FCurCol;
  for (int i = 0; i < heads.Count(); ++i) {
    TUnionCol& head = *heads.GetItem(i);
    if (!head.FromHot || !head.ToHot) continue;
    // Stays false when either end fails, so a half-resolved head is not output.
    head.Valid = false;
    if (!ResolveSpecField(run, false, *head.FromHot)) continue;
    head.FirstCol = run->FCurCol;
    if (!ResolveSpecField(run, false, *head.ToHot)) continue;
    head.LastCol = run->FCurCol;
    SpansOrderEnds(run->FCurPart->FCols, head);
    head.Valid = true;
  }
  run->FCurCol = saved;
}

// Fills the ends named by field and leaves Valid alone. A template that never received a case
// therefore stays invalid here.
void ResolveUnionFieldRefs(TRF* run) {
  TReportPart& part = *run->FCurPart;
  TCols& cols = part.FCols;
  TUnionCols& heads = part.FUnionCols;
  for (int i = 0; i < heads.Count(); ++i) {
    TUnionCol& head = *heads.GetItem(i);
    if (head.FromHot || head.ToHot || (head.FromNum >= 0 && head.ToNum >= 0)) continue;
    // Ends bound earlier are kept. Cross head fields are worked out again at each layout, because
    // their range depends on the columns of all cases.
    if (head.FirstCol && head.LastCol && head.Kind != ucCrossHead) continue;
    const auto from = SpansSplitRef(head.FromRef);
    const auto to = SpansSplitRef(head.ToRef);
    if (part.FCrossOn) {
      // A cross head field stands for all the body columns of all cases.
      for (const auto& cross : part.FHors) {
        const bool fromHead = head.FromNum < 0 && SpansListed(from, cross->HeadFields);
        const bool toHead = head.ToNum < 0 && SpansListed(to, cross->HeadFields);
        if (!fromHead && !toHead) continue;
        TCol* first = nullptr;
        TCol* last = nullptr;
        for (int c = 0; c < cols.Count(); ++c) {
          TCol* col = cols.GetItem(c);
          if (col->HorType != htHorBody || !col->HorCase || col->HorCase->Owner != cross.get())
            continue;
          if (!first) first = col;
          last = col;
        }
        // The near end takes the first body column and the far end the last. For a cross whose
        // body columns stand at 3 to 8, a head with the same head field at both ends covers 3 to
        // 8.
        if (fromHead) head.FirstCol = first;
        if (toHead) head.LastCol = last;
      }
    }
    // Looks up by name whatever is still missing and stops once both ends are set. Ends given by
    // number are left for ResolveUnionNumRefs.
    for (int c = 0; c < cols.Count() && (!head.FirstCol || !head.LastCol); ++c) {
      TCol* col = cols.GetItem(c);
      if (!head.FirstCol && head.FromNum < 0 && SpansNamed(*col, from)) head.FirstCol = col;
      if (!head.LastCol && head.ToNum < 0 && SpansNamed(*col, to)) head.LastCol = col;
    }
    // A field that matches no column puts both ends on the first column; an end given by number is
    // replaced afterwards by ResolveUnionNumRefs.
    if ((head.FromNum < 0 && !head.FirstCol) || (head.ToNum < 0 && !head.LastCol))
      head.FirstCol = head.LastCol = cols.GetItem(0);
    SpansOrderEnds(cols, head);
  }
}

// Must follow ResolveUnionFieldRefs: for a head from a field to a number the first end comes from
// there, and validity is judged here on both ends together.
void ResolveUnionNumRefs(TRF* run) {
  TReportPart& part = *run->FCurPart;
  TUnionCols& heads = part.FUnionCols;
  for (int i = 0; i < heads.Count(); ++i) {
    TUnionCol& head = *heads.GetItem(i);
    if (head.FromNum < 0 && head.ToNum < 0) continue;
    if (head.FromNum >= 0) head.FirstCol = GetVisibleColOnPage(part.FCols, head.FromNum, 1);
    if (head.ToNum >= 0) head.LastCol = GetVisibleColOnPage(part.FCols, head.ToNum, 1);
    head.Valid = head.FirstCol && head.LastCol;
    if (head.Valid) SpansOrderEnds(part.FCols, head);
  }
}

namespace {

// Index of each side in the border and margin arrays of TCellProp.
constexpr size_t SpansLeft = 0;
constexpr size_t SpansTop = 1;
constexpr size_t SpansRight = 2;
constexpr size_t SpansBottom = 3;

// The first and last columns of the head's range that are output.
bool SpansOutputRange(const TCols& cols, const TUnionColData& head, int& first, int& last) {
  // An end that is null or no longer among the columns makes the range unusable.
  int a = cols.IndexOf(head.FirstCol);
  int b = cols.IndexOf(head.LastCol);
  if (a < 0 || b < 0) return false;
  if (a > b) std::swap(a, b);
  // Hidden columns are trimmed from both edges, those in the middle stay inside. A range 2 to 6
  // with 2 and 5 hidden gives 3 to 6; a range with nothing visible gives false.
  first = last = -1;
  for (int k = a; k <= b; ++k)
    if (cols.GetItem(k)->Visible) {
      if (first < 0) first = k;
      last = k;
    }
  return first >= 0;
}

}  // namespace

void InheritUnionCellProps(TRF* run) {
  TReportPart& part = *run->FCurPart;
  TCols& cols = part.FCols;
  TUnionCols& heads = part.FUnionCols;
  // Goes from the last head to the first, because a head passes its bottom border to a later one.
  // That one's EffectiveProps must be merged by then, or the merge would overwrite the border it
  // received.
  for (int i = heads.Count() - 1; i >= 0; --i) {
    TUnionCol& head = *heads.GetItem(i);
    int first = -1;
    int last = -1;
    if (!head.Valid || !SpansOutputRange(cols, head, first, last)) continue;
    const TCellProp& own = head.Props;
    const TCellProp& lastProps = cols.GetItem(last)->Props;
    // The right side is chosen before the merge, which starts from the first covered column and
    // would bring in that column's right side instead.
    const auto width = own.BorderWidth[SpansRight] < 0 ? lastProps.BorderWidth[SpansRight]
                                                       : own.BorderWidth[SpansRight];
    const auto color = own.BorderColor[SpansRight] == 0x1FFFFFFF ? lastProps.BorderColor[SpansRight]
                                                                 : own.BorderColor[SpansRight];
    const auto style = own.BorderStyle[SpansRight] == lsNone ? lastProps.BorderStyle[SpansRight]
                                                             : own.BorderStyle[SpansRight];
    const auto margin =
        own.Margin[SpansRight] < 0 ? lastProps.Margin[SpansRight] : own.Margin[SpansRight];
    MergeCellPropsOfType(run->FRepType, head.EffectiveProps, cols.GetItem(first)->Props, own);
    head.EffectiveProps.BorderWidth[SpansRight] = width;
    head.EffectiveProps.BorderColor[SpansRight] = color;
    head.EffectiveProps.BorderStyle[SpansRight] = style;
    head.EffectiveProps.Margin[SpansRight] = margin;
    if (run->FRepType != rtHTML) continue;
    // One visible column before the range is enough to drop the left border.
    for (int k = 0; k < first; ++k)
      if (cols.GetItem(k)->Visible) {
        head.EffectiveProps.BorderWidth[SpansLeft] = 0;
        break;
      }
    const std::int16_t bottom = head.EffectiveProps.BorderWidth[SpansBottom];
    head.EffectiveProps.BorderWidth[SpansBottom] = 0;
    for (int k = first; k <= last; ++k) {
      TCol* col = cols.GetItem(k);
      // The column's own top takes the border unless a later valid head covers this column; the
      // nearest such head takes it then.
      std::int16_t* top = &col->Props.BorderWidth[SpansTop];
      for (int j = i + 1; j < heads.Count(); ++j) {
        TUnionCol& below = *heads.GetItem(j);
        int from = -1;
        int to = -1;
        if (below.Valid && SpansOutputRange(cols, below, from, to) && from <= k && k <= to) {
          top = &below.EffectiveProps.BorderWidth[SpansTop];
          break;
        }
      }
      // The border is only ever raised: a bottom of 3 turns a top of 1 into 3 and leaves a top of
      // 4. Repeating the step changes nothing.
      if (*top < bottom) *top = bottom;
    }
  }
}

// ---- Row spans ------------------------------------------------------------------

namespace {

bool RowSpanned(const TCol& col) {
  return col.RowSpanKind == rstSpan || col.RowSpanKind == rstHideText;
}

// Calls the step with each joined or text-hiding column and its index, in column order and whether
// visible or not.
template <class Step>
void ForEachRowSpanned(TRF* run, Step step) {
  TCols& cols = run->FCurPart->FCols;
  for (int i = 0; i < cols.Count(); ++i)
    if (TCol& col = *cols.GetItem(i); RowSpanned(col)) step(col, i);
}

// Values that cannot be compared are different.
bool RowSpanValuesDiffer(const Variant& previous, const Variant& current) {
  try {
    return !VarEquals(previous, current);
  } catch (const EVariantError&) {
    return true;
  }
}

// A run starts where the value changes; with INCLUDE Null a null joins the
// run above it.
bool RowSpanValueStarts(const TCol& col) {
  // Without a previous value there is nothing to continue, so the row starts a run.
  if (col.PrevValue.IsEmpty()) return true;
  if (col.SpanIncludeNull && col.Value.IsNull()) return false;
  return RowSpanValuesDiffer(col.PrevValue, col.Value);
}

// Decides whether this row opens a new run in the column. The tests go from the strongest reason
// to the weakest, and textFlag is set only for the last one, where the value itself has not
// changed.
bool RowSpanStarts(TCol& col, std::int32_t breakLevel, bool& textFlag) {
  textFlag = false;
  // The first row of the column has no saved runs yet; creating them here also marks it as a
  // start.
  if (!col.SavedSpans) {
    col.SavedSpans = std::make_shared<TSaveRowSpans>();
    return true;
  }
  if (breakLevel < 0) return col.SpanEqualLevel < 0 && RowSpanValueStarts(col);
  // A level takes part when it is not below the break level. With a break at 1, a
  // SpanTerminateLevel of 2 starts a run, while 0 leaves the decision to the tests below.
  if (col.SpanTerminateLevel >= 0 && col.SpanTerminateLevel >= breakLevel) return true;
  const bool compared = col.SpanEqualLevel < 0 || col.SpanEqualLevel >= breakLevel;
  if (compared && RowSpanValueStarts(col)) return true;
  // Group rows written between the rows cut the run; the value goes on in
  // a new one.
  if (col.SpanGroupRowsLevel >= 0 && col.SpanGroupRowsLevel >= breakLevel) {
    textFlag = true;
    return true;
  }
  return false;
}

// The text that replaces a repeated one; without HIDDENTEXT, empty.
std::string RowSpanHiddenText(TRF* run, TCol& col, int index) {
  if (!col.HiddenTextFormat) return {};
  const TLirnServices& services = LirnServices();
  if (!services.ExecuteFormat)
    throw EInvalidOperation("The report service ExecuteFormat is not installed");
  return services.ExecuteFormat(run, col.HiddenTextFormat, 10, 10, col.Width, 0, &col, index);
}

// The lines of the row's tallest cell, for the types whose merged cells
// count lines: only the cells the row writes count.
std::int32_t RowSpanRowHeight(TRF* run) {
  if (run->FRepType != rtHExcel && run->FRepType != rtFlatODS) return 1;
  std::int32_t height = 1;
  TCols& cols = run->FCurPart->FCols;
  for (int i = 0; i < cols.Count(); ++i) {
    const TCol& col = *cols.GetItem(i);
    // A joined cell that continues a run is covered by the cell above, so its text adds no height.
    if (!col.Visible || (col.RowSpanKind == rstSpan && !col.SpanStarts)) continue;
    // With no list to fill, the call serves for its count: "a<BR>b<BR>c" gives 3 lines.
    std::int32_t lines = SplitToList(static_cast<std::vector<std::string>*>(nullptr), col.Text,
                                     "<BR>", cstNoSet, 0);
    if (col.MaxLines > 0 && lines > col.MaxLines) lines = col.MaxLines;
    height = std::max(height, lines);
  }
  return height;
}

// The properties the span code changes for the row: its own copy of those
// in effect, made the ones in effect.
TCellProp& RowSpanOwnProps(TCol& col) {
  // Taken by value first, because MarkedProps may already point at SpanProps. The column's own
  // Props stay untouched.
  const TCellProp current = col.MarkedProps ? *col.MarkedProps : col.Props;
  col.SpanProps = current;
  col.MarkedProps = &col.SpanProps;
  return col.SpanProps;
}

constexpr size_t RowSpanTop = 1;
constexpr size_t RowSpanBottom = 3;

void RowSpanHideBorders(TCol& col) {
  // SpanRowsLeft counts the current row too. In a run of three, the first row (3 left) loses its
  // bottom border, the second both, and the third (1 left) only its top. A run of one row keeps
  // both.
  const std::int32_t after = col.SpanRowsLeft - 1;
  if (col.SpanStarts) {
    if (after > 0) RowSpanOwnProps(col).BorderWidth[RowSpanBottom] = 0;
    return;
  }
  TCellProp& props = RowSpanOwnProps(col);
  props.BorderWidth[RowSpanTop] = 0;
  if (after > 0) props.BorderWidth[RowSpanBottom] = 0;
}

}  // namespace

void MarkRowSpanStarts(TRF* run) {
  const std::int32_t breakLevel = run->FCurPart->FCurLevel;
  ForEachRowSpanned(run, [breakLevel](TCol& col, int) {
    col.SpanStarts = RowSpanStarts(col, breakLevel, col.SpanTextFlag);
  });
}

void SaveRowSpanRow(TRF* run) {
  ForEachRowSpanned(run, [run](TCol& col, int index) {
    // Texts are replaced before the height is measured, since RowSpanRowHeight reads the texts as
    // they will be written.
    if (!col.SpanChangeText) return;
    const bool replaced = col.RowSpanKind == rstSpan ? col.SpanStarts && col.SpanTextFlag
                                                     : !col.SpanStarts;
    if (replaced) col.Text = RowSpanHiddenText(run, col, index);
  });
  const std::int32_t height = RowSpanRowHeight(run);
  ForEachRowSpanned(run, [height](TCol& col, int) {
    if (!col.SavedSpans) col.SavedSpans = std::make_shared<TSaveRowSpans>();
    TSaveRowSpan* current = col.SavedSpans->Current();
    // A start opens a new run with this row's height. Other rows extend the current one: heights
    // 1, 2 and 1 add up to 4.
    if (col.SpanStarts || !current) {
      col.SavedSpans->Add(col.SpanTextFlag, height);
      return;
    }
    current->Height += height;
    current->RowCount += 1;
  });
}

void StartRowSpans(TRF* run) {
  ForEachRowSpanned(run, [](TCol& col, int) {
    const TSaveRowSpan* first = nullptr;
    if (col.SavedSpans) {
      // Rewinds to the first recorded run. A column with none gets index -1 and no rows left, and
      // its rows are then treated as starts.
      col.SavedSpans->CurrentIndex = 0;
      first = col.SavedSpans->Current();
      if (!first) col.SavedSpans->CurrentIndex = -1;
    }
    col.SpanRowsLeft = first ? first->RowCount : 0;
    col.SpanStarts = true;
    col.SpanTextFlag = false;
  });
}

void PrepareRowSpanCells(TRF* run) {
  TCols& cols = run->FCurPart->FCols;
  for (int i = 0; i < cols.Count(); ++i) cols.GetItem(i)->TextIsValue = true;
  const TLirnServices& services = LirnServices();
  ForEachRowSpanned(run, [run, &services](TCol& col, int index) {
    if (col.RowSpanKind == rstSpan) {
      // The start row's cells cover the rest of the run.
      if (!col.SpanStarts) return;
      // This run continues the value of the run before it, so the value is not shown a second
      // time.
      if (col.SpanTextFlag)
        col.Text = col.SpanChangeText ? RowSpanHiddenText(run, col, index) : std::string();
      const TSaveRowSpan* current = col.SavedSpans ? col.SavedSpans->Current() : nullptr;
      const std::int32_t height = current ? current->Height : 0;
      if (services.StartRowSpanCell)
        for (TVirCell* cell : col.SpanPageCells)
          if (cell) services.StartRowSpanCell(run, cell, height);
      return;
    }
    if (col.SpanChangeText && (!col.SpanStarts || col.SpanTextFlag)) {
      col.Text = RowSpanHiddenText(run, col, index);
      // The cell now holds replacement text, which must not pass for the column's value.
      col.TextIsValue = false;
    }
    if (col.SpanHideBorders) RowSpanHideBorders(col);
  });
}

void AdvanceRowSpans(TRF* run) {
  ForEachRowSpanned(run, [](TCol& col, int) {
    // For runs of 2 rows and 1 row: after the first row 1 is left and the run goes on; after the
    // second the next run is loaded and the third row starts it.
    if (--col.SpanRowsLeft > 0) {
      col.SpanStarts = false;
      return;
    }
    const TSaveRowSpan* next = nullptr;
    // The index stops at Count(), so extra rows cannot push it further; they come out as starts
    // without a run.
    if (col.SavedSpans && col.SavedSpans->CurrentIndex < col.SavedSpans->Count()) {
      ++col.SavedSpans->CurrentIndex;
      next = col.SavedSpans->Current();
    }
    col.SpanRowsLeft = next ? next->RowCount : 0;
    col.SpanTextFlag = next && next->Flag;
    col.SpanStarts = true;
  });
}

void ApplyRowSpanHiddenTextProps(TRF* run) {
  ForEachRowSpanned(run, [run](TCol& col, int) {
    if (!col.HasHiddenProps || (col.SpanStarts && !col.SpanTextFlag)) return;
    // The base is copied because it may be SpanProps, which the merge writes to. Starting from
    // MarkedProps keeps borders that were hidden for this row earlier.
    const TCellProp base = col.MarkedProps ? *col.MarkedProps : col.Props;
    MergeCellProps(run, col.SpanProps, base, col.HiddenProps);
    col.MarkedProps = &col.SpanProps;
  });
}

void InstallLirnSpansServices() {
  TLirnServices& services = LirnServices();
  services.ParseHotRefs = &ParseUnionHotRefs;
  services.BindToCrosses = &BindToCrosses;
  services.BuildCaseUnionCols = &BuildCaseUnionCols;
  // The page layout's steps over united heads.
  services.ResolveHotRefs = &ResolveUnionHotRefs;
  services.ResolveFieldRefs = &ResolveUnionFieldRefs;
  services.ResolveNumRefs = &ResolveUnionNumRefs;
  // The service passes two numbers that the inheritance does not use; the lambda only adapts the
  // call.
  services.InheritCellProps = [](TRF* run, std::int32_t, std::int32_t) { InheritUnionCellProps(run); };
  // The row-span runs of both passes.
  services.MeasureRowSpans = &MarkRowSpanStarts;
  services.SaveRowSpans = &SaveRowSpanRow;
  services.ResetRowSpans = &StartRowSpans;
  services.PrepareRowSpanCells = &PrepareRowSpanCells;
  services.AdvanceRowSpans = &AdvanceRowSpans;
  services.ApplyRowSpanHiddenProps = &ApplyRowSpanHiddenTextProps;
}

namespace {
// Initialising this constant registers the unit at program start, and the installer is handed over
// to run with the report units.
[[maybe_unused]] const bool qelLirnSpansRegistered =
    RegisterUnit({UnitRank::reportUnits, "qelLirn_Spans", &InstallLirnSpansServices, nullptr});
}  // namespace

}  // namespace qel
