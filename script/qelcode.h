// The script class and item model: everything a script can name is a node
// of one tree of components. Classes (TCls and its kin) hold named items:
// variables, fields, parameters, constants, properties, indexed properties
// and routines. Native classes are mirrored into the tree on demand, one item
// per published property; the compiler adds what a script declares; the
// interpreter reads and writes values only through the items.
//
// Values are Variants. Objects travel inside them as 64-bit integers and are
// checked when they come back (VarToObj), so a script can never make the
// program touch an object that is not alive.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "core/qelcls.h"
#include "platform/classes/component.h"
#include "platform/classes/events.h"
#include "platform/classes/object.h"
#include "platform/rtl/variant.h"

namespace qel {

class TStream;
class TCls;
class TComp;
class TEntryItem;
class TEntryCls;
class TValueFrame;
class TPropItem;

// ---- Native handler convention ------------------------------------------------------

// TClsProcEntry and TClsObjProcEntry (core/qelcls.h) are the shape of every
// native routine, getter, setter and stored-test: the result (written by the
// handler), the instance (nil for global routines) and the arguments. A
// getter receives one empty argument, a setter the new value (its result is
// dropped), an indexed getter the indices, an indexed setter the indices
// followed by the value.

// Method types of the items' published events (TCallNotify, TGetValueNotify
// and TSetValueNotify are in core/qelcls.h).
QEL_EVENT(TGetArrayValueNotify, Variant, TObject* Slf, std::span<const Variant> Indexes);
QEL_EVENT(TSetArrayValueNotify, void, TObject* Slf, std::span<const Variant> Indexes,
          Variant Value);
QEL_EVENT(TGetStoredNotify, bool, TObject* Slf);
QEL_EVENT(TGetMethodNotify, bool, TObject* Root, const std::string& AName, TMethod& Method);

// Calls the first handler that is set, in the order event (done by the
// caller), plain, object-bound; with none the result is the instance.
void CallNative(Variant& result, TObject* instance, std::span<Variant> args,
                TClsProcEntry plain, const TClsObjProcEntry& bound);
// Getter: one empty argument.
void CallNativeGetter(Variant& result, TObject* instance, TClsProcEntry plain,
                      const TClsObjProcEntry& bound);
// Setter: the value as the only argument; nothing happens without a handler.
void CallNativeSetter(TObject* instance, const Variant& value, TClsProcEntry plain,
                      const TClsObjProcEntry& bound);
// Indexed setter: the indices followed by the value.
void CallNativeArraySetter(TObject* instance, std::span<const Variant> indices,
                           const Variant& value, TClsProcEntry plain,
                           const TClsObjProcEntry& bound);

// ---- Objects inside Variants ------------------------------------------------------------

// Objects travel through ObjToVar and VarToObj of core/qelcls.h: a value that
// is not a live object comes back as nil.

// The decimal text of an object's address (names of signature and site classes).
std::string ClsPtrToStr(const void* pointer);

// ---- Nodes ------------------------------------------------------------------------------

// Base of every node and item. Items are named components of the class
// that owns them; setting the name enters the item in its master's list.
class TCompItem : public TComponent, public ICompItem {
  QEL_CLASS(TCompItem, TComponent)
  QEL_INTERFACES

public:
  explicit TCompItem(TComponent* owner);
  ~TCompItem() override;

  // Renames the item in its master's list (or enters it in its owning node's
  // list when it has no master yet), then renames the component without the
  // checks of component names: script names may be Cyrillic or repeated.
  void SetName(const std::string& name) override;

  const std::string& Caption() const noexcept { return caption_; }
  std::string GetCaption() override { return caption_; }
  void SetCaption(const std::string& caption) override { caption_ = caption; }
  // The item's type, or an entry's signature class; nil when unset or freed.
  TCls* Cls() const noexcept;
  virtual void SetCls(TCls* cls);
  // Cls's name, or " " without one; writing names an existing class or
  // creates an empty one under the root class.
  std::string ClsName() const;
  void SetClsName(const std::string& name);
  // The node in whose item list the item is entered.
  TComp* Master() const noexcept { return master_; }

  // The class without the liveness check (the interpreter's fast paths,
  // where the class is known to outlive the item).
  TCls* RawCls() const noexcept { return cls_; }

private:
  friend class TComp;
  TComp* master_ = nullptr;
  TCls* cls_ = nullptr;
  std::string caption_;
};

// A node that holds named items; the first item of a name stays.
class TComp : public TCompItem {
  QEL_CLASS(TComp, TCompItem)

public:
  explicit TComp(TComponent* owner);
  ~TComp() override;

  // Enters `item` under `name` and makes this node its master; nothing when
  // the item has a master already.
  void AddItem(const std::string& name, TCompItem* item);
  // Renames an item that has a master; otherwise enters it and names it.
  void AddNamedItem(const std::string& name, TCompItem* item);
  // Removes the entry when it holds `item`, and clears the item's master.
  void RemoveItem(const std::string& name, TCompItem* item);
  void RenameItem(const std::string& oldName, const std::string& newName, TCompItem* item);

  virtual int GetItemCount() const;
  int CompItemCount() const noexcept;
  int ItemCount() const { return GetItemCount(); }
  virtual bool FindOwnItem(const std::string& name, TCompItem*& item) const;
  // Own items, then the master's, then (without master) the site class of
  // the first owner that has a child of that name.
  virtual bool FindItem(const std::string& name, TCompItem*& item) const;
  TCompItem* ItemByName(const std::string& name) const;
  // Own items only.
  bool HasItem(const std::string& name) const;

  // Nodes keep their own list and do not pass notifications on: a node with
  // many items would otherwise make every insertion touch all of them.
  void Notification(TComponent* component, TOperation operation) override;
  // Script names may repeat among the components of one node.
  void ValidateRename(TComponent* component, const std::string& currentName,
                      const std::string& newName) override;

protected:
  // FindItem with a bound on the chain of masters and parents it follows.
  bool FindItemDepth(const std::string& name, TCompItem*& item, int depth) const;
  virtual bool FindItemFrom(const std::string& name, TCompItem*& item, int depth) const;

private:
  class TItemList;
  std::unique_ptr<TItemList> items_;
};

// A script class, registered by name in the process-wide class registry.
class TCls : public TComp, public ICls {
  QEL_CLASS(TCls, TComp)
  QEL_INTERFACES

public:
  explicit TCls(TComponent* owner);
  ~TCls() override;

  // Also moves the class's entry in the registry.
  void SetName(const std::string& name) override;

  // The parent class: the owner when it is a class.
  virtual TCls* GetClsParent() const;
  virtual void SetClsParent(TCls* parent);
  TCls* ClsParent() const { return GetClsParent(); }

  // The native class this class mirrors; nil for script classes.
  TClass NativeClass() const noexcept { return nativeClass_; }
  void SetNativeClass(TClass cls) noexcept { nativeClass_ = cls; }

  int GetItemCount() const override;

  // A new property owned by this class, named and typed by `fullName`
  // ("Name:Type", the type "Variant" when absent), with object-bound
  // accessors or with events; either accessor may be empty.
  ICompItem* AddPropCalls(const std::string& fullName, TClsObjProcEntry getter,
                          TClsObjProcEntry setter) override;
  ICompItem* AddPropEvents(const std::string& fullName, TGetValueNotify getter,
                           TSetValueNotify setter) override;
  std::string GetCaption() override { return Caption(); }
  void SetCaption(const std::string& caption) override { TCompItem::SetCaption(caption); }
  bool HasItem(const std::string& name) override { return TComp::HasItem(name); }

protected:
  bool FindItemFrom(const std::string& name, TCompItem*& item, int depth) const override;

private:
  TClass nativeClass_ = nullptr;
  std::string registeredName_;  // the key of this class in the registry
  bool registered_ = false;
};

// A class with an explicit parent class.
class TInstanceCls : public TCls {
  QEL_CLASS(TInstanceCls, TCls)

public:
  explicit TInstanceCls(TComponent* owner);
  TCls* GetClsParent() const override;
  void SetClsParent(TCls* parent) override;

private:
  TCls* parent_ = nullptr;
};

class TParamItem;

// The signature class of a routine: its parameters are its items.
class TEntryCls : public TInstanceCls {
  QEL_CLASS(TEntryCls, TInstanceCls)

public:
  explicit TEntryCls(TComponent* owner);

  // The event-package class that serves native events of this signature,
  // and its adapter method.
  TClass EventClass() const noexcept { return eventClass_; }
  void SetEventClass(TClass cls) noexcept { eventClass_ = cls; }
  void* EventMethod() const noexcept { return eventMethod_; }
  void SetEventMethod(void* code) noexcept { eventMethod_ = code; }
  TGetMethodNotify OnGetMethod;

  // The parameters: the TParamItems this class owns, in order.
  int ParamCount() const {
    if (paramStamp_ != ComponentCount()) RefreshParams();
    return paramCount_;
  }
  TParamItem* Param(int index) const;
  // Whether any parameter has the var flag.
  bool HasVarParams() const;
  // Which parameters have the var flag, a bit each from the first; -1 for
  // a signature of more parameters than the bits hold. Asked on every call
  // of a routine with var parameters: learnt again only when a parameter
  // has come, gone or had its flags set since.
  inline std::int64_t VarParamBits() const;

private:
  void RefreshParams() const;
  void RefreshVarParamBits() const;
  TClass eventClass_ = nullptr;
  void* eventMethod_ = nullptr;
  mutable int paramStamp_ = -1;  // ComponentCount when the list was made
  mutable int paramCount_ = 0;
  mutable bool hasVarParams_ = false;
  mutable int varBitsStamp_ = -1;  // ComponentCount when the bits were made
  mutable std::uint32_t varBitsChanges_ = 0;  // TParamItem::Changes() then
  mutable std::int64_t varBits_ = -1;
};

class TUnitCls : public TEntryCls {
  QEL_CLASS(TUnitCls, TEntryCls)
public:
  using TEntryCls::TEntryCls;
};
class TProgramCls : public TEntryCls {
  QEL_CLASS(TProgramCls, TEntryCls)
public:
  using TEntryCls::TEntryCls;
};
class TProcedureCls : public TEntryCls {
  QEL_CLASS(TProcedureCls, TEntryCls)
public:
  using TEntryCls::TEntryCls;
};
class TFunctionCls : public TEntryCls {
  QEL_CLASS(TFunctionCls, TEntryCls)

public:
  using TEntryCls::TEntryCls;
  TCls* ResultCls() const noexcept;
  void SetResultCls(TCls* cls) noexcept { resultCls_ = cls; }
  // " " when unset; writing looks the class up, creating it under the root.
  std::string ResultClsName() const;
  void SetResultClsName(const std::string& name);

private:
  TCls* resultCls_ = nullptr;
};
class TSafeProcedureCls : public TProcedureCls {
  QEL_CLASS(TSafeProcedureCls, TProcedureCls)
public:
  using TProcedureCls::TProcedureCls;
};
class TSafeFunctionCls : public TFunctionCls {
  QEL_CLASS(TSafeFunctionCls, TFunctionCls)
public:
  using TFunctionCls::TFunctionCls;
};
// The class of one component's script code.
class TSiteInstanceCls : public TInstanceCls {
  QEL_CLASS(TSiteInstanceCls, TInstanceCls)
public:
  using TInstanceCls::TInstanceCls;
};

// ---- Items ------------------------------------------------------------------------------

class TDataItem : public TCompItem {
  QEL_CLASS(TDataItem, TCompItem)
public:
  using TCompItem::TCompItem;
};

// A read-only value: the event, else the native getter, else the instance.
class TConstItem : public TDataItem {
  QEL_CLASS(TConstItem, TDataItem)

public:
  using TDataItem::TDataItem;
  virtual void GetValue(Variant& result, TObject* instance);
  // GetValue in the shape of a native getter (a property reading this item).
  void GetValueHandler(Variant& Result, TObject* Slf, std::span<Variant> Args);

  TGetValueNotify OnGetValue;
  TClsProcEntry GetValueProc = nullptr;
  TClsObjProcEntry OnGetValueCall;
};

// A constant with its own value, copied into the code that reads it.
class TReservedConstItem : public TConstItem {
  QEL_CLASS(TReservedConstItem, TConstItem)

public:
  using TConstItem::TConstItem;
  void GetValue(Variant& result, TObject* instance) override;
  const Variant& Value() const noexcept { return value_; }
  void SetValue(const Variant& value) { value_ = value; }
  // Into a field or parameter: sets its value (a string as a string).
  void AssignTo(TPersistent* dest) override;

private:
  Variant value_;
};

// A value that can be written: the event, else the native setter.
class TValueItem : public TConstItem {
  QEL_CLASS(TValueItem, TConstItem)

public:
  using TConstItem::TConstItem;
  virtual void SetValue(TObject* instance, const Variant& value);
  // SetValue in the shape of a native setter (a property writing this item).
  void SetValueHandler(Variant& Result, TObject* Slf, std::span<Variant> Args);

  TSetValueNotify OnSetValue;
  TClsProcEntry SetValueProc = nullptr;
  TClsObjProcEntry OnSetValueCall;
};

// A slot of a value frame: the slot is the item's position among its
// owner's components, the frame the one whose owner is the item's master.
class TFrameItem : public TValueItem {
  QEL_CLASS(TFrameItem, TValueItem)

public:
  explicit TFrameItem(TComponent* owner);
  void GetValue(Variant& result, TObject* instance) override;
  void SetValue(TObject* instance, const Variant& value) override;

  // Checks that `frame` is a value frame and walks from it to the frame of
  // the item's master.
  TValueFrame* FindValueFrame(TObject* frame);
  // The slot without the checks (the instructions' fast paths).
  int Slot() const {
    const int slot = CheckedSlot();
    return slot >= 0 ? slot : FindSlot();
  }
  // The slot where it was checked since the owner's components last
  // changed, else -1 (Slot then checks it again): without a call.
  int CheckedSlot() const noexcept {
    const TComponent* owner = Owner();
    return owner && slotStamp_ == owner->ComponentCount() ? slot_ : -1;
  }

private:
  int FindSlot() const;
  mutable int slot_ = -1;
  mutable int slotStamp_ = -1;  // the owner's component count when slot_ was checked
};

class TVarItem : public TFrameItem {
  QEL_CLASS(TVarItem, TFrameItem)
public:
  using TFrameItem::TFrameItem;
};
class TFieldItem : public TFrameItem {
  QEL_CLASS(TFieldItem, TFrameItem)
public:
  using TFrameItem::TFrameItem;
};

// Parameter flags, in the bit values of the type information.
enum : std::uint8_t { pfItemVar = 1, pfItemConst = 2, pfItemArray = 4, pfItemAddress = 8,
                      pfItemReference = 16 };

// A parameter. A var parameter read or written through an internal
// parameter frame holds a reference to the caller's item and forwards to it.
class TParamItem : public TFrameItem {
  QEL_CLASS(TParamItem, TFrameItem)

public:
  explicit TParamItem(TComponent* owner);
  void GetValue(Variant& result, TObject* instance) override;
  void SetValue(TObject* instance, const Variant& value) override;

  std::uint8_t Flags() const noexcept { return flags_; }
  void SetFlags(std::uint8_t flags) noexcept {
    flags_ = flags;
    ++changes_;
  }
  bool IsVar() const noexcept { return (flags_ & pfItemVar) != 0; }
  // How many parameters were made and flags set so far, anywhere: what a
  // signature learnt of its parameters holds while this stays.
  static std::uint32_t Changes() noexcept { return changes_; }

private:
  // The caller's item a var parameter refers to, when read through an
  // internal parameter frame; nil otherwise.
  TDataItem* Referenced(TValueFrame* frame, int slot);
  std::uint8_t flags_ = 0;
  static inline std::uint32_t changes_ = 0;
};

inline std::int64_t TEntryCls::VarParamBits() const {
  if (varBitsStamp_ != ComponentCount() || varBitsChanges_ != TParamItem::Changes())
    RefreshVarParamBits();
  return varBits_;
}

class TPropItem : public TValueItem {
  QEL_CLASS(TPropItem, TValueItem)

public:
  using TValueItem::TValueItem;
  virtual bool IsStored(TObject* instance);

  TGetStoredNotify OnGetStored;
  TClsProcEntry GetStoredProc = nullptr;
  TClsObjProcEntry OnGetStoredCall;
};

// A published property of a native class, read and written through its
// type information.
class TSysPropItem : public TPropItem {
  QEL_CLASS(TSysPropItem, TPropItem)

public:
  using TPropItem::TPropItem;
  void GetValue(Variant& result, TObject* instance) override;
  void SetValue(TObject* instance, const Variant& value) override;
  bool IsStored(TObject* instance) override;

  const TPropInfo* PropInfo() const noexcept { return propInfo_; }
  void SetPropInfo(const TPropInfo* prop) noexcept { propInfo_ = prop; }
  // The script class of the property's type.
  virtual TCls* ClsOfTypeName();

protected:
  // The instance, checked to be an object of the property's class.
  TObject* CheckInstance(TObject* instance) const;
  virtual Variant Read(TObject* instance) const = 0;
  virtual void Write(TObject* instance, const Variant& value) const = 0;

private:
  const TPropInfo* propInfo_ = nullptr;
};

#define QEL_SYSPROP(Name)                                                    \
  class Name : public TSysPropItem {                                         \
    QEL_CLASS(Name, TSysPropItem)                                            \
  public:                                                                    \
    using TSysPropItem::TSysPropItem;                                        \
                                                                             \
  protected:                                                                 \
    Variant Read(TObject* instance) const override;                          \
    void Write(TObject* instance, const Variant& value) const override;      \
  };
QEL_SYSPROP(TOrdSysPropItem)
QEL_SYSPROP(TFloatSysPropItem)
QEL_SYSPROP(TStrSysPropItem)
QEL_SYSPROP(TVariantSysPropItem)
QEL_SYSPROP(TClassSysPropItem)
QEL_SYSPROP(TInt64SysPropItem)
QEL_SYSPROP(TIntfSysPropItem)
QEL_SYSPROP(TMethodSysPropItem)
#undef QEL_SYSPROP

// The quick way of a native getter of one index, for a read straight into a
// variable: puts the value there and answers true, or answers false having
// changed nothing, where the getter's own way must decide (and raise). The
// index is the caller's, read and never changed.
using TClsReadIntoEntry = bool (*)(Variant& into, TObject* Slf, const Variant& index);
// A native method's quick way for a call with a value and a variable of the
// caller's (as L.Find('x', k)): it takes both where they lie, with no copy
// into argument slots, and answers its Boolean result as 1 or 0; -1, with
// nothing changed, where the method's own way must run (an object, a value
// or a variable it does not take as they are).
using TClsValueVarEntry = int (*)(TObject* Slf, const Variant& value, Variant& var);

// A read-only indexed value with DimCount indices.
class TConstArrayItem : public TDataItem, public IConstArrayItem {
  QEL_CLASS(TConstArrayItem, TDataItem)
  QEL_INTERFACES

public:
  using TDataItem::TDataItem;
  void GetValue(Variant& result, TObject* instance, std::span<const Variant> indices) override;
  std::string GetCaption() override { return Caption(); }
  void SetCaption(const std::string& caption) override { TCompItem::SetCaption(caption); }
  int GetDimCount() override { return dimCount_; }
  int DimCount() const noexcept { return dimCount_; }
  void SetDimCount(int count) noexcept { dimCount_ = count; }

  TGetArrayValueNotify OnGetValue;
  TClsProcEntry GetValueProc = nullptr;
  TClsObjProcEntry OnGetValueCall;
  // GetValueProc's quick way, where it has one; it serves only while
  // GetValueProc is the getter it was given with (see SetReadIntoProc).
  TClsReadIntoEntry ReadIntoProc = nullptr;
  TClsProcEntry ReadIntoGetter = nullptr;
  void SetReadIntoProc(TClsReadIntoEntry reader) noexcept {
    ReadIntoProc = reader;
    ReadIntoGetter = GetValueProc;
  }

private:
  int dimCount_ = 0;
};

// Gives an indexed item (as RegisterScriptArrayProp answers it) the quick
// way of the getter it has now; an item of any other kind is left alone.
void SetArrayReadInto(ICompItem* item, TClsReadIntoEntry reader);

class TArrayItem : public TConstArrayItem, public IVarArrayItem {
  QEL_CLASS(TArrayItem, TConstArrayItem)
  QEL_INTERFACES

public:
  using TConstArrayItem::TConstArrayItem;
  void SetValue(TObject* instance, std::span<const Variant> indices,
                const Variant& value) override;
  void GetValue(Variant& result, TObject* instance, std::span<const Variant> indices) override {
    TConstArrayItem::GetValue(result, instance, indices);
  }
  std::string GetCaption() override { return Caption(); }
  void SetCaption(const std::string& caption) override { TCompItem::SetCaption(caption); }
  int GetDimCount() override { return DimCount(); }

  TSetArrayValueNotify OnSetValue;
  TClsProcEntry SetValueProc = nullptr;
  TClsObjProcEntry OnSetValueCall;
};

class TArrayPropItem : public TArrayItem {
  QEL_CLASS(TArrayPropItem, TArrayItem)
public:
  using TArrayItem::TArrayItem;
};

// A published object field of a native class, found by the item's name.
class TSysFieldItem : public TFieldItem {
  QEL_CLASS(TSysFieldItem, TFieldItem)

public:
  using TFieldItem::TFieldItem;
  void GetValue(Variant& result, TObject* instance) override;
  void SetValue(TObject* instance, const Variant& value) override;
};

// A named child component of a component instance, found on first use and
// forgotten when it is freed.
class TComponentFieldItem : public TConstItem {
  QEL_CLASS(TComponentFieldItem, TConstItem)

public:
  using TConstItem::TConstItem;
  void GetValue(Variant& result, TObject* instance) override;
  TComponent* Component() const noexcept { return component_; }
  void SetComponent(TComponent* component);
  void Notification(TComponent* component, TOperation operation) override;

private:
  TComponent* component_ = nullptr;
};

// A routine. Its class is its signature class; it runs the plain handler,
// else the object-bound one (compiled code installs its own there), else
// OnCall, else answers the instance.
class TEntryItem : public TCompItem, public IEntryItem {
  QEL_CLASS(TEntryItem, TCompItem)
  QEL_INTERFACES

public:
  using TCompItem::TCompItem;
  void Call(Variant& result, TObject* instance, std::span<Variant> args) override;
  std::string GetCaption() override { return Caption(); }
  void SetCaption(const std::string& caption) override { TCompItem::SetCaption(caption); }
  // Whether any handler is set (a declared routine has none until it is
  // implemented).
  bool HasCallHandler() const noexcept;
  TEntryCls* SignatureCls() const;

  TCallNotify OnCall;
  TClsProcEntry CallProc = nullptr;
  TClsObjProcEntry OnCallCall;
  // CallProc's quick way for a value and a variable, where it has one; it
  // serves only while CallProc is the handler it was given with.
  TClsValueVarEntry ValueVarProc = nullptr;
  TClsProcEntry ValueVarCallProc = nullptr;
  void SetValueVarProc(TClsValueVarEntry quick) noexcept {
    ValueVarProc = quick;
    ValueVarCallProc = CallProc;
  }
};

// Gives a routine (as RegisterScriptFunc answers it) the quick way of the
// handler it has now; an item of any other kind is left alone.
void SetEntryValueVar(IEntryItem* item, TClsValueVarEntry quick);

// ---- The compiler base -----------------------------------------------------------------

// The compiler over one source stream (the host makes one per compilation
// through CompilerClass).
class TClsCompiler {
public:
  explicit TClsCompiler(TStream& stream) : stream_(&stream) {}
  virtual ~TClsCompiler() = default;
  TClsCompiler(const TClsCompiler&) = delete;
  TClsCompiler& operator=(const TClsCompiler&) = delete;

  // A program or unit text into the entry.
  virtual void Compile(TEntryItem* entry) = 0;
  // Statement text into an existing entry.
  virtual void CompileFormula(TEntryItem* entry) = 0;

protected:
  TStream* stream_;
};

// The compiler the host instantiates; set by the compiler's unit.
using TClsCompilerClass = std::unique_ptr<TClsCompiler> (*)(TStream& stream);
extern TClsCompilerClass CompilerClass;

// ---- Process-wide state ------------------------------------------------------------------

// The root class: items registered without a class name, global routines of
// scripts, mirrors of classes without a parent. The host creates it.
TCls* RootCls() noexcept;
void SetRootCls(TCls* root) noexcept;
// The signature classes of unit and program entries, and the class "Float".
TUnitCls* UnitCls() noexcept;
void SetUnitCls(TUnitCls* cls) noexcept;
TProgramCls* ProgramCls() noexcept;
void SetProgramCls(TProgramCls* cls) noexcept;
TCls* FloatCls() noexcept;
void SetFloatCls(TCls* cls) noexcept;
// Told of every signature class made from a method type, so that the host
// can fit an event package to it.
using TNewSignatureHook = void (*)(TEntryCls* cls);
void SetNewSignatureHook(TNewSignatureHook hook) noexcept;

// ---- Classes by name --------------------------------------------------------------------

// The registered class of that name (the latest registered of a name); nil
// when absent. The root class answers the empty name.
TCls* FindCls(const std::string& name);
TCls* FindClsDef(const std::string& name, TCls* def);
// The class of that name, else a new TCls named so; either way owned by
// `parent` afterwards.
TCls* FindOrCreateCls(TCls* parent, const std::string& name);
// The mirror of a native class (made with its parents on first use); nil
// gives the root class.
TCls* ClsOfClass(TClass nativeClass);
// The signature class of a method type, made on first use.
TEntryCls* ClsOfMethodType(const TMethodTypeInfo& type);

// Splits "Name:Type" at the first ':'; without one the type is "Variant".
// Answers the position of ':' (1-based; 0 when none).
int SplitNameType(const std::string& text, std::string& name, std::string& typeName);
// A new item of `itemClass` for a dotted member name ("TList.Add:Integer";
// no '.' names a member of the root class); nil when the class is unknown or
// already owns an item of that name.
TCompItem* AddMember(const std::string& fullName, TClass itemClass, std::string& typeName);
TParamItem* AddParamItem(TEntryCls* signature, const std::string& name, std::uint8_t flags);

// A new item of a class known by reference (compiler and registrations),
// owned by `owner` and named.
TCompItem* NewItem(TClass itemClass, TComponent* owner, const std::string& name);

}  // namespace qel
