/*
 * Extends the linked card's module with two data sets, one for the state deadlines and one for the
 * calculation procedure. The form text ties the deadline source to the event actions, and
 * AfterConstruction then attaches its data set, so the source must already have been read from the
 * form text. The second data set has no data source and is reached through a plain pointer.
 */
#include "forms/qelmcarddm.h"

#include "core/qelcls.h"
#include "core/qelunits.h"
#include "data/qeldatasource.h"
#include "data/qeldsutil.h"
#include "platform/db/dataset.h"
#include "platform/ui/resources.h"

namespace qel {

namespace {

const TFormText mCardDMFormText("TMCardDM", R"(object MCardDM: TMCardDM
  object StateDatesDS: TQELDataSource
    DeleteAction = EventDA
    EditAction = EventEA
    InsertAction = EventIA
  end
end)");

void InitializeQelmcarddm() {
  RegisterClasses({TMCardDM::StaticClass()});
  RegisterScriptClasses({TMCardDM::StaticClass()});
}
[[maybe_unused]] const bool qelmcarddmRegistered =
    RegisterUnit({UnitRank::frameUnits, "qelmcarddm", &InitializeQelmcarddm, nullptr});

}  // namespace

void TMCardDM::AfterConstruction() {
  inherited::AfterConstruction();
  CreateDataSourceDataSet(StateDatesDS, "StateDatesTable", "фп_сост_окончания", ":BASEID, :FILTER, :ORDER", "ID",
                          ObjectSource());
  spCalcRegl_ = CreateListDataSet(this, "SPCalcReglTable", "фп_расч_регламент", ":BASEID", "", ObjectSource());
}

TDataSet* TMCardDM::StateDatesTable() const { return StateDatesDS ? StateDatesDS->DataSet() : nullptr; }

void TMCardDM::Notification(TComponent* component, TOperation operation) {
  TLCardDM::Notification(component, operation);
  // This pointer is the module's only hold on the list, so a list freed early must clear it;
  // SPCalcReglTable then gives null.
  if (operation == opRemove && component == spCalcRegl_) spCalcRegl_ = nullptr;
}

QEL_RTTI(TMCardDM) {
  c.Field("StateDatesDS", &TMCardDM::StateDatesDS);
  c.Property("StateDatesTable", &TMCardDM::StateDatesTable);
  c.Property("SPCalcReglTable", &TMCardDM::SPCalcReglTable);
}

}  // namespace qel
