// The program's own start for benchmarks that walk its road: the main
// block's modules and main window, shown, with every box the program would
// show counted (and printed) instead of waiting for a user.
#pragma once

#include <cstdio>

#include "application/qel0dm.h"
#include "application/qelmdm.h"
#include "forms/qelbrowf.h"
#include "platform/rtl/codepages.h"
#include "platform/ui/forms.h"

namespace bench {

// Each box is answered OK and adds one to `boxes`.
inline void CountBoxes(int& boxes) {
  qel::SetModalHook([&boxes](qel::TModalRequest& request) {
    std::fprintf(stderr, "box: %s\n", qel::Cp1251ToUtf8(request.Text).c_str());
    ++boxes;
    return qel::Integer{qel::mrOk};
  });
}

// What the main block does, then the main window shown with the login.
inline qel::TBrowForm* StartMainBlock() {
  qel::Application->SetTitle("QEL");
  qel::Application->Initialize();
  qel::Application->CreateForm(qel::QELMainDM);
  qel::Application->CreateForm(qel::MainDM);
  qel::Application->CreateForm(qel::BrowForm);
  qel::BrowForm->Show();
  qel::Application->ProcessMessages();
  return qel::BrowForm;
}

}  // namespace bench
