/*
 * Draws the status bar on its own canvas: either one line of text or a row of panels kept in a
 * collection. A change to a panel ends in the collection's Update, which repaints that panel's
 * rectangle or, when the change is not tied to one item, the whole bar. PanelRect alone works out
 * where a panel lies, from the widths of those before it, so painting, hit testing and partial
 * repainting agree. The bar owns the collection, and the collection points back to the bar.
 */
#include "platform/ui/comctrls.h"

#include <algorithm>

#include "platform/ui/comctrls_p.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/published_p.h"

namespace qel {

using detail::DrawText;

// ---- TStatusPanel / TStatusPanels -------------------------------------------------------------------------------

QEL_RTTI(TStatusPanel) {
  c.Property("Alignment", &TStatusPanel::Alignment, &TStatusPanel::SetAlignment).Default(taLeftJustify);
  c.Property("Bevel", &TStatusPanel::Bevel, &TStatusPanel::SetBevel).Default(pbLowered);
  c.Property("Style", &TStatusPanel::Style, &TStatusPanel::SetStyle).Default(psText);
  c.Property("Text", &TStatusPanel::Text, &TStatusPanel::SetText);
  c.Property("Width", &TStatusPanel::Width, &TStatusPanel::SetWidth).Default(50);
}

TStatusPanel::TStatusPanel(TCollection* collection) : TCollectionItem(collection) {}

// Passes false, unlike the width: new text leaves the panel's place and its neighbours alone.
void TStatusPanel::SetText(const std::string& value) { ChangeField(text_, value, false); }

// Passes true because PanelRect adds up the widths, so a new width shifts the panels that follow,
// not just this one.
void TStatusPanel::SetWidth(Integer value) { ChangeField(width_, value, true); }

void TStatusPanel::SetAlignment(TAlignment value) { ChangeField(alignment_, value, false); }

void TStatusPanel::SetBevel(TStatusPanelBevel value) { ChangeField(bevel_, value, false); }

void TStatusPanel::SetStyle(TStatusPanelStyle value) { ChangeField(style_, value, false); }

// Copies the fields directly and reports once at the end, where the setters would report up to
// five times. A source of another class is left to the base.
void TStatusPanel::Assign(TPersistent* source) {
  auto* panel = dynamic_cast<TStatusPanel*>(source);
  if (!panel) {
    TCollectionItem::Assign(source);
    return;
  }
  text_ = panel->text_;
  width_ = panel->width_;
  alignment_ = panel->alignment_;
  bevel_ = panel->bevel_;
  style_ = panel->style_;
  Changed(true);
}

QEL_RTTI(TStatusPanels) {}

TStatusPanels::TStatusPanels(TStatusBar* owner) : TOwnedCollection(owner, TStatusPanel::StaticClass()), bar_(owner) {}

// Without an item, before there is a widget to paint on, or with an empty rectangle, it falls
// through to repainting the whole bar.
void TStatusPanels::Update(TCollectionItem* item) {
  if (!bar_) return;
  if (item) {
    int index = item->Index();
    if (index >= 0) {
      TRect r = bar_->PanelRect(index);
      if (detail::QtPeer* peer = bar_->Peer(); peer && peer->paintWidget && !r.IsEmpty()) {
        peer->paintWidget->update(ToQRect(r));
        return;
      }
    }
  }
  bar_->Invalidate();
}

// ---- TStatusBar -----------------------------------------------------------------------------------------------

QEL_RTTI(TStatusBar) {
  published::Action(c);
  published::Align(c);
  published::Anchors(c);
  published::AutoSize(c);
  c.Property("AutoHint", &TStatusBar::AutoHint, &TStatusBar::SetAutoHint).Default(false);
  published::BorderWidth(c);
  published::Color(c, clBtnFace);
  published::Constraints(c);
  published::Drag(c);
  published::Enabled(c);
  published::Font(c);
  published::Hints(c);
  c.Property("Panels", &TStatusBar::Panels, &TStatusBar::SetPanels);
  published::PopupMenu(c);
  c.Property("SimplePanel", &TStatusBar::SimplePanel, &TStatusBar::SetSimplePanel).Default(false);
  c.Property("SimpleText", &TStatusBar::SimpleText, &TStatusBar::SetSimpleText);
  c.Property("SizeGrip", &TStatusBar::SizeGrip, &TStatusBar::SetSizeGrip).Default(true);
  // The bar takes no focus, but it has its place in the tab order, which
  // form text keeps so that the siblings' places read back the same.
  published::Tabs(c, false);
  published::Visible(c);
  published::ClickEvents(c);
  published::ContextPopup(c);
  published::DragEvents(c);
  published::MouseEvents(c);
  published::Resize(c);
  c.Property("OnDrawPanel", &TStatusBar::OnDrawPanel, &TStatusBar::OnDrawPanel);
}

TStatusBar::TStatusBar(TComponent* owner) : TCustomControl(owner), panels_(new TStatusPanels(this)) {
  panels_->SetPropName("Panels");
  SetColor(clBtnFace);
  SetParentColor(false);
  SetBounds(0, 0, 150, 23);
  SetAlign(alBottom);
}

TStatusBar::~TStatusBar() { delete panels_; }

void TStatusBar::SetSimplePanel(bool value) {
  if (value == simplePanel_) return;
  simplePanel_ = value;
  Invalidate();
}

// In panel mode this text is not on show, so storing it needs no repaint.
void TStatusBar::SetSimpleText(const std::string& value) {
  if (value == simpleText_) return;
  simpleText_ = value;
  if (simplePanel_) Invalidate();
}

void TStatusBar::SetSizeGrip(bool value) {
  if (value == sizeGrip_) return;
  sizeGrip_ = value;
  Invalidate();
}

// The last panel takes what is left of the bar, and every edge is cut at the client's right. With
// widths 50, 80 and 40 in a client 200 wide, the panels span 0-50, 50-130 and 130-200. In a client
// 100 wide the second ends at 100 and the third is empty. An index out of range gives an empty
// rectangle.
TRect TStatusBar::PanelRect(int index) const {
  if (index < 0 || index >= panels_->Count()) return {};
  TRect client = ClientRect();
  Integer x = 0;
  for (int i = 0; i < index; ++i) x += panels_->Items(i)->Width();
  Integer right = index == panels_->Count() - 1 ? client.Right : x + panels_->Items(index)->Width();
  return Rect(std::min(x, client.Right), client.Top, std::max(std::min(right, client.Right), std::min(x, client.Right)),
              client.Bottom);
}

int TStatusBar::GetPanelIndexAt(Integer x, Integer y) const {
  // The panels are not shown in simple mode, so no point belongs to one.
  if (simplePanel_) return -1;
  for (int i = 0; i < panels_->Count(); ++i)
    if (PanelRect(i).Contains({x, y})) return i;
  return -1;
}

void TStatusBar::DrawPanel(TStatusPanel* panel, const TRect& rect) { OnDrawPanel(this, panel, rect); }

void TStatusBar::Paint() {
  TCanvas* canvas = Canvas();
  TRect client = ClientRect();
  canvas->SetFont(Font());
  // Frame3D gets a copy of the rectangle, so the text is placed from the full panel whatever the
  // frame does to its argument. The clear brush keeps the text from painting over the background.
  auto textPanel = [&](TRect r, const std::string& text, TAlignment alignment, TStatusPanelBevel bevel) {
    if (bevel != pbNone) {
      TRect frame = r;
      if (bevel == pbLowered) Frame3D(canvas, frame, clBtnShadow, clBtnHighlight, 1);
      else Frame3D(canvas, frame, clBtnHighlight, clBtnShadow, 1);
    }
    canvas->Brush()->SetStyle(bsClear);
    DrawText(canvas, Rect(r.Left + 3, r.Top + 1, r.Right - 3, r.Bottom - 1), text, alignment);
    canvas->Brush()->SetStyle(bsSolid);
  };
  // A bar without panels that is not in simple mode shows its caption.
  if (simplePanel_ || panels_->Count() == 0) {
    textPanel(client, simplePanel_ ? simpleText_ : Caption(), taLeftJustify, pbNone);
  } else {
    for (int i = 0; i < panels_->Count(); ++i) {
      TStatusPanel* panel = panels_->Items(i);
      TRect r = PanelRect(i);
      if (r.IsEmpty()) continue;
      if (panel->Style() == psOwnerDraw) {
        canvas->Brush()->SetColor(Color());
        DrawPanel(panel, Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1));
        // The OnDrawPanel handler may have freed the bar; from here on neither its members nor the
        // canvas may be touched.
        if (!IsLiveObject(this)) return;
      } else {
        // The two pixels taken off the right leave a gap between neighbouring frames.
        textPanel(Rect(r.Left, r.Top, r.Right - 2, r.Bottom), panel->Text(), panel->Alignment(), panel->Bevel());
      }
    }
  }
  if (sizeGrip_) {
    // Three diagonal ridges in the bottom right corner.
    canvas->Pen()->SetColor(clBtnShadow);
    // In a client of 150 by 23 the first ridge runs from (146, 22) to (150, 18) and the last from
    // (138, 22) to (150, 10).
    for (Integer i = 4; i <= 12; i += 4) {
      canvas->MoveTo(client.Right - i, client.Bottom - 1);
      canvas->LineTo(client.Right, client.Bottom - i - 1);
    }
  }
}

}  // namespace qel
