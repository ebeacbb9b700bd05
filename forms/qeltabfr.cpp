/*
 * Shows a page control in a host panel that folds down to its tabs when the current tab is clicked
 * again and unfolds at the next click. PageControlMouseUp and SetParentComponent lead to
 * ArrangeTabs, which compares the tab index with the one it stored last time to tell a repeated
 * click from a change of tab. The height to return to is kept in savedHeight_.
 */
#include "forms/qeltabfr.h"

#include "application/qel0dm.h"
#include "core/qelcls.h"
#include "core/qelunits.h"
#include "forms/qelActnCtrls.h"
#include "forms/qelctrls.h"
#include "platform/classes/actions.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/resources.h"

namespace qel {

namespace {

// Ctrl+B is 16450.
const TFormText tabFrameText("TTabFrame", R"(inherited TabFrame: TTabFrame
  object PageControl: TPageControl
    Left = 0
    Top = 0
    Width = 320
    Height = 240
    Align = alClient
    TabOrder = 0
    OnMouseUp = PageControlMouseUp
  end
  inherited ActionList: TActionList
    object ViewTabAction: TAction
      Category = '0\Вид'
      AutoCheck = True
      Caption = 'Блокнот'
      Checked = True
      Hint = 'Отобразить блокнот с закладками'
      ShortCut = 16450
      OnExecute = ViewTabActionExecute
    end
  end
end)");

// A host lower than this is taken for collapsed; a collapsed host is as
// high as the flat tabs.
constexpr Integer tabfrCollapsedLimit = 33;
// Has to stay below the limit above, or a host folded by ArrangeTabs would not be recognised as
// folded at the next click.
constexpr Integer tabfrCollapsedHeight = 28;

void InitializeQeltabfr() {
  RegisterClasses({TTabFrame::StaticClass()});
  RegisterScriptClasses({TTabFrame::StaticClass()});
}
[[maybe_unused]] const bool qeltabfrRegistered =
    RegisterUnit({UnitRank::qeltabfr, "qeltabfr", &InitializeQeltabfr, nullptr});

}  // namespace

TTabFrame::TTabFrame(TComponent* owner) : TActionFrame(owner) {}

void TTabFrame::AfterConstruction() {
  TActionFrame::AfterConstruction();
  if (PageControl && QELMainDM) PageControl->SetImages(QELMainDM->SmallImages);
  if (auto* host = dynamic_cast<TWinControl*>(Owner())) SetParent(host);
  if (ViewTabAction) ViewTabAction->SetChecked(Parent() && Parent()->Visible());
  // The flat style is set before ArrangeTabs, which folds the host for that style alone.
  if (!Refs()->Selection()) {
    if (PageControl) PageControl->SetStyle(tsFlatButtons);
    SetColor(clBtnFace);
    ArrangeTabs();
  }
}

void TTabFrame::SetParentComponent(TComponent* value) {
  TActionFrame::SetParentComponent(value);
  // Storing the current tab first makes ArrangeTabs see a repeated click, so a full-height panel
  // with flat tabs is folded as soon as the frame is attached to it.
  if (PageControl) lastTabIndex_ = PageControl->TabIndex();
  ArrangeTabs();
}

// Take a host 200 high. A click on another tab just stores its index; a second click on that tab
// saves 200 and sets the height to 28; the next click, on whichever tab, finds 28 below 33 and
// restores 200.
void TTabFrame::ArrangeTabs() {
  SetColor(clBtnFace);
  auto* host = dynamic_cast<TPanel*>(Parent());
  auto* splitterPanel = dynamic_cast<TSplitterPanel*>(host);
  if (host) host->SetColor(clBtnFace);
  if (splitterPanel && splitterPanel->Splitter()) splitterPanel->Splitter()->SetColor(clBtnFace);
  if (!PageControl) return;
  // A host aligned to the client area gets its height from its own parent, so it is not folded.
  if (host && PageControl->Style() == tsFlatButtons && host->Align() != alClient) {
    if (host->Height() < tabfrCollapsedLimit) {
      // With no height saved yet there is nothing to return to, and the host stays as low as it
      // is.
      if (savedHeight_ > 0) host->SetHeight(savedHeight_);
    } else if (PageControl->TabIndex() == lastTabIndex_) {
      savedHeight_ = host->Height();
      host->SetHeight(tabfrCollapsedHeight);
    }
    host->SetTop(1);
    if (splitterPanel && splitterPanel->Splitter()) {
      splitterPanel->Splitter()->SetTop(1);
      // True from a height of 33 up, the exact opposite of the collapsed test, so a folded panel
      // can't be dragged open by its splitter.
      splitterPanel->Splitter()->SetEnabled(host->Height() > tabfrCollapsedLimit - 1);
    }
  }
  lastTabIndex_ = PageControl->TabIndex();
}

void TTabFrame::ViewTabActionExecute(TObject*) {
  // A frame without a parent takes its owner as host first. If the owner is no windowed control
  // the action does nothing, so Parent() can be relied on below.
  if (!Parent()) {
    auto* host = dynamic_cast<TWinControl*>(Owner());
    if (!host) return;
    SetParent(host);
  }
  SetVisible(!Visible());
  if (ViewTabAction) ViewTabAction->SetChecked(Parent()->Visible());
}

// Bound to the mouse and not to a change of tab, because a click on the tab that is already
// current must fold the panel too.
void TTabFrame::PageControlMouseUp(TObject*, TMouseButton, TShiftState, Integer, Integer) { ArrangeTabs(); }

QEL_RTTI(TTabFrame) {
  c.Field("PageControl", &TTabFrame::PageControl);
  c.Field("ViewTabAction", &TTabFrame::ViewTabAction);
  c.Method<&TTabFrame::ViewTabActionExecute>("ViewTabActionExecute");
  c.Method<&TTabFrame::PageControlMouseUp>("PageControlMouseUp");
}

}  // namespace qel
