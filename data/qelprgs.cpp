/*
 * Keeps progress items in one process-wide collection used as a stack, with the last item as the
 * top, and one flag shared by them all. NewProgress adds and starts an item, the Inc functions
 * step it, and FreeProgress deletes the last one. Starting the item at index 0 sets the flag and
 * BreakProgress clears it, so a nested item started after a break does not revive the operation.
 */
#include "data/qelprgs.h"

#include <memory>

namespace qel {

QEL_RTTI(TProgressItem) {
  c.Property("Caption", &TProgressItem::Caption, &TProgressItem::SetCaption);
  c.Property("CurValue", &TProgressItem::CurValue, &TProgressItem::SetCurValue);
  c.Property("MaxValue", &TProgressItem::MaxValue, &TProgressItem::SetMaxValue);
  c.Property("Step", &TProgressItem::Step, &TProgressItem::SetStep);
  c.Property("ProgressEnabled", &TProgressItem::ProgressEnabled);
}

namespace {

std::unique_ptr<TCollection> progressStack;
bool progressEnabled = false;

}  // namespace

TCollection* ProgressStack() {
  if (!progressStack) progressStack = std::make_unique<TCollection>(TProgressItem::StaticClass());
  return progressStack.get();
}

bool TProgressItem::ProgressEnabled() const { return progressEnabled; }

void TProgressItem::StepBy(Integer) { ++curValue_; }

void TProgressItem::Start(const std::string& caption, Integer maxValue) {
  curValue_ = 0;
  maxValue_ = maxValue;
  caption_ = caption;
  if (Index() == 0) progressEnabled = true;
}

TProgressItem* NewProgress(const std::string& caption, Integer maxValue) {
  auto* item = static_cast<TProgressItem*>(ProgressStack()->Add());
  item->Start(caption, maxValue);
  item->SetStep(1);
  return item;
}

void IncProgress(TProgressItem* item) {
  if (item) item->StepBy(1);
}

void IncTopProgress() {
  TCollection* stack = ProgressStack();
  if (stack->Count() > 0) IncProgress(static_cast<TProgressItem*>(stack->Items(stack->Count() - 1)));
}

void FreeProgress() {
  TCollection* stack = ProgressStack();
  if (stack->Count() > 0) stack->Delete(stack->Count() - 1);
}

// Frees the items only; the flag keeps its value.
void ClearProgress() { ProgressStack()->Clear(); }

void ShowProgressText(const std::string& caption) {
  // On an empty stack this item gets index 0, so starting it also sets the flag, which stays set
  // after the item is gone.
  TProgressItem* item = NewProgress(caption, 1);
  delete item;
}

void BreakProgress(TProgressItem*) { progressEnabled = false; }

bool IsProgressEnabled() { return progressEnabled; }

}  // namespace qel
