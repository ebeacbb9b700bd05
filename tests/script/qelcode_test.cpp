// The class model, frames, calls from native code, formulas and the
// compiler's entry kinds: what script cases cannot reach.
#include "script/qelcode.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/classes/streams.h"
#include "script/qelcode2.h"
#include "script/qelcodef.h"
#include "script/qelcodew.h"
#include "script/qelcodew_ops.h"
#include "tests/script/script_fixture.h"

namespace qel::test {
namespace {

std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "no error";
}

TEST(ClassModelTest, NamesAndRegistry) {
  ScriptModel model;
  TCls* root = model.Root();
  EXPECT_EQ(FindCls(""), root);
  EXPECT_EQ(FindCls("integer"), FindCls("INTEGER"));
  EXPECT_EQ(FindCls("Real")->ClsParent(), FloatCls());

  // An item without a class reads " "; an unknown type name makes an empty
  // class under the root class.
  auto* item = Create<TVarItem>(root);
  EXPECT_EQ(item->ClsName(), " ");
  item->SetClsName("TNeverHeardOf");
  ASSERT_NE(FindCls("TNeverHeardOf"), nullptr);
  EXPECT_EQ(FindCls("TNeverHeardOf")->Owner(), root);
  EXPECT_EQ(item->ClsName(), "TNeverHeardOf");

  // A second member of a name keeps the first.
  std::string type;
  TCompItem* first = AddMember("TTestThing.Extra:Integer", TPropItem::StaticClass(), type);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(type, "Integer");
  EXPECT_EQ(AddMember("ttestthing.EXTRA", TPropItem::StaticClass(), type), nullptr);
  EXPECT_EQ(AddMember("TNoClass.Extra", TPropItem::StaticClass(), type), nullptr);
  EXPECT_EQ(FindCls("TTestThing")->ItemByName("extra"), first);
  TCompItem* global = AddMember("Globally", TPropItem::StaticClass(), type);
  ASSERT_NE(global, nullptr);
  EXPECT_EQ(global->Owner(), root);
  EXPECT_EQ(type, "Variant");
  EXPECT_EQ(AddMember("A.B.Count2", TPropItem::StaticClass(), type), nullptr);  // no class "B"

  std::string name;
  EXPECT_EQ(SplitNameType("Name:Type:More", name, type), 5);
  EXPECT_EQ(name, "Name");
  EXPECT_EQ(type, "Type:More");
}

TEST(ClassModelTest, MirrorsNativeClassesWithTheirParents) {
  ScriptModel model;
  TCls* thing = ClsOfClass(TTestThing::StaticClass());
  EXPECT_EQ(thing->NativeClass(), TTestThing::StaticClass());
  EXPECT_EQ(ClsOfClass(TTestThing::StaticClass()), thing);
  TCls* component = thing->ClsParent();
  ASSERT_NE(component, nullptr);
  EXPECT_EQ(component->Name(), "TComponent");
  EXPECT_EQ(component->ClsParent()->Name(), "TPersistent");
  EXPECT_NE(GetClass("TTestThing"), nullptr);  // registered for form text too
  EXPECT_EQ(ClsOfClass(nullptr), model.Root());

  // One item per published property, of the class its kind asks for, and
  // the inherited ones are found through the parent.
  EXPECT_TRUE(thing->ItemByName("Caption")->InheritsFrom(TStrSysPropItem::StaticClass()));
  EXPECT_TRUE(thing->ItemByName("Count")->InheritsFrom(TOrdSysPropItem::StaticClass()));
  EXPECT_TRUE(thing->ItemByName("Ratio")->InheritsFrom(TFloatSysPropItem::StaticClass()));
  EXPECT_TRUE(thing->ItemByName("Buddy")->InheritsFrom(TClassSysPropItem::StaticClass()));
  EXPECT_TRUE(thing->ItemByName("Big")->InheritsFrom(TInt64SysPropItem::StaticClass()));
  EXPECT_EQ(thing->ItemByName("Buddy")->Cls(), thing);
  EXPECT_TRUE(thing->HasItem("Caption"));
  EXPECT_FALSE(thing->HasItem("Name"));
  ASSERT_NE(thing->ItemByName("Name"), nullptr);
  EXPECT_EQ(thing->ItemByName("Name")->Owner(), component);

  // Method-typed properties of the model's own classes get signature classes.
  TCls* getValue = FindCls("TGetValueNotify");
  ASSERT_NE(getValue, nullptr);
  EXPECT_TRUE(getValue->InheritsFrom(TFunctionCls::StaticClass()));
  EXPECT_EQ(static_cast<TEntryCls*>(getValue)->ParamCount(), 1);
}

TEST(ClassModelTest, ValueAccessOfItems) {
  ScriptModel model;
  TTestThing* thing = model.Thing();
  TCls* cls = ClsOfClass(TTestThing::StaticClass());
  auto* caption = static_cast<TValueItem*>(cls->ItemByName("Caption"));
  caption->SetValue(thing, Variant("hello"));
  EXPECT_EQ(thing->Caption(), "hello");
  Variant value;
  caption->GetValue(value, thing);
  EXPECT_EQ(value.AsString(), "hello");
  EXPECT_NE(MessageOf([&] { caption->GetValue(value, nullptr); }), "no error");

  // Without a handler a getter answers the instance, a setter does nothing.
  auto* plain = Create<TValueItem>(cls);
  plain->GetValue(value, thing);
  EXPECT_EQ(VarToObj(value), thing);
  plain->SetValue(thing, Variant(1));

  // A frame item needs a value frame.
  auto* field = Create<TFieldItem>(cls);
  field->SetName("F");
  EXPECT_EQ(MessageOf([&] { field->GetValue(value, nullptr); }),
            "F! TFrameItem.FindValueFrame(Slf = nil)");
  EXPECT_EQ(MessageOf([&] { field->GetValue(value, thing); }),
            "F! TFrameItem.FindValueFrame(Slf is not TValueFrame)");
  TVarFrame other(model.Root(), nullptr, 3);
  EXPECT_EQ(MessageOf([&] { field->GetValue(value, &other); }), "TValueFrame.FindValueFrame = nil");
  TVarFrame frame(cls, nullptr, 1);
  EXPECT_EQ(MessageOf([&] { field->GetValue(value, &frame); }), "TVarFrame! Range Error");
  EXPECT_EQ(MessageOf([] { TVarFrame f(nullptr, nullptr, 0); f.FindValueFrame(nullptr); }),
            "TValueFrame.FindValueFrame(AOwner = nil)");
}

TEST(ClassModelTest, CodeOfAComponentSeesItsSiblingsThroughTheSiteClass) {
  ScriptModel model;
  auto* form = Create<TComponent>(nullptr);
  auto* button = Create<TTestThing>(form);
  button->SetName("Button1");
  auto* site = Create<TSiteInstanceCls>(form);
  site->SetClsParent(ClsOfClass(TComponent::StaticClass()));
  site->SetName(form->ClassName() + ClsPtrToStr(form));
  auto* field = Create<TComponentFieldItem>(site);
  field->SetName("Button1");
  // A node without master, owned below the form, looks names up there.
  auto* probe = Create<TComp>(button);
  EXPECT_EQ(probe->ItemByName("button1"), field);
  EXPECT_EQ(probe->ItemByName("Nothing"), nullptr);
  Variant value;
  field->GetValue(value, form);
  EXPECT_EQ(VarToObj(value), button);
  delete button;  // the field forgets the component
  EXPECT_EQ(field->Component(), nullptr);
  delete form;
}

TEST(ClassModelTest, StackFrameLimits) {
  TStackFrame stack(nullptr, nullptr, 2);
  stack.Push(Variant(1));
  stack.Push(Variant(2));
  EXPECT_EQ(MessageOf([&] { stack.Push(Variant(3)); }), "TStackFrame! Stack overflow");
  EXPECT_EQ(MessageOf([&] { TInternalParamFrame p(nullptr, stack, 3); }),
            "TInternalParamFrame! Param's Stack Error");
  TInternalParamFrame args(nullptr, stack, 2);
  EXPECT_EQ(args.GetValue(0).AsInteger(), 1);
  EXPECT_EQ(stack.Count(), 0);
  EXPECT_EQ(MessageOf([&] { stack.Pop(); }), "TStackFrame! Stack underflow");
  EXPECT_EQ(MessageOf([&] { stack.FindValueFrame(args.Owner()); }),
            "TStackFrame.FindValueFrame: Parent = nil");
}

// Compiles a program and answers its routine of that name.
TEntryItem* Routine(ScriptModel& model, const std::string& text, const std::string& name) {
  delete model.CompileProgram(text);
  return static_cast<TEntryItem*>(model.Root()->ItemByName(name));
}

TEST(CallTest, NativeCallerWithTooFewArgumentsGetsRangeError) {
  ScriptModel model;
  TEntryItem* f = Routine(model,
                          "function F(a, b: Integer): Integer;\n"
                          "begin\n  Result := b;\nend;\nbegin end.\n",
                          "F");
  ASSERT_NE(f, nullptr);
  Variant args[2] = {Variant(1), Variant(2)};
  Variant result;
  f->Call(result, nullptr, args);
  EXPECT_EQ(result.AsInteger(), 2);
  EXPECT_EQ(MessageOf([&] { f->Call(result, nullptr, std::span<Variant>(args, 1)); }),
            "TExternalParamFrame! Range Error\nF.0:tiGetParam");
  // A parameter that is not read does not matter.
  EXPECT_EQ(MessageOf([&] { f->Call(result, nullptr, std::span<Variant>(args, 2)); }), "no error");
}

// F(a, b) of `text` answers `answer` called with a = 1 and b = 2, and
// called natively with a alone fails at the read of b named `where`.
void ExpectAMissingParameterFailsAtItsRead(const std::string& text, int answer,
                                           const std::string& where) {
  ScriptModel model;
  TEntryItem* f = Routine(model, text, "F");
  ASSERT_NE(f, nullptr);
  Variant args[2] = {Variant(1), Variant(2)};
  Variant result;
  f->Call(result, nullptr, args);
  EXPECT_EQ(result.AsInteger(), answer);
  EXPECT_EQ(MessageOf([&] { f->Call(result, nullptr, std::span<Variant>(args, 1)); }),
            "TExternalParamFrame! Range Error\n" + where);
}

// A comparison that reads a parameter the native caller did not pass fails
// at that parameter's read, whichever operand it is and whatever the other
// one is.
TEST(CallTest, AComparisonReadingAMissingParameterFailsAtItsRead) {
  struct Case {
    const char* test;   // reads b, the parameter not passed
    int answer;         // with both passed: a = 1, b = 2, x = 1
    const char* where;  // the read of b named by the error
  };
  const Case cases[] = {
      {"x < b", 1, "F.3:tiGetParam"},       // a variable, then the parameter
      {"b > x", 1, "F.2:tiGetParam"},       // the parameter, then a variable
      {"a <= b", 1, "F.3:tiGetParam"},      // two parameters
      {"a + x >= b", 1, "F.5:tiGetParam"},  // an expression, then the parameter
      {"b = a", 2, "F.2:tiGetParam"},       // the parameter, then another
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.test);
    ExpectAMissingParameterFailsAtItsRead(
        std::string("function F(a, b: Integer): Integer;\nvar x: Integer;\n"
                    "begin\n  x := 1;\n  if ") +
            c.test + " then Result := 1 else Result := 2;\nend;\nbegin end.\n",
        c.answer, c.where);
  }
}

// A loop whose limit is a parameter, or a parameter tested as the
// condition itself, fails at the read of the parameter the native caller
// did not pass, as the comparisons above do.
TEST(CallTest, ALoopOrConditionReadingAMissingParameterFailsAtItsRead) {
  struct Case {
    const char* statement;  // reads b, the parameter not passed
    int answer;             // x at the end with both passed: a = 1, b = 2
    const char* where;      // the read of b named by the error
  };
  const Case cases[] = {
      {"for i := 1 to b do x := x + i", 4, "F.5:tiGetParam"},      // the limit, up
      {"for i := b downto a do x := x + i", 4, "F.2:tiGetParam"},  // the start, down
      {"for i := 3 downto b do x := x + i", 6, "F.5:tiGetParam"},  // the limit, down
      {"while x < b do x := x + 1", 2, "F.3:tiGetParam"},          // a variable, then b
      {"repeat x := x + 1 until b <= x", 2, "F.6:tiGetParam"},     // b, then a variable
      {"if b then x := 5", 5, "F.2:tiGetParam"},                    // b as the condition
      {"while b < 1 do x := 0", 1, "F.2:tiGetParam"},               // b and a constant
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    ExpectAMissingParameterFailsAtItsRead(
        std::string("function F(a, b: Integer): Integer;\nvar x, i: Integer;\n"
                    "begin\n  x := 1;\n  ") +
            c.statement + ";\n  Result := x;\nend;\nbegin end.\n",
        c.answer, c.where);
  }
}

TEST(CallTest, ResultLeavesWhenTheBodyRaises) {
  ScriptModel model;
  TEntryItem* f = Routine(model,
                          "function F(x: Integer): Integer;\n"
                          "begin\n  Result := x * 2;\n  Raise('stop');\nend;\nbegin end.\n",
                          "F");
  Variant arg = Variant(21);
  Variant result;
  EXPECT_EQ(MessageOf([&] { f->Call(result, nullptr, std::span<Variant>(&arg, 1)); }),
            "stop\nF.6:tiConstEntry");
  EXPECT_EQ(result.AsInteger(), 42);
}

// A routine hands its var parameter on to another one. When script code
// called it, the parameter is the caller's slot and goes down as it is; a
// native caller's argument is its own: it finds there what the routine
// wrote before the call that raised, as the value given back by a call
// that returned, whichever kind of caller came first.
TEST(CallTest, NativeCallerFindsItsVarArgumentAsTheRoutineLeftIt) {
  ScriptModel model;
  const std::string text =
      "procedure Append(var t: String; x: String);\nbegin\n  t := t + x;\nend;\n"
      "procedure Fail(var t: String);\nbegin\n  t := t + '!';\n  Raise('stop');\nend;\n"
      "procedure PassOn(var s: String; raising: Boolean);\n"
      "begin\n  s := s + 'a';\n  if raising then Fail(s)\n  else Append(s, 'b');\nend;\n"
      "var v: String; i: Integer;\n"
      "begin\n  v := '';\n  for i := 1 to 3 do PassOn(v, False);\n  Print(v);\nend.\n";
  TEntryItem* program = model.CompileProgram(text);
  ASSERT_NE(program, nullptr);
  auto* passOn = static_cast<TEntryItem*>(model.Root()->ItemByName("PassOn"));
  ASSERT_NE(passOn, nullptr);
  auto callNatively = [&](bool fail) {
    Variant args[2] = {Variant("x"), Variant(fail)};
    Variant result;
    const std::string message = MessageOf([&] { passOn->Call(result, nullptr, args); });
    return message + " / " + args[0].AsString();
  };
  auto runProgram = [&] {
    model.Output().clear();
    Variant result;
    program->Call(result, nullptr, {});
    return model.Output();
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "native calls first" : "after the program's calls");
    EXPECT_EQ(callNatively(false), "no error / xab");
    EXPECT_EQ(callNatively(true), "stop\nFail.6:tiConstEntry\nPassOn.8:tiVarEntry / xa");
    EXPECT_EQ(callNatively(false), "no error / xab");
    EXPECT_EQ(runProgram(), "ababab\n");
  }
  delete program;
}

// Calls keep what they learnt of a routine's slots from one call to the
// next; code written into the routine after it has run (a variable more, a
// deeper stack) is run with its own slots, not with those kept.
TEST(CallTest, CodeWrittenFurtherAfterARunGetsItsOwnSlots) {
  ScriptModel model;
  TEntryItem* f = Routine(model,
                          "function F(x: Integer): Integer;\n"
                          "begin\n  Result := x;\nend;\nbegin end.\n",
                          "F");
  ASSERT_NE(f, nullptr);
  TCodeItem* code = nullptr;
  for (int i = 0; i < f->ComponentCount(); ++i)
    if (f->Components(i)->InheritsFrom(TCodeItem::StaticClass()))
      code = static_cast<TCodeItem*>(f->Components(i));
  ASSERT_NE(code, nullptr);
  Variant arg = Variant(1);
  Variant result;
  for (int run = 0; run < 3; ++run) {
    f->Call(result, nullptr, std::span<Variant>(&arg, 1));
    EXPECT_EQ(result.AsInteger(), 1);
  }
  const int stackBefore = code->StackSize();

  // V := 5; Result := Result + (10 + (20 + 30)) + V
  auto* v = Create<TVarItem>(code->Vars());
  v->SetName("V");
  code->EmitValue(Variant(5));
  code->EmitSetVar(v);
  code->EmitGetVar(code->ResultItem());
  code->EmitValue(Variant(10));
  code->EmitValue(Variant(20));
  code->EmitValue(Variant(30));
  code->EmitTwo(TOperator::Add);
  code->EmitTwo(TOperator::Add);
  code->EmitTwo(TOperator::Add);
  code->EmitGetVar(v);
  code->EmitTwo(TOperator::Add);
  code->EmitSetVar(code->ResultItem());
  ASSERT_GT(code->StackSize(), stackBefore);
  for (int run = 0; run < 3; ++run) {
    arg = Variant(run);
    f->Call(result, nullptr, std::span<Variant>(&arg, 1));
    EXPECT_EQ(result.AsInteger(), run + 65);
  }
}

TEST(CallTest, UnitsProgramsAndFormulas) {
  ScriptModel model;
  auto compileInto = [&](TEntryCls* signature, const std::string& text) {
    auto* entry = Create<TEntryItem>(model.Root());
    entry->SetCls(signature);
    entry->SetName("Entry");
    TStringStream stream(text);
    std::string message = MessageOf([&] { CompilerClass(stream)->Compile(entry); });
    delete entry;
    return message;
  };
  EXPECT_EQ(compileInto(UnitCls(), "unit u; begin end."), "no error");
  EXPECT_EQ(compileInto(UnitCls(), "program u; begin end."),
            "Syntax error in  (1): \r\nPROGRAM keyword required.");
  EXPECT_EQ(compileInto(ProgramCls(), "begin end."), "no error");
  EXPECT_EQ(compileInto(ProgramCls(), "end."), "no error");

  // A formula: one statement into an entry of a function signature.
  auto* formula = Create<TEntryItem>(model.Root());
  formula->SetCls(static_cast<TEntryCls*>(FindCls("TGetValueNotify")));
  TStringStream stream("Result := Answer * 2; this is not read");
  CompilerClass(stream)->CompileFormula(formula);
  Variant arg;
  Variant result;
  formula->Call(result, nullptr, std::span<Variant>(&arg, 1));
  EXPECT_EQ(result.AsInteger(), 84);
  delete formula;
}

TEST(InterpreterTest, InstructionsAsTheCompilerWritesThem) {
  ScriptModel model;
  TEntryItem* entry = model.CompileProgram(
      "program p;\nvar a: Variant;\nbegin\n  a := [1, 2, 3];\n  Print(a);\nend.\n");
  TCodeWriter* code = nullptr;
  for (int i = 0; i < entry->ComponentCount(); ++i)
    if (entry->Components(i)->InheritsFrom(TCodeItem::StaticClass()))
      code = static_cast<TCodeWriter*>(entry->Components(i));
  ASSERT_NE(code, nullptr);
  std::string kinds;
  for (int i = 0; i < code->CodeSize(); ++i) kinds += std::string(code->Code()->Items(i).ClassName()) + " ";
  EXPECT_EQ(kinds, "tiValue tiValue tiValue tiArray tiSetVar tiSelf tiGetVar tiConstEntry tiPop ");
  EXPECT_EQ(code->StackSize(), 4);
  EXPECT_EQ(code->Code()->DisplayName(5), "2.5");
  Variant result;
  entry->Call(result, nullptr, {});
  EXPECT_EQ(model.Output(), "[1, 2, 3]\n");
  delete entry;

  // An empty list runs to nothing.
  auto* empty = Create<TCodeItem>(model.Root());
  TStackFrame frame(nullptr, nullptr, 0);
  EXPECT_EQ(empty->Run(frame), 0);
  delete empty;
}

// Whether a parameter is var is asked at every call: the same call site,
// threaded once, follows the callee's signature as it changes between runs
// (a flag changed, another signature class given), for a native callee and
// a compiled one alike. A var slot read as a value hands the callee the
// item itself, and nothing goes back.
TEST(InterpreterTest, VarArgumentsFollowTheSignatureOfEachCall) {
  ScriptModel model;
  TEntryItem* program = model.CompileProgram(
      "program p;\nvar i: Integer;\n"
      "procedure Bump(var k: Integer);\nbegin\n  k := k + 1;\nend;\n"
      "begin\n  i := 3;\n  Twice(i);\n  Bump(i);\n  Print(i);\nend.\n");
  ASSERT_NE(program, nullptr);
  auto* twice = static_cast<TEntryItem*>(model.Root()->ItemByName("Twice"));
  auto* bump = static_cast<TEntryItem*>(model.Root()->ItemByName("Bump"));
  ASSERT_NE(twice, nullptr);
  ASSERT_NE(bump, nullptr);
  TEntryCls* twiceSignature = twice->SignatureCls();
  TEntryItem* byValue = model.AddRoutine("ByValue", twice->CallProc, 1, false, 0);
  struct Case {
    const char* change;
    bool twiceVar;
    bool bumpVar;
    TEntryCls* twiceCls;
    const char* printed;
  };
  const Case cases[] = {
      {"as compiled", true, true, twiceSignature, "7\n"},
      {"as compiled, again", true, true, twiceSignature, "7\n"},
      {"Twice's flag off", false, true, twiceSignature, "4\n"},
      {"both flags off", false, false, twiceSignature, "3\n"},
      {"Bump's flag back", false, true, twiceSignature, "4\n"},
      {"both flags back", true, true, twiceSignature, "7\n"},
      {"Twice given a value signature", true, true, byValue->SignatureCls(), "4\n"},
      {"Twice's signature back", true, true, twiceSignature, "7\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    twiceSignature->Param(0)->SetFlags(c.twiceVar ? pfItemVar : 0);
    bump->SignatureCls()->Param(0)->SetFlags(c.bumpVar ? pfItemVar : 0);
    twice->SetCls(c.twiceCls);
    model.Output().clear();
    Variant result;
    program->Call(result, nullptr, {});
    EXPECT_EQ(model.Output(), c.printed);
  }
  delete program;
}

// A var argument goes to the callee and back whatever the arguments beside
// it are, whoever owns the variable, and however often the call runs.
TEST(InterpreterTest, VarArgumentsAmongOtherArguments) {
  struct Case {
    const char* shape;
    const char* text;
    const char* printed;
  };
  const Case cases[] = {
      {"value expressions on both sides",
       "program p;\nvar s, i: Integer;\n"
       "procedure Mix(a: Integer; var t: Integer; b: Integer);\n"
       "begin\n  t := t + a * 10 + b;\nend;\n"
       "begin\n  s := 0;\n  for i := 1 to 4 do Mix(i mod 3, s, -i + 1);\n  Print(s);\nend.\n",
       // a: 1 2 0 1, b: 0 -1 -2 -3
       "34\n"},
      {"two var arguments",
       "program p;\nvar s, c, i: Integer;\n"
       "procedure Both(var t: Integer; var n: Integer; b: Integer);\n"
       "begin\n  t := t + b;\n  n := n + 1;\nend;\n"
       "begin\n  s := 0;\n  c := 0;\n  for i := 1 to 5 do Both(s, c, i);\n"
       "  Print(s * 100 + c);\nend.\n",
       "1505\n"},
      {"the caller's var parameter handed on",
       "program p;\nvar s: Integer;\n"
       "procedure AddTo(var t: Integer; b: Integer);\nbegin\n  t := t + b;\nend;\n"
       "procedure Outer(var x: Integer);\nbegin\n  AddTo(x, 5);\n  AddTo(x, 2);\nend;\n"
       "begin\n  s := 1;\n  Outer(s);\n  Outer(s);\n  Print(s);\nend.\n",
       "15\n"},
      {"Result handed as a var argument",
       "program p;\n"
       "procedure AddTo(var t: Integer; b: Integer);\nbegin\n  t := t + b;\nend;\n"
       "function F(k: Integer): Integer;\nbegin\n  Result := k;\n  AddTo(Result, 2);\nend;\n"
       "begin\n  Print(F(1) + F(10));\nend.\n",
       "15\n"},
      {"a local of each recursive call",
       "program p;\nvar s: Integer;\n"
       "procedure R(var x: Integer; d: Integer);\nvar t: Integer;\n"
       "begin\n  if d > 0 then\n  begin\n    t := d;\n    R(t, d - 1);\n    x := x + t;\n"
       "  end;\nend;\n"
       "begin\n  s := 0;\n  R(s, 4);\n  Print(s);\nend.\n",
       // R adds d + (d - 1) + ... + 1
       "10\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    ScriptModel model;
    EXPECT_EQ(model.Run(c.text), c.printed);
  }
}

TEST(InterpreterTest, OperatorRoutines) {
  Variant r;
  OpDivide(r, Variant(7), Variant(0));
  EXPECT_EQ(r.AsInteger(), 7);
  OpIntDivide(r, Variant(7.5), Variant(0.0));
  EXPECT_EQ(r.AsDouble(), 7.5);
  OpEqual(r, Variant(1.00001), Variant(1));
  EXPECT_TRUE(r.AsBoolean());
  OpLess(r, Variant(1.0), Variant(1.00009));
  EXPECT_FALSE(r.AsBoolean());
  OpLessEqual(r, Variant(1.0), Variant(1.00009));
  EXPECT_TRUE(r.AsBoolean());
  OpEqual(r, Variant("a"), Variant("A"));
  EXPECT_FALSE(r.AsBoolean());
  OpInc(r, Variant(2147483647));
  EXPECT_EQ(r.VarType(), varInt64);
  // Integers take a fast path: they must agree with the general Variant rules.
  const std::int32_t values[] = {0, 1, -1, 7, -7, 3, 2147483647, -2147483647 - 1};
  for (std::int32_t a : values) {
    for (std::int32_t b : values) {
      for (TOperator op : {TOperator::Add, TOperator::Subtract, TOperator::Multiply,
                           TOperator::IntDivide, TOperator::Modulus}) {
        if (b == 0 && (op == TOperator::IntDivide || op == TOperator::Modulus)) continue;
        VarOp vop = op == TOperator::Add        ? VarOp::Add
                    : op == TOperator::Subtract ? VarOp::Subtract
                    : op == TOperator::Multiply ? VarOp::Multiply
                    : op == TOperator::IntDivide ? VarOp::IntDivide
                                                 : VarOp::Modulus;
        Variant expected = detail::VarBinaryOpSlow(Variant(a), Variant(b), vop);
        ApplyOperator(op, r, Variant(a), Variant(b));
        EXPECT_EQ(r.VarType(), expected.VarType()) << a << " " << OperatorName(op) << " " << b;
        EXPECT_TRUE(VarEquals(r, expected)) << a << " " << OperatorName(op) << " " << b;
      }
    }
  }
}

// Booleans take a fast path for and, or, xor and not: they must agree with
// the general Variant rules, the result's type included.
TEST(InterpreterTest, BooleanOperatorsAgreeWithTheGeneralRoutine) {
  for (bool a : {false, true}) {
    Variant negated(7);
    OpNot(negated, Variant(a));
    EXPECT_EQ(negated.VarType(), VarNot(Variant(a)).VarType()) << "not " << a;
    EXPECT_TRUE(VarEquals(negated, VarNot(Variant(a)))) << "not " << a;
    for (bool b : {false, true}) {
      for (auto [op, vop] : {std::pair{TOperator::And, VarOp::And}, std::pair{TOperator::Or, VarOp::Or},
                             std::pair{TOperator::Xor, VarOp::Xor}}) {
        Variant expected = detail::VarBinaryOpSlow(Variant(a), Variant(b), vop);
        Variant r("a text the result replaces");
        ApplyOperator(op, r, Variant(a), Variant(b));
        EXPECT_EQ(r.VarType(), expected.VarType()) << a << " " << OperatorName(op) << " " << b;
        EXPECT_TRUE(VarEquals(r, expected)) << a << " " << OperatorName(op) << " " << b;
      }
    }
  }
}

// Each comparison against each relation of its operands, for the integer,
// float, mixed and text paths (the operands below, equal and above).
TEST(InterpreterTest, ComparisonsHoldForTheirRelations) {
  struct Case {
    TOperator op;
    bool below, equal, above;
  };
  const Case cases[] = {
      {TOperator::Equal, false, true, false},      {TOperator::NotEqual, true, false, true},
      {TOperator::Less, true, false, false},       {TOperator::LessEqual, true, true, false},
      {TOperator::Greater, false, false, true},    {TOperator::GreaterEqual, false, true, true},
  };
  struct Operands {
    Variant low, high;
  };
  const Operands kinds[] = {
      {Variant(3), Variant(5)},
      {Variant(2.5), Variant(7.25)},
      {Variant(3), Variant(3.5)},
      {Variant(std::int64_t{1} << 40), Variant((std::int64_t{1} << 40) + 1)},
      {Variant("abc"), Variant("abd")},
  };
  for (const Case& c : cases) {
    for (const Operands& k : kinds) {
      Variant r;
      ApplyOperator(c.op, r, k.low, k.high);
      EXPECT_EQ(r.AsBoolean(), c.below) << OperatorName(c.op) << " " << VarToStr(k.low);
      ApplyOperator(c.op, r, k.low, k.low);
      EXPECT_EQ(r.AsBoolean(), c.equal) << OperatorName(c.op) << " " << VarToStr(k.low);
      ApplyOperator(c.op, r, k.high, k.low);
      EXPECT_EQ(r.AsBoolean(), c.above) << OperatorName(c.op) << " " << VarToStr(k.low);
    }
  }
}

// Operands that have no order between them (Relate's unordered answer) make
// "<>" hold and every other comparison fail; operators that compare nothing
// hold for no relation.
TEST(InterpreterTest, UnorderedOperandsAreOnlyUnequal) {
  using operand::Holds;
  for (int code = 0; code <= static_cast<int>(TOperator::Dec); ++code) {
    const auto op = static_cast<TOperator>(code);
    EXPECT_EQ(Holds(op, operand::kUnordered), op == TOperator::NotEqual) << OperatorName(op);
    if (operand::IsComparison(op)) continue;
    for (int relation : {operand::kLess, operand::kEqual, operand::kGreater})
      EXPECT_FALSE(Holds(op, relation)) << OperatorName(op) << " " << relation;
  }
}

// Texts compare a word at a time where they are short: every length around
// the word sizes, a difference at every place (and in a byte above 127, which
// orders after the others), and texts that are prefixes of each other must
// relate as the general routine relates them.
TEST(InterpreterTest, TextComparisonsAgreeWithTheGeneralRoutine) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (std::size_t length : {0, 1, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 24}) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
    pairs.emplace_back(text, text);
    pairs.emplace_back(text, text + "a");
    if (length > 0) pairs.emplace_back(text, text.substr(0, length - 1));
    for (std::size_t at = 0; at < length; ++at) {
      std::string next = text, high = text;
      ++next[at];
      high[at] = static_cast<char>(0xE0);
      pairs.emplace_back(text, next);
      pairs.emplace_back(text, high);
      pairs.emplace_back(next + "a", text + "zz");
    }
  }
  for (const auto& [x, y] : pairs) {
    for (const auto& [a, b] : {std::pair{x, y}, std::pair{y, x}}) {
      const int relation = operand::Relate(Variant(a), Variant(b));
      for (TOperator op : {TOperator::Equal, TOperator::NotEqual, TOperator::Less,
                           TOperator::LessEqual, TOperator::Greater, TOperator::GreaterEqual}) {
        Variant r;
        ApplyOperator(op, r, Variant(a), Variant(b));
        EXPECT_EQ(r.AsBoolean(), operand::Holds(op, relation))
            << "'" << a << "' " << OperatorName(op) << " '" << b << "'";
      }
    }
  }
}

}  // namespace
}  // namespace qel::test
