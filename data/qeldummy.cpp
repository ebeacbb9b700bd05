#include "data/qeldummy.h"

#include <iterator>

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

namespace {

#define QEL_DUMMY_EVENT(Name, Type)                                                   \
  TControlEventAccess {                                                               \
    #Name, &Type::TypeInfo, [](const TWinControl* control) { return control->Name.Method(); }, \
        [](TWinControl* control, const TMethod& handler) { control->Name = Type(handler); } \
  }

const TControlEventAccess dummyWinControlEvents[] = {
    QEL_DUMMY_EVENT(OnClick, TNotifyEvent),        QEL_DUMMY_EVENT(OnDblClick, TNotifyEvent),
    QEL_DUMMY_EVENT(OnDragDrop, TDragDropEvent),   QEL_DUMMY_EVENT(OnDragOver, TDragOverEvent),
    QEL_DUMMY_EVENT(OnEndDrag, TEndDragEvent),     QEL_DUMMY_EVENT(OnEnter, TNotifyEvent),
    QEL_DUMMY_EVENT(OnExit, TNotifyEvent),         QEL_DUMMY_EVENT(OnKeyDown, TKeyEvent),
    QEL_DUMMY_EVENT(OnKeyPress, TKeyPressEvent),   QEL_DUMMY_EVENT(OnMouseDown, TMouseEvent),
    QEL_DUMMY_EVENT(OnMouseMove, TMouseMoveEvent), QEL_DUMMY_EVENT(OnMouseUp, TMouseEvent),
    QEL_DUMMY_EVENT(OnStartDrag, TStartDragEvent),
};
#undef QEL_DUMMY_EVENT
static_assert(std::size(dummyWinControlEvents) == TDummyWinControl::EventCount);

}  // namespace

const TControlEventAccess& TDummyWinControl::Event(std::size_t index) { return dummyWinControlEvents[index]; }

void TDummyWinControl::CreateHandle(TWinControl* control) { control->HandleNeeded(); }
void TDummyWinControl::SelectNext(TWinControl* control, TWinControl* current, bool goForward, bool checkTabStop) {
  control->SelectNext(current, goForward, checkTabStop);
}

}  // namespace qel
