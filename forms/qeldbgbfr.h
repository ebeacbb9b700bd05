// A group-box frame over one data source: the group box shows the source's
// record count and search condition, and showing the frame opens it.
#pragma once

#include "forms/qelgbfr.h"

namespace qel {

class TDBGroupBoxFrame : public TGroupBoxFrame {
  QEL_CLASS(TDBGroupBoxFrame, TGroupBoxFrame)

public:
  explicit TDBGroupBoxFrame(TComponent* owner) : TGroupBoxFrame(owner) {}

  // The group box's own data source; nil without a group box.
  TDataSource* DataSource() const;
  virtual void SetDataSource(TDataSource* value);

  void ViewFrameActionExecute(TObject* sender) override;
};

}  // namespace qel
