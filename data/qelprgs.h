// The process's stack of progress items for long operations (loading the
// settings of the aliases, the lists and fields of an alias) and the flag by
// which such an operation is told to stop. The operation pushes an item,
// asks IsProgressEnabled before each unit of work, steps the item after each
// part and frees it at the end; a script stops it with BreakProgress.
// Nothing here draws: a display reads the items' published properties.
#pragma once

#include <string>

#include "platform/classes/collection.h"
#include "platform/rtl/systypes.h"

namespace qel {

class TProgressItem : public TCollectionItem {
  QEL_CLASS(TProgressItem, TCollectionItem)

public:
  explicit TProgressItem(TCollection* collection) : TCollectionItem(collection) {}

  const std::string& Caption() const noexcept { return caption_; }
  void SetCaption(const std::string& caption) { caption_ = caption; }
  Integer CurValue() const noexcept { return curValue_; }
  void SetCurValue(Integer value) noexcept { curValue_ = value; }
  Integer MaxValue() const noexcept { return maxValue_; }
  void SetMaxValue(Integer value) noexcept { maxValue_ = value; }
  // Set to 1 by NewProgress; the steps here do not use it.
  Integer Step() const noexcept { return step_; }
  void SetStep(Integer value) noexcept { step_ = value; }
  // The process's stop flag, the same for every item.
  bool ProgressEnabled() const;

  // One step, whatever Delta says.
  virtual void StepBy(Integer delta);
  // The outermost item (index 0) enables the operation again.
  virtual void Start(const std::string& caption, Integer maxValue);

private:
  std::string caption_;
  Integer curValue_ = 0;
  Integer maxValue_ = 0;
  Integer step_ = 0;
};

// A new top item, started, with Step 1.
TProgressItem* NewProgress(const std::string& caption, Integer maxValue);
void IncProgress(TProgressItem* item);
// Nothing on an empty stack.
void IncTopProgress();
// Frees the top item; nothing on an empty stack.
void FreeProgress();
void ClearProgress();
// A progress of one step that goes at once.
void ShowProgressText(const std::string& caption);
// Tells the running operation to stop; the item plays no part.
void BreakProgress(TProgressItem* item = nullptr);
bool IsProgressEnabled();
// The stack itself (made when missing).
TCollection* ProgressStack();

}  // namespace qel
