#include "platform/ui/comctrls.h"

#include <QProgressBar>

#include <algorithm>

#include "platform/ui/published_p.h"
#include "platform/ui/qtbridge_p.h"

namespace qel {

QEL_RTTI(TProgressBar) {
  published::Align(c);
  published::Anchors(c);
  published::Drag(c);
  published::Enabled(c);
  published::Hints(c);
  c.Property("Max", &TProgressBar::Max, &TProgressBar::SetMax).Default(100);
  c.Property("Min", &TProgressBar::Min, &TProgressBar::SetMin).Default(0);
  c.Property("Orientation", &TProgressBar::Orientation, &TProgressBar::SetOrientation).Default(pbHorizontal);
  published::PopupMenu(c);
  c.Property("Position", &TProgressBar::Position, &TProgressBar::SetPosition).Default(0);
  c.Property("Smooth", &TProgressBar::Smooth, &TProgressBar::SetSmooth).Default(false);
  c.Property("Step", &TProgressBar::Step, &TProgressBar::SetStep).Default(10);
  published::Tabs(c, false);
  published::Visible(c);
  published::DragEvents(c);
  published::MouseEvents(c);
  published::FocusEvents(c);
}

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 150, 16); }

detail::QtPeer* TProgressBar::CreatePeer() {
  auto* bar = new QProgressBar;
  bar->setTextVisible(false);
  return new detail::QtPeer(this, bar);
}

void TProgressBar::InitializePeer() {
  TWinControl::InitializePeer();
  PushValues();
}

void TProgressBar::PushValues() {
  auto* bar = detail::WidgetOf<QProgressBar>(this);
  if (!bar) return;
  bar->setOrientation(orientation_ == pbHorizontal ? Qt::Horizontal : Qt::Vertical);
  bar->setRange(min_, std::max(min_, max_));
  bar->setValue(position_);
}

void TProgressBar::SetMin(Integer value) {
  min_ = value;
  position_ = std::max(position_, min_);
  PushValues();
}

void TProgressBar::SetMax(Integer value) {
  max_ = value;
  position_ = std::min(position_, std::max(min_, max_));
  PushValues();
}

void TProgressBar::SetPosition(Integer value) {
  position_ = std::clamp(value, min_, std::max(min_, max_));
  PushValues();
}

void TProgressBar::SetOrientation(TProgressBarOrientation value) {
  orientation_ = value;
  PushValues();
}

void TProgressBar::StepBy(Integer delta) {
  Integer position = position_ + delta;
  if (position > max_) position = min_ + (position - max_);
  SetPosition(position);
}

void TProgressBar::StepIt() { StepBy(step_); }

namespace {
// Form text names the class.
[[maybe_unused]] const bool classRegistered = (RegisterClass(TProgressBar::StaticClass()), true);
}  // namespace

}  // namespace qel
