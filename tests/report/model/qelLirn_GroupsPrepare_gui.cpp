// The preparation of a part's grouping levels before its passes: the break
// each level writes in each report type, the group columns and what an
// unknown one does, the pack variables bound to their levels, the NEWHEADBY
// level, the actions resolved for the report type and the standard captions.
#include "report/engine/qelLirn_Keys.h"
#include "report/model/qelLirn_Groups.h"
#include "tests/report/engine/lirn_page_fixture.h"

namespace qel {
namespace {

using test::TFakeFormat;

// Each test calls NewRun, fills the current part through AddCol and AddLevel, sets extra fields by
// hand and calls Prepare. The helpers all work on run_, so a reference taken from the part belongs
// to the run it was made for and must be taken again after the next NewRun.
class LirnGroupsPrepare : public test::LirnPageRunTest {
protected:
  // Ends the previous run before starting another, so one test can walk a table of cases without
  // flags or levels carrying over. FStopped is set before the delete, and run_ is cleared so that
  // no pointer to the deleted run stays behind. The columns that Run("") brings are dropped, which
  // leaves just those the test adds.
  TRF* NewRun(TRepType type = rtText) {
    if (run_) {
      run_->FStopped = true;
      delete run_;
      run_ = nullptr;
    }
    TRF* run = Run("");
    run->FRepType = type;
    run->FCurPart->FCols.Clear();
    return run;
  }
  TReportPart& Part() { return *run_->FCurPart; }
  TCol& AddCol(const std::string& alias, const std::string& name) {
    TCol& col = Part().FCols.Add();
    col.Alias = alias;
    // Expects a single upper-case letter or '@': "A" gives 0, "B" gives 1, and "@", the character
    // just before 'A', gives -1 for a calculated column.
    col.AliasIndex = alias[0] - 'A';
    col.FieldName = name;
    return col;
  }
  // Stores the text as given; resolving it is left to Prepare. The first level added is
  // GetItem(1), because item 0 is the outermost level that is there already.
  TGroupBy& AddLevel(const std::string& fields) {
    TGroupBy& level = Part().FGroupBys.Add();
    level.GroupFields = fields;
    return level;
  }
  // Runs the preparation; the text of the error that ended the run, or "".
  std::string Prepare() {
    // Only EAbort is caught, so another exception fails the test. An abort that recorded no
    // message returns "<no error>", which keeps it apart from the "" of a successful run.
    try {
      PrepareGroupBys(run_);
    } catch (const EAbort&) {
      return pars_->Errs.empty() ? "<no error>" : pars_->Errs.back().Text;
    }
    return "";
  }
};

// The error must name the first item that matches no column, trimmed but in the letter case given:
// "A.REGION, A.NOPE" reports "A.NOPE". An empty item counts as unknown too, so "A.REGION," fails
// on the nothing after its comma.
TEST_F(LirnGroupsPrepare, UnknownOrEmptyGroupFieldsEndTheRun) {
  struct Case {
    const char* fields;
    const char* named;
  };
  const Case cases[] = {
      {"A.REGION, A.NOPE", "A.NOPE"},
      {"b.name,x", "x"},
      {"", ""},
      {",", ""},
      {"A.REGION,", ""},
      {"~", "~"},
      {"?", "?"},
  };
  for (const Case& c : cases) {
    NewRun();
    AddCol("A", "REGION");
    AddCol("B", "NAME");
    AddLevel(c.fields);
    // The flag lives outside the run and NewRun does not touch it. Without this reset, the true
    // left by one case would satisfy the check of the next.
    LirnRunFailed = false;
    EXPECT_EQ(Prepare(), std::string("В -GroupBy задано неизвестное имя поля: ") + c.named)
        << c.fields;
    EXPECT_TRUE(LirnRunFailed) << c.fields;
  }
  // Known fields in any letter case resolve, in list order; EACHROW needs none.
  NewRun();
  TCol& region = AddCol("A", "REGION");
  TCol& name = AddCol("B", "NAME");
  // Blanks around an item are ignored and the alias may be left out. The expected columns are NAME
  // and then REGION, the reverse of the order in which the part holds them.
  AddLevel(" b.name , region");
  AddLevel("EACHROW");
  // AddLevel only stores text, so the number of the EACHROW level has to be set here; it is 2
  // because that level was added second.
  Part().FGroupBys.EachRowLevel = 2;
  EXPECT_EQ(Prepare(), "");
  EXPECT_EQ(Part().FGroupBys.GetItem(1)->GroupCols, (std::vector<TCol*>{&name, &region}));
  EXPECT_TRUE(Part().FGroupBys.GetItem(2)->GroupCols.empty());
  EXPECT_EQ(Part().FLastLevelIndex, 2);
}

// A column used for grouping must have its value before rows are grouped, so preparation moves it
// from the after-group to the before-group source. The kind flags have to follow: index 2 is
// switched on, and index 1 stays on only while some other column is still calculated after the
// group step.
TEST_F(LirnGroupsPrepare, ADefaultCalculatedColumnThatGroupsIsComputedBeforeTheGroupStep) {
  for (const bool another : {false, true}) {
    NewRun();
    TCol& grouping = AddCol("@", "KIND");
    grouping.Source = tsCalcForAllRow_AfterGroup;
    if (another) AddCol("@", "OTHER").Source = tsCalcForAllRow_AfterGroup;
    Part().FCalcKinds[1] = true;
    AddLevel("@.KIND");
    ASSERT_EQ(Prepare(), "");
    EXPECT_EQ(grouping.Source, tsCalcForAllRow_BeforeGroup);
    EXPECT_TRUE(Part().FCalcKinds[2]);
    EXPECT_EQ(Part().FCalcKinds[1], another);
  }
}

// Text and RTF write a sheet break as a page break, while HTML has no procedure for either kind.
// The two spreadsheet types use separate procedures for page and sheet, and a file break is the
// same in the three types tried.
TEST_F(LirnGroupsPrepare, BreakProceduresByReportTypeAndBreakKind) {
  struct Case {
    TRepType type;
    TBreakType kind;
    bool sheetName;
    TPageBreakProc proc;
    bool fileBreaks, multiSheet, pageBreaks, sheetNameKept;
  };
  const Case cases[] = {
      {rtText, btNone, false, nullptr, false, false, false, false},
      {rtText, btPage, false, &PageBreakProc, false, false, false, false},
      {rtText, btSheet, true, &PageBreakProc, false, false, false, false},
      {rtRTF, btPage, false, &PageBreakProc, false, false, false, false},
      {rtRTF, btSheet, true, &PageBreakProc, false, false, false, false},
      {rtHTML, btPage, false, nullptr, false, false, false, false},
      {rtHTML, btSheet, true, nullptr, false, false, false, false},
      {rtHExcel, btPage, false, &RowBreakProc, false, false, true, false},
      {rtHExcel, btSheet, true, &SheetBreakProc, false, true, false, true},
      {rtFlatODS, btPage, false, &ODSPageBreakProc, false, false, true, false},
      {rtFlatODS, btSheet, true, &ODSTableBreakProc, false, true, false, true},
      {rtText, btFile, false, &FileBreakProc, true, false, false, false},
      {rtHTML, btFile, false, &FileBreakProc, true, false, false, false},
      {rtHExcel, btFile, false, &FileBreakProc, true, false, false, false},
  };
  for (const Case& c : cases) {
    NewRun(c.type);
    AddCol("A", "REGION");
    TGroupBy& level = AddLevel("A.REGION");
    level.BreakKind = c.kind;
    // Keeps the address of the compiled sheet name, because preparation clears the level's own
    // pointer when it drops the name. Freed can then tell whether the object was released exactly
    // in the cases that do not keep it.
    TFormatCommands* sheet = nullptr;
    if (c.sheetName) level.SheetNameFormat = sheet = CompileFormatString(run_, "Лист", false);
    const std::string where = std::to_string(c.type) + "/" + std::to_string(c.kind);
    ASSERT_EQ(Prepare(), "") << where;
    EXPECT_EQ(level.BreakProc, c.proc) << where;
    // This flag follows the requested break kind and not the procedure: an HTML page break has a
    // null BreakProc and still sets FBreaksOn.
    EXPECT_EQ(Part().FBreaksOn, c.kind != btNone) << where;
    EXPECT_EQ(Part().FFileBreaks, c.fileBreaks) << where;
    EXPECT_EQ(run_->FMultiSheet, c.multiSheet) << where;
    EXPECT_EQ(Part().FPageBreaks, c.pageBreaks) << where;
    EXPECT_EQ(level.SheetNameFormat != nullptr, c.sheetNameKept) << where;
    if (sheet) {
      EXPECT_EQ(Freed(sheet), !c.sheetNameKept) << where;
    }
  }
}

TEST_F(LirnGroupsPrepare, ABreakProcedureHandsItsKindToTheWriter) {
  NewRun(rtHExcel);
  AddCol("A", "REGION");
  AddLevel("A.REGION").BreakKind = btPage;
  ASSERT_EQ(Prepare(), "");
  // The writer is not there yet: the break names the entry it needs.
  EXPECT_THROW(FireLevelEvent(run_, 1, false), EInvalidOperation);
  std::vector<std::string> breaks;
  // Records each break as its kind, the last flag and the level it came from. A page break in this
  // report type must arrive as lbkRow, and the third argument of FireLevelEvent must come through
  // as last.
  LirnServices().WriteLevelBreak = [&](TRF*, TGroupBy* level, std::int32_t kind, bool last) {
    breaks.push_back(std::to_string(kind) + (last ? " last" : "") +
                     (level == Part().FGroupBys.GetItem(1) ? " level 1" : " ?"));
  };
  FireLevelEvent(run_, 1, false);
  FireLevelEvent(run_, 1, true);
  FireLevelEvent(run_, 0, true);   // level 0 has no break
  FireLevelEvent(run_, 7, false);  // no such level
  EXPECT_EQ(breaks, (std::vector<std::string>{std::to_string(lbkRow) + " level 1",
                                              std::to_string(lbkRow) + " last level 1"}));
}

// The clear-by text is a level number: blank means level 0 and blanks around a number are ignored.
// Anything that is no number, is below 1 or exceeds the two levels gives -1, and such a variable
// joins no level's list, though its column is still found.
TEST_F(LirnGroupsPrepare, PackVariablesAreBoundToTheirClearByLevels) {
  NewRun();
  TCol& number = AddCol("A", "NUM");
  AddLevel("A.NUM");
  AddLevel("A.NUM");
  struct Case {
    const char* clearBy;
    std::int32_t level;
  };
  const Case cases[] = {{"", 0}, {" 2 ", 2}, {"1", 1}, {"0", -1}, {"x", -1}, {"9", -1},
                        {"-1", -1}};
  for (const Case& c : cases) {
    TPackField& pack = Part().FPackVars.emplace_back();
    pack.ColList = c.clearBy;
    pack.RangeCol = "a.num";
  }
  ASSERT_EQ(Prepare(), "");
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(Part().FPackVars[i].BoundLevel, cases[i].level) << cases[i].clearBy;
    EXPECT_EQ(Part().FPackVars[i].Column, &number) << cases[i].clearBy;
  }
  const TGroupBys& levels = Part().FGroupBys;
  EXPECT_EQ(levels.GetItem(0)->PackVarList.size(), 1u);
  EXPECT_EQ(levels.GetItem(1)->PackVarList.size(), 1u);
  EXPECT_EQ(levels.GetItem(2)->PackVarList.size(), 1u);
  // A variable counts at its level and every outer one.
  EXPECT_EQ(levels.GetItem(0)->PackVarCount, 3);
  // Of the seven variables three are bound, one each to levels 0, 1 and 2. Summed from the inside
  // out that makes 1 at level 2, 2 at level 1 and 3 at level 0.
  EXPECT_EQ(levels.GetItem(1)->PackVarCount, 2);
  EXPECT_EQ(levels.GetItem(2)->PackVarCount, 1);
  // The deepest level that holds a variable.
  EXPECT_EQ(Part().FPackVarLevel, 2);
  EXPECT_TRUE(Part().FPackVarsOn);
}

// The text may be a level number or the level's group field, with or without its alias. A number
// beyond the two levels or an unknown field gives -1 and no error, and then neither level carries
// the NewHeadBy mark.
TEST_F(LirnGroupsPrepare, TheNewHeadByLevelByNumberOrByItsFields) {
  struct Case {
    const char* given;
    std::int32_t level;
  };
  const Case cases[] = {{"", -1}, {"2", 2}, {"A.CITY", 2}, {"REGION", 1}, {"3", -1},
                        {"A.NONE", -1}};
  for (const Case& c : cases) {
    NewRun();
    AddCol("A", "REGION");
    AddCol("A", "CITY");
    AddLevel("A.REGION");
    AddLevel("A.CITY");
    run_->FNewHeadBy = c.given;
    ASSERT_EQ(Prepare(), "") << c.given;
    EXPECT_EQ(Part().FNewHeadByLevel, c.level) << c.given;
    for (int i = 1; i <= 2; ++i)
      EXPECT_EQ(Part().FGroupBys.GetItem(i)->NewHeadBy, i == c.level) << c.given;
  }
}

TEST_F(LirnGroupsPrepare, ActionsAreResolvedForTheReportTypeAndLayersSet) {
  for (const TRepType type : {rtText, rtHExcel}) {
    NewRun(type);
    AddCol("A", "REGION");
    TGroupBy& outer = AddLevel("A.REGION");
    outer.MaxAction = rgaDelIfCantHide;
    outer.InOutline = true;
    outer.LayerFrom = glHText1;
    TLevelHideCond& condition = outer.HideConds.emplace_back();
    condition.Levels.push_back({rhtDelIfCantHide, 1});
    TGroupBy& inner = AddLevel("A.REGION");
    inner.InOutline = true;
    inner.LayerTo = glTText2;
    inner.RowsHide = rhtHide;
    ASSERT_EQ(Prepare(), "");
    // Both the level's own action and the one inside its hide condition must end at the same
    // resolved value, which depends on the report type alone.
    const std::int32_t resolved = type == rtHExcel ? 1 : 3;
    EXPECT_EQ(outer.MaxAction, resolved) << type;
    EXPECT_EQ(condition.Levels[0].Action, resolved) << type;
    EXPECT_TRUE(Part().FRowsIfUsed);
    // Both levels are in the outline, so layers of the outer one lie at 1, layers of the inner one
    // at 2, and the body inside both also at 2.
    EXPECT_EQ(outer.LayerOutline[glHHead], 1);
    EXPECT_EQ(inner.LayerOutline[glTTotal], 2);
    EXPECT_EQ(Part().FBodyOutlineLevel, 2);
    // The keys' LEVEL ROWS reach the inner level's layers and the body.
    EXPECT_EQ(inner.LayerHide[glTHead], rhtHide);
    EXPECT_TRUE(Part().FBodyRowsHidden);
  }
}

TEST_F(LirnGroupsPrepare, TheStandardCaptionIsCompiledWhereAVariantHasNoText) {
  NewRun();
  AddCol("A", "REGION");
  AddCol("A", "CITY");
  TGroupBy& level = AddLevel("a.region,A.CITY");
  level.ShowGroupText = true;
  // Occupies variant 1 alone, so variants 0 and 2 are left for the standard caption, which must
  // not replace a text already there.
  TFormatCommands* own = CompileFormatString(run_, "own", true);
  level.LayerSlots[LayerSlotIndex(0, 0, 1)].Format = own;
  TGroupBy& silent = AddLevel("A.CITY");
  ASSERT_EQ(Prepare(), "");
  const auto text = [&](const TGroupBy& of, int variant) {
    const TFormatCommands* format = of.LayerSlots[LayerSlotIndex(0, 0, variant)].Format;
    return format ? Fake(format)->text : std::string("<none>");
  };
  // Built from the columns found and not from the text given, hence upper case although the level
  // says "a.region".
  const std::string caption = "[CapA.REGION]: [*A.REGION]; [CapA.CITY]: [*A.CITY]";
  EXPECT_EQ(text(level, 0), caption);
  EXPECT_EQ(text(level, 1), "own");
  EXPECT_EQ(text(level, 2), caption);
  // One compiled caption serves both variants, so that freeing shares it.
  EXPECT_EQ(level.LayerSlots[LayerSlotIndex(0, 0, 0)].Format,
            level.LayerSlots[LayerSlotIndex(0, 0, 2)].Format);
  EXPECT_TRUE(Fake(level.LayerSlots[LayerSlotIndex(0, 0, 0)].Format)->markup);
  EXPECT_EQ(text(silent, 0), "<none>");
  // The tail text flag follows the tail slots.
  EXPECT_FALSE(level.HasTailTexts);
  level.LayerSlots[LayerSlotIndex(1, 1, 2)].Format = own;
  ASSERT_EQ(Prepare(), "");
  EXPECT_TRUE(level.HasTailTexts);
  // own also sits in a head slot, and sharing is recognised only between variants of one text. The
  // tail slot gives it up here so that the object has one owner when the run's formats are freed.
  level.LayerSlots[LayerSlotIndex(1, 1, 2)].Format = nullptr;
}

}  // namespace
}  // namespace qel
