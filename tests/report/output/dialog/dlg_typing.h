// The user at the report's real dialog window: the one screen of a script
// gets its texts typed, key by key, into its elements in order, and goes on.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/uitest.h"
#include "report/output/dialog/qelLirn_DlgForm.h"

namespace qel::test {

inline void TypeIntoTheDialog(std::vector<std::string> texts) {
  SetModalHook([texts](TModalRequest& request) -> Integer {
    auto* form = dynamic_cast<TDlgForm*>(request.Subject);
    if (request.Kind != TModalKind::Form || !form) return 0;
    for (size_t i = 0; i < texts.size(); ++i) {
      TWinControl* edit = form->CellControls(static_cast<int>(i))->Main();
      edit->SetFocus();
      SimulateText(texts[i], edit);
    }
    form->Button(buttForward)->Click();
    return 0;
  });
}

}  // namespace qel::test
