/*
 * Reports the errors of a report run, converts measures, finds the width of marked-up text, runs
 * formulas and prepares data sets. A formula is wrapped into script text and compiled by the
 * script root, then either kept in a TCompileCode or run once by CalcFormula. If that fails with
 * anything but EAbort, LirnError records and shows the error and, unless told to go on, leaves by
 * EAbort. New data sets come from the factory in RootEnv; without one the answer is null, which
 * callers must test for.
 */
#include "report/engine/qelLirn_Formula.h"

#include <algorithm>
#include <cmath>

#include "core/qelcls.h"
#include "data/qeldbintf.h"
#include "platform/db/dataset.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/floats.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_Markup.h"
#include "report/engine/qelLirn_RunState.h"
#include "report/engine/qelLirn_Values.h"

namespace qel {

// Indexed by TLirnErrCode, so the order must follow the enumeration, and the placeholders must fit
// the arguments passed with each code. Leaving a text out would still compile: the later ones move
// up and the last element is null.
const std::array<const char*, LirnErrCodeCount> LirnErrorTexts = {{
    "Ошибка подготовки скрипта",
    "Неизвестный ключ \"%s\"",
    "В -GroupBy задано неизвестное имя поля: %s",
    "Индекс номера группировки %s в RefreshBy выходит за пределы массива",
    "Ошибка -RepBuild. Не указана основная SQL-таблица отчета!",
    "Не найдено ни одно известное поле в ключе -Cross: %s",
    "Не найдено поле в ключе -Cross: %s",
    "Не найдено поле %s в OrderBy в ключе -Cross",
    "Поле %s, заданное в OrderBy в ключе -Cross, не явлется Head-полем",
    "В -Cross Case неверно задан знак попадания в строке \"%s\"",
    "Не удалось создать каталог: %s",
    "Не удалось создать файл: %s",
    "Файл отчета %s занят и не может быть использован!\rОсвободите файл для использования, "
    "или поменяйте имя файла отчета!",
    "Ошибка: Не открыт запрос отчета!",
    "Ошибка номер %s открытия файла: %s\r\nВозможно файл заблокирован другой программой.",
    "Неправильно задан ключ -ColSpan %s,%s",
    "Не найдено продолжение ключа -Switch",
    "Переполнен стек вызова вложенных процедур -Sub \"%s\"",
    "Не верно задан формат отчета: %s",
    "Для поля %s указан неизвестный тип %s",
    "Ошибка: %s",
    "Не верный тип поля: %s",
    "В форматированной строке не найдено поле %s",
    "В формулах форматированной строки не может быть вложенных конструкций",
    "В форматированной строке не найдено начало для конструкции [&...]",
    "Не найдена таблица с псевдонимом \"%s\" при определении свойств поля с именем \"%s\"",
    "Ошибка в формуле: %s",
    "Не найден файл: %s",
    "Не найдена метка для перехода по -GoTo: %s",
    "Неизвестное поле \"%s\" в -ColOrder",
    "Некорректный номер Cross:%d в -ColOrder. Должен быть от %d до %d",
    "В -ColOrder в Cross:%d указано не верное Body-поле \"%s\"",
}};


// ---- Errors ------------------------------------------------------------------------

void LirnError(TRF* run, TLirnErrCode code, const std::vector<Variant>& args, bool goOn) {
  // Set even when goOn is true, so a tolerated error still marks the run as failed.
  LirnRunFailed = true;
  const std::string text = Format(LirnErrorTexts[static_cast<size_t>(code)], args);
  TLirnPars* pars = run->FPars;
  if (pars) pars->AddErr(pars->Cursor, code, text);
  if (run->FOnError) {
    run->FOnError(code, text);
  } else {
    run->Mes("", true, true);
    run->Mes(text, true, false);
  }
  // Past this point control does not return to the caller: the error has been reported and EAbort
  // unwinds the run.
  if (goOn) return;
  LirnPause(run, false, true);
  // Has to happen before the throw. Test mode and a cleared FExitActionsOn skip the exit actions.
  if (!(pars && pars->TestMode) && run->FExitActionsOn) run->ExitActions();
  throw EAbort();
}

// ---- Version and measures ------------------------------------------------------------

std::string LirnVersionStr() {
  // The number with four decimals, its separator a point, and a further
  // point before the last two digits.
  std::string text = FormatFloat("0.0000", 4.0101);
  std::replace(text.begin(), text.end(), ',', '.');
  text.insert(text.size() - 2, ".");
  return text;
}

namespace {

// One unit in twips, in the extended precision of MmToTwips, so that both
// give 7200 twips for 127 mm.
long double TwipsPerUnit(TMeasUnit unit) {
  switch (unit) {
    case muTwip: return 1.0L;
    case muPoint: return 20.0L;
    case muMM: return 1440.0L / 25.4L;
    case muCM: return 1440.0L / 2.54L;
    case muInch: return 1440.0L;
    // A character has no fixed size in twips; ConvertMeasure works with charWidth instead.
    case muChar: break;
  }
  return 1.0L;
}

// StrToMeasure casts the index to TMeasUnit, so the suffixes must keep the order of its values.
constexpr std::array<const char*, 6> MeasSuffixes = {"CH", "TW", "PT", "MM", "CM", "IN"};

}  // namespace

double ConvertMeasure(TMeasUnit from, TMeasUnit to, std::int32_t charWidth, double value) {
  // No width is needed here, so charWidth may be 0; converting another unit to characters divides
  // by it.
  if (from == to && from == muChar) return value;
  const long double v = value;
  // charWidth is in twips: 10 characters of 120 make 1200 twips, or 60 points.
  if (from == muChar) return static_cast<double>(v * charWidth / TwipsPerUnit(to));
  if (to == muChar) return static_cast<double>(v * TwipsPerUnit(from) / charWidth);
  return static_cast<double>(v * (TwipsPerUnit(from) / TwipsPerUnit(to)));
}

double StrToMeasure(const std::string& text, TMeasUnit defaultUnit, TMeasUnit target,
                    std::int32_t charWidth) {
  TMeasUnit unit = defaultUnit;
  std::string number = text;
  // The last two characters are compared without regard to case: "2.5cm" is read as 2.5
  // centimetres, about 1417.3 twips. Without a known suffix the whole text counts in defaultUnit.
  if (text.size() >= 2) {
    const std::string suffix = UpperCase(text.substr(text.size() - 2));
    for (size_t i = 0; i < MeasSuffixes.size(); ++i)
      if (suffix == MeasSuffixes[i]) {
        unit = static_cast<TMeasUnit>(i);
        number.resize(text.size() - 2);
        break;
      }
  }
  return ConvertMeasure(unit, target, charWidth, StrToFloatDot(number));
}

namespace {

using TLineMarkTest = bool (*)(const std::string&, std::int32_t, std::int32_t&);
using TMarkupSkip = bool (*)(const std::string&, std::int32_t&);

// The widest line of a marked-up text, lines cut at the line marks, the
// markup at the start of each line and its trailing blanks and control
// characters not measured; rotated a quarter turn, the height of its lines.
std::int32_t MarkedTextWidth(TTextSize& size, std::int32_t rotation, const std::string& text,
                             TLineMarkTest isLineMark, TMarkupSkip skipMarkup) {
  // Must come first, since Height and Widths are read below.
  size.MeasureOnce();
  const std::int32_t length = Len(text);
  std::int32_t next = 0;
  if (rotation == 90 || rotation == -90) {
    std::int64_t lines = 1;
    for (std::int32_t p = 1; p <= length - 3; ++p)
      if (isLineMark(text, p, next)) ++lines;
    // Two marks make three lines; with Height 12 that is 3 * 12 * 20 = 720. The 64-bit product is
    // capped rather than wrapped.
    return static_cast<std::int32_t>(std::min<std::int64_t>(lines * size.Height * 20, INT32_MAX));
  }
  std::int32_t widest = 0;
  std::int32_t lineStart = 1;
  auto measureLine = [&](std::int32_t from, std::int32_t to) {
    // Each call moves from past one piece of markup, so the empty loop strips a whole run. Markup
    // further inside the line is measured as text. In the trimming after it, the unsigned cast
    // keeps bytes above 127, such as Cyrillic letters, from counting as negative and being cut
    // off.
    while (from <= to && skipMarkup(text, from)) {
    }
    while (to >= from && static_cast<unsigned char>(At(text, to)) <= 32) --to;
    widest = std::max(widest, SumCharWidths(size.Widths, text, from, to));
  };
  std::int32_t p = 1;
  while (p <= length) {
    if (isLineMark(text, p, next)) {
      // isLineMark has set next to the position after the mark, so the mark belongs to neither
      // line. The loop relies on next lying beyond p.
      measureLine(lineStart, p - 1);
      lineStart = p = next;
    } else {
      ++p;
    }
  }
  // The last line has no mark behind it that would get it measured.
  if (length > 0) measureLine(lineStart, length);
  return widest;
}

}  // namespace

std::int32_t RtfTextWidth(TTextSize& size, std::int32_t rotation, const std::string& text) {
  return MarkedTextWidth(size, rotation, text, &IsRtfParMark, &SkipRtfControlWord);
}

std::int32_t HtmlTextWidth(TTextSize& size, std::int32_t rotation, const std::string& text) {
  return MarkedTextWidth(size, rotation, text, &IsHtmlBreakTag, &SkipHtmlTag);
}

// ---- Formulas ----------------------------------------------------------------------

namespace {

// Its callers call it inside their try blocks, so a missing engine is reported as a formula error.
IClsRoot& FormulaRoot() {
  IClsRoot* root = RootEnv ? RootEnv->ClsRoot() : nullptr;
  if (!root) throw EInvalidOperation("Report formulas need the script engine, which is not started");
  return *root;
}

}  // namespace

std::string FormulaScriptText(const std::string& formula) {
  // The letters RESULT anywhere, in any case, mean that the formula sets its own result: "if a
  // then Result := 1" only gets a ";", while "a + b" becomes "Result := a + b;".
  if (UpperStr(formula).find("RESULT") != std::string::npos) return formula + ";";
  return "Result := " + formula + ";";
}

std::unique_ptr<TCompileCode> CompileFormula(TRF* run, const std::string& formula) {
  auto code = std::make_unique<TCompileCode>();
  std::string text = FormulaScriptText(formula);
  if (run->FHTMLImport) {
    text = ReplaceAll(text, "&apos;", "'");
    text = ReplaceAll(text, "&quot;", "\"");
  }
  CompileFormulaInto(run, text, *code);
  // The holder has no entry if compiling was aborted, because CompileFormulaInto then returns
  // quietly.
  return code;
}

void CompileFormulaInto(TRF* run, const std::string& scriptText, TCompileCode& code) {
  std::string error;
  try {
    code.SetEntry(FormulaRoot().CompileFormula(nullptr, scriptText));
    return;
  } catch (const EAbort&) {
    // This handler stands before the one for Exception, the base class, which would otherwise
    // report a silent abort as an error.
    return;
  } catch (const Exception& e) {
    error = e.Message();
  }
  // Called after the handlers, so that the EAbort it throws reaches the caller and is not
  // swallowed above.
  LirnError(run, recErrInFormula, {Variant(error)}, false);
}

void EvalFormula(Variant& result, TRF* run, const std::string& expression) {
  CalcFormula(run, result, FormulaScriptText(expression));
}

void CalcFormula(TRF* run, Variant& result, const std::string& scriptText) {
  // Cleared first, so that an aborted or failed formula leaves an empty value and not one from an
  // earlier call.
  result = Variant();
  std::string error;
  try {
    // The holder frees the compiled entry after the call, so a formula
    // evaluated in a loop leaves nothing behind in the script root.
    TCompileCode code(FormulaRoot().CompileFormula(nullptr, scriptText));
    result = code.Execute();
    return;
  } catch (const EAbort&) {
    return;
  } catch (const Exception& e) {
    error = e.Message();
  }
  LirnError(run, recErrInFormula, {Variant(error)}, false);
}

// ---- Query data sets ---------------------------------------------------------------

namespace {

TDataSet* NewFactoryDataSet(TRF* run, TDataSetKind kind) {
  if (!RootEnv || !RootEnv->DataSets) return nullptr;
  return RootEnv->DataSets->CreateDataSet(kind, run->FOwnerComp);
}

// What both kinds share: closed, calculated fields worked out only as rows
// are read, and bound to the list "QEL". A data set that is bound to no list
// would take the run's database by its connection name; the data layer's
// connection-name interface has no member for it yet.
void SetUpReportDataSet(TDataSet* dataSet) {
  dataSet->Close();
  dataSet->SetAutoCalcFields(false);
  // A data set without this interface is passed over without an error.
  if (TIntfRef<ILocationControl> location = IntfOf<ILocationControl>(dataSet))
    location->SetListID("QEL");
}

}  // namespace

void PassContextToScriptObject(TRF* run, TDataSet* dataSet) {
  // Closes the data set before the timeout is set; the timeout reaches only a set that offers
  // IQueryControl.
  SetUpReportDataSet(dataSet);
  if (TIntfRef<IQueryControl> query = IntfOf<IQueryControl>(dataSet))
    query->SetTimeout(run->FSQLTimeout);
}

void SetUpReportNamedDataSet(TRF*, TDataSet* dataSet, const std::string& name) {
  SetUpReportDataSet(dataSet);
  if (TIntfRef<IDataSetControl> control = IntfOf<IDataSetControl>(dataSet))
    control->SetObjectName(name);
}

TDataSet* NewReportQueryDataSet(TRF* run) {
  TDataSet* dataSet = NewFactoryDataSet(run, dskQLocation);
  // A null from the factory is passed on, and the setup, which uses the pointer unchecked, is
  // skipped.
  if (dataSet) PassContextToScriptObject(run, dataSet);
  return dataSet;
}

TDataSet* NewNamedScriptObject(TRF* run, const std::string& name) {
  TDataSet* dataSet = NewFactoryDataSet(run, dskLocation);
  if (dataSet) SetUpReportNamedDataSet(run, dataSet, name);
  return dataSet;
}

}  // namespace qel
