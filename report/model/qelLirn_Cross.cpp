/*
 * Repeats a set of body columns once per case, a case being a head value or a written condition,
 * and routes records into them. PrepareCross resolves the field lists and makes case 0 the
 * template; BuildFixedCases must follow it, adding the written cases and choosing the search
 * method. For a record, ProcessRecord computes HeadValues, and DetermineCase loads the matching
 * case or clones a new one through CreateCrossCase. Matching reports the sort direction through
 * the shared flag SortsBefore, which the searches reset before a probe. RowRecords, CurrentCase
 * and CarryCase then decide which cases enter the saved head of a row.
 */
#include "report/model/qelLirn_Cross.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/qelunits.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_FieldLists.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_Values.h"
#include "report/model/qelLirn_Cols.h"
#include "report/model/qelLirn_SaveTtls.h"

namespace qel {

namespace {

// Dereferences FCurPart without a test, so the part must be current by the time a caller gets
// here; the entry points that may run without a part test it themselves.
TReportPart& CrossPart(TRF* run) { return *run->FCurPart; }

// The items of a comma-separated field list, trimmed; the empty text is one
// empty item, as the list routines give it.
std::vector<std::string> CrossListItems(const std::string& text, char sep, bool escaped) {
  std::vector<std::string> items;
  // The list routines count characters from 1 and move pos past the item they return. Because the
  // loop body runs at least once, the result has at least one item, and callers may use front()
  // without a test.
  int pos = 1;
  std::string item;
  bool more = true;
  while (more) {
    more = escaped ? NextEscapedItem(item, text, pos, sep) : NextItem(item, text, pos, sep);
    items.push_back(Trim(item));
  }
  return items;
}

// May give null, which the callers handle: a column without a source has no field either, and its
// value then comes from the column itself or is null.
TLirnData* CrossSourceOf(TRF* run, const TCol& col) {
  return CrossPart(run).FDatas.GetItem(col.AliasIndex);
}

TLirnField* CrossFieldOf(TRF* run, const TCol& col) {
  TLirnData* source = CrossSourceOf(run, col);
  return source ? source->FindField(col.FieldName) : nullptr;
}

// The slot the record reader fills for a column: the record value while
// several records fold into one row, else the row value.
Variant& CrossReadSlot(TRF* run, TCol& col) {
  return CrossPart(run).FMultiRecordRows ? col.RecValue : col.Value;
}

// Calculated columns of a case stay in calculation order; equal numbers
// keep the order they came in.
void CrossAddCalcSorted(std::vector<TCol*>& list, TCol* col) {
  // Searches for the first strictly greater number, which is what keeps equal numbers in arrival
  // order: inserting 3 into 1, 3, 5 puts it just before the 5, behind the older 3. Null entries
  // are passed over.
  auto later = std::find_if(list.begin(), list.end(),
                            [col](const TCol* c) { return c && c->CalcNumber > col->CalcNumber; });
  list.insert(later, col);
}

TCalcCols& CrossCalcCols(TReportPart& part) {
  if (!part.FCalcCols) part.FCalcCols = new TCalcCols;  // freed with the part's objects
  return *part.FCalcCols;
}

// Looks at the first condition alone, so a case counts as a catch-all by its leading sign whatever
// follows it.
bool CrossIsElseCase(const THor& item) {
  return !item.Conds.empty() && item.Conds.front().Sign == hsElse;
}

bool CrossHasElseCase(const THors& cross) {
  for (const auto& item : cross.Items)
    if (CrossIsElseCase(*item)) return true;
  return false;
}

std::vector<TCrossCaseCond> CrossAutoConds(const THors& cross, const std::vector<Variant>& values) {
  // There is one condition per kept head field, including those kept just for sorting. Sign stays
  // at the type's default, and a head without a supplied value gets a Null bound, so the vector's
  // length does not depend on the length of values.
  std::vector<TCrossCaseCond> conds(static_cast<size_t>(std::max(cross.KeptHeadCount, 0)));
  for (size_t i = 0; i < conds.size(); ++i)
    conds[i].Bound1 = i < values.size() ? values[i] : Variant::Null();
  return conds;
}

// A copy of a title format that the expansion owns; nil without the
// format service, or for no format.
TFormatCommands* CrossCopyTitle(TRF* run, THors& cross, TFormatCommands* format) {
  const TLirnServices& services = LirnServices();
  if (!format || !services.CopyFormat) return nullptr;
  TFormatCommands* copy = services.CopyFormat(run, format);
  // The copy is recorded in the cross at once, so the column that receives the pointer does not
  // own it.
  if (copy) cross.OwnedTitleFormats.push_back(copy);
  return copy;
}

// The title's static commands run with the column current, so that titles
// showing head values or fields take the current record's.
void CrossPrepareTitle(TRF* run, TCol& col) {
  const TLirnServices& services = LirnServices();
  if (!col.HeadText || !services.PrepareFormat) return;
  TCol* saved = run->FCurCol;
  run->FCurCol = &col;
  services.PrepareFormat(run, col.HeadText, &col);
  run->FCurCol = saved;
}

void CrossBuildUnionCols(TRF* run, THors& cross, THor& item) {
  const TLirnServices& services = LirnServices();
  if (services.BuildCaseUnionCols) services.BuildCaseUnionCols(run, cross, item);
}

// The insertion index of a new case column: with XYXY the case's columns
// form one block beside near's block; with XXYY each goes beside the same
// body column of near.
int CrossClonePosition(const TCols& cols, const THors& cross, const THor& near, size_t body,
                       bool after) {
  // Example with near owning A1 and B1 in the order A1 B1: the new case gives A1 B1 A2 B2 with
  // XYXY, and A1 A2 B1 B2 without it. A body column that is not in the list sends the new one to
  // the end.
  if (!cross.ArrangeXYXY) {
    const int index = cols.IndexOf(near.BodyCols[body]);
    return index < 0 ? cols.Count() : index + (after ? 1 : 0);
  }
  // The block's edges are the lowest and highest index of near's columns, so the result does not
  // depend on the order in which BodyCols names them. If none is found, last stays -1 and the
  // block goes to the end.
  int first = cols.Count();
  int last = -1;
  for (TCol* col : near.BodyCols) {
    const int index = cols.IndexOf(col);
    if (index < 0) continue;
    first = std::min(first, index);
    last = std::max(last, index);
  }
  if (last < 0) return cols.Count();
  return after ? last + 1 : first;
}

}  // namespace

// ---- Preparation ------------------------------------------------------------------

void PrepareCross(TRF* run, THors& cross) {
  // Existing cases mean the cross is already prepared; a second run would add the body columns to
  // the template again.
  if (cross.Count() > 0) return;
  TReportPart& part = CrossPart(run);
  // This first case is the template: it takes the report's own body columns, and later cases are
  // cloned from it or from its clones.
  THor& base = cross.AddCase();
  cross.KeptHeadCount = cross.MainHeadCount;
  cross.BodyCount = cross.InternalCalcCount = 0;
  cross.HeadFieldObjs.clear();
  cross.HeadCols.clear();
  cross.OrderByIndexes.clear();
  // Stays -1 when no head field is found. CrossTakeRecord compares it with a source's index to
  // decide whose records drive this cross.
  cross.FirstHeadSource = -1;

  for (const std::string& item : CrossListItems(cross.HeadFields, ',', true)) {
    TCol* col = FindCol(part.FCols, item);
    if (!col) {
      LirnError(run, recNoFieldInHor, {Variant(item)}, false);
      continue;
    }
    // Head columns give up their place in the report, since their values choose the case. This
    // also applies to the fields beyond KeptHeadCount, which are marked as heads but not kept; the
    // sort list below may still bring them in.
    col->Visible = false;
    col->HorType = htHorHead;
    if (static_cast<std::int32_t>(cross.HeadCols.size()) < cross.KeptHeadCount) {
      if (cross.HeadCols.empty()) cross.FirstHeadSource = col->AliasIndex;
      cross.HeadCols.push_back(col);
      cross.HeadFieldObjs.push_back(CrossFieldOf(run, *col));
    }
  }
  const auto found = static_cast<std::int32_t>(cross.HeadCols.size());
  // Unknown names may leave fewer columns than asked for, so the count shrinks to what was found
  // and later loops can index HeadCols by it.
  if (found < cross.KeptHeadCount) cross.KeptHeadCount = found;
  if (found == 0) LirnError(run, recNoFieldsInHor, {Variant(cross.HeadFields)}, false);
  // From here the two counts part: MainHeadCount is how many heads decide a match, while
  // KeptHeadCount can still grow by heads that serve sorting.
  cross.MainHeadCount = cross.KeptHeadCount;

  if (!cross.BodyFields.empty()) {
    for (const std::string& item : CrossListItems(cross.BodyFields, ',', true)) {
      TCol* col = FindCol(part.FCols, item);
      if (!col) {
        LirnError(run, recNoFieldInHor, {Variant(item)}, false);
        continue;
      }
      base.BodyCols.push_back(col);
      col->HorCase = &base;
      // The index is the column's place within its case and the same for its clones, which is how
      // titles, clones and XXYY positions find their counterpart.
      col->HorBodyIndex = cross.BodyCount++;
      col->CrossTemplate = true;
      if (col->Source != tsData) {
        // A calculated column leaves the part's list first. An internal one then belongs to the
        // case and is computed per record in LoadBodyValues; the others are put back in sorted
        // order without being listed twice.
        CrossCalcCols(part).Remove(col);
        if (col->Source == tsCalcInternal) {
          CrossAddCalcSorted(base.CalcCols, col);
          ++cross.InternalCalcCount;
        } else {
          CrossCalcCols(part).AddSorted(col);
        }
      }
      col->HorType = htHorBody;
      // The source changes kind after the sorting above, which still needs to see tsCalcInternal.
      // CreateCrossCase recognises the new kind and gives a clone's column to the clone's own
      // CalcCols.
      if (col->Source == tsCalcInternal) {
        col->Source = tsCalcInCrossBodyForEachRec;
        part.FHasRecCrossFormulas = true;
      } else if (col->Source != tsData) {
        part.FHasCalcCrossCols = true;
      }
    }
  }

  cross.HasOrderBy = !cross.OrderBy.empty();
  if (cross.HasOrderBy) {
    for (const std::string& item : CrossListItems(cross.OrderBy, ',', true)) {
      TCol* col = FindCol(part.FCols, item);
      if (!col) {
        LirnError(run, recNoFieldInHorOrderBy, {Variant(item)}, false);
        continue;
      }
      // Sorting accepts just fields that the head list has marked, because the loop above is what
      // gives a column the type htHorHead.
      if (col->HorType != htHorHead) {
        LirnError(run, recBadFieldInHorOrderBy, {Variant(item)}, false);
        continue;
      }
      auto at = std::find(cross.HeadCols.begin(), cross.HeadCols.end(), col);
      // Taken before the push_back below, the index is also right for a column added now: at end()
      // it equals the old size, the place the new column gets. With heads Year and Month and
      // MainHeadCount 1, an order by Month adds Month at index 1 and makes KeptHeadCount 2. Cases
      // are then matched by Year and sorted by Month.
      auto index = static_cast<std::int32_t>(at - cross.HeadCols.begin());
      if (at == cross.HeadCols.end()) {
        cross.HeadCols.push_back(col);
        cross.HeadFieldObjs.push_back(CrossFieldOf(run, *col));
        ++cross.KeptHeadCount;
      }
      cross.OrderByIndexes.push_back(index);
    }
  }
  cross.HeadValues.assign(static_cast<size_t>(cross.KeptHeadCount), Variant::Null());
  // The text is used up here; HasOrderBy and OrderByIndexes carry the sorting from now on.
  cross.OrderBy.clear();

  bool elseAuto = false;
  bool other = false;
  for (const THorCase& spec : cross.Cases) {
    if (!spec.Conditions.empty() && spec.Conditions.front().Sign == hsElseAuto)
      elseAuto = true;
    else
      other = true;
  }
  // True when an automatic catch-all stands beside other written cases. New automatic cases must
  // then take their titles from ElseTitleFormats, as the neighbour they are cloned from may carry
  // a written case's title.
  cross.FixedWithElseAuto = elseAuto && other;
}

// Turns the written conditions of a case into typed ones, replacing those the case copied from its
// neighbour. It also shows the columns again, which CreateCrossCase leaves invisible.
void SetCaseConds(TRF* run, THors& cross, THor& item, const THorCase& spec) {
  (void)run;
  for (TCol* col : item.BodyCols) {
    if (!col) continue;
    col->Visible = col->SavedVisible;
    col->Hidden = col->SavedHidden;
    col->FixedCaseCol = true;
  }
  item.Conds.clear();
  for (size_t i = 0; i < spec.Conditions.size(); ++i) {
    const THorCondition& written = spec.Conditions[i];
    // The text is converted to the type of the head column with the same index, so that
    // comparisons run between like values; a condition beyond the last head column is read as a
    // string.
    const TFieldType type = i < cross.HeadCols.size() ? cross.HeadCols[i]->FieldType : ftString;
    auto typed = [type](const std::string& text) {
      Variant value;
      PrefixedStrToVariant(value, text, type, true);
      return value;
    };
    TCrossCaseCond& cond = item.Conds.emplace_back();
    cond.Sign = written.Sign;
    switch (written.Sign) {
      case hsEqual:
      case hsNoEqual: {
        // A single value becomes the plain equality that automatic cases use, and a longer list
        // stays a list. Thus "5" gives hsAutoEqual with Bound1 5, while "5,7" gives hsEqual with
        // Values 5 and 7 and Bound1 5. hsNoEqual keeps its list even for one value, because its
        // match reads Values.
        const std::vector<std::string> parts = CrossListItems(written.Value1, ',', false);
        cond.Bound1 = typed(parts.front());
        if (parts.size() > 1 || written.Sign == hsNoEqual)
          for (const std::string& part : parts) cond.Values.push_back(typed(part));
        else
          cond.Sign = hsAutoEqual;
        break;
      }
      case hsMore1:
      case hsMore0:
      case hsLess1:
      case hsLess0:
        cond.Bound1 = typed(written.Value1);
        break;
      case hsElse:
      case hsElseAuto:
      case hsAutoEqual:
        break;
      default:  // the intervals
        cond.Bound1 = typed(written.Value1);
        cond.Bound2 = typed(written.Value2);
        break;
    }
  }
}

// Gives the columns of a written case their titles by position. An empty or absent item falls back
// to the template's title: with "Plan,,Fact" the second column keeps its saved title.
void SetCaseTitles(TRF* run, THors& cross, THor& item, const THorCase& spec,
                   const std::vector<std::string>& savedTitles) {
  const TLirnServices& services = LirnServices();
  int pos = 1;
  bool more = !spec.HeadText.empty();
  for (size_t i = 0; i < item.BodyCols.size(); ++i) {
    TCol* col = item.BodyCols[i];
    std::string title;
    // The item is read before the test for a missing column, so a gap in BodyCols still uses up
    // its title and the later ones stay aligned. Once the list ends, the remaining columns take
    // the saved titles.
    if (more) more = NextItem(title, spec.HeadText, pos, ',');
    if (title.empty() && i < savedTitles.size()) title = savedTitles[i];
    if (!col) continue;
    col->Caption = title;
    col->HeadText = nullptr;
    if (services.ParseFormatString && !title.empty()) {
      col->HeadText = services.ParseFormatString(run, title, true, false);
      if (col->HeadText) cross.OwnedTitleFormats.push_back(col->HeadText);
    }
  }
}

namespace {

// Whether a later case can take a record that an earlier one takes: the
// values A admits are tried against B's condition of the same index.
bool CrossCasesOverlap(THors& cross, const THor& later, const THor& earlier) {
  // A catch-all admits just what the other cases refuse, so it overlaps with none of them.
  if (CrossIsElseCase(later) || CrossIsElseCase(earlier)) return false;
  for (size_t i = 0; i < later.Conds.size(); ++i) {
    const TCrossCaseCond& cond = later.Conds[i];
    std::vector<Variant> admitted;
    // An equality names its values, so they can be tried one by one. Other signs admit values that
    // cannot be listed, and the pair is then taken as overlapping, which costs a longer search but
    // loses no match.
    if (cond.Sign == hsAutoEqual)
      admitted.push_back(cond.Bound1);
    else if (cond.Sign == hsEqual)
      admitted = cond.Values;
    else
      return true;
    if (i >= earlier.Conds.size()) continue;
    const bool met = std::any_of(admitted.begin(), admitted.end(), [&](const Variant& v) {
      return MatchCaseCond(cross, v, earlier.Conds[i]);
    });
    // One head without a common value separates the two cases, whatever the remaining heads say.
    if (!met) return false;
  }
  return true;
}

}  // namespace

// Finds out whether a record can fall into more than one case. If UniqueCases holds, DetermineCase
// stops at the first match; otherwise it goes on and loads every matching case. With "5" as the
// first case and "5,7" as the second, the value 5 meets both, so the flag is cleared.
void CheckUniqueCases(THors& cross) {
  cross.UniqueCases = true;
  if (cross.Count() == 0) return;
  // The pair test below looks at the values of the later case, so case 0, which is never the later
  // one, has its own check for signs other than equality.
  for (const TCrossCaseCond& cond : cross.GetItem(0)->Conds)
    if (cond.Sign != hsAutoEqual && cond.Sign != hsEqual) cross.UniqueCases = false;
  for (int a = 1; a < cross.Count() && cross.UniqueCases; ++a)
    for (int b = 0; b < a && cross.UniqueCases; ++b)
      if (CrossCasesOverlap(cross, *cross.GetItem(a), *cross.GetItem(b))) cross.UniqueCases = false;
}

void BuildFixedCases(TRF* run, THors& cross) {
  if (cross.Count() == 0) return;
  if (cross.AutoCases) {
    cross.UniqueCases = true;
    // No head value is known yet, so the template stays without conditions until TakeFirstRecord
    // gives it those of the first record.
    cross.FirstCasePending = true;
  } else if (!cross.Cases.empty()) {
    THor& base = *cross.GetItem(0);
    std::vector<std::string> savedTitles;
    // Titles are saved before the loop because the first written case reuses the template itself
    // and overwrites its captions and formats.
    for (TCol* col : base.BodyCols) savedTitles.push_back(col ? col->Caption : std::string());
    if (cross.FixedWithElseAuto)
      for (TCol* col : base.BodyCols) {
        const TLirnServices& services = LirnServices();
        // A column without a format still adds a null entry, since CreateCrossCase reads this list
        // by body index.
        cross.ElseTitleFormats.push_back(
            col && col->HeadText && services.CopyFormat ? services.CopyFormat(run, col->HeadText)
                                                        : nullptr);
      }
    cross.Started = false;
    for (size_t k = 0; k < cross.Cases.size(); ++k) {
      const THorCase& spec = cross.Cases[k];
      if (!spec.Conditions.empty() && spec.Conditions.front().Sign == hsElseAuto) {
        if (cross.Cases.size() > 1) cross.ElseAutoAmongFixed = true;
        cross.AutoCases = true;
        // The catch-all makes no case of its own, so this index also names the written case that
        // follows it. For the list A, catch-all, B the fixed cases are A at 0 and B at 1, the
        // position is 1, and new cases go in before B.
        cross.ElseAutoPos = static_cast<std::int32_t>(k);
        continue;
      }
      THor* item = nullptr;
      // The first written case takes over the template and the others are cloned behind the last
      // case, so the cases stand in written order. Started also tells ProcessRecord that no
      // first-record step is needed.
      if (!cross.Started) {
        item = &base;
        cross.Started = true;
        item->Fixed = true;
      } else {
        item = CreateCrossCase(run, cross, cross.GetItem(cross.Count() - 1), true, {}, false,
                               false, true);
      }
      SetCaseConds(run, cross, *item, spec);
      SetCaseTitles(run, cross, *item, spec, savedTitles);
    }
    // Only an automatic catch-all: the template waits for the first record.
    if (!cross.Started) cross.FirstCasePending = true;
    CheckUniqueCases(cross);
    cross.Cases.clear();
  }
  // Halving needs cases in sort order that each say on which side a value lies. Written cases
  // stand in their own order, and fillers refuse a record before any comparison, so both rule it
  // out.
  cross.BinarySearch =
      cross.AutoCases && cross.UniqueCases && !cross.FillEmpty && !cross.ElseAutoAmongFixed;
  PackCrossBodyColumns(run, cross);
}

// Numeric body columns without a packing of their own get a sum. Clones made later are reset to an
// empty packing state in CreateCrossCase.
void PackCrossBodyColumns(TRF* run, THors& cross) {
  TReportPart& part = CrossPart(run);
  for (const auto& item : cross.Items)
    for (TCol* col : item->BodyCols) {
      if (!col || col->Packed || !col->Numeric) continue;
      col->Pack = TPackField{};
      col->Pack.Kind = ftSum;
      col->Packed = true;
      part.FPackedCols = true;
    }
}

// ---- Matching -----------------------------------------------------------------------

bool MatchCaseCond(THors& cross, const Variant& v, const TCrossCaseCond& c) {
  // Besides the answer, hsAutoEqual leaves in SortsBefore whether the value is less than the
  // case's value; the other signs do not touch the flag. It is written on a mismatch alone, so a
  // caller has to reset it to read it afterwards.
  const auto equalsAny = [&v](const std::vector<Variant>& values) {
    return std::any_of(values.begin(), values.end(), [&v](const Variant& x) { return v == x; });
  };
  const auto cmp = [](const Variant& a, const Variant& b) { return VarCompare(a, b); };
  switch (c.Sign) {
    case hsAutoEqual:
      if (v == c.Bound1) return true;
      cross.SortsBefore = cmp(v, c.Bound1) < 0;
      return false;
    case hsEqual: return equalsAny(c.Values);
    case hsNoEqual: return !equalsAny(c.Values);
    case hsMore1: return cmp(v, c.Bound1) >= 0;
    case hsMore0: return cmp(v, c.Bound1) > 0;
    case hsLess1: return cmp(v, c.Bound1) <= 0;
    case hsLess0: return cmp(v, c.Bound1) < 0;
    // In the interval signs the first digit belongs to Bound1 and the second to Bound2, with 1
    // taking the bound itself. For bounds 10 and 20, hsInt10 takes 10 but not 20, and hsInvInt10
    // takes 10 and 21 but not 20.
    case hsInt11: return cmp(c.Bound1, v) <= 0 && cmp(v, c.Bound2) <= 0;
    case hsInt00: return cmp(c.Bound1, v) < 0 && cmp(v, c.Bound2) < 0;
    case hsInt10: return cmp(c.Bound1, v) <= 0 && cmp(v, c.Bound2) < 0;
    case hsInt01: return cmp(c.Bound1, v) < 0 && cmp(v, c.Bound2) <= 0;
    case hsInvInt11: return cmp(v, c.Bound1) <= 0 || cmp(v, c.Bound2) >= 0;
    case hsInvInt00: return cmp(v, c.Bound1) < 0 || cmp(v, c.Bound2) > 0;
    case hsInvInt10: return cmp(v, c.Bound1) <= 0 || cmp(v, c.Bound2) > 0;
    case hsInvInt01: return cmp(v, c.Bound1) < 0 || cmp(v, c.Bound2) >= 0;
    // The catch-all signs end here as no match; hsElse is decided in MatchesRecord, which knows
    // the other cases.
    default: return false;
  }
}

// Tests the heads in order and stops at the first that fails, so SortsBefore then reflects that
// head and automatic cases sort by the first head, then the second, and so on.
bool MatchesRecord(THors& cross, THor& item, const std::vector<Variant>& values) {
  if (!item.CanMatch) return false;
  // Heads kept for sorting lie beyond MainHeadCount and do not take part. With nothing to compare
  // the count is 0 and the case takes the record, as a written case without conditions does.
  const size_t count = std::min({values.size(), item.Conds.size(),
                                 static_cast<size_t>(std::max(cross.MainHeadCount, 0))});
  bool failed = false;
  for (size_t i = 0; i < count && !failed; ++i) {
    const TCrossCaseCond& cond = item.Conds[i];
    if (cond.Sign == hsElse) {
      // A catch-all takes what no other case takes; other catch-alls are
      // not asked, so that two of them do not ask each other for ever.
      const bool sorts = cross.SortsBefore;
      bool other = false;
      for (int k = 0; k < cross.Count() && !other; ++k) {
        THor* candidate = cross.GetItem(k);
        if (candidate != &item && !CrossIsElseCase(*candidate))
          other = MatchesRecord(cross, *candidate, values);
      }
      // Asking the other cases may have changed the flag, so the value from before is put back for
      // the caller.
      cross.SortsBefore = sorts;
      return !other;
    }
    failed = !MatchCaseCond(cross, values[i], cond);
  }
  // With a sort list, the direction left by the failed head is replaced: the first sort field
  // whose value differs decides. Written cases keep their given order and are left out.
  if (failed && cross.HasOrderBy && !item.Fixed) {
    cross.SortsBefore = false;
    for (std::int32_t index : cross.OrderByIndexes) {
      const auto i = static_cast<size_t>(index);
      if (i >= item.Conds.size() || i >= values.size() || item.Conds[i].Sign != hsAutoEqual ||
          values[i] == item.Conds[i].Bound1)
        continue;
      cross.SortsBefore = VarCompare(values[i], item.Conds[i].Bound1) < 0;
      break;
    }
  }
  return !failed;
}

// A lookup that leaves the cases alone: no body values are loaded and no case is made, and null
// means that none was found.
THor* FindCaseByHeadValue(THors& cross, const std::vector<Variant>& values) {
  cross.SortsBefore = false;
  for (int i = 0; i < cross.Count(); ++i) {
    THor* item = cross.GetItem(i);
    if (MatchesRecord(cross, *item, values)) return item;
    if (cross.AutoCases && cross.SortsBefore) return nullptr;
  }
  return nullptr;
}

// ---- Records --------------------------------------------------------------------------

void ResetColVisibility(THor& item, bool on) {
  // Switching off clears Visible and leaves Hidden as it is; switching on restores both from the
  // saved settings, so a column the report had hidden does not appear.
  for (TCol* col : item.BodyCols) {
    if (!col) continue;
    if (on) {
      col->Visible = col->SavedVisible;
      col->Hidden = col->SavedHidden;
    } else {
      col->Visible = false;
    }
  }
}

// Puts the current record into a case: data columns first, then the per-record formulas, so that
// the formulas find the fields already read.
void LoadBodyValues(TRF* run, THors& cross, THor& item) {
  TReportPart& part = CrossPart(run);
  // A count above zero is what later lets AddCaseColsToSavedHead show the case for this row.
  ++item.RowRecords;
  cross.CurrentCase = &item;
  for (TCol* col : item.BodyCols) {
    if (!col || col->Source != tsData) continue;
    TLirnData* source = CrossSourceOf(run, *col);
    // A source without a current record gives Null, so the value of an earlier record does not
    // stay in the slot.
    TLirnField* field = source && source->HasRecord ? CrossFieldOf(run, *col) : nullptr;
    CrossReadSlot(run, *col) = field ? field->GetValue() : Variant::Null();
    col->FromRecord = field != nullptr;
  }
  if (!part.FHasRecCrossFormulas) return;
  TCol* savedCol = run->FCurCol;
  for (TCol* col : item.CalcCols) {
    if (!col) continue;
    run->FCurCol = col;
    Variant* savedValue = col->CurValue;
    // While the formula runs, the column's current value is its row value, even when records fold
    // and the result goes to RecValue. Both this pointer and FCurCol are restored if the formula
    // throws.
    col->CurValue = &col->Value;
    Variant result;
    try {
      result = col->Formula ? col->Formula->Execute() : Variant::Null();
    } catch (...) {
      col->CurValue = savedValue;
      run->FCurCol = savedCol;
      throw;
    }
    col->CurValue = savedValue;
    CrossReadSlot(run, *col) = result;
  }
  run->FCurCol = savedCol;
}

// Inserts a case beside near and clones near's columns for it. The three kinds differ: a fixed
// case gets conditions and titles from its caller, an automatic one gets equality with values, and
// a filler is an empty group that pads the grid.
THor* CreateCrossCase(TRF* run, THors& cross, THor* near, bool after,
                      const std::vector<Variant>& values, bool loadValues, bool filler,
                      bool fixed) {
  TReportPart& part = CrossPart(run);
  TCols& cols = part.FCols;
  const int nearIndex = near ? cross.IndexOf(near) : -1;
  THor& item = cross.InsertCase(nearIndex < 0 ? cross.Count() : nearIndex + (after ? 1 : 0));
  if (filler) {
    item.Marker = near && near->Marker;
    // A filler takes no records; MatchesRecord refuses it before looking at conditions.
    item.CanMatch = false;
  } else if (near) {
    item.Marker = near->Marker;
    item.Conds = near->Conds;
    item.CanMatch = near->CanMatch;
  }
  if (!fixed && !filler) item.Conds = CrossAutoConds(cross, values);
  item.Fixed = fixed;
  // Without a neighbour there are no columns to clone, and the case is returned bare.
  if (!near) return &item;

  std::vector<TCol*> calcCols;
  const size_t bodyCount = std::min(item.BodyCols.size(), near->BodyCols.size());
  // A block goes in at one place, its columns inserted there last to first.
  const int blockAt = cross.ArrangeXYXY ? CrossClonePosition(cols, cross, *near, 0, after) : -1;
  for (size_t b = bodyCount; b-- > 0;) {
    const TCol* source = near->BodyCols[b];
    if (!source) continue;
    TCol& col =
        cols.Insert(blockAt >= 0 ? blockAt : CrossClonePosition(cols, cross, *near, b, after));
    AssignCol(col, *source);
    item.BodyCols[b] = &col;
    col.HorCase = &item;
    col.HorBodyIndex = static_cast<std::int32_t>(b);
    col.HorType = htHorBody;
    col.CrossTemplate = false;
    if (filler) {
      // Turning the column into a Null constant keeps the filler blank and free of the formula it
      // was cloned with.
      col.Source = tsCalcConst;
      col.ConstValue = Variant::Null();
      col.Formula.reset();
      col.CurValue = &col.ConstValue;
    } else {
      // The pointer has to lead into this column's own slot, the one LoadBodyValues writes.
      col.CurValue = &CrossReadSlot(run, col);
      if (col.Source == tsCalcInCrossBodyForEachRec)
        calcCols.push_back(&col);
      else if (col.Source != tsData)
        CrossCalcCols(part).AddSorted(&col);
    }
    // What the source column has gathered so far belongs to its own case, so packing state,
    // previous value, text and totals start afresh.
    col.Pack.State = TPackState{};
    col.PackCount = 0;
    col.PackTextMade = false;
    col.PrevValue = Variant::Null();
    col.Text.clear();
    col.Visible = false;
    ClearTotals(col, 0);
    if (fixed)
      col.HeadText = nullptr;
    else if (cross.FixedWithElseAuto)
      col.HeadText = CrossCopyTitle(run, cross,
                                    b < cross.ElseTitleFormats.size() ? cross.ElseTitleFormats[b]
                                                                      : nullptr);
    else if (LirnServices().CopyFormat)
      col.HeadText = CrossCopyTitle(run, cross, source->HeadText);
    CrossPrepareTitle(run, col);
  }
  item.CalcCols.clear();
  for (TCol* col : calcCols) CrossAddCalcSorted(item.CalcCols, col);
  if (loadValues) {
    // With several records per row, LoadBodyValues fills RecValue and not Value, so Value has to
    // be emptied here or it would keep what was cloned.
    for (TCol* col : item.BodyCols)
      if (col) col->Value = Variant::Null();
    LoadBodyValues(run, cross, item);
  }
  if (!fixed) CrossBuildUnionCols(run, cross, item);
  return &item;
}

namespace {

// Makes the first automatic case among written ones, at the place where the catch-all was written.
// If no case stands at ElseAutoPos, the catch-all was last and the new case goes behind the last
// one.
THor* CrossCreateElseAutoCase(TRF* run, THors& cross, const std::vector<Variant>& values) {
  THor* near = cross.GetItem(cross.ElseAutoPos);
  THor* item = near ? CreateCrossCase(run, cross, near, false, values, true, false, false)
                    : CreateCrossCase(run, cross, cross.GetItem(cross.Count() - 1), true, values,
                                      true, false, false);
  cross.FirstCasePending = false;
  ResetColVisibility(*item, true);
  return item;
}

// Finds or makes the case by halving, which relies on automatic cases standing in sort order.
// Ascending cases 10, 20, 40 and the value 30: the probe of 20 moves low to 2, the probe of 40
// sets SortsBefore and ends the search, and the new case goes in before 40.
THor* CrossBinaryCase(TRF* run, THors& cross, const std::vector<Variant>& values) {
  int low = 0;
  int high = cross.Count() - 1;
  if (high < 0) return nullptr;
  int middle = 0;
  while (low <= high) {
    middle = low + (high - low) / 2;
    THor* item = cross.GetItem(middle);
    cross.SortsBefore = false;
    if (MatchesRecord(cross, *item, values)) {
      LoadBodyValues(run, cross, *item);
      return item;
    }
    // The flag speaks of values while the list may run downwards, so it is compared with Ascending
    // to learn on which side to go on.
    if (cross.Ascending == cross.SortsBefore)
      high = middle - 1;
    else
      low = middle + 1;
  }
  // The last probe is a neighbour of the right place, and its SortsBefore still tells on which
  // side of it the new case belongs.
  return CreateCrossCase(run, cross, cross.GetItem(middle), cross.Ascending != cross.SortsBefore,
                         values, true, false, false);
}

}  // namespace

// Returns the case that took the record, already loaded, or null if no written case matches and
// automatic cases are off. If cases overlap, the record is loaded into each match and the last one
// is returned.
THor* DetermineCase(TRF* run, THors& cross, const std::vector<Variant>& values) {
  cross.SortsBefore = false;
  if (cross.BinarySearch) return CrossBinaryCase(run, cross, values);
  const bool elseAmongFixed = CrossHasElseCase(cross);
  THor* result = nullptr;
  THor* before = nullptr;
  THor* after = nullptr;
  for (int i = 0; i < cross.Count(); ++i) {
    THor* item = cross.GetItem(i);
    cross.SortsBefore = false;
    if (MatchesRecord(cross, *item, values)) {
      LoadBodyValues(run, cross, *item);
      result = item;
      if (cross.UniqueCases) return item;
      continue;
    }
    if (cross.ElseAutoAmongFixed) {
      // Among written cases, a new automatic case is placed by the automatic ones alone. The
      // search notes the first one it must precede and, until then, the last one it must follow.
      if (!item->Fixed && item->CanMatch && !before) {
        if (cross.Ascending == cross.SortsBefore)
          before = item;
        else
          after = item;
      }
    } else if (cross.AutoCases && !elseAmongFixed && cross.Ascending == cross.SortsBefore &&
               !result) {
      // The list is sorted, so once the value belongs before this case no later one can match, and
      // the new case goes in here.
      return CreateCrossCase(run, cross, item, false, values, true, false, false);
    }
  }
  if (result) return result;
  if (cross.ElseAutoAmongFixed) {
    if (before) return CreateCrossCase(run, cross, before, false, values, true, false, false);
    if (after) return CreateCrossCase(run, cross, after, true, values, true, false, false);
    return CrossCreateElseAutoCase(run, cross, values);
  }
  if (!cross.AutoCases) return nullptr;
  // The value belongs behind all the cases passed, or there was none to compare with.
  return CreateCrossCase(run, cross, cross.GetItem(cross.Count() - 1), true, values, true, false,
                         false);
}

// Runs for the first record when no written case has set Started. A pending template becomes the
// first automatic case; otherwise the record's case is shown and the others are hidden.
void TakeFirstRecord(TRF* run, THors& cross) {
  if (cross.Count() == 0) return;
  THor* item = nullptr;
  if (cross.FirstCasePending) {
    item = cross.GetItem(0);
    item->Conds = CrossAutoConds(cross, cross.HeadValues);
    LoadBodyValues(run, cross, *item);
    // Titles are prepared after the record is loaded, since their static commands may show its
    // values.
    for (TCol* col : item->BodyCols)
      if (col) CrossPrepareTitle(run, *col);
    cross.FirstCasePending = false;
  } else {
    item = DetermineCase(run, cross, cross.HeadValues);
    if (item) {
      ResetColVisibility(*item, true);
      for (const auto& other : cross.Items)
        if (other.get() != item) ResetColVisibility(*other, false);
    }
  }
  if (cross.AutoCases && item) CrossBuildUnionCols(run, cross, *item);
}

void ProcessRecord(TRF* run, THors& cross) {
  TReportPart& part = CrossPart(run);
  const auto kept = static_cast<size_t>(std::max(cross.KeptHeadCount, 0));
  // Starting from Null keeps values of the previous record from choosing a case when a source has
  // no record now.
  cross.HeadValues.assign(kept, Variant::Null());
  const auto headValue = [&](size_t i) {
    TCol* col = cross.HeadCols[i];
    TLirnData* source = CrossSourceOf(run, *col);
    if (source && !source->HasRecord) return Variant::Null();
    // The field is looked up once and kept. A head column that still has no field gives its own
    // current value.
    if (!cross.HeadFieldObjs[i]) cross.HeadFieldObjs[i] = CrossFieldOf(run, *col);
    if (cross.HeadFieldObjs[i]) return cross.HeadFieldObjs[i]->GetValue();
    return *col->CurValue;
  };
  const size_t count = std::min(kept, cross.HeadCols.size());
  // The formula's result replaces the first head value, and the rest are read as usual, which is
  // why the later loop starts at 1. All head columns of the part are loaded beforehand, so that
  // the formula can refer to them.
  if (cross.Formula && count > 0) {
    // CurColVal inside the formula is the first head field's value.
    for (int i = 0; i < part.FCols.Count(); ++i) {
      TCol& col = *part.FCols.GetItem(i);
      if (col.HorType != htHorHead) continue;
      TLirnData* source = CrossSourceOf(run, col);
      TLirnField* field = source && source->HasRecord ? CrossFieldOf(run, col) : nullptr;
      col.Value = field ? field->GetValue() : Variant::Null();
      col.CurValue = &col.Value;
    }
    TCol* savedCol = run->FCurCol;
    run->FCurCol = cross.HeadCols[0];
    try {
      cross.HeadValues[0] = cross.Formula->Execute();
    } catch (...) {
      run->FCurCol = savedCol;
      throw;
    }
    run->FCurCol = savedCol;
  }
  for (size_t i = cross.Formula ? 1 : 0; i < count; ++i) cross.HeadValues[i] = headValue(i);
  if (cross.Started) {
    DetermineCase(run, cross, cross.HeadValues);
  } else {
    TakeFirstRecord(run, cross);
    cross.Started = true;
  }
}

void ClearCrossCases(TRF* run) {
  if (!run->FCurPart) return;
  for (auto& cross : run->FCurPart->FHors) {
    cross->CurrentCase = nullptr;
    cross->CarryCase = false;
  }
}

// ---- Case grids and saved heads -------------------------------------------------------

void CalcCaseGrid(const THors& cross, std::int32_t n, std::int32_t& cols, std::int32_t& rows) {
  // Works in 64 bits so that the products and the rounding up do not overflow on large limits.
  n = std::max(n, 0);
  const auto clamp = [](std::int64_t v, std::int32_t low, std::int32_t high) {
    // A limit of 0 means no limit. The upper one is applied last, so it wins if the two conflict,
    // and the result is at least 1.
    if (low > 0 && v < low) v = low;
    if (high > 0 && v > high) v = high;
    return std::max<std::int64_t>(v, 1);
  };
  const auto ceilDiv = [](std::int64_t a, std::int64_t b) { return (a + b - 1) / b; };
  std::int64_t c = 1;
  std::int64_t r = 1;
  // One fixed side settles the other by rounding up: 10 cases in 4 fixed columns need 3 rows, a
  // grid of 12 places.
  if (cross.MinCols > 0 && cross.MinCols == cross.MaxCols) {
    c = cross.MinCols;
    r = clamp(ceilDiv(n, c), cross.MinRows, cross.MaxRows);
  } else if (cross.MinRows > 0 && cross.MinRows == cross.MaxRows) {
    r = cross.MinRows;
    c = clamp(ceilDiv(n, r), cross.MinCols, cross.MaxCols);
  } else {
    // With both sides open, rows are added until the grid holds the cases. For 6 cases and at most
    // 3 columns, one row gives 3 places and two rows give 6, so the grid is 3 by 2.
    r = cross.MinRows > 0 ? cross.MinRows : 1;
    for (;;) {
      c = clamp(std::max<std::int64_t>(n / r, 1), cross.MinCols, cross.MaxCols);
      if (c * r >= n) break;
      ++r;
      if (cross.MaxRows > 0 && r > cross.MaxRows) {
        // When the row limit is reached, both sides are cut to their limits and the grid may hold
        // fewer than n: 20 cases with at most 3 columns and 4 rows give 3 by 4.
        r = clamp(n, cross.MinRows, cross.MaxRows);
        c = clamp(n, cross.MinCols, cross.MaxCols);
        break;
      }
    }
  }
  cols = static_cast<std::int32_t>(std::max<std::int64_t>(c, 1));
  rows = static_cast<std::int32_t>(std::max<std::int64_t>(r, 1));
}

namespace {

bool CrossOwnsCase(const THors& cross, const THor* item) {
  return item && item->Owner == &cross;
}

bool CrossInSavedHead(TSaveHead& head, const TCol* col) {
  for (int i = 0; i < head.Count(); ++i)
    if (head.GetItem(i)->Column == col) return true;
  return false;
}

}  // namespace

std::int32_t CountSavedCases(TRF* run, const THors& cross) {
  TSaveHead* head = CrossPart(run).FCurSaveHead;
  if (!head) return 0;
  // Neighbouring columns of one case count once, as the count rises when a column belongs to
  // another case than the last one counted. Columns outside this cross are skipped and do not end
  // such a run.
  std::int32_t count = 0;
  const THor* last = nullptr;
  for (int i = 0; i < head->Count(); ++i) {
    const TCol* col = head->GetItem(i)->Column;
    if (!col || !CrossOwnsCase(cross, col->HorCase)) continue;
    if (col->HorCase != last) ++count;
    last = col->HorCase;
  }
  return count;
}

// Steps through the cases that have a column in the saved head. Starting with pos at -1 includes
// case 0; pos moves to the case found and stays unchanged when null is returned.
THor* NextSavedCase(TRF* run, const THors& cross, std::int32_t& pos) {
  TSaveHead* head = CrossPart(run).FCurSaveHead;
  if (!head) return nullptr;
  for (int k = std::max(pos + 1, 0); k < cross.Count(); ++k) {
    THor* item = cross.GetItem(k);
    for (TCol* col : item->BodyCols)
      if (col && CrossInSavedHead(*head, col)) {
        pos = k;
        return item;
      }
  }
  return nullptr;
}

void FillEmptyCases(TRF* run, THors& cross) {
  if (cross.Count() == 0) return;
  const std::int32_t n = CountSavedCases(run, cross);
  std::int32_t cols = 1;
  std::int32_t rows = 1;
  CalcCaseGrid(cross, n, cols, rows);
  // With 10 saved cases in a grid of 4 by 3, two fillers are added. If the limits make the grid
  // smaller than n, the result is negative and the loop does not run.
  const std::int64_t missing = static_cast<std::int64_t>(cols) * rows - n;
  TSaveHead* head = CrossPart(run).FCurSaveHead;
  for (std::int64_t i = 0; i < missing; ++i) {
    THor* item = CreateCrossCase(run, cross, cross.GetItem(cross.Count() - 1), true, {}, false,
                                 true, false);
    ResetColVisibility(*item, true);
    if (head)
      for (TCol* col : item->BodyCols)
        if (col) head->Add(*col);
  }
}

void FillCrossGrids(TRF* run) {
  if (!run->FCurPart) return;
  for (auto& cross : run->FCurPart->FHors)
    if (!cross->Simple && cross->FillEmpty) FillEmptyCases(run, *cross);
}

// Shows the cases that took a record in this row and appends their columns to the saved head,
// leaving out those already there. A template still waiting for its first record is left alone.
void AddCaseColsToSavedHead(TRF* run, THors& cross) {
  if (cross.FirstCasePending || cross.Count() == 0) return;
  TSaveHead* head = CrossPart(run).FCurSaveHead;
  for (const auto& item : cross.Items) {
    if (item->RowRecords <= 0) continue;
    ResetColVisibility(*item, true);
    if (!head) continue;
    for (TCol* col : item->BodyCols)
      if (col && col->Visible && !CrossInSavedHead(*head, col)) head->Add(*col);
  }
}

// ---- Widths and placement ----------------------------------------------------------------

std::int32_t GetVisibleWidth(const THor& item) {
  std::int32_t width = 0;
  for (const TCol* col : item.BodyCols)
    if (col && col->SavedVisible) width += std::max(col->Width, 0);
  return width;
}

// Width that the template's columns take across the grid. With columns 30 and 50 wide and GridCols
// 3, a negative index gives 240 for the whole case and index 1 gives 150.
std::int32_t GetCaseColsWidth(const THors& cross, std::int32_t bodyIndex) {
  const THor* base = cross.GetItem(0);
  if (!base) return 0;
  std::int32_t width = 0;
  if (bodyIndex < 0) {
    width = GetVisibleWidth(*base);
  } else if (static_cast<size_t>(bodyIndex) < base->BodyCols.size()) {
    const TCol* col = base->BodyCols[static_cast<size_t>(bodyIndex)];
    if (col && col->SavedVisible) width = std::max(col->Width, 0);
  }
  return width * std::max(cross.GridCols, 1);
}

// Moves the template's columns together at pos, which is left just behind the last one placed so
// that the caller can go on from there.
void PlaceBodyCols(TRF* run, THors& cross, std::int32_t& pos) {
  const THor* base = cross.GetItem(0);
  if (!base) return;
  TCols& cols = CrossPart(run).FCols;
  for (TCol* col : base->BodyCols) {
    const int from = cols.IndexOf(col);
    if (from < 0 || cols.Count() == 0) continue;
    pos = std::clamp(pos, 0, cols.Count());
    if (from < pos) {
      // Taking the column out moves the target one back: it lands just
      // before pos, after the columns placed before it.
      cols.Move(from, pos - 1);
    } else {
      // Coming from pos or further right, the column lands at pos itself, so the target moves on
      // by one for the next column.
      cols.Move(from, std::min(pos, cols.Count() - 1));
      ++pos;
    }
  }
}

// ---- Field lists --------------------------------------------------------------------------

bool IsCrossHeadField(TRF* run, const std::string& ref) {
  if (!run->FCurPart) return false;
  std::string alias, field;
  SplitAliasField(ref, alias, field);
  for (const auto& cross : run->FCurPart->FHors) {
    bool include = true;
    if (FieldInList(0, 0, alias, field, cross->HeadFields, include) > 0) return true;
  }
  return false;
}

// Gives the index of the first cross whose body list names the field, or -1 if there is none.
std::int32_t CrossOfBodyField(TRF* run, const std::string& ref) {
  if (!run->FCurPart) return -1;
  std::string alias, field;
  SplitAliasField(ref, alias, field);
  const auto& crosses = run->FCurPart->FHors;
  for (size_t i = 0; i < crosses.size(); ++i) {
    bool include = true;
    if (FieldInList(0, 0, alias, field, crosses[i]->BodyFields, include) > 0)
      return static_cast<std::int32_t>(i);
  }
  return -1;
}

// ---- Services -------------------------------------------------------------------------------

namespace {

void CrossEachOf(TRF* run, void (*step)(TRF*, THors&)) {
  if (!run->FCurPart) return;
  for (auto& cross : run->FCurPart->FHors) step(run, *cross);
}

// Each new report row counts its records again; a case whose record was
// read ahead into the next row keeps that one.
void CrossRestartRowRecords(TRF* run, THors& cross) {
  (void)run;
  for (const auto& item : cross.Items) item->RowRecords = 0;
  // A carried case starts the row with 1, since its record has already been read and loaded and
  // will not be counted again.
  if (cross.CarryCase && cross.CurrentCase) cross.CurrentCase->RowRecords = 1;
  cross.CarryCase = false;
}

}  // namespace

// Fills the service table through which the other units call the cross code, so that they need not
// link to these functions by name.
void InstallLirnCrossServices() {
  TLirnServices& services = LirnServices();
  services.PrepareCross = &PrepareCross;
  services.BuildFixedCases = &BuildFixedCases;
  // What report formulas read of the cases.
  services.CrossCaseAt = [](TRF*, THor* crossCase, std::int32_t offset) -> THor* {
    if (!crossCase || !crossCase->Owner) return nullptr;
    const int index = crossCase->Owner->IndexOf(crossCase);
    return index < 0 ? nullptr : crossCase->Owner->GetItem(index + offset);
  };
  services.FindCrossCase = [](TRF* run, std::int32_t cross, const Variant& headValue) -> THor* {
    auto& crosses = run->FCurPart->FHors;
    if (cross < 0 || cross >= static_cast<std::int32_t>(crosses.size())) return nullptr;
    // Passes a single head value, so a cross with several heads is searched by the first alone.
    return FindCaseByHeadValue(*crosses[static_cast<size_t>(cross)], {headValue});
  };
  services.CrossCaseHeadValue = [](TRF*, THor* crossCase, std::int32_t index, Variant& value) {
    if (!crossCase || index < 0 || index >= static_cast<std::int32_t>(crossCase->Conds.size())) return false;
    // For an equality this is the case's value, for a list its first value and for an interval the
    // first bound.
    value = crossCase->Conds[static_cast<size_t>(index)].Bound1;
    return true;
  };
  services.ProcessCrossRecord = &ProcessRecord;
  services.FindCaseByHeadValue = [](TRF*, THors& cross, const std::vector<Variant>& values) {
    return FindCaseByHeadValue(cross, values);
  };
  services.CalcCaseGrid = [](THors& cross, std::int32_t n, std::int32_t& cols,
                             std::int32_t& rows) { CalcCaseGrid(cross, n, cols, rows); };
  services.CountSavedCases = [](TRF* run, THors& cross) { return CountSavedCases(run, cross); };
  services.NextSavedCase = [](TRF* run, THors& cross, std::int32_t& pos) {
    return NextSavedCase(run, cross, pos);
  };
  services.GetCaseColsWidth = [](THors& cross, std::int32_t bodyIndex) {
    return GetCaseColsWidth(cross, bodyIndex);
  };
  services.CaseVisibleWidth = [](THor& item) { return GetVisibleWidth(item); };
  services.PlaceBodyCols = &PlaceBodyCols;
  services.ResetCaseVisibility = &ResetColVisibility;
  services.IsCrossHeadField = &IsCrossHeadField;
  services.CrossOfBodyField = &CrossOfBodyField;
  services.ClearCrossCases = &ClearCrossCases;
  services.FillCrossGrids = &FillCrossGrids;
  // The record reader's steps.
  services.CrossTakeRecord = [](TRF* run, std::int32_t sourceIndex) {
    if (!run->FCurPart) return;
    // A record moves just the crosses whose first head field comes from the source that was read;
    // an unprepared cross has no cases and is skipped.
    for (auto& cross : run->FCurPart->FHors)
      if (cross->Count() > 0 && cross->FirstHeadSource == sourceIndex) ProcessRecord(run, *cross);
  };
  services.CrossPendingBack = [](TRF* run) {
    if (!run->FCurPart) return;
    for (auto& cross : run->FCurPart->FHors) {
      if (cross->FirstHeadSource != 0 || !cross->CurrentCase) continue;
      // The record read ahead belongs to the next row, so it is taken off this row's count, and a
      // case that had nothing else drops out of this row's head. CarryCase makes the restart count
      // it in the next row.
      cross->CurrentCase->RowRecords = std::max(cross->CurrentCase->RowRecords - 1, 0);
      cross->CarryCase = true;
    }
  };
  services.CollectCrossCases = [](TRF* run) {
    // Collecting has to come first, because the restart clears the counts that tell which cases
    // the row used.
    CrossEachOf(run, &AddCaseColsToSavedHead);
    CrossEachOf(run, &CrossRestartRowRecords);
  };
  services.FinishCrossCases = &FillCrossGrids;
  services.ResetCrossCases = [](TRF* run) {
    // The restart reads CurrentCase and CarryCase, which ClearCrossCases then drops, so the order
    // matters.
    CrossEachOf(run, &CrossRestartRowRecords);
    ClearCrossCases(run);
  };
}

namespace {
// The constant exists for its initialiser, which registers the unit with its install routine; its
// value is not read.
[[maybe_unused]] const bool qelLirnCrossRegistered =
    RegisterUnit({UnitRank::reportUnits, "qelLirn_Cross", &InstallLirnCrossServices, nullptr});
}  // namespace

}  // namespace qel
