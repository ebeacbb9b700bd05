// What the preparation pass of a part records for its output pass, in the
// order groups and runs end: the totals of every innermost group, and the
// row-span runs of a spanned column. The output pass walks them with cursors,
// and switches the columns to the totals of any level around a piece of
// output.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/variant.h"
#include "report/engine/qelLirn_RunState.h"

namespace qel {

// The accumulator of one column in an innermost group.
struct TOneSaveTtl {
  TCol* Column = nullptr;
  TTtlSum Total;
};

// One innermost group: the level of the break that closed it, its counts of
// all, existing and visible rows, and the accumulators that were not empty.
struct TSaveTtl {
  std::int32_t Level = 0;
  std::array<std::int32_t, 3> Rows{};
  std::vector<TOneSaveTtl> Entries;
};

// Row counts: all, existing, visible.
using TLevelRows = std::array<std::int32_t, 3>;

class TSaveTtls {
public:
  TSaveTtl& Add(std::int32_t level, std::int32_t allRows, std::int32_t existRows,
                std::int32_t visibleRows, int entryCount);
  int Count() const { return static_cast<int>(FItems.size()); }
  TSaveTtl* GetItem(int index);
  const TSaveTtl* GetItem(int index) const;

private:
  friend void BeginLevelTotals(TCols&, TSaveTtls&, std::int32_t, int, TLevelRows&, bool, int);
  friend void EndLevelTotals(TCols&, TSaveTtls&, int);

  // What BeginLevelTotals takes from each column until EndLevelTotals.
  struct TParked {
    Variant* CurValue = nullptr;
    TTtlSum Total;
    Variant TotalValue;  // the value the column shows meanwhile
  };

  std::vector<TSaveTtl> FItems;
  std::vector<TParked> FParked;
};

// Preparation pass, at a break and at the end of the records: one item with
// the break's level and the innermost group's row counts, and an entry, in
// column order, for every total column whose innermost accumulator is not
// empty.
void SaveLevelTotals(const TCols& cols, TSaveTtls& saved, std::int32_t changedLevel,
                     int innermostLevel, const TLevelRows& innermostRows);

// The column in which a level writes its caption: the first of its group
// field columns, whose caption and value its standard caption begins with.
// Level 0 (the whole part) and the EACHROW level have none. A spreadsheet's
// totals row keeps this column's value, so that the texts around the
// totals can name the group they close.
bool IsGroupCaptionColumn(TRF* run, int level, int columnIndex);
// The index of that column among the part's columns; -1 when none.
int GroupCaptionColumn(TRF* run, int level);

// Switches every column to the totals of the level at the part's saved-total
// cursor (the item of the current innermost group): the saved groups from
// the cursor on are added up, up to the first that closed a group of this
// level (or the last); `shown` gets their row counts. Total columns then
// show their total; with nullOthers (flat ODS output) the other columns but
// the level's caption column (GroupCaptionColumn) show Null.
void BeginLevelTotals(TCols& cols, TSaveTtls& saved, std::int32_t cursor, int level,
                      TLevelRows& shown, bool nullOthers, int captionColumn);
// Puts back every accumulator and value slot that BeginLevelTotals changed.
void EndLevelTotals(TCols& cols, TSaveTtls& saved, int level);

// ---- Saved heads ----------------------------------------------------------------

// A column of a table whose width the preparation pass measures, with that
// width once the table has ended.
struct TOneSaveHead {
  TCol* Column = nullptr;
  std::int32_t Width = 0;
};

// One table: the part's first, and one per NEWHEADBY group.
class TSaveHead {
public:
  // Enters the column with width 0 and restarts its automatic-width
  // samples, so that they count this table's cells only.
  TOneSaveHead& Add(TCol& column);
  int Count() const { return static_cast<int>(FItems.size()); }
  TOneSaveHead* GetItem(int index);

private:
  std::vector<TOneSaveHead> FItems;
};

class TSaveHeads {
public:
  TSaveHead& Add();
  int Count() const { return static_cast<int>(FItems.size()); }
  TSaveHead* GetItem(int index) const;
  int IndexOf(const TSaveHead* head) const;

private:
  std::vector<std::unique_ptr<TSaveHead>> FItems;
};

// Preparation pass, as a table begins: a new saved head becomes the part's
// current one, entering every visible column with automatic width and every
// cross body column. A cross template left without a case, in a part whose
// crosses find their cases themselves, is hidden instead.
void AddSavedHead(TReportPartData& part);
// Output pass, at a NEWHEADBY break: the next table's saved head becomes
// current (none past the last).
void NextSavedHead(TReportPartData& part);

// The runs of joined rows of one row-spanned column, in row order.
struct TSaveRowSpan {
  std::int32_t Height = 0;    // lines of its rows
  std::int32_t RowCount = 1;
  bool Flag = false;          // the column's flag when the run began
};

class TSaveRowSpans {
public:
  // A new run of one row; it becomes the current one.
  TSaveRowSpan& Add(bool flag, std::int32_t height);
  int Count() const { return static_cast<int>(FItems.size()); }
  TSaveRowSpan* GetItem(int index);
  TSaveRowSpan* Current() { return GetItem(CurrentIndex); }

  std::int32_t CurrentIndex = -1;  // none until the first run

private:
  std::vector<TSaveRowSpan> FItems;
};

}  // namespace qel
