/*
 * Works on the run's plain record lists, where order decides: the newest matching separator rule
 * wins, but the first matching integer range. Prepared key arguments pass through several
 * handlers: OnKeyTotal appends an item to the run's FPrepArgsKeys, and KeyColsIfLevel or
 * SetLastPrepArgsFlags overwrites the value of the newest one, so these have to run after it and
 * before another item is added.
 */
#include "report/engine/qelLirn_RepClasses.h"

#include <algorithm>

#include "core/qelunits.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_FieldLists.h"
#include "report/engine/qelLirn_KeyDefs.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Main.h"

namespace qel {

// ---- Frames ----------------------------------------------------------------------

TReportFrame* FindByName(TReportFrames& frames, const std::string& name) {
  // SetFrame stores names upper-cased, so upper-casing the argument is enough; a frame stored with
  // small letters in its name would not be found.
  const std::string upper = UpperStr(name);
  for (TReportFrame& frame : frames)
    if (frame.Name == upper) return &frame;
  return nullptr;
}

TReportFrame& SetFrame(TReportFrames& frames, const std::string& name,
                       const std::string& styles, const std::string& body, bool oldStyle,
                       bool cover) {
  TReportFrame* frame = FindByName(frames, name);
  if (!frame) frame = &frames.emplace_back();
  frame->Name = UpperStr(name);
  frame->StyleText = styles;
  frame->FrameText = body;
  frame->OldStyle = oldStyle;
  frame->Cover = cover;
  return *frame;
}

// ---- Separator rules -------------------------------------------------------------

void AddIfMoreLine(TIfMoreLines& rules, const std::string& colList,
                   std::int32_t kind, std::int32_t lines, const std::string& text1,
                   const std::string& text2) {
  rules.push_back({colList, kind, lines, text1, text2});
}

const TIfMoreLine* FindRule(const TIfMoreLines& rules, std::int32_t kind,
                            const std::string& alias, const std::string& name) {
  // Walks backwards so that a later rule overrides an earlier one. A rule whose list names the
  // column but excludes it is passed over, and an older rule may still apply.
  for (auto rule = rules.rbegin(); rule != rules.rend(); ++rule) {
    if (rule->Kind != kind) continue;
    bool included = true;
    if (FieldInList(0, 0, alias, name, rule->ColList, included) > 0 && included) return &*rule;
  }
  return nullptr;
}

// ---- Integer ranges --------------------------------------------------------------

void AddRange(TValOnDiaps& ranges, std::int32_t low, std::int32_t high,
              std::int32_t value) {
  ranges.push_back({low, high, value});
}

void InsertRange(TValOnDiaps& ranges, int index, std::int32_t low,
                 std::int32_t high, std::int32_t value) {
  // Clamped, so -1 inserts at the front and 9 in a list of 3 appends. The place matters, because
  // ValueFor takes the first match.
  const auto at = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(ranges.size())));
  ranges.insert(ranges.begin() + static_cast<std::ptrdiff_t>(at), {low, high, value});
}

std::int32_t ValueFor(const TValOnDiaps& ranges, std::int32_t number,
                      std::int32_t defaultValue) {
  // With 1 to 5 giving 10 placed before 3 to 8 giving 20, number 4 answers 10 and number 6 answers
  // 20.
  for (const TValOnDiap& range : ranges)
    if (range.Low <= number && number <= range.High) return range.Value;
  return defaultValue;
}

std::int32_t LastHigh(const TValOnDiaps& ranges) {
  return ranges.empty() ? 0 : ranges.back().High;
}

// ---- Database links --------------------------------------------------------------

QEL_RTTI(TDBLink) {}
QEL_RTTI(TDBLinks) {}

TDBLink* TDBLinks::AddLink(const std::string&, const std::string&, const std::string&,
                           const std::vector<std::string>&) {
  return nullptr;
}

void TDBLinks::Notify(TCollectionItem* item, TCollectionNotification action) {
  // Drops both pointers to a link that is leaving, so that InEffect cannot answer it afterwards.
  if (action != cnAdded) {
    if (Current == item) Current = nullptr;
    if (Overriding == item) Overriding = nullptr;
  }
  TCollection::Notify(item, action);
}

// ---- Sheet names -----------------------------------------------------------------

QEL_RTTI(TSheetNames) {}

std::string TSheetNames::AddUnique(const std::string& name) {
  const auto taken = [this](const std::string& candidate) {
    for (int i = 0; i < Count(); ++i)
      if (AnsiSameText(Strings(i), candidate)) return true;
    return false;
  };
  std::string used = name;
  // The number is put on the original name each time: with Data and data(2) present, DATA becomes
  // DATA(3), not DATA(2)(3).
  for (int n = 2; taken(used); ++n) used = name + "(" + std::to_string(n) + ")";
  Add(used);
  return used;
}

std::int32_t StringsCountPlusOne(const TStrings* list) { return list ? list->Count() + 1 : 1; }

// ---- Prepared key arguments ------------------------------------------------------

TprepArgsKey& AddPrepArgsKey(TRF* run, std::int32_t value, bool evaluate) {
  const std::int32_t key = run->FPars->CurKey;
  TprepArgsKey item;
  item.Key = static_cast<TKeys>(key);
  item.Value = value;
  run->NextArg(item.Args[0]);
  const auto readMore = [&](std::string& text) {
    // The call has to stand left of the ||: the other way round, a second argument from data would
    // leave the third one unread.
    if (evaluate)
      item.FromData = run->NextArgOrigin(text) != voScript || item.FromData;
    else
      run->NextArgRaw(text);
  };
  // A key outside the table gets count 0, which avoids indexing KeyDefs and reads all three
  // arguments.
  const std::int32_t count = key >= 0 && key < KeyCount ? KeyDefs[static_cast<size_t>(key)].ArgCount : 0;
  if (count != 1) readMore(item.Args[1]);
  if (count != 1 && count != 2) readMore(item.Args[2]);
  return run->FPrepArgsKeys.emplace_back(std::move(item));
}

void OnKeyTotal(TRF* run) { AddPrepArgsKey(run, 0, true); }

void KeyColsIfLevel(TRF* run) {
  std::string text;
  run->NextArg(text);
  // Converted before the test for an item, so a bad number raises even when there is nothing to
  // set.
  const std::int32_t level = StrToInt(text);
  if (!run->FPrepArgsKeys.empty()) run->FPrepArgsKeys.back().Value = level;
}

void SetLastPrepArgsFlags(TRF* run) {
  const TLirnPars* pars = run->FPars;
  if (run->FPrepArgsKeys.empty() || pars->HistoryTop < 0 ||
      pars->HistoryTop >= static_cast<std::int32_t>(pars->History.size()))
    return;
  run->FPrepArgsKeys.back().Value = pars->History[static_cast<size_t>(pars->HistoryTop)].Flags;
}

void RegisterRepClassesKeyHandlers() {
  // Both keys can share one handler, as the prepared item records which key ran.
  RegisterKeyHandlers(keyTotal, &OnKeyTotal, nullptr);
  RegisterKeyHandlers(keyTotalLevel, &OnKeyTotal, nullptr);
  RegisterKeyHandlers(parColsIfLevel, &KeyColsIfLevel, nullptr);
}

namespace {

[[maybe_unused]] const bool lirnRepClassesRegistered = RegisterUnit(
    {UnitRank::reportUnits, "qelLirn_RepClasses", &RegisterRepClassesKeyHandlers, nullptr});

}  // namespace
}  // namespace qel
