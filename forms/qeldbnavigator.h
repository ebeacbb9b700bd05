// A data navigator that asks its data source before it lets the user
// insert, delete or edit.
#pragma once

#include "data/qeldbintf.h"
#include "platform/db/fields.h"
#include "platform/ui/dbctrls.h"

namespace qel {

class TQELDBNavigator : public TDBNavigator, public IDataActions {
  QEL_CLASS(TQELDBNavigator, TDBNavigator)
  QEL_INTERFACES

public:
  explicit TQELDBNavigator(TComponent* owner) : TDBNavigator(owner) {}

  bool CanDelete() override;
  bool CanEdit() override;
  bool CanInsert() override;

protected:
  bool ButtonEnabled(TNavigateBtn index) override;
};

}  // namespace qel
