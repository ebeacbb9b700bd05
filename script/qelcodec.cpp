/*
 * Supplies the wording of the compile errors as constant pointers to string literals, so a message
 * is picked by name and needs no allocation or release. The header's extern declarations matter
 * here: a const at namespace scope is otherwise local to its own source file, and other sources
 * could not link to these names.
 */
#include "script/qelcodec.h"

namespace qel {

// The first "%s" takes the position and the second the message, so position 12 with then_exp reads
// "Syntax error in  (12): ", a line break and "THEN expected.". The final full stop belongs to
// this frame, which is why the messages below end without one.
const char* const synt_err = "Syntax error in  (%s): \r\n%s.";

const char* const eofincom_err = "Unexpected EOF in comment block";
const char* const eofinstring_err = "Unexpected EOF in string constant declaration";
// A message with "%s" must have its name filled in before it goes into the frame; the name x gives
// "Bad identifier name <x>".
const char* const bad_idname = "Bad identifier name <%s>";
const char* const bad_id = "Bad identifier <%s>";
const char* const delimeter_expected = "Operator delimeter expected";
const char* const need_opbr = "( expected";
const char* const need_clbr = ") expected";
const char* const need_opsqbr = "[ expected";
const char* const need_clsqbr = "] expected";
const char* const comma_expected = "Comma expected";
const char* const begin_expected = "BEGIN expected";
const char* const end_expected = "END expected";
const char* const unkn_id = "Unknown identifier: %s";
const char* const do_exp = "DO expected";
const char* const down_to_exp = "TO or DOWNTO expected";
const char* const until_exp = "UNTIL Expected";
const char* const then_exp = "THEN expected";
const char* const else_exp = "ELSE expected";
const char* const eq_exp = "= expected";
const char* const linker_error = "Link Error";
const char* const labname_exp = "Label name expected";
const char* const label_already = "Label <%s> already defined";
const char* const lab_notdef = "Label <%s> not defined";
const char* const delim_or_coma = "Comma or delimeter expected";
const char* const err_declpart = "Error in declaration block";
const char* const progname_exp = "Program name expected";
const char* const varname_exp = "Variable name expected";
const char* const item_already = "Item <%s> already defined";
const char* const bad_itemblock = "Error in item declaration block";
const char* const var_notdef = "Variable <%s> not defined";
const char* const var_notsimple = "For loop control variable <%s> must be simple local variable";
const char* const id_expected = "Identifier expected";
const char* const bad_methparam = "Method parameters declaration error";
const char* const need_par = "Parent name expected";
const char* const only_class = "Only class declarations allowed";
const char* const err_decl = "%s declaration  error";
const char* const p2_exp = "Colon expected";
const char* const bad_hex = "Hex constant declaration error";
const char* const bad_realconst = "Real constant declaration error";
const char* const bad_charconst = "String constant declaration error";

}  // namespace qel
