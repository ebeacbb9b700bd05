// The root environment: the one object through which the program's units
// find each other's services, and the ways native code meets the script
// engine (registration of classes and routines, objects and methods inside
// Variants).
//
// A unit that offers a service stores an interface in a slot of RootEnv when
// its object is created; a unit that needs the service reads the slot. The
// environment creates nothing itself.
//
// Variant conventions shared by every script binding:
//   - an object travels as a 64-bit integer Variant (varInt64) holding the
//     reference; coming back it is checked against the live objects, so a
//     number that names no live object gives nil;
//   - a method pointer travels as a string of exactly 16 bytes, code then data;
//   - an argument array handed to native code carries its element count in
//     element 0 and the values in elements 1 to that count;
//   - a null converts to 0, the empty string or false.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/classes/events.h"
#include "platform/classes/object.h"
#include "platform/rtl/interfaces.h"
#include "platform/rtl/systypes.h"
#include "platform/rtl/variant.h"

namespace qel {

class TComponent;
class TDataSet;
class TStream;
class TStrings;
class TVarRec;

// Declared in full by the data layer; the environment only holds them.
class IrLists;
class IrAliases;
class IrDataSets;

// ---- Counted interface references --------------------------------------------------

// A counted reference to an interface. The conversion to IInterface happens
// where an interface is stored, so a holder can keep interfaces that are only
// declared where it stands (the data layer's above).
template <class I>
class TIntfRef {
public:
  TIntfRef() noexcept = default;
  TIntfRef(std::nullptr_t) noexcept {}
  template <class J>
  TIntfRef(J* intf) {
    Assign(intf);
  }
  TIntfRef(const TIntfRef& other) noexcept : intf_(other.intf_), unknown_(other.unknown_) {
    if (unknown_) unknown_->AddRef();
  }
  TIntfRef(TIntfRef&& other) noexcept
      : intf_(std::exchange(other.intf_, nullptr)),
        unknown_(std::exchange(other.unknown_, nullptr)) {}
  ~TIntfRef() { Clear(); }

  TIntfRef& operator=(const TIntfRef& other) noexcept {
    TIntfRef copy(other);
    Swap(copy);
    return *this;
  }
  TIntfRef& operator=(TIntfRef&& other) noexcept {
    TIntfRef moved(std::move(other));
    Swap(moved);
    return *this;
  }
  TIntfRef& operator=(std::nullptr_t) noexcept {
    Clear();
    return *this;
  }
  template <class J>
  TIntfRef& operator=(J* intf) {
    Assign(intf);
    return *this;
  }

  I* Get() const noexcept { return intf_; }
  I* operator->() const noexcept { return intf_; }
  explicit operator bool() const noexcept { return intf_ != nullptr; }

  void Clear() noexcept {
    IInterface* held = std::exchange(unknown_, nullptr);
    intf_ = nullptr;
    if (held) held->Release();
  }
  void Swap(TIntfRef& other) noexcept {
    std::swap(intf_, other.intf_);
    std::swap(unknown_, other.unknown_);
  }

private:
  template <class J>
  void Assign(J* intf) {
    I* typed = intf;
    IInterface* unknown = typed;
    if (unknown) unknown->AddRef();
    IInterface* previous = std::exchange(unknown_, unknown);
    intf_ = typed;
    if (previous) previous->Release();
  }

  I* intf_ = nullptr;
  IInterface* unknown_ = nullptr;
};

// ---- Native handlers of script routines ---------------------------------------------

// A native script routine: the result (written by the handler), the instance
// (nil for a global routine) and the arguments. A getter receives one empty
// argument, a setter one argument holding the new value; an indexed getter
// the indices, an indexed setter the indices followed by the value.
using TClsProcEntry = void (*)(Variant& Result, TObject* Slf, std::span<Variant> Args);
// The same handler bound to an object.
QEL_EVENT(TClsObjProcEntry, void, Variant& Result, TObject* Slf, std::span<Variant> Args);

// A handler's argument; "Range Error" where the caller passed fewer than the
// routine declares (a native caller may). Inline: every handler reads its
// arguments this way.
[[noreturn]] void HandlerArgRangeError();
inline const Variant& HandlerArg(std::span<Variant> args, std::size_t index) {
  if (index >= args.size()) [[unlikely]] HandlerArgRangeError();
  return args[index];
}

QEL_EVENT(TSimpleCallNotify, void, TObject* Slf);
QEL_EVENT(TCallNotify, Variant, TObject* Slf, std::span<Variant> S);
QEL_EVENT(TGetValueNotify, Variant, TObject* Slf);
QEL_EVENT(TSetValueNotify, void, TObject* Slf, Variant Value);

// Kinds of the parameters of a registered routine, one byte per parameter.
using TParamKinds = std::vector<std::uint8_t>;
inline constexpr std::uint8_t pkValue = 0;
inline constexpr std::uint8_t pkVar = 1;
inline constexpr std::uint8_t pkNone = 2;   // the only element: no parameters
inline constexpr std::uint8_t pkArray = 3;  // an array of values, its count in element 0

// ---- Interfaces of the script model ---------------------------------------------------

// Items of the script model are components: the pointers the registration
// answers are not counted and live as long as the class that owns the item.

class ICompItem : public IInterface {
public:
  // {7949A831-EBEC-47DB-B689-93465BADF11D}
  static constexpr TGUID IID{0x7949A831, 0xEBEC, 0x47DB,
                             {0xB6, 0x89, 0x93, 0x46, 0x5B, 0xAD, 0xF1, 0x1D}};
  virtual std::string GetCaption() = 0;
  // The description text of the item (shown to script writers).
  virtual void SetCaption(const std::string& caption) = 0;

protected:
  ~ICompItem() = default;
};

class IComp : public IInterface {
public:
  // {F8F9BCAE-EFFA-41B0-955C-6D2F30E87155}; ICls answers the same identity.
  static constexpr TGUID IID{0xF8F9BCAE, 0xEFFA, 0x41B0,
                             {0x95, 0x5C, 0x6D, 0x2F, 0x30, 0xE8, 0x71, 0x55}};
  virtual std::string GetCaption() = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  // Whether the node itself (not its master or parents) has an item of that name.
  virtual bool HasItem(const std::string& name) = 0;

protected:
  ~IComp() = default;
};

// A script class.
class ICls : public IComp {
public:
  static constexpr TGUID IID = IComp::IID;
  // A new property of the class. FullName is the property name, optionally
  // followed by ":" and its type; either accessor may be empty.
  virtual ICompItem* AddPropCalls(const std::string& fullName, TClsObjProcEntry getterCall,
                                  TClsObjProcEntry setterCall) = 0;
  virtual ICompItem* AddPropEvents(const std::string& fullName, TGetValueNotify onGetValue,
                                   TSetValueNotify onSetValue) = 0;

protected:
  ~ICls() = default;
};

// A routine of the script model.
class IEntryItem : public IInterface {
public:
  // {15E41E60-EC49-457D-8B84-B4D1D3CFE918}
  static constexpr TGUID IID{0x15E41E60, 0xEC49, 0x457D,
                             {0x8B, 0x84, 0xB4, 0xD1, 0xD3, 0xCF, 0xE9, 0x18}};
  virtual std::string GetCaption() = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual void Call(Variant& result, TObject* instance, std::span<Variant> args) = 0;

protected:
  ~IEntryItem() = default;
};

// A read-only indexed value.
class IConstArrayItem : public IInterface {
public:
  // {872E185C-1C37-4921-BE32-EBECBB8699C5}
  static constexpr TGUID IID{0x872E185C, 0x1C37, 0x4921,
                             {0xBE, 0x32, 0xEB, 0xEC, 0xBB, 0x86, 0x99, 0xC5}};
  virtual std::string GetCaption() = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual int GetDimCount() = 0;
  virtual void GetValue(Variant& result, TObject* instance, std::span<const Variant> indices) = 0;

protected:
  ~IConstArrayItem() = default;
};

// A writable indexed value.
class IVarArrayItem : public IConstArrayItem {
public:
  // {B0F57B26-E72B-46D6-A2B1-09A8233B0081}
  static constexpr TGUID IID{0xB0F57B26, 0xE72B, 0x46D6,
                             {0xA2, 0xB1, 0x09, 0xA8, 0x23, 0x3B, 0x00, 0x81}};
  virtual void SetValue(TObject* instance, std::span<const Variant> indices,
                        const Variant& value) = 0;

protected:
  ~IVarArrayItem() = default;
};

// The script engine's registration interface, implemented by its root class.
// Registrations for an unknown class or an existing member create nothing and
// answer nil.
class IClsRoot : public IInterface {
public:
  // {7E07796A-5F51-4C0A-875B-F09EB988DDEA}
  static constexpr TGUID IID{0x7E07796A, 0x5F51, 0x4C0A,
                             {0x87, 0x5B, 0xF0, 0x9E, 0xB9, 0x88, 0xDD, 0xEA}};

  // The script class mirroring a native class.
  virtual ICls* RegisterClass(TClass nativeClass) = 0;
  virtual ICompItem* AddClassConst(ICls* owner, const std::string& name, const Variant& value) = 0;
  virtual ICompItem* AddConst(const std::string& name, const Variant& value) = 0;
  // Names are "Class.Member", optionally followed by ":" and a result type;
  // a name without "." is global.
  virtual IEntryItem* AddProc(const std::string& name, TClsProcEntry handler,
                              const TParamKinds& kinds) = 0;
  virtual IEntryItem* AddFunc(const std::string& name, TClsProcEntry handler,
                              const TParamKinds& kinds) = 0;
  virtual ICompItem* AddProp(const std::string& name, TClsProcEntry getter,
                             TClsProcEntry setter) = 0;
  virtual ICompItem* AddArrayProp(const std::string& name, int dimCount, TClsProcEntry getter,
                                  TClsProcEntry setter) = 0;
  virtual IEntryItem* AddMethodProc(const std::string& name, TClsObjProcEntry handler,
                                    const TParamKinds& kinds) = 0;
  virtual IEntryItem* AddMethodFunc(const std::string& name, TClsObjProcEntry handler,
                                    const TParamKinds& kinds) = 0;
  virtual ICompItem* AddMethodProp(const std::string& name, TClsObjProcEntry getter,
                                   TClsObjProcEntry setter) = 0;
  virtual ICompItem* AddMethodArrayProp(const std::string& name, int dimCount,
                                        TClsObjProcEntry getter, TClsObjProcEntry setter) = 0;
  // Compiles a program; answers the error text, empty on success.
  virtual std::string CompileProgramStream(TStream* stream) = 0;
  virtual TObject* HoldMethodName(TComponent* root, const std::string& handlerName) = 0;
  // Answers the error text, empty on success.
  virtual std::string CompileComponentScript(TStrings* lines, TComponent* component,
                                             bool bindEvents, const std::string& blockKind) = 0;
  virtual void AddComponentFields(TComponent* component) = 0;
  virtual ICls* FindClass(const std::string& name) = 0;
  // The class of that name, created under the parent (the root class for nil)
  // when absent.
  virtual ICls* DeclareType(IInterface* parent, const std::string& name) = 0;
  virtual IEntryItem* CompileFormula(TObject* context, const std::string& text) = 0;
  virtual void RunFormula(Variant& result, TObject* context, const std::string& text) = 0;
  virtual void CalcFormula(Variant& result, const std::string& text) = 0;
  // A new dispatch object for the object, AddRef'ed for the caller.
  virtual IDispatch* GetObjectDispatch(TObject* object) = 0;
  virtual void RegisterEventPackage(TClass packageClass) = 0;
  // The native class registered under a script class name; nil when unknown.
  virtual TClass FindClassRef(const std::string& name) = 0;

protected:
  ~IClsRoot() = default;
};

// ---- Interfaces of the services ---------------------------------------------------------

// The start parameters: the command line and "QEL.INI".
class IrParams : public IInterface {
public:
  // {114A8D28-3E18-467E-827E-50D6705ECCC7}
  static constexpr TGUID IID{0x114A8D28, 0x3E18, 0x467E,
                             {0x82, 0x7E, 0x50, 0xD6, 0x70, 0x5E, 0xCC, 0xC7}};
  virtual std::string ReadString(const std::string& section, const std::string& ident,
                                 const std::string& defaultValue) = 0;
  // The value of the first command-line word name=value of that name (names
  // compared without regard to case); empty when there is none.
  virtual std::string GetParam(const std::string& name) = 0;
  virtual Integer ReadInteger(const std::string& section, const std::string& ident,
                              Integer defaultValue) = 0;

protected:
  ~IrParams() = default;
};

// The settings panel that a component hands to the main window.
class IrSetupFr : public IInterface {
public:
  // {A42BC6E0-3E2C-4022-BF41-E92F0B75DF85}
  static constexpr TGUID IID{0xA42BC6E0, 0x3E2C, 0x4022,
                             {0xBF, 0x41, 0xE9, 0x2F, 0x0B, 0x75, 0xDF, 0x85}};
  virtual void SetupPanelGoSetup(const std::string& setupName) = 0;
  virtual void SetupPanelGoScript(const std::string& scriptName, Integer number,
                                  const std::string& text) = 0;
  virtual void SetupPanelPrepareProjectItems(TComponent* firstItem, TComponent* secondItem,
                                             const Variant& nodeId, bool flag) = 0;

protected:
  ~IrSetupFr() = default;
};

// The status bar of the main window.
class IrStatusPanel : public IInterface {
public:
  // {8E46078A-8F99-443F-9572-0A62E34FB3D9}
  static constexpr TGUID IID{0x8E46078A, 0x8F99, 0x443F,
                             {0x95, 0x72, 0x0A, 0x62, 0xE3, 0x4F, 0xB3, 0xD9}};
  virtual Integer GetCount() = 0;
  virtual std::string GetText(Integer index) = 0;
  virtual void SetText(Integer index, const std::string& text) = 0;
  virtual std::string GetStatusText() = 0;
  virtual void SetStatusText(const std::string& text) = 0;

protected:
  ~IrStatusPanel() = default;
};

// Services of the main window.
class IrMainF : public IInterface {
public:
  // {D904CA19-43EE-4EE1-BC0A-50481CF6468F}
  static constexpr TGUID IID{0xD904CA19, 0x43EE, 0x4EE1,
                             {0xBC, 0x0A, 0x50, 0x48, 0x1C, 0xF6, 0x46, 0x8F}};
  virtual void SetSetupPanel(IrSetupFr* panel) = 0;
  virtual void ReleaseSetupPanel(IrSetupFr* panel) = 0;
  virtual bool HasSetupPanel() = 0;
  virtual IrSetupFr* GetSetupPanel() = 0;
  virtual IrSetupFr* NeedSetupPanel() = 0;
  virtual TObject* ShowModalActive() = 0;
  virtual TComponent* GetCurrentComponent() = 0;
  virtual void SetCurrentComponent(TComponent* component) = 0;

protected:
  ~IrMainF() = default;
};

// Something registered with a root that can run a script call for it.
class IrRunner : public IInterface {
public:
  // {6CDD0BC2-F064-40BA-BF82-5D0F3D664EC3}
  static constexpr TGUID IID{0x6CDD0BC2, 0xF064, 0x40BA,
                             {0xBF, 0x82, 0x5D, 0x0F, 0x3D, 0x66, 0x4E, 0xC3}};
  // Leaves Result unassigned when it does not handle the call.
  virtual void RunObjScript(Variant& result, TObject* sender, const std::string& scriptId,
                            const std::string& listId, TObject* masterField) = 0;

protected:
  ~IrRunner() = default;
};

// The root of an object window.
// Indexes of IrAppRoot::MasterItem: the window's own list and the name of
// the data set that shows it.
inline constexpr Integer kRootMasterListID = 2;
inline constexpr Integer kRootMasterListName = 3;

class IrAppRoot : public IInterface {
public:
  // {A123A250-0AA9-465E-BEC3-1058469AC2E4}
  static constexpr TGUID IID{0xA123A250, 0x0AA9, 0x465E,
                             {0xBE, 0xC3, 0x10, 0x58, 0x46, 0x9A, 0xC2, 0xE4}};
  virtual void Run(Variant& result, TObject* sender, const std::string& scriptChain,
                   const std::string& listChain, TObject* masterField) = 0;
  virtual TObject* MasterField() = 0;
  virtual TObject* MasterSender() = 0;
  virtual TDataSet* ValuesDataSet() = 0;
  virtual std::string MasterItem(Integer index) = 0;
  virtual TStrings* MasterLists() = 0;
  virtual bool MasterListActive() = 0;

protected:
  ~IrAppRoot() = default;
};

// The application object.
class IrApp : public IInterface {
public:
  // {284F7645-FF07-4EAF-B102-30948358DAB8}
  static constexpr TGUID IID{0x284F7645, 0xFF07, 0x4EAF,
                             {0xB1, 0x02, 0x30, 0x94, 0x83, 0x58, 0xDA, 0xB8}};
  virtual void OpenRoot(Variant& result, TObject* sender, const std::string& scriptChain,
                        const std::string& listChain, TObject* masterField) = 0;
  virtual std::string GetScriptText(const std::string& name) = 0;
  virtual TStrings* GetScriptCalls() = 0;
  virtual Integer GetScriptErrorLine() = 0;
  // The current root; false and nil when there is none.
  virtual bool GetAppRoot(IrAppRoot*& root) = 0;
  virtual bool GetAppRootOf(IrAppRoot*& root, TComponent* component) = 0;
  virtual TComponent* RunScript(TComponent* component, const std::string& name) = 0;

protected:
  ~IrApp() = default;
};

class IrActionCtrl : public IInterface {
public:
  // {396B32DA-2985-4D4C-B6DF-C0E7741EEF67}
  static constexpr TGUID IID{0x396B32DA, 0x2985, 0x4D4C,
                             {0xB6, 0xDF, 0xC0, 0xE7, 0x74, 0x1E, 0xEF, 0x67}};

protected:
  ~IrActionCtrl() = default;
};

// Transaction control: the commit and rollback actions of the program.
class IrTrnCtrl : public IInterface {
public:
  // {9169CAE1-C008-4F73-BFA7-2C75B54B76E6}
  static constexpr TGUID IID{0x9169CAE1, 0xC008, 0x4F73,
                             {0xBF, 0xA7, 0x2C, 0x75, 0xB5, 0x4B, 0x76, 0xE6}};
  virtual bool AutoSaveOff() = 0;
  virtual void SetCommitVisible(bool value) = 0;
  virtual bool Commit() = 0;
  virtual bool Rollback() = 0;
  virtual void SetEnabled(bool value) = 0;

protected:
  ~IrTrnCtrl() = default;
};

// Version control.
class IrVerCtrl : public IInterface {
public:
  // {7FDC6972-0D30-4B6A-B25E-11019D529FF8}
  static constexpr TGUID IID{0x7FDC6972, 0x0D30, 0x4B6A,
                             {0xB2, 0x5E, 0x11, 0x01, 0x9D, 0x52, 0x9F, 0xF8}};
  virtual bool GetActive() = 0;
  virtual bool SwitchOn() = 0;
  virtual bool SwitchOff() = 0;
  virtual void SetActive(bool value) = 0;

protected:
  ~IrVerCtrl() = default;
};

// A control that lets the user select several rows.
class IrMultiSelect : public IInterface {
public:
  // {5112AFB8-76C5-4472-83AD-AC99D72C44A4}
  static constexpr TGUID IID{0x5112AFB8, 0x76C5, 0x4472,
                             {0x83, 0xAD, 0xAC, 0x99, 0xD7, 0x2C, 0x44, 0xA4}};
  // The identifiers of the selected rows as one text.
  virtual std::string GetSelectedText() = 0;

protected:
  ~IrMultiSelect() = default;
};

// ---- The environment ------------------------------------------------------------------

class TRootEnv : public TObject {
  QEL_CLASS(TRootEnv, TObject)

public:
  TRootEnv();
  ~TRootEnv() override;

  // The top environment (this one unless it was attached to another).
  TRootEnv* Root() const noexcept { return root_; }
  // The environment this one is attached to; nil for the top one.
  TRootEnv* Parent() const noexcept { return parent_; }
  // Attaches a client that has no parent yet; one with a parent is left alone.
  virtual void AddClient(TRootEnv* client);
  // Nil for an index outside the list.
  TRootEnv* GetClient(int index) const noexcept;
  int ClientCount() const noexcept { return static_cast<int>(clients_.size()); }

  // The script engine's root. Only the first call with a root takes effect:
  // it also keeps the root's IDispatch and a Variant holding it, for calls of
  // script functions by name from native code. Later calls, also with nil,
  // change nothing.
  void SetClsRoot(IClsRoot* root);
  IClsRoot* ClsRoot() const noexcept { return clsRoot_.Get(); }
  IDispatch* ClsRootDispatch() const noexcept { return clsRootDispatch_.Get(); }
  const Variant& ClsRootVariant() const noexcept { return clsRootVariant_; }

  // Stores the factory when it is another than the stored one.
  template <class J>
  void SetDataSets(J* factory) {
    TIntfRef<IrDataSets> next(factory);
    if (next.Get() != DataSets.Get()) DataSets = std::move(next);
  }

  // The status text is not kept: reading gives " ", writing is ignored.
  // Virtual, so that an environment that keeps the texts (a status line, a
  // test that reads what the windows report) can stand in for this one.
  virtual std::string GetStatusText() const { return " "; }
  virtual void SetStatusText(const std::string&) {}

  // Service slots, assigned and cleared by the units that own the services.
  TIntfRef<IrParams> Params;
  TIntfRef<IrMainF> MainF;
  TIntfRef<IrApp> App;
  TIntfRef<IrLists> Lists;
  TIntfRef<IInterface> Unknown;
  TIntfRef<IrTrnCtrl> TrnCtrl;  // the later store wins
  TIntfRef<IrVerCtrl> VerCtrl;
  TIntfRef<IrAliases> Aliases;
  TIntfRef<IrDataSets> DataSets;

private:
  TRootEnv* root_;
  TRootEnv* parent_ = nullptr;
  std::vector<TRootEnv*> clients_;  // not owned
  TIntfRef<IClsRoot> clsRoot_;
  TIntfRef<IDispatch> clsRootDispatch_;
  Variant clsRootVariant_;
};

// The environment of the process: set when this unit comes up.
extern TRootEnv* RootEnv;

// ---- Registration with the script engine -------------------------------------------------

// Every wrapper forwards to RootEnv's script root. Only RegisterScriptClass
// and RegisterScriptClasses do without one (nothing happens); the others
// raise EInvalidOperation when the script engine has not come up.

ICls* RegisterScriptClass(TClass cls);
void RegisterScriptClasses(std::initializer_list<TClass> classes);
void RegisterScriptClasses(std::span<const TClass> classes);
ICompItem* RegisterScriptConst(const std::string& name, const Variant& value);
IEntryItem* RegisterScriptProc(const std::string& name, TClsProcEntry handler,
                               const TParamKinds& kinds);
IEntryItem* RegisterScriptFunc(const std::string& name, TClsProcEntry handler,
                               const TParamKinds& kinds);
ICompItem* RegisterScriptProp(const std::string& name, TClsProcEntry getter,
                              TClsProcEntry setter = nullptr);
ICompItem* RegisterScriptArrayProp(const std::string& name, int dimCount, TClsProcEntry getter,
                                   TClsProcEntry setter = nullptr);
IEntryItem* RegisterScriptMethodProc(const std::string& name, TClsObjProcEntry handler,
                                     const TParamKinds& kinds);
IEntryItem* RegisterScriptMethodFunc(const std::string& name, TClsObjProcEntry handler,
                                     const TParamKinds& kinds);
ICompItem* RegisterScriptMethodProp(const std::string& name, TClsObjProcEntry getter,
                                    TClsObjProcEntry setter = {});
ICompItem* RegisterScriptMethodArrayProp(const std::string& name, int dimCount,
                                         TClsObjProcEntry getter, TClsObjProcEntry setter = {});
// Nil when unknown.
ICls* FindScriptClass(const std::string& name);
// The class of that name, created under the parent class when absent.
ICls* DeclareScriptType(ICls* parent, const std::string& name);
void RegisterEventPackage(TClass packageClass);
// The native class registered under a script class name; nil when unknown.
TClass FindScriptClassRef(const std::string& name);

// ---- Objects and methods inside Variants ----------------------------------------------------

using TObjToVar = void (*)(Variant& v, const TObject* object);
using TVarToObj = TObject* (*)(const Variant& v);
using TMethodToVar = void (*)(Variant& v, const TMethod& method);
using TVarToMethod = TMethod (*)(const Variant& v);

// The conversions go through these hooks; the defaults are installed when
// this unit comes up and nothing replaces them.
extern TObjToVar ObjToVarHook;
extern TVarToObj VarToObjHook;
extern TMethodToVar MethodToVarHook;
extern TVarToMethod VarToMethodHook;

// The default conversions. An object becomes a varInt64 Variant (nil 0). Back,
// anything that is not a live object gives nil (empty, null, texts, freed
// objects, invented numbers). A method becomes a 16-byte string (the empty
// method 16 zero bytes); back, a value that is not such a string, or whose
// object or code is unknown, raises EInvalidCast; empty, null and "" give the
// empty method.
void DefaultObjToVar(Variant& v, const TObject* object);
TObject* DefaultVarToObj(const Variant& v);
void DefaultMethodToVar(Variant& v, const TMethod& method);
TMethod DefaultVarToMethod(const Variant& v);

void ObjToVar(Variant& v, const TObject* object);
Variant ObjToVar(const TObject* object);
// An untyped reference as ObjToVar stores an object.
void PtrToVar(Variant& v, const void* pointer);
TObject* VarToObj(const Variant& v);
void MethodToVar(Variant& v, const TMethod& method);
Variant MethodToVar(const TMethod& method);
TMethod VarToMethod(const Variant& v);

// ---- Argument arrays ----------------------------------------------------------------------

// Element 0 holds the count n, elements 1 to n the values. An array that holds
// fewer elements than its count raises the array's bounds error.
std::vector<std::string> VarArrayToStrings(const Variant& v);
// The values as argument records of the variant kind, each with its own copy.
std::vector<TVarRec> VarArrayToVarRecs(const Variant& v);
// The values themselves, for members that take a list of Variants.
std::vector<Variant> VarArrayToVariants(const Variant& v);
// Releases the copies held by the first `count` records of the variant kind.
void FreeVarRecs(std::vector<TVarRec>& recs, int count);

// ---- Server kind -----------------------------------------------------------------------

enum TDBKind : Integer { dbkUnknown = 0, dbkMSS = 1, dbkORA = 2, dbkPGS = 3 };

// The kind of database server of the process; 0 until something sets it.
extern Integer ServerKind;
// Provider flags of the last connection string detected.
extern bool IsMSDASQL;
extern bool IsSQLOLEDB;

bool IsOracle();
// Sets ServerKind from a connection string, its letters compared without
// regard to case: Oracle when it contains ORACLE, else PostgreSQL when it
// contains POSTGRES, else Microsoft SQL Server; IsMSDASQL and IsSQLOLEDB tell
// whether it contains MSDASQL and SQLOLEDB. Answers whether it names Oracle.
// An empty string changes nothing and answers IsOracle().
bool DetectDatabaseKind(const std::string& connectionString);

// The logged-in user's flags, set by the login: the administrator mode
// (designing, viewing all fields, editing without the edit right) and the
// maker's user (the grid frames' go-to-setup and go-to-script items).
extern bool AdminMode;
extern bool MakerUser;

}  // namespace qel
