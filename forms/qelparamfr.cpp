/*
 * Extends the grid frame with a data source for default parameters and an action that shows them.
 * Construction builds the data set behind ParamDS, links it to the tree's current object and hands
 * it to the root; the view action later opens it and points the shared grid at it. The table is
 * reached through ParamDS throughout, so replacing that source's data set changes what every
 * method here works on.
 */
#include "forms/qelparamfr.h"

#include "application/qellib99.h"
#include "core/qelcls.h"
#include "core/qelunits.h"
#include "data/qeldatasource.h"
#include "data/qeldsutil.h"
#include "forms/qelActnCtrls.h"
#include "grids/qeldbgrids.h"
#include "platform/classes/actions.h"
#include "platform/db/dataset.h"
#include "platform/ui/resources.h"

namespace qel {

namespace {

// The "inherited" entries adjust objects the ancestor's text already makes, while the "object"
// entries add new ones. ParamDS refers to the delete, edit and insert actions by name, so renaming
// an action means changing both places and the field registration.
const TFormText paramFrameText("TParamFrame", R"(inherited ParamFrame: TParamFrame
  inherited GroupBox: TQELFilterGroupBox
    Caption = 'Параметры'
  end
  inherited ActionList: TActionList
    object ViewParamAction: TAction
      Category = '*\Вид'
      Caption = 'Параметры'
      Hint = 'Параметры по умолчанию'
      ImageIndex = 349
      OnExecute = ViewParamActionExecute
    end
    object ParamDA: TAction
      Caption = 'Удалить'
      OnExecute = ParamDAExecute
    end
    object ParamEA: TAction
      Caption = 'Изменить'
      OnExecute = ParamEAExecute
    end
    object ParamIA: TAction
      Caption = 'Добавить'
      Enabled = False
      OnExecute = ParamIAExecute
    end
  end
  object ParamDS: TQELDataSource
    DeleteAction = ParamDA
    EditAction = ParamEA
    InsertAction = ParamIA
  end
end)");

// Registered twice: once for creation from form text and once for scripts.
void InitializeQelparamfr() {
  RegisterClasses({TParamFrame::StaticClass()});
  RegisterScriptClasses({TParamFrame::StaticClass()});
}
[[maybe_unused]] const bool qelparamfrRegistered =
    RegisterUnit({UnitRank::qelparamfr, "qelparamfr", &InitializeQelparamfr, nullptr});

}  // namespace

// The ancestor goes first, since the steps below use the grid and the components of the frame.
void TParamFrame::AfterConstruction() {
  TGridFrame::AfterConstruction();
  if (ParamDS) {
    // The data set takes its :ID, :FILTER and :ORDER arguments by name and follows the tree's
    // object source through BASEID.
    TDataSet* table = CreateDataSourceDataSet(ParamDS, "ParamTable", "дерево_параметры", ":ID, NULL, :FILTER, :ORDER",
                                              "BASEID", CurrentRootDataSource("TreeDM.ObjDS"));
    if (table) table->SetTag(-1);
  }
  if (DBGrid) DBGrid->SetReadOnlyFields("*;VSTRING;VINTEGER;VDATE;REF_NAME");
  // Without ParamDS or its data set the root is given null here.
  if (TQELRoot* root = FindQELRoot(this)) root->SetValuesDataSet(ParamTable());
  // With a main form present the action is enabled only in admin mode; without one it keeps the
  // state it had.
  if (ViewParamAction && Refs()->MainForm()) ViewParamAction->SetEnabled(AdminMode);
}

TDataSet* TParamFrame::ParamTable() const { return ParamDS ? ParamDS->DataSet() : nullptr; }

// The table is opened before the grid is switched to it, and the frame is toggled last. The check
// mark is copied after ViewFrameAction has run, because running it may change its own state;
// copying earlier would show the old one.
void TParamFrame::ViewParamActionExecute(TObject*) {
  if (TDataSet* table = ParamTable()) table->Open();
  if (DBGrid) DBGrid->SetDataSource(ParamDS);
  if (ViewFrameAction) ViewFrameAction->Execute();
  if (ViewParamAction && ViewFrameAction) ViewParamAction->SetChecked(ViewFrameAction->Checked());
}

void TParamFrame::ParamDAExecute(TObject*) {}
void TParamFrame::ParamEAExecute(TObject*) {}
void TParamFrame::ParamIAExecute(TObject*) {}

// Field and method names must match the form text above exactly, as the components and OnExecute
// handlers are bound through these strings.
QEL_RTTI(TParamFrame) {
  c.Field("ParamDS", &TParamFrame::ParamDS);
  c.Field("ViewParamAction", &TParamFrame::ViewParamAction);
  c.Field("ParamDA", &TParamFrame::ParamDA);
  c.Field("ParamEA", &TParamFrame::ParamEA);
  c.Field("ParamIA", &TParamFrame::ParamIA);
  c.Property("ParamTable", &TParamFrame::ParamTable);
  c.Method<&TParamFrame::ViewParamActionExecute>("ViewParamActionExecute");
  c.Method<&TParamFrame::ParamDAExecute>("ParamDAExecute");
  c.Method<&TParamFrame::ParamEAExecute>("ParamEAExecute");
  c.Method<&TParamFrame::ParamIAExecute>("ParamIAExecute");
}

}  // namespace qel
