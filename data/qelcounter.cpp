#include "data/qelcounter.h"

#include <algorithm>
#include <string>

#include "core/qelco.h"
#include "core/qellib.h"
#include "platform/db/fields.h"
#include "platform/db/params.h"
#include "platform/rtl/exceptions.h"

namespace qel {

QEL_RTTI(TQELCounter) {}

namespace {

// The widest key text: ten digits hold every positive 32-bit value.
constexpr int kMaxKeyWidth = 10;

TQELCounter* current = nullptr;

// Forgets the current counter when it is freed with its connection.
class TCounterWatch : public TComponent {
  QEL_CLASS(TCounterWatch, TComponent)

public:
  TCounterWatch() : TComponent(nullptr) {}
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == current) current = nullptr;
  }
};

QEL_RTTI(TCounterWatch) {}

TCounterWatch& Watch() {
  static TCounterWatch* watch = Create<TCounterWatch>();  // lives to the end of the process
  return *watch;
}

}  // namespace

std::string CounterText(Integer value, int width) { return IntToStrZero(value, width); }

bool TQELCounter::AssignToField(Integer counter, TField* field) {
  if (!field || !field->IsNull()) return false;
  const TFieldType type = field->DataType();
  if (type != ftString && type != ftInteger && type != ftFloat) return false;
  const Integer value = NextValue(counter);
  if (type == ftString) {
    // Never wider than the column: the data size counts one byte more than it holds.
    const int width = std::min(kMaxKeyWidth, field->Size() > 0 ? field->Size() : kMaxKeyWidth);
    field->SetText(CounterText(value, width));
  } else if (type == ftInteger) {
    field->SetAsInteger(value);
  } else {
    field->SetAsFloat(value);
  }
  AfterAssign(counter);
  return true;
}

bool TQELCounter::AssignToParam(Integer counter, TParam* param) {
  if (!param) return false;
  const TFieldType type = param->DataType();
  if (type != ftString && type != ftFixedChar && type != ftInteger) return false;
  const Integer value = NextValue(counter);
  if (type == ftInteger) {
    param->SetAsInteger(value);
  } else {
    param->SetText(CounterText(value, kMaxKeyWidth));
    param->SetDataType(type);  // a fixed-width parameter keeps its type
  }
  AfterAssign(counter);
  return true;
}

Integer TQELCounter::NextValue(Integer) { throw Exception("Счетчик не определен"); }

TQELCounter* CurrentCounter() { return current; }

void SetCurrentCounter(TQELCounter* counter) {
  current = counter;
  if (counter) counter->FreeNotification(&Watch());
}

}  // namespace qel
