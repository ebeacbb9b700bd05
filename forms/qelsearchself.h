// The value list of the search form: the distinct values of a column in a
// two-column string grid (a row marker and the text), found by typing the
// start of a value.
#pragma once

#include <cstdint>
#include <string>

#include "forms/qelresf.h"
#include "platform/ui/grids.h"

namespace qel {

class TImageList;
class TQELFilterGroupBox;
class TStringGrid;
class TStrings;

// The message that repaints the rows the marker left and entered.
inline constexpr Cardinal AM_SEARCHSELROW = 11104;

class TSearchSelectForm : public TResultForm {
  QEL_CLASS(TSearchSelectForm, TResultForm)

public:
  explicit TSearchSelectForm(TComponent* owner) : TResultForm(owner) {}
  ~TSearchSelectForm() override;
  void Loaded() override;

  TQELFilterGroupBox* DBGroupBox = nullptr;
  TStringGrid* SearchGrid = nullptr;

  // Row 0 is the title; the values follow.
  void SetRows(TStrings* rows);
  // Makes the first row whose text is exactly `text` current.
  void Locate(const std::string& text);
  std::string SelectedText() const;
  const std::string& Prefix() const noexcept { return prefix_; }

  void OkBtnClick(TObject* sender) override;
  void WizCancelMIClick(TObject* sender) override;
  void SearchGridDblClick(TObject* sender);
  void SearchGridDrawCell(TObject* sender, Integer col, Integer row, const TRect& rect, TGridDrawState state);
  void SearchGridSelectCell(TObject* sender, Integer col, Integer row, bool& canSelect);
  void SearchGridKeyPress(TObject* sender, char& key);
  void AMSearchSelRow(TMessage& message);

private:
  // Scrolls so that the row shows, the top row kept within 1 .. `highest`.
  void ShowRow(Integer row, Integer highest);

  TImageList* marker_ = nullptr;  // owned
  std::string prefix_;
  Integer startRow_ = 1;
};

}  // namespace qel
