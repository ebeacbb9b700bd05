// Whole reports from key scripts: a run through the report entry of the
// jobs, with every unit's services as start-up installs them, over a hand
// table of twelve rows in three regions. The run context is a form, so the
// tests over it are _gui tests. A timer answers the pauses of the run
// window, as a user pressing a key would, so a failed run does not wait.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "core/qelunits.h"
#include "platform/rtl/files.h"
#include "platform/rtl/formatsettings.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "report/engine/qelLirn_Files.h"
#include "report/engine/qelLirn_Main.h"
#include "report/model/qelLirn_Run.h"

namespace qel::test {

struct TRoadRow {
  const char* region;
  const char* city;
  const char* amount;
  const char* qty;
};

// In group order, as a report source gives them.
inline const TRoadRow kRoadRows[] = {
    {"Север", "Архангельск", "10.5", "1"}, {"Север", "Мурманск", "20", "2"},
    {"Север", "Сыктывкар", "7.25", "3"},  {"Север", "Воркута", "3", "1"},
    {"Центр", "Москва", "100", "10"},      {"Центр", "Тверь", "12.5", "2"},
    {"Центр", "Тула", "8", "1"},           {"Центр", "Рязань", "4.75", "3"},
    {"Юг", "Сочи", "5.25", "3"},           {"Юг", "Краснодар", "30", "4"},
    {"Юг", "Ростов", "15.5", "2"},         {"Юг", "Астрахань", "6", "1"},
};

// The sums of Amount and Qty per region, and of the whole table.
struct TRoadTotal {
  const char* region;
  const char* amount;
  const char* qty;
};
inline const TRoadTotal kRoadTotals[] = {
    {"Север", "40.75", "7"}, {"Центр", "125.25", "16"}, {"Юг", "56.75", "10"}};
inline const TRoadTotal kRoadGrandTotal = {"", "222.75", "33"};

// The hand table's keys; rows limits them (for the report of zero rows), and
// past twelve the table starts again, each region's four rows a group of
// their own again.
inline std::string RoadSourceKeys(int rows = 12) {
  std::string keys = "-RepQ \"\" Fields \"Region, City, Amount f, Qty i\"";
  for (int i = 0; i < rows; ++i) {
    const TRoadRow& row = kRoadRows[i % std::size(kRoadRows)];
    keys += std::string(" Vals \"") + row.region + ", " + row.city + ", " + row.amount + ", " +
            row.qty + "\"";
  }
  return keys;
}

// A report of the format into the file: the hand table, one grouping level
// by region with head and tail (sheet, when given, names the BREAK of the
// level), Sum totals of the two numbers and the report's own head and tail.
inline std::string RoadKeys(const std::string& format, const std::string& file,
                            const std::string& levelBreak = "", int rows = 12) {
  return "-RepFormat " + format + " -File \"" + file + "\" " + RoadSourceKeys(rows) +
         " -Width Region 8 -Width City 12 -Width Amount 8 -Width Qty 4"
         " -GroupBy Region Head Tail " + levelBreak +
         " -Total Amount,Qty Sum -Head -Tail -RepBuild";
}

// A workbook over the first two regions (eight rows): each region a sheet
// named after it, a second level on the region cutting every two rows by a
// page break, the region cell merged over its rows, the rows of Qty 3
// hidden, the first row frozen and the first two printed on every page.
inline constexpr int kRoadWorkbookRows = 8;
inline const char* const kRoadWorkbookLevel =
    "Break AfterAll \"Sheet:[*Region]\" -GroupBy Region Max Rows 2 NewGroup Break AfterAll Page"
    " -RowSpan Region Span -Mark \"ColVal('Qty')\" CASE 3 Qty ROW Hide"
    " -Options FreezeRows 1 ThroughRows \"$1:$2\"";

// Presses a key whenever the run being built waits in its visible window.
struct TRoadKeyPresser : TComponent {
  TRoadKeyPresser() : TComponent(nullptr) {}
  void Fire(TObject*) {
    TRF* run = LirnRunContext;
    if (run && run->Visible() && !run->FKeyPressed) run->FKeyPressed = true;
  }
};

class LirnRoadTest : public ::testing::Test {
protected:
  void SetUp() override {
    Application->Initialize();
    if (!UnitsInitialized()) InitializeUnits();
    char pattern[] = "/tmp/qel_road_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    timer_ = Create<TTimer>(nullptr);
    timer_->SetInterval(20);
    timer_->OnTimer = EventOf<&TRoadKeyPresser::Fire>(&presser_);
    timer_->UpdateTimer();
  }
  void TearDown() override {
    delete timer_;
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  // Runs the key script as a job; its messages are kept.
  bool Run(const std::string& keys) {
    messages_.clear();
    return RunLirnJob(
        keys, [this](const std::string& text) { messages_.push_back(text); }, nullptr);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  static std::string Read(const std::string& name) {
    std::string text;
    if (FileExists(name)) LoadFileToStr(text, name);
    return text;
  }
  bool Said(const std::string& piece) const {
    for (const std::string& text : messages_)
      if (text.find(piece) != std::string::npos) return true;
    return false;
  }

  std::string dir_;
  std::vector<std::string> messages_;

private:
  TRoadKeyPresser presser_;
  TTimer* timer_ = nullptr;
};

// Dates written day first, as the program's users write them.
inline TFormatSettings DayFirstDates() {
  TFormatSettings settings = DefaultFormatSettings();
  settings.DateSeparator = '.';
  settings.ShortDateFormat = "dd.mm.yyyy";
  return settings;
}

// The rows of an HTML or Excel-HTML document, each as its cell texts
// joined by "|", markup left out; a hidden row starts with "~".
inline std::vector<std::string> HtmlRows(const std::string& html) {
  std::vector<std::string> rows;
  size_t at = 0;
  while ((at = html.find("<tr", at)) != std::string::npos) {
    const size_t tagEnd = html.find('>', at);
    const bool hidden = html.substr(at, tagEnd - at).find("display:none") != std::string::npos;
    size_t end = std::min(html.find('\n', tagEnd), html.find("<tr", tagEnd));
    if (end == std::string::npos) end = html.size();
    std::string row = hidden ? "~" : "";
    bool inTag = false, first = true;
    for (size_t i = tagEnd + 1; i < end; ++i) {
      const char c = html[i];
      if (c == '<') {
        inTag = true;
        if (html.compare(i, 3, "<td") == 0) {
          if (!first) row += '|';
          first = false;
        }
      } else if (c == '>') {
        inTag = false;
      } else if (!inTag && c != '\r') {
        row += c;
      }
    }
    rows.push_back(row);
    at = end;
  }
  return rows;
}

}  // namespace qel::test
