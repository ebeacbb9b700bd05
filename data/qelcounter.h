// Key counters: numbered counters kept by the database give new records and
// parameters their keys. TQELCounter holds the assignment rules and has no
// source of values; the database counter of qelzeosdb asks the server. One
// counter is current for the process: the one made for the connection opened
// last.
#pragma once

#include "platform/classes/component.h"
#include "platform/rtl/systypes.h"

namespace qel {

class TField;
class TParam;

class TQELCounter : public TComponent {
  QEL_CLASS(TQELCounter, TComponent)

public:
  explicit TQELCounter(TComponent* owner) : TComponent(owner) {}

  // A null string, integer or float field gets the next value; whether it did.
  virtual bool AssignToField(Integer counter, TField* field);
  // A string or integer parameter gets the next value, whatever it holds.
  virtual bool AssignToParam(Integer counter, TParam* param);
  virtual void Reserved() {}
  virtual bool Reserved2() { return false; }
  // "Счетчик не определен" here: this class has no source of values.
  virtual Integer NextValue(Integer counter);
  virtual void AfterAssign(Integer counter) { (void)counter; }
};

// Nil until the first connection is opened; forgotten when it is freed.
TQELCounter* CurrentCounter();
void SetCurrentCounter(TQELCounter* counter);

// The value as decimal text, zeros put in after the sign up to `width`.
std::string CounterText(Integer value, int width);

}  // namespace qel
