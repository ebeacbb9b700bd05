/*
 * Keeps the values of a text format next to a set of assigned bits. Alignment, colour and layout
 * are resolved at each read, while the font is a real copy of the parent's that has to be
 * refreshed. Direct edits of the font or a pen reach the bits through OnChange handlers, so code
 * that copies an inherited font must keep its handler detached. Changes of alignment, layout, font
 * and pens go first to OnChange and then up to the parent format; a colour change goes to neither.
 */
#include "grids/qelformat.h"

#include "core/qelco.h"
#include "core/qelsys.h"
#include "grids/qeltextstyles.h"
#include "platform/classes/events.h"

namespace qel {

QEL_RTTI(TTextFormat) {
  c.Property("Alignment", &TTextFormat::Alignment, &TTextFormat::SetAlignment)
      .Stored(&TTextFormat::IsAlignmentStored);
  // Not written to form text: reading the stored values runs their setters or handlers, which set
  // the bits again.
  c.Property("AssignedValues", &TTextFormat::AssignedValues, &TTextFormat::SetAssignedValues).Stored(false);
  c.Property("Bevel", &TTextFormat::Bevel, &TTextFormat::SetBevel).Stored(false);
  c.Property("Left", &TTextFormat::Left, &TTextFormat::SetLeft).Stored(&TTextFormat::IsLeftStored);
  c.Property("Top", &TTextFormat::Top, &TTextFormat::SetTop).Stored(&TTextFormat::IsTopStored);
  c.Property("Right", &TTextFormat::Right, &TTextFormat::SetRight).Stored(&TTextFormat::IsRightStored);
  c.Property("Bottom", &TTextFormat::Bottom, &TTextFormat::SetBottom).Stored(&TTextFormat::IsBottomStored);
  c.Property("Color", &TTextFormat::Color, &TTextFormat::SetColor).Type(ColorTypeInfo())
      .Stored(&TTextFormat::IsColorStored);
  c.Property("Font", &TTextFormat::Font, &TTextFormat::SetFont).Stored(&TTextFormat::IsFontStored);
  c.Property("Layout", &TTextFormat::Layout, &TTextFormat::SetLayout).Stored(&TTextFormat::IsLayoutStored);
}

QEL_RTTI(TTextFormats) {}

TTextFormat::TTextFormat(TCollection* collection) : TNamedCollectionItem(collection) { Initialize(); }

TTextFormat::TTextFormat(TCollection* collection, TTextFormat* parent)
    : TNamedCollectionItem(collection), parentFormat_(parent) {
  if (parent) CoLinkObjects(this, parent);
  Initialize();
}

// Both constructors end here. Handlers are attached only after the start values are in place, and
// the bits are cleared, so a new format counts as having nothing assigned.
void TTextFormat::Initialize() {
  font_ = new TFont;
  for (TPen*& pen : pens_) {
    pen = new TPen;
    pen->SetStyle(psClear);
    pen->OnChange = EventOf<&TTextFormat::PenChanged>(this);
  }
  bevel_ = bvNone;
  TTextFormat* parent = GetParentFormat();
  if (parent != this) font_->Assign(parent->Font());
  assigned_ = {};
  font_->OnChange = EventOf<&TTextFormat::FontChanged>(this);
  layout_ = tlCenter;
}

TTextFormat::~TTextFormat() {
  for (TPen* pen : pens_) delete pen;
  delete font_;
}

void TTextFormat::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  // Once the reference is gone, GetParentFormat as defined here returns the format itself, and
  // unassigned colour and layout fall back to clBtnFace and tlCenter.
  if (operation == opRemove && parentFormat_ && IsCoComponentOfItem(component, parentFormat_))
    parentFormat_ = nullptr;
}

// ---- Assigning -----------------------------------------------------------------------------

void TTextFormat::Assign(TPersistent* source) {
  if (source && source->Is<TTextFormat>()) {
    AssignDefined(static_cast<TTextFormat*>(source));
    return;
  }
  inherited::Assign(source);
}

void TTextFormat::AssignDefined(TTextFormat* source) {
  const TFormatValues values = source->assigned_;
  if (values.Contains(fvAlignment)) SetAlignment(source->alignment_);
  if (values.Contains(fvColor)) SetColor(source->color_);
  if (values.Contains(fvFont)) font_->Assign(source->font_);
  if (values.Contains(fvLayout)) SetLayout(source->layout_);
  constexpr TFormatValue penBits[4] = {fvLeft, fvTop, fvRight, fvBottom};
  // The bevel kind travels only with at least one assigned pen. The pens are copied as they are,
  // not computed anew: with only fvLeft in the source, the left pen and the bevel kind are taken
  // and the other three pens stay.
  if (!(values * TFormatValues{fvLeft, fvTop, fvRight, fvBottom}).Empty()) {
    bevel_ = source->bevel_;
    for (int i = 0; i < 4; ++i)
      if (values.Contains(penBits[i])) pens_[i]->Assign(source->pens_[i]);
  }
}

// ---- Values and their defaults ---------------------------------------------------------------

TTextFormat* TTextFormat::GetFormatOfKind(int kind) {
  // Data and FlippedCurrent keep this name, while kind 4 looks up "SumFixedFormat". If the style
  // is not found, the format itself is the answer.
  const char* style = "BaseFormat";
  if (kind == FormatKind::Fixed)
    style = "FixedFormat";
  else if (kind == FormatKind::Highlight)
    style = "HighlightFormat";
  else if (kind == FormatKind::Sum)
    style = "SumFixedFormat";
  qeltextstyles::TTextStyle* found = FindTextStyle(TextStyles, style);
  return found ? found->Format() : this;
}

TAlignment TTextFormat::GetDefaultAlignment() const { return taLeftJustify; }

// Returning the format itself marks the end of the chain. Callers compare the result with this
// before asking it for a value; otherwise Color and InheritedColor would call each other without
// end.
TTextFormat* TTextFormat::GetParentFormat() const {
  return parentFormat_ ? parentFormat_ : const_cast<TTextFormat*>(this);
}

TAlignment TTextFormat::Alignment() const {
  return assigned_.Contains(fvAlignment) ? alignment_ : GetDefaultAlignment();
}

TColor TTextFormat::InheritedColor() const {
  const TTextFormat* parent = GetParentFormat();
  return parent != this ? parent->Color() : clBtnFace;
}

TColor TTextFormat::Color() const { return assigned_.Contains(fvColor) ? color_ : InheritedColor(); }

TTextLayout TTextFormat::InheritedLayout() const {
  const TTextFormat* parent = GetParentFormat();
  return parent != this ? parent->Layout() : tlCenter;
}

TTextLayout TTextFormat::Layout() const { return assigned_.Contains(fvLayout) ? layout_ : InheritedLayout(); }

void TTextFormat::SetAlignment(TAlignment value) {
  // The bit is tested as well as the value, so setting a value equal to the default still marks it
  // assigned and cuts it off from the default.
  if (assigned_.Contains(fvAlignment) && alignment_ == value) return;
  alignment_ = value;
  assigned_.Include(fvAlignment);
  DoChanged(this);
  ParentChanged(false);
}

void TTextFormat::SetLayout(TTextLayout value) {
  if (assigned_.Contains(fvLayout) && layout_ == value) return;
  layout_ = value;
  assigned_.Include(fvLayout);
  DoChanged(this);
  ParentChanged(false);
}

void TTextFormat::SetColor(TColor value) {
  if (assigned_.Contains(fvColor) && color_ == value) return;
  color_ = value;
  assigned_.Include(fvColor);
}

// ---- Bevels ----------------------------------------------------------------------------------

// A lowered bevel is dark at the top left and light at the bottom right; a
// raised one (and a space) the other way round.
void TTextFormat::SetUpBevelPens(TColor color) {
  if (bevel_ == bvNone) {
    for (TPen* pen : pens_) pen->SetStyle(psClear);
    return;
  }
  TPen* left = pens_[0];
  TPen* right = pens_[2];
  left->SetWidth(1);
  left->SetMode(pmCopy);
  left->SetStyle(psSolid);
  // Copies width, mode and style before the two colours part; top then follows left, and bottom
  // follows right.
  right->Assign(left);
  const bool lowered = bevel_ == bvLowered;
  left->SetColor(lowered ? DarkerColor(color) : LighterColor(color));
  right->SetColor(lowered ? LighterColor(color) : DarkerColor(color));
  pens_[1]->Assign(left);
  pens_[3]->Assign(right);
}

void TTextFormat::SetBevel(TGraphicsBevelCut value) {
  bevel_ = value;
  SetUpBevelPens(Color());
}

// SetColor alone leaves the bevel pens in their old shades; this computes them from the new colour
// as well.
void TTextFormat::SetBevelAndColor(TGraphicsBevelCut bevel, TColor color) {
  bevel_ = bevel;
  SetColor(color);
  SetUpBevelPens(color);
}

void TTextFormat::SetFontBevelAndColor(TColor fontColor, TGraphicsBevelCut bevel, TColor color) {
  font_->SetColor(fontColor);
  SetBevelAndColor(bevel, color);
}

// ---- Restoring and comparing -----------------------------------------------------------------

void TTextFormat::ResetFont() {
  if (assigned_.Contains(fvFont)) return;
  TTextFormat* parent = GetParentFormat();
  if (parent == this) return;
  // With the handler attached the copy would set fvFont, and the font would stop following the
  // parent. The catch block attaches it again so that a failed copy does not leave later font
  // edits unnoticed.
  font_->OnChange = nullptr;
  try {
    font_->Assign(parent->Font());
  } catch (...) {
    font_->OnChange = EventOf<&TTextFormat::FontChanged>(this);
    throw;
  }
  font_->OnChange = EventOf<&TTextFormat::FontChanged>(this);
}

// The font bit is read before the bits are cleared, and cleared before ResetFont, which leaves an
// assigned font alone.
void TTextFormat::RestoreDefaults() {
  const bool fontWasAssigned = assigned_.Contains(fvFont);
  assigned_ = {};
  ResetFont();
  DoChanged(this);
  ParentChanged(fontWasAssigned);
}

bool TTextFormat::IsAlignmentStored() const {
  return assigned_.Contains(fvAlignment) && alignment_ != GetDefaultAlignment();
}

bool TTextFormat::IsColorStored() const { return assigned_.Contains(fvColor) && color_ != InheritedColor(); }

bool TTextFormat::IsLayoutStored() const { return assigned_.Contains(fvLayout) && layout_ != InheritedLayout(); }

// Setting up a bevel changes the pens and thereby sets their bits, so the bits stand for
// separately chosen pens only while there is no bevel.
bool TTextFormat::IsPenStored(int index) const {
  constexpr TFormatValue penBits[4] = {fvLeft, fvTop, fvRight, fvBottom};
  return bevel_ == bvNone && assigned_.Contains(penBits[index]);
}

bool TTextFormat::IsCustomized() const {
  if (IsAlignmentStored() || IsColorStored() || IsFontStored() || IsLayoutStored()) return true;
  return bevel_ == bvNone && !(assigned_ * TFormatValues{fvLeft, fvTop, fvRight, fvBottom}).Empty();
}

bool TTextFormat::SameFormat(const TTextFormat* a, const TTextFormat* b) {
  return a->Alignment() == b->Alignment() && a->Color() == b->Color() &&
         a->Font()->Color() == b->Font()->Color() && a->Layout() == b->Layout();
}

// ---- Change notices --------------------------------------------------------------------------

void TTextFormat::DoChanged(TObject* sender) {
  if (OnChange) OnChange(sender);
}

// Uses the linked parent directly rather than GetParentFormat, which would return the format
// itself at the top of the chain.
void TTextFormat::ParentChanged(bool allItems) {
  if (parentFormat_) parentFormat_->Changed(allItems);
}

void TTextFormat::FontChanged(TObject* sender) {
  assigned_.Include(fvFont);
  DoChanged(sender);
  ParentChanged(true);
}

void TTextFormat::PenChanged(TObject* sender) {
  constexpr TFormatValue penBits[4] = {fvLeft, fvTop, fvRight, fvBottom};
  // The sender is matched by address, so only the pen that changed gets its bit; pens_ and penBits
  // must keep the same order.
  for (int i = 0; i < 4; ++i)
    if (pens_[i] == sender) assigned_.Include(penBits[i]);
  DoChanged(sender);
  ParentChanged(true);
}

}  // namespace qel
