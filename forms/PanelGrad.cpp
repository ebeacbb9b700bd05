/*
 * Lays out a panel's aligned children in a remembered order and keeps its gradient and hot colour
 * settings. The first AlignControls call records the children of each side through BuildSideLists.
 * That call and later ones then take the alignments in turn, and PlaceAligned cuts each child's
 * strip off one shared rectangle. AlignsBefore takes the order from the recorded lists, so a child
 * moved or hidden in the meantime comes back to its old place.
 */
#include "forms/PanelGrad.h"

#include <algorithm>
#include <vector>

namespace qel {


QEL_RTTI(TAlignControl) {}
QEL_RTTI(TAlignControls) {}

// The defaults repeat the field initialisers in the header and have to change together with them.
// Color1 and Color2 have none, since they start from the panel's own Color.
QEL_RTTI(TPanelGrad) {
  c.Property("GradKind", &TPanelGrad::GradKind, &TPanelGrad::SetGradKind).Default(gkNone);
  c.Property("Color1", &TPanelGrad::Color1, &TPanelGrad::SetColor1).Type(ColorTypeInfo());
  c.Property("Color2", &TPanelGrad::Color2, &TPanelGrad::SetColor2).Type(ColorTypeInfo());
  c.Property("GradDensityPercent", &TPanelGrad::GradDensityPercent, &TPanelGrad::SetGradDensityPercent).Default(50);
  c.Property("ResizeParent", &TPanelGrad::ResizeParent, &TPanelGrad::SetResizeParent).Default(false);
  c.Property("SaveSelfWidth", &TPanelGrad::SaveSelfWidth, &TPanelGrad::SaveSelfWidth).Default(-1);
  c.Property("SaveSelfHeight", &TPanelGrad::SaveSelfHeight, &TPanelGrad::SaveSelfHeight).Default(-1);
  c.Property("SaveParentWidth", &TPanelGrad::SaveParentWidth, &TPanelGrad::SaveParentWidth).Default(-1);
  c.Property("SaveParentHeight", &TPanelGrad::SaveParentHeight, &TPanelGrad::SaveParentHeight).Default(-1);
  c.Property("HotColor", &TPanelGrad::HotColor, &TPanelGrad::HotColor).Type(ColorTypeInfo()).Default(clNone);
  c.Property("HotColor1", &TPanelGrad::HotColor1, &TPanelGrad::HotColor1).Type(ColorTypeInfo()).Default(clNone);
  c.Property("HotColor2", &TPanelGrad::HotColor2, &TPanelGrad::HotColor2).Type(ColorTypeInfo()).Default(clNone);
  c.Property("HotFontColor", &TPanelGrad::HotFontColor, &TPanelGrad::HotFontColor).Type(ColorTypeInfo()).Default(clNone);
  c.Property("OnHot", &TPanelGrad::OnHot, &TPanelGrad::OnHot);
}

QEL_MESSAGES(TPanelGrad) { m.Handle<&TPanelGrad::CMMouseLeave>(CM_MOUSELEAVE); }

int TAlignControls::IndexOfControl(const TControl* control) const {
  for (int i = 0; i < Count(); ++i)
    if (Item(i)->Control == control) return i;
  return -1;
}

TPanelGrad::TPanelGrad(TComponent* owner)
    : TPanel(owner),
      color1_(Color()),
      color2_(Color()),
      leftList_(new TAlignControls),
      rightList_(new TAlignControls),
      topList_(new TAlignControls),
      bottomList_(new TAlignControls) {}

TPanelGrad::~TPanelGrad() {
  delete leftList_;
  delete rightList_;
  delete topList_;
  delete bottomList_;
}

// Goes through the panel's own message handling, so whatever answers a colour change also answers
// a changed gradient setting.
void TPanelGrad::Changed() { Perform(CM_COLORCHANGED, 0, 0); }

void TPanelGrad::SetGradKind(TGradientKind kind) {
  if (kind == gradKind_) return;
  gradKind_ = kind;
  Changed();
}

void TPanelGrad::SetColor1(TColor color) {
  if (color == color1_) return;
  color1_ = color;
  Changed();
}

void TPanelGrad::SetColor2(TColor color) {
  if (color == color2_) return;
  color2_ = color;
  Changed();
}

void TPanelGrad::SetGradDensityPercent(ShortInt density) {
  if (density == density_) return;
  density_ = density;
  Changed();
}

// There is no test for an unchanged value: setting the property again, even to false, takes fresh
// sizes. Without a parent the parent sizes keep what they held, -1 at first.
void TPanelGrad::SetResizeParent(bool value) {
  resizeParent_ = value;
  SaveSelfWidth = Width();
  SaveSelfHeight = Height();
  if (Parent()) {
    SaveParentWidth = Parent()->Width();
    SaveParentHeight = Parent()->Height();
  }
}

void TPanelGrad::CMMouseLeave(TMessage& message) {
  InheritedMessage(this, message);
  // Starts true only for a lit, enabled panel, but OnHot is raised in either case and may change
  // it through the reference. A refusal returns before illuminated_ is cleared, so the panel still
  // counts as lit.
  bool allow = illuminated_ && Enabled();
  if (OnHot) OnHot(this, htLeave, allow);
  if (!allow) return;
  illuminated_ = false;
  bool changed = false;
  if (colorSwapped_) {
    TColor c = Color();
    SetColor(HotColor);
    HotColor = c;
    colorSwapped_ = false;
    changed = true;
  }
  if (color1Swapped_) {
    std::swap(color1_, HotColor1);
    color1Swapped_ = false;
    changed = true;
  }
  if (color2Swapped_) {
    std::swap(color2_, HotColor2);
    color2Swapped_ = false;
    changed = true;
  }
  if (fontColorSwapped_) {
    TColor c = Font()->Color();
    Font()->SetColor(HotFontColor);
    HotFontColor = c;
    fontColorSwapped_ = false;
    changed = true;
  }
  if (changed && Enabled()) Invalidate();
}

// Null for client, custom and unaligned children, which have no recorded order; AlignsBefore then
// compares positions.
TAlignControls* TPanelGrad::SideList(TAlign align) const {
  switch (align) {
    case alLeft: return leftList_;
    case alRight: return rightList_;
    case alTop: return topList_;
    case alBottom: return bottomList_;
    default: return nullptr;
  }
}

// Runs once, and sets its flag even if the panel has no children yet; those that come later are
// ordered by position. Hidden children are recorded too, so they have a place when shown.
void TPanelGrad::BuildSideLists() {
  sideListsBuilt_ = true;
  for (TAlign align : {alLeft, alRight, alTop, alBottom}) {
    const bool horizontal = align == alLeft || align == alRight;
    std::vector<TControl*> side;
    for (int i = 0; i < ControlCount(); ++i)
      if (Controls(i)->Align() == align) side.push_back(Controls(i));
    // All four lists ascend by Left or Top, the right and bottom ones as well; children at equal
    // positions keep their order in Controls. Left-aligned children at 40, 0 and 20 are listed as
    // 0, 20, 40.
    std::stable_sort(side.begin(), side.end(), [horizontal](TControl* a, TControl* b) {
      return horizontal ? a->Left() < b->Left() : a->Top() < b->Top();
    });
    TAlignControls* list = SideList(align);
    for (TControl* c : side) {
      auto* item = static_cast<TAlignControl*>(list->Add());
      item->Control = c;
      item->Size = horizontal ? c->Width() : c->Height();
    }
  }
}

bool TPanelGrad::AlignsBefore(TAlign align, TControl* a, TControl* b) {
  if (TAlignControls* list = SideList(align)) {
    const int ia = list->IndexOfControl(a), ib = list->IndexOfControl(b);
    // Placing works from the panel's edge inwards, so right and bottom read their lists backwards.
    // Of two right-aligned children recorded at Left 100 and 150, the second has index 1, goes
    // first and gets the outer edge.
    if (ia >= 0 && ib >= 0) return align == alTop || align == alLeft ? ia < ib : ia > ib;
  }
  switch (align) {
    case alTop: return a->Top() < b->Top();
    // Bottom and right count a tie as before, so of two unlisted children with the same far edge
    // the later one is placed first, further out.
    case alBottom: return b->Top() + b->Height() <= a->Top() + a->Height();
    case alLeft: return a->Left() < b->Left();
    case alRight: return b->Left() + b->Width() <= a->Left() + a->Width();
    case alCustom: return CustomAlignInsertBefore(a, b);
    default: return false;
  }
}

void TPanelGrad::PlaceAligned(TAlign align, TRect& rect) {
  std::vector<TControl*> list;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (c->Align() != align || (align != alNone && !c->Visible())) continue;
    // Insertion sort: the child goes in front of the first one it precedes, or at the end if there
    // is none.
    std::size_t j = 0;
    while (j < list.size() && !AlignsBefore(align, c, list[j])) ++j;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(j), c);
  }
  for (TControl* c : list) {
    if (align == alNone) continue;
    // Each child starts with the whole remaining rectangle, and its alignment then narrows that. A
    // client child keeps all of it and takes nothing off, so several client children cover the
    // same area.
    Integer left = rect.Left, top = rect.Top, width = rect.Width(), height = rect.Height();
    // An inverted remaining rectangle leaves the child its own extent.
    if (width < 0) width = c->Width();
    if (height < 0) height = c->Height();
    switch (align) {
      case alTop: height = c->Height(); break;
      case alBottom: top = rect.Bottom - c->Height(); height = c->Height(); break;
      case alLeft: width = c->Width(); break;
      case alRight: left = rect.Right - c->Width(); width = c->Width(); break;
      case alCustom:
        left = c->Left(), top = c->Top(), width = c->Width(), height = c->Height();
        CustomAlignPosition(c, left, top, width, height, rect);
        break;
      default: break;
    }
    c->SetBounds(left, top, std::max<Integer>(width, 0), std::max<Integer>(height, 0));
    // The child's own size after placing (constraints may have changed it).
    switch (align) {
      case alTop: rect.Top += c->Height(); break;
      case alBottom: rect.Bottom -= c->Height(); break;
      case alLeft: rect.Left += c->Width(); break;
      case alRight: rect.Right -= c->Width(); break;
      default: break;
    }
  }
}

void TPanelGrad::AlignControls(TControl* /*control*/, TRect& rect) {
  if (!sideListsBuilt_) BuildSideLists();
  bool anyPlaced = false;
  for (int i = 0; i < ControlCount() && !anyPlaced; ++i) {
    TControl* c = Controls(i);
    anyPlaced = c->Align() != alNone || c->Anchors() != TAnchors{akLeft, akTop};
  }
  // With only unaligned children on the default left and top anchors, the rectangle is left as it
  // came.
  if (!anyPlaced) return;
  AdjustClientRect(rect);
  // The order decides who gets the corners: top and bottom span the full width, left and right fit
  // between them. In a 200 by 100 area a top child 20 high gets 200 by 20, a left child 50 wide
  // then gets 50 by 80, and the client child gets the remaining 150 by 80.
  for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient, alCustom, alNone}) PlaceAligned(align, rect);
}

}  // namespace qel
