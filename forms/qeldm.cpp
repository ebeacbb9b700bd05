/*
 * Ties a data module's registration with the QEL root to its lifetime: the constructor adds it and
 * the destructor removes it, so the two calls must stay paired. The status text passes through to
 * RootEnv when there is one.
 */
#include "forms/qeldm.h"

#include "application/qellib99.h"
#include "core/qelcls.h"
#include "core/qelunits.h"
#include "platform/ui/resources.h"

namespace qel {

QEL_RTTI(TQELDataModule) {}

namespace {

const TFormText qelDataModuleFormText("TQELDataModule", R"(object QELDataModule: TQELDataModule
  OldCreateOrder = False
end)");

void InitializeQeldm() {
  RegisterClass(TQELDataModule::StaticClass());
  RegisterScriptClasses({TQELDataModule::StaticClass()});
}
[[maybe_unused]] const bool qeldmRegistered = RegisterUnit({UnitRank::qeldm, "qeldm", &InitializeQeldm, nullptr});

}  // namespace

TQELDataModule::TQELDataModule(TComponent* owner) : TDataModule(owner) { AddToQELRoot(this); }

TQELDataModule::~TQELDataModule() { RemoveFromQELRoot(this); }

// Without an environment the result is one space, not an empty string.
std::string TQELDataModule::StatusText() const { return RootEnv ? RootEnv->GetStatusText() : " "; }

void TQELDataModule::SetStatusText(const std::string& text) {
  if (RootEnv) RootEnv->SetStatusText(text);
}

}  // namespace qel
