// Where the environment of the process is kept. A host that embeds the
// program's units may install its own pair of hooks before the units come up
// and so hand them an environment it already has.
#pragma once

namespace qel {

class TRootEnv;

using TGetRootEnvProc = TRootEnv* (*)();
using TSetRootEnvProc = void (*)(TRootEnv* env);

// The defaults keep the environment in a variable of this unit (nil at start).
TRootEnv* DefaultGetRootEnv();
void DefaultSetRootEnv(TRootEnv* env);

extern TGetRootEnvProc GetRootEnvHook;
extern TSetRootEnvProc SetRootEnvHook;

TRootEnv* GetRootEnv();
void SetRootEnv(TRootEnv* env);

}  // namespace qel
