// The script interpreter against Lua 5.4 on the same four programs: naive
// recursive fib(30), ten million additions with mod in a loop, a million
// method calls on a script object, and a text built from a million short
// pieces (also at a quarter and a half of that, to show it grows linearly).
// Each figure is the best of three runs; Lua runs as a child process
// ("lua5.4") and times itself with os.clock.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/streams.h"
#include "script/qelcode.h"
#include "script/qelcode2.h"
#include "script/qelcodef.h"

using namespace qel;

namespace {

Variant answer;
std::vector<TObject*> objects;

void Answer(Variant&, TObject*, std::span<Variant> args) { answer = args[0]; }

void NewObject(Variant& result, TObject*, std::span<Variant> args) {
  TFieldFrame* object = NewScriptObject(FindCls(args[0].AsString()));
  objects.push_back(object);
  result = ObjToVar(object);
}

// The class model as the script host sets it up, with two native routines.
class Model {
public:
  Model() {
    root_ = Create<TCls>(nullptr);
    SetRootCls(root_);
    for (const char* name : {"String", "Integer", "Pointer", "Float"}) FindOrCreateCls(root_, name);
    for (TClass cls : {TCls::StaticClass(), TEntryCls::StaticClass(), TProcedureCls::StaticClass(),
                       TFunctionCls::StaticClass(), TProgramCls::StaticClass()})
      ClsOfClass(cls);
    auto* program = Create<TProgramCls>(FindCls("TEntryCls"));
    program->SetName("TProgramCls");
    SetProgramCls(program);
    AddRoutine("Answer", &Answer, false);
    AddRoutine("New", &NewObject, true);
  }
  ~Model() {
    for (TObject* object : objects) delete object;
    objects.clear();
    delete root_;
    SetProgramCls(nullptr);
  }

  TEntryItem* Compile(const std::string& text) {
    auto* entry = Create<TEntryItem>(root_);
    entry->SetCls(ProgramCls());
    entry->SetName("Program");
    TStringStream stream(text);
    CompilerClass(stream)->Compile(entry);
    return entry;
  }

private:
  void AddRoutine(const char* name, TClsProcEntry handler, bool isFunction) {
    auto* entry = Create<TEntryItem>(root_);
    TEntryCls* signature = isFunction ? static_cast<TEntryCls*>(Create<TFunctionCls>(entry))
                                      : static_cast<TEntryCls*>(Create<TProcedureCls>(entry));
    AddParamItem(signature, "_0", 0);
    entry->SetCls(signature);
    entry->CallProc = handler;
    entry->SetName(name);
  }

  TCls* root_;
};

double Seconds(const std::function<void()>& work) {
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    auto start = std::chrono::steady_clock::now();
    work();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (s < best) best = s;
  }
  return best;
}

// Compiles once, runs the main block three times; answers the best time.
double RunScript(const std::string& text, std::string& result) {
  Model model;
  TEntryItem* entry = model.Compile(text);
  double seconds = Seconds([&] {
    Variant ignored;
    entry->Call(ignored, nullptr, {});
  });
  result = answer.IsText() ? std::to_string(answer.AsString().size()) + " bytes" : VarToStr(answer);
  return seconds;
}

// Runs a Lua program that prints the best of three os.clock times.
double RunLua(const std::string& body, std::string& result) {
  const std::string path = "/tmp/qel_bench_script.lua";
  {
    std::ofstream out(path);
    out << "local best, answer = 1e9, nil\n"
           "for run = 1, 3 do\n"
           "  local t = os.clock()\n"
           "  answer = (function()\n" << body << "\n  end)()\n"
           "  local s = os.clock() - t\n"
           "  if s < best then best = s end\n"
           "end\n"
           "print(best, answer)\n";
  }
  FILE* pipe = popen(("lua5.4 " + path + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char line[256] = {};
  std::string output;
  while (fgets(line, sizeof line, pipe)) output += line;
  int status = pclose(pipe);
  std::remove(path.c_str());
  if (status != 0) {
    result = "lua5.4 failed: " + output;
    return -1;
  }
  std::size_t tab = output.find('\t');
  result = tab == std::string::npos ? output : output.substr(tab + 1);
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) result.pop_back();
  return std::atof(output.c_str());
}

struct Benchmark {
  const char* name;
  std::string script;
  std::string lua;
};

std::string StringScript(int pieces) {
  return "program bench;\nvar s: String; i: Integer;\nbegin\n  s := '';\n  for i := 1 to " +
         std::to_string(pieces) + " do s := s + 'ab';\n  Answer(s);\nend.\n";
}

std::string StringLua(int pieces) {
  return "local parts = {}\nfor i = 1, " + std::to_string(pieces) +
         " do parts[#parts + 1] = 'ab' end\nreturn #table.concat(parts) .. ' bytes'";
}

}  // namespace

int main(int argc, char** argv) {
  // An argument runs only the benchmarks whose names start with it.
  const std::string only = argc > 1 ? argv[1] : "";
  std::vector<Benchmark> benchmarks = {
      {"fib(30)",
       "program bench;\n"
       "function Fib(n: Integer): Integer;\n"
       "begin\n"
       "  if n < 2 then Result := n\n"
       "  else Result := Fib(n - 1) + Fib(n - 2);\n"
       "end;\n"
       "begin\n  Answer(Fib(30));\nend.\n",
       "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
       "return fib(30)"},
      {"loop 10M add+mod",
       "program bench;\nvar i, s: Integer;\nbegin\n  s := 0;\n"
       "  for i := 1 to 10000000 do s := (s + i) mod 1000;\n  Answer(s);\nend.\n",
       "local s = 0\nfor i = 1, 10000000 do s = (s + i) % 1000 end\nreturn s"},
      {"1M method calls",
       "program bench;\n"
       "type TCounter = class\n  FCount: Integer;\n  procedure Inc;\nend;\n"
       "procedure TCounter.Inc;\nbegin\n  FCount := FCount + 1;\nend;\n"
       "var c: TCounter; i: Integer;\n"
       "begin\n  c := New('TCounter');\n  c.FCount := 0;\n"
       "  for i := 1 to 1000000 do c.Inc;\n  Answer(c.FCount);\nend.\n",
       "local C = {}\nC.__index = C\nfunction C:inc() self.count = self.count + 1 end\n"
       "local c = setmetatable({count = 0}, C)\nfor i = 1, 1000000 do c:inc() end\n"
       "return c.count"},
      {"text of 250K pieces", StringScript(250000), StringLua(250000)},
      {"text of 500K pieces", StringScript(500000), StringLua(500000)},
      {"text of 1M pieces", StringScript(1000000), StringLua(1000000)},
  };
  std::printf("%-22s %12s %12s %8s   %s\n", "benchmark", "script, s", "lua, s", "ratio",
              "results (script / lua)");
  for (const Benchmark& b : benchmarks) {
    if (std::string(b.name).rfind(only, 0) != 0) continue;
    std::string scriptResult;
    std::string luaResult;
    double script = RunScript(b.script, scriptResult);
    double lua = RunLua(b.lua, luaResult);
    std::fflush(stdout);
    if (lua > 0)
      std::printf("%-22s %12.4f %12.4f %8.2f   %s / %s\n", b.name, script, lua, script / lua,
                  scriptResult.c_str(), luaResult.c_str());
    else
      std::printf("%-22s %12.4f %12s %8s   %s / %s\n", b.name, script, "-", "-",
                  scriptResult.c_str(), luaResult.c_str());
    std::fflush(stdout);
  }
  return 0;
}
