/*
 * Keeps the process-wide environment and carries native registrations and values across to the
 * script engine. At start-up the unit adopts an environment that is already registered or makes
 * its own, and publishes it through RootEnv. Once SetClsRoot has stored the engine's root there,
 * the registration functions fetch that root on each call and forward to it. Objects and methods
 * pass into and out of Variants through replaceable hooks, with a shortcut for objects while the
 * default hook is in place. Argument arrays are unpacked into vectors, and the database kind is
 * read from the connection string into globals.
 */
#include "core/qelcls.h"

#include <algorithm>
#include <cstring>

#include "core/envhook.h"
#include "core/qelsys.h"
#include "core/qelunits.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"

namespace qel {

// ---- The environment ------------------------------------------------------------------

QEL_RTTI(TRootEnv) {}

TRootEnv::TRootEnv() : root_(this) {}

// Members go in reverse order of declaration, so the Variant and the dispatch reference are let go
// before the script root they came from.
TRootEnv::~TRootEnv() = default;

void TRootEnv::AddClient(TRootEnv* client) {
  // The parent check also stops a client from being listed twice.
  if (!client || client->parent_) return;
  // The list grows first: if that throws, the client still has no parent and can be attached
  // later.
  clients_.push_back(client);
  client->parent_ = this;
  // Copying this environment's root rather than storing `this` makes a client of a client point
  // straight at the top.
  client->root_ = root_;
}

TRootEnv* TRootEnv::GetClient(int index) const noexcept {
  // The range is checked while the index is still signed; after the cast, -1 would be a huge
  // position.
  if (index < 0 || index >= ClientCount()) return nullptr;
  return clients_[static_cast<size_t>(index)];
}

void TRootEnv::SetClsRoot(IClsRoot* root) {
  if (clsRoot_ || !root) return;
  clsRoot_ = root;
  IDispatch* dispatch = nullptr;
  // QueryInterface hands back a counted reference. If the root has no IDispatch, the root stays
  // stored while the dispatch slot and the Variant stay empty, and later calls do not try again.
  if (root->QueryInterface(IDispatch::IID, reinterpret_cast<void**>(&dispatch)) == S_OK &&
      dispatch) {
    clsRootDispatch_ = dispatch;
    dispatch->Release();  // the slot holds its own reference now
    clsRootVariant_ = Variant::FromInterface(dispatch, true);
  }
}

// Does not own the environment; nil before the unit comes up and again after it has taken its own
// environment down.
TRootEnv* RootEnv = nullptr;

namespace {

// The environment this unit made, kept to the end of the process: services
// still hold on to it while their own units go down after this one.
TRootEnv* createdEnv = nullptr;

// Overwrites whatever the hooks held, so a replacement has to be installed after this unit has
// come up.
void InstallConversionHooks() {
  ObjToVarHook = &DefaultObjToVar;
  VarToObjHook = &DefaultVarToObj;
  MethodToVarHook = &DefaultMethodToVar;
  VarToMethodHook = &DefaultVarToMethod;
}

// Nulls already convert to 0, "" and false in every Variant conversion of the
// program, so there is no strict mode to switch off here.
void InitializeQelcls() {
  InstallConversionHooks();
  RootEnv = GetRootEnv();
  if (!RootEnv) {
    // Coming up again after a finalisation, the units find the same one.
    if (!createdEnv) createdEnv = Create<TRootEnv>();
    RootEnv = createdEnv;
    SetRootEnv(RootEnv);
  }
}

void FinalizeQelcls() {
  // An adopted environment belongs to whoever registered it, so it stays published; only the one
  // made here is withdrawn, and even that is not destroyed.
  if (!createdEnv || RootEnv != createdEnv) return;
  RootEnv = nullptr;
  SetRootEnv(nullptr);
}

// The constant exists for the call that initialises it, which hands over the start and finish
// routines during static initialisation.
[[maybe_unused]] const bool qelclsRegistered =
    RegisterUnit({UnitRank::qelcls, "qelcls", &InitializeQelcls, &FinalizeQelcls});

// Turns a missing environment and a missing engine into the same exception, so the wrappers can
// use the result without a check.
IClsRoot* RequireClsRoot() {
  IClsRoot* root = RootEnv ? RootEnv->ClsRoot() : nullptr;
  if (!root) throw EInvalidOperation("The script engine has not been started");
  return root;
}

}  // namespace

// ---- Registration with the script engine -------------------------------------------------

ICls* RegisterScriptClass(TClass cls) {
  IClsRoot* root = RootEnv ? RootEnv->ClsRoot() : nullptr;
  return root ? root->RegisterClass(cls) : nullptr;
}

void RegisterScriptClasses(std::span<const TClass> classes) {
  for (TClass cls : classes) RegisterScriptClass(cls);
}

void RegisterScriptClasses(std::initializer_list<TClass> classes) {
  // The explicit span selects the other overload instead of calling this one again. It views the
  // list's elements without copying them, which is enough because they outlive the call.
  RegisterScriptClasses(std::span<const TClass>(classes.begin(), classes.size()));
}

void HandlerArgRangeError() { throw Exception("Range Error"); }

ICompItem* RegisterScriptConst(const std::string& name, const Variant& value) {
  return RequireClsRoot()->AddConst(name, value);
}

IEntryItem* RegisterScriptProc(const std::string& name, TClsProcEntry handler,
                               const TParamKinds& kinds) {
  return RequireClsRoot()->AddProc(name, handler, kinds);
}

IEntryItem* RegisterScriptFunc(const std::string& name, TClsProcEntry handler,
                               const TParamKinds& kinds) {
  return RequireClsRoot()->AddFunc(name, handler, kinds);
}

ICompItem* RegisterScriptProp(const std::string& name, TClsProcEntry getter, TClsProcEntry setter) {
  return RequireClsRoot()->AddProp(name, getter, setter);
}

ICompItem* RegisterScriptArrayProp(const std::string& name, int dimCount, TClsProcEntry getter,
                                   TClsProcEntry setter) {
  return RequireClsRoot()->AddArrayProp(name, dimCount, getter, setter);
}

IEntryItem* RegisterScriptMethodProc(const std::string& name, TClsObjProcEntry handler,
                                     const TParamKinds& kinds) {
  return RequireClsRoot()->AddMethodProc(name, handler, kinds);
}

IEntryItem* RegisterScriptMethodFunc(const std::string& name, TClsObjProcEntry handler,
                                     const TParamKinds& kinds) {
  return RequireClsRoot()->AddMethodFunc(name, handler, kinds);
}

ICompItem* RegisterScriptMethodProp(const std::string& name, TClsObjProcEntry getter,
                                    TClsObjProcEntry setter) {
  return RequireClsRoot()->AddMethodProp(name, getter, setter);
}

ICompItem* RegisterScriptMethodArrayProp(const std::string& name, int dimCount,
                                         TClsObjProcEntry getter, TClsObjProcEntry setter) {
  return RequireClsRoot()->AddMethodArrayProp(name, dimCount, getter, setter);
}

ICls* FindScriptClass(const std::string& name) { return RequireClsRoot()->FindClass(name); }

ICls* DeclareScriptType(ICls* parent, const std::string& name) {
  return RequireClsRoot()->DeclareType(parent, name);
}

void RegisterEventPackage(TClass packageClass) {
  RequireClsRoot()->RegisterEventPackage(packageClass);
}

TClass FindScriptClassRef(const std::string& name) {
  return RequireClsRoot()->FindClassRef(name);
}

// ---- Objects and methods inside Variants ----------------------------------------------------

void DefaultObjToVar(Variant& v, const TObject* object) { v = ObjectToVariant(object); }

TObject* DefaultVarToObj(const Variant& v) { return VariantToObject(v); }

void DefaultMethodToVar(Variant& v, const TMethod& method) {
  // The string gets its full length first because memcpy does not resize it. Zero bytes inside an
  // address count as content, so the length must travel with the bytes.
  std::string bytes(sizeof(TMethod), '\0');
  std::memcpy(bytes.data(), &method, sizeof(TMethod));
  v = Variant(std::move(bytes));
}

TMethod DefaultVarToMethod(const Variant& v) { return VariantToMethod(v); }

// Constant-initialised, so conversions work before the units come up.
TObjToVar ObjToVarHook = &DefaultObjToVar;
TVarToObj VarToObjHook = &DefaultVarToObj;
TMethodToVar MethodToVarHook = &DefaultMethodToVar;
TVarToMethod VarToMethodHook = &DefaultVarToMethod;

// The default conversions are made here rather than through the hooks and
// their chain of calls: every object a binding hands a script or takes from
// it goes this way (a list's Objects, a data set's fields, a control's owner),
// and the calls cost more than the conversion.
void ObjToVar(Variant& v, const TObject* object) {
  // Must give the same Variant as DefaultObjToVar; a change to the format has to be made there and
  // in both overloads here.
  if (ObjToVarHook == &DefaultObjToVar) v = Variant(ObjectToBits(object));
  else ObjToVarHook(v, object);
}

Variant ObjToVar(const TObject* object) {
  if (ObjToVarHook == &DefaultObjToVar) return Variant(ObjectToBits(object));
  Variant v;
  ObjToVarHook(v, object);
  return v;
}

void PtrToVar(Variant& v, const void* pointer) {
  // A cast from void* leaves the address as it is, so the caller must pass the address of the
  // TObject itself, not of another base.
  ObjToVarHook(v, static_cast<const TObject*>(pointer));
}

TObject* VarToObj(const Variant& v) {
  return VarToObjHook == &DefaultVarToObj ? VariantToObject(v) : VarToObjHook(v);
}

void MethodToVar(Variant& v, const TMethod& method) { MethodToVarHook(v, method); }

Variant MethodToVar(const TMethod& method) {
  Variant v;
  MethodToVarHook(v, method);
  return v;
}

TMethod VarToMethod(const Variant& v) { return VarToMethodHook(v); }

// ---- Argument arrays ----------------------------------------------------------------------

namespace {

// A null in element 0 reads as 0, which gives the callers an empty vector.
int ArgumentCount(const Variant& v) { return VarArrayGet(v, {0}).AsInteger(); }

}  // namespace

std::vector<std::string> VarArrayToStrings(const Variant& v) {
  std::vector<std::string> strings;
  const int count = ArgumentCount(v);
  // Counts from 1 up to and including the count: elements 2, "a", "b" give the strings "a" and
  // "b".
  for (int i = 1; i <= count; ++i) strings.push_back(VarArrayGet(v, {i}).AsString());
  return strings;
}

std::vector<TVarRec> VarArrayToVarRecs(const Variant& v) {
  std::vector<TVarRec> recs;
  const int count = ArgumentCount(v);
  for (int i = 1; i <= count; ++i) recs.emplace_back(VarArrayGet(v, {i}));
  return recs;
}

std::vector<Variant> VarArrayToVariants(const Variant& v) {
  std::vector<Variant> values;
  const int count = ArgumentCount(v);
  for (int i = 1; i <= count; ++i) values.push_back(VarArrayGet(v, {i}));
  return values;
}

void FreeVarRecs(std::vector<TVarRec>& recs, int count) {
  // Limits the count to the records present: 5 asked of 3 clears 3, and a negative count clears
  // none.
  const int last = std::min(count, static_cast<int>(recs.size()));
  for (int i = 0; i < last; ++i) {
    TVarRec& rec = recs[static_cast<size_t>(i)];
    // Assigning an empty Variant drops the held copy but keeps the record, so the vector's size
    // and the other positions do not change.
    if (rec.Kind() == vtVariant) rec = TVarRec(Variant());
  }
}

// ---- Server kind -----------------------------------------------------------------------

Integer ServerKind = dbkUnknown;
bool AdminMode = false;
bool MakerUser = false;
// Until a connection string has been examined, the flags read as MSDASQL although ServerKind is
// still dbkUnknown.
bool IsMSDASQL = true;
bool IsSQLOLEDB = false;

bool IsOracle() { return ServerKind == dbkORA; }

bool DetectDatabaseKind(const std::string& connectionString) {
  // Taken before any change, as the answer for an empty string.
  bool result = IsOracle();
  if (connectionString.empty()) return result;
  const std::string upper = UpperCase(connectionString);
  auto contains = [&upper](const char* word) { return upper.find(word) != std::string::npos; };
  result = contains("ORACLE");
  if (result)
    ServerKind = dbkORA;
  else if (contains("POSTGRES"))
    ServerKind = dbkPGS;
  else
    ServerKind = dbkMSS;
  // Both flags are set afresh each time and do not depend on the kind:
  // "Provider=MSDASQL;Driver={PostgreSQL}" gives dbkPGS with IsMSDASQL true, IsSQLOLEDB false and
  // the answer false.
  IsMSDASQL = contains("MSDASQL");
  IsSQLOLEDB = contains("SQLOLEDB");
  return result;
}

}  // namespace qel
