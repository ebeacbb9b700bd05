// The keys that add computed columns to the current report part (row
// numbers of -PP and -GP, formulas of -CalcField) and those that handle the
// report document itself: its format, its HTML tags, the case of its text,
// and opening or deleting the produced files. The column keys only describe
// the columns; the report model makes and computes them when it prepares
// the part.
#pragma once

#include <string>

#include "platform/db/fieldtypes.h"

namespace qel {

class TRF;

// A type word of a calculated column: "DATE", "FLOAT", "INTEGER", "BOOLEAN"
// or "STRING" in any case. Any other word is reported as a bad field type
// (the run goes on) and gives ftFloat; never raises.
TFieldType FieldTypeByName(TRF* run, const std::string& word);

// The program that opens a report file or any file by its kind (-RepOpen,
// -OpenByExt): found on the search path unless the name holds a "/"; it gets
// the file name as its one argument. "xdg-open" until changed.
std::string& LirnOpenProgram();
// Whether the open program can be started: a name with a "/" is looked at
// itself, a bare name in the folders of the search path.
bool LirnOpenProgramFound();

// Runs the open program on the file and waits for it to end, the
// application processing its events meanwhile. A program that cannot be
// started, or that ends with the code 127, raises EOSError
// "Failed to execute "<program>", error code: <code>" (-1 when no process
// was made).
void OpenFileExternally(const std::string& fileName);

// Installs the handlers of these keys in the key table.
void RegisterLirnCalcKeys();

}  // namespace qel
