/*
 * Builds a small script class model with native routines, compiles program texts against it, runs
 * them and gathers what they print or how they fail as text. The constructor creates the classes
 * and registers the handlers, Run takes each program through CompileProgram and Call, and the
 * destructor takes everything down again. The handlers are plain functions that get just a result,
 * an instance and arguments, so they reach the model through one file-wide pointer. For that
 * reason a test should keep one model alive at a time.
 */
#include "tests/script/script_fixture.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/classes/streams.h"
#include "script/qelcoder.h"

namespace qel::test {

QEL_RTTI(TTestThing) {
  c.Property("Caption", &TTestThing::Caption, &TTestThing::SetCaption);
  c.Property("Count", &TTestThing::Count, &TTestThing::SetCount);
  c.Property("Ratio", &TTestThing::Ratio, &TTestThing::SetRatio);
  c.Property("Active", &TTestThing::Active, &TTestThing::SetActive);
  c.Property("Kind", &TTestThing::Kind, &TTestThing::SetKind);
  c.Property("Buddy", &TTestThing::Buddy, &TTestThing::SetBuddy);
  c.Property("Big", &TTestThing::Big, &TTestThing::SetBig);
}

namespace {

// Set by the constructor and reset to nil by the destructor. With two models alive, the handlers
// would serve the newer one, and destroying either would leave them with nil.
ScriptModel* current = nullptr;

// The map outlives a model, which is why the constructor clears it; otherwise one test would see
// the cells of the one before.
std::map<int, Variant>& Cells() {
  static std::map<int, Variant> cells;
  return cells;
}

// Spells out Empty and Null so that output can tell them apart from an empty string. Arrays are
// written element by element through recursion, so an array of 1 and Null gives "[1, Null]".
std::string ValueText(const Variant& v) {
  switch (v.VarType()) {
    case varEmpty: return "Empty";
    case varNull: return "Null";
    case varBoolean: return v.RawBoolean() ? "True" : "False";
    default: break;
  }
  if (v.IsArray()) {
    std::string text = "[";
    // Runs between the array's own bounds, as a script array need not start at 0.
    for (int i = VarArrayLowBound(v, 1); i <= VarArrayHighBound(v, 1); ++i) {
      if (i > VarArrayLowBound(v, 1)) text += ", ";
      text += ValueText(VarArrayGet(v, {i}));
    }
    return text + "]";
  }
  return VarToStr(v);
}

void Print(Variant&, TObject*, std::span<Variant> args) {
  current->Output() += ValueText(args[0]) + "\n";
}

void TypeOf(Variant& result, TObject*, std::span<Variant> args) {
  result = Variant(static_cast<std::int32_t>(args[0].VarType()));
}

void NewObject(Variant& result, TObject*, std::span<Variant> args) {
  TCls* cls = FindCls(args[0].AsString());
  if (!cls) throw Exception("New: no class " + args[0].AsString());
  TFieldFrame* object = NewScriptObject(cls);
  // The list owns the object from here on: Free takes it out again, and the destructor deletes
  // whatever is left.
  current->Objects().push_back(object);
  result = ObjToVar(object);
}

void FreeObject(Variant&, TObject*, std::span<Variant> args) {
  TObject* object = VarToObj(args[0]);
  auto& objects = current->Objects();
  // Compares addresses only. An object that New did not make, or that is no longer listed, is
  // refused with an exception the script can see.
  auto it = std::find(objects.begin(), objects.end(), object);
  if (it == objects.end()) throw Exception("Free: not a script object");
  // Must leave the list, or the model's destructor would delete it a second time.
  objects.erase(it);
  delete object;
}

void RaiseError(Variant&, TObject*, std::span<Variant> args) {
  throw Exception(args[0].AsString());
}

TEntryItem* RootRoutine(const Variant& name) {
  TCompItem* item = current->Root()->ItemByName(name.AsString());
  // The nil test has to come first, since an unknown name gives no item to ask for its class.
  if (!item || !item->InheritsFrom(TEntryItem::StaticClass()))
    throw Exception("no routine " + name.AsString());
  return static_cast<TEntryItem*>(item);
}

// Calls a script function without arguments; an exception is caught and
// the result is answered all the same.
void CallCatch(Variant& result, TObject*, std::span<Variant> args) {
  try {
    // The result is handed on by reference, so a value the routine assigned before it raised is
    // still there for the caller.
    RootRoutine(args[0])->Call(result, nullptr, {});
  } catch (const Exception& e) {
    current->Output() += "caught: " + EscapeBreaks(e.Message()) + "\n";
  }
}

void Twice(Variant&, TObject*, std::span<Variant> args) {
  // Writes back into the argument. This reaches the script's variable because the routine is
  // registered with varMask 1, which makes parameter 0 a var parameter.
  args[0] = VarBinaryOp(args[0], Variant(2), VarOp::Multiply);
}

void GetCell(Variant& result, TObject*, std::span<Variant> args) {
  // Uses find and not [], so reading an unset cell answers Empty without creating an entry.
  auto it = Cells().find(args[0].AsInteger());
  result = it == Cells().end() ? Variant() : it->second;
}

void SetCell(Variant&, TObject*, std::span<Variant> args) {
  Cells()[args[0].AsInteger()] = args[1];
}

// Grid[row, column] and Row[i]: indexed properties whose handlers scribble
// over their arguments when done; the script's indices and values must not
// change with them.
std::map<std::vector<std::int64_t>, Variant>& GridCells() {
  // Keys are index lists of any length, so Row and Grid can share the map: {1} and {1, 2} are
  // different keys.
  static std::map<std::vector<std::int64_t>, Variant> cells;
  return cells;
}

std::vector<std::int64_t> GridKey(std::span<Variant> indices) {
  std::vector<std::int64_t> key;
  for (const Variant& index : indices) key.push_back(index.AsInt64());
  return key;
}

void Scribble(std::span<Variant> args) {
  for (Variant& arg : args) arg = Variant(std::string("scribbled"));
}

void GetGridCell(Variant& result, TObject*, std::span<Variant> args) {
  auto it = GridCells().find(GridKey(args));
  // The result is copied out before the arguments are overwritten.
  result = it == GridCells().end() ? Variant() : it->second;
  Scribble(args);
}

void SetGridCell(Variant&, TObject*, std::span<Variant> args) {
  // The value to store comes last, after the indices: Grid[2, 3] := 7 arrives as 2, 3, 7 and is
  // stored under {2, 3}.
  GridCells()[GridKey(args.first(args.size() - 1))] = args.back();
  Scribble(args);
}

TTestThing* ThingOf(TObject* instance) {
  // Checked before the cast, so a call without an instance or on another class ends in an
  // exception and not in a wrong pointer.
  if (!instance || !instance->InheritsFrom(TTestThing::StaticClass()))
    throw Exception("not a TTestThing");
  return static_cast<TTestThing*>(instance);
}

void ThingSum(Variant& result, TObject* instance, std::span<Variant> args) {
  result = Variant(ThingOf(instance)->Count() + args[0].AsInteger() + args[1].AsInteger());
}

void ThingBump(Variant&, TObject* instance, std::span<Variant>) {
  TTestThing* thing = ThingOf(instance);
  thing->SetCount(thing->Count() + 1);
}

}  // namespace

// Keeps a message with line breaks on a single line of output, so one error stays one line in the
// expected text.
std::string EscapeBreaks(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\r') escaped += "\\r";
    else if (c == '\n') escaped += "\\n";
    else escaped += c;
  }
  return escaped;
}

ScriptModel* ScriptModel::Current() { return current; }

ScriptModel::ScriptModel() {
  current = this;
  Cells().clear();
  // The root comes before everything else, because the types, routines and constants below are
  // created under it.
  root_ = Create<TCls>(nullptr);
  SetRootCls(root_);
  for (const char* name : {"String", "Integer", "Pointer"}) FindOrCreateCls(root_, name);
  TCls* real = FindOrCreateCls(root_, "Float");
  SetFloatCls(real);
  for (const char* name : {"Real", "Single", "Double", "Extended", "Comp", "Currency"})
    FindOrCreateCls(real, name);
  for (TClass cls : {TCls::StaticClass(), TEntryCls::StaticClass(), TProcedureCls::StaticClass(),
                     TFunctionCls::StaticClass(), TSafeProcedureCls::StaticClass(),
                     TSafeFunctionCls::StaticClass(), TEntryItem::StaticClass(),
                     TUnitCls::StaticClass(), TProgramCls::StaticClass()})
    ClsOfClass(cls);
  // Found by name among the mirrors made by the loop above, so that loop has to run first.
  TCls* entryCls = FindCls("TEntryCls");
  auto* unitCls = Create<TUnitCls>(entryCls);
  unitCls->SetName("TUnitCls");
  SetUnitCls(unitCls);
  auto* programCls = Create<TProgramCls>(entryCls);
  programCls->SetName("TProgramCls");
  SetProgramCls(programCls);
  ClsOfClass(TValueItem::StaticClass());

  AddRoutine("Print", &Print, 1, false);
  AddRoutine("TypeOf", &TypeOf, 1, true);
  AddRoutine("New", &NewObject, 1, true);
  AddRoutine("Free", &FreeObject, 1, false);
  AddRoutine("Raise", &RaiseError, 1, false);
  AddRoutine("CallCatch", &CallCatch, 1, true);
  AddRoutine("Twice", &Twice, 1, false, 1);
  auto* cells = Create<TArrayPropItem>(root_);
  cells->SetDimCount(1);
  cells->GetValueProc = &GetCell;
  cells->SetValueProc = &SetCell;
  cells->SetName("Cells");
  GridCells().clear();
  // Both properties use the same pair of handlers, which tell them apart just by the number of
  // indices they receive.
  for (int dims : {1, 2}) {
    auto* grid = Create<TArrayPropItem>(root_);
    grid->SetDimCount(dims);
    grid->GetValueProc = &GetGridCell;
    grid->SetValueProc = &SetGridCell;
    grid->SetName(dims == 1 ? "Row" : "Grid");
  }

  // Sum and Bump go on the mirror of the native class instead of the root, so their handlers are
  // given the object they are called on.
  TCls* thingCls = ClsOfClass(TTestThing::StaticClass());
  AddRoutine("Sum", &ThingSum, 2, true, 0, thingCls);
  AddRoutine("Bump", &ThingBump, 0, false, 0, thingCls);
  things_ = Create<TComponent>(nullptr);
  thing_ = Create<TTestThing>(things_);
  thing_->SetName("Thing1");
  TReservedConstItem* thing = AddConst("Thing", ObjToVar(thing_));
  thing->SetCls(thingCls);
  AddConst("Answer", Variant(42));
}

ScriptModel::~ScriptModel() {
  // Script objects go before root_, while the classes they were made from still exist. The
  // constant Thing under root_ refers to a native object, so things_ goes after root_.
  for (TObject* object : objects_) delete object;
  delete root_;
  delete things_;
  // These settings are shared beyond the model, and the classes they named were just freed with
  // root_.
  SetUnitCls(nullptr);
  SetProgramCls(nullptr);
  current = nullptr;
}

TEntryItem* ScriptModel::AddRoutine(const std::string& name, TClsProcEntry handler,
                                    int paramCount, bool isFunction, unsigned varMask,
                                    TCls* cls) {
  auto* entry = Create<TEntryItem>(cls ? cls : root_);
  TEntryCls* signature = isFunction ? static_cast<TEntryCls*>(Create<TFunctionCls>(entry))
                                    : static_cast<TEntryCls*>(Create<TProcedureCls>(entry));
  // Bit i of varMask decides parameter i: a mask of 2 with two parameters makes "_0" a value and
  // "_1" a var parameter.
  for (int i = 0; i < paramCount; ++i)
    AddParamItem(signature, "_" + std::to_string(i), (varMask >> i) & 1 ? pfItemVar : 0);
  if (isFunction) static_cast<TFunctionCls*>(signature)->SetResultClsName("Variant");
  entry->SetCls(signature);
  entry->CallProc = handler;
  entry->SetName(name);
  return entry;
}

TReservedConstItem* ScriptModel::AddConst(const std::string& name, const Variant& value) {
  auto* item = Create<TReservedConstItem>(root_);
  item->SetValue(value);
  item->SetName(name);
  return item;
}

TEntryItem* ScriptModel::CompileProgram(const std::string& text) {
  auto* entry = Create<TEntryItem>(root_);
  entry->SetCls(ProgramCls());
  entry->SetName("Program");
  TStringStream stream(text);
  try {
    CompilerClass(stream)->Compile(entry);
  } catch (...) {
    // A failed compile leaves a partly built entry under root_. It is removed before the exception
    // goes on, so the model stays usable.
    delete entry;
    throw;
  }
  return entry;
}

std::string ScriptModel::Run(const std::string& text) {
  // Programs separated by lines "//----" run one after the other in this model.
  std::vector<std::string> programs(1);
  std::size_t start = 0;
  // Text that ends in a line break brings one more round with an empty line, which adds nothing.
  // Empty text still gives one empty program.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
    // Line ends are stripped from a copy for the comparison, so a separator followed by CR LF is
    // recognised too, while the program keeps its original line ends.
    std::string bare = line;
    while (!bare.empty() && (bare.back() == '\n' || bare.back() == '\r')) bare.pop_back();
    if (bare == "//----") programs.emplace_back();
    else programs.back() += line;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  for (const std::string& program : programs) {
    // Programs run in order and the first failure ends the run, with the output so far and the
    // error as the last line. Each entry is deleted before the next program is compiled, while
    // cells, objects and constants carry over.
    TEntryItem* entry = nullptr;
    try {
      entry = CompileProgram(program);
    } catch (const Exception& e) {
      output_ += "compile error: " + EscapeBreaks(e.Message()) + "\n";
      return output_;
    }
    try {
      Variant result;
      entry->Call(result, nullptr, {});
    } catch (const Exception& e) {
      output_ += "run error: " + EscapeBreaks(e.Message()) + "\n";
      delete entry;
      return output_;
    }
    delete entry;
  }
  // The output is not cleared between calls, so a second Run on the same model answers the earlier
  // text as well.
  return output_;
}

}  // namespace qel::test
