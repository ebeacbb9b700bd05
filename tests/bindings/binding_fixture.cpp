/*
 * Runs script programs against the registered bindings and returns what they wrote as text. SetUp
 * registers the bindings, the output routines and named test objects, and fixes the formats and
 * the command line; TearDown restores the command line and frees the objects. Run splits its text
 * into programs and compiles and calls them in turn, while the script routines append to the
 * string the shared output pointer names. That pointer is set only during Run, so those routines
 * must not be called outside it.
 */
#include "tests/bindings/binding_fixture.h"

#include <vector>

#include "bindings/qelbindings.h"
#include "platform/classes/streams.h"
#include "platform/rtl/process.h"
#include "script/qelcode.h"

namespace qel::test {

namespace {

// Names a local string of the Run in progress and is null otherwise; the routines below write
// through it without a check.
std::string* output = nullptr;

std::string ValueText(const Variant& v) {
  switch (v.VarType()) {
    case varEmpty: return "Empty";
    case varNull: return "Null";
    case varBoolean: return v.RawBoolean() ? "True" : "False";
    default: break;
  }
  if (v.IsArray()) {
    // Elements go through ValueText again, so arrays may nest: True and Null give "[True, Null]",
    // and an array without elements gives "[]".
    std::string text = "[";
    for (int i = VarArrayLowBound(v, 1); i <= VarArrayHighBound(v, 1); ++i) {
      if (i > VarArrayLowBound(v, 1)) text += ", ";
      text += ValueText(VarArrayGet(v, {i}));
    }
    return text + "]";
  }
  return VarToStr(v);
}

// Keeps an error message on one line of the output, whatever breaks it contains.
std::string EscapeBreaks(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\r') escaped += "\\r";
    else if (c == '\n') escaped += "\\n";
    else escaped += c;
  }
  return escaped;
}

void Out(Variant&, TObject*, std::span<Variant> args) {
  *output += ValueText(args[0]) + "\n";
}

void OutType(Variant&, TObject*, std::span<Variant> args) {
  *output += ValueText(args[0]) + " (" + std::to_string(args[0].VarType()) + ")\n";
}

void TryCall(Variant&, TObject*, std::span<Variant> args) {
  const std::string name = args[0].AsString();
  TCompItem* item = RootCls()->ItemByName(name);
  // Guards the cast below. Thrown outside the try block, so a misspelt name is not reported as the
  // routine's own error.
  if (!item || !item->InheritsFrom(TEntryItem::StaticClass()))
    throw Exception("Try: no routine " + name);
  try {
    Variant result;
    static_cast<TEntryItem*>(item)->Call(result, nullptr, {});
  } catch (const Exception& e) {
    // Only the first line is kept; without a break, find gives npos and substr takes the whole
    // message.
    const std::string& message = e.Message();
    *output += std::string(e.ClassName()) + ": " + message.substr(0, message.find('\n')) + "\n";
  }
}

std::vector<std::string> savedCommandLine;

}  // namespace

void BindingTest::RegisterAllBindings() {
  RegisterClassesBindings();
  RegisterControlsBindings();
  RegisterDBBindings();
  RegisterDBCtrlsBindings();
  RegisterDialogsBindings();
  RegisterExtCtrlsBindings();
  RegisterFormsBindings();
  RegisterMathBindings();
  RegisterStdCtrlsBindings();
  RegisterRuntimeBindings();
  RegisterSysUtilsBindings();
}

void BindingTest::SetUp() {
  HostTest::SetUp();
  RegisterAllBindings();
  RegisterScriptProc("Out", &Out, {pkValue});
  RegisterScriptProc("OutType", &OutType, {pkValue});
  RegisterScriptProc("Try", &TryCall, {pkValue});

  // Fixed formats keep the expected texts independent of the machine's settings.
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

  savedCommandLine.clear();
  // Runs up to and including ParamCount, as index 0 is the program's name and is not counted.
  for (int i = 0; i <= ParamCount(); ++i) savedCommandLine.push_back(ParamStr(i));
  SetCommandLine({"qel", "first", "second=2"});
}

void BindingTest::TearDown() {
  SetCommandLine(savedCommandLine);
  // Frees both boxes too, since it owns them.
  delete owner_;
  list_.reset();
  lines_.reset();
  settings_.reset();
  HostTest::TearDown();
}

std::string BindingTest::Run(const std::string& text) {
  std::string written;
  output = &written;
  std::vector<std::string> programs(1);
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::string line =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
    // Stripped only for comparing with the separator; the program receives the line with its
    // break.
    std::string bare = line;
    while (!bare.empty() && (bare.back() == '\n' || bare.back() == '\r')) bare.pop_back();
    if (bare == "//----") programs.emplace_back();
    else programs.back() += line;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  for (const std::string& program : programs) {
    // A fresh entry for each program, freed at the end of its turn.
    std::unique_ptr<TEntryItem> entry(Create<TEntryItem>(&Root()));
    entry->SetCls(ProgramCls());
    entry->SetName("Program");
    try {
      TStringStream stream(program);
      CompilerClass(stream)->Compile(entry.get());
    } catch (const Exception& e) {
      written += "compile error: " + EscapeBreaks(e.Message()) + "\n";
      // Later programs are not run, but what earlier ones wrote is still returned.
      break;
    }
    try {
      Variant result;
      entry->Call(result, nullptr, {});
    } catch (const Exception& e) {
      written += "run error: " + EscapeBreaks(e.Message()) + "\n";
      break;
    }
  }
  output = nullptr;
  return written;
}

}  // namespace qel::test
