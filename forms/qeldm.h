// The base of the data modules of object windows: a data module that is
// registered with the root of its object window for as long as it lives,
// so that form text, scripts and frames of that window find it by class or
// by name.
#pragma once

#include <string>

#include "platform/classes/datamodule.h"

namespace qel {

class TQELDataModule : public TDataModule {
  QEL_CLASS(TQELDataModule, TDataModule)

public:
  explicit TQELDataModule(TComponent* owner);
  ~TQELDataModule() override;

  // The environment's status text: the environment shows none, so reading
  // gives a blank and writing is dropped.
  std::string StatusText() const;
  void SetStatusText(const std::string& text);
};

}  // namespace qel
