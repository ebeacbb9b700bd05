/*
 * A database grid that freezes leading columns, finds records as the user types, scrolls by
 * shifting pixels and sorts on title clicks. ApplyLayout is the hub: it adjusts the frozen columns
 * to the open or closed data set, lets the base grid lay itself out, then measures rows, sets
 * widths and stamps the time. DoTitleClick reads that stamp to ignore clicks that come with a
 * layout change. The sort order lives either in the data set's sort fields or in its ORDER
 * parameter, and CurrentOrder prefers the former. ShowSortMarks turns the order into title marks,
 * which the next click reads back to choose its direction.
 */
#include "grids/qelflatdbgrid.h"

#include <algorithm>
#include <cstdlib>

#include "core/qelcls.h"
#include "core/qelunits.h"
#include "data/qeldbintf.h"
#include "data/qeldblists.h"
#include "data/qelfieldutil.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/rtl/process.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/graphics.h"
#include "platform/ui/messages.h"

namespace qel {

namespace {

// Type-ahead ends after this pause and never grows past this length.
constexpr std::uint64_t kFlatGridTypePause = 2000;
constexpr std::size_t kFlatGridMaxTyped = 32;
// A title click this soon after a layout change ended a resize or a move.
constexpr std::uint64_t kFlatGridClickAfterLayout = 100;
constexpr Integer kFlatGridIndicatorWidth = 11;
// The marks are also state: DoTitleClick takes the ascending one as the sign that the next click
// sorts descending.
constexpr Integer kFlatGridMarkAscending = 8;
constexpr Integer kFlatGridMarkDescending = 9;

// The time of the last type-ahead key in any flat grid.
std::uint64_t flatGridLastLocateTick = 0;

// The "ORDER" parameter of a data set; nil when it has none.
TIntfRef<IrDataItem> FlatGridOrderParam(TDataSet* dataSet) {
  TIntfRef<IrParamDataSet> params = IntfOf<IrParamDataSet>(dataSet);
  if (!params) return {};
  IrDataParams* list = params->GetDataParams();
  if (!list) return {};
  IrDataItem* item = list->FindItem("ORDER");
  if (!item) return {};
  // `held` takes its own reference before the one that came with FindItem is released, so the
  // item's count cannot drop to zero in between.
  TIntfRef<IrDataItem> held(item);
  static_cast<IInterface*>(item)->Release();
  return held;
}

}  // namespace

QEL_RTTI(TQELFlatDBGrid) {
  c.Property("FixedDataVecs", &TQELFlatDBGrid::FixedDataVecs, &TQELFlatDBGrid::SetFixedDataVecs).Default(0);
}

QEL_MESSAGES(TQELFlatDBGrid) { m.Handle<&TQELFlatDBGrid::WMVScroll>(WM_VSCROLL); }

TQELFlatDBGrid::TQELFlatDBGrid(TComponent* owner) : TQELCustomDBGrid(owner) { SetScrollBars(ssBoth); }

// ---- Frozen columns -------------------------------------------------------------------------------

void TQELFlatDBGrid::SetFixedDataVecs(Integer value) {
  TQELCustomDBGrid::SetFixedDataVecs(value);
  TDataSet* dataSet = DataSet();
  if (dataSet && dataSet->Active()) ApplyFixedColumns();
}

// The fixed vectors include the one at grid column 0, hence the extra one: two frozen data columns
// give a fixed count of 3.
void TQELFlatDBGrid::ApplyFixedColumns() {
  const Integer count = FixedDataVecs();
  SetFixedDataVectors(count);
  SetFixedVectorCount(count + 1);
  fixedApplied_ = true;
}

// ---- Layout ---------------------------------------------------------------------------------------

void TQELFlatDBGrid::ApplyLayout() {
  if (IsLoading()) return;
  if (TDataSet* dataSet = DataSource() ? DataSet() : nullptr) {
    if (dataSet->Active()) {
      if (FixedVectorCount() != FixedDataVecs() + 1 && !fixedApplied_) ApplyFixedColumns();
    } else {
      fixedApplied_ = false;
      if (FixedVectorCount() > 1) {
        SetFixedDataVectors(0);
        SetFixedVectorCount(1);
      }
    }
  }
  TQELCustomDBGrid::ApplyLayout();
  MeasureRowHeights();
  PrepareLocateFields();
  lastLayoutTick_ = GetTickCount64();
  UpdateRowCount();
  ApplyVectorWidths();
  SyncActiveItem();
  // OnEnter also runs after a layout of a focused grid, so its handlers must tolerate calls
  // without a focus change.
  if (Focused() && OnEnter) OnEnter(this);
  Invalidate();
}

// Heights come from the fonts through the canvas, so nothing is measured before the window handle
// exists. With a text height of 13, a line width of 1 and two row lines, a row gets 2 * (13 + 5 +
// 1) = 38.
void TQELFlatDBGrid::MeasureRowHeights() {
  TCanvas* canvas = Canvas();
  if (!canvas || !HandleAllocated()) return;
  canvas->Font()->Assign(Font());
  Integer height = canvas->TextHeight("Fj") + 5;
  if (Options().Contains(dgRowLines)) height += GridLineWidth();
  SetDefaultRowHeight(RowLines() * height);
  if (!Options().Contains(dgTitles) || FixedItemCount() == 0) return;
  Integer title = 0;
  for (int i = 0; i < Columns()->Count(); ++i) {
    canvas->Font()->Assign(Column(i)->Title()->Font());
    title = std::max(title, canvas->TextHeight("Fj") + 5);
  }
  if (Columns()->Count() == 0) {
    canvas->Font()->Assign(TitleFont());
    title = canvas->TextHeight("Fj") + 5;
  }
  // Titles occupy the last fixed row, sized for the tallest title font so that no column's caption
  // is cut.
  SetRowHeights(FixedItemCount() - 1, TitleLines() * title);
}

void TQELFlatDBGrid::ApplyVectorWidths() {
  for (int i = 0; i < Columns()->Count(); ++i) {
    const Integer col = VectorToGridIndex(i);
    if (col >= 0 && col < ColCount()) SetColWidths(col, Column(i)->Width());
  }
  // Set last, so the indicator width wins for column 0.
  if (Options().Contains(dgIndicator) && ColCount() > 0) SetColWidths(0, kFlatGridIndicatorWidth);
}

void TQELFlatDBGrid::VectorChanged(TTextVector* vector) {
  TQELCustomDBGrid::VectorChanged(vector);
  if (!vector) return;
  const Integer col = VectorToGridIndex(vector->Index());
  if (col >= 0 && col < ColCount()) SetColWidths(col, vector->Width());
}

// ---- Type-ahead -----------------------------------------------------------------------------------

void TQELFlatDBGrid::SearchKeyPress(char& key) {
  TField* field = SelectedField();
  if (!field || field->FieldKind() != fkData || field->DataType() != ftString) return;
  const unsigned char code = static_cast<unsigned char>(key);
  if (code == 8 || code == 27) {
    locateText_.clear();
    return;
  }
  if (code < 32) return;
  const std::uint64_t now = GetTickCount64();
  // The tick is shared by all flat grids, and keys refused for length or without a match still
  // renew it.
  if (now - flatGridLastLocateTick > kFlatGridTypePause) locateText_.clear();
  flatGridLastLocateTick = now;
  if (locateText_.size() >= kFlatGridMaxTyped) return;
  const std::string typed = locateText_ + key;
  TDataSet* dataSet = DataSet();
  // Controls that the caller has already disabled are left alone; otherwise the guard enables them
  // again on every way out, exceptions included.
  const bool disable = !dataSet->ControlsDisabled();
  if (disable) dataSet->DisableControls();
  ScopeExit enable([&] {
    if (disable) dataSet->EnableControls();
  });
  if (dataSet->Locate(field->FieldName(), Variant(typed), {loCaseInsensitive, loPartialKey})) locateText_ = typed;
}

// ---- Scrolling ------------------------------------------------------------------------------------

void TQELFlatDBGrid::ScrollFollowUp(int distance) {
  if (!HandleAllocated()) return;
  InvalidateCell(Col(), Row());
  InvalidateCell(0, Row());
  if (GetActiveItem() >= DataItemCount()) UpdateRowCount();
  SyncActiveItem();
  if (Options().Contains(dgMultiSelect) && Bookmarks()->Count() > 0) Invalidate();
  if (distance != 0) {
    HideEditor();
    // A short move shifts the existing pixels, and a longer one repaints everything. Three records
    // forward at a height of 20 shift the band by -60; the band starts below the fixed rows, so
    // the titles stay put.
    if (std::abs(distance) <= VisibleItemCount()) {
      Integer height = DefaultRowHeight();
      if (Options().Contains(dgRowLines)) height += GridLineWidth();
      const TRect client = ClientRect();
      const TRect first = CellRect(0, FixedItemCount());
      const TRect band{client.Left, first.Top, client.Right, client.Bottom};
      ScrollRect(band, 0, -distance * height);
      // The shift also carries the old indicator along, so that column is redrawn.
      if (Options().Contains(dgIndicator)) InvalidateCol(0);
    } else {
      Invalidate();
    }
  }
  if (Options().Contains(dgAlwaysShowEditor)) ShowEditor();
  if (IsLayoutReady()) Update();
}

bool TQELFlatDBGrid::HasSumTitle() {
  TIntfRef<IListDesc> list = IntfOf<IListDesc>(DataSet());
  TListDesc* desc = list ? list->GetListDescObject() : nullptr;
  return desc && desc->HasSumTitle();
}

void TQELFlatDBGrid::WMVScroll(TMessage& message) {
  ScrollRecords(message, [this](int by) { MoveBy(by); });
}

// ---- Sorting --------------------------------------------------------------------------------------

std::string TQELFlatDBGrid::CurrentOrder() {
  TDataSet* dataSet = DataSet();
  std::string order;
  if (TIntfRef<ISortedDataSet> sorted = IntfOf<ISortedDataSet>(dataSet)) order = sorted->GetSortFields();
  if (order.empty())
    if (TIntfRef<IrDataItem> param = FlatGridOrderParam(dataSet)) {
      const std::string value = VarToStr(param->GetValue());
      if (!Trim(value).empty()) order = value;
    }
  return order;
}

void TQELFlatDBGrid::DoTitleClick(TGridVector* column) {
  TQELCustomDBGrid::DoTitleClick(column);
  // The base class has already handled the click; only the sorting is skipped.
  if (GetTickCount64() - lastLayoutTick_ <= kFlatGridClickAfterLayout) return;
  TDataSet* dataSet = DataSet();
  auto* vector = dynamic_cast<TQELDBVector*>(column);
  if (!dataSet || !vector || dataSet->State() != dsBrowse) return;
  TIntfRef<IPrimaryKeyControl> keys = IntfOf<IPrimaryKeyControl>(dataSet);
  TIntfRef<ISortedDataSet> sorted = IntfOf<ISortedDataSet>(dataSet);
  if (!keys || !sorted || !IntfOf<IrParamDataSet>(dataSet) || keys->GetUniqueKeyFields().empty()) return;

  TIntfRef<IrDataItem> param = FlatGridOrderParam(dataSet);
  std::string name = UpperCase(vector->FieldName());
  const bool ctrl = MouseShift().Contains(ssCtrl);
  bool toParam = false;
  TField* field = vector->GetField();
  // A lookup field is sorted through the ORDER parameter; without one the name is cleared, which
  // leaves an empty order.
  if (field && field->FieldKind() == fkLookup && SameText(field->FieldName(), name)) {
    if (!param) name.clear();
    else toParam = true;
  }
  std::string order;
  if (!name.empty()) {
    std::string direction;
    // While the order is held in the sort fields, plain clicks on a column go from ascending to
    // descending to unsorted.
    if (vector->Title()->IndIndex() == kFlatGridMarkAscending)
      direction = "DESC";
    else if (!ctrl && SameText(sorted->GetSortFields(), " " + name + " DESC"))
      name.clear();
    std::string base;
    if (ctrl) {
      base = sorted->GetSortFields();
      if (base.empty() && param) {
        const std::string value = VarToStr(param->GetValue());
        if (!Trim(value).empty()) {
          base = value;
          toParam = true;
        }
      }
    }
    base = UpperCase(base);
    if (!base.empty() && !name.empty()) {
      // The blanks around the name keep ID from matching inside PARENTID. Ctrl-clicking B in " A ,
      // B DESC" cuts its entry and the comma before it, leaving " A ", and B is then appended as "
      // A , B ". A column already in the order thus moves to its end.
      const std::size_t at = base.find(" " + name + " ");
      if (at != std::string::npos) {
        std::size_t end = at + name.size() + 2;
        if (base.compare(end, 4, "DESC") == 0) end += 4;
        base.erase(at, end - at);
        if (at == 0) {
          if (!base.empty() && base[0] == ',') base.erase(0, 1);
        } else {
          base.erase(at - 1, 1);
        }
      }
      base += ",";
    }
    if (!name.empty()) order = base + " " + name + " " + direction;
  }
  // The key is read before the order changes, since reopening loses the current record; it is used
  // below to return there.
  const std::string keyFields = keys->GetUniqueKeyFields();
  const Variant keyValue = keys->GetKeyValue();
  if (toParam && param) {
    // The sort fields are emptied because CurrentOrder would otherwise prefer them to the
    // parameter, and the data set is reopened to run with the new value.
    sorted->SetSortFields("");
    param->SetValue(Variant(order));
    dataSet->Close();
    dataSet->Open();
  } else {
    sorted->SetSortFields(order);
  }
  if (!VarIsEmpty(keyValue) && !VarIsNull(keyValue)) dataSet->Locate(keyFields, keyValue, {});
  ShowSortMarks();
}

// Clears the old marks, then splits the order at commas and takes each part's first word as the
// field: " A , B DESC" marks A ascending and B descending. When several columns show one field,
// the first gets the mark.
void TQELFlatDBGrid::ShowSortMarks() {
  for (int i = 0; i < Columns()->Count(); ++i) {
    Column(i)->Title()->SetIndIndex(-1);
    Column(i)->Title()->SetIndOffset(-1);
  }
  const std::string order = UpperCase(CurrentOrder());
  std::size_t start = 0;
  while (start <= order.size() && !order.empty()) {
    const std::size_t comma = order.find(',', start);
    std::string part = Trim(order.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    const Integer mark = part.find(" DESC") != std::string::npos ? kFlatGridMarkDescending : kFlatGridMarkAscending;
    part = part.substr(0, part.find(' '));
    for (int i = 0; i < Columns()->Count(); ++i)
      if (SameText(Column(i)->FieldName(), part)) {
        Column(i)->Title()->SetIndIndex(mark);
        Column(i)->Title()->SetIndOffset(0);
        break;
      }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (FixedItemCount() > 0) InvalidateRow(FixedItemCount() - 1);
}

}  // namespace qel
