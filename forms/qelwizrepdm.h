// The data module and the page class of report wizards: the reports of the
// window's current object and the list of report forms.
#pragma once

#include "forms/qeladm.h"
#include "forms/qelwizf.h"

namespace qel {

class TDataSet;
class TDataSource;
class TQELDataSource;

class TWizReportDM : public TActionDM {
  QEL_CLASS(TWizReportDM, TActionDM)

public:
  // Looks up the window's object source ("ObjDM.ObjDS" of the current root)
  // before the module is made.
  explicit TWizReportDM(TComponent* owner);
  ~TWizReportDM() override;
  // After the form text: "ObjTable" of the list "отчет_к" under the object
  // source, "RepTable" of the list "фп_отчеты".
  void AfterConstruction() override;

  TQELDataSource* ObjDS = nullptr;
  TQELDataSource* RepDS = nullptr;

  TDataSet* ObjTable() const;
  TDataSet* RepTable() const;

  // The published Tag: writing it also sets ObjTable's parameter SPBASEID.
  Integer ReportTag() const noexcept { return Tag(); }
  void SetReportTag(Integer value);

  void Notification(TComponent* component, TOperation operation) override;

private:
  TDataSource* master_ = nullptr;
};

class TWizReportForm : public TWizForm {
  QEL_CLASS(TWizReportForm, TWizForm)

public:
  explicit TWizReportForm(TComponent* owner) : TWizForm(owner) {}
};

}  // namespace qel
