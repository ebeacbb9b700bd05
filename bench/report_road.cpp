// The report road, leg by leg. For each report type (text, HTML,
// Excel-HTML, RTF, flat ODS):
// - rows: the row writers alone. One body-row template of seven cells (two
//   texts, a money amount, an integer, a date, a float, a note) writes N
//   rows, each row's markup appended to a file as it is made.
// - pages: the same rows as the output pass writes them: a part of seven
//   columns laid out on its horizontal page, every record a body row put
//   into the page's lines (the body spooled to a temporary file past its
//   bound), then the lines saved as the report file. The time of the save
//   is given apart.
// The peer writes the same cell texts with fprintf and the type's fixed
// markup per cell. Each run is a child process: the processor time of its
// measured work comes back through a pipe, its peak memory from wait4. The
// machine may be shared, so the writer and the peer alternate and the
// median of five runs of each counts.
// Goals per type: the row writer within 1.5 times the peer's time; the
// peak memory of N rows at most 8 MB above that of 100,000 rows, for the
// row writers and for the pages.
//   report_road [rows] [all|rows|pages]   (rows: 1,000,000; both legs unless named)
//   report_road rows all|rows|pages type-index   (one type)
//   report_road rows type-index writer|pages|peer [file]   (one run, in this process)
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "bench/child_measure.h"
#include "core/qelunits.h"
#include "platform/ui/forms.h"
#include "report/engine/qelLirn_Files.h"
#include "report/engine/qelLirn_Main.h"
#include "report/output/qelLirn_HPages.h"
#include "report/output/qelLirn_PrintRows.h"
#include "report/output/qelLirn_RepFiles.h"
#include "report/output/qelLirn_RepClasses.h"
#include "report/output/qelLirn_RowWriters.h"
#include "report/output/qelLirn_Styles.h"

namespace {

using namespace qel;

constexpr int kCells = 7;
constexpr std::array<TRepType, 5> kTypes = {rtText, rtHTML, rtHExcel, rtRTF, rtFlatODS};
constexpr std::array<TFieldType, kCells> kFieldTypes = {ftString, ftString,   ftCurrency, ftInteger,
                                                        ftDateTime, ftFloat, ftString};
constexpr std::array<std::int32_t, kCells> kTextWidths = {20, 16, 12, 8, 10, 10, 24};

const char* TypeName(TRepType type) {
  switch (type) {
    case rtText: return "text";
    case rtHTML: return "HTML";
    case rtHExcel: return "Excel-HTML";
    case rtRTF: return "RTF";
    default: return "flat ODS";
  }
}

// The cell texts of row i, written into the strings the cells point at.
struct RowTexts {
  std::array<std::string, kCells> Texts;
  std::array<char, 64> Buffer{};

  void Fill(long i) {
    Set(0, "Customer %ld", i % 9973);
    Set(1, "Город %ld", i % 97);
    Set(2, "%ld.%02ld", (i * 37) % 100000, i % 100);
    Set(3, "%ld", i);
    Set(4, "%02ld.%02ld.2024", i % 28 + 1, i % 12 + 1);
    Set(5, "%ld.%03ld", i % 1000, (i * 7) % 1000);
    Set(6, "note %ld", i % 13);
  }

  void Set(int cell, const char* format, long a, long b = 0) {
    const int n = std::snprintf(Buffer.data(), Buffer.size(), format, a, b);
    Texts[static_cast<size_t>(cell)].assign(Buffer.data(), static_cast<size_t>(n));
  }
};

double RunWriter(TRepType type, long rows, std::FILE* file) {
  TMaskSubCols cols;
  for (std::int32_t width : kTextWidths) cols.AddCol(type == rtText ? width + 1 : width * 120, true, 0);
  TRepStyles styles(type);
  TRepColors colors;
  TTextSizes sizes(nullptr);
  sizes.AddFontName("Arial");
  TVirRow row(type, &styles, &cols, "", "", true, &colors, &sizes);
  RowTexts texts;
  std::array<TCol, kCells> columns;
  std::array<TCellProp, kCells> props;
  for (int c = 0; c < kCells; ++c) {
    columns[static_cast<size_t>(c)].FieldType = kFieldTypes[static_cast<size_t>(c)];
    props[static_cast<size_t>(c)].FontName = "Arial";
    props[static_cast<size_t>(c)].FontSize = 20;
    props[static_cast<size_t>(c)].HAlign = c >= 2 && c <= 5 ? haRight : haLeft;
    TVirCellDef def;
    def.FirstCol = def.LastCol = c;
    def.Props = &props[static_cast<size_t>(c)];
    def.Text = &texts.Texts[static_cast<size_t>(c)];
    def.SourceCol = &columns[static_cast<size_t>(c)];
    def.LeftSep = "|";
    def.LeftSepWidth = 1;
    def.HeightType = chtToEnd;
    row.AddCell(def);
  }
  row.FinishLayout();
  std::string out;
  out.reserve(1024);
  const double start = bench::ProcessSeconds();
  for (long i = 0; i < rows; ++i) {
    texts.Fill(i);
    columns[2].Value = static_cast<double>((i * 37) % 100000) + (i % 100) / 100.0;
    columns[3].Value = static_cast<std::int32_t>(i);
    columns[4].Value = 45000.0 + static_cast<double>(i % 365);
    columns[5].Value = static_cast<double>(i % 1000) + ((i * 7) % 1000) / 1000.0;
    row.Write(out);
    out += '\n';
    std::fwrite(out.data(), 1, out.size(), file);
  }
  std::fflush(file);
  return bench::ProcessSeconds() - start;
}

double RunPeer(TRepType type, long rows, std::FILE* file) {
  RowTexts texts;
  const double start = bench::ProcessSeconds();
  for (long i = 0; i < rows; ++i) {
    texts.Fill(i);
    const auto& t = texts.Texts;
    switch (type) {
      case rtText:
        std::fprintf(file, "|%-20.20s|%-16.16s|%12.12s|%8.8s|%10.10s|%10.10s|%-24.24s\n",
                     t[0].c_str(), t[1].c_str(), t[2].c_str(), t[3].c_str(), t[4].c_str(),
                     t[5].c_str(), t[6].c_str());
        break;
      case rtRTF:
        for (const std::string& text : t) std::fprintf(file, "{%s\\cell}", text.c_str());
        std::fputs("{\\trowd \\row}\n", file);
        break;
      case rtFlatODS:
        std::fputs("<table:table-row>", file);
        for (const std::string& text : t)
          std::fprintf(file, "<table:table-cell><text:p>%s</text:p></table:table-cell>",
                       text.c_str());
        std::fputs("</table:table-row>\n", file);
        break;
      default:
        std::fputs("<tr>", file);
        for (const std::string& text : t) std::fprintf(file, "<td>%s", text.c_str());
        std::fputc('\n', file);
        break;
    }
  }
  std::fflush(file);
  return bench::ProcessSeconds() - start;
}

// ---- The pages leg ------------------------------------------------------------------

struct PagesFigures {
  double WriteSeconds = 0;
  double SaveSeconds = 0;
};

// A run of the type with one part of the seven columns, laid out on its
// horizontal page; every record goes through the body-row writer into the
// page's lines, and the lines are saved as the report file.
PagesFigures RunPages(TRepType type, long rows, const std::string& fileName) {
  Application->Initialize();
  if (!UnitsInitialized()) InitializeUnits();
  TRF* run = Create<TRF>(nullptr);
  run->FMesToScreen = false;
  if (!run->FCurPart) run->SetCurPart(run->FParts->GetItem(0));
  run->ResetRunState();
  run->SetRepType(type);
  ResetMarkupForType(run);  // the table attributes of the type, as its key sets them
  TReportPart& part = *run->FCurPart;
  std::array<TCol*, kCells> columns{};
  for (int c = 0; c < kCells; ++c) {
    TCol& col = part.FCols.Add();
    col.FieldName = "F" + std::to_string(c);
    col.FieldType = kFieldTypes[static_cast<size_t>(c)];
    col.Width = type == rtText ? kTextWidths[static_cast<size_t>(c)]
                               : kTextWidths[static_cast<size_t>(c)] * 120;
    col.Props.HAlign = c >= 2 && c <= 5 ? haRight : haLeft;
    col.Totals.resize(1);
    col.HeadProps.resize(1);
    col.TailProps.resize(1);
    columns[static_cast<size_t>(c)] = &col;
  }
  LayoutPages(run);
  RowTexts texts;
  const double start = bench::ProcessSeconds();
  for (long i = 0; i < rows; ++i) {
    texts.Fill(i);
    for (int c = 0; c < kCells; ++c)
      columns[static_cast<size_t>(c)]->Text = texts.Texts[static_cast<size_t>(c)];
    columns[2]->Value = static_cast<double>((i * 37) % 100000) + (i % 100) / 100.0;
    columns[3]->Value = static_cast<std::int32_t>(i);
    columns[4]->Value = 45000.0 + static_cast<double>(i % 365);
    columns[5]->Value = static_cast<double>(i % 1000) + ((i * 7) % 1000) / 1000.0;
    part.FRowVisible = true;
    WriteBodyRow(run);
  }
  CloseAllPageTables(run);
  FlushPages(run, false);
  PagesFigures figures;
  const double saved = bench::ProcessSeconds();
  figures.WriteSeconds = saved - start;
  WriteLinesToFile(run, fileName, PageLines(run, 0));
  figures.SaveSeconds = bench::ProcessSeconds() - saved;
  run->FStopped = true;
  delete run;
  return figures;
}

enum class Leg { Writer, Pages, Peer };

std::string LegFileName(const char* leg) {
  return TempFolder() + "qel-report-road-" + leg + "-" + std::to_string(getpid()) + ".out";
}

// One run of a leg in a child; for the pages its save time is reported in
// saveSeconds (the measured seconds are those of writing and saving).
bench::ChildFigures RunChild(TRepType type, long rows, Leg leg, double* saveSeconds = nullptr) {
  double save = 0;
  int channel[2];
  if (saveSeconds && pipe(channel) != 0) return {};
  const bench::ChildFigures figures = bench::MeasureInChild([&]() -> double {
    const std::string fileName = LegFileName(leg == Leg::Peer ? "peer" : "writer");
    double seconds = 0;
    if (leg == Leg::Pages) {
      const PagesFigures pages = RunPages(type, rows, fileName);
      if (saveSeconds) {
        close(channel[0]);
        if (write(channel[1], &pages.SaveSeconds, sizeof(double)) != sizeof(double)) _exit(8);
        close(channel[1]);
      }
      seconds = pages.WriteSeconds + pages.SaveSeconds;
    } else {
      std::FILE* file = std::fopen(fileName.c_str(), "wb");
      if (!file) _exit(2);
      seconds = leg == Leg::Peer ? RunPeer(type, rows, file) : RunWriter(type, rows, file);
      std::fclose(file);
    }
    std::remove(fileName.c_str());
    return seconds;
  });
  if (saveSeconds) {
    close(channel[1]);
    if (read(channel[0], &save, sizeof save) != sizeof save) save = -1;
    close(channel[0]);
    *saveSeconds = save;
  }
  return figures;
}

struct LegFigures {
  double Seconds = -1;  // median
  double PeerSeconds = -1;
  double SaveSeconds = 0;
  long GrowthKB = 0;
};

// Five rounds of the leg and its peer taking turns, and one small run for
// the memory growth.
LegFigures MeasureLeg(TRepType type, long rows, Leg leg) {
  constexpr int kRounds = 5;
  std::vector<double> seconds, peerSeconds, saveSeconds;
  long peakKB = 0;
  for (int round = 0; round < kRounds; ++round) {
    double save = 0;
    const bench::ChildFigures w = RunChild(type, rows, leg, leg == Leg::Pages ? &save : nullptr);
    const bench::ChildFigures p = RunChild(type, rows, Leg::Peer);
    if (w.Seconds < 0 || p.Seconds < 0) return {};
    seconds.push_back(w.Seconds);
    peerSeconds.push_back(p.Seconds);
    saveSeconds.push_back(save);
    peakKB = std::max(peakKB, w.PeakKB);
  }
  const bench::ChildFigures small = RunChild(type, std::min(rows, 100000L), leg);
  LegFigures figures;
  if (small.Seconds < 0) return figures;
  figures.Seconds = bench::Median(seconds);
  figures.PeerSeconds = bench::Median(peerSeconds);
  figures.SaveSeconds = bench::Median(saveSeconds);
  figures.GrowthKB = peakKB - small.PeakKB;
  return figures;
}

// The types measured: all, or the one named by its index.
std::vector<TRepType> TypesToMeasure(int only) {
  if (only >= 0 && only < static_cast<int>(kTypes.size())) return {kTypes[static_cast<size_t>(only)]};
  return {kTypes.begin(), kTypes.end()};
}

bool ReportRowWriters(long rows, int only) {
  std::printf("row writers, %ld rows x %d cells (process CPU time, median of 5)\n", rows, kCells);
  std::printf("%-11s %12s %12s %8s %12s\n", "type", "rows/s", "peer rows/s", "ratio",
              "memory +KB");
  bool allMet = true;
  for (TRepType type : TypesToMeasure(only)) {
    const LegFigures figures = MeasureLeg(type, rows, Leg::Writer);
    if (figures.Seconds < 0) {
      std::printf("%-11s failed\n", TypeName(type));
      allMet = false;
      continue;
    }
    const double ratio = figures.Seconds / std::max(figures.PeerSeconds, 1e-9);
    const bool met = ratio <= 1.5 && figures.GrowthKB <= 8 * 1024;
    allMet = allMet && met;
    std::printf("%-11s %12.0f %12.0f %8.2f %12ld %s\n", TypeName(type),
                rows / std::max(figures.Seconds, 1e-9), rows / std::max(figures.PeerSeconds, 1e-9),
                ratio, figures.GrowthKB, met ? "" : "(goal missed)");
  }
  std::printf("goals (ratio <= 1.5, memory growth <= 8 MB): %s\n\n", allMet ? "met" : "missed");
  return allMet;
}

bool ReportPages(long rows, int only) {
  std::printf("body rows on the pages and the save, %ld rows x %d cells "
              "(process CPU time, median of 5)\n", rows, kCells);
  std::printf("%-11s %12s %10s %12s %8s %12s\n", "type", "rows/s", "save s", "peer rows/s",
              "ratio", "memory +KB");
  bool allMet = true;
  for (TRepType type : TypesToMeasure(only)) {
    const LegFigures figures = MeasureLeg(type, rows, Leg::Pages);
    if (figures.Seconds < 0) {
      std::printf("%-11s failed\n", TypeName(type));
      allMet = false;
      continue;
    }
    const double ratio = figures.Seconds / std::max(figures.PeerSeconds, 1e-9);
    const bool met = figures.GrowthKB <= 8 * 1024;
    allMet = allMet && met;
    std::printf("%-11s %12.0f %10.3f %12.0f %8.2f %12ld %s\n", TypeName(type),
                rows / std::max(figures.Seconds, 1e-9), figures.SaveSeconds,
                rows / std::max(figures.PeerSeconds, 1e-9), ratio, figures.GrowthKB,
                met ? "" : "(goal missed)");
  }
  std::printf("goal (memory growth <= 8 MB): %s\n", allMet ? "met" : "missed");
  return allMet;
}

}  // namespace

int main(int argc, char** argv) {
  // The report context of the pages leg brings up the application's
  // windowing without a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
  // "report_road rows type-index writer|pages|peer [file]" runs one leg
  // here, for a profiler or to compare what the sides write.
  if (argc > 3 && std::isdigit(static_cast<unsigned char>(argv[2][0]))) {
    const TRepType type = kTypes[static_cast<size_t>(std::atoi(argv[2])) % kTypes.size()];
    const std::string leg = argv[3];
    const std::string fileName = argc > 4 ? argv[4] : "/dev/null";
    if (leg == "pages") {
      const PagesFigures figures = RunPages(type, rows, fileName);
      std::printf("write %.3f s, save %.3f s\n", figures.WriteSeconds, figures.SaveSeconds);
      return 0;
    }
    std::FILE* file = std::fopen(fileName.c_str(), "wb");
    if (!file) return 2;
    const double seconds = leg == "peer" ? RunPeer(type, rows, file) : RunWriter(type, rows, file);
    std::fclose(file);
    std::printf("%.3f s\n", seconds);
    return 0;
  }
  const std::string leg = argc > 2 ? argv[2] : "";
  const int type = argc > 3 ? std::atoi(argv[3]) : -1;
  if (leg.empty() || leg == "all" || leg == "rows") ReportRowWriters(rows, type);
  if (leg.empty() || leg == "all" || leg == "pages") ReportPages(rows, type);
  return 0;
}
