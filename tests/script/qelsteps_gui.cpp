// Running a step by name lets the application handle its pending messages
// (real widgets).
#include <gtest/gtest.h>

#include <memory>

#include "script/qelsteps.h"

namespace qel {

class TSixStep : public TY {
  QEL_CLASS(TSixStep, TY)

public:
  using TY::TY;
  Integer DoIt(TYA* stack) override { return static_cast<tyrInteger*>(stack->Top())->Value * 6; }
};
QEL_RTTI(TSixStep) {}

namespace test {
namespace {

TEST(RunStepByName, RunsTheStepAndFreesTheStack) {
  auto owner = std::make_unique<TComponent>(nullptr);
  Create<TSixStep>(owner.get())->SetName("Six");
  EXPECT_EQ(RunStepByName(owner.get(), "Six", TYA::CreateArgs({7})), 42);
  EXPECT_EQ(RunStepByName(owner.get(), "Seven", TYA::CreateArgs({7})), -1);
}

}  // namespace
}  // namespace test
}  // namespace qel
