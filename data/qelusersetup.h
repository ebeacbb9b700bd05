// The user column set-up list of a list descriptor. Every list descriptor
// makes one and owns it; it owns its items. Nothing adds items yet, so the
// list stays empty; it is kept so that the descriptors' shape stays whole.
#pragma once

#include "platform/classes/lists.h"

namespace qel {

class TObject;

class TQELUserSetupObject : public TObject {
  QEL_CLASS(TQELUserSetupObject, TObject)

public:
  TQELUserSetupObject() = default;
};

class TQELUserSetupObjects : public TList {
  QEL_CLASS(TQELUserSetupObjects, TList)

public:
  // `listDesc` is the descriptor that owns the list (not owned).
  explicit TQELUserSetupObjects(TObject* listDesc) : listDesc_(listDesc) {}
  // Frees the items, first to last.
  ~TQELUserSetupObjects() override;

  TObject* ListDesc() const noexcept { return listDesc_; }
  TQELUserSetupObject* Objects(int index) const { return static_cast<TQELUserSetupObject*>(Items(index)); }

private:
  TObject* listDesc_;
};

}  // namespace qel
