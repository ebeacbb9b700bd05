// The user in front of a message box the program shows for real: the modal
// hook is kept away until the box shows, then the user reads it and answers
// it as a user does, with a key on it or the close of its window. What the
// answer sets off reaches the hook again.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/uitest.h"

namespace qel {

enum class TBoxAnswer { Escape, Enter, WindowClose };

// What the user saw: the box's caption and text; `shown` false when no box
// showed while the command ran, `stayed` true when the answer left the box
// on the screen (it is then ended, so that the test fails, not hangs).
struct TShownBox {
  bool shown = false;
  bool stayed = false;
  std::string caption;
  std::string text;
};

// The message box shown and modal now; nil when none.
inline TForm* ShownMessageBox() {
  for (int i = 0; i < Screen->FormCount(); ++i) {
    auto* form = dynamic_cast<TForm*>(Screen->Forms(i));
    if (form && form->Visible() && form->FormState().Contains(fsModal) && !ShownMessageText(form).empty())
      return form;
  }
  return nullptr;
}

// Runs the command that shows a box, and answers the box the way given.
// The command must show the box before it returns; a command that shows
// none leaves `shown` false and the hook as it was. The time bound only
// keeps a box that ignores its answer from hanging the test.
template <class Command>
TShownBox AnswerShownBox(TBoxAnswer how, Command&& command) {
  using Clock = std::chrono::steady_clock;
  struct User {
    TModalHook hook;
    bool hookBack = false;
    bool done = false;
    TForm* answered = nullptr;
    Clock::time_point deadline;
    TShownBox seen;
    void GiveHookBack() {
      if (hookBack) return;
      hookBack = true;
      SetModalHook(hook);
    }
  };
  auto user = std::make_shared<User>();
  user->hook = SetModalHook({});
  TickFromEventLoop([user, how]() -> bool {
    if (user->done) return false;
    if (user->answered) {
      if (!IsLiveObject(user->answered) || !user->answered->Visible()) return false;
      if (Clock::now() < user->deadline) return true;
      user->seen.stayed = true;
      user->answered->SetModalResult(mrAbort);
      return false;
    }
    TForm* box = ShownMessageBox();
    if (!box) return true;
    user->seen = {true, false, box->Caption(), std::string()};
    if (auto* label = dynamic_cast<TLabel*>(box->FindComponent("Message"))) user->seen.text = label->Caption();
    user->GiveHookBack();
    user->answered = box;
    user->deadline = Clock::now() + std::chrono::seconds(20);
    switch (how) {
      case TBoxAnswer::Escape: SimulateKey(VK_ESCAPE, {}, 0); break;
      case TBoxAnswer::Enter: SimulateKey(VK_RETURN, {}, '\r'); break;
      case TBoxAnswer::WindowClose: SimulateWindowClose(box); break;
    }
    return true;
  });
  command();
  user->done = true;
  user->GiveHookBack();
  return user->seen;
}

}  // namespace qel
