/*
 * Checks in what order a TUnitRegistry brings units up and down, using units that append a mark to
 * one shared string. A test clears that string, registers its units, runs the registry and
 * compares the whole string, so a wrong order, a repeat and an omission all show.
 */
#include "core/qelunits.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace qel {
namespace {

// What the test units did, in order: "+name" for an initialisation, "-name"
// for a finalisation.
std::string trace;

template <char Name>
void Up() {
  trace += std::string("+") + Name;
}
template <char Name>
void Down() {
  trace += std::string("-") + Name;
}
// The mark goes in before the throw, so the trace shows the attempt.
void FailUp() {
  trace += "+!";
  throw std::runtime_error("no");
}
void FailDown() {
  trace += "-!";
  throw std::runtime_error("no");
}

TEST(UnitRegistry, RanksDecideTheOrderNotRegistration) {
  trace.clear();
  TUnitRegistry units;
  units.Register({300, "c", &Up<'c'>, &Down<'c'>});
  units.Register({100, "a", &Up<'a'>, nullptr});
  units.Register({200, "z", &Up<'z'>, &Down<'z'>});
  units.Register({200, "b", nullptr, &Down<'b'>});  // same rank: by name
  units.Initialize();
  units.Initialize();  // once only
  EXPECT_TRUE(units.Initialized());
  units.Finalize();
  // Start-up order is a, b, z, c. Unit b has no initialisation and so shows on the way down alone,
  // after z; a has no finalisation and leaves no mark there.
  EXPECT_EQ(trace, "+a+z+c-c-z-b");
  EXPECT_FALSE(units.Initialized());
}

TEST(UnitRegistry, AFailedStartUpFinalisesWhatCameUp) {
  trace.clear();
  TUnitRegistry units;
  units.Register({100, "a", &Up<'a'>, &Down<'a'>});
  units.Register({200, "!", &FailUp, &Down<'!'>});
  units.Register({300, "c", &Up<'c'>, &Down<'c'>});
  EXPECT_THROW(units.Initialize(), std::runtime_error);
  units.Finalize();
  // The unit that threw is finalised too, while c, which never started, is not.
  EXPECT_EQ(trace, "+a+!-!-a");
}

TEST(UnitRegistry, AFailingFinalisationDoesNotStopTheOthers) {
  trace.clear();
  TUnitRegistry units;
  units.Register({100, "a", &Up<'a'>, &Down<'a'>});
  units.Register({200, "!", nullptr, &FailDown});
  units.Register({300, "c", &Up<'c'>, &Down<'c'>});
  units.Initialize();
  testing::internal::CaptureStderr();
  units.Finalize();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(trace, "+a+c-c-!-a");
  // The exception does not leave Finalize; stderr names the unit instead.
  EXPECT_NE(said.find("!"), std::string::npos) << said;
}

}  // namespace
}  // namespace qel
