/*
 * Puts a part's columns into the order a list of items asks for and, when an item lies in a row
 * above 0, builds the cell descriptions of a multi-row head. The list is walked once to move the
 * columns, with FPosition as the index for the next one, and again over the finished order to
 * describe the cells. FPlacedCross notes how a cross expansion got its body columns, so that those
 * still at 0 can be placed behind their head column. The run needs a current part, and the
 * PlaceBodyCols service once body columns are to be placed.
 */
#include "report/model/qelLirn_ColOrder.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/classes/object.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_FieldLists.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Main.h"
#include "report/model/qelLirn_Cols.h"

namespace qel {

namespace {

// One item of a column order list.
struct TColOrderItem {
  // "*" stands for the columns the list leaves out; an empty name with a Cross number stands for
  // that expansion's body columns as a whole.
  std::string Name;
  std::int32_t Row = 0;
  std::int32_t ColSpan = 1;
  std::int32_t RowSpan = ColRangeOpenEnd;
  std::int32_t Cross = -1;  // from 1; -1 none
};

std::vector<TColOrderItem> ColOrderItems(const std::string& list) {
  std::vector<TColOrderItem> items;
  TColOrderItem item;
  std::int32_t pos = 1;
  while (NextColSpec(item.Name, item.Row, item.ColSpan, item.RowSpan, item.Cross, list, pos))
    items.push_back(item);
  return items;
}

// With FCrossOn off the count is 0 even if FHors has entries: the loops over expansions then do
// nothing, and a Cross number in the list is refused.
int ColOrderCrossCount(const TReportPart& part) {
  return part.FCrossOn ? static_cast<int>(part.FHors.size()) : 0;
}

// The column that a cross expansion's head starts with; nil when none.
TCol* ColOrderFirstHeadCol(const TCols& cols, const THors& cross) {
  int pos = 1;
  std::string first;
  // Just the first name counts: " Region , City" gives Region.
  NextItem(first, cross.HeadFields, pos, ',');
  first = Trim(first);
  return first.empty() ? nullptr : FindCol(cols, first);
}

// cross counts from 0 here, while the list's numbers count from 1. The service moves position on,
// and the result tells the caller where its next column goes.
std::int32_t ColOrderPlaceBodyCols(TRF* run, int cross, std::int32_t position) {
  const auto& place = LirnServices().PlaceBodyCols;
  if (!place) throw EInvalidOperation("The report service PlaceBodyCols is not installed");
  auto& crosses = run->FCurPart->FHors;
  if (cross < 0 || cross >= static_cast<int>(crosses.size()))
    throw EInvalidOperation("No cross expansion " + std::to_string(cross));
  place(run, *crosses[static_cast<size_t>(cross)], position);
  return position;
}

// Serves for one Run: FPosition and FPlacedCols are not reset afterwards.
class TColOrdering {
public:
  TColOrdering(TRF* run, std::string list)
      : FRun(run), FPart(*run->FCurPart), FCols(FPart.FCols), FList(std::move(list)),
        FPlacedCross(static_cast<size_t>(ColOrderCrossCount(FPart)), 0) {}

  void Run() {
    FPart.FMultiRowHead = false;
    bool starGiven = false;
    std::int32_t starPos = 0;
    if (!FList.empty()) {
      FPlaced.assign(static_cast<size_t>(FCols.Count()), false);
      std::vector<TCol*> order;
      for (const TColOrderItem& item : ColOrderItems(FList)) {
        if (item.Name == "*" && item.Cross < 0) {
          if (!starGiven) starPos = FPosition;
          starGiven = true;
          continue;
        }
        PlaceItem(item);
        if (item.Row > 0) FPart.FMultiRowHead = true;
      }
      // The columns not placed now stand from FPosition on and move to the star's place one by
      // one, keeping their order. With columns A B C D and the list "C,*,A", placing gives C A B D
      // with starPos 1 and FPosition 2; the moves then give C B D A.
      if (starGiven)
        for (int from = FPosition, to = starPos; from < FCols.Count(); ++from, ++to)
          FCols.Move(from, to);
    }
    // This also runs for an empty list. It comes after the star's moves because it needs the head
    // column's final index.
    for (size_t cross = 0; cross < FPlacedCross.size(); ++cross)
      if (FPlacedCross[cross] == 0) {
        TCol* head = ColOrderFirstHeadCol(FCols, *FPart.FHors[cross]);
        if (head) ColOrderPlaceBodyCols(FRun, static_cast<int>(cross), FCols.IndexOf(head) + 1);
      }
    if (!FList.empty() && !starGiven && !FPart.FAddCols)
      for (int i = 0; i < FCols.Count(); ++i) {
        TCol& col = *FCols.GetItem(i);
        if (IsPlaced(col)) continue;
        col.Visible = col.SavedVisible = false;
      }
    if (FPart.FMultiRowHead) BuildCellDescs(starGiven);
  }

private:
  bool IsPlaced(const TCol& col) const {
    for (const TCol* placed : FPlacedCols)
      if (placed == &col) return true;
    return false;
  }

  void MoveToPosition(TCol& col) {
    const int index = FCols.IndexOf(&col);
    // FPosition can equal the column count, so the target is capped at the last index.
    FCols.Move(index, std::min(FPosition, FCols.Count() - 1));
    ++FPosition;
    FPlacedCols.push_back(&col);
  }

  void CheckCrossNumber(std::int32_t number) {
    const int count = static_cast<int>(FPlacedCross.size());
    if (number < 1 || number > count)
      LirnError(FRun, recBadNumInCross, {Variant(number), Variant(1), Variant(count)}, false);
  }

  void PlaceItem(const TColOrderItem& item) {
    if (item.Cross < 0) {
      TCol* col = FindCol(FCols, item.Name);
      // Unknown and repeated names are passed over, so the first mention of a column decides its
      // place.
      if (!col || IsPlaced(*col)) return;
      MoveToPosition(*col);
      for (size_t cross = 0; cross < FPlacedCross.size(); ++cross)
        if (FPlacedCross[cross] == 0 && ColOrderFirstHeadCol(FCols, *FPart.FHors[cross]) == col) {
          FPosition = ColOrderPlaceBodyCols(FRun, static_cast<int>(cross), FPosition);
          FPlacedCross[cross] = 1;
        }
      return;
    }
    // The check must come before the number is turned into an index, as 0 would give -1.
    CheckCrossNumber(item.Cross);
    const size_t cross = static_cast<size_t>(item.Cross - 1);
    if (item.Name.empty()) {
      FPosition = ColOrderPlaceBodyCols(FRun, static_cast<int>(cross), FPosition);
      FPlacedCross[cross] = 2;
      return;
    }
    TCol* col = FindCol(FCols, item.Name);
    if (!col || col->HorType != htHorBody)
      LirnError(FRun, recBadBodyColInCross, {Variant(item.Cross), Variant(item.Name)}, false);
    if (IsPlaced(*col)) return;
    MoveToPosition(*col);
    FPlacedCross[cross] = 2;
    THors& hors = *FPart.FHors[cross];
    // Placing body columns by name turns ArrangeXYXY off, unless ArrangeGiven is set.
    if (!hors.ArrangeGiven) hors.ArrangeXYXY = false;
  }

  void BuildCellDescs(bool starGiven) {
    delete FPart.FCellDescs;
    FPart.FCellDescs = new TCellDescs;
    TCellDescs& cells = *FPart.FCellDescs;
    std::vector<const TCol*> described;
    std::vector<bool> crossDescribed(FPlacedCross.size(), false);
    int insertAt = -1;
    TColOrderItem star;
    std::int32_t lastRow = 0;
    for (const TColOrderItem& item : ColOrderItems(FList)) {
      lastRow = item.Row;
      if (item.Name == "*" && item.Cross < 0) {
        // The first star decides; its row and spans are kept for the cells that are inserted for
        // it later.
        if (insertAt < 0) {
          insertAt = cells.Count();
          star = item;
        }
        continue;
      }
      if (item.Cross >= 1 && item.Name.empty()) {
        CheckCrossNumber(item.Cross);
        cells.Add(nullptr, item.Row, item.ColSpan, item.RowSpan, item.Cross - 1, -1);
        crossDescribed[static_cast<size_t>(item.Cross - 1)] = true;
        continue;
      }
      TCol* col = FindCol(FCols, item.Name);
      if (!col) LirnError(FRun, recNoFieldInSchemeBody, {Variant(item.Name)}, false);
      cells.Add(col, item.Row, item.ColSpan, item.RowSpan, -1, CaseIndex(FCols, *col));
      described.push_back(col);
    }
    // The row count comes from the last item, which relies on the list running in row order: rows
    // 0, 0, 1 give 2.
    cells.RowCount = lastRow + 1;
    if (cells.RowCount > 1 && FPart.FCrossOn) cells.CalcSlots();
    if (!FPart.FAddCols && !starGiven) return;
    // Without a star the extra cells go to the end of row 0, ahead of the first cell of a lower
    // row: with rows 0, 0, 1 insertAt becomes 2. The default item gives them row 0 and an open row
    // span.
    if (insertAt < 0) {
      insertAt = cells.Count();
      for (int i = 0; i < cells.Count(); ++i)
        if (cells.GetItem(i).Row >= 1) {
          insertAt = i;
          break;
        }
      star = TColOrderItem{};
    }
    for (int i = 0; i < FCols.Count(); ++i) {
      TCol* col = FCols.GetItem(i);
      if (col->HorType == htHorBody) continue;
      if (std::find(described.begin(), described.end(), col) != described.end()) continue;
      // Head columns get no cell of their own here. The first head column of an expansion not yet
      // described brings in one cell for that whole expansion.
      if (col->HorType == htHorMainHead || col->HorType == htHorHead) {
        for (size_t cross = 0; cross < FPlacedCross.size(); ++cross)
          if (!crossDescribed[cross] && ColOrderFirstHeadCol(FCols, *FPart.FHors[cross]) == col) {
            cells.Add(nullptr, star.Row, star.ColSpan, star.RowSpan, static_cast<int>(cross), -1);
            crossDescribed[cross] = true;
            MoveLastTo(cells, insertAt++);
          }
        continue;
      }
      if (!col->Visible) continue;
      cells.Add(col, star.Row, star.ColSpan, star.RowSpan, -1, -1);
      described.push_back(col);
      // Advancing insertAt with each inserted cell keeps the cells in column order.
      MoveLastTo(cells, insertAt++);
    }
  }

  // The newest cell goes to index, those from index on moving right.
  static void MoveLastTo(TCellDescs& cells, int index) {
    // Swapping backwards keeps the order of the others: A B C X with index 1 becomes A B X C, then
    // A X B C.
    for (int i = cells.Count() - 1; i > index; --i) std::swap(cells.GetItem(i), cells.GetItem(i - 1));
  }

  TRF* FRun;
  // Has to stay declared ahead of FCols and FPlacedCross, which are initialised from it.
  TReportPart& FPart;
  TCols& FCols;
  std::string FList;
  std::vector<int> FPlacedCross;  // 0 not placed, 1 at its head column, 2 by a Cross: item
  std::vector<bool> FPlaced;
  std::vector<const TCol*> FPlacedCols;
  std::int32_t FPosition = 0;
};

// Numbering columns that the list does not name go in front of it.
std::string ColOrderWithNumbering(TRF* run) {
  TReportPart& part = *run->FCurPart;
  std::string list = run->FColOrder;
  // Compared as columns, not as text, so a numbering column counts as named however the list
  // spells it.
  std::vector<const TCol*> named;
  for (const TColOrderItem& item : ColOrderItems(list))
    if (item.Cross < 0)
      if (const TCol* col = FindCol(part.FCols, item.Name)) named.push_back(col);
  std::string front;
  part.FNumColsInFront = 0;
  for (const TPPCol& numbering : run->FPPCols) {
    const TCol* col = FindCol(part.FCols, numbering.Pattern);
    if (!col || std::find(named.begin(), named.end(), col) != named.end()) continue;
    // With the list "B,C" and a numbering column N of alias A the result is "A.N,B,C", and
    // FNumColsInFront is 1.
    front += col->Alias + "." + col->FieldName + ",";
    ++part.FNumColsInFront;
  }
  return front + list;
}

}  // namespace

void OrderColumns(TRF* run) {
  TColOrdering ordering(run, ColOrderWithNumbering(run));
  ordering.Run();
}

}  // namespace qel
