// Styles that inserted text fragments bring with them: they join the run's
// cell styles under names of their own, and the fragment's references follow
// the new names, so that nothing clashes with the run's styles.
#pragma once

#include <cstdint>
#include <string>

#include "report/output/qelLirn_Styles.h"

namespace qel {

class TStrings;

// Reads the styles of an inserted style text into styles as frame styles
// with their old names, new names "f" + hexadecimal numbers counted on from
// firstNumber, texts and (OpenDocument) name positions. CSS rules, or with
// ods the OpenDocument style elements, whose font names then go into
// fontNames when given. A missing piece ends the reading; what was read
// before it stays.
void ReadInsertedStyles(const std::string& text, TRepStyles& styles, TStrings* fontNames,
                        std::int32_t firstNumber, bool ods);

// CSS: the rules join runStyles as class frame styles, a "mso-style-parent"
// naming another inserted rule takes that rule's text, and every "class="
// reference of the body to an inserted rule gets its new name.
void MergeInsertedCss(std::string& out, const std::string& styleText, const std::string& body,
                      TRepStyles& runStyles);
// OpenDocument: the elements join runStyles renamed, the data-style and
// parent references of every run style and the table-style references of
// the body follow, and the elements' font names go into fontNames.
void MergeInsertedOds(std::string& out, const std::string& styleText, const std::string& body,
                      TRepStyles& runStyles, TStrings& fontNames);

}  // namespace qel
