/*
 * Opens and closes a shared data set according to who is using it, and combines the data set's
 * permissions with those of optional actions. Attaching and detaching edit one client list, after
 * which ActivateByClients sets the data set's state from that list. Clients and actions are not
 * owned, so each is asked for a free notification and Notification removes the pointers. The unit
 * registers its class through a static initializer.
 */
#include "data/qeldatasource.h"

#include <algorithm>

#include "core/qelcls.h"
#include "core/qellib.h"
#include "core/qelunits.h"
#include "platform/classes/actions.h"
#include "platform/db/dataset.h"

namespace qel {

namespace {

// Removes the first entry of the component; answers whether there was one.
bool EraseFirstClient(std::vector<TComponent*>& clients, TComponent* component) {
  // One entry per call, so a client attached twice must detach twice before it stops holding the
  // data set open.
  auto it = std::find(clients.begin(), clients.end(), component);
  if (it == clients.end()) return false;
  clients.erase(it);
  return true;
}

}  // namespace

TQELDataSource::TQELDataSource(TComponent* owner) : TDataSource(owner) {}

void TQELDataSource::ActivateByClients() {
  if (DataSet()) DataSet()->SetActive(!clients_.empty());
}

void TQELDataSource::AttachClient(TComponent* client) {
  // Set even for a nil client: from now on DetachClient follows the list instead of simply closing
  // the data set.
  everAttached_ = true;
  if (client) {
    clients_.push_back(client);
    client->FreeNotification(this);
  }
  ActivateByClients();
}

void TQELDataSource::DetachClient(TComponent* client) {
  if (everAttached_) {
    if (client) EraseFirstClient(clients_, client);
    ActivateByClients();
  } else if (DataSet()) {
    DataSet()->Close();
  }
}

void TQELDataSource::SetClientAttached(TComponent* client, bool attached) {
  if (attached)
    AttachClient(client);
  else
    DetachClient(client);
}

// The data set is asked first; when it refuses, the action is not consulted or updated.
bool TQELDataSource::CanDelete() { return DataSetCanDelete(DataSet()) && ActionEnabled(deleteAction_); }
bool TQELDataSource::CanEdit() { return DataSetCanEdit(DataSet()) && ActionEnabled(editAction_); }
bool TQELDataSource::CanInsert() { return DataSetCanInsert(DataSet()) && ActionEnabled(insertAction_); }

void TQELDataSource::SetActionRef(TAction*& ref, TAction* action) {
  if (ref == action) return;
  // The former action's notification request is left in place; that is harmless, since
  // Notification clears only slots that still hold the freed component.
  ref = action;
  if (action) action->FreeNotification(this);
}

void TQELDataSource::Notification(TComponent* component, TOperation operation) {
  TDataSource::Notification(component, operation);
  if (operation != opRemove) return;
  EraseFirstClient(clients_, component);
  // No early exit, because one action may sit in several of the three slots.
  for (TAction** ref : {&deleteAction_, &editAction_, &insertAction_})
    if (*ref == component) *ref = nullptr;
}

void AttachDataSourceClient(TQELDataSource* source, TComponent* client) {
  if (source) source->AttachClient(client);
}

void DetachDataSourceClient(TQELDataSource* source, TComponent* client) {
  if (source) source->DetachClient(client);
}

QEL_RTTI(TQELDataSource) {
  c.Property("DeleteAction", &TQELDataSource::DeleteAction, &TQELDataSource::SetDeleteAction);
  c.Property("EditAction", &TQELDataSource::EditAction, &TQELDataSource::SetEditAction);
  c.Property("InsertAction", &TQELDataSource::InsertAction, &TQELDataSource::SetInsertAction);
  c.Implements<IDataActions>();
}

namespace {

void InitializeQeldatasource() {
  RegisterClass(TQELDataSource::StaticClass());
  RegisterScriptClasses({TQELDataSource::StaticClass()});
}

[[maybe_unused]] const bool qeldatasourceRegistered =
    RegisterUnit({UnitRank::qeldatasource, "qeldatasource", &InitializeQeldatasource, nullptr});

}  // namespace

}  // namespace qel
