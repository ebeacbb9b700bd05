// Steps that push a value: a constant of their own (Value), or the stored
// value whose key is the step's name.
#pragma once

#include <string>

#include "platform/rtl/datetime.h"
#include "script/qelsteps.h"

namespace qel {

class tyFloat : public TY {
  QEL_CLASS(tyFloat, TY)

public:
  using TY::TY;
  Integer DoIt(TYA* stack) override;
  long double Value = 0;
};

class tyDateTime : public TY {
  QEL_CLASS(tyDateTime, TY)

public:
  using TY::TY;
  Integer DoIt(TYA* stack) override;
  TDateTime Value = 0;
};

class tyInteger : public TY {
  QEL_CLASS(tyInteger, TY)

public:
  using TY::TY;
  Integer DoIt(TYA* stack) override;
  Integer Value = 0;
};

class tyBoolean : public TY {
  QEL_CLASS(tyBoolean, TY)

public:
  using TY::TY;
  Integer DoIt(TYA* stack) override;
  bool Value = false;
};

class tyChar : public TY {
  QEL_CLASS(tyChar, TY)

public:
  using TY::TY;
  Integer DoIt(TYA* stack) override;
  char Value = '\0';
};

class tyString : public TY {
  QEL_CLASS(tyString, TY)

public:
  using TY::TY;
  Integer DoIt(TYA* stack) override;
  std::string Value;
};

// A component value is forgotten when it is freed; another object is pushed
// only while it lives.
class tyObject : public TY {
  QEL_CLASS(tyObject, TY)

public:
  using TY::TY;
  Integer DoIt(TYA* stack) override;
  TObject* Value() const noexcept { return value_; }
  void SetValue(TObject* value);
  void Notification(TComponent* component, TOperation operation) override;

private:
  TObject* value_ = nullptr;
};

// The stored values of the key named as the step: a string, a float, an
// integer, the date, the time, a boolean.
class tyGetValueA : public TY {
  QEL_CLASS(tyGetValueA, TY)

public:
  using TY::TY;
  Integer DoIt(TYA* stack) override;
};

class tyGetValueN : public TY {
  QEL_CLASS(tyGetValueN, TY)

public:
  using TY::TY;
  Integer DoIt(TYA* stack) override;
};

class tyGetValueI : public TY {
  QEL_CLASS(tyGetValueI, TY)

public:
  using TY::TY;
  Integer DoIt(TYA* stack) override;
};

class tyGetValueD : public TY {
  QEL_CLASS(tyGetValueD, TY)

public:
  using TY::TY;
  Integer DoIt(TYA* stack) override;
};

class tyGetValueT : public TY {
  QEL_CLASS(tyGetValueT, TY)

public:
  using TY::TY;
  Integer DoIt(TYA* stack) override;
};

class tyGetValueL : public TY {
  QEL_CLASS(tyGetValueL, TY)

public:
  using TY::TY;
  Integer DoIt(TYA* stack) override;
};

// Registers the unit's steps for form text and with the script host, in
// the order stored configurations expect; the unit's start-up calls it.
void RegisterValueSteps();

}  // namespace qel
