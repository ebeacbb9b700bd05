/*
 * Turns the object data module into a detail of the object shown in the current root. The master
 * data source is looked up first, then the module is built, and after construction its table is
 * linked, given its events and pointed at its list. From then on the table's events drive the
 * module: row changes lead to the base module's check, and an insert first makes sure the master
 * row is stored.
 */
#include "forms/qelcompdm.h"

#include "application/qellib99.h"
#include "core/qelcls.h"
#include "core/qelsys.h"
#include "core/qelunits.h"
#include "data/qeldatasource.h"
#include "data/qeldsutil.h"
#include "data/qelfieldutil.h"
#include "platform/db/dataset.h"
#include "platform/ui/resources.h"

namespace qel {

QEL_RTTI(TCompDM) {
  c.Property("RefreshTree", &TCompDM::RefreshTree, &TCompDM::SetRefreshTree).Default(false);
  c.Property("NoRefreshTree", &TCompDM::NoRefreshTree, &TCompDM::SetNoRefreshTree).Default(false);
  c.Method<&TCompDM::ObjTableAfterOpen>("ObjTableAfterOpen");
  c.Method<&TCompDM::ObjTableAfterScroll>("ObjTableAfterScroll");
  c.Method<&TCompDM::ObjTableAfterPost>("ObjTableAfterPost");
  c.Method<&TCompDM::ObjTableAfterDelete>("ObjTableAfterDelete");
  c.Method<&TCompDM::ObjTableBeforeInsert>("ObjTableBeforeInsert");
  c.Method<&TCompDM::ObjTableBeforeOpen>("ObjTableBeforeOpen");
  c.Method<&TCompDM::ObjTableBeforeScroll>("ObjTableBeforeScroll");
}

namespace {

const TFormText compDMFormText("TCompDM", R"(object CompDM: TCompDM
  OldCreateOrder = False
end)");

void InitializeQelcompdm() {
  RegisterClass(TCompDM::StaticClass());
  RegisterScriptClasses({TCompDM::StaticClass()});
}
[[maybe_unused]] const bool qelcompdmRegistered =
    RegisterUnit({UnitRank::qelcompdm, "qelcompdm", &InitializeQelcompdm, nullptr});

// Gives nil at whichever step fails: no application, no root, no component at that path, or one
// that is not a data source.
TDataSource* CurrentRootObjectSource() {
  TQELApp* app = QELAppOrNil();
  TQELRoot* root = app ? app->LastRoot() : nullptr;
  return root ? ClassOrNil<TDataSource>(FindComponentPath(root, "ObjDM.ObjDS")) : nullptr;
}

}  // namespace

// The argument is evaluated before the base constructor runs, so the module is not yet among its
// owner's components during the search.
TCompDM::TCompDM(TComponent* owner) : TCompDM(owner, CurrentRootObjectSource()) {}

TCompDM::TCompDM(TComponent* owner, TDataSource* master) : TObjDM(owner), master_(master) {
  // The source belongs to another module and may be freed first; Notification then clears the
  // pointer.
  if (master_) master_->FreeNotification(this);
}

// For the name CompDM the text begins "inherited CompDM: TComponent  inherited ObjTable:
// TDataSet". The word "inherited" makes the reader look up the existing table by name instead of
// creating one.
std::string TCompDM::ListFormText(const std::string& moduleName) {
  // The list's name in the character codes of form text: фп_элементы.
  return "inherited " + moduleName + ": TComponent" + "  inherited ObjTable: TDataSet" +
         "  ListID = #1092#1087'_'#1101#1083#1077#1084#1077#1085#1090#1099" + "  end end";
}

void TCompDM::AfterConstruction() {
  inherited::AfterConstruction();
  // Without a table the wiring is skipped, but the text below is still applied.
  if (TDataSet* table = ObjTable()) {
    LinkToMasterSource(table, master_, false);
    table->BeforeOpen = EventOf<&TCompDM::ObjTableBeforeOpen>(this);
    table->BeforeInsert = EventOf<&TCompDM::ObjTableBeforeInsert>(this);
    table->AfterOpen = EventOf<&TCompDM::ObjTableAfterOpen>(this);
    table->AfterPost = EventOf<&TCompDM::ObjTableAfterPost>(this);
    table->AfterDelete = EventOf<&TCompDM::ObjTableAfterDelete>(this);
    table->BeforeScroll = EventOf<&TCompDM::ObjTableBeforeScroll>(this);
    table->AfterScroll = EventOf<&TCompDM::ObjTableAfterScroll>(this);
    SetDataSetListID(table, "фп_компоненты");
    SetProcParamsText(table, ":ID, NULL, :FILTER, :ORDER");
    SetStrPropByName(table, "UniqueKeyFields", "ID");
  }
  // Applied last, so the list named in the text prevails over the one set above. It is built from
  // the module's current name.
  TextToComponent(ListFormText(Name()), this);
}

// All four events end in the same base handler. The class name in the call is required:
// unqualified, ObjTableAfterOpen would call itself without end.
void TCompDM::ObjTableAfterOpen(TDataSet* dataSet) { TObjDM::ObjTableAfterOpen(dataSet); }
void TCompDM::ObjTableAfterScroll(TDataSet* dataSet) { TObjDM::ObjTableAfterOpen(dataSet); }
void TCompDM::ObjTableAfterPost(TDataSet* dataSet) { TObjDM::ObjTableAfterOpen(dataSet); }
void TCompDM::ObjTableAfterDelete(TDataSet* dataSet) { TObjDM::ObjTableAfterOpen(dataSet); }

// A master row still in insert state is not stored yet, so a component could not refer to it. If
// the post raises an exception, the insert does not go ahead. A master being edited is left alone,
// and without a master nothing happens.
void TCompDM::ObjTableBeforeInsert(TDataSet* dataSet) {
  TDataSource* source = dataSet ? dataSet->DataSource() : nullptr;
  TDataSet* master = source ? source->DataSet() : nullptr;
  if (master && master->State() == dsInsert) master->Post();
}

void TCompDM::ObjTableBeforeOpen(TDataSet*) {}
void TCompDM::ObjTableBeforeScroll(TDataSet*) {}

void TCompDM::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation == opRemove && component == master_) master_ = nullptr;
}

}  // namespace qel
