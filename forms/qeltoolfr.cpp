/*
 * Fills a frame's two tool bars with pictures and keeps the panels around them as wide as their
 * buttons need. AfterConstruction gives both bars the main data module's images and then fits the
 * panels. The right panel is sized first, because the left one is capped at the room that the
 * right one leaves. The view action's check mark is the state from which its handler decides
 * between hiding and showing.
 */
#include "forms/qeltoolfr.h"

#include <algorithm>

#include "application/qel0dm.h"
#include "core/qelcls.h"
#include "core/qelunits.h"
#include "platform/classes/actions.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/menus.h"
#include "platform/ui/resources.h"

namespace qel {

namespace {

// The right bar holds the frames' commands, some as pictures alone: its
// buttons name their commands in hints.
const TFormText toolFrameText("TToolFrame", R"(inherited ToolFrame: TToolFrame
  object ToolFormPanel: TPanel
    Left = 0
    Top = 0
    Width = 320
    Height = 26
    Align = alTop
    BevelOuter = bvNone
    TabOrder = 0
    object ToolBarPanel: TPanel
      Left = 0
      Top = 0
      Width = 320
      Height = 26
      Align = alTop
      TabOrder = 0
      object ToolBarSecPanel: TPanel
        Left = 1
        Top = 1
        Width = 200
        Height = 24
        Align = alLeft
        TabOrder = 0
        object ToolBar: TToolBar
          Left = 1
          Top = 1
          Width = 198
          Height = 22
          Align = alClient
          EdgeBorders = []
          List = True
          ShowCaptions = True
          TabOrder = 0
        end
      end
      object RightToolBarSecPanel: TPanel
        Left = 219
        Top = 1
        Width = 100
        Height = 24
        Align = alRight
        TabOrder = 1
        object RightToolBar: TToolBar
          Left = 1
          Top = 1
          Width = 98
          Height = 22
          Align = alClient
          EdgeBorders = []
          List = True
          ShowCaptions = True
          ShowHint = True
          TabOrder = 0
        end
      end
    end
  end
  inherited ActionList: TActionList
    object ToolBarViewAction: TAction
      Category = 'Вид'
      Caption = 'Панель инструментов'
      Checked = True
      Enabled = False
      Hint = 'Скрыть/отобразить панель инструментов'
      OnExecute = ToolBarViewActionExecute
    end
  end
  inherited RootPopupMenu: TPopupMenu
    object ViewMI: TMenuItem
      Caption = 'Вид'
      GroupIndex = 5
      object ToolBarViewMI: TMenuItem
        Action = ToolBarViewAction
      end
    end
  end
end)");

void InitializeQeltoolfr() {
  RegisterClasses({TToolFrame::StaticClass()});
  RegisterScriptClasses({TToolFrame::StaticClass()});
}
// The rank is stated relative to that of qeltabfr, five below it, so changing that constant moves
// this unit along with it.
[[maybe_unused]] const bool qeltoolfrRegistered =
    RegisterUnit({UnitRank::qeltabfr - 5, "qeltoolfr", &InitializeQeltoolfr, nullptr});

}  // namespace

// Without the main data module the method ends early: the bars get no images and the panels keep
// the widths of the form text.
void TToolFrame::AfterConstruction() {
  TActionFrame::AfterConstruction();
  if (!QELMainDM) return;
  for (TToolBar* bar : {ToolBar, RightToolBar}) {
    if (!bar) continue;
    bar->SetImages(QELMainDM->SmallImages);
    bar->SetHotImages(QELMainDM->SmallImages);
  }
  // Comes after the images are set, so that the buttons are measured with their lists in place.
  FitToolBars();
}

namespace {

// The panel keeps its frame around the bar: what it has beyond the bar's
// width now it keeps beyond the width the bar needs. A limit above zero
// caps the width.
void FitToolBarPanel(TToolBar* bar, TPanel* panel, Integer limit) {
  // The difference of the two widths is a frame only while the bar sits directly in this panel; a
  // bar moved elsewhere leaves the panel as it is.
  if (!bar || !panel || bar->Parent() != panel) return;
  // With the form text's widths the right side gives 100 - 98 = 2, so buttons that need 150 make
  // the panel 152 wide.
  const Integer frame = panel->Width() - bar->Width();
  Integer width = bar->ButtonsWidth() + frame;
  if (limit > 0) width = std::min(width, limit);
  if (width != panel->Width()) panel->SetWidth(width);
}

}  // namespace

void TToolFrame::FitRightToolBar() { FitToolBarPanel(RightToolBar, RightToolBarSecPanel, 0); }

void TToolFrame::FitToolBars() {
  FitRightToolBar();
  Integer room = 0;
  // When the left panel has been moved out of the common one, room stays 0, which means no cap.
  if (ToolBarPanel && ToolBarSecPanel && ToolBarSecPanel->Parent() == ToolBarPanel) {
    room = ToolBarPanel->ClientWidth();
    // A hidden right panel takes no room. With a client width of 320 and a right panel of 152, the
    // left one may grow to 168 at most.
    if (RightToolBarSecPanel && RightToolBarSecPanel->Visible()) room -= RightToolBarSecPanel->Width();
  }
  FitToolBarPanel(ToolBar, ToolBarSecPanel, room);
}

void TToolFrame::ToolBarViewActionExecute(TObject*) {
  if (!ToolBarViewAction) return;
  // The new state comes from the check mark and not from the panels, so code that hides a panel by
  // itself leaves the two out of step.
  const bool shown = !ToolBarViewAction->Checked();
  ToolBarViewAction->SetChecked(shown);
  if (ToolFormPanel && ToolFormPanel->ControlCount() == 1) ToolFormPanel->SetVisible(shown);
  else if (ToolBarPanel) ToolBarPanel->SetVisible(shown);
}

// The names here must match the object and handler names in the form text above: renaming a member
// means changing both.
QEL_RTTI(TToolFrame) {
  c.Field("ToolFormPanel", &TToolFrame::ToolFormPanel);
  c.Field("ToolBarPanel", &TToolFrame::ToolBarPanel);
  c.Field("ToolBarSecPanel", &TToolFrame::ToolBarSecPanel);
  c.Field("ToolBar", &TToolFrame::ToolBar);
  c.Field("RightToolBarSecPanel", &TToolFrame::RightToolBarSecPanel);
  c.Field("RightToolBar", &TToolFrame::RightToolBar);
  c.Field("ToolBarViewAction", &TToolFrame::ToolBarViewAction);
  c.Field("ViewMI", &TToolFrame::ViewMI);
  c.Field("ToolBarViewMI", &TToolFrame::ToolBarViewMI);
  c.Method<&TToolFrame::ToolBarViewActionExecute>("ToolBarViewActionExecute");
}

}  // namespace qel
