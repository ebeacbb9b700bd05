// The procedure text of a select-procedure data set: one text made of the
// procedure name, a blank and the parameter text, kept split into its two
// parts. The descendant hears which part changed and rebuilds its statement.
#pragma once

#include <string>

#include "core/qelco.h"
#include "data/qeldbintf.h"

namespace qel {

class TDataSet;

QEL_ENUM(TSPExecEvent, spexNameChanged, spexParamsChanged)
QEL_SET(TSPExecEvents, TSPExecEvent)

class TCustomSPExec : public TCoPersistent, public ISelectProc {
  QEL_CLASS(TCustomSPExec, TCoPersistent)

public:
  // The executor of a data set, which keeps and frees it.
  explicit TCustomSPExec(TComponent* owner);

  const std::string& Data() const noexcept { return data_; }
  const std::string& Name() const noexcept { return name_; }
  const std::string& Params() const noexcept { return params_; }

  // Another executor's Data; anything else as the library copies it.
  void Assign(TPersistent* source) override;
  TPersistent* GetOwner() const override;

  // The whole text: its name is the part before the first blank, its
  // parameters the rest, each trimmed; Changed hears which part differs
  // (also when neither does).
  virtual void SetData(const std::string& text);
  // Data becomes the name, a blank and the parameters.
  virtual void SetName(const std::string& name);
  virtual void SetParams(const std::string& params);
  // Nothing here.
  virtual void Changed(TSPExecEvents events);
  // Name is never streamed: Data holds it.
  virtual bool IsNameStored() const { return false; }

  // ISelectProc
  std::string GetData() override { return data_; }
  std::string GetName() override { return name_; }
  std::string GetParams() override { return params_; }

  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TCoPersistent::QueryInterface(iid, out);
  }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

private:
  TComponent* owner_;  // not owned
  std::string data_;
  std::string name_;
  std::string params_;
};

// The same under the name the database realisation derives from.
class TCustomSQLExec : public TCustomSPExec {
  QEL_CLASS(TCustomSQLExec, TCustomSPExec)

public:
  explicit TCustomSQLExec(TComponent* owner) : TCustomSPExec(owner) {}
};

}  // namespace qel
