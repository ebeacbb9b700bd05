// Hot column references and united heads over the case columns that a cross
// made from hand-table records.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "report/engine/qelLirn_ArgWords.h"
#include "report/engine/qelLirn_KeyFlags.h"
#include "report/model/qelLirn_HotCols.h"
#include "report/model/qelLirn_Spans.h"
#include "tests/report/model/lirn_cross_fixture.h"

namespace qel {
namespace {

// Works on the hand-made table of the base fixture, whose columns start as REGION, MONTH, AMOUNT
// and QTY. Tests either build a cross through ThreeCases or set properties and bounds on the plain
// columns by hand.
class LirnHotColsTest : public test::LirnCrossTest {
protected:
  void SetUp() override {
    test::LirnCrossTest::SetUp();
    InstallLirnSpansServices();
  }

  // Cases A, B and C of REGION over AMOUNT and QTY, in XYXY order.
  THors& ThreeCases() {
    // The cross is prepared and bound before records are fed, because the cases arise from the
    // records. They arrive as B, C, A but cross.Items holds them sorted as A, B, C, and most
    // expectations below use that sorted order.
    THors& cross = Cross("REGION", "AMOUNT,QTY");
    PrepareCross(run_, cross);
    BuildFixedCases(run_, cross);
    BindToCrosses(run_);
    Feed(cross, {{"B", 1, 2}, {"C", 1, 3}, {"A", 1, 1}});
    ShowCases(cross);
    return cross;
  }

  // As the preparation pass leaves them: every case took records.
  static void ShowCases(THors& cross) {
    // References by number count visible columns only, so this has to run again whenever feeding
    // has added a case.
    for (const auto& item : cross.Items) ResetColVisibility(*item, true);
  }

  // Parsing supplies only the choice and the field. The key, its mask of flags and its arguments
  // are filled in by hand, as if the reference had stood in that key.
  TSpecField Ref(const std::string& text, TKeys key, std::int32_t mask,
                 std::vector<std::string> args) {
    TSpecField data;
    data.Item = text;
    ParseSpecField(run_, text, data);
    data.KeyIndex = key;
    data.KeyStamp = mask;
    data.Args = std::move(args);
    return data;
  }

  // Per case, whether its AMOUNT column has the colour.
  std::vector<bool> Coloured(const THors& cross, std::int32_t color) {
    std::vector<bool> marks;
    // BodyCols[0] is AMOUNT because the cross lists it before QTY. The marks follow cross.Items,
    // thus A, B, C.
    for (const auto& item : cross.Items) marks.push_back(item->BodyCols[0]->Props.FontColor == color);
    return marks;
  }

  // A negative number means that the text is no NUM: reference, and one numbered end is enough to
  // set the part's flag. Tests go on using the returned reference after adding more heads, so the
  // list must keep its items at fixed addresses.
  TUnionCol& Head(const std::string& from, const std::string& to) {
    TUnionCol& head = Part().FUnionCols.Add();
    head.FromRef = from;
    head.ToRef = to;
    head.FromNum = ParseColNumRef(from);
    head.ToNum = ParseColNumRef(to);
    if (head.FromNum >= 0 || head.ToNum >= 0) Part().FHasNumHeads = true;
    return head;
  }
};

// What stands before the tilde makes the choice: L in either case is the last column, a number
// counts columns, a leading = gives a head value, and other text is a formula. After the tilde, a
// prefix ending in a colon and everything from the question mark are dropped, a missing alias
// becomes A, and the first dot splits alias from field, so "a.b.c" gives field B.C.
TEST_F(LirnHotColsTest, ReferencesParseIntoTheirChoiceAndField) {
  struct Case {
    const char* text;
    TSpecFieldType kind;
    const char* alias;
    const char* field;
    std::int32_t number;
    Variant value;
  };
  const Case cases[] = {
      {"L~Amount", sftLast, "A", "AMOUNT", 0, Variant()},
      {"l~Amount", sftLast, "A", "AMOUNT", 0, Variant()},
      {"2~B.Qty", sftByNum, "B", "QTY", 2, Variant()},
      {"=2024~Amount", sftByHeadVal, "A", "AMOUNT", 0, Variant(2024)},
      {"  ='Москва'~City", sftByHeadVal, "A", "CITY", 0, Variant(std::string("Москва"))},
      {"L~pre:B.Amount?K=v", sftLast, "B", "AMOUNT", 0, Variant()},
      {"L~a.b.c", sftLast, "A", "B.C", 0, Variant()},
      {"1 > 0~Amount", sftByFormula, "A", "AMOUNT", 0, Variant()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TSpecField data;
    ParseSpecField(run_, c.text, data);
    EXPECT_EQ(data.SpecKind, c.kind);
    EXPECT_EQ(data.Alias, c.alias);
    EXPECT_EQ(data.FieldName, c.field);
    EXPECT_EQ(data.Number, c.number);
    if (!c.value.IsEmpty()) {
      // The type is checked beside the value, so 2024 has to be read as a number and the quoted
      // city as a string.
      EXPECT_EQ(data.HeadValue.VarType(), c.value.VarType());
      EXPECT_TRUE(data.HeadValue == c.value);
    }
    EXPECT_EQ(data.SpecFormula != nullptr, c.kind == sftByFormula);
  }
  TSpecField date;
  ParseSpecField(run_, "=DATE:01.02.2024~X", date);
  EXPECT_EQ(date.SpecKind, sftByHeadVal);  // read by the literal rules, in the run's date format
}

// A reference that reaches no column reports false and colours nothing: number 4 among three
// cases, a head value that no case has, or a formula that is false everywhere. A formula that is
// true everywhere colours all three.
TEST_F(LirnHotColsTest, ReferencesChooseTheirCaseColumns) {
  THors& cross = ThreeCases();
  const std::int32_t red = ColorByName("Red");
  struct Case {
    const char* text;
    bool hideFirst;
    std::vector<bool> coloured;  // cases A, B, C
    bool resolved;
  };
  const Case cases[] = {
      {"L~Amount", false, {false, false, true}, true},
      {"2~Amount", false, {false, true, false}, true},
      {"2~Amount", true, {false, false, true}, true},  // the hidden first is not counted
      {"=B~Amount", false, {false, true, false}, true},
      {"1 = 1~Amount", false, {true, true, true}, true},
      {"1 = 0~Amount", false, {false, false, false}, false},
      {"4~Amount", false, {false, false, false}, false},
      {"=Z~Amount", false, {false, false, false}, false},
      {"L~REGION", false, {false, false, false}, false},  // no body field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // All rows of the table share one cross, so the colour and the visibility left by the previous
    // row are undone first.
    for (const auto& item : cross.Items) {
      item->BodyCols[0]->Props.FontColor = -1;
      item->BodyCols[0]->Visible = true;
    }
    // Item 0 is case A. With it hidden, B counts as 1 and C as 2, which is why "2~Amount" moves
    // from B to C.
    if (c.hideFirst) cross.GetItem(0)->BodyCols[0]->Visible = false;
    const TSpecField data = Ref(c.text, keyColor, FlagBody, {"Red"});
    EXPECT_EQ(ResolveSpecField(run_, true, data), c.resolved);
    EXPECT_EQ(Coloured(cross, red), c.coloured);
  }
}

// The colour must not pile up over repeated layouts. The second call gives the same result as the
// first, and once D becomes the last case, C has to lose the red it got earlier.
TEST_F(LirnHotColsTest, EveryLayoutStartsFromTheFirstLayoutsProperties) {
  THors& cross = ThreeCases();
  TReportPart& part = Part();
  part.FSpecFields = std::make_unique<TSpecFields>();
  TSpecField& data = part.FSpecFields->Add("L~Amount");
  // Overwrites the whole added entry with a parsed one, because Add was given only the text.
  data = Ref("L~Amount", keyColor, FlagBody, {"Red"});
  const std::int32_t red = ColorByName("Red");
  ApplySpecFields(run_);
  EXPECT_EQ(Coloured(cross, red), (std::vector<bool>{false, false, true}));
  ApplySpecFields(run_);
  EXPECT_EQ(Coloured(cross, red), (std::vector<bool>{false, false, true}));
  // A later case becomes the last: the earlier one gets its own base back.
  source_->ClearRecords();
  // The source was emptied first, so this brings in D alone, while the cross keeps A, B and C from
  // before. D sorts last and becomes the column that L chooses.
  Feed(cross, {{"D", 1, 4}});
  ShowCases(cross);
  ApplySpecFields(run_);
  EXPECT_EQ(Coloured(cross, red), (std::vector<bool>{false, false, false, true}));
}

// Applies one key at a time to a bare column through FCurCol, with no reference to resolve. The
// mask decides which cells are touched: head, body or totals, and for borders also which sides. A
// format flagged for floats passes over an integer column.
TEST_F(LirnHotColsTest, KeysApplyToTheChosenColumn) {
  struct Case {
    const char* name;
    TKeys key;
    std::int32_t mask;
    const char* arg;
    TFieldType type;
    TRepType repType;
    std::function<bool(const TCol&)> check;
  };
  const Case cases[] = {
      {"format of a float head", keyCellFormat, FlagHead | FlagFloat, "0.00", ftFloat, rtHTML,
       [](const TCol& c) { return c.HeadProps[0].NumberFormat == "0.00" && c.Props.NumberFormat.empty(); }},
      {"format skips an integer", keyCellFormat, FlagHead | FlagFloat, "0.00", ftInteger, rtHTML,
       [](const TCol& c) { return c.HeadProps[0].NumberFormat.empty(); }},
      {"wrap", keyCellWrap, FlagBody | FlagTypes, "wrap", ftString, rtHTML,
       [](const TCol& c) { return c.Props.Wrap == wWrap; }},
      {"no wrap", keyCellWrap, FlagBody | FlagTypes, "cut", ftString, rtHTML,
       [](const TCol& c) { return c.Props.Wrap == wNoWrap; }},
      {"colour by number", keyColor, FlagBody, "$0000FF", ftString, rtHTML,
       [](const TCol& c) { return c.Props.FontColor == 0xFF && c.TailProps[0].FontColor == -1; }},
      {"background of totals", keyBgColor, FlagTotal, "Red", ftString, rtHTML,
       [](const TCol& c) { return c.TailProps[0].BgColor == ColorByName("Red") && c.Props.BgColor == -1; }},
      {"border left and top", keyBorder, FlagBody | FlagLeft | FlagTop, "2PT", ftString, rtHTML,
       [](const TCol& c) {
         // The sides are ordered left, top, right, bottom, and widths are in twentieths of a
         // point, so 2PT becomes 40. The two sides not flagged keep -1, which means not set.
         return c.Props.BorderWidth == std::array<std::int16_t, 4>{40, 40, -1, -1};
       }},
      {"hide", keyHide, 0, "", ftString, rtHTML,
       [](const TCol& c) { return !c.Visible && !c.SavedVisible; }},
      {"cols hide", keyCols, 0, "Hide", ftString, rtHTML,
       [](const TCol& c) { return c.Visible && c.Hidden; }},
      {"cols del", keyCols, 0, "Del", ftString, rtHTML, [](const TCol& c) { return !c.Visible; }},
      {"cols show", keyCols, 0, "Show", ftString, rtHTML,
       [](const TCol& c) { return c.Visible && !c.Hidden; }},
      {"cols del if cant hide, spreadsheet", keyCols, 0, "DelIfCantHide", ftString, rtHExcel,
       [](const TCol& c) { return c.Visible && c.Hidden; }},
      {"cols del if cant hide, html", keyCols, 0, "DelIfCantHide", ftString, rtHTML,
       [](const TCol& c) { return !c.Visible; }},
      {"level", keyColsLevel, 0, "3", ftString, rtHTML,
       [](const TCol& c) { return c.OutlineLevel == 3 && c.KeysOutlineLevel == 3; }},
      {"bad level", keyColsLevel, 0, "x", ftString, rtHTML,
       [](const TCol& c) { return c.OutlineLevel == -1; }},
      {"recorded only", keyFont, FlagBody, "Arial", ftString, rtHTML,
       [](const TCol& c) { return c.Props == DefaultCellProp; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run_->FRepType = c.repType;
    TCol col;
    col.FieldType = c.type;
    // Starts hidden so that "Show" has something to clear.
    col.Hidden = true;
    // One head row and one total row, because the checks read HeadProps[0] and TailProps[0].
    col.HeadProps.resize(1);
    col.TailProps.resize(1);
    TSpecField data;
    data.KeyIndex = c.key;
    data.KeyStamp = c.mask;
    data.Args = {c.arg};
    run_->FCurCol = &col;
    ApplyHotKey(run_, data);
    EXPECT_TRUE(c.check(col));
  }
  // The pointer still aims at the last loop's local column, which no longer exists.
  run_->FCurCol = nullptr;
}

// One column is moved at a time and each step starts from the order the last one left. A move goes
// to the start position, right after the column placed last when it follows on from another
// reference, or after the plain item before it.
TEST_F(LirnHotColsTest, ColumnOrderMovesAfterThePlainItemOrThePreviousReference) {
  const auto order = [this] {
    std::string names;
    // The first letters of the four fields differ, so one letter each is enough to read the order.
    for (int i = 0; i < Part().FCols.Count(); ++i) names += Part().FCols.GetItem(i)->FieldName.substr(0, 1);
    return names;
  };
  const auto move = [this](const char* field, bool follows, const char* plain) {
    TSpecField data;
    data.KeyIndex = keyCOLORDER;
    data.FollowOn = follows;
    data.PrevPlain = plain;
    run_->FCurCol = FindCol(Part().FCols, field);
    ApplyHotKey(run_, data);
  };
  ASSERT_EQ(order(), "RMAQ");
  Part().FColOrderStart = 0;
  move("AMOUNT", false, "");  // to the start
  EXPECT_EQ(order(), "ARMQ");
  move("QTY", true, "");      // right after the one placed last
  EXPECT_EQ(order(), "AQRM");
  // REGION is at index 2 of A, Q, R, M, so the target is 3. Taking AMOUNT out leaves Q, R, M, and
  // inserting at 3 puts it behind MONTH.
  move("AMOUNT", false, "REGION");  // after the plain item; taken out first, it lands one later
  EXPECT_EQ(order(), "QRMA");
  move("MONTH", false, "NOPE");  // a plain item naming no column: the end
  EXPECT_EQ(order(), "QRAM");
  EXPECT_EQ(Part().FColOrderLastPlaced, 3);
}

TEST_F(LirnHotColsTest, UnitedHeadsOverCasesHeadFieldsNumbersAndFallbacks) {
  TCol& note = Part().FCols.Add();
  note.FieldName = "NOTE";
  // The heads are added before the cross gets its cases, and the two resolving calls below then
  // work on the finished columns, field references first and numbers after them.
  TUnionCol& perCase = Head("AMOUNT", "QTY");
  TUnionCol& allCases = Head("REGION", "REGION");
  TUnionCol& backwards = Head("NOTE", "MONTH");
  TUnionCol& missing = Head("NOPE", "NOPE");
  TUnionCol& numbers = Head("NUM:2", "NUM:4");
  TUnionCol& beyond = Head("NUM:2", "NUM:99");
  (void)perCase;
  THors& cross = ThreeCases();
  TUnionCols& heads = Part().FUnionCols;
  ResolveUnionFieldRefs(run_);
  ResolveUnionNumRefs(run_);

  // One head per case over that case's columns, in case order B, C, A.
  std::vector<const TUnionCol*> caseHeads;
  // The one AMOUNT to QTY head has become three, one for each case, all with the same FromRef;
  // that text is how they are found again.
  for (int i = 0; i < heads.Count(); ++i)
    if (heads.GetItem(i)->FromRef == "AMOUNT") caseHeads.push_back(heads.GetItem(i));
  ASSERT_EQ(caseHeads.size(), 3U);
  std::vector<const THor*> covered;
  for (const TUnionCol* head : caseHeads) {
    EXPECT_TRUE(head->Valid);
    ASSERT_NE(head->FirstCol, nullptr);
    // Both ends must lie in one case, otherwise a head would stretch over its neighbour's columns.
    EXPECT_EQ(head->FirstCol->HorCase, head->LastCol->HorCase);
    EXPECT_EQ(head->FirstCol->FieldName, "AMOUNT");
    EXPECT_EQ(head->LastCol->FieldName, "QTY");
    covered.push_back(head->FirstCol->HorCase);
  }
  // The heads come in the order in which the records brought the cases, B, C, A, and not in the
  // sorted order of cross.Items.
  EXPECT_EQ(covered, (std::vector<const THor*>{cross.GetItem(1), cross.GetItem(2), cross.GetItem(0)}));

  // A head over the cross's own head field covers every case, from the first body column of A to
  // the last body column of C.
  EXPECT_EQ(allCases.Kind, ucCrossHead);
  EXPECT_EQ(allCases.FirstCol, cross.GetItem(0)->BodyCols[0]);
  EXPECT_EQ(allCases.LastCol, cross.GetItem(2)->BodyCols[1]);
  // Bounds given from right to left are swapped, so the head still runs from the earlier column to
  // the later one.
  EXPECT_EQ(backwards.FirstCol->FieldName, "MONTH");
  EXPECT_EQ(backwards.LastCol->FieldName, "NOTE");
  // Names that match no column do not fail: both ends fall back to the part's first column.
  EXPECT_EQ(missing.FirstCol, Part().FCols.GetItem(0));
  EXPECT_EQ(missing.LastCol, Part().FCols.GetItem(0));
  // The visible columns: MONTH, then the case columns (the head is hidden).
  EXPECT_TRUE(numbers.Valid);
  // Counting visible columns from 1 gives MONTH, AMOUNT of A, QTY of A and AMOUNT of B. NUM:2 to
  // NUM:4 therefore begins in case A and ends in case B. A number past the last column makes the
  // head invalid instead.
  EXPECT_EQ(numbers.FirstCol, cross.GetItem(0)->BodyCols[0]);
  EXPECT_EQ(numbers.LastCol, cross.GetItem(1)->BodyCols[0]);
  EXPECT_FALSE(beyond.Valid);
}

TEST_F(LirnHotColsTest, UnitedHeadsInheritTheirColumnsProperties) {
  struct Case {
    TRepType type;
    std::int16_t left, bottom, monthTop, belowTop;
  };
  // In HTML a border between two cells is kept once, by the cell below: the head's bottom of 20
  // becomes 0 and reappears as the top of MONTH and of the head beneath. In the spreadsheet type
  // each cell keeps its own, so left stays 10, bottom stays 20 and the tops below remain unset.
  const Case cases[] = {{rtHTML, 0, 0, 20, 20}, {rtHExcel, 10, 20, -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Inheriting also changes the columns' own borders, so the second report type needs a fresh
    // run. The pair stays balanced with the SetUp and TearDown that the test framework calls
    // itself.
    TearDown();
    SetUp();
    run_->FRepType = c.type;
    TCols& cols = Part().FCols;
    TCol& month = *FindCol(cols, "MONTH");
    TCol& amount = *FindCol(cols, "AMOUNT");
    month.Props.FontColor = 5;
    month.Props.BorderWidth = {10, -1, 10, -1};
    amount.Props.BorderWidth[2] = 30;
    amount.Props.Margin[2] = 15;
    TUnionCol& over = Head("MONTH", "AMOUNT");
    over.Props.BgColor = 7;
    over.Props.BorderWidth[3] = 20;
    TUnionCol& below = Head("AMOUNT", "QTY");
    // No references are resolved in this test, so the valid mark and the end columns that
    // resolving would supply are set directly.
    for (TUnionCol* head : {&over, &below}) head->Valid = true;
    over.FirstCol = &month;
    over.LastCol = &amount;
    below.FirstCol = &amount;
    below.LastCol = FindCol(cols, "QTY");
    InheritUnionCellProps(run_);
    const TCellProp& props = over.EffectiveProps;
    EXPECT_EQ(props.FontColor, 5);  // the first column is the base
    EXPECT_EQ(props.BgColor, 7);    // the head's own win
    // MONTH has a right border of 10, but the head ends at AMOUNT, so the 30 of that column
    // counts.
    EXPECT_EQ(props.BorderWidth[2], 30);  // the right side of the last column
    EXPECT_EQ(props.Margin[2], 15);
    EXPECT_EQ(props.BorderWidth[0], c.left);
    EXPECT_EQ(props.BorderWidth[3], c.bottom);
    EXPECT_EQ(month.Props.BorderWidth[1], c.monthTop);
    EXPECT_EQ(below.EffectiveProps.BorderWidth[1], c.belowTop);
  }
}

}  // namespace
}  // namespace qel
