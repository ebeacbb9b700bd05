// The data module of an object's components: its object table is a detail
// of the object data source of the window it is created in ("ObjDM.ObjDS"
// of the current root), and form text it builds and applies to itself sets
// the table's list.
#pragma once

#include "forms/qelobjdm.h"

namespace qel {

class TCompDM : public TObjDM {
  QEL_CLASS(TCompDM, TObjDM)

public:
  // Finds the master data source in the current root first.
  explicit TCompDM(TComponent* owner);
  // After the form text: the table linked to its master, its events and
  // its list; then the text that names the components' list.
  void AfterConstruction() override;

  // Stored for the scripts that read them; no behaviour here.
  bool RefreshTree() const noexcept { return refreshTree_; }
  void SetRefreshTree(bool value) noexcept { refreshTree_ = value; }
  bool NoRefreshTree() const noexcept { return noRefreshTree_; }
  void SetNoRefreshTree(bool value) noexcept { noRefreshTree_ = value; }

  // Each checks the row's identifiers, as the object data module does when
  // its table opens.
  void ObjTableAfterOpen(TDataSet* dataSet);
  void ObjTableAfterScroll(TDataSet* dataSet);
  void ObjTableAfterPost(TDataSet* dataSet);
  void ObjTableAfterDelete(TDataSet* dataSet);
  // A component row of a master row being inserted: the master is posted
  // first.
  void ObjTableBeforeInsert(TDataSet* dataSet);
  void ObjTableBeforeOpen(TDataSet* dataSet);
  void ObjTableBeforeScroll(TDataSet* dataSet);

  // The object data source the table follows; nil when there was none.
  TDataSource* MasterSource() const noexcept { return master_; }
  void Notification(TComponent* component, TOperation operation) override;

  // The one-line form text that sets the table's list for a module of
  // that name.
  static std::string ListFormText(const std::string& moduleName);

private:
  // The master is found before the module exists, so that the search of the
  // root cannot find the new module itself.
  TCompDM(TComponent* owner, TDataSource* master);

  TDataSource* master_ = nullptr;
  bool refreshTree_ = false;
  bool noRefreshTree_ = false;
};

}  // namespace qel
