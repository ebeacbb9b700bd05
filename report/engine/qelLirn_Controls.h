// Helpers for the controls of the report parameter dialog and the report's
// message window: measuring texts and list heights, finding a parent of a
// class, filling a memo, and the memo class those windows use.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/createparams.h"
#include "platform/ui/graphics.h"
#include "platform/ui/stdctrls.h"

namespace qel {

// The memo of the message window and of the dialog's text elements. It adds
// nothing to TMemo; scripts and form text know it by its own name.
class TRichEdit : public TMemo {
  QEL_CLASS(TRichEdit, TMemo)

public:
  explicit TRichEdit(TComponent* owner) : TMemo(owner) {}
};

// Gives the canvas the font (copying its settings) and measures the text in pixels.
void TextExtentOfFont(TCanvas* canvas, TFont* font, const std::string& text, std::int32_t& width,
                      std::int32_t& height);
// The sum of the item heights OnMeasureItem gives for every item, plus 2 for a
// single border.
std::int32_t ListItemsHeight(TCustomListBox* listBox);
// The nearest control above `control` in its parent chain that is of the
// class or derives from it; nil when the chain ends first. The control itself
// is not tested.
TWinControl* FindParentOfClass(TControl* control, TClass cls);
// The memo's lines become the lines of the text. Bold text is not shown
// differently, so `bold` changes nothing.
void SetRichText(TCustomMemo* memo, const std::string& text, bool bold);
// Called from the creation step of the report parameter dialog's window; it
// leaves the parameters as they are, so the dialog keeps the window system's
// own frame and shadow.
void AddDropShadowStyle(TCreateParams& params);

}  // namespace qel
