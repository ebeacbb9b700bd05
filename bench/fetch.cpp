// Reading a million rows from PostgreSQL: the rows of a table of seven
// columns (an integer, a date, a short text, a 40-character Cyrillic text,
// money as numeric(12,2), an integer, a boolean), every field of every row
// read through its field, beside the same rows read by bare libpq loops in
// single-row mode that touch every value: one that takes the values in the
// binary format from a server that sends UTF-8 and converts the texts to
// windows-1251 itself, as the reader does (the peer of the goals), and one
// whose server converts the texts and formats every number. Two workloads:
// - forward only: a TZReadOnlyQuery with ForwardOnly, as reports read
//   (the statement's rows streamed, one batch held). Goals: the wall clock
//   and the client's processor time each within 1.2 times libpq's, and the
//   first row in the hands of the reader within 50 ms of the start of Open
//   (the connection made before, as libpq's first row counts from its
//   query).
// - whole: the same query read into memory as a grid reads it (no goal;
//   printed with its memory).
// The query's connection is set up as the program sets up its own (a bound
// on waiting for an answer, so that its watched wait for the server runs).
// Beside each side's own processor time the bench prints the server's (its
// backend's, when the server runs on this machine): where the wall clock
// is well above both, the two sides waited for each other. Each side's
// waits (the times it went to sleep until the other gave or asked) tell
// which one did: a server that waits more than a few times ran out of
// work while the client was held up.
// Each round runs the two libpq peers, then the two query readings, in turn; the figures
// are the medians of the rounds. The client holds to the processor it
// started on (the server runs where it likes), so both sides meet the same
// processor; the machine may be shared, which the wall clock feels most.
// Prints each figure with its peer and the ratio, and exits 1 when a goal
// is missed.
//
//   bench/fetch [rows] [libpq connection string] [rounds]
//
// The connection string defaults to QEL_TEST_PG. The table is made once
// (and made again when its row count differs).
#include <libpq-fe.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "child_measure.h"

#include "platform/classes/stringlist.h"
#include "platform/rtl/codepages.h"
#include "platform/zdb/zconnection.h"
#include "platform/zdb/zdataset.h"

using namespace qel;

namespace {

using Clock = std::chrono::steady_clock;

const char* const kTable = "qel_bench_fetch";

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Seconds of processor time this process has used (the server's is not
// counted): what each reader itself costs, beside the elapsed time that the
// server's pace may dominate.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Starts a new peak: what the last round freed goes back to the system, and
// the kernel's high-water mark of resident memory is set back to what is
// resident now.
void ResetPeak() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

long PeakKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

[[noreturn]] void Fail(const std::string& what, PGconn* conn) {
  std::fprintf(stderr, "%s: %s\n", what.c_str(), conn ? PQerrorMessage(conn) : "");
  std::exit(1);
}

// Seconds of processor time a server process has used so far, read from
// the system's table of processes; negative when the server runs elsewhere.
double BackendCpuSeconds(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (pid <= 0 || !std::getline(stat, line)) return -1;
  // The fields after the command's name, which ends at the last ')'; the
  // user and system times are the 12th and 13th of them.
  const std::size_t nameEnd = line.rfind(')');
  if (nameEnd == std::string::npos) return -1;
  std::istringstream fields(line.substr(nameEnd + 1));
  std::string field;
  double ticks = 0;
  for (int n = 1; n <= 13 && fields >> field; ++n)
    if (n >= 12) ticks += std::strtod(field.c_str(), nullptr);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// How often a process has gone to sleep of its own accord (each time it
// waited for the other side) in its whole life, from the system's table of
// processes; -1 when the process is not on this machine.
long VoluntarySwitches(int pid) {
  std::ifstream status(pid > 0 ? "/proc/" + std::to_string(pid) + "/status" : std::string());
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::strtol(line.c_str() + 24, nullptr, 10);
  return -1;
}

// ... and this process's own, the client's.
long OwnSleeps() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_nvcsw;
}

PGconn* Connect(const std::string& conninfo) {
  PGconn* conn = PQconnectdb(conninfo.c_str());
  if (PQstatus(conn) != CONNECTION_OK) Fail("connect", conn);
  PQsetClientEncoding(conn, "WIN1251");
  return conn;
}

void Run(PGconn* conn, const std::string& sql) {
  PGresult* result = PQexec(conn, sql.c_str());
  const ExecStatusType status = PQresultStatus(result);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(sql, conn);
  PQclear(result);
}

long long Count(PGconn* conn) {
  PGresult* result = PQexec(conn, (std::string("select count(*) from ") + kTable).c_str());
  const long long count = PQresultStatus(result) == PGRES_TUPLES_OK ? std::atoll(PQgetvalue(result, 0, 0)) : -1;
  PQclear(result);
  return count;
}

void MakeTable(PGconn* conn, int rows) {
  if (Count(conn) == rows) return;
  std::printf("making %d rows...\n", rows);
  Run(conn, std::string("drop table if exists ") + kTable);
  Run(conn, std::string("create table ") + kTable +
                " (id int, day date, code varchar(20), name varchar(40), amount numeric(12,2), "
                "qty int, flag boolean)");
  // 40 Cyrillic letters from a different place of the alphabet per row.
  const std::string letters =
      "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя"
      "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя";
  Run(conn, std::string("insert into ") + kTable +
                " select n, date '2000-01-01' + n % 9000, 'Code-' || n % 100000, "
                "substr('" + letters + "', n % 64 + 1, 40), (n % 1000000) / 100.0, n % 97, n % 2 = 0 "
                "from generate_series(1, " + std::to_string(rows) + ") n");
  Run(conn, std::string("vacuum analyze ") + kTable);
}

struct Result {
  long long rows = 0;
  double seconds = 0;
  double cpuSeconds = 0;
  double serverCpuSeconds = -1;  // the backend's whole life; negative when unknown
  long clientSleeps = 0;          // times the client waited
  long serverSleeps = -1;         // times the backend waited, its whole life; negative when unknown
  double firstRowSeconds = 0;  // from the start to the first row in hand
  long peakKilobytes = 0;
  unsigned long long check = 0;  // keeps the reads from being optimised away
};

// Both libpq peers time the same road: connect, send the whole table's
// query, take its rows one at a time in single-row mode, each handed to
// onRow. The binary format is asked through the extended protocol, the text
// format as a plain query.
template <class Connect, class OnRow>
Result ReadSingleRows(Connect connect, bool binary, OnRow onRow) {
  Result result;
  ResetPeak();
  const auto start = Clock::now();
  const double cpu = CpuSeconds();
  const long sleeps = OwnSleeps();
  PGconn* conn = connect();
  const auto sent = Clock::now();
  const std::string sql = std::string("select * from ") + kTable;
  const int sentOk = binary ? PQsendQueryParams(conn, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1)
                            : PQsendQuery(conn, sql.c_str());
  if (!sentOk) Fail("send", conn);
  PQsetSingleRowMode(conn);
  while (PGresult* row = PQgetResult(conn)) {
    if (PQresultStatus(row) == PGRES_SINGLE_TUPLE) {
      if (result.rows == 0) result.firstRowSeconds = Seconds(sent);
      onRow(row, result);
      ++result.rows;
    } else if (PQresultStatus(row) != PGRES_TUPLES_OK) {
      Fail("read", conn);
    }
    PQclear(row);
  }
  const int backend = PQbackendPID(conn);
  result.serverSleeps = VoluntarySwitches(backend);
  PQfinish(conn);
  result.seconds = Seconds(start);
  result.cpuSeconds = CpuSeconds() - cpu;
  result.clientSleeps = OwnSleeps() - sleeps;
  result.serverCpuSeconds = BackendCpuSeconds(backend);
  result.peakKilobytes = PeakKilobytes();
  return result;
}

Result ReadWithLibpq(const std::string& conninfo) {
  return ReadSingleRows([&] { return Connect(conninfo); }, false, [](PGresult* row, Result& result) {
    for (int column = 0; column < 7; ++column) {
      if (PQgetisnull(row, 0, column)) continue;
      const char* value = PQgetvalue(row, 0, column);
      result.check += static_cast<unsigned>(PQgetlength(row, 0, column)) + static_cast<unsigned char>(value[0]);
    }
  });
}

// Big-endian integers of the binary format.
std::uint32_t Word32(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return __builtin_bswap32(v);
}
std::uint16_t Word16(const char* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return __builtin_bswap16(v);
}

// A numeric in the binary format (digit count, weight, sign, scale, then
// base-10000 digits) as a double.
double NumericValue(const char* p) {
  const int digits = Word16(p);
  const int weight = static_cast<std::int16_t>(Word16(p + 2));
  const int sign = Word16(p + 4);
  double value = 0;
  for (int i = 0; i < digits; ++i) value = value * 10000 + Word16(p + 8 + 2 * i);
  value *= std::pow(10000.0, weight - digits + 1);
  return sign == 0x4000 ? -value : value;
}

// The peer doing the reader's own work: the rows in the binary format from
// a server that sends UTF-8, in single-row mode, every value decoded (the
// numbers from their bytes, the texts converted to windows-1251 here, as
// the reader converts them).
Result ReadWithLibpqBinary(const std::string& conninfo) {
  const auto connect = [&] {
    PGconn* conn = PQconnectdb(conninfo.c_str());
    if (PQstatus(conn) != CONNECTION_OK) Fail("connect", conn);
    PQsetClientEncoding(conn, "UTF8");
    return conn;
  };
  std::string text;
  double sum = 0;
  Result result = ReadSingleRows(connect, true, [&](PGresult* row, Result& read) {
    const auto isNull = [&](int column) { return PQgetisnull(row, 0, column) != 0; };
    const auto value = [&](int column) { return PQgetvalue(row, 0, column); };
    if (!isNull(0)) sum += static_cast<std::int32_t>(Word32(value(0)));
    if (!isNull(1)) sum += static_cast<std::int32_t>(Word32(value(1)));
    for (int column : {2, 3}) {
      if (isNull(column)) continue;
      text.clear();
      AppendUtf8AsCp1251(text, std::string_view(value(column), PQgetlength(row, 0, column)));
      read.check += column == 2 ? text.size() : static_cast<unsigned char>(text[0]);
    }
    if (!isNull(4)) sum += NumericValue(value(4));
    if (!isNull(5)) sum += static_cast<std::int32_t>(Word32(value(5)));
    if (!isNull(6)) read.check += value(6)[0] ? 1 : 0;
  });
  result.check += static_cast<unsigned long long>(sum) & 0xFF;
  return result;
}

Result ReadWithQuery(const std::string& conninfo, bool forwardOnly, std::size_t& memoryUsed) {
  Result result;
  ResetPeak();
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), nullptr);
  std::map<std::string, std::string> settings;
  for (PQconninfoOption* option = options; option && option->keyword; ++option)
    if (option->val) settings[option->keyword] = option->val;
  PQconninfoFree(options);

  const auto start = Clock::now();
  const double cpu = CpuSeconds();
  const long sleeps = OwnSleeps();
  TZConnection connection(nullptr);
  connection.SetProtocol("postgresql-8");
  connection.SetHostName(settings["host"]);
  connection.SetPort(settings["port"].empty() ? 0 : std::stoi(settings["port"]));
  connection.SetDatabase(settings["dbname"]);
  connection.SetUser(settings["user"]);
  connection.SetPassword(settings["password"]);
  // As the program's connections are: no answer is waited for unbounded.
  connection.Properties()->Add("answer_timeout=30");
  TZReadOnlyQuery query(nullptr);
  query.SetConnection(&connection);
  query.SQL()->SetText(std::string("select * from ") + kTable);
  query.SetForwardOnly(forwardOnly);
  connection.Connect();
  const auto opening = Clock::now();
  query.Open();
  result.firstRowSeconds = Seconds(opening);
  TField* id = query.FieldByName("ID");
  TField* day = query.FieldByName("DAY");
  TField* code = query.FieldByName("CODE");
  TField* name = query.FieldByName("NAME");
  TField* amount = query.FieldByName("AMOUNT");
  TField* qty = query.FieldByName("QTY");
  TField* flag = query.FieldByName("FLAG");
  double sum = 0;
  for (; !query.Eof(); query.Next()) {
    sum += id->AsInteger() + day->AsDateTime() + amount->AsCurrency().ToDouble() + qty->AsInteger();
    result.check += code->AsString().size() + static_cast<unsigned char>(name->AsString()[0]) +
                    (flag->AsBoolean() ? 1 : 0);
    ++result.rows;
  }
  result.seconds = Seconds(start);
  result.cpuSeconds = CpuSeconds() - cpu;
  result.clientSleeps = OwnSleeps() - sleeps;
  result.peakKilobytes = PeakKilobytes();
  result.check += static_cast<unsigned long long>(sum) & 0xFF;
  memoryUsed = query.MemoryUsed();
  query.Close();
  // Outside the time measured: whose backend served the reading.
  TZReadOnlyQuery backend(nullptr);
  backend.SetConnection(&connection);
  backend.SQL()->SetText("select pg_backend_pid() as pid");
  backend.Open();
  const int pid = backend.FieldByName("PID")->AsInteger();
  result.serverCpuSeconds = BackendCpuSeconds(pid);
  result.serverSleeps = VoluntarySwitches(pid);
  return result;
}

struct Medians {
  double seconds, cpuSeconds, serverCpuSeconds, firstRowSeconds, peakMB, clientSleeps, serverSleeps;
};

Medians MediansOf(const std::vector<Result>& runs) {
  std::vector<double> wall, cpu, server, first, peak, clientSleeps, serverSleeps;
  for (const Result& run : runs) {
    wall.push_back(run.seconds);
    cpu.push_back(run.cpuSeconds);
    server.push_back(run.serverCpuSeconds);
    first.push_back(run.firstRowSeconds);
    peak.push_back(run.peakKilobytes / 1024.0);
    clientSleeps.push_back(static_cast<double>(run.clientSleeps));
    serverSleeps.push_back(static_cast<double>(run.serverSleeps));
  }
  return {bench::Median(wall), bench::Median(cpu), bench::Median(server), bench::Median(first),
          bench::Median(peak), bench::Median(clientSleeps), bench::Median(serverSleeps)};
}

void PrintLine(const char* name, long long rows, const Medians& m) {
  char server[32] = "   n/a  ";
  if (m.serverCpuSeconds >= 0) std::snprintf(server, sizeof server, "%6.3f s", m.serverCpuSeconds);
  char serverWaits[32] = "n/a";
  if (m.serverSleeps >= 0) std::snprintf(serverWaits, sizeof serverWaits, "%.0f", m.serverSleeps);
  std::printf(
      "%-26s %9.0f rows/s  wall %6.3f s  client cpu %6.3f s  server cpu %s  first row %7.1f ms  peak %6.1f MB"
      "  waits client %.0f server %s\n",
      name, rows / m.seconds, m.seconds, m.cpuSeconds, server, m.firstRowSeconds * 1000, m.peakMB,
      m.clientSleeps, serverWaits);
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const char* fromEnvironment = std::getenv("QEL_TEST_PG");
  const std::string conninfo = argc > 2 ? argv[2] : fromEnvironment ? fromEnvironment : "";
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  if (conninfo.empty()) {
    std::fprintf(stderr, "usage: fetch [rows] [libpq connection string] [rounds] (or set QEL_TEST_PG)\n");
    return 2;
  }
  bench::HoldToThisProcessor();
  {
    PGconn* conn = Connect(conninfo);
    MakeTable(conn, rows);
    PQfinish(conn);
  }
  ReadWithLibpq(conninfo);  // warms the server's cache
  std::vector<Result> bare, binary, forward, whole;
  std::size_t memoryUsed = 0, forwardMemory = 0;
  for (int round = 0; round < rounds; ++round) {
    bare.push_back(ReadWithLibpq(conninfo));
    binary.push_back(ReadWithLibpqBinary(conninfo));
    forward.push_back(ReadWithQuery(conninfo, true, forwardMemory));
    whole.push_back(ReadWithQuery(conninfo, false, memoryUsed));
  }
  for (const auto* runs : {&bare, &binary, &forward, &whole})
    for (const Result& run : *runs)
      if (run.rows != rows) {
        std::fprintf(stderr, "read %lld rows of %d\n", run.rows, rows);
        return 1;
      }
  const Medians libpq = MediansOf(bare), equal = MediansOf(binary), fwd = MediansOf(forward),
                all = MediansOf(whole);
  std::printf("%d rows x 7 columns, medians of %d interleaved rounds, client on one processor\n", rows,
              rounds);
  PrintLine("libpq, text from server", rows, libpq);
  PrintLine("libpq, binary + convert", rows, equal);
  PrintLine("query, forward only", rows, fwd);
  PrintLine("query, whole", rows, all);
  std::printf("  (whole: rows held %.1f MB, %.1f bytes/row; forward only holds %.1f MB)\n",
              memoryUsed / 1048576.0, static_cast<double>(memoryUsed) / rows, forwardMemory / 1048576.0);
  // The goals hold against the peer that does the reader's own work: the
  // binary values of a UTF-8 server, the texts converted in the client. The
  // other peer, whose server converts the texts and formats the numbers,
  // is printed beside it.
  const double wallRatio = fwd.seconds / equal.seconds;
  const double cpuRatio = fwd.cpuSeconds / equal.cpuSeconds;
  const bool wallMet = wallRatio <= 1.2, cpuMet = cpuRatio <= 1.2, firstMet = fwd.firstRowSeconds <= 0.050;
  std::printf("forward only / libpq binary: wall %.2f (goal <= 1.2)%s  client cpu %.2f (goal <= 1.2)%s\n",
              wallRatio, wallMet ? "" : " MISSED", cpuRatio, cpuMet ? "" : " MISSED");
  std::printf("forward only / libpq text:   wall %.2f  client cpu %.2f\n", fwd.seconds / libpq.seconds,
              fwd.cpuSeconds / libpq.cpuSeconds);
  std::printf("forward only first row: %.1f ms beside libpq's %.1f ms (goal <= 50 ms)%s\n",
              fwd.firstRowSeconds * 1000, equal.firstRowSeconds * 1000, firstMet ? "" : " MISSED");
  std::printf("whole / libpq binary: wall %.2f  client cpu %.2f\n", all.seconds / equal.seconds,
              all.cpuSeconds / equal.cpuSeconds);
  unsigned long long checks[4] = {bare.back().check % 1000, binary.back().check % 1000,
                                  forward.back().check % 1000, whole.back().check % 1000};
  std::printf("[check %llu %llu %llu %llu]\n", checks[0], checks[1], checks[2], checks[3]);
  const bool met = wallMet && cpuMet && firstMet;
  std::printf("goals: %s\n", met ? "met" : "missed");
  return met ? 0 : 1;
}
