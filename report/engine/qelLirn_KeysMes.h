// The keys that talk to the person running a report and to the script's
// variables: messages and where they go, the standard message texts, pauses
// and stops, the debug trace, the progress delay, and the variable keys.
#pragma once

#include <string>

namespace qel {

class TRF;

// -Mes: one new line holding the text; the -Out file gets an empty line and
// then the text.
void WriteKeyMessage(TRF* run, const std::string& text);

// Installs the handlers of these keys in the key table; done at start-up,
// and again harmlessly by whoever needs them earlier.
void RegisterLirnMesKeys();

}  // namespace qel
