// The flat data-bound grid: fields are columns, records are rows. Besides
// the custom grid it keeps leading columns frozen, sorts by a click on a
// title (the data set's own sorting or its "ORDER" parameter) and marks the
// order in the titles, locates records by typing in a text column, keeps
// the widths the user drags in a grid setup view, and scrolls the record
// window by moving the picture already on the screen.
#pragma once

#include <cstdint>
#include <string>

#include "grids/qeldbgrid.h"

namespace qel {

class TQELFlatDBGrid : public TQELCustomDBGrid {
  QEL_CLASS(TQELFlatDBGrid, TQELCustomDBGrid)

public:
  explicit TQELFlatDBGrid(TComponent* owner);

  // The leading data columns that stay when the grid scrolls sideways; in
  // force while the data set is open.
  Integer FixedDataVecs() const noexcept { return TQELCustomDBGrid::FixedDataVecs(); }
  void SetFixedDataVecs(Integer value);
  bool FixedColumnsApplied() const noexcept { return fixedApplied_; }
  std::uint64_t LastLayoutTick() const noexcept { return lastLayoutTick_; }
  const std::string& LocateText() const noexcept { return locateText_; }

  void ApplyLayout() override;
  void SearchKeyPress(char& key) override;
  void ScrollFollowUp(int distance) override;
  void ApplyVectorWidths() override;
  void VectorChanged(TTextVector* vector) override;
  void DoTitleClick(TGridVector* column) override;
  // The list's own answer; false without a list.
  bool HasSumTitle() override;
  // Marks the titles of the fields the data set is ordered by: 8 ascending,
  // 9 descending.
  void ShowSortMarks();
  // The vertical bar moves the data set, not the grid's rows.
  void WMVScroll(TMessage& message);

private:
  void ApplyFixedColumns();
  void MeasureRowHeights();
  // The text the data is ordered by now: its own sorting, else a non-blank
  // "ORDER" parameter.
  std::string CurrentOrder();

  bool fixedApplied_ = false;
  std::uint64_t lastLayoutTick_ = 0;
  std::string locateText_;
};

}  // namespace qel
