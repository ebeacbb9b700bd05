// Steps over data sets: the field-change hook that runs a step whenever a
// field of a data set changes, the data-set actions, the forward and
// backward scans, the defaults of a list's fields and the check of a linked
// record.
//
// Every step here hears when its data set (and its other references) are
// freed, so a step never touches a freed object.
#pragma once

#include <string>

#include "platform/classes/rtti.h"
#include "platform/db/dataset.h"
#include "script/qelsteps.h"

namespace qel {

class TQELDataSource;

// Points `ref` at `value` and keeps `holder` told when it is freed.
template <class T>
void SetWatchedRef(TComponent* holder, T*& ref, T* value) {
  if (ref == value) return;
  if (ref) ref->RemoveFreeNotification(holder);
  ref = value;
  if (value) value->FreeNotification(holder);
}

// Runs the step of Event (else its owner when that is a step) whenever a
// field of the data set changes, over a stack holding the changed field; the
// handler the data set had before runs first and gets its place back when
// the hook leaves the data set.
class tyOnFieldChange : public TY {
  QEL_CLASS(tyOnFieldChange, TY)

public:
  using TY::TY;
  ~tyOnFieldChange() override;

  TDataSet* DataSet() const noexcept { return dataSet_; }
  void SetDataSet(TDataSet* dataSet);
  TY* Event() const noexcept { return event_; }
  void SetEvent(TY* step) { SetWatchedRef<TY>(this, event_, step); }

  // The data set's OnFieldChange while the hook holds it.
  void FieldChanged(TField* field);

  void Notification(TComponent* component, TOperation operation) override;
  // Written inside a data set in form text, the hook binds to it.
  void SetParentComponent(TComponent* parent) override;

private:
  TDataSet* dataSet_ = nullptr;
  TY* event_ = nullptr;
  TMethod savedHandler_{};
};

QEL_ENUM(TDSActionType, nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost,
         nbCancel, nbRefresh, nbCheckBrowseMode, nbDisableControls, nbEnableControls, nbOpen,
         nbClose, nbApplyChanges, nbExecSQL, nbStartTransaction, nbCommit, nbRollback, nbAppend,
         nbInsertCopy, nbAppendCopy, nbInsertCont, nbAppendCont, nbStartVerCtrl, nbStopVerCtrl)

// One action on the data set (or, without one, on the program's
// transaction). An action that the data source's Delete, Edit or Insert
// action withholds shows a warning and answers 1, so that what depends on
// it does not run.
class tyDS : public TY {
  QEL_CLASS(tyDS, TY)

public:
  using TY::TY;

  TDSActionType Action() const noexcept { return action_; }
  void SetAction(TDSActionType action) noexcept { action_ = action; }
  TDataSet* DataSet() const noexcept { return dataSet_; }
  // Also finds the data set's data source: the first framework data source
  // owned by the data set's owner that feeds this data set.
  void SetDataSet(TDataSet* dataSet);
  TQELDataSource* DataSource() const noexcept { return dataSource_; }

  Integer Accept(TYA* stack) override;
  void Notification(TComponent* component, TOperation operation) override;

private:
  Integer RunOnDataSet();
  Integer RunWithoutDataSet();
  // 0 after the copy; a refusal as the other actions refuse.
  Integer CopyRecord(bool append, bool continued);

  TDSActionType action_ = nbFirst;
  TDataSet* dataSet_ = nullptr;
  TQELDataSource* dataSource_ = nullptr;
};

// Runs the child steps once per record, first to last; the result is that
// of the last record run.
class tyDSForward : public TY {
  QEL_CLASS(tyDSForward, TY)

public:
  using TY::TY;

  TDataSet* DataSet() const noexcept { return dataSet_; }
  void SetDataSet(TDataSet* dataSet) { SetWatchedRef<TDataSet>(this, dataSet_, dataSet); }
  bool ControlsDisabled = false;

  Integer ScanIt(TYA* stack, Integer result) override;
  void Notification(TComponent* component, TOperation operation) override;

private:
  TDataSet* dataSet_ = nullptr;
};

// The same, last record to first.
class tyDSBackward : public TY {
  QEL_CLASS(tyDSBackward, TY)

public:
  using TY::TY;

  TDataSet* DataSet() const noexcept { return dataSet_; }
  void SetDataSet(TDataSet* dataSet) { SetWatchedRef<TDataSet>(this, dataSet_, dataSet); }
  bool ControlsDisabled = false;

  Integer ScanIt(TYA* stack, Integer result) override;
  void Notification(TComponent* component, TOperation operation) override;

private:
  TDataSet* dataSet_ = nullptr;
};

// Fills the list's defaults of the named fields into the current record.
class tyDSDefVal : public TY {
  QEL_CLASS(tyDSDefVal, TY)

public:
  using TY::TY;

  TDataSet* DataSet() const noexcept { return dataSet_; }
  void SetDataSet(TDataSet* dataSet) { SetWatchedRef<TDataSet>(this, dataSet_, dataSet); }
  std::string FieldNames;

  Integer Accept(TYA* stack) override;
  void Notification(TComponent* component, TOperation operation) override;

private:
  TDataSet* dataSet_ = nullptr;
};

// Leaves the data set's edit state; LinkIDTail is kept for stored form text
// and takes part in nothing.
class tyLinkIDTail : public TY {
  QEL_CLASS(tyLinkIDTail, TY)

public:
  using TY::TY;

  TDataSet* DataSet() const noexcept { return dataSet_; }
  void SetDataSet(TDataSet* dataSet) { SetWatchedRef<TDataSet>(this, dataSet_, dataSet); }
  std::string LinkIDTail;

  Integer Accept(TYA* stack) override;
  void Notification(TComponent* component, TOperation operation) override;

private:
  TDataSet* dataSet_ = nullptr;
};

// Registers the unit's steps for form text and with the script host, in
// the order stored configurations expect; the unit's start-up calls it.
void RegisterDataSetSteps();

}  // namespace qel
