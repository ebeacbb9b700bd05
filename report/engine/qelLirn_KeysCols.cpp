/*
 * Carries out the column keys and the OPTIONS keys by writing what the script gave into the run.
 * Each handler takes its arguments from the run in script order and stores them either in the
 * run's FDocOptions and its companion fields or in the current report part. The handlers for
 * frozen and repeated rows also copy the result into the FSheetKey fields, from which later sheets
 * start again. The handlers are reached through the key table, which RegisterLirnColsKeys fills
 * when the unit is initialized.
 */
#include "report/engine/qelLirn_KeysCols.h"

#include <string>

#include "core/qelunits.h"
#include "platform/rtl/format.h"
#include "report/engine/qelLirn_ArgCodes.h"
#include "report/engine/qelLirn_ArgWords.h"
#include "report/engine/qelLirn_KeyDefs.h"
#include "report/engine/qelLirn_KeyFlags.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_RepClasses.h"

namespace qel {

namespace {

// Takes the next argument and moves past it, so two calls in a row give two successive arguments.
std::string ColsArg(TRF* run) {
  std::string text;
  run->NextArg(text);
  return text;
}

// The argument upper-cased (ASCII letters only), as the option words are
// compared.
std::string ColsUpperArg(TRF* run) { return UpperStr(ColsArg(run)); }

// The key's general handling runs first and whether or not a part is open; only the mark needs a
// current part.
void KeyColsIf(TRF* run) {
  OnKeyTotal(run);
  if (run->FCurPart) run->FCurPart->FColsIfUsed = true;
}

// Only the fact that the key was given is recorded here; its arguments are stepped over unread.
void KeyKeyFields(TRF* run) {
  run->FKeyFieldsGiven = true;
  run->FPars->SkipKeyArgs();
}

void KeyNoKeyFields(TRF* run) {
  run->FNoKeyFieldsGiven = true;
  run->FPars->SkipKeyArgs();
}

// ---- OPTIONS ---------------------------------------------------------------------

void KeyOptionsGrid(TRF* run) { run->FDocOptions.GridShown = ColsUpperArg(run) != "HIDE"; }

// Only HIDE, in any case, turns the headings off; an empty or unknown word turns them on.
void KeyOptionsHeadings(TRF* run) { run->FDocOptions.HeadingsShown = ColsUpperArg(run) != "HIDE"; }

// One word changes one of three independent switches, so UP followed by LEFT in a second key keeps
// both settings. An unknown word changes nothing.
void KeyOptionsLevels(TRF* run) {
  const std::string word = ColsUpperArg(run);
  TDocOptions& options = run->FDocOptions;
  if (word == "SHOW")
    options.OutlineSymbols = true;
  else if (word == "HIDE")
    options.OutlineSymbols = false;
  else if (word == "UP")
    options.SummaryRowsAbove = true;
  else if (word == "DOWN")
    options.SummaryRowsAbove = false;
  else if (word == "LEFT")
    options.SummaryColsRight = false;
  else if (word == "RIGHT")
    options.SummaryColsRight = true;
}

// TabsGiven is set whatever the word was, which keeps an explicit choice apart from the default
// value of TabsShown.
void KeyOptionsTabs(TRF* run) {
  run->FDocOptions.TabsShown = ColsUpperArg(run) != "HIDE";
  run->FDocOptions.TabsGiven = true;
}

// The words are searched for inside the argument, so "HorVer" turns both bars on and "Vertical"
// only the vertical one. Both flags are assigned each time: a later key replaces an earlier one,
// and "Hide" clears both.
void KeyOptionsScroll(TRF* run) {
  const std::string word = ColsUpperArg(run);
  const bool all = word == "ALL" || word == "SHOW";
  run->FDocOptions.HScrollBar = all || word.find("HOR") != std::string::npos;
  run->FDocOptions.VScrollBar = all || word.find("VER") != std::string::npos;
}

// Width comes first, then height. Each is converted as it is read, so a height that is not an
// integer raises after the width has been stored.
void KeyOptionsFit(TRF* run) {
  run->FDocOptions.FitWidth = StrToInt(ColsArg(run));
  run->FDocOptions.FitHeight = StrToInt(ColsArg(run));
}

void KeyOptionsPrintScale(TRF* run) { run->FDocOptions.PrintScale = StrToInt(ColsArg(run)); }

void KeyOptionsZoom(TRF* run) { run->FDocOptions.Zoom = StrToInt(ColsArg(run)); }

// "True" is no switch word here: stored scripts rely on it leaving colour on.
void KeyOptionsBlack(TRF* run) {
  const std::string word = ColsUpperArg(run);
  run->FDocOptions.BlackAndWhite = word == "ON" || word == "YES";
}

// An unknown word leaves the view as an earlier key set it.
void KeyOptionsView(TRF* run) {
  const std::string word = ColsUpperArg(run);
  if (word == "PRINT")
    run->FDocOptions.View = 1;
  else if (word == "MASTER")
    run->FDocOptions.View = 2;
  else if (word == "NORMAL")
    run->FDocOptions.View = 4;
  else if (word == "WEB")
    run->FDocOptions.View = 5;
}

// The title keeps its data values marked: each document writes them as its
// text.
void KeyOptionsTitle(TRF* run) { run->NextMarkedArg(run->FTitle); }

// A count of columns, or a column name that the horizontal pages resolve (-1).
void KeyOptionsFreezeCols(TRF* run) {
  // The argument is read before the part is tested, so that it is consumed even when no part is
  // open.
  const std::string text = ColsArg(run);
  TReportPart* part = run->FCurPart;
  if (!part) return;
  part->FFreezeColsName = text;
  // An empty text gives 0, "3" gives 3, and "Price" gives -1 with the name left in FFreezeColsName
  // for the later lookup.
  std::int32_t count = 0;
  if (text.empty())
    part->FFreezeCols = 0;
  else
    part->FFreezeCols = TryStrToInt(text, count) ? count : -1;
}

// "layer,level": the level after the first comma (a conversion error when
// it is not an integer) and the text before it; -1 without a comma.
std::int32_t CutLayerLevel(std::string& text) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return -1;
  // The conversion comes before the cut, so a bad level raises with the text still whole. "X,2"
  // returns 2 and leaves "X"; "X,1,2" raises, because everything after the first comma must be one
  // integer.
  const std::int32_t level = StrToInt(text.substr(comma + 1));
  text.erase(comma);
  return level;
}

// The second result of LayerByName is dropped: callers here have already taken the level off with
// CutLayerLevel.
TGroupLayer ColsLayerByName(const std::string& text) {
  std::int32_t ignored = 0;
  return LayerByName(text, ignored);
}

// Accepts nothing, a row count, or a layer with an optional level. Level and layer are reset
// first, so a count does not inherit the layer of an earlier key: "5" leaves glNone, level -1 and
// FreezeRows 5. An empty text means the glHHead layer with no count.
void SetOptionsFreezeRows(TRF* run) {
  std::string text = ColsArg(run);
  TDocOptions& options = run->FDocOptions;
  run->FFreezeRowsLevel = -1;
  options.FreezeRowsLayer = glNone;
  if (text.empty()) {
    options.FreezeRowsLayer = glHHead;
    options.FreezeRows = 0;
    return;
  }
  std::int32_t count = 0;
  if (TryStrToInt(text, count)) {
    options.FreezeRows = count;
    return;
  }
  run->FFreezeRowsLevel = CutLayerLevel(text);
  // Rows can be frozen only above the body.
  TGroupLayer layer = ColsLayerByName(text);
  // The comparison relies on the declaration order of TGroupLayer: every value after glHText2 is
  // pulled back to it, so reordering the enumeration would change which layers can be frozen.
  if (layer > glHText2) layer = glHText2;
  options.FreezeRowsLayer = layer;
  options.FreezeRows = 0;
}

// Stores either a "$" range, kept whole, or a pair of names, and clears the other form so that the
// two are not set together. "A:C" gives first "A" and last "C"; "A" alone gives "A" for both. An
// empty text clears all three fields and FThroughColsGiven.
void KeyOptionsThroughCols(TRF* run) {
  const std::string text = ColsArg(run);
  TReportPart* part = run->FCurPart;
  if (!part) return;
  part->FThroughColsGiven = !text.empty();
  if (!text.empty() && text[0] == '$') {
    part->FThroughColsRange = text;
    part->FThroughColsFirst.clear();
    part->FThroughColsLast.clear();
    return;
  }
  part->FThroughColsRange.clear();
  const size_t colon = text.find(':');
  part->FThroughColsFirst = text.substr(0, colon);
  part->FThroughColsLast = colon == std::string::npos ? text : text.substr(colon + 1);
}

// The Excel row number of a "$n" part; 0 for a layer or anything else.
std::int32_t ExcelRowNumber(const std::string& text) {
  // A bad number does not raise: "$5" gives 5 and "$x" gives 0.
  return !text.empty() && text[0] == '$' ? StrToIntDef(text.substr(1), 0) : 0;
}

// Handles row numbers such as "$1:$3", which give 1 and 3, and layers such as "X,2:Y", which give
// the levels 2 and -1. Without a colon the one text serves as both first and last.
void SetOptionsThroughRows(TRF* run) {
  const std::string text = ColsArg(run);
  TDocOptions& options = run->FDocOptions;
  options.ThroughRows = text;
  const size_t colon = text.find(':');
  std::string first = text.substr(0, colon);
  std::string last = colon == std::string::npos ? text : text.substr(colon + 1);
  // The levels must be cut off before the layers are looked up, because CutLayerLevel shortens
  // both texts in place and the later steps expect them without the level.
  run->FThroughRowsFirstLevel = CutLayerLevel(first);
  run->FThroughRowsLastLevel = CutLayerLevel(last);
  const TGroupLayer firstLayer = ColsLayerByName(first);
  options.ThroughRowsFirstLayer = firstLayer;
  options.ThroughRowsLastLayer = ColsLayerByName(last);
  // Layers are resolved to rows by the writers as the table is written.
  if (firstLayer != glNone) {
    // Only the first part decides this: if it names a layer, the raw text is dropped and the
    // counters return to zero; otherwise both stay as they are.
    options.ThroughRows.clear();
    run->FThroughRowCounters = {0, 0};
  }
  run->FPrintTitleRowFirst = ExcelRowNumber(first);
  run->FPrintTitleRowLast = ExcelRowNumber(last);
}

// Every new sheet or file of the document starts again from what the keys
// gave; the writers count and resolve the working copies.
void RememberSheetKeys(TRF* run) {
  // The whole options record is copied, not just the row settings, so the copy holds every option
  // as it stands at this moment.
  run->FSheetKeyOptions = run->FDocOptions;
  run->FSheetKeyTitleRowFirst = run->FPrintTitleRowFirst;
  run->FSheetKeyTitleRowLast = run->FPrintTitleRowLast;
  run->FSheetKeyThroughCounters = run->FThroughRowCounters;
}

// Kept apart from the setter because that one has several early returns; this way the copy is made
// after each of them.
void KeyOptionsFreezeRows(TRF* run) {
  SetOptionsFreezeRows(run);
  RememberSheetKeys(run);
}

void KeyOptionsThroughRows(TRF* run) {
  SetOptionsThroughRows(run);
  RememberSheetKeys(run);
}

// The set starts zeroed, and only its first element goes into Protection.
void KeyOptionsProtect(TRF* run) {
  TArgCodeSet codes{};
  KeyArgCodeSet(parOptionsProtect, 0, ColsArg(run), codes);
  run->FDocOptions.Protection = static_cast<std::int32_t>(codes[0]);
}

}  // namespace

// The null third argument means that these keys have no handler for their end. Four of the column
// keys share one handler that does nothing specific to them.
void RegisterLirnColsKeys() {
  RegisterKeyHandlers(keyHide, &KeyHotArgsOnly, nullptr);
  RegisterKeyHandlers(keyCols, &KeyHotArgsOnly, nullptr);
  RegisterKeyHandlers(keyColsIf, &KeyColsIf, nullptr);
  RegisterKeyHandlers(keyColsLevel, &KeyHotArgsOnly, nullptr);
  RegisterKeyHandlers(keyNOVISIBLE, &KeyHotArgsOnly, nullptr);
  RegisterKeyHandlers(keyKEYFIELDS, &KeyKeyFields, nullptr);
  RegisterKeyHandlers(keyNoKeyFields, &KeyNoKeyFields, nullptr);
  RegisterKeyHandlers(parOptionsGrid, &KeyOptionsGrid, nullptr);
  RegisterKeyHandlers(parOptionsHeadings, &KeyOptionsHeadings, nullptr);
  RegisterKeyHandlers(parOptionsLevels, &KeyOptionsLevels, nullptr);
  RegisterKeyHandlers(parOptionsTabs, &KeyOptionsTabs, nullptr);
  RegisterKeyHandlers(parOptionsScroll, &KeyOptionsScroll, nullptr);
  RegisterKeyHandlers(parOptionsFit, &KeyOptionsFit, nullptr);
  RegisterKeyHandlers(parOptionsPrintScale, &KeyOptionsPrintScale, nullptr);
  RegisterKeyHandlers(parOptionsZoom, &KeyOptionsZoom, nullptr);
  RegisterKeyHandlers(parOptionsBlack, &KeyOptionsBlack, nullptr);
  RegisterKeyHandlers(parOptionsView, &KeyOptionsView, nullptr);
  RegisterKeyHandlers(parOptionsTitle, &KeyOptionsTitle, nullptr);
  RegisterKeyHandlers(parOptionsFreezeCols, &KeyOptionsFreezeCols, nullptr);
  RegisterKeyHandlers(parOptionsFreezeRows, &KeyOptionsFreezeRows, nullptr);
  RegisterKeyHandlers(parOptionsThroughCols, &KeyOptionsThroughCols, nullptr);
  RegisterKeyHandlers(parOptionsThroughRows, &KeyOptionsThroughRows, nullptr);
  RegisterKeyHandlers(parOptionsProtect, &KeyOptionsProtect, nullptr);
}

namespace {
// The flag exists for its initializer: RegisterUnit is called during static initialization, before
// any script can use these keys.
[[maybe_unused]] const bool qelLirnKeysColsRegistered =
    RegisterUnit({UnitRank::reportUnits, "qelLirn_KeysCols", &RegisterLirnColsKeys, nullptr});
}  // namespace

}  // namespace qel
