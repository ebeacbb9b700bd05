// -Interface Param over the real services: every call appends to the run's
// input parameters, equal names again, and the list goes with the run.
#include <gtest/gtest.h>

#include <string>

#include "report/engine/qelLirn_Main.h"
#include "report/output/qelLirn_RepFiles.h"
#include "tests/report/output/lirn_pages_fixture.h"

namespace qel {
namespace {

using test::LirnPagesTest;

TEST_F(LirnPagesTest, InterfaceParamsAppendEveryCall) {
  ASSERT_TRUE(static_cast<bool>(LirnServices().AddInputParam));
  EXPECT_EQ(run_->FInputParams, nullptr);
  LirnServices().AddInputParam(run_, "N", "Имя|1=a");
  LirnServices().AddInputParam(run_, "N", "второй");
  ASSERT_NE(run_->FInputParams, nullptr);
  ASSERT_EQ(run_->FInputParams->Count(), 2);
  EXPECT_EQ(run_->FInputParams->GetItem(0).Value, "Имя|1=a");
  EXPECT_EQ(run_->FInputParams->GetItem(1).Name, "N");
  EXPECT_EQ(run_->FInputParams->GetItem(1).Value, "второй");
}

}  // namespace
}  // namespace qel
