// The document card wizard page that adds, on the tab "Основания", the
// links to the preceding documents ("LCardDM").
#pragma once

#include "forms/qelwizcardf.h"

namespace qel {

class TWizLCardForm : public TWizCardForm {
  QEL_CLASS(TWizLCardForm, TWizCardForm)

public:
  explicit TWizLCardForm(TComponent* owner) : TWizCardForm(owner) {}
  void AfterConstruction() override;

  TTabSheet* LinksTabSheet = nullptr;
  TPanel* LinksPanel = nullptr;
  TQELFilterGroupBox* LinksGroupBox = nullptr;
  TQELDBGrid* LinksDBGrid = nullptr;

  TDataSet* LinksData() const noexcept { return links_; }

  void FormShow(TObject* sender);
  void Notification(TComponent* component, TOperation operation) override;

protected:
  void AttachVisibleTabSources() override;
  TPanel* TabPanel(TTabSheet* sheet) override;
  void DetachSources() override;

private:
  TQELDataSource* linksSource_ = nullptr;
  TDataSet* links_ = nullptr;
};

}  // namespace qel
