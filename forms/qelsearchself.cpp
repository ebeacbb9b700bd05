/*
 * Fills a two-column string grid with the caller's strings, paints its cells by hand and ends with
 * mrOk on a double click or OK. SetRows has to come first, since it sizes the grid and resets the
 * typed search; Locate then moves to a starting value, and SelectedText reads the current row once
 * the form has closed. Typed characters go through SearchGridKeyPress, which keeps a prefix and
 * the row from which the search goes on. A change of row is answered by a posted message, so that
 * both rows are repainted after the grid has moved.
 */
#include "forms/qelsearchself.h"

#include <algorithm>

#include "core/qelcls.h"
#include "core/qelunits.h"
#include "forms/qelctrls.h"
#include "forms/qelpanel.h"
#include "platform/rtl/process.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/imglist.h"
#include "platform/ui/menus.h"
#include "platform/ui/messages.h"
#include "platform/ui/resources.h"

namespace qel {

namespace {

// DefaultDrawing is off, so a cell shows nothing but what SearchGridDrawCell paints. The handler
// names here must match those registered in the RTTI block at the end.
const TFormText searchSelectFormText("TSearchSelectForm", R"(inherited SearchSelectForm: TSearchSelectForm
  BorderIcons = [biSystemMenu, biMaximize]
  BorderStyle = bsSizeable
  Caption = 'Выбор значения'
  ClientHeight = 459
  ClientWidth = 345
  inherited TopPanel: TPanel
    Visible = False
  end
  inherited ClientPanel: TPanel
    object DBGroupBox: TQELFilterGroupBox
      Align = alClient
      BorderWidth = 4
      Caption = 'Перечень'
      Color = 11045945
      object SearchGrid: TStringGrid
        Align = alClient
        Color = 15138790
        ColCount = 2
        DefaultDrawing = False
        DefaultRowHeight = 16
        FixedColor = 15823902
        OnDblClick = SearchGridDblClick
        OnDrawCell = SearchGridDrawCell
        OnKeyPress = SearchGridKeyPress
        OnSelectCell = SearchGridSelectCell
      end
    end
  end
end)");

// When the last character was typed into any value list.
std::uint64_t searchSelectLastKey = 0;

// Counted in chars of the prefix. Once 32 are held, further keys neither extend the prefix nor
// move the row.
constexpr Integer kSearchSelectPrefixMax = 32;
// In milliseconds, as it is compared with a difference of GetTickCount64 values.
constexpr std::uint64_t kSearchSelectPause = 2000;

void InitializeQelsearchself() {
  RegisterClasses({TSearchSelectForm::StaticClass()});
  RegisterScriptClasses({TSearchSelectForm::StaticClass()});
}
[[maybe_unused]] const bool qelsearchselfRegistered =
    RegisterUnit({UnitRank::qelsearchf - 1, "qelsearchself", &InitializeQelsearchself, nullptr});

}  // namespace

// The image list is made without an owner, so no component frees it and the form has to.
TSearchSelectForm::~TSearchSelectForm() { delete marker_; }

void TSearchSelectForm::Loaded() {
  TResultForm::Loaded();
  if (SearchGrid) {
    SearchGrid->SetColWidths(0, 11);
    SearchGrid->SetColWidths(1, 284);
  }
  if (WizNextMI) WizNextMI->SetCaption("OK");
  TBitmap bitmap;
  bitmap.LoadFromResourceName("QELGARROW");
  // The list takes its image size from the bitmap, so the whole bitmap becomes one image, the one
  // drawn later at index 0.
  if (!marker_) {
    marker_ = new TImageList(nullptr);
    marker_->SetWidth(bitmap.Width());
    marker_->SetHeight(bitmap.Height());
  }
  // The second argument is the mask colour: pixels of that colour are left transparent when the
  // marker is drawn over the cell.
  marker_->AddMasked(&bitmap, 32896);
}

void TSearchSelectForm::SetRows(TStrings* rows) {
  if (!SearchGrid) return;
  // A list of the title alone still keeps one row below the fixed one.
  SearchGrid->SetRowCount(std::max(rows->Count(), 2));
  SearchGrid->Cols(1)->Assign(rows);
  // A row remembered from the previous list could lie past the end of this one, so the search
  // starts over.
  startRow_ = 1;
  prefix_.clear();
}

// A row already in view leaves the scroll position alone. Otherwise the row becomes the top one,
// up to the limit: with `highest` 80, row 95 gives top row 80 and row 40 gives 40. A list shorter
// than the page can make `highest` zero or negative; the outer max then gives 1, below the title.
void TSearchSelectForm::ShowRow(Integer row, Integer highest) {
  if (row < SearchGrid->TopRow() || row >= SearchGrid->TopRow() + SearchGrid->VisibleRowCount())
    SearchGrid->SetTopRow(std::max<Integer>(1, std::min(row, highest)));
}

// The comparison is case-sensitive, unlike the typed search. Without a match the current row
// stays, and the typed prefix and its start row are not touched either way.
void TSearchSelectForm::Locate(const std::string& text) {
  if (!SearchGrid) return;
  for (Integer row = 1; row < SearchGrid->RowCount(); ++row) {
    if (SearchGrid->Cells(1, row) != text) continue;
    SearchGrid->SetRow(row);
    ShowRow(row, SearchGrid->RowCount() - SearchGrid->VisibleRowCount() + 1);
    return;
  }
}

// An empty result can mean a missing grid or an empty cell, such as row 1 of a list that has a
// title alone.
std::string TSearchSelectForm::SelectedText() const {
  return SearchGrid ? SearchGrid->Cells(1, SearchGrid->Row()) : std::string();
}

// Finds the first row that begins with what has been typed so far. If "a" stops at row 5, the next
// "b" looks for "AB" from row 5 on: the rows above did not begin with "A", so they can't begin
// with "AB".
void TSearchSelectForm::SearchGridKeyPress(TObject*, char& key) {
  const auto c = static_cast<unsigned char>(key);
  // The character is consumed here, including those ignored below, so the grid does not handle it
  // as well.
  key = 0;
  // Backspace and Esc drop the whole prefix, not its last character; the current row stays where
  // it is.
  if (c == 8 || c == 27) {
    prefix_.clear();
    startRow_ = 1;
    return;
  }
  if (c < 32 || !SearchGrid) return;
  const std::uint64_t now = GetTickCount64();
  // A pause of more than two seconds starts a new word: a key after 2000 ms still extends the
  // prefix, one after 2001 ms replaces it.
  if (now - searchSelectLastKey > kSearchSelectPause) {
    prefix_.clear();
    startRow_ = 1;
  }
  if (static_cast<Integer>(prefix_.size()) < kSearchSelectPrefixMax) {
    const std::string candidate = prefix_ + static_cast<char>(c);
    const std::string wanted = AnsiUpperCase(candidate);
    for (Integer row = startRow_; row < SearchGrid->RowCount(); ++row) {
      // A cell shorter than the prefix yields a shorter string here and so can't match.
      if (AnsiUpperCase(SearchGrid->Cells(1, row).substr(0, candidate.size())) != wanted) continue;
      SearchGrid->SetRow(row);
      startRow_ = row;
      ShowRow(row, SearchGrid->RowCount() - SearchGrid->VisibleRowCount());
      break;
    }
    // The prefix grows even when nothing matched it.
    prefix_ = candidate;
  }
  // The time is taken for keys without a match and for those beyond the length limit too, so
  // steady typing does not count as a pause.
  searchSelectLastKey = now;
}

// The grid raises this before it moves, so Row() is still the old row and `row` the new one.
// Invalidating here would come too early; the message is handled after the move.
void TSearchSelectForm::SearchGridSelectCell(TObject*, Integer, Integer row, bool&) {
  if (SearchGrid) PostMessage(this, AM_SEARCHSELROW, static_cast<WPARAM>(SearchGrid->Row()), row);
}

void TSearchSelectForm::AMSearchSelRow(TMessage& message) {
  if (!SearchGrid) return;
  // The list may have been refilled since the message was posted, so both rows are checked against
  // the present count.
  for (auto row : {static_cast<Integer>(message.WParam), static_cast<Integer>(message.LParam)})
    if (row >= 0 && row < SearchGrid->RowCount()) SearchGrid->InvalidateRow(row);
}

void TSearchSelectForm::SearchGridDrawCell(TObject*, Integer col, Integer row, const TRect& cellRect,
                                           TGridDrawState state) {
  if (!SearchGrid) return;
  TCanvas* canvas = SearchGrid->Canvas();
  TRect rect = cellRect;
  const bool current = row == SearchGrid->Row();
  const bool fixed = col == 0 || row == 0;
  if (!fixed) {
    // The highlight needs the focus. Without it the current row is told apart by its marker cell
    // alone.
    if (current && SearchGrid->Focused()) {
      canvas->Brush()->SetColor(clHighlight);
      canvas->Font()->SetColor(clHighlightText);
    } else {
      canvas->Brush()->SetColor(0xC0DCC0);
      canvas->Font()->SetColor(clBlack);
    }
  } else {
    canvas->Brush()->SetColor(col == 0 && current ? 0xE6FFE6 : SearchGrid->FixedColor());
    canvas->Font()->SetColor(clBtnText);
  }
  canvas->FillRect(rect);
  if (fixed) {
    // The pen goes up the left side and along the top in one colour, then from that corner down
    // the right side and back along the bottom in the other, which gives a raised edge. The
    // current row's marker cell gets black on all four sides.
    canvas->Pen()->SetColor(current ? clBlack : 0xF8AE2D);
    canvas->MoveTo(rect.Left, rect.Bottom - 1);
    canvas->LineTo(rect.Left, rect.Top);
    canvas->LineTo(rect.Right - 1, rect.Top);
    canvas->Pen()->SetColor(current ? clBlack : 0xEA3A0F);
    canvas->LineTo(rect.Right - 1, rect.Bottom - 1);
    canvas->LineTo(rect.Left, rect.Bottom - 1);
  }
  (void)state;
  if (col == 0) {
    // The marker is centred vertically: one 10 high in a row of 16 starts 3 below the top of the
    // cell.
    if (current && row > 0 && marker_ && marker_->Count() > 0)
      marker_->Draw(canvas, rect.Left, rect.Top + (rect.Height() - marker_->Height()) / 2, 0);
    return;
  }
  const std::string text = SearchGrid->Cells(1, row);
  if (row == 0) {
    // The title is centred: a text 84 wide in a cell of 284 starts 100 from the left. A wider text
    // gets a negative offset and is clipped on both sides.
    const Integer width = canvas->TextWidth(text);
    canvas->TextRect(rect, rect.Left + (rect.Width() - width) / 2, rect.Top + 1, text);
  } else {
    canvas->TextRect(rect, rect.Left + 1, rect.Top + 1, text);
  }
}

// Sets the result directly, without passing through OkBtnClick and the base handler it calls.
void TSearchSelectForm::SearchGridDblClick(TObject*) { SetModalResult(mrOk); }

void TSearchSelectForm::OkBtnClick(TObject* sender) {
  TResultForm::OkBtnClick(sender);
  SetModalResult(mrOk);
}

// After the base handler the menu item goes on through the Cancel button, so both ways out run the
// button's own click.
void TSearchSelectForm::WizCancelMIClick(TObject* sender) {
  TResultForm::WizCancelMIClick(sender);
  if (CancelBtn) CancelBtn->Click();
}

QEL_RTTI(TSearchSelectForm) {
  c.Field("DBGroupBox", &TSearchSelectForm::DBGroupBox);
  c.Field("SearchGrid", &TSearchSelectForm::SearchGrid);
  c.Method<&TSearchSelectForm::OkBtnClick>("OkBtnClick");
  c.Method<&TSearchSelectForm::WizCancelMIClick>("WizCancelMIClick");
  c.Method<&TSearchSelectForm::SearchGridDblClick>("SearchGridDblClick");
  c.Method<&TSearchSelectForm::SearchGridDrawCell>("SearchGridDrawCell");
  c.Method<&TSearchSelectForm::SearchGridSelectCell>("SearchGridSelectCell");
  c.Method<&TSearchSelectForm::SearchGridKeyPress>("SearchGridKeyPress");
}

QEL_MESSAGES(TSearchSelectForm) { m.Handle<&TSearchSelectForm::AMSearchSelRow>(AM_SEARCHSELROW); }

}  // namespace qel
