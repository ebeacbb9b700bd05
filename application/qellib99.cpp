/*
 * Finds stored scripts and runs them against roots, the owners of the components a script makes.
 * One application object keeps the roots in a list whose last entry is the current one; selecting
 * a root moves it to the end, and name lookups start there. OpenRoot parks the sender, field and
 * chains, makes a root whose constructor takes them over, names it and runs the script. Script
 * text comes from the registered data sets, newest first, then from .DFM and .PAS files beside the
 * program. Roots, packs and the application object hold raw pointers to components, so each drops
 * them in Notification when a component goes.
 */
#include "application/qellib99.h"

#include <algorithm>
#include <unordered_set>

#include "core/qelcls.h"
#include "core/qellib.h"
#include "core/qelmessages.h"
#include "core/qelsys.h"
#include "core/qelunits.h"
#include "data/qelappserverintf.h"
#include "data/qeldb.h"
#include "data/qelzeos.h"
#include "data/qelzeosdb.h"
#include "data/qeldbintf.h"
#include "platform/classes/intf.h"
#include "platform/classes/objecttext.h"
#include "platform/classes/rtti.h"
#include "platform/classes/streams.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/forms.h"
#include "script/qelcode.h"
#include "script/qelscriptlib.h"

namespace qel {

// Handed out by FindGlobalQELComponent under the name "TextStyles", as null while it is unset.
TComponent* GlobalTextStyles = nullptr;

namespace {

// Made by the first GetQELApp() call and null again after FreeQELApp(). Helpers that must not
// bring the object to life test this pointer instead of calling GetQELApp().
TQELApp* qelApp = nullptr;
// The master values OpenRoot prepares for the root it is about to make.
TYA* parkedMasterValues = nullptr;
// Keeps the lookup from being registered again with later roots; the unit's finalization clears it
// after unregistering.
bool qelGlobalLookupRegistered = false;

const char* const RootNamePrefix = "QELRoot_";
// Compared with ClassName() as a whole, so a form of a descendant class with another name does not
// count as a client form.
const char* const ClientFormClassName = "TClientForm";

// The root that owns the component (itself when it is one), by owners only.
TQELRoot* OwnerRootOf(TComponent* component) {
  // A null component falls straight through to nullptr, so callers can pass an unchecked
  // ClassOrNil result.
  for (; component; component = component->Owner())
    if (auto* root = ClassOrNil<TQELRoot>(component)) return root;
  return nullptr;
}

// Reads the existing application object without creating one, so null means either no application
// object or no root.
TQELRoot* CurrentRoot() { return qelApp ? qelApp->LastRoot() : nullptr; }

// Null while the script environment is not up. The class searches treat a null class as "no match
// by class" and leave the decision to the name.
TClass ScriptClassRef(const std::string& name) {
  return RootEnv && RootEnv->ClsRoot() ? RootEnv->ClsRoot()->FindClassRef(name) : nullptr;
}

// Does nothing once a root has taken the values, since the root's constructor clears the pointer.
void FreeParkedMasterValues() {
  delete parkedMasterValues;
  parkedMasterValues = nullptr;
}

}  // namespace

// ==== Packs ===================================================================================

TQELPack::TQELPack(TComponent* owner) : TY(owner) {}

// Packs of one name share one form list, that of the pack registered with the root under the name.
// A root or an unnamed pack keeps its own, and so does a pack for which no registered pack is
// found.
TQELPack* TQELPack::FormsOwner() {
  if (Is<TQELRoot>() || Name().empty()) return this;
  TQELRoot* root = OwnerRootOf(Owner());
  if (!root) root = CurrentRoot();
  // The search by name runs from the newest registration, and a registered object that is not a
  // pack counts as not found.
  if (auto* pack = root ? ClassOrNil<TQELPack>(root->FindObjectByName(Name())) : nullptr)
    return pack;
  return this;
}

// A component is told to its owner from within its own construction, before
// it is a form: insertions wait here, and are sorted out when any pack's
// forms are next looked at, by which time the components are complete.
namespace {
// Both pointers are borrowed. An entry leaves the queue when its component goes, when its pack is
// destroyed, or when the queue is sorted out.
struct TQELPendingInsertion {
  TQELPack* pack;
  TComponent* component;
};
std::vector<TQELPendingInsertion> qelPendingInsertions;
}  // namespace

void TQELPack::SortOutInsertions() {
  if (qelPendingInsertions.empty()) return;
  // The queue is emptied before the walk, so an insertion that arrives meanwhile lands in the
  // fresh queue and cannot disturb the loop. Entries that turn out not to be forms are dropped
  // here.
  std::vector<TQELPendingInsertion> pending;
  pending.swap(qelPendingInsertions);
  for (const TQELPendingInsertion& insertion : pending)
    if (auto* form = ClassOrNil<TCustomForm>(insertion.component)) insertion.pack->KeepForm(form);
}

void TQELPack::KeepForm(TCustomForm* form) {
  // The form goes into the keeper's list once, however often it is announced.
  TQELPack* keeper = FormsOwner();
  if (keeper->IndexOfFormKept(form) < 0) keeper->forms_.push_back(form);
  // The keeper does not own this form, so without the request it might not hear of the form's end
  // and would keep a dangling pointer.
  if (keeper != this) form->FreeNotification(keeper);
}

// Looks at the list as it stands. KeepForm needs this variant because it runs while the insertions
// are being sorted out; IndexOfForm sorts them out first.
int TQELPack::IndexOfFormKept(const TCustomForm* form) const {
  const auto it = std::find(forms_.begin(), forms_.end(), form);
  return it == forms_.end() ? -1 : static_cast<int>(it - forms_.begin());
}

// Returns the live list, not a copy, so a form that comes or goes while a caller walks it changes
// the list underneath. It is this pack's own list, not the one of FormsOwner().
const std::vector<TCustomForm*>& TQELPack::Forms() const {
  SortOutInsertions();
  return forms_;
}

// Forms() is called first for its side effect: once the waiting insertions are in, forms_ can be
// read directly.
TCustomForm* TQELPack::FirstForm() const { return Forms().empty() ? nullptr : forms_.front(); }
TCustomForm* TQELPack::LastForm() const { return Forms().empty() ? nullptr : forms_.back(); }
int TQELPack::FormCount() const { return static_cast<int>(Forms().size()); }

// An index outside the list gives null, which NextForm and PriorForm rely on at the ends: with
// three forms, the one after index 2 asks for 3 and the one before index 0 asks for -1.
TCustomForm* TQELPack::GetForm(int index) const {
  return index >= 0 && index < FormCount() ? forms_[index] : nullptr;
}

int TQELPack::IndexOfForm(const TCustomForm* form) const {
  SortOutInsertions();
  return IndexOfFormKept(form);
}

TCustomForm* TQELPack::NextForm(const TCustomForm* form) const {
  const int index = IndexOfForm(form);
  // Without the test an unknown form, with index -1, would be answered with form 0.
  return index < 0 ? nullptr : GetForm(index + 1);
}

TCustomForm* TQELPack::PriorForm(const TCustomForm* form) const {
  const int index = IndexOfForm(form);
  return index < 0 ? nullptr : GetForm(index - 1);
}

void TQELPack::DoFinal() {
  if (OnFinal) OnFinal(this);
}

void TQELPack::DoStart() {
  if (OnStart) OnStart(this);
}

// On insertion, a component that already answers as a form is kept at once, and one this pack owns
// that does not yet do so is queued. On removal, the component is taken out of both places.
void TQELPack::Notification(TComponent* component, TOperation operation) {
  TY::Notification(component, operation);
  if (!component) return;
  if (operation == opInsert) {
    if (auto* form = ClassOrNil<TCustomForm>(component))
      KeepForm(form);
    else if (component->Owner() == this)
      qelPendingInsertions.push_back({this, component});
    return;
  }
  // A component can go before the queue is sorted out; its entry would then be a dangling pointer
  // that SortOutInsertions casts.
  std::erase_if(qelPendingInsertions, [component](const TQELPendingInsertion& insertion) {
    return insertion.component == component;
  });
  // Compares addresses and asks nothing of the component, which is on its way out.
  auto isGoing = [component](TCustomForm* form) { return form == component; };
  std::erase_if(forms_, isGoing);
  // KeepForm may have put the form into the list of another pack, so that list is cleared as well.
  if (TQELPack* keeper = FormsOwner(); keeper != this) std::erase_if(keeper->forms_, isGoing);
}

TQELPack::~TQELPack() {
  // An entry left behind would make SortOutInsertions call KeepForm on a destroyed pack.
  std::erase_if(qelPendingInsertions,
                [this](const TQELPendingInsertion& insertion) { return insertion.pack == this; });
}

// ==== Roots ===================================================================================

TQELRoot::TQELRoot(TComponent*)
    : TQELPack(nullptr),
      masterValues_(parkedMasterValues ? parkedMasterValues : Create<TYA>()),
      masterLists_(Create<TStringList>()),
      masterScripts_(Create<TStringList>()) {
  // The root holds the parked values from here on. Clearing the pointer keeps the next root from
  // taking the same object and FreeParkedMasterValues from deleting it. A root made with nothing
  // parked starts with an empty value list.
  parkedMasterValues = nullptr;
  SplitToStrings(*masterLists_, MasterListChain(), ";");
  SplitToStrings(*masterScripts_, MasterScriptChain(), ";");
  // A window opened from another window shares its stored values.
  if (TQELRoot* senderRoot = OwnerRootOf(ClassOrNil<TComponent>(MasterSender())))
    SetValuesDataSet(senderRoot->ValuesDataSet());
}

void TQELRoot::AfterConstruction() {
  TQELPack::AfterConstruction();
  // The constructor hands no owner to its base. The root joins the application object here, when
  // it is complete, because TQELApp::Notification must recognise it as a TQELRoot to add it to the
  // list of roots.
  GetQELApp()->InsertComponent(this);
}

TQELRoot::~TQELRoot() = default;

// Gives null for an index out of range and for a cell that holds something other than an object,
// so callers need no check of their own.
TObject* TQELRoot::MasterObject(int index) const {
  if (index < 0 || index >= masterValues_->Count()) return nullptr;
  auto* cell = ClassOrNil<tyrObject>(masterValues_->Peek(index));
  return cell ? cell->Value() : nullptr;
}

// Text cells are read directly and others through their variant form; whatever has no text reads
// as an empty string.
std::string TQELRoot::MasterText(int index) const {
  if (index < 0 || index >= masterValues_->Count()) return std::string();
  TYR* cell = masterValues_->Peek(index);
  if (!cell) return std::string();
  if (auto* text = ClassOrNil<tyrString>(cell)) return text->Value;
  try {
    return cell->AsVariant().AsString();
  } catch (const Exception&) {
    return std::string();  // an object or a pointer has no text
  }
}

// An index beyond the list is ignored; the list does not grow. A text cell is changed in place,
// another kind is replaced by a new text cell.
void TQELRoot::SetMasterText(int index, const std::string& text) {
  if (index < 0 || index >= masterValues_->Count()) return;
  if (auto* cell = ClassOrNil<tyrString>(masterValues_->Peek(index))) {
    cell->Value = text;
    return;
  }
  // Fetched before the replacement, because afterwards the slot no longer leads to the old value,
  // which is deleted last.
  TObject* old = masterValues_->Items(index);
  masterValues_->SetItems(index, Create<tyrString>(text));
  delete old;
}

// The owner of the data set behind the master field, which is where the call came from; without
// such a field, the main form.
TComponent* TQELRoot::Master() {
  if (auto* field = ClassOrNil<TField>(MasterField()); field && field->DataSet())
    return field->DataSet()->Owner();
  return Application->MainForm();
}

void TQELRoot::SetValuesDataSet(TDataSet* dataSet) {
  valuesDataSet_ = dataSet;
  // The data set may belong to another root, as when a window shares the values of its sender. The
  // notice lets Notification clear the pointer if that data set goes first.
  if (dataSet) dataSet->FreeNotification(this);
}

// Switching on forgets the component noted so far, so that the next SetChangingComponent can note
// one. Switching off ends the change of the component noted in between. Setting the same value
// again does nothing.
void TQELRoot::SetNowChangeNode(bool value) {
  if (value == nowChangeNode_) return;
  nowChangeNode_ = value;
  if (value)
    changingComponent_ = nullptr;
  else
    ReleaseChangingComponent(changingComponent_);
}

// Objects are kept in order of registration and not checked for duplicates; RemoveObject takes out
// all entries of a component at once. The root does not own them, hence the notice.
void TQELRoot::AddObject(TComponent* component) {
  if (!component) return;
  objects_.push_back(component);
  component->FreeNotification(this);
}

void TQELRoot::RemoveObject(TComponent* component) { std::erase(objects_, component); }

// Searches from the newest registration back, so a later object of a class hides an earlier one.
TComponent* TQELRoot::FindObjectOfClass(TClass cls) const {
  if (!cls) return nullptr;
  for (auto it = objects_.rbegin(); it != objects_.rend(); ++it)
    if ((*it)->InheritsFrom(cls)) return *it;
  return nullptr;
}

TComponent* TQELRoot::FindObjectByName(const std::string& name) const {
  for (auto it = objects_.rbegin(); it != objects_.rend(); ++it)
    if (SameText((*it)->Name(), name)) return *it;
  return nullptr;
}

// Searches from the oldest registration, the opposite of FindObjectByName: with two objects named
// "Main", this returns the first added and FindObjectByName the second.
TComponent* TQELRoot::FindPack(const std::string& name) const {
  for (TComponent* object : objects_)
    if (SameText(object->Name(), name)) return object;
  return nullptr;
}

// The class decides first, among the registered objects. The name is tried afterwards, among the
// components the root owns, and is the sole key when the class is null.
TComponent* TQELRoot::FindObject(const std::string& name, TClass cls) {
  if (TComponent* found = FindObjectOfClass(cls)) return found;
  return FindComponent(name);
}

void TQELRoot::SetChangingComponent(TComponent* component) {
  // The first component noted stays until it is released; later calls have no effect, so
  // beginnings and ends of a change stay paired.
  if (changingComponent_ || !component) return;
  // Noted before BeginComponentChange, so a nested call for another component finds the place
  // taken.
  changingComponent_ = component;
  component->FreeNotification(this);
  BeginComponentChange(component);
}

void TQELRoot::ReleaseChangingComponent(TComponent* component) {
  if (!component || component != changingComponent_) return;
  // Cleared before EndComponentChange, so a nested release of the same component returns at the
  // test above and does not end the change twice.
  changingComponent_ = nullptr;
  EndComponentChange(component);
}

// Offers the call to the registered objects in order of registration and stops at the first that
// leaves a result. An empty result therefore means that no object answered.
void TQELRoot::Run(Variant& result, TObject* sender, const std::string& scriptChain,
                   const std::string& listChain, TObject* masterField) {
  result = Variant();
  // A runner may register or free objects while it runs: walk a copy and
  // skip what went meanwhile.
  const std::vector<TComponent*> runners = objects_;
  for (TComponent* object : runners) {
    if (std::find(objects_.begin(), objects_.end(), object) == objects_.end()) continue;
    IrRunner* runner = nullptr;
    // Objects that do not offer the interface are passed over. The reference obtained here is
    // given back by Release() after the run.
    if (!GetIntf(object, &runner) || !runner) continue;
    runner->RunObjScript(result, sender, scriptChain, listChain, masterField);
    runner->Release();
    if (!result.IsEmpty()) return;
  }
}

void TQELRoot::Notification(TComponent* component, TOperation operation) {
  TQELPack::Notification(component, operation);
  if (operation == opInsert) {
    // The application object frees the root with its last client form.
    if (qelApp && component->Owner() == this) component->FreeNotification(qelApp);
    return;
  }
  // Reached when a component goes: the raw pointers to it are dropped. A component in the middle
  // of a change is just forgotten, with no EndComponentChange on a dying object.
  if (component == valuesDataSet_) valuesDataSet_ = nullptr;
  RemoveObject(component);
  if (component == changingComponent_) changingComponent_ = nullptr;
}

// ==== Stored-text scripts =====================================================================

namespace {

const char* const IfdefDirective = "{$IFDEF ";

// The includes being processed: a name and the index after its last line.
struct TQELIncludeRange {
  std::string name;
  int end;
};

// Comments the lines of a conditional block out as the condition asks:
// while it fails, the lines up to "{$ELSE}" (the rest stays); while it
// holds, the lines after "{$ELSE}". The directive lines stay.
void ApplyConditional(TStrings& lines, int directiveLine, bool holds) {
  // Lines are searched for the markers anywhere and with exact case. The first "{$ENDIF}" ends the
  // block, so blocks do not nest.
  bool inElse = false;
  for (int j = directiveLine + 1; j < lines.Count(); ++j) {
    const std::string line = lines.Strings(j);
    if (line.find("{$ENDIF}") != std::string::npos) return;
    if (line.find("{$ELSE}") != std::string::npos) {
      // With a failing condition the part before "{$ELSE}" is already commented out, and the rest
      // is to stay.
      if (!holds) return;
      inElse = true;
      continue;
    }
    // True in two cases: the condition fails and this is the first part, or it holds and this is
    // the part after "{$ELSE}". An include line changed here no longer starts with "..", so
    // ParseLines does not expand it.
    if (holds == inElse) lines.SetStrings(j, "// " + line);
  }
}

std::string AdaptStoredLine(const std::string& line) {
  // Trimming comes first because ParseLines looks for ".." at the very start and for a directive's
  // brace at the very end. The replacements ignore case: "  Q: TADOQuery" becomes "Q: TZQuery",
  // and "Value = null" becomes "//Value = null".
  std::string s = Trim(line);
  s = StringReplace(s, "TQELADOSPList", "TQELZeosSPList", rfReplaceAll | rfIgnoreCase);
  s = StringReplace(s, "TADOQuery", "TZQuery", rfReplaceAll | rfIgnoreCase);
  return StringReplace(s, "Value = null", "//Value = null", rfReplaceAll | rfIgnoreCase);
}

}  // namespace

// A condition asks whether a class has a member: "TQELRoot.Master" looks in the named class, a
// bare "Master" in the script's root class. An unknown class or member makes it fail.
bool TQELScript::ConditionHolds(const std::string& condition) {
  TCls* cls = nullptr;
  std::string member = condition;
  if (const size_t dot = condition.find('.'); dot != std::string::npos) {
    cls = FindCls(Trim(condition.substr(0, dot)));
    member = condition.substr(dot + 1);
  } else {
    cls = RootCls();
  }
  TCompItem* item = nullptr;
  return cls && cls->FindItem(Trim(member), item) && item;
}

void TQELScript::ParseLines(TStrings* source) {
  if (!source) return;
  // The text grows while it is read (included scripts), so it is read from
  // a copy.
  TStringList lines;
  lines.Assign(source);
  // Parsing goes on from the last description there is, or from none when the script has no
  // description yet.
  TQELScriptDesc* desc = DescCount() > 0 ? Descs(DescCount() - 1) : nullptr;
  std::vector<TQELIncludeRange> including;
  auto* app = ClassOrNil<TQELApp>(App());
  for (int i = 0; i < lines.Count(); ++i) {
    while (!including.empty() && including.back().end <= i) including.pop_back();
    // Lines are adapted as they are read, so those inserted from included scripts are adapted too
    // when the loop reaches them.
    const std::string s = AdaptStoredLine(lines.Strings(i));
    if (const size_t at = s.find(IfdefDirective); at != std::string::npos) {
      std::string condition = s.substr(at + std::char_traits<char>::length(IfdefDirective));
      // The line was trimmed, so a directive that ends it has its brace as the last character:
      // "{$IFDEF TQELRoot.Master}" leaves "TQELRoot.Master".
      if (!condition.empty()) condition.pop_back();  // the closing brace
      ApplyConditional(lines, i, ConditionHolds(condition));
    }
    // Two dots open an include, except inside a comment, where the line goes to ParseLine as it
    // is.
    if (State() != ssComment && s.starts_with("..")) {
      const std::string name = s.substr(2);
      // A script that includes itself, directly or through others, would
      // be inserted without end: its include inserts nothing.
      const bool recursive = std::any_of(including.begin(), including.end(),
                                         [&](const TQELIncludeRange& r) { return SameText(r.name, name); });
      // The include line itself is not parsed, whether or not it brings in text.
      if (recursive || !app) continue;
      TStringList included;
      included.SetText(app->GetScriptText(name));
      const int count = included.Count();
      // The lines go directly after the include line, so the loop reads them next and expands
      // includes of their own.
      for (int k = 0; k < count; ++k) lines.Insert(i + 1 + k, included.Strings(k));
      for (TQELIncludeRange& range : including) range.end += count;
      including.push_back({name, i + 1 + count});
      continue;
    }
    // Counts in the expanded text, so after an include the number differs from the line in the
    // stored script.
    ScriptSourceLine = i;
    if (s.find("Attributes = [paNullable]") != std::string::npos) continue;
    ParseLine(desc, s);
  }
}

TComponent* TQELScript::FindGlobalComponent(const std::string& name, TClass componentClass,
                                            TComponent* owner) {
  // True when the requested class is the given one or descends from it; without a requested class
  // the name alone decides.
  auto is = [&](TClass cls) { return componentClass && componentClass->InheritsFrom(cls); };
  if (is(TApplication::StaticClass()) || SameText(name, "Application")) return Application;
  if (is(TQELApp::StaticClass()) || SameText(name, "QELApp")) return GetQELApp();
  if (is(TQELRoot::StaticClass()) || SameText(name, "QELRoot")) return CurrentRoot();
  if (!name.empty()) {
    // Components of the owner come before the objects registered with the current root.
    if (TComponent* found = owner ? owner->FindComponent(name) : nullptr) return found;
    TQELRoot* root = CurrentRoot();
    TComponent* registered = root ? root->FindObjectByName(name) : nullptr;
    // A registered pack is not handed out by name; a pack of the same name reaches it through
    // FormsOwner() instead.
    return registered && !registered->Is<TQELPack>() ? registered : nullptr;
  }
  // With neither name nor class the owner itself is meant. A class without a name finds nothing.
  return componentClass ? nullptr : owner;
}

// ==== The application object ==================================================================

TQELApp::TQELApp(TComponent* owner)
    : TQELCustomApp(owner),
      scriptCalls_(Create<TStringList>()),
      accessObjects_(Create<TQELAccessObjects>()) {}

TQELApp::~TQELApp() {
  // The roots go first, the last first, while the lists they use are whole.
  // The application object is being destroyed, so it hears nothing of them.
  while (!roots_.empty()) {
    // The root leaves the list before its destructor runs, so code called from there does not find
    // the dying root in it.
    TQELRoot* root = roots_.back();
    roots_.pop_back();
    delete root;
  }
  scriptDataSets_.clear();
  // Also covers an application object destroyed other than through FreeQELApp().
  if (qelApp == this) qelApp = nullptr;
}

TQELRoot* TQELApp::GetRoot(int index) const {
  return index >= 0 && index < RootCount() ? roots_[index] : nullptr;
}

// Moves the root to the end of the list: from A, B, C, selecting A gives B, C, A. Indexes given to
// GetRoot therefore shift with a selection. A root that is not in the list is ignored.
void TQELApp::SetLastRoot(TQELRoot* root) {
  if (!root || root == LastRoot()) return;
  const auto it = std::find(roots_.begin(), roots_.end(), root);
  if (it == roots_.end()) return;
  roots_.erase(it);
  roots_.push_back(root);
}

// Looks up and selects in one step, so even a mere query changes which root later lookups use. A
// component without a root of its own gets the current one, with no change of order.
TQELRoot* TQELApp::SelectRoot(TComponent* component) {
  if (!component) return LastRoot();
  TQELRoot* root = OwnerRootOf(component);
  if (!root) return LastRoot();
  SetLastRoot(root);
  return root;
}

// The order of adding matters: DoRunScript and GetScriptTextOf prefer the newest data set,
// GetScriptText reads the first. The returned pointer stays the application object's and remains
// valid when more are added.
TScriptDataSet* TQELApp::AddScriptDataSet(TDataSet* dataSet) {
  auto scripts = std::unique_ptr<TScriptDataSet>(Create<TScriptDataSet>());
  scripts->SetDataSet(dataSet);
  scriptDataSets_.push_back(std::move(scripts));
  return scriptDataSets_.back().get();
}

// Joins the scripts whose names start with ":" from all data sets into one program and compiles
// it. The flag stops a call that comes in while a compilation is under way.
void TQELApp::CompileScripts() {
  if (scriptDataSets_.empty() || compiling_) return;
  TStringStream program(std::string{});
  for (const auto& scripts : scriptDataSets_) {
    scripts->LoadScripts();
    const TStringList& names = scripts->Scripts();
    for (int i = 0; i < names.Count(); ++i) {
      const std::string name = names.Strings(i);
      if (name.empty() || name[0] != ':') continue;
      std::string code;
      try {
        code = static_cast<TStrings*>(names.Objects(i))->Text();
      } catch (const Exception& e) {
        // A script whose text cannot be read puts the error message into the program in place of
        // its code, and the others are still collected.
        code = e.Message();
      }
      program.WriteString(code);
    }
  }
  program.WriteString(" end.");
  // Writing has left the position at the end, where the compiler would find nothing to read.
  program.Seek(0, soBeginning);
  CompileStream(&program);
}

void TQELApp::CompileStream(TStream* stream) {
  IClsRoot* root = RootEnv ? RootEnv->ClsRoot() : nullptr;
  if (!root) return;
  // Reset on both ways out; if it stayed set after an exception, CompileScripts would do nothing
  // from then on.
  compiling_ = true;
  std::string error;
  try {
    error = root->CompileProgramStream(stream);
  } catch (...) {
    compiling_ = false;
    throw;
  }
  compiling_ = false;
  if (error.empty()) return;
  // Compile errors come back as text and are shown, not raised, so this flag is how other code
  // learns of the failure.
  ScriptLoadFailed = true;
  ShowErrorText("Компиляция: ", error);
}

std::string TQELApp::FreeRootName() const {
  auto taken = [this](const std::string& name) {
    return std::any_of(roots_.begin(), roots_.end(),
                       [&](const TQELRoot* root) { return SameText(root->Name(), name); });
  };
  // RootCount already counts the new root, so the first one is number 1.
  for (int number = RootCount();; ++number) {
    const std::string name = RootNamePrefix + std::to_string(number);
    if (!taken(name)) return name;
  }
}

// Opens a new root for a list and runs its script there. The result stays empty, and nothing is
// opened when both chains start empty or the list is unknown.
void TQELApp::OpenRoot(Variant& result, TObject* sender, const std::string& scriptChain,
                       const std::string& listChain, TObject* masterField) {
  result = Variant();
  const std::string list0 = GetListItem(listChain, 0);
  std::string script0 = GetListItem(scriptChain, 0);
  if (list0.empty() && script0.empty()) return;
  std::unique_ptr<TStringList> listItems = SplitString(listChain, ";");
  // The script may also be named as the second item of the list chain: "Orders;OrderForm" with no
  // script chain runs "OrderForm".
  if (script0.empty() && listItems->Count() > 1) script0 = listItems->Strings(1);
  IrListDesc* desc = RootEnv && RootEnv->Lists ? RootEnv->Lists->GetListDesc(list0) : nullptr;
  if (!desc) return;
  std::string scripts = scriptChain;
  std::string lists = listChain;
  if (script0.empty()) {
    // With no script named, the key of the list supplies it. List "Orders" with key "OrderForm"
    // gives the list chain "Orders;OrderForm" and the script "OrderForm"; with an empty key the
    // list chain is just "Orders".
    scripts = desc->GetKey();
    lists = scripts.empty() ? list0 : list0 + ";" + scripts;
    script0 = GetListItem(scripts, 0);
  }
  // Something is still parked here if an earlier root was not made after its values had been
  // prepared.
  FreeParkedMasterValues();
  // The positions are the indexes MasterObject and MasterText take: 0 sender, 1 field, 2 list, 3
  // "ObjTable", 4 script, 5 list chain, 6 script chain. A change of order must be matched wherever
  // they are read.
  parkedMasterValues = TYA::CreateArgs({sender, masterField, list0, "ObjTable", script0, lists, scripts});
  // The constructor takes the parked values, and the root is in the application's list when Create
  // returns, which the numbering in FreeRootName counts on.
  TQELRoot* root = Create<TQELRoot>(this);
  root->SetName(FreeRootName());
  RunScript(root, script0);
}

// Reads from the first data set alone and notes the name in scriptCalls_. With an application
// server the name is noted as well, but the text comes back empty.
std::string TQELApp::GetScriptText(const std::string& name) {
  const bool server = UsesAppServer();
  if (!server && scriptDataSets_.empty()) return std::string();
  scriptCalls_->Add(Trim(name));
  ScriptLoadFailed = false;
  if (server || scriptDataSets_.empty()) return std::string();
  return scriptDataSets_.front()->GetScriptText(name);
}

bool TQELApp::GetAppRoot(IrAppRoot*& root) {
  root = LastRoot();
  return root != nullptr;
}

// Unlike GetAppRoot, this also makes the component's root the current one.
bool TQELApp::GetAppRootOf(IrAppRoot*& root, TComponent* component) {
  root = SelectRoot(component);
  return root != nullptr;
}

namespace {

// The alias list of the table a script data set reads: that of the table's
// location control.
TQELAliasList* ScriptDataSetAliasList(TScriptDataSet* scripts) {
  // A data set of another class has no location control and yields null, so it matches no alias
  // list asked for.
  auto* table = dynamic_cast<TQELZeosQLocation*>(scripts->DataSet());
  TQELZeosControl* control = table ? table->ListControl() : nullptr;
  return control ? control->AliasList() : nullptr;
}

}  // namespace

void TQELApp::RefreshScriptDataSets(TQELAliasList* aliases) {
  for (const auto& scripts : scriptDataSets_) {
    // A null alias list means that every script data set is refreshed. Each is closed first, so
    // that loading does not go on from the data already open.
    if (!aliases || ScriptDataSetAliasList(scripts.get()) != aliases) continue;
    scripts->DataSet()->Close();
    scripts->LoadScripts();
  }
}

std::string TQELApp::GetScriptTextOf(TQELAliasList* aliases, const std::string& name) {
  // Searches from the newest data set back and counts down before use, so index 0 is included. A
  // null alias list skips the loop and leaves just the files.
  for (size_t i = scriptDataSets_.size(); aliases && i-- > 0;) {
    TScriptDataSet* scripts = scriptDataSets_[i].get();
    if (ScriptDataSetAliasList(scripts) == aliases && scripts->FindScript(name)) return scripts->GetScriptText(name);
  }
  std::unique_ptr<TStringList> files = LoadScriptFiles(name);
  return files ? files->Text() : std::string();
}

// Selecting first matters: while the script runs, names are looked up in the current root, which
// must be the one of this component.
TComponent* TQELApp::RunScript(TComponent* component, const std::string& name) {
  SelectRoot(component);
  return DoRunScript(component, name);
}

TComponent* TQELApp::DoRunScript(TComponent* target, const std::string& name) {
  const std::string n = Trim(name);
  // Without an application server or script data set nothing runs, not even a script file beside
  // the program. The target is returned in either case.
  if (!UsesAppServer() && scriptDataSets_.empty()) return target;
  scriptCalls_->Add(n);
  ScriptLoadFailed = false;
  // The error line is kept and the name of a script that did not fail is
  // forgotten, also when the run raised: the error report reads both.
  auto bookkeeping = [this] {
    scriptErrorLine_ = qel::ScriptErrorLine;
    // Calls nest, so scriptCalls_ works as a stack and the entry removed is the last. After a
    // failure the name stays.
    if (!ScriptLoadFailed && scriptCalls_->Count() > 0) scriptCalls_->Delete(scriptCalls_->Count() - 1);
  };
  try {
    // These two names run in each data set that has them and then from the files; for another name
    // the first hit ends the search and files serve as a fallback.
    const bool everyOne = n == "!" || n == ".";
    bool found = false;
    for (size_t i = scriptDataSets_.size(); i-- > 0;) {
      if (TStrings* lines = scriptDataSets_[i]->FindScript(n)) {
        found = true;
        RunScriptObject(lines, target);
        if (!everyOne) break;
      }
    }
    if (!found || everyOne) {
      if (std::unique_ptr<TStringList> files = LoadScriptFiles(n)) RunScriptObject(files.get(), target);
    }
  } catch (...) {
    bookkeeping();
    throw;
  }
  bookkeeping();
  return target;
}

void TQELApp::ClientComponentGone(TComponent* component, TQELRoot* root) {
  // Only a client form takes its root along: a root must not go, with the
  // window it still shows, because some other object of it was freed.
  if (component->ClassName() != ClientFormClassName) return;
  // A root already being destroyed takes its forms along itself; deleting it here would do so
  // twice.
  if (root->ComponentState().Contains(csDestroying)) return;
  int clientForms = 0;
  for (int i = 0; i < root->ComponentCount(); ++i)
    if (root->Components(i)->ClassName() == ClientFormClassName) ++clientForms;
  // The form that is going is still among the root's components and is counted, so more than one
  // means another window remains.
  if (clientForms > 1) return;
  // Detached first, because the root's destructor frees what the root owns and this form is
  // already being destroyed.
  root->RemoveComponent(component);
  delete root;
}

void TQELApp::Notification(TComponent* component, TOperation operation) {
  TQELCustomApp::Notification(component, operation);
  if (auto* root = ClassOrNil<TQELRoot>(component)) {
    if (operation == opInsert) {
      // A root can be announced more than once and must stand in the list once.
      if (std::find(roots_.begin(), roots_.end(), root) == roots_.end()) roots_.push_back(root);
      if (!qelGlobalLookupRegistered) {
        RegisterFindGlobalComponentProc(&FindGlobalQELComponent);
        qelGlobalLookupRegistered = true;
      }
    } else {
      std::erase(roots_, root);
    }
    return;
  }
  if (operation != opRemove || !component) return;
  // Components of a root are reported here because TQELRoot::Notification asked for it on their
  // insertion.
  if (auto* root = ClassOrNil<TQELRoot>(component->Owner())) ClientComponentGone(component, root);
}

// ==== Creation and the global names ===========================================================

TQELApp* GetQELApp() {
  if (!qelApp) {
    qelApp = Create<TQELApp>(nullptr);
    qelApp->SetName("QELApp");
    RootApp = qelApp;
    if (RootEnv) RootEnv->App = qelApp;
  }
  // The list registry lives as long as the application object, whichever of
  // the two was made first.
  if (RootEnv && RootEnv->Lists) {
    // Done on each call, since the registry may appear after the application object. The reference
    // from Supports is released as soon as the component is known, and the ownership is changed
    // just once.
    IInterfaceComponentReference* reference = nullptr;
    if (Supports(static_cast<IInterface*>(RootEnv->Lists.Get()), IInterfaceComponentReference::IID,
                 reinterpret_cast<void**>(&reference)) &&
        reference) {
      TComponent* registry = reference->GetComponent();
      reference->Release();
      if (registry && registry != qelApp && registry->Owner() != qelApp) ChangeOwner(registry, qelApp);
    }
  }
  return qelApp;
}

TQELApp* QELAppOrNil() noexcept { return qelApp; }

void FreeQELApp() {
  // The environment lets go of the object before it is deleted, and only if it still refers to
  // this one.
  if (RootEnv && qelApp && RootEnv->App.Get() == static_cast<IrApp*>(qelApp)) RootEnv->App = nullptr;
  RootApp = nullptr;
  delete qelApp;
  qelApp = nullptr;
  FreeParkedMasterValues();
}

TComponent* FindComponentOfClass(TComponent* owner, TClass cls) {
  if (!owner || !cls) return nullptr;
  // The newest component wins, and one that is still being loaded is passed over.
  for (int i = owner->ComponentCount() - 1; i >= 0; --i) {
    TComponent* component = owner->Components(i);
    if (component->InheritsFrom(cls) && !component->ComponentState().Contains(csLoading))
      return component;
  }
  return nullptr;
}

// The class made from the name comes first: "TreeDM" finds a component of class TTreeDM whatever
// it is called, and only then one named "TreeDM".
TComponent* FindRootDataModule(TComponent* owner, const std::string& name) {
  if (!owner) return nullptr;
  if (TComponent* found = FindComponentOfClass(owner, ScriptClassRef("T" + name))) return found;
  return owner->FindComponent(name);
}

// Needs a current root even for the fixed names. These are tried first and without regard to case,
// so a component called "Master" does not hide the master.
TComponent* FindGlobalQELComponent(const std::string& name) {
  TQELRoot* root = CurrentRoot();
  if (!root) return nullptr;
  const std::string upper = UpperCase(name);
  if (upper == "APPLICATION") return Application;
  if (upper == "QELAPP") return qelApp;
  if (upper == "TEXTSTYLES") return GlobalTextStyles;
  if (upper == "MASTER") return root->Master();
  if (TComponent* found = root->FindObjectOfClass(ScriptClassRef("T" + name))) return found;
  if (TComponent* found = root->FindObjectByName(name)) return found;
  return FindRootDataModule(root, name);
}

// ==== Script files ============================================================================

namespace {

// The file itself, else the file of that name beside the program; empty
// when neither exists.
std::string ScriptFilePath(const std::string& fileName) {
  const std::string path = FileInProgramDir(fileName);
  return FileExists(path) ? path : std::string();
}

// The form of a ".DFM" file as the description part of a stored script.
std::unique_ptr<TStringList> LoadFormFile(const std::string& path) {
  TFileStream input(path, fmOpenRead);
  TStringStream text;
  ObjectResourceToText(input, text);
  auto lines = std::unique_ptr<TStringList>(Create<TStringList>());
  lines->SetText(text.DataString());
  if (lines->Count() == 0) return lines;
  // The form's own header gives way to a description without name or
  // class, so the form's properties go into the component at hand.
  lines->SetStrings(0, ".:");
  // The form's closing line is blanked, not removed: AppendUnitCode overwrites this last line with
  // the "::::" that opens the code block.
  lines->SetStrings(lines->Count() - 1, std::string());
  return lines;
}

bool EndsImplementation(const std::string& line) {
  return SameText(line, "initialization") || SameText(line, "finalization") ||
         SameText(line, "end.");
}

// The implementation section of a ".PAS" file as a code block.
void AppendUnitCode(const std::string& path, std::unique_ptr<TStringList>& lines) {
  // Example: a unit with "implementation", "X", an empty line and "end.", and no form, gives ".:",
  // "::::", "X", "::::".
  TStringList unit;
  unit.LoadFromFile(path);
  bool implementation = false;
  for (int i = 0; i < unit.Count(); ++i) {
    const std::string line = unit.Strings(i);
    if (!implementation) {
      // Everything up to this line is skipped. The whole line must match, so an indented or
      // commented keyword does not count.
      if (!SameText(line, "implementation")) continue;
      implementation = true;
      if (lines && lines->Count() > 0) {
        lines->SetStrings(lines->Count() - 1, "::::");
      } else {
        if (!lines) lines.reset(Create<TStringList>());
        lines->Add(".:");
        lines->Add("::::");
      }
      continue;
    }
    if (EndsImplementation(line)) break;
    lines->Add(line);
  }
  // A unit without that section adds nothing, and the list stays null if there was no form either.
  if (!implementation) return;
  // The closing "::::" takes the place of the blank line that usually ends
  // the section; a code line there is kept.
  if (Trim(lines->Strings(lines->Count() - 1)).empty() && lines->Count() > 2)
    lines->SetStrings(lines->Count() - 1, "::::");
  else
    lines->Add("::::");
}

}  // namespace

// The form must be loaded first, because the code block is appended to its lines. Null means that
// neither file gave anything.
std::unique_ptr<TStringList> LoadScriptFiles(const std::string& name) {
  std::unique_ptr<TStringList> lines;
  if (const std::string form = ScriptFilePath(name + ".DFM"); !form.empty())
    lines = LoadFormFile(form);
  if (const std::string unit = ScriptFilePath(name + ".PAS"); !unit.empty())
    AppendUnitCode(unit, lines);
  return lines;
}

// ==== Routines on the root of a component =====================================================

TQELRoot* RootOfComponent(TComponent* component) {
  // Selects the root as a side effect and does not create the application object.
  return qelApp ? qelApp->SelectRoot(component) : nullptr;
}

TQELRoot* FindQELRoot(TComponent* component) { return RootOfComponent(component); }

// For callers that use the root at once, as the accessors below do: a missing root is reported as
// an error here.
TQELRoot* GetQELRoot(TComponent* component) {
  TQELRoot* root = RootOfComponent(component);
  if (!root) RaiseQELError({"GetQELRoot = nil", component});
  return root;
}

TQELRoot* CheckQELRoot(TComponent* component) { return GetQELRoot(component); }

TObject* GetRootMasterSender(TComponent* component) { return GetQELRoot(component)->MasterSender(); }
TObject* GetRootMasterField(TComponent* component) { return GetQELRoot(component)->MasterField(); }

TField* GetRootMasterTField(TComponent* component) {
  return ClassOrNil<TField>(GetRootMasterField(component));
}

std::string GetRootMasterListID(TComponent* component) {
  return GetQELRoot(component)->MasterListID();
}

// A component without a root of its own is registered with the current one. With no root at all
// the call does nothing.
void AddToQELRoot(TComponent* component) {
  if (TQELRoot* root = RootOfComponent(component)) root->AddObject(component);
}

void RemoveFromQELRoot(TComponent* component) {
  if (TQELRoot* root = RootOfComponent(component)) root->RemoveObject(component);
}

TComponent* FindOwnerObject(TComponent* component, const std::string& name, TClass cls) {
  for (TComponent* owner = component ? component->Owner() : nullptr; owner; owner = owner->Owner()) {
    if (auto* root = ClassOrNil<TQELRoot>(owner)) {
      // The first root among the owners is selected and its answer is final, even when it is null.
      // Owners below it are matched by class alone.
      if (qelApp) qelApp->SetLastRoot(root);
      return root->FindObject(name, cls);
    }
    if (cls && owner->InheritsFrom(cls)) return owner;
  }
  if (TQELRoot* root = CurrentRoot()) return root->FindObject(name, cls);
  return FindGlobalQELComponent(name);
}

TComponent* FindOwnerObjectByName(TComponent* component, const std::string& name) {
  return FindOwnerObject(component, name, ScriptClassRef("T" + name));
}

// Differs from FindOwnerObject in that the search by class goes past a root among the owners,
// which may itself match, and leaves the current root as it is.
TComponent* FindOwnerObjectOfClass(TComponent* component, TClass cls) {
  for (TComponent* owner = component ? component->Owner() : nullptr; owner; owner = owner->Owner())
    if (cls && owner->InheritsFrom(cls)) return owner;
  TQELRoot* root = OwnerRootOf(component);
  if (!root) root = CurrentRoot();
  return root ? root->FindObjectOfClass(cls) : nullptr;
}

TComponent* FindRootObject(TQELRoot* root, const std::string& name) {
  return root ? root->FindObject(name, ScriptClassRef("T" + name)) : nullptr;
}

TComponent* RunScriptObject(TStrings* scriptLines, TComponent* root) {
  std::unique_ptr<TQELScript> script(Create<TQELScript>(GetQELApp(), scriptLines));
  // The script runs for the root as the owner of what it makes: a header
  // ".TreeDM:TTreeDM" finds the root's TreeDM or makes one owned by the root.
  // As the target, the root itself would take every header's properties.
  return script->Execute(nullptr, root);
}

void AddScriptObject(TList* list, TComponent* component) {
  GetQELApp()->AddScriptObject(list, component);
}

// The last character of the script chain chooses the way: "!" brings back a root already open for
// that chain, a blank runs the script inside the sender's root, and anything else opens a new
// root. An empty list chain does nothing.
void RunObjScript(Variant& result, TObject* sender, const std::string& scriptChain,
                  const std::string& listChain, TObject* masterField) {
  result = Variant();
  if (listChain.empty()) return;
  if (!scriptChain.empty() && scriptChain.back() == '!' && qelApp) {
    for (int i = 0; i < qelApp->RootCount(); ++i) {
      TQELRoot* root = qelApp->GetRoot(i);
      // The whole chain is compared, "!" included. If no root matches, the call goes on to
      // OpenRoot below.
      if (root->MasterScriptID() != scriptChain) continue;
      for (int f = 0; f < root->FormCount(); ++f) {
        TCustomForm* form = root->GetForm(f);
        // The first minimized form is shown maximized. If none is minimized the call still ends
        // here, without opening a second root.
        if (form->WindowState() != wsMinimized) continue;
        form->Show();
        form->SetWindowState(wsMaximized);
        break;
      }
      return;
    }
  }
  if (!scriptChain.empty() && scriptChain.back() == ' ') {
    if (TQELRoot* root = FindQELRoot(ClassOrNil<TComponent>(sender)))
      root->Run(result, sender, scriptChain, listChain, masterField);
    return;
  }
  GetQELApp()->OpenRoot(result, sender, scriptChain, listChain, masterField);
}

// ==== Script names ============================================================================

namespace {

// The script passes its arguments in this order: sender, script chain, list chain, master field.
void RunObjScriptFunc(Variant& Result, TObject*, std::span<Variant> Args) {
  RunObjScript(Result, VarToObj(HandlerArg(Args, 0)), HandlerArg(Args, 1).AsString(),
               HandlerArg(Args, 2).AsString(), VarToObj(HandlerArg(Args, 3)));
}

void AppRunScriptFunc(Variant& Result, TObject* Slf, std::span<Variant> Args) {
  auto* app = CheckClass<TQELApp>(Slf);
  ObjToVar(Result, app->RunScript(ClassOrNil<TComponent>(VarToObj(HandlerArg(Args, 0))),
                                  HandlerArg(Args, 1).AsString()));
}

void AppGetScriptTextFunc(Variant& Result, TObject* Slf, std::span<Variant> Args) {
  Result = Variant(CheckClass<TQELApp>(Slf)->GetScriptText(HandlerArg(Args, 0).AsString()));
}

void InitializeQellib99() {}

void FinalizeQellib99() {
  // Freed while the lookup is still registered. Clearing the flag last lets a root made later
  // register it again.
  FreeQELApp();
  UnregisterFindGlobalComponentProc(&FindGlobalQELComponent);
  qelGlobalLookupRegistered = false;
}

// The variable exists for its initializer, which registers the unit while static objects are set
// up.
[[maybe_unused]] const bool qellib99Registered =
    RegisterUnit({UnitRank::qellib99, "qellib99", &InitializeQellib99, &FinalizeQellib99});
// The script library, below this floor, registers the application's names at
// their place among the framework's bindings when it comes up.
[[maybe_unused]] const bool applicationNamesHandedIn =
    (SetApplicationBindingsRegistrar(&RegisterApplicationScriptNames), true);

}  // namespace

void RegisterApplicationScriptNames() {
  if (!RootEnv || !RootEnv->ClsRoot()) return;
  RegisterScriptClasses({TQELPack::StaticClass(), TQELApp::StaticClass(), TQELRoot::StaticClass()});
  // The style classes are looked up by name and left out when they are not registered.
  if (TClass styles = GetClass("TTextStyles")) RegisterScriptClass(styles);
  if (TClass style = GetClass("TTextStyle")) RegisterScriptClass(style);
  // The name carries the class and the result type, and the count of parameter kinds has to match
  // the arguments the handler reads.
  RegisterScriptFunc("TQELApp.RunScript:TComponent", &AppRunScriptFunc, {pkValue, pkValue});
  RegisterScriptFunc("TQELApp.GetScriptText:string", &AppGetScriptTextFunc, {pkValue});
  if (IEntryItem* entry = RegisterScriptFunc("RunObjScript", &RunObjScriptFunc, {pkValue, pkValue, pkValue, pkValue}))
    entry->SetCaption("Запуск SCRIPT'а");
}

QEL_RTTI(TQELPack) {
  c.Property("AfterBack", &TQELPack::AfterBack, &TQELPack::AfterBack);
  c.Property("AfterNext", &TQELPack::AfterNext, &TQELPack::AfterNext);
  c.Property("BeforeBack", &TQELPack::BeforeBack, &TQELPack::BeforeBack);
  c.Property("BeforeNext", &TQELPack::BeforeNext, &TQELPack::BeforeNext);
  c.Property("OnFinal", &TQELPack::OnFinal, &TQELPack::OnFinal);
  c.Property("OnStart", &TQELPack::OnStart, &TQELPack::OnStart);
}
// A property listed with one accessor can only be read; those with a second one can be set as
// well.
QEL_RTTI(TQELRoot) {
  c.Implements<IrAppRoot>();
  c.Property("AfterReadComponent", &TQELRoot::AfterReadComponent, &TQELRoot::AfterReadComponent);
  c.Property("MasterListActive", &TQELRoot::MasterListActive, &TQELRoot::SetMasterListActive);
  c.Property("MasterLists", &TQELRoot::MasterLists);
  c.Property("MasterScripts", &TQELRoot::MasterScripts);
  c.Property("ValuesDataSet", &TQELRoot::ValuesDataSet, &TQELRoot::SetValuesDataSet);
  c.Property("NowChangeNode", &TQELRoot::NowChangeNode, &TQELRoot::SetNowChangeNode);
  c.Property("MasterSender", &TQELRoot::MasterSender);
  c.Property("MasterField", &TQELRoot::MasterField);
  c.Property("MasterListID", &TQELRoot::MasterListID, &TQELRoot::SetMasterListID);
  c.Property("MasterListName", &TQELRoot::MasterListName, &TQELRoot::SetMasterListName);
  c.Property("MasterScriptID", &TQELRoot::MasterScriptID);
  c.Property("MasterListChain", &TQELRoot::MasterListChain);
  c.Property("MasterScriptChain", &TQELRoot::MasterScriptChain);
  c.Property("Master", &TQELRoot::Master);
}
QEL_RTTI(TQELScript) {}
QEL_RTTI(TQELApp) {
  c.Implements<IrApp>();
  c.Implements<IRootApp>();
  c.Property("LastRoot", &TQELApp::LastRoot, &TQELApp::SetLastRoot);
  c.Property("RootCount", &TQELApp::RootCount);
  c.Property("AccessObjects", &TQELApp::AccessObjects);
}

}  // namespace qel
