// The root of every framed piece of an object window. A frame keeps an
// action list whose actions go to the window's action bar, finds its form,
// the main window and the selection of its base form through a refs object,
// stays registered with the root of its object window for its lifetime, and
// offers the handlers that the data grids its descendants place name in
// their form text.
#pragma once

#include <string>

#include "platform/ui/forms.h"

namespace qel {

class TAction;
class TActionList;
class TPopupMenu;
class TMenuItem;
class TGridVector;
class TQELCustomDBGrid;
class TQELDBVector;
class TXQELFrameRefs;

class TActionFrame : public TFrame {
  QEL_CLASS(TActionFrame, TFrame)

public:
  explicit TActionFrame(TComponent* owner);
  ~TActionFrame() override;
  // After the form text: registration with the root, the refs and the
  // actions handed to the bar.
  void AfterConstruction() override;
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

  TActionList* ActionList = nullptr;
  TAction* ViewAllAction = nullptr;
  TPopupMenu* RootPopupMenu = nullptr;
  TMenuItem* ViewAllMI = nullptr;

  // The environment keeps no status text: reading gives a blank, writing
  // is dropped.
  std::string StatusText() const;
  void SetStatusText(const std::string& text);
  TXQELFrameRefs* Refs() const noexcept { return refs_; }

  // Handlers of the grids that descendants place: the selection of the
  // base form answers the first three (nothing happens without one).
  void DBGridEllipsisClick(TObject* sender);
  void DBGridSearchClick(TObject* sender);
  void DBGridCopyRecClick(TObject* sender);
  void SelectionChanged(TObject* sender);
  void DBGridCellClick(TGridVector* column);
  // Only the space key asks the cell action; a handled one is swallowed.
  void DBGridKeyPress(TObject* sender, char& key);
  // Every owned data grid switches between all fields ("*") and its own
  // columns.
  void ViewAllActionExecute(TObject* sender);
  void ViewAllActionUpdate(TObject* sender);

protected:
  // What a click on a cell (or a space typed in it) does; answers whether
  // it handled the event. The frame chain handles nothing.
  virtual bool DoCellAction(TQELCustomDBGrid* grid, TQELDBVector* vector);

private:
  // The cell action for the grid's current vector.
  bool CellActionOf(TQELCustomDBGrid* grid);

  TXQELFrameRefs* refs_;  // owned
};

}  // namespace qel
