// Controls of the GUI class library: TControl (position, size, alignment,
// visibility, text, colour, font, hints, mouse, drag and drop, actions,
// messages), TWinControl (children, focus, tab order, keys, alignment of
// children), TGraphicControl and TCustomControl (drawn on their Canvas).
//
// How a control meets the widget toolkit. Every control keeps its state
// itself (so form text, scripts and tests work before anything is shown) and
// gets a Qt widget, its peer, when it is shown or a window is needed. The
// peer's events come back as the library's virtual methods:
//   - painting: Paint of TGraphicControl and TCustomControl, with Canvas
//     drawing into the widget (the canvas starts with the control's font and
//     colour);
//   - mouse: MouseDown, MouseMove, MouseUp, Click, DblClick, DoMouseWheel,
//     CM_MOUSEENTER and CM_MOUSELEAVE (Perform, so message handlers see them);
//   - keys: the form's shortcuts (menus and action lists) first, then the
//     dialog keys (Tab, Enter, Escape, arrows) unless the control wants them
//     (WM_GETDLGCODE), then KeyDown with the form's KeyPreview, then KeyPress
//     for the character, then the toolkit's own handling; KeyUp on release.
//     A key set to 0 by a handler goes no further;
//   - focus: DoEnter and DoExit; the form's ActiveControl follows;
//   - size: the parent lays its children out itself (AlignControls), so a
//     peer's geometry always comes from Left, Top, Width and Height.
// An exception that leaves an event handler goes to
// Application->HandleException, never into the toolkit.
//
// Descendants outside platform/ui (grids, the framework's own controls)
// derive from TCustomControl or TGraphicControl and override Paint, the
// mouse and key methods, Resize, AlignControls and the message handlers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/classes/actions.h"
#include "platform/classes/component.h"
#include "platform/classes/events.h"
#include "platform/classes/shortcuts.h"
#include "platform/ui/graphics.h"
#include "platform/ui/messages.h"
#include "platform/ui/types.h"

namespace qel {

class TWinControl;
class TCustomForm;
class TPopupMenu;
class TControlActionLink;

namespace detail {
class QtPeer;         // a control's widget (qtpeer_p.h)
struct PeerEvents;    // what the widget reports (controls.cpp)
}  // namespace detail

// ---- Enumerations and events ------------------------------------------------------------

QEL_ENUM(TAlign, alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom)
QEL_SET(TAlignSet, TAlign)
QEL_ENUM(TAnchorKind, akLeft, akTop, akRight, akBottom)
QEL_SET(TAnchors, TAnchorKind)
QEL_ENUM(TMouseButton, mbLeft, mbRight, mbMiddle)
QEL_ENUM(TShiftStateEnum, ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble)
QEL_SET(TShiftState, TShiftStateEnum)
QEL_ENUM(TDragMode, dmManual, dmAutomatic)
QEL_ENUM(TDragState, dsDragEnter, dsDragLeave, dsDragMove)
QEL_ENUM(TDragKind, dkDrag, dkDock)
QEL_ENUM(TControlStateItem, csLButtonDown, csClicked, csPalette, csReadingState,
         csAlignmentNeeded, csFocusing, csCreating, csPaintCopy, csCustomPaint,
         csDestroyingHandle, csDocking)
QEL_SET(TControlState, TControlStateItem)
QEL_ENUM(TControlStyleItem, csAcceptsControls, csCaptureMouse, csDesignInteractive,
         csClickEvents, csFramed, csSetCaption, csOpaque, csDoubleClicks, csFixedWidth,
         csFixedHeight, csNoDesignVisible, csReplicatable, csNoStdEvents, csDisplayDragImage,
         csReflector, csActionClient, csMenuEvents)
QEL_SET(TControlStyle, TControlStyleItem)

// The border of edits, memos, list boxes, panels and scroll boxes (the
// first two values of the form's border style, which has the same names).
enum class TBorderStyle : int { bsNone, bsSingle };
QEL_ENUM_TYPEINFO(TBorderStyle, bsNone, bsSingle)

// The object a drag carries; the source control unless a handler of
// OnStartDrag supplies one of its own.
class TDragObject : public TObject {
  QEL_CLASS(TDragObject, TObject)

public:
  TDragObject() = default;
};

QEL_EVENT(TMouseEvent, void, TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X,
          Integer Y);
QEL_EVENT(TMouseMoveEvent, void, TObject* Sender, TShiftState Shift, Integer X, Integer Y);
QEL_EVENT(TKeyEvent, void, TObject* Sender, Word& Key, TShiftState Shift);
QEL_EVENT(TKeyPressEvent, void, TObject* Sender, char& Key);
QEL_EVENT(TDragOverEvent, void, TObject* Sender, TObject* Source, Integer X, Integer Y,
          TDragState State, bool& Accept);
QEL_EVENT(TDragDropEvent, void, TObject* Sender, TObject* Source, Integer X, Integer Y);
QEL_EVENT(TStartDragEvent, void, TObject* Sender, TDragObject*& DragObject);
QEL_EVENT(TEndDragEvent, void, TObject* Sender, TObject* Target, Integer X, Integer Y);
QEL_EVENT(TMouseWheelEvent, void, TObject* Sender, TShiftState Shift, Integer WheelDelta,
          TPoint MousePos, bool& Handled);
QEL_EVENT(TContextPopupEvent, void, TObject* Sender, TPoint MousePos, bool& Handled);

// The type information of the library's named integer types of published
// properties.
const TTypeInfo* ShortCutTypeInfo();     // "TShortCut"
const TTypeInfo* TabOrderTypeInfo();     // "TTabOrder"
const TTypeInfo* ModalResultTypeInfo();  // "TModalResult"
const TTypeInfo* ImageIndexTypeInfo();   // "TImageIndex"
const TTypeInfo* CaptionTypeInfo();      // "TCaption"

// A shortcut from a key and a shift state, and back.
TShortCut ShortCut(Word key, TShiftState shift);
void ShortCutToKey(TShortCut shortCut, Word& key, TShiftState& shift);
// The shift state in a key message's KeyData, and back.
LPARAM ShiftToKeyData(TShiftState shift);
TShiftState KeyDataToShiftState(LPARAM keyData);

// "Short|Long" hints: the part before "|", and the part after it (the whole
// hint when there is no "|").
std::string GetShortHint(const std::string& hint);
std::string GetLongHint(const std::string& hint);

// The smallest and largest size a control may take (0: no limit).
class TSizeConstraints : public TPersistent {
  QEL_CLASS(TSizeConstraints, TPersistent)

public:
  explicit TSizeConstraints(TControl* control) : control_(control) {}
  void Assign(TPersistent* source) override;

  Integer MaxHeight() const noexcept { return maxHeight_; }
  void SetMaxHeight(Integer value);
  Integer MaxWidth() const noexcept { return maxWidth_; }
  void SetMaxWidth(Integer value);
  Integer MinHeight() const noexcept { return minHeight_; }
  void SetMinHeight(Integer value);
  Integer MinWidth() const noexcept { return minWidth_; }
  void SetMinWidth(Integer value);
  // The size brought within the limits.
  void Constrain(Integer& width, Integer& height) const;

  TNotifyEvent OnChange;

private:
  void Changed();
  TControl* control_;
  Integer maxHeight_ = 0;
  Integer maxWidth_ = 0;
  Integer minHeight_ = 0;
  Integer minWidth_ = 0;
};

// ---- TControl -------------------------------------------------------------------------------

class TControl : public TComponent {
  QEL_CLASS(TControl, TComponent)

public:
  explicit TControl(TComponent* owner);
  ~TControl() override;
  void BeforeDestruction() override;

  // ---- Parent (separate from the owner)
  TWinControl* Parent() const noexcept { return parent_; }
  // Moves the control into another container (nil: out of any). A control
  // cannot become its own parent or its descendant's child
  // (EInvalidOperation "A control cannot have itself as its parent").
  virtual void SetParent(TWinControl* parent);
  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* parent) override;

  // ---- Position and size, in the parent's client coordinates
  Integer Left() const noexcept { return left_; }
  Integer Top() const noexcept { return top_; }
  Integer Width() const noexcept { return width_; }
  Integer Height() const noexcept { return height_; }
  void SetLeft(Integer left) { SetBounds(left, top_, width_, height_); }
  void SetTop(Integer top) { SetBounds(left_, top, width_, height_); }
  void SetWidth(Integer width) { SetBounds(left_, top_, width, height_); }
  void SetHeight(Integer height) { SetBounds(left_, top_, width_, height); }
  virtual void SetBounds(Integer left, Integer top, Integer width, Integer height);
  TRect BoundsRect() const noexcept { return Bounds(left_, top_, width_, height_); }
  void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
  // The client area, from (0, 0).
  virtual TRect ClientRect() const;
  Integer ClientWidth() const { return ClientRect().Width(); }
  Integer ClientHeight() const { return ClientRect().Height(); }
  void SetClientWidth(Integer width);
  void SetClientHeight(Integer height);
  virtual void SetClientSize(Integer width, Integer height);
  // The screen position of the client area's origin.
  virtual TPoint ClientOrigin() const;
  TPoint ClientToScreen(const TPoint& p) const;
  TPoint ScreenToClient(const TPoint& p) const;

  // ---- Alignment in the parent
  TAlign Align() const noexcept { return align_; }
  virtual void SetAlign(TAlign align);
  TAnchors Anchors() const noexcept { return anchors_; }
  void SetAnchors(TAnchors anchors);
  bool AutoSize() const noexcept { return autoSize_; }
  virtual void SetAutoSize(bool autoSize);
  TSizeConstraints* Constraints() const noexcept { return constraints_; }
  void SetConstraints(TSizeConstraints* constraints) { constraints_->Assign(constraints); }

  // ---- Visibility and state
  bool Visible() const noexcept { return visible_; }
  void SetVisible(bool visible);
  // Visible, with every parent up to a shown form.
  virtual bool Showing() const;
  void Show();
  void Hide();
  virtual bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);
  TControlState ControlState() const noexcept { return controlState_; }
  void SetControlState(TControlState state) noexcept { controlState_ = state; }
  TControlStyle ControlStyle() const noexcept { return controlStyle_; }
  void SetControlStyle(TControlStyle style) noexcept { controlStyle_ = style; }

  // ---- Text (Caption and Text are the same text)
  std::string Caption() const { return GetText(); }
  void SetCaption(const std::string& caption) { SetText(caption); }
  std::string Text() const { return GetText(); }
  void SetText(const std::string& text);

  // ---- Colour and font
  TColor Color() const noexcept { return color_; }
  void SetColor(TColor color);
  bool ParentColor() const noexcept { return parentColor_; }
  void SetParentColor(bool parentColor);
  TFont* Font() const noexcept { return font_; }
  void SetFont(TFont* font) { font_->Assign(font); }
  bool ParentFont() const noexcept { return parentFont_; }
  void SetParentFont(bool parentFont);

  // Whether form text stores the font and the colour (not when they come
  // from the parent).
  bool IsFontStored() const noexcept { return !parentFont_; }
  bool IsColorStored() const noexcept { return !parentColor_; }
  bool IsShowHintStored() const noexcept { return !parentShowHint_; }
  // Anchors are stored when they differ from what the alignment implies.
  bool IsAnchorsStored() const noexcept;

  // ---- Hints, menus, cursor, help
  const std::string& Hint() const noexcept { return hint_; }
  void SetHint(const std::string& hint);
  bool ShowHint() const noexcept { return showHint_; }
  void SetShowHint(bool showHint);
  bool ParentShowHint() const noexcept { return parentShowHint_; }
  void SetParentShowHint(bool parentShowHint);
  TPopupMenu* PopupMenu() const noexcept { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* menu);
  TCursor Cursor() const noexcept { return cursor_; }
  void SetCursor(TCursor cursor);
  Integer HelpContext() const noexcept { return helpContext_; }
  void SetHelpContext(Integer context) { helpContext_ = context; }

  // ---- Actions: Caption, Enabled, Hint, Visible and OnClick follow the action
  TBasicAction* Action() const;
  void SetAction(TBasicAction* action);
  TControlActionLink* ActionLink() const noexcept { return actionLink_; }
  // Updates the action (when linked) so that the control follows it.
  virtual void InitiateAction();

  // ---- Drawing
  virtual void Invalidate();
  // Paints what is invalid now.
  virtual void Update();
  virtual void Repaint();
  void Refresh() { Repaint(); }
  void BringToFront();
  void SendToBack();

  // ---- Messages
  // Handles the message at once (WindowProc, else WndProc) and answers its
  // Result.
  LRESULT Perform(Cardinal msg, WPARAM wParam = 0, LPARAM lParam = 0);
  // Replaces WndProc as the receiver of Perform when set.
  std::function<void(TMessage& message)> WindowProc;
  // Dispatches to the registered handlers (messages.h); what none handles
  // goes to DefaultHandler.
  virtual void WndProc(TMessage& message);
  virtual void DefaultHandler(TMessage& message);

  // ---- Drag and drop within the program
  TDragMode DragMode() const noexcept { return dragMode_; }
  void SetDragMode(TDragMode mode) { dragMode_ = mode; }
  TCursor DragCursor() const noexcept { return dragCursor_; }
  void SetDragCursor(TCursor cursor) { dragCursor_ = cursor; }
  TDragKind DragKind() const noexcept { return dragKind_; }
  void SetDragKind(TDragKind kind) { dragKind_ = kind; }
  // Starts dragging this control: at once, or after the mouse moved by
  // Threshold pixels (-1: the toolkit's distance).
  void BeginDrag(bool immediate, Integer threshold = -1);
  // Ends the drag: dropped on the target under the mouse when drop is true
  // and it accepts, cancelled otherwise.
  void EndDrag(bool drop);
  bool Dragging() const;
  // The target's OnDragDrop.
  virtual void DragDrop(TObject* source, Integer x, Integer y);

  // ---- Mouse clicks
  virtual void Click();
  virtual void DblClick();

  // ---- Events
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnResize;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TMouseWheelEvent OnMouseWheel;
  TContextPopupEvent OnContextPopup;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TStartDragEvent OnStartDrag;
  TEndDragEvent OnEndDrag;

  void Notification(TComponent* component, TOperation operation) override;
  void Loaded() override;
  std::string GetNamePath() const override;

  // ---- The peer
  detail::QtPeer* Peer() const noexcept { return peer_; }
  bool HandleAllocated() const noexcept { return peer_ != nullptr; }
  // Makes the peer (and the parent's, which it lives in) when there is none.
  void HandleNeeded();
  // The peer's identity as a number (made on demand).
  std::uintptr_t Handle();
  // Frees the peer and those of the children; the control keeps its state
  // and gets a new peer when one is needed again.
  virtual void DestroyHandle();

  // Message handlers of TControl (registered; descendants reach them
  // through InheritedMessage).
  void CMVisibleChanged(TMessage& message);
  void CMEnabledChanged(TMessage& message);
  void CMColorChanged(TMessage& message);
  void CMFontChanged(TMessage& message);
  void CMTextChanged(TMessage& message);
  void CMParentColorChanged(TMessage& message);
  void CMParentFontChanged(TMessage& message);
  void CMParentShowHintChanged(TMessage& message);
  void CMShowHintChanged(TMessage& message);
  void CMMouseEnter(TMessage& message);
  void CMMouseLeave(TMessage& message);
  void CMCursorChanged(TMessage& message);

protected:
  friend struct detail::PeerEvents;
  friend class TWinControl;
  friend class TControlActionLink;
  friend class TSizeConstraints;

  // ---- The peer
  // Makes the widget; the default is a widget drawn by Paint.
  virtual detail::QtPeer* CreatePeer();
  // Gives a new peer the control's state (geometry, visibility, enabled,
  // font, colour, cursor, hint, text); descendants add their own after the
  // inherited call.
  virtual void InitializePeer();
  // Applies the font and colour to the peer (after they changed).
  virtual void UpdatePeerFont();
  virtual void UpdatePeerColor();
  virtual void UpdatePeerGeometry();
  void UpdatePeerVisibility();
  void UpdatePeerHint();
  void UpdatePeerCursor();

  // ---- Text
  virtual std::string GetText() const { return text_; }
  // Stores the text (and shows it); Perform(CM_TEXTCHANGED) follows.
  virtual void SetTextValue(const std::string& text);
  // Adds to the end of the stored text, without copying what is there.
  void AppendTextValue(const std::string& text);

  // ---- Painting through the canvas (TGraphicControl, TCustomControl)
  virtual TCanvas* PaintCanvas() { return nullptr; }
  virtual void PaintControl() {}
  // Whether the peer fills its background with Color before Paint.
  virtual bool PaintsBackground() const { return false; }

  // ---- Mouse
  virtual void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y);
  virtual void MouseMove(TShiftState shift, Integer x, Integer y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y);
  // OnMouseWheel; true when it handled the wheel.
  virtual bool DoMouseWheel(TShiftState shift, Integer wheelDelta, const TPoint& mousePos);
  // OnContextPopup, then the popup menu.
  virtual void DoContextPopup(const TPoint& mousePos, bool& handled);
  // Whether Click comes from the peer's mouse release (graphic and custom
  // controls) rather than from the widget itself (buttons and the like).
  virtual bool ClicksFromMouse() const { return true; }

  // ---- Drag and drop
  virtual void DragOver(TObject* source, Integer x, Integer y, TDragState state, bool& accept);
  virtual void DoStartDrag(TDragObject*& dragObject);
  virtual void DoEndDrag(TObject* target, Integer x, Integer y);

  // ---- Size and scale
  // After the size changed: OnResize.
  virtual void Resize();
  // Sizes the control to its content when AutoSize is on.
  virtual void AdjustSize() {}
  virtual void ChangeScale(Integer m, Integer d);
  // Asks the parent to lay its children out again (for aligned and
  // anchored controls).
  void RequestAlign();

  // ---- Actions
  virtual TControlActionLink* CreateActionLink();
  virtual void ActionChange(TObject* sender, bool checkDefaults);
  void DoActionChange(TObject* sender);

  // Colour and font as the parent gives them.
  void TakeParentColor();
  void TakeParentFont();
  void FontChanged(TObject* sender);
  // Effective ShowHint (ParentShowHint followed up the parents).
  bool EffectiveShowHint() const;
  // The visibility flag alone (constructors of controls hidden by default).
  void InitVisible(bool visible) noexcept { visible_ = visible; }

private:
  friend void InheritedMessageOf(TClass, TObject*, TMessage&);
  void UpdateAnchorRules();
  void ApplyAnchorRules(const TRect& parentClient);
  void InsertIntoParent(TWinControl* parent);

  TWinControl* parent_ = nullptr;
  Integer left_ = 0;
  Integer top_ = 0;
  Integer width_ = 0;
  Integer height_ = 0;
  TAlign align_ = alNone;
  TAnchors anchors_ = {akLeft, akTop};
  // The distances to the parent's edges when the anchors were last set.
  TRect anchorRules_;
  Integer anchorParentWidth_ = -1;
  Integer anchorParentHeight_ = -1;
  bool autoSize_ = false;
  bool visible_ = true;
  bool enabled_ = true;
  std::string text_;
  TColor color_ = clWindow;
  bool parentColor_ = true;
  TFont* font_;  // owned
  TSizeConstraints* constraints_;  // owned
  bool parentFont_ = true;
  std::string hint_;
  bool showHint_ = false;
  bool parentShowHint_ = true;
  TPopupMenu* popupMenu_ = nullptr;
  TCursor cursor_ = crDefault;
  Integer helpContext_ = 0;
  TDragMode dragMode_ = dmManual;
  TCursor dragCursor_ = crDrag;
  TDragKind dragKind_ = dkDrag;
  TControlState controlState_;
  TControlStyle controlStyle_ = {csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  TControlActionLink* actionLink_ = nullptr;  // owned
  detail::QtPeer* peer_ = nullptr;            // owned
  bool aligning_ = false;
};

// ---- TWinControl ------------------------------------------------------------------------------

class TWinControl : public TControl {
  QEL_CLASS(TWinControl, TControl)

public:
  explicit TWinControl(TComponent* owner);
  // Children leave the container (they stay alive: their owner frees them).
  ~TWinControl() override;

  // ---- Children: graphic controls first, then windowed ones, each from
  // the bottom of the stacking order up.
  int ControlCount() const noexcept { return static_cast<int>(controls_.size() + winControls_.size()); }
  TControl* Controls(int index) const;
  void InsertControl(TControl* control);
  virtual void RemoveControl(TControl* control);
  // This control or a descendant.
  bool ContainsControl(const TControl* control) const;
  // The visible child under the point (client coordinates); nil when none.
  TControl* ControlAtPos(const TPoint& pos, bool allowDisabled = false, bool allowWinControls = true) const;
  TControl* FindChildControl(const std::string& name) const;

  // ---- Alignment of children
  void DisableAlign();
  void EnableAlign();
  bool AlignDisabled() const noexcept { return alignDisable_ > 0; }
  // Lays the children out again.
  void Realign();
  Integer BorderWidth() const noexcept { return borderWidth_; }
  void SetBorderWidth(Integer width);
  // Places the aligned children (top, bottom, left, right, client, custom),
  // then the anchored ones, within `rect` (the adjusted client area).
  virtual void AlignControls(TControl* control, TRect& rect);
  // The client area that alignment fills: ClientRect less BorderWidth and
  // whatever the control draws around its children.
  virtual void AdjustClientRect(TRect& rect);

  // ---- Focus and tab order
  Integer TabOrder() const;
  void SetTabOrder(Integer order);
  bool TabStop() const noexcept { return tabStop_; }
  void SetTabStop(bool tabStop);
  virtual bool CanFocus() const;
  virtual bool Focused() const;
  // Raises EInvalidOperation "Cannot focus a disabled or invisible window"
  // when the control or a parent is hidden or disabled.
  virtual void SetFocus();
  // Windowed descendants in tab order, depth first.
  void GetTabOrderList(std::vector<TWinControl*>& list) const;
  TWinControl* FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                               bool checkParent) const;
  // Focuses the next control in tab order after `current` (wrapping).
  void SelectNext(TWinControl* current, bool goForward, bool checkTabStop);
  void SelectFirst();

  // ---- Scrolling and scaling
  // Moves every child by the distance.
  virtual void ScrollBy(Integer deltaX, Integer deltaY);
  void ScaleBy(Integer m, Integer d);

  bool Showing() const override;
  bool DoubleBuffered() const noexcept { return doubleBuffered_; }
  void SetDoubleBuffered(bool value) { doubleBuffered_ = value; }
  bool ParentBackground() const noexcept { return parentBackground_; }
  void SetParentBackground(bool value);

  void Notification(TComponent* component, TOperation operation) override;
  void GetChildren(const TGetChildProc& proc, TComponent* root) override;
  void SetChildOrder(TComponent* child, int order) override;
  void Loaded() override;
  void DestroyHandle() override;
  void SetBounds(Integer left, Integer top, Integer width, Integer height) override;

  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;
  TKeyEvent OnKeyUp;

  // Message handlers of TWinControl (registered): the children hear of
  // the changes of colour, font and hints that they may take over.
  void CMDialogKey(TMessage& message);
  void WMGetDlgCode(TMessage& message);
  void CMColorChanged(TMessage& message);
  void CMFontChanged(TMessage& message);
  void CMShowHintChanged(TMessage& message);

protected:
  friend struct detail::PeerEvents;
  friend class TControl;
  friend class TCustomForm;

  void InitializePeer() override;
  // Makes the peers of the children once this control's exists.
  void CreateChildPeers();
  // The stacking order of the children's widgets: graphic controls below
  // windowed ones, each in list order.
  void RestackChildren();

  // ---- Keys
  virtual void KeyDown(Word& key, TShiftState shift);
  virtual void KeyUp(Word& key, TShiftState shift);
  virtual void KeyPress(char& key);
  // The form's KeyPreview first, then KeyDown; true when the key was taken
  // (set to 0).
  bool DoKeyDown(Word& key, TShiftState shift);
  bool DoKeyUp(Word& key, TShiftState shift);
  bool DoKeyPress(char& key);
  // The keys the control takes itself (DLGC_ flags of WM_GETDLGCODE).
  virtual LRESULT WantedKeys() const { return 0; }
  virtual void DoEnter();
  virtual void DoExit();

  // ---- Custom alignment (alCustom)
  virtual bool CustomAlignInsertBefore(TControl* c1, TControl* c2);
  virtual void CustomAlignPosition(TControl* control, Integer& newLeft, Integer& newTop,
                                   Integer& newWidth, Integer& newHeight, TRect& alignRect);
  void ChangeScale(Integer m, Integer d) override;
  // The tab-order position among the siblings (-1 outside a parent).
  void UpdateTabOrder(Integer order);

private:
  friend void RealignChildren(TWinControl* control);
  void Insert(TControl* control);
  void Remove(TControl* control);
  void DoAlign(TAlign align, TControl* control, TRect& rect);

  std::vector<TControl*> controls_;     // graphic children
  std::vector<TWinControl*> winControls_;
  std::vector<TWinControl*> tabList_;
  Integer tabOrderWish_ = -1;  // read from form text before the parent is known
  bool tabStop_ = false;
  Integer borderWidth_ = 0;
  int alignDisable_ = 0;
  bool alignPending_ = false;
  bool doubleBuffered_ = false;
  bool parentBackground_ = true;
};

// A control's canvas: draws while the control paints.
class TControlCanvas : public TCanvas {
  QEL_CLASS(TControlCanvas, TCanvas)

public:
  TControlCanvas() = default;
  TControl* Control() const noexcept { return control_; }
  void SetControl(TControl* control) noexcept { control_ = control; }

private:
  TControl* control_ = nullptr;
};

// A control without a window of its own in the library: it cannot take the
// focus or hold children; it draws on its Canvas.
class TGraphicControl : public TControl {
  QEL_CLASS(TGraphicControl, TControl)

public:
  explicit TGraphicControl(TComponent* owner);
  ~TGraphicControl() override;
  TCanvas* Canvas() const noexcept { return canvas_; }

protected:
  virtual void Paint() {}
  TCanvas* PaintCanvas() override { return canvas_; }
  void PaintControl() override { Paint(); }

private:
  TControlCanvas* canvas_;  // owned
};

// A windowed control that draws itself on its Canvas.
class TCustomControl : public TWinControl {
  QEL_CLASS(TCustomControl, TWinControl)

public:
  explicit TCustomControl(TComponent* owner);
  ~TCustomControl() override;
  TCanvas* Canvas() const noexcept { return canvas_; }

protected:
  virtual void Paint() {}
  TCanvas* PaintCanvas() override { return canvas_; }
  void PaintControl() override { Paint(); }
  bool PaintsBackground() const override { return true; }

private:
  TControlCanvas* canvas_;  // owned
};

// The link of a control to its action: the control takes the action's
// caption, enabled state, hint, visibility and execute handler.
class TControlActionLink : public TActionLink {
  QEL_CLASS(TControlActionLink, TActionLink)

public:
  explicit TControlActionLink(TObject* client);

  bool IsCaptionLinked() override;
  bool IsEnabledLinked() override;
  bool IsHintLinked() override;
  bool IsVisibleLinked() override;
  bool IsHelpContextLinked() override;
  bool IsOnExecuteLinked() override;
  void SetCaption(const std::string& value) override;
  void SetEnabled(bool value) override;
  void SetHint(const std::string& value) override;
  void SetVisible(bool value) override;
  void SetHelpContext(Integer value) override;
  void SetOnExecute(const TNotifyEvent& value) override;

protected:
  void AssignClient(TObject* client) override;
  TControl* client_ = nullptr;
};

// The form that holds the control (the nearest TCustomForm up the parents);
// nil when there is none.
TCustomForm* GetParentForm(const TControl* control);
// The topmost parent (a form, or a control outside any form).
TWinControl* GetTopParent(const TControl* control);

// The control whose drag is under way; nil when none.
TControl* DragSource();

// The mouse pointer, in screen coordinates: where it is, and moving it there.
TPoint GetCursorPos();
void SetCursorPos(const TPoint& screenPoint);

QEL_DECLARE_EXCEPTION(EInvalidControlOperation, EInvalidOperation);

}  // namespace qel
