/*
 * These handlers collect the settings for packing values of several rows into one, and the
 * separators of IFMORELINES. PACKVAR and PACK each append a record and point FCurPackVar at it;
 * the parameter handlers then fill that record, so one of the two has to come first. Formats are
 * compiled and kept in the record, while separator texts are evaluated at once and stored as plain
 * strings. IFMORELINES leaves its text in FQueryWorkText for the separator parameters that follow
 * it.
 */
#include "report/engine/qelLirn_KeysPack.h"

#include <string>

#include "core/qelunits.h"
#include "platform/rtl/format.h"
#include "report/engine/qelLirn_ArgCodes.h"
#include "report/engine/qelLirn_KeyDefs.h"
#include "report/engine/qelLirn_Keys.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_Values.h"

namespace qel {

namespace {

std::string PackArg(TRF* run) {
  std::string text;
  run->NextArg(text);
  return text;
}

std::string PackRawArg(TRF* run) {
  std::string text;
  run->NextArgRaw(text);
  return text;
}

// A raw argument evaluated once, now, with the markup of the report type.
std::string PackOutputText(TRF* run) {
  const std::string text = PackRawArg(run);
  // An empty text needs no evaluation, so it works even without the service.
  if (text.empty()) return text;
  const TLirnServices& services = LirnServices();
  if (!services.EvalFormatString)
    throw EInvalidOperation("The report service EvalFormatString is not installed");
  // The first page gives the table width; 10 stands in while there are no pages.
  const std::int32_t tableWidth = run->FHPages->Count() > 0 ? run->FHPages->Pages[0].Width : 10;
  return services.EvalFormatString(run, text, run->FHPages->Settings.PageWidth, tableWidth, 10, 0,
                                   -1, true, false);
}

// Not checked for null: valid only after KeyPackVar or KeyPack.
TPackField& CurPack(TRF* run) { return *run->FCurPackVar; }

// A compiled output format for the record, freeing the one it held.
void SetPackFormat(TRF* run, TFormatCommands*& slot) {
  const std::string text = PackRawArg(run);
  // The record owns its compiled format, so a repeated parameter must free the former one before
  // the slot is overwritten, or it would leak.
  ReleaseFormatString(run, slot);
  slot = CompileFormatString(run, text, true);
}

void KeyPackVar(TRF* run) {
  TReportPart* part = run->FCurPart;
  part->FPacksOn = true;
  part->FPackVarsOn = true;
  TPackField& pack = part->FPackVars.emplace_back();
  run->FCurPackVar = &pack;
  InitPackField(pack);
  pack.VarName = PackArg(run);
  // Starts empty; for a pack variable the list comes from KeyPackClearBy.
  pack.ColList.clear();
  // The pack gathers the rows' values into it.
  TDef* def = run->FPars->Defs.SetVar(pack.VarName, "", vkUser, true, voData);
  pack.Var = def;
  // Points into the variable's definition, so it is good only while that definition stays in
  // place. Null when SetVar gives none.
  pack.VarValue = def ? &def->Value : nullptr;
}

// The record belongs to the run, not to the current part. ColList is filled before InitPackField,
// so this order relies on that call leaving the list alone.
void KeyPack(TRF* run) {
  TPackField& pack = run->FPacks.emplace_back();
  run->FCurPackVar = &pack;
  pack.ColList = PackArg(run);
  InitPackField(pack);
}

void KeyPackSum(TRF* run) { CurPack(run).Kind = ftSum; }

void KeyPackAverage(TRF* run) {
  CurPack(run).Kind = ftAverage;
  // The part carries the flag as well; a later SUM changes Kind but does not clear it.
  run->FCurPart->FPackAverages = true;
}

void KeyPackInverse(TRF* run) {
  TPackField& pack = CurPack(run);
  // Inverse order, start, final and between texts all imply joined text, so each of their handlers
  // switches it on.
  pack.JoinedText = true;
  pack.InverseOrder = true;
}

void KeyPackStart(TRF* run) {
  CurPack(run).JoinedText = true;
  SetPackFormat(run, CurPack(run).StartFormat);
}

void KeyPackFinal(TRF* run) {
  CurPack(run).JoinedText = true;
  SetPackFormat(run, CurPack(run).FinalFormat);
}

// A record holds three rules; a fourth is read and dropped, never written
// past them.
void KeyPackBetween(TRF* run) {
  TPackField& pack = CurPack(run);
  pack.JoinedText = true;
  // Both arguments are read before the limit is tested, so that a dropped rule's words are not
  // left over to be read as something else.
  const std::int32_t step = StrToInt(PackArg(run));
  const std::string text = PackOutputText(run);
  if (pack.BetweenCount < 0 || pack.BetweenCount >= static_cast<std::int32_t>(pack.BetweenSteps.size()))
    return;
  const auto rule = static_cast<size_t>(pack.BetweenCount);
  pack.BetweenSteps[rule] = step;
  pack.BetweenTexts[rule] = text;
  ++pack.BetweenCount;
}

void KeyPackEqualHide(TRF* run) {
  // The index of the word is cast straight to the enum, so the order of the words and of the enum
  // values must agree.
  CurPack(run).EqualHide =
      static_cast<TEqualHideType>(KeyArgCodeIndex(parEqualHide, 0, PackArg(run)));
}

void KeyPackEmptyHide(TRF* run) { CurPack(run).SkipEmpty = true; }

void KeyPackFirstAndLast(TRF* run) {
  TPackField& pack = CurPack(run);
  // Range mode is switched on here and by KeyPackRange; the range separator and column alone do
  // not do it.
  pack.FirstAndLast = true;
  pack.RangeMode = true;
}

void KeyPackRange(TRF* run) {
  TPackField& pack = CurPack(run);
  pack.RangeDiff = StrToFloatDot(PackArg(run));
  pack.RangeMode = true;
}

void KeyPackInRangeBetween(TRF* run) { CurPack(run).RangeSep = PackOutputText(run); }
void KeyPackFormat(TRF* run) { SetPackFormat(run, CurPack(run).ElementFormat); }
// Writes the same field as the argument of PACK, and so replaces it there.
void KeyPackClearBy(TRF* run) { CurPack(run).ColList = PackArg(run); }
void KeyPackCol(TRF* run) { CurPack(run).RangeCol = PackArg(run); }

// ---- IFMORELINES ---------------------------------------------------------------

void KeyIfMoreLines(TRF* run) { run->FQueryWorkText = PackArg(run); }

// HORSEP gives side separators (kind 1), VERSEP top and bottom ones (0).
void KeyIfMoreLinesSep(TRF* run) {
  const std::int32_t kind = run->FPars->CurKey == parIfMoreLinesHorSep ? 1 : 0;
  const std::int32_t number = StrToInt(PackArg(run));
  std::string first = PackArg(run);
  std::string second = PackArg(run);
  // The condition is copied, not moved, because several separator parameters may follow one
  // IFMORELINES.
  run->FCurPart->FIfMoreLines.push_back(
      {run->FQueryWorkText, kind, number, std::move(first), std::move(second)});
}

}  // namespace

// The pack parameters are registered once and serve both PACKVAR and PACK, since they write
// through FCurPackVar.
void RegisterLirnPackKeys() {
  RegisterKeyHandlers(keyPACKVAR, &KeyPackVar, nullptr);
  RegisterKeyHandlers(parSUM, &KeyPackSum, nullptr);
  RegisterKeyHandlers(parAVERAGE, &KeyPackAverage, nullptr);
  RegisterKeyHandlers(parINVERSE, &KeyPackInverse, nullptr);
  RegisterKeyHandlers(parSTART, &KeyPackStart, nullptr);
  RegisterKeyHandlers(parBETWEEN, &KeyPackBetween, nullptr);
  RegisterKeyHandlers(parFINAL, &KeyPackFinal, nullptr);
  RegisterKeyHandlers(parEqualHide, &KeyPackEqualHide, nullptr);
  RegisterKeyHandlers(parEmptyHide, &KeyPackEmptyHide, nullptr);
  RegisterKeyHandlers(parFIRSTANDLAST, &KeyPackFirstAndLast, nullptr);
  RegisterKeyHandlers(parRANGE, &KeyPackRange, nullptr);
  RegisterKeyHandlers(parINRANGEBETWEEN, &KeyPackInRangeBetween, nullptr);
  RegisterKeyHandlers(parFORMAT, &KeyPackFormat, nullptr);
  RegisterKeyHandlers(parClearBy, &KeyPackClearBy, nullptr);
  RegisterKeyHandlers(parCOL, &KeyPackCol, nullptr);
  RegisterKeyHandlers(keyPACK, &KeyPack, nullptr);
  RegisterKeyHandlers(keyIFMORELINES, &KeyIfMoreLines, nullptr);
  RegisterKeyHandlers(parIfMoreLinesHorSep, &KeyIfMoreLinesSep, nullptr);
  RegisterKeyHandlers(parIfMoreLinesVerSep, &KeyIfMoreLinesSep, nullptr);
}

namespace {
// Only the initializer matters: it passes the registration function to RegisterUnit during static
// initialisation.
[[maybe_unused]] const bool qelLirnKeysPackRegistered =
    RegisterUnit({UnitRank::reportUnits, "qelLirn_KeysPack", &RegisterLirnPackKeys, nullptr});
}  // namespace

}  // namespace qel
