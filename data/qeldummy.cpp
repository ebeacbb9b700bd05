/*
 * Passes a form reader's pending property on to an inner object, and forwards the calls and
 * property accesses of scripts to the control given. The control routines keep no state and make
 * no nil check, so their callers must pass a live control.
 */
#include "data/qeldummy.h"

#include "core/qelsys.h"
#include "platform/classes/persistent.h"
#include "platform/classes/reader.h"
#include "platform/classes/rtti.h"

namespace qel {

bool ReadSubObjectProperty(TReader& reader, TObject* subObject) {
  auto* target = ClassOrNil<TPersistent>(subObject);
  const std::string name = reader.PropName();
  if (!target || name.empty()) return false;
  const TPropInfo* prop = GetPropInfo(target, name);
  // A property that is not published ends here with nothing read or consumed, so the caller can
  // offer the same pending property to its next inner object.
  if (!prop) return false;
  reader.ReadPropValue(target, *prop);
  // Declaring the property with data present consumes it: the reader then
  // reports no unknown property.
  reader.DefineProperty(name, [](TReader&) {}, nullptr, true);
  return true;
}

void TDummyControl::Click(TControl* control) { control->Click(); }
void TDummyControl::SetParent(TControl* control, TWinControl* parent) { control->SetParent(parent); }
std::string TDummyControl::Caption(const TControl* control) { return control->Caption(); }
void TDummyControl::SetCaption(TControl* control, const std::string& caption) { control->SetCaption(caption); }
TColor TDummyControl::Color(const TControl* control) { return control->Color(); }
void TDummyControl::SetColor(TControl* control, TColor color) { control->SetColor(color); }

TNotifyEvent TDummyGraphicControl::OnDblClick(const TControl* control) { return control->OnDblClick; }
void TDummyGraphicControl::SetOnDblClick(TControl* control, const TNotifyEvent& handler) {
  control->OnDblClick = handler;
}

// HandleNeeded makes a window only when the control has none yet, so a repeated call changes
// nothing.
void TDummyWinControl::CreateHandle(TWinControl* control) { control->HandleNeeded(); }
void TDummyWinControl::SelectNext(TWinControl* control, TWinControl* current, bool goForward, bool checkTabStop) {
  control->SelectNext(current, goForward, checkTabStop);
}

}  // namespace qel
