// The base of the program's forms: the selection and wizard actions with
// their pop-up items, which the select, search and wizard forms give their
// meaning, and the framework's window messages.
#pragma once

#include "forms/qelrootf.h"

namespace qel {

class TAction;
class TXQELFormRefs;
class TQELPanelList;

// The framework's window messages. All are sent with Perform (the handler
// runs before the sender goes on) except AM_UPDATECLIENTS, which is posted.
inline constexpr Cardinal AM_OPENTREE = 22369;
inline constexpr Cardinal AM_LOCATENODE = 22371;
inline constexpr Cardinal AM_UPDATECLIENTS = 22374;
inline constexpr Cardinal AM_REFRESHTREE = 11064;
inline constexpr Cardinal AM_REFRESHLOOKUPS = 11065;
inline constexpr Cardinal AM_AUTOSAVE = 11066;
inline constexpr Cardinal AM_TREECHANGED = 11063;
inline constexpr Cardinal AM_UPDATESELECTION = 11094;

class TBaseForm : public TRootForm {
  QEL_CLASS(TBaseForm, TRootForm)

public:
  explicit TBaseForm(TComponent* owner);
  TBaseForm(TComponent* owner, int dummy);
  // Releases the selection references and the panel list first.
  ~TBaseForm() override;
  // The selection references are bound once the form text has made the
  // actions; then the panel list is made.
  void AfterConstruction() override;
  // IXQELSelection and IQELPanelList are answered by the two objects.
  std::int32_t QueryInterface(const TGUID& iid, void** out) override;
  void Notification(TComponent* component, TOperation operation) override;
  void UpdateActions() override;
  TXQELFormRefs* SelectionRefs() const noexcept { return refs_; }

  TAction* SelectAction = nullptr;
  TAction* WizBackAction = nullptr;
  TAction* WizNextAction = nullptr;
  TAction* WizCancelAction = nullptr;
  TAction* SearchAction = nullptr;
  TAction* CopyRecAction = nullptr;
  TAction* BuildExcelAction = nullptr;
  TMenuItem* WizBackMI = nullptr;
  TMenuItem* WizNextMI = nullptr;
  TMenuItem* WizCancelMI = nullptr;
  TMenuItem* WizSelectedFieldMI = nullptr;
  TMenuItem* WizSearchMI = nullptr;
  TMenuItem* WizCopyRecMI = nullptr;

  // The wizard and select commands: nothing here; the wizard and select
  // forms give them their meaning.
  virtual void WizBackMIClick(TObject* sender);
  virtual void WizNextMIClick(TObject* sender);
  virtual void WizCancelMIClick(TObject* sender);
  virtual void WizSelectedFieldMIClick(TObject* sender);
  void WizSearchMIClick(TObject* sender);
  void WizCopyRecMIClick(TObject* sender);
  void DBGridSearchClick(TObject* sender);
  void DBGridCopyRecClick(TObject* sender);
  void DBGridEllipsisClick(TObject* sender);
  void BuildExcelActionExecute(TObject* sender);
  void FormShow(TObject* sender);

  // AM_UPDATESELECTION: the selection actions follow the form's state.
  void AMUpdateSelection(TMessage& message);

private:
  TXQELFormRefs* refs_ = nullptr;        // one reference held
  TQELPanelList* panelList_ = nullptr;  // one reference held
};

}  // namespace qel
