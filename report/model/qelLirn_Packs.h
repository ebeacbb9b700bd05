// Packs glue the values of several records or rows into one text or one
// number: the rules that decide whether a value continues a range of values,
// and which BETWEEN text joins the next element.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/variant.h"
#include "report/engine/qelLirn_RunState.h"

namespace qel {

// Whether `next` continues the range that ends with `last`. Texts (or a text
// after no value) are compared as texts: of different lengths never; when
// the last text is a number, as numbers; otherwise by a running difference of
// character codes. Anything else by its numeric difference (no value counts
// as 0): within 0 .. range for a range above 0, within range .. 0 otherwise;
// equal values always. Never raises: a value that is no number is out of
// range of a number.
bool PackInRange(const Variant& last, const Variant& next, double range);

// The BETWEEN text before element `count`: of the pack's entries, from the
// last to the first, the text of the first whose element count divides it;
// empty when none does. An entry of 0 elements or fewer never divides.
std::string PackBetweenText(const TPackField& pack, std::int32_t count);

// ---- Gluing values ---------------------------------------------------------------

// How a pack writes its texts. Element: one value as an element (FORMAT, or
// the column's cell, within the column's width in the output pass); Start
// and Final: the START and FINAL texts (empty when unset); Cell: a value as
// the pack's column prints it (unset: the pack has no column).
struct TPackWriters {
  std::function<std::string(const Variant& value)> Element;
  std::function<std::string()> Start;
  std::function<std::string()> Final;
  std::function<std::string(const Variant& value)> Cell;
};

// A new round of values: nothing glued, the count 0, and for EQUALHIDE All
// no value seen.
void PackRestart(const TPackField& pack, TPackState& state);
// Sum and average packs add the value (no value yet: it is taken); first
// packs keep the first value.
void PackAccumulate(const TPackField& pack, const TPackState& state, Variant& accumulated,
                    const Variant& value);
// Adds one value; with text packing off it is only counted.
void PackAddValue(const TPackField& pack, TPackState& state, const Variant& value,
                  const TPackWriters& writers);
// Closes the open range and averages; the pack's text: START + the glued
// text + FINAL when text packing glued values, else the accumulated value as
// the column's cell, else the glued text as it stands.
std::string PackFinish(const TPackField& pack, TPackState& state, const TPackWriters& writers);

// ---- Pack variables saved by the preparation pass ---------------------------------

// The text of one variable at the end of a group, with the level the
// variable is bound to.
struct TOneSavePackVar {
  TDef* Var = nullptr;
  std::int32_t Level = 0;
  std::string Text;
};

// Saved at the end of a group of Level: the variables of that level and of
// every deeper one, in level order.
struct TSavePackVar {
  std::int32_t Level = 0;
  std::vector<TOneSavePackVar> Entries;
};

class TSavePackVars {
public:
  TSavePackVar& Add(std::int32_t level);
  int Count() const { return static_cast<int>(FItems.size()); }
  TSavePackVar* GetItem(int index);

private:
  std::vector<TSavePackVar> FItems;
};

// Output pass, at the first row (level 0) and at a break of `level`: every
// variable of that level or a deeper one takes the text saved at the end of
// the group of its level that begins now; the replay cursor (the part's,
// from 0 in each output pass) moves on by one. deepestLevel is the deepest
// level with pack variables (-1 when none); with none at `level` or deeper
// nothing happens.
void RestorePackVars(TSavePackVars& saved, std::int32_t& cursor, std::int32_t level,
                     std::int32_t deepestLevel);

// ---- Packs in a run ------------------------------------------------------------------

// The texts of a pack in the run: elements by FORMAT, or as the column's
// cell, START and FINAL, each within the column's width in the output pass
// and unlimited otherwise.
TPackWriters PackWriters(TRF* run, const TPackField& pack, TCol* col);
// Copies into the column the last PACK definition whose list names it; the
// column becomes packed and the part has packed columns.
void BindPackField(TRF* run, TCol& col);
// Every pack variable takes the current row: its column's value (Null
// without a column) is accumulated and added.
void PackVarsAddRow(TRF* run);
// Preparation pass, at the end of a group of `level`: when variables are
// bound to it or deeper, one saved item with, level by level, each
// variable's finished text; the variables then start afresh.
void SavePackVars(TRF* run, std::int32_t level);
// Output pass: the variables of `level` and deeper take the texts saved at
// the end of the groups that begin now.
void RestorePackVars(TRF* run, std::int32_t level);
// The cell texts of the row in both passes: packed columns glue their
// values, the others are formatted from their value (checked against their
// filter first); in the preparation pass the pack variables take the row.
void FormatRowCells(TRF* run);
// Adds the record just read (each column's RecValue) to the row: packed
// columns of the row's source accumulate and pack it, the others take it
// only from the row's first record.
void MergeRecordIntoRow(TRF* run, bool firstRecord);
// The same for one column known to be filled from the record: a packed
// column accumulates and glues the value (its pack restarted by the row's
// first record); another takes the first record's value, and its record
// count is the number of records merged.
void MergeRecordValue(TRF* run, TCol& col, bool firstRecord);

// Fills the engine's service entries for the cell texts and pack variables.
void InstallLirnPacksServices();

}  // namespace qel
