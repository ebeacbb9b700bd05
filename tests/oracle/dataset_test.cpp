// The data set against the library's: the same script of operations (the
// language is described at the top of dataset.pas) runs on the library's
// in-memory data set and on TMemDataSet, and after each operation the
// states, positions, record counts, field texts, the data set's events and
// a data link's notifications must agree.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oracle/oracle.h"
#include "platform/db/datasource.h"
#include "platform/db/memdataset.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"

namespace qel {
namespace {

std::string Join(std::string& log, const std::string& entry) {
  if (!log.empty()) log += ',';
  return log += entry;
}

// Writes each notification into a log it does not own. The pointer must be set before the link is
// attached, since the overrides write through it.
class TLogLink : public TDataLink {
public:
  std::string* log = nullptr;

  // Reads the rows the link has buffered by making each the active one in turn, which the field
  // then follows, and puts the old active record back so that looking does not alter the script's
  // state. A window on rows 2 to 4 gives "2 3 4".
  std::string Window() {
    std::string result;
    const int saved = ActiveRecord();
    for (int i = 0; i < RecordCount(); ++i) {
      SetActiveRecord(i);
      if (i > 0) result += ' ';
      result += DataSet()->FieldByName("ID")->AsString();
    }
    SetActiveRecord(saved);
    return result;
  }

protected:
  // The active record, counted from 0, then the rows in the window: "1/3" is the second of three.
  std::string Position() const {
    return std::to_string(ActiveRecord()) + "/" + std::to_string(RecordCount());
  }
  void ActiveChanged() override { Join(*log, Active() ? "active" : "inactive"); }
  void DataSetChanged() override { Join(*log, "changed " + Position()); }
  void DataSetScrolled(int distance) override {
    Join(*log, "scrolled " + std::to_string(distance) + " " + Position());
  }
  void EditingChanged() override { Join(*log, Editing() ? "editing" : "browsing"); }
  void RecordChanged(TField* field) override {
    Join(*log, field ? "record " + field->FieldName() : std::string("record"));
  }
  void LayoutChanged() override { Join(*log, "layout"); }
  void UpdateData() override { Join(*log, "update"); }
};

// Interprets the script one operation at a time, keeping the table, link and bookmarks between
// calls, so an answer depends on the lines before it. The first operation must be reset, because
// the others, and Describe, need the table it makes.
class Script {
public:
  // The logs are cleared first, so an answer holds only what its own operation caused. An
  // exception becomes the result text and the state is still described, which shows where a
  // refused operation left the data set.
  std::string Run(const std::string& op) {
    events_.clear();
    linkLog_.clear();
    std::string result;
    try {
      result = Do(op);
    } catch (const Exception& e) {
      result = "E:" + e.Message();
    }
    return Describe(result);
  }

private:
  // getline yields nothing after a final separator, so that empty last word is added by hand: "a;"
  // split at ";" gives "a" and "". An empty text gives no words.
  static std::vector<std::string> Words(const std::string& text, char separator) {
    std::vector<std::string> words;
    std::string word;
    std::istringstream in(text);
    while (std::getline(in, word, separator)) words.push_back(word);
    if (!text.empty() && text.back() == separator) words.emplace_back();
    return words;
  }

  // Words count from 0, and one past the end is empty, so optional operands can be left out.
  static std::string Word(const std::string& op, std::size_t n) {
    const auto words = Words(op, ' ');
    return n < words.size() ? words[n] : std::string();
  }

  // Skips n spaces and keeps the remainder whole: "set NAME Old oak" with n = 2 gives "Old oak".
  // With fewer spaces the result is empty.
  static std::string Rest(const std::string& op, int n) {
    std::size_t i = 0;
    for (int count = 0; count < n && i < op.size(); ++i)
      if (op[i] == ' ') ++count;
    return op.substr(i);
  }

  // "#12" is the integer 12, "null" is Null and other text stays a string, so "12" alone is a
  // string key.
  static Variant KeyValue(const std::string& text) {
    if (!text.empty() && text[0] == '#') return Variant(StrToInt(text.substr(1)));
    if (text == "null") return Variant::Null();
    return Variant(text);
  }

  // The key list decides: "ID;NAME" with "#2;Row2" gives an array of 2 and "Row2", while a single
  // key takes its value whole, semicolons included.
  static Variant KeyValues(const std::string& keys, const std::string& values) {
    if (keys.find(';') == std::string::npos) return KeyValue(values);
    std::vector<Variant> list;
    for (const std::string& v : Words(values, ';')) list.push_back(KeyValue(v));
    return VarArrayOf(list);
  }

  // These are substring tests, so "cipk" sets both options.
  static TLocateOptions Options(const std::string& text) {
    TLocateOptions options;
    if (text.find("ci") != std::string::npos) options.Include(loCaseInsensitive);
    if (text.find("pk") != std::string::npos) options.Include(loPartialKey);
    return options;
  }

  // Arrays go element by element through this same function: 2 and "Row2" give "[2,Row2]", and a
  // Null inside shows as "null".
  static std::string ValueText(const Variant& value) {
    if (value.IsArray()) {
      std::string result = "[";
      for (int i = VarArrayLowBound(value, 1); i <= VarArrayHighBound(value, 1); ++i) {
        if (i > VarArrayLowBound(value, 1)) result += ',';
        result += ValueText(VarArrayGet(value, {i}));
      }
      return result + "]";
    }
    if (value.IsNull()) return "null";
    return VarToStr(value);
  }

  void Reset(int count, int buffers) {
    // Released in the order of use: the link before its source, and the source before the table it
    // points to.
    link_.reset();
    source_.reset();
    table_.reset();
    table_ = std::make_unique<TMemDataSet>(nullptr);
    table_->SetName("Table");
    table_->FieldDefs()->Add("ID", ftInteger, 0, true);
    table_->FieldDefs()->Add("NAME", ftString, 20);
    table_->FieldDefs()->Add("PRICE", ftFloat);
    table_->CreateDataSet();
    // Row 2 is (2, "Row2", 3.0). Filling happens before the link and the events are attached, so
    // it adds no notifications to the answer.
    for (int i = 1; i <= count; ++i)
      table_->AppendRecord({Variant(i), Variant("Row" + std::to_string(i)), Variant(i * 1.5)});
    table_->First();
    source_ = std::make_unique<TDataSource>(nullptr);
    source_->SetDataSet(table_.get());
    link_ = std::make_unique<TLogLink>();
    link_->log = &linkLog_;
    link_->SetBufferCount(buffers);
    link_->SetDataSource(source_.get());
    Bind(table_->BeforeInsert, "BeforeInsert");
    Bind(table_->AfterInsert, "AfterInsert");
    Bind(table_->BeforeEdit, "BeforeEdit");
    Bind(table_->AfterEdit, "AfterEdit");
    Bind(table_->BeforePost, "BeforePost");
    Bind(table_->AfterPost, "AfterPost");
    Bind(table_->BeforeCancel, "BeforeCancel");
    Bind(table_->AfterCancel, "AfterCancel");
    Bind(table_->BeforeDelete, "BeforeDelete");
    Bind(table_->AfterDelete, "AfterDelete");
    Bind(table_->BeforeScroll, "BeforeScroll");
    Bind(table_->AfterScroll, "AfterScroll");
    Bind(table_->OnNewRecord, "OnNewRecord");
  }

  // Events are bound to small recorder objects, each knowing its name.
  class TRecorder : public TObject {
  public:
    TRecorder(std::string* log, std::string name) : log_(log), name_(std::move(name)) {}
    void Handle(TDataSet*) { Join(*log_, name_); }

  private:
    std::string* log_;
    std::string name_;
  };

  // The event refers to the recorder by address, so recorders are held by pointer, which stays
  // good while the vector grows, and are not dropped on a reset.
  void Bind(TDataSetNotifyEvent& event, const std::string& name) {
    recorders_.push_back(std::make_unique<TRecorder>(&events_, name));
    event = EventOf<&TRecorder::Handle>(recorders_.back().get());
  }

  std::string Do(const std::string& op) {
    const std::string name = Word(op, 0);
    if (name == "reset") {
      Reset(StrToInt(Word(op, 1)), StrToIntDef(Word(op, 2), 1));
      return std::string();
    }
    TMemDataSet& t = *table_;
    if (name == "first") {
      t.First();
    } else if (name == "last") {
      t.Last();
    } else if (name == "next") {
      t.Next();
    } else if (name == "prior") {
      t.Prior();
    } else if (name == "moveby") {
      return std::to_string(t.MoveBy(StrToInt(Word(op, 1))));
    } else if (name == "recno") {
      t.SetRecNo(StrToInt(Word(op, 1)));
    } else if (name == "edit") {
      t.Edit();
    } else if (name == "insert") {
      t.Insert();
    } else if (name == "append") {
      t.Append();
    } else if (name == "post") {
      t.Post();
    } else if (name == "cancel") {
      t.Cancel();
    } else if (name == "delete") {
      t.Delete();
    } else if (name == "clearfields") {
      t.ClearFields();
    } else if (name == "refresh") {
      t.Refresh();
    } else if (name == "set") {
      t.FieldByName(Word(op, 1))->SetAsString(Rest(op, 2));
    } else if (name == "null") {
      t.FieldByName(Word(op, 1))->Clear();
    } else if (name == "readonly") {
      t.FieldByName(Word(op, 1))->SetReadOnly(true);
    } else if (name == "locate") {
      return t.Locate(Word(op, 1), KeyValues(Word(op, 1), Word(op, 2)), Options(Word(op, 3)))
                 ? "1"
                 : "0";
    } else if (name == "lookup") {
      return ValueText(t.Lookup(Word(op, 1), KeyValues(Word(op, 1), Word(op, 2)), Word(op, 3)));
    } else if (name == "filter") {
      t.SetFilter(Rest(op, 1));
    } else if (name == "filtered") {
      t.SetFiltered(Word(op, 1) == "1");
    } else if (name == "bmsave") {
      // Slot numbers must lie in 0 to 9, the size of marks_.
      marks_[StrToInt(Word(op, 1))] = t.GetBookmark();
    } else if (name == "bmgoto") {
      t.GotoBookmark(marks_[StrToInt(Word(op, 1))]);
    } else if (name == "bmvalid") {
      return t.BookmarkValid(marks_[StrToInt(Word(op, 1))]) ? "1" : "0";
    } else if (name == "bmcmp") {
      const int k = t.CompareBookmarks(marks_[StrToInt(Word(op, 1))], marks_[StrToInt(Word(op, 2))]);
      // Only the sign is compared, since the size of the difference carries no meaning: 5 and 1
      // both give 1.
      return std::to_string((k > 0) - (k < 0));
    } else if (name == "bufcount") {
      link_->SetBufferCount(StrToInt(Word(op, 1)));
    } else if (name == "active") {
      link_->SetActiveRecord(StrToInt(Word(op, 1)));
      // Answers with the index read back and the ID of that row: index 1 over row 3 gives "1:3".
      // The former active record is not restored, as it is in Window.
      return std::to_string(link_->ActiveRecord()) + ":" + t.FieldByName("ID")->AsString();
    } else if (name == "window") {
      return link_->Window();
    } else if (name == "disable") {
      t.DisableControls();
    } else if (name == "enable") {
      t.EnableControls();
    } else if (name == "findfirst") {
      return t.FindFirst() ? "1" : "0";
    } else if (name == "findnext") {
      return t.FindNext() ? "1" : "0";
    } else if (name == "findlast") {
      return t.FindLast() ? "1" : "0";
    } else if (name == "findprior") {
      return t.FindPrior() ? "1" : "0";
    } else {
      // An unknown operation goes into the answer rather than ending the script.
      return "?" + name;
    }
    return std::string();
  }

  // Position and count are left out under a filter. The be part gives Bof then Eof, so "10" is the
  // start of a table and "11" an empty one; id is "-" when there is no record.
  std::string Describe(const std::string& result) {
    TMemDataSet& t = *table_;
    try {
      std::string counts;
      if (!t.Filtered())
        counts = ";rn=" + std::to_string(t.RecNo()) + ";rc=" + std::to_string(t.RecordCount());
      return "r=" + result + ";st=" + std::to_string(t.State()) + counts + ";be=" +
             (t.Bof() ? "1" : "0") + (t.Eof() ? "1" : "0") + ";id=" +
             (t.IsEmpty() ? std::string("-") : t.FieldByName("ID")->AsString()) + ";ev=" +
             events_ + ";ln=" + linkLog_;
    } catch (const Exception& e) {
      return "r=" + result + ";describe=E:" + e.Message();
    }
  }

  std::unique_ptr<TMemDataSet> table_;
  std::unique_ptr<TDataSource> source_;
  std::unique_ptr<TLogLink> link_;
  std::vector<std::unique_ptr<TRecorder>> recorders_;
  std::string events_;
  std::string linkLog_;
  TBookmark marks_[10];
};

// One Script runs the whole file, so its lines cannot be reordered or run alone; each file starts
// with a new one.
void Compare(const std::string& casesFile) {
  const std::vector<std::string> cases = oracle::ReadCases(casesFile);
  const std::vector<std::string> expected = oracle::RunOracle("dataset", cases);
  Script script;
  std::vector<std::string> ours;
  for (const std::string& op : cases) ours.push_back(script.Run(op));
  oracle::ExpectSameAnswers(cases, expected, ours);
}

TEST(DataSetOracle, EditingAndNavigation) { Compare("dataset_editing.txt"); }
TEST(DataSetOracle, WindowOfALink) { Compare("dataset_window.txt"); }
TEST(DataSetOracle, LocateFilterAndBookmarks) { Compare("dataset_search.txt"); }

}  // namespace
}  // namespace qel
