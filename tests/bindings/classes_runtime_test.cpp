// Bindings whose effect lies outside the script's output: files on disk, the
// process ending, objects the program owns, and texts too large for a case
// file.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/classes/streams.h"
#include "platform/rtl/files.h"
#include "platform/ui/forms.h"
#include "script/qelcode.h"
#include "tests/bindings/binding_fixture.h"

namespace qel::test {
namespace {

TEST_F(BindingTest, StringListsRoundTripCyrillicThroughFiles) {
  const std::string program =
      "program p; var L: TStringList;\n"
      "begin\n"
      "  L := L.Create;\n"
      "  L.Add('Привет, мир'); L.Add('ёЁ');\n"
      "  L.SaveToFile(TempDir + 'список.txt');\n"
      "  L.Clear;\n"
      "  L.LoadFromFile(TempDir + 'список.txt');\n"
      "  Out(L.Count); Out(L.Strings[0]); Out(L.Strings[1]);\n"
      "  L.Free;\n"
      "end.";
  EXPECT_EQ(Run(program), "2\nПривет, мир\nёЁ\n");
  // The file holds the windows-1251 bytes, under the name written in UTF-8.
  EXPECT_EQ(FileToString(dir_ + "/" + "список.txt"), "Привет, мир\nёЁ\n");
  EXPECT_EQ(static_cast<unsigned char>(FileToString(dir_ + "/список.txt")[0]), 0xCF);

  const std::string missing =
      Run("program p; begin Lines.LoadFromFile(TempDir + 'нет.txt'); end.");
  EXPECT_EQ(missing.rfind("run error: ", 0), 0u) << missing;
}

TEST_F(BindingTest, ObjectsTheProgramOwnsCannotBeFreed) {
  RegisterScriptConst("TheApplication:TObject", ObjToVar(Application));
  RegisterScriptConst("TheScreen:TObject", ObjToVar(Screen));
  RegisterScriptConst("TheRoot:TObject", ObjToVar(&Root()));
  RegisterScriptConst("ListClass:TObject", ObjToVar(FindCls("TList")));
  for (const char* name : {"TheApplication", "TheScreen", "TheRoot", "ListClass"}) {
    SCOPED_TRACE(name);
    const std::string text = Run(std::string("program p; begin ") + name + ".Free; end.");
    EXPECT_EQ(text.rfind("run error: Cannot free ", 0), 0u) << text;
  }
  EXPECT_NE(FindCls("TList"), nullptr);
  // A component the script may free leaves its owner's list.
  EXPECT_EQ(Run("program p; var B: TComponent;\n"
                "begin B := Owner1.FindComponent('Box2'); B.Free; Out(Owner1.ComponentCount);\n"
                "  Out(Owner1.FindComponent('Box2')); end."),
            "1\n0\n");
}

TEST_F(BindingTest, LargeTextsAndExtremeIndices) {
  std::string big(10 * 1024 * 1024, 'x');
  big[12345] = 'y';
  RegisterScriptConst("Big", Variant(big));
  EXPECT_EQ(Run("program p; begin Lines.Text := Big; Out(Length(Lines.Text));\n"
                "  Out(Lines.Count); Out(Pos('y', Lines.Text)); end."),
            std::to_string(big.size() + 1) + "\n1\n12346\n");
  EXPECT_EQ(Lines()->Strings(0), big);

  RegisterScriptConst("MinInt", Variant(std::numeric_limits<Integer>::min()));
  RegisterScriptConst("MaxInt", Variant(std::numeric_limits<Integer>::max()));
  EXPECT_EQ(Run("program p; var s: Variant;\n"
                "begin\n"
                "  Out(Copy('abc', MinInt, MaxInt)); Out(Copy('abc', MaxInt, MaxInt));\n"
                "  Out(Copy('abc', 2, MinInt)); Out(Copy('abc', MinInt, 3));\n"
                "  s := 'abc'; Insert('x', s, MinInt); Insert('y', s, MaxInt); Out(s);\n"
                "  Delete(s, MinInt, MaxInt); Out(s); Delete(s, MaxInt, MaxInt); Out(s);\n"
                "  Delete(s, 2, MaxInt); Out(s);\n"
                "  SetLength(s, -5); OutType(s);\n"
                "end."),
            "abc\n\n\nabc\nxabcy\nxabcy\nxabcy\nx\n (256)\n");
}

// Halt ends the whole process with the code, and nothing after it runs: a
// second Halt with another code would show.
using BindingDeathTest = BindingTest;

TEST_F(BindingDeathTest, HaltEndsTheProcessWithItsCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(Run("program p; begin Halt(300); Halt(4); end."), testing::ExitedWithCode(255), "");
  EXPECT_EXIT(Run("program p; begin Halt0; Halt(4); end."), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(Run("program p; begin Halt(3); Halt(4); end."), testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace qel::test
