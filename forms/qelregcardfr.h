// The grid frame of a registry's cards with the registers beside it:
// choosing a register reads the cards of that register.
#pragma once

#include "forms/qelgridfr.h"
#include "platform/db/dataset.h"

namespace qel {

class TAction;
class TDataSet;
class TQELDBGrid;
class TQELFilterGroupBox;
class TQELSplitter;

// Posted by the frame to itself when the register row changes.
inline constexpr Cardinal AM_REGCARDFILTER = 22391;

class TRegCardFrame : public TGridFrame {
  QEL_CLASS(TRegCardFrame, TGridFrame)

public:
  explicit TRegCardFrame(TComponent* owner) : TGridFrame(owner) {}
  ~TRegCardFrame() override;
  // The register grid is placed in code, on the registry module of the
  // current window ("RegCardDM.RegDS").
  void AfterConstruction() override;
  // Once the register list is known, its after-scroll also posts the
  // filter to the frame.
  void Loaded() override;

  TQELSplitter* RegSplitter = nullptr;
  TQELFilterGroupBox* RegGroupBox = nullptr;
  TQELDBGrid* RegDBGrid = nullptr;
  TAction* RegViewAction = nullptr;

  void RegViewActionExecute(TObject* sender);
  // The register list's after-scroll: its previous event, then the post.
  void RegTableAfterScroll(TDataSet* dataSet);
  // Shows the registers when asked and there are any, and reads the cards
  // of the chosen register (REGID unassigned without one).
  void ApplyRegisterFilter();
  void AMRegCardFilter(TMessage& message);

  void Notification(TComponent* component, TOperation operation) override;

private:
  void HookRegisters();

  TDataSet* regTable_ = nullptr;
  TDataSetNotifyEvent savedAfterScroll_;
};

}  // namespace qel
