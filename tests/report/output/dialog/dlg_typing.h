// The user at the report's real dialog window: the one screen of a script
// gets its texts typed, key by key, into its elements in order, or is
// worked on as a user does, and goes on.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/classes/shortcuts.h"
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

// The user works on the one screen of a script as the action says, then
// clicks its forward button.
inline void PlayOnTheDialog(std::function<void(TDlgForm&)> action) {
  SetModalHook([action](TModalRequest& request) -> Integer {
    auto* form = dynamic_cast<TDlgForm*>(request.Subject);
    if (request.Kind != TModalKind::Form || !form) return 0;
    action(*form);
    SimulateClick(form->Button(buttForward));
    return 0;
  });
}

// The user takes what the screen offers: nothing typed.
inline void TakeAsOffered(TDlgForm&) {}

// The user opens the list of the screen's first element by its key and
// goes one alternative down, to the first.
inline void PickFirstByKey(TDlgForm& form) {
  TWinControl* list = form.CellControls(0)->Main();
  list->SetFocus();
  SimulateKey(VK_DOWN, {}, 0, list);
}

}  // namespace qel::test
