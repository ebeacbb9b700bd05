// The report road, leg by leg, for each report type (text in windows-1251,
// HTML, Excel-HTML, RTF, flat ODS):
// - rows: the row writers alone. One body-row template of seven cells (two
//   texts, a money amount, an integer, a date, a float, a note) writes N
//   rows, each row's markup appended to a file as it is made.
// - document: the writer alone as the output pass drives it: a part of the
//   seven columns laid out on its horizontal page, every record a body row
//   put into the page's lines (the body spooled past its bound), then the
//   whole document (head with the style sheet, end) saved and closed.
// - road: a key script through the build chain over the table the data road
//   reads (bench/report_table.h): the query, two grouping levels with heads
//   and tails, Sum totals on three columns, build, file closed. Needs
//   QEL_TEST_PG.
// The peer of the first two legs writes the same cell texts with fprintf
// and the type's fixed markup per cell (UTF-8 texts for flat ODS); its RTF
// rows end with their row's definition, without which RTF has no table.
//
// What is measured is processor time, each run a child process of its own
// (its peak resident size from wait4), and the medians of the rounds count;
// the spread is that of the per-round ratios. The machine may be shared, so
// both sides of a comparison meet it alike: every run holds to the processor
// the benchmark started on (the processors of a virtual machine differ in
// speed), the row writer and its peer run in one child taking turns every
// 5,000 rows, the document writer and its peer in children taking turns,
// the one that starts swapping each round.
// Both sides write through a stdio buffer of the same size to the same kind
// of sink: the null device for the making of the rows, the goal's figure,
// and a file on a memory file system beside it, so the file system's swings
// never decide a ratio. The documents go to the memory file system.
// - the road's peer (bench/report_peer.h): the same statement read by
//   libpq with binary results in single-row mode, and the same document
//   written by a plain program, byte for byte: the texts converted to
//   windows-1251, numbers and dates formatted as the program formats them,
//   the same groups, heads and sums. It runs in the same kind of child on
//   the same processor, and the two documents of every round are compared;
//   where they differ the bench says where and fails. The road runs over two
//   tables: one of short names, one whose region and city are names of 40
//   Cyrillic letters.
// Goals per type: the row writer and the document writer within 1.5 times
// the peer, their peak memory of 1,000,000 rows at most 8 MB above that of
// 100,000 rows; the road the same document as its peer's, within 1.3 times
// the peer on the wall clock from the key script's start to the closed file
// and in processor time, over both tables, at least 300,000 rows/s at
// 1,000,000 rows over short names, its peak memory less than 2 MB above
// that of 100,000 rows. Exits 1 when a goal is missed.
//   report_road [rows] [all|rows|document|road] [type-index] [short|long|both]
//   report_road rows type-index writer|document|peer|road|roadpeer [file] [short]
//     (one run here; the road's table stays for the next)
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "bench/child_measure.h"
#include "bench/report_peer.h"
#include "bench/report_table.h"
#include "core/qelcls.h"
#include "core/qelunits.h"
#include "data/qelzeos.h"
#include "platform/rtl/codepages.h"
#include "platform/ui/forms.h"
#include "report/engine/qelLirn_Files.h"
#include "report/engine/qelLirn_Main.h"
#include "report/model/qelLirn_Run.h"
#include "report/output/qelLirn_HPages.h"
#include "report/output/qelLirn_PrintRows.h"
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
constexpr size_t kSinkBuffer = 1 << 16;
constexpr const char* kSchema = "qel_bench_report_road";

// The names of the road's table: the road runs over the table of short
// names and over that of long ones, each in a schema of its own; the runs
// in children inherit the choice.
bench::ReportNames roadNames = bench::ReportNames::Long;

std::string RoadSchema() {
  return roadNames == bench::ReportNames::Long ? std::string(kSchema) + "_long" : kSchema;
}

// The width of the region and city columns: a long name whole.
int RoadNameWidth() { return roadNames == bench::ReportNames::Long ? 40 : 10; }

const char* TypeName(TRepType type) {
  switch (type) {
    case rtText: return "text";
    case rtHTML: return "HTML";
    case rtHExcel: return "Excel-HTML";
    case rtRTF: return "RTF";
    default: return "flat ODS";
  }
}

// The format word of the type in a key script.
const char* TypeKeyWord(TRepType type) {
  switch (type) {
    case rtText: return "Text";
    case rtHTML: return "HTML";
    case rtHExcel: return "HExcel";
    case rtRTF: return "RTF";
    default: return "FlatODS";
  }
}

const char* TypeExtension(TRepType type) {
  switch (type) {
    case rtText: return ".txt";
    case rtRTF: return ".rtf";
    case rtFlatODS: return ".fods";
    case rtHExcel: return ".xls";
    default: return ".htm";
  }
}

// A folder on a memory file system when there is one, for the files the
// legs write.
std::string ScratchFolder() {
  struct stat info{};
  if (stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) && access("/dev/shm", W_OK) == 0)
    return "/dev/shm/";
  return TempFolder();
}

std::string ScratchFile(const char* what, TRepType type) {
  return ScratchFolder() + "qel-report-road-" + what + "-" + std::to_string(getpid()) +
         TypeExtension(type);
}

enum class Sink { Null, File };

// Both sides write through a stdio buffer of the same size (the C library
// takes the size only with a buffer of the caller's); the buffers live as
// long as the run.
std::FILE* OpenSink(const std::string& fileName) {
  static std::deque<std::vector<char>> buffers;
  std::FILE* file = std::fopen(fileName.c_str(), "wb");
  if (file) {
    std::vector<char>& buffer = buffers.emplace_back(kSinkBuffer);
    std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
  }
  return file;
}

// The cell texts of row i, written into the strings the cells point at;
// utf8 gives the second text in UTF-8, as the peer of flat ODS writes it.
struct RowTexts {
  std::array<std::string, kCells> Texts;
  std::array<char, 64> Buffer{};
  const char* City = "Город %ld";

  explicit RowTexts(bool utf8 = false) {
    if (utf8) City = reinterpret_cast<const char*>(u8"Город %ld");
  }

  void Fill(long i) {
    Set(0, "Customer %ld", i % 9973);
    Set(1, City, i % 97);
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

// The typed values of row i in the columns the cells come from.
template <class Column>
void FillValues(const std::array<Column*, kCells>& columns, long i) {
  columns[2]->Value = static_cast<double>((i * 37) % 100000) + static_cast<double>(i % 100) / 100.0;
  columns[3]->Value = static_cast<std::int32_t>(i);
  columns[4]->Value = 45000.0 + static_cast<double>(i % 365);
  columns[5]->Value = static_cast<double>(i % 1000) + static_cast<double>((i * 7) % 1000) / 1000.0;
}

// ---- The row writers alone ---------------------------------------------------------

// One body-row template of the type over seven cells, writing rows as the
// output pass writes them: each row's markup appended to the file.
class RowWriterRun {
public:
  explicit RowWriterRun(TRepType type)
      // The columns are made before the row that lays its cells over them.
      : styles_(type), sizes_(nullptr),
        row_((AddCols(type), type), &styles_, &cols_, "", "", true, &colors_, &sizes_) {
    sizes_.AddFontName("Arial");
    for (int c = 0; c < kCells; ++c) {
      const auto i = static_cast<size_t>(c);
      columns_[i].FieldType = kFieldTypes[i];
      columnRefs_[i] = &columns_[i];
      props_[i].FontName = "Arial";
      props_[i].FontSize = 20;
      props_[i].HAlign = c >= 2 && c <= 5 ? haRight : haLeft;
      TVirCellDef def;
      def.FirstCol = def.LastCol = c;
      def.Props = &props_[i];
      def.Text = &texts_.Texts[i];
      def.SourceCol = &columns_[i];
      def.LeftSep = "|";
      def.LeftSepWidth = 1;
      def.HeightType = chtToEnd;
      row_.AddCell(def);
    }
    row_.FinishLayout();
    out_.reserve(1024);
  }

  // Rows from..to-1; answers the processor time they took.
  double Write(long from, long to, std::FILE* file) {
    const double start = bench::ProcessSeconds();
    for (long i = from; i < to; ++i) {
      texts_.Fill(i);
      FillValues(columnRefs_, i);
      row_.Write(out_);
      out_ += '\n';
      std::fwrite(out_.data(), 1, out_.size(), file);
    }
    return bench::ProcessSeconds() - start;
  }

private:
  void AddCols(TRepType type) {
    for (std::int32_t width : kTextWidths)
      cols_.AddCol(type == rtText ? width + 1 : width * 120, true, 0);
  }

  TMaskSubCols cols_;
  TRepStyles styles_;
  TRepColors colors_;
  TTextSizes sizes_;
  TVirRow row_;
  RowTexts texts_;
  std::array<TCol, kCells> columns_;
  std::array<TCol*, kCells> columnRefs_{};
  std::array<TCellProp, kCells> props_;
  std::string out_;
};

double RunWriter(TRepType type, long rows, std::FILE* file) {
  RowWriterRun writer(type);
  const double seconds = writer.Write(0, rows, file);
  const double start = bench::ProcessSeconds();
  std::fflush(file);
  return seconds + bench::ProcessSeconds() - start;
}

// The end of an RTF table row as every writer of one must give it: the
// row's definition with each cell's borders and right edge (in twips, the
// columns' widths in letters at 89 twips a letter, as the report lays
// them out), then the row's end. Both sides write it, so both documents
// carry real table rows.
std::string PeerRtfRowEnd(const std::array<int, kCells>& letters) {
  std::string end = "{\\trowd ";
  int right = 0;
  for (int width : letters) {
    right += width * 89;
    end += "\\clvertalt\\clbrdrl\\brdrs\\brdrw10 \\clbrdrt\\brdrs\\brdrw10 \\clbrdrr\\brdrs\\brdrw10 "
           "\\clbrdrb\\brdrs\\brdrw10 \\cellx" + std::to_string(right) + " ";
  }
  return end + "\\row}\n";
}

// The peer's rows from..to-1; answers the processor time they took.
double RunPeerRows(TRepType type, RowTexts& texts, long from, long to, std::FILE* file) {
  static const std::string rtfRowEnd = PeerRtfRowEnd(kTextWidths);
  const double start = bench::ProcessSeconds();
  for (long i = from; i < to; ++i) {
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
        std::fputs(rtfRowEnd.c_str(), file);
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
  return bench::ProcessSeconds() - start;
}

double RunPeer(TRepType type, long rows, std::FILE* file) {
  RowTexts texts(type == rtFlatODS);
  const double seconds = RunPeerRows(type, texts, 0, rows, file);
  const double start = bench::ProcessSeconds();
  std::fflush(file);
  return seconds + bench::ProcessSeconds() - start;
}

// The writer and the peer in one process, taking turns every few thousand
// rows (the one that starts swapping each turn), so that both meet the same
// state of a shared machine; each side into a sink of its own.
struct SideSeconds {
  double Writer = 0;
  double Peer = 0;
};

SideSeconds RunInterleaved(TRepType type, long rows, std::FILE* writerFile, std::FILE* peerFile) {
  constexpr long kTurn = 5000;
  RowWriterRun writer(type);
  RowTexts peerTexts(type == rtFlatODS);
  SideSeconds seconds;
  for (long from = 0, turn = 0; from < rows; from += kTurn, ++turn) {
    const long to = std::min(rows, from + kTurn);
    if (turn % 2 == 0) {
      seconds.Writer += writer.Write(from, to, writerFile);
      seconds.Peer += RunPeerRows(type, peerTexts, from, to, peerFile);
    } else {
      seconds.Peer += RunPeerRows(type, peerTexts, from, to, peerFile);
      seconds.Writer += writer.Write(from, to, writerFile);
    }
  }
  double start = bench::ProcessSeconds();
  std::fflush(writerFile);
  seconds.Writer += bench::ProcessSeconds() - start;
  start = bench::ProcessSeconds();
  std::fflush(peerFile);
  seconds.Peer += bench::ProcessSeconds() - start;
  return seconds;
}

// ---- The document writer alone ------------------------------------------------------

// A run of the type with one part of the seven columns, laid out on its
// horizontal page; every record goes through the body-row writer into the
// page's lines, and the document is finished as the end of a build
// finishes it: head and style sheet, end, saved under fileName.
double RunDocument(TRepType type, long rows, const std::string& fileName) {
  Application->Initialize();
  if (!UnitsInitialized()) InitializeUnits();
  TRF* run = Create<TRF>(nullptr);
  run->FMesToScreen = false;
  if (!run->FCurPart) run->SetCurPart(run->FParts->GetItem(0));
  run->ResetRunState();
  run->SetRepType(type);
  ResetMarkupForType(run);  // the table attributes of the type, as its key sets them
  TReportPart& part = *run->FCurPart;
  part.FLastPart = true;
  run->FRepFile = fileName;
  std::array<TCol*, kCells> columns{};
  for (int c = 0; c < kCells; ++c) {
    TCol& col = part.FCols.Add();
    col.FieldName = "F" + std::to_string(c);
    col.FieldType = kFieldTypes[static_cast<size_t>(c)];
    col.Width = type == rtText ? kTextWidths[static_cast<size_t>(c)]
                               : kTextWidths[static_cast<size_t>(c)] * 120;
    col.Props.HAlign = c >= 2 && c <= 5 ? haRight : haLeft;
    col.Props.FontName = "Arial";
    col.Props.FontSize = 20;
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
    FillValues(columns, i);
    part.FRowVisible = true;
    WriteBodyRow(run);
  }
  CloseAllPageTables(run);
  FlushPages(run, true);
  const double seconds = bench::ProcessSeconds() - start;
  run->FStopped = true;
  delete run;
  return seconds;
}

// The peer of a whole document: the rows as the row leg's peer writes them
// into a file opened and closed here.
double RunDocumentPeer(TRepType type, long rows, const std::string& fileName) {
  const double start = bench::ProcessSeconds();
  std::FILE* file = OpenSink(fileName);
  if (!file) _exit(2);
  RunPeer(type, rows, file);
  std::fclose(file);
  return bench::ProcessSeconds() - start;
}

// ---- The road -------------------------------------------------------------------------

TZConnection* roadConnection = nullptr;

// Statements of the report over the benchmark's connection.
class TRoadDataSets : public TComponent, public IrDataSets {
  QEL_CLASS(TRoadDataSets, TComponent)

public:
  TRoadDataSets() : TComponent(nullptr) {}
  TDataSet* CreateDataSet(TDataSetKind, TComponent* owner) override {
    auto* query = Create<TInterfacedZQuery>(owner);
    query->SetConnection(roadConnection);
    return query;
  }
  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TComponent::QueryInterface(iid, out);
  }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }
};

QEL_RTTI(TRoadDataSets) { c.Implements<IrDataSets>(); }

// The road shows no progress window: the window and what it loads (the
// windowing library's code for it, a font, its own memory: some 3.5 MB in
// all) come once a build has lasted its delay of ten seconds, so they would
// count in the larger runs of a loaded machine only, and not in the rows.
std::string RoadStatement(long rows) {
  return "select region, city, day, amount, qty, price, note from " +
         bench::ReportTableOf(RoadSchema(), rows) + " order by id";
}

// The widths of the road's columns as its key script gives them.
bench::peer::Widths RoadWidths() { return {RoadNameWidth(), RoadNameWidth(), 10, 12, 6, 16, 8}; }

std::string RoadKeys(TRepType type, long rows, const std::string& fileName) {
  std::string keys = std::string("-Progress -1 -RepFormat ") + TypeKeyWord(type) + " -File \"" +
                     fileName + "\" -RepQ \"" + RoadStatement(rows) + "\"";
  const bench::peer::Widths widths = RoadWidths();
  for (size_t i = 0; i < widths.size(); ++i)
    keys += " -Width " + std::string(bench::peer::kCaptions[i]) + " " + std::to_string(widths[i]);
  return keys + " -GroupBy region Head Tail -GroupBy city Head Tail -Total amount,qty,price Sum -RepBuild";
}

struct RoadFigures {
  double Seconds = -1;  // processor time of this process
  double WallSeconds = -1;
};

// The key script run as a job, timed from its start to the closed file.
RoadFigures RunRoad(TRepType type, long rows, const std::string& conninfo,
                    const std::string& fileName) {
  Application->Initialize();
  if (!UnitsInitialized()) InitializeUnits();
  auto connection = bench::ConnectLibrary(conninfo);
  roadConnection = connection.get();
  TRoadDataSets factory;
  RootEnv->SetDataSets(&factory);
  std::string messages;
  const auto wallStart = std::chrono::steady_clock::now();
  const double start = bench::ProcessSeconds();
  const bool done = RunLirnJob(
      RoadKeys(type, rows, fileName), [&messages](const std::string& text) { messages += text + "\n"; },
      nullptr);
  RoadFigures figures;
  figures.Seconds = bench::ProcessSeconds() - start;
  figures.WallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  struct stat written{};
  if (!done || stat(fileName.c_str(), &written) != 0 || written.st_size == 0) {
    std::fprintf(stderr, "the road of %s failed:\n%s", TypeName(type), messages.c_str());
    _exit(5);
  }
  RootEnv->DataSets = nullptr;
  roadConnection = nullptr;
  return figures;
}

// The road's peer (bench/report_peer.h) over the same statement, its
// connection made before the clock starts, as the road's is.
bench::peer::Type PeerType(TRepType type) {
  switch (type) {
    case rtText: return bench::peer::Type::Text;
    case rtHTML: return bench::peer::Type::Html;
    case rtHExcel: return bench::peer::Type::Excel;
    case rtRTF: return bench::peer::Type::Rtf;
    default: return bench::peer::Type::Ods;
  }
}

RoadFigures RunRoadPeer(TRepType type, long rows, const std::string& conninfo,
                        const std::string& fileName) {
  PGconn* conn = bench::peer::Connect(conninfo);
  const auto wallStart = std::chrono::steady_clock::now();
  const double start = bench::ProcessSeconds();
  std::FILE* file = OpenSink(fileName);
  if (!file) _exit(2);
  bench::peer::WriteReport(PeerType(type), conn, RoadStatement(rows), RoadWidths(), file);
  std::fclose(file);
  RoadFigures figures;
  figures.Seconds = bench::ProcessSeconds() - start;
  figures.WallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  PQfinish(conn);
  return figures;
}

// ---- Runs in children -------------------------------------------------------------------

enum class Leg { Writer, Peer, Interleaved, Document, DocumentPeer, Road, RoadPeer };

struct RunSetup {
  TRepType Type = rtText;
  long Rows = 0;
  Sink Where = Sink::Null;
  std::string ConnInfo;
  std::string File;  // where the leg's document stays; empty: a scratch file, removed after
};

struct RunFigures {
  double Seconds = -1;  // -1 when the run failed
  double Second = -1;   // the road's wall time, or the peer's time beside the writer
  long PeakKB = 0;
};

// One run of a leg in a child of its own; the second figure comes back
// through a pipe of its own.
RunFigures RunChild(const RunSetup& setup, Leg leg) {
  int wall[2];
  if (pipe(wall) != 0) return {};
  const bench::ChildFigures figures = bench::MeasureInChild([&]() -> double {
    close(wall[0]);
    const bool peer = leg == Leg::Peer || leg == Leg::DocumentPeer || leg == Leg::RoadPeer;
    const bool rowsOnly = leg == Leg::Writer || leg == Leg::Peer || leg == Leg::Interleaved;
    const std::string fileName = !setup.File.empty() ? setup.File
                                 : setup.Where == Sink::Null && rowsOnly
                                     ? std::string("/dev/null")
                                     : ScratchFile(peer ? "peer" : "writer", setup.Type);
    double seconds = 0, second = 0;
    switch (leg) {
      case Leg::Writer:
      case Leg::Peer: {
        std::FILE* file = OpenSink(fileName);
        if (!file) _exit(2);
        seconds = peer ? RunPeer(setup.Type, setup.Rows, file) : RunWriter(setup.Type, setup.Rows, file);
        std::fclose(file);
        break;
      }
      case Leg::Interleaved: {
        const bool null = setup.Where == Sink::Null;
        const std::string peerName = null ? fileName : ScratchFile("peer", setup.Type);
        std::FILE* writerFile = OpenSink(fileName);
        std::FILE* peerFile = OpenSink(peerName);
        if (!writerFile || !peerFile) _exit(2);
        const SideSeconds sides = RunInterleaved(setup.Type, setup.Rows, writerFile, peerFile);
        std::fclose(writerFile);
        std::fclose(peerFile);
        if (!null) std::remove(peerName.c_str());
        seconds = sides.Writer;
        second = sides.Peer;
        break;
      }
      case Leg::Document: seconds = RunDocument(setup.Type, setup.Rows, fileName); break;
      case Leg::DocumentPeer: seconds = RunDocumentPeer(setup.Type, setup.Rows, fileName); break;
      case Leg::Road:
      case Leg::RoadPeer: {
        const RoadFigures road = leg == Leg::Road
                                     ? RunRoad(setup.Type, setup.Rows, setup.ConnInfo, fileName)
                                     : RunRoadPeer(setup.Type, setup.Rows, setup.ConnInfo, fileName);
        seconds = road.Seconds;
        second = road.WallSeconds;
        break;
      }
    }
    if (fileName != "/dev/null" && setup.File.empty()) std::remove(fileName.c_str());
    if (write(wall[1], &second, sizeof second) != sizeof second) _exit(8);
    close(wall[1]);
    return seconds;
  });
  close(wall[1]);
  RunFigures run;
  double second = -1;
  if (read(wall[0], &second, sizeof second) != sizeof second) second = -1;
  close(wall[0]);
  run.Seconds = figures.Seconds;
  run.Second = second;
  run.PeakKB = figures.PeakKB;
  return run;
}

struct Spread {
  double Median = -1;
  double Low = -1;
  double High = -1;
};

Spread SpreadOf(const std::vector<double>& values) {
  if (values.empty()) return {};
  return {bench::Median(values), *std::min_element(values.begin(), values.end()),
          *std::max_element(values.begin(), values.end())};
}

struct PairFigures {
  Spread Seconds, PeerSeconds, Ratio;
  long GrowthKB = 0;
  bool Failed = true;
};

// Rounds of a leg and its peer taking turns; with growth, one more run of
// 100,000 rows for the memory the larger size adds.
PairFigures MeasurePair(const RunSetup& setup, Leg leg, Leg peerLeg, int rounds, bool growth) {
  std::vector<double> seconds, peerSeconds, ratios;
  long peakKB = 0;
  for (int round = 0; round < rounds; ++round) {
    RunFigures w, p;
    if (round % 2 == 0) {
      w = RunChild(setup, leg);
      p = RunChild(setup, peerLeg);
    } else {
      p = RunChild(setup, peerLeg);
      w = RunChild(setup, leg);
    }
    if (w.Seconds < 0 || p.Seconds < 0) return {};
    seconds.push_back(w.Seconds);
    peerSeconds.push_back(p.Seconds);
    ratios.push_back(w.Seconds / std::max(p.Seconds, 1e-9));
    peakKB = std::max(peakKB, w.PeakKB);
  }
  PairFigures figures;
  if (growth) {
    RunSetup small = setup;
    small.Rows = std::min(setup.Rows, 100000L);
    const RunFigures s = RunChild(small, leg);
    if (s.Seconds < 0) return figures;
    figures.GrowthKB = peakKB - s.PeakKB;
  }
  figures.Seconds = SpreadOf(seconds);
  figures.PeerSeconds = SpreadOf(peerSeconds);
  figures.Ratio = SpreadOf(ratios);
  figures.Failed = false;
  return figures;
}

// Rounds of the interleaved run, each in a child of its own; with growth,
// the writer alone at both sizes for the memory the larger one adds.
PairFigures MeasureInterleaved(const RunSetup& setup, int rounds, bool growth) {
  std::vector<double> seconds, peerSeconds, ratios;
  for (int round = 0; round < rounds; ++round) {
    const RunFigures run = RunChild(setup, Leg::Interleaved);
    if (run.Seconds < 0 || run.Second <= 0) return {};
    seconds.push_back(run.Seconds);
    peerSeconds.push_back(run.Second);
    ratios.push_back(run.Seconds / run.Second);
  }
  PairFigures figures;
  if (growth) {
    RunSetup small = setup;
    small.Rows = std::min(setup.Rows, 100000L);
    const RunFigures large = RunChild(setup, Leg::Writer);
    const RunFigures s = RunChild(small, Leg::Writer);
    if (large.Seconds < 0 || s.Seconds < 0) return figures;
    figures.GrowthKB = large.PeakKB - s.PeakKB;
  }
  figures.Seconds = SpreadOf(seconds);
  figures.PeerSeconds = SpreadOf(peerSeconds);
  figures.Ratio = SpreadOf(ratios);
  figures.Failed = false;
  return figures;
}

// The types measured: all, or the one named by its index.
std::vector<TRepType> TypesToMeasure(int only) {
  if (only >= 0 && only < static_cast<int>(kTypes.size())) return {kTypes[static_cast<size_t>(only)]};
  return {kTypes.begin(), kTypes.end()};
}

double PerSecond(long rows, double seconds) { return static_cast<double>(rows) / std::max(seconds, 1e-9); }

constexpr int kRounds = 5;

bool ReportRowWriters(long rows, int only) {
  std::printf("row writers, %ld rows x %d cells (process CPU time, median of %d runs, each with "
              "the writer and the peer taking turns every 5,000 rows)\n", rows, kCells, kRounds);
  std::printf("  to the null device through a %zu KB buffer (the making of the rows); beside it "
              "the same into a file on %s\n", kSinkBuffer / 1024, ScratchFolder().c_str());
  std::printf("%-11s %11s %11s %6s %13s %11s %6s %10s\n", "type", "rows/s", "peer rows/s", "ratio",
              "ratio spread", "file rows/s", "ratio", "memory +KB");
  bool allMet = true;
  for (TRepType type : TypesToMeasure(only)) {
    RunSetup setup{type, rows, Sink::Null, {}, {}};
    const PairFigures making = MeasureInterleaved(setup, kRounds, true);
    setup.Where = Sink::File;
    const PairFigures file = MeasureInterleaved(setup, 3, false);
    if (making.Failed || file.Failed) {
      std::printf("%-11s failed\n", TypeName(type));
      allMet = false;
      continue;
    }
    const bool met = making.Ratio.Median <= 1.5 && making.GrowthKB <= 8 * 1024;
    allMet = allMet && met;
    std::printf("%-11s %11.0f %11.0f %6.2f %6.2f..%-5.2f %11.0f %6.2f %10ld %s\n", TypeName(type),
                PerSecond(rows, making.Seconds.Median), PerSecond(rows, making.PeerSeconds.Median),
                making.Ratio.Median, making.Ratio.Low, making.Ratio.High,
                PerSecond(rows, file.Seconds.Median), file.Ratio.Median, making.GrowthKB,
                met ? "" : "(goal missed)");
  }
  std::printf("goals (ratio <= 1.5, memory growth <= 8 MB): %s\n\n", allMet ? "met" : "missed");
  return allMet;
}

bool ReportDocuments(long rows, int only) {
  std::printf("document writer alone: body rows on the page, head, style sheet, end, saved into "
              "%s, %ld rows x %d cells (process CPU time, median of %d)\n",
              ScratchFolder().c_str(), rows, kCells, kRounds);
  std::printf("%-11s %11s %11s %6s %13s %10s\n", "type", "rows/s", "peer rows/s", "ratio",
              "ratio spread", "memory +KB");
  bool allMet = true;
  for (TRepType type : TypesToMeasure(only)) {
    const RunSetup setup{type, rows, Sink::File, {}, {}};
    const PairFigures figures = MeasurePair(setup, Leg::Document, Leg::DocumentPeer, kRounds, true);
    if (figures.Failed) {
      std::printf("%-11s failed\n", TypeName(type));
      allMet = false;
      continue;
    }
    const bool met = figures.Ratio.Median <= 1.5 && figures.GrowthKB <= 8 * 1024;
    allMet = allMet && met;
    std::printf("%-11s %11.0f %11.0f %6.2f %6.2f..%-5.2f %10ld %s\n", TypeName(type),
                PerSecond(rows, figures.Seconds.Median), PerSecond(rows, figures.PeerSeconds.Median),
                figures.Ratio.Median, figures.Ratio.Low, figures.Ratio.High, figures.GrowthKB,
                met ? "" : "(goal missed)");
  }
  std::printf("goals (ratio <= 1.5, memory growth <= 8 MB): %s\n\n", allMet ? "met" : "missed");
  return allMet;
}

// The tables of the sizes, made anew in the benchmark's schema.
bool MakeRoadTables(const std::string& conninfo, const std::vector<long>& sizes,
                    bool keepExisting = false) {
  PGconn* conn = PQconnectdb(conninfo.c_str());
  const bool connected = PQstatus(conn) == CONNECTION_OK;
  if (!connected) {
    std::fprintf(stderr, "%s", PQerrorMessage(conn));
  } else {
    bench::ExecOrExit(conn, "set client_min_messages to warning");
    bench::ExecOrExit(conn, "set client_encoding to 'WIN1251'");
    for (long size : sizes)
      bench::MakeReportTable(conn, RoadSchema(), size, keepExisting, roadNames);
  }
  PQfinish(conn);
  return connected;
}

void DropRoadTables(const std::string& conninfo) {
  PGconn* conn = PQconnectdb(conninfo.c_str());
  if (PQstatus(conn) == CONNECTION_OK) {
    bench::ExecOrExit(conn, "set client_min_messages to warning");
    bench::ExecOrExit(conn, "drop schema if exists " + RoadSchema() + " cascade");
  }
  PQfinish(conn);
}

// The bytes of the file around offset at, control characters and bytes
// past ASCII shown by their codes, [>] before the byte at.
std::string Excerpt(const std::string& fileName, long at) {
  std::string text;
  std::FILE* file = std::fopen(fileName.c_str(), "rb");
  if (!file) return text;
  const long from = std::max(at - 60, 0L);
  std::fseek(file, from, SEEK_SET);
  for (long i = from; i < at + 60; ++i) {
    const int c = std::fgetc(file);
    if (c == EOF) break;
    if (i == at) text += "[>]";
    char code[8];
    std::snprintf(code, sizeof code, "\\x%02X", c);
    text += c >= 32 && c < 127 ? std::string(1, static_cast<char>(c)) : std::string(code);
  }
  std::fclose(file);
  return text;
}

// The offset of the first byte in which the files differ (one ending
// before the other differs there); -1 when they are the same.
long FirstDifference(const std::string& a, const std::string& b) {
  std::FILE* fa = std::fopen(a.c_str(), "rb");
  std::FILE* fb = std::fopen(b.c_str(), "rb");
  long at = fa && fb ? 0 : -2;
  std::vector<char> ba(1 << 20), bb(1 << 20);
  while (at >= 0) {
    const size_t na = std::fread(ba.data(), 1, ba.size(), fa);
    const size_t nb = std::fread(bb.data(), 1, bb.size(), fb);
    const size_t common = std::min(na, nb);
    const size_t same = static_cast<size_t>(
        std::mismatch(ba.begin(), ba.begin() + static_cast<long>(common), bb.begin()).first - ba.begin());
    if (same < common || na != nb) {
      at += static_cast<long>(same);
      break;
    }
    if (na == 0) at = -1;
    else at += static_cast<long>(na);
  }
  if (fa) std::fclose(fa);
  if (fb) std::fclose(fb);
  return at == -2 ? 0 : at;
}

// Whether the road wrote what its peer wrote, byte for byte; else says
// where they part.
bool SameDocuments(TRepType type, const std::string& road, const std::string& peer) {
  const long at = FirstDifference(road, peer);
  if (at < 0) return true;
  std::printf("%-11s the documents differ from byte %ld on\n  road: %s\n  peer: %s\n", TypeName(type),
              at, Excerpt(road, at).c_str(), Excerpt(peer, at).c_str());
  return false;
}

// The road at 100,000 rows and at the size asked, and its peer at the size
// asked, taking turns (the one that starts swapping each round), over the
// table of the names chosen; in every round the two documents of the size
// asked are compared. The goals are judged on the wall clock, which the
// user waits for, and on the processor time. The rate of rows is a goal of
// the table of short names: over long names the server alone sends fewer
// rows a second.
bool ReportRoad(long rows, int only, const std::string& conninfo) {
  const bool rateGoal = roadNames == bench::ReportNames::Short;
  constexpr int kRoadRounds = 3;
  constexpr double kRatioGoal = 1.3;
  const std::vector<long> sizes = {std::min(rows, 100000L), rows};
  if (!MakeRoadTables(conninfo, sizes)) return false;
  std::printf("the road: key script, query, two grouping levels with heads and tails, Sum totals "
              "on three columns, build, file closed in %s (median of %d; wall time from the key "
              "script's start to the closed file, CPU time of the process beside it); the peer "
              "reads the same rows with libpq (binary, single-row mode) and writes the same "
              "document, byte for byte; region and city names of %s\n",
              ScratchFolder().c_str(), kRoadRounds, rateGoal ? "10 letters" : "40 Cyrillic letters");
  std::printf("%-11s %9s %11s %11s %11s %11s %6s %6s %8s %10s\n", "type", "rows", "wall rows/s",
              "cpu rows/s", "peer wall/s", "peer cpu/s", "wall x", "cpu x", "peak MB", "memory +KB");
  bool allMet = true;
  for (TRepType type : TypesToMeasure(only)) {
    std::vector<std::vector<double>> seconds(sizes.size()), wall(sizes.size());
    std::vector<double> peerSeconds, peerWall, wallRatios, cpuRatios;
    std::vector<long> peaks(sizes.size(), 0);
    bool failed = false, same = true;
    for (int round = 0; round < kRoadRounds && !failed && same; ++round) {
      RunSetup large{type, rows, Sink::File, conninfo, ScratchFile("road", type)};
      RunSetup largePeer = large;
      largePeer.File = ScratchFile("roadpeer", type);
      RunFigures road, peer;
      if (round % 2 == 0) {
        road = RunChild(large, Leg::Road);
        peer = RunChild(largePeer, Leg::RoadPeer);
      } else {
        peer = RunChild(largePeer, Leg::RoadPeer);
        road = RunChild(large, Leg::Road);
      }
      failed = road.Seconds < 0 || peer.Seconds < 0;
      same = failed || SameDocuments(type, large.File, largePeer.File);
      std::remove(large.File.c_str());
      std::remove(largePeer.File.c_str());
      const RunFigures small = RunChild({type, sizes.front(), Sink::File, conninfo, {}}, Leg::Road);
      failed = failed || small.Seconds < 0;
      seconds.front().push_back(small.Seconds);
      wall.front().push_back(small.Second);
      peaks.front() = std::max(peaks.front(), small.PeakKB);
      seconds.back().push_back(road.Seconds);
      wall.back().push_back(road.Second);
      peaks.back() = std::max(peaks.back(), road.PeakKB);
      peerSeconds.push_back(peer.Seconds);
      peerWall.push_back(peer.Second);
      wallRatios.push_back(road.Second / std::max(peer.Second, 1e-9));
      cpuRatios.push_back(road.Seconds / std::max(peer.Seconds, 1e-9));
    }
    if (failed || !same) {
      if (failed) std::printf("%-11s failed\n", TypeName(type));
      allMet = false;
      continue;
    }
    const long growthKB = peaks.back() - peaks.front();
    const double wallRate = PerSecond(rows, bench::Median(wall.back()));
    const double wallRatio = bench::Median(wallRatios), cpuRatio = bench::Median(cpuRatios);
    const bool met = (!rateGoal || wallRate >= 300000) && wallRatio <= kRatioGoal &&
                     cpuRatio <= kRatioGoal && growthKB < 2 * 1024;
    allMet = allMet && met;
    std::printf("%-11s %9ld %11.0f %11.0f %11s %11s %6s %6s %8.1f\n", TypeName(type), sizes.front(),
                PerSecond(sizes.front(), bench::Median(wall.front())),
                PerSecond(sizes.front(), bench::Median(seconds.front())), "", "", "", "",
                static_cast<double>(peaks.front()) / 1024);
    std::printf("%-11s %9ld %11.0f %11.0f %11.0f %11.0f %6.2f %6.2f %8.1f %10ld %s\n", TypeName(type),
                rows, wallRate, PerSecond(rows, bench::Median(seconds.back())),
                PerSecond(rows, bench::Median(peerWall)), PerSecond(rows, bench::Median(peerSeconds)),
                wallRatio, cpuRatio, static_cast<double>(peaks.back()) / 1024, growthKB,
                met ? "" : "(goal missed)");
    std::printf("%-11s %9s ratio spread: wall %.2f..%.2f, cpu %.2f..%.2f\n", "", "",
                *std::min_element(wallRatios.begin(), wallRatios.end()),
                *std::max_element(wallRatios.begin(), wallRatios.end()),
                *std::min_element(cpuRatios.begin(), cpuRatios.end()),
                *std::max_element(cpuRatios.begin(), cpuRatios.end()));
  }
  if (rateGoal) std::printf("goals (wall >= 300,000 rows/s at %ld rows, ", rows);
  else std::printf("goals (");
  std::printf("documents the same, wall and cpu <= %.1f x the peer's, memory growth < 2 MB): %s\n\n",
              kRatioGoal, allMet ? "met" : "missed");
  DropRoadTables(conninfo);
  return allMet;
}

// One run of a leg here, for a profiler or to compare what the sides write.
int RunHere(long rows, TRepType type, const std::string& leg, const std::string& fileName) {
  if (leg == "document" || leg == "road" || leg == "roadpeer") {
    const std::string file = fileName == "/dev/null" ? ScratchFile("writer", type) : fileName;
    if (leg == "document") {
      std::printf("%.3f s\n", RunDocument(type, rows, file));
    } else {
      const char* conninfo = std::getenv("QEL_TEST_PG");
      if (!conninfo) return 2;
      // The table stays for the next run here; a whole run drops it.
      MakeRoadTables(conninfo, {rows}, true);
      const RoadFigures road = leg == "road" ? RunRoad(type, rows, conninfo, file)
                                             : RunRoadPeer(type, rows, conninfo, file);
      std::printf("%.3f s (wall %.3f s)\n", road.Seconds, road.WallSeconds);
    }
    if (file != fileName) std::remove(file.c_str());
    return 0;
  }
  std::FILE* file = OpenSink(fileName);
  if (!file) return 2;
  const double seconds = leg == "peer" ? RunPeer(type, rows, file) : RunWriter(type, rows, file);
  std::fclose(file);
  std::printf("%.3f s\n", seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The report context brings up the application's windowing without a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
  if (argc > 3 && std::isdigit(static_cast<unsigned char>(argv[2][0]))) {
    const TRepType type = kTypes[static_cast<size_t>(std::atoi(argv[2])) % kTypes.size()];
    if (argc > 5 && std::string(argv[5]) == "short") roadNames = bench::ReportNames::Short;
    return RunHere(rows, type, argv[3], argc > 4 ? argv[4] : "/dev/null");
  }
  const std::string leg = argc > 2 ? argv[2] : "all";
  const int type = argc > 3 ? std::atoi(argv[3]) : -1;
  bench::HoldToThisProcessor();
  bool met = true;
  if (leg == "all" || leg == "rows") met = ReportRowWriters(rows, type) && met;
  if (leg == "all" || leg == "document") met = ReportDocuments(rows, type) && met;
  if (leg == "all" || leg == "road") {
    const char* conninfo = std::getenv("QEL_TEST_PG");
    if (conninfo) {
      const std::string names = argc > 4 ? argv[4] : "both";
      for (const auto& [word, choice] : {std::pair{"short", bench::ReportNames::Short},
                                         std::pair{"long", bench::ReportNames::Long}}) {
        if (names != "both" && names != word) continue;
        roadNames = choice;
        met = ReportRoad(rows, type, conninfo) && met;
      }
    } else {
      std::printf("the road: set QEL_TEST_PG to the test server's connection string\n");
      met = false;
    }
  }
  return met ? 0 : 1;
}
