// The columns of a report part, made afresh at each preparation: one per
// field of every data source, in source and field order, then one per
// calculated field of CALCFIELD, PP and GP. Each takes its settings from the
// column-addressed keys: captions, null and boolean texts, replacements,
// display formats, widths, totals, visibility, outline level, packs, text
// separators and cell properties.
#pragma once

#include <string>

namespace qel {

class TCol;
class TLirnData;
class TRF;

// Empties the part's columns and frees the format strings compiled for them.
void ClearPartColumns(TRF* run);
// Appends the columns of the source at sourceIndex (0 the main source), or
// with sourceIndex -1 of every calculated field definition, and sets their
// properties; anyTotals is set when a new column has a total.
void CreateColumns(TRF* run, int sourceIndex, TLirnData* source, bool& anyTotals);
// The marks whose FOR list names the column, and the case and ELSE targets
// whose column list names it (or holds CURCOL while the FOR list names it),
// by the mark's level to the column's body or level lists.
void BindColumnMarks(TRF* run, TCol& col);
// CAP, else COLTITLE, else the caption of a numbering definition, else the
// column's name.
std::string ColumnCaption(TRF* run, const TCol& col);
// Every column's caption, compiled into its head text.
void SetColumnCaptions(TRF* run);
// Whether each column is a key field of the rows; only a part with packed
// or cross columns has any.
void SetKeyFieldFlags(TRF* run);

}  // namespace qel
