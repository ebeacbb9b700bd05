// The options the user sets in the program's "Параметры" window, reached
// as the user reaches it: the tree window's "Окна" button, its item.
#pragma once

#include <gtest/gtest.h>

#include "application/qelmdm.h"
#include "forms/qelclnfr.h"
#include "forms/qelopf.h"
#include "tests/demo/demo_menus.h"

namespace qel::editroad {

// "Всегда сохранять транзакцию" switched off with a click on its box, then
// OK: each save of a row then waits in the transaction for "Сохранить".
inline void SwitchAutosaveOff(TClientForm* frame) {
  const TModalHook previous = SetModalHook([](TModalRequest& request) -> Integer {
    auto* options = ClassOrNil<TOpForm>(request.Subject);
    if (!options) {
      ADD_FAILURE() << "not the options: " << request.Caption << " " << request.Text;
      return Integer{mrCancel};
    }
    if (options->AutosaveCB->Checked()) SimulateClick(options->AutosaveCB, 8, options->AutosaveCB->Height() / 2);
    EXPECT_FALSE(options->AutosaveCB->Checked());
    SimulateClick(options->OkBtn);
    return Integer{mrOk};
  });
  EXPECT_TRUE(demoroad::DemoPickFromToolButton(frame->WinMenuTB, {"Параметры"}));
  Application->ProcessMessages();
  SetModalHook(previous);
  EXPECT_TRUE(MainDM->CommitAction->Visible());
}

}  // namespace qel::editroad
