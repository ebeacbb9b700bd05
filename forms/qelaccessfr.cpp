/*
 * Lists the users and operations behind an object's access rights and lets an administrator set
 * them. Loaded places the two grids, AfterConstruction ties the operations data set to
 * SetAccessEnabled and closes both lists, and ViewAccessActionExecute later shows the host and
 * opens them. The frame keeps no data set of its own: two helpers ask the grids for their current
 * source at each use, so the swap in OneOperViewActionExecute also redirects what UsersDataSet
 * returns. Clicks and the space key meet in ToggleRight, which edits the current row and posts it.
 */
#include "forms/qelaccessfr.h"

#include "application/qelmdm.h"
#include "core/qelcls.h"
#include "core/qelunits.h"
#include "data/qellib.h"
#include "forms/qelctrls.h"
#include "forms/qelgridfr.h"
#include "grids/qeldbgrid.h"
#include "grids/qeldbgrids.h"
#include "platform/classes/actions.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/fields.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/resources.h"

namespace qel {

namespace {

const TFormText compAccessFrameText("TCompAccessFrame", R"(inherited CompAccessFrame: TCompAccessFrame
  Width = 443
  Height = 277
  inherited GroupBox: TQELFilterGroupBox
    Width = 443
    Height = 130
    Caption = 'Пользователи'
    DataSource = CompAccessDM.UserDS
    object UserDBGrid: TQELDBGrid
      ReadOnly = True
      DataSource = CompAccessDM.UserDS
    end
  end
  object OperSplitter: TSplitter
    Top = 130
    Height = 3
    Cursor = crVSplit
    Align = alBottom
  end
  object OperPanel: TPanel
    Top = 133
    Width = 443
    Height = 144
    Align = alBottom
    BevelOuter = bvNone
    object OperGroupBox: TQELFilterGroupBox
      Align = alClient
      BorderWidth = 4
      Caption = 'Операции'
      DataSource = CompAccessDM.OperDS
      object OperDBGrid: TQELDBGrid
        ReadOnly = True
        DataSource = CompAccessDM.OperDS
        OnCellClick = OperDBGridCellClick
      end
    end
  end
  inherited ActionList: TActionList
    object ViewAccessAction: TAction
      Category = '*\Вид'
      AutoCheck = True
      Caption = 'Доступ'
      Hint = 'Скрыть/отобразить настройки прав доступа'
      ImageIndex = 431
      ShortCut = 16469
      OnExecute = ViewAccessActionExecute
    end
    object OneOperViewAction: TAction
      Tag = 1
      Category = '*\Вид'
      Caption = 'Операция'
      Hint = 'Скрыть/отобразить унаследованную настройку операции'
      ImageIndex = 15
      OnExecute = OneOperViewActionExecute
    end
  end
end)");

void InitializeQelaccessfr() {
  RegisterClasses({TCompAccessFrame::StaticClass()});
  RegisterScriptClasses({TCompAccessFrame::StaticClass()});
}
[[maybe_unused]] const bool qelaccessfrRegistered =
    RegisterUnit({UnitRank::frameUnits, "qelaccessfr", &InitializeQelaccessfr, nullptr});

// Gives null at each gap in the chain, so callers need one test for a missing grid, source or data
// set.
TDataSet* AccessGridDataSet(TQELDBGrid* grid) {
  TDataSource* source = grid ? grid->DataSource() : nullptr;
  return source ? source->DataSet() : nullptr;
}

TDataSource* AccessSourceNamed(TComponent* owner, const std::string& name) {
  return owner ? dynamic_cast<TDataSource*>(owner->FindComponent(name)) : nullptr;
}

}  // namespace

void TCompAccessFrame::Loaded() {
  // The data grids publish none of a control's own properties: their place
  // and key event are given here, once the frame's own text made them (the
  // texts of its ancestors are read and loaded first).
  if (UserDBGrid && OperDBGrid && !gridsPlaced_) {
    // Loaded may run more than once; the flag makes sure that the grids are placed and the key
    // event is bound a single time.
    gridsPlaced_ = true;
    PlaceFrameGrid(UserDBGrid, GroupBox, nullptr);
    PlaceFrameGrid(OperDBGrid, OperGroupBox, nullptr);
    OperDBGrid->OnKeyPress = EventOf<&TCompAccessFrame::OperDBGridKeyPress>(this);
  }
  inherited::Loaded();
}

void TCompAccessFrame::AfterConstruction() {
  inherited::AfterConstruction();
  if (TDataSet* operations = OperationsDataSet())
    operations->AfterOpen = EventOf<&TCompAccessFrame::SetAccessEnabled>(this);
  if (TDataSet* operations = OperationsDataSet()) operations->Close();
  if (TDataSet* users = UsersDataSet()) users->Close();
}

TDataSet* TCompAccessFrame::OperationsDataSet() const { return AccessGridDataSet(OperDBGrid); }
TDataSet* TCompAccessFrame::UsersDataSet() const { return AccessGridDataSet(UserDBGrid); }

void TCompAccessFrame::SetAccessEnabled(TDataSet*) {
  if (!ViewAccessAction || !OneOperViewAction) return;
  TDataSet* operations = OperationsDataSet();
  // A closed list counts as enabled, since the action itself has to open it: closed gives true,
  // open with no rows false, open with rows true, and no data set at all false.
  const bool enabled = operations && (!operations->Active() || !operations->IsEmpty());
  ViewAccessAction->SetEnabled(enabled);
  if (MainDM && MainDM->AccessFormAction) MainDM->AccessFormAction->SetEnabled(enabled);
  OneOperViewAction->SetVisible(enabled && ViewAccessAction->Checked());
  // Owner is read only when enabled holds, and that implies a data set, so the null case stops at
  // the left operand.
  OneOperViewAction->SetEnabled(enabled && AccessSourceNamed(operations->Owner(), "OneOperDS"));
}

void TCompAccessFrame::ViewAccessActionExecute(TObject*) {
  TWinControl* parent = Parent();
  if (!parent) return;
  parent->SetVisible(!parent->Visible());
  // Users open first and operations second, as the lower list depends on the user chosen above;
  // hiding closes them the other way round, as AfterConstruction does.
  if (parent->Visible()) {
    if (TDataSet* users = UsersDataSet()) users->Open();
    if (TDataSet* operations = OperationsDataSet()) operations->Open();
  } else {
    if (TDataSet* operations = OperationsDataSet()) operations->Close();
    if (TDataSet* users = UsersDataSet()) users->Close();
  }
  if (ViewAccessAction) ViewAccessAction->SetChecked(parent->Visible());
  // Only opening reports to SetAccessEnabled, so on hiding it is this line that takes the action
  // out of view.
  if (OneOperViewAction && ViewAccessAction) OneOperViewAction->SetVisible(ViewAccessAction->Checked());
}

void TCompAccessFrame::OneOperViewActionExecute(TObject*) {
  TDataSet* operations = OperationsDataSet();
  if (!UserDBGrid || !OneOperViewAction || !operations) return;
  // This action has no AutoCheck in the form text, so Checked still tells the state before the
  // click. Unchecked means the users are on show: the source becomes OneOperDS, the caption
  // changes, and the last line sets the mark. The next click finds it checked and brings UserDS
  // back.
  const bool showUsers = OneOperViewAction->Checked();
  TDataSource* source = AccessSourceNamed(operations->Owner(), showUsers ? "UserDS" : "OneOperDS");
  UserDBGrid->SetDataSource(source);
  if (GroupBox) {
    GroupBox->SetFilterCaption(showUsers ? "Пользователи" : "Типы и группы");
    GroupBox->SetDataSource(source);
  }
  // UsersDataSet asks the grid again, so this opens the list just put in, not the one it replaced.
  if (TDataSet* shown = UsersDataSet()) shown->Open();
  OneOperViewAction->SetChecked(!showUsers);
}

// A right is never granted and denied at once: setting one mark clears the
// other, and a second click clears the mark again. Only an administrator
// changes rights here; the lists' modify procedures check again on the
// server.
void TCompAccessFrame::ToggleRight(TGridVector* column) {
  auto* vector = dynamic_cast<TQELDBVector*>(column);
  TField* field = vector ? vector->GetField() : nullptr;
  if (!field || !AdminMode) return;
  const std::string name = UpperCase(field->FieldName());
  if (name != "GRANTED" && name != "DENIED") return;
  TDataSet* dataSet = field->DataSet();
  TField* other = dataSet->FieldByName(name == "GRANTED" ? "DENIED" : "GRANTED");
  dataSet->Edit();
  // Both marks change within one Edit and Post. With GRANTED false and DENIED true, a click on
  // GRANTED gives true and false; a second click gives false and false, as the other mark is
  // cleared in either direction.
  field->SetAsBoolean(!field->AsBoolean());
  other->SetAsBoolean(false);
  dataSet->Post();
}

void TCompAccessFrame::OperDBGridCellClick(TGridVector* column) { ToggleRight(column); }

void TCompAccessFrame::OperDBGridKeyPress(TObject* sender, char& key) {
  auto* grid = dynamic_cast<TQELCustomDBGrid*>(sender);
  if (key == ' ' && grid) ToggleRight(grid->SelectedVector());
}

// The names must match the form text, where OnCellClick and OnExecute refer to methods and the
// objects to fields. SetAccessEnabled and OperDBGridKeyPress are bound in code instead.
QEL_RTTI(TCompAccessFrame) {
  c.Field("UserDBGrid", &TCompAccessFrame::UserDBGrid);
  c.Field("OperSplitter", &TCompAccessFrame::OperSplitter);
  c.Field("OperPanel", &TCompAccessFrame::OperPanel);
  c.Field("OperGroupBox", &TCompAccessFrame::OperGroupBox);
  c.Field("OperDBGrid", &TCompAccessFrame::OperDBGrid);
  c.Field("ViewAccessAction", &TCompAccessFrame::ViewAccessAction);
  c.Field("OneOperViewAction", &TCompAccessFrame::OneOperViewAction);
  c.Method<&TCompAccessFrame::SetAccessEnabled>("SetAccessEnabled");
  c.Method<&TCompAccessFrame::ViewAccessActionExecute>("ViewAccessActionExecute");
  c.Method<&TCompAccessFrame::OneOperViewActionExecute>("OneOperViewActionExecute");
  c.Method<&TCompAccessFrame::OperDBGridCellClick>("OperDBGridCellClick");
  c.Method<&TCompAccessFrame::OperDBGridKeyPress>("OperDBGridKeyPress");
}

}  // namespace qel
