// Panels, bevels, shapes, images, paint boxes, splitters, timers and radio
// groups. Panels, bevels, shapes, splitters and images draw themselves on
// their canvas, as the library draws them, so descendants (the framework's
// own panels) change their look by overriding Paint.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/classes/stringlist.h"
#include "platform/ui/controls.h"
#include "platform/ui/stdctrls.h"

namespace qel {

namespace detail {
class TimerEngine;  // the toolkit's timer (extctrls.cpp)
}

QEL_ENUM(TBevelCut, bvNone, bvLowered, bvRaised, bvSpace)
QEL_ENUM(TBevelShape, bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer)
QEL_ENUM(TBevelStyle, bsLowered, bsRaised)
QEL_ENUM(TShapeType, stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle)
QEL_ENUM(TResizeStyle, rsNone, rsLine, rsUpdate, rsPattern)

QEL_EVENT(TCanResizeEvent, void, TObject* Sender, Integer& NewSize, bool& Accept);

// Draws `width` frames of one pixel inside the rectangle, the top and left
// sides in topColor, the right and bottom ones in bottomColor, and leaves
// the rectangle shrunk by the width.
void Frame3D(TCanvas* canvas, TRect& rect, TColor topColor, TColor bottomColor, Integer width);

// ---- Panels -----------------------------------------------------------------------------------------------

class TCustomPanel : public TCustomControl {
  QEL_CLASS(TCustomPanel, TCustomControl)

public:
  explicit TCustomPanel(TComponent* owner);

  TAlignment Alignment() const noexcept { return alignment_; }
  void SetAlignment(TAlignment alignment);
  TBevelCut BevelInner() const noexcept { return bevelInner_; }
  void SetBevelInner(TBevelCut cut);
  TBevelCut BevelOuter() const noexcept { return bevelOuter_; }
  void SetBevelOuter(TBevelCut cut);
  Integer BevelWidth() const noexcept { return bevelWidth_; }
  void SetBevelWidth(Integer width);
  TBorderStyle BorderStyle() const noexcept { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style);
  bool FullRepaint() const noexcept { return fullRepaint_; }
  void SetFullRepaint(bool value) { fullRepaint_ = value; }
  bool Locked() const noexcept { return locked_; }
  void SetLocked(bool value) { locked_ = value; }

  void AdjustClientRect(TRect& rect) override;

protected:
  void Paint() override;

private:
  TAlignment alignment_ = taCenter;
  TBevelCut bevelInner_ = bvNone;
  TBevelCut bevelOuter_ = bvRaised;
  Integer bevelWidth_ = 1;
  TBorderStyle borderStyle_ = TBorderStyle::bsNone;
  bool fullRepaint_ = true;
  bool locked_ = false;
};

class TPanel : public TCustomPanel {
  QEL_CLASS(TPanel, TCustomPanel)

public:
  explicit TPanel(TComponent* owner) : TCustomPanel(owner) {}
};

// ---- Bevels, shapes, images, paint boxes ----------------------------------------------------------------

class TBevel : public TGraphicControl {
  QEL_CLASS(TBevel, TGraphicControl)

public:
  explicit TBevel(TComponent* owner);
  TBevelShape Shape() const noexcept { return shape_; }
  void SetShape(TBevelShape shape);
  TBevelStyle Style() const noexcept { return style_; }
  void SetStyle(TBevelStyle style);

protected:
  void Paint() override;

private:
  TBevelShape shape_ = bsBox;
  TBevelStyle style_ = bsLowered;
};

class TShape : public TGraphicControl {
  QEL_CLASS(TShape, TGraphicControl)

public:
  explicit TShape(TComponent* owner);
  ~TShape() override;

  TBrush* Brush() const noexcept { return brush_; }
  void SetBrush(TBrush* brush) { brush_->Assign(brush); }
  TPen* Pen() const noexcept { return pen_; }
  void SetPen(TPen* pen) { pen_->Assign(pen); }
  TShapeType Shape() const noexcept { return shape_; }
  void SetShape(TShapeType shape);
  // The pen or brush changed: the shape is drawn again.
  void StyleChanged(TObject* sender);

protected:
  void Paint() override;

private:
  TBrush* brush_;  // owned
  TPen* pen_;      // owned
  TShapeType shape_ = stRectangle;
};

class TImage : public TGraphicControl {
  QEL_CLASS(TImage, TGraphicControl)

public:
  explicit TImage(TComponent* owner);
  ~TImage() override;

  TPicture* Picture() const noexcept { return picture_; }
  void SetPicture(TPicture* picture) { picture_->Assign(picture); }
  // The picture's bitmap canvas (an empty picture gets a bitmap of the
  // control's size); EInvalidOperation "Can only modify an image if it
  // contains a bitmap" otherwise.
  TCanvas* Canvas();
  bool Center() const noexcept { return center_; }
  void SetCenter(bool value);
  bool Stretch() const noexcept { return stretch_; }
  void SetStretch(bool value);
  bool Proportional() const noexcept { return proportional_; }
  void SetProportional(bool value);
  bool Transparent() const noexcept { return transparent_; }
  void SetTransparent(bool value);
  bool IncrementalDisplay() const noexcept { return incrementalDisplay_; }
  void SetIncrementalDisplay(bool value) { incrementalDisplay_ = value; }
  // Where the picture is drawn in the control.
  TRect DestRect() const;

protected:
  void Paint() override;
  void AdjustSize() override;

private:
  void PictureChanged(TObject* sender);

  TPicture* picture_;  // owned
  bool center_ = false;
  bool stretch_ = false;
  bool proportional_ = false;
  bool transparent_ = false;
  bool incrementalDisplay_ = false;
};

class TPaintBox : public TGraphicControl {
  QEL_CLASS(TPaintBox, TGraphicControl)

public:
  explicit TPaintBox(TComponent* owner);
  TNotifyEvent OnPaint;

protected:
  void Paint() override;
};

// ---- Splitters ----------------------------------------------------------------------------------------------

// Resizes the aligned control next to it when dragged.
class TSplitter : public TGraphicControl {
  QEL_CLASS(TSplitter, TGraphicControl)

public:
  explicit TSplitter(TComponent* owner);

  bool AutoSnap() const noexcept { return autoSnap_; }
  void SetAutoSnap(bool value) { autoSnap_ = value; }
  bool Beveled() const noexcept { return beveled_; }
  void SetBeveled(bool value);
  Integer MinSize() const noexcept { return minSize_; }
  void SetMinSize(Integer value) { minSize_ = std::max<Integer>(value, 1); }
  TResizeStyle ResizeStyle() const noexcept { return resizeStyle_; }
  void SetResizeStyle(TResizeStyle style) { resizeStyle_ = style; }

  TCanResizeEvent OnCanResize;
  TNotifyEvent OnMoved;
  TNotifyEvent OnPaint;

protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  virtual bool CanResize(Integer& newSize);
  virtual void StopSizing();
  // The control the splitter resizes: the visible sibling that its side
  // touches.
  TControl* FindControl() const;

private:
  void UpdateSize(Integer x, Integer y);
  void ApplySize();

  TControl* control_ = nullptr;
  TPoint downPos_;
  Integer newSize_ = 0;
  Integer oldSize_ = -1;
  Integer maxSize_ = 0;
  bool sizing_ = false;
  bool autoSnap_ = true;
  bool beveled_ = false;
  Integer minSize_ = 30;
  TResizeStyle resizeStyle_ = rsUpdate;
};

// ---- Timers ---------------------------------------------------------------------------------------------------

class TTimer : public TComponent {
  QEL_CLASS(TTimer, TComponent)

public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;

  // Runs while enabled, with an interval above 0 and OnTimer set.
  bool Enabled() const noexcept { return enabled_; }
  void SetEnabled(bool value);
  Cardinal Interval() const noexcept { return interval_; }
  void SetInterval(Cardinal value);
  // Whether the toolkit's timer runs now.
  bool Running() const;

  TNotifyEvent OnTimer;
  // Starts or stops the toolkit's timer after OnTimer was (un)set.
  void UpdateTimer();

  void Loaded() override;

protected:
  friend class detail::TimerEngine;
  virtual void Timer();

private:
  bool enabled_ = true;
  Cardinal interval_ = 1000;
  detail::TimerEngine* engine_ = nullptr;  // owned, made on first start
};

// ---- Radio groups ------------------------------------------------------------------------------------------------

class TCustomRadioGroup;

// A radio button of a radio group (owned by the group).
class TGroupButton : public TRadioButton {
  QEL_CLASS(TGroupButton, TRadioButton)

public:
  explicit TGroupButton(TComponent* owner);

protected:
  friend class TCustomRadioGroup;
  void ButtonClicked() override;
  // The arrow keys choose another alternative of the group.
  LRESULT WantedKeys() const override { return DLGC_WANTARROWS; }
  void KeyDown(Word& key, TShiftState shift) override;
};

class TCustomRadioGroup : public TCustomGroupBox {
  QEL_CLASS(TCustomRadioGroup, TCustomGroupBox)

public:
  explicit TCustomRadioGroup(TComponent* owner);
  ~TCustomRadioGroup() override;

  TStrings* Items() const noexcept { return items_; }
  void SetItems(TStrings* items) { items_->Assign(items); }
  // -1: none. Values outside the items are brought into range, as the
  // library does.
  Integer ItemIndex() const noexcept { return itemIndex_; }
  void SetItemIndex(Integer index);
  Integer Columns() const noexcept { return columns_; }
  // At least 1; EInvalidOperation above 16.
  void SetColumns(Integer columns);
  int ButtonCount() const noexcept { return static_cast<int>(buttons_.size()); }
  TRadioButton* Buttons(int index) const;
  // Chooses the enabled alternative after (before) `from`, round from the
  // last to the first, or the first (last) one without `from`: it takes
  // the focus and is chosen as a click chooses it. False when there is
  // no other to choose.
  bool ChooseNext(const TRadioButton* from, bool forward);

  void Loaded() override;

protected:
  friend class TGroupButton;
  void ButtonClick(TGroupButton* button);
  // While nothing is chosen the group itself takes the focus, and the
  // arrow keys choose.
  LRESULT WantedKeys() const override { return DLGC_WANTARROWS; }
  void KeyDown(Word& key, TShiftState shift) override;
  void Resize() override;
  void ArrangeButtons();
  void UpdateButtons();
  void ItemsChange(TObject* sender);

private:
  // Tab reaches the chosen alternative; the group itself only while none
  // is chosen.
  void UpdateTabStops();

  TStringList* items_;  // owned
  std::vector<TGroupButton*> buttons_;
  Integer itemIndex_ = -1;
  Integer pendingIndex_ = -2;
  Integer columns_ = 1;
  bool updating_ = false;
};

class TRadioGroup : public TCustomRadioGroup {
  QEL_CLASS(TRadioGroup, TCustomRadioGroup)

public:
  explicit TRadioGroup(TComponent* owner) : TCustomRadioGroup(owner) {}
};


// ---- Notebooks ---------------------------------------------------------------------------------------------

class TNotebook;

// A page of a notebook: shown while it is the notebook's current page.
class TPage : public TCustomControl {
  QEL_CLASS(TPage, TCustomControl)

public:
  explicit TPage(TComponent* owner);
  ~TPage() override;

  // The notebook the page is in (its parent); nil outside one.
  TNotebook* Notebook() const noexcept { return notebook_; }
  // The index among the notebook's pages; -1 outside a notebook.
  Integer PageIndex() const;
  void SetPageIndex(Integer index);
  void SetParent(TWinControl* parent) override;

private:
  friend class TNotebook;
  TNotebook* notebook_ = nullptr;
};

// Pages stacked in one place without tabs: the program shows one of them
// at a time (PageIndex, ActivePage).
class TNotebook : public TCustomControl {
  QEL_CLASS(TNotebook, TCustomControl)

public:
  explicit TNotebook(TComponent* owner);
  ~TNotebook() override;

  int PageCount() const noexcept { return static_cast<int>(pages_.size()); }
  // EListError "List index (%d) out of bounds" outside the pages.
  TPage* Page(int index) const;
  // The captions of the pages: adding a text adds a page with that caption,
  // deleting one frees its page.
  TStrings* Pages() const noexcept { return pageList_; }
  void SetPages(TStrings* pages);
  // The page shown (-1: none). Values outside the pages are ignored.
  Integer PageIndex() const noexcept { return pageIndex_; }
  void SetPageIndex(Integer index);
  // The caption of the page shown; setting shows the first page with that
  // caption (compared without regard to case), or raises EListError.
  std::string ActivePage() const;
  void SetActivePage(const std::string& caption);

  TNotifyEvent OnPageChanged;

  void GetChildren(const TGetChildProc& proc, TComponent* root) override;
  void AlignControls(TControl* control, TRect& rect) override;
  void Loaded() override;

protected:
  friend class TPage;
  void InsertPage(TPage* page);
  void RemovePage(TPage* page);
  void MovePage(TPage* page, int index);
  // Shows the page at `index` and hides the others.
  void ShowPage(Integer index);
  // OnPageChanged.
  virtual void PageChanged();

private:
  std::vector<TPage*> pages_;
  TStrings* pageList_;  // owned: the captions, a view of pages_
  Integer pageIndex_ = -1;
  Integer pendingIndex_ = -2;  // PageIndex from form text, before the pages exist
};

}  // namespace qel
