// Script routines as handlers of the events of controls: form text names a
// routine of its script code for a control's OnClick, OnKeyDown, …, and a
// script reads and assigns the events of any windowed control.
#pragma once

#include "platform/ui/controls.h"
#include "script/qelevents.h"

namespace qel {

// The package that serves the event types of the controls: the routine
// gets the event's parameters as values (objects as objects, the shift
// state as its bits, enumerations as integers); what it assigns to them
// stays with the routine.
class TControlEventPackage : public TEventPackage {
  QEL_CLASS(TControlEventPackage, TEventPackage)

public:
  using TEventPackage::TEventPackage;
  void MNotifyEvent(TObject* Sender);
  void MMouseEvent(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  void MMouseMoveEvent(TObject* Sender, TShiftState Shift, Integer X, Integer Y);
  void MKeyEvent(TObject* Sender, Word& Key, TShiftState Shift);
  void MKeyPressEvent(TObject* Sender, char& Key);
  void MDragOverEvent(TObject* Sender, TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept);
  void MDragDropEvent(TObject* Sender, TObject* Source, Integer X, Integer Y);
  void MStartDragEvent(TObject* Sender, TDragObject*& DragObject);
  void MEndDragEvent(TObject* Sender, TObject* Target, Integer X, Integer Y);

private:
  template <class... A>
  void CallWith(const A&... args);
};

}  // namespace qel
