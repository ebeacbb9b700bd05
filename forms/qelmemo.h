// Data-aware memos that form text names; they add nothing to the library's.
#pragma once

#include "platform/db/fields.h"
#include "platform/ui/dbctrls.h"

namespace qel {

class TQELDBMemo : public TDBMemo {
  QEL_CLASS(TQELDBMemo, TDBMemo)

public:
  explicit TQELDBMemo(TComponent* owner) : TDBMemo(owner) {}
};

class TSynDBMemo : public TDBMemo {
  QEL_CLASS(TSynDBMemo, TDBMemo)

public:
  explicit TSynDBMemo(TComponent* owner) : TDBMemo(owner) {}
};

}  // namespace qel
