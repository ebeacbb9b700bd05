// A panel that carries gradient and "hot" colour settings (drawn by its
// descendants, the select box) and lays out its aligned children in the
// order they had when it first aligned them.
#pragma once

#include "forms/QELUtilsLib.h"
#include "platform/classes/collection.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/messages.h"

namespace qel {

QEL_ENUM(THotType, htEnter, htLeave)
QEL_EVENT(THotEvent, void, TObject* Sender, THotType HotType, bool& AllowIlluminate);

// One aligned child as it stood at the first alignment: the control and its
// width (left, right) or height (top, bottom).
class TAlignControl : public TCollectionItem {
  QEL_CLASS(TAlignControl, TCollectionItem)

public:
  explicit TAlignControl(TCollection* collection) : TCollectionItem(collection) {}
  TControl* Control = nullptr;
  Integer Size = 0;
};

class TAlignControls : public TCollection {
  QEL_CLASS(TAlignControls, TCollection)

public:
  TAlignControls() : TCollection(TAlignControl::StaticClass()) {}
  TAlignControl* Item(int index) const { return static_cast<TAlignControl*>(Items(index)); }
  // The index of the control's item; -1 when it is not listed.
  int IndexOfControl(const TControl* control) const;
};

class TPanelGrad : public TPanel {
  QEL_CLASS(TPanelGrad, TPanel)

public:
  explicit TPanelGrad(TComponent* owner);
  ~TPanelGrad() override;

  TGradientKind GradKind() const noexcept { return gradKind_; }
  void SetGradKind(TGradientKind kind);
  TColor Color1() const noexcept { return color1_; }
  void SetColor1(TColor color);
  TColor Color2() const noexcept { return color2_; }
  void SetColor2(TColor color);
  ShortInt GradDensityPercent() const noexcept { return density_; }
  void SetGradDensityPercent(ShortInt density);
  bool ResizeParent() const noexcept { return resizeParent_; }
  // Remembers the panel's size and its parent's, for whoever resizes them.
  void SetResizeParent(bool value);
  Integer SaveSelfWidth = -1;
  Integer SaveSelfHeight = -1;
  Integer SaveParentWidth = -1;
  Integer SaveParentHeight = -1;
  TColor HotColor = clNone;
  TColor HotColor1 = clNone;
  TColor HotColor2 = clNone;
  TColor HotFontColor = clNone;
  THotEvent OnHot;

  void AlignControls(TControl* control, TRect& rect) override;
  // Set by whoever lights the panel up; mouse leave puts it out again.
  bool Illuminated() const noexcept { return illuminated_; }
  void SetIlluminated(bool value) { illuminated_ = value; }

  // Raises OnHot (htLeave) and, when allowed, swaps the hot colours back.
  void CMMouseLeave(TMessage& message);

private:
  void Changed();
  void BuildSideLists();
  TAlignControls* SideList(TAlign align) const;
  // True when a goes before b among the children of one alignment.
  bool AlignsBefore(TAlign align, TControl* a, TControl* b);
  void PlaceAligned(TAlign align, TRect& rect);

  TGradientKind gradKind_ = gkNone;
  TColor color1_;
  TColor color2_;
  ShortInt density_ = 50;
  bool resizeParent_ = false;
  bool sideListsBuilt_ = false;
  bool illuminated_ = false;
  bool colorSwapped_ = false;
  bool color1Swapped_ = false;
  bool color2Swapped_ = false;
  bool fontColorSwapped_ = false;
  TAlignControls* leftList_;    // owned
  TAlignControls* rightList_;   // owned
  TAlignControls* topList_;     // owned
  TAlignControls* bottomList_;  // owned
};

}  // namespace qel
