// The left-to-right order of a part's columns as COLORDER gives it, where
// the columns of cross expansions go, whether unlisted columns are shown,
// and, for a list of several rows (";"), the cells of a multi-row head.
#pragma once

namespace qel {

class TRF;

// Orders the current part's columns; with a multi-row list also builds the
// part's head cells (FCellDescs).
void OrderColumns(TRF* run);

}  // namespace qel
