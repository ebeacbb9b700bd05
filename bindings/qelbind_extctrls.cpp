// Scripts' view of the extra controls: constructors of bevels, panels,
// shapes, paint boxes, images, timers, notebooks, their pages and radio
// groups, the canvases of paint boxes and images and the repaint of a shape,
// with the shape, bevel and border-style constants. Page controls, tab
// sheets, tab controls, splitters and progress bars are known by name and
// reached through their published properties.
#include "bindings/qelbind.h"
#include "bindings/qelbindings.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/graphics.h"

namespace qel {

namespace {

using Args = std::span<Variant>;

// Any sender will do, nil included: the shape only repaints.
void ShapeStyleChanged(Variant&, TObject* Slf, Args A) {
  TShape* shape = CheckClass<TShape>(Slf);
  shape->StyleChanged(ArgObj(A, 0));
}
void PaintBoxGetCanvas(Variant& Result, TObject* Slf, Args) {
  Result = ObjVar(CheckClass<TPaintBox>(Slf)->Canvas());
}
// An image without a picture draws on a bitmap that the image makes then.
void ImageGetCanvas(Variant& Result, TObject* Slf, Args) {
  Result = ObjVar(CheckClass<TImage>(Slf)->Canvas());
}

void RegisterExtCtrlMembers() {
  RegisterScriptFunc("TSHAPE.CREATE", &CreateInOwner<TShape>, {pkValue});
  RegisterScriptProc("TSHAPE.STYLECHANGED", &ShapeStyleChanged, {pkValue});
  RegisterScriptFunc("TPAINTBOX.CREATE", &CreateInOwner<TPaintBox>, {pkValue});
  RegisterScriptProp("TPAINTBOX.CANVAS", &PaintBoxGetCanvas);
  RegisterScriptFunc("TIMAGE.CREATE", &CreateInOwner<TImage>, {pkValue});
  RegisterScriptProp("TIMAGE.CANVAS", &ImageGetCanvas);
  RegisterScriptFunc("TBEVEL.CREATE", &CreateInOwner<TBevel>, {pkValue});
  RegisterScriptFunc("TTIMER.CREATE", &CreateInOwner<TTimer>, {pkValue});
  RegisterScriptFunc("TCUSTOMPANEL.CREATE", &CreateInOwner<TCustomPanel>, {pkValue});
  RegisterScriptFunc("TPAGE.CREATE", &CreateInOwner<TPage>, {pkValue});
  RegisterScriptFunc("TNOTEBOOK.CREATE", &CreateInOwner<TNotebook>, {pkValue});
  RegisterScriptFunc("TCUSTOMRADIOGROUP.CREATE", &CreateInOwner<TCustomRadioGroup>, {pkValue});
}

// The ordinals of the shape kinds, bevel shapes, bevel styles, bevel cuts
// and border styles; the Forms bindings register the last two again.
void RegisterExtCtrlConstants() {
  struct Constant {
    const char* name;
    Int64 value;
  };
  static const Constant constants[] = {
      {"stEllipse", 4},   {"stRectangle", 0},  {"stRoundRect", 2},  {"stRoundSquare", 3},
      {"stSquare", 1},    {"stCircle", 5},     {"bsBox", 0},        {"bsFrame", 1},
      {"bsTopLine", 2},   {"bsBottomLine", 3}, {"bsLeftLine", 4},   {"bsRightLine", 5},
      {"bsLowered", 0},   {"bsRaised", 1},     {"bvNone", 0},       {"bvLowered", 1},
      {"bvRaised", 2},    {"bsNone", 0},       {"bsSingle", 1},
  };
  for (const Constant& c : constants) RegisterScriptConst(c.name, Int64Var(c.value));
}

}  // namespace

void RegisterExtCtrlsBindings() {
  RegisterScriptClasses(
      {TBevel::StaticClass(), TPanel::StaticClass(), TPageControl::StaticClass(),
       TTabSheet::StaticClass(), TTabControl::StaticClass(), TSplitter::StaticClass(),
       TProgressBar::StaticClass(), TShape::StaticClass(), TPaintBox::StaticClass(),
       TImage::StaticClass(), TTimer::StaticClass(), TCustomPanel::StaticClass(),
       TPage::StaticClass(), TNotebook::StaticClass(), TCustomRadioGroup::StaticClass(),
       TRadioGroup::StaticClass()});
  RegisterExtCtrlMembers();
  RegisterExtCtrlConstants();
}

}  // namespace qel
