// The framework's data source. Besides feeding data-aware controls it keeps
// a list of the clients that need its data set now (wizard cards and card
// frames attach while they are in use), so that a data set shared by
// several cards is open only while one of them is; and it answers whether
// deleting, editing and inserting through it are allowed, combining the
// data set's own answer with three optional actions.
#pragma once

#include <vector>

#include "data/qeldbintf.h"
#include "platform/db/datasource.h"

namespace qel {

class TAction;

class TQELDataSource : public TDataSource, public IDataActions {
  QEL_CLASS(TQELDataSource, TDataSource)
  QEL_INTERFACES

public:
  explicit TQELDataSource(TComponent* owner);

  // Appends the client (a nil one adds nothing), then opens the data set
  // when any client is attached and closes it when none is.
  void AttachClient(TComponent* client);
  // Removes the client's first entry, then the data set is open exactly
  // while clients remain. Before any attach: closes the data set.
  void DetachClient(TComponent* client);
  void SetClientAttached(TComponent* client, bool attached);
  int ClientCount() const noexcept { return static_cast<int>(clients_.size()); }

  // The data set's answer, and the action (when set) enabled and visible
  // after its update.
  bool CanDelete() override;
  bool CanEdit() override;
  bool CanInsert() override;

  TAction* DeleteAction() const noexcept { return deleteAction_; }
  void SetDeleteAction(TAction* action) { SetActionRef(deleteAction_, action); }
  TAction* EditAction() const noexcept { return editAction_; }
  void SetEditAction(TAction* action) { SetActionRef(editAction_, action); }
  TAction* InsertAction() const noexcept { return insertAction_; }
  void SetInsertAction(TAction* action) { SetActionRef(insertAction_, action); }

  // A freed client drops its first entry (the data set is left as it is);
  // a freed action is forgotten.
  void Notification(TComponent* component, TOperation operation) override;

private:
  void SetActionRef(TAction*& ref, TAction* action);
  void ActivateByClients();

  std::vector<TComponent*> clients_;  // not owned; duplicates allowed
  bool everAttached_ = false;         // the list exists from the first attach
  TAction* deleteAction_ = nullptr;
  TAction* editAction_ = nullptr;
  TAction* insertAction_ = nullptr;
};

// Both accept a nil data source and then do nothing.
void AttachDataSourceClient(TQELDataSource* source, TComponent* client);
void DetachDataSourceClient(TQELDataSource* source, TComponent* client);

}  // namespace qel
