// United column heads (COLSPAN): a head cell over a range of columns named
// by field, by "NUM:" number, by a cross head or body field, or by a hot
// reference. Heads over body fields of a cross are templates, copied for
// every case of that cross. Row spans join, or hide the repeats of, equal
// cells of a column in consecutive rows.
#pragma once

#include "report/engine/qelLirn_RunState.h"

namespace qel {

class TRF;

// Both ends become hot references when either holds a tilde.
void ParseUnionHotRefs(TRF* run, TUnionColData& head);
// Once per preparation: which heads name cross head fields, and which are
// templates of a cross's cases.
void BindToCrosses(TRF* run);
// The template heads of the cross take the new case: a head already bound
// to a case is copied first, so that each case has its own.
void BuildCaseUnionCols(TRF* run, THors& cross, THor& item);
// The ends of one head among the case's body columns.
void BindUnionColToCase(TRF* run, TUnionColData& head, THor& item);
// Resolution at each layout, in this order.
void ResolveUnionHotRefs(TRF* run);
void ResolveUnionFieldRefs(TRF* run);
void ResolveUnionNumRefs(TRF* run);
// The output properties of every valid head: the first covered column's,
// merged with the head's own, the right side from the last covered column
// where the head sets none; in HTML the left border goes where a column
// stands before, and the bottom border moves to the next head below (or
// the columns' top).
void InheritUnionCellProps(TRF* run);

// Row spans, preparation pass: per row, which columns start a run (after
// the group break), and after the row's texts, the row added to the runs.
void MarkRowSpanStarts(TRF* run);
void SaveRowSpanRow(TRF* run);
// Output pass: the measured runs replayed from the first; per row, the
// cells prepared before it is written and the runs moved on after it.
void StartRowSpans(TRF* run);
void PrepareRowSpanCells(TRF* run);
void AdvanceRowSpans(TRF* run);
// The hidden text's own cell properties over the columns whose text it
// replaces in this row.
void ApplyRowSpanHiddenTextProps(TRF* run);

void InstallLirnSpansServices();

}  // namespace qel
