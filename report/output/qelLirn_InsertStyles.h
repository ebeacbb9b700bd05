// Styles that inserted text fragments bring with them: they join the run's
// cell styles under names of their own, and the fragment's references follow
// the new names, so that nothing clashes with the run's styles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report/output/qelLirn_Styles.h"

namespace qel {

class TStrings;
class TRepColors;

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

// The colours and font names of an inserted RTF fragment's header: "$"
// begins hexadecimal digits, six to a colour; an apostrophe begins font
// names separated by commas, up to the header's last apostrophe.
void ReadRTFTableHeader(const std::string& header, std::vector<std::int32_t>& colors,
                        std::vector<std::string>& fontNames);
// The fragment's numbers renumbered by the maps (fragment number -> run
// number, -1 for none): the colour words' parameters, and the "\\f" and
// "\\af" font numbers. An empty map leaves its numbers alone.
std::string RemapRTFNumbers(const std::string& text, const std::vector<std::int32_t>& colorMap,
                            const std::vector<std::int32_t>& fontMap);
// RTF: the header's colours and fonts join the run's tables, and the body's
// numbers follow them where they differ.
void MergeInsertedRTF(std::string& out, const std::string& header, const std::string& body,
                      TRepColors& colors, TTextSizes& sizes);

// The merge of the report type: CSS for HTML and Excel-HTML, OpenDocument
// for flat ODS, RTF numbers for RTF; any other type takes the body as it is.
void MergeInsertedStyles(std::string& out, TRepType type, const std::string& styleText,
                         const std::string& body, TRepStyles& runStyles, TRepColors& colors,
                         TTextSizes& sizes, TStrings& fontNames);

// The same into the run's cell styles, colour table, fonts and extra font
// names, for the run's report type.
void MergeRunInsertedStyles(TRF* run, std::string& out, const std::string& styleText,
                            const std::string& body);

}  // namespace qel
