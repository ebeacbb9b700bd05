// Remembered entries: where they are kept, when they are written, read and
// deleted, and what happens when the store cannot be written.
#include "report/output/dialog/qelLirn_DlgHistory.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/classes/registry.h"
#include "report/output/dialog/qelLirn_Dlg.h"
#include "tests/report/output/dialog/dlg_fixture.h"

namespace qel::test {
namespace {

class DlgHistory : public DlgRunTest {
protected:
  static std::string Entry(const std::string& key) {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKeyReadOnly(key)) return "<none>";
    return registry.ReadString("Val1");
  }
  static void Store(const std::string& key, const std::string& value) {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey(key, true));
    registry.WriteString("Val1", value);
  }
  static bool KeyExists(const std::string& key) {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    return registry.KeyExists(key);
  }
};

const char* const reportKey = "Software\\QEL\\QELLirn\\DefHistory\\rep.lrn\\";

TEST_F(DlgHistory, KeyLayout) {
  EXPECT_EQ(HistoryReportKey(""), "");
  EXPECT_EQ(HistoryReportKey("rep.lrn"), reportKey);
  EXPECT_EQ(HistoryDialogKey(7, "rep.lrn"), std::string(reportKey) + "7\\");
  EXPECT_EQ(HistoryCellKey(7, "rep.lrn", "A", "B"), std::string(reportKey) + "7\\A");
  EXPECT_EQ(HistoryCellKey(7, "rep.lrn", "", "B"), std::string(reportKey) + "7\\B");
  EXPECT_EQ(HistoryCellKey(7, "rep.lrn", "", ""), "");
  EXPECT_EQ(HistoryCellKey(7, "", "A", ""), "");
  const std::string longName(150, 'n');
  EXPECT_EQ(HistoryReportKey(longName),
            "Software\\QEL\\QELLirn\\DefHistory\\" + std::string(100, 'n') + "\\");
}

// Two screens with a variable of the same name remember under their own
// keys; the next run starts with the entries.
TEST_F(DlgHistory, EntriesAreWrittenPerScreenAndReadNextTime) {
  const std::string script =
      "-Dialog Edit Var A DefHistory On Show -Dialog Edit Var A DefHistory On Show";
  Then(TypeAndForward("A", "first"));
  Then(TypeAndForward("A", "second"));
  ASSERT_TRUE(RunScript(script, "rep.lrn"));
  const std::string firstKey = std::string(reportKey) + std::to_string(seen_[0].position) + "\\A";
  const std::string secondKey = std::string(reportKey) + std::to_string(seen_[1].position) + "\\A";
  EXPECT_EQ(Entry(firstKey), "first");
  EXPECT_EQ(Entry(secondKey), "second");

  Then(Forward());
  Then(Forward());
  ASSERT_TRUE(RunScript(script, "rep.lrn"));
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[0].values, std::vector<std::string>{"first"});
  EXPECT_EQ(seen_[1].values, std::vector<std::string>{"second"});

  // A "\\" in the file name makes levels of the key, nothing worse.
  Then(TypeAndForward("A", "nested"));
  ASSERT_TRUE(RunScript("-Dialog Edit Var A DefHistory On Show", "dir\\rep.lrn"));
  EXPECT_EQ(Entry("Software\\QEL\\QELLirn\\DefHistory\\dir\\rep.lrn\\0\\A"), "nested");

  // A long file name is cut in the key.
  const std::string longName(150, 'n');
  Then(TypeAndForward("A", "long"));
  ASSERT_TRUE(RunScript("-Dialog Edit Var A DefHistory On Show", longName));
  EXPECT_EQ(Entry("Software\\QEL\\QELLirn\\DefHistory\\" + std::string(100, 'n') + "\\0\\A"), "long");
}

// The start value of an element with rules sets off its rules; they leave
// the entries of the elements after it alone, and each element starts with
// its own entry.
TEST_F(DlgHistory, RulesSetOffByAStartValueKeepTheLaterEntries) {
  const std::string script =
      "-Dialog Edit Var A Def a0 DefHistory On OnChange When 1=1 SetVal C x "
      "Edit Var B Def b0 DefHistory On Edit Var C Show";
  Then([](TDlgRep& rep) {
    Type(rep, "A", "a1");
    Type(rep, "B", "b1");
    rep.PressForward();
  });
  ASSERT_TRUE(RunScript(script, "rep.lrn"));
  Then(Forward());
  ASSERT_TRUE(RunScript(script, "rep.lrn"));
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].values, (std::vector<std::string>{"a1", "b1", "x"}));
}

TEST_F(DlgHistory, WhatRemembersNothing) {
  // No variable, a script given as text, DEFHISTORY off.
  Then([](TDlgRep& rep) {
    rep.Cells().GetItem(0)->SetValue("x", -1, false, false, false);
    rep.PressForward();
  });
  ASSERT_TRUE(RunScript("-Dialog Edit DefHistory On Show", "rep.lrn"));
  EXPECT_FALSE(KeyExists(std::string(reportKey) + "0"));
  Then(TypeAndForward("A", "x"));
  ASSERT_TRUE(RunScript("-Dialog Edit Var A DefHistory On Show", ""));
  Then(TypeAndForward("A", "x"));
  ASSERT_TRUE(RunScript("-Dialog Edit Var A Show", "rep.lrn"));
  EXPECT_EQ(Entry(std::string(reportKey) + "0\\A"), "<none>");
}

// With dialogs off entries are read but never overwritten; an empty entry
// counts as none.
TEST_F(DlgHistory, DialogsOffReadButDoNotWrite) {
  Store(std::string(reportKey) + "2\\A", "old");
  ASSERT_TRUE(RunScript("-DialogShowing Off -Dialog Edit Var A Def d DefHistory On Show", "rep.lrn"));
  EXPECT_EQ(Var("A"), "old");
  ASSERT_TRUE(RunScript("-DialogShowing Off -Dialog Edit Var A DefTest new DefHistory On Show",
                        "rep.lrn"));
  EXPECT_EQ(Var("A"), "new");
  EXPECT_EQ(Entry(std::string(reportKey) + "2\\A"), "old");

  Store(std::string(reportKey) + "2\\A", "");
  ASSERT_TRUE(RunScript("-DialogShowing Off -Dialog Edit Var A Def d DefHistory On Show", "rep.lrn"));
  EXPECT_EQ(Var("A"), "d");
}

// A radio group or combo box with ITEMINDEX takes an entry only when it is
// one of its item values; a check list reads it as bits.
TEST_F(DlgHistory, ChoicesTakeOnlyEntriesTheyOffer) {
  struct {
    const char* entry;
    const char* g;
  } cases[] = {{"b", "b"}, {"zz", "a"}};
  for (const auto& c : cases) {
    Store(std::string(reportKey) + "2\\G", c.entry);
    ASSERT_TRUE(RunScript(
        "-DialogShowing Off -Dialog RadioGroup Var G Item a A Item b B ItemIndex 0 DefHistory On Show",
        "rep.lrn"));
    EXPECT_EQ(Var("G"), c.g) << c.entry;
  }
  Store(std::string(reportKey) + "2\\L", "01");
  ASSERT_TRUE(RunScript(
      "-DialogShowing Off -Dialog CheckListBox Var L Item \"x;;;x\" X Item \"y;;;\" Y DefHistory On Show",
      "rep.lrn"));
  EXPECT_EQ(Var("L"), "y");
}

TEST_F(DlgHistory, DefHistoryClear) {
  auto fill = [&] {
    Store(std::string(reportKey) + "0\\A", "a");
    Store(std::string(reportKey) + "0\\I", "i");
    Store(std::string(reportKey) + "0\\B", "b");
    Store(std::string(reportKey) + "99\\A", "other screen");
  };
  struct {
    const char* params;
    bool a, i, b, other;
  } cases[] = {
      {"Edit Var A DefHistoryClear All", false, false, false, false},
      {"Edit Var A DefHistoryClear Form", false, false, false, true},
      {"Edit Var A DefHistoryClear Cell", false, true, true, true},
      {"Edit InvVar I DefHistoryClear Cell Var A", true, false, true, true},
      {"Edit DefHistoryClear Cell Var A", true, true, true, true},
      {"Edit Var A DefHistoryClear Other", true, true, true, true},
  };
  for (const auto& c : cases) {
    fill();
    ASSERT_TRUE(RunScript(std::string("-Dialog ") + c.params, "rep.lrn")) << c.params;
    EXPECT_EQ(KeyExists(std::string(reportKey) + "0\\A"), c.a) << c.params;
    EXPECT_EQ(KeyExists(std::string(reportKey) + "0\\I"), c.i) << c.params;
    EXPECT_EQ(KeyExists(std::string(reportKey) + "0\\B"), c.b) << c.params;
    EXPECT_EQ(KeyExists(std::string(reportKey) + "99\\A"), c.other) << c.params;
  }
}

// A store that cannot be written costs the remembered value, nothing more.
TEST_F(DlgHistory, AnUnwritableStoreLeavesTheDefault) {
  const std::string blocked = dir_ + "/blocked";
  ASSERT_TRUE(SaveStrToFile(blocked + "-file", "x"));
  setenv("XDG_CONFIG_HOME", (blocked + "-file").c_str(), 1);  // a file, no folder
  Then(TypeAndForward("A", "typed"));
  ASSERT_TRUE(RunScript("-Dialog Edit Var A Def d DefHistory On Show -Let Z 1", "rep.lrn"))
      << Messages();
  EXPECT_EQ(seen_[0].values, std::vector<std::string>{"d"});
  EXPECT_EQ(Var("A"), "typed");
  EXPECT_EQ(Messages(), "");
  EXPECT_EQ(Var("Z"), "1");
}

}  // namespace
}  // namespace qel::test
