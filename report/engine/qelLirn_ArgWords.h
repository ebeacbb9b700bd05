// Parsers of the one-word arguments of report keys: colours, alignments, line
// styles, layers, row actions, switches, field types and report formats.
// Every parser is a pure function of its text. The whole argument is compared
// without regard to ASCII case and without trimming; an unknown word gives the
// parser's default and never fails (MmToTwips alone raises on a bad number).
#pragma once

#include <cstdint>
#include <string>

#include "platform/classes/alignment.h"
#include "platform/db/fieldtypes.h"
#include "report/engine/qelLirn_Types.h"

namespace qel {

// Colours are 0x00BBGGRR; this value means that no colour is set.
constexpr std::int32_t NoColor = 0x1FFFFFFF;

TAlignment AlignByName(const std::string& text, TAlignment defaultValue);
THAlign HAlignByName(const std::string& text);
TVAlign VAlignByName(const std::string& text);
TWrap WrapModeByName(const std::string& text);
TCellSplitType WrapKindByName(const std::string& text);
TRowHideType RowHideByName(const std::string& text);
TRowExistKind RowsKindByName(const std::string& text);
TLineStyle LineStyleByName(const std::string& text);
// When a dialog element gets its previous value back (ALWAYS is the default).
TRestoreValKind RestoreValByName(const std::string& text);
inline TRestoreValKind DlgMovesByName(const std::string& text) { return RestoreValByName(text); }
TFieldType FieldTypeByWord(const std::string& text);
bool IsTrueWord(const std::string& text);      // TRUE, ON, YES
bool IsNotFalseWord(const std::string& text);  // all but 0, FALSE, NO, N, OFF

// A number in the integer syntax (whatever its value), else a named colour,
// else NoColor.
std::int32_t ColorByName(const std::string& text);
// A horizontal word sets hAlign, else a vertical word sets vAlign.
void CellAlignByName(const std::string& text, THAlign& hAlign, TVAlign& vAlign);
// SPAN, HIDETEXT, HIDETEXTANDBORDERS (the last with hideBorders set).
TRowSpanType RowSpanModeByName(const std::string& text, bool& hideBorders);
// "WORD" or "WORD+n": the layer of the word and the number after "+" (0 when
// there is none or it is not an integer).
TGroupLayer LayerByName(const std::string& text, std::int32_t& number);
// By the first character, upper-cased: B, D, F, I, S; else ftString and false.
bool FieldTypeByLetter(const std::string& text, TFieldType& type);
std::string BoolToWord(bool value);  // "true" / "false"
// The writer type of the report-format word (EXCEL and HEXCEL are the same).
TRepType RepTypeByName(const std::string& text);
// By a file extension with its point (.XLS, .TXT, .HTM(L), .LIRN, .REP, .RTF, .FODS).
TRepType RepTypeByExt(const std::string& extension);
// Whole millimetres to twips, truncated toward zero; a text that is not an
// integer raises EConvertError.
std::int32_t MmToTwips(const std::string& text);

}  // namespace qel
