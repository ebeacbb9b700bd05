#include <gtest/gtest.h>

#include <string>

#include "core/qelcls.h"
#include "core/qelunits.h"
#include "forms/qelctrls.h"
#include "forms/qeldbgbfr.h"
#include "forms/qeltabfr.h"
#include "forms/qeltoolfr.h"
#include "platform/classes/actions.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"

namespace qel {
namespace {

struct Frames : ::testing::Test {
  Frames() {
    InitializeUnits();
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 640, 480);
  }
  ~Frames() override { delete form; }
  TForm* form;
};

TEST_F(Frames, EveryFrameReadsItsFormText) {
  auto* groupBox = Create<TGroupBoxFrame>(form);
  auto* dbGroupBox = Create<TDBGroupBoxFrame>(form);
  auto* tool = Create<TToolFrame>(form);
  auto* tabs = Create<TTabFrame>(form);
  EXPECT_NE(groupBox->ViewFrameAction, nullptr);
  EXPECT_EQ(groupBox->GroupBox->FilterCaption(), "GroupBox");
  EXPECT_EQ(dbGroupBox->GroupBox->FilterCaption(), "&");
  EXPECT_NE(tool->RightToolBar, nullptr);
  EXPECT_NE(tabs->PageControl, nullptr);
  EXPECT_EQ(tabs->ViewTabAction->ShortCut(), 16450);
}

}  // namespace
}  // namespace qel
