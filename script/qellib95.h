// Arithmetic steps: each works on the float cells at the top of the value
// stack and replaces its operands by one float cell with the result.
//
// The two-operand steps take A at -2 and B at -1; tySign and tyRound take the
// top cell alone. An operand that is not a float cell, and a division by
// zero, make the step answer 1 and leave the stack as it was.
#pragma once

#include "script/qelsteps.h"

namespace qel {

// The base of the two-operand steps: checks and replaces the operands,
// Compute says what they give (false: the step cannot, the stack stays).
class tyBinaryStep : public TY {
  QEL_CLASS(tyBinaryStep, TY)

public:
  using TY::TY;
  Integer DoIt(TYA* stack) override;

protected:
  // The base computes nothing.
  virtual bool Compute(long double a, long double b, long double& result);
};

class tyAdd : public tyBinaryStep {
  QEL_CLASS(tyAdd, tyBinaryStep)

public:
  using tyBinaryStep::tyBinaryStep;

protected:
  bool Compute(long double a, long double b, long double& result) override;
};

class tySub : public tyBinaryStep {
  QEL_CLASS(tySub, tyBinaryStep)

public:
  using tyBinaryStep::tyBinaryStep;

protected:
  bool Compute(long double a, long double b, long double& result) override;
};

class tyMul : public tyBinaryStep {
  QEL_CLASS(tyMul, tyBinaryStep)

public:
  using tyBinaryStep::tyBinaryStep;

protected:
  bool Compute(long double a, long double b, long double& result) override;
};

class tyDiv : public tyBinaryStep {
  QEL_CLASS(tyDiv, tyBinaryStep)

public:
  using tyBinaryStep::tyBinaryStep;

protected:
  bool Compute(long double a, long double b, long double& result) override;
};

// A when A <= B or either is no number, else B.
class tyMin : public tyBinaryStep {
  QEL_CLASS(tyMin, tyBinaryStep)

public:
  using tyBinaryStep::tyBinaryStep;

protected:
  bool Compute(long double a, long double b, long double& result) override;
};

// B when A < B, else A.
class tyMax : public tyBinaryStep {
  QEL_CLASS(tyMax, tyBinaryStep)

public:
  using tyBinaryStep::tyBinaryStep;

protected:
  bool Compute(long double a, long double b, long double& result) override;
};

// 0 stays; a positive value becomes 1, a negative one or no number -1.
class tySign : public TY {
  QEL_CLASS(tySign, TY)

public:
  using TY::TY;
  Integer DoIt(TYA* stack) override;
};

// The top value rounded as money: RoundSum (value, Limit, Mode).
class tyRound : public TY {
  QEL_CLASS(tyRound, TY)

public:
  using TY::TY;
  Integer DoIt(TYA* stack) override;

  double Limit = 0;
  Integer Mode = 0;
};

// Registers the unit's steps for form text and with the script host, in
// the order stored configurations expect; the unit's start-up calls it.
void RegisterArithmeticSteps();

}  // namespace qel
