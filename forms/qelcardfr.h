// The card frame of an object window: the document's states and, beside
// them, the resolutions of the current state. Hiding the frame closes both
// lists and lets go of their data sources; showing it opens them again.
#pragma once

#include "forms/qelgbfr.h"

namespace qel {

class TAction;
class TPanel;
class TQELDBGrid;
class TQELFilterGroupBox;
class TQELSplitter;

class TCardFrame : public TGroupBoxFrame {
  QEL_CLASS(TCardFrame, TGroupBoxFrame)

public:
  explicit TCardFrame(TComponent* owner) : TGroupBoxFrame(owner) {}
  // The grids are placed in code, on the card module of the current window
  // ("CardDM.StateDS", "CardDM.EventDS").
  void AfterConstruction() override;

  TQELDBGrid* StatesDBGrid = nullptr;
  TQELSplitter* EventsSplitter = nullptr;
  TPanel* OperPanel = nullptr;
  TQELFilterGroupBox* EventsGroupBox = nullptr;
  TQELDBGrid* EventsDBGrid = nullptr;
  TAction* ViewCardAction = nullptr;

  // Shows or hides the frame's parent and opens or closes the two lists.
  void ViewCardActionExecute(TObject* sender);
};

}  // namespace qel
