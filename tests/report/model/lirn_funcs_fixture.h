// Report formula functions evaluated as a formula of the run would call
// them: a script host with the functions registered and the run made the
// run being built. Values are shown as "kind:text" so that a table of cases
// checks the type of each answer with its value.
#pragma once

#include <string>

#include "platform/rtl/variant.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/model/qelLirn_Funcs.h"
#include "tests/report/engine/lirn_page_fixture.h"

namespace qel::test {

class LirnFuncsTest : public LirnPageRunTest {
protected:
  void SetUp() override {
    LirnPageRunTest::SetUp();
    RegisterReportFunctions();
    TRF* run = Run("");
    run->FCurPart->FCols.Clear();
    LirnRunContext = run;
  }
  void TearDown() override {
    LirnRunContext = nullptr;
    LirnPageRunTest::TearDown();
  }

public:
  Variant Eval(const std::string& expression) {
    Variant result;
    EvalFormula(result, run_, expression);
    return result;
  }
  std::string Shown(const std::string& expression) { return Show(Eval(expression)); }

protected:
  static std::string Show(const Variant& value) {
    switch (value.VarType()) {
      case varEmpty: return "empty";
      case varNull: return "null";
      case varBoolean: return value.AsBoolean() ? "b:true" : "b:false";
      case varInteger: return "i:" + value.AsString();
      case varInt64: return "i64:" + value.AsString();
      case varDouble: return "f:" + value.AsString();
      case varString: return "s:" + value.AsString();
      default: return "?" + std::to_string(value.VarType()) + ":" + value.AsString();
    }
  }
};

}  // namespace qel::test
