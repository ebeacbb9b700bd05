// The script root and its registration interface: signature classes of
// registered routines, members of registered classes, formulas and their
// contexts, CreateComponent, the dispatch stub and the start-up.
#include "script/qelcodeh.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/qelparam.h"
#include "core/qelsys.h"
#include "core/qelunits.h"
#include "platform/classes/streams.h"
#include "platform/classes/stringlist.h"
#include "tests/script/host_fixture.h"

namespace qel {

// A native component class that scripts reach once it is registered.
class THostGadget : public TComponent {
  QEL_CLASS(THostGadget, TComponent)

public:
  explicit THostGadget(TComponent* owner) : TComponent(owner) {}
  Integer Count() const { return count_; }
  void SetCount(Integer value) { count_ = value; }

private:
  Integer count_ = 0;
};

// Registered only by the test that shows registration before the class.
class THostLater : public TComponent {
  QEL_CLASS(THostLater, TComponent)

public:
  using TComponent::TComponent;
};

// A gadget with a published field for its lid, and a descendant.
class THostPanel : public THostGadget {
  QEL_CLASS(THostPanel, THostGadget)

public:
  using THostGadget::THostGadget;
  THostGadget* Lid = nullptr;
};

class THostBox : public THostPanel {
  QEL_CLASS(THostBox, THostPanel)

public:
  using THostPanel::THostPanel;
};

// Not a component: CreateComponent refuses it.
class THostPlain : public TPersistent {
  QEL_CLASS(THostPlain, TPersistent)
};

QEL_RTTI(THostGadget) {
  c.Property("Count", &THostGadget::Count, &THostGadget::SetCount);
}
QEL_RTTI(THostLater) {}
QEL_RTTI(THostPanel) {
  c.Field("Lid", &THostPanel::Lid);
}
QEL_RTTI(THostBox) {}
QEL_RTTI(THostPlain) {}

// An object-bound handler: the bias is the object's.
class THostBiased : public TObject {
  QEL_CLASS(THostBiased, TObject)

public:
  explicit THostBiased(Integer bias) : bias(bias) {}
  void Plus(Variant& Result, TObject* Slf, std::span<Variant> Args) {
    Result = Variant(CheckClass<THostGadget>(Slf)->Count() + Args[0].AsInteger() + bias);
  }
  Integer bias;
};
QEL_RTTI(THostBiased) {}

// An event that reads an indexed item in its handler's stead.
class THostCellEvent : public TObject {
  QEL_CLASS(THostCellEvent, TObject)

public:
  Variant Cell(TObject*, std::span<const Variant> indices) {
    return Variant(-indices[0].AsInteger());
  }
};
QEL_RTTI(THostCellEvent) {}

namespace test {
namespace {

void Add(Variant& Result, TObject*, std::span<Variant> Args) {
  Result = Variant(Args[0].AsInteger() + Args[1].AsInteger());
}
void Multiply(Variant& Result, TObject*, std::span<Variant> Args) {
  Result = Variant(Args[0].AsInteger() * Args[1].AsInteger());
}
void Power(Variant& Result, TObject*, std::span<Variant> Args) {
  double value = 1;
  for (int i = 0; i < Args[1].AsInteger(); ++i) value *= Args[0].AsDouble();
  Result = Variant(value);
}
// Reads its first argument: a native caller passing none meets the check.
void Echo(Variant& Result, TObject*, std::span<Variant> Args) {
  if (Args.empty()) throw Exception("Range Error");
  Result = Args[0];
}
void Increment(Variant&, TObject*, std::span<Variant> Args) {
  Args[0] = Variant(Args[0].AsInteger() + 1);
}

THostGadget* GadgetOf(TObject* instance) { return CheckClass<THostGadget>(instance); }

void GetDoubled(Variant& Result, TObject* Slf, std::span<Variant>) {
  Result = Variant(GadgetOf(Slf)->Count() * 2);
}
void SetDoubled(Variant&, TObject* Slf, std::span<Variant> Args) {
  GadgetOf(Slf)->SetCount(Args[0].AsInteger() / 2);
}
void GetCell(Variant& Result, TObject* Slf, std::span<Variant> Args) {
  Result = Variant(GadgetOf(Slf)->Count() * 100 + Args[0].AsInteger());
}
void GetCellTwice(Variant& Result, TObject* Slf, std::span<Variant> Args) {
  Result = Variant((GadgetOf(Slf)->Count() * 100 + Args[0].AsInteger()) * 2);
}
// GetCell's quick way, for a gadget and a number; it counts what it serves.
int cellsReadQuickly = 0;
bool ReadCell(Variant& into, TObject* Slf, const Variant& index) {
  if (!Slf || index.VarType() != varInteger) return false;
  ++cellsReadQuickly;
  into = Variant(GadgetOf(Slf)->Count() * 100 + index.RawInteger());
  return true;
}

// Probe(n, k): k := the count times 100 plus n; whether n is positive. Its
// quick way counts what it serves, and takes only a gadget, a number and an
// integer variable.
void Probe(Variant& Result, TObject* Slf, std::span<Variant> Args) {
  const int n = Args[0].AsInteger();
  Args[1] = Variant(GadgetOf(Slf)->Count() * 100 + n);
  Result = Variant(n > 0);
}
void ProbeTwice(Variant& Result, TObject* Slf, std::span<Variant> Args) {
  const int n = Args[0].AsInteger();
  Args[1] = Variant((GadgetOf(Slf)->Count() * 100 + n) * 2);
  Result = Variant(n > 0);
}
int probesServedQuickly = 0;
int ProbeQuickly(TObject* Slf, const Variant& n, Variant& k) {
  if (!Slf || n.VarType() != varInteger || k.VarType() != varInteger) return -1;
  ++probesServedQuickly;
  k = Variant(GadgetOf(Slf)->Count() * 100 + n.RawInteger());
  return n.RawInteger() > 0 ? 1 : 0;
}

std::vector<std::string> ParamNames(TEntryCls* signature) {
  std::vector<std::string> names;
  for (int i = 0; i < signature->ParamCount(); ++i)
    names.push_back(signature->Param(i)->Name() + "/" + std::to_string(signature->Param(i)->Flags()));
  return names;
}

TEntryItem* AsEntry(IEntryItem* item) { return dynamic_cast<TEntryItem*>(item); }
TEntryItem* AsEntry(TCompItem* item) { return dynamic_cast<TEntryItem*>(item); }

// ---- Registration ---------------------------------------------------------------------

TEST_F(HostTest, RoutinesOfOneShapeShareTheirSignatureClass) {
  struct Case {
    const char* name;
    bool isFunction;
    TParamKinds kinds;
    const char* signature;
    std::vector<std::string> params;  // name/flags
  };
  const Case cases[] = {
      {"HostAdd", true, {0, 0}, "TFunctionCls00_Variant", {"_0/0", "_1/0"}},
      {"HostNone", false, {2}, "TProcedureCls2", {}},
      {"HostMixed:Integer", true, {0, 1, 3}, "TFunctionCls013_Integer", {"_0/0", "_1/1", "_2/4"}},
      {"HostFour", true, {4}, "TFunctionCls4_Variant", {"_0/0"}},
      // A kind byte that names no kind makes no parameter.
      {"HostOdd", false, {7, 0}, "TProcedureCls70", {"_0/0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IEntryItem* item = c.isFunction ? Root().AddFunc(c.name, &Add, c.kinds)
                                    : Root().AddProc(c.name, &Add, c.kinds);
    ASSERT_NE(item, nullptr);
    TEntryItem* entry = AsEntry(item);
    TEntryCls* signature = entry->SignatureCls();
    ASSERT_NE(signature, nullptr);
    EXPECT_EQ(signature->Name(), c.signature);
    EXPECT_EQ(FindCls(c.signature), signature);
    EXPECT_EQ(signature->Owner(), FindCls(c.isFunction ? "TFunctionCls" : "TProcedureCls"));
    EXPECT_EQ(ParamNames(signature), c.params);
  }
  TEntryCls* mixed = AsEntry(Root().AddFunc("HostMixed2:Integer", &Add, {0, 1, 3}))->SignatureCls();
  EXPECT_EQ(static_cast<TFunctionCls*>(mixed)->ResultClsName(), "Integer");

  // Same shape, same class; another result type, another class.
  TEntryItem* multiply = AsEntry(Root().AddFunc("HostMultiply", &Multiply, {0, 0}));
  EXPECT_EQ(multiply->SignatureCls(), AsEntry(Root().ItemByName("HostAdd"))->SignatureCls());
  TEntryItem* typed = AsEntry(Root().AddFunc("HostTyped:String", &Multiply, {0, 0}));
  EXPECT_EQ(typed->SignatureCls()->Name(), "TFunctionCls00_String");
}

TEST_F(HostTest, RegisteredRoutinesAreCalledFromScripts) {
  ASSERT_NE(RegisterScriptFunc("HostAdd", &Add, {pkValue, pkValue}), nullptr);
  RegisterScriptFunc("HostMultiply", &Multiply, {pkValue, pkValue});
  RegisterScriptProc("HostIncrement", &Increment, {pkVar});
  EXPECT_EQ(Formula("Result := HostAdd(2, 3) * HostMultiply(4, 5);").AsInteger(), 100);

  // The first registration of a name stays, in any letter case.
  EXPECT_EQ(RegisterScriptFunc("HOSTADD", &Multiply, {pkValue, pkValue}), nullptr);
  EXPECT_EQ(Formula("Result := hostadd(2, 3);").AsInteger(), 5);

  // A var parameter is written back into the caller's variable.
  TStringStream program(
      "function HostBumped(x: Integer): Integer;\n"
      "begin\n"
      "  HostIncrement(x);\n"
      "  HostIncrement(x);\n"
      "  Result := x;\n"
      "end;\n"
      "begin\n"
      "end.\n");
  EXPECT_EQ(Root().CompileProgramStream(&program), "");
  EXPECT_EQ(Formula("Result := HostBumped(40);").AsInteger(), 42);
}

TEST_F(HostTest, MembersOfARegisteredClass) {
  // Before the class is registered, its members register nothing.
  EXPECT_EQ(Root().AddProc("THOSTLATER.BUMP", &Increment, {pkNone}), nullptr);
  EXPECT_EQ(FindCls("THostLater"), nullptr);
  ASSERT_NE(RegisterScriptClass(THostLater::StaticClass()), nullptr);
  ASSERT_NE(Root().AddProc("THOSTLATER.BUMP", &Increment, {pkNone}), nullptr);
  EXPECT_NE(FindCls("THostLater")->ItemByName("Bump"), nullptr);

  auto* gadget = Create<THostGadget>(nullptr);
  gadget->SetCount(5);
  ICls* gadgetIntf = RegisterScriptClass(THostGadget::StaticClass());
  ASSERT_NE(gadgetIntf, nullptr);
  TCls* gadgetCls = FindCls("THostGadget");
  EXPECT_EQ(dynamic_cast<TCls*>(gadgetIntf), gadgetCls);
  EXPECT_EQ(FindScriptClassRef("thostgadget"), THostGadget::StaticClass());

  ASSERT_NE(RegisterScriptProp("THostGadget.Doubled:Integer", &GetDoubled, &SetDoubled), nullptr);
  ASSERT_NE(RegisterScriptArrayProp("THostGadget.Cell", 1, &GetCell), nullptr);
  THostBiased biased(1000);
  ASSERT_NE(RegisterScriptMethodFunc("THostGadget.Plus", EventOf<&THostBiased::Plus>(&biased), {pkValue}),
            nullptr);
  // A constant typed by its suffix: scripts reach the object's members.
  ICompItem* constant = RegisterScriptConst("HostGadget1:THostGadget", ObjToVar(gadget));
  ASSERT_NE(constant, nullptr);
  EXPECT_EQ(RegisterScriptConst("HostGadget1:THostGadget", Variant(0)), constant);
  EXPECT_EQ(Root().AddClassConst(gadgetIntf, "Limit", Variant(7))->GetCaption(), "");

  EXPECT_EQ(Formula("Result := HostGadget1.Doubled;").AsInteger(), 10);
  Formula("HostGadget1.Doubled := 14;");
  EXPECT_EQ(gadget->Count(), 7);
  EXPECT_EQ(Formula("Result := HostGadget1.Cell[3];").AsInteger(), 703);
  EXPECT_EQ(Formula("Result := HostGadget1.Plus(2);").AsInteger(), 1009);
  // The class constant is seen where the class is the context.
  EXPECT_EQ(Formula("Result := Limit;", gadgetCls).AsInteger(), 7);
  EXPECT_NE(RaisedBy([&] { Formula("Result := Limit;"); }), "");
  delete gadget;
}

TEST_F(HostTest, MalformedOrTakenNamesRegisterNothing) {
  RegisterScriptClass(THostGadget::StaticClass());
  const int rootItems = Root().CompItemCount();
  const int gadgetItems = FindCls("THostGadget")->CompItemCount();
  for (const char* name :
       {"", ".", ":Integer", "THostGadget.", "THostGadget.:Integer", "NoSuchClass.Member", "A.B.Member"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Root().AddProc(name, &Increment, {pkValue}), nullptr);
    EXPECT_EQ(Root().AddFunc(name, &Add, {pkValue}), nullptr);
    EXPECT_EQ(Root().AddProp(name, &GetDoubled, nullptr), nullptr);
    EXPECT_EQ(Root().AddArrayProp(name, 1, &GetCell, nullptr), nullptr);
    EXPECT_EQ(Root().AddMethodProp(name, {}, {}), nullptr);
  }
  EXPECT_EQ(Root().AddConst("", Variant(1)), nullptr);
  EXPECT_EQ(Root().AddClassConst(nullptr, "Orphan", Variant(1)), nullptr);
  EXPECT_EQ(Root().CompItemCount(), rootItems);
  EXPECT_EQ(FindCls("THostGadget")->CompItemCount(), gadgetItems);
}

// A member registered by name stands before the class's published property
// of that name, in its place; the name is then taken.
TEST_F(HostTest, ARegisteredMemberStandsBeforeThePublishedPropertyOfItsName) {
  RegisterScriptClass(THostGadget::StaticClass());
  TCls* gadgetCls = FindCls("THostGadget");
  const int gadgetItems = gadgetCls->CompItemCount();
  TCompItem* published = nullptr;
  ASSERT_TRUE(gadgetCls->FindOwnItem("Count", published));
  EXPECT_TRUE(published->InheritsFrom(TSysPropItem::StaticClass()));
  ICompItem* row = Root().AddProp("thostgadget.COUNT:Integer", &GetDoubled, nullptr);
  ASSERT_NE(row, nullptr);
  TCompItem* found = nullptr;
  ASSERT_TRUE(gadgetCls->FindOwnItem("Count", found));
  EXPECT_EQ(static_cast<ICompItem*>(found), row);
  EXPECT_FALSE(found->InheritsFrom(TSysPropItem::StaticClass()));
  EXPECT_EQ(gadgetCls->CompItemCount(), gadgetItems);
  EXPECT_EQ(Root().AddProc("THostGadget.Count", &Increment, {pkValue}), nullptr);
  EXPECT_EQ(Root().AddFunc("THostGadget.count", &Add, {pkValue}), nullptr);
}

TEST_F(HostTest, WrongNumberOfArguments) {
  RegisterScriptFunc("HostAdd", &Add, {pkValue, pkValue});
  RegisterScriptFunc("HostEcho", &Echo, {pkValue});
  // From a script: the compiler refuses the call.
  std::string tooFew = RaisedBy([&] { Formula("Result := HostAdd(1);"); });
  EXPECT_NE(tooFew.find("Syntax error"), std::string::npos) << tooFew;
  std::string tooMany = RaisedBy([&] { Formula("Result := HostAdd(1, 2, 3);"); });
  EXPECT_NE(tooMany.find("Syntax error"), std::string::npos) << tooMany;
  // From native code: the routine's own check.
  Variant result;
  EXPECT_EQ(RaisedBy([&] { AsEntry(Root().ItemByName("HostEcho"))->Call(result, nullptr, {}); }),
            "Range Error");
  // The host's own functions check their argument too.
  for (const char* name : {"CompileFormula", "RunFormula", "CalcFormula", "CreateComponent"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(RaisedBy([&] { AsEntry(Root().ItemByName(name))->Call(result, nullptr, {}); }),
              "Range Error");
  }
}

// ---- Formulas ---------------------------------------------------------------------------

TEST_F(HostTest, CalcFormulaRetriesWithDecimalCommas) {
  RegisterScriptFunc("SqrPow", &Power, {pkValue, pkValue});
  struct Case {
    const char* text;
    double value;
  };
  for (const Case& c : {Case{"1,5", 1.5}, Case{"2 * 3", 6}, Case{"SqrPow(2,5; 2)", 6.25},
                        Case{"SqrPow(3, 2)", 9}}) {
    SCOPED_TRACE(c.text);
    Variant result;
    Root().CalcFormula(result, c.text);
    EXPECT_DOUBLE_EQ(result.AsDouble(), c.value);
  }
  // The error of the second try is the one that leaves.
  Variant result;
  std::string error = RaisedBy([&] { Root().CalcFormula(result, "1 +"); });
  EXPECT_NE(error.find("Syntax error"), std::string::npos) << error;
  // The script function does the same.
  EXPECT_DOUBLE_EQ(Formula("Result := CalcFormula('1,5') * 2;").AsDouble(), 3.0);
}

TEST_F(HostTest, FormulasCompileIntoTheirContext) {
  // Nil context: the root class, which gains one entry per compilation.
  const int before = Root().CompItemCount();
  IEntryItem* entry = Root().CompileFormula(nullptr, "Result := 6 * 7;");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(AsEntry(entry)->Owner(), &Root());
  EXPECT_GT(Root().CompItemCount(), before);
  Variant result;
  Variant argument;
  entry->Call(result, nullptr, std::span<Variant>(&argument, 1));
  EXPECT_EQ(result.AsInteger(), 42);
  entry->Call(result, nullptr, std::span<Variant>(&argument, 1));
  EXPECT_EQ(result.AsInteger(), 42);

  // A component without code: the mirror of its class, whose published
  // properties the formula names.
  auto* gadget = Create<THostGadget>(nullptr);
  EXPECT_EQ(Root().FormulaContextCls(gadget), ClsOfClass(THostGadget::StaticClass()));
  EXPECT_EQ(AsEntry(Root().CompileFormula(gadget, "Result := 1;"))->Owner(),
            ClsOfClass(THostGadget::StaticClass()));

  // A component with code: its site class, which sees its children and the
  // routines of its code.
  auto* child = Create<THostGadget>(gadget);
  child->SetName("Inner");
  child->SetCount(11);
  TStringList code;
  code.SetText(
      "function T.Triple(x: Integer): Integer;\n"
      "begin\n"
      "  Result := x * 3;\n"
      "end;\n"
      "END.\n");
  EXPECT_EQ(Root().CompileComponentScript(&code, gadget, false, ""), "");
  TCls* site = SiteClassOf(gadget);
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(Root().FormulaContextCls(gadget), site);
  EXPECT_EQ(Formula("Result := Triple(Inner.Count);", gadget).AsInteger(), 33);
  // The root class does not see them.
  EXPECT_NE(RaisedBy([&] { Formula("Result := Triple(1);"); }), "");
  // The script function compiles into the calling instance's context.
  Variant formula = Formula("Result := CompileFormula('Result := 5;');");
  ASSERT_EQ(formula.VarType(), varUnknown);
  EXPECT_NE(dynamic_cast<TEntryItem*>(formula.AsInterface()), nullptr);

  // A formula that does not compile raises and leaves no entry behind.
  const int siteItems = site->CompItemCount();
  std::string error = RaisedBy([&] { Formula("Result := ;", gadget); });
  EXPECT_NE(error.find("Syntax error"), std::string::npos) << error;
  EXPECT_EQ(site->CompItemCount(), siteItems);
  delete gadget;
}

TEST_F(HostTest, FormulasShareOneSignatureAndKeepSeeingTheirContext) {
  auto* gadget = Create<THostGadget>(nullptr);
  auto* child = Create<THostGadget>(gadget);
  child->SetName("Inner");
  child->SetCount(11);
  TStringList code;
  code.SetText(
      "function T.Triple(x: Integer): Integer;\n"
      "begin\n"
      "  Result := x * 3;\n"
      "end;\n"
      "END.\n");
  ASSERT_EQ(Root().CompileComponentScript(&code, gadget, false, ""), "");
  TCls* site = SiteClassOf(gadget);
  ASSERT_NE(site, nullptr);
  // A global of the same name: the context's own routine comes first.
  Root().AddFunc("Triple", &Multiply, {0, 0});
  TCls* getValue = FindCls("TGetValueNotify");
  ASSERT_NE(getValue, nullptr);

  const int siteItems = site->CompItemCount();
  const int siteComponents = site->ComponentCount();
  const int getValueItems = getValue->CompItemCount();
  constexpr int kFormulas = 40;
  std::vector<IEntryItem*> formulas;
  for (int i = 0; i < kFormulas; ++i)
    formulas.push_back(Root().CompileFormula(
        gadget, "Result := Triple(Inner.Count) + " + std::to_string(i) + ";"));
  // One entry per formula and nothing else: the entries are nameless, so
  // the first stands for them in the class's names; none brings a class.
  EXPECT_EQ(site->ComponentCount(), siteComponents + kFormulas);
  EXPECT_EQ(site->CompItemCount(), siteItems + 1);
  // The signature class is shared and does not grow either.
  EXPECT_EQ(getValue->CompItemCount(), getValueItems);
  for (IEntryItem* formula : formulas) {
    EXPECT_EQ(AsEntry(formula)->Cls(), getValue);
    EXPECT_EQ(AsEntry(formula)->Master(), site);
  }

  auto run = [](IEntryItem* formula) {
    Variant result;
    Variant argument;
    formula->Call(result, nullptr, std::span<Variant>(&argument, 1));
    return result.AsInteger();
  };
  // Every formula, the last first, still sees the context's items.
  for (int i = kFormulas - 1; i >= 0; --i)
    EXPECT_EQ(run(formulas[static_cast<std::size_t>(i)]), 33 + i) << i;
  // Freeing some leaves the others and the next ones working.
  for (int i = 0; i < kFormulas; i += 2) delete AsEntry(formulas[static_cast<std::size_t>(i)]);
  for (int i = 1; i < kFormulas; i += 2)
    EXPECT_EQ(run(formulas[static_cast<std::size_t>(i)]), 33 + i) << i;
  EXPECT_EQ(Formula("Result := Triple(Inner.Count) * 2;", gadget).AsInteger(), 66);
  // The root class sees the global routine, not the context's.
  EXPECT_EQ(Formula("Result := Triple(4, 5);").AsInteger(), 20);
  EXPECT_EQ(getValue->CompItemCount(), getValueItems);
  delete gadget;
}

TEST_F(HostTest, CompileProgramStreamAnswersErrorsAsText) {
  TStringStream bad("begin\n  x := ;\nend.\n");
  bad.Seek(0, soEnd);  // the host rewinds
  std::string error = Root().CompileProgramStream(&bad);
  EXPECT_EQ(error.rfind("Syntax error in  (", 0), 0u) << error;
  // The passing "Program" entry is gone either way.
  EXPECT_EQ(Root().ItemByName("Program"), nullptr);
  TStringStream good("begin\nend.\n");
  EXPECT_EQ(Root().CompileProgramStream(&good), "");
  EXPECT_EQ(Root().ItemByName("Program"), nullptr);
}

// ---- Classes -------------------------------------------------------------------------------

TEST_F(HostTest, CreateComponentChecksTheClass) {
  RegisterScriptClass(THostGadget::StaticClass());
  RegisterScriptClass(THostPlain::StaticClass());
  DeclareScriptType(nullptr, "THostScriptOnly");
  struct Case {
    const char* name;
    const char* error;
  };
  for (const Case& c : {Case{"THostNowhere", "not found"}, Case{"THostScriptOnly", "is not class"},
                        Case{"THostPlain", "is not component class"}}) {
    SCOPED_TRACE(c.name);
    std::string error =
        RaisedBy([&] { Formula(std::string("Result := CreateComponent('") + c.name + "');"); });
    EXPECT_NE(error.find("CreateComponent"), std::string::npos) << error;
    EXPECT_NE(error.find(c.name), std::string::npos) << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    if (std::string(c.error) == "is not class") {
      EXPECT_EQ(error.find("is not component class"), std::string::npos) << error;
    }
  }
  Variant made = Formula("Result := CreateComponent('thostgadget');");
  TObject* object = VarToObj(made);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->ClassType(), THostGadget::StaticClass());
  EXPECT_EQ(static_cast<THostGadget*>(object)->Owner(), nullptr);
  delete object;
}

TEST_F(HostTest, DeclareTypeAndFindClass) {
  TCls* floatCls = FindCls("Float");
  ASSERT_NE(floatCls, nullptr);
  for (const char* name : {"Real", "Single", "Double", "Extended", "Comp", "Currency"})
    EXPECT_EQ(FindCls(name)->ClsParent(), floatCls) << name;
  for (const char* name : {"String", "Integer", "Pointer", "Float"})
    EXPECT_EQ(FindCls(name)->Owner(), &Root()) << name;

  ICls* money = Root().DeclareType(Root().FindClass("Float"), "Money");
  ASSERT_NE(money, nullptr);
  EXPECT_EQ(FindCls("money")->ClsParent(), floatCls);
  EXPECT_EQ(Root().DeclareType(nullptr, "Money"), money);  // found, moved under the root
  EXPECT_EQ(FindCls("Money")->Owner(), &Root());
  // A class is never moved under itself.
  EXPECT_EQ(Root().DeclareType(Root().FindClass("Float"), "Float"), Root().FindClass("Float"));
  EXPECT_EQ(Root().FindClass("NoSuchClass"), nullptr);
  EXPECT_EQ(Root().FindClassRef("NoSuchClass"), nullptr);
  EXPECT_EQ(Root().FindClassRef("Money"), nullptr);  // a script class
}

TEST_F(HostTest, AddComponentFieldsMakesNamedChildrenVisible) {
  auto* gadget = Create<THostGadget>(nullptr);
  auto* child = Create<THostGadget>(gadget);
  child->SetName("Wheel");
  child->SetCount(3);
  Create<THostGadget>(gadget);  // no name: no field
  Root().AddComponentFields(gadget);
  TCls* mirror = ClsOfClass(THostGadget::StaticClass());
  TCompItem* field = mirror->ItemByName("Wheel");
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(field->InheritsFrom(TComponentFieldItem::StaticClass()));
  EXPECT_EQ(field->Cls(), mirror);
  Variant value;
  static_cast<TComponentFieldItem*>(field)->GetValue(value, gadget);
  EXPECT_EQ(VarToObj(value), child);
  // A second call adds nothing.
  const int items = mirror->CompItemCount();
  Root().AddComponentFields(gadget);
  EXPECT_EQ(mirror->CompItemCount(), items);
  delete gadget;

  // A published field of that name: an item of the class that declares it.
  auto* box = Create<THostBox>(nullptr);
  box->Lid = Create<THostGadget>(box);
  box->Lid->SetName("Lid");
  Root().AddComponentFields(box);
  TCompItem* lid = ClsOfClass(THostPanel::StaticClass())->ItemByName("Lid");
  ASSERT_NE(lid, nullptr);
  EXPECT_TRUE(lid->InheritsFrom(TSysFieldItem::StaticClass()));
  EXPECT_EQ(lid->Owner(), ClsOfClass(THostPanel::StaticClass()));
  EXPECT_EQ(lid->Cls(), mirror);
  static_cast<TSysFieldItem*>(lid)->GetValue(value, box);
  EXPECT_EQ(VarToObj(value), box->Lid);
  delete box;
}

// ---- Dispatch and the interface's odd operations -------------------------------------------

TEST_F(HostTest, DispatchObjectsKnowNoNames) {
  auto* gadget = Create<THostGadget>(nullptr);
  IDispatch* dispatch = Root().GetObjectDispatch(gadget);
  ASSERT_NE(dispatch, nullptr);
  auto* dsp = dynamic_cast<TClsDsp*>(dispatch);
  ASSERT_NE(dsp, nullptr);
  EXPECT_EQ(dsp->GetObject(), gadget);
  EXPECT_EQ(dsp->Cls(), ClsOfClass(THostGadget::StaticClass()));
  std::int32_t count = 7;
  EXPECT_EQ(dsp->GetTypeInfoCount(count), static_cast<std::int32_t>(0x80004001u));
  void* typeInfo = nullptr;
  EXPECT_EQ(dsp->GetTypeInfo(0, 0, typeInfo), static_cast<std::int32_t>(0x80004001u));
  const std::string names[] = {"Count", "Name"};
  std::int32_t ids[2] = {0, 0};
  EXPECT_EQ(dsp->GetIDsOfNames(IDispatch::IID, names, 2, 0, ids),
            static_cast<std::int32_t>(0x80020006u));
  Variant result(5);
  EXPECT_EQ(dsp->Invoke(1, IDispatch::IID, 0, 1, nullptr, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.AsInteger(), 5);
  delete gadget;
  EXPECT_EQ(dsp->GetObject(), nullptr);  // a freed object is not handed out
  dispatch->Release();

  // The root's own dispatch object is made once.
  void* first = nullptr;
  void* second = nullptr;
  ASSERT_EQ(Root().QueryInterface(IDispatch::IID, &first), S_OK);
  ASSERT_EQ(Root().QueryInterface(IDispatch::IID, &second), S_OK);
  EXPECT_EQ(first, second);
  EXPECT_EQ(dynamic_cast<TClsDsp*>(static_cast<IDispatch*>(first))->GetObject(), &Root());
  static_cast<IDispatch*>(first)->Release();
  static_cast<IDispatch*>(second)->Release();
}

TEST_F(HostTest, ReservedEntryOperationsAlwaysRaise) {
  EXPECT_EQ(RaisedBy([&] { Root().AddProcEntry(); }), "AddProc(...,TClsProcEntry");
  EXPECT_EQ(RaisedBy([&] { Root().AddObjProcEntry(); }), "AddProc(...,TClsObjProcEntry");
}

// ---- Start-up -------------------------------------------------------------------------------

TEST_F(HostTest, TheRootHandsItselfToTheEnvironment) {
  EXPECT_EQ(Env()->ClsRoot(), static_cast<IClsRoot*>(&Root()));
  ASSERT_NE(Env()->ClsRootDispatch(), nullptr);
  EXPECT_EQ(VarType(Env()->ClsRootVariant()), varDispatch);
  EXPECT_EQ(RootCls(), &Root());
  // The four functions with their descriptions.
  struct Case {
    const char* name;
    const char* caption;
  };
  for (const Case& c : {Case{"CompileFormula", "Компилирует формулу, заданную строкой"},
                        Case{"RunFormula", "Выполняет формулу, заданную строкой"},
                        Case{"CalcFormula", "Вычиляет формулу, заданную строкой"},
                        Case{"CreateComponent", "Создает компоненту указанного класса"}}) {
    TEntryItem* entry = AsEntry(Root().ItemByName(c.name));
    ASSERT_NE(entry, nullptr) << c.name;
    EXPECT_EQ(entry->Caption(), c.caption);
    EXPECT_EQ(entry->SignatureCls()->Name(), "TFunctionCls0_Variant");
  }
  ASSERT_NE(FindCls("TGetValueNotify"), nullptr);
  EXPECT_EQ(FindCls("TUnitCls"), UnitCls());
  EXPECT_EQ(FindCls("TProgramCls"), ProgramCls());
  EXPECT_EQ(UnitCls()->Owner(), FindCls("TEntryCls"));
}

// The unit's own start-up leaves a root for the life of the process, so it
// runs in a child process of its own.
TEST(ScriptHostUnit, ComesUpWithTheEnvironmentAndTheStartParameters) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        InitializeUnits();
        const bool ok = RootEnv && HostRoot() &&
                        RootEnv->ClsRoot() == static_cast<IClsRoot*>(HostRoot()) &&
                        RootEnv->Params && RootCls() == HostRoot() &&
                        RegisterScriptFunc("HostAdd", &Add, {pkValue, pkValue}) != nullptr;
        Variant result;
        if (ok) RootEnv->ClsRoot()->RunFormula(result, nullptr, "Result := HostAdd(1, 2);");
        std::exit(ok && result.AsInteger() == 3 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// v := o.p[k] takes the quick way of p's getter only while p reads by that
// getter, and only where the quick way serves; every other read, and every
// error, is the getter's or the event's own.
TEST_F(HostTest, AQuickReadIntoAVariableServesOnlyForItsOwnGetter) {
  auto* gadget = Create<THostGadget>(nullptr);
  gadget->SetCount(7);
  ASSERT_NE(RegisterScriptClass(THostGadget::StaticClass()), nullptr);
  auto* cell = dynamic_cast<TConstArrayItem*>(RegisterScriptArrayProp("THostGadget.Cell", 1, &GetCell));
  ASSERT_NE(cell, nullptr);
  ASSERT_NE(RegisterScriptConst("HostGadget1:THostGadget", ObjToVar(gadget)), nullptr);
  TStringStream program(
      "function ConstCell: Integer;\n"
      "var G: THostGadget; i, v: Integer;\n"
      "begin\n"
      "  G := HostGadget1;\n"
      "  for i := 1 to 3 do v := G.Cell[2];\n"
      "  Result := v;\n"
      "end;\n"
      "function VarCell(k: String): Integer;\n"
      "var G: THostGadget; i, v: Integer; j: String;\n"
      "begin\n"
      "  G := HostGadget1;\n"
      "  j := k;\n"
      "  for i := 1 to 3 do v := G.Cell[j];\n"
      "  Result := v;\n"
      "end;\n"
      "function NilCell: Integer;\n"
      "var G: THostGadget; v: Integer;\n"
      "begin\n"
      "  v := G.Cell[2];\n"
      "  Result := v;\n"
      "end;\n"
      "function CellInResult: Integer;\n"
      "var G: THostGadget;\n"
      "begin\n"
      "  G := HostGadget1;\n"
      "  Result := G.Cell[5];\n"
      "end;\n"
      "begin\n"
      "end.\n");
  ASSERT_EQ(Root().CompileProgramStream(&program), "");
  const std::string nilError = RaisedBy([&] { Formula("Result := NilCell;"); });
  ASSERT_NE(nilError, "");

  SetArrayReadInto(cell, &ReadCell);
  cellsReadQuickly = 0;
  EXPECT_EQ(Formula("Result := ConstCell;").AsInteger(), 702);
  EXPECT_EQ(cellsReadQuickly, 3);
  // A text index: the quick way declines, the getter reads it as a number.
  EXPECT_EQ(Formula("Result := VarCell('4');").AsInteger(), 704);
  EXPECT_EQ(cellsReadQuickly, 3);
  EXPECT_EQ(RaisedBy([&] { Formula("Result := NilCell;"); }), nilError);
  EXPECT_EQ(Formula("Result := CellInResult;").AsInteger(), 705);

  // Another getter: the quick way is the old one's, and no longer serves.
  const int served = cellsReadQuickly;
  cell->GetValueProc = &GetCellTwice;
  EXPECT_EQ(Formula("Result := ConstCell;").AsInteger(), 1404);
  EXPECT_EQ(cellsReadQuickly, served);
  cell->GetValueProc = &GetCell;
  EXPECT_EQ(Formula("Result := ConstCell;").AsInteger(), 702);
  EXPECT_EQ(cellsReadQuickly, served + 3);
  // An event reads in the getter's stead.
  THostCellEvent event;
  cell->OnGetValue = EventOf<&THostCellEvent::Cell>(&event);
  EXPECT_EQ(Formula("Result := ConstCell;").AsInteger(), -2);
  EXPECT_EQ(cellsReadQuickly, served + 3);
  cell->OnGetValue = {};
  delete gadget;
}

// o.f(n, k), f with a quick way for a value and a variable, takes that way
// only while f is called by the handler it came with, and only where the
// quick way takes the object and the arguments; every other call, and every
// error, is the handler's own.
TEST_F(HostTest, AQuickCallWithAValueAndAVariableServesOnlyForItsOwnHandler) {
  auto* gadget = Create<THostGadget>(nullptr);
  gadget->SetCount(7);
  ASSERT_NE(RegisterScriptClass(THostGadget::StaticClass()), nullptr);
  auto* probe = dynamic_cast<TEntryItem*>(
      RegisterScriptFunc("THostGadget.Probe:Boolean", &Probe, {pkValue, pkVar}));
  ASSERT_NE(probe, nullptr);
  ASSERT_NE(RegisterScriptConst("HostGadget1:THostGadget", ObjToVar(gadget)), nullptr);
  TStringStream program(
      "function ProbeIf: Integer;\n"
      "var G: THostGadget; i, k, c: Integer;\n"
      "begin\n"
      "  G := HostGadget1;\n"
      "  c := 0;\n"
      "  k := 0;\n"
      "  for i := 1 to 3 do if G.Probe(2, k) then c := c + k else c := c - k;\n"
      "  Result := c;\n"
      "end;\n"
      "function ProbeIfNot: Integer;\n"
      "var G: THostGadget; i, k, c: Integer;\n"
      "begin\n"
      "  G := HostGadget1;\n"
      "  c := 0;\n"
      "  k := 0;\n"
      "  for i := 1 to 3 do if G.Probe(0, k) then c := c + k else c := c - k;\n"
      "  Result := c;\n"
      "end;\n"
      "function ProbeInto: Integer;\n"
      "var G: THostGadget; i, k: Integer; b: Boolean;\n"
      "begin\n"
      "  G := HostGadget1;\n"
      "  k := 0;\n"
      "  for i := 1 to 3 do b := G.Probe(5, k);\n"
      "  if b then Result := k else Result := -1;\n"
      "end;\n"
      "function ProbeText: Integer;\n"
      "var G: THostGadget; i, c: Integer; k: String;\n"
      "begin\n"
      "  G := HostGadget1;\n"
      "  c := 0;\n"
      "  k := 'text';\n"
      "  for i := 1 to 3 do if G.Probe('4', k) then c := c + k;\n"
      "  Result := c;\n"
      "end;\n"
      "function ProbeNil: Integer;\n"
      "var G: THostGadget; k: Integer;\n"
      "begin\n"
      "  k := 0;\n"
      "  if G.Probe(1, k) then Result := 1 else Result := 2;\n"
      "end;\n"
      "begin\n"
      "end.\n");
  ASSERT_EQ(Root().CompileProgramStream(&program), "");
  const std::string nilError = RaisedBy([&] { Formula("Result := ProbeNil;"); });
  ASSERT_NE(nilError, "");

  SetEntryValueVar(probe, &ProbeQuickly);
  probesServedQuickly = 0;
  EXPECT_EQ(Formula("Result := ProbeIf;").AsInteger(), 2106);
  EXPECT_EQ(probesServedQuickly, 3);
  EXPECT_EQ(Formula("Result := ProbeIfNot;").AsInteger(), -2100);
  EXPECT_EQ(probesServedQuickly, 6);
  EXPECT_EQ(Formula("Result := ProbeInto;").AsInteger(), 705);
  EXPECT_EQ(probesServedQuickly, 9);
  // A text value: the quick way declines every time, the handler reads it
  // as a number (and its first answer makes the variable an integer).
  EXPECT_EQ(Formula("Result := ProbeText;").AsInteger(), 2112);
  EXPECT_EQ(probesServedQuickly, 9);
  EXPECT_EQ(RaisedBy([&] { Formula("Result := ProbeNil;"); }), nilError);

  // Another handler: the quick way is the old one's, and no longer serves.
  probe->CallProc = &ProbeTwice;
  EXPECT_EQ(Formula("Result := ProbeIf;").AsInteger(), 4212);
  EXPECT_EQ(probesServedQuickly, 9);
  probe->CallProc = &Probe;
  EXPECT_EQ(Formula("Result := ProbeIf;").AsInteger(), 2106);
  EXPECT_EQ(probesServedQuickly, 12);
  delete gadget;
}

}  // namespace
}  // namespace test
}  // namespace qel
