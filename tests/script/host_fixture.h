// The script host as the program brings it up (root class, base types, the
// model's own classes, the four script functions), in an environment of its
// own for each test, with the message boxes answered and recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/qelcls.h"
#include "script/qelcodeh.h"
#include "tests/core/messages_fixture.h"

namespace qel::test {

class HostTest : public MessagesTest {
protected:
  void SetUp() override {
    MessagesTest::SetUp();
    savedEnv_ = RootEnv;
    env_ = Create<TRootEnv>();
    RootEnv = env_;
    root_ = StartScriptHost();
  }
  void TearDown() override {
    // The environment first: it still holds the root's interfaces.
    RootEnv = savedEnv_;
    delete env_;
    delete root_;
    MessagesTest::TearDown();
  }

  TRootCls& Root() const { return *root_; }
  TRootEnv* Env() const { return env_; }

  // The value a formula of the root class assigns to Result.
  Variant Formula(const std::string& statements, TObject* context = nullptr) {
    Variant result;
    root_->RunFormula(result, context, statements);
    return result;
  }
  // The message of what `run` raised; empty when it raised nothing.
  template <class F>
  static std::string RaisedBy(F run) {
    try {
      run();
    } catch (const Exception& e) {
      return e.Message();
    }
    return {};
  }

private:
  TRootEnv* savedEnv_ = nullptr;
  TRootEnv* env_ = nullptr;
  TRootCls* root_ = nullptr;
};

}  // namespace qel::test
