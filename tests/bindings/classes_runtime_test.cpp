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

// Watches the lines a script writes: before each change the line about to
// be replaced, after it the new one; on request it empties the list before
// the change, as a handler of the host's may.
class LineWatcher : public TObject {
  QEL_CLASS(LineWatcher, TObject)

public:
  std::string log;
  bool empties = false;
  void Changing(TObject* sender) {
    auto* list = static_cast<TStringList*>(sender);
    log += "<" + list->Strings(1);
    if (!empties) return;
    // Its own clearing is no change it watches.
    list->OnChanging = {};
    list->OnChange = {};
    list->Clear();
  }
  void Changed(TObject* sender) { log += ">" + static_cast<TStringList*>(sender)->Strings(1); }
};
QEL_RTTI(LineWatcher) {}

// A line written from a script goes through the list's change handlers, a
// handler that takes the line away makes the write fail with the list's own
// error, and the text written stays the script's: neither the variable it
// came from nor the line it was read from changes with the other.
TEST_F(BindingTest, LinesWrittenFromAScriptGoThroughTheListsHandlers) {
  LineWatcher watcher;
  Lines()->Add("a");
  Lines()->Add("b");
  Lines()->OnChanging = EventOf<&LineWatcher::Changing>(&watcher);
  Lines()->OnChange = EventOf<&LineWatcher::Changed>(&watcher);
  EXPECT_EQ(Run("program p; var t: String; i: Integer;\n"
                "begin\n"
                "  t := 'x';\n"
                "  for i := 1 to 2 do begin Lines.Strings[1] := t; t := t + 'y'; end;\n"
                "  Out(t); Out(Lines.Strings[1]);\n"
                "  Lines.Strings[0] := Lines.Strings[1];\n"
                "  Lines.Strings[1] := Lines.Strings[1] + 'z';\n"
                "  Out(Lines.Strings[0]); Out(Lines.Strings[1]);\n"
                "end."),
            "xyy\nxy\nxy\nxyz\n");
  EXPECT_EQ(watcher.log, "<b>x<x>xy<xy>xy<xy>xyz");
  watcher.empties = true;
  EXPECT_EQ(Run("program p;\n"
                "function PutKept: Integer;\n"
                "var t: String;\n"
                "begin t := 'kept'; Lines.Strings[1] := t; Result := 0; end;\n"
                "begin Try('PutKept'); Out(Lines.Count); end."),
            "EStringListError: List index (1) out of bounds\n0\n");
  EXPECT_EQ(watcher.log, "<b>x<x>xy<xy>xy<xy>xyz<xyz");
  Lines()->OnChanging = {};
  Lines()->OnChange = {};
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
