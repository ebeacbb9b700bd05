// The dialog keys: what each stores in the screen model, the words outside
// their vocabularies, TABLE over the run's sources, and the report errors
// for parameters without a screen and tables beyond their sizes.
#include "report/output/dialog/qelLirn_DlgKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/datetime.h"
#include "report/engine/qelLirn_KeyDefs.h"
#include "report/engine/qelLirn_Main.h"
#include "report/output/dialog/qelLirn_Dlg.h"
#include "tests/report/output/dialog/dlg_fixture.h"

namespace qel::test {
namespace {

// Runs short key scripts through the fixture's RunScript and compares the fields of the resulting
// screen model, or the run's messages, with what the script said. Scripts without Show leave their
// screen in run_->FDlgRep, where Described picks up its first element. Tests of failing scripts
// call RunScript directly and put "-Let Z 1" at the end where it matters: an empty Z then proves
// that the run stopped at the bad key. Steps for screens that do appear are queued with Then
// before the script runs.
class DlgKeys : public DlgRunTest {
protected:
  // The first element of a screen described by the parameters and never
  // shown.
  TDlgCell& Described(const std::string& params) {
    // A failed EXPECT lets the function go on, so a script that reports errors but still built an
    // element returns that element as well.
    EXPECT_TRUE(RunScript("-Dialog " + params)) << params << Messages();
    // A function that returns a reference cannot use ASSERT_*, which returns without a value, so a
    // missing element ends the test by an exception instead. The reference points into the current
    // run's screen; each test is done with it before starting another script.
    if (!run_->FDlgRep || run_->FDlgRep->Cells().Count() == 0) throw Exception("no element: " + params);
    return *run_->FDlgRep->Cells().GetItem(0);
  }
};

TEST_F(DlgKeys, EveryDialogRowHasItsHandlers) {
  // KeysMissingHandlers covers more than the dialog, so the result is narrowed by the order of
  // TKeys. A dialog key declared outside keyDialogShowing..parrShowKind would slip past this
  // check.
  for (const TKeys key : KeysMissingHandlers())
    EXPECT_FALSE(key >= keyDialogShowing && key <= parrShowKind) << KeyName(key);
}

TEST_F(DlgKeys, ElementParametersAreStored) {
  // One long script, so that a parameter taking too many or too few words also upsets the fields
  // of those after it. The ">" continues Item with a second pair: v1 n1, then v2 n2.
  TDlgCell& cell = Described(
      "ComboBox Var A InvVar B Cap Заголовок CapPlace Top Space 3 Mask 999 Def d DefTest t "
      "Hint h Mode List Width 11 Height 12 MaxWidth 13 MaxHeight 14 Font Arial Border Single "
      "Color Red BgColor $FF CapColor Nonsense Size 9 Bold CapFont Tahoma CapSize 7 CapNoBold "
      "DefDate 01.02.2003 Month NoDateHint Enable Off Disables \"a;b\" RestoreVal OnlyBack "
      "Cols 2 ItemSpace 4 ItemIndex 1 Item v1 n1 > v2 n2 "
      "OpenFile Yes OpenType Save OpenResult Name OpenWidth 5 OpenHeight 6 OpenFlat On "
      "OpenHint oh DefaultExt txt FileName f.txt Filter *.txt FilterIndex 2 InitialDir /tmp "
      "Option NoChangeDir Option Foo Option FileMustExist "
      "LookupListID L1 Params \"a=@X\" Caption Выбор VarField V1 F1 Fields K N");
  EXPECT_EQ(cell.FType, dctComboBox);
  EXPECT_EQ(cell.FCap, "Заголовок");
  EXPECT_EQ(cell.FCapPlace, plTop);
  EXPECT_EQ(cell.FSpace, 3);
  EXPECT_EQ(cell.FMask, "999");
  EXPECT_EQ(cell.FDef, "d");
  // The flag records that DefTest was present, apart from FDef, which keeps the "d" of Def.
  EXPECT_TRUE(cell.FDefTestGiven);
  EXPECT_EQ(cell.FMode, dcmList);
  EXPECT_EQ(cell.FWidth, 11);
  EXPECT_EQ(cell.FMaxHeight, 14);
  EXPECT_EQ(cell.FBorder, dcbSingle);
  // Red is the low byte of the number, so the name Red and the literal $FF end in the same value;
  // the unknown name Nonsense gives NoColor.
  EXPECT_EQ(cell.FColor, 0x0000FF);
  EXPECT_EQ(cell.FBgColor, 0xFF);
  EXPECT_EQ(cell.FCapColor, NoColor);
  EXPECT_TRUE(cell.FBoldGiven && cell.FBold);
  // The Given flag tells CapNoBold from no word at all, as FCapBold is false here by request.
  EXPECT_TRUE(cell.FCapBoldGiven);
  EXPECT_FALSE(cell.FCapBold);
  // The date is read day first: 01.02.2003 is 1 February. Month then clears FDayIncluded.
  EXPECT_EQ(cell.FDefDate, EncodeDate(2003, 2, 1));
  EXPECT_FALSE(cell.FDayIncluded);
  EXPECT_FALSE(cell.FDateHint);
  EXPECT_FALSE(cell.FEnable);
  // Disables fills the list that is named for enabling; FEnablesOn being false is what marks its
  // direction.
  EXPECT_EQ(cell.FEnablesList, "a;b");
  EXPECT_FALSE(cell.FEnablesOn);
  EXPECT_EQ(cell.FRestoreVal, rvkOnlyBack);
  EXPECT_EQ(cell.FItemIndexStart, 1);
  EXPECT_EQ(cell.FItemValues, (std::vector<std::string>{"v1", "v2"}));
  EXPECT_EQ(cell.FItemNames, (std::vector<std::string>{"n1", "n2"}));
  EXPECT_TRUE(cell.FOpenFile);
  EXPECT_FALSE(cell.FOpenTypeOpen);
  EXPECT_EQ(cell.FOpenResult, ofrName);
  EXPECT_TRUE(cell.FOpenFlat);
  EXPECT_EQ(cell.FFilterIndex, 2);
  // Option adds to a set with each use. Foo is skipped without failing the run, which leaves the
  // two known options.
  TOpenOptions expected;
  expected.Include(ofNoChangeDir).Include(ofFileMustExist);
  EXPECT_EQ(cell.FOptions, expected);
  EXPECT_EQ(cell.FLookupListID, "L1");
  // The "@" of the script is stored as "%", so "a=@X" becomes "a=%X".
  EXPECT_EQ(cell.FLookupParams, "a=%X");
  EXPECT_EQ(cell.FLookupCaption, "Выбор");
  EXPECT_EQ(cell.FVarFields.size(), 1u);
  EXPECT_EQ(cell.FLookupNameField, "N");
}

TEST_F(DlgKeys, WordsOutsideTheirVocabularies) {
  struct {
    const char* params;
    // The quoted " right " shows that surrounding spaces and lower case do not matter; Middle,
    // which is unknown, falls to plBottom.
    TPlace place;
    // An unknown word and an absent parameter differ: "Mode x" gives dcmEdit, while the last row
    // has no Mode and keeps dcmList.
    TDlgCellMode mode;
    // The same split holds for Border: "x" gives dcbNone, no Border at all dcbNoSet.
    TDlgCellBorder border;
    // An unknown word gives rvkAllways here, so switching restoring off takes the word No.
    TRestoreValKind restore;
    TOpenFileResult result;
  } cases[] = {
      {"CapPlace Left Mode Edit Border None RestoreVal OnlyForward OpenFile No OpenResult DirName", plLeft,
       dcmEdit, dcbNone, rvkOnlyForward, ofrDirName},
      {"CapPlace \" right \" Mode x Border x RestoreVal No OpenFile No OpenResult Dir", plRight, dcmEdit,
       dcbNone, rvkNo, ofrDir},
      {"CapPlace Middle RestoreVal x OpenFile No OpenResult x", plBottom, dcmList, dcbNoSet, rvkAllways,
       ofrDirNameExt},
  };
  for (const auto& c : cases) {
    TDlgCell& cell = Described(std::string("Edit Var A ") + c.params);
    EXPECT_EQ(cell.FCapPlace, c.place) << c.params;
    EXPECT_EQ(cell.FMode, c.mode) << c.params;
    EXPECT_EQ(cell.FBorder, c.border) << c.params;
    EXPECT_EQ(cell.FRestoreVal, c.restore) << c.params;
    EXPECT_EQ(cell.FOpenResult, c.result) << c.params;
  }
}

TEST_F(DlgKeys, MayKeepsOnlyTheLastListAndTypeWords) {
  // The second May replaces the first list instead of adding to it, and the NoMay between them is
  // kept apart. After C++ unescaping the script holds "c,d\,e": the backslash keeps its comma
  // inside the entry, giving "c" and "d,e".
  TDlgCell& cell = Described("Edit Var A May \"a,b\" NoMay \"x\" May \"c,d\\,e\" Type DateTime");
  EXPECT_EQ(cell.FMay, (std::vector<std::string>{"c", "d,e"}));
  EXPECT_EQ(cell.FNoMay, std::vector<std::string>{"x"});
  EXPECT_EQ(cell.FFieldType, ftDateTime);
  EXPECT_EQ(Described("Edit Type Integer").FFieldType, ftInteger);
  EXPECT_EQ(Described("Edit Type time").FFieldType, ftTime);
  // An unknown word is the engine's error, and float.
  RunScript("-Dialog Edit Type Foo");
  // The element must outlive the reported error, and the ASSERT stops the test before a null
  // screen is dereferenced.
  ASSERT_NE(run_->FDlgRep, nullptr);
  EXPECT_EQ(run_->FDlgRep->Cells().GetItem(0)->FFieldType, ftFloat);
  EXPECT_NE(Messages().find("Foo"), std::string::npos);
}

// A TEXT element's CAP and DEF are evaluated as for an RTF report and give
// both its content and its caption; the run's type comes back.
TEST_F(DlgKeys, TextElementCaptionIsRichText) {
  TDlgCell& cell = Described("Text Cap \"один~`два\"");
  // The script gives no Def, so equality means that Cap filled both fields.
  EXPECT_EQ(cell.FCap, cell.FDef);
  EXPECT_NE(cell.FCap.find("один"), std::string::npos);
  // Evaluating the caption as rich text switches the run's type for a while; left switched, it
  // would affect the rest of the report.
  EXPECT_EQ(run_->FRepType, rtText);
  // An Edit keeps Cap and Def apart, so the sharing belongs to Text.
  TDlgCell& edit = Described("Edit Cap c Def d");
  EXPECT_EQ(edit.FCap, "c");
  EXPECT_EQ(edit.FDef, "d");
}

TEST_F(DlgKeys, TableAddsAnAlternativePerRecord) {
  // RunScript hands the run to this function so that alias H exists when TABLE looks for it. The
  // space after the comma in "1, один" does not reach the field, as the names below show.
  auto handTable = [](TRF* run) {
    TLirnData& data = run->FDatas.AddNew("H", rdtHandle);
    data.Fields.AddHField("K", ftInteger, 10);
    data.Fields.AddHField("N", ftString, 20);
    for (const char* record : {"1, один", "2, два", "3, три"}) data.AppendRecordFromText(record);
    data.Open();
  };
  // Both templates are evaluated once per record: the first record gives the value "1" and the
  // name "<один>". Def d after them shows that TABLE took exactly its own words.
  ASSERT_TRUE(RunScript("-Dialog ComboBox Var A Table H \"[*H.K]\" \"<[*H.N]>\" Def d", "", handTable))
      << Messages();
  TDlgCell& cell = *run_->FDlgRep->Cells().GetItem(0);
  EXPECT_EQ(cell.FItemValues, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(cell.FItemNames, (std::vector<std::string>{"<один>", "<два>", "<три>"}));
  EXPECT_EQ(cell.FDef, "d");

  // A source beyond the size of the alternatives' table is an error.
  auto bigTable = [](TRF* run) {
    TLirnData& data = run->FDatas.AddNew("H", rdtHandle);
    data.Fields.AddHField("K", ftInteger, 10);
    // 10001 records are one more than the 10000 alternatives an element can hold.
    for (int i = 0; i < 10001; ++i) data.AppendRecordFromText(std::to_string(i));
    data.Open();
  };
  EXPECT_FALSE(RunScript("-Dialog ComboBox Var A Table H \"[*H.K]\" \"[*H.K]\" -Let Z 1", "", bigTable));
  EXPECT_EQ(Var("Z"), "");
  // The message names TABLE, the key in the script, although the table that overflows is the one
  // Item fills too.
  EXPECT_NE(Messages().find("TABLE:"), std::string::npos);

  // An unknown alias: nothing added, and the next parameter is read.
  TDlgCell& none = Described("ComboBox Var A Table Nowhere \"[H.K]\" \"[H.N]\" Def d");
  // Described also expects the run to succeed, so an unknown alias is no error.
  EXPECT_TRUE(none.FItemValues.empty());
  EXPECT_EQ(none.FDef, "d");
}

TEST_F(DlgKeys, ABadNumberIsReportedAndStoresNothing) {
  // The valid Width comes first so that 10 can be told from a default, and from a 1 read off the
  // front of "1x".
  EXPECT_FALSE(RunScript("-Dialog Edit Var A Width 10 Width 1x"));
  ASSERT_NE(run_->FDlgRep, nullptr);
  EXPECT_EQ(run_->FDlgRep->Cells().GetItem(0)->FWidth, 10);
  EXPECT_NE(Messages().find("1x"), std::string::npos);
}

// Parameters with no screen being described, and tables beyond their
// sizes, end the run with a report error naming the key.
TEST_F(DlgKeys, ParametersWithoutAScreenAndTablesBeyondTheirSizes) {
  // Each piece ends in a space, so the result can be followed directly by the next key.
  auto repeat = [](const std::string& piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += piece + " ";
    return text;
  };
  std::string mayList = "a";
  // "a" and 256 more make 257 entries, one above the limit of 256.
  for (int i = 0; i < 256; ++i) mayList += ",a";
  struct {
    std::string script;
    const char* word;
  } cases[] = {
      {"-Dialog Close Edit Var A -Let Z 1", "EDIT"},
      {"-Dialog Edit Var A Show -Dialog Close Form Cap x -Let Z 1", "FORM"},
      {"-Dialog Close Show -Let Z 1", "SHOW"},
      {"-Dialog Edit " + repeat("Replace a b", 257) + "-Let Z 1", "REPLACE"},
      {"-Dialog Edit " + repeat("InvReplace a b", 257) + "-Let Z 1", "INVREPLACE"},
      {"-Dialog Edit May \"" + mayList + "\" -Let Z 1", "MAY"},
      {"-Dialog Edit LookupListID L " + repeat("VarField v f", 11) + "-Let Z 1", "VARFIELD"},
      {"-Dialog ComboBox " + repeat("Item v n", 10001) + "-Let Z 1", "ITEM"},
  };
  for (const auto& c : cases) {
    // Only the FORM case shows a screen and uses up this step; in the others it stays queued.
    Then(Forward());
    EXPECT_FALSE(RunScript(c.script)) << c.word;
    EXPECT_EQ(Var("Z"), "") << c.word;
    EXPECT_NE(Messages().find(std::string(c.word) + ":"), std::string::npos) << c.word << Messages();
    // Drops an unused step, which would otherwise be waiting when the next script runs.
    steps_.clear();
  }
  // Exactly at the sizes all is well.
  std::string atLimit = "a";
  // 255 more entries make 256, the largest list May accepts; the script below also has exactly
  // 10000 items and 256 replacements.
  for (int i = 0; i < 255; ++i) atLimit += ",a";
  EXPECT_TRUE(RunScript("-Dialog ComboBox " + repeat("Item v n", 10000) + "May \"" + atLimit +
                        "\" " + repeat("Replace a b", 256) + "-Let Z 1"));
  EXPECT_EQ(Var("Z"), "1");
}

TEST_F(DlgKeys, LongCaptionsAndValuesPass) {
  // 10000 characters go through the form caption, the element caption and the typed value, so a
  // fixed-size buffer on the way would show as a shortened string.
  const std::string longText(10000, 'x');
  Then(TypeAndForward("A", longText));
  ASSERT_TRUE(RunScript("-Dialog Form Cap " + longText + " Edit Var A Cap " + longText + " Show"));
  EXPECT_EQ(Var("A"), longText);
  EXPECT_EQ(seen_[0].style.Caption, longText);
}

}  // namespace
}  // namespace qel::test
