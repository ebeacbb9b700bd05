// The record grid: the data-bound grid turned on its side. Fields are rows,
// records are columns: column 0 holds the field captions, column 1 the
// value of the current record, or, with a SecondColWidth, as many records
// side by side as fit, each that wide.
//
// Over the program's own list definitions it hints at the parameter
// references in their insert, modify and delete SQL, through the data
// layer's ParamHintHook (which runs a query, hence the cache).
#pragma once

#include <string>

#include "grids/qeldbgrid.h"

namespace qel {

class TQELDBRecordGrid : public TQELCustomDBGrid {
  QEL_CLASS(TQELDBRecordGrid, TQELCustomDBGrid)

public:
  static constexpr Integer kDefaultColumnWidth = 160;

  explicit TQELDBRecordGrid(TComponent* owner);

  // The caption column's width; 0 or less: as wide as the widest caption.
  // 1 or more shows the caption column (dgTitles), less hides it.
  Integer FirstColWidth() const noexcept { return firstColWidth_; }
  void SetFirstColWidth(Integer value);
  // 0: one record, its value column filling the width; more: several
  // records side by side, each column this wide.
  Integer SecondColWidth() const noexcept { return secondColWidth_; }
  void SetSecondColWidth(Integer value);

  void GetFieldCaption(std::string& text, TField* field) override;
  bool IsFieldVisible(TField* field) override;
  bool ShowsSeveralRecords() override { return secondColWidth_ != 0; }
  void ApplyLayout() override;
  void UpdateRowCount() override;
  void ScrollFollowUp(int distance) override;
  void ApplyVectorWidths() override;
  void GetCellHint(std::string& text, Integer x, Integer y) override;

  // The hint's cache, shared by every record grid; tests start afresh.
  static void ForgetParamHint();

  // Scroll bar messages: horizontally the records, vertically the fields.
  void WMHScroll(TMessage& message);
  void WMVScroll(TMessage& message);

protected:
  // Maps the keys onto the record-and-field sense of the base grid's keys.
  void KeyDown(Word& key, TShiftState shift) override;

private:
  // The parameter-reference hint over the lists' SQL; false when it does
  // not apply here.
  bool ParamHint(std::string& text, Integer x, Integer y);

  Integer firstColWidth_ = 0;
  Integer secondColWidth_ = 0;
};

}  // namespace qel
