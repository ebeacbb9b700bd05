// The groups of published members that the control classes share, for their
// QEL_RTTI blocks (each class publishes the groups the library publishes for
// it, so form text naming a member a class lacks is refused). Private to
// platform/ui.
#pragma once

#include "platform/ui/controls.h"

namespace qel::published {

// The accessors are TControl's own members and T only names the class being described, so T has to
// be a control class. The other groups follow the same pattern.
template <class T>
void Align(TClassBuilder<T>& c) {
  c.Property("Align", &TControl::Align, &TControl::SetAlign).Default(alNone);
}

// No fixed default is declared here; the control itself answers through IsAnchorsStored whether
// its anchors count as stored.
template <class T>
void Anchors(TClassBuilder<T>& c) {
  c.Property("Anchors", &TControl::Anchors, &TControl::SetAnchors).Stored(&TControl::IsAnchorsStored);
}

// The declared default is false unless the caller passes another, so a class whose controls start
// with AutoSize on should pass true to keep the two in agreement.
template <class T>
void AutoSize(TClassBuilder<T>& c, bool defaultValue = false) {
  c.Property("AutoSize", &TControl::AutoSize, &TControl::SetAutoSize).Default(defaultValue);
}

template <class T>
void Constraints(TClassBuilder<T>& c) {
  c.Property("Constraints", &TControl::Constraints, &TControl::SetConstraints);
}

// The explicit type info marks the property as a caption rather than leaving it with the type
// deduced from the accessors. Text does the same.
template <class T>
void Caption(TClassBuilder<T>& c) {
  c.Property("Caption", &TControl::Caption, &TControl::SetCaption).Type(CaptionTypeInfo());
}

template <class T>
void Text(TClassBuilder<T>& c) {
  c.Property("Text", &TControl::Text, &TControl::SetText).Type(CaptionTypeInfo());
}

// The default colour differs between classes, so the caller must supply it. Color carries both
// that default and the IsColorStored predicate, while ParentColor has only a default, false unless
// the caller says otherwise.
template <class T>
void Color(TClassBuilder<T>& c, TColor defaultColor, bool parentColorDefault = false) {
  c.Property("Color", &TControl::Color, &TControl::SetColor)
      .Type(ColorTypeInfo())
      .Default(defaultColor)
      .Stored(&TControl::IsColorStored);
  c.Property("ParentColor", &TControl::ParentColor, &TControl::SetParentColor).Default(parentColorDefault);
}

// Unlike ParentColor, the ParentFont default is fixed at true and cannot be chosen by the caller.
// Font has no constant to compare with, so it relies on IsFontStored alone.
template <class T>
void Font(TClassBuilder<T>& c) {
  c.Property("Font", &TControl::Font, &TControl::SetFont).Stored(&TControl::IsFontStored);
  c.Property("ParentFont", &TControl::ParentFont, &TControl::SetParentFont).Default(true);
}

template <class T>
void Drag(TClassBuilder<T>& c) {
  c.Property("DragCursor", &TControl::DragCursor, &TControl::SetDragCursor).Type(CursorTypeInfo()).Default(crDrag);
  c.Property("DragKind", &TControl::DragKind, &TControl::SetDragKind).Default(dkDrag);
  c.Property("DragMode", &TControl::DragMode, &TControl::SetDragMode).Default(dmManual);
}

template <class T>
void Enabled(TClassBuilder<T>& c) {
  c.Property("Enabled", &TControl::Enabled, &TControl::SetEnabled).Default(true);
}

// ShowHint declares a predicate instead of a default, while ParentShowHint has the plain default
// true.
template <class T>
void Hints(TClassBuilder<T>& c) {
  c.Property("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint).Default(true);
  c.Property("ShowHint", &TControl::ShowHint, &TControl::SetShowHint).Stored(&TControl::IsShowHintStored);
}

template <class T>
void PopupMenu(TClassBuilder<T>& c) {
  c.Property("PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu);
}

template <class T>
void Visible(TClassBuilder<T>& c) {
  c.Property("Visible", &TControl::Visible, &TControl::SetVisible).Default(true);
}

template <class T>
void Action(TClassBuilder<T>& c) {
  c.Property("Action", &TControl::Action, &TControl::SetAction);
}

// These accessors belong to TWinControl, so the group fits windowed controls only. The caller has
// to state the TabStop default, as there is no common value to fall back on; TabOrder defaults to
// -1 for every class.
template <class T>
void Tabs(TClassBuilder<T>& c, bool tabStopDefault) {
  c.Property("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder).Type(TabOrderTypeInfo()).Default(-1);
  c.Property("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop).Default(tabStopDefault);
}

// Neither of the two common groups below includes this one, so a windowed class that publishes
// BorderWidth calls it separately.
template <class T>
void BorderWidth(TClassBuilder<T>& c) {
  c.Property("BorderWidth", &TWinControl::BorderWidth, &TWinControl::SetBorderWidth).Default(0);
}

// The same member is passed as both reader and writer, because an event is accessed directly and
// has no separate setter. The other event groups do likewise.
template <class T>
void ClickEvents(TClassBuilder<T>& c) {
  c.Property("OnClick", &TControl::OnClick, &TControl::OnClick);
  c.Property("OnDblClick", &TControl::OnDblClick, &TControl::OnDblClick);
}

template <class T>
void MouseEvents(TClassBuilder<T>& c) {
  c.Property("OnMouseDown", &TControl::OnMouseDown, &TControl::OnMouseDown);
  c.Property("OnMouseEnter", &TControl::OnMouseEnter, &TControl::OnMouseEnter);
  c.Property("OnMouseLeave", &TControl::OnMouseLeave, &TControl::OnMouseLeave);
  c.Property("OnMouseMove", &TControl::OnMouseMove, &TControl::OnMouseMove);
  c.Property("OnMouseUp", &TControl::OnMouseUp, &TControl::OnMouseUp);
  c.Property("OnMouseWheel", &TControl::OnMouseWheel, &TControl::OnMouseWheel);
}

template <class T>
void DragEvents(TClassBuilder<T>& c) {
  c.Property("OnDragDrop", &TControl::OnDragDrop, &TControl::OnDragDrop);
  c.Property("OnDragOver", &TControl::OnDragOver, &TControl::OnDragOver);
  c.Property("OnEndDrag", &TControl::OnEndDrag, &TControl::OnEndDrag);
  c.Property("OnStartDrag", &TControl::OnStartDrag, &TControl::OnStartDrag);
}

template <class T>
void ContextPopup(TClassBuilder<T>& c) {
  c.Property("OnContextPopup", &TControl::OnContextPopup, &TControl::OnContextPopup);
}

// Also left out of the common groups; a class that publishes OnResize adds it itself.
template <class T>
void Resize(TClassBuilder<T>& c) {
  c.Property("OnResize", &TControl::OnResize, &TControl::OnResize);
}

// Key events, like the focus events below, are TWinControl members, which is why they are absent
// from CommonControl.
template <class T>
void KeyEvents(TClassBuilder<T>& c) {
  c.Property("OnKeyDown", &TWinControl::OnKeyDown, &TWinControl::OnKeyDown);
  c.Property("OnKeyPress", &TWinControl::OnKeyPress, &TWinControl::OnKeyPress);
  c.Property("OnKeyUp", &TWinControl::OnKeyUp, &TWinControl::OnKeyUp);
}

template <class T>
void FocusEvents(TClassBuilder<T>& c) {
  c.Property("OnEnter", &TWinControl::OnEnter, &TWinControl::OnEnter);
  c.Property("OnExit", &TWinControl::OnExit, &TWinControl::OnExit);
}

// What nearly every visible control publishes: alignment, anchors,
// enabled, hints, pop-up menu, visibility, the mouse, click and drag events.
template <class T>
void CommonControl(TClassBuilder<T>& c) {
  // Caption, Text, Color, Font and AutoSize are not among these calls: they vary by class or need
  // a default of their own, so each class adds the ones it publishes.
  Action(c);
  Align(c);
  Anchors(c);
  Constraints(c);
  Drag(c);
  Enabled(c);
  Hints(c);
  PopupMenu(c);
  Visible(c);
  ClickEvents(c);
  ContextPopup(c);
  DragEvents(c);
  MouseEvents(c);
}

// The same for windowed controls: tab order, keys and focus events besides.
template <class T>
void CommonWinControl(TClassBuilder<T>& c, bool tabStopDefault) {
  // The whole common group is registered here first, so a windowed class calls this function
  // instead of CommonControl, not in addition to it. For example, passing true for tabStopDefault
  // changes only the declared TabStop default; the remaining properties keep the defaults of their
  // groups.
  CommonControl(c);
  Tabs(c, tabStopDefault);
  KeyEvents(c);
  FocusEvents(c);
}

}  // namespace qel::published
