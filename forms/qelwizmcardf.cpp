/*
 * Puts one more grid page on a document card wizard and runs a calculation when the user goes on.
 * FormShow looks up the grid's source and data set once and keeps them as borrowed pointers; the
 * tab overrides, the Next handler and Notification all work on that pair. The base form drives the
 * tabs: it asks TabPanel for a sheet's panel, and AttachVisibleTabSources and DetachSources switch
 * this page's source along with its own. Each override calls the base version, so the inherited
 * tabs keep working.
 */
#include "forms/qelwizmcardf.h"

#include "core/qelcls.h"
#include "core/qelunits.h"
#include "data/qeldatasource.h"
#include "data/qeldsutil.h"
#include "grids/qeldbgrids.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/resources.h"

namespace qel {

namespace {

// Entries marked "inherited" change controls of the parent form, while "object" entries are new
// here. The new names are the ones registered in QEL_RTTI below, which ties them to the class's
// pointers. StateDatesPanel starts hidden; TabPanel is what links it to its tab.
const TFormText wizMCardFormText("TWizMCardForm", R"(inherited WizMCardForm: TWizMCardForm
  inherited OperPanel: TPanel
    inherited CardPageControl: TPageControl
      ActivePage = StateDatesTabSheet
      object StateDatesTabSheet: TTabSheet
        Caption = 'Сроки'
        ImageIndex = 197
      end
    end
    inherited AllGridsPanel: TPanel
      object StateDatesPanel: TPanel
        Align = alClient
        BevelOuter = bvNone
        Visible = False
        object StateDatesDBGrid: TQELDBGrid
          DataSource = MCardDM.StateDatesDS
        end
      end
    end
  end
  object SPCalcReglDS: TQELDataSource
    DataSet = MCardDM.SPCalcReglTable
    DeleteAction = MCardDM.EventDA
    EditAction = MCardDM.EventEA
    InsertAction = MCardDM.EventIA
  end
end)");

void InitializeQelwizmcardf() {
  RegisterClasses({TWizMCardForm::StaticClass()});
  RegisterScriptClasses({TWizMCardForm::StaticClass()});
}
[[maybe_unused]] const bool qelwizmcardfRegistered =
    RegisterUnit({UnitRank::frameUnits, "qelwizmcardf", &InitializeQelwizmcardf, nullptr});

}  // namespace

void TWizMCardForm::AfterConstruction() {
  TWizLCardForm::AfterConstruction();
  // Without the grid there is nothing to place, and the page still works as the plain base card.
  if (!StateDatesDBGrid) return;
  PlaceCardPageGrid(StateDatesDBGrid, alClient, "Регламент состояний документа");
  StateDatesDBGrid->SetReadOnlyFields("STATENAME");
}

void TWizMCardForm::FormShow(TObject* sender) {
  // The alignment is set again at each show, in case the panel was placed differently meanwhile.
  if (StateDatesPanel) StateDatesPanel->SetAlign(alClient);
  // Source and data set are looked up before the base FormShow, so that any override it reaches
  // already finds them set.
  stateDatesSource_ = GridSource(StateDatesDBGrid);
  stateDates_ = stateDatesSource_ ? stateDatesSource_->DataSet() : nullptr;
  Watch(stateDatesSource_);
  Watch(stateDates_);
  TWizLCardForm::FormShow(sender);
  EventsAfterScroll(EventsData());
  // With the tab area collapsed no tab's data is on view, so the sources stay unattached.
  if (!TabAreaCollapsed()) AttachVisibleTabSources();
}

void TWizMCardForm::WizNextMIClick(TObject* sender) {
  TWizLCardForm::WizNextMIClick(sender);
  TField* document = stateDates_ ? stateDates_->FindField("BASEID") : nullptr;
  TDataSet* calculation = SPCalcReglDS ? SPCalcReglDS->DataSet() : nullptr;
  // A missing BASEID field or calculation data set skips the calculation quietly; the base step
  // has already been taken by then.
  if (!document || !calculation) return;
  // The field's own data type goes along with the value, so the parameter is typed like the column
  // it comes from.
  SetParamValueByName(calculation, "BASEID", document->Value(), document->DataType());
  ExecQuerySQL(calculation);
}

void TWizMCardForm::AttachVisibleTabSources() {
  TWizLCardForm::AttachVisibleTabSources();
  // The source is attached only while its own tab is in front; on other tabs only the base's
  // sources are handled.
  if (CardPageControl && StateDatesTabSheet && CardPageControl->ActivePage() == StateDatesTabSheet)
    AttachOnce(stateDatesSource_);
}

TPanel* TWizMCardForm::TabPanel(TTabSheet* sheet) {
  // The test for a null sheet matters: without it a null argument would equal a StateDatesTabSheet
  // that was never made, and the wrong panel would come back.
  if (sheet && sheet == StateDatesTabSheet) return StateDatesPanel;
  return TWizLCardForm::TabPanel(sheet);
}

void TWizMCardForm::DetachSources() {
  TWizLCardForm::DetachSources();
  // Detaching does not ask which tab is active, as the tab may have changed since the source was
  // attached.
  DetachOnce(stateDatesSource_);
}

void TWizMCardForm::Notification(TComponent* component, TOperation operation) {
  TWizLCardForm::Notification(component, operation);
  if (operation != opRemove) return;
  // These are separate tests, not a chain, and each clears just the pointer to the component that
  // goes, so later calls meet null and skip their work.
  if (component == stateDatesSource_) stateDatesSource_ = nullptr;
  if (component == stateDates_) stateDates_ = nullptr;
  if (component == SPCalcReglDS) SPCalcReglDS = nullptr;
}

QEL_RTTI(TWizMCardForm) {
  c.Field("StateDatesTabSheet", &TWizMCardForm::StateDatesTabSheet);
  c.Field("StateDatesPanel", &TWizMCardForm::StateDatesPanel);
  c.Field("StateDatesDBGrid", &TWizMCardForm::StateDatesDBGrid);
  c.Field("SPCalcReglDS", &TWizMCardForm::SPCalcReglDS);
  c.Method<&TWizMCardForm::FormShow>("FormShow");
  c.Method<&TWizMCardForm::WizNextMIClick>("WizNextMIClick");
}

}  // namespace qel
