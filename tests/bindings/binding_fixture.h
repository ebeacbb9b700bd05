// The script host as the program brings it up, with every binding group
// registered in the script library's order, a few routines for tests and a
// few native objects that scripts reach by name:
//
//   Out(x)       writes x as text on a line of its own;
//   OutType(x)   writes x and its Variant type code: "12 (3)";
//   Try('F')     calls the program's function F without arguments and, when
//                it raises, writes "ClassName: first line of the message";
//   TestList     a TList that the fixture owns;
//   Lines        a TStringList that the fixture owns;
//   Owner1       a component owning Box1 and Box2;
//   TempDir      the test's private folder, ending with "/";
//   Int64MinusOne, Int64FiveBillion (varInt64) and QWordMax (varQWord).
//
// Texts of numbers and dates follow pinned settings: short dates
// "dd.mm.yyyy" and the decimal comma.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bindings/qelbindings.h"
#include "platform/classes/component.h"
#include "platform/classes/lists.h"
#include "platform/classes/streams.h"
#include "platform/classes/stringlist.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/process.h"
#include "script/qelcode.h"
#include "tests/script/host_fixture.h"

namespace qel::test {

class BindingTest : public HostTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // Registers every binding group again.
  static void RegisterAllBindings();

  // Compiles and runs each program of the text (programs are separated by
  // lines "//----"); answers what they wrote, ending with "compile error: ..."
  // or "run error: ..." when one failed (CR and LF of messages as \r, \n).
  std::string Run(const std::string& text);

  TList* TestList() const { return list_.get(); }
  TStringList* Lines() const { return lines_.get(); }
  TComponent* Owner1() const { return owner_; }
  TComponent* Box1() const { return box1_; }
  TComponent* Box2() const { return box2_; }

private:
  std::unique_ptr<FormatSettingsScope> settings_;
  std::unique_ptr<TList> list_;
  std::unique_ptr<TStringList> lines_;
  TComponent* owner_ = nullptr;
  TComponent* box1_ = nullptr;
  TComponent* box2_ = nullptr;
};

// ---- The fixture's routines and members ---------------------------------------------------


namespace fixture_detail {

inline std::string* output = nullptr;

inline std::string ValueText(const Variant& v) {
  switch (v.VarType()) {
    case varEmpty: return "Empty";
    case varNull: return "Null";
    case varBoolean: return v.RawBoolean() ? "True" : "False";
    default: break;
  }
  if (v.IsArray()) {
    std::string text = "[";
    for (int i = VarArrayLowBound(v, 1); i <= VarArrayHighBound(v, 1); ++i) {
      if (i > VarArrayLowBound(v, 1)) text += ", ";
      text += ValueText(VarArrayGet(v, {i}));
    }
    return text + "]";
  }
  return VarToStr(v);
}

inline std::string EscapeBreaks(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\r') escaped += "\\r";
    else if (c == '\n') escaped += "\\n";
    else escaped += c;
  }
  return escaped;
}

inline void Out(Variant&, TObject*, std::span<Variant> args) {
  *output += ValueText(args[0]) + "\n";
}

inline void OutType(Variant&, TObject*, std::span<Variant> args) {
  *output += ValueText(args[0]) + " (" + std::to_string(args[0].VarType()) + ")\n";
}

inline void TryCall(Variant&, TObject*, std::span<Variant> args) {
  const std::string name = args[0].AsString();
  TCompItem* item = RootCls()->ItemByName(name);
  if (!item || !item->InheritsFrom(TEntryItem::StaticClass()))
    throw Exception("Try: no routine " + name);
  try {
    Variant result;
    static_cast<TEntryItem*>(item)->Call(result, nullptr, {});
  } catch (const Exception& e) {
    const std::string& message = e.Message();
    *output += std::string(e.ClassName()) + ": " + message.substr(0, message.find('\n')) + "\n";
  }
}

inline std::vector<std::string> savedCommandLine;

}  // namespace fixture_detail


inline void BindingTest::RegisterAllBindings() { RegisterLibraryBindings(); }

inline void BindingTest::SetUp() {
  HostTest::SetUp();
  RegisterAllBindings();
  RegisterScriptProc("Out", &fixture_detail::Out, {pkValue});
  RegisterScriptProc("OutType", &fixture_detail::OutType, {pkValue});
  RegisterScriptProc("Try", &fixture_detail::TryCall, {pkValue});

  TFormatSettings settings = DefaultFormatSettings();
  settings.ShortDateFormat = "dd.mm.yyyy";
  settings.DateSeparator = '.';
  settings.DecimalSeparator = ',';
  settings_ = std::make_unique<FormatSettingsScope>(settings);

  list_ = std::make_unique<TList>();
  lines_.reset(Create<TStringList>());
  owner_ = Create<TComponent>(nullptr);
  owner_->SetName("Owner1");
  box1_ = Create<TComponent>(owner_);
  box1_->SetName("Box1");
  box2_ = Create<TComponent>(owner_);
  box2_->SetName("Box2");
  RegisterScriptConst("TestList:TList", ObjToVar(list_.get()));
  RegisterScriptConst("Lines:TStringList", ObjToVar(lines_.get()));
  RegisterScriptConst("Owner1:TComponent", ObjToVar(owner_));
  RegisterScriptConst("TempDir", Variant(dir_ + "/"));
  // Scripts cannot write 64-bit literals.
  RegisterScriptConst("Int64MinusOne", Variant(Int64{-1}));
  RegisterScriptConst("Int64FiveBillion", Variant(Int64{5000000000}));
  RegisterScriptConst("QWordMax", Variant(~QWord{0}));

  fixture_detail::savedCommandLine.clear();
  for (int i = 0; i <= ParamCount(); ++i) fixture_detail::savedCommandLine.push_back(ParamStr(i));
  SetCommandLine({"qel", "first", "second=2"});
}

inline void BindingTest::TearDown() {
  SetCommandLine(fixture_detail::savedCommandLine);
  delete owner_;
  list_.reset();
  lines_.reset();
  settings_.reset();
  HostTest::TearDown();
}

inline std::string BindingTest::Run(const std::string& text) {
  std::string written;
  fixture_detail::output = &written;
  std::vector<std::string> programs(1);
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::string line =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
    std::string bare = line;
    while (!bare.empty() && (bare.back() == '\n' || bare.back() == '\r')) bare.pop_back();
    if (bare == "//----") programs.emplace_back();
    else programs.back() += line;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  for (const std::string& program : programs) {
    std::unique_ptr<TEntryItem> entry(Create<TEntryItem>(&Root()));
    entry->SetCls(ProgramCls());
    entry->SetName("Program");
    try {
      TStringStream stream(program);
      CompilerClass(stream)->Compile(entry.get());
    } catch (const Exception& e) {
      written += "compile error: " + fixture_detail::EscapeBreaks(e.Message()) + "\n";
      break;
    }
    try {
      Variant result;
      entry->Call(result, nullptr, {});
    } catch (const Exception& e) {
      written += "run error: " + fixture_detail::EscapeBreaks(e.Message()) + "\n";
      break;
    }
  }
  fixture_detail::output = nullptr;
  return written;
}

}  // namespace qel::test
