/*
 * Fills creation parameters with distinct values and checks that AddDropShadowStyle changes none
 * of them.
 */
#include "report/engine/qelLirn_Controls.h"

#include <gtest/gtest.h>

namespace qel {
namespace {

TEST(ReportControlsCreation, DropShadowStyleLeavesTheParametersAsTheyAre) {
  TCreateParams params;
  params.Caption = "Параметры отчёта";
  params.Style = 0x00CF0000;
  params.ExStyle = 0x00000100;
  params.Width = 400;
  params.Height = 300;
  params.WindowClassStyle = 0x0008;
  params.WinClassName = "TLirnParamsDialog";
  // Copied before the call, because the function receives the original and could alter it in
  // place.
  const TCreateParams before = params;
  AddDropShadowStyle(params);
  EXPECT_EQ(params, before);
}

}  // namespace
}  // namespace qel
