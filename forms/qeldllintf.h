// The interfaces through which the forms layer's windows find each other:
// the main window takes the action lists of data modules and frames, the
// object tree frame places their actions on its bar, a base form answers the
// selection actions of its grids, and a form keeps the list of its panels.
// The main window, the object tree frame and the select form implement them.
//
// Also the one slot that hands a value stack to a modal form or a new root
// and brings its result back (ParkedArgs).
#pragma once

#include "application/qelappIntf.h"
#include "platform/classes/actions.h"
#include "platform/classes/component.h"
#include "platform/rtl/interfaces.h"

namespace qel {

class TAction;
class TObjList;
class TYA;

class IXQELActionLists : public IInterface {
public:
  // {5E0D7C41-3A2B-4B5F-9C61-0D8E2A1F4B01}
  static constexpr TGUID IID{0x5E0D7C41, 0x3A2B, 0x4B5F, {0x9C, 0x61, 0x0D, 0x8E, 0x2A, 0x1F, 0x4B, 0x01}};
  virtual void AddActionList(TCustomActionList* list) = 0;
  virtual void RemoveActionList(TCustomActionList* list) = 0;

protected:
  ~IXQELActionLists() = default;
};

class IXQELActionBar : public IInterface {
public:
  // {5E0D7C41-3A2B-4B5F-9C61-0D8E2A1F4B02}
  static constexpr TGUID IID{0x5E0D7C41, 0x3A2B, 0x4B5F, {0x9C, 0x61, 0x0D, 0x8E, 0x2A, 0x1F, 0x4B, 0x02}};
  // Places the action as a menu item or tool button; what it creates for it
  // goes into `items`, whose owner frees it.
  virtual void PlaceAction(TBasicAction* action, TObjList* items) = 0;

protected:
  ~IXQELActionBar() = default;
};

QEL_ENUM(TSelectionAction, saSearch, saCopyRec, saSelect, saCopyCont)

class IXQELSelection : public IInterface {
public:
  // {5E0D7C41-3A2B-4B5F-9C61-0D8E2A1F4B03}
  static constexpr TGUID IID{0x5E0D7C41, 0x3A2B, 0x4B5F, {0x9C, 0x61, 0x0D, 0x8E, 0x2A, 0x1F, 0x4B, 0x03}};
  virtual void Notification(TComponent* component, TOperation operation) = 0;
  virtual void UpdateActions() = 0;
  virtual void SelectionChanged(TObject* sender) = 0;
  virtual void Select() = 0;
  virtual void Search(TObject* sender) = 0;
  virtual void CopyRecord(TObject* sender) = 0;
  virtual void SelectionReserved7() = 0;
  virtual TAction* GetAction(TSelectionAction kind) = 0;

protected:
  ~IXQELSelection() = default;
};

class TQELPanel;

class IQELPanelList : public IInterface {
public:
  // {5E0D7C41-3A2B-4B5F-9C61-0D8E2A1F4B04}
  static constexpr TGUID IID{0x5E0D7C41, 0x3A2B, 0x4B5F, {0x9C, 0x61, 0x0D, 0x8E, 0x2A, 0x1F, 0x4B, 0x04}};
  // The panel's index.
  virtual Integer Add(TQELPanel* panel) = 0;
  // The index it had; -1 when it was not listed.
  virtual Integer Remove(TQELPanel* panel) = 0;
  virtual TQELPanel* Items(Integer index) = 0;
  virtual Integer Count() = 0;

protected:
  ~IQELPanelList() = default;
};

// The value stack parked for a modal form or a new root, or its result; nil
// when none. It owns what it holds.
TYA* ParkedArgs();
// Parks the stack (nil: clears the slot); the stack parked before is freed.
void SetParkedArgs(TYA* args);
// Takes the parked stack out of the slot; the caller owns it.
TYA* TakeParkedArgs();

}  // namespace qel
