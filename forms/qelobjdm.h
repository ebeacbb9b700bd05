// The object data module: the data module of an object window. Its object
// table holds the window's object row, which names the object's list
// (OBJLISTID), its form script (SCRIPTID) and its panel script
// (PANELSCRIPTID); each time the row's names change, the module rebuilds
// the window's client area from them:
//
//   object table opened
//     -> AM_UPDATECLIENTS posted to the owner form (one waits at a time)
//     -> RefreshPanel(data set, Build): the old content freed, then on a
//        splitter panel "..ПанельПеред", the row's panel script and
//        "..ПанельПосле", then the form script with the root as owner
//
// The module also keeps the delete, edit and insert actions of its data
// source visible by the permission columns DA, EA and IA of the row or of
// its masters.
#pragma once

#include <string>

#include "forms/qeladm.h"

namespace qel {

class TAction;
class TCustomForm;
class TDataSet;
class TDataSource;
class TField;
class TQELDataSource;
class TSplitterPanel;
class TWinControl;

// The identifiers of an object row that decide the client area.
struct TObjectIDs {
  std::string ObjListID;
  std::string PanelScriptID;
  std::string ScriptID;
  bool operator==(const TObjectIDs&) const = default;
};

class TObjDM : public TActionDM {
  QEL_CLASS(TObjDM, TActionDM)

public:
  explicit TObjDM(TComponent* owner);
  ~TObjDM() override;
  // After the form text: the object table, a list data set of the factory.
  void AfterConstruction() override;

  TAction* ObjDA = nullptr;
  TAction* ObjEA = nullptr;
  TAction* ObjIA = nullptr;
  TAction* ViewClientAction = nullptr;
  TQELDataSource* ObjDS = nullptr;

  // The data set of ObjDS.
  TDataSet* ObjTable() const;

  // The data source works with the actions' state: executing does nothing.
  void ObjDAExecute(TObject* sender);
  void ObjEAExecute(TObject* sender);
  void ObjIAExecute(TObject* sender);
  // Each action is visible as its permission column allows.
  void ObjDAUpdate(TObject* sender);
  void ObjEAUpdate(TObject* sender);
  void ObjIAUpdate(TObject* sender);
  // Posts AM_UPDATECLIENTS when the row names another client area.
  void ObjTableAfterOpen(TDataSet* dataSet);
  // Rebuilds the client area as the action's check mark now says.
  void ViewClientActionExecute(TObject* sender);

  // The wizard's view counter: OBJLISTID is read only while the client
  // area is shown or the counter is not zero.
  void ResetView();
  void IncView();
  Integer ViewCount() const noexcept { return viewCount_; }

  // Rebuilds (Build) or only tells whether a rebuild would build anything,
  // for the row of the data set. True when the row opens a separate window
  // or, without Build, when there is something to build.
  bool RefreshPanel(TDataSet* dataSet, bool build);
  // RefreshPanel for the last owned data set whose after-scroll event is
  // the object table's; false when there is none.
  bool RefreshFromScrollSource(bool build);
  // Kept as the place where a data set's controls would be released before
  // a rebuild; the data sets' owners balance their own disabling, so it
  // does nothing.
  virtual void ReleaseControls(TDataSet* dataSet);

  // The row's identifiers as the rebuild reads them.
  TObjectIDs ReadObjectIDs(TDataSet* dataSet) const;
  // The identifiers of the last rebuild (empty at first).
  const TObjectIDs& AppliedIDs() const noexcept { return applied_; }
  // The object of a node that could not be opened: what the panel showed
  // of the node before goes, and the next open builds it anew.
  void ForgetClientArea();

  // The host control: the windowed control the client area is built on.
  TWinControl* ParentControl() const noexcept { return parentControl_; }
  void SetParentComponent(TComponent* parent) override;
  TSplitterPanel* SplitterPanel() const noexcept { return splitterPanel_; }
  // The first owner of the host control that is a form; nil without one.
  TCustomForm* OwnerForm();

  void Notification(TComponent* component, TOperation operation) override;

protected:
  // Puts the module and the data set into the watch list and posts (or,
  // without a window, sends) AM_UPDATECLIENTS to the owner form, unless
  // one is already waiting there.
  void PostUpdateClients(TDataSet* dataSet);
  bool Busy() const;

private:
  // A permission column: not looked up yet, found (kept with free
  // notification) or absent for good.
  struct TPermission {
    TField* Field = nullptr;
    bool Absent = false;
  };
  bool ActionAllowed(TPermission& permission, TDataSource* source, const char* column);
  void SetOtherControlsVisible(bool visible);
  // The names the row's owner must have for a rebuild.
  bool RebuildsFor(TDataSet* dataSet) const;
  void BuildClientArea(TDataSet* dataSet, const TObjectIDs& ids, bool hasScript, bool hasPanel);
  void BuildPanel(const TObjectIDs& applied);
  void BuildForm(TComponent* root, const TObjectIDs& applied, TWinControl* innerPanel);
  // The panel whose owned components are the previous form's, when the
  // window has one.
  TWinControl* FindTreeViewPanel() const;
  void NotifySetupPanel();

  TWinControl* parentControl_ = nullptr;
  TSplitterPanel* splitterPanel_ = nullptr;  // owned by the host control
  TCustomForm* ownerForm_ = nullptr;
  TObjectIDs applied_;
  TPermission deletePermission_;
  TPermission editPermission_;
  TPermission insertPermission_;
  Integer viewCount_ = 0;
};

// The receiver's side of AM_UPDATECLIENTS: rebuilds the module's panel for
// the data set when both are still in the watch list; false otherwise.
bool UpdateObjDMClients(TObject* dataModule, TObject* dataSet);

}  // namespace qel
