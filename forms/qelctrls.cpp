/*
 * Provides three independent controls: a group box that writes record count and search text into
 * its title, a splitter that jumps to either end and back on a click, and a panel that brings its
 * own splitter. The group box is driven by its data link, whose callbacks rebuild the title. The
 * splitter works out a target on mouse release and reaches it by a simulated drag. The panel
 * creates its splitter when first needed and keeps it in step with its alignment, size and
 * visibility.
 */
#include "forms/qelctrls.h"

#include "core/qelcls.h"
#include "core/qelunits.h"
#include "data/qeldbintf.h"
#include "platform/db/dataset.h"
#include "platform/ui/forms.h"
#include "platform/rtl/scopeguard.h"
#include "platform/ui/uitest.h"

namespace qel {

QEL_RTTI(TQELGroupBox) { c.Property("BorderWidth", &TWinControl::BorderWidth, &TWinControl::SetBorderWidth).Default(0); }

QEL_RTTI(TFilterGroupBoxDataLink) {}

QEL_RTTI(TQELFilterGroupBox) {
  c.Property("DataSource", &TQELFilterGroupBox::DataSource, &TQELFilterGroupBox::SetDataSource);
  c.Property("FilterVisible", &TQELFilterGroupBox::FilterVisible, &TQELFilterGroupBox::SetFilterVisible)
      .Default(true);
  c.Property("RecCountVisible", &TQELFilterGroupBox::RecCountVisible, &TQELFilterGroupBox::SetRecCountVisible)
      .Default(true);
  // Published under the name of the inherited property, so form text holds the plain caption and
  // not the title with count and search text added.
  c.Property("Caption", &TQELFilterGroupBox::FilterCaption, &TQELFilterGroupBox::SetFilterCaption);
}

QEL_RTTI(TQELSplitter) {}

QEL_RTTI(TSplitterPanel) { c.Property("Splitter", &TSplitterPanel::Splitter); }

QEL_MESSAGES(TSplitterPanel) { m.Handle<&TSplitterPanel::CMVisibleChanged>(CM_VISIBLECHANGED); }

// ---- Filter group box

void TFilterGroupBoxDataLink::ActiveChanged() { box_->UpdateTitle(); }

void TFilterGroupBoxDataLink::DataSetChanged() { box_->UpdateTitle(); }

TQELFilterGroupBox::TQELFilterGroupBox(TComponent* owner)
    : TQELGroupBox(owner), link_(new TFilterGroupBoxDataLink(this)) {}

TQELFilterGroupBox::~TQELFilterGroupBox() { delete link_; }

// The source often belongs to another owner, so the box asks to be told when it is freed;
// Notification then detaches the link.
void TQELFilterGroupBox::SetDataSource(TDataSource* source) {
  if (source == link_->DataSource()) return;
  link_->SetDataSource(source);
  if (source) source->FreeNotification(this);
}

void TQELFilterGroupBox::SetFilterCaption(const std::string& caption) {
  caption_ = caption;
  UpdateTitle();
}

// Builds the title anew from the plain caption. With caption "Orders", 12 records and search text
// "abc" it gives "Orders [12]  abc"; with a closed data set or none, just "Orders". A "&" as
// caption or as present title gives an empty title.
void TQELFilterGroupBox::UpdateTitle() {
  std::string title;
  if (Caption() != "&" && caption_ != "&") {
    title = caption_;
    TDataSet* dataSet = link_->DataSource() ? link_->DataSource()->DataSet() : nullptr;
    if (dataSet && dataSet->Active()) {
      if (recCountVisible_) title += " [" + std::to_string(dataSet->RecordCount()) + "]";
      ISearchDataSet* search = nullptr;
      if (filterVisible_ && GetIntf(dataSet, ISearchDataSet::IID, reinterpret_cast<void**>(&search))) {
        title += "  " + search->GetSearchText();
        // GetIntf hands over a counted reference, which has to be given back.
        search->Release();
      }
    }
  }
  // Data changes can come often; an unchanged title is not set again, which saves the repaint.
  if (title != Caption()) SetCaption(title);
}

void TQELFilterGroupBox::Notification(TComponent* component, TOperation operation) {
  TQELGroupBox::Notification(component, operation);
  if (operation == opRemove && link_ && component == link_->DataSource()) link_->SetDataSource(nullptr);
}

// ---- Splitter

TQELSplitter::TQELSplitter(TComponent* owner) : TSplitter(owner) { SetResizeStyle(rsUpdate); }

void TQELSplitter::Paint() {
  TSplitter::Paint();
  TCanvas* canvas = Canvas();
  // A system colour is an index and not a colour value, so it is resolved before the exclusive or.
  // Grey F0F0F0 gives A5A5A5, which stands out from the background.
  const TColor marker = ColorToRGB(Color()) ^ 0x555555;
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Pen()->SetMode(pmCopy);
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetColor(marker);
  canvas->Brush()->SetColor(marker);
  const TRect r = ClientRect();
  // Two arrowheads mark the click zones of TargetPosition. With thickness 4 and length 200 they
  // cover 4 to 10 and 189 to 195, inside the zones below 16 and above 184. The first points to the
  // near end, the second to the far end.
  if (Align() == alTop || Align() == alBottom) {
    const Integer t = Height(), l = Width();
    canvas->Polygon({Point(t, r.Bottom - 1), Point(2 * t - 1, r.Top), Point(3 * t - 2, r.Bottom - 1)});
    canvas->Polygon({Point(l - t - 1, r.Top), Point(l - 2 * t, r.Bottom - 1), Point(l - 3 * t + 1, r.Top)});
  } else if (Align() == alLeft || Align() == alRight) {
    const Integer t = Width(), l = Height();
    canvas->Polygon({Point(r.Right - 1, t), Point(r.Left, 2 * t - 1), Point(r.Right - 1, 3 * t - 2)});
    canvas->Polygon({Point(r.Left, l - t - 1), Point(r.Right - 1, l - 2 * t), Point(r.Left, l - 3 * t + 1)});
  }
}

// Chooses where a click sends the splitter. A non-zero centre_ means it was sent to an end and
// holds the middle of its former place: at position 200 with thickness 6, a click near the start
// saves 203 and returns 0, and a second click there returns 203 - 3 = 200. Clicking the opposite
// zone moves it to the other end and keeps the saved place. A click between the zones restores it,
// or returns the position unchanged when nothing is saved. On a short bar where the zones overlap,
// the start zone wins.
Integer TQELSplitter::TargetPosition(Integer position, Integer thickness, Integer along, Integer length) {
  // Further than a window on this screen reaches, so the drag runs as far as the splitter lets it.
  const Integer farEnd = Screen->Width() + Screen->Height();
  if (along < 4 * thickness) {
    if (centre_ == 0) {
      centre_ = position + thickness / 2;
      return 0;
    }
    if (position == 0) {
      const Integer target = centre_ - thickness / 2;
      centre_ = 0;
      return target;
    }
    return 0;
  }
  if (along > length - 4 * thickness) {
    if (centre_ == 0) {
      centre_ = position + thickness / 2;
      return farEnd;
    }
    if (position == 0) return farEnd;
    const Integer target = centre_ - thickness / 2;
    centre_ = 0;
    return target;
  }
  if (centre_ != 0) {
    const Integer target = centre_ - thickness / 2;
    centre_ = 0;
    return target;
  }
  return position;
}

void TQELSplitter::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  // Ends the user's own drag first, so the position read below is the final one.
  TSplitter::MouseUp(button, shift, x, y);
  // The release of the simulated drag below comes back here.
  if (ComponentState().Contains(csDesigning) || dragging_) return;
  // True when the splitter moves up and down, that is, when the bar itself lies flat. The click is
  // then measured along x, otherwise along y.
  const bool vertical = Align() == alTop || Align() == alBottom;
  if (!vertical && Align() != alLeft && Align() != alRight) return;
  const Integer position = vertical ? Top() : Left();
  const Integer thickness = vertical ? Height() : Width();
  const Integer along = vertical ? x : y;
  const Integer length = vertical ? Width() : Height();
  const Integer target = TargetPosition(position, thickness, along, length);
  if (target == position) return;
  // Dragged there, so the neighbours resize as the user's drag makes them.
  const Integer delta = target - position;
  // Stays set through the three simulated events, so that the inner release returns early instead
  // of choosing a new target.
  ValueRestorer guard(dragging_, true);
  SimulateMouseDown(this, mbLeft, {}, x, y);
  SimulateMouseMove(this, TShiftState{ssLeft}, vertical ? x : x + delta, vertical ? y + delta : y);
  SimulateMouseUp(this, mbLeft, {}, vertical ? x : x + delta, vertical ? y + delta : y);
}

// ---- Splitter panel

TSplitterPanel::TSplitterPanel(TComponent* owner) : TQELPanel(owner) {
  // Two pixels is the smallest size that still counts as open in SplitterShouldShow and
  // CMVisibleChanged.
  SetBounds(Left(), Top(), 2, 2);
  if (!ComponentState().Contains(csDesigning) && dynamic_cast<TWinControl*>(owner)) SetParentComponent(owner);
}

// The splitter belongs to the panel's owner and is not freed here; only the notice is withdrawn,
// so that it does not reach a panel already gone.
TSplitterPanel::~TSplitterPanel() {
  if (splitter_) splitter_->RemoveFreeNotification(this);
}

bool TSplitterPanel::SplitterShouldShow() const { return Visible() && Width() > 1 && Height() > 1; }

// Needs an existing splitter, which the caller checks. The splitter must lie on the inner side of
// the panel, as aligned controls are ordered by position and it resizes its neighbour: a left
// panel at 0 with width 150 puts it at 150, a right panel at 500 puts it at 496.
void TSplitterPanel::PlaceSplitter() {
  splitter_->SetVisible(SplitterShouldShow());
  splitter_->SetAlign(Align());
  switch (Align()) {
    case alTop: splitter_->SetBounds(splitter_->Left(), Top() + Height(), splitter_->Width(), 4); break;
    case alBottom: splitter_->SetBounds(splitter_->Left(), Top() - 4, splitter_->Width(), 4); break;
    case alLeft: splitter_->SetBounds(Left() + Width(), splitter_->Top(), 4, splitter_->Height()); break;
    case alRight: splitter_->SetBounds(Left() - 4, splitter_->Top(), 4, splitter_->Height()); break;
    default: break;
  }
}

void TSplitterPanel::SetAlign(TAlign align) {
  TQELPanel::SetAlign(align);
  if (ComponentState().Contains(csDesigning)) return;
  if (align != alTop && align != alBottom && align != alLeft && align != alRight) return;
  // A hidden or collapsed panel gets no splitter yet; CMVisibleChanged calls back here when the
  // panel is shown.
  if (!splitter_ && SplitterShouldShow()) {
    SetParentColor(true);
    splitter_ = new TSplitter(Owner());
    splitter_->FreeNotification(this);
    splitter_->SetParent(Parent());
    splitter_->SetParentColor(true);
  }
  if (splitter_) PlaceSplitter();
}

// Hiding shrinks the panel to 1 pixel and showing brings the old size back. Sizes below 2 are not
// saved, so the collapsed size cannot replace the real one: a width of 150 is saved, becomes 1
// when hidden, and returns to 150 when shown.
void TSplitterPanel::CMVisibleChanged(TMessage& message) {
  InheritedMessage(this, message);
  if (ComponentState().Contains(csDesigning)) return;
  if (Width() >= 2 && Height() >= 2) {
    savedWidth_ = Width();
    savedHeight_ = Height();
  }
  const bool horizontal = Align() == alLeft || Align() == alRight;
  const bool vertical = Align() == alTop || Align() == alBottom;
  if (Visible()) {
    if (horizontal) SetWidth(savedWidth_);
    if (vertical) SetHeight(savedHeight_);
  } else {
    if (horizontal) SetWidth(1);
    if (vertical) SetHeight(1);
  }
  // Comes after the resizing, because the splitter's visibility depends on the new size.
  if (splitter_) splitter_->SetVisible(SplitterShouldShow());
  else if (Visible()) SetAlign(Align());
}

void TSplitterPanel::Loaded() {
  TQELPanel::Loaded();
  if (ComponentState().Contains(csDesigning)) return;
  // Controls that the form text made as components of the panel but left without a parent would
  // not appear; they are placed on the panel here.
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* control = dynamic_cast<TControl*>(Components(i)); control && !control->Parent())
      control->SetParent(this);
}

// Once the pointer is cleared, a later SetAlign can create a new splitter.
void TSplitterPanel::Notification(TComponent* component, TOperation operation) {
  TQELPanel::Notification(component, operation);
  if (operation == opRemove && component == splitter_) splitter_ = nullptr;
}

namespace {

void InitializeQelCtrls() {
  // The data link is left out, as the group box creates it itself and form text does not name it.
  RegisterClasses({TQELGroupBox::StaticClass(), TQELFilterGroupBox::StaticClass(), TQELSplitter::StaticClass(),
                   TSplitterPanel::StaticClass()});
}

[[maybe_unused]] const bool qelCtrlsRegistered =
    RegisterUnit({UnitRank::qelaccessctrls - 10, "qelctrls", &InitializeQelCtrls, nullptr});

}  // namespace

}  // namespace qel
