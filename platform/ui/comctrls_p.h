// What the common controls' sources share: the helpers of their drawing and
// lists, and the scroll bars of the tree and list views. Private to
// platform/ui (it includes Qt through qtpeer_p.h).
#pragma once

#include <functional>
#include <string>

#include "platform/ui/comctrls.h"
#include "platform/ui/qtpeer_p.h"

namespace qel::detail {

// EListError for an index outside a list of items, nodes, columns or panels.
[[noreturn]] void ListIndexError(int index);

// A canvas that only measures text, in the given font.
TCanvas* MeasureCanvas(TFont* font);

// Swaps the image list a control draws from: free notification, and the
// change link that repaints the control (nil: none).
void AssignImages(TComponent* holder, TCustomImageList*& field, TCustomImageList* value, TChangeLink* link);

// The text drawn in the canvas's font, vertically centred in the rectangle;
// with `ellipsis` a line too long for it ends in "...".
void DrawText(TCanvas* canvas, const TRect& rect, const std::string& text, TAlignment alignment,
              bool wordBreak = false, bool ellipsis = false);

// A frame around the view's client area with scroll bars beside it. The
// view decides the ranges and which bars show (so its layout works before
// it has a window); this side mirrors them and reports the user's moves.
class ViewScroller {
public:
  struct Axis {
    Integer max = 0;
    Integer page = 1;
    Integer value = 0;
    Integer step = 1;
    bool shown = false;
  };
  using Scrolled = std::function<void(bool vertical, Integer value)>;

  ViewScroller(TCustomControl* control, Scrolled scrolled) : control_(control), scrolled_(std::move(scrolled)) {}

  Axis vert;
  Axis horz;
  bool border = true;

  Integer BorderPixels() const { return border ? 2 : 0; }
  TRect Client() const;

  QtPeer* CreatePeer();
  // Puts the ranges and the bars into the widgets.
  void Apply();

private:
  TCustomControl* control_;
  Scrolled scrolled_;
};

}  // namespace qel::detail
