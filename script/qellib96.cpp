/*
 * Carries out script steps on data sets: hooking field changes, running single actions, looping
 * child steps over records, filling list defaults and ending an edit. An Accept here answers 0 to
 * let the script go on, or 1 after a refusal that has shown its warning; a scan gives back its
 * children's result. The steps hold plain pointers that Notification clears when the object is
 * freed, so scans, copies and default filling test the pointer again after calling out. At
 * start-up the unit registers its step classes for form text and scripts.
 */
#include "script/qellib96.h"

#include "core/qelcls.h"
#include "core/qellib.h"
#include "core/qelmessages.h"
#include "core/qelsys.h"
#include "core/qelunits.h"
#include "data/qeldatasource.h"
#include "data/qeldbintf.h"
#include "platform/classes/actions.h"
#include "platform/db/fields.h"

namespace qel {

namespace {

// A refusal: the warning, and 1 so that the steps depending on it stop.
Integer RefuseDataSetAction(const char* warning) {
  ShowWarning(warning);
  return 1;
}

// Whether the data source lets the action run: enabled and visible after
// its update (no data source or no action lets it).
bool DataSourceAllows(TQELDataSource* source, TAction* (TQELDataSource::*action)() const) {
  return !source || ActionEnabled((source->*action)());
}

// The scan of a data-set step: the children once per record, the result of
// the last record run. The data set is read again on every turn, since a
// child may free it.
Integer ScanDataSetRecords(TY* step, TDataSet* const& dataSet, bool controlsDisabled, TYA* stack,
                           Integer value, bool forward) {
  // Without a data set, or with no record to visit, this start value comes back unchanged. With
  // three records the children run three times, each time given the same `value` rather than the
  // previous result, and the third answer is returned.
  Integer result = value;
  if (!dataSet) return result;
  TIntfRef<IInterface> controlsGuard = AutoDisableControls(dataSet, controlsDisabled);
  if (forward)
    dataSet->First();
  else
    dataSet->Last();
  // `dataSet` is a reference to the step's own pointer, which Notification sets to null, so this
  // test sees a data set freed by a child; a copied pointer would go stale.
  while (dataSet && !(forward ? dataSet->Eof() : dataSet->Bof())) {
    // The qualified call runs the base class's scan of the children; a virtual call would come
    // back to the overriding ScanIt and recurse without end.
    result = step->TY::ScanIt(stack, value);
    if (!dataSet) break;
    if (forward)
      dataSet->Next();
    else
      dataSet->Prior();
  }
  return result;
}

bool DataSetEditing(const TDataSet* dataSet) {
  switch (dataSet->State()) {
    case dsEdit: case dsInsert: case dsSetKey: case dsCalcFields: return true;
    default: return false;
  }
}

// The data layer's EditDataSet and PostDataSet; their header cannot be
// included here, since the step engine's cells keep helpers of the same
// names for themselves.
void EditIfBrowsing(TDataSet* dataSet) {
  if (!DataSetEditing(dataSet)) dataSet->Edit();
}
void PostIfEditing(TDataSet* dataSet) {
  if (DataSetEditing(dataSet)) dataSet->Post();
}

}  // namespace

// ---- tyOnFieldChange ------------------------------------------------------------------------

// A hook freed while it holds a data set gives the data set its handler back:
// the data set must not call into a freed step.
tyOnFieldChange::~tyOnFieldChange() { SetDataSet(nullptr); }

// Moves the hook in a fixed order: the old data set gets its handler back and stops notifying, the
// fields are cleared, then the new one is hooked. Null only unhooks, which the destructor relies
// on.
void tyOnFieldChange::SetDataSet(TDataSet* dataSet) {
  if (dataSet == dataSet_) return;
  if (dataSet_) {
    SetMethodPropByName(dataSet_, "OnFieldChange", savedHandler_);
    dataSet_->RemoveFreeNotification(this);
  }
  dataSet_ = nullptr;
  savedHandler_ = TMethod{};
  if (!dataSet) return;
  // Read before the hook installs its own method. The other way round savedHandler_ would hold
  // FieldChanged itself, and the first change would call it endlessly.
  savedHandler_ = GetMethodPropByName(dataSet, "OnFieldChange");
  SetMethodPropByName(dataSet, "OnFieldChange", MethodOf<&tyOnFieldChange::FieldChanged>(this));
  dataSet_ = dataSet;
  dataSet->FreeNotification(this);
}

void tyOnFieldChange::FieldChanged(TField* field) {
  if (savedHandler_.Code) {
    const TFieldNotifyEvent former(savedHandler_);
    former(field);
  }
  // Read after the former handler has run, so a step freed by that handler is already null here
  // and the owner is tried instead. With neither, the change passes without a run.
  TY* step = event_;
  if (!step && Owner() && Owner()->InheritsFrom(TY::StaticClass())) step = static_cast<TY*>(Owner());
  if (!step) return;
  // Each change gets a fresh stack with the field as its bottom cell, where tyFieldNames and
  // tyCheckField look for it. RunAndFree takes the stack over, so it must not be used after that
  // call.
  auto* stack = Create<TYA>();
  stack->Push(Create<tyrObject>(field));
  step->RunAndFree(stack);
}

void tyOnFieldChange::Notification(TComponent* component, TOperation operation) {
  TY::Notification(component, operation);
  if (operation != opRemove) return;
  // The data set is going: there is no one to give the handler back to.
  if (component == dataSet_) {
    dataSet_ = nullptr;
    savedHandler_ = TMethod{};
  }
  if (component == event_) event_ = nullptr;
}

void tyOnFieldChange::SetParentComponent(TComponent* parent) {
  TY::SetParentComponent(parent);
  if (parent && parent->InheritsFrom(TDataSet::StaticClass())) SetDataSet(static_cast<TDataSet*>(parent));
}

// ---- tyDS -----------------------------------------------------------------------------------

void tyDS::SetDataSet(TDataSet* dataSet) {
  // The search below runs even when the data set is unchanged, so setting it again picks up a
  // source connected since. When none is found the old source is dropped, and insert, edit and
  // delete are then not withheld.
  SetWatchedRef<TDataSet>(this, dataSet_, dataSet);
  TQELDataSource* found = nullptr;
  if (dataSet && dataSet->Owner()) {
    TComponent* owner = dataSet->Owner();
    for (int i = 0; i < owner->ComponentCount() && !found; ++i) {
      auto* source = ClassOrNil<TQELDataSource>(owner->Components(i));
      if (source && source->DataSet() == dataSet) found = source;
    }
  }
  SetWatchedRef<TQELDataSource>(this, dataSource_, found);
}

// The choice matters for nbCommit and nbRollback, which reach the transaction only when no data
// set is set.
Integer tyDS::Accept(TYA*) { return dataSet_ ? RunOnDataSet() : RunWithoutDataSet(); }

Integer tyDS::RunWithoutDataSet() {
  IrTrnCtrl* control = RootEnv ? RootEnv->TrnCtrl.Get() : nullptr;
  if (!control) return 0;
  if (action_ == nbCommit) control->Commit();
  if (action_ == nbRollback) control->Rollback();
  return 0;
}

// Insert, append, delete and edit ask DataSourceAllows before touching the data set and return 1
// at once when refused; the copies do the same inside CopyRecord. The other actions end at the
// common 0.
Integer tyDS::RunOnDataSet() {
  TDataSet* ds = dataSet_;
  switch (action_) {
    case nbFirst: ds->First(); break;
    case nbPrior: ds->Prior(); break;
    case nbNext: ds->Next(); break;
    case nbLast: ds->Last(); break;
    case nbInsert:
      if (!DataSourceAllows(dataSource_, &TQELDataSource::InsertAction))
        return RefuseDataSetAction("Вставка запрещена!");
      ds->Insert();
      break;
    case nbAppend:
      if (!DataSourceAllows(dataSource_, &TQELDataSource::InsertAction))
        return RefuseDataSetAction("Добавление запрещено!");
      ds->Append();
      break;
    case nbDelete:
      if (!DataSourceAllows(dataSource_, &TQELDataSource::DeleteAction))
        return RefuseDataSetAction("Удаление запрещено!");
      ds->Delete();
      break;
    case nbEdit:
      if (!DataSourceAllows(dataSource_, &TQELDataSource::EditAction))
        return RefuseDataSetAction("Редактирование запрещено!");
      EditIfBrowsing(ds);
      break;
    case nbPost: PostIfEditing(ds); break;
    case nbCancel: ds->Cancel(); break;
    case nbRefresh: ds->Refresh(); break;
    case nbCheckBrowseMode: ds->CheckBrowseMode(); break;
    case nbDisableControls: ds->DisableControls(); break;
    case nbEnableControls: ds->EnableControls(); break;
    case nbOpen: ds->Open(); break;
    case nbClose: ds->Close(); break;
    case nbApplyChanges: case nbCommit: case nbRollback: break;
    case nbExecSQL: case nbStartTransaction:
      if (auto control = IntfOf<ITransactionControl>(ds)) control->StartTransaction();
      break;
    case nbInsertCopy: return CopyRecord(false, false);
    case nbAppendCopy: return CopyRecord(true, false);
    case nbInsertCont: return CopyRecord(false, true);
    case nbAppendCont: return CopyRecord(true, true);
    case nbStartVerCtrl:
      if (RootEnv && RootEnv->VerCtrl) RootEnv->VerCtrl->SwitchOn();
      break;
    case nbStopVerCtrl:
      if (RootEnv && RootEnv->VerCtrl) RootEnv->VerCtrl->SwitchOff();
      break;
  }
  return 0;
}

// A copy of the current record as a new one; a continued copy also points
// BASEID at the record it came from and clears TYPEID.
Integer tyDS::CopyRecord(bool append, bool continued) {
  // Permission is checked first, so a refusal shows its warning even when there is no list control
  // to copy with.
  if (!DataSourceAllows(dataSource_, &TQELDataSource::InsertAction)) {
    if (continued)
      return RefuseDataSetAction(append ? "Добавление полной копии запрещено!"
                                        : "Вставка полной копии запрещена!");
    return RefuseDataSetAction(append ? "Добавление копии запрещено!" : "Вставка копии запрещена!");
  }
  IrListControl* control = GetListControl(dataSet_);
  if (!control) return 0;
  TField* id = nullptr;
  Variant copiedId;
  // What a continued copy needs is checked before copying, so a missing field or an ID of 0 ends
  // with 0 and no new record. The ID is kept now because the copy becomes the current record: a
  // source with ID 42 gives a new record with BASEID 42 and TYPEID 0.
  if (continued) {
    id = dataSet_->FindField("ID");
    if (!id || !dataSet_->FindField("BASEID") || !dataSet_->FindField("TYPEID")) return 0;
    if (id->AsInteger() == 0) return 0;
    copiedId = id->Value();
  }
  if (append)
    control->CopyRecordToAppended();
  else
    control->CopyRecordToInserted();
  // The control copies nothing while a copy is under way, without a list,
  // or for a record it keeps; the record in hand is then left as it is.
  if (continued && dataSet_ && dataSet_->State() == dsInsert) {
    dataSet_->FieldByName("BASEID")->SetValue(copiedId);
    dataSet_->FieldByName("TYPEID")->SetAsInteger(0);
  }
  return 0;
}

void tyDS::Notification(TComponent* component, TOperation operation) {
  TY::Notification(component, operation);
  if (operation != opRemove) return;
  // The source was found through this data set, so it is dropped with it; SetWatchedRef also ends
  // its notifications.
  if (component == dataSet_) {
    dataSet_ = nullptr;
    SetWatchedRef<TQELDataSource>(this, dataSource_, nullptr);
  }
  if (component == dataSource_) dataSource_ = nullptr;
}

// ---- Scans ------------------------------------------------------------------------------------

Integer tyDSForward::ScanIt(TYA* stack, Integer result) {
  return ScanDataSetRecords(this, dataSet_, ControlsDisabled, stack, result, true);
}

// May run in the middle of a scan, when a child frees the data set; clearing dataSet_ is what ends
// the loop.
void tyDSForward::Notification(TComponent* component, TOperation operation) {
  TY::Notification(component, operation);
  if (operation == opRemove && component == dataSet_) dataSet_ = nullptr;
}

Integer tyDSBackward::ScanIt(TYA* stack, Integer result) {
  return ScanDataSetRecords(this, dataSet_, ControlsDisabled, stack, result, false);
}

void tyDSBackward::Notification(TComponent* component, TOperation operation) {
  TY::Notification(component, operation);
  if (operation == opRemove && component == dataSet_) dataSet_ = nullptr;
}

// ---- Defaults and linked records ------------------------------------------------------------

Integer tyDSDefVal::Accept(TYA*) {
  IrListControl* control = GetListControl(dataSet_);
  // Without a list control or a record there is nothing to fill, and the data set is not put into
  // edit state.
  if (!control || dataSet_->IsEmpty()) return 0;
  EditIfBrowsing(dataSet_);
  control->ApplyDefaults(FieldNames);
  // Tested again, since writing fields can run change handlers, and these may free the data set.
  if (dataSet_) dataSet_->CheckBrowseMode();
  return 0;
}

void tyDSDefVal::Notification(TComponent* component, TOperation operation) {
  TY::Notification(component, operation);
  if (operation == opRemove && component == dataSet_) dataSet_ = nullptr;
}

Integer tyLinkIDTail::Accept(TYA*) {
  if (dataSet_) dataSet_->CheckBrowseMode();
  return 0;
}

void tyLinkIDTail::Notification(TComponent* component, TOperation operation) {
  TY::Notification(component, operation);
  if (operation == opRemove && component == dataSet_) dataSet_ = nullptr;
}

QEL_RTTI(tyOnFieldChange) {
  c.Property("DataSet", &tyOnFieldChange::DataSet, &tyOnFieldChange::SetDataSet);
  c.Property("Event", &tyOnFieldChange::Event, &tyOnFieldChange::SetEvent);
}
QEL_RTTI(tyDS) {
  // The default repeats action_'s initial value; the two have to change together, as a property at
  // its default is normally left out of form text.
  c.Property("Action", &tyDS::Action, &tyDS::SetAction).Default(nbFirst);
  c.Property("DataSet", &tyDS::DataSet, &tyDS::SetDataSet);
}
QEL_RTTI(tyDSForward) {
  c.Property("ControlsDisabled", &tyDSForward::ControlsDisabled, &tyDSForward::ControlsDisabled)
      .Default(false);
  c.Property("DataSet", &tyDSForward::DataSet, &tyDSForward::SetDataSet);
}
QEL_RTTI(tyDSBackward) {
  c.Property("ControlsDisabled", &tyDSBackward::ControlsDisabled, &tyDSBackward::ControlsDisabled)
      .Default(false);
  c.Property("DataSet", &tyDSBackward::DataSet, &tyDSBackward::SetDataSet);
}
QEL_RTTI(tyDSDefVal) {
  c.Property("DataSet", &tyDSDefVal::DataSet, &tyDSDefVal::SetDataSet);
  c.Property("FieldNames", &tyDSDefVal::FieldNames, &tyDSDefVal::FieldNames);
}
QEL_RTTI(tyLinkIDTail) {
  c.Property("DataSet", &tyLinkIDTail::DataSet, &tyLinkIDTail::SetDataSet);
  c.Property("LinkIDTail", &tyLinkIDTail::LinkIDTail, &tyLinkIDTail::LinkIDTail);
}

void RegisterDataSetSteps() {
  // One list serves both registrations, so form text and the script host get the same classes in
  // the same order.
  const std::initializer_list<TClass> steps = {
      tyOnFieldChange::StaticClass(), tyDS::StaticClass(),         tyDSForward::StaticClass(),
      tyDSBackward::StaticClass(),    tyDSDefVal::StaticClass(), tyLinkIDTail::StaticClass()};
  RegisterClasses(steps);
  RegisterScriptClasses(steps);
}

namespace {

void InitializeQellib96() { RegisterDataSetSteps(); }

// The constant exists for its initialiser, which hands the unit to RegisterUnit at program load;
// the classes are registered when InitializeQellib96 is called.
[[maybe_unused]] const bool qellib96Registered =
    RegisterUnit({UnitRank::stepClasses, "qellib96", &InitializeQellib96, nullptr});

}  // namespace

}  // namespace qel
