// The report road, leg one: the row writers alone. For each report type
// (text, HTML, Excel-HTML, RTF, flat ODS) one body-row template of seven
// cells (two texts, a money amount, an integer, a date, a float, a note)
// writes N rows, each row's markup appended to a file as it is made. The
// peer writes the same cell texts with fprintf and the type's fixed markup
// per cell. Each run is a child process, so that its processor time and
// peak memory come from wait4; the machine may be shared, so the writer and
// the peer alternate and the median of five runs of each counts.
// Goals per type: the writer within 1.5 times the peer's time; the peak
// memory of N rows at most 8 MB above that of 100,000 rows.
//   report_road [rows]   (rows: 1,000,000 unless given)
//   report_road rows type-index writer|peer [file]   (one leg, in this process)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>

#include "report/engine/qelLirn_Files.h"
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

void RunWriter(TRepType type, long rows, std::FILE* file) {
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
}

void RunPeer(TRepType type, long rows, std::FILE* file) {
  RowTexts texts;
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
}

struct ChildFigures {
  double Seconds = 0;
  long PeakKB = 0;
};

// Runs one leg in a child process writing to a file of its own.
ChildFigures RunChild(TRepType type, long rows, bool peer) {
  const std::string fileName =
      TempFolder() + "qel-report-road-" + std::to_string(getpid()) + ".out";
  const pid_t child = fork();
  if (child == 0) {
    std::FILE* file = std::fopen(fileName.c_str(), "wb");
    if (!file) _exit(2);
    if (peer)
      RunPeer(type, rows, file);
    else
      RunWriter(type, rows, file);
    std::fclose(file);
    _exit(0);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  std::remove(fileName.c_str());
  ChildFigures figures;
  figures.Seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  figures.PeakKB = usage.ru_maxrss;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) figures.Seconds = -1;
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
  // "report_road rows type-index writer|peer [file]" runs one leg here, for
  // a profiler or to compare what the two sides write.
  if (argc > 3) {
    const TRepType type = kTypes[static_cast<size_t>(std::atoi(argv[2])) % kTypes.size()];
    std::FILE* file = std::fopen(argc > 4 ? argv[4] : "/dev/null", "wb");
    if (!file) return 2;
    if (std::string(argv[3]) == "peer")
      RunPeer(type, rows, file);
    else
      RunWriter(type, rows, file);
    std::fclose(file);
    return 0;
  }
  const long smallRows = std::min(rows, 100000L);
  std::printf("row writers, %ld rows x %d cells\n", rows, kCells);
  std::printf("%-11s %12s %12s %8s %12s\n", "type", "rows/s", "peer rows/s", "ratio",
              "memory +KB");
  bool allMet = true;
  for (TRepType type : kTypes) {
    // The machine is shared: the writer and the peer alternate, and the
    // median of five runs of each counts; the memory is the largest peak of
    // the writer's runs.
    constexpr int kRounds = 5;
    std::array<double, kRounds> writerSeconds{}, peerSeconds{};
    ChildFigures writer, peer;
    for (int round = 0; round < kRounds; ++round) {
      const ChildFigures w = RunChild(type, rows, false);
      const ChildFigures p = RunChild(type, rows, true);
      if (w.Seconds < 0 || p.Seconds < 0) {
        writer.Seconds = -1;
        break;
      }
      writerSeconds[static_cast<size_t>(round)] = w.Seconds;
      peerSeconds[static_cast<size_t>(round)] = p.Seconds;
      writer.PeakKB = std::max(writer.PeakKB, w.PeakKB);
    }
    if (writer.Seconds >= 0) {
      std::sort(writerSeconds.begin(), writerSeconds.end());
      std::sort(peerSeconds.begin(), peerSeconds.end());
      writer.Seconds = writerSeconds[kRounds / 2];
      peer.Seconds = peerSeconds[kRounds / 2];
    }
    const ChildFigures small = RunChild(type, smallRows, false);
    if (writer.Seconds < 0 || peer.Seconds < 0) {
      std::printf("%-11s failed\n", TypeName(type));
      allMet = false;
      continue;
    }
    const double ratio = writer.Seconds / std::max(peer.Seconds, 1e-9);
    const long growth = writer.PeakKB - small.PeakKB;
    const bool met = ratio <= 1.5 && growth <= 8 * 1024;
    allMet = allMet && met;
    std::printf("%-11s %12.0f %12.0f %8.2f %12ld %s\n", TypeName(type),
                rows / std::max(writer.Seconds, 1e-9), rows / std::max(peer.Seconds, 1e-9), ratio,
                growth, met ? "" : "(goal missed)");
  }
  std::printf("goals (ratio <= 1.5, memory growth <= 8 MB): %s\n", allMet ? "met" : "missed");
  return 0;
}
