/*
 * Evaluates formulas through the script root and presents the value in two forms, one to read and
 * one to calculate on with. Enter in the combo box leads to Calculate, which hands plain formulas
 * to CalcFormula and passes the value to ShowValue; formulas that begin with a colon take a
 * separate route and never reach ShowValue. ShowValue updates the three private fields that the
 * handlers share: the last value, its plain text and the formula it came from. Showing the form
 * again consumes the plain text, and OK parks the value.
 */
#include "forms/qelcalcf.h"

#include "application/qelmdm.h"
#include "core/qelcls.h"
#include "core/qelunits.h"
#include "forms/qelActnCtrls.h"
#include "forms/qeldllintf.h"
#include "forms/qelpanel.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/floats.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/resources.h"
#include "platform/ui/stdctrls.h"
#include "script/qelcodeh.h"
#include "script/qelsteps.h"

namespace qel {

TCustomForm* CalculatorForm = nullptr;

namespace {

const TFormText calculatorFormText("TCalculatorForm", R"(inherited CalculatorForm: TCalculatorForm
  Caption = 'Калькулятор'
  ActiveControl = CalcComboBox
  OnShow = CalcFormShow
  inherited TopPanel: TPanel
    object ResultLabel: TLabel
      Align = alLeft
      Caption = 'Результат:  '
    end
    object ResultValue: TLabel
      Align = alClient
      Caption = 'Результат вычислений'
    end
  end
  inherited ClientPanel: TPanel
    object CalcPanel: TPanel
      Align = alTop
      BevelOuter = bvNone
      Height = 32
      object Panel2: TPanel
        Align = alLeft
        BevelOuter = bvNone
        Caption = 'Формула:  '
        Width = 80
      end
      object CalcComboBox: TComboBox
        Align = alClient
        Items.Strings = (
          'roundsum2(25,0.01)'
          '2*2'
          'Date')
        OnChange = CalcComboBoxChange
        OnKeyPress = CalcComboBoxKeyPress
      end
    end
  end
end)");

// The whole part of a TDateTime counts days and the fraction is the time of day. The zero test
// comes first, so 0.5 gives "12:00:00" and 0 gives "00:00:00" instead of a date; 2.0 gives
// "01.01.1900" and 2.25 gives "01.01.1900 06:00:00".
std::string CalcDateText(TDateTime value) {
  const double whole = static_cast<double>(static_cast<long long>(value));
  if (whole == 0) return FormatDateTime("hh:nn:ss", value);
  if (value == whole) return FormatDateTime("dd.mm.yyyy", value);
  return FormatDateTime("dd.mm.yyyy hh:nn:ss", value);
}

// ":" + language + ":" + expression goes by late binding to the script
// root's ParseExpression, which the root's automation face does not know.
void ParseCalcExpression(const std::string&, const std::string&, std::uintptr_t) {
  // No script environment, a root of another class and a name the dispatcher cannot resolve all
  // end in the same exception.
  auto* dispatch = RootEnv ? dynamic_cast<TClsDsp*>(RootEnv->ClsRootDispatch()) : nullptr;
  const std::string name = "ParseExpression";
  std::int32_t id = 0;
  if (!dispatch || dispatch->GetIDsOfNames(IDispatch::IID, &name, 1, 0, &id) != 0)
    throw Exception("Method '" + name + "' not supported by automation object");
}

// AcFormClasses receives the address of the global CalculatorForm pointer, not its present value,
// so later changes to the pointer are seen through it. DropParkedResult clears the slot that
// OkBtnClick fills.
void InitializeQelcalcf() {
  RegisterScriptClasses({TCalculatorForm::StaticClass()});
  AcFormClasses(aftCalculator) = {TCalculatorForm::StaticClass(), &CalculatorForm};
  MainDMForms().CalculatorFormClass = TCalculatorForm::StaticClass();
  MainDMForms().DropParkedResult = [] { SetParkedArgs(nullptr); };
}
// The constant exists for the side effect of its initializer, which registers the unit at static
// initialization; nothing reads it.
[[maybe_unused]] const bool qelcalcfRegistered =
    RegisterUnit({UnitRank::qelcalcf, "qelcalcf", &InitializeQelcalcf, nullptr});

}  // namespace

// Shown is formatted for reading, while ResultText is the plain AsString form, free of digit
// grouping and fixed decimals, so that it can serve as the next formula. Cases that leave
// ResultText alone keep its single blank, which CalcFormShow takes as "nothing to continue from".
TCalcDisplay CalcDisplayOf(const Variant& value) {
  TCalcDisplay display;
  switch (value.VarType()) {
    case varSmallint:
    case varInteger:
    case varInt64:
      display.Shown = value.AsString();
      display.ResultText = display.Shown;
      break;
    case varSingle:
      display.Shown = FormatFloat(",0.000", value.AsDouble());
      display.ResultText = value.AsString();
      break;
    case varDouble:
      display.Shown = FormatFloat(",0.000000", value.AsDouble());
      display.ResultText = value.AsString();
      break;
    case varCurrency:
      display.Shown = FormatFloat(",0.00", value.AsDouble());
      display.ResultText = value.AsString();
      break;
    case varDate:
      display.Shown = CalcDateText(value.AsDouble());
      break;
    case varOleStr:
    case varString:
      display.Shown = "'" + value.AsString() + "'";
      break;
    case varBoolean:
      display.Shown = value.AsBoolean() ? "Да!" : "Нет!";
      break;
    case varDispatch:
      display.Shown = "(VDispatch)";
      break;
    case varError:
      display.Shown = "(VError)";
      break;
    case varUnknown:
      display.Shown = "(VUnknown)";
      break;
    case varArray:
      display.Shown = "(VArray)";
      break;
    case varByRef:
      display.Shown = "(VPointer)";
      break;
    default:
      display.Shown = " ";
  }
  return display;
}

// The history entry and lastFormula_ come from the combo box text, not from the string given to
// Calculate. A caller that passes a formula without putting it into the box therefore records
// whatever the box holds.
void TCalculatorForm::ShowValue(const Variant& value) {
  resultValue_ = value;
  const std::string text = CalcComboBox ? CalcComboBox->Text() : "";
  if (CalcComboBox && CalcComboBox->Items()->IndexOf(text) < 0) CalcComboBox->Items()->Add(text);
  const TCalcDisplay display = CalcDisplayOf(value);
  if (ResultValue) ResultValue->SetCaption(display.Shown);
  resultText_ = display.ResultText;
  lastFormula_ = text;
  const TVarType type = value.VarType();
  const bool number = type == varSmallint || type == varInteger || type == varSingle || type == varDouble ||
                      type == varCurrency;
  // OK needs both a caller that supplied Args() and a numeric value; a date, string or boolean is
  // displayed but leaves the button disabled.
  if (OkBtn) OkBtn->SetEnabled(Args() && number);
}

void TCalculatorForm::Calculate(const std::string& formula) {
  if (!formula.empty() && formula[0] == ':') {
    // The search starts at 1 to skip the leading colon. For ":X:2*2" second is 2, so the language
    // is "X" and the expression "2*2". Without a second colon the method returns and the previous
    // result stays on display.
    const std::size_t second = formula.find(':', 1);
    if (second == std::string::npos) return;
    ParseCalcExpression(formula.substr(second + 1), formula.substr(1, second - 1), Handle());
    return;
  }
  Variant value;
  // Without a script root value stays as constructed, yet ShowValue still runs and replaces the
  // old result. If CalcFormula throws, ShowValue is skipped and the old result remains.
  if (RootEnv && RootEnv->ClsRoot()) RootEnv->ClsRoot()->CalcFormula(value, formula);
  ShowValue(value);
}

// A variant, float or integer on top of Args() is shown first, which also sets resultText_. Any
// text other than the blank then becomes the formula to continue from: after "2*2" gave 4, the
// next show of the same form starts with "4" in the box, unless a new argument replaces it.
void TCalculatorForm::CalcFormShow(TObject* sender) {
  TUtilForm::FormShow(sender);
  TYR* top = Args() ? Args()->Top() : nullptr;
  if (top && (top->InheritsFrom(tyrVariant::StaticClass()) || top->InheritsFrom(tyrFloat::StaticClass()) ||
              top->InheritsFrom(tyrInteger::StaticClass())))
    ShowValue(top->AsVariant());
  if (resultText_ != " ") {
    // Storing the same text as lastFormula_ makes CalcComboBoxChange treat it as already
    // calculated.
    lastFormula_ = resultText_;
    if (CalcComboBox) CalcComboBox->SetText(resultText_);
  }
  // Back to the blank marker, so a later show without a new result leaves the combo box text
  // alone.
  resultText_ = " ";
}

void TCalculatorForm::CalcComboBoxKeyPress(TObject*, char& key) {
  if (key != '\r' || Caption().empty() || !CalcComboBox) return;
  Calculate(CalcComboBox->Text());
}

// OK stays enabled only while the box holds the formula last calculated, so the parked value
// matches the visible text. After "2*2", typing on to "2*23" disables it and going back to "2*2"
// enables it. An empty lastFormula_ keeps it disabled.
void TCalculatorForm::CalcComboBoxChange(TObject*) {
  if (OkBtn && CalcComboBox) OkBtn->SetEnabled(!lastFormula_.empty() && lastFormula_ == CalcComboBox->Text());
}

// The inherited handler runs first; if it throws, nothing is parked. Readers of the parked
// arguments depend on their order: form, sender, value.
void TCalculatorForm::OkBtnClick(TObject* sender) {
  TResultForm::OkBtnClick(sender);
  SetParkedArgs(TYA::CreateArgs({static_cast<TObject*>(this), sender, resultValue_}));
}

// These strings must match the object and handler names in the form text above, which refers to
// members by name.
QEL_RTTI(TCalculatorForm) {
  c.Field("CalcPanel", &TCalculatorForm::CalcPanel);
  c.Field("Panel2", &TCalculatorForm::Panel2);
  c.Field("CalcComboBox", &TCalculatorForm::CalcComboBox);
  c.Field("ResultLabel", &TCalculatorForm::ResultLabel);
  c.Field("ResultValue", &TCalculatorForm::ResultValue);
  c.Method<&TCalculatorForm::CalcFormShow>("CalcFormShow");
  c.Method<&TCalculatorForm::CalcComboBoxKeyPress>("CalcComboBoxKeyPress");
  c.Method<&TCalculatorForm::CalcComboBoxChange>("CalcComboBoxChange");
}

}  // namespace qel
