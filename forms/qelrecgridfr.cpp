/*
 * Joins a grid to its data, its caption and its pop-up menu. Loaded puts the grid into the group
 * box and finds a data source for it if it has none, while AfterConstruction borrows a caption
 * from the master record. The menu handlers keep no state and decide nothing; they pass the grid
 * or the frame on to helpers of TGridFrame.
 */
#include "forms/qelrecgridfr.h"

#include "core/qelcls.h"
#include "core/qelunits.h"
#include "forms/qelctrls.h"
#include "forms/qelgridfr.h"
#include "grids/qeldbgrids.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/fields.h"
#include "platform/ui/menus.h"
#include "platform/ui/resources.h"

namespace qel {

namespace {

const TFormText recGridFrameText("TRecGridFrame", R"(inherited RecGridFrame: TRecGridFrame
  inherited GroupBox: TQELFilterGroupBox
    Caption = 'Элемент'
    FilterVisible = False
    RecCountVisible = False
    object DBGrid: TQELObjGrid
      Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goColSizing, goColMoving, goEditing]
      ConfirmDelete = True
    end
  end
  object GridPopupMenu: TPopupMenu
    OnPopup = GridPopupMenuPopup
    object GoSetupMI: TMenuItem
      Caption = 'Перейти на '
      OnClick = GoSetupMIClick
    end
    object GoScriptMI: TMenuItem
      Caption = 'Перейти на '
      OnClick = GoScriptMIClick
    end
  end
end)");

void InitializeQelrecgridfr() {
  RegisterClasses({TRecGridFrame::StaticClass()});
  RegisterScriptClasses({TRecGridFrame::StaticClass()});
}
[[maybe_unused]] const bool qelrecgridfrRegistered =
    RegisterUnit({UnitRank::qelrecgridfr, "qelrecgridfr", &InitializeQelrecgridfr, nullptr});

}  // namespace

// Follows the chain from the grid's data set through its master source to the master's CAPTION
// field; a null at any link, or an empty text, leaves the grid's caption as it was. A negative Tag
// on the grid opts out. The text is read once here, so a later move in the master set does not
// change it through this method.
void TRecGridFrame::AfterConstruction() {
  TDBGroupBoxFrame::AfterConstruction();
  if (!DBGrid || DBGrid->Tag() < 0) return;
  TDataSet* dataSet = DBGrid->DataSet();
  TDataSource* master = dataSet ? dataSet->DataSource() : nullptr;
  TDataSet* masterSet = master ? master->DataSet() : nullptr;
  TField* caption = masterSet ? masterSet->FindField("CAPTION") : nullptr;
  if (caption && !caption->AsString().empty()) DBGrid->SetCaption(caption->AsString());
}

void TRecGridFrame::Loaded() {
  PlaceFrameGrid(DBGrid, GroupBox, GridPopupMenu);
  TDBGroupBoxFrame::Loaded();
  // A source set earlier wins, and a failed lookup leaves the grid without one.
  if (!DBGrid || DBGrid->DataSource()) return;
  if (TDataSource* source = CurrentRootDataSource("ObjDM.ObjDS")) DBGrid->SetDataSource(source);
}

// OnPopup fires before the menu appears, so the helper gets both items while they can still be
// changed.
void TRecGridFrame::GridPopupMenuPopup(TObject*) { TGridFrame::PrepareGoToItems(this, DBGrid, GoSetupMI, GoScriptMI); }

void TRecGridFrame::GoSetupMIClick(TObject*) { TGridFrame::GoToSetup(DBGrid); }

void TRecGridFrame::GoScriptMIClick(TObject*) { TGridFrame::GoToScript(this); }

QEL_RTTI(TRecGridFrame) {
  c.Field("DBGrid", &TRecGridFrame::DBGrid);
  c.Field("GridPopupMenu", &TRecGridFrame::GridPopupMenu);
  c.Field("GoSetupMI", &TRecGridFrame::GoSetupMI);
  c.Field("GoScriptMI", &TRecGridFrame::GoScriptMI);
  c.Method<&TRecGridFrame::GridPopupMenuPopup>("GridPopupMenuPopup");
  c.Method<&TRecGridFrame::GoSetupMIClick>("GoSetupMIClick");
  c.Method<&TRecGridFrame::GoScriptMIClick>("GoScriptMIClick");
}

}  // namespace qel
