// Frames inside the texts of a part, and the column widths they bring into
// spreadsheet reports. A text slot that names a frame gets the frame's text
// compiled as a piece of the document. A frame's style text may begin with a
// width list ("W:10,,20"), which gives the frame its mask sub-columns; the
// frames' sub-columns are then merged into the grid of spreadsheet columns,
// the frames that matter most copied last.
#pragma once

#include <string>
#include <vector>

#include "report/engine/qelLirn_RunState.h"

namespace qel {

class TRF;
struct TGroupBy;

// Every text slot of the part that names a frame compiled: the replacement
// text of an empty part (level -1), then each level's four texts in their
// three variants.
void PrepareFrameTexts(TRF* run);
// One slot: frameName and format are the slot's; level is nil for the
// replacement text. A later variant naming the frame of an earlier variant
// of the same text shares that variant's compiled text.
void PrepareFrameText(TRF* run, const std::string& frameName, TFormatCommands*& format,
                      TGroupBy* level, int levelIndex, int layer, int variant, bool isHead);

// The sub-columns of a style text's width list; a style text without one
// puts the run into no-table mode.
void ReadFrameWidths(TRF* run, TMaskSubCols& subCols, const std::string& styleText);
// The sub-columns of the frames that have them copied over target, sorted
// so that first-variant, head and outer-level frames win.
void MergeFrameWidths(TReportFrames& frames, TMaskSubCols& target);
// The frames' sub-columns merged into the run's grid, made when missing; the
// grid goes with the document.
void MergeFrameWidths(TRF* run);

void InstallLirnFrameServices();

}  // namespace qel
