// The keys that build the document and compose it: -RepBuild and its
// switches, the report file name, sample texts that stand in for a report,
// the replacement of an empty report, the column order, the start of a new
// report part, appending, the plain-text separators and underlines, the
// program's number separators, the texts of null values, -Exit and -Test.
#pragma once

namespace qel {

class TRF;

// OnEnd of -RepBuild: builds the current report, and always frees the
// progress window, clears the continued-part flag and counts the time.
void KeyRepBuildEnd(TRF* run);
// A sample text for the report: with unconditional false only when the
// variable SampleReport is "TRUE". A frame's name makes the frame the
// part's replacement; any other text is written to the report file.
void WriteSampleText(TRF* run, bool unconditional);

// Installs the handlers of these keys in the key table.
void RegisterLirnBuildKeys();

}  // namespace qel
