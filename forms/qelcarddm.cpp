/*
 * Binds the lists of a document card to a chain of master sources and keeps their editing actions
 * in step with the data. The constructor finds the window's object source, the form text supplies
 * the actions and data sources, and AfterConstruction then gives each source its data set. States
 * and attachments follow the object, while both resolution lists follow the current state.
 * Scrolling the next resolutions resets their three actions. The object source belongs to the
 * window, so the module holds it under free notification and forgets it when it goes.
 */
#include "forms/qelcarddm.h"

#include "application/qellib99.h"
#include "core/qelcls.h"
#include "data/qellib.h"
#include "core/qelsys.h"
#include "core/qelunits.h"
#include "data/qeldatasource.h"
#include "data/qeldsutil.h"
#include "platform/classes/actions.h"
#include "platform/db/dataset.h"
#include "platform/ui/resources.h"

namespace qel {

namespace {

// ChildDS uses the same three Event actions as EventDS, so enabling or disabling one of them
// affects attachments and resolutions together. The Enabled values here are only the starting
// state: StateEA is later set by its OnUpdate handler and the NextEvent actions by the scroll
// handler.
const TFormText cardDMFormText("TCardDM", R"(object CardDM: TCardDM
  OldCreateOrder = False
  inherited ActionList: TActionList
    object StateDA: TAction
      Caption = 'StateDA'
      Enabled = False
      OnExecute = ActionExecuteNothing
    end
    object StateEA: TAction
      Caption = 'StateEA'
      Enabled = False
      OnExecute = ActionExecuteNothing
      OnUpdate = StateEAUpdate
    end
    object StateIA: TAction
      Caption = 'StateIA'
      OnExecute = ActionExecuteNothing
    end
    object EventDA: TAction
      Caption = 'EventDA'
      Enabled = False
      OnExecute = ActionExecuteNothing
    end
    object EventEA: TAction
      Caption = 'EventEA'
      OnExecute = ActionExecuteNothing
    end
    object EventIA: TAction
      Caption = 'EventIA'
      Enabled = False
      OnExecute = ActionExecuteNothing
    end
    object NextEventDA: TAction
      Caption = 'NextEventDA'
      OnExecute = ActionExecuteNothing
    end
    object NextEventEA: TAction
      Caption = 'NextEventEA'
      OnExecute = ActionExecuteNothing
    end
    object NextEventIA: TAction
      Caption = 'NextEventIA'
      Enabled = False
      OnExecute = ActionExecuteNothing
    end
  end
  object StateDS: TQELDataSource
    DeleteAction = StateDA
    EditAction = StateEA
    InsertAction = StateIA
  end
  object EventDS: TQELDataSource
    DeleteAction = EventDA
    EditAction = EventEA
    InsertAction = EventIA
  end
  object NextEventsDS: TQELDataSource
    DeleteAction = NextEventDA
    EditAction = NextEventEA
    InsertAction = NextEventIA
  end
  object ChildDS: TQELDataSource
    DeleteAction = EventDA
    EditAction = EventEA
    InsertAction = EventIA
  end
end)");

void InitializeQelcarddm() {
  RegisterClasses({TCardDM::StaticClass()});
  RegisterScriptClasses({TCardDM::StaticClass()});
}
[[maybe_unused]] const bool qelcarddmRegistered =
    RegisterUnit({UnitRank::frameUnits, "qelcarddm", &InitializeQelcarddm, nullptr});

constexpr const char* kCardProcParams = ":ID, :FOLDERBASEID, :FILTER, :ORDER";
// ID alone cannot tell rows apart when several carry ID 0, as the open next resolutions counted in
// forms/qelcardletters.cpp do; sender and type complete the key.
constexpr const char* kCardEventKeys = "ID;SENDER;TYPEID";

}  // namespace

// Each link of the chain may be missing: without an application, a current root or the component
// at that path the result is nil, and the constructor accepts that.
TDataSource* CardObjectSource() {
  TQELApp* app = QELAppOrNil();
  TQELRoot* root = app ? app->LastRoot() : nullptr;
  return root ? ClassOrNil<TDataSource>(FindComponentPath(root, "ObjDM.ObjDS")) : nullptr;
}

// The source is not owned here. FreeNotification makes it report its destruction to Notification,
// which clears the pointer before it can dangle.
TCardDM::TCardDM(TComponent* owner) : TActionDM(owner), objectSource_(CardObjectSource()) {
  if (objectSource_) objectSource_->FreeNotification(this);
}

// Withdraws the request so that a source outliving the module does not notify a destroyed object.
// If the source went first, Notification has already set the pointer to nil and nothing is done.
TCardDM::~TCardDM() {
  if (objectSource_) objectSource_->RemoveFreeNotification(this);
}

// The inherited call must come first, since the data sources used below have to exist before data
// sets are attached to them.
void TCardDM::AfterConstruction() {
  inherited::AfterConstruction();
  CreateDataSourceDataSet(StateDS, "StatesTable", "карточка_состояния", kCardProcParams, "ID", objectSource_);
  // StateDS as master makes this list follow the current state row, as it does for the next
  // resolutions below.
  CreateDataSourceDataSet(EventDS, "EventsTable", "карточка_резолюции", kCardProcParams, kCardEventKeys,
                          StateDS);
  // The handler is attached only if a data set was really created; without one the NextEvent
  // actions keep their values from the form text.
  if (TDataSet* next = CreateDataSourceDataSet(NextEventsDS, "NextEventsTable", "карточка_резолюции_с",
                                               kCardProcParams, kCardEventKeys, StateDS))
    next->AfterScroll = EventOf<&TCardDM::NextEventsTableADOAfterScroll>(this);
  // Attachments hang on the object itself, so moving between states does not change their master
  // row. The procedure takes BASEID in place of the ID and FOLDERBASEID of the other three.
  CreateDataSourceDataSet(ChildDS, "ChildTable", "карточка_приложения", ":BASEID, :FILTER, :ORDER", "ID",
                          objectSource_);
}

// The four getters ask the data source on each call and store nothing, so a data set exchanged
// later is picked up. Callers must expect nil.
TDataSet* TCardDM::StatesTable() const { return StateDS ? StateDS->DataSet() : nullptr; }
TDataSet* TCardDM::EventsTable() const { return EventDS ? EventDS->DataSet() : nullptr; }
TDataSet* TCardDM::NextEventsTable() const { return NextEventsDS ? NextEventsDS->DataSet() : nullptr; }
TDataSet* TCardDM::ChildTable() const { return ChildDS ? ChildDS->DataSet() : nullptr; }

void TCardDM::ActionExecuteNothing(TObject*) {}

// Only dsInsert enables the action; browsing, editing an existing row or having no states table
// disables it.
void TCardDM::StateEAUpdate(TObject*) {
  TDataSet* states = StatesTable();
  if (StateEA) StateEA->SetEnabled(states && states->State() == dsInsert);
}

// Works on the module's own table, not on the argument. A row with DA true and EA and IA false
// leaves only deletion enabled.
void TCardDM::NextEventsTableADOAfterScroll(TDataSet*) {
  TDataSet* next = NextEventsTable();
  if (!next) return;
  // FieldByName: a row without the columns is an error, as the list says
  // what the actions may do.
  const bool mayDelete = FieldAsBooleanDef(next->FieldByName("DA"), false);
  // All three flags are read before any action changes, so a missing column raises its error
  // without leaving the actions half updated. The default of false keeps an action disabled when
  // its flag has no value.
  const bool mayEdit = FieldAsBooleanDef(next->FieldByName("EA"), false);
  const bool mayInsert = FieldAsBooleanDef(next->FieldByName("IA"), false);
  if (NextEventDA) NextEventDA->SetEnabled(mayDelete);
  if (NextEventEA) NextEventEA->SetEnabled(mayEdit);
  if (NextEventIA) NextEventIA->SetEnabled(mayInsert);
}

// Components other than the object source may report here too, hence the pointer comparison.
// Clearing the field also tells the destructor that there is nothing left to unregister.
void TCardDM::Notification(TComponent* component, TOperation operation) {
  TActionDM::Notification(component, operation);
  if (operation == opRemove && component == objectSource_) objectSource_ = nullptr;
}

// The properties have getters only: the tables can be read by name, but are replaced through their
// data sources.
QEL_RTTI(TCardDM) {
  c.Field("StateDA", &TCardDM::StateDA);
  c.Field("StateEA", &TCardDM::StateEA);
  c.Field("StateIA", &TCardDM::StateIA);
  c.Field("EventDA", &TCardDM::EventDA);
  c.Field("EventEA", &TCardDM::EventEA);
  c.Field("EventIA", &TCardDM::EventIA);
  c.Field("NextEventDA", &TCardDM::NextEventDA);
  c.Field("NextEventEA", &TCardDM::NextEventEA);
  c.Field("NextEventIA", &TCardDM::NextEventIA);
  c.Field("StateDS", &TCardDM::StateDS);
  c.Field("EventDS", &TCardDM::EventDS);
  c.Field("NextEventsDS", &TCardDM::NextEventsDS);
  c.Field("ChildDS", &TCardDM::ChildDS);
  c.Property("StatesTable", &TCardDM::StatesTable);
  c.Property("EventsTable", &TCardDM::EventsTable);
  c.Property("NextEventsTable", &TCardDM::NextEventsTable);
  c.Property("ChildTable", &TCardDM::ChildTable);
  c.Method<&TCardDM::ActionExecuteNothing>("ActionExecuteNothing");
  c.Method<&TCardDM::StateEAUpdate>("StateEAUpdate");
  c.Method<&TCardDM::NextEventsTableADOAfterScroll>("NextEventsTableADOAfterScroll");
}

}  // namespace qel
