// Enumerations shared by the report engine, the report model and the document
// writers: alignments, wraps, splits, spans, row actions, line styles, group
// layers, dialog moves and report types, and the report-type table. The
// numbers of the members are their positions and are stored as 32-bit values.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/rtl/variant.h"

namespace qel {

class TObject;
class TRF;
struct TGroupBy;

enum THAlign : std::int32_t { haNoSet, haNone, haLeft, haCenter, haRight };
enum TVAlign : std::int32_t { vaNoSet, vaNone, vaTop, vaMiddle, vaBottom };
enum TWrap : std::int32_t { wNoSet, wWrap, wNoWrap };
enum TCellSplitType : std::int32_t { cstNoSet, cstNone, cstBreak, cstWrap };
enum TRowSpanType : std::int32_t { rstNone, rstSpan, rstHideText, rstNoSet };
enum TRowHideType : std::int32_t { rhtNone, rhtHide, rhtDelIfCantHide, rhtDel, rhtShow };
enum TRowExistKind : std::int32_t { rekNone, rekAll, rekExist, rekVisible };
enum TLineStyle : std::int32_t {
  lsNone, lsSolid, lsHair, lsDotted, lsDotDotDash, lsDotDash, lsDashed, lsDotDashSlanted,
  lsDouble, lsWave, lsDoubleWave, lsTriple, lsThickThin, lsThinThick, lsThinThickThin,
  lsThickSpaceThin, lsThinSpaceThick, lsThinSpaceThickSpaceThin, lsEmboss, lsEngrave,
};
enum TGroupLayer : std::int32_t {
  glHText1, glHHead, glHNumCols, glHTotal, glHText2, glBody,
  glTText1, glTHead, glTNumCols, glTTotal, glTText2, glNone,
};
enum TRestoreValKind : std::int32_t { rvkAllways, rvkOnlyBack, rvkOnlyForward, rvkNo };
// Length units, in the order of their suffixes "CH", "TW", "PT", "MM", "CM", "IN".
enum TMeasUnit : std::int32_t { muChar, muTwip, muPoint, muMM, muCM, muInch };
constexpr int MeasUnitCount = muInch + 1;

enum TRepType : std::int32_t { rtNone, rtExcel, rtLirn, rtText, rtHTML, rtRTF, rtHExcel, rtFlatODS };
constexpr int RepTypeCount = rtFlatODS + 1;

// One row of the report-type table.
struct TPropRepType {
  const char* Caption;
  bool CanHide;        // the document can carry hidden rows and columns
  bool SecondFlag;
  const char* KeyWord; // the word that selects the type, upper case
  const char* Ext;     // file extension without the point ("RepExt")
  const char* SecondExt;
  TRepType WriterType; // the type the key word selects
  const char* FormatName;  // "RepFormat"
};

extern const std::array<TPropRepType, RepTypeCount> RepTypeDefs;

// ---- Further enumerations of the report model and the writers --------------------

// Whether a layer is written outside the table, inside it in a row of its
// own, or inside it without a row.
enum TInTableType : std::int32_t { ittNoTableNoRow, ittInTableInRow, ittInTableNoRow };
// The condition of -ColsIf: none; no value fell into the column; no value or
// only Nulls; no value or only Nulls and zeros.
enum THideIfColCond : std::int32_t {
  hicNone, hicAllNotExistVal, hicAllNullVal, hicAllZeroVal,
};
// Layers left out when a column's automatic width is measured.
enum TExcludeAutoWidth : std::int32_t { eawHead, eawTotal };
// The ELSE case of a cross: none, further cases found in the data, or every
// remaining value in one case.
enum TCrossElse : std::int32_t { ceNone, ceElseAuto, ceElseAllInOne };
// The record movement of -Rec.
enum TRecAction : std::int32_t { raNone, raNext, raFirst };
// Which piece of a table split over horizontal pages is written.
enum TSequelType : std::int32_t { stNone, stFirst, stSequel, stLast };
// A part's output: being built; interrupted by CONTINUE NextPart after the
// tails of the ended group (taken up again later); complete.
enum TRepPartFinishState : std::int32_t {
  fsInBuild, fsAlreadyPrintAllTotal, fsCompletelyFinish,
};
// The kind of the last thing written to the document.
enum TPrintLayerType : std::int32_t {
  pltStart, pltText, pltTable, pltTechnical, pltBreak, pltRTFSectionOrNewFile,
};
enum TLirnResult : std::int32_t { rrOk, rrErr, rrCancelByUser };
// How the parameter dialog is shown.
enum TDlgShowKind : std::int32_t {
  skShowModal, skShowAndGo, skKeepAfterShow, skOkAndBack, skOkAndForward, skOkAndExit,
};
enum TLogOperKind : std::int32_t { lokInsert, lokUpdate, lokDelete };
// A width given as a number or as a percentage.
enum TWidthType : std::int32_t { wtNum, wtPercent };
// The document protection options of OPTIONS PROTECT.
enum TProtectRepOption : std::int32_t {
  proContents, proReadOnly, proRemarks, proChangeStyles, proStructure, proWindows,
  proSelectUnlock, proNoSelection, proAllowFormatCells, proAllowSizeCols, proAllowSizeRows,
  proAllowInsertCols, proAllowInsertRows, proAllowInsertHyperlinks, proAllowDeleteCols,
  proAllowDeleteRows, proAllowSort, proAllowFilter, proAllowUsePivotTables, proAllowObjects,
  proAllowScenarios,
};
// Ninety flags: bs1 to bs70, then bs81 to bs100 (there are no bs71 to bs80,
// so bs81 is number 70).
enum TBitSomething : std::int32_t {
  bs1, bs2, bs3, bs4, bs5, bs6, bs7, bs8, bs9, bs10, bs11, bs12, bs13, bs14, bs15, bs16, bs17,
  bs18, bs19, bs20, bs21, bs22, bs23, bs24, bs25, bs26, bs27, bs28, bs29, bs30, bs31, bs32,
  bs33, bs34, bs35, bs36, bs37, bs38, bs39, bs40, bs41, bs42, bs43, bs44, bs45, bs46, bs47,
  bs48, bs49, bs50, bs51, bs52, bs53, bs54, bs55, bs56, bs57, bs58, bs59, bs60, bs61, bs62,
  bs63, bs64, bs65, bs66, bs67, bs68, bs69, bs70, bs81, bs82, bs83, bs84, bs85, bs86, bs87,
  bs88, bs89, bs90, bs91, bs92, bs93, bs94, bs95, bs96, bs97, bs98, bs99, bs100,
};
constexpr int BitSomethingCount = bs100 + 1;

// Sets of the enumerations above: bit n for member n.
using TSGroupLayer = std::uint32_t;
using TExcludeAutoWidthes = std::uint32_t;
using TProtectRepOptions = std::uint32_t;
using TSetOfBit = std::bitset<BitSomethingCount>;

// The bit of a member in its set.
template <class Enum>
constexpr std::uint32_t SetBit(Enum member) {
  return std::uint32_t{1} << static_cast<std::uint32_t>(member);
}

// Stored data and scripts see these numbers.
static_assert(sizeof(TBitSomething) == 4 && sizeof(TMeasUnit) == 4 && sizeof(TRepType) == 4);
static_assert(bs70 == 69 && bs81 == 70 && bs100 == 89);
static_assert(glNone == 11 && pltRTFSectionOrNewFile == 5 && proAllowScenarios == 20);
static_assert(muInch == 5 && rtFlatODS == 7 && lsEngrave == 19);

// ---- Callbacks of a run ---------------------------------------------------------

using TOnLirnMessage = std::function<void(const std::string& text)>;
using TOnLirnErr = std::function<void(TObject* error)>;
using TOnLirnDebug = std::function<void(std::int32_t parIndex, std::int32_t keyNum, bool isKey)>;
using TOnLirnBeforeFileReserve = std::function<void(const std::string& fileName, bool& allow)>;
using TOnLirnBeforeRepOpen = std::function<void(const std::string& fileName, bool& allow)>;
using TOnLirnCellClick = std::function<void(std::int32_t cellNum)>;
// The break between two groups of a level that the report type writes
// (page, sheet, file); lastInPart when the part ends there.
using TPageBreakProc = void (*)(TRF* run, TGroupBy* level, bool lastInPart);

// ---- Hidden rows and columns ------------------------------------------------------

// An action of TRowHideType or TRowGrpConstrAction (their numbers agree from
// 1 to 4): "delete if it cannot be hidden" (2) becomes hide (1) where the
// report type can hide rows and columns, delete (3) elsewhere; every other
// action comes back unchanged.
std::int32_t ResolveDelIfCantHide(TRepType type, std::int32_t action);
// The same for the run's current report type.
std::int32_t ResolveDelIfCantHide(const TRF* run, std::int32_t action);

// ---- Paper sizes ----------------------------------------------------------------

// A named paper; sizes in hundredths of a millimetre, code the spreadsheet's.
struct TPaperSize {
  const char* Name;
  std::int32_t Height;
  std::int32_t Width;
  std::int32_t PaperCode;
};
constexpr int PaperSizeCount = 6;
extern const std::array<TPaperSize, PaperSizeCount> PaperSizes;

// The paper of that name (upper-cased, then compared exactly); nil when none.
const TPaperSize* FindPaperByName(const std::string& name);
// The first paper of exactly that width and height, in hundredths of a
// millimetre (callers round to whole millimetres first); nil when none.
const TPaperSize* FindPaperBySize(std::int32_t width, std::int32_t height);

// ---- Measure units ----------------------------------------------------------------

// The unit words of TMeasUnit in member order: "CH", "TW", "PT", "MM", "CM", "IN".
extern const std::array<const char*, MeasUnitCount> MeasUnitWords;
// [from][to]: a length in `from` times the factor is the length in `to`. One
// character counts 100 twips here; the engine converts characters through
// the font's real width when it knows it.
extern const std::array<std::array<double, MeasUnitCount>, MeasUnitCount> MeasUnitFactors;

// ---- Shared values ---------------------------------------------------------------

// Null, for every column value that must be reset to Null.
extern const Variant NullValue;

}  // namespace qel
