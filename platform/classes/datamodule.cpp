/*
 * Runs a module's creation and destruction events and calls three optional global hooks around
 * them. By default the constructor calls the add hook, AfterConstruction the init hook and then
 * OnCreate, BeforeDestruction OnDestroy, and the destructor the remove hook. OldCreateOrder moves
 * only the events, not the hooks.
 */
#include "platform/classes/datamodule.h"

namespace qel {

TDataModuleHook AddDataModule = nullptr;
TDataModuleHook RemoveDataModule = nullptr;
TDataModuleHook InitDataModule = nullptr;

QEL_RTTI(TDataModule) {
  c.Property("OldCreateOrder", &TDataModule::OldCreateOrder, &TDataModule::OldCreateOrder);
  c.Property("OnCreate", &TDataModule::OnCreate, &TDataModule::OnCreate);
  c.Property("OnDestroy", &TDataModule::OnDestroy, &TDataModule::OnDestroy);
  c.Property("Left", &TDataModule::DesignLeft, &TDataModule::DesignLeft);
  c.Property("Top", &TDataModule::DesignTop, &TDataModule::DesignTop);
  c.Property("Height", &TDataModule::DesignHeight, &TDataModule::DesignHeight);
  c.Property("Width", &TDataModule::DesignWidth, &TDataModule::DesignWidth);
  // What newer form text calls the position.
  c.Property("HorizontalOffset", &TDataModule::DesignLeft, &TDataModule::DesignLeft).Stored(false);
  c.Property("VerticalOffset", &TDataModule::DesignTop, &TDataModule::DesignTop).Stored(false);
}

TDataModule::TDataModule(TComponent* owner) : TComponent(owner) {
  if (AddDataModule) AddDataModule(this);
}

TDataModule::~TDataModule() {
  // TComponent's destructor has not run yet, so the owned components have not been destroyed by it
  // when OnDestroy runs.
  if (OldCreateOrder) DoDestroy();
  if (RemoveDataModule) RemoveDataModule(this);
}

void TDataModule::AfterConstruction() {
  inherited::AfterConstruction();
  if (InitDataModule) InitDataModule(this);
  // Tested after the init hook, because form text read there can set OldCreateOrder and assign
  // OnCreate.
  if (!OldCreateOrder) DoCreate();
}

void TDataModule::BeforeDestruction() {
  Destroying();
  if (!OldCreateOrder) DoDestroy();
  inherited::BeforeDestruction();
}

void TDataModule::DoCreate() {
  if (created_) return;
  // Set before the event, so a handler that calls DoCreate again does not rerun itself.
  created_ = true;
  OnCreate(this);
}

void TDataModule::DoDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  OnDestroy(this);
}

void TDataModule::GetChildren(const TGetChildProc& proc, TComponent*) {
  for (int i = 0; i < ComponentCount(); ++i) {
    TComponent* child = Components(i);
    if (!child->HasParent()) proc(child);
  }
}

}  // namespace qel
