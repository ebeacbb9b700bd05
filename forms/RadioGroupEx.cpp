/*
 * Publishes the radio group's properties and events by name, so that form text can set them. Each
 * row pairs a name with a getter and a setter; most of these are the ones inherited from the
 * control classes, while the columns and items are reached through the radio group itself.
 */
#include "forms/RadioGroupEx.h"

namespace qel {

QEL_RTTI(TRadioGroupEx) {
  c.Property("Align", &TControl::Align, &TControl::SetAlign).Default(alNone);
  // The control decides through IsAnchorsStored whether this value is stored, where other rows
  // compare with a fixed default; Color and Font have tests of their own too.
  c.Property("Anchors", &TControl::Anchors, &TControl::SetAnchors).Stored(&TControl::IsAnchorsStored);
  c.Property("Caption", &TControl::Caption, &TControl::SetCaption).Type(CaptionTypeInfo());
  c.Property("Color", &TControl::Color, &TControl::SetColor)
      .Type(ColorTypeInfo())
      .Default(clBtnFace)
      .Stored(&TControl::IsColorStored);
  c.Property("Columns", &TRadioGroupEx::Columns, &TRadioGroupEx::SetColumns).Default(1);
  c.Property("Constraints", &TControl::Constraints, &TControl::SetConstraints);
  c.Property("Enabled", &TControl::Enabled, &TControl::SetEnabled).Default(true);
  c.Property("Font", &TControl::Font, &TControl::SetFont).Stored(&TControl::IsFontStored);
  // The default of -1 stands for no item selected, since items count from 0.
  c.Property("ItemIndex", &TRadioGroupEx::ItemIndex, &TRadioGroupEx::SetItemIndex).Default(-1);
  c.Property("Items", &TRadioGroupEx::Items, &TRadioGroupEx::SetItems);
  c.Property("ParentColor", &TControl::ParentColor, &TControl::SetParentColor).Default(true);
  c.Property("ParentFont", &TControl::ParentFont, &TControl::SetParentFont).Default(true);
  c.Property("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder).Type(TabOrderTypeInfo()).Default(-1);
  c.Property("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop).Default(true);
  c.Property("Visible", &TControl::Visible, &TControl::SetVisible).Default(true);
  c.Property("OnClick", &TControl::OnClick, &TControl::OnClick);
  c.Property("OnEnter", &TWinControl::OnEnter, &TWinControl::OnEnter);
  c.Property("OnExit", &TWinControl::OnExit, &TWinControl::OnExit);
}

}  // namespace qel
