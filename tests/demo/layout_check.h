// The layout of a window as the user sees it: no two visible controls side
// by side cover each other (lines, frames and background panels aside), and every label, check box, radio button and
// push button shows its whole caption in the font it is drawn with. The
// road calls it on each window it opens; a fault names the controls by
// their path of names from the window.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/uitest.h"

namespace qel {
namespace layoutcheck {

inline std::string ControlPath(TControl* control, TControl* window) {
  std::string path;
  for (TControl* c = control; c && c != window; c = c->Parent()) {
    const std::string name = c->Name().empty() ? "<" + c->ClassName() + ">" : c->Name();
    path = path.empty() ? name : name + "." + path;
  }
  return path;
}

inline std::string RectText(const TRect& r) {
  return "(" + std::to_string(r.Left) + "," + std::to_string(r.Top) + " " + std::to_string(r.Width()) + "x" +
         std::to_string(r.Height()) + ")";
}

// A control the user sees: shown, and not squeezed to nothing by its
// neighbours (which the overlap of those neighbours reports).
inline bool SeenControl(TControl* control) {
  return control->Visible() && control->Width() > 0 && control->Height() > 0;
}

// Lines and frames drawn on a window (a shape, a bevel) are drawings, not
// controls: what lies across them is meant to.
inline bool DrawingOnly(TControl* control) {
  return dynamic_cast<TShape*>(control) || dynamic_cast<TBevel*>(control);
}

// An empty panel without a caption shows only its colour; lying beneath
// its siblings (earlier in their parent's order) it is their background,
// as a form's client panel is for what a page puts on it.
inline bool BackgroundOf(TControl* panel, TControl* other) {
  auto* background = dynamic_cast<TCustomPanel*>(panel);
  if (!background || background->ControlCount() > 0 || !background->Caption().empty()) return false;
  TWinControl* parent = panel->Parent();
  for (int i = 0; parent && i < parent->ControlCount(); ++i) {
    if (parent->Controls(i) == panel) return true;
    if (parent->Controls(i) == other) return false;
  }
  return false;
}

// Controls laid edge to edge may share one row or column of pixels, as a
// hint over the edit it belongs to does; more than that covers something.
inline bool CoverEachOther(const TRect& common) { return common.Width() > 1 && common.Height() > 1; }

inline bool MeantToOverlap(TControl* a, TControl* b) {
  return DrawingOnly(a) || DrawingOnly(b) || BackgroundOf(a, b) || BackgroundOf(b, a);
}

// A caption is cut by its own control, or by the parent when the control
// reaches beyond the parent's edge.
inline void CollectCaptionFault(TControl* control, TControl* window, std::vector<std::string>& faults) {
  const TPoint needed = CaptionSizeNeeded(control);
  if (needed.X <= 0) return;
  const std::string what = ControlPath(control, window) + " \"" + control->Caption() + "\" needs " +
                           std::to_string(needed.X) + "x" + std::to_string(needed.Y);
  if (needed.X > control->Width() || needed.Y > control->Height())
    faults.push_back(what + ", has " + RectText(control->BoundsRect()));
  else if (TWinControl* parent = control->Parent(); parent && control->Left() + needed.X > parent->ClientWidth())
    faults.push_back(what + " at " + RectText(control->BoundsRect()) + ", its parent is " +
                     std::to_string(parent->ClientWidth()) + " wide");
}

inline void CollectLayoutFaults(TWinControl* parent, TControl* window, std::vector<std::string>& faults) {
  std::vector<TControl*> seen;
  for (int i = 0; i < parent->ControlCount(); ++i)
    if (TControl* child = parent->Controls(i); SeenControl(child)) seen.push_back(child);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    for (std::size_t j = i + 1; j < seen.size(); ++j) {
      TRect common;
      if (MeantToOverlap(seen[i], seen[j])) continue;
      if (IntersectRect(common, seen[i]->BoundsRect(), seen[j]->BoundsRect()) && CoverEachOther(common))
        faults.push_back(ControlPath(seen[i], window) + " " + RectText(seen[i]->BoundsRect()) + " overlaps " +
                         ControlPath(seen[j], window) + " " + RectText(seen[j]->BoundsRect()));
    }
  }
  for (TControl* child : seen) {
    CollectCaptionFault(child, window, faults);
    if (auto* inner = dynamic_cast<TWinControl*>(child)) CollectLayoutFaults(inner, window, faults);
  }
}

}  // namespace layoutcheck

// Every fault of the window's layout, one line each.
inline std::vector<std::string> LayoutFaults(TWinControl* window) {
  std::vector<std::string> faults;
  if (window) layoutcheck::CollectLayoutFaults(window, window, faults);
  return faults;
}

inline testing::AssertionResult LayoutFits(TWinControl* window) {
  if (!window) return testing::AssertionFailure() << "no window";
  const std::vector<std::string> faults = LayoutFaults(window);
  if (faults.empty()) return testing::AssertionSuccess();
  testing::AssertionResult result = testing::AssertionFailure();
  result << "the layout of \"" << window->Caption() << "\" (" << window->Name() << "):";
  for (const std::string& fault : faults) result << "\n  " << fault;
  return result;
}

}  // namespace qel
