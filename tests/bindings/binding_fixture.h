// The script host as the program brings it up, with every binding group
// registered in the script library's order, a few routines for tests and a
// few native objects that scripts reach by name:
//
//   Out(x)       writes x as text on a line of its own;
//   OutType(x)   writes x and its Variant type code: "12 (3)";
//   Try('F')     calls the program's function F without arguments and, when
//                it raises, writes "ClassName: first line of the message";
//   TestList     a TList that the fixture owns;
//   Lines        a TStringList that the fixture owns;
//   Owner1       a component owning Box1 and Box2;
//   TempDir      the test's private folder, ending with "/";
//   Int64MinusOne, Int64FiveBillion (varInt64) and QWordMax (varQWord).
//
// Texts of numbers and dates follow pinned settings: short dates
// "dd.mm.yyyy" and the decimal comma.
#pragma once

#include <memory>
#include <string>

#include "platform/classes/component.h"
#include "platform/classes/lists.h"
#include "platform/classes/stringlist.h"
#include "platform/rtl/formatsettings.h"
#include "tests/script/host_fixture.h"

namespace qel::test {

class BindingTest : public HostTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // Registers every binding group again.
  static void RegisterAllBindings();

  // Compiles and runs each program of the text (programs are separated by
  // lines "//----"); answers what they wrote, ending with "compile error: ..."
  // or "run error: ..." when one failed (CR and LF of messages as \r, \n).
  std::string Run(const std::string& text);

  TList* TestList() const { return list_.get(); }
  TStringList* Lines() const { return lines_.get(); }
  TComponent* Owner1() const { return owner_; }
  TComponent* Box1() const { return box1_; }
  TComponent* Box2() const { return box2_; }

private:
  std::unique_ptr<FormatSettingsScope> settings_;
  std::unique_ptr<TList> list_;
  std::unique_ptr<TStringList> lines_;
  TComponent* owner_ = nullptr;
  TComponent* box1_ = nullptr;
  TComponent* box2_ = nullptr;
};

}  // namespace qel::test
