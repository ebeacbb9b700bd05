// Services every part of the report engine calls the same way: the version
// of the generator, lengths with units and their conversion, the width of
// marked-up cell texts, report formulas compiled and run by the script
// engine, the report errors with their texts, and the query data sets of
// the query keys.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/variant.h"
#include "report/engine/qelLirn_Types.h"

namespace qel {

class TRF;
class TCompileCode;
class TDataSet;
struct TTextSize;

// The codes of report errors; their numbers are stored with each error.
enum TLirnErrCode : std::int32_t {
  recNoPrepareScript,
  recNoKnowKey,
  recBadGroupFieldName,
  recBadRefreshByGroupNum,
  recNoBasicTable,
  recNoFieldsInHor,
  recNoFieldInHor,
  recNoFieldInHorOrderBy,
  recBadFieldInHorOrderBy,
  recBadDetermineCrossPar,
  recNoCreateDir,
  recNoCreateFile,
  recOccupyRepFile,
  recNoOpenRepQ,
  recNoOpenFile,
  recBadColSpan,
  recNoSequelSwitch,
  recSubLimit,
  recBadRepFormat,
  recBadTypeForField,
  recGeneralError,
  recBadFieldType,
  recNoFieldInFmtStr,
  recNoConstrInFormula,
  recNoStartForAnd,
  recNoAlias,
  recErrInFormula,
  recNoFile,
  recNoLabel,
  recNoFieldInSchemeBody,
  recBadNumInCross,
  recBadBodyColInCross,
};
constexpr int LirnErrCodeCount = recBadBodyColInCross + 1;

// One format text per code; "%s" and "%d" take the error's arguments.
extern const std::array<const char*, LirnErrCodeCount> LirnErrorTexts;

// Reports an error of the run: marks the run failed, keeps the error at the
// cursor's token and writes its text on a new line of the window. With
// goOn the caller carries on; otherwise the pause (when pauses are on) and
// the exit actions follow, and the run ends with a silent EAbort.
void LirnError(TRF* run, TLirnErrCode code, const std::vector<Variant>& args, bool goOn);

// ---- Version and measures ---------------------------------------------------------

// "4.01.01".
std::string LirnVersionStr();

// A number with an optional unit suffix ("CH", "TW", "PT", "MM", "CM", "IN",
// any case) in the target unit; without a suffix the number is in
// defaultUnit. Characters convert through charWidth twips. The number is
// read with "." as the decimal separator; anything else raises EConvertError.
double StrToMeasure(const std::string& text, TMeasUnit defaultUnit, TMeasUnit target,
                    std::int32_t charWidth);
double ConvertMeasure(TMeasUnit from, TMeasUnit to, std::int32_t charWidth, double value);

// The width in twips of the widest line of a cell text in RTF or HTML
// markup, measured with the font; rotated by 90 or -90 degrees it is the
// height of its lines instead.
std::int32_t RtfTextWidth(TTextSize& size, std::int32_t rotation, const std::string& text);
std::int32_t HtmlTextWidth(TTextSize& size, std::int32_t rotation, const std::string& text);

// ---- Formulas -------------------------------------------------------------------------

// The script text of a formula: "Result := " + formula + ";", or the
// formula + ";" when it assigns Result itself.
std::string FormulaScriptText(const std::string& formula);
// A new holder with the formula compiled (empty when compiling was aborted).
// A formula that does not compile ends the run with "Ошибка в формуле: ".
std::unique_ptr<TCompileCode> CompileFormula(TRF* run, const std::string& formula);
void CompileFormulaInto(TRF* run, const std::string& scriptText, TCompileCode& code);
// Compiles, runs once and frees an expression (as CompileFormula wraps it)
// or a whole script text; an abort leaves the result unassigned.
void EvalFormula(Variant& result, TRF* run, const std::string& expression);
void CalcFormula(TRF* run, Variant& result, const std::string& scriptText);

// ---- Query data sets ------------------------------------------------------------------

// New data sets from the environment's data-set factory for the query keys,
// owned by the run's owner component, closed and bound to the list "QEL"
// (or the run's database); nil when no factory is installed.
TDataSet* NewReportQueryDataSet(TRF* run);
TDataSet* NewNamedScriptObject(TRF* run, const std::string& name);
void PassContextToScriptObject(TRF* run, TDataSet* dataSet);
void SetUpReportNamedDataSet(TRF* run, TDataSet* dataSet, const std::string& name);

}  // namespace qel
