/*
 * Lays out and paints a bar of lightweight buttons. The bar keeps the buttons in order in
 * buttons_; a button finds its bar through its parent, and joins or leaves the list as that parent
 * changes. A change that may affect a button's size ends in the bar's AlignControls, which asks
 * each button for its PreferredSize, places them in rows and records the height that AdjustSize
 * uses. The buttons have no window of their own and draw themselves from their state and the bar's
 * settings.
 */
#include "platform/ui/comctrls.h"

#include <algorithm>

#include "platform/ui/comctrls_p.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/published_p.h"

namespace qel {

using detail::ListIndexError;
using detail::AssignImages;
using detail::DrawText;

// ---- TToolButton --------------------------------------------------------------------------------------------

namespace {

// Used for the preferred size, the mouse test and the painting of the arrow part, which must agree
// on where it begins.
constexpr Integer kDropArrowWidth = 12;
constexpr Integer kSeparatorWidth = 8;

// A tool button follows its action's image and check mark besides what
// every control takes from its action.
class TToolButtonActionLink : public TControlActionLink {
  QEL_CLASS(TToolButtonActionLink, TControlActionLink)

public:
  explicit TToolButtonActionLink(TObject* client) : TControlActionLink(client) {}
  // The link counts only when the client is a tool button, so the setters below can use button()
  // without a further test.
  bool IsCheckedLinked() override { return TControlActionLink::IsCheckedLinked() && button() != nullptr; }
  bool IsImageIndexLinked() override { return TControlActionLink::IsImageIndexLinked() && button() != nullptr; }
  void SetChecked(bool value) override {
    if (IsCheckedLinked()) button()->SetDown(value);
  }
  void SetImageIndex(Integer value) override {
    if (IsImageIndexLinked()) button()->SetImageIndex(value);
  }

private:
  TToolButton* button() const { return dynamic_cast<TToolButton*>(client_); }
};

}  // namespace

QEL_RTTI(TToolButtonActionLink) {}

QEL_RTTI(TToolButton) {
  published::Action(c);
  c.Property("AllowAllUp", &TToolButton::AllowAllUp, &TToolButton::SetAllowAllUp).Default(false);
  published::Caption(c);
  c.Property("Down", &TToolButton::Down, &TToolButton::SetDown).Default(false);
  c.Property("DropdownMenu", &TToolButton::DropdownMenu, &TToolButton::SetDropdownMenu);
  published::Drag(c);
  published::Enabled(c);
  c.Property("Grouped", &TToolButton::Grouped, &TToolButton::SetGrouped).Default(false);
  published::Hints(c);
  c.Property("ImageIndex", &TToolButton::ImageIndex, &TToolButton::SetImageIndex).Type(ImageIndexTypeInfo()).Default(-1);
  c.Property("Indeterminate", &TToolButton::Indeterminate, &TToolButton::SetIndeterminate).Default(false);
  c.Property("Marked", &TToolButton::Marked, &TToolButton::SetMarked).Default(false);
  c.Property("MenuItem", &TToolButton::MenuItem, &TToolButton::SetMenuItem);
  published::PopupMenu(c);
  c.Property("Style", &TToolButton::Style, &TToolButton::SetStyle).Default(tbsButton);
  published::Visible(c);
  c.Property("Wrap", &TToolButton::Wrap, &TToolButton::SetWrap).Default(false);
  published::ClickEvents(c);
  published::ContextPopup(c);
  published::DragEvents(c);
  published::MouseEvents(c);
  c.Property("OnArrowClick", &TToolButton::OnArrowClick, &TToolButton::OnArrowClick);
}

QEL_MESSAGES(TToolButton) {
  m.Handle<&TToolButton::CMMouseEnter>(CM_MOUSEENTER);
  m.Handle<&TToolButton::CMMouseLeave>(CM_MOUSELEAVE);
  m.Handle<&TToolButton::CMTextChanged>(CM_TEXTCHANGED);
}

// The size equals the published defaults of the bar's ButtonWidth and ButtonHeight.
TToolButton::TToolButton(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 23, 22); }

TToolButton::~TToolButton() {
  if (TToolBar* bar = ToolBar()) bar->RemoveButton(this);
}

// Leaves the bar while the button is still a whole object, as the new layout no longer counts it.
// The destructor asks again, which does no harm because RemoveButton ignores a button that is not
// listed.
void TToolButton::BeforeDestruction() {
  if (TToolBar* bar = ToolBar()) bar->RemoveButton(this);
  TGraphicControl::BeforeDestruction();
}

// Derived from the parent at each call, so there is no second pointer to keep in step; nil when
// the parent is no toolbar.
TToolBar* TToolButton::ToolBar() const { return dynamic_cast<TToolBar*>(Parent()); }

void TToolButton::SetParent(TWinControl* parent) {
  // The old bar must be told before the inherited call, since ToolBar() reads the parent and would
  // afterwards name the new one.
  if (TToolBar* old = ToolBar(); old && old != parent) old->RemoveButton(this);
  TGraphicControl::SetParent(parent);
  if (TToolBar* bar = ToolBar()) bar->InsertButton(this);
}

namespace {
// For changes that may alter the button's size. The repaint is asked for separately, because a new
// image or caption can leave the bounds as they were.
void RelayoutBar(TToolButton* button) {
  if (TToolBar* bar = button->ToolBar()) bar->Realign();
  button->Invalidate();
}
}  // namespace

void TToolButton::SetImageIndex(Integer value) {
  if (value == imageIndex_) return;
  imageIndex_ = value;
  RelayoutBar(this);
}

void TToolButton::SetStyle(TToolButtonStyle value) {
  if (value == style_) return;
  bool wasSeparator = IsSeparator();
  style_ = value;
  // A button that turns into a separator gets the narrow width once. A change between two
  // separator styles keeps the present width, and so does loading, where the form's own width must
  // survive. PreferredSize returns that width unchanged.
  if (IsSeparator() && !wasSeparator && !ComponentState().Contains(csLoading)) SetWidth(kSeparatorWidth);
  RelayoutBar(this);
}

// Pressing a button releases the rest of its group through UpdateGroup. Those calls pass false,
// which never starts another group update, so the recursion ends after one level.
void TToolButton::SetDown(bool value) {
  if (value == down_) return;
  down_ = value;
  if (down_) UpdateGroup();
  Invalidate();
}

void TToolButton::UpdateGroup() {
  if (!grouped_ || style_ != tbsCheck) return;
  TToolBar* bar = ToolBar();
  if (!bar) return;
  // The group is the run of grouped check buttons around this one.
  int index = Index();
  auto sameGroup = [](TToolButton* b) { return b->Grouped() && b->Style() == tbsCheck; };
  // Both walks stop at the first button that is not a grouped check button, so any other button
  // divides two groups. With grouped checks at 0, 1 and 2, a separator at 3 and a grouped check at
  // 4, pressing 1 releases 0 and 2 and leaves 4 alone.
  for (int i = index - 1; i >= 0 && sameGroup(bar->Buttons(i)); --i) bar->Buttons(i)->SetDown(false);
  for (int i = index + 1; i < bar->ButtonCount() && sameGroup(bar->Buttons(i)); ++i) bar->Buttons(i)->SetDown(false);
}

void TToolButton::SetGrouped(bool value) {
  grouped_ = value;
  // A button that is already down when it joins a group releases the others, so the group does not
  // end up with two pressed.
  if (down_) UpdateGroup();
}

void TToolButton::SetMarked(bool value) {
  marked_ = value;
  Invalidate();
}

void TToolButton::SetIndeterminate(bool value) {
  indeterminate_ = value;
  Invalidate();
}

void TToolButton::SetWrap(bool value) {
  if (value == wrap_) return;
  wrap_ = value;
  RelayoutBar(this);
}

void TToolButton::SetDropdownMenu(TPopupMenu* menu) {
  if (menu == dropdownMenu_) return;
  // The free notification moves from the old menu to the new one; through it, Notification clears
  // the pointer when the menu is destroyed.
  if (dropdownMenu_) dropdownMenu_->RemoveFreeNotification(this);
  dropdownMenu_ = menu;
  if (menu) menu->FreeNotification(this);
  RelayoutBar(this);
}

void TToolButton::SetMenuItem(TMenuItem* item) {
  if (item == menuItem_) return;
  if (menuItem_) menuItem_->RemoveFreeNotification(this);
  menuItem_ = item;
  if (item) {
    item->FreeNotification(this);
    // Copied once, at assignment. Later changes to the menu item are not followed here, and
    // setting nil keeps the values copied before.
    SetCaption(item->Caption());
    SetImageIndex(item->ImageIndex());
    SetEnabled(item->Enabled());
    SetHint(item->Hint());
  }
}

void TToolButton::Notification(TComponent* component, TOperation operation) {
  TGraphicControl::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == dropdownMenu_) dropdownMenu_ = nullptr;
  if (component == menuItem_) menuItem_ = nullptr;
}

Integer TToolButton::Index() const {
  TToolBar* bar = ToolBar();
  if (!bar) return -1;
  for (int i = 0; i < bar->ButtonCount(); ++i)
    if (bar->Buttons(i) == this) return i;
  return -1;
}

Integer TToolButton::ArrowWidth() const { return style_ == tbsDropDown ? kDropArrowWidth : 0; }

// The size the bar gives this button. ButtonWidth and ButtonHeight are minimums that a caption may
// exceed, and a drop-down button adds its arrow. A separator keeps its own width and takes only
// the height from the bar; without a bar the present size stands.
TPoint TToolButton::PreferredSize() const {
  TToolBar* bar = ToolBar();
  if (!bar) return {Width(), Height()};
  if (IsSeparator()) return {Width(), bar->ButtonHeight()};
  Integer w = bar->ButtonWidth();
  Integer h = bar->ButtonHeight();
  TCustomImageList* images = bar->Images();
  if (bar->ShowCaptions() && !Caption().empty()) {
    Integer textWidth = Canvas()->TextWidth(StripHotkey(Caption()));
    Integer textHeight = Canvas()->TextHeight("Wg");
    Integer iw = images ? images->Width() : 0;
    Integer ih = images ? images->Height() : 0;
    if (bar->List()) {
      // Caption beside the image: an image 16 wide and a text 30 wide need 16 + 4 + 30 + 10 = 60.
      // The gap of 4 falls away without images.
      w = std::max<Integer>(w, iw + (iw ? 4 : 0) + textWidth + 10);
    } else {
      // Caption below the image: the same sizes need max(16, 30) + 10 = 40 in width, and with an
      // image height of 16 and a text height of 13, 16 + 13 + 8 = 37 in height.
      w = std::max<Integer>(w, std::max(iw, textWidth) + 10);
      h = std::max<Integer>(h, ih + textHeight + 8);
    }
  }
  return {w + ArrowWidth(), h};
}

void TToolButton::CMMouseEnter(TMessage& message) {
  InheritedMessage(this, message);
  hot_ = true;
  Invalidate();
}

void TToolButton::CMMouseLeave(TMessage& message) {
  InheritedMessage(this, message);
  hot_ = false;
  Invalidate();
}

void TToolButton::CMTextChanged(TMessage& message) {
  InheritedMessage(this, message);
  RelayoutBar(this);
}

// Splits a drop-down button in two: on one 35 wide, x from 23 on is the arrow and the rest is the
// button proper. Disabled buttons and separators take no pressed state but still pass the event
// on.
void TToolButton::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (button == mbLeft && Enabled() && !IsSeparator()) {
    if (style_ == tbsDropDown && x >= Width() - kDropArrowWidth) {
      // The arrow drops the menu at once and is no click of the button.
      SetControlState(ControlState() - TControlState{csClicked});
      arrowPressed_ = true;
      Invalidate();
      OnArrowClick(this);
      // OnArrowClick runs before the menu opens, so it can still prepare it. The handler, or a
      // command chosen in the menu, may free the button, so each later step tests for that before
      // it touches a field.
      if (IsLiveObject(this)) CheckMenuDropdown();
      if (IsLiveObject(this)) {
        arrowPressed_ = false;
        Invalidate();
      }
    } else {
      pressed_ = true;
      Invalidate();
    }
  }
  if (IsLiveObject(this)) TGraphicControl::MouseDown(button, shift, x, y);
}

void TToolButton::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (button == mbLeft && pressed_) {
    // Released before the inherited call, so that handlers run from there find the button no
    // longer pressed.
    pressed_ = false;
    Invalidate();
  }
  TGraphicControl::MouseUp(button, shift, x, y);
}

// Updates Down first and then passes the click on, so OnClick sees the new state. A grouped check
// button that is down stays down unless AllowAllUp is set, which keeps one of the group pressed. A
// tbsButtonDrop button with a menu opens it in place of the click.
void TToolButton::Click() {
  if (IsSeparator()) return;
  if (style_ == tbsCheck) {
    if (!down_) SetDown(true);
    else if (!grouped_ || allowAllUp_) SetDown(false);
  }
  if (style_ == tbsButtonDrop && CheckMenuDropdown()) return;
  // A drop-down button that neither runs an action nor has a click of its
  // own is its menu: a click beside the arrow must not be lost.
  if (style_ == tbsDropDown && !Action() && !OnClick && CheckMenuDropdown()) return;
  TGraphicControl::Click();
}

// Opens the menu at the button's lower left corner and returns whether there is a menu, not
// whether anything was chosen in it. PopupComponent is set first, so the menu's handlers can tell
// which button opened it.
bool TToolButton::CheckMenuDropdown() {
  if (!dropdownMenu_) return false;
  TPoint p = ClientToScreen({0, Height()});
  dropdownMenu_->SetPopupComponent(this);
  dropdownMenu_->Popup(p.X, p.Y);
  return true;
}

TControlActionLink* TToolButton::CreateActionLink() { return Create<TToolButtonActionLink>(this); }

void TToolButton::ActionChange(TObject* sender, bool checkDefaults) {
  TGraphicControl::ActionChange(sender, checkDefaults);
  auto* action = dynamic_cast<TCustomAction*>(sender);
  if (!action) return;
  // With checkDefaults set, the action fills in only what still has its default value, an image of
  // -1 or a button not down. Without it, the action's values replace the button's.
  if (!checkDefaults || imageIndex_ == -1) SetImageIndex(action->ImageIndex());
  if (!checkDefaults || !down_) SetDown(action->Checked());
}

// Draws in layers: background, frame, image and caption, then the arrow. A separator ends early,
// as it has none of these.
void TToolButton::Paint() {
  TCanvas* canvas = Canvas();
  TToolBar* bar = ToolBar();
  TRect r = ClientRect();
  if (IsSeparator()) {
    if (style_ == tbsDivider || (bar && !bar->Flat())) {
      // Two lines side by side, dark then light, look like a groove; at a width of 8 they fall on
      // columns 3 and 4.
      Integer x = r.Width() / 2 - 1;
      canvas->Brush()->SetColor(clBtnShadow);
      canvas->FillRect(Rect(x, r.Top + 2, x + 1, r.Bottom - 2));
      canvas->Brush()->SetColor(clBtnHighlight);
      canvas->FillRect(Rect(x + 1, r.Top + 2, x + 2, r.Bottom - 2));
    }
    return;
  }
  bool flat = !bar || bar->Flat();
  // A held button looks pressed only while the mouse is over it, whereas Down shows all the time.
  bool sunken = down_ || (pressed_ && hot_);
  TRect face = Rect(r.Left, r.Top, r.Right - ArrowWidth(), r.Bottom);
  canvas->Brush()->SetStyle(bsSolid);
  if (down_ || marked_ || indeterminate_) {
    canvas->Brush()->SetColor(indeterminate_ ? clBtnFace : clBtnHighlight);
    canvas->FillRect(face);
  }
  if (sunken) {
    // Frame3D gets a copy, so that face keeps its full size for the layout of image and caption
    // below.
    TRect frame = face;
    Frame3D(canvas, frame, clBtnShadow, clBtnHighlight, 1);
  } else if (!flat || (hot_ && Enabled())) {
    TRect frame = face;
    Frame3D(canvas, frame, clBtnHighlight, clBtnShadow, 1);
  }
  // Image and caption move one pixel right and down with a sunken face.
  Integer offset = sunken ? 1 : 0;
  TCustomImageList* images = bar ? bar->Images() : nullptr;
  // The later test wins: a disabled button uses DisabledImages even under the mouse, and HotImages
  // replaces Images only when there is such a list.
  if (bar && hot_ && bar->HotImages()) images = bar->HotImages();
  if (bar && !Enabled() && bar->DisabledImages()) images = bar->DisabledImages();
  bool captions = bar && bar->ShowCaptions() && !Caption().empty();
  bool list = bar && bar->List();
  // A size of 0 stands for no image; the layout below then leaves out both the picture and its
  // gap.
  Integer iw = images && imageIndex_ >= 0 ? images->Width() : 0;
  Integer ih = images && imageIndex_ >= 0 ? images->Height() : 0;
  Integer textHeight = canvas->TextHeight("Wg");
  std::string caption = StripHotkey(Caption());
  canvas->SetFont(Font());
  if (!Enabled()) canvas->Font()->SetColor(clGrayText);
  canvas->Brush()->SetStyle(bsClear);
  if (!captions || list) {
    // Image and caption are centred as one block: on a face 60 wide, an image of 16 and a text of
    // 30 make 50, so the image starts at 5 and the text at 5 + 16 + 4 = 25.
    Integer contentWidth = iw + (captions ? (iw ? 4 : 0) + canvas->TextWidth(caption) : 0);
    Integer x = face.Left + (face.Width() - contentWidth) / 2 + offset;
    if (iw) {
      // When the bar has DisabledImages, the picture already comes from the list meant for this
      // state, so it is drawn as an enabled one.
      bool enabled = Enabled() || (bar && bar->DisabledImages());
      images->Draw(canvas, x, face.Top + (face.Height() - ih) / 2 + offset, imageIndex_, enabled);
      x += iw + 4;
    }
    if (captions) canvas->TextOut(x, face.Top + (face.Height() - textHeight) / 2 + offset, caption);
  } else {
    // Image, a gap of 2 and the caption are centred as a stack: on a face 37 high with an image of
    // 16 and a text of 13, the image starts at 3 and the caption at 21.
    Integer top = face.Top + (face.Height() - ih - textHeight - 2) / 2 + offset;
    if (iw) images->Draw(canvas, face.Left + (face.Width() - iw) / 2 + offset, top, imageIndex_, Enabled());
    DrawText(canvas, Rect(face.Left + offset, top + ih + 2, face.Right + offset, top + ih + 2 + textHeight), caption,
             taCenter);
  }
  // The text needed a clear brush; the arrow below is filled and needs a solid one.
  canvas->Brush()->SetStyle(bsSolid);
  if (style_ == tbsDropDown) {
    TRect arrow = Rect(r.Right - kDropArrowWidth, r.Top, r.Right, r.Bottom);
    // On a flat bar the arrow part gets its frame only while hot or pressed, apart from the frame
    // of the face.
    if (hot_ || arrowPressed_ || !flat) {
      TRect frame = arrow;
      if (arrowPressed_) Frame3D(canvas, frame, clBtnShadow, clBtnHighlight, 1);
      else Frame3D(canvas, frame, clBtnHighlight, clBtnShadow, 1);
    }
    Integer cx = (arrow.Left + arrow.Right) / 2, cy = (arrow.Top + arrow.Bottom) / 2;
    canvas->Brush()->SetColor(Enabled() ? clBtnText : clGrayText);
    canvas->Pen()->SetColor(Enabled() ? clBtnText : clGrayText);
    // A small triangle pointing down about the centre: for an arrow part from 23 to 35 and a
    // height of 22, the corners are (26, 10), (32, 10) and (29, 13).
    canvas->Polygon({{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}});
  }
}

// ---- TToolBar ---------------------------------------------------------------------------------------------------

QEL_RTTI(TToolBar) {
  published::CommonWinControl(c, false);
  published::AutoSize(c);
  published::BorderWidth(c);
  c.Property("ButtonHeight", &TToolBar::ButtonHeight, &TToolBar::SetButtonHeight).Default(22);
  c.Property("ButtonWidth", &TToolBar::ButtonWidth, &TToolBar::SetButtonWidth).Default(23);
  published::Color(c, clBtnFace, true);
  c.Property("DisabledImages", &TToolBar::DisabledImages, &TToolBar::SetDisabledImages);
  c.Property("EdgeBorders", &TToolBar::EdgeBorders, &TToolBar::SetEdgeBorders).Default(TEdgeBorders{ebTop});
  c.Property("EdgeInner", &TToolBar::EdgeInner, &TToolBar::SetEdgeInner).Default(esRaised);
  c.Property("EdgeOuter", &TToolBar::EdgeOuter, &TToolBar::SetEdgeOuter).Default(esLowered);
  c.Property("Flat", &TToolBar::Flat, &TToolBar::SetFlat).Default(true);
  published::Font(c);
  c.Property("HotImages", &TToolBar::HotImages, &TToolBar::SetHotImages);
  c.Property("Images", &TToolBar::Images, &TToolBar::SetImages);
  c.Property("Indent", &TToolBar::Indent, &TToolBar::SetIndent).Default(1);
  c.Property("List", &TToolBar::List, &TToolBar::SetList).Default(false);
  c.Property("ShowCaptions", &TToolBar::ShowCaptions, &TToolBar::SetShowCaptions).Default(false);
  c.Property("Transparent", &TToolBar::Transparent, &TToolBar::SetTransparent).Default(false);
  c.Property("Wrapable", &TToolBar::Wrapable, &TToolBar::SetWrapable).Default(true);
  published::Resize(c);
}

TToolBar::TToolBar(TComponent* owner) : TCustomControl(owner), imagesLink_(new TChangeLink) {
  // Changes inside the image list come back through this link, since a new image size changes the
  // size of captioned buttons. The bar owns the link and deletes it.
  imagesLink_->OnChange = EventOf<&TToolBar::ImagesChanged>(this);
  SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls});
  SetColor(clBtnFace);
  SetParentColor(true);
  SetBounds(0, 0, 150, 26);
  SetAlign(alTop);
}

TToolBar::~TToolBar() { delete imagesLink_; }

TToolButton* TToolBar::Buttons(int index) const {
  if (index < 0 || index >= ButtonCount()) ListIndexError(index);
  return buttons_[static_cast<std::size_t>(index)];
}

// New buttons go to the end, and the list order is the order on the bar. A button already listed
// is left where it is.
void TToolBar::InsertButton(TToolButton* button) {
  if (std::find(buttons_.begin(), buttons_.end(), button) != buttons_.end()) return;
  buttons_.push_back(button);
  Relayout();
}

void TToolBar::Loaded() {
  TCustomControl::Loaded();
  // Form text gives the buttons their places before the bar lays them out:
  // the order on the bar is the order of those places, row by row.
  std::stable_sort(buttons_.begin(), buttons_.end(), [](TToolButton* a, TToolButton* b) {
    return a->Top() != b->Top() ? a->Top() < b->Top() : a->Left() < b->Left();
  });
  Relayout();
}

// The width the bar would need with all its buttons in one row: edges, indent and preferred
// widths. With no side edges or border, an indent of 1 and three buttons of 23 give 70. Hidden
// buttons count only in the designer, as in AlignControls.
Integer TToolBar::ButtonsWidth() {
  TRect inner = Rect(0, 0, Width(), Height());
  AdjustClientRect(inner);
  Integer width = Width() - inner.Width() + indent_;
  for (TToolButton* button : buttons_)
    if (button->Visible() || ComponentState().Contains(csDesigning)) width += button->PreferredSize().X;
  return width;
}

void TToolBar::RemoveButton(TToolButton* button) {
  auto it = std::find(buttons_.begin(), buttons_.end(), button);
  if (it == buttons_.end()) return;
  buttons_.erase(it);
  // A bar that is being destroyed drops the button from its list but no longer lays out the rest.
  if (!IsDestroying()) Relayout();
}

void TToolBar::Relayout() {
  // Nothing is arranged while a form loads, as Loaded must first read the order from the buttons'
  // stored places; it then calls this itself.
  if (ComponentState().Contains(csLoading)) return;
  Realign();
  Invalidate();
}

// Each use defines one setter that does nothing for an equal value. The buttons are repainted one
// by one besides the layout, since a setting such as Flat changes their look without moving them.
#define QEL_TOOLBAR_SETTER(Name, field)           \
  void TToolBar::Set##Name(decltype(field) value) { \
    if (value == field) return;                   \
    field = value;                                \
    Relayout();                                   \
    for (TToolButton* b : buttons_) b->Invalidate(); \
  }
QEL_TOOLBAR_SETTER(ButtonWidth, buttonWidth_)
QEL_TOOLBAR_SETTER(ButtonHeight, buttonHeight_)
QEL_TOOLBAR_SETTER(ShowCaptions, showCaptions_)
QEL_TOOLBAR_SETTER(List, list_)
QEL_TOOLBAR_SETTER(Flat, flat_)
QEL_TOOLBAR_SETTER(Wrapable, wrapable_)
QEL_TOOLBAR_SETTER(Indent, indent_)
QEL_TOOLBAR_SETTER(EdgeBorders, edgeBorders_)
QEL_TOOLBAR_SETTER(EdgeInner, edgeInner_)
QEL_TOOLBAR_SETTER(EdgeOuter, edgeOuter_)
QEL_TOOLBAR_SETTER(Transparent, transparent_)
#undef QEL_TOOLBAR_SETTER

void TToolBar::SetImages(TCustomImageList* images) {
  // Only this list is tied to the change link and followed by a new layout, because PreferredSize
  // measures Images alone. The hot and disabled lists affect painting only.
  AssignImages(this, images_, images, imagesLink_);
  Relayout();
}

void TToolBar::SetHotImages(TCustomImageList* images) { AssignImages(this, hotImages_, images, nullptr); }
void TToolBar::SetDisabledImages(TCustomImageList* images) { AssignImages(this, disabledImages_, images, nullptr); }

void TToolBar::ImagesChanged(TObject*) { Relayout(); }

void TToolBar::Notification(TComponent* component, TOperation operation) {
  TCustomControl::Notification(component, operation);
  if (operation != opRemove) return;
  // Three separate tests, as one image list may serve in more than one role and every pointer to
  // it must go.
  if (component == images_) images_ = nullptr;
  if (component == hotImages_) hotImages_ = nullptr;
  if (component == disabledImages_) disabledImages_ = nullptr;
}

void TToolBar::AdjustClientRect(TRect& rect) {
  TCustomControl::AdjustClientRect(rect);
  // One pixel for each edge that is drawn, so 0 to 2 in all, taken only from the sides in
  // EdgeBorders. Paint draws the same number of lines, and the two must agree or buttons would
  // cover the edge.
  Integer edge = (edgeInner_ != esNone ? 1 : 0) + (edgeOuter_ != esNone ? 1 : 0);
  if (edgeBorders_.Contains(ebLeft)) rect.Left += edge;
  if (edgeBorders_.Contains(ebTop)) rect.Top += edge;
  if (edgeBorders_.Contains(ebRight)) rect.Right -= edge;
  if (edgeBorders_.Contains(ebBottom)) rect.Bottom -= edge;
}

void TToolBar::AlignControls(TControl* control, TRect& rect) {
  // Placing a button can ask its parent to align again; the flag turns such a nested call away
  // while the rows are being built.
  if (arranging_) return;
  arranging_ = true;
  // Buttons left to right, a new row when one does not fit (Wrapable) or
  // after a button with Wrap, inside the edges.
  TRect inner = rect;
  AdjustClientRect(inner);
  Integer x = inner.Left + indent_;
  Integer y = inner.Top;
  Integer rowHeight = 0;
  for (TToolButton* button : buttons_) {
    if (!button->Visible() && !ComponentState().Contains(csDesigning)) continue;
    TPoint size = button->PreferredSize();
    // The first button of a row is placed even if it is too wide, as a new row would not help it.
    // With an inner area 60 wide, an indent of 1 and buttons of 23 by 22, two stand at 1 and 24;
    // the third would end at 70 and so goes to x 1, y 22.
    if (wrapable_ && x > inner.Left + indent_ && x + size.X > inner.Right) {
      x = inner.Left + indent_;
      y += rowHeight;
      rowHeight = 0;
    }
    button->SetBounds(x, y, size.X, size.Y);
    x += size.X;
    rowHeight = std::max<Integer>(rowHeight, size.Y);
    if (button->Wrap()) {
      x = inner.Left + indent_;
      y += rowHeight;
      rowHeight = 0;
    }
  }
  // The height of all rows without the edges, 44 for the two rows of 22 above. A Wrap on the last
  // button adds nothing, since the row it opens has height 0.
  rowsHeight_ = y + rowHeight - inner.Top;
  arranging_ = false;
  // What is no button aligns as in any container.
  TCustomControl::AlignControls(control, rect);
  // Comes last because it uses rowsHeight_. If the new height brings another pass, that one finds
  // the height already right and stops.
  if (AutoSize()) AdjustSize();
}

void TToolBar::AdjustSize() {
  if (!AutoSize()) return;
  TRect client = ClientRect();
  TRect inner = client;
  AdjustClientRect(inner);
  // Edges plus rows: a bar 26 high with 2 taken by the top edge and rows of 44 becomes 26 - 24 +
  // 44 = 46. An empty bar keeps room for one row of ButtonHeight.
  Integer height = Height() - inner.Height() + std::max<Integer>(rowsHeight_, buttonHeight_);
  if (height != Height()) SetHeight(height);
}

void TToolBar::Paint() {
  TCanvas* canvas = Canvas();
  TRect r = ClientRect();
  if (!transparent_) {
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(r);
  }
  // Draws one ring of the edge, on the chosen sides only, and shrinks the rectangle by what it
  // drew, so that the next call draws just inside it. A raised ring is light at top and left and
  // dark at bottom and right, and a lowered one the reverse.
  auto edge = [&](TEdgeStyle style, TRect& rect) {
    if (style == esNone) return;
    TColor top = style == esRaised ? clBtnHighlight : clBtnShadow;
    TColor bottom = style == esRaised ? clBtnShadow : clBtnHighlight;
    canvas->Brush()->SetColor(top);
    if (edgeBorders_.Contains(ebTop)) canvas->FillRect(Rect(rect.Left, rect.Top, rect.Right, rect.Top + 1));
    if (edgeBorders_.Contains(ebLeft)) canvas->FillRect(Rect(rect.Left, rect.Top, rect.Left + 1, rect.Bottom));
    canvas->Brush()->SetColor(bottom);
    if (edgeBorders_.Contains(ebBottom)) canvas->FillRect(Rect(rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom));
    if (edgeBorders_.Contains(ebRight)) canvas->FillRect(Rect(rect.Right - 1, rect.Top, rect.Right, rect.Bottom));
    if (edgeBorders_.Contains(ebTop)) ++rect.Top;
    if (edgeBorders_.Contains(ebLeft)) ++rect.Left;
    if (edgeBorders_.Contains(ebBottom)) --rect.Bottom;
    if (edgeBorders_.Contains(ebRight)) --rect.Right;
  };
  // The outer ring must come first, as it moves r inwards for the inner one. With only the top
  // side chosen, the outer line lies at y 0 and the inner at y 1.
  edge(edgeOuter_, r);
  edge(edgeInner_, r);
}

}  // namespace qel
