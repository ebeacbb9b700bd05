// The job frame on an object window of its own: an application root whose
// data module "ObjDM" holds the object data source "ObjDS", an environment
// that keeps the status texts, and a timer that presses a key whenever a run
// window waits, as a user would.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "application/qellib99.h"
#include "core/qelcls.h"
#include "core/qelunits.h"
#include "platform/classes/actions.h"
#include "platform/db/datasource.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "report/engine/qelLirn_Main.h"
#include "report/job/qeljobfr.h"
#include "report/model/qelLirn_Run.h"
#include "tests/core/messages_fixture.h"

namespace qel::test {

// Keeps every status text handed to it and reads back the last one.
class TJobStatusEnv : public TRootEnv {
  QEL_CLASS(TJobStatusEnv, TRootEnv)

public:
  std::string GetStatusText() const override { return texts.empty() ? " " : texts.back(); }
  void SetStatusText(const std::string& text) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

// Presses a key whenever the run being built waits in its visible window.
struct TJobKeyPresser : TComponent {
  TJobKeyPresser() : TComponent(nullptr) {}
  void Fire(TObject*) {
    TRF* run = LirnRunContext;
    if (!run || !run->Visible() || run->FKeyPressed) return;
    run->FKeyPressed = true;
  }
};

}  // namespace qel::test

namespace qel {
QEL_RTTI(test::TJobStatusEnv) {}
}  // namespace qel

namespace qel::test {

class JobFrameTest : public MessagesTest {
protected:
  void SetUp() override {
    if (!UnitsInitialized()) InitializeUnits();
    MessagesTest::SetUp();
    Application->Initialize();
    savedEnv_ = RootEnv;
    env_ = Create<TJobStatusEnv>();
    // The script engine stays the program's.
    env_->SetClsRoot(savedEnv_->ClsRoot());
    RootEnv = env_;
    savedKind_ = ServerKind;
    timer_ = Create<TTimer>(nullptr);
    timer_->SetInterval(20);
    timer_->OnTimer = EventOf<&TJobKeyPresser::Fire>(&presser_);
    timer_->UpdateTimer();
    host_ = new TForm(nullptr);
    host_->SetBounds(0, 0, 640, 480);
  }
  void TearDown() override {
    delete host_;
    delete timer_;
    FreeQELApp();
    ServerKind = savedKind_;
    RootEnv = savedEnv_;
    delete env_;
    MessagesTest::TearDown();
  }

  // An object window: a root with "ObjDM.ObjDS" over the data set.
  TDataSource* OpenObjectWindow(TDataSet* objects) {
    TQELRoot* root = Create<TQELRoot>(nullptr);
    auto* module = Create<TComponent>(root);
    module->SetName("ObjDM");
    auto* source = Create<TDataSource>(module);
    source->SetName("ObjDS");
    source->SetDataSet(objects);
    return source;
  }
  TJobFrame* NewFrame() {
    auto* frame = Create<TJobFrame>(host_);
    frame->SetParent(host_);
    return frame;
  }
  // Runs the frame's action of that short-cut, as the key would.
  static bool PressShortCut(TJobFrame* frame, TShortCut shortCut) {
    for (int i = 0; i < frame->ActionList->ActionCount(); ++i) {
      auto* action = dynamic_cast<TAction*>(frame->ActionList->Actions(i));
      if (action && action->ShortCut() == shortCut) return action->Execute();
    }
    return false;
  }
  std::vector<std::string>& Statuses() { return env_->texts; }

  TForm* host_ = nullptr;
  Integer savedKind_ = 0;

private:
  TRootEnv* savedEnv_ = nullptr;
  TJobStatusEnv* env_ = nullptr;
  TTimer* timer_ = nullptr;
  TJobKeyPresser presser_;
};

}  // namespace qel::test
