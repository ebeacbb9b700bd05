/*
 * Gives a frame with a group box two ways to appear: on a tab sheet of its own, or directly in a
 * parent whose visibility its view action toggles. The constructor works out the owner first and
 * leaves placement to AfterConstruction, which goes through SetParentComponent; a page control or
 * tab sheet leads from there to AdoptTabSheet. Caption and image setters first bring the frame
 * back to its own tab, then write to the tab or the action, depending on the parent. Showing the
 * frame, by tab or by action, ends in ViewFrameActionExecute, which may close data sets on the
 * page being left and opens the trees here. The sheet and the data source are held as plain
 * pointers that Notification clears.
 */
#include "forms/qelgbfr.h"

#include "core/qelcls.h"
#include "core/qelsys.h"
#include "core/qelunits.h"
#include "forms/qelaccessctrls.h"
#include "forms/qelctrls.h"
#include "forms/qeltabfr.h"
#include "grids/qeldbtreeview.h"
#include "platform/classes/actions.h"
#include "platform/classes/shortcuts.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/resources.h"

namespace qel {

namespace {

// The component names here must match the c.Field names at the end, and the OnExecute handler must
// match a c.Method name, since the text is bound to the class by name.
const TFormText groupBoxFrameText("TGroupBoxFrame", R"(inherited GroupBoxFrame: TGroupBoxFrame
  object GroupBox: TQELFilterGroupBox
    Left = 0
    Top = 0
    Width = 320
    Height = 240
    Align = alClient
    BorderWidth = 4
    Caption = 'GroupBox'
    TabOrder = 0
  end
  inherited ActionList: TActionList
    object ViewFrameAction: TAction
      Category = '0\Вид'
      AutoCheck = True
      Caption = '&'
      GroupIndex = 3
      Visible = False
      OnExecute = ViewFrameActionExecute
    end
  end
end)");

void InitializeQelgbfr() {
  RegisterClasses({TActionFrame::StaticClass(), TGroupBoxFrame::StaticClass()});
  RegisterScriptClasses({TGroupBoxFrame::StaticClass()});
}
// The rank is taken from that of qeltabfr, so this unit keeps its distance of ten when that one
// moves.
[[maybe_unused]] const bool qelgbfrRegistered =
    RegisterUnit({UnitRank::qeltabfr - 10, "qelgbfr", &InitializeQelgbfr, nullptr});

// Tree views keep their data sets open, but the controls inside them are still visited. The walk
// goes backwards, and the index is tested again on each step because closing a data set can run
// handlers that remove controls.
void CloseFrameDataSets(TWinControl* control) {
  for (int i = control->ControlCount() - 1; i >= 0; --i) {
    if (i >= control->ControlCount()) continue;
    auto* child = dynamic_cast<TWinControl*>(control->Controls(i));
    if (!child) continue;
    if (!dynamic_cast<TDBTreeView*>(child)) {
      // The cast relies on the class passed as the last argument, which asks for a TDataSource
      // property. A control without such a property, or with none set, is passed over.
      auto* source = static_cast<TDataSource*>(GetObjectPropByName(child, "DataSource", TDataSource::StaticClass()));
      if (source && source->DataSet()) source->DataSet()->Close();
    }
    CloseFrameDataSets(child);
  }
}

// Not the mirror image of closing: only the data sets of tree views are opened, so a grid's data
// set closed above has to be opened by other means.
void OpenFrameTrees(TWinControl* control) {
  for (int i = 0; i < control->ControlCount(); ++i) {
    auto* child = dynamic_cast<TWinControl*>(control->Controls(i));
    if (!child) continue;
    if (auto* tree = dynamic_cast<TDBTreeView*>(child)) {
      TDataSource* source = tree->DataSource();
      if (source && source->DataSet()) source->DataSet()->Open();
    }
    OpenFrameTrees(child);
  }
}

// The name, or the first of Name_1, Name_2... that no other component of
// the owner has.
std::string UniqueNameIn(TComponent* owner, const std::string& name) {
  // An empty name is returned as it is. With Frame and Frame_1 taken, the loop tries Frame_1, then
  // returns Frame_2.
  if (name.empty() || !owner->FindComponent(name)) return name;
  for (int i = 1;; ++i) {
    std::string candidate = name + "_" + std::to_string(i);
    if (!owner->FindComponent(candidate)) return candidate;
  }
}

}  // namespace

void SetFrameDataSetsActive(TWinControl* frame, bool active) {
  if (!frame) return;
  if (active) OpenFrameTrees(frame);
  else CloseFrameDataSets(frame);
}

// ---- Construction and placement

TGroupBoxFrame::TPlacement TGroupBoxFrame::PlacementFor(TComponent* owner) {
  // For a page control the new sheet becomes the owner of the frame as well as its place. A tab
  // frame stays the owner and only the placement waits; any other owner gets no placement here.
  if (auto* pageControl = dynamic_cast<TPageControl*>(owner)) {
    TTabSheet* sheet = CreateOwnTabSheet(pageControl);
    return {sheet, sheet, pageControl};
  }
  if (dynamic_cast<TTabFrame*>(owner)) return {owner, nullptr, owner};
  return {owner, nullptr, nullptr};
}

// The sheet has to exist before the base class is constructed, because it is passed there as the
// owner. Delegating lets PlacementFor run once and hand over all three values.
TGroupBoxFrame::TGroupBoxFrame(TComponent* owner) : TGroupBoxFrame(PlacementFor(owner)) {}

TGroupBoxFrame::TGroupBoxFrame(const TPlacement& placement)
    : TActionFrame(placement.Owner), ownTabSheet_(placement.Sheet), placeOn_(placement.PlaceOn) {
  if (ownTabSheet_) ownTabSheet_->FreeNotification(this);
}

// The sheet can outlive the frame, so its OnShow must not keep pointing here. It is cleared only
// while it is still bound to this frame, as another frame may have taken the sheet over.
TGroupBoxFrame::~TGroupBoxFrame() {
  if (ownTabSheet_) {
    ownTabSheet_->RemoveFreeNotification(this);
    if (ownTabSheet_->OnShow.Method().Data == this) ownTabSheet_->OnShow = {};
  }
  if (visDataSource_) visDataSource_->RemoveFreeNotification(this);
}

void TGroupBoxFrame::AfterConstruction() {
  TActionFrame::AfterConstruction();
  // Placement waits until now because a virtual call made in the constructor would not reach an
  // override in a derived class. The field is cleared first, so the placement is used once.
  if (TComponent* target = placeOn_) {
    placeOn_ = nullptr;
    SetParentComponent(target);
  }
}

TTabSheet* TGroupBoxFrame::CreateOwnTabSheet(TComponent* pageControl) {
  // The cast is unchecked: callers pass only what they have already found to be a page control.
  auto* control = static_cast<TPageControl*>(pageControl);
  // A page control without owner keeps the sheet itself, so that the
  // sheet is freed with something.
  TComponent* sheetOwner = control->Owner() ? control->Owner() : control;
  auto* sheet = Create<TQELTabSheet>(sheetOwner);
  sheet->SetPageControl(control);
  sheet->SetTabVisible(true);
  return sheet;
}

TTabSheet* TGroupBoxFrame::ParentSheet() const { return dynamic_cast<TTabSheet*>(Parent()); }

// The sheet must be on a page control, whose owner is read without a test; both calls in
// SetParentComponent check this first. A sheet given up here is not freed, only no longer watched.
void TGroupBoxFrame::AdoptTabSheet(TTabSheet* sheet) {
  if (ownTabSheet_ != sheet) {
    if (ownTabSheet_) ownTabSheet_->RemoveFreeNotification(this);
    ownTabSheet_ = sheet;
    sheet->FreeNotification(this);
  }
  sheet->OnShow = EventOf<&TGroupBoxFrame::ShowFrame>(this);
  if (TComponent* owner = sheet->PageControl()->Owner(); owner && owner != Owner()) {
    // Two frames of one class made on one page control carry the same
    // name from their text: the second is numbered, as a root read beside
    // a sibling of its name is.
    SetName(UniqueNameIn(owner, Name()));
    ChangeOwner(this, owner);
  }
  // The base version is called by name, since the override in this class would lead straight back
  // here.
  TActionFrame::SetParentComponent(sheet);
  // Now that the parent is a sheet, this carries the action's caption over to the tab. The order
  // counts: SetCaption hides the view action and SetImageIndex, coming after it, shows it again.
  SetCaption(Caption());
  SetImageIndex(-1);
}

void TGroupBoxFrame::SetParentComponent(TComponent* value) {
  if (auto* sheet = dynamic_cast<TTabSheet*>(value); sheet && sheet->PageControl()) {
    AdoptTabSheet(sheet);
  } else if (auto* pageControl = dynamic_cast<TPageControl*>(value)) {
    // An existing own tab is used again, even if it is on another page control than the one given.
    // A new one is registered here because AdoptTabSheet skips registration for a sheet that is
    // already the own one.
    if (!ownTabSheet_) {
      ownTabSheet_ = CreateOwnTabSheet(pageControl);
      ownTabSheet_->FreeNotification(this);
    }
    if (ownTabSheet_->PageControl()) AdoptTabSheet(ownTabSheet_);
    else TActionFrame::SetParentComponent(value);
  } else if (auto* tabFrame = dynamic_cast<TTabFrame*>(value); tabFrame && tabFrame->PageControl) {
    // Calls itself with the tab frame's page control, so the branch above does the work.
    SetParentComponent(tabFrame->PageControl);
  } else {
    TActionFrame::SetParentComponent(value);
  }
}

// Without this, the destructor and the setters would use a sheet or data source that has already
// been freed.
void TGroupBoxFrame::Notification(TComponent* component, TOperation operation) {
  TActionFrame::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == ownTabSheet_) ownTabSheet_ = nullptr;
  if (component == visDataSource_) visDataSource_ = nullptr;
}

void TGroupBoxFrame::ReturnToOwnTabSheet() {
  if (ownTabSheet_ && Parent() != ownTabSheet_) SetParent(ownTabSheet_);
}

// ---- Caption, image and short-cut

std::string TGroupBoxFrame::Caption() const { return ViewFrameAction ? ViewFrameAction->Caption() : std::string(); }

// On a tab the sheet carries the text, while the action is hidden and the group box gets "&".
// Elsewhere "&" stands for no caption: it hides the action, and a text such as "Orders" shows it.
void TGroupBoxFrame::SetCaption(const std::string& value) {
  ReturnToOwnTabSheet();
  if (TTabSheet* sheet = ParentSheet()) {
    if (ViewFrameAction) ViewFrameAction->SetVisible(false);
    sheet->SetCaption(value);
    if (GroupBox) GroupBox->SetFilterCaption("&");
    return;
  }
  if (ViewFrameAction) {
    ViewFrameAction->SetVisible(value != "&");
    ViewFrameAction->SetCaption(value);
  }
  if (GroupBox) GroupBox->SetFilterCaption(value);
}

Integer TGroupBoxFrame::ImageIndex() const { return ViewFrameAction ? ViewFrameAction->ImageIndex() : -1; }

void TGroupBoxFrame::SetImageIndex(Integer value) {
  ReturnToOwnTabSheet();
  if (TTabSheet* sheet = ParentSheet()) sheet->SetImageIndex(value);
  if (!ViewFrameAction) return;
  ViewFrameAction->SetImageIndex(value);
  // Any value, -1 included, makes the action visible again.
  ViewFrameAction->SetVisible(true);
}

std::string TGroupBoxFrame::ShortCut() const {
  return ViewFrameAction ? ShortCutToText(ViewFrameAction->ShortCut()) : std::string();
}

void TGroupBoxFrame::SetShortCut(const std::string& value) {
  if (!ViewFrameAction) return;
  // Zero means no short-cut, so an empty text clears the one that was set.
  TShortCut shortCut = 0;
  if (!value.empty()) {
    try {
      shortCut = TextToShortCut(value);
    } catch (const Exception&) {
      shortCut = 0;  // a text that names no short-cut leaves none
    }
  }
  ViewFrameAction->SetShortCut(shortCut);
}

void TGroupBoxFrame::SetVisDataSource(TDataSource* value) {
  // Leaving early on the same value keeps the free notification from being removed and added again
  // for nothing.
  if (value == visDataSource_) return;
  if (visDataSource_) visDataSource_->RemoveFreeNotification(this);
  visDataSource_ = value;
  if (value) value->FreeNotification(this);
}

// ---- Showing

void TGroupBoxFrame::SetVisible(bool value) {
  if (TTabSheet* sheet = ParentSheet(); sheet && sheet->TabVisible() && sheet->PageControl()) {
    sheet->PageControl()->SetActivePage(sheet);
    // A sheet made by CreateOwnTabSheet has the page control's owner as its owner, which is how
    // the tab frame is found here.
    if (auto* tabFrame = dynamic_cast<TTabFrame*>(sheet->Owner())) tabFrame->ArrangeTabs();
  }
  TActionFrame::SetVisible(value);
}

void TGroupBoxFrame::ShowFrame(TObject* sender) {
  // Runs whatever handler the action has, so one assigned in place of ViewFrameActionExecute also
  // takes effect when the tab is shown.
  if (ViewFrameAction && ViewFrameAction->OnExecute()) ViewFrameAction->OnExecute()(sender);
}

void TGroupBoxFrame::ViewFrameActionExecute(TObject* sender) {
  ReturnToOwnTabSheet();
  if (TTabSheet* sheet = ParentSheet()) {
    TPageControl* pageControl = sheet->PageControl();
    TTabSheet* active = pageControl ? pageControl->ActivePage() : nullptr;
    // The page being left is looked at before the active page changes below. Only its first
    // control is tested, and its data sets close only if that frame has CloseDataSets set. When
    // this sheet is already active, nothing is closed.
    if (active && active != sheet && active->ControlCount() > 0) {
      auto* shown = dynamic_cast<TGroupBoxFrame*>(active->Controls(0));
      if (shown && shown->CloseDataSets()) SetFrameDataSetsActive(shown, false);
    }
    // Only an action switches the page; a call from the sheet's OnShow has another sender and
    // leaves the active page alone.
    if (pageControl && dynamic_cast<TBasicAction*>(sender) && sheet->TabVisible()) pageControl->SetActivePage(sheet);
  } else if (TWinControl* parent = Parent()) {
    // Without a tab the action is a toggle for the whole parent, and its check mark follows the
    // parent's new state.
    parent->SetVisible(!parent->Visible());
    if (ViewFrameAction) ViewFrameAction->SetChecked(parent->Visible());
  }
  if (openDataSets_) SetFrameDataSetsActive(this, true);
}

QEL_RTTI(TGroupBoxFrame) {
  c.Field("GroupBox", &TGroupBoxFrame::GroupBox);
  c.Field("ViewFrameAction", &TGroupBoxFrame::ViewFrameAction);
  // Visible is published with this class's setter, so writing the property also activates the tab.
  // The defaults of OpenDataSets and CloseDataSets below must agree with the field initialisers,
  // or a form that leaves them out would load with other values.
  c.Property("Visible", &TControl::Visible, &TGroupBoxFrame::SetVisible).Default(true);
  c.Property("Caption", &TGroupBoxFrame::Caption, &TGroupBoxFrame::SetCaption);
  c.Property("ImageIndex", &TGroupBoxFrame::ImageIndex, &TGroupBoxFrame::SetImageIndex);
  c.Property("ShortCut", &TGroupBoxFrame::ShortCut, &TGroupBoxFrame::SetShortCut);
  c.Property("OpenDataSets", &TGroupBoxFrame::OpenDataSets, &TGroupBoxFrame::SetOpenDataSets).Default(true);
  c.Property("CloseDataSets", &TGroupBoxFrame::CloseDataSets, &TGroupBoxFrame::SetCloseDataSets).Default(false);
  c.Property("VisField", &TGroupBoxFrame::VisField, &TGroupBoxFrame::SetVisField);
  c.Property("VisDataSource", &TGroupBoxFrame::VisDataSource, &TGroupBoxFrame::SetVisDataSource);
  c.Method<&TGroupBoxFrame::ShowFrame>("ShowFrame");
  c.Method<&TGroupBoxFrame::ViewFrameActionExecute>("ViewFrameActionExecute");
}

}  // namespace qel
