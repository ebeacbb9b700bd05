// Buttons with pictures: TBitBtn (a push button with a glyph and the
// standard kinds OK, Cancel, Yes...) and TSpeedButton (a tool button drawn
// on its canvas, flat or raised, grouped so that one of a group stays down).
//
// A glyph bitmap may hold NumGlyphs images side by side (up, disabled,
// down, stay down); its bottom-left pixel's colour is transparent.
#pragma once

#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/stdctrls.h"

namespace qel {

QEL_ENUM(TButtonLayout, blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom)
QEL_ENUM(TBitBtnKind, bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll)
QEL_ENUM(TButtonState, bsUp, bsDisabled, bsDown, bsExclusive)

using TNumGlyphs = Integer;  // 1 .. 4

class TBitBtn : public TButton {
  QEL_CLASS(TBitBtn, TButton)

public:
  explicit TBitBtn(TComponent* owner);
  ~TBitBtn() override;

  TBitmap* Glyph() const noexcept { return glyph_; }
  void SetGlyph(TBitmap* glyph) { glyph_->Assign(glyph); }
  // The standard kinds set the caption, the modal result and Default or
  // Cancel; bkClose closes the form when clicked.
  TBitBtnKind Kind() const noexcept { return kind_; }
  void SetKind(TBitBtnKind kind);
  TButtonLayout Layout() const noexcept { return layout_; }
  void SetLayout(TButtonLayout layout);
  Integer Margin() const noexcept { return margin_; }
  void SetMargin(Integer margin) { margin_ = margin; }
  TNumGlyphs NumGlyphs() const noexcept { return numGlyphs_; }
  void SetNumGlyphs(TNumGlyphs count);
  Integer Spacing() const noexcept { return spacing_; }
  void SetSpacing(Integer spacing) { spacing_ = spacing; }

  void Click() override;

protected:
  void InitializePeer() override;

private:
  void GlyphChanged(TObject* sender);
  void UpdateIcon();

  TBitmap* glyph_;  // owned
  TBitBtnKind kind_ = bkCustom;
  TButtonLayout layout_ = blGlyphLeft;
  Integer margin_ = -1;
  TNumGlyphs numGlyphs_ = 1;
  Integer spacing_ = 4;
};

class TSpeedButton : public TGraphicControl {
  QEL_CLASS(TSpeedButton, TGraphicControl)

public:
  explicit TSpeedButton(TComponent* owner);
  ~TSpeedButton() override;

  bool AllowAllUp() const noexcept { return allowAllUp_; }
  void SetAllowAllUp(bool value);
  // Only buttons of a group (GroupIndex > 0) stay down; one of a group at a
  // time.
  bool Down() const noexcept { return down_; }
  void SetDown(bool down);
  bool Flat() const noexcept { return flat_; }
  void SetFlat(bool value);
  TBitmap* Glyph() const noexcept { return glyph_; }
  void SetGlyph(TBitmap* glyph) { glyph_->Assign(glyph); }
  Integer GroupIndex() const noexcept { return groupIndex_; }
  void SetGroupIndex(Integer index);
  TButtonLayout Layout() const noexcept { return layout_; }
  void SetLayout(TButtonLayout layout);
  Integer Margin() const noexcept { return margin_; }
  void SetMargin(Integer margin);
  TNumGlyphs NumGlyphs() const noexcept { return numGlyphs_; }
  void SetNumGlyphs(TNumGlyphs count);
  Integer Spacing() const noexcept { return spacing_; }
  void SetSpacing(Integer spacing);
  bool Transparent() const noexcept { return transparent_; }
  void SetTransparent(bool value);
  TButtonState State() const noexcept { return state_; }

  void Click() override;

  void CMMouseEnter(TMessage& message);
  void CMMouseLeave(TMessage& message);
  void CMButtonPressed(TMessage& message);

protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;

private:
  void GlyphChanged(TObject* sender);
  void UpdateExclusive();

  TBitmap* glyph_;  // owned
  bool allowAllUp_ = false;
  bool down_ = false;
  bool flat_ = false;
  Integer groupIndex_ = 0;
  TButtonLayout layout_ = blGlyphLeft;
  Integer margin_ = -1;
  TNumGlyphs numGlyphs_ = 1;
  Integer spacing_ = 4;
  bool transparent_ = true;
  TButtonState state_ = bsUp;
  bool dragging_ = false;
  bool mouseInControl_ = false;
};

}  // namespace qel
