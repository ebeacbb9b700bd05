// The column widths that frames bring into spreadsheet reports: a frame's
// style text may begin with a width list ("W:10,,20"), which gives the frame
// its mask sub-columns; the frames' sub-columns are then merged into the
// grid of spreadsheet columns, the frames that matter most copied last.
#pragma once

#include <string>
#include <vector>

#include "report/engine/qelLirn_RunState.h"

namespace qel {

class TRF;

// The sub-columns of a style text's width list; a style text without one
// puts the run into no-table mode.
void ReadFrameWidths(TRF* run, TMaskSubCols& subCols, const std::string& styleText);
// The sub-columns of the frames that have them copied over target, sorted
// so that first-variant, head and outer-level frames win.
void MergeFrameWidths(std::vector<TReportFrame>& frames, TMaskSubCols& target);

}  // namespace qel
