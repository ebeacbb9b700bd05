/*
 * Lets a key of the report script address single columns of a cross by reference, such as
 * "3~A.AMOUNT" for the third case of a body column. A reference is parsed and stored with its
 * key's arguments in the current part while keys are read. At layout time the stored references
 * are resolved one by one against the crosses and the column list, and the key's effect is written
 * to each column found. The two phases are joined through the part's FSpecFields, and resolving
 * hands its column to applying through run->FCurCol. Cell properties are first put back to a saved
 * base, so repeated layouts do not pile up earlier effects.
 */
#include "report/model/qelLirn_HotCols.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/qelunits.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/format.h"
#include "report/engine/qelLirn_ArgWords.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_KeyDefs.h"
#include "report/engine/qelLirn_KeyFlags.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_Values.h"
#include "report/model/qelLirn_Cols.h"

namespace qel {

// ---- Recording ---------------------------------------------------------------------

void ParseSpecField(TRF* run, const std::string& text, TSpecField& data) {
  // The first '~' parts the selector from the column. Traced: "3~X:a.amount?z" gives SpecText "3"
  // and ref "X:a.amount?z"; the last '?' and what follows are cut, then everything through the
  // last ':', leaving alias "A" and field "AMOUNT". A reference without a point gets alias "A".
  const size_t tilde = text.find('~');
  data.SpecText = tilde == std::string::npos ? std::string() : text.substr(0, tilde);
  std::string ref = tilde == std::string::npos ? text : text.substr(tilde + 1);
  const size_t question = ref.rfind('?');
  if (question != std::string::npos) ref.erase(question);
  const size_t colon = ref.rfind(':');
  if (colon != std::string::npos) ref.erase(0, colon + 1);
  const size_t point = ref.find('.');
  data.Alias = point == std::string::npos ? "A" : AnsiUpperCase(Trim(ref.substr(0, point)));
  data.FieldName = AnsiUpperCase(Trim(point == std::string::npos ? ref : ref.substr(point + 1)));

  // The selector's results are cleared first, so a record that is parsed again keeps nothing from
  // its former kind.
  data.HeadValue = Variant();
  data.Number = 0;
  data.SpecFormula.reset();
  std::int32_t number = 0;
  const std::string lead = TrimLeft(data.SpecText);
  // The order of the tests decides the kind: the letter L in either case, then a whole number,
  // then a leading '=', and everything else is compiled as a formula. So "2" counts cases while
  // "=2" looks for the head value 2.
  if (AnsiUpperCase(data.SpecText) == "L") {
    data.SpecKind = sftLast;
  } else if (TryStrToInt(data.SpecText, number)) {
    data.SpecKind = sftByNum;
    data.Number = number;
  } else if (!lead.empty() && lead[0] == '=') {
    data.SpecKind = sftByHeadVal;
    data.HeadValue = LiteralToVariant(lead.substr(1));
  } else {
    data.SpecKind = sftByFormula;
    data.SpecFormula = CompileFormula(run, data.SpecText);
  }
}

// Needs a current part. The part owns the returned record. Without a current key the index stays
// -1, no arguments are taken, and applying the reference later changes nothing.
TSpecField* AddSpecField(TRF* run, const std::string& text) {
  TReportPart& part = *run->FCurPart;
  if (!part.FSpecFields) part.FSpecFields = std::make_unique<TSpecFields>();
  part.FHasHotRefs = true;
  // The layout applies the references of a part that has any; whether the
  // part has crosses is asked when they are applied, since the CROSS key may
  // well come after the key that names its columns.
  part.FHasHotRefsInCross = true;
  TSpecField& data = part.FSpecFields->Add(text);
  TLirnPars* pars = run->FPars;
  const TLirnPar* key = pars ? pars->GetCurrentPar() : nullptr;
  data.KeyIndex = key ? key->Key : -1;
  ParseSpecField(run, text, data);
  if (data.KeyIndex >= 0 && data.KeyIndex < KeyCount) {
    // Arguments are taken from the second on, so Args[0] is the key's argument 2; ApplyHotKey
    // reads its value from there.
    const std::int32_t count = KeyDefs[static_cast<size_t>(data.KeyIndex)].ArgCount;
    for (std::int32_t i = 2; i <= count; ++i) {
      std::string arg;
      run->PeekArg(arg, i);
      data.Args.push_back(arg);
    }
  }
  return &data;
}

// ---- Resolving ----------------------------------------------------------------------

bool FindSpecField(TRF* run, const TSpecField& data, int& cross, int& bodyIndex) {
  // Item 0 of each cross serves as the pattern for its body columns. The first cross that matches
  // wins, and on failure both outputs keep the caller's values. Only the columns' names are
  // uppercased here because parsing already did so for the reference.
  const auto& crosses = run->FCurPart->FHors;
  for (size_t i = 0; i < crosses.size(); ++i) {
    const THor* base = crosses[i]->GetItem(0);
    if (!base) continue;
    for (size_t b = 0; b < base->BodyCols.size(); ++b) {
      const TCol* col = base->BodyCols[b];
      if (col && AnsiUpperCase(col->Alias) == data.Alias &&
          AnsiUpperCase(col->FieldName) == data.FieldName) {
        cross = static_cast<int>(i);
        bodyIndex = static_cast<int>(b);
        return true;
      }
    }
  }
  return false;
}

namespace {

// The chosen column becomes current, and takes the key with apply.
void HotChoose(TRF* run, bool apply, TCol* col, const TSpecField& data) {
  run->FCurCol = col;
  if (apply) ApplyHotKey(run, data);
}

// Columns with Visible off are not counted, so a column an earlier reference took out shifts the
// numbers of the later ones.
bool HotIsCaseColumn(const TCol& col, int bodyIndex) {
  return col.Visible && col.HorType == htHorBody && col.HorBodyIndex == bodyIndex;
}

// Null and empty results count as false and are caught before the conversion to Boolean.
bool HotTruthy(const Variant& value) {
  if (value.IsNull() || value.IsEmpty()) return false;
  return value.AsBoolean();
}

}  // namespace

// Leaves the chosen column in run->FCurCol, also without apply. When the formula kind finds
// nothing, FCurCol may still hold the last column tried, so callers must go by the result.
bool ResolveSpecField(TRF* run, bool apply, const TSpecField& data) {
  run->FCurCol = nullptr;
  int crossIndex = -1;
  int bodyIndex = -1;
  if (!FindSpecField(run, data, crossIndex, bodyIndex)) return false;
  THors& cross = *run->FCurPart->FHors[static_cast<size_t>(crossIndex)];
  TCols& cols = run->FCurPart->FCols;
  const auto body = static_cast<size_t>(bodyIndex);
  bool found = false;
  switch (data.SpecKind) {
    case sftByHeadVal:
      for (const auto& item : cross.Items) {
        if (item->Conds.empty() || body >= item->BodyCols.size() || !item->BodyCols[body]) continue;
        // Only the lower bound of the case's first condition is compared. Unless the cross has
        // unique cases the search goes on, and every case with that value takes the key.
        if (!(item->Conds.front().Bound1 == data.HeadValue)) continue;
        HotChoose(run, apply, item->BodyCols[body], data);
        found = true;
        if (cross.UniqueCases) break;
      }
      break;
    case sftByNum: {
      std::int32_t seen = 0;
      for (int i = 0; i < cols.Count() && !found; ++i) {
        TCol* col = cols.GetItem(i);
        // The counter rises only for case columns, in their present order. With a plain column
        // followed by two case columns, number 2 picks index 2; zero or a negative number matches
        // nothing.
        if (HotIsCaseColumn(*col, bodyIndex) && ++seen == data.Number) {
          HotChoose(run, apply, col, data);
          found = true;
        }
      }
      break;
    }
    case sftLast:
      for (int i = cols.Count() - 1; i >= 0 && !found; --i) {
        TCol* col = cols.GetItem(i);
        // Searching from the right, a column counts only if its own case still lists it in that
        // body slot.
        if (HotIsCaseColumn(*col, bodyIndex) && col->HorCase &&
            body < col->HorCase->BodyCols.size() && col->HorCase->BodyCols[body] == col) {
          HotChoose(run, apply, col, data);
          found = true;
        }
      }
      break;
    case sftByFormula:
      for (const auto& item : cross.Items) {
        if (body >= item->BodyCols.size() || !item->BodyCols[body]) continue;
        // The column must be current before the formula runs, as the condition is evaluated once
        // per case. With apply every case that holds takes the key; without it the first one is
        // enough.
        run->FCurCol = item->BodyCols[body];
        if (!data.SpecFormula || !HotTruthy(data.SpecFormula->Execute())) continue;
        found = true;
        if (!apply) break;
        ApplyHotKey(run, data);
      }
      break;
  }
  return found;
}

// ---- Applying -----------------------------------------------------------------------

namespace {

// Types not named here, unknown ones included, count as strings.
std::int32_t HotTypeBit(TFieldType type) {
  switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: return FlagInteger;
    case ftBoolean: return FlagBoolean;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd: return FlagFloat;
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp: return FlagDateTime;
    default: return FlagString;
  }
}

// Every cell-property record of the layers in the mask: the head rows'
// (HEAD), the total rows' (TOTAL) and the column's own (BODY).
template <class Change>
void HotEachLayer(TCol& col, std::int32_t mask, Change change) {
  if (mask & FlagHead)
    for (TCellProp& props : col.HeadProps) change(props);
  if (mask & FlagTotal)
    for (TCellProp& props : col.TailProps) change(props);
  if (mask & FlagBody) change(col.Props);
}

void HotMoveColumn(TRF* run, TCol& col, const TSpecField& data) {
  TReportPart& part = *run->FCurPart;
  TCols& cols = part.FCols;
  const int from = cols.IndexOf(&col);
  if (from < 0) return;
  // Three starting points, strongest first: the slot after the column placed last, the slot after
  // a named column (the end of the list if the name is unknown), or the part's start position.
  int target = part.FColOrderStart;
  if (data.FollowOn) {
    target = part.FColOrderLastPlaced + 1;
  } else if (!data.PrevPlain.empty()) {
    const int named = IndexOfCol(cols, data.PrevPlain, 0);
    target = named < 0 ? cols.Count() - 1 : named + 1;
  }
  // With 5 columns and the last one placed at index 4, a following reference asks for 5 and gets
  // 4. The upper limit cannot fall below 0, since the column was found in the list.
  target = std::clamp(target, 0, cols.Count() - 1);
  cols.Move(from, target);
  // Read back from the list after the move, because the next following reference builds on the
  // actual position.
  part.FColOrderLastPlaced = cols.IndexOf(&col);
}

}  // namespace

void ApplyHotKey(TRF* run, const TSpecField& data) {
  TCol* col = run->FCurCol;
  if (!col) return;
  const std::string arg = data.Args.empty() ? std::string() : data.Args.front();
  // One mask carries several groups of bits: layers, value types and, for borders, sides. Format
  // and wrap also require the column's type bit; colors look at the layers alone.
  const std::int32_t mask = data.KeyStamp;
  switch (data.KeyIndex) {
    case keyCellFormat:
      if (mask & HotTypeBit(col->FieldType))
        HotEachLayer(*col, mask, [&](TCellProp& props) { props.NumberFormat = arg; });
      break;
    case keyCellWrap:
      if (mask & HotTypeBit(col->FieldType))
        HotEachLayer(*col, mask, [&](TCellProp& props) { props.Wrap = WrapModeByName(arg); });
      break;
    case keyColor:
      HotEachLayer(*col, mask, [&](TCellProp& props) { props.FontColor = ColorByName(arg); });
      break;
    case keyBgColor:
      HotEachLayer(*col, mask, [&](TCellProp& props) { props.BgColor = ColorByName(arg); });
      break;
    case keyBorder: {
      const auto width = static_cast<std::int16_t>(
          StrToMeasure(arg, muPoint, muTwip, run->FCharWidth));
      // The order must match the indexes of BorderWidth: left 0, top 1, right 2, bottom 3. Sides
      // outside the mask keep their width.
      const std::int32_t sides[4] = {FlagLeft, FlagTop, FlagRight, FlagBottom};
      HotEachLayer(*col, mask, [&](TCellProp& props) {
        for (size_t s = 0; s < 4; ++s)
          if (mask & sides[s]) props.BorderWidth[s] = width;
      });
      break;
    }
    case keyHide:
      col->Visible = col->SavedVisible = false;
      break;
    case keyCols:
      switch (ResolveDelIfCantHide(run, RowHideByName(UpperCase(Trim(arg))))) {
        // A hidden column stays Visible and is still counted by later references; a deleted one is
        // not.
        case rhtHide: col->Visible = col->Hidden = true; break;
        case rhtDel: col->Visible = false; break;
        case rhtShow:
          col->Visible = true;
          col->Hidden = false;
          break;
        default: break;
      }
      break;
    case keyColsLevel:
      // Text that is no number gives level -1.
      col->OutlineLevel = col->KeysOutlineLevel = StrToIntDef(Trim(arg), -1);
      break;
    case keyCOLORDER:
      HotMoveColumn(run, *col, data);
      break;
    default:  // recorded only: the key changes nothing through a reference
      break;
  }
}

namespace {

// Each layout starts from what the first one found, column by column, so
// a column a later case inserted keeps its own base.
void SaveOrRestoreHotBase(TRF* run) {
  TReportPart& part = *run->FCurPart;
  // After a state reset the present properties of all columns become the new base. Otherwise only
  // columns without a base are saved and the others are restored. The base covers cell properties
  // only, not visibility, outline level or column order.
  const bool takeAll = run->FStateWasReset;
  for (int i = 0; i < part.FCols.Count(); ++i) {
    TCol& col = *part.FCols.GetItem(i);
    if (takeAll || !col.HotBaseSaved) {
      col.HotBaseSaved = true;
      col.HotBaseProps = col.Props;
      col.HotBaseHeadProps = col.HeadProps;
      col.HotBaseTailProps = col.TailProps;
    } else {
      col.Props = col.HotBaseProps;
      col.HeadProps = col.HotBaseHeadProps;
      col.TailProps = col.HotBaseTailProps;
    }
  }
  run->FStateWasReset = false;
}

}  // namespace

// The base is handled before the early return, so it is also kept for parts without crosses or
// references. References run in the order they were recorded: on the same property of a column the
// later key wins.
void ApplySpecFields(TRF* run) {
  SaveOrRestoreHotBase(run);
  TReportPart& part = *run->FCurPart;
  if (!part.FCrossOn || !part.FSpecFields) return;
  for (int i = 0; i < part.FSpecFields->Count(); ++i)
    ResolveSpecField(run, true, *part.FSpecFields->GetItem(i));
}

void InstallLirnHotColsServices() {
  TLirnServices& services = LirnServices();
  services.AddSpecField = &AddSpecField;
  services.ApplySpecFields = &ApplySpecFields;
}

namespace {
// The initializer registers the unit during static initialization; the constant itself is not
// read.
[[maybe_unused]] const bool qelLirnHotColsRegistered =
    RegisterUnit({UnitRank::reportUnits, "qelLirn_HotCols", &InstallLirnHotColsServices, nullptr});
}  // namespace

}  // namespace qel
