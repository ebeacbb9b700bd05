// The last step of preparing a part: what the output pass reads, readied
// for the report type. The group texts' line modes and line breaks, the key
// fields, the columns kept together on a horizontal page, the group cell
// styles, the columns' cells finished for the type, the part's default
// cells, the ROWSPAN settings of the columns and turned margins in RTF.
#pragma once

namespace qel {

class TRF;

// Runs the steps below in this order.
void PrepareOutputSettings(TRF* run);
void SetGroupTextModes(TRF* run);
// PAGE TOGETHER: the first column of a chain gets mark 1, the further ones 2.
void MarkTogetherChains(TRF* run);
// The latest ROWSPAN naming a column gives it its span settings; the
// definitions are consumed.
void BindRowSpans(TRF* run);

}  // namespace qel
