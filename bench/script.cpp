// The script interpreter beside Lua 5.4 and Python 3 doing the same work:
// 64-bit, float and 32-bit arithmetic in a loop, a quick sort of strings
// through an indexed property, naive recursive fib, method calls on a script
// object, and a text built from pieces in the three ways scripts append
// (s := s + x, s := s + 'a' + 'b', and through a var parameter); the three
// loops again with the limit and the operands in variables; on the host
// with the library's bindings, a value looked up by name in a string list of
// twenty name=value lines, Find in a sorted list, and a date and an amount
// formatted per row (FormatDateTime, FormatFloat). Then shapes that stored
// scripts write beyond those: a procedure with a var parameter called in a
// loop, fields of objects held in fields of another read and written, the
// 32-bit loops with the sum read last ((i mod k) + s), a small function of
// two parameters called in a loop, the name=value lookup and the sorted
// Find with the key made for every probe, and a text walked letter by
// letter with Length and Copy. Then the mechanisms under those shapes, each
// on its own: a var parameter handed on to another routine and lent down a
// recursion, a function calling another, a method reading and writing its
// own fields, and the lines of a string list read, written, sorted in place
// and read as numbers. Then ordinary programs of none of those shapes: a
// recursion of four parameters with expressions as arguments (Hanoi), calls
// three deep with expression arguments, a sieve and a min/max over an
// indexed item in while and repeat loops, a while loop with a chain of
// tests, fields read through objects passed as parameters, a function
// answering a text, a repeat loop whose test joins two comparisons with
// or, and a function counting the items above its parameter between bounds
// that are its parameters too; flags made of comparisons joined by or, and
// and not, kept in boolean variables; a float function of Newton's steps; a
// walk along a list of linked objects to nil. Each workload runs at two
// sizes, so that the growth shows. Goals: every workload within 1.5 times
// Lua and no slower than Python; the bench exits 1 when one is missed.
//
// Every side is timed by its own process CPU time (the script in this
// process, the peers with os.clock and time.process_time in their own), the
// runs of the three sides are interleaved, and each side reports the median
// and the spread (lowest to highest) of its runs. The answers of all sides
// are compared; a difference is printed instead of being hidden.
//
// The peers build texts the way their own programmers do (a list of pieces
// joined once): their strings cannot grow in place, and s = s .. x would
// measure a quadratic copy that no one writes there.
//
// All sides run on one processor: the bench holds to the one it starts on,
// and the peers, its children, inherit that. The processors of a virtual
// machine are not equal: one that shares its core with a busy neighbour
// outside runs everything at up to half speed, which a side measured on
// another processor would not share, and a ratio would swing by that much
// from one process to the next.
//
// Usage: script [--runs N] [--script-only] [name prefix]
// (--script-only leaves the peers out, for profiling the interpreter.)
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/child_measure.h"
#include "bindings/qelbindings.h"
#include "core/qelcls.h"
#include "platform/classes/streams.h"
#include "script/qelcode.h"
#include "script/qelcode2.h"
#include "script/qelcodef.h"
#include "script/qelcodeh.h"

using namespace qel;

namespace {

// ---- The script side --------------------------------------------------------------------

Variant answer;
std::vector<TObject*> objects;
std::vector<Variant> items;  // what the indexed property Items shows

void Answer(Variant&, TObject*, std::span<Variant> args) { answer = args[0]; }

void NewObject(Variant& result, TObject*, std::span<Variant> args) {
  TFieldFrame* object = NewScriptObject(FindCls(args[0].AsString()));
  objects.push_back(object);
  result = ObjToVar(object);
}

void GetItem(Variant& result, TObject*, std::span<Variant> args) {
  result = items.at(static_cast<std::size_t>(args[0].AsInteger()));
}

void SetItem(Variant&, TObject*, std::span<Variant> args) {
  items.at(static_cast<std::size_t>(args[0].AsInteger())) = args[1];
}

// The strings to sort: eight letters from each step of a linear congruential
// generator, made the same way by the peers.
std::vector<std::string> SortInput(int count) {
  std::vector<std::string> out;
  std::int64_t seed = 42;
  for (int i = 0; i < count; ++i) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    std::string text;
    for (std::int64_t x = seed, k = 0; k < 8; ++k, x /= 26) text += static_cast<char>('a' + x % 26);
    out.push_back(text);
  }
  return out;
}

// The texts to sort as Variants, made once for each size; every run sorts
// copies that share them. The peers sort texts made afresh, one after the
// other; texts made again for each run here would lie where the previous
// run's sorted texts were freed, scattered in the order of the index, and
// every read of an item would miss the cache.
const std::vector<Variant>& SortItems(int count) {
  static std::map<int, std::vector<Variant>> made;
  std::vector<Variant>& texts = made[count];
  if (texts.empty())
    for (const std::string& text : SortInput(count)) texts.emplace_back(text);
  return texts;
}

// A program compiled under `root`, as the host compiles a stored script.
TEntryItem* CompileProgram(TCls* root, const std::string& text) {
  auto* entry = Create<TEntryItem>(root);
  entry->SetCls(ProgramCls());
  entry->SetName("Program");
  TStringStream stream(text);
  CompilerClass(stream)->Compile(entry);
  return entry;
}

// The class model as the script host sets it up, with the native routines
// and the indexed property the workloads use.
class Model {
public:
  Model() {
    root_ = Create<TCls>(nullptr);
    SetRootCls(root_);
    for (const char* name : {"String", "Integer", "Pointer"}) FindOrCreateCls(root_, name);
    SetFloatCls(FindOrCreateCls(root_, "Float"));
    for (TClass cls : {TCls::StaticClass(), TEntryCls::StaticClass(), TProcedureCls::StaticClass(),
                       TFunctionCls::StaticClass(), TProgramCls::StaticClass()})
      ClsOfClass(cls);
    auto* program = Create<TProgramCls>(FindCls("TEntryCls"));
    program->SetName("TProgramCls");
    SetProgramCls(program);
    AddRoutine("Answer", &Answer, 1, false);
    AddRoutine("New", &NewObject, 1, true);
    auto* property = Create<TArrayPropItem>(root_);
    property->SetDimCount(1);
    property->GetValueProc = &GetItem;
    property->SetValueProc = &SetItem;
    property->SetName("Items");
  }
  ~Model() {
    for (TObject* object : objects) delete object;
    objects.clear();
    delete root_;
    SetProgramCls(nullptr);
    SetFloatCls(nullptr);
  }
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  TEntryItem* Compile(const std::string& text) { return CompileProgram(root_, text); }

private:
  void AddRoutine(const char* name, TClsProcEntry handler, int paramCount, bool isFunction) {
    auto* entry = Create<TEntryItem>(root_);
    TEntryCls* signature = isFunction ? static_cast<TEntryCls*>(Create<TFunctionCls>(entry))
                                      : static_cast<TEntryCls*>(Create<TProcedureCls>(entry));
    for (int i = 0; i < paramCount; ++i) AddParamItem(signature, "_" + std::to_string(i), 0);
    if (isFunction) static_cast<TFunctionCls*>(signature)->SetResultClsName("Variant");
    entry->SetCls(signature);
    entry->CallProc = handler;
    entry->SetName(name);
  }

  TCls* root_;
};

// The script host as the program starts it, with the library's bindings,
// and Answer beside them. Made once, after the workloads of the bare model.
class LibraryHost {
public:
  LibraryHost() {
    RootEnv = Create<TRootEnv>();
    root_ = StartScriptHost();
    RegisterLibraryBindings();
    RegisterScriptProc("Answer", &Answer, {pkValue});
  }
  LibraryHost(const LibraryHost&) = delete;
  LibraryHost& operator=(const LibraryHost&) = delete;

  TEntryItem* Compile(const std::string& text) { return CompileProgram(root_, text); }

private:
  TRootCls* root_;
};

double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::string FormatDouble(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// The answer as every side prints it: integers in decimal, floats with 17
// digits, short texts as they are and long ones as their length.
std::string AnswerText(const Variant& value) {
  switch (value.VarType()) {
    case varDouble: return FormatDouble(value.RawDouble());
    case varString:
      if (value.RawString().size() <= 100) return value.RawString();
      return std::to_string(value.RawString().size()) + " bytes";
    default: return VarToStr(value);
  }
}

struct Run {
  double seconds = -1;
  std::string answer;
};

// ---- The peers ---------------------------------------------------------------------------

// Runs a peer's program once; it prints its CPU seconds, a tab, its answer.
Run RunPeer(const std::string& command, const std::string& path, const std::string& program) {
  {
    std::ofstream out(path);
    out << program;
  }
  Run run;
  FILE* pipe = popen((command + " " + path + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char line[512] = {};
  std::string output;
  while (fgets(line, sizeof line, pipe)) output += line;
  int status = pclose(pipe);
  std::remove(path.c_str());
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  std::size_t tab = output.find('\t');
  if (status != 0 || tab == std::string::npos) {
    run.answer = "failed: " + output.substr(0, 200);
    return run;
  }
  run.seconds = std::atof(output.c_str());
  run.answer = output.substr(tab + 1);
  return run;
}

// Whether the peer's interpreter can be run here.
bool PeerPresent(const char* command) {
  return std::system((std::string("command -v ") + command + " >/dev/null 2>&1").c_str()) == 0;
}

// Where a peer's program is written: a name of this process's own, since
// benches of other checkouts may run at the same time.
std::string PeerFile(const char* extension) {
  return "/tmp/qel_bench_script_" + std::to_string(getpid()) + "." + extension;
}

// `setup` runs untimed; `body` is the body of a function answering the value.
std::string LuaProgram(const std::string& setup, const std::string& body) {
  return setup +
         "\nlocal function work()\n" + body +
         "\nend\n"
         "local function show(v)\n"
         "  if math.type(v) == 'float' then return string.format('%.17g', v) end\n"
         "  return tostring(v)\n"
         "end\n"
         "local t = os.clock()\n"
         "local answer = work()\n"
         "local s = os.clock() - t\n"
         "print(string.format('%.6f', s) .. '\\t' .. show(answer))\n";
}

// `setup` and `work` (a function `work()`) at the top level of the module.
std::string PythonProgram(const std::string& setup, const std::string& work) {
  return "import sys, time\n"
         "sys.setrecursionlimit(100000)\n" +
         setup + "\n" + work +
         "\n"
         "def show(v):\n"
         "    return '%.17g' % v if isinstance(v, float) else str(v)\n"
         "t = time.process_time()\n"
         "answer = work()\n"
         "s = time.process_time() - t\n"
         "print('%.6f\\t%s' % (s, show(answer)))\n";
}

// ---- Workloads ---------------------------------------------------------------------------

struct Workload {
  std::string name;
  std::string script;  // the program; calls Answer once
  std::string lua;
  std::string python;
  int sortItems = 0;  // Items filled before the script runs
  bool library = false;  // runs on the script host with the library's bindings
};

std::string N(long n) { return std::to_string(n); }

Workload Int64Loop(long n) {
  return {"s + i*i mod 7 (64-bit) " + N(n),
          "program bench;\nvar i, s: Integer;\nbegin\n  s := 0;\n"
          "  for i := 1 to " + N(n) + " do s := s + i * i mod 7;\n  Answer(s);\nend.\n",
          LuaProgram("", "local s = 0\nfor i = 1, " + N(n) + " do s = s + i * i % 7 end\nreturn s"),
          PythonProgram("", "def work():\n    s = 0\n    for i in range(1, " + N(n) +
                                " + 1):\n        s = s + i * i % 7\n    return s\n")};
}

Workload FloatLoop(long n) {
  return {"s + i*0.5 (float) " + N(n),
          "program bench;\nvar i: Integer; s: Float;\nbegin\n  s := 0.5;\n"
          "  for i := 1 to " + N(n) + " do s := s + i * 0.5;\n  Answer(s);\nend.\n",
          LuaProgram("", "local s = 0.5\nfor i = 1, " + N(n) + " do s = s + i * 0.5 end\nreturn s"),
          PythonProgram("", "def work():\n    s = 0.5\n    for i in range(1, " + N(n) +
                                " + 1):\n        s = s + i * 0.5\n    return s\n")};
}

Workload Int32Loop(long n) {
  return {"s + i mod 7 (32-bit) " + N(n),
          "program bench;\nvar i, s: Integer;\nbegin\n  s := 0;\n"
          "  for i := 1 to " + N(n) + " do s := s + i mod 7;\n  Answer(s);\nend.\n",
          LuaProgram("", "local s = 0\nfor i = 1, " + N(n) + " do s = s + i % 7 end\nreturn s"),
          PythonProgram("", "def work():\n    s = 0\n    for i in range(1, " + N(n) +
                                " + 1):\n        s = s + i % 7\n    return s\n")};
}

Workload QuickSort(int n) {
  const std::string generate =
      "local items, seed = {}, 42\n"
      "for i = 0, " + N(n - 1) + " do\n"
      "  seed = (seed * 1103515245 + 12345) % 2147483648\n"
      "  local x, chars = seed, {}\n"
      "  for k = 1, 8 do chars[k] = string.char(97 + x % 26); x = x // 26 end\n"
      "  items[i] = table.concat(chars)\n"
      "end\n";
  const std::string pyGenerate =
      "items, seed = [], 42\n"
      "for i in range(" + N(n) + "):\n"
      "    seed = (seed * 1103515245 + 12345) % 2147483648\n"
      "    x, chars = seed, []\n"
      "    for k in range(8):\n"
      "        chars.append(chr(97 + x % 26)); x //= 26\n"
      "    items.append(''.join(chars))\n";
  return {"quick sort of strings " + N(n),
          "program bench;\n"
          "procedure Sort(l, r: Integer);\n"
          "var i, j: Integer; p, t: String;\n"
          "begin\n"
          "  i := l; j := r; p := Items[(l + r) div 2];\n"
          "  repeat\n"
          "    while Items[i] < p do i := i + 1;\n"
          "    while p < Items[j] do j := j - 1;\n"
          "    if i <= j then\n"
          "    begin\n"
          "      t := Items[i]; Items[i] := Items[j]; Items[j] := t;\n"
          "      i := i + 1; j := j - 1;\n"
          "    end;\n"
          "  until i > j;\n"
          "  if l < j then Sort(l, j);\n"
          "  if i < r then Sort(i, r);\n"
          "end;\n"
          "var n: Integer;\n"
          "begin\n  n := " + N(n) + ";\n  Sort(0, n - 1);\n"
          "  Answer(Items[0] + Items[n div 2] + Items[n - 1]);\nend.\n",
          LuaProgram(generate,
                     "local function sort(l, r)\n"
                     "  local i, j, p = l, r, items[(l + r) // 2]\n"
                     "  repeat\n"
                     "    while items[i] < p do i = i + 1 end\n"
                     "    while p < items[j] do j = j - 1 end\n"
                     "    if i <= j then\n"
                     "      items[i], items[j] = items[j], items[i]\n"
                     "      i, j = i + 1, j - 1\n"
                     "    end\n"
                     "  until i > j\n"
                     "  if l < j then sort(l, j) end\n"
                     "  if i < r then sort(i, r) end\n"
                     "end\n"
                     "local n = " + N(n) + "\nsort(0, n - 1)\n"
                     "return items[0] .. items[n // 2] .. items[n - 1]"),
          PythonProgram(pyGenerate,
                        "def sort(l, r):\n"
                        "    i, j, p = l, r, items[(l + r) // 2]\n"
                        "    while True:\n"
                        "        while items[i] < p: i += 1\n"
                        "        while p < items[j]: j -= 1\n"
                        "        if i <= j:\n"
                        "            items[i], items[j] = items[j], items[i]\n"
                        "            i, j = i + 1, j - 1\n"
                        "        if i > j: break\n"
                        "    if l < j: sort(l, j)\n"
                        "    if i < r: sort(i, r)\n"
                        "def work():\n"
                        "    n = len(items)\n"
                        "    sort(0, n - 1)\n"
                        "    return items[0] + items[n // 2] + items[n - 1]\n"),
          n};
}

// One recursive function called once, its answer the answer: `script`,
// `lua` and `python` define it, and each side calls it as `call`.
Workload Recursion(const std::string& name, const std::string& script, const std::string& lua,
                   const std::string& python, const std::string& call) {
  return {name,
          "program bench;\n" + script + "begin\n  Answer(" + call + ");\nend.\n",
          LuaProgram(lua, "return " + call),
          PythonProgram(python, "def work():\n    return " + call + "\n")};
}

Workload Fib(int n) {
  return Recursion("fib(" + N(n) + ")",
                   "function Fib(n: Integer): Integer;\n"
                   "begin\n"
                   "  if n < 2 then Result := n\n"
                   "  else Result := Fib(n - 1) + Fib(n - 2);\n"
                   "end;\n",
                   "local function Fib(n) if n < 2 then return n end "
                   "return Fib(n - 1) + Fib(n - 2) end\n",
                   "def Fib(n):\n    return n if n < 2 else Fib(n - 1) + Fib(n - 2)\n",
                   "Fib(" + N(n) + ")");
}

Workload MethodCalls(long n) {
  return {"method calls " + N(n),
          "program bench;\n"
          "type TCounter = class\n  FCount: Integer;\n  procedure Inc;\nend;\n"
          "procedure TCounter.Inc;\nbegin\n  FCount := FCount + 1;\nend;\n"
          "var c: TCounter; i: Integer;\n"
          "begin\n  c := New('TCounter');\n  c.FCount := 0;\n"
          "  for i := 1 to " + N(n) + " do c.Inc;\n  Answer(c.FCount);\nend.\n",
          LuaProgram("local C = {}\nC.__index = C\n"
                     "function C:inc() self.count = self.count + 1 end\n",
                     "local c = setmetatable({count = 0}, C)\nfor i = 1, " + N(n) +
                         " do c:inc() end\nreturn c.count"),
          PythonProgram("class Counter:\n    def __init__(self): self.count = 0\n"
                        "    def inc(self): self.count = self.count + 1\n",
                        "def work():\n    c = Counter()\n    for i in range(" + N(n) +
                            "):\n        c.inc()\n    return c.count\n")};
}

// A text of 2n characters, appended in one of the three ways scripts write.
enum class Append { Variable, TwoConstants, VarParameter };

Workload Text(Append how, long n) {
  std::string name, declarations, step, lua, python;
  switch (how) {
    case Append::Variable:
      name = "text s := s + x ";
      step = "s := s + x";
      lua = "parts[#parts + 1] = x";
      python = "parts.append(x)";
      break;
    case Append::TwoConstants:
      name = "text s := s + 'a' + 'b' ";
      step = "s := s + 'a' + 'b'";
      lua = "parts[#parts + 1] = 'a'; parts[#parts + 1] = 'b'";
      python = "parts.append('a'); parts.append('b')";
      break;
    case Append::VarParameter:
      name = "text Add(s, x) ";
      declarations = "procedure Add(var s: String; x: String);\nbegin\n  s := s + x;\nend;\n";
      step = "Add(s, x)";
      lua = "add(parts, x)";
      python = "add(parts, x)";
      break;
  }
  return {name + N(n),
          "program bench;\n" + declarations +
              "var s, x: String; i: Integer;\nbegin\n  s := '';\n  x := 'ab';\n  for i := 1 to " +
              N(n) + " do " + step + ";\n  Answer(s);\nend.\n",
          LuaProgram("local function add(parts, x) parts[#parts + 1] = x end\n",
                     "local parts, x = {}, 'ab'\nfor i = 1, " + N(n) + " do " + lua +
                         " end\nreturn #table.concat(parts) .. ' bytes'"),
          PythonProgram("def add(parts, x):\n    parts.append(x)\n",
                        "def work():\n    parts, x = [], 'ab'\n    for i in range(" + N(n) +
                            "):\n        " + python +
                            "\n    return '%d bytes' % len(''.join(parts))\n")};
}

// The loops above with the limit and the operands in variables, as scripts
// mostly write them.
Workload Int64LoopInVariables(long n) {
  return {"s + i*i mod k, vars " + N(n),
          "program bench;\nvar i, s, n, k: Integer;\nbegin\n  s := 0; n := " + N(n) + "; k := 7;\n"
          "  for i := 1 to n do s := s + i * i mod k;\n  Answer(s);\nend.\n",
          LuaProgram("", "local s, n, k = 0, " + N(n) + ", 7\nfor i = 1, n do s = s + i * i % k end\nreturn s"),
          PythonProgram("", "def work():\n    s, n, k = 0, " + N(n) + ", 7\n    for i in range(1, n + 1):\n"
                            "        s = s + i * i % k\n    return s\n")};
}

Workload FloatLoopInVariables(long n) {
  return {"s + i*h (float), vars " + N(n),
          "program bench;\nvar i, n: Integer; s, h: Float;\nbegin\n  s := 0.5; h := 0.5; n := " + N(n) +
              ";\n  for i := 1 to n do s := s + i * h;\n  Answer(s);\nend.\n",
          LuaProgram("", "local s, h, n = 0.5, 0.5, " + N(n) + "\nfor i = 1, n do s = s + i * h end\nreturn s"),
          PythonProgram("", "def work():\n    s, h, n = 0.5, 0.5, " + N(n) + "\n    for i in range(1, n + 1):\n"
                            "        s = s + i * h\n    return s\n")};
}

Workload Int32LoopInVariables(long n) {
  return {"s + i mod k (32-bit), vars " + N(n),
          "program bench;\nvar i, s, n, k: Integer;\nbegin\n  s := 0; n := " + N(n) + "; k := 7;\n"
          "  for i := 1 to n do s := s + i mod k;\n  Answer(s);\nend.\n",
          LuaProgram("", "local s, n, k = 0, " + N(n) + ", 7\nfor i = 1, n do s = s + i % k end\nreturn s"),
          PythonProgram("", "def work():\n    s, n, k = 0, " + N(n) + ", 7\n    for i in range(1, n + 1):\n"
                            "        s = s + i % k\n    return s\n")};
}

// A value looked up by its name in a list of twenty name=value lines; the
// peers look it up in their tables.
Workload NameValueLookup(long n) {
  Workload w{"L.Values['KEY15'] of 20 " + N(n),
             "program bench;\nvar L: TStringList; i, n: Integer; v: String;\nbegin\n"
             "  L := L.Create;\n"
             "  for i := 1 to 20 do L.Add('KEY' + IntToStr(i) + '=value' + IntToStr(i));\n"
             "  n := " + N(n) + "; v := '';\n"
             "  for i := 1 to n do v := L.Values['KEY15'];\n  Answer(v);\n  L.Free;\nend.\n",
             LuaProgram("local t = {}\nfor i = 1, 20 do t['KEY' .. i] = 'value' .. i end\n",
                        "local v, n = '', " + N(n) + "\nfor i = 1, n do v = t['KEY15'] end\nreturn v"),
             PythonProgram("values = {}\nfor i in range(1, 21):\n    values['KEY%d' % i] = 'value%d' % i\n",
                           "def work():\n    v, n = '', " + N(n) + "\n    for i in range(n):\n"
                           "        v = values['KEY15']\n    return v\n")};
  w.library = true;
  return w;
}

// Find in a sorted list of a thousand lines; the peers look the text up in
// a table of positions.
Workload SortedFind(long n) {
  Workload w{"sorted L.Find of 1000 " + N(n),
             "program bench;\nvar L: TStringList; i, n, k, c: Integer;\nbegin\n"
             "  L := L.Create; L.Sorted := True;\n"
             "  for i := 0 to 999 do L.Add('line' + IntToStr(10000 + i));\n"
             "  n := " + N(n) + "; c := 0; k := 0;\n"
             "  for i := 1 to n do if L.Find('line10500', k) then c := c + k;\n"
             "  Answer(c);\n  L.Free;\nend.\n",
             LuaProgram("local pos = {}\nfor i = 0, 999 do pos['line' .. (10000 + i)] = i end\n",
                        "local c, n = 0, " + N(n) + "\nfor i = 1, n do local k = pos['line10500']; "
                        "if k then c = c + k end end\nreturn c"),
             PythonProgram("pos = {}\nfor i in range(1000):\n    pos['line%d' % (10000 + i)] = i\n",
                           "def work():\n    c, n = 0, " + N(n) + "\n    for i in range(n):\n"
                           "        k = pos.get('line10500')\n        if k is not None: c = c + k\n"
                           "    return c\n")};
  w.library = true;
  return w;
}

// A date and an amount formatted for every row, as a report's script does.
Workload RowFormatting(long n) {
  // Day 45000 is 15 March 2023, 19431 days after 1 January 1970.
  Workload w{"FormatDateTime+FormatFloat " + N(n),
             "program bench;\nvar i, n: Integer; s, t: String;\nbegin\n  n := " + N(n) + ";\n"
             "  for i := 1 to n do begin\n"
             "    s := FormatDateTime('dd.mm.yyyy', 45000 + i mod 365);\n"
             "    t := FormatFloat('0.00', i * 0.25);\n  end;\n  Answer(s + ' ' + t);\nend.\n",
             LuaProgram("", "local s, t, n = '', '', " + N(n) + "\nfor i = 1, n do\n"
                            "  s = os.date('!%d.%m.%Y', (19431 + i % 365) * 86400)\n"
                            "  t = string.format('%.2f', i * 0.25)\nend\nreturn s .. ' ' .. t"),
             PythonProgram("import time\n",
                           "def work():\n    s, t, n = '', '', " + N(n) + "\n    for i in range(1, n + 1):\n"
                           "        s = time.strftime('%d.%m.%Y', time.gmtime((19431 + i % 365) * 86400))\n"
                           "        t = '%.2f' % (i * 0.25)\n    return s + ' ' + t\n")};
  w.library = true;
  return w;
}

// ---- Shapes beyond the loops above, each as scripts write it --------------------------

// A procedure with a var parameter called in a loop (the sum handed back
// through it); the peers, which have no var parameters, return the sum.
Workload VarParameterCalls(long n) {
  return {"AddTo(var s, i) calls " + N(n),
          "program bench;\n"
          "procedure AddTo(var a: Integer; b: Integer);\nbegin\n  a := a + b;\nend;\n"
          "var i, s: Integer;\nbegin\n  s := 0;\n"
          "  for i := 1 to " + N(n) + " do AddTo(s, i mod 7);\n  Answer(s);\nend.\n",
          LuaProgram("local function addTo(a, b) return a + b end\n",
                     "local s = 0\nfor i = 1, " + N(n) + " do s = addTo(s, i % 7) end\nreturn s"),
          PythonProgram("def add_to(a, b):\n    return a + b\n",
                        "def work():\n    s = 0\n    for i in range(1, " + N(n) +
                            " + 1):\n        s = add_to(s, i % 7)\n    return s\n")};
}

// Fields of objects held in fields of another, read and written; the
// second statement has its operands the other way round.
Workload NestedFields(long n) {
  return {"seg.A.X := seg.A.X + 1 " + N(n),
          "program bench;\n"
          "type TPoint = class\n  X: Integer;\n  Y: Integer;\nend;\n"
          "type TSegment = class\n  A: TPoint;\n  B: TPoint;\nend;\n"
          "var seg: TSegment; i: Integer;\nbegin\n"
          "  seg := New('TSegment'); seg.A := New('TPoint'); seg.B := New('TPoint');\n"
          "  seg.A.X := 0; seg.B.Y := 0;\n"
          "  for i := 1 to " + N(n) + " do begin\n"
          "    seg.A.X := seg.A.X + 1;\n"
          "    seg.B.Y := seg.A.X mod 3 + seg.B.Y;\n"
          "  end;\n  Answer(seg.A.X + seg.B.Y);\nend.\n",
          LuaProgram("",
                     "local seg = {a = {x = 0, y = 0}, b = {x = 0, y = 0}}\n"
                     "for i = 1, " + N(n) + " do\n"
                     "  seg.a.x = seg.a.x + 1\n"
                     "  seg.b.y = seg.a.x % 3 + seg.b.y\n"
                     "end\nreturn seg.a.x + seg.b.y"),
          PythonProgram("class Point:\n    def __init__(self): self.x = 0; self.y = 0\n"
                        "class Segment:\n    def __init__(self): self.a = Point(); self.b = Point()\n",
                        "def work():\n    seg = Segment()\n    for i in range(" + N(n) + "):\n"
                        "        seg.a.x = seg.a.x + 1\n"
                        "        seg.b.y = seg.a.x % 3 + seg.b.y\n"
                        "    return seg.a.x + seg.b.y\n")};
}

// The 32-bit loops with the operands the other way round: the sum read last.
Workload Int32LoopSwapped(long n) {
  return {"(i mod 7) + s (32-bit) " + N(n),
          "program bench;\nvar i, s: Integer;\nbegin\n  s := 0;\n"
          "  for i := 1 to " + N(n) + " do s := (i mod 7) + s;\n  Answer(s);\nend.\n",
          LuaProgram("", "local s = 0\nfor i = 1, " + N(n) + " do s = (i % 7) + s end\nreturn s"),
          PythonProgram("", "def work():\n    s = 0\n    for i in range(1, " + N(n) +
                                " + 1):\n        s = (i % 7) + s\n    return s\n")};
}

Workload Int32LoopSwappedInVariables(long n) {
  return {"(i mod k) + s (32-bit), vars " + N(n),
          "program bench;\nvar i, s, n, k: Integer;\nbegin\n  s := 0; n := " + N(n) + "; k := 7;\n"
          "  for i := 1 to n do s := (i mod k) + s;\n  Answer(s);\nend.\n",
          LuaProgram("", "local s, n, k = 0, " + N(n) + ", 7\nfor i = 1, n do s = (i % k) + s end\nreturn s"),
          PythonProgram("", "def work():\n    s, n, k = 0, " + N(n) + ", 7\n    for i in range(1, n + 1):\n"
                            "        s = (i % k) + s\n    return s\n")};
}

// A function of two parameters called in a loop, its result added up, as
// scripts call their small helpers.
// The values of a call summed over i = 1..n: `script`, `lua` and `python`
// define the functions, and each side's call (of i) is added to the sum.
Workload SummedCalls(const std::string& name, long n, const std::string& script,
                     const std::string& call, const std::string& lua, const std::string& luaCall,
                     const std::string& python, const std::string& pythonCall) {
  return {name + N(n),
          "program bench;\n" + script + "var i, s: Integer;\nbegin\n  s := 0;\n"
              "  for i := 1 to " + N(n) + " do s := s + " + call + ";\n  Answer(s);\nend.\n",
          LuaProgram(lua, "local s = 0\nfor i = 1, " + N(n) + " do s = s + " + luaCall + " end\nreturn s"),
          PythonProgram(python, "def work():\n    s = 0\n    for i in range(1, " + N(n) +
                                    " + 1):\n        s = s + " + pythonCall + "\n    return s\n")};
}

Workload FunctionCalls(long n) {
  return SummedCalls("s + Max(a, b) calls ", n,
                     "function Max(a, b: Integer): Integer;\nbegin\n"
                     "  if a > b then Result := a else Result := b;\nend;\n",
                     "Max(i mod 13, i mod 7)",
                     "local function max(a, b) if a > b then return a else return b end end\n",
                     "max(i % 13, i % 7)", "def max2(a, b):\n    return a if a > b else b\n",
                     "max2(i % 13, i % 7)");
}

// The name=value lookup with the name made for every probe.
Workload NameValueLookupBuilt(long n) {
  Workload w{"L.Values['KEY'+IntToStr] of 20 " + N(n),
             "program bench;\nvar L: TStringList; i, n, c: Integer;\nbegin\n"
             "  L := L.Create;\n"
             "  for i := 1 to 20 do L.Add('KEY' + IntToStr(i) + '=value' + IntToStr(i));\n"
             "  n := " + N(n) + "; c := 0;\n"
             "  for i := 1 to n do c := c + Length(L.Values['KEY' + IntToStr(1 + i mod 20)]);\n"
             "  Answer(c);\n  L.Free;\nend.\n",
             LuaProgram("local t = {}\nfor i = 1, 20 do t['KEY' .. i] = 'value' .. i end\n",
                        "local c, n = 0, " + N(n) + "\nfor i = 1, n do c = c + #t['KEY' .. (1 + i % 20)] end\n"
                        "return c"),
             PythonProgram("values = {}\nfor i in range(1, 21):\n    values['KEY%d' % i] = 'value%d' % i\n",
                           "def work():\n    c, n = 0, " + N(n) + "\n    for i in range(1, n + 1):\n"
                           "        c = c + len(values['KEY' + str(1 + i % 20)])\n    return c\n")};
  w.library = true;
  return w;
}

// Find in the sorted list with the text made for every probe.
Workload SortedFindBuilt(long n) {
  Workload w{"sorted L.Find('line'+IntToStr) " + N(n),
             "program bench;\nvar L: TStringList; i, n, k, c: Integer;\nbegin\n"
             "  L := L.Create; L.Sorted := True;\n"
             "  for i := 0 to 999 do L.Add('line' + IntToStr(10000 + i));\n"
             "  n := " + N(n) + "; c := 0; k := 0;\n"
             "  for i := 1 to n do if L.Find('line' + IntToStr(10000 + i mod 1200), k) then c := c + k;\n"
             "  Answer(c);\n  L.Free;\nend.\n",
             LuaProgram("local pos = {}\nfor i = 0, 999 do pos['line' .. (10000 + i)] = i end\n",
                        "local c, n = 0, " + N(n) + "\nfor i = 1, n do local k = pos['line' .. (10000 + i % 1200)]; "
                        "if k then c = c + k end end\nreturn c"),
             PythonProgram("pos = {}\nfor i in range(1000):\n    pos['line%d' % (10000 + i)] = i\n",
                           "def work():\n    c, n = 0, " + N(n) + "\n    for i in range(1, n + 1):\n"
                           "        k = pos.get('line' + str(10000 + i % 1200))\n        if k is not None: c = c + k\n"
                           "    return c\n")};
  w.library = true;
  return w;
}

// A text walked letter by letter with Length and Copy, the separators
// counted, as scripts take delimited texts apart.
Workload TextScan(long n) {
  Workload w{"Copy(s, i, 1) = ';' scan " + N(n),
             "program bench;\nvar s: String; i, j, n, c: Integer;\nbegin\n"
             "  s := '';\n  for i := 1 to 100 do s := s + 'ab;cde;' + IntToStr(i) + ';';\n"
             "  n := " + N(n) + "; c := 0;\n"
             "  for j := 1 to n do\n"
             "    for i := 1 to Length(s) do if Copy(s, i, 1) = ';' then c := c + 1;\n"
             "  Answer(c);\nend.\n",
             LuaProgram("local parts = {}\nfor i = 1, 100 do parts[#parts + 1] = 'ab;cde;' .. i .. ';' end\n"
                        "local s = table.concat(parts)\n",
                        "local c, n = 0, " + N(n) + "\nfor j = 1, n do\n"
                        "  for i = 1, #s do if s:sub(i, i) == ';' then c = c + 1 end end\nend\nreturn c"),
             PythonProgram("s = ''.join('ab;cde;%d;' % i for i in range(1, 101))\n",
                           "def work():\n    c, n = 0, " + N(n) + "\n    for j in range(n):\n"
                           "        for i in range(1, len(s) + 1):\n"
                           "            if s[i - 1:i] == ';': c = c + 1\n    return c\n")};
  w.library = true;
  return w;
}

// ---- The mechanisms under the shapes above ---------------------------------------------

// A var parameter handed on to another routine, as helpers hand a counter
// or a sum down; the peers hand the value down and back.
Workload VarParameterHandedOn(long n) {
  return {"Outer(var a) -> Inner(a, b) " + N(n),
          "program bench;\n"
          "procedure Inner(var a: Integer; b: Integer);\nbegin\n  a := a + b;\nend;\n"
          "procedure Outer(var a: Integer; b: Integer);\nbegin\n  Inner(a, b);\nend;\n"
          "var i, s: Integer;\nbegin\n  s := 0;\n"
          "  for i := 1 to " + N(n) + " do Outer(s, i mod 7);\n  Answer(s);\nend.\n",
          LuaProgram("local function inner(a, b) return a + b end\n"
                     "local function outer(a, b) return inner(a, b) end\n",
                     "local s = 0\nfor i = 1, " + N(n) + " do s = outer(s, i % 7) end\nreturn s"),
          PythonProgram("def inner(a, b):\n    return a + b\n"
                        "def outer(a, b):\n    return inner(a, b)\n",
                        "def work():\n    s = 0\n    for i in range(1, " + N(n) +
                            " + 1):\n        s = outer(s, i % 7)\n    return s\n")};
}

// A recursive walk that lends its var counter down to its own calls, the
// counter among other parameters; the peers return the count.
Workload VarParameterInRecursion(int depth) {
  return {"Walk(var count) recursion " + N(depth),
          "program bench;\n"
          "procedure Walk(depth: Integer; var count: Integer; step: Integer);\nbegin\n"
          "  count := count + step;\n"
          "  if depth > 0 then\n  begin\n"
          "    Walk(depth - 1, count, step);\n    Walk(depth - 1, count, step);\n  end;\nend;\n"
          "var c: Integer;\nbegin\n  c := 0;\n  Walk(" + N(depth) + ", c, 1);\n  Answer(c);\nend.\n",
          LuaProgram("local function walk(depth, count, step)\n"
                     "  count = count + step\n"
                     "  if depth > 0 then\n"
                     "    count = walk(depth - 1, count, step)\n"
                     "    count = walk(depth - 1, count, step)\n"
                     "  end\n  return count\nend\n",
                     "return walk(" + N(depth) + ", 0, 1)"),
          PythonProgram("def walk(depth, count, step):\n"
                        "    count = count + step\n"
                        "    if depth > 0:\n"
                        "        count = walk(depth - 1, count, step)\n"
                        "        count = walk(depth - 1, count, step)\n"
                        "    return count\n",
                        "def work():\n    return walk(" + N(depth) + ", 0, 1)\n")};
}

// A function of the lines of a string list of a thousand, summed in a loop:
// each side fills its list with `line` of i and adds up `read` of a line
// (the Lua reader is applied to a parenthesised line, as # takes one).
struct LinesSummed {
  const char* title;
  const char* line;
  const char* read;
  const char* luaLine;
  const char* luaRead;
  const char* pythonLine;
  const char* pythonRead;
};

Workload StringListSummed(const LinesSummed& s, long n) {
  const std::string count = N(n);
  Workload w{std::string(s.title) + " " + count,
             "program bench;\nvar L: TStringList; i, c: Integer;\nbegin\n"
             "  L := L.Create;\n  for i := 0 to 999 do L.Add(" + std::string(s.line) + ");\n"
             "  c := 0;\n"
             "  for i := 1 to " + count + " do c := c + " + s.read + "(L.Strings[i mod 1000]);\n"
             "  Answer(c);\n  L.Free;\nend.\n",
             LuaProgram("local t = {}\nfor i = 0, 999 do t[i + 1] = " + std::string(s.luaLine) + " end\n",
                        "local c = 0\nfor i = 1, " + count + " do c = c + " + s.luaRead +
                            "(t[i % 1000 + 1]) end\nreturn c"),
             PythonProgram("lines = [" + std::string(s.pythonLine) + " for i in range(1000)]\n",
                           "def work():\n    c = 0\n    for i in range(1, " + count +
                               " + 1):\n        c = c + " + s.pythonRead +
                               "(lines[i % 1000])\n    return c\n")};
  w.library = true;
  return w;
}

// The lines read for their lengths.
Workload StringListRead(long n) {
  return StringListSummed({"Length(L.Strings[i])", "'line' + IntToStr(i)", "Length", "'line' .. i",
                           "#", "'line%d' % i", "len"},
                          n);
}

// Numbers kept as the lines, summed.
Workload StringListNumbers(long n) {
  return StringListSummed({"s + StrToInt(L.Strings[i])", "IntToStr(i * 7)", "StrToInt",
                           "tostring(i * 7)", "tonumber", "str(i * 7)", "int"},
                          n);
}

// The lines written in a loop, a line read back now and then.
Workload StringListWrite(long n) {
  Workload w{"L.Strings[i] := x " + N(n),
             "program bench;\nvar L: TStringList; i: Integer; x, y: String;\nbegin\n"
             "  L := L.Create;\n  for i := 0 to 999 do L.Add('');\n"
             "  x := 'even'; y := 'odd';\n"
             "  for i := 1 to " + N(n) + " do\n"
             "    if i mod 2 = 0 then L.Strings[i mod 1000] := x else L.Strings[i mod 1000] := y;\n"
             "  Answer(L.Strings[0] + L.Strings[999]);\n  L.Free;\nend.\n",
             LuaProgram("local t = {}\nfor i = 1, 1000 do t[i] = '' end\n",
                        "local x, y = 'even', 'odd'\nfor i = 1, " + N(n) + " do\n"
                        "  if i % 2 == 0 then t[i % 1000 + 1] = x else t[i % 1000 + 1] = y end\n"
                        "end\nreturn t[1] .. t[1000]"),
             PythonProgram("lines = [''] * 1000\n",
                           "def work():\n    x, y = 'even', 'odd'\n    for i in range(1, " + N(n) +
                               " + 1):\n"
                               "        if i % 2 == 0: lines[i % 1000] = x\n"
                               "        else: lines[i % 1000] = y\n"
                               "    return lines[0] + lines[999]\n")};
  w.library = true;
  return w;
}

// An insertion sort of the lines of a string list, read and written through
// Strings[]; the peers sort their lists the same way.
Workload StringListInsertionSort(int n) {
  const std::string fill = "  seed := 7;\n  for i := 1 to " + N(n) + " do\n  begin\n"
                           "    seed := (seed * 1103 + 12345) mod 65536;\n"
                           "    L.Add('item' + IntToStr(seed));\n  end;\n";
  Workload w{"insertion sort of L.Strings " + N(n),
             "program bench;\nvar L: TStringList; i, j, n, seed: Integer; t: String; moving: Boolean;\n"
             "begin\n  L := L.Create;\n  n := " + N(n) + ";\n" + fill +
             "  for i := 1 to n - 1 do\n  begin\n"
             "    t := L.Strings[i];\n    j := i - 1;\n    moving := True;\n"
             "    while moving do\n"
             "      if j < 0 then moving := False\n"
             "      else if L.Strings[j] > t then\n      begin\n"
             "        L.Strings[j + 1] := L.Strings[j];\n        j := j - 1;\n      end\n"
             "      else moving := False;\n"
             "    L.Strings[j + 1] := t;\n  end;\n"
             "  Answer(L.Strings[0] + L.Strings[n div 2] + L.Strings[n - 1]);\n  L.Free;\nend.\n",
             LuaProgram("",
                        "local L, seed, n = {}, 7, " + N(n) + "\n"
                        "for i = 1, n do\n  seed = (seed * 1103 + 12345) % 65536\n"
                        "  L[i - 1] = 'item' .. seed\nend\n"
                        "for i = 1, n - 1 do\n  local t, j, moving = L[i], i - 1, true\n"
                        "  while moving do\n"
                        "    if j < 0 then moving = false\n"
                        "    elseif L[j] > t then L[j + 1] = L[j]; j = j - 1\n"
                        "    else moving = false end\n  end\n  L[j + 1] = t\nend\n"
                        "return L[0] .. L[n // 2] .. L[n - 1]"),
             PythonProgram("",
                           "def work():\n    L, seed, n = [], 7, " + N(n) + "\n"
                           "    for i in range(n):\n        seed = (seed * 1103 + 12345) % 65536\n"
                           "        L.append('item' + str(seed))\n"
                           "    for i in range(1, n):\n"
                           "        t, j, moving = L[i], i - 1, True\n"
                           "        while moving:\n"
                           "            if j < 0: moving = False\n"
                           "            elif L[j] > t:\n                L[j + 1] = L[j]\n                j = j - 1\n"
                           "            else: moving = False\n"
                           "        L[j + 1] = t\n"
                           "    return L[0] + L[n // 2] + L[n - 1]\n")};
  w.library = true;
  return w;
}

// A function that calls another, called in a loop.
Workload CallsTwoDeep(long n) {
  return {"s + Outer(i) -> Inner calls " + N(n),
          "program bench;\n"
          "function Inner(x: Integer): Integer;\nbegin\n  Result := x * 3;\nend;\n"
          "function Outer(a, b: Integer): Integer;\nbegin\n  Result := Inner(a) + b;\nend;\n"
          "var i, s: Integer;\nbegin\n  s := 0;\n"
          "  for i := 1 to " + N(n) + " do s := s + Outer(i mod 100, 3);\n  Answer(s);\nend.\n",
          LuaProgram("local function inner(x) return x * 3 end\n"
                     "local function outer(a, b) return inner(a) + b end\n",
                     "local s = 0\nfor i = 1, " + N(n) + " do s = s + outer(i % 100, 3) end\nreturn s"),
          PythonProgram("def inner(x):\n    return x * 3\n"
                        "def outer(a, b):\n    return inner(a) + b\n",
                        "def work():\n    s = 0\n    for i in range(1, " + N(n) +
                            " + 1):\n        s = s + outer(i % 100, 3)\n    return s\n")};
}

// A method that reads and writes its own object's fields with its
// parameters.
Workload MethodOwnFields(long n) {
  return {"v.Move(dx, dy) own fields " + N(n),
          "program bench;\n"
          "type TVec = class\n  X: Integer;\n  Y: Integer;\n  procedure Move(dx, dy: Integer);\nend;\n"
          "procedure TVec.Move(dx, dy: Integer);\nbegin\n  X := X + dx;\n  Y := Y + dy;\nend;\n"
          "var v: TVec; i: Integer;\nbegin\n  v := New('TVec');\n  v.X := 0;\n  v.Y := 0;\n"
          "  for i := 1 to " + N(n) + " do v.Move(i mod 7, 1);\n  Answer(v.X + v.Y);\nend.\n",
          LuaProgram("local V = {}\nV.__index = V\n"
                     "function V:move(dx, dy) self.x = self.x + dx; self.y = self.y + dy end\n",
                     "local v = setmetatable({x = 0, y = 0}, V)\nfor i = 1, " + N(n) +
                         " do v:move(i % 7, 1) end\nreturn v.x + v.y"),
          PythonProgram("class Vec:\n    def __init__(self): self.x = 0; self.y = 0\n"
                        "    def move(self, dx, dy):\n        self.x = self.x + dx\n"
                        "        self.y = self.y + dy\n",
                        "def work():\n    v = Vec()\n    for i in range(1, " + N(n) +
                            " + 1):\n        v.move(i % 7, 1)\n    return v.x + v.y\n")};
}


// ---- Ordinary programs beyond the shapes above ----------------------------------------

// Calls three deep whose arguments are expressions of the caller's
// parameters.
Workload NestedExpressionCalls(long n) {
  return SummedCalls("Sq(a - b) + Sq(a + b) nested ", n,
                     "function Sq(x: Integer): Integer;\nbegin\n  Result := x * x;\nend;\n"
                     "function Spread(a, b: Integer): Integer;\nbegin\n  Result := Sq(a - b) + Sq(a + b);\nend;\n"
                     "function Both(a, b: Integer): Integer;\nbegin\n"
                     "  Result := Spread(a + 1, b * 2) - Spread(a, b);\nend;\n",
                     "Both(i mod 10, i mod 7)",
                     "local function sq(x) return x * x end\n"
                     "local function spread(a, b) return sq(a - b) + sq(a + b) end\n"
                     "local function both(a, b) return spread(a + 1, b * 2) - spread(a, b) end\n",
                     "both(i % 10, i % 7)",
                     "def sq(x):\n    return x * x\n"
                     "def spread(a, b):\n    return sq(a - b) + sq(a + b)\n"
                     "def both(a, b):\n    return spread(a + 1, b * 2) - spread(a, b)\n",
                     "both(i % 10, i % 7)");
}

// A function of four parameters that recurses twice with expressions as its
// arguments (the towers of Hanoi, the moves counted).
Workload Hanoi(int n) {
  return Recursion("Hanoi(n - 1, a, c, b) moves " + N(n),
                   "function Hanoi(n, a, b, c: Integer): Integer;\nbegin\n"
                   "  if n = 0 then Result := 0\n"
                   "  else Result := Hanoi(n - 1, a, c, b) + 1 + Hanoi(n - 1, c, b, a);\nend;\n",
                   "local function Hanoi(n, a, b, c)\n"
                   "  if n == 0 then return 0 end\n"
                   "  return Hanoi(n - 1, a, c, b) + 1 + Hanoi(n - 1, c, b, a)\nend\n",
                   "def Hanoi(n, a, b, c):\n"
                   "    if n == 0: return 0\n"
                   "    return Hanoi(n - 1, a, c, b) + 1 + Hanoi(n - 1, c, b, a)\n",
                   "Hanoi(" + N(n) + ", 1, 2, 3)");
}

// The sieve of Eratosthenes over the items, read and written by index in
// while loops; the primes counted.
Workload Sieve(int n) {
  return {"sieve over Items[i] " + N(n),
          "program bench;\nvar i, j, n, c: Integer;\nbegin\n  n := " + N(n) + ";\n"
          "  i := 0;\n  while i < n do begin Items[i] := True; i := i + 1; end;\n"
          "  c := 0;\n  i := 2;\n"
          "  while i < n do begin\n"
          "    if Items[i] then begin\n"
          "      c := c + 1;\n      j := i + i;\n"
          "      while j < n do begin Items[j] := False; j := j + i; end;\n"
          "    end;\n    i := i + 1;\n  end;\n  Answer(c);\nend.\n",
          LuaProgram("", "local n, t, c = " + N(n) + ", {}, 0\n"
                         "local i = 0\nwhile i < n do t[i] = true; i = i + 1 end\n"
                         "i = 2\nwhile i < n do\n  if t[i] then\n    c = c + 1\n    local j = i + i\n"
                         "    while j < n do t[j] = false; j = j + i end\n  end\n  i = i + 1\nend\n"
                         "return c"),
          PythonProgram("", "def work():\n    n, c = " + N(n) + ", 0\n    t = [None] * n\n"
                            "    i = 0\n    while i < n:\n        t[i] = True; i = i + 1\n"
                            "    i = 2\n    while i < n:\n        if t[i]:\n            c = c + 1\n"
                            "            j = i + i\n            while j < n:\n"
                            "                t[j] = False; j = j + i\n        i = i + 1\n"
                            "    return c\n"),
          n};
}

// The least and the greatest of the items (numbers put there first) found
// with a repeat loop.
Workload MinMax(int n) {
  return {"min/max of Items[i] " + N(n),
          "program bench;\nvar i, n, seed, lo, hi, x, k: Integer;\nbegin\n  n := " + N(n) + ";\n"
          "  seed := 7;\n"
          "  for i := 0 to n - 1 do begin seed := (seed * 1103 + 12345) mod 65536; Items[i] := seed; end;\n"
          "  lo := 65536; hi := -1;\n"
          "  for k := 1 to 10 do begin\n    i := 0;\n    repeat\n      x := Items[i];\n"
          "      if x < lo then lo := x;\n      if x > hi then hi := x;\n      i := i + 1;\n"
          "    until i >= n;\n  end;\n  Answer(hi - lo);\nend.\n",
          LuaProgram("", "local n, t, seed = " + N(n) + ", {}, 7\n"
                         "for i = 0, n - 1 do seed = (seed * 1103 + 12345) % 65536; t[i] = seed end\n"
                         "local lo, hi = 65536, -1\n"
                         "for k = 1, 10 do\n  local i = 0\n  repeat\n    local x = t[i]\n"
                         "    if x < lo then lo = x end\n    if x > hi then hi = x end\n    i = i + 1\n"
                         "  until i >= n\nend\nreturn hi - lo"),
          PythonProgram("", "def work():\n    n, seed = " + N(n) + ", 7\n    t = [0] * n\n"
                            "    for i in range(n):\n        seed = (seed * 1103 + 12345) % 65536\n"
                            "        t[i] = seed\n    lo, hi = 65536, -1\n"
                            "    for k in range(10):\n        i = 0\n        while True:\n"
                            "            x = t[i]\n            if x < lo: lo = x\n"
                            "            if x > hi: hi = x\n            i = i + 1\n"
                            "            if i >= n: break\n    return hi - lo\n"),
          n};
}

// A while loop with a chain of tests, as a case of values is written.
Workload BranchingLoop(long n) {
  return {"while with if-chain " + N(n),
          "program bench;\nvar i, n, s, r: Integer;\nbegin\n  n := " + N(n) + "; s := 0; i := 0;\n"
          "  while i < n do begin\n    r := i mod 5;\n"
          "    if r = 0 then s := s + 3\n    else if r = 1 then s := s - 1\n"
          "    else if r = 2 then s := s + i mod 3\n    else s := s + 1;\n"
          "    i := i + 1;\n  end;\n  Answer(s);\nend.\n",
          LuaProgram("", "local n, s, i = " + N(n) + ", 0, 0\nwhile i < n do\n  local r = i % 5\n"
                         "  if r == 0 then s = s + 3\n  elseif r == 1 then s = s - 1\n"
                         "  elseif r == 2 then s = s + i % 3\n  else s = s + 1 end\n"
                         "  i = i + 1\nend\nreturn s"),
          PythonProgram("", "def work():\n    n, s, i = " + N(n) + ", 0, 0\n    while i < n:\n"
                            "        r = i % 5\n        if r == 0: s = s + 3\n"
                            "        elif r == 1: s = s - 1\n        elif r == 2: s = s + i % 3\n"
                            "        else: s = s + 1\n        i = i + 1\n    return s\n")};
}

// Fields of objects handed to a function that reads them and answers
// another object's field.
Workload FieldsThroughCalls(long n) {
  return {"Dist(p, q) over fields " + N(n),
          "program bench;\n"
          "type TPoint = class\n  X: Integer;\n  Y: Integer;\nend;\n"
          "function Dist(p, q: TPoint): Integer;\nbegin\n"
          "  Result := (p.X - q.X) * (p.X - q.X) + (p.Y - q.Y) * (p.Y - q.Y);\nend;\n"
          "var p, q: TPoint; i, s: Integer;\nbegin\n"
          "  p := New('TPoint'); q := New('TPoint'); p.X := 0; p.Y := 0; q.X := 3; q.Y := 4;\n"
          "  s := 0;\n  for i := 1 to " + N(n) + " do begin\n    p.X := i mod 9;\n"
          "    s := s + Dist(p, q);\n  end;\n  Answer(s);\nend.\n",
          LuaProgram("local function dist(p, q)\n"
                     "  return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y)\nend\n",
                     "local p, q, s = {x = 0, y = 0}, {x = 3, y = 4}, 0\n"
                     "for i = 1, " + N(n) + " do\n  p.x = i % 9\n  s = s + dist(p, q)\nend\nreturn s"),
          PythonProgram("class Point:\n    def __init__(self, x, y): self.x = x; self.y = y\n"
                        "def dist(p, q):\n"
                        "    return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y)\n",
                        "def work():\n    p, q, s = Point(0, 0), Point(3, 4), 0\n"
                        "    for i in range(1, " + N(n) + " + 1):\n        p.x = i % 9\n"
                        "        s = s + dist(p, q)\n    return s\n")};
}

// A function that answers a text made of its parameters, called in a loop.
Workload TextFunction(long n) {
  return {"Suffixed(s, i) text function " + N(n),
          "program bench;\n"
          "function Suffixed(s: String; i: Integer): String;\nbegin\n"
          "  if i mod 2 = 0 then Result := s + '-even' else Result := s + '-odd';\nend;\n"
          "var i, c: Integer; t: String;\nbegin\n  c := 0;\n"
          "  for i := 1 to " + N(n) + " do begin\n    t := Suffixed('item', i);\n"
          "    if t = 'item-odd' then c := c + 1 else c := c + 2;\n  end;\n  Answer(c);\nend.\n",
          LuaProgram("local function suffixed(s, i)\n  if i % 2 == 0 then return s .. '-even' end\n"
                     "  return s .. '-odd'\nend\n",
                     "local c = 0\nfor i = 1, " + N(n) + " do\n  local t = suffixed('item', i)\n"
                     "  if t == 'item-odd' then c = c + 1 else c = c + 2 end\nend\nreturn c"),
          PythonProgram("def suffixed(s, i):\n    return s + '-even' if i % 2 == 0 else s + '-odd'\n",
                        "def work():\n    c = 0\n    for i in range(1, " + N(n) + " + 1):\n"
                        "        t = suffixed('item', i)\n"
                        "        if t == 'item-odd': c = c + 1\n        else: c = c + 2\n"
                        "    return c\n")};
}

// A function whose repeat loop ends on two comparisons joined by or, its
// parameter changed in place (the steps of a Collatz-like walk, summed).
Workload JoinedTests(long n) {
  return SummedCalls("until (x <= 1) or (c > k) ", n,
                     "function Steps(x: Integer): Integer;\nvar c: Integer;\nbegin\n  c := 0;\n"
                     "  repeat\n    if x mod 2 = 0 then x := x div 2\n"
                     "    else if x mod 3 = 0 then x := x div 3\n"
                     "    else x := 3 * x + 1;\n    c := c + 1;\n"
                     "  until (x <= 1) or (c > 500);\n  Result := c;\nend;\n",
                     "Steps(i)",
                     "local function steps(x)\n  local c = 0\n  repeat\n"
                     "    if x % 2 == 0 then x = x // 2\n    elseif x % 3 == 0 then x = x // 3\n"
                     "    else x = 3 * x + 1 end\n    c = c + 1\n  until x <= 1 or c > 500\n"
                     "  return c\nend\n",
                     "steps(i)",
                     "def steps(x):\n    c = 0\n    while True:\n"
                     "        if x % 2 == 0: x = x // 2\n        elif x % 3 == 0: x = x // 3\n"
                     "        else: x = 3 * x + 1\n        c = c + 1\n"
                     "        if x <= 1 or c > 500: break\n    return c\n",
                     "steps(i)");
}

// A function counting the items greater than its parameter in a range its
// parameters bound, called in a loop: its loop's limit and its test's
// right operand are parameters.
Workload CountAbove(int n) {
  const std::string last = N(n - 1);
  return {"CountAbove(lo, hi, limit) " + N(n),
          "program bench;\n"
          "function CountAbove(lo, hi, limit: Integer): Integer;\nvar i: Integer;\nbegin\n"
          "  Result := 0;\n  for i := lo to hi do if Items[i] > limit then Result := Result + 1;\nend;\n"
          "var i, k, s: Integer;\nbegin\n  for i := 0 to " + last + " do Items[i] := (i * 7919) mod 1000;\n"
          "  s := 0;\n  for k := 1 to 20 do s := s + CountAbove(0, " + last + ", k * 40);\n  Answer(s);\nend.\n",
          LuaProgram("", "local t = {}\nfor i = 0, " + last + " do t[i] = (i * 7919) % 1000 end\n"
                         "local function countabove(lo, hi, limit)\n  local r = 0\n"
                         "  for i = lo, hi do if t[i] > limit then r = r + 1 end end\n  return r\nend\n"
                         "local s = 0\nfor k = 1, 20 do s = s + countabove(0, " + last + ", k * 40) end\n"
                         "return s"),
          PythonProgram("", "def work():\n    t = [0] * " + N(n) + "\n"
                            "    for i in range(" + N(n) + "): t[i] = (i * 7919) % 1000\n"
                            "    def countabove(lo, hi, limit):\n        r = 0\n"
                            "        for i in range(lo, hi + 1):\n"
                            "            if t[i] > limit: r = r + 1\n        return r\n"
                            "    s = 0\n    for k in range(1, 21): s = s + countabove(0, " + last + ", k * 40)\n"
                            "    return s\n"),
          n};
}

// Flags kept in boolean variables, each made of comparisons joined by or
// and and, one of them negated, then tested, in a function whose answers
// are summed: the multiples of 3 or 5 count themselves, the even numbers
// that are neither count one.
Workload BooleanFlags(long n) {
  return SummedCalls("Flagged(i): or/and/not ", n,
                     "function Flagged(i: Integer): Integer;\nvar f, g: Boolean;\nbegin\n"
                     "  f := (i mod 3 = 0) or (i mod 5 = 0);\n"
                     "  g := not f and (i mod 2 = 0);\n"
                     "  Result := 0;\n  if f then Result := i;\n  if g then Result := 1;\nend;\n",
                     "Flagged(i)",
                     "local function flagged(i)\n"
                     "  local f = (i % 3 == 0) or (i % 5 == 0)\n"
                     "  local g = not f and (i % 2 == 0)\n"
                     "  local r = 0\n  if f then r = i end\n  if g then r = 1 end\n  return r\nend\n",
                     "flagged(i)",
                     "def flagged(i):\n"
                     "    f = (i % 3 == 0) or (i % 5 == 0)\n"
                     "    g = not f and (i % 2 == 0)\n"
                     "    r = 0\n    if f: r = i\n    if g: r = 1\n    return r\n",
                     "flagged(i)");
}

// A float function of an integer, eight of Newton's steps towards its
// square root, the results summed (the sum a float from the first on).
Workload NewtonRoots(long n) {
  return SummedCalls("s + Root(i), Newton ", n,
                     "function Root(x: Float): Float;\nvar g: Float; k: Integer;\nbegin\n"
                     "  g := x / 2 + 1;\n  for k := 1 to 8 do g := (g + x / g) / 2;\n"
                     "  Result := g;\nend;\n",
                     "Root(i)",
                     "local function root(x)\n  local g = x / 2 + 1\n"
                     "  for k = 1, 8 do g = (g + x / g) / 2 end\n  return g\nend\n",
                     "root(i)",
                     "def root(x):\n    g = x / 2 + 1\n    for k in range(8):\n"
                     "        g = (g + x / g) / 2\n    return g\n",
                     "root(i)");
}

// A list of a thousand objects linked by a field, walked from its head to
// nil again and again, a field of each node summed.
Workload ListWalk(int walks) {
  return {"walk 1000 linked objects x" + N(walks),
          "program bench;\n"
          "type TNode = class\n  Value: Integer;\n  Next: TNode;\nend;\n"
          "var head, p: TNode; i, r, s: Integer;\nbegin\n  head := nil;\n"
          "  for i := 1 to 1000 do begin\n    p := New('TNode');\n    p.Value := i mod 17;\n"
          "    p.Next := head;\n    head := p;\n  end;\n  s := 0;\n"
          "  for r := 1 to " + N(walks) + " do begin\n    p := head;\n"
          "    while p <> nil do begin\n      s := s + p.Value;\n      p := p.Next;\n    end;\n"
          "  end;\n  Answer(s);\nend.\n",
          LuaProgram("", "local head = nil\n"
                         "for i = 1, 1000 do head = {value = i % 17, next = head} end\n"
                         "local s = 0\nfor r = 1, " + N(walks) + " do\n  local p = head\n"
                         "  while p ~= nil do\n    s = s + p.value\n    p = p.next\n  end\nend\n"
                         "return s"),
          PythonProgram("class Node:\n    def __init__(self, value, next):\n"
                        "        self.value = value\n        self.next = next\n",
                        "def work():\n    head = None\n    for i in range(1, 1001):\n"
                        "        head = Node(i % 17, head)\n    s = 0\n    for r in range(" +
                            N(walks) + "):\n"
                        "        p = head\n        while p is not None:\n"
                        "            s += p.value\n            p = p.next\n    return s\n")};
}

std::vector<Workload> Workloads() {
  std::vector<Workload> all;
  for (long n : {10000000L, 20000000L}) all.push_back(Int64Loop(n));
  for (long n : {5000000L, 10000000L}) all.push_back(FloatLoop(n));
  for (long n : {10000000L, 20000000L}) all.push_back(Int32Loop(n));
  for (int n : {100000, 200000}) all.push_back(QuickSort(n));
  for (int n : {30, 32}) all.push_back(Fib(n));
  for (long n : {2000000L, 4000000L}) all.push_back(MethodCalls(n));
  for (Append how : {Append::Variable, Append::TwoConstants, Append::VarParameter})
    for (long n : {100000L, 200000L}) all.push_back(Text(how, n));
  for (long n : {10000000L, 20000000L}) all.push_back(Int64LoopInVariables(n));
  for (long n : {5000000L, 10000000L}) all.push_back(FloatLoopInVariables(n));
  for (long n : {10000000L, 20000000L}) all.push_back(Int32LoopInVariables(n));
  for (long n : {10000000L, 20000000L}) all.push_back(Int32LoopSwapped(n));
  for (long n : {10000000L, 20000000L}) all.push_back(Int32LoopSwappedInVariables(n));
  for (long n : {2000000L, 4000000L}) all.push_back(VarParameterCalls(n));
  for (long n : {2000000L, 4000000L}) all.push_back(NestedFields(n));
  for (long n : {2000000L, 4000000L}) all.push_back(FunctionCalls(n));
  for (long n : {1000000L, 2000000L}) all.push_back(VarParameterHandedOn(n));
  for (int depth : {19, 20}) all.push_back(VarParameterInRecursion(depth));
  for (long n : {1000000L, 2000000L}) all.push_back(CallsTwoDeep(n));
  for (long n : {1000000L, 2000000L}) all.push_back(MethodOwnFields(n));
  for (int n : {18, 19}) all.push_back(Hanoi(n));
  for (long n : {500000L, 1000000L}) all.push_back(NestedExpressionCalls(n));
  for (int n : {1000000, 2000000}) all.push_back(Sieve(n));
  for (int n : {200000, 400000}) all.push_back(MinMax(n));
  for (long n : {5000000L, 10000000L}) all.push_back(BranchingLoop(n));
  for (long n : {1000000L, 2000000L}) all.push_back(FieldsThroughCalls(n));
  for (long n : {1000000L, 2000000L}) all.push_back(TextFunction(n));
  for (long n : {50000L, 100000L}) all.push_back(JoinedTests(n));
  for (int n : {100000, 200000}) all.push_back(CountAbove(n));
  for (long n : {1000000L, 2000000L}) all.push_back(BooleanFlags(n));
  for (long n : {200000L, 400000L}) all.push_back(NewtonRoots(n));
  for (int walks : {1500, 3000}) all.push_back(ListWalk(walks));
  // The library's host comes last: it takes over the script model for good.
  for (long n : {2000000L, 4000000L}) all.push_back(NameValueLookup(n));
  for (long n : {1000000L, 2000000L}) all.push_back(SortedFind(n));
  for (long n : {500000L, 1000000L}) all.push_back(NameValueLookupBuilt(n));
  for (long n : {500000L, 1000000L}) all.push_back(SortedFindBuilt(n));
  for (long n : {500L, 1000L}) all.push_back(TextScan(n));
  for (long n : {200000L, 400000L}) all.push_back(RowFormatting(n));
  for (long n : {2000000L, 4000000L}) all.push_back(StringListRead(n));
  for (long n : {2000000L, 4000000L}) all.push_back(StringListWrite(n));
  for (int n : {2000, 3000}) all.push_back(StringListInsertionSort(n));
  for (long n : {1000000L, 2000000L}) all.push_back(StringListNumbers(n));
  return all;
}

// ---- Runs and figures --------------------------------------------------------------------

Run RunScript(TEntryItem* program, int sortItems) {
  items.clear();
  items = SortItems(sortItems);
  answer = Variant();
  Run run;
  double start = CpuSeconds();
  Variant ignored;
  program->Call(ignored, nullptr, {});
  run.seconds = CpuSeconds() - start;
  run.answer = AnswerText(answer);
  // The objects a run made go with it.
  for (TObject* object : objects) delete object;
  objects.clear();
  items.clear();
  return run;
}

struct Figures {
  double median = -1;
  double low = -1;
  double high = -1;
  std::string answer;
  bool consistent = true;  // every run gave the same answer
};

Figures Summarise(const std::vector<Run>& runs) {
  Figures f;
  std::vector<double> seconds;
  for (const Run& run : runs) {
    if (run.seconds < 0) {
      f.answer = run.answer;
      return f;
    }
    seconds.push_back(run.seconds);
    if (f.answer.empty()) f.answer = run.answer;
    else if (run.answer != f.answer) f.consistent = false;
  }
  if (seconds.empty()) return f;
  std::sort(seconds.begin(), seconds.end());
  std::size_t m = seconds.size() / 2;
  f.median = seconds.size() % 2 ? seconds[m] : (seconds[m - 1] + seconds[m]) / 2;
  f.low = seconds.front();
  f.high = seconds.back();
  return f;
}

std::string Cell(const Figures& f) {
  if (f.median < 0) return "-";
  char text[64];
  std::snprintf(text, sizeof text, "%.4f (%.4f-%.4f)", f.median, f.low, f.high);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  bool scriptOnly = false;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--script-only") scriptOnly = true;
    else only = arg;
  }
  bench::HoldToThisProcessor();
  // A machine without a peer still runs the bench: that peer's ratios and
  // goal are left out, and said so.
  const bool haveLua = !scriptOnly && PeerPresent("lua5.4");
  const bool havePython = !scriptOnly && PeerPresent("python3");
  if (!scriptOnly && !haveLua) std::printf("lua5.4 is not installed: the ratios to Lua are left out\n");
  if (!scriptOnly && !havePython) std::printf("python3 is not installed: the ratios to Python are left out\n");
  std::printf("CPU seconds: median (lowest-highest) of %d interleaved runs\n", runs);
  std::printf("%-32s %-28s %-28s %-28s %7s %7s  %s\n", "workload", "script", "lua 5.4",
              "python 3", "/lua", "/python", "answer");
  bool allMet = true;
  std::unique_ptr<LibraryHost> library;
  for (const Workload& w : Workloads()) {
    if (w.name.rfind(only, 0) != 0) continue;
    std::unique_ptr<Model> model;
    TEntryItem* program = nullptr;
    if (w.library) {
      if (!library) library = std::make_unique<LibraryHost>();
      program = library->Compile(w.script);
    } else {
      model = std::make_unique<Model>();
      program = model->Compile(w.script);
    }
    std::vector<Run> script, lua, python;
    for (int run = 0; run < runs; ++run) {
      script.push_back(RunScript(program, w.sortItems));
      if (haveLua) lua.push_back(RunPeer("lua5.4", PeerFile("lua"), w.lua));
      if (havePython) python.push_back(RunPeer("python3", PeerFile("py"), w.python));
    }
    Figures s = Summarise(script), l = Summarise(lua), p = Summarise(python);
    std::string verdict = s.answer;
    if (!s.consistent || (haveLua && (!l.consistent || s.answer != l.answer)) ||
        (havePython && (!p.consistent || s.answer != p.answer)))
      verdict = "DIFFERENT: " + s.answer + " / " + l.answer + " / " + p.answer;
    char toLua[16] = "-", toPython[16] = "-";
    if (s.median >= 0 && l.median > 0)
      std::snprintf(toLua, sizeof toLua, "%.2f", s.median / l.median);
    if (s.median >= 0 && p.median > 0)
      std::snprintf(toPython, sizeof toPython, "%.2f", s.median / p.median);
    // Goals: within 1.5 times Lua and no slower than Python, the same answer.
    const bool met = scriptOnly || (s.median >= 0 && verdict == s.answer &&
                                    (!haveLua || (l.median > 0 && s.median <= 1.5 * l.median)) &&
                                    (!havePython || (p.median > 0 && s.median <= p.median)));
    allMet = allMet && met;
    std::printf("%-32s %-28s %-28s %-28s %7s %7s  %s%s\n", w.name.c_str(), Cell(s).c_str(),
                Cell(l).c_str(), Cell(p).c_str(), toLua, toPython, verdict.c_str(),
                met ? "" : "  (goal missed)");
    std::fflush(stdout);
    if (w.library) delete program;
  }
  if (!scriptOnly)
    std::printf("goals (every workload <= 1.5 x Lua 5.4 and <= 1 x Python 3): %s\n",
                !allMet ? "missed" : haveLua && havePython ? "met" : "met where a peer ran");
  return allMet ? 0 : 1;
}
