/*
 * Collects search conditions for the columns of a data grid and applies them as a filter. FormShow
 * takes the calling grid from the argument stack and hands its data set to SearchGrid, which holds
 * the conditions from then on. Choosing a cell value opens the calculator or the calendar by field
 * type; both exchange values through the parked arguments, and the answer is written back as cell
 * text. The ellipsis offers the values found in the data set instead. OK applies the filter and
 * closes the form only if the grid reports no condition error.
 */
#include "forms/qelsearchf.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

#include "core/qelcls.h"
#include "core/qellib.h"
#include "core/qelunits.h"
#include "data/qelfieldutil.h"
#include "data/qelsearchobj.h"
#include "forms/qelActnCtrls.h"
#include "forms/qelcalcf.h"
#include "forms/qeldatef.h"
#include "forms/qeldllintf.h"
#include "forms/qelpanel.h"
#include "forms/qelsearchself.h"
#include "grids/qeldbgrid.h"
#include "grids/qeldbnodeobject.h"
#include "grids/qelsearchgrid.h"
#include "platform/classes/shortcuts.h"
#include "platform/classes/stringlist.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/floats.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/resources.h"
#include "platform/ui/stdctrls.h"
#include "script/qelsteps.h"

namespace qel {

// The shared instance pointer; its address is registered with the class below, so code that works
// by form kind can reach it.
TCustomForm* SearchForm = nullptr;

namespace {

// The check box takes the width its caption needs in the window's font;
// "Очистить" stands left of it.
const TFormText searchFormText("TSearchForm", R"(inherited SearchForm: TSearchForm
  Caption = 'Поиск'
  OnActivate = FormActivate
  OnShow = FormShow
  inherited TopPanel: TPanel
    object ComboBoxLabel: TLabel
      Align = alLeft
      Alignment = taRightJustify
      Caption = 'Условие поиска:  '
    end
    object ConditionComboBox: TComboBox
      Align = alClient
      Style = csDropDownList
      OnChange = ConditionComboBoxChange
      OnKeyDown = ConditionComboBoxKeyDown
    end
  end
  inherited ClientPanel: TPanel
    object SearchGrid: TQELSearchGrid
      Align = alClient
      Color = 16777190
      ComboBox = ConditionComboBox
      InSeparator = ';'
      DataColumnWidth = 114
      TitleColumnWidth = 114
      OnEllipsisClick = WizSelectedFieldMIClick
      OnEnterKeyDown = SearchGridEnterKeyDown
      OnSelectCellValue = SearchGridSelectCellValue
    end
  end
  inherited ButtomPanel: TPanel
    object ClearBtn: TAlignedBitBtn
      Left = 0
      Align = alLeft
      Caption = 'Очистить'
      Width = 88
      OnClick = ClearBtnClick
    end
    object SaveFilterCheckBox: TCheckBox
      Left = 88
      Align = alLeft
      AutoSize = True
      Caption = 'за&фиксировать фильтр'
      Width = 160
      OnClick = SaveFilterCheckBoxClick
    end
    inherited OkBtn: TAlignedBitBtn
      ModalResult = 0
    end
  end
end)");

void InitializeQelsearchf() {
  RegisterClasses({TSearchForm::StaticClass()});
  RegisterScriptClasses({TSearchForm::StaticClass()});
  AcFormClasses(aftSearch) = {TSearchForm::StaticClass(), &SearchForm};
}
[[maybe_unused]] const bool qelsearchfRegistered =
    RegisterUnit({UnitRank::qelsearchf, "qelsearchf", &InitializeQelsearchf, nullptr});

// These types lead to the calculator; a type in neither this list nor the dated one opens no
// picker.
bool SearchFormNumeric(TFieldType type) {
  switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
    case ftAutoInc:
    case ftLargeint:
      return true;
    default:
      return false;
  }
}

bool SearchFormDated(TFieldType type) {
  return type == ftDate || type == ftTime || type == ftDateTime || type == ftTimeStamp;
}

// The number of a text that passed the number check: as typed, else with
// its first comma (or, without one, its first point) swapped, as the check
// reads it.
double SearchFormNumber(const std::string& text) {
  double value = 0;
  if (TryStrToFloat(text, value)) return value;
  // With a point as the decimal separator "1,5" fails above and is read as "1.5"; with a comma,
  // "1.5" is read as "1,5". Only one character is swapped, and the comma is tried first.
  std::string other = text;
  if (const auto comma = other.find(','); comma != std::string::npos)
    other[comma] = '.';
  else if (const auto point = other.find('.'); point != std::string::npos)
    other[point] = ',';
  TryStrToFloat(other, value);
  return value;
}

// A date or number cell of a value stack, as a date-time.
bool SearchFormDateOf(TYR* cell, TDateTime& value) {
  // On false `value` is untouched, so PickDate keeps the date it already had.
  if (!cell || !(cell->InheritsFrom(tyrFloat::StaticClass()) || cell->InheritsFrom(tyrDateTime::StaticClass())))
    return false;
  value = static_cast<TDateTime>(cell->GetAsFloat());
  return true;
}

}  // namespace

void TSearchForm::FormShow(TObject* sender) {
  TResultForm::FormShow(sender);
  TYA* args = Args();
  // Each step may give null: no arguments, a top cell that holds no object, or an object that is
  // not a grid. SearchGrid then keeps the data set it had.
  auto* top = args ? ClassOrNil<tyrObject>(args->Top()) : nullptr;
  if (auto* grid = top ? ClassOrNil<TQELCustomDBGrid>(top->Value()) : nullptr) {
    SearchGrid->SetDataSet(grid->DataSet());
    SearchGrid->StartFromGrid(grid);
  }
  // Setting Checked can fire the click handler, which would write the same value back to the
  // search objects.
  if (TQELSearchObjects* objects = SearchGrid->SearchObjects())
    SaveFilterCheckBox->SetChecked(objects->SaveFilter());
}

void TSearchForm::FormActivate(TObject*) {
  // The current cell comes into view.
  const Integer vector = SearchGrid->DataVector();
  // The grid is moved to the previous vector and back, as 12, 11, 12, so that the second call is a
  // real change and not a repeat of the present value. Below 9 the position is left alone; the
  // lowest step is therefore 9 to 8, never below zero.
  if (vector < 9) return;
  SearchGrid->SetDataVector(vector - 1);
  SearchGrid->SetDataVector(vector);
}

void TSearchForm::FormShortCut(TObject*) {}

void TSearchForm::SaveFilterCheckBoxClick(TObject*) {
  if (TQELSearchObjects* objects = SearchGrid->SearchObjects())
    objects->SetSaveFilter(SaveFilterCheckBox->Checked());
}

void TSearchForm::ClearBtnClick(TObject*) { SearchGrid->ClearConditions(); }

// The combo box edits the grid's current cell, so typing in either place changes the same
// condition.
void TSearchForm::ConditionComboBoxChange(TObject*) { SearchGrid->SetDisplayText(ConditionComboBox->Text()); }

void TSearchForm::ConditionComboBoxKeyDown(TObject*, Word& key, TShiftState) {
  if (key == VK_F2) ConditionComboBox->SetDroppedDown(!ConditionComboBox->DroppedDown());
}

// Passes OkBtn as the sender, so Enter takes the same path as a click on the button.
void TSearchForm::SearchGridEnterKeyDown(TQELSearchGrid*, TShiftState) { OkBtnClick(OkBtn); }

// The form text sets this button's ModalResult to 0, so a click does not close the window by
// itself; closing depends on the outcome of ApplyFilter. On an error the form stays open with the
// faulty condition ready for editing.
void TSearchForm::OkBtnClick(TObject* sender) {
  TResultForm::OkBtnClick(sender);
  SearchGrid->ApplyFilter();
  if (!SearchGrid->ConditionError()) {
    Close();
    return;
  }
  // SetFocus raises an exception on a control that cannot take the focus, hence the test.
  if (SearchGrid->CanFocus()) SearchGrid->SetFocus();
  SearchGrid->StartEditing();
}

// Works from the field's type and not from the text in the cell. A row without a search vector
// counts as empty text, which makes the pickers start from their defaults.
void TSearchForm::SearchGridSelectCellValue(TQELSearchGrid* grid, Integer col, Integer row, TField* field) {
  if (!grid || !field) return;
  TQELSearchVector* vector = grid->SearchVector(row);
  const std::string text = vector ? vector->Text(col) : std::string();
  if (SearchFormNumeric(field->DataType()))
    PickNumber(grid, col, row, text);
  else if (SearchFormDated(field->DataType()))
    PickDate(grid, col, row, text);
}

void TSearchForm::PickNumber(TQELSearchGrid* grid, Integer col, Integer row, const std::string& text) {
  double value = 0;
  if (!text.empty()) {
    // A text that is not a number ends here: the calculator is not opened and the cell keeps what
    // was typed. An empty cell starts from 0.
    if (!CheckFloatText(text)) return;
    value = SearchFormNumber(text);
  }
  // Arguments must be parked before the form is shown, in this order, with the starting number
  // last.
  SetParkedArgs(TYA::CreateArgs({TVarRec(static_cast<TObject*>(this)), TVarRec(static_cast<TObject*>(grid)),
                                 TVarRec(value)}));
  CreateShowModal(TCalculatorForm::StaticClass(), CalculatorForm);
  TYA* result = ParkedArgs();
  if (!result) return;
  // Clears the parked arguments on every way out below, including the early return for an answer
  // of the wrong type, so they cannot reach the next form.
  ScopeExit freeResult([] { SetParkedArgs(nullptr); });
  TYR* top = result->Top();
  if (!top || !(top->InheritsFrom(tyrFloat::StaticClass()) || top->InheritsFrom(tyrInteger::StaticClass()) ||
                top->InheritsFrom(tyrVariant::StaticClass())))
    return;
  grid->SetItemText(col, row, FloatToStr(static_cast<double>(top->GetAsFloat())));
}

void TSearchForm::PickDate(TQELSearchGrid* grid, Integer col, Integer row, const std::string& text) {
  TDateTime from = Now();
  // Copied instead of calling Now again: two readings could differ, and an untouched pair would
  // then be written as a range.
  TDateTime to = from;
  if (!text.empty()) {
    // For A..B with ten characters in A, `dots` is 10, the first part takes characters 0 to 9 and
    // the second starts at 12. Single points inside a date do not match. Without ".." both parts
    // are the whole text, so the range starts and ends on the same date.
    const auto dots = text.find("..");
    const std::string first = dots == std::string::npos ? text : text.substr(0, dots);
    const std::string second = dots == std::string::npos ? text : text.substr(dots + 2, 999);
    // Both ends must pass before either is used; otherwise the calendar stays closed and the cell
    // is unchanged.
    if (!CheckDateText(first) || !CheckDateText(second)) return;
    TryStrToDate(first, from);
    TryStrToDate(second, to);
  }
  SetParkedArgs(TYA::CreateArgs({TVarRec(static_cast<TObject*>(this)), TVarRec(static_cast<TObject*>(grid)),
                                 TVarRec(static_cast<double>(from)), TVarRec(static_cast<double>(to)),
                                 TVarRec(2)}));
  CreateShowModal(TCalendarForm::StaticClass(), CalendarForm);
  TYA* result = ParkedArgs();
  if (!result) return;
  ScopeExit freeResult([] { SetParkedArgs(nullptr); });
  // The start is read from Peek(-1) and the end from Peek(-2), the reverse of the order in which
  // they were sent. A missing or unsuitable cell leaves that end at its earlier value.
  if (result->Count() >= 1) SearchFormDateOf(result->Peek(-1), from);
  if (result->Count() >= 2) SearchFormDateOf(result->Peek(-2), to);
  const std::string fromText = DateToStr(from);
  // Equal ends give one date, different ends give "start..end", the same form that the parsing
  // above accepts.
  grid->SetItemText(col, row, from != to ? fromText + ".." + DateToStr(to) : fromText);
}

// Reads the whole data set to offer the distinct values of the current column's field, then puts
// the user's choice into the selected cell. FieldByName raises an exception if the vector names a
// field that the set lacks.
void TSearchForm::WizSelectedFieldMIClick(TObject* sender) {
  TResultForm::WizSelectedFieldMIClick(sender);
  TDataSet* dataSet = SearchGrid->DataSet();
  TQELSearchVector* vector = SearchGrid->SearchVector(SearchGrid->DataVector());
  if (!dataSet || !vector) return;
  TField* field = dataSet->FieldByName(vector->FieldName());
  // Application is the owner, but the smart pointer frees the form when this method ends.
  std::unique_ptr<TSearchSelectForm> select(Create<TSearchSelectForm>(Application));
  // Each value once, without regard to case, in the spelling met first,
  // sorted without regard to case.
  std::vector<std::string> found;
  std::unordered_set<std::string> seen;
  const std::string keyFields = DataSetKeyFields(dataSet);
  // Remembers the current record before the scan moves away from it; a set without key fields
  // cannot be put back and stays at its end.
  const Variant key = keyFields.empty() ? Variant() : DataSetKeyValue(dataSet);
  {
    dataSet->DisableControls();
    // Turns the bound controls on again even if reading a row throws.
    ScopeExit enable([dataSet] { dataSet->EnableControls(); });
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
      std::string text = field->AsString();
      // The upper-case text serves only as the test for duplicates: of "Abc" and "ABC" the one met
      // first is kept as written.
      if (seen.insert(AnsiUpperCase(text)).second) found.push_back(std::move(text));
    }
    // Goes back while controls are still disabled, so they see the restored record and not the
    // scan.
    if (!keyFields.empty()) dataSet->Locate(keyFields, key, {});
  }
  std::sort(found.begin(), found.end(),
            [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
  TStringList values;
  for (const std::string& text : found) values.Add(text);
  // Inserted after sorting, so the column title stays in row 0 above the values.
  values.Insert(0, vector->Title()->Caption());
  select->SetRows(&values);
  select->Locate(vector->CurrentText());
  if (select->ShowModal() == mrOk) SearchGrid->SetSelectedItemText(select->SelectedText());
}

// PickNumber and PickDate are left out because SearchGridSelectCellValue calls them directly and
// no event in the form text names them.
QEL_RTTI(TSearchForm) {
  c.Field("SearchGrid", &TSearchForm::SearchGrid);
  c.Field("ClearBtn", &TSearchForm::ClearBtn);
  c.Field("SaveFilterCheckBox", &TSearchForm::SaveFilterCheckBox);
  c.Field("ComboBoxLabel", &TSearchForm::ComboBoxLabel);
  c.Field("ConditionComboBox", &TSearchForm::ConditionComboBox);
  c.Method<&TSearchForm::ClearBtnClick>("ClearBtnClick");
  c.Method<&TSearchForm::ConditionComboBoxChange>("ConditionComboBoxChange");
  c.Method<&TSearchForm::ConditionComboBoxKeyDown>("ConditionComboBoxKeyDown");
  c.Method<&TSearchForm::FormActivate>("FormActivate");
  c.Method<&TSearchForm::FormShortCut>("FormShortCut");
  c.Method<&TSearchForm::FormShow>("FormShow");
  c.Method<&TSearchForm::OkBtnClick>("OkBtnClick");
  c.Method<&TSearchForm::SaveFilterCheckBoxClick>("SaveFilterCheckBoxClick");
  c.Method<&TSearchForm::SearchGridEnterKeyDown>("SearchGridEnterKeyDown");
  c.Method<&TSearchForm::SearchGridSelectCellValue>("SearchGridSelectCellValue");
  c.Method<&TSearchForm::WizSelectedFieldMIClick>("WizSelectedFieldMIClick");
}

}  // namespace qel
