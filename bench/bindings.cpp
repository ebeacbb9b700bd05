// What a script call of a bound member costs: four workloads of a million
// calls on a string list, each run natively from C++, as a compiled script on
// the real host, and in Lua 5.4 on a list object of its own (a table of
// lines and a table of positions). Each figure is the best of three runs;
// Lua runs as a child process ("lua5.4") and times itself with os.clock.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bindings/qelbindings.h"
#include "core/qelcls.h"
#include "platform/classes/stringlist.h"
#include "platform/classes/streams.h"
#include "script/qelcode.h"
#include "script/qelcodeh.h"

using namespace qel;

namespace {

constexpr int kCalls = 1000000;
constexpr int kLines = 1000;

double Seconds(const std::function<void()>& work) {
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (s < best) best = s;
  }
  return best;
}

std::string LineText(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "line%04d", i);
  return text;
}

// The sorted list of a thousand lines that three workloads read.
void FillSorted(TStringList& list) {
  list.Clear();
  for (int i = 0; i < kLines; ++i) list.Add(LineText(i));
  list.SetSorted(true);
}

// The script host with the bindings, and a list the scripts reach as L.
class Host {
public:
  Host() {
    RootEnv = env_ = Create<TRootEnv>();
    root_ = StartScriptHost();
    RegisterClassesBindings();
    RegisterRuntimeBindings();
    list_ = Create<TStringList>();
    RegisterScriptConst("L:TStringList", ObjToVar(list_));
  }
  ~Host() {
    delete list_;
    RootEnv = nullptr;
    delete env_;
    delete root_;
  }

  TStringList& List() { return *list_; }

  // Compiles once, runs the main block three times; the best time.
  double Run(const std::string& text) {
    auto* entry = Create<TEntryItem>(root_);
    entry->SetCls(ProgramCls());
    entry->SetName("Program");
    TStringStream stream(text);
    CompilerClass(stream)->Compile(entry);
    const double seconds = Seconds([&] {
      Variant ignored;
      entry->Call(ignored, nullptr, {});
    });
    delete entry;
    return seconds;
  }

private:
  TRootEnv* env_;
  TRootCls* root_;
  TStringList* list_;
};

// Runs a Lua program that prints the best of three os.clock times.
double RunLua(const std::string& body) {
  const std::string path = "/tmp/qel_bench_bindings.lua";
  {
    std::ofstream out(path);
    out << "local List = {}\nList.__index = List\n"
           "function List.new() return setmetatable({lines = {}, pos = {}, n = 0}, List) end\n"
           "function List:add(s)\n"
           "  self.n = self.n + 1; self.lines[self.n] = s\n"
           "  if self.pos[s] == nil then self.pos[s] = self.n - 1 end\n"
           "  return self.n - 1\nend\n"
           "function List:clear() self.lines = {}; self.pos = {}; self.n = 0 end\n"
           "function List:indexOf(s) local p = self.pos[s]; if p == nil then return -1 end; "
           "return p end\n"
           "function List:count() return self.n end\n"
           "function List:get(i) return self.lines[i + 1] end\n"
           "local L = List.new()\n"
           "for i = 0, 999 do L:add(string.format('line%04d', i)) end\n"
           "local best = 1e9\n"
           "for run = 1, 3 do\n"
           "  local t = os.clock()\n"
        << body
        << "\n  local s = os.clock() - t\n"
           "  if s < best then best = s end\n"
           "end\n"
           "print(best)\n";
  }
  FILE* pipe = popen(("lua5.4 " + path + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char line[256] = {};
  std::string output;
  while (fgets(line, sizeof line, pipe)) output += line;
  const int status = pclose(pipe);
  std::remove(path.c_str());
  if (status != 0) {
    std::fprintf(stderr, "lua5.4 failed: %s\n", output.c_str());
    return -1;
  }
  return std::atof(output.c_str());
}

struct Workload {
  const char* name;
  std::function<void(TStringList&)> native;
  std::string script;
  std::string lua;
  bool sorted;  // runs on the sorted list of a thousand lines
};

volatile int sink = 0;

}  // namespace

int main() {
  const std::vector<Workload> workloads = {
      // The loop alone, what every workload below pays besides its calls.
      {"bare loop",
       [](TStringList&) {
         for (int i = 0; i < kCalls; ++i) sink = i;
       },
       "program bench; var i, n: Integer;\nbegin\n  for i := 1 to 1000000 do n := i;\nend.\n",
       "local n\nfor i = 1, 1000000 do n = i end", false},
      {"TSTRINGS.ADD",
       [](TStringList& list) {
         list.SetSorted(false);
         list.Clear();
         for (int j = 0; j < kCalls / kLines; ++j) {
           for (int i = 0; i < kLines; ++i) sink = list.Add("line");
           list.Clear();
         }
       },
       "program bench; var i, j: Integer;\nbegin\n  L.Sorted := False; L.Clear;\n"
       "  for j := 1 to 1000 do begin\n    for i := 1 to 1000 do L.Add('line');\n"
       "    L.Clear;\n  end;\nend.\n",
       "L:clear()\nfor j = 1, 1000 do\n  for i = 1, 1000 do L:add('line') end\n  L:clear()\nend",
       false},
      {"TSTRINGS.INDEXOF",
       [](TStringList& list) {
         for (int i = 0; i < kCalls; ++i) sink = list.IndexOf("line0500");
       },
       "program bench; var i, n: Integer;\nbegin\n"
       "  for i := 1 to 1000000 do n := L.IndexOf('line0500');\nend.\n",
       "local n\nfor i = 1, 1000000 do n = L:indexOf('line0500') end", true},
      {"TSTRINGS.COUNT",
       [](TStringList& list) {
         for (int i = 0; i < kCalls; ++i) sink = list.Count();
       },
       "program bench; var i, n: Integer;\nbegin\n"
       "  for i := 1 to 1000000 do n := L.Count;\nend.\n",
       "local n\nfor i = 1, 1000000 do n = L:count() end", true},
      {"L.Strings[i mod 1000]",
       [](TStringList& list) {
         for (int i = 0; i < kCalls; ++i) sink = static_cast<int>(list.Strings(i % kLines).size());
       },
       "program bench; var i: Integer; s: String;\nbegin\n"
       "  for i := 1 to 1000000 do s := L.Strings[i mod 1000];\nend.\n",
       "local s\nfor i = 1, 1000000 do s = L:get(i % 1000) end", true},
  };

  std::printf("%-24s %10s %10s %10s %10s %14s\n", "workload", "native, s", "script, s", "lua, s",
              "script/lua", "(script-nat)/lua");
  Host host;
  for (const Workload& w : workloads) {
    if (w.sorted) FillSorted(host.List());
    const double native = Seconds([&] { w.native(host.List()); });
    if (w.sorted) FillSorted(host.List());
    const double script = host.Run(w.script);
    const double lua = RunLua(w.lua);
    if (lua > 0)
      std::printf("%-24s %10.4f %10.4f %10.4f %10.2f %14.2f\n", w.name, native, script, lua,
                  script / lua, (script - native) / lua);
    else
      std::printf("%-24s %10.4f %10.4f %10s %10s %14s\n", w.name, native, script, "-", "-", "-");
    std::fflush(stdout);
  }
  return 0;
}
