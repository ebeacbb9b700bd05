// The messages of the script compiler. Each is raised through
// TCodeReader::Error, which puts it into the "Syntax error in  (line): "
// frame; "%s" stands for the name the message is about.
#pragma once

namespace qel {

extern const char* const synt_err;  // the frame: line, CR LF and text, "."

extern const char* const eofincom_err;
extern const char* const eofinstring_err;
extern const char* const bad_idname;
extern const char* const bad_id;
extern const char* const delimeter_expected;
extern const char* const need_opbr;
extern const char* const need_clbr;
extern const char* const need_opsqbr;
extern const char* const need_clsqbr;
extern const char* const comma_expected;
extern const char* const begin_expected;
extern const char* const end_expected;
extern const char* const unkn_id;
extern const char* const do_exp;
extern const char* const down_to_exp;
extern const char* const until_exp;
extern const char* const then_exp;
extern const char* const else_exp;
extern const char* const eq_exp;
extern const char* const linker_error;
extern const char* const labname_exp;
extern const char* const label_already;
extern const char* const lab_notdef;
extern const char* const delim_or_coma;
extern const char* const err_declpart;
extern const char* const progname_exp;
extern const char* const varname_exp;
extern const char* const item_already;
extern const char* const bad_itemblock;
extern const char* const var_notdef;
extern const char* const var_notsimple;
extern const char* const id_expected;
extern const char* const bad_methparam;
extern const char* const need_par;
extern const char* const only_class;
extern const char* const err_decl;
extern const char* const p2_exp;
extern const char* const bad_hex;
extern const char* const bad_realconst;
extern const char* const bad_charconst;

}  // namespace qel
