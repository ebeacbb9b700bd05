// The grid frame and its kin on real widgets over in-memory lists.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "application/qellib99.h"
#include "core/qelcls.h"
#include "core/qelunits.h"
#include "forms/qelbasedfr.h"
#include "forms/qelctrls.h"
#include "forms/qelgridfr.h"
#include "forms/qelparamfr.h"
#include "forms/qelrecgridfr.h"
#include "forms/qeltreefr.h"
#include "grids/qeldbgrids.h"
#include "grids/qeldbtreeview.h"
#include "platform/ui/menus.h"

namespace qel {
namespace {

struct GridFrames : ::testing::Test {
  GridFrames() {
    InitializeUnits();
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 640, 480);
  }
  ~GridFrames() override {
    delete form;
    FreeQELApp();
  }
  TForm* form;
};

TEST_F(GridFrames, EveryKinReadsItsFormText) {
  auto* grid = Create<TGridFrame>(form);
  auto* record = Create<TRecGridFrame>(form);
  auto* tree = Create<TTreeFrame>(form);
  EXPECT_EQ(grid->GroupBox->FilterCaption(), "Перечень");
  EXPECT_EQ(record->GroupBox->FilterCaption(), "Элемент");
  EXPECT_NE(tree->DBTreeView, nullptr);
  EXPECT_EQ(grid->DBGrid->Parent(), grid->GroupBox);
  EXPECT_EQ(grid->DBGrid->Align(), alClient);
  EXPECT_EQ(grid->DBGrid->PopupMenu(), grid->DBGridPopupMenu);
  EXPECT_EQ(record->DBGrid->PopupMenu(), record->GridPopupMenu);
}

}  // namespace
}  // namespace qel
