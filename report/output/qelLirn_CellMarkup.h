// Markup of cell texts: escaping for HTML and RTF, the line break of each
// document kind, and the repairs a shortened or copied piece of markup needs.
#pragma once

#include <string>

#include "report/engine/qelLirn_Types.h"

namespace qel {

// In one pass: CR LF, a lone LF and a lone CR become the break text, "&" and
// "<" their entities, and blanks "&nbsp;" when blankAsNbsp is set.
std::string HTMLEscapeText(const std::string& text, const std::string& lineBreak,
                           bool blankAsNbsp);
// Line ends become "\par ", and the backslash and braces are escaped.
std::string RTFEscapeText(const std::string& text);
// After a text was cut short: an entity cut in its middle is completed when
// its first letter tells which it was, and dropped otherwise.
void FixCutEntity(std::string& text);
// Removes every name="value" of the attribute (the name in any letter
// case); the blank before it stays.
void RemoveAttribute(std::string& text, const std::string& name);
// Whether cell texts of the report type carry markup, and their line break:
// "<br/>" for HTML, RTF and Excel-HTML (isHtml: blanks become "&nbsp;"), a
// new paragraph for flat ODS; nothing when markup is not allowed or the type
// has none.
void GetLineBreakMarkup(TRepType type, bool allowed, bool& markup, std::string& lineBreak,
                        bool& isHtml);

}  // namespace qel
