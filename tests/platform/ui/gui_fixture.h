// What the GUI tests share: the application made ready, a modal hook that
// answers in place of the user (and records what it was asked), and forms
// freed after each test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/forms.h"

namespace qel {

class GuiTest : public ::testing::Test {
protected:
  void SetUp() override {
    Application->Initialize();
    previousHook_ = SetModalHook([this](TModalRequest& request) {
      requests.push_back(request);
      if (answer) return answer(request);
      ADD_FAILURE() << "an unexpected modal request: " << request.Caption << " / " << request.Text;
      return Integer{0};
    });
  }

  void TearDown() override {
    for (auto it = owned_.rbegin(); it != owned_.rend(); ++it)
      if (IsLiveObject(*it)) delete *it;
    Application->ProcessMessages();
    SetModalHook(previousHook_);
  }

  // A component freed after the test.
  template <class T>
  T* Own(T* component) {
    owned_.push_back(component);
    return component;
  }

  // Answers the modal requests (forms, message boxes, dialogs).
  std::function<Integer(TModalRequest&)> answer;
  std::vector<TModalRequest> requests;

private:
  std::vector<TComponent*> owned_;
  TModalHook previousHook_;
};

}  // namespace qel
