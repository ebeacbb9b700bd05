/*
 * Supplies report wizards with two data sets made in code and an otherwise plain page class. The
 * constructor finds the window's object source and keeps it as a borrowed master;
 * AfterConstruction then builds both data sets, the first of them under that master. Writing the
 * tag feeds one of the first data set's parameters. Notification and the destructor keep the link
 * to the master valid from both sides.
 */
#include "forms/qelwizrepdm.h"

#include "application/qellib99.h"
#include "core/qelcls.h"
#include "core/qelsys.h"
#include "core/qelunits.h"
#include "data/qeldatasource.h"
#include "data/qeldsutil.h"
#include "platform/db/dataset.h"
#include "platform/ui/resources.h"

namespace qel {

namespace {

// The two sources come without a data set; AfterConstruction gives each its own.
const TFormText wizReportDMFormText("TWizReportDM", R"(object WizReportDM: TWizReportDM
  OldCreateOrder = False
  object ObjDS: TQELDataSource
  end
  object RepDS: TQELDataSource
  end
end)");

const TFormText wizReportFormText("TWizReportForm", R"(inherited WizReportForm: TWizReportForm
end)");

void InitializeQelwizrepdm() {
  RegisterClasses({TWizReportDM::StaticClass(), TWizReportForm::StaticClass()});
  RegisterScriptClasses({TWizReportDM::StaticClass(), TWizReportForm::StaticClass()});
}
[[maybe_unused]] const bool qelwizrepdmRegistered =
    RegisterUnit({UnitRank::qelwizrepdm, "qelwizrepdm", &InitializeQelwizrepdm, nullptr});

// Each link of the chain may be absent: no application, no root window, no such path, or a
// component of another class. The result is then null and the module works without a master.
TDataSource* WizReportObjectSource() {
  TQELApp* app = QELAppOrNil();
  TQELRoot* root = app ? app->LastRoot() : nullptr;
  return root ? ClassOrNil<TDataSource>(FindComponentPath(root, "ObjDM.ObjDS")) : nullptr;
}

}  // namespace

TWizReportDM::TWizReportDM(TComponent* owner) : TActionDM(owner), master_(WizReportObjectSource()) {
  if (master_) master_->FreeNotification(this);
}

TWizReportDM::~TWizReportDM() {
  // Takes back the request made in the constructor, so the master does not notify a module that is
  // gone.
  if (master_) master_->RemoveFreeNotification(this);
}

void TWizReportDM::AfterConstruction() {
  // The base call comes first because ObjDS and RepDS must exist before data sets are made for
  // them.
  inherited::AfterConstruction();
  if (TDataSet* objects =
          CreateDataSourceDataSet(ObjDS, "ObjTable", "отчет_к", "NULL, :BASEID, :SPBASEID", "ID", master_))
    objects->SetTag(-1);
  // This data set gets no master, unlike the one above, so the window's current object does not
  // drive it.
  CreateDataSourceDataSet(RepDS, "RepTable", "фп_отчеты", "NULL, :BASEID, NULL, NULL, NULL", "ID", nullptr);
}

TDataSet* TWizReportDM::ObjTable() const { return ObjDS ? ObjDS->DataSet() : nullptr; }
TDataSet* TWizReportDM::RepTable() const { return RepDS ? RepDS->DataSet() : nullptr; }

// One number serves twice: after writing 7, Tag reads 7 and SPBASEID holds the integer 7. Nothing
// is reopened by this method itself.
void TWizReportDM::SetReportTag(Integer value) {
  SetTag(value);
  SetParamValueByName(ObjTable(), "SPBASEID", Variant(static_cast<std::int32_t>(value)), ftInteger);
}

void TWizReportDM::Notification(TComponent* component, TOperation operation) {
  TActionDM::Notification(component, operation);
  if (operation == opRemove && component == master_) master_ = nullptr;
}

QEL_RTTI(TWizReportDM) {
  c.Field("ObjDS", &TWizReportDM::ObjDS);
  c.Field("RepDS", &TWizReportDM::RepDS);
  c.Property("ObjTable", &TWizReportDM::ObjTable);
  c.Property("RepTable", &TWizReportDM::RepTable);
  c.Property("Tag", &TWizReportDM::ReportTag, &TWizReportDM::SetReportTag).Default(0);
}

QEL_RTTI(TWizReportForm) {}

}  // namespace qel
