// The control-flow keys of the report key language (-If, -Switch, -While,
// -Sub, -GoTo and their companions) and -Do, which starts a program. The
// language has no blocks: these handlers move the cursor of the token list.
#pragma once

namespace qel {

class TRF;

void KeyIf(TRF* run);
void KeyElse(TRF* run);
void KeySwitch(TRF* run);
void KeyCase(TRF* run);
void KeyWhile(TRF* run);
void KeyWhileBreak(TRF* run);
void KeyWhileEnd(TRF* run);
void KeySubBegin(TRF* run);
void KeySubEnd(TRF* run);
void KeySub(TRF* run);
void KeyGoTo(TRF* run);
void KeyDo(TRF* run);

// Installs the handlers of these keys in the key table; done at start-up,
// and again harmlessly by whoever needs them earlier.
void RegisterLirnFlowKeys();

}  // namespace qel
