/*
 * Holds the constant tables behind the shared enumerations (report types, papers, unit words,
 * length factors) and the look-ups over them. The report-type and unit tables are indexed by
 * enumeration member, so their rows must stay in the members' order. Papers are found by scanning,
 * and a hit is a pointer into the table, which the caller does not own.
 */
#include "report/engine/qelLirn_Types.h"

#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Main.h"

namespace qel {

// The shared header's enumerations are stored like these.
static_assert(ttCalcNotShow == 12 && sizeof(TTtlType) == 4 && sizeof(TTypeSource) == 4);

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

// A type outside the table counts as one that cannot hide, and the range test must come before the
// indexing. For rtHTML action 2 becomes 3, for rtFlatODS it becomes 1.
std::int32_t ResolveDelIfCantHide(TRepType type, std::int32_t action) {
  if (action != rhtDelIfCantHide) return action;
  const bool canHide = type >= 0 && type < RepTypeCount && RepTypeDefs[type].CanHide;
  return canHide ? rhtHide : rhtDel;
}

// The run is read whatever the action is, so it must not be null.
std::int32_t ResolveDelIfCantHide(const TRF* run, std::int32_t action) {
  return ResolveDelIfCantHide(run->FRepType, action);
}

// Height stands before width in each row.
const std::array<TPaperSize, PaperSizeCount> PaperSizes = {{
    {"LETTER", 27940, 21590, -1},
    {"A2", 59400, 42000, 66},
    {"A3", 42000, 29700, 8},
    {"A4", 29700, 21000, 9},
    {"A5", 21000, 14800, 11},
    {"B5", 25700, 18200, 13},
}};

const TPaperSize* FindPaperByName(const std::string& name) {
  const std::string upper = UpperStr(name);
  for (const TPaperSize& paper : PaperSizes)
    if (upper == paper.Name) return &paper;
  return nullptr;
}

// The sides are not swapped: A4 is found as width 21000 and height 29700, not the other way round.
const TPaperSize* FindPaperBySize(std::int32_t width, std::int32_t height) {
  for (const TPaperSize& paper : PaperSizes)
    if (paper.Width == width && paper.Height == height) return &paper;
  return nullptr;
}

const std::array<const char*, MeasUnitCount> MeasUnitWords = {"CH", "TW", "PT", "MM", "CM", "IN"};

namespace {

// Twips in one unit: 1 inch = 1440 twips = 72 points = 25.4 mm, and one
// character 100 twips.
constexpr std::array<double, MeasUnitCount> MeasUnitTwips = {
    100.0, 1.0, 20.0, 1440.0 / 25.4, 14400.0 / 25.4, 1440.0,
};

// Each factor goes through twips: from inches to points it is 1440 / 20 = 72.
constexpr std::array<std::array<double, MeasUnitCount>, MeasUnitCount> MakeMeasUnitFactorTable() {
  std::array<std::array<double, MeasUnitCount>, MeasUnitCount> factors{};
  for (int from = 0; from < MeasUnitCount; ++from)
    for (int to = 0; to < MeasUnitCount; ++to)
      factors[from][to] = from == to ? 1.0 : MeasUnitTwips[from] / MeasUnitTwips[to];
  return factors;
}

}  // namespace

const std::array<std::array<double, MeasUnitCount>, MeasUnitCount> MeasUnitFactors =
    MakeMeasUnitFactorTable();

const Variant NullValue = Variant::Null();

}  // namespace qel
