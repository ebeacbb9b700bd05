// The main block of QEL.
#include <cstdio>
#include <exception>

#include "core/qelunits.h"
#include "platform/rtl/process.h"

int main(int argc, char** argv) {
  qel::SetCommandLine(argc, argv);
  try {
    qel::TUnitsScope units;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "QEL: start-up failed: %s\n", e.what());
    return 1;
  }
  return 0;
}
