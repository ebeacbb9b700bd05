/*
 * Builds a family of stock UI controls on the base control classes: bordered and drawn surfaces, a
 * drag splitter, a timer over QTimer, a radio group and a paged notebook. Property setters store a
 * value and then ask for a repaint or a new layout, and the Paint methods work from those stored
 * values. While a form is loading, the timer, radio group and notebook hold back their work, and
 * their Loaded methods catch up once the properties are in. The radio group and the notebook each
 * keep a vector of child controls and a current index, which must change together.
 */
#include "platform/ui/extctrls.h"

#include <QFontMetrics>
#include <QTimer>

#include <algorithm>

#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/published_p.h"
#include "platform/ui/qtpeer_p.h"

namespace qel {

// Draws up to width nested one-pixel rings and shrinks rect by one on each side per ring, so the
// caller gets back the interior: (0,0,10,10) with width 2 ends as (2,2,8,8). The loop stops early
// once rect has no area. The top and left strips stop one pixel short, so the bottom colour owns
// the top-right and bottom-left corners.
void Frame3D(TCanvas* canvas, TRect& rect, TColor topColor, TColor bottomColor, Integer width) {
  for (Integer i = 0; i < width && rect.Width() > 0 && rect.Height() > 0; ++i) {
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(topColor);
    canvas->FillRect(Rect(rect.Left, rect.Top, rect.Right - 1, rect.Top + 1));
    canvas->FillRect(Rect(rect.Left, rect.Top, rect.Left + 1, rect.Bottom - 1));
    canvas->Brush()->SetColor(bottomColor);
    canvas->FillRect(Rect(rect.Right - 1, rect.Top, rect.Right, rect.Bottom));
    canvas->FillRect(Rect(rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom));
    InflateRect(rect, -1, -1);
  }
}

namespace {
// Any cut other than bvLowered gets the raised colours, so callers test for bvNone before asking.
void BevelColors(TBevelCut cut, TColor& top, TColor& bottom) {
  top = cut == bvLowered ? clBtnShadow : clBtnHighlight;
  bottom = cut == bvLowered ? clBtnHighlight : clBtnShadow;
}
}  // namespace

namespace {

// Form text names these classes.
[[maybe_unused]] const bool extctrlsClassesRegistered = [] {
  // The lambda runs once during static initialization; the bool exists only to give it a place to
  // run.
  RegisterClasses({TPanel::StaticClass(), TBevel::StaticClass(), TShape::StaticClass(), TImage::StaticClass(), TPaintBox::StaticClass(), TSplitter::StaticClass(), TTimer::StaticClass(), TRadioGroup::StaticClass(), TNotebook::StaticClass(), TPage::StaticClass()});
  return true;
}();

}  // namespace

// ---- TCustomPanel ----------------------------------------------------------------------------------------

QEL_RTTI(TCustomPanel) {}

QEL_RTTI(TPanel) {
  published::CommonControl(c);
  published::Tabs(c, false);
  published::FocusEvents(c);
  published::Resize(c);
  c.Property("Alignment", &TPanel::Alignment, &TPanel::SetAlignment).Default(taCenter);
  published::AutoSize(c);
  c.Property("BevelInner", &TPanel::BevelInner, &TPanel::SetBevelInner).Default(bvNone);
  c.Property("BevelOuter", &TPanel::BevelOuter, &TPanel::SetBevelOuter).Default(bvRaised);
  c.Property("BevelWidth", &TPanel::BevelWidth, &TPanel::SetBevelWidth).Default(1);
  published::BorderWidth(c);
  c.Property("BorderStyle", &TPanel::BorderStyle, &TPanel::SetBorderStyle).Default(TBorderStyle::bsNone);
  published::Caption(c);
  published::Color(c, clBtnFace);
  published::Font(c);
  c.Property("FullRepaint", &TPanel::FullRepaint, &TPanel::SetFullRepaint).Default(true);
  c.Property("Locked", &TPanel::Locked, &TPanel::SetLocked).Default(false);
  c.Property("ParentBackground", &TPanel::ParentBackground, &TPanel::SetParentBackground).Default(true);
}

// This style set replaces the one chosen by the base constructor, whereas TBevel and the others
// add to theirs. A style wanted from the base must be listed here.
TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) {
  SetControlStyle(TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque,
                                csDoubleClicks, csReplicatable});
  SetBounds(0, 0, 185, 41);
  SetColor(clBtnFace);
}

void TCustomPanel::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  Invalidate();
}

// The bevel takes space from the client area through AdjustClientRect, so children are realigned
// before the repaint. SetAlignment only moves the caption and needs no Realign.
void TCustomPanel::SetBevelInner(TBevelCut cut) {
  bevelInner_ = cut;
  Realign();
  Invalidate();
}

void TCustomPanel::SetBevelOuter(TBevelCut cut) {
  bevelOuter_ = cut;
  Realign();
  Invalidate();
}

void TCustomPanel::SetBevelWidth(Integer width) {
  bevelWidth_ = width;
  Realign();
  Invalidate();
}

void TCustomPanel::SetBorderStyle(TBorderStyle style) {
  borderStyle_ = style;
  Realign();
  Invalidate();
}

// Reserves the space for the bevels and the single border, so aligned children do not cover them.
// With both bevels on, a bevel width of 2 and bsSingle, the inset is 2 + 2 + 1 = 5 on each side.
// BorderWidth is not added here. A change to the rings drawn in Paint needs a matching change in
// this sum.
void TCustomPanel::AdjustClientRect(TRect& rect) {
  TCustomControl::AdjustClientRect(rect);
  Integer bevel = 0;
  if (bevelOuter_ != bvNone) bevel += bevelWidth_;
  if (bevelInner_ != bvNone) bevel += bevelWidth_;
  if (borderStyle_ == TBorderStyle::bsSingle) bevel += 1;
  InflateRect(rect, -bevel, -bevel);
}

// Works from the outside in: every Frame3D call shrinks rect, so the order of the calls is the
// nesting order of border, outer bevel, gap and inner bevel. What is left of rect is filled and
// then carries the caption.
void TCustomPanel::Paint() {
  TCanvas* canvas = Canvas();
  TRect rect = ClientRect();
  TColor top, bottom;
  if (borderStyle_ == TBorderStyle::bsSingle) Frame3D(canvas, rect, clWindowFrame, clWindowFrame, 1);
  if (bevelOuter_ != bvNone) {
    BevelColors(bevelOuter_, top, bottom);
    Frame3D(canvas, rect, top, bottom, bevelWidth_);
  }
  // The gap between the bevels is drawn as a frame in the panel's own colour, which both paints it
  // and moves rect inward.
  Frame3D(canvas, rect, Color(), Color(), BorderWidth());
  if (bevelInner_ != bvNone) {
    BevelColors(bevelInner_, top, bottom);
    Frame3D(canvas, rect, top, bottom, bevelWidth_);
  }
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(rect);
  std::string caption = Caption();
  if (caption.empty()) return;
  // The background is already filled, so the brush is cleared before the text is drawn over it.
  canvas->Brush()->SetStyle(bsClear);
  canvas->Font()->Assign(Font());
  TTextStyle style;
  style.Alignment = alignment_;
  style.Layout = tlCenter;
  style.SingleLine = true;
  style.ExpandTabs = true;
  canvas->TextRect(rect, rect.Left, rect.Top, caption, style);
}

// ---- TBevel --------------------------------------------------------------------------------------------------

QEL_RTTI(TBevel) {
  published::Align(c);
  published::Anchors(c);
  published::Hints(c);
  c.Property("Shape", &TBevel::Shape, &TBevel::SetShape).Default(bsBox);
  c.Property("Style", &TBevel::Style, &TBevel::SetStyle).Default(bsLowered);
  published::Visible(c);
}

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner) {
  SetControlStyle(ControlStyle() + TControlStyle{csReplicatable});
  SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape shape) {
  shape_ = shape;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle style) {
  style_ = style;
  Invalidate();
}

// Each shape pairs a shadow and a highlight line on neighbouring pixels, which reads as an edge.
// Swapping the two colours turns a lowered bevel into a raised one.
void TBevel::Paint() {
  TCanvas* canvas = Canvas();
  TColor first = style_ == bsLowered ? clBtnShadow : clBtnHighlight;
  TColor second = style_ == bsLowered ? clBtnHighlight : clBtnShadow;
  TRect rect = ClientRect();
  auto line = [&](TColor color, Integer x1, Integer y1, Integer x2, Integer y2) {
    canvas->Pen()->SetColor(color);
    canvas->Pen()->SetWidth(1);
    canvas->MoveTo(x1, y1);
    canvas->LineTo(x2, y2);
  };
  Integer w = Width(), h = Height();
  switch (shape_) {
    case bsBox: Frame3D(canvas, rect, first, second, 1); break;
    case bsFrame: {
      // Two single-colour rings, each one pixel smaller than the control and offset by one pixel,
      // form an etched groove. At 50 by 50 the first covers (0,0,49,49) and the second
      // (1,1,50,50); where they cross, the second wins.
      TRect outer = Rect(0, 0, w - 1, h - 1);
      Frame3D(canvas, outer, first, first, 1);
      TRect inner = Rect(1, 1, w, h);
      Frame3D(canvas, inner, second, second, 1);
      break;
    }
    case bsTopLine:
      line(first, 0, 0, w, 0);
      line(second, 0, 1, w, 1);
      break;
    // The pair sits on the last two rows: with a height of 50 those are rows 48 and 49.
    case bsBottomLine:
      line(first, 0, h - 2, w, h - 2);
      line(second, 0, h - 1, w, h - 1);
      break;
    case bsLeftLine:
      line(first, 0, 0, 0, h);
      line(second, 1, 0, 1, h);
      break;
    case bsRightLine:
      line(first, w - 2, 0, w - 2, h);
      line(second, w - 1, 0, w - 1, h);
      break;
    default: break;
  }
}

// ---- TShape ---------------------------------------------------------------------------------------------------

QEL_RTTI(TShape) {
  published::Align(c);
  published::Anchors(c);
  c.Property("Brush", &TShape::Brush, &TShape::SetBrush);
  published::Drag(c);
  published::Enabled(c);
  published::Hints(c);
  c.Property("Pen", &TShape::Pen, &TShape::SetPen);
  c.Property("Shape", &TShape::Shape, &TShape::SetShape).Default(stRectangle);
  published::Visible(c);
  published::DragEvents(c);
  published::MouseEvents(c);
}

// The shape owns its brush and pen. Their OnChange events lead to StyleChanged, so editing a
// colour or width on either object repaints the shape without going through a setter.
TShape::TShape(TComponent* owner) : TGraphicControl(owner), brush_(new TBrush), pen_(new TPen) {
  SetControlStyle(ControlStyle() + TControlStyle{csReplicatable});
  SetBounds(0, 0, 65, 65);
  brush_->OnChange = EventOf<&TShape::StyleChanged>(this);
  pen_->OnChange = EventOf<&TShape::StyleChanged>(this);
}

TShape::~TShape() {
  delete brush_;
  delete pen_;
}

void TShape::SetShape(TShapeType shape) {
  shape_ = shape;
  Invalidate();
}

void TShape::StyleChanged(TObject*) { Invalidate(); }

// The outline is drawn centred on its path, so the box is inset by half the pen width to keep the
// stroke inside the control. At 65 pixels wide, a pen of 3 gives x = 1 and w = 63.
void TShape::Paint() {
  TCanvas* canvas = Canvas();
  canvas->SetPen(pen_);
  canvas->SetBrush(brush_);
  Integer penWidth = pen_->Width();
  Integer x = penWidth / 2, y = x;
  Integer w = Width() - penWidth + 1, h = Height() - penWidth + 1;
  // A pen width of 0 is given the same box as a width of 1; without this step it would reach one
  // pixel too far.
  if (penWidth == 0) {
    --w;
    --h;
  }
  Integer s = std::min(w, h);
  // The equal-sided shapes use the shorter side and are centred in the longer one. A box of 100 by
  // 60 gives s = 60 and moves x by 20.
  if (shape_ == stSquare || shape_ == stRoundSquare || shape_ == stCircle) {
    x += (w - s) / 2;
    y += (h - s) / 2;
    w = h = s;
  }
  switch (shape_) {
    case stRectangle:
    case stSquare: canvas->Rectangle(x, y, x + w, y + h); break;
    case stRoundRect:
    // The corner size follows the shorter side: s = 65 gives 65 / 4 = 16.
    case stRoundSquare: canvas->RoundRect(x, y, x + w, y + h, s / 4, s / 4); break;
    // stCircle lands here too; its box was made square above, so the ellipse comes out round.
    default: canvas->Ellipse(x, y, x + w, y + h); break;
  }
}

// ---- TImage ---------------------------------------------------------------------------------------------------

QEL_RTTI(TImage) {
  published::Align(c);
  published::Anchors(c);
  published::AutoSize(c);
  c.Property("Center", &TImage::Center, &TImage::SetCenter).Default(false);
  published::Drag(c);
  published::Enabled(c);
  c.Property("IncrementalDisplay", &TImage::IncrementalDisplay, &TImage::SetIncrementalDisplay).Default(false);
  published::Hints(c);
  c.Property("Picture", &TImage::Picture, &TImage::SetPicture);
  published::PopupMenu(c);
  c.Property("Proportional", &TImage::Proportional, &TImage::SetProportional).Default(false);
  c.Property("Stretch", &TImage::Stretch, &TImage::SetStretch).Default(false);
  c.Property("Transparent", &TImage::Transparent, &TImage::SetTransparent).Default(false);
  published::Visible(c);
  published::ClickEvents(c);
  published::ContextPopup(c);
  published::DragEvents(c);
  published::MouseEvents(c);
}

TImage::TImage(TComponent* owner) : TGraphicControl(owner), picture_(new TPicture) {
  SetControlStyle(ControlStyle() + TControlStyle{csReplicatable});
  picture_->OnChange = EventOf<&TImage::PictureChanged>(this);
  SetBounds(0, 0, 105, 105);
}

TImage::~TImage() { delete picture_; }

// Gives access to the picture's own pixels, not to the control's surface. An empty picture first
// receives a bitmap of the control's size, so drawing can start without loading anything. A
// picture holding another kind of graphic raises EInvalidOperation.
TCanvas* TImage::Canvas() {
  if (!picture_->Graphic()) {
    TBitmap bitmap;
    bitmap.SetSize(Width(), Height());
    picture_->SetGraphic(&bitmap);
  }
  // The graphic is read back from picture_ because the local bitmap above is gone once its block
  // ends.
  auto* bitmap = dynamic_cast<TBitmap*>(picture_->Graphic());
  if (!bitmap) throw EInvalidOperation("Can only modify an image if it contains a bitmap");
  return bitmap->Canvas();
}

// The transparency setting is held by the control and must be passed on to whichever graphic the
// picture now contains, or a newly loaded one would ignore it. Size is settled before the repaint.
void TImage::PictureChanged(TObject*) {
  if (TGraphic* graphic = picture_->Graphic()) graphic->SetTransparent(transparent_);
  if (AutoSize()) AdjustSize();
  Invalidate();
}

// Takes on the picture's size only with AutoSize on, a graphic present and loading over. An image
// without a graphic therefore keeps its present size instead of collapsing.
void TImage::AdjustSize() {
  if (!AutoSize() || ComponentState().Contains(csLoading) || !picture_->Graphic()) return;
  SetBounds(Left(), Top(), picture_->Width(), picture_->Height());
}

void TImage::SetCenter(bool value) {
  center_ = value;
  Invalidate();
}

void TImage::SetStretch(bool value) {
  stretch_ = value;
  Invalidate();
}

void TImage::SetProportional(bool value) {
  proportional_ = value;
  Invalidate();
}

void TImage::SetTransparent(bool value) {
  transparent_ = value;
  if (TGraphic* graphic = picture_->Graphic()) graphic->SetTransparent(value);
  Invalidate();
}

// Works out where the picture lands inside the control. Proportional alone only shrinks a picture
// that is too large; together with Stretch it also enlarges. A 200 by 100 picture in a 100 by 100
// control scales by min(0.5, 1) to 100 by 50, and centring moves it down by 25.
TRect TImage::DestRect() const {
  Integer w = picture_->Width(), h = picture_->Height();
  Integer cw = Width(), ch = Height();
  if (stretch_ || (proportional_ && (w > cw || h > ch))) {
    // The size test keeps a picture without width or height out of the divisions below; it takes
    // the full control size instead.
    if (proportional_ && w > 0 && h > 0) {
      double scale = std::min(static_cast<double>(cw) / w, static_cast<double>(ch) / h);
      w = static_cast<Integer>(w * scale);
      h = static_cast<Integer>(h * scale);
    } else {
      w = cw;
      h = ch;
    }
  }
  TRect rect = Rect(0, 0, w, h);
  // Without scaling, a picture larger than the control gets a negative offset and overhangs both
  // sides equally: 200 wide in 100 gives -50.
  if (center_) OffsetRect(rect, (cw - w) / 2, (ch - h) / 2);
  return rect;
}

void TImage::Paint() {
  TGraphic* graphic = picture_->Graphic();
  // The qualified call is needed: TImage::Canvas would return the bitmap's canvas, and would
  // create a bitmap for an empty picture.
  TCanvas* canvas = TGraphicControl::Canvas();
  if (!graphic || graphic->Empty()) return;
  canvas->StretchDraw(DestRect(), graphic);
}

// ---- TPaintBox ----------------------------------------------------------------------------------------------

QEL_RTTI(TPaintBox) {
  published::Align(c);
  published::Anchors(c);
  published::Color(c, clBtnFace, true);
  published::Drag(c);
  published::Enabled(c);
  published::Font(c);
  published::Hints(c);
  published::PopupMenu(c);
  published::Visible(c);
  published::ClickEvents(c);
  published::ContextPopup(c);
  published::DragEvents(c);
  published::MouseEvents(c);
  c.Property("OnPaint", &TPaintBox::OnPaint, &TPaintBox::OnPaint);
}

TPaintBox::TPaintBox(TComponent* owner) : TGraphicControl(owner) {
  SetControlStyle(ControlStyle() + TControlStyle{csReplicatable});
  SetBounds(0, 0, 105, 105);
}

// Font and brush colour are set again before every OnPaint, so a handler starts from the control's
// properties and not from what the previous paint left behind.
void TPaintBox::Paint() {
  Canvas()->Font()->Assign(Font());
  Canvas()->Brush()->SetColor(Color());
  OnPaint(this);
}

// ---- TSplitter ------------------------------------------------------------------------------------------------

QEL_RTTI(TSplitter) {
  c.Property("Align", &TControl::Align, &TControl::SetAlign).Default(alLeft);
  c.Property("AutoSnap", &TSplitter::AutoSnap, &TSplitter::SetAutoSnap).Default(true);
  c.Property("Beveled", &TSplitter::Beveled, &TSplitter::SetBeveled).Default(false);
  published::Color(c, clBtnFace, true);
  c.Property("MinSize", &TSplitter::MinSize, &TSplitter::SetMinSize).Default(30);
  c.Property("ResizeStyle", &TSplitter::ResizeStyle, &TSplitter::SetResizeStyle).Default(rsUpdate);
  published::Hints(c);
  published::Visible(c);
  c.Property("OnCanResize", &TSplitter::OnCanResize, &TSplitter::OnCanResize);
  c.Property("OnMoved", &TSplitter::OnMoved, &TSplitter::OnMoved);
  c.Property("OnPaint", &TSplitter::OnPaint, &TSplitter::OnPaint);
}

TSplitter::TSplitter(TComponent* owner) : TGraphicControl(owner) {
  SetAlign(alLeft);
  SetBounds(0, 0, 3, 100);
  SetCursor(crHSplit);
}

void TSplitter::SetBeveled(bool value) {
  beveled_ = value;
  Invalidate();
}

void TSplitter::Paint() {
  TCanvas* canvas = Canvas();
  TRect rect = ClientRect();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(rect);
  if (beveled_) {
    // The rectangle is narrowed across the bar and lengthened along it. This pushes the short ends
    // of the frame outside the control, leaving the bevel to run along the long edges.
    if (Align() == alLeft || Align() == alRight) InflateRect(rect, -1, 2);
    else InflateRect(rect, 2, -1);
    Frame3D(canvas, rect, clBtnHighlight, clBtnShadow, 1);
  }
  OnPaint(this);
}

// Finds the control being resized by testing a point just beyond the splitter, on the side it is
// aligned to. A left-aligned splitter at Left = 100 looks at x = 99. The first visible, enabled
// sibling containing the point is returned; null means no parent, no usable alignment or no match.
TControl* TSplitter::FindControl() const {
  TWinControl* parent = Parent();
  if (!parent) return nullptr;
  TPoint p = {Left(), Top()};
  switch (Align()) {
    case alLeft: --p.X; break;
    case alRight: p.X += Width(); break;
    case alTop: --p.Y; break;
    case alBottom: p.Y += Height(); break;
    default: return nullptr;
  }
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* control = parent->Controls(i);
    if (control == this || !control->Visible() || !control->Enabled()) continue;
    TRect r = control->BoundsRect();
    // A control snapped to size zero contains no point, so it is treated as one pixel wide towards
    // the probe. Without this a collapsed control could not be found and dragged open again.
    if (r.Width() == 0) (Align() == alLeft || Align() == alTop) ? --r.Left : ++r.Right;
    if (r.Height() == 0) (Align() == alLeft || Align() == alTop) ? --r.Top : ++r.Bottom;
    if (r.Contains(p)) return control;
  }
  return nullptr;
}

// accept starts as true, so the size stands unless the handler refuses it.
bool TSplitter::CanResize(Integer& newSize) {
  bool accept = true;
  OnCanResize(this, newSize, accept);
  return accept;
}

// Starts a drag by recording the neighbour, the press point and the size limits used by the later
// moves. If no neighbour is found, the method returns before setting sizing_.
void TSplitter::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  if (button != mbLeft) return;
  control_ = FindControl();
  downPos_ = {x, y};
  if (!control_ || !Parent()) return;
  bool horizontal = Align() == alLeft || Align() == alRight;
  TRect client = Parent()->ClientRect();
  Integer extent = horizontal ? client.Width() : client.Height();
  // Room for the controls aligned on the other side.
  Integer taken = 0;
  for (int i = 0; i < Parent()->ControlCount(); ++i) {
    TControl* c = Parent()->Controls(i);
    // The splitter is one of the siblings, so its own thickness is counted in taken; only the
    // control being resized is left out.
    if (!c->Visible() || c == control_) continue;
    if (horizontal && (c->Align() == alLeft || c->Align() == alRight)) taken += c->Width();
    if (!horizontal && (c->Align() == alTop || c->Align() == alBottom)) taken += c->Height();
  }
  // minSize_ is also held back for the area that remains. With an extent of 400, 3 taken and a
  // minimum of 30, the limit is 367. The outer max keeps the limit from falling below the minimum
  // in a cramped parent.
  maxSize_ = std::max<Integer>(extent - taken - minSize_, minSize_);
  oldSize_ = horizontal ? control_->Width() : control_->Height();
  newSize_ = oldSize_;
  sizing_ = true;
}

// Turns the mouse position into a candidate size. For right and bottom alignment the difference is
// reversed, because moving towards the middle of the parent makes those controls larger.
void TSplitter::UpdateSize(Integer x, Integer y) {
  Integer delta = 0;
  switch (Align()) {
    case alLeft: delta = x - downPos_.X; break;
    case alRight: delta = downPos_.X - x; break;
    case alTop: delta = y - downPos_.Y; break;
    case alBottom: delta = downPos_.Y - y; break;
    default: break;
  }
  Integer size = oldSize_ + delta;
  // With AutoSnap on, a size under half the minimum closes the control. For a minimum of 30, a
  // size of 14 becomes 0 while 15 to 29 become 30.
  if (size < minSize_) size = autoSnap_ && size < minSize_ / 2 ? 0 : minSize_;
  if (size > maxSize_) size = maxSize_;
  // A refused size leaves newSize_ at the last accepted one. Whatever value CanResize leaves in
  // size is stored without another clamp.
  if (CanResize(size)) newSize_ = size;
}

void TSplitter::ApplySize() {
  // Event handlers run during a drag and may destroy the control, so the pointer is checked again
  // before use.
  if (!control_ || !IsLiveObject(control_)) return;
  switch (Align()) {
    case alLeft: control_->SetWidth(newSize_); break;
    case alRight:
      // The far edge must stay put, so the left edge moves by the change in width. A control at
      // 300 with width 100, resized to 120, starts at 280 and still ends at 400.
      control_->SetBounds(control_->Left() + control_->Width() - newSize_, control_->Top(), newSize_, control_->Height());
      break;
    case alTop: control_->SetHeight(newSize_); break;
    case alBottom:
      control_->SetBounds(control_->Left(), control_->Top() + control_->Height() - newSize_, control_->Width(), newSize_);
      break;
    default: break;
  }
  // Realigning the parent lets the splitter and the remaining controls follow the new size.
  if (Parent()) Parent()->Realign();
}

void TSplitter::MouseMove(TShiftState shift, Integer x, Integer y) {
  TGraphicControl::MouseMove(shift, x, y);
  if (!sizing_ || !shift.Contains(ssLeft)) return;
  UpdateSize(x, y);
  // With rsUpdate the neighbour is resized on every move. Under the other styles the move only
  // records newSize_, and MouseUp applies it.
  if (resizeStyle_ == rsUpdate) {
    ApplySize();
    // The splitter moved with the control: the press point moves with it.
    oldSize_ = newSize_;
    switch (Align()) {
      case alLeft: case alRight: downPos_.X = x; break;
      default: downPos_.Y = y; break;
    }
  }
}

// Ends the drag. Styles other than rsUpdate take one last reading at the release point and apply
// it here, which is their only resize.
void TSplitter::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TGraphicControl::MouseUp(button, shift, x, y);
  if (!sizing_) return;
  if (resizeStyle_ != rsUpdate) {
    UpdateSize(x, y);
    ApplySize();
  }
  StopSizing();
}

// The drag state is cleared before OnMoved is raised, so a handler finds no drag in progress. The
// event follows every finished drag, even if the size did not change.
void TSplitter::StopSizing() {
  sizing_ = false;
  control_ = nullptr;
  OnMoved(this);
}

// ---- TTimer -----------------------------------------------------------------------------------------------------

namespace detail {

// Connects a QTimer to TTimer::Timer. The captured owner pointer stays valid because the TTimer
// owns this object and deletes it in its destructor, and the connection ends with timer_, which is
// its context object.
class TimerEngine {
public:
  explicit TimerEngine(TTimer* owner) {
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [owner] {
      EventScope scope;
      try {
        owner->Timer();
      } catch (...) {
        Application->HandleException(owner);
      }
    });
  }
  QTimer timer_;
};

}  // namespace detail

QEL_RTTI(TTimer) {
  c.Property("Enabled", &TTimer::Enabled, &TTimer::SetEnabled).Default(true);
  c.Property("Interval", &TTimer::Interval, &TTimer::SetInterval).Default(1000);
  c.Property("OnTimer", &TTimer::OnTimer, &TTimer::OnTimer);
}

TTimer::TTimer(TComponent* owner) : TComponent(owner) {}

TTimer::~TTimer() { delete engine_; }

void TTimer::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  UpdateTimer();
}

void TTimer::SetInterval(Cardinal value) {
  if (value == interval_) return;
  interval_ = value;
  UpdateTimer();
}

// The engine does not exist until the first start, so the null test also covers a timer that has
// never run.
bool TTimer::Running() const { return engine_ && engine_->timer_.isActive(); }

// The one place that starts or stops the engine, called after a change to Enabled or Interval and
// after loading. The timer runs only with a handler, an interval above zero, and outside loading
// and design mode.
void TTimer::UpdateTimer() {
  bool run = enabled_ && interval_ > 0 && OnTimer && !ComponentState().Contains(csLoading) &&
             !ComponentState().Contains(csDesigning);
  if (!run) {
    // Stopping keeps the engine, so a later start can use it again.
    if (engine_) engine_->timer_.stop();
    return;
  }
  // A QTimer needs a Qt application, so this comes before the engine is created.
  EnsureQtApplication();
  if (!engine_) engine_ = new detail::TimerEngine(this);
  // QTimer takes a signed int, so larger intervals are capped: 3000000000 becomes 2147483647.
  // Calling start on a running timer begins the interval afresh.
  engine_->timer_.start(static_cast<int>(std::min<Cardinal>(interval_, INT32_MAX)));
}

// UpdateTimer will not start anything during loading, so the properties read from the form take
// effect here, after the base class has finished its part.
void TTimer::Loaded() {
  TComponent::Loaded();
  UpdateTimer();
}

void TTimer::Timer() { OnTimer(this); }

// ---- Radio groups ---------------------------------------------------------------------------------------------------

QEL_RTTI(TGroupButton) {}

TGroupButton::TGroupButton(TComponent* owner) : TRadioButton(owner) {}

// The base class goes first, because the group reads the Checked state of its buttons when it
// updates the tab stops.
void TGroupButton::ButtonClicked() {
  TRadioButton::ButtonClicked();
  if (auto* group = dynamic_cast<TCustomRadioGroup*>(Parent())) group->ButtonClick(this);
}

namespace {

bool IsArrowKey(Word key) { return key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN; }
bool ArrowGoesForward(Word key) { return key == VK_RIGHT || key == VK_DOWN; }

}  // namespace

// Plain arrow keys move the choice within the group. The key is set to 0 even if no other button
// could take it; with a modifier held, the key goes to the base class.
void TGroupButton::KeyDown(Word& key, TShiftState shift) {
  auto* group = dynamic_cast<TCustomRadioGroup*>(Parent());
  if (group && shift.Empty() && IsArrowKey(key)) {
    group->ChooseNext(this, ArrowGoesForward(key));
    key = 0;
    return;
  }
  TRadioButton::KeyDown(key, shift);
}

QEL_RTTI(TCustomRadioGroup) {}

QEL_RTTI(TRadioGroup) {
  published::CommonControl(c);
  published::Tabs(c, true);
  published::FocusEvents(c);
  published::Caption(c);
  published::Color(c, clBtnFace, true);
  c.Property("Columns", &TRadioGroup::Columns, &TRadioGroup::SetColumns).Default(1);
  published::Font(c);
  c.Property("ItemIndex", &TRadioGroup::ItemIndex, &TRadioGroup::SetItemIndex).Default(-1);
  c.Property("Items", &TRadioGroup::Items, &TRadioGroup::SetItems);
}

TCustomRadioGroup::TCustomRadioGroup(TComponent* owner) : TCustomGroupBox(owner), items_(new TStringList) {
  items_->OnChange = EventOf<&TCustomRadioGroup::ItemsChange>(this);
  SetTabStop(true);
}

TCustomRadioGroup::~TCustomRadioGroup() {
  // Detaching the handler first keeps the list from calling into a group that is already being
  // destroyed.
  items_->OnChange = nullptr;
  delete items_;
}

TRadioButton* TCustomRadioGroup::Buttons(int index) const {
  if (index < 0 || index >= ButtonCount())
    throw EListError("List index (" + std::to_string(index) + ") out of bounds");
  return buttons_[static_cast<std::size_t>(index)];
}

// Keeps the index inside the shortened list: index 4 with three items left becomes 2, and an empty
// list gives -1. Changes during loading are skipped, since Loaded builds the buttons in one go.
void TCustomRadioGroup::ItemsChange(TObject*) {
  if (ComponentState().Contains(csLoading)) return;
  if (itemIndex_ >= items_->Count()) itemIndex_ = items_->Count() - 1;
  UpdateButtons();
}

// Matches the buttons to the items by adding or removing at the end, then rewrites every caption
// and check mark. The selection belongs to a position: inserting an item above the chosen one
// leaves the index as it was. updating_ stops ButtonClick from taking these changes for user
// clicks.
void TCustomRadioGroup::UpdateButtons() {
  updating_ = true;
  while (ButtonCount() > items_->Count()) {
    TGroupButton* button = buttons_.back();
    // The pointer leaves the vector before the button is deleted, so buttons_ holds no dangling
    // entry while the destructor runs.
    buttons_.pop_back();
    delete button;
  }
  while (ButtonCount() < items_->Count()) {
    auto* button = Create<TGroupButton>(this);
    button->SetParent(this);
    button->SetTabStop(false);
    buttons_.push_back(button);
  }
  for (int i = 0; i < ButtonCount(); ++i) {
    buttons_[static_cast<std::size_t>(i)]->SetCaption(items_->Get(i));
    buttons_[static_cast<std::size_t>(i)]->SetChecked(i == itemIndex_);
  }
  updating_ = false;
  UpdateTabStops();
  ArrangeButtons();
}

// Gives the group a single stop in the tab order: the checked button, or the group itself while
// nothing is selected.
void TCustomRadioGroup::UpdateTabStops() {
  for (TGroupButton* button : buttons_) button->SetTabStop(button->Checked());
  SetTabStop(itemIndex_ < 0 || itemIndex_ >= ButtonCount());
}

// Walks from the given button in one direction, wraps at the ends and picks the first other button
// that can take focus. Returns false if there is none.
bool TCustomRadioGroup::ChooseNext(const TRadioButton* from, bool forward) {
  const int count = ButtonCount();
  if (count == 0) return false;
  const auto found = std::find(buttons_.begin(), buttons_.end(), from);
  // A null or unknown start is placed just outside the row, so going forward tries button 0 first
  // and going backward tries the last one.
  const int at = found == buttons_.end() ? (forward ? -1 : count) : static_cast<int>(found - buttons_.begin());
  for (int step = 1; step <= count; ++step) {
    // The remainder of a negative number is negative in C++, hence the added count. With three
    // buttons, one step back from 0 gives (-1 + 3) % 3 = 2.
    const int i = ((at + (forward ? step : -step)) % count + count) % count;
    TGroupButton* button = buttons_[static_cast<std::size_t>(i)];
    if (button == from || !button->CanFocus()) continue;
    button->SetFocus();
    // Moving the focus can run handlers that destroy the button, so it is checked before the click
    // is carried out.
    if (IsLiveObject(button)) button->ButtonClicked();
    return true;
  }
  return false;
}

// The group itself has the focus when nothing is selected yet; an arrow key then chooses the first
// or last usable button. Unlike in TGroupButton, the key is consumed only if a button was chosen.
void TCustomRadioGroup::KeyDown(Word& key, TShiftState shift) {
  if (shift.Empty() && IsArrowKey(key) && ChooseNext(nullptr, ArrowGoesForward(key))) {
    key = 0;
    return;
  }
  TCustomGroupBox::KeyDown(key, shift);
}

// Fills the grid column by column. Five buttons in two columns give (5 + 2 - 1) / 2 = 3 per
// column, so button 4 sits in column 1, row 1. The test for an empty list also protects the
// divisions by perColumn, and SetColumns keeps columns_ at 1 or more.
void TCustomRadioGroup::ArrangeButtons() {
  if (buttons_.empty() || ComponentState().Contains(csLoading)) return;
  QFontMetrics metrics(ToQFont(*Font()));
  Integer textHeight = metrics.height();
  Integer count = ButtonCount();
  Integer perColumn = (count + columns_ - 1) / columns_;
  Integer buttonWidth = (Width() - 10) / columns_;
  Integer space = Height() - textHeight - 5;
  Integer buttonHeight = space / perColumn;
  // Pixels lost when the height is divided are split, with half of them going above the first row.
  Integer topMargin = textHeight + 1 + (space % perColumn) / 2;
  for (Integer i = 0; i < count; ++i) {
    TGroupButton* button = buttons_[static_cast<std::size_t>(i)];
    button->SetBounds((i / perColumn) * buttonWidth + 8, (i % perColumn) * buttonHeight + topMargin, buttonWidth,
                      buttonHeight);
    button->SetVisible(true);
  }
}

// Selects by code without calling Click. An index out of range is clamped, not refused: with three
// items 10 becomes 2 and -5 becomes -1. During loading the items may not be there yet, so the
// value is parked for Loaded.
void TCustomRadioGroup::SetItemIndex(Integer index) {
  if (ComponentState().Contains(csLoading)) {
    pendingIndex_ = index;
    return;
  }
  index = std::clamp(index, -1, items_->Count() - 1);
  if (index == itemIndex_) return;
  updating_ = true;
  if (itemIndex_ >= 0 && itemIndex_ < ButtonCount()) buttons_[static_cast<std::size_t>(itemIndex_)]->SetChecked(false);
  itemIndex_ = index;
  if (itemIndex_ >= 0 && itemIndex_ < ButtonCount()) buttons_[static_cast<std::size_t>(itemIndex_)]->SetChecked(true);
  updating_ = false;
  UpdateTabStops();
}

// Values below 1 are raised to 1, while values above 16 throw before columns_ is touched.
void TCustomRadioGroup::SetColumns(Integer columns) {
  if (columns < 1) columns = 1;
  if (columns > 16) throw EInvalidOperation("Column count out of range");
  columns_ = columns;
  ArrangeButtons();
  Invalidate();
}

// Takes over a click on a button as the new selection. Index and tab stops are updated before
// Click, so its handler sees the new state. Clicking the selected button again also reaches Click.
void TCustomRadioGroup::ButtonClick(TGroupButton* button) {
  if (updating_) return;
  auto it = std::find(buttons_.begin(), buttons_.end(), button);
  if (it == buttons_.end()) return;
  itemIndex_ = static_cast<Integer>(it - buttons_.begin());
  UpdateTabStops();
  Click();
}

// The buttons must exist before the parked index is applied, because SetItemIndex checks the
// matching one. The marker for nothing parked is -2, since -1 is a real value meaning no
// selection.
void TCustomRadioGroup::Loaded() {
  TCustomGroupBox::Loaded();
  UpdateButtons();
  if (pendingIndex_ != -2) {
    Integer index = pendingIndex_;
    pendingIndex_ = -2;
    SetItemIndex(index);
  }
}

void TCustomRadioGroup::Resize() {
  TCustomGroupBox::Resize();
  ArrangeButtons();
}

// ---- Notebooks ----------------------------------------------------------------------------------------------

namespace {

[[noreturn]] void PageIndexError(int index) { throw EListError(Format("List index (%d) out of bounds", {index})); }

}  // namespace

// The captions of a notebook's pages as a string list: what is done to the
// list is done to the pages.
class TNotebookPages : public TStrings {
  QEL_CLASS(TNotebookPages, TStrings)

public:
  explicit TNotebookPages(TNotebook* notebook) : notebook_(notebook) {}

  // Captions are read from and written to the pages directly; the list keeps no copy that could
  // get out of step.
  std::string Get(int index) const override { return notebook_->Page(index)->Caption(); }
  int GetCount() const override { return notebook_->PageCount(); }
  void Put(int index, const std::string& s) override { notebook_->Page(index)->SetCaption(s); }
  TObject* GetObject(int index) const override { return notebook_->Page(index); }
  // Deleting a page makes its destructor call RemovePage, which lowers PageCount and so ends the
  // loop.
  void Clear() override {
    while (notebook_->PageCount() > 0) delete notebook_->Page(notebook_->PageCount() - 1);
  }
  void Delete(int index) override { delete notebook_->Page(index); }
  // Creates a page for the new caption. An index equal to the count is allowed and appends.
  void Insert(int index, const std::string& s) override {
    if (index < 0 || index > GetCount()) PageIndexError(index);
    // The page gets the same owner as the notebook, so GetChildren reports it when that owner is
    // the root. A notebook without an owner owns the page itself.
    TComponent* owner = notebook_->Owner() ? notebook_->Owner() : notebook_;
    auto* page = Create<TPage>(owner);
    page->SetCaption(s);
    // Setting the parent adds the page at the end of the notebook; only then can SetPageIndex move
    // it, as it does nothing for a page without a notebook.
    page->SetParent(notebook_);
    page->SetPageIndex(index);
  }
  void Move(int currentIndex, int newIndex) override {
    notebook_->Page(currentIndex)->SetPageIndex(newIndex);
  }

private:
  TNotebook* notebook_;
};

QEL_RTTI(TNotebookPages) {}

QEL_RTTI(TPage) {
  published::Caption(c);
  published::Color(c, clBtnFace, true);
  published::Enabled(c);
  published::Font(c);
  published::Hints(c);
  published::PopupMenu(c);
  published::BorderWidth(c);
  published::ClickEvents(c);
  published::ContextPopup(c);
  published::DragEvents(c);
  published::MouseEvents(c);
  published::Resize(c);
}

// A page starts hidden, and the notebook decides when it is shown.
TPage::TPage(TComponent* owner) : TCustomControl(owner) {
  SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls});
  InitVisible(false);
  SetParentColor(true);
}

TPage::~TPage() {
  if (notebook_) notebook_->RemovePage(this);
}

// The page leaves its old notebook before the parent changes and joins the new one afterwards. A
// parent that is not a notebook only removes it, and setting the same notebook again keeps its
// position.
void TPage::SetParent(TWinControl* parent) {
  auto* notebook = dynamic_cast<TNotebook*>(parent);
  if (notebook_ && notebook_ != notebook) notebook_->RemovePage(this);
  TCustomControl::SetParent(parent);
  if (notebook && notebook_ != notebook) notebook->InsertPage(this);
}

// The position is searched for each time and not stored, so it cannot go stale when pages move.
// Returns -1 outside a notebook.
Integer TPage::PageIndex() const {
  if (!notebook_) return -1;
  const auto& pages = notebook_->pages_;
  auto it = std::find(pages.begin(), pages.end(), this);
  return it == pages.end() ? -1 : static_cast<Integer>(it - pages.begin());
}

void TPage::SetPageIndex(Integer index) {
  if (notebook_) notebook_->MovePage(this, index);
}

QEL_RTTI(TNotebook) {
  published::CommonControl(c);
  published::Tabs(c, false);
  published::FocusEvents(c);
  published::Resize(c);
  // ActivePage and Pages are views of the page controls and the current index, so they are marked
  // as not stored.
  c.Property("ActivePage", &TNotebook::ActivePage, &TNotebook::SetActivePage).Stored(false);
  published::Color(c, clBtnFace);
  published::Font(c);
  c.Property("PageIndex", &TNotebook::PageIndex, &TNotebook::SetPageIndex).Default(0);
  c.Property("Pages", &TNotebook::Pages, &TNotebook::SetPages).Stored(false);
  c.Property("OnPageChanged", &TNotebook::OnPageChanged, &TNotebook::OnPageChanged);
}

TNotebook::TNotebook(TComponent* owner) : TCustomControl(owner), pageList_(new TNotebookPages(this)) {
  SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls});
  SetBounds(0, 0, 150, 150);
}

// Clearing the back pointers keeps a page that outlives the notebook from calling RemovePage on it
// later.
TNotebook::~TNotebook() {
  // The pages stay with their owner; they only leave the notebook.
  for (TPage* page : pages_) page->notebook_ = nullptr;
  delete pageList_;
}

TPage* TNotebook::Page(int index) const {
  if (index < 0 || index >= PageCount()) PageIndexError(index);
  return pages_[static_cast<std::size_t>(index)];
}

void TNotebook::SetPages(TStrings* pages) { pageList_->Assign(pages); }

// Appends the page; adding one that is already listed changes nothing. If no page is current, the
// first one is shown at once, except during loading, when Loaded makes the choice.
void TNotebook::InsertPage(TPage* page) {
  if (std::find(pages_.begin(), pages_.end(), page) != pages_.end()) return;
  pages_.push_back(page);
  page->notebook_ = this;
  page->SetBoundsRect(ClientRect());
  if (pageIndex_ < 0 && !ComponentState().Contains(csLoading)) ShowPage(0);
  else page->SetVisible(static_cast<Integer>(pages_.size()) - 1 == pageIndex_);
}

// Takes the page out and corrects the current index. With page 2 shown, removing page 0 makes the
// index 1 and the same page stays visible. OnPageChanged is not raised here.
void TNotebook::RemovePage(TPage* page) {
  auto it = std::find(pages_.begin(), pages_.end(), page);
  if (it == pages_.end()) return;
  Integer index = static_cast<Integer>(it - pages_.begin());
  pages_.erase(it);
  page->notebook_ = nullptr;
  // During destruction only the links are undone; there is no point in showing another page.
  if (IsDestroying()) return;
  if (index < pageIndex_) {
    --pageIndex_;
  } else if (index == pageIndex_) {
    // The page shown went: its neighbour takes its place.
    pageIndex_ = -1;
    // The next page moves into the freed position. If the last of three pages goes, min(2, 1)
    // picks page 1.
    if (!pages_.empty()) ShowPage(std::min<Integer>(index, PageCount() - 1));
  }
}

// index is the final position of the page. It is checked before the erase, so a bad index throws
// with the order intact.
void TNotebook::MovePage(TPage* page, int index) {
  auto it = std::find(pages_.begin(), pages_.end(), page);
  if (it == pages_.end()) return;
  if (index < 0 || index >= PageCount()) PageIndexError(index);
  // Positions shift during the move, so the shown page is remembered by pointer and looked up
  // again. Moving a shown page from 0 to 2 in a list of three makes the current index 2.
  TPage* shown = pageIndex_ >= 0 ? pages_[static_cast<std::size_t>(pageIndex_)] : nullptr;
  pages_.erase(it);
  pages_.insert(pages_.begin() + index, page);
  if (shown) pageIndex_ = shown->PageIndex();
}

// Makes one page visible and hides the rest, without raising an event. The new page appears before
// the others are hidden, so a page stays visible throughout. An index out of range hides them all.
void TNotebook::ShowPage(Integer index) {
  pageIndex_ = index;
  if (index >= 0 && index < PageCount()) {
    TPage* page = pages_[static_cast<std::size_t>(index)];
    page->SetBoundsRect(ClientRect());
    page->SetVisible(true);
    page->BringToFront();
  }
  for (std::size_t i = 0; i < pages_.size(); ++i)
    if (static_cast<Integer>(i) != index) pages_[i]->SetVisible(false);
}

// Switches pages and raises OnPageChanged. An index that is out of range or already current is
// ignored without an error, whereas Page throws. During loading the value is parked for Loaded.
void TNotebook::SetPageIndex(Integer index) {
  if (ComponentState().Contains(csLoading)) {
    pendingIndex_ = index;
    return;
  }
  if (index < 0 || index >= PageCount() || index == pageIndex_) return;
  ShowPage(index);
  PageChanged();
}

std::string TNotebook::ActivePage() const {
  return pageIndex_ >= 0 && pageIndex_ < PageCount() ? pages_[static_cast<std::size_t>(pageIndex_)]->Caption()
                                                       : std::string();
}

// Matches captions without regard to case and takes the first hit, so a later page with the same
// caption cannot be reached by name.
void TNotebook::SetActivePage(const std::string& caption) {
  for (int i = 0; i < PageCount(); ++i)
    if (AnsiSameText(pages_[static_cast<std::size_t>(i)]->Caption(), caption)) {
      SetPageIndex(i);
      return;
    }
  throw EListError(Format("Page \"%s\" not found", {caption}));
}

void TNotebook::PageChanged() {
  if (!ComponentState().Contains(csLoading)) OnPageChanged(this);
}

// Reports the pages from pages_, which keeps them in page order whatever their order among the
// controls. With a root given, only components owned by it are reported.
void TNotebook::GetChildren(const TGetChildProc& proc, TComponent* root) {
  for (TPage* page : pages_)
    if (!root || page->Owner() == root) proc(page);
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* control = Controls(i);
    // Pages of this notebook were reported above and must not be reported twice.
    if (auto* page = dynamic_cast<TPage*>(control); page && page->Notebook() == this) continue;
    if (!root || control->Owner() == root) proc(control);
  }
}

// Every page gets the full client area, hidden ones included, so they already fit when shown. The
// adjustment works on a copy because the base class needs the original rect.
void TNotebook::AlignControls(TControl* control, TRect& rect) {
  TRect pageRect = rect;
  AdjustClientRect(pageRect);
  for (TPage* page : pages_) page->SetBoundsRect(pageRect);
  TCustomControl::AlignControls(control, rect);
}

// Shows the parked page, or page 0 if none was parked or the index does not fit. It calls ShowPage
// and not SetPageIndex, so the page is set up even if the index is unchanged, and OnPageChanged is
// not raised.
void TNotebook::Loaded() {
  TCustomControl::Loaded();
  Integer index = pendingIndex_ != -2 ? pendingIndex_ : 0;
  pendingIndex_ = -2;
  if (pages_.empty()) return;
  ShowPage(index >= 0 && index < PageCount() ? index : 0);
}

}  // namespace qel
