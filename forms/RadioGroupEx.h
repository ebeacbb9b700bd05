// A radio group that form text can align and colour like the other
// framework controls; it adds no behaviour of its own.
#pragma once

#include "platform/ui/extctrls.h"

namespace qel {

class TRadioGroupEx : public TCustomRadioGroup {
  QEL_CLASS(TRadioGroupEx, TCustomRadioGroup)

public:
  explicit TRadioGroupEx(TComponent* owner) : TCustomRadioGroup(owner) {}
};

}  // namespace qel
