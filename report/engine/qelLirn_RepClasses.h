// The small classes that a report run and its parts hold, and the keys whose
// arguments wait for the report's columns: named frames, the separator rules
// of wrapped cells, integer range tables, marks, further database links, the
// names of workbook sheets and the prepared key arguments with the handlers
// of TOTAL, TOTALLEVEL and LEVEL under COLSIF.
//
// The frames, rules, ranges and prepared arguments are plain records in the
// run's shared data; their operations are the functions below. The colour
// table of RTF documents needs the writers' border words and lives with them
// (report/output/qelLirn_RepClasses.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/classes/collection.h"
#include "platform/classes/stringlist.h"
#include "report/engine/qelLirn_RunState.h"

namespace qel {

class TRF;
class TStrings;

// ---- Frames ----------------------------------------------------------------------

// The frame of that name (compared after upper-casing), appended when
// missing, takes the upper-cased name, both texts and both flags.
TReportFrame& SetFrame(TReportFrames& frames, const std::string& name,
                       const std::string& styles, const std::string& body, bool oldStyle,
                       bool cover);
// The frame of that name without regard to case; nil when missing. The
// pointer holds until the next frame is added.
TReportFrame* FindByName(TReportFrames& frames, const std::string& name);

// ---- Separator rules of wrapped cells --------------------------------------------

// Appends a rule of -IfMoreLines: kind 1 (HORSEP) side separators, 0 (VERSEP)
// top and bottom ones; it applies to cells wrapped to more than `lines` lines.
void AddIfMoreLine(TIfMoreLines& rules, const std::string& colList,
                   std::int32_t kind, std::int32_t lines, const std::string& text1,
                   const std::string& text2);
// The rule of that kind added last whose column list names the column; nil
// when none.
const TIfMoreLine* FindRule(const TIfMoreLines& rules, std::int32_t kind,
                            const std::string& alias, const std::string& name);

// ---- Integer ranges (-MaskCols, -MaskLevels) --------------------------------------

void AddRange(TValOnDiaps& ranges, std::int32_t low, std::int32_t high,
              std::int32_t value);
// Index 0 .. size; anything beyond appends.
void InsertRange(TValOnDiaps& ranges, int index, std::int32_t low,
                 std::int32_t high, std::int32_t value);
// The value of the first range with low <= number <= high, else the default.
std::int32_t ValueFor(const TValOnDiaps& ranges, std::int32_t number,
                      std::int32_t defaultValue);
// The high bound of the last range; 0 when there is none.
std::int32_t LastHigh(const TValOnDiaps& ranges);

// ---- Further database links ----------------------------------------------------

// A link of -DB. It carries nothing: a link is never opened or kept.
class TDBLink : public TCollectionItem {
  QEL_CLASS(TDBLink, TCollectionItem)

public:
  explicit TDBLink(TCollection* collection) : TCollectionItem(collection) {}
};

// The run's further database links: the current one and one that overrides
// it. A link that leaves the list is cleared from both.
class TDBLinks : public TCollection {
  QEL_CLASS(TDBLinks, TCollection)

public:
  TDBLinks() : TCollection(TDBLink::StaticClass()) {}

  // Called by -DB with the database, the user, the password and the further
  // values. It opens and stores nothing, so no password is ever kept, and
  // answers nil.
  TDBLink* AddLink(const std::string& database, const std::string& user,
                   const std::string& password, const std::vector<std::string>& more);
  // The overriding link when set, else the current one.
  TDBLink* InEffect() const { return Overriding ? Overriding : Current; }

  TDBLink* Current = nullptr;
  TDBLink* Overriding = nullptr;

protected:
  void Notify(TCollectionItem* item, TCollectionNotification action) override;
};

// ---- Sheet names -----------------------------------------------------------------

// The names of the workbook sheets written so far in a run, in order.
class TSheetNames : public TStringList {
  QEL_CLASS(TSheetNames, TStringList)

public:
  // The name itself when no sheet has it yet, else the first free of
  // name(2), name(3) ...; letter case does not tell sheet names apart, for
  // Cyrillic letters neither. The name used is appended.
  std::string AddUnique(const std::string& name);
};

// The number of strings plus one; 1 for no list.
std::int32_t StringsCountPlusOne(const TStrings* list);

// ---- Prepared key arguments ------------------------------------------------------

// Stores the key being executed with its arguments as a new prepared item of
// the run: the first argument evaluated, then by the key's argument count a
// second (count 2) or a second and a third (any other count), evaluated when
// `evaluate` is set, else as written. The item's value is `value`.
TprepArgsKey& AddPrepArgsKey(TRF* run, std::int32_t value, bool evaluate);
// TOTAL and TOTALLEVEL; also called by COLSIF, CELLFORMAT and CELLWRAP.
void OnKeyTotal(TRF* run);
// LEVEL under COLSIF: the newest prepared item's value becomes the next
// argument as an integer (EConvertError when it is not one).
void KeyColsIfLevel(TRF* run);
// The end of CELLFORMAT and CELLWRAP: the newest prepared item's value
// becomes the flags of the key's history entry.
void SetLastPrepArgsFlags(TRF* run);

// Installs the handlers above in the key table (again: no change).
void RegisterRepClassesKeyHandlers();

}  // namespace qel
