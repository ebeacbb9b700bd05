#include "core/envhook.h"

#include "core/qelunits.h"

namespace qel {
namespace {

TRootEnv* storedEnv = nullptr;

void InstallDefaultHooks() {
  GetRootEnvHook = &DefaultGetRootEnv;
  SetRootEnvHook = &DefaultSetRootEnv;
}

[[maybe_unused]] const bool envhookRegistered =
    RegisterUnit({UnitRank::envhook, "envhook", &InstallDefaultHooks, nullptr});

}  // namespace

TRootEnv* DefaultGetRootEnv() { return storedEnv; }
void DefaultSetRootEnv(TRootEnv* env) { storedEnv = env; }

// Constant-initialised, so the hooks work before any unit has come up.
TGetRootEnvProc GetRootEnvHook = &DefaultGetRootEnv;
TSetRootEnvProc SetRootEnvHook = &DefaultSetRootEnv;

TRootEnv* GetRootEnv() { return GetRootEnvHook(); }
void SetRootEnv(TRootEnv* env) { SetRootEnvHook(env); }

}  // namespace qel
