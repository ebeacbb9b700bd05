// The main block of QEL: the units come up, then the image module, the main
// data module and the main window, which shows the login; the message loop
// runs until the main window closes.
#include <cstdio>
#include <exception>

#include "application/qel0dm.h"
#include "application/qelmdm.h"
#include "core/qelunits.h"
#include "forms/qelbrowf.h"
#include "platform/rtl/process.h"
#include "platform/ui/forms.h"

int main(int argc, char** argv) {
  qel::SetCommandLine(argc, argv);
  try {
    qel::TUnitsScope units;
    qel::Application->SetTitle("QEL");
    qel::Application->Initialize();
    qel::Application->CreateForm(qel::QELMainDM);
    qel::Application->CreateForm(qel::MainDM);
    qel::Application->CreateForm(qel::BrowForm);
    qel::Application->Run();
    // The forms go while the units they use are still up.
    qel::Application->DestroyComponents();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "QEL: start-up failed: %s\n", e.what());
    return 1;
  }
  return 0;
}
