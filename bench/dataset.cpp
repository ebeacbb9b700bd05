// The in-memory data set with a million rows: appending records of seven
// fields (an integer, a date, a short text, a 40-character Cyrillic text,
// money, an integer, a boolean) through Append/Post, then scanning them
// reading every field; time per record, and the memory per record beside
// the raw size of the values. For comparison, the same rows kept as a
// vector of Variants each.
//
//   bench/dataset [rows]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/db/memdataset.h"
#include "platform/rtl/variant.h"

using namespace qel;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// 40 windows-1251 letters, varied per row so nothing is shared.
std::string CyrillicText(int row) {
  std::string text(40, '\0');
  for (int i = 0; i < 40; ++i) text[i] = static_cast<char>(0xC0 + (row + i) % 64);
  return text;
}

std::string ShortText(int row) { return "Code-" + std::to_string(row % 100000); }

struct Totals {
  long long ints = 0;
  double dates = 0, money = 0;
  std::size_t chars = 0;
  int flags = 0;
};

void Report(const char* what, int rows, double appendSeconds, double scanSeconds,
            double bytesPerRow, double rawPerRow) {
  std::printf("%-28s append %7.3f s (%6.0f ns/row)   scan %7.3f s (%6.0f ns/row)   "
              "%6.1f bytes/row (values %4.1f)\n",
              what, appendSeconds, appendSeconds * 1e9 / rows, scanSeconds,
              scanSeconds * 1e9 / rows, bytesPerRow, rawPerRow);
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
  double raw = 0;
  for (int row = 0; row < rows; ++row)
    raw += 4 + 8 + ShortText(row).size() + 40 + 8 + 4 + 1;
  const double rawPerRow = raw / rows;

  // ---- The data set
  TMemDataSet table(nullptr);
  table.FieldDefs()->Add("ID", ftInteger);
  table.FieldDefs()->Add("DAY", ftDate);
  table.FieldDefs()->Add("CODE", ftString, 20);
  table.FieldDefs()->Add("NAME", ftString, 40);
  table.FieldDefs()->Add("AMOUNT", ftCurrency);
  table.FieldDefs()->Add("QTY", ftInteger);
  table.FieldDefs()->Add("DONE", ftBoolean);
  table.CreateDataSet();
  TField* id = table.FieldByName("ID");
  TField* day = table.FieldByName("DAY");
  TField* code = table.FieldByName("CODE");
  TField* name = table.FieldByName("NAME");
  TField* amount = table.FieldByName("AMOUNT");
  TField* qty = table.FieldByName("QTY");
  TField* done = table.FieldByName("DONE");

  const long peakBefore = PeakKilobytes();
  Clock::time_point start = Clock::now();
  for (int row = 0; row < rows; ++row) {
    table.Append();
    id->SetAsInteger(row);
    day->SetAsDateTime(45000 + row % 3650);
    code->SetAsString(ShortText(row));
    name->SetAsString(CyrillicText(row));
    amount->SetAsFloat(row * 0.25);
    qty->SetAsInteger(row % 1000);
    done->SetAsBoolean(row % 2 == 0);
    table.Post();
  }
  const double appendSeconds = Seconds(start);

  start = Clock::now();
  Totals totals;
  for (table.First(); !table.Eof(); table.Next()) {
    totals.ints += id->AsInteger() + qty->AsInteger();
    totals.dates += day->AsDateTime();
    totals.chars += code->AsString().size() + name->AsString().size();
    totals.money += amount->AsFloat();
    totals.flags += done->AsBoolean();
  }
  const double scanSeconds = Seconds(start);
  const double storeBytes = static_cast<double>(table.MemoryUsed()) / rows;
  Report("TMemDataSet", rows, appendSeconds, scanSeconds, storeBytes, rawPerRow);
  std::printf("%-28s peak resident grew by %.1f bytes/row\n", "",
              (PeakKilobytes() - peakBefore) * 1024.0 / rows);
  table.Close();
  table.EmptyDataSet();

  // ---- A vector of Variants per row, for comparison
  start = Clock::now();
  std::vector<std::vector<Variant>> plain;
  plain.reserve(static_cast<std::size_t>(rows));
  for (int row = 0; row < rows; ++row) {
    plain.push_back({Variant(row), Variant::FromDate(45000 + row % 3650), Variant(ShortText(row)),
                     Variant(CyrillicText(row)), Variant(row * 0.25), Variant(row % 1000),
                     Variant(row % 2 == 0)});
  }
  const double plainAppend = Seconds(start);
  start = Clock::now();
  Totals plainTotals;
  for (const std::vector<Variant>& values : plain) {
    plainTotals.ints += values[0].AsInteger() + values[5].AsInteger();
    plainTotals.dates += values[1].AsDate();
    plainTotals.chars += values[2].AsString().size() + values[3].AsString().size();
    plainTotals.money += values[4].AsDouble();
    plainTotals.flags += values[6].AsBoolean();
  }
  const double plainScan = Seconds(start);
  // Each row: the vector (3 pointers), 7 Variants, and two text blocks with
  // their allocation headers.
  double plainBytes = 0;
  for (const std::vector<Variant>& values : plain)
    plainBytes += sizeof(values) + values.capacity() * sizeof(Variant) + 16 +
                  2 * (sizeof(int) + sizeof(std::string) + 16) + values[2].RawString().size() +
                  values[3].RawString().size();
  Report("vector<Variant> per row", rows, plainAppend, plainScan, plainBytes / rows, rawPerRow);

  if (totals.ints != plainTotals.ints || totals.chars != plainTotals.chars ||
      totals.flags != plainTotals.flags) {
    std::printf("the two scans disagree\n");
    return 1;
  }
  return 0;
}
