/*
 * Builds the root of the script engine's class model and fills it with native classes, constants,
 * properties and routines registered under "Class.Member:Type" names. Routine registrations meet
 * in RegisterEntry, which lets entries with the same parameter kinds and result type share one
 * signature class; property registrations meet in RegisterProperty. Formulas are compiled into
 * entries placed under the class of their context and then called, and the script functions at the
 * top reach the same root methods through CurrentRoot. StartScriptHost needs its order: root, base
 * types, native classes, then host functions. The unit keeps one root, which a second start puts
 * back in place.
 */
#include "script/qelcodeh.h"

#include <algorithm>

#include "core/qelparam.h"
#include "core/qelsys.h"
#include "core/qelunits.h"
#include "platform/classes/rtti.h"
#include "platform/classes/streams.h"
#include "platform/classes/stringlist.h"
#include "script/qelcodef.h"

namespace qel {

namespace {

// The root this unit made when it came up; the environment keeps it for
// the life of the process.
TRootCls* hostRoot = nullptr;

// The root of the class model as the host: the formulas and the script
// functions of this unit work on it.
TRootCls& CurrentRoot() {
  // Asks for the root in force rather than hostRoot, so a TRootCls made later is the one used. The
  // class check comes first because the static_cast below does none of its own.
  TCls* root = RootCls();
  if (!root || !root->InheritsFrom(TRootCls::StaticClass()))
    throw EInvalidOperation("The script engine has not been started");
  return *static_cast<TRootCls*>(root);
}

// Gives null both for a null interface and for one that no TCls stands behind, so callers need a
// single test.
TCls* ClsOfIntf(ICls* intf) {
  return intf ? dynamic_cast<TCls*>(intf) : nullptr;
}

// "Class.Member:Type" must name a member: a name without a member part
// ("", "TList.", ":Integer") registers nothing.
bool HasMemberName(const std::string& fullName) {
  std::string name;
  std::string typeName;
  SplitNameType(fullName, name, typeName);
  // The last dot separates the member: "A.B.C" gives "C". With no dot the whole name is the
  // member, which is how global names pass.
  const std::size_t dot = name.rfind('.');
  const std::string member = dot == std::string::npos ? name : name.substr(dot + 1);
  return !member.empty();
}

// The registered class named like a signature class's kind, owner of the
// signature classes of that kind.
TCls* SignatureKindOwner(bool isFunction) {
  // The class registered under the name wins; the mirror of the native class serves only when the
  // name is not found.
  const char* name = isFunction ? "TFunctionCls" : "TProcedureCls";
  if (TCls* cls = FindCls(name)) return cls;
  return ClsOfClass(isFunction ? TFunctionCls::StaticClass() : TProcedureCls::StaticClass());
}

// Parameter flags of a kind byte; false for kinds that make no parameter.
bool ParamFlagsOfKind(std::uint8_t kind, std::uint8_t& flags) {
  // Kind 2 and every kind above 4 give false and leave flags untouched.
  switch (kind) {
    case 0: case 4: flags = 0; return true;
    case 1: flags = pfItemVar; return true;
    case 3: flags = pfItemArray; return true;
    default: return false;
  }
}

TEntryCls* NewRegisteredSignature(const std::string& name, bool isFunction,
                                  const TParamKinds& kinds, const std::string& typeName) {
  TCls* owner = SignatureKindOwner(isFunction);
  TEntryCls* signature = isFunction ? static_cast<TEntryCls*>(Create<TFunctionCls>(owner))
                                    : static_cast<TEntryCls*>(Create<TProcedureCls>(owner));
  signature->SetName(name);
  if (isFunction) static_cast<TFunctionCls*>(signature)->SetResultClsName(typeName);
  // The index moves on only for kinds that make a parameter, so names stay consecutive: kinds 0,
  // 2, 1 give "_0" with no flags and "_1" with pfItemVar.
  int index = 0;
  for (std::uint8_t kind : kinds) {
    std::uint8_t flags = 0;
    if (ParamFlagsOfKind(kind, flags)) AddParamItem(signature, "_" + std::to_string(index++), flags);
  }
  return signature;
}

// Whether `cls` is `node` or one of the owners above it (moving it under
// `node` would make a loop).
bool IsOwnerOrSelf(const TComponent* cls, const TComponent* node) {
  for (const TComponent* at = node; at; at = at->Owner())
    if (at == cls) return true;
  return false;
}

// ---- The script functions of the host ------------------------------------------------------

void CompileFormulaFunc(Variant& Result, TObject* Slf, std::span<Variant> Args) {
  // Slf is the compile context, so names in the formula are looked up from the object the script
  // called this on.
  IEntryItem* entry = CurrentRoot().CompileFormula(Slf, HandlerArg(Args, 0).AsString());
  Result = Variant::FromInterface(entry);
}

void RunFormulaFunc(Variant& Result, TObject* Slf, std::span<Variant> Args) {
  CurrentRoot().RunFormula(Result, Slf, HandlerArg(Args, 0).AsString());
}

// Ignores the calling object: CalcFormula always compiles against the root.
void CalcFormulaFunc(Variant& Result, TObject*, std::span<Variant> Args) {
  CurrentRoot().CalcFormula(Result, HandlerArg(Args, 0).AsString());
}

void CreateComponentFunc(Variant& Result, TObject*, std::span<Variant> Args) {
  const std::string name = HandlerArg(Args, 0).AsString();
  TCls* cls = FindCls(name);
  // Each check counts on RaiseQELError not returning, since the next step dereferences the pointer
  // just tested.
  if (!cls) RaiseQELError({"CreateComponent", name, "not found"});
  TClass native = cls->NativeClass();
  if (!native) RaiseQELError({"CreateComponent", name, "is not class"});
  if (!native->InheritsFrom(TComponent::StaticClass()))
    RaiseQELError({"CreateComponent", name, "is not component class"});
  Result = ObjToVar(native->CreateInstance(nullptr));
}

// One row per script function. The names carry neither a class part nor a result type, and
// StartScriptHost gives each the same single parameter, so all rows end up sharing one signature
// class.
struct HostFunction {
  const char* name;
  const char* caption;
  TClsProcEntry handler;
};

const HostFunction kHostFunctions[] = {
    {"CompileFormula", "Компилирует формулу, заданную строкой", &CompileFormulaFunc},
    {"RunFormula", "Выполняет формулу, заданную строкой", &RunFormulaFunc},
    {"CalcFormula", "Вычиляет формулу, заданную строкой", &CalcFormulaFunc},
    {"CreateComponent", "Создает компоненту указанного класса", &CreateComponentFunc},
};

// Every ',' becomes '.', then every ';' becomes ','.
std::string WithDecimalCommas(std::string text) {
  std::replace(text.begin(), text.end(), ',', '.');
  std::replace(text.begin(), text.end(), ';', ',');
  return text;
}

}  // namespace

// ---- TClsIntf and TClsDsp ------------------------------------------------------------------

TObject* TClsIntf::GetObject() {
  // The wrapper does not own its object and can outlive it, so the pointer is checked for life on
  // each request and null stands for an object that is gone.
  return IsLiveObject(object_) ? object_ : nullptr;
}

std::int32_t TClsDsp::GetTypeInfoCount(std::int32_t& count) {
  count = 0;
  return DISP_E_NOTIMPL;
}

std::int32_t TClsDsp::GetTypeInfo(std::int32_t, std::int32_t, void*& typeInfo) {
  typeInfo = nullptr;
  return DISP_E_NOTIMPL;
}

std::int32_t TClsDsp::GetIDsOfNames(const TGUID&, const std::string*, std::int32_t nameCount,
                                    std::int32_t, std::int32_t* dispIDs) {
  // Every requested name gets -1, the standard id for an unknown name, so a caller that reads the
  // array despite the error finds no stray ids.
  if (dispIDs)
    for (std::int32_t i = 0; i < nameCount; ++i) dispIDs[i] = -1;
  return DISP_E_UNKNOWNNAME;
}

std::int32_t TClsDsp::Invoke(std::int32_t, const TGUID&, std::int32_t, std::uint16_t, void*,
                             Variant*, void*, std::uint32_t*) {
  return S_OK;
}

// ---- TRootCls ------------------------------------------------------------------------------

TRootCls::TRootCls(TComponent* owner) : TCls(owner) {}

TRootCls::~TRootCls() {
  // The hook is shared by the process, so only the root in force takes it away; a root that has
  // been replaced must leave its successor's hook alone.
  if (RootCls() == this) SetNewSignatureHook(nullptr);
  // The field is emptied before Release, so nothing reached from that call can find the old
  // pointer in it.
  if (dispatch_) std::exchange(dispatch_, nullptr)->Release();
}

// Creating any TRootCls makes it the root in force, which StartScriptHost relies on when it calls
// FindCls, a lookup that takes no root. The environment is told only if it exists.
void TRootCls::AfterConstruction() {
  TCls::AfterConstruction();
  SetRootCls(this);
  SetNewSignatureHook(&FitEventPackages);
  if (RootEnv) RootEnv->SetClsRoot(this);
}

std::int32_t TRootCls::QueryInterface(const TGUID& iid, void** out) {
  if (iid == IDispatch::IID) {
    // The wrapper is made on the first request and kept. The root holds one reference, given back
    // in the destructor, and each caller gets its own, so the first query adds two.
    if (!dispatch_) {
      auto* dispatch = Create<TClsDsp>(this, this);
      dispatch_ = dispatch;
      dispatch_->AddRef();
    }
    dispatch_->AddRef();
    *out = dispatch_;
    return S_OK;
  }
  return TCls::QueryInterface(iid, out);
}

TMethodHolders& TRootCls::MethodHolders() {
  if (!holders_) holders_ = std::make_unique<TMethodHolders>();
  return *holders_;
}

ICls* TRootCls::RegisterClass(TClass nativeClass) {
  return ClsOfClass(nativeClass);
}

// Registering a constant again returns the existing item and leaves its value alone: "X" added
// with 1 and then with 2 stays 1. Only a constant item owned by this very class, with exactly the
// same name, counts as existing. The result is null when the owner is no TCls or the member name
// is empty.
ICompItem* TRootCls::AddClassConst(ICls* owner, const std::string& name, const Variant& value) {
  TCls* cls = ClsOfIntf(owner);
  std::string member;
  std::string typeName;
  SplitNameType(name, member, typeName);
  if (!cls || member.empty()) return nullptr;
  TCompItem* existing = nullptr;
  if (cls->FindOwnItem(member, existing) && existing->Owner() == cls &&
      existing->InheritsFrom(TReservedConstItem::StaticClass()) && existing->Name() == member)
    return existing;
  auto* item = Create<TReservedConstItem>(cls);
  item->SetClsName(typeName);
  item->SetName(member);
  item->SetValue(value);
  return item;
}

ICompItem* TRootCls::AddConst(const std::string& name, const Variant& value) {
  return AddClassConst(this, name, value);
}

// The gate for property and routine registrations. Null means nothing was registered, and the
// callers pass that null on. On success typeName holds the part after the colon, which they need
// for the type or the signature.
TCompItem* TRootCls::RegisterMember(const std::string& name, TClass itemClass,
                                    std::string& typeName) {
  if (!HasMemberName(name)) return nullptr;
  return AddMember(name, itemClass, typeName);
}

// The static_cast is unchecked, so it holds only while AddMember returns an item of the class it
// was asked for.
template <class Item>
Item* TRootCls::RegisterProperty(const std::string& name) {
  std::string typeName;
  auto* item = static_cast<Item*>(RegisterMember(name, Item::StaticClass(), typeName));
  if (item) item->SetClsName(typeName);
  return item;
}

// This name is the key by which signatures are shared. A function with kinds 0 and 1 returning
// Integer gives "TFunctionCls01_Integer", a procedure with kind 0 gives "TProcedureCls0". A
// function without a result type still keeps the underscore, so the name ends in "_".
std::string RegisteredSignatureName(bool isFunction, const TParamKinds& kinds,
                                    const std::string& typeName) {
  std::string name = isFunction ? "TFunctionCls" : "TProcedureCls";
  for (std::uint8_t kind : kinds) name += std::to_string(kind);
  if (isFunction) name += "_" + typeName;
  return name;
}

// The signature class may serve many entries, so a change made to it through one entry shows in
// all of them.
TEntryItem* TRootCls::RegisterEntry(const std::string& name, bool isFunction,
                                    const TParamKinds& kinds) {
  std::string typeName;
  auto* entry = static_cast<TEntryItem*>(RegisterMember(name, TEntryItem::StaticClass(), typeName));
  if (!entry) return nullptr;
  const std::string signatureName = RegisteredSignatureName(isFunction, kinds, typeName);
  TClass kindClass = isFunction ? TFunctionCls::StaticClass() : TProcedureCls::StaticClass();
  TCls* found = FindCls(signatureName);
  // A class that has the right name but is not of the wanted kind is passed over and a new
  // signature is made, which keeps the cast valid.
  TEntryCls* signature = found && found->InheritsFrom(kindClass) ? static_cast<TEntryCls*>(found)
                                                                 : nullptr;
  if (!signature) signature = NewRegisteredSignature(signatureName, isFunction, kinds, typeName);
  entry->SetCls(signature);
  return entry;
}

// AddProc and AddFunc put a plain function into CallProc, while the AddMethod pair puts an
// object-bound handler into OnCallCall. The signature is built the same way for all four.
IEntryItem* TRootCls::AddProc(const std::string& name, TClsProcEntry handler,
                              const TParamKinds& kinds) {
  TEntryItem* entry = RegisterEntry(name, false, kinds);
  if (entry) entry->CallProc = handler;
  return entry;
}

IEntryItem* TRootCls::AddFunc(const std::string& name, TClsProcEntry handler,
                              const TParamKinds& kinds) {
  TEntryItem* entry = RegisterEntry(name, true, kinds);
  if (entry) entry->CallProc = handler;
  return entry;
}

IEntryItem* TRootCls::AddMethodProc(const std::string& name, TClsObjProcEntry handler,
                                    const TParamKinds& kinds) {
  TEntryItem* entry = RegisterEntry(name, false, kinds);
  if (entry) entry->OnCallCall = handler;
  return entry;
}

IEntryItem* TRootCls::AddMethodFunc(const std::string& name, TClsObjProcEntry handler,
                                    const TParamKinds& kinds) {
  TEntryItem* entry = RegisterEntry(name, true, kinds);
  if (entry) entry->OnCallCall = handler;
  return entry;
}

// Getter and setter are stored as given, without a check for null. Null comes back when the name
// has no member part.
ICompItem* TRootCls::AddProp(const std::string& name, TClsProcEntry getter, TClsProcEntry setter) {
  auto* item = RegisterProperty<TPropItem>(name);
  if (!item) return nullptr;
  item->GetValueProc = getter;
  item->SetValueProc = setter;
  return item;
}

ICompItem* TRootCls::AddMethodProp(const std::string& name, TClsObjProcEntry getter,
                                   TClsObjProcEntry setter) {
  auto* item = RegisterProperty<TPropItem>(name);
  if (!item) return nullptr;
  item->OnGetValueCall = getter;
  item->OnSetValueCall = setter;
  return item;
}

ICompItem* TRootCls::AddArrayProp(const std::string& name, int dimCount, TClsProcEntry getter,
                                  TClsProcEntry setter) {
  auto* item = RegisterProperty<TArrayPropItem>(name);
  if (!item) return nullptr;
  item->SetDimCount(dimCount);
  item->GetValueProc = getter;
  item->SetValueProc = setter;
  return static_cast<TCompItem*>(item);
}

ICompItem* TRootCls::AddMethodArrayProp(const std::string& name, int dimCount,
                                        TClsObjProcEntry getter, TClsObjProcEntry setter) {
  auto* item = RegisterProperty<TArrayPropItem>(name);
  if (!item) return nullptr;
  item->SetDimCount(dimCount);
  item->OnGetValueCall = getter;
  item->OnSetValueCall = setter;
  return static_cast<TCompItem*>(item);
}

// Reports through its result: an empty string means the program compiled, anything else is the
// error text. Only exceptions derived from Exception become text; others pass through, and the
// entry is freed then too.
std::string TRootCls::CompileProgramStream(TStream* stream) {
  if (!stream) return "No program text";
  if (!CompilerClass) return "No script compiler";
  // The program is compiled for its errors only: the entry goes either way.
  std::unique_ptr<TEntryItem> entry(Create<TEntryItem>(this));
  try {
    entry->SetCls(ProgramCls());
    entry->SetName("Program");
    // Compiles the whole text, wherever the caller left the stream position.
    stream->Seek(0, soBeginning);
    CompilerClass(*stream)->Compile(entry.get());
  } catch (const Exception& e) {
    return e.Message();
  }
  return std::string();
}

TObject* TRootCls::HoldMethodName(TComponent* root, const std::string& handlerName) {
  return MethodHolders().Add(root, handlerName);
}

std::string TRootCls::CompileComponentScript(TStrings* lines, TComponent* component,
                                             bool bindEvents, const std::string& blockKind) {
  if (!component) return {};
  return CompileComponentCode(*this, lines, component, bindEvents, blockKind);
}

// Gives the component's named children items on its class. Names the class already resolves are
// skipped, so a second call adds nothing twice.
void TRootCls::AddComponentFields(TComponent* component) {
  if (!component) return;
  TCls* mirror = ClsOfClass(component->ClassType());
  for (int i = 0; i < component->ComponentCount(); ++i) {
    TComponent* child = component->Components(i);
    const std::string& name = child->Name();
    TCompItem* found = nullptr;
    if (name.empty() || mirror->FindItem(name, found)) continue;
    TCompItem* item = nullptr;
    // A published field goes to the class that declares it, so the other descendants of that class
    // can share the item. A child without such a field is put on the component's own class.
    if (const TFieldInfo* field = FindPublishedField(component->ClassType(), name))
      item = Create<TSysFieldItem>(ClsOfClass(field->DeclaringClass()));
    else
      item = Create<TComponentFieldItem>(mirror);
    item->SetCls(ClsOfClass(child->ClassType()));
    item->SetName(name);
  }
}

ICls* TRootCls::FindClass(const std::string& name) {
  return FindCls(name);
}

ICls* TRootCls::DeclareType(IInterface* parent, const std::string& name) {
  if (name.empty()) return nullptr;
  // A null parent, or one that is no TCls, means the root.
  TComponent* parentComponent = parent ? ComponentOfInterface(parent) : nullptr;
  TCls* parentCls = parentComponent && parentComponent->InheritsFrom(TCls::StaticClass())
                        ? static_cast<TCls*>(parentComponent)
                        : this;
  // A class is never moved under itself or under one of its own classes.
  TCls* existing = FindCls(name);
  // With TB owned by TA, asking for "TA" under TB returns TA where it stands.
  if (existing && IsOwnerOrSelf(existing, parentCls)) return existing;
  return FindOrCreateCls(parentCls, name);
}

// Picks the class whose items a formula sees. The TCls test must come before the component test: a
// TCls is itself a component and would otherwise be taken for an ordinary one instead of standing
// for itself.
TCls* TRootCls::FormulaContextCls(TObject* context) {
  if (!context) return this;
  if (context->InheritsFrom(TCls::StaticClass())) return static_cast<TCls*>(context);
  if (context->InheritsFrom(TComponent::StaticClass())) {
    auto* component = static_cast<TComponent*>(context);
    if (TCls* site = SiteClassOf(component)) return site;
  }
  return ClsOfClass(context->ClassType());
}

IEntryItem* TRootCls::CompileFormula(TObject* context, const std::string& text) {
  // Both requirements are checked before the entry is created, so a throw here leaves nothing to
  // undo.
  TCls* found = FindCls("TGetValueNotify");
  if (!found || !found->InheritsFrom(TFunctionCls::StaticClass()))
    throw EInvalidOperation("The signature class TGetValueNotify is not declared");
  if (!CompilerClass) throw EInvalidOperation("No script compiler");
  TCls* contextCls = FormulaContextCls(context);
  // The context's class owns the entry, so the caller gets a pointer to use, not one to delete.
  auto* entry = Create<TEntryItem>(contextCls);
  try {
    // Every formula shares the one signature class; the compiler makes the
    // formula see the context's items (a component's children and routines)
    // before the global ones through the entry's master.
    contextCls->AddItem(std::string(), entry);
    entry->SetCls(found);
    TStringStream stream(text);
    CompilerClass(stream)->CompileFormula(entry);
  } catch (...) {
    // Without this an entry that failed to compile would stay among the class's components.
    delete entry;
    throw;
  }
  return entry;
}

// The context steers only the compilation; the call itself gets a null self and one empty
// argument. The text is compiled anew on every run.
void TRootCls::RunFormula(Variant& result, TObject* context, const std::string& text) {
  IEntryItem* entry = CompileFormula(context, text);
  Variant argument;
  entry->Call(result, nullptr, std::span<Variant>(&argument, 1));
}

// Tries the text as written, then once more with decimal commas: if "1,5*2" is refused, "1.5*2" is
// run. An error raised while running leads to the second try as well, and an error from that one
// reaches the caller.
void TRootCls::CalcFormula(Variant& result, const std::string& text) {
  try {
    RunFormula(result, this, "Result := " + text + ";");
  } catch (const Exception&) {
    RunFormula(result, this, "Result := " + WithDecimalCommas(text) + ";");
  }
}

// Unlike the root's own wrapper, a new one is made on each call. It is returned with one
// reference, which the caller must release.
IDispatch* TRootCls::GetObjectDispatch(TObject* object) {
  auto* dispatch = Create<TClsDsp>(object, ClsOfClass(object ? object->ClassType() : nullptr));
  dispatch->AddRef();
  return dispatch;
}

void TRootCls::RegisterEventPackage(TClass packageClass) {
  RegisterEventPackageClass(packageClass);
}

// Null covers two cases: no class of that name, or a class with no native class behind it.
TClass TRootCls::FindClassRef(const std::string& name) {
  TCls* cls = FindCls(name);
  return cls ? cls->NativeClass() : nullptr;
}

IEntryItem* TRootCls::AddProcEntry() {
  throw Exception("AddProc(...,TClsProcEntry");
}

IEntryItem* TRootCls::AddObjProcEntry() {
  throw Exception("AddProc(...,TClsObjProcEntry");
}

// ---- Start-up -----------------------------------------------------------------------------

TRootCls* StartScriptHost() {
  auto* root = Create<TRootCls>(nullptr);
  for (const char* name : {"String", "Integer", "Pointer"}) FindOrCreateCls(root, name);
  // Float has to exist first because the other real types are created under it.
  TCls* real = FindOrCreateCls(root, "Float");
  SetFloatCls(real);
  for (const char* name : {"Real", "Single", "Double", "Extended", "Comp", "Currency"})
    FindOrCreateCls(real, name);
  for (TClass cls : {TCls::StaticClass(), TEntryCls::StaticClass(), TProcedureCls::StaticClass(),
                     TFunctionCls::StaticClass(), TSafeProcedureCls::StaticClass(),
                     TSafeFunctionCls::StaticClass(), TEntryItem::StaticClass(),
                     TUnitCls::StaticClass(), TProgramCls::StaticClass()})
    root->RegisterClass(cls);
  // Found only because the loop above registered it; it becomes the owner of the unit and program
  // classes.
  TCls* entryCls = FindCls("TEntryCls");
  auto* unitCls = Create<TUnitCls>(entryCls);
  unitCls->SetName("TUnitCls");
  SetUnitCls(unitCls);
  auto* programCls = Create<TProgramCls>(entryCls);
  programCls->SetName("TProgramCls");
  // CompileProgramStream takes its signature from here.
  SetProgramCls(programCls);
  // Runs after TFunctionCls is registered, since RegisterEntry looks that class up by name to own
  // the new signature.
  for (const HostFunction& function : kHostFunctions) {
    if (IEntryItem* entry = root->AddFunc(function.name, function.handler, {pkValue}))
      entry->SetCaption(function.caption);
  }
  // Its events' signature classes, TGetValueNotify among them (formulas).
  root->RegisterClass(TValueItem::StaticClass());
  return root;
}

// Null until the unit has been initialized. It stays the unit's own root even when another
// TRootCls has become the one in force.
TRootCls* HostRoot() noexcept { return hostRoot; }

namespace {

// A second start repeats what AfterConstruction did for the kept root instead of building the
// model again. The start parameters are created on both paths.
void InitializeQelcodeh() {
  if (!hostRoot) {
    hostRoot = StartScriptHost();
  } else {
    // Coming up again: the environment finds the root it had.
    SetRootCls(hostRoot);
    SetNewSignatureHook(&FitEventPackages);
    if (RootEnv) RootEnv->SetClsRoot(hostRoot);
  }
  CreateStartParams();
}

// The root is left alone and hostRoot keeps pointing to it, which is what sends the next start
// down the other branch.
void FinalizeQelcodeh() { ClearEventPackageClasses(); }

// The initializer is there for its effect: it enters the unit in the start-up list during static
// initialization. The value itself is not read.
[[maybe_unused]] const bool qelcodehRegistered =
    RegisterUnit({UnitRank::qelcodeh, "qelcodeh", &InitializeQelcodeh, &FinalizeQelcodeh});

}  // namespace

QEL_RTTI(TClsIntf) {
  c.Implements<IClsIntf>();
}
QEL_RTTI(TClsDsp) {
  c.Implements<IDispatch>();
}
QEL_RTTI(TRootCls) {
  c.Implements<IClsRoot>();
}

}  // namespace qel
