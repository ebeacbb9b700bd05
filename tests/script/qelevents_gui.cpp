// Handler names that no event property used are reported together in one
// plain message box (a message dialog: real widgets).
#include <gtest/gtest.h>

#include "script/qelevents.h"
#include "script/qelsteps.h"
#include "tests/script/host_fixture.h"

namespace qel::test {
namespace {

TEST_F(HostTest, UnusedHandlerNamesAreReportedOnceTogether) {
  auto* form = Create<TComponent>(nullptr);
  auto* job = Create<TY>(form);
  job->SetName("Job");
  for (const char* name : {"a", "b", "c"}) Root().HoldMethodName(form, name);
  // Without binding they stay listed.
  EXPECT_EQ(Root().CompileComponentScript(nullptr, job, false, ""), "");
  EXPECT_EQ(Root().MethodHolders().Count(), 3);
  EXPECT_TRUE(boxes_.empty());

  EXPECT_EQ(Root().CompileComponentScript(nullptr, job, true, ""), "");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].kind, TModalKind::MessageDialog);
  EXPECT_EQ(boxes_[0].text, "Job: TY has 3 unknown event(s): a, b, c");
  EXPECT_EQ(Root().MethodHolders().Count(), 0);

  // Nothing left: the next binding says nothing.
  EXPECT_EQ(Root().CompileComponentScript(nullptr, job, true, ""), "");
  EXPECT_EQ(boxes_.size(), 1u);
  delete form;
}

}  // namespace
}  // namespace qel::test
