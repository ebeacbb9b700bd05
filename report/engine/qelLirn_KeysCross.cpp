/*
 * Builds the description of a cross expansion from the script's keys. KeyCross chooses or adds a
 * THors of the current part, makes it the run's current one and resets it; the parameter handlers
 * then change it through CurHors, and KeyCrossEnd derives the final flags once limits and cases
 * are known. Cases given by hand, by a catch-all or by table rows all pass through AddCrossCase,
 * which switches off the search for cases in the data. Flags on the part are only raised here, so
 * one cross that needs a feature enables it for the whole part.
 */
#include "report/engine/qelLirn_KeysCross.h"

#include <array>
#include <string>

#include "core/qelunits.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_ArgCodes.h"
#include "report/engine/qelLirn_ArgWords.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_KeyDefs.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Main.h"

namespace qel {

namespace {

std::string CrossArg(TRF* run) {
  std::string text;
  run->NextArg(text);
  return text;
}

std::string CrossRawArg(TRF* run) {
  std::string text;
  run->NextArgRaw(text);
  return text;
}

// A text that is not an integer gives the fallback instead of raising; for the count limits that
// is -1, the same as no limit given.
std::int32_t CrossIntOr(const std::string& text, std::int32_t fallback) {
  std::int32_t value = 0;
  return TryStrToInt(text, value) ? value : fallback;
}

// Valid only after KeyCross has set the current cross; the pointer is not tested.
THors& CurHors(TRF* run) { return *run->FCurHors; }

// Creates the part's calculated columns at most once, so callers may ask freely. Raises
// EInvalidOperation when the creating service is not installed.
void EnsureCalcCols(TRF* run) {
  TReportPart* part = run->FCurPart;
  if (part->FCalcCols) return;
  const TLirnServices& services = LirnServices();
  if (!services.CreateCalcCols)
    throw EInvalidOperation("The report service CreateCalcCols is not installed");
  services.CreateCalcCols(run, part);
}

// ---- CROSS ---------------------------------------------------------------------

// The first cross of a part takes the part's initial expansion; every
// further one adds its own.
void KeyCross(TRF* run) {
  TReportPart* part = run->FCurPart;
  // FHors must already hold one element. The first cross finds one element with FCrossOn false and
  // reuses it as index 0; the second finds FCrossOn true and is added as index 1.
  if (part->FHors.size() > 1 || part->FCrossOn) part->FHors.push_back(THors::Create(run));
  THors& hors = *part->FHors.back();
  run->FCurHors = &hors;
  hors.HorsIndex = static_cast<std::int32_t>(part->FHors.size()) - 1;
  part->FCrossOn = true;
  hors.HeadFields = CrossArg(run);
  hors.BodyFields = CrossArg(run);
  // Everything is put back to its default because the first cross reuses an existing object. The
  // parameter keys come later and override these values.
  hors.OrderBy.clear();
  hors.ArrangeXYXY = true;
  hors.Ascending = true;
  hors.ArrangeGiven = false;
  hors.AutoCases = true;
  hors.MainHeadCount = 1;
  hors.Formula.reset();
  hors.Cases.clear();
  // A limit of -1 means not given; KeyCrossEnd treats 0 the same way.
  hors.MinCols = hors.MaxCols = hors.MinRows = hors.MaxRows = -1;
  hors.Direction = cdRightDown;
  hors.FillEmpty = true;
}

// Runs when the key ends, after its parameters, because the flags below depend on the final limits
// and cases. The order matters: AutoCases may be turned back on first and is tested last.
void KeyCrossEnd(TRF* run) {
  THors& hors = CurHors(run);
  TReportPart* part = run->FCurPart;
  // Only "AutoCross" catch-alls: the cases come from the data after all.
  if (!hors.AutoCases) {
    bool given = false;
    // One case other than an automatic catch-all is enough to count as given, including a case
    // without conditions.
    for (const THorCase& c : hors.Cases)
      if (c.Conditions.empty() || c.Conditions.front().Sign != hsElseAuto) given = true;
    if (!given) {
      hors.AutoCases = true;
      hors.Cases.clear();
    }
  }
  // A row limit of 1 still counts as simple, while any positive column limit does not: MaxRows = 1
  // stays simple, MaxCols = 1 does not.
  hors.Simple = !(hors.MinRows > 1 || hors.MaxRows > 1 || hors.MinCols > 0 || hors.MaxCols > 0);
  if (!hors.Simple) part->FHasLimitedCross = true;
  // Without a positive limit there is nothing to fill up to, so a FillEmpty set by the script is
  // dropped as well.
  if (hors.MinRows <= 0 && hors.MaxRows <= 0 && hors.MinCols <= 0 && hors.MaxCols <= 0)
    hors.FillEmpty = false;
  if (!hors.Simple && hors.FillEmpty) {
    part->FCrossFill = true;
    EnsureCalcCols(run);
  }
  // Cases that come from the data need the calculated columns; if the filling above has already
  // created them, the call does nothing.
  if (hors.AutoCases) {
    EnsureCalcCols(run);
    part->FCrossCalc = true;
  }
}

void KeyMainHeadCount(TRF* run) { CurHors(run).MainHeadCount = CrossIntOr(CrossArg(run), 1); }

void KeyCrossFormula(TRF* run) {
  const std::string expression = CrossArg(run);
  CurHors(run).Formula = CompileFormula(run, expression);
}

// Any word but XYXY selects the other arrangement. ArrangeGiven separates an explicit choice from
// the default, which is also XYXY.
void KeyArrange(TRF* run) {
  THors& hors = CurHors(run);
  hors.ArrangeXYXY = UpperStr(CrossArg(run)) == "XYXY";
  hors.ArrangeGiven = true;
}

void KeyCrossOrderBy(TRF* run) { CurHors(run).OrderBy = CrossArg(run); }

void KeyCrossOrder(TRF* run) {
  CurHors(run).Ascending = KeyArgCodeValue(parCrossOrder, 0, CrossArg(run));
}

// A fixed count is a minimum equal to the maximum: "4" sets both to 4. A later minimum or maximum
// key changes just its own side.
void KeyFixColsCount(TRF* run) {
  THors& hors = CurHors(run);
  hors.MinCols = hors.MaxCols = CrossIntOr(CrossArg(run), -1);
}

void KeyFixRowsCount(TRF* run) {
  THors& hors = CurHors(run);
  hors.MinRows = hors.MaxRows = CrossIntOr(CrossArg(run), -1);
}

void KeyMinColsCount(TRF* run) { CurHors(run).MinCols = CrossIntOr(CrossArg(run), -1); }
void KeyMaxColsCount(TRF* run) { CurHors(run).MaxCols = CrossIntOr(CrossArg(run), -1); }
void KeyMinRowsCount(TRF* run) { CurHors(run).MinRows = CrossIntOr(CrossArg(run), -1); }
void KeyMaxRowsCount(TRF* run) { CurHors(run).MaxRows = CrossIntOr(CrossArg(run), -1); }

// Any word but DOWNRIGHT gives the default direction.
void KeyCrossDirection(TRF* run) {
  CurHors(run).Direction = EqualsUpper("DOWNRIGHT", CrossArg(run)) ? cdDownRight : cdRightDown;
}

// KeyCrossEnd has the last word: it clears this when no limit is positive.
void KeyFillEmpty(TRF* run) { CurHors(run).FillEmpty = IsTrueWord(CrossArg(run)); }

// ---- Cases ---------------------------------------------------------------------

struct TCrossSignWord {
  const char* word;
  THorSigns sign;
};

// In the order they are tried: ">=" before ">", so that the longer wins.
constexpr std::array<TCrossSignWord, 14> CrossSignWords{{
    {"=", hsEqual}, {"<>", hsNoEqual}, {">=", hsMore1}, {">", hsMore0}, {"<=", hsLess1},
    {"<", hsLess0}, {"[]", hsInt11}, {"()", hsInt00}, {"[)", hsInt10}, {"(]", hsInt01},
    {"][", hsInvInt11}, {")(", hsInvInt00}, {"](", hsInvInt10}, {")[", hsInvInt01},
}};

// The condition of one piece; false when no sign word followed by ":"
// begins it.
bool ParseCrossCondition(const std::string& piece, THorCondition& condition) {
  for (const TCrossSignWord& sign : CrossSignWords) {
    const std::string word = sign.word;
    // The piece must be longer than the sign word, which also keeps the look at the character
    // after it in range. A sign alone, such as "=", is therefore no condition.
    if (piece.size() <= word.size() || piece.compare(0, word.size(), word) != 0 ||
        piece[word.size()] != ':')
      continue;
    condition.Sign = sign.sign;
    std::string rest = piece.substr(word.size() + 1);
    // Relies on the interval signs being declared from hsInt11 onwards. "[):1,5" gives hsInt10
    // with the values "1" and "5", while ">=:10" gives hsMore1 with "10" in Value1 only.
    if (sign.sign >= hsInt11) {
      CutEscapedToken(condition.Value1, rest, ',');
      CutEscapedToken(condition.Value2, rest, ',');
    } else {
      condition.Value1 = rest;
    }
    return true;
  }
  return false;
}

// The arguments are read in separate statements because the order of evaluation inside one call is
// not fixed.
void KeyCrossCase(TRF* run) {
  const std::string conditions = CrossArg(run);
  const std::string head = CrossArg(run);
  AddCrossCase(run, false, conditions, head);
}

void KeyCrossElse(TRF* run) { AddCrossCase(run, true, "", CrossArg(run)); }

// Adds one case for each row of a table, evaluating the two format texts against the row the walk
// stands on. All three arguments are read even when the table is not found.
void KeyCasesByTable(TRF* run) {
  TLirnData* source = nullptr;
  run->FindData(AnsiUpperCase(CrossArg(run)), source);
  TFormatCommands* conditionsFormat = CompileFormatString(run, CrossRawArg(run), false);
  TFormatCommands* headFormat = CompileFormatString(run, CrossRawArg(run), false);
  try {
    // A table that is missing or has no rows adds no case, so AutoCases keeps its value and the
    // cases can still come from the data.
    if (source) {
      const TLirnServices& services = LirnServices();
      if (!services.DataFirst || !services.DataEof || !services.DataNext || !services.ExecuteFormat)
        throw EInvalidOperation("The report data-walking services are not installed");
      // A null format evaluates to an empty text; for the conditions this makes a case without
      // any.
      const auto evaluate = [&](TFormatCommands* format) {
        return format ? services.ExecuteFormat(run, format, 10, 10, 10, 0, nullptr, -1) : std::string();
      };
      for (services.DataFirst(run, source); !services.DataEof(run, source);
           services.DataNext(run, source))
        AddCrossCase(run, false, evaluate(conditionsFormat), evaluate(headFormat));
    }
  } catch (...) {
    // Evaluating a row or adding its case can raise, so the compiled formats are freed here too
    // before the error goes on.
    ReleaseFormatString(run, conditionsFormat);
    ReleaseFormatString(run, headFormat);
    throw;
  }
  ReleaseFormatString(run, conditionsFormat);
  ReleaseFormatString(run, headFormat);
}

}  // namespace

// Each call appends one case to the current cross and turns AutoCases off; KeyCrossEnd reverses
// that when only automatic catch-alls were added.
void AddCrossCase(TRF* run, bool isElse, const std::string& conditions,
                  const std::string& head) {
  THors& hors = CurHors(run);
  hors.AutoCases = false;
  THorCase& added = hors.Cases.emplace_back();
  std::int32_t kind = 0;
  std::string rest = head;
  // The kind is 1 for the automatic catch-all and 2 for the all-in-one one. A catch-all with plain
  // head texts goes through the last branch below with empty conditions, and so becomes a case
  // without any.
  if (isElse) kind = KeyArgCodeOrPref(parELSE, 0, head, rest);
  if (kind == 1) {
    added.Conditions.push_back({hsElseAuto, "", ""});
    run->FCurPart->FCrossCalc = true;
  } else if (kind == 2) {
    added.Conditions.push_back({hsElse, "", ""});
  } else {
    int pos = 1;
    std::string piece;
    // The result of NextEscapedItem tells whether another piece follows the one just read, so the
    // last piece is still handled inside the loop. "=:1;=:2" gives two conditions, and an empty
    // text skips the loop.
    bool more = !conditions.empty();
    while (more) {
      more = NextEscapedItem(piece, conditions, pos, ';');
      THorCondition condition;
      if (!ParseCrossCondition(piece, condition))
        LirnError(run, recBadDetermineCrossPar, {Variant(conditions)}, false);
      added.Conditions.push_back(std::move(condition));
    }
  }
  added.HeadText = rest;
}

// Both cross keys share one pair of handlers and are the only ones here with an end handler; the
// parameter keys act as soon as they are read.
void RegisterLirnCrossKeys() {
  RegisterKeyHandlers(keyCross, &KeyCross, &KeyCrossEnd);
  RegisterKeyHandlers(keyHORIZONTAL, &KeyCross, &KeyCrossEnd);
  RegisterKeyHandlers(parCrossMainHeadCount, &KeyMainHeadCount, nullptr);
  RegisterKeyHandlers(parCrossFormula, &KeyCrossFormula, nullptr);
  RegisterKeyHandlers(parARRANGE, &KeyArrange, nullptr);
  RegisterKeyHandlers(parCrossOrderBy, &KeyCrossOrderBy, nullptr);
  RegisterKeyHandlers(parCrossOrder, &KeyCrossOrder, nullptr);
  RegisterKeyHandlers(parCrossFixColsCount, &KeyFixColsCount, nullptr);
  RegisterKeyHandlers(parCrossFixRowsCount, &KeyFixRowsCount, nullptr);
  RegisterKeyHandlers(parCrossMinColsCount, &KeyMinColsCount, nullptr);
  RegisterKeyHandlers(parCrossMaxColsCount, &KeyMaxColsCount, nullptr);
  RegisterKeyHandlers(parCrossMinRowsCount, &KeyMinRowsCount, nullptr);
  RegisterKeyHandlers(parCrossMaxRowsCount, &KeyMaxRowsCount, nullptr);
  RegisterKeyHandlers(parCrossDirection, &KeyCrossDirection, nullptr);
  RegisterKeyHandlers(parCrossFillEmpty, &KeyFillEmpty, nullptr);
  RegisterKeyHandlers(parCrossCase, &KeyCrossCase, nullptr);
  RegisterKeyHandlers(parCrossCasesByTable, &KeyCasesByTable, nullptr);
  RegisterKeyHandlers(parELSE, &KeyCrossElse, nullptr);
}

namespace {
// Initializing this flag hands the registration to the unit list, which runs it with the other
// report units.
[[maybe_unused]] const bool qelLirnKeysCrossRegistered =
    RegisterUnit({UnitRank::reportUnits, "qelLirn_KeysCross", &RegisterLirnCrossKeys, nullptr});
}  // namespace

}  // namespace qel
