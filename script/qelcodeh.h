// The script host: the root class of the class model and the registration
// interface (IClsRoot) through which the rest of the program reaches the
// script engine.
//
// The root class has an empty name: members registered without a class name
// ("Max" rather than "TList.Add") are its items, and so are the global
// routines of scripts. Native units register their classes, constants,
// routines and properties through the wrappers of core/qelcls.h, which
// forward here:
//
//   RegisterScriptFunc("TList.IndexOf:Integer", &ListIndexOf, {pkValue});
//
// Routines of one shape share one signature class, named after the shape
// ("TFunctionCls00_Variant": a function of two value parameters without a
// type suffix). A second registration of a name keeps the first.
//
// When the unit comes up it makes the root (which hands itself to the
// environment as its IClsRoot), declares the base types, mirrors the model's
// own classes, registers "CompileFormula", "RunFormula", "CalcFormula" and
// "CreateComponent", and creates the start parameters. The root lives as
// long as the process: the environment keeps it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/qelcls.h"
#include "platform/classes/intf.h"
#include "script/qelcode.h"
#include "script/qelevents.h"

namespace qel {

// Answers of the dispatch objects.
constexpr std::int32_t DISP_E_UNKNOWNNAME = static_cast<std::int32_t>(0x80020006u);
constexpr std::int32_t DISP_E_NOTIMPL = static_cast<std::int32_t>(0x80004001u);

// An interface that holds one object.
class IClsIntf : public IInterface {
public:
  // {C16A7EE4-37DA-4CB4-BBC4-8804DC3A4758}
  static constexpr TGUID IID{0xC16A7EE4, 0x37DA, 0x4CB4,
                             {0xBB, 0xC4, 0x88, 0x04, 0xDC, 0x3A, 0x47, 0x58}};
  // Nil once the object is gone.
  virtual TObject* GetObject() = 0;

protected:
  ~IClsIntf() = default;
};

// A counted holder of one object.
class TClsIntf : public TInterfacedObject, public IClsIntf {
  QEL_CLASS(TClsIntf, TInterfacedObject)
  QEL_INTERFACES

public:
  explicit TClsIntf(TObject* object = nullptr) : object_(object) {}
  TObject* GetObject() override;

private:
  TObject* object_;
};

// The late-bound face of an object: it knows no names, so every late-bound
// call through it fails (GetIDsOfNames answers DISP_E_UNKNOWNNAME), and an
// Invoke that comes anyway succeeds and does nothing.
class TClsDsp : public TClsIntf, public IDispatch {
  QEL_CLASS(TClsDsp, TClsIntf)
  QEL_INTERFACES

public:
  TClsDsp(TObject* object, TCls* cls) : TClsIntf(object), cls_(cls) {}
  TCls* Cls() const noexcept { return cls_; }

  virtual std::int32_t GetTypeInfoCount(std::int32_t& count);
  virtual std::int32_t GetTypeInfo(std::int32_t index, std::int32_t localeID, void*& typeInfo);
  virtual std::int32_t GetIDsOfNames(const TGUID& iid, const std::string* names,
                                     std::int32_t nameCount, std::int32_t localeID,
                                     std::int32_t* dispIDs);
  virtual std::int32_t Invoke(std::int32_t dispID, const TGUID& iid, std::int32_t localeID,
                              std::uint16_t flags, void* params, Variant* varResult,
                              void* excepInfo, std::uint32_t* argErr);

private:
  TCls* cls_;
};

// The root of the class model and the script engine's registration interface.
class TRootCls : public TCls, public IClsRoot {
  QEL_CLASS(TRootCls, TCls)

public:
  explicit TRootCls(TComponent* owner = nullptr);
  ~TRootCls() override;
  // Becomes the process-wide root and hands itself to the environment.
  void AfterConstruction() override;

  // IClsRoot (core/qelcls.h describes each operation).
  ICls* RegisterClass(TClass nativeClass) override;
  ICompItem* AddClassConst(ICls* owner, const std::string& name, const Variant& value) override;
  ICompItem* AddConst(const std::string& name, const Variant& value) override;
  IEntryItem* AddProc(const std::string& name, TClsProcEntry handler,
                      const TParamKinds& kinds) override;
  IEntryItem* AddFunc(const std::string& name, TClsProcEntry handler,
                      const TParamKinds& kinds) override;
  ICompItem* AddProp(const std::string& name, TClsProcEntry getter, TClsProcEntry setter) override;
  ICompItem* AddArrayProp(const std::string& name, int dimCount, TClsProcEntry getter,
                          TClsProcEntry setter) override;
  IEntryItem* AddMethodProc(const std::string& name, TClsObjProcEntry handler,
                            const TParamKinds& kinds) override;
  IEntryItem* AddMethodFunc(const std::string& name, TClsObjProcEntry handler,
                            const TParamKinds& kinds) override;
  ICompItem* AddMethodProp(const std::string& name, TClsObjProcEntry getter,
                           TClsObjProcEntry setter) override;
  ICompItem* AddMethodArrayProp(const std::string& name, int dimCount, TClsObjProcEntry getter,
                                TClsObjProcEntry setter) override;
  // Compiles a program into a passing "Program" entry; what the program
  // declares outside its main block stays in the class model.
  std::string CompileProgramStream(TStream* stream) override;
  TObject* HoldMethodName(TComponent* root, const std::string& handlerName) override;
  std::string CompileComponentScript(TStrings* lines, TComponent* component, bool bindEvents,
                                     const std::string& blockKind) override;
  void AddComponentFields(TComponent* component) override;
  ICls* FindClass(const std::string& name) override;
  ICls* DeclareType(IInterface* parent, const std::string& name) override;
  // A new entry of the context's class compiled from statement text: the
  // root class for nil, a class itself, else the component's site class or
  // the mirror of its class. The formula sees the items of that class.
  IEntryItem* CompileFormula(TObject* context, const std::string& text) override;
  void RunFormula(Variant& result, TObject* context, const std::string& text) override;
  // "Result := " + text + ";"; when that fails, once more with every ","
  // turned into "." and then every ";" into "," (decimal commas).
  void CalcFormula(Variant& result, const std::string& text) override;
  IDispatch* GetObjectDispatch(TObject* object) override;
  void RegisterEventPackage(TClass packageClass) override;
  TClass FindClassRef(const std::string& name) override;

  // Operations kept in the interface's layout that do nothing, and two that
  // always raise.
  void Reserved1() {}
  void Reserved2() {}
  IEntryItem* AddProcEntry();
  IEntryItem* AddObjProcEntry();

  TMethodHolders& MethodHolders();

  // The class a formula of the context compiles into.
  TCls* FormulaContextCls(TObject* context);

  // IInterface: IClsRoot, the interfaces of a class, and IDispatch (the
  // root's own dispatch object, made on first request).
  std::int32_t QueryInterface(const TGUID& iid, void** out) override;
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

private:
  TEntryItem* RegisterEntry(const std::string& name, bool isFunction, const TParamKinds& kinds);
  TCompItem* RegisterMember(const std::string& name, TClass itemClass, std::string& typeName);
  // A property item of the registered name, typed by its suffix; nil when
  // the name is not registered.
  template <class Item>
  Item* RegisterProperty(const std::string& name);

  std::unique_ptr<TMethodHolders> holders_;
  IDispatch* dispatch_ = nullptr;  // counted reference of the root's own dispatch
};

// The signature class name of a registered routine: "TProcedureCls" or
// "TFunctionCls", the kinds in decimal, and for a function "_" and the type.
std::string RegisteredSignatureName(bool isFunction, const TParamKinds& kinds,
                                    const std::string& typeName);

// What the unit does when it comes up, up to the start parameters: the root,
// the base types, the model's own classes, the four script functions.
// Answers the new root.
TRootCls* StartScriptHost();
// The root that the unit made; nil before it came up.
TRootCls* HostRoot() noexcept;

}  // namespace qel
