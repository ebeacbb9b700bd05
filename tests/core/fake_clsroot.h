// A script root that records what native code registers with it, for tests of
// the registration wrappers and of the start parameters.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/qelcls.h"

namespace qel::test {

// An uncounted late-bound interface whose references are counted for checks.
class FakeDispatch : public IDispatch {
public:
  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    // Both identifiers get the same IDispatch pointer, and a hit counts one reference, so a test
    // can compare refs before and after the code it checks.
    if (iid == IDispatch::IID || iid == IInterface::IID) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  std::int32_t AddRef() override { return ++refs; }
  // Only lowers the count: reaching zero frees nothing, so the test keeps ownership, and one
  // release too many shows as a negative number.
  std::int32_t Release() override { return --refs; }

  // Starts at 0 because the creator's own hold is not counted; balanced use brings it back to 0.
  int refs = 0;
};

// The item handed back for one registration. It keeps the caption it is given and ignores calls;
// its life belongs to the root that made it, not to references.
class RecordingItem : public ICompItem, public IEntryItem {
public:
  explicit RecordingItem(std::string name) : name(std::move(name)) {}
  std::int32_t QueryInterface(const TGUID&, void** out) override {
    *out = nullptr;
    // Even IInterface is refused, so callers can use only the pointer they were given.
    return E_NOINTERFACE;
  }
  // -1 stands for "not counted": the item lives until the root's items_ lets it go.
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }
  std::string GetCaption() override { return caption; }
  void SetCaption(const std::string& text) override { caption = text; }
  void Call(Variant&, TObject*, std::span<Variant>) override {}

  std::string name;
  std::string caption;
};

// One registration as the root received it.
struct Registration {
  std::string operation;  // "RegisterClass", "AddConst", "AddProc", ...
  std::string name;       // member name, or the class name
  Variant value;          // constants
  TParamKinds kinds;      // routines
  int dimCount = 0;       // indexed properties
  // Not owned: points into the root's items_, so it is valid only while that root lives.
  RecordingItem* item = nullptr;
};

// The registering methods and the class lookups all end in Record, which notes the call. The
// lookups still answer nullptr, so callers see a root that knows no class, and the compile and
// formula methods do nothing at all.
class RecordingClsRoot : public IClsRoot {
public:
  // With a dispatch object the root also answers IDispatch.
  explicit RecordingClsRoot(FakeDispatch* dispatch = nullptr) : dispatch_(dispatch) {}

  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    if (iid == IClsRoot::IID || iid == IInterface::IID) {
      *out = static_cast<IClsRoot*>(this);
      return S_OK;
    }
    // The dispatch object answers for itself: the pointer leads to it, not to this root, and the
    // reference is counted in its refs. Without one the query falls through to E_NOINTERFACE.
    if (dispatch_ && iid == IDispatch::IID) return dispatch_->QueryInterface(iid, out);
    *out = nullptr;
    return E_NOINTERFACE;
  }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

  ICls* RegisterClass(TClass nativeClass) override {
    // A null class is recorded as "nil" rather than read for its name.
    Record("RegisterClass", nativeClass ? nativeClass->ClassName() : "nil");
    return nullptr;
  }
  ICompItem* AddClassConst(ICls*, const std::string& name, const Variant& value) override {
    return Record("AddClassConst", name, value);
  }
  ICompItem* AddConst(const std::string& name, const Variant& value) override {
    return Record("AddConst", name, value);
  }
  // The entry pointer is not kept; a test can check the name and the parameter kinds, but not
  // which native function was passed.
  IEntryItem* AddProc(const std::string& name, TClsProcEntry, const TParamKinds& kinds) override {
    return Record("AddProc", name, {}, kinds);
  }
  IEntryItem* AddFunc(const std::string& name, TClsProcEntry, const TParamKinds& kinds) override {
    return Record("AddFunc", name, {}, kinds);
  }
  ICompItem* AddProp(const std::string& name, TClsProcEntry, TClsProcEntry) override {
    return Record("AddProp", name);
  }
  ICompItem* AddArrayProp(const std::string& name, int dimCount, TClsProcEntry,
                          TClsProcEntry) override {
    // The two empty braces fill value and kinds, so that dimCount lands in its own field.
    return Record("AddArrayProp", name, {}, {}, dimCount);
  }
  IEntryItem* AddMethodProc(const std::string& name, TClsObjProcEntry,
                            const TParamKinds& kinds) override {
    return Record("AddMethodProc", name, {}, kinds);
  }
  IEntryItem* AddMethodFunc(const std::string& name, TClsObjProcEntry,
                            const TParamKinds& kinds) override {
    return Record("AddMethodFunc", name, {}, kinds);
  }
  ICompItem* AddMethodProp(const std::string& name, TClsObjProcEntry, TClsObjProcEntry) override {
    return Record("AddMethodProp", name);
  }
  ICompItem* AddMethodArrayProp(const std::string& name, int dimCount, TClsObjProcEntry,
                                TClsObjProcEntry) override {
    return Record("AddMethodArrayProp", name, {}, {}, dimCount);
  }
  std::string CompileProgramStream(TStream*) override { return {}; }
  TObject* HoldMethodName(TComponent*, const std::string&) override { return nullptr; }
  std::string CompileComponentScript(TStrings*, TComponent*, bool, const std::string&) override {
    return {};
  }
  void AddComponentFields(TComponent*) override {}
  ICls* FindClass(const std::string& name) override {
    Record("FindClass", name);
    return nullptr;
  }
  ICls* DeclareType(IInterface*, const std::string& name) override {
    Record("DeclareType", name);
    return nullptr;
  }
  IEntryItem* CompileFormula(TObject*, const std::string&) override { return nullptr; }
  void RunFormula(Variant&, TObject*, const std::string&) override {}
  void CalcFormula(Variant&, const std::string&) override {}
  IDispatch* GetObjectDispatch(TObject*) override { return nullptr; }
  void RegisterEventPackage(TClass packageClass) override {
    Record("RegisterEventPackage", packageClass->ClassName());
  }
  TClass FindClassRef(const std::string& name) override {
    Record("FindClassRef", name);
    return nullptr;
  }

  // In call order, repeats included. Clearing it between steps is possible, since the items stay
  // alive in items_.
  std::vector<Registration> registrations;

private:
  // Items are allocated one by one on the heap, so the returned pointer and the one in the
  // registration stay valid when either vector grows.
  RecordingItem* Record(const std::string& operation, const std::string& name, Variant value = {},
                        TParamKinds kinds = {}, int dimCount = 0) {
    items_.push_back(std::make_unique<RecordingItem>(name));
    registrations.push_back({operation, name, value, kinds, dimCount, items_.back().get()});
    return items_.back().get();
  }

  FakeDispatch* dispatch_;
  std::vector<std::unique_ptr<RecordingItem>> items_;
};

// Puts a fresh environment in RootEnv for the life of a test.
class ScopedRootEnv {
public:
  // saved_ is declared before env_, so the old RootEnv is read before the new environment is
  // created.
  ScopedRootEnv() : saved_(RootEnv), env_(Create<TRootEnv>()) { RootEnv = env_; }
  ~ScopedRootEnv() {
    // Restored before the delete, so RootEnv does not point at an environment that is being
    // destroyed. Nested scopes must end in reverse order, or a stale pointer is put back.
    RootEnv = saved_;
    delete env_;
  }
  // A copy would delete env_ a second time.
  ScopedRootEnv(const ScopedRootEnv&) = delete;
  ScopedRootEnv& operator=(const ScopedRootEnv&) = delete;

  TRootEnv* operator->() const { return env_; }
  TRootEnv* Get() const { return env_; }

private:
  TRootEnv* saved_;
  TRootEnv* env_;
};

}  // namespace qel::test
