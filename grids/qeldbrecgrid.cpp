/*
 * Lays the base grid on its side and settles what that turns over: record columns, caption width,
 * keys, scroll bars and hints. A layout or width change ends in UpdateRowCount, which matches the
 * number of record columns to the data link's buffer and sets the widths before and after that
 * step. ScrollFollowUp keeps the picture in step when the records move. Hints take a path of their
 * own: ParamHint answers over list definitions, through a cache shared by the grids, and the base
 * grid answers elsewhere.
 */
#include "grids/qeldbrecgrid.h"

#include <algorithm>
#include <cstdlib>

#include "core/qelcls.h"
#include "data/qeldbintf.h"
#include "data/qelfieldutil.h"
#include "platform/classes/shortcuts.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/graphics.h"
#include "platform/ui/messages.h"

namespace qel {

namespace {

// The last parameter hint of any record grid: the hook runs a query, so it
// is asked again only for another reference or another record.
struct RecGridHintCache {
  std::string root;
  // 0 also means that no reference lies under the mouse. A fresh cache therefore matches a
  // question with an empty ROOTID and number 0, and the hook is not asked.
  Integer number = 0;
  std::string hint;
};

RecGridHintCache& RecGridLastHint() {
  static RecGridHintCache cache;
  return cache;
}

// Whether the data set shows the program's own list definitions.
bool RecGridOverListDefinitions(TDataSet* dataSet) {
  // Stays empty when the data set offers neither interface or its control has no description, so
  // both comparisons below fail.
  std::string name;
  if (TIntfRef<IrListDesc> list = IntfOf<IrListDesc>(dataSet))
    name = list->GetListName();
  else if (TIntfRef<IrListControl> control = IntfOf<IrListControl>(dataSet))
    if (IrListDesc* desc = control->GetListDesc()) name = desc->GetListName();
  return AnsiSameText(name, "фп_списки") || AnsiSameText(name, "рп_списки");
}

bool RecGridIsSqlField(const std::string& name) {
  const std::string upper = UpperCase(name);
  return upper == "INSERTSQL" || upper == "MODIFYSQL" || upper == "DELETESQL";
}

// The number written right after the colon at `colon` (0-based): its
// digits up to the first other character, negative after a "-"; 0 without
// digits.
Integer RecGridReferenceNumber(const std::string& text, std::size_t colon) {
  std::size_t at = colon + 1;
  const bool negative = at < text.size() && text[at] == '-';
  if (negative) ++at;
  Integer number = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    number = number * 10 + (text[at] - '0');
    // The limit keeps the value inside a 32-bit Integer: at most 99999999 * 10 + 9 is reached
    // before the stop. "1234567890" ends as 123456789.
    if (number > 99999999) break;
  }
  return negative ? -number : number;
}

}  // namespace

QEL_RTTI(TQELDBRecordGrid) {
  c.Property("FirstColWidth", &TQELDBRecordGrid::FirstColWidth, &TQELDBRecordGrid::SetFirstColWidth).Default(0);
  c.Property("SecondColWidth", &TQELDBRecordGrid::SecondColWidth, &TQELDBRecordGrid::SetSecondColWidth).Default(0);
}

QEL_MESSAGES(TQELDBRecordGrid) {
  m.Handle<&TQELDBRecordGrid::WMHScroll>(WM_HSCROLL);
  m.Handle<&TQELDBRecordGrid::WMVScroll>(WM_VSCROLL);
}

TQELDBRecordGrid::TQELDBRecordGrid(TComponent* owner) : TQELCustomDBGrid(owner) {
  SetFlipped(true);
  SetDefaultColWidth(kDefaultColumnWidth);
  SetScrollBars(ssBoth);
}

// Back to an empty root and number 0, the state of a cache that has answered nothing yet.
void TQELDBRecordGrid::ForgetParamHint() { RecGridLastHint() = {}; }

// ---- Properties -------------------------------------------------------------------------------------

void TQELDBRecordGrid::SetFirstColWidth(Integer value) {
  // The options are brought into line before the test for an unchanged value: setting 0 on a grid
  // whose width is already 0 still takes dgTitles away.
  TQELDBGridOptions options = Options();
  if (value >= 1)
    options.Include(dgTitles);
  else
    options.Exclude(dgTitles);
  SetOptions(options);
  if (value == firstColWidth_) return;
  firstColWidth_ = value;
  UpdateRowCount();
}

void TQELDBRecordGrid::SetSecondColWidth(Integer value) {
  // Going from 0 to another width or back also switches ShowsSeveralRecords, and with it what the
  // Left and Right keys do.
  if (value == secondColWidth_) return;
  secondColWidth_ = value;
  ApplyVectorWidths();
  UpdateRowCount();
}

// ---- Fields as rows --------------------------------------------------------------------------------

void TQELDBRecordGrid::GetFieldCaption(std::string& text, TField* field) {
  if (TIntfRef<IrFlippedCellDesc> cell = IntfOf<IrFlippedCellDesc>(field)) {
    text = cell->GetDisplayLabel();
    return;
  }
  TQELCustomDBGrid::GetFieldCaption(text, field);
}

bool TQELDBRecordGrid::IsFieldVisible(TField* field) {
  if (IrPropControl* control = GetPropControl(field)) {
    // A temporarily hidden property stays out whatever its own visibility says. Without a view,
    // the question is asked for view 0.
    if (IrPropDesc* desc = control->GetPropDesc(); desc && desc->GetTemporarilyHidden()) return false;
    return control->GetPropertyVisible(View() ? View()->Index() : 0);
  }
  return TQELCustomDBGrid::IsFieldVisible(field);
}

// ---- Layout and the record window ------------------------------------------------------------------

void TQELDBRecordGrid::ApplyLayout() {
  if (IsLoading()) return;
  // The caption column is the one fixed item, there with dgTitles only.
  SetFixedItemCount(Options().Contains(dgTitles) ? 1 : 0);
  TQELCustomDBGrid::ApplyLayout();
  // A bitmap's canvas measures text without needing the grid's own window.
  TBitmap measure;
  measure.Canvas()->Font()->Assign(Format()->Font());
  SetDefaultRowHeight(RowLines() * measure.Canvas()->TextHeight("Fj"));
  for (int i = 0; i < Columns()->Count(); ++i) {
    const Integer row = VectorToGridIndex(i);
    // A hidden field keeps its row number and loses only its height, so column indexes and grid
    // rows still correspond.
    if (!Column(i)->Visible() && row >= 0 && row < RowCount()) SetRowHeights(row, -1);
  }
  UpdateRowCount();
  SyncActiveItem();
  // OnEnter therefore fires on a new layout of the focused grid too, not just when the focus
  // arrives.
  if (Focused() && OnEnter) OnEnter(this);
  Invalidate();
}

// In the flipped grid the data items are columns, so this sets how many record columns there are
// and how many records the link buffers. It finishes by putting the grid's current column on the
// link's active record.
void TQELDBRecordGrid::UpdateRowCount() {
  TQELGridDataLink* link = DataLink();
  if (!link) return;
  if (DataItemCount() < 1) SetDataItemCount(1);
  ApplyVectorWidths();
  // Without data or without a window there is nothing to measure or buffer; one empty record
  // column remains.
  if (!link->Active() || link->RecordCount() == 0 || !HandleAllocated()) {
    SetDataItemCount(1);
    return;
  }
  if (secondColWidth_ != 0) {
    // The 100 columns are temporary: they let VisibleItemCount tell how many would fit, unhindered
    // by the present count. If three fit and the link then holds two records, the buffer is 3 and
    // the grid ends with two columns.
    SetDataItemCount(100);
    link->SetBufferCount(std::max<Integer>(VisibleItemCount(), 1));
    SetDataItemCount(std::max(link->RecordCount(), 1));
  } else {
    SetDataItemCount(1);
    link->SetBufferCount(1);
  }
  // Needed again because the column count has just changed, and column 1 gets its width only if it
  // exists.
  ApplyVectorWidths();
  if (Options().Contains(dgRowSelect)) SetDataTopItem(0);
  if (link->ActiveRecord() >= 0) {
    // Active records count from 0 after the fixed column: with captions shown, record 2 is grid
    // column 3.
    const Integer col = link->ActiveRecord() + FixedItemCount();
    if (col < ColCount()) SetCol(col);
  }
  SyncActiveItem();
}

void TQELDBRecordGrid::ApplyVectorWidths() {
  // ClientWidth means nothing before the window exists; UpdateRowCount calls this before its own
  // test for the window.
  if (!HandleAllocated() || ColCount() == 0) return;
  if (secondColWidth_ > 0) SetDefaultColWidth(secondColWidth_);
  const bool lines = Options().Contains(dgColLines);
  if (Options().Contains(dgTitles)) {
    Integer captions = firstColWidth_;
    // Without a set width the widest caption decides, each measured in its own title font, plus 4
    // pixels: a widest caption of 76 gives 80.
    if (captions <= 0) {
      TBitmap measure;
      captions = 0;
      for (int i = 0; i < Columns()->Count(); ++i) {
        measure.Canvas()->Font()->Assign(Column(i)->Title()->Font());
        captions = std::max(captions, measure.Canvas()->TextWidth(Column(i)->Title()->Caption()));
      }
      captions += 4;
    }
    SetColWidths(0, captions);
    Integer free = ClientWidth() - captions;
    if (lines) free -= 4 * GridLineWidth() + 2;
    // A single value column takes what is left: 300 wide, captions 80, lines of 1 leave 300 - 80 -
    // 6 = 214. With several records, column 1 is touched only if its own width would not fit. The
    // lower bound of 0 keeps a narrow window from giving a negative width.
    if (ColCount() > 1 && (secondColWidth_ == 0 || free < ColWidths(1))) SetColWidths(1, std::max<Integer>(free, 0));
  } else {
    // Without captions, column 0 is itself a record column and takes the client width: 300 with
    // lines of 1 becomes 296.
    Integer width = ClientWidth();
    if (lines) width -= 2 * GridLineWidth() + 2;
    SetColWidths(0, std::max<Integer>(width, 0));
  }
}

// ---- Keys -------------------------------------------------------------------------------------------

void TQELDBRecordGrid::KeyDown(Word& key, TShiftState shift) {
  // The base grid is handed the key that means the same move with the axes swapped: Down becomes
  // VK_RIGHT, the next field. Ctrl+Down becomes a plain VK_DOWN, the key that Right gives when
  // several records show. Other shift combinations pass unchanged.
  const bool plain = shift == TShiftState{};
  const bool ctrl = shift == TShiftState{ssCtrl};
  Word mapped = key;
  TShiftState mappedShift = shift;
  if (plain) {
    switch (key) {
      case VK_PRIOR: mapped = VK_HOME; break;
      case VK_NEXT: mapped = VK_END; break;
      case VK_LEFT: mapped = ShowsSeveralRecords() ? VK_UP : 0; break;
      case VK_RIGHT: mapped = ShowsSeveralRecords() ? VK_DOWN : 0; break;
      case VK_UP: mapped = VK_LEFT; break;
      case VK_DOWN: mapped = VK_RIGHT; break;
      default: break;
    }
  } else if (ctrl) {
    switch (key) {
      case VK_PRIOR: mapped = VK_HOME; mappedShift = {}; break;
      case VK_NEXT: mapped = VK_END; mappedShift = {}; break;
      case VK_UP: mapped = VK_UP; mappedShift = {}; break;
      case VK_DOWN: mapped = VK_DOWN; mappedShift = {}; break;
      default: break;
    }
  }
  // 0 marks a key without meaning here, such as Left with one record; it is swallowed before the
  // base grid sees it.
  if (mapped == 0) {
    key = 0;
    return;
  }
  // The base grid works on a copy, so the caller sees its own key or 0 for a handled one, but not
  // the substitute.
  Word handed = mapped;
  TQELCustomDBGrid::KeyDown(handed, mappedShift);
  if (handed == 0) key = 0;
}

// ---- Scrolling ----------------------------------------------------------------------------------------

void TQELDBRecordGrid::ScrollFollowUp(int distance) {
  if (!HandleAllocated()) return;
  InvalidateCol(Col());
  // The active record has moved past the columns laid out, so they are counted anew before the
  // active item is set.
  if (GetActiveItem() >= DataItemCount()) UpdateRowCount();
  SyncActiveItem();
  if (distance != 0) {
    HideEditor();
    // A jump farther than the visible records leaves no pixels worth shifting.
    if (std::abs(distance) > VisibleItemCount()) {
      Invalidate();
    } else {
      Integer width = FixedItemCount() < ColCount() ? ColWidths(FixedItemCount()) : DefaultColWidth();
      if (Options().Contains(dgRowLines)) width += GridLineWidth();
      const TRect client = ClientRect();
      const TRect first = CellRect(FixedItemCount(), 0);
      // The band starts at the first record column, so the captions stay in place. Moving 2
      // records on with columns of 200 and lines of 1 shifts it 402 pixels to the left.
      const TRect band{first.Left, client.Top, client.Right, client.Bottom};
      ScrollRect(band, -distance * width, 0);
      if (Options().Contains(dgIndicator)) InvalidateRow(0);
    }
  }
  if (Options().Contains(dgAlwaysShowEditor)) ShowEditor();
  // Painting at once lets a following scroll shift finished pixels.
  if (IsLayoutReady()) Update();
}

void TQELDBRecordGrid::WMHScroll(TMessage& message) {
  TDataSet* dataSet = DataSet();
  // Scrolling sideways moves the data set's current record, by a negative count for going back,
  // rather than just the view.
  ScrollRecords(message, [dataSet](int by) { dataSet->MoveBy(by); });
}

void TQELDBRecordGrid::WMVScroll(TMessage& message) {
  TQELGridDataLink* link = DataLink();
  TDataSet* dataSet = DataSet();
  if (!link || !link->Active() || !dataSet || !dataSet->Active()) return;
  const Integer first = FixedRows();
  const Integer last = RowCount() - 1;
  // std::clamp in goTo needs a lower bound that is not above the upper one.
  if (last < first) return;
  const auto goTo = [&](Integer row) { SetRow(std::clamp(row, first, last)); };
  switch (message.WParam) {
    // The line steps start from the visible window, not from the current row. With TopRow 5 and 10
    // visible rows, up goes to row 4 and down to row 16; goTo holds the result between the first
    // field row and the last.
    case SB_LINEUP: goTo(TopRow() - 1); break;
    case SB_LINEDOWN: goTo(TopRow() + VisibleRowCount() + 1); break;
    case SB_PAGEUP: goTo(Row() - VisibleRowCount()); break;
    case SB_PAGEDOWN: goTo(Row() + VisibleRowCount()); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      TCustomGrid::WMVScroll(message);
      goTo(TopRow());
      break;
    case SB_TOP: goTo(first); break;
    case SB_BOTTOM: goTo(last); break;
    default: break;
  }
}

// ---- The hint ---------------------------------------------------------------------------------------

void TQELDBRecordGrid::GetCellHint(std::string& text, Integer x, Integer y) {
  text.clear();
  // True from ParamHint settles the matter even with an empty text: over list definitions the base
  // grid's hint does not appear.
  if (!ParamHint(text, x, y)) TQELCustomDBGrid::GetCellHint(text, x, y);
}

bool TQELDBRecordGrid::ParamHint(std::string& text, Integer x, Integer y) {
  TDataSet* dataSet = DataSet();
  if (!ParamHintHook || !dataSet || !RecGridOverListDefinitions(dataSet)) return false;
  Integer vectorIndex = -1;
  Integer item = -1;
  MouseToVectorItem(x, y, vectorIndex, item);
  TQELDBVector* vector = vectorIndex >= 0 && vectorIndex < Columns()->Count() ? Column(vectorIndex) : nullptr;
  TField* field = vector ? vector->GetField() : nullptr;
  if (!field || !RecGridIsSqlField(field->FieldName())) return true;
  const std::string value = field->AsString();
  if (value.empty()) return true;

  // The character under the mouse, found by halving the text.
  const Integer offset = x - (ColCount() > 0 ? ColWidths(0) : 0);
  TBitmap measure;
  measure.Canvas()->Font()->Assign(vector->Font());
  std::size_t position = 1;
  // Left of the text, or from 4 pixels past its end on, the position stays at the first character.
  if (offset > 0 && offset < measure.Canvas()->TextWidth(value) + 4) {
    std::size_t low = 1;
    std::size_t high = value.size();
    std::size_t probe = 0;
    for (;;) {
      const std::size_t next = (low + high) / 2;
      // A midpoint that comes up twice means the bounds have met. For five characters with the
      // mouse near the end, the probes are 3, 4 and 4 again, which gives 4. The initial probe of 0
      // cannot equal a midpoint, as low starts at 1.
      if (next == probe) break;
      probe = next;
      if (measure.Canvas()->TextWidth(value.substr(0, probe)) < offset)
        low = probe;
      else
        high = probe;
    }
    position = std::max<std::size_t>(probe, 1);
  }

  // Back from one character after it to the reference's colon.
  Integer number = 0;
  Integer parameter = 0;
  std::size_t at = std::min(position, value.size() - 1);  // 0-based: one after the 1-based position
  while (at > 0 && value[at] != ':') --at;
  if (at > 0 && value[at] == ':') {
    number = RecGridReferenceNumber(value, at);
    // A colon without a number, as in ":NAME", is no reference and leaves the parameter at 0.
    if (number != 0) {
      // The parameter's place is the number of commas since the last semicolon, plus one: in "exec
      // p :5,:6" the reference to 6 has one comma before it and is parameter 2.
      const std::size_t semicolon = value.rfind(';', at);
      const std::size_t from = semicolon == std::string::npos ? 0 : semicolon;
      parameter = 1 + static_cast<Integer>(std::count(value.begin() + static_cast<std::ptrdiff_t>(from),
                                                      value.begin() + static_cast<std::ptrdiff_t>(at), ','));
    }
  }

  TField* rootField = dataSet->FindField("ROOTID");
  const std::string root = rootField ? rootField->AsString() : std::string();
  RecGridHintCache& cache = RecGridLastHint();
  // Moving the mouse off a reference changes the number to 0, which counts as a new question too.
  if (root != cache.root || number != cache.number) {
    cache.root = root;
    cache.number = number;
    ParamHintHook(text, field, root, number, parameter);
    if (!text.empty()) cache.hint = text;
  } else {
    text = cache.hint;
  }
  return true;
}

}  // namespace qel
