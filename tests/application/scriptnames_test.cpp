// The application's script names take their place in the start-up
// registration: after the application object's own function, before the
// stored values, with the description scripts list them by.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "application/qellib99.h"
#include "script/qelscriptlib.h"
#include "tests/core/fake_clsroot.h"

namespace qel::test {
namespace {

TEST(ApplicationScriptNames, ComeAmongTheFrameworksBindingsInTheirOrder) {
  RecordingClsRoot root;
  ScopedRootEnv env;
  env->SetClsRoot(&root);
  RegisterScriptStartup();
  auto at = [&](const std::string& name, const std::string& operation = "") {
    for (size_t i = 0; i < root.registrations.size(); ++i)
      if (root.registrations[i].name == name && (operation.empty() || root.registrations[i].operation == operation))
        return static_cast<int>(i);
    ADD_FAILURE() << name << " was not registered";
    return -1;
  };
  const std::vector<int> order{at("QELApp:TQELApp"),
                               at("TQELApp", "RegisterClass"),
                               at("TQELRoot", "RegisterClass"),
                               at("TQELApp.RunScript:TComponent"),
                               at("TQELApp.GetScriptText:string"),
                               at("RunObjScript"),
                               at("TComponent.SetValueA")};
  for (size_t i = 1; i < order.size(); ++i) EXPECT_LT(order[i - 1], order[i]) << "step " << i;
  const Registration& run = root.registrations[at("RunObjScript")];
  EXPECT_EQ(run.operation, "AddFunc");
  EXPECT_EQ(run.item->caption, "Запуск SCRIPT'а");
  EXPECT_EQ(run.kinds, (TParamKinds{pkValue, pkValue, pkValue, pkValue}));
}

}  // namespace
}  // namespace qel::test
