// How data modules, frames and forms connect their actions. A data module or
// frame keeps a refs object that finds its form and hands its action lists
// to the main window and its actions to the object tree frame's bar; a base
// form keeps a form refs object that drives the four selection actions
// (search, copy record, select, copy content) against the current data grid.
//
// The data grid is reached through IXQELDataGrid, which the framework's
// data-bound grid implements (grids/qeldbgrid.h).
#pragma once

#include <string>

#include "core/qelclasses.h"
#include "core/qelco.h"
#include "forms/qeldllintf.h"
#include "grids/qeldbgrid.h"
#include "platform/classes/actions.h"
#include "platform/db/datasource.h"
#include "platform/db/fields.h"
#include "platform/ui/forms.h"

namespace qel {

class IrPropControl;

// The forms that the selection actions open by kind; the calculator,
// calendar and search form units fill their rows.
QEL_ENUM(TAcFormType, aftCalculator, aftCalendar, aftSearch, aftSearchDoc)

struct TAcFormClass {
  TClass FormClass = nullptr;
  TCustomForm** FormVar = nullptr;  // the open instance; the unit owns the variable
};

TAcFormClass& AcFormClasses(TAcFormType type);

// The refs of a data module or frame.
class TXQELRefs : public TCoPersistent {
  QEL_CLASS(TXQELRefs, TCoPersistent)

public:
  TXQELRefs() = default;
  ~TXQELRefs() override;

  virtual void Bind(TComponent* component);
  // Places every action of the list on the action bar (with the main
  // window's lists and a bar both found).
  void AddActions(TCustomActionList* list);
  void RemoveActionList(TCustomActionList* list);
  void Notification(TComponent* component, TOperation operation) override;
  TPersistent* GetOwner() const override { return component_; }

  TComponent* Component() const noexcept { return component_; }
  TCustomForm* Form() const noexcept { return form_; }
  TCustomForm* MainForm() const noexcept { return mainForm_; }
  IXQELActionLists* ActionLists() const noexcept { return actionLists_; }
  IXQELActionBar* ActionBar() const noexcept { return actionBar_; }
  IXQELClientForm* ClientForm() const noexcept { return clientForm_; }
  // The bar's items for this component's actions; nil before the first.
  TObjList* ItemList() const noexcept { return items_; }

private:
  TComponent* component_ = nullptr;
  TObjList* items_ = nullptr;  // owned, and with it the items
  TCustomForm* form_ = nullptr;
  TCustomForm* mainForm_ = nullptr;
  IXQELActionLists* actionLists_ = nullptr;
  IXQELActionBar* actionBar_ = nullptr;
  IXQELClientForm* clientForm_ = nullptr;
};

// The refs of a frame: also the selection of its base form, to which its
// grids report.
class TXQELFrameRefs : public TXQELRefs {
  QEL_CLASS(TXQELFrameRefs, TXQELRefs)

public:
  TXQELFrameRefs() = default;

  void Bind(TComponent* component) override;
  void Notification(TComponent* component, TOperation operation) override;
  IXQELSelection* Selection() const noexcept { return selection_; }

  // Forwarders the frame's grids call; nothing without a selection.
  void GridSelectionChanged(TObject* sender);
  void GridEllipsisClick(TObject* sender);
  void GridSearchClick(TObject* sender);
  void GridCopyRecClick(TObject* sender);

private:
  void HookGrid(IXQELDataGrid* grid);
  // The selection that answers for the grid: the owners', else that of the
  // form the grid is shown on.
  IXQELSelection* SelectionOfGrid(TObject* grid) const;

  IXQELSelection* selection_ = nullptr;
};

// The selection of a base form.
class TXQELFormRefs : public TCoInterfacedObject, public IXQELSelection {
  QEL_CLASS(TXQELFormRefs, TCoInterfacedObject)
  QEL_INTERFACES

public:
  TXQELFormRefs() = default;
  ~TXQELFormRefs() override;

  // Finds the form's four actions; "SearchAction", "CopyRecAction" and
  // "SelectAction" must be there ("CopyContAction" may be missing).
  void Bind(TCustomForm* form);

  void Notification(TComponent* component, TOperation operation) override;
  void UpdateActions() override;
  void SelectionChanged(TObject* sender) override;
  void Select() override;
  void Search(TObject* sender) override;
  void CopyRecord(TObject* sender) override;
  void SelectionReserved7() override {}
  TAction* GetAction(TSelectionAction kind) override;

  TCustomForm* Form() const noexcept { return form_; }
  IXQELDataGrid* Grid() const noexcept { return grid_; }
  IrPropControl* PropControl() const noexcept { return propControl_; }

  // The handlers the column analysis gives SelectAction.
  void SelectFromList(TObject* sender);
  void SelectNumber(TObject* sender);
  void SelectDate(TObject* sender);
  void SelectFile(TObject* sender);
  void EllipsisClick(TObject* sender);

  // The filter index of the file dialog for a file name: 1 for ".xls" and
  // for no extension, 2 for ".doc", 3 for anything else.
  static Integer FileFilterIndex(const std::string& fileName);

private:
  // The grid that is the form's active control, or nil.
  IXQELDataGrid* ActiveGrid() const;
  void HookGrid(IXQELDataGrid* grid);
  void ForgetGrid();
  bool AnalyseColumn(IXQELDataGrid* grid);
  void SelectInForm(TAcFormType type, bool isDate);

  TCustomForm* form_ = nullptr;
  IXQELDataGrid* grid_ = nullptr;
  TComponent* gridComponent_ = nullptr;
  IrPropControl* propControl_ = nullptr;
  TComponent* propControlComponent_ = nullptr;
  TField* field_ = nullptr;  // the analysed field
  TAction* actions_[saCopyCont + 1] = {};
};

}  // namespace qel
