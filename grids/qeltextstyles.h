// Text styles: named, application-wide formats. All of them live in one
// component, the global TextStyles, made when the program starts and kept
// for the whole run; scripts and form text reach it under the name
// "TEXTSTYLES". Grids copy their formats from the styles when they are made,
// tree views and data-bound vectors find styles by name while they paint
// ("Tree1", "TreeS1" ... for the levels of a tree), and a script or a form
// may make more styles, which join the same set whoever owns them.
#pragma once

#include <string>

#include "grids/qelformat.h"
#include "platform/classes/component.h"

namespace qel {

class TTextStyles;

// The class library's canvas has a TTextStyle of its own (how TextRect
// writes), so the framework's style class lives in a namespace named after
// its unit; scripts and form text know it as "TTextStyle".
namespace qeltextstyles {

// One named style; its name is its component Name.
class TTextStyle : public TComponent {
  QEL_CLASS(TTextStyle, TComponent)

public:
  // Joins the global set whatever `owner` is (making the set when there is
  // none yet): the set owns and frees every style.
  explicit TTextStyle(TComponent* owner);
  ~TTextStyle() override;

  TTextFormat* Format() const noexcept { return format_; }
  void SetFormat(TTextFormat* format) { format_->Assign(format); }

private:
  TTextFormat* format_;  // owned, in no collection
};

}  // namespace qeltextstyles

// The set of styles: the components it owns, found by name without regard to
// case. The fields are filled when a style of that name joins the set.
class TTextStyles : public TComponent {
  QEL_CLASS(TTextStyles, TComponent)

public:
  explicit TTextStyles(TComponent* owner) : TComponent(owner) {}

  qeltextstyles::TTextStyle* FixedFormat = nullptr;
  qeltextstyles::TTextStyle* SumFixedFormat = nullptr;
  qeltextstyles::TTextStyle* BaseFormat = nullptr;
  qeltextstyles::TTextStyle* SunkFormat = nullptr;
  qeltextstyles::TTextStyle* HighlightFormat = nullptr;
  qeltextstyles::TTextStyle* GroupFormat = nullptr;
  qeltextstyles::TTextStyle* GroupFixedFormat = nullptr;
  qeltextstyles::TTextStyle* SunkFixedFormat = nullptr;
  qeltextstyles::TTextStyle* AltBaseFormat = nullptr;
  qeltextstyles::TTextStyle* AltFixedFormat = nullptr;
  qeltextstyles::TTextStyle* AltSunkFormat = nullptr;
  qeltextstyles::TTextStyle* AltHighlightFormat = nullptr;
};

// The one set of the program, made when the unit comes up (with the built-in
// styles) and never freed; nil before.
extern TTextStyles* TextStyles;

// The style of that name in the set (case ignored, Cyrillic included); nil
// when there is none or no set.
qeltextstyles::TTextStyle* FindTextStyle(TTextStyles* styles, const std::string& name);

// Makes the global set with its built-in styles when there is none yet (the
// unit's start-up; tests that run without the program's start-up call it).
TTextStyles* CreateTextStyles();

}  // namespace qel
