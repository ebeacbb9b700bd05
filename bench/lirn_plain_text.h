// The report services of plain text output, for benchmarks that run the
// engine without a writer: no markup to escape, a line feed between lines
// and no styles to clear.
#pragma once

#include <string>

#include "report/engine/qelLirn_Main.h"

namespace bench {

inline void InstallPlainTextServices() {
  qel::TLirnServices& services = qel::LirnServices();
  services.GetLineBreakMarkup = [](qel::TRF*, bool& escape, std::string& lineBreak, bool& blankAsNbsp) {
    escape = false;
    lineBreak = "\n";
    blankAsNbsp = false;
  };
  services.HTMLEscapeText = [](std::string& out, const std::string& text, const std::string&,
                               bool) { out = text; };
  services.RTFEscapeText = [](std::string& out, const std::string& text) { out = text; };
  services.ClearRunStyles = [](qel::TRF*) {};
}

}  // namespace bench
