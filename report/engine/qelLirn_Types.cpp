#include "report/engine/qelLirn_Types.h"

namespace qel {

// "EXCEL" selects the HTML workbook writer like "HEXCEL"; "LIRN" selects no
// writer, so a report type of rtLirn comes only from a file extension.
const std::array<TPropRepType, RepTypeCount> RepTypeDefs = {{
    {"", false, false, "NONE", "", "", rtNone, ""},
    {"Excel", true, true, "EXCEL", "XLS", "HTM", rtHExcel, "HEXCEL"},
    {"Lirn", false, false, "LIRN", "LIRN", "LIRN", rtNone, ""},
    {"Текст", false, false, "TEXT", "TXT", "TXT", rtText, "TEXT"},
    {"HTML", false, false, "HTML", "HTML", "HTML", rtHTML, "HTML"},
    {"Word", false, true, "RTF", "RTF", "RTF", rtRTF, "RTF"},
    {"Excel", true, true, "HEXCEL", "XLS", "HTM", rtHExcel, "HEXCEL"},
    {"FlatODS", true, false, "FLATODS", "FODS", "FODS", rtFlatODS, "FlatODS"},
}};

}  // namespace qel
