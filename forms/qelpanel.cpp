/*
 * Gives form text its panel and button classes by registering them for streaming, and keeps a
 * counted list that a panel's owner can expose. A panel does not hold its list: it asks its owner
 * for IQELPanelList each time it has to leave, so the list must tolerate panels that come and go.
 * Setting a script identifier may also resolve a file in the program's folder into the panel's
 * module path.
 */
#include "forms/qelpanel.h"

#include "core/qelcls.h"
#include "core/qelsys.h"
#include "core/qelunits.h"
#include "platform/rtl/files.h"
#include "platform/rtl/strutils.h"
#include "core/qellib.h"

namespace qel {

QEL_RTTI(TQELxForm) {}

// ActivePanel has a getter only and ScriptID a setter only, so a script identifier takes effect
// when it is assigned and cannot be read back.
QEL_RTTI(TQELPanel) {
  c.Property("ActiveClassID", &TQELPanel::ActiveClassID, &TQELPanel::ActiveClassID);
  c.Property("ActiveEventIID", &TQELPanel::ActiveEventIID, &TQELPanel::ActiveEventIID);
  c.Property("ActivePanel", &TQELPanel::ActivePanel);
  c.Property("Gradient", &TQELPanel::Gradient, &TQELPanel::Gradient).Default(false);
  c.Property("Transparent", &TQELPanel::Transparent, &TQELPanel::Transparent).Default(false);
  c.WriteOnlyProperty("ScriptID", &TQELPanel::SetScriptID);
}

QEL_RTTI(TTransparentPanel) {}
QEL_RTTI(TAlignedButton) { c.Property("Align", &TControl::Align, &TControl::SetAlign).Default(alNone); }
QEL_RTTI(TAlignedBitBtn) { c.Property("Align", &TControl::Align, &TControl::SetAlign).Default(alNone); }
QEL_RTTI(TAlignedSpeedButton) { c.Property("Align", &TControl::Align, &TControl::SetAlign).Default(alNone); }

// Declaring the interface here is what ties IQELPanelList to the class for interface queries.
QEL_RTTI(TQELPanelList) { c.Implements<IQELPanelList>(); }

// The folder goes straight in front of the mask and the result, so it must end with its path
// delimiter. For "file.ext" the mask ends in "file*.ext"; if file1.ext and file2.ext are found,
// the result moves from "file.ext" to "file1.ext" and then "file2.ext". The order is that of text,
// not of dates or numbers.
std::string FindNewestFile(const std::string& folder, const std::string& fileName) {
  std::string result = fileName;
  const std::string ext = ExtractFileExt(fileName);
  const std::string mask = folder + ChangeFileExt(fileName, "") + "*" + ext;
  TSearchRec rec;
  if (FindFirst(mask, 0, rec) == 0) {
    do {
      if (CompareText(rec.Name, result) > 0) result = rec.Name;
    } while (FindNext(rec) == 0);
    // Only a search that FindFirst opened is closed; a failed one leaves the given name as the
    // result.
    FindClose(rec);
  }
  return folder + result;
}

TQELPanel::TQELPanel(TComponent* owner) : TPanel(owner) {}

// Runs before the base destructor, while Owner() can still be asked for the list.
TQELPanel::~TQELPanel() { LeavePanelLists(); }

void TQELPanel::LeavePanelLists() {
  IQELPanelList* list = nullptr;
  // A panel without an owner, or whose owner offers no such list, has nothing to leave. Release
  // gives back the reference the query handed out.
  if (Owner() && OwnerGetIntf(Owner(), IQELPanelList::IID, reinterpret_cast<void**>(&list))) {
    list->Remove(this);
    list->Release();
  }
}

void TQELPanel::SetScriptID(const std::string& value) {
  if (!RootEnv || !RootEnv->App || value.empty()) return;
  const int at = Pos("@", value);
  if (at > 0) {
    modulePath_ = FindNewestFile(ProgramDir(), Copy(value, at + 1));
    SetScriptID(Copy(value, 1, at - 1));
  }
  // A script for the active panel: there is never one (TQELxForm is not made).
}

void TQELPanel::Notification(TComponent* component, TOperation operation) {
  TPanel::Notification(component, operation);
  // Clears the pointer when its component goes away, so ActivePanel() does not hand out a
  // destroyed object.
  if (operation == opRemove && component != nullptr && component == activePanel_) {
    LeavePanelLists();
    activePanel_ = nullptr;
  }
}

TQELPanelList::TQELPanelList() : list_(new TList) {}

TQELPanelList::~TQELPanelList() { delete list_; }

Integer TQELPanelList::Add(TQELPanel* panel) { return list_->Add(panel); }

Integer TQELPanelList::Remove(TQELPanel* panel) { return list_->Remove(panel); }

// The cast holds because Add, which takes only a TQELPanel, is the one way into the list.
TQELPanel* TQELPanelList::Items(Integer index) { return static_cast<TQELPanel*>(list_->Items(index)); }

Integer TQELPanelList::Count() { return list_->Count(); }

namespace {

// Form text names classes as strings, so these must be registered before any text that uses them
// is loaded.
void InitializeQelPanel() {
  RegisterClasses({TQELPanel::StaticClass(), TTransparentPanel::StaticClass(), TAlignedButton::StaticClass(),
                   TAlignedBitBtn::StaticClass(), TAlignedSpeedButton::StaticClass(), TQELxForm::StaticClass()});
}

[[maybe_unused]] const bool qelPanelRegistered =
    RegisterUnit({UnitRank::qelActnCtrls - 10, "qelpanel", &InitializeQelPanel, nullptr});

}  // namespace

}  // namespace qel
