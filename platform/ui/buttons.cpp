/*
 * Implements two picture buttons that share one glyph cutter: TBitBtn puts its glyph on a native
 * QPushButton as an icon, while TSpeedButton has no widget and draws itself. In TBitBtn, a changed
 * glyph, layout or image count leads to UpdateIcon, which InitializePeer also runs so that
 * settings made before the widget existed take effect. In TSpeedButton, mouse events move state_,
 * the look being drawn, and a completed click in a group changes down_, the lasting state. Speed
 * buttons of one parent with the same nonzero groupIndex_ keep each other in step by sending
 * CM_BUTTONPRESSED.
 */
#include "platform/ui/buttons.h"

#include <QIcon>
#include <QPixmap>
#include <QPushButton>

#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"
#include "platform/ui/published_p.h"
#include "platform/ui/qtpeer_p.h"

namespace qel {

namespace {

// The first of the glyph's images, with its bottom-left colour transparent.
QImage GlyphImage(TBitmap* glyph, TNumGlyphs count, int part) {
  // A missing or empty bitmap gives a null QImage, which both UpdateIcon and Paint test for.
  if (!glyph || glyph->Empty()) return QImage();
  glyph->Image()->Flush();
  const QImage& all = glyph->Image()->image;
  // The images lie side by side in equal widths: a 32-pixel bitmap with count 2 gives 16 each, and
  // part 1 is copied from x = 16.
  int width = count > 1 ? all.width() / count : all.width();
  // A part the bitmap doesn't have falls back to the first, so asking for the disabled image (1)
  // with a count of 1 still gives a picture.
  part = part < count ? part : 0;
  // copy() makes a separate image, so cutting out the colour leaves the bitmap itself untouched,
  // and ARGB32 provides the alpha channel that transparency needs.
  QImage image = all.copy(part * width, 0, width, all.height()).convertToFormat(QImage::Format_ARGB32);
  detail::CutOutColor(image, image.pixel(0, image.height() - 1));
  return image;
}

// What a kind brings with it; SetKind also compares the old kind's caption and result with the
// current ones to tell whether the user changed them.
struct KindDefaults {
  const char* caption;
  TModalResult result;
  bool isDefault;
  bool isCancel;
};

// bkCustom has no case and gets the blank defaults. bkClose has mrNone because Click closes the
// form itself.
KindDefaults DefaultsOf(TBitBtnKind kind) {
  switch (kind) {
    case bkOK: return {"ОК", mrOk, true, false};
    case bkCancel: return {"Отмена", mrCancel, false, true};
    case bkHelp: return {"&Справка", mrNone, false, false};
    case bkYes: return {"&Да", mrYes, true, false};
    case bkNo: return {"&Нет", mrNo, false, true};
    case bkClose: return {"&Закрыть", mrNone, false, false};
    case bkAbort: return {"Прервать", mrAbort, false, true};
    case bkRetry: return {"&Повторить", mrRetry, false, false};
    case bkIgnore: return {"&Пропустить", mrIgnore, false, false};
    case bkAll: return {"&Все", mrAll, true, false};
    default: return {"", mrNone, false, false};
  }
}

}  // namespace

namespace {

// Form text names these classes.
[[maybe_unused]] const bool buttonsClassesRegistered = [] {
  // The constant exists only for its initializer, which registers the classes during static
  // initialization.
  RegisterClasses({TBitBtn::StaticClass(), TSpeedButton::StaticClass()});
  return true;
}();

}  // namespace

// ---- TBitBtn ----------------------------------------------------------------------------------------------

QEL_RTTI(TBitBtn) {
  c.Property("Glyph", &TBitBtn::Glyph, &TBitBtn::SetGlyph);
  c.Property("Kind", &TBitBtn::Kind, &TBitBtn::SetKind).Default(bkCustom);
  c.Property("Layout", &TBitBtn::Layout, &TBitBtn::SetLayout).Default(blGlyphLeft);
  c.Property("Margin", &TBitBtn::Margin, &TBitBtn::SetMargin).Default(-1);
  c.Property("NumGlyphs", &TBitBtn::NumGlyphs, &TBitBtn::SetNumGlyphs).Default(1);
  c.Property("Spacing", &TBitBtn::Spacing, &TBitBtn::SetSpacing).Default(4);
}

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner), glyph_(new TBitmap) {
  glyph_->OnChange = EventOf<&TBitBtn::GlyphChanged>(this);
}

TBitBtn::~TBitBtn() { delete glyph_; }

// Replaces only what still looks like a default: going from bkOK to bkCancel turns "ОК" into
// "Отмена", but a caption of "Go" stays. Coming from bkCustom, the caption must be empty and the
// result mrNone to be replaced.
void TBitBtn::SetKind(TBitBtnKind kind) {
  if (kind == kind_) return;
  KindDefaults old = DefaultsOf(kind_);
  KindDefaults now = DefaultsOf(kind);
  kind_ = kind;
  // A custom button keeps the caption and result it has.
  if (kind == bkCustom) return;
  if (Caption().empty() || Caption() == old.caption) SetCaption(now.caption);
  if (ModalResult() == old.result) SetModalResult(now.result);
  if (now.isDefault) SetDefault(true);
  if (now.isCancel) SetCancel(true);
}

void TBitBtn::SetLayout(TButtonLayout layout) {
  layout_ = layout;
  UpdateIcon();
}

void TBitBtn::SetNumGlyphs(TNumGlyphs count) {
  numGlyphs_ = std::clamp<TNumGlyphs>(count, 1, 4);
  UpdateIcon();
}

void TBitBtn::GlyphChanged(TObject*) { UpdateIcon(); }

void TBitBtn::UpdateIcon() {
  auto* button = detail::WidgetOf<QPushButton>(this);
  // Without a widget there is nothing to update yet; InitializePeer calls again once the base
  // class has made it.
  if (!button) return;
  QImage image = GlyphImage(glyph_, numGlyphs_, 0);
  if (image.isNull()) {
    button->setIcon(QIcon());
    return;
  }
  QIcon icon(QPixmap::fromImage(image));
  QImage disabled = GlyphImage(glyph_, numGlyphs_, 1);
  // The count is tested because GlyphImage would otherwise return the normal picture here, and Qt
  // would show that instead of deriving a greyed one.
  if (numGlyphs_ > 1 && !disabled.isNull()) icon.addPixmap(QPixmap::fromImage(disabled), QIcon::Disabled);
  button->setIcon(icon);
  // Without this, Qt would shrink a glyph larger than the style's default icon size.
  button->setIconSize(image.size());
  button->setLayoutDirection(layout_ == blGlyphRight ? Qt::RightToLeft : Qt::LeftToRight);
}

void TBitBtn::InitializePeer() {
  TButton::InitializePeer();
  UpdateIcon();
}

// A bkClose button inside a form closes it and skips the ordinary click; with no parent form it
// clicks like the others.
void TBitBtn::Click() {
  if (kind_ == bkClose) {
    if (TCustomForm* form = GetParentForm(this)) {
      form->Close();
      return;
    }
  }
  TButton::Click();
}

// ---- TSpeedButton -------------------------------------------------------------------------------------------

QEL_RTTI(TSpeedButton) {
  published::Action(c);
  published::Align(c);
  c.Property("AllowAllUp", &TSpeedButton::AllowAllUp, &TSpeedButton::SetAllowAllUp).Default(false);
  published::Anchors(c);
  c.Property("GroupIndex", &TSpeedButton::GroupIndex, &TSpeedButton::SetGroupIndex).Default(0);
  // SetDown forces false while groupIndex_ is 0, so GroupIndex has to be applied before a Down of
  // true.
  c.Property("Down", &TSpeedButton::Down, &TSpeedButton::SetDown).Default(false);
  published::Caption(c);
  published::Enabled(c);
  c.Property("Flat", &TSpeedButton::Flat, &TSpeedButton::SetFlat).Default(false);
  published::Font(c);
  c.Property("Glyph", &TSpeedButton::Glyph, &TSpeedButton::SetGlyph);
  c.Property("Layout", &TSpeedButton::Layout, &TSpeedButton::SetLayout).Default(blGlyphLeft);
  c.Property("Margin", &TSpeedButton::Margin, &TSpeedButton::SetMargin).Default(-1);
  c.Property("NumGlyphs", &TSpeedButton::NumGlyphs, &TSpeedButton::SetNumGlyphs).Default(1);
  published::Hints(c);
  published::PopupMenu(c);
  c.Property("Spacing", &TSpeedButton::Spacing, &TSpeedButton::SetSpacing).Default(4);
  c.Property("Transparent", &TSpeedButton::Transparent, &TSpeedButton::SetTransparent).Default(true);
  published::Visible(c);
  published::ClickEvents(c);
  published::MouseEvents(c);
}

QEL_MESSAGES(TSpeedButton) {
  m.Handle<&TSpeedButton::CMMouseEnter>(CM_MOUSEENTER);
  m.Handle<&TSpeedButton::CMMouseLeave>(CM_MOUSELEAVE);
  m.Handle<&TSpeedButton::CMButtonPressed>(CM_BUTTONPRESSED);
}

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner), glyph_(new TBitmap) {
  // Mouse capture keeps moves and the release coming while the pointer is outside, which MouseMove
  // and MouseUp rely on.
  SetControlStyle(TControlStyle{csCaptureMouse, csDoubleClicks});
  SetBounds(0, 0, 23, 22);
  glyph_->OnChange = EventOf<&TSpeedButton::GlyphChanged>(this);
}

TSpeedButton::~TSpeedButton() { delete glyph_; }

void TSpeedButton::GlyphChanged(TObject*) { Invalidate(); }

void TSpeedButton::SetAllowAllUp(bool value) {
  allowAllUp_ = value;
  UpdateExclusive();
}

void TSpeedButton::SetDown(bool down) {
  if (groupIndex_ == 0) down = false;
  if (down == down_) return;
  // While loading, properties arrive one at a time and the siblings may not be set yet, so the
  // rule is not applied then.
  if (down_ && !allowAllUp_ && !ComponentState().Contains(csLoading)) {
    // The last button down of a group stays down unless all may be up.
    bool another = false;
    if (TWinControl* parent = Parent())
      for (int i = 0; i < parent->ControlCount(); ++i)
        if (auto* b = dynamic_cast<TSpeedButton*>(parent->Controls(i)); b && b != this && b->groupIndex_ == groupIndex_ && b->down_)
          another = true;
    if (!another) return;
  }
  // down_ must be set before UpdateExclusive, since the siblings read it from the sender to decide
  // whether to come up.
  down_ = down;
  state_ = down ? bsExclusive : bsUp;
  Invalidate();
  if (down) UpdateExclusive();
}

void TSpeedButton::SetFlat(bool value) {
  flat_ = value;
  Invalidate();
}

// Joining a group announces this button to it: if it is down, a sibling that is down comes up.
void TSpeedButton::SetGroupIndex(Integer index) {
  groupIndex_ = index;
  UpdateExclusive();
}

void TSpeedButton::SetLayout(TButtonLayout layout) {
  layout_ = layout;
  Invalidate();
}

void TSpeedButton::SetMargin(Integer margin) {
  margin_ = margin;
  Invalidate();
}

void TSpeedButton::SetNumGlyphs(TNumGlyphs count) {
  numGlyphs_ = std::clamp<TNumGlyphs>(count, 1, 4);
  Invalidate();
}

void TSpeedButton::SetSpacing(Integer spacing) {
  spacing_ = spacing;
  Invalidate();
}

void TSpeedButton::SetTransparent(bool value) {
  transparent_ = value;
  Invalidate();
}

// The others of the group hear that this one went down.
void TSpeedButton::UpdateExclusive() {
  // Group 0 means no group, and without a parent there are no siblings to tell.
  if (groupIndex_ == 0 || !Parent()) return;
  TWinControl* parent = Parent();
  for (int i = 0; i < parent->ControlCount(); ++i)
    if (auto* b = dynamic_cast<TSpeedButton*>(parent->Controls(i)); b && b != this)
      b->Perform(CM_BUTTONPRESSED, static_cast<WPARAM>(groupIndex_), ObjectToBits(this));
}

// Changes the fields directly instead of calling the setters, which would broadcast again and set
// the siblings answering one another.
void TSpeedButton::CMButtonPressed(TMessage& message) {
  if (message.WParam != static_cast<WPARAM>(groupIndex_) || groupIndex_ == 0) return;
  auto* sender = dynamic_cast<TSpeedButton*>(BitsToObject(message.LParam));
  if (!sender || sender == this) return;
  if (sender->down_ && down_) {
    down_ = false;
    state_ = bsUp;
    Invalidate();
  }
  // The permission belongs to the whole group, so the sender's value is taken over even when
  // nobody is down.
  allowAllUp_ = sender->allowAllUp_;
}

void TSpeedButton::CMMouseEnter(TMessage& message) {
  InheritedMessage(this, message);
  if (message.LParam == 0) {
    mouseInControl_ = true;
    // Hovering changes the picture only for a flat button, whose frame appears under the mouse.
    if (flat_) Invalidate();
  }
}

void TSpeedButton::CMMouseLeave(TMessage& message) {
  InheritedMessage(this, message);
  if (message.LParam == 0) {
    mouseInControl_ = false;
    if (flat_) Invalidate();
  }
}

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  if (button != mbLeft || !Enabled()) return;
  if (!down_) {
    state_ = bsDown;
    Invalidate();
  }
  // Set for a button that is already down too, so that releasing over it can bring it up.
  dragging_ = true;
}

void TSpeedButton::MouseMove(TShiftState shift, Integer x, Integer y) {
  TGraphicControl::MouseMove(shift, x, y);
  if (!dragging_) return;
  // Dragging off shows the resting look and dragging back the pressed one: an ungrouped button
  // goes bsDown, bsUp, bsDown. down_ doesn't change until the release.
  TButtonState state = down_ ? bsExclusive : bsUp;
  if (ClientRect().Contains({x, y})) state = down_ ? bsExclusive : bsDown;
  if (state != state_) {
    state_ = state;
    Invalidate();
  }
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  bool wasDragging = dragging_;
  dragging_ = false;
  if (wasDragging && button == mbLeft) {
    bool clicked = ClientRect().Contains({x, y});
    if (groupIndex_ == 0) {
      state_ = bsUp;
    } else if (clicked) {
      SetDown(!down_);
      // SetDown may refuse to raise the last button down, so the look is taken from down_ as it
      // now stands.
      state_ = down_ ? bsExclusive : bsUp;
    }
    Invalidate();
    if (clicked) Click();
  }
  // A click handler may free this button, so no member is touched after Click until this check.
  if (IsLiveObject(this)) TGraphicControl::MouseUp(button, shift, x, y);
}

void TSpeedButton::Click() { TGraphicControl::Click(); }

void TSpeedButton::Paint() {
  TCanvas* canvas = Canvas();
  TRect rect = ClientRect();
  bool pressed = state_ == bsDown || state_ == bsExclusive;
  // Only a transparent, flat button that isn't pressed leaves its background showing through.
  if (!transparent_ || pressed || !flat_) {
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(down_ && state_ == bsExclusive ? clBtnHighlight : clBtnFace);
    canvas->FillRect(rect);
  }
  if (!flat_ || mouseInControl_ || pressed) {
    TRect frame = rect;
    // Swapping the two edge colours makes the raised frame look sunken.
    Frame3D(canvas, frame, pressed ? clBtnShadow : clBtnHighlight, pressed ? clBtnHighlight : clBtnShadow, 1);
  }
  Integer offset = pressed ? 1 : 0;
  // Image 1 is for disabled and image 2 for pressed, the latter only when there are at least
  // three.
  QImage image = GlyphImage(glyph_, numGlyphs_, Enabled() ? (pressed && numGlyphs_ > 2 ? 2 : 0) : 1);
  std::string caption = Caption();
  canvas->Font()->Assign(Font());
  if (!Enabled()) canvas->Font()->SetColor(clGrayText);
  // The hotkey mark is drawn as an underline and takes no width, so it is stripped before
  // measuring.
  Integer textWidth = caption.empty() ? 0 : canvas->TextWidth(StripHotkey(caption));
  Integer textHeight = canvas->TextHeight("W");
  Integer glyphWidth = image.isNull() ? 0 : image.width();
  Integer glyphHeight = image.isNull() ? 0 : image.height();
  // The gap counts only between a glyph and a text; with one of them missing it would push the
  // other off centre.
  Integer space = glyphWidth > 0 && textWidth > 0 ? spacing_ : 0;
  Integer glyphX, glyphY, textX, textY;
  if (layout_ == blGlyphLeft || layout_ == blGlyphRight) {
    Integer total = glyphWidth + space + textWidth;
    // A negative margin centres the pair: at width 100, a glyph of 16, spacing 4 and text of 40
    // make 60, so the glyph starts at 20 and the text at 40.
    Integer left = margin_ >= 0 ? margin_ : (Width() - total) / 2;
    glyphY = (Height() - glyphHeight) / 2;
    textY = (Height() - textHeight) / 2;
    if (layout_ == blGlyphLeft) {
      glyphX = left;
      textX = left + glyphWidth + space;
    } else {
      textX = left;
      glyphX = left + textWidth + space;
    }
  } else {
    Integer total = glyphHeight + space + textHeight;
    Integer top = margin_ >= 0 ? margin_ : (Height() - total) / 2;
    glyphX = (Width() - glyphWidth) / 2;
    textX = (Width() - textWidth) / 2;
    if (layout_ == blGlyphTop) {
      glyphY = top;
      textY = top + glyphHeight + space;
    } else {
      textY = top;
      glyphY = top + textHeight + space;
    }
  }
  if (!image.isNull())
    if (QPainter* p = canvas->Painter()->Ready()) p->drawImage(glyphX + offset, glyphY + offset, image);
  if (!caption.empty()) {
    TTextStyle style;
    style.ShowPrefix = true;
    style.SingleLine = true;
    // A clear brush keeps the text from painting a background over the face and glyph.
    canvas->Brush()->SetStyle(bsClear);
    canvas->TextRect(rect, textX + offset, textY + offset, caption, style);
  }
}

}  // namespace qel
