/*
 * Carries what a first pass over a report part has gathered to a second pass that writes the
 * output. Totals are stored once per innermost group, and an outer level's total is rebuilt by
 * adding consecutive groups up to the one that closed it. BeginLevelTotals lends these sums to the
 * columns and EndLevelTotals takes them back, so the calls go in pairs, with the column list
 * unchanged between them. Saved heads and row-span runs are likewise appended in order and found
 * again by position.
 */
#include "report/model/qelLirn_SaveTtls.h"

#include <algorithm>

#include "report/engine/qelLirn_Main.h"
#include "report/model/qelLirn_Cols.h"

namespace qel {

namespace {

TTtlSum* SaveTtlsLevelTotal(TCol& col, int level) {
  if (level < 0 || level >= static_cast<int>(col.Totals.size())) return nullptr;
  return &col.Totals[static_cast<size_t>(level)];
}

// A Sum of 0 alone does not make it empty: 5 and -5 cancel out, yet their counts must still reach
// the outer levels.
bool SaveTtlsIsEmpty(const TTtlSum& total) {
  return total.Sum == 0 && total.ExistCount == 0 && total.NotNullCount == 0 &&
         total.NotZeroCount == 0;
}

}  // namespace

TSaveTtl& TSaveTtls::Add(std::int32_t level, std::int32_t allRows, std::int32_t existRows,
                         std::int32_t visibleRows, int entryCount) {
  TSaveTtl& item = FItems.emplace_back();
  item.Level = level;
  item.Rows = {allRows, existRows, visibleRows};
  item.Entries.reserve(static_cast<size_t>(std::max(entryCount, 0)));
  return item;
}

TSaveTtl* TSaveTtls::GetItem(int index) {
  return index >= 0 && index < Count() ? &FItems[static_cast<size_t>(index)] : nullptr;
}

const TSaveTtl* TSaveTtls::GetItem(int index) const {
  return index >= 0 && index < Count() ? &FItems[static_cast<size_t>(index)] : nullptr;
}

void SaveLevelTotals(const TCols& cols, TSaveTtls& saved, std::int32_t changedLevel,
                     int innermostLevel, const TLevelRows& innermostRows) {
  std::vector<TOneSaveTtl> entries;
  for (int i = 0; i < cols.Count(); ++i) {
    TCol* col = cols.GetItem(i);
    if (col->TotalKind == ttNone) continue;
    const TTtlSum total = col->LevelTotal(innermostLevel);
    if (!SaveTtlsIsEmpty(total)) entries.push_back({col, total});
  }
  TSaveTtl& item = saved.Add(changedLevel, innermostRows[0], innermostRows[1], innermostRows[2],
                             static_cast<int>(entries.size()));
  item.Entries = std::move(entries);
}

int GroupCaptionColumn(TRF* run, int level) {
  if (!run || !run->FCurPart || level < 1) return -1;
  TReportPart& part = *run->FCurPart;
  const TGroupBy* groupBy = part.FGroupBys.GetItem(level);
  if (!groupBy || groupBy->GroupCols.empty()) return -1;
  for (int i = 0; i < part.FCols.Count(); ++i)
    if (part.FCols.GetItem(i) == groupBy->GroupCols.front()) return i;
  return -1;
}

bool IsGroupCaptionColumn(TRF* run, int level, int columnIndex) {
  // Without the first test an index of -1 would match a level that has no caption column, for
  // which the lookup also gives -1.
  return columnIndex >= 0 && columnIndex == GroupCaptionColumn(run, level);
}

void BeginLevelTotals(TCols& cols, TSaveTtls& saved, std::int32_t cursor, int level,
                      TLevelRows& shown, bool nullOthers, int captionColumn) {
  // The columns will point into this array, so it must not be resized or refilled before
  // EndLevelTotals; a second Begin on the same object would also lose the original value pointers.
  saved.FParked.assign(static_cast<size_t>(cols.Count()), {});
  for (int i = 0; i < cols.Count(); ++i) {
    TCol& col = *cols.GetItem(i);
    TSaveTtls::TParked& parked = saved.FParked[static_cast<size_t>(i)];
    parked.CurValue = col.CurValue;
    // The level's totals are replaced below: every level takes its counts first.
    col.SettleCounts();
    TTtlSum* total = SaveTtlsLevelTotal(col, level);
    if (col.TotalKind != ttNone && total) {
      parked.Total = *total;
      *total = TTtlSum{};
    }
  }
  shown = {0, 0, 0};
  // With saved groups closed at levels 3, 2 and 1, cursor 0 and level 2, the loop adds the first
  // two and stops; row counts {4, 4, 3} and {2, 2, 2} give shown {6, 6, 5}. A cursor past the end
  // leaves shown at zero.
  for (int k = std::max(cursor, 0); k < saved.Count(); ++k) {
    const TSaveTtl& item = *saved.GetItem(k);
    for (const TOneSaveTtl& entry : item.Entries) {
      TTtlSum* total = entry.Column ? SaveTtlsLevelTotal(*entry.Column, level) : nullptr;
      if (!total) continue;
      total->Sum += entry.Total.Sum;
      AddTotalCounts(*total, entry.Total);
    }
    for (size_t r = 0; r < shown.size(); ++r) shown[r] += item.Rows[r];
    if (item.Level <= level) break;  // this group closed the level's group
  }
  for (int i = 0; i < cols.Count(); ++i) {
    TCol& col = *cols.GetItem(i);
    TSaveTtls::TParked& parked = saved.FParked[static_cast<size_t>(i)];
    // A ttCalcNotShow column had its accumulator swapped as well, but here it is treated like a
    // column without a total.
    if (col.TotalKind != ttNone && col.TotalKind != ttCalcNotShow) {
      parked.TotalValue = Variant(GetTotal(col, level, shown[0]));
      col.CurValue = &parked.TotalValue;
    } else if (nullOthers && i != captionColumn) {
      parked.TotalValue = Variant::Null();
      col.CurValue = &parked.TotalValue;
    }
  }
}

void EndLevelTotals(TCols& cols, TSaveTtls& saved, int level) {
  const int parkedCount = static_cast<int>(saved.FParked.size());
  for (int i = 0; i < cols.Count() && i < parkedCount; ++i) {
    TCol& col = *cols.GetItem(i);
    TSaveTtls::TParked& parked = saved.FParked[static_cast<size_t>(i)];
    col.SettleCounts();  // rows added meanwhile count in the other levels
    TTtlSum* total = SaveTtlsLevelTotal(col, level);
    if (col.TotalKind != ttNone && total) *total = parked.Total;
    col.CurValue = parked.CurValue;
  }
  // Cleared only after the loop, since until then a column's CurValue may point into this array.
  saved.FParked.clear();
}

// ---- Saved heads ----------------------------------------------------------------

TOneSaveHead& TSaveHead::Add(TCol& column) {
  // The samples belong to the column, not the head, so the preceding table's width has to be taken
  // before the column is entered again.
  column.SampleCount = 0;
  if (column.WidthSamples) column.WidthSamples->Clear();
  return FItems.emplace_back(TOneSaveHead{&column, 0});
}

TOneSaveHead* TSaveHead::GetItem(int index) {
  return index >= 0 && index < Count() ? &FItems[static_cast<size_t>(index)] : nullptr;
}

// Each head is allocated separately so that its address, kept in FCurSaveHead, survives growth of
// the vector.
TSaveHead& TSaveHeads::Add() { return *FItems.emplace_back(std::make_unique<TSaveHead>()); }

TSaveHead* TSaveHeads::GetItem(int index) const {
  return index >= 0 && index < Count() ? FItems[static_cast<size_t>(index)].get() : nullptr;
}

int TSaveHeads::IndexOf(const TSaveHead* head) const {
  for (int i = 0; i < Count(); ++i)
    if (FItems[static_cast<size_t>(i)].get() == head) return i;
  return -1;
}

void AddSavedHead(TReportPartData& part) {
  if (!part.FSaveHeads) part.FSaveHeads = new TSaveHeads;
  TSaveHead& head = part.FSaveHeads->Add();
  part.FCurSaveHead = &head;
  for (int i = 0; i < part.FCols.Count(); ++i) {
    TCol& col = *part.FCols.GetItem(i);
    const bool crossBody = col.HorType == htHorBody;
    // Tested first, so that a cross template's body column is hidden and not entered by the next
    // branch, which takes body columns even when invisible or of fixed width.
    if (col.HorType != htSimpleField && col.CrossTemplate && !col.HorCase &&
        part.FHasAutoCrosses) {
      col.Visible = false;
    } else if ((col.Visible && col.AutoWidth) || crossBody) {
      head.Add(col);
    }
  }
}

void NextSavedHead(TReportPartData& part) {
  if (!part.FSaveHeads) return;
  // With no current head IndexOf gives -1, so the step leads to the first head.
  const int index = part.FSaveHeads->IndexOf(part.FCurSaveHead);
  part.FCurSaveHead = part.FSaveHeads->GetItem(index + 1);
}

TSaveRowSpan& TSaveRowSpans::Add(bool flag, std::int32_t height) {
  TSaveRowSpan& item = FItems.emplace_back();
  item.Flag = flag;
  item.Height = height;
  // Kept as an index because growth of the vector may move the earlier runs.
  CurrentIndex = Count() - 1;
  return item;
}

TSaveRowSpan* TSaveRowSpans::GetItem(int index) {
  return index >= 0 && index < Count() ? &FItems[static_cast<size_t>(index)] : nullptr;
}

}  // namespace qel
