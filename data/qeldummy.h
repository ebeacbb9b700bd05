// Reaching members of library classes that they do not publish.
//
// The access classes of the controls hold the members that scripts call and
// set on any control. ReadSubObjectProperty lets form text set a property of
// an object that a component holds inside as if the property were the
// component's own: a component's OnPropertyNotFound handler offers its inner
// objects in turn until one takes the pending property.
#pragma once

#include <string>

#include "platform/ui/controls.h"

namespace qel {

class TObject;
class TReader;

// Reads the reader's pending property into the published property of that
// name of `subObject` and marks it consumed; false (nothing read) when the
// object is nil or publishes no such property.
bool ReadSubObjectProperty(TReader& reader, TObject* subObject);

// ---- Members of any control -------------------------------------------------------------------

// The members of the library's controls that scripts reach on every control,
// whatever class publishes them: the classes are never made, they only hold
// the routines that the script bindings of the controls register.
class TDummyControl : public TControl {
public:
  TDummyControl() = delete;
  // Runs the control's click handling as if the user had clicked it.
  static void Click(TControl* control);
  static void SetParent(TControl* control, TWinControl* parent);
  static std::string Caption(const TControl* control);
  static void SetCaption(TControl* control, const std::string& caption);
  static TColor Color(const TControl* control);
  static void SetColor(TControl* control, TColor color);
};

class TDummyGraphicControl : public TGraphicControl {
public:
  TDummyGraphicControl() = delete;
  static TNotifyEvent OnDblClick(const TControl* control);
  static void SetOnDblClick(TControl* control, const TNotifyEvent& handler);
};

class TDummyWinControl : public TWinControl {
public:
  TDummyWinControl() = delete;
  // Makes the control's window now, not when it is first shown.
  static void CreateHandle(TWinControl* control);
  // Moves the focus from `current` to the next (or the previous) control of
  // `control` in tab order, only among tab stops when asked.
  static void SelectNext(TWinControl* control, TWinControl* current, bool goForward, bool checkTabStop);
};

}  // namespace qel
