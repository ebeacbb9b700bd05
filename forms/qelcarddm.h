// The data modules of a document card: the document's states (its route),
// the resolutions of the current state, the resolutions that may come next
// with their receivers, and the attached documents, all bound to the
// window's current object ("ObjDM.ObjDS" of the current root).
#pragma once

#include "forms/qeladm.h"

namespace qel {

class TAction;
class TDataSet;
class TDataSource;
class TQELDataSource;

class TCardDM : public TActionDM {
  QEL_CLASS(TCardDM, TActionDM)

public:
  // Looks up the window's object source before the module is made.
  explicit TCardDM(TComponent* owner);
  ~TCardDM() override;
  // After the form text: the four lists.
  void AfterConstruction() override;

  TAction* StateDA = nullptr;
  TAction* StateEA = nullptr;
  TAction* StateIA = nullptr;
  TAction* EventDA = nullptr;
  TAction* EventEA = nullptr;
  TAction* EventIA = nullptr;
  TAction* NextEventDA = nullptr;
  TAction* NextEventEA = nullptr;
  TAction* NextEventIA = nullptr;
  TQELDataSource* StateDS = nullptr;
  TQELDataSource* EventDS = nullptr;
  TQELDataSource* NextEventsDS = nullptr;
  TQELDataSource* ChildDS = nullptr;

  TDataSet* StatesTable() const;
  TDataSet* EventsTable() const;
  TDataSet* NextEventsTable() const;
  TDataSet* ChildTable() const;

  // The actions serve the data sources' enabling of editing: executing
  // them does nothing.
  void ActionExecuteNothing(TObject* sender);
  // A state row may be edited only while it is being inserted.
  void StateEAUpdate(TObject* sender);
  // The next-resolution actions follow the row's DA, EA and IA.
  void NextEventsTableADOAfterScroll(TDataSet* dataSet);

  // The window's object source found at construction; nil without one.
  TDataSource* ObjectSource() const noexcept { return objectSource_; }
  void Notification(TComponent* component, TOperation operation) override;

private:
  TDataSource* objectSource_ = nullptr;
};

// The object source of the current root ("ObjDM.ObjDS"); nil without one.
TDataSource* CardObjectSource();

}  // namespace qel
