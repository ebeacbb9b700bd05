// The application object and the roots of object windows.
//
// Every object window of the program has a root (TQELRoot): the component
// that owns the window's forms, frames and data modules, carries the master
// values the window was opened with (who opened it, from which field, for
// which list and script) and keeps the objects registered with it, so that
// form text, scripts and frames find each other by class or by name.
//
// The single application object "QELApp" (TQELApp) keeps the open roots (the
// last one is the current root), the script data sets loaded from the
// database, and opens roots and runs their scripts:
//
//   OpenRoot(result, sender, "GOODS", "GOODS", field)
//     -> a new root "QELRoot_<n>" with the master values, owned by QELApp
//     -> RunScript(root, "GOODS"): the stored script (or the files
//        GOODS.DFM and GOODS.PAS) adapted by TQELScript, read and run
//
// A root lives as long as its client forms: when the last "TClientForm" it
// owns is freed, the root goes with it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "application/qelaccessobj.h"
#include "application/qelappIntf.h"
#include "core/qelcls.h"
#include "core/qelscript.h"
#include "platform/classes/events.h"
#include "platform/classes/stringlist.h"
#include "script/qelsteps.h"

namespace qel {

class TQELAliasList;

class TCustomForm;
class TDataSet;
class TQELApp;
class TQELRoot;
class TStream;

// ---- Packs ------------------------------------------------------------------------------

// A step that keeps a list of forms and offers the events of a sequence of
// forms (the wizard derives from it).
class TQELPack : public TY {
  QEL_CLASS(TQELPack, TY)

public:
  explicit TQELPack(TComponent* owner);
  ~TQELPack() override;

  TNotifyEvent AfterBack;
  TNotifyEvent AfterNext;
  TNotifyEvent BeforeBack;
  TNotifyEvent BeforeNext;
  TNotifyEvent OnFinal;
  TNotifyEvent OnStart;

  Integer CurrentFormIndex() const noexcept { return currentFormIndex_; }
  void SetCurrentFormIndex(Integer index) noexcept { currentFormIndex_ = index; }

  // The pack that keeps the forms: this one when it is a root or has no
  // name; else the pack of the same name registered with its root, when
  // there is one.
  TQELPack* FormsOwner();
  TCustomForm* FirstForm() const;
  TCustomForm* LastForm() const;
  int FormCount() const;
  // Nil outside the list.
  TCustomForm* GetForm(int index) const;
  int IndexOfForm(const TCustomForm* form) const;
  TCustomForm* CurrentForm() const { return GetForm(currentFormIndex_); }
  // The neighbours in the list; nil at the ends and for a form not in it.
  TCustomForm* NextForm(const TCustomForm* form) const;
  TCustomForm* PriorForm(const TCustomForm* form) const;

  virtual void DoFinal();
  virtual void DoStart();

  void Notification(TComponent* component, TOperation operation) override;

private:
  static void SortOutInsertions();
  void KeepForm(TCustomForm* form);
  int IndexOfFormKept(const TCustomForm* form) const;
  const std::vector<TCustomForm*>& Forms() const;

  Integer currentFormIndex_ = 0;
  std::vector<TCustomForm*> forms_;
};

// ---- Roots ------------------------------------------------------------------------------

// The indexes of the master values.
enum TMasterValue : int {
  mvSender = 0,
  mvField = 1,
  mvListID = 2,
  mvListName = 3,
  mvScriptID = 4,
  mvListChain = 5,
  mvScriptChain = 6,
};

class TQELRoot : public TQELPack, public IrAppRoot {
  QEL_CLASS(TQELRoot, TQELPack)
  QEL_INTERFACES

public:
  // The owner is not used: the application object owns every root.
  explicit TQELRoot(TComponent* owner);
  // Joins the application object's roots.
  void AfterConstruction() override;
  ~TQELRoot() override;

  TNotifyEvent AfterReadComponent;

  // The master values (owned); read by index, nil or empty beyond them.
  TYA* MasterValues() const noexcept { return masterValues_.get(); }
  TObject* MasterObject(int index) const;
  std::string MasterText(int index) const;
  TObject* MasterSender() override { return MasterObject(mvSender); }
  TObject* MasterField() override { return MasterObject(mvField); }
  std::string MasterListID() const { return MasterText(mvListID); }
  void SetMasterListID(const std::string& text) { SetMasterText(mvListID, text); }
  std::string MasterListName() const { return MasterText(mvListName); }
  void SetMasterListName(const std::string& text) { SetMasterText(mvListName, text); }
  std::string MasterScriptID() const { return MasterText(mvScriptID); }
  std::string MasterListChain() const { return MasterText(mvListChain); }
  std::string MasterScriptChain() const { return MasterText(mvScriptChain); }
  // The owner of the data set of MasterField when it is a field; else the
  // main form.
  TComponent* Master();

  bool MasterListActive() override { return masterListActive_; }
  void SetMasterListActive(bool value) { masterListActive_ = value; }
  TStrings* MasterLists() override { return masterLists_.get(); }
  TStrings* MasterScripts() const { return masterScripts_.get(); }
  TDataSet* ValuesDataSet() override { return valuesDataSet_; }
  void SetValuesDataSet(TDataSet* dataSet);
  bool NowChangeNode() const noexcept { return nowChangeNode_; }
  void SetNowChangeNode(bool value);

  // The registered objects, in the order of registration.
  const std::vector<TComponent*>& Objects() const noexcept { return objects_; }
  void AddObject(TComponent* component);
  void RemoveObject(TComponent* component);
  // The last registered object of the class; nil for a nil class.
  TComponent* FindObjectOfClass(TClass cls) const;
  // The last registered object of that name (any case).
  TComponent* FindObjectByName(const std::string& name) const;
  // The first registered object of that name (any case).
  TComponent* FindPack(const std::string& name) const;
  // FindObjectOfClass, else the component of that name the root owns.
  TComponent* FindObject(const std::string& name, TClass cls);

  TComponent* ChangingComponent() const noexcept { return changingComponent_; }
  void SetChangingComponent(TComponent* component);
  void ReleaseChangingComponent(TComponent* component);

  // IrAppRoot: asks the registered runners, in order, until one answers.
  void Run(Variant& result, TObject* sender, const std::string& scriptChain,
           const std::string& listChain, TObject* masterField) override;
  std::string MasterItem(Integer index) override { return MasterText(index); }

  void Notification(TComponent* component, TOperation operation) override;

private:
  void SetMasterText(int index, const std::string& text);

  std::unique_ptr<TYA> masterValues_;
  std::vector<TComponent*> objects_;
  bool masterListActive_ = true;
  std::unique_ptr<TStringList> masterLists_;
  std::unique_ptr<TStringList> masterScripts_;
  TDataSet* valuesDataSet_ = nullptr;
  TComponent* changingComponent_ = nullptr;
  bool nowChangeNode_ = false;
};

// ---- Stored-text scripts ----------------------------------------------------------------

// The application's stored script: the text is adapted line by line before
// the script host reads it (old class names, conditional blocks, included
// scripts), and the names scripts use for global objects are resolved.
class TQELScript : public TQELCustomScript {
  QEL_CLASS(TQELScript, TQELCustomScript)

public:
  TQELScript(TQELCustomApp* app, TObject* source) : TQELCustomScript(app, source) {}

  void ParseLines(TStrings* lines) override;
  TComponent* FindGlobalComponent(const std::string& name, TClass componentClass,
                                  TComponent* owner) override;

  // Whether "{$IFDEF Class.Member}" (or a member of the root class) holds.
  static bool ConditionHolds(const std::string& condition);
};

// ---- The application object --------------------------------------------------------------

class TQELApp : public TQELCustomApp, public IrApp, public IRootApp {
  QEL_CLASS(TQELApp, TQELCustomApp)
  QEL_INTERFACES

public:
  explicit TQELApp(TComponent* owner);
  ~TQELApp() override;

  bool Compiling() const noexcept { return compiling_; }
  int RootCount() const noexcept { return static_cast<int>(roots_.size()); }
  TQELRoot* GetRoot(int index) const;
  TQELRoot* LastRoot() const { return roots_.empty() ? nullptr : roots_.back(); }
  void SetLastRoot(TQELRoot* root);
  // The root of the component (a root itself, else its owner's), made
  // current; the current root for nil or a component without a root owner.
  TQELRoot* SelectRoot(TComponent* component);
  TQELAccessObjects* AccessObjects() const noexcept { return accessObjects_.get(); }
  TStringList* ScriptCalls() const noexcept { return scriptCalls_.get(); }
  Integer ScriptErrorLine() const noexcept { return scriptErrorLine_; }
  const std::vector<std::unique_ptr<TScriptDataSet>>& ScriptDataSets() const noexcept {
    return scriptDataSets_;
  }
  bool HasScriptDataSets() const noexcept { return !scriptDataSets_.empty(); }

  // Wraps a data set of stored scripts (ROOTID, SCRIPT) and appends it.
  TScriptDataSet* AddScriptDataSet(TDataSet* dataSet);
  // The script data sets whose tables belong to the alias list are read
  // again from the server.
  void RefreshScriptDataSets(TQELAliasList* aliases);
  // The text of the script from the last script data set of the alias list
  // that has it, else from the ".DFM" and ".PAS" files; empty when none has.
  std::string GetScriptTextOf(TQELAliasList* aliases, const std::string& name);
  // Compiles the program-level scripts (names beginning with ":") of every
  // script data set as one program; an error is shown, not raised.
  void CompileScripts();
  void CompileStream(TStream* stream);

  // IrApp.
  void OpenRoot(Variant& result, TObject* sender, const std::string& scriptChain,
                const std::string& listChain, TObject* masterField) override;
  std::string GetScriptText(const std::string& name) override;
  TStrings* GetScriptCalls() override { return scriptCalls_.get(); }
  Integer GetScriptErrorLine() override { return scriptErrorLine_; }
  bool GetAppRoot(IrAppRoot*& root) override;
  bool GetAppRootOf(IrAppRoot*& root, TComponent* component) override;
  TComponent* RunScript(TComponent* component, const std::string& name) override;

  // IRootApp.
  IAccessObjects* GetAccessObjects() override { return accessObjects_.get(); }

  TComponent* DoRunScript(TComponent* target, const std::string& name) override;
  void Notification(TComponent* component, TOperation operation) override;

private:
  // A name "QELRoot_<n>" that no open root has: RootCount when it is free.
  std::string FreeRootName() const;
  // Frees the root when the component going is its last client form.
  void ClientComponentGone(TComponent* component, TQELRoot* root);

  bool compiling_ = false;
  std::vector<TQELRoot*> roots_;  // owned through the component ownership
  std::vector<std::unique_ptr<TScriptDataSet>> scriptDataSets_;
  std::unique_ptr<TStringList> scriptCalls_;
  Integer scriptErrorLine_ = 0;
  std::unique_ptr<TQELAccessObjects> accessObjects_;
};

// The application object, made on the first call: named "QELApp", stored in
// RootApp and in the environment's App slot. Each call adopts the list
// registry of the environment's Lists slot as an owned component, whether
// the registry or the application object came first.
TQELApp* GetQELApp();
// The application object when it exists; nil before the first GetQELApp.
TQELApp* QELAppOrNil() noexcept;
// Frees the application object and every root (the unit's finalisation;
// tests use it to start afresh).
void FreeQELApp();

// The global text styles that the resolver answers for "TEXTSTYLES"; nil
// until the grids set them.
extern TComponent* GlobalTextStyles;

// ---- Routines ---------------------------------------------------------------------------

// The last component the owner owns of the class that is not being loaded;
// nil for a nil class or owner.
TComponent* FindComponentOfClass(TComponent* owner, TClass cls);
// The owned component of the native class registered for "T" + Name, else
// the owned component named Name.
TComponent* FindRootDataModule(TComponent* owner, const std::string& name);
// The global name resolver of form text and scripts.
TComponent* FindGlobalQELComponent(const std::string& name);
// The form (.DFM) and the implementation section (.PAS) of the name as the
// lines of a stored script; nil when neither file exists.
std::unique_ptr<TStringList> LoadScriptFiles(const std::string& name);

// The root of the component (SelectRoot, which makes it current); the
// current root for a component without a root owner; nil when there is none.
TQELRoot* RootOfComponent(TComponent* component);
TQELRoot* FindQELRoot(TComponent* component);
// The same; TQELError "GetQELRoot = nil" when there is none.
TQELRoot* GetQELRoot(TComponent* component);
TQELRoot* CheckQELRoot(TComponent* component);
TObject* GetRootMasterSender(TComponent* component);
TObject* GetRootMasterField(TComponent* component);
// The master field when it is a data-set field, else nil.
TField* GetRootMasterTField(TComponent* component);
std::string GetRootMasterListID(TComponent* component);
void AddToQELRoot(TComponent* component);
void RemoveFromQELRoot(TComponent* component);
// Up the owners of the component: FindObject at the first root, or the first
// owner of the class; for a component without owner, FindObject on the
// current root or, without one, the global resolver.
TComponent* FindOwnerObject(TComponent* component, const std::string& name, TClass cls);
TComponent* FindOwnerObjectByName(TComponent* component, const std::string& name);
TComponent* FindOwnerObjectOfClass(TComponent* component, TClass cls);
TComponent* FindRootObject(TQELRoot* root, const std::string& name);
// Runs the lines as a stored script for the root; answers the root.
TComponent* RunScriptObject(TStrings* scriptLines, TComponent* root);
void AddScriptObject(TList* list, TComponent* component);

// The script function "RunObjScript": opens an object window, brings back
// the one already open for a script ID ending in "!", or hands a script ID
// ending in a blank to the runners of the sender's root.
void RunObjScript(Variant& result, TObject* sender, const std::string& scriptChain,
                  const std::string& listChain, TObject* masterField);

// Registers "RunObjScript" and the application object's script members
// with the script engine; nothing without one.
void RegisterApplicationScriptNames();

}  // namespace qel
