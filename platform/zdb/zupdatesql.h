// TZUpdateSQL: the statements that write a query's changed records back,
// one per kind of change. In them ":FIELD" is the record's new value of the
// field, ":OLD_FIELD" its value before the change (both without regard to
// case); any other name is taken from the update object's own Params, then
// from the query's parameters.
#pragma once

#include <memory>
#include <string>

#include "platform/classes/component.h"
#include "platform/db/db.h"

namespace qel {

class TDataSet;
class TParams;
class TStrings;

class TZUpdateSQL : public TComponent {
  QEL_CLASS(TZUpdateSQL, TComponent)

public:
  explicit TZUpdateSQL(TComponent* owner);
  ~TZUpdateSQL() override;

  TStrings* InsertSQL() const noexcept { return insertSQL_.get(); }
  void SetInsertSQL(TStrings* value);
  TStrings* ModifySQL() const noexcept { return modifySQL_.get(); }
  void SetModifySQL(TStrings* value);
  TStrings* DeleteSQL() const noexcept { return deleteSQL_.get(); }
  void SetDeleteSQL(TStrings* value);
  TParams* Params() const noexcept { return params_.get(); }
  void SetParams(TParams* value);

  // The query this object writes for (set when it becomes the query's
  // UpdateObject).
  TDataSet* DataSet() const noexcept { return dataSet_; }
  void SetDataSet(TDataSet* dataSet) noexcept { dataSet_ = dataSet; }

  // The statement of a kind of change; empty when none is given.
  std::string SQLOf(TUpdateKind kind) const;

private:
  std::unique_ptr<TStrings> insertSQL_;
  std::unique_ptr<TStrings> modifySQL_;
  std::unique_ptr<TStrings> deleteSQL_;
  std::unique_ptr<TParams> params_;
  TDataSet* dataSet_ = nullptr;
};

}  // namespace qel
