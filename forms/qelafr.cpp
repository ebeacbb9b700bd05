/*
 * Serves as the base of frames with actions and data grids, and passes the work of those grids on.
 * The constructor makes the refs object, AfterConstruction registers the frame with the root,
 * binds the refs and hands them the actions, and the destructor undoes this. Grid events take two
 * ways: ellipsis, search, copy and selection go to the refs, while a click or a space ends in the
 * virtual DoCellAction, which a descendant overrides to act on the cell.
 */
#include "forms/qelafr.h"

#include <utility>

#include "application/qellib99.h"
#include "core/qelcls.h"
#include "core/qelunits.h"
#include "forms/qelActnCtrls.h"
#include "grids/qeldbgrid.h"
#include "platform/classes/actions.h"
#include "platform/ui/menus.h"
#include "platform/ui/resources.h"

namespace qel {

namespace {

const TFormText actionFrameText("TActionFrame", R"(object ActionFrame: TActionFrame
  Left = 0
  Top = 0
  Width = 320
  Height = 240
  PopupMenu = RootPopupMenu
  TabOrder = 0
  object ActionList: TActionList
    object ViewAllAction: TAction
      AutoCheck = True
      Caption = 'Все поля'
      Hint = 'Отобразить все поля'
      ImageIndex = 205
      OnExecute = ViewAllActionExecute
      OnUpdate = ViewAllActionUpdate
    end
  end
  object RootPopupMenu: TPopupMenu
    object ViewAllMI: TMenuItem
      Action = ViewAllAction
    end
  end
end)");

void InitializeQelafr() { RegisterScriptClasses({TActionFrame::StaticClass()}); }
[[maybe_unused]] const bool qelafrRegistered =
    RegisterUnit({UnitRank::qeltabfr - 20, "qelafr", &InitializeQelafr, nullptr});

}  // namespace

TActionFrame::TActionFrame(TComponent* owner) : TFrame(owner), refs_(new TXQELFrameRefs) {}

TActionFrame::~TActionFrame() {
  // The list is withdrawn while the refs still stand; the registration made by AddToQELRoot is
  // undone last.
  if (refs_) refs_->RemoveActionList(ActionList);
  // Notifications sent while the refs go must not reach them half freed.
  delete std::exchange(refs_, nullptr);
  RemoveFromQELRoot(this);
}

void TActionFrame::AfterConstruction() {
  TFrame::AfterConstruction();
  AddToQELRoot(this);
  // A frame whose text sets an alignment keeps it; the others fill their host.
  if (Align() == alNone) SetAlign(alClient);
  refs_->Bind(this);
  refs_->AddActions(ActionList);
  if (ViewAllAction) ViewAllAction->SetEnabled(AdminMode);
}

void TActionFrame::Loaded() {
  // A frame read inside another form's text is complete only now: its bar
  // may have come with it.
  if (refs_) refs_->AddActions(ActionList);
  TFrame::Loaded();
}

void TActionFrame::Notification(TComponent* component, TOperation operation) {
  // The frame's own action lists reach the main window through the refs;
  // the class library's frame would list them with its form as well, which
  // this library's frames never do, so the inherited call only keeps the
  // links and the owned components informed.
  TFrame::Notification(component, operation);
  // The member is null once the destructor has taken the refs out, so late notifications stop at
  // the inherited call.
  if (refs_) refs_->Notification(component, operation);
}

std::string TActionFrame::StatusText() const { return RootEnv ? RootEnv->GetStatusText() : " "; }

void TActionFrame::SetStatusText(const std::string& text) {
  if (RootEnv) RootEnv->SetStatusText(text);
}

void TActionFrame::DBGridEllipsisClick(TObject* sender) {
  if (refs_) refs_->GridEllipsisClick(sender);
}

void TActionFrame::DBGridSearchClick(TObject* sender) {
  if (refs_) refs_->GridSearchClick(sender);
}

void TActionFrame::DBGridCopyRecClick(TObject* sender) {
  if (refs_) refs_->GridCopyRecClick(sender);
}

void TActionFrame::SelectionChanged(TObject* sender) {
  if (refs_) refs_->GridSelectionChanged(sender);
}

bool TActionFrame::CellActionOf(TQELCustomDBGrid* grid) {
  return grid && DoCellAction(grid, grid->SelectedVector());
}

void TActionFrame::DBGridCellClick(TGridVector* column) {
  auto* vector = dynamic_cast<TQELDBVector*>(column);
  // A click has no key to swallow, so the answer is dropped. A column that is no data vector gives
  // a null grid, which CellActionOf answers with false.
  CellActionOf(vector ? vector->DBGrid() : nullptr);
}

void TActionFrame::DBGridKeyPress(TObject* sender, char& key) {
  if (key == ' ' && CellActionOf(dynamic_cast<TQELCustomDBGrid*>(sender))) key = 0;
}

bool TActionFrame::DoCellAction(TQELCustomDBGrid*, TQELDBVector*) { return false; }

void TActionFrame::ViewAllActionExecute(TObject*) {
  bool allShown = false;
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* grid = dynamic_cast<TQELCustomDBGrid*>(Components(i));
    if (!grid) continue;
    // Each grid flips from its own state: "*" becomes "", and anything else becomes "*". The check
    // mark then follows the last grid found, read back after the change, and is off when the frame
    // owns no data grid, whatever AutoCheck did before.
    grid->SetVisibleFields(grid->VisibleFields() != "*" ? "*" : "");
    allShown = grid->VisibleFields() == "*";
  }
  if (ViewAllAction) ViewAllAction->SetChecked(allShown);
}

// The form text names this handler for OnUpdate, so it has to stay registered though it does
// nothing.
void TActionFrame::ViewAllActionUpdate(TObject*) {}

QEL_RTTI(TActionFrame) {
  c.Field("ActionList", &TActionFrame::ActionList);
  c.Field("ViewAllAction", &TActionFrame::ViewAllAction);
  c.Field("RootPopupMenu", &TActionFrame::RootPopupMenu);
  c.Field("ViewAllMI", &TActionFrame::ViewAllMI);
  // Stored(false) keeps the status text out of a form text written from the frame.
  c.Property("StatusText", &TActionFrame::StatusText, &TActionFrame::SetStatusText).Stored(false);
  c.Method<&TActionFrame::DBGridEllipsisClick>("DBGridEllipsisClick");
  c.Method<&TActionFrame::DBGridSearchClick>("DBGridSearchClick");
  c.Method<&TActionFrame::DBGridCopyRecClick>("DBGridCopyRecClick");
  c.Method<&TActionFrame::SelectionChanged>("SelectionChanged");
  c.Method<&TActionFrame::DBGridCellClick>("DBGridCellClick");
  c.Method<&TActionFrame::DBGridKeyPress>("DBGridKeyPress");
  c.Method<&TActionFrame::ViewAllActionExecute>("ViewAllActionExecute");
  c.Method<&TActionFrame::ViewAllActionUpdate>("ViewAllActionUpdate");
}

}  // namespace qel
