// The Excel-HTML document: worksheet and workbook settings, protection,
// print titles, the column list, row breaks and the head forms.
#include "report/output/qelLirn_HExcel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/rtl/files.h"
#include "report/engine/qelLirn_Files.h"
#include "report/output/qelLirn_RepFiles.h"

#include "report/output/qelLirn_Docs.h"
#include "tests/report/output/lirn_pages_fixture.h"

namespace qel {
namespace {

using test::LirnPagesTest;

// Looks for a plain substring, so a check passes wherever the part stands. Where the place matters
// the tests compare rfind(text, 0) with 0 instead, which holds only when the document begins with
// that text.
bool HasPart(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class LirnHExcelTest : public LirnPagesTest {
protected:
  // Gives a run of the wanted type that is already laid out, so page 0 and its record exist before
  // a test writes to them. Tests call it again midway to begin anew; settings a case needs are
  // therefore made after it, not before.
  void Start(TRepType type = rtHExcel) {
    Reset(type);
    AddCol("A", 5);
    LayoutPages(run_);
  }
};

TEST_F(LirnHExcelTest, WorksheetOptions) {
  struct Case {
    std::int32_t freezeRows, freezeCols;
    const char* pane;  // nullptr: no freeze elements
  } panes[] = {{0, 2, "1"}, {3, 0, "2"}, {3, 2, "0"}, {0, 0, nullptr}};
  // The active pane follows from what is frozen: columns alone give 1, rows alone 2, both 0. With
  // neither, no freeze or pane element may appear at all, which the null pane stands for.
  for (const Case& c : panes) {
    Start();
    run_->FDocOptions.FreezeRows = c.freezeRows;
    run_->FFreezeCols = c.freezeCols;
    const std::string options = WorksheetOptions(run_);
    EXPECT_TRUE(HasPart(options, "<x:Print><x:ValidPrinterInfo/>"));
    if (c.pane) {
      EXPECT_TRUE(HasPart(options, std::string("<x:ActivePane>") + c.pane + "</x:ActivePane>"))
          << options;
      EXPECT_TRUE(HasPart(options, std::string("<x:Pane><x:Number>") + c.pane + "</x:Number>"));
    } else {
      EXPECT_FALSE(HasPart(options, "Freeze")) << options;
      EXPECT_FALSE(HasPart(options, "Pane")) << options;
    }
  }
  Start();
  TDocOptions& o = run_->FDocOptions;
  o.FitWidth = 1;
  // A height of 0 is a real setting here: it is written out as FitHeight 0 beside FitWidth 1, not
  // left out as if it had not been given.
  o.FitHeight = 0;
  // With this view the zoom goes into PageBreakZoom, and the plain Zoom element must then be
  // absent; the two checks on 75 below hold both halves of that rule.
  o.View = 1;
  o.Zoom = 75;
  o.GridShown = o.HeadingsShown = o.OutlineSymbols = false;
  const std::string options = WorksheetOptions(run_);
  // FitToPage has to stand before the Print element and lead the whole text, so this checks the
  // beginning and not mere presence.
  EXPECT_EQ(options.rfind("<x:FitToPage/><x:Print><x:ValidPrinterInfo/>", 0), 0u) << options;
  EXPECT_TRUE(HasPart(options, "<x:FitWidth>1</x:FitWidth><x:FitHeight>0</x:FitHeight></x:Print>"));
  EXPECT_TRUE(HasPart(options, "<x:ShowPageBreakZoom/><x:PageBreakZoom>75</x:PageBreakZoom>"));
  EXPECT_FALSE(HasPart(options, "<x:Zoom>"));
  EXPECT_TRUE(HasPart(options, "<x:DoNotDisplayGridlines/><x:DoNotDisplayHeadings/>"
                           "<x:DoNotDisplayOutline/>"));
}

TEST(LirnHExcel, Protection) {
  // Packs options into the set the writers take: the enum value is the bit number, so the order in
  // which options are listed is lost.
  const auto bits = [](std::initializer_list<TProtectRepOption> options) {
    std::int32_t set = 0;
    for (TProtectRepOption o : options) set |= 1 << o;
    return set;
  };
  // An empty set still writes all three elements, each as False.
  EXPECT_EQ(WriteSheetProtection(0),
            "<x:ProtectContents>False</x:ProtectContents><x:ProtectObjects>False"
            "</x:ProtectObjects><x:ProtectScenarios>False</x:ProtectScenarios>");
  // When both selection options are given, NoSelection wins over the unlocked cells. The Allow
  // elements come in the writer's own order: AllowFormatCells precedes AllowSort although the list
  // names the sort first.
  EXPECT_EQ(WriteSheetProtection(bits({proContents, proAllowObjects, proAllowScenarios,
                                       proNoSelection, proSelectUnlock, proAllowSort,
                                       proAllowFormatCells})),
            "<x:ProtectContents>True</x:ProtectContents><x:ProtectObjects>True"
            "</x:ProtectObjects><x:ProtectScenarios>True</x:ProtectScenarios>"
            "<x:EnableSelection>NoSelection</x:EnableSelection>"
            "<x:AllowFormatCells/><x:AllowSort/>");
  // The selection element does not depend on proContents: the option alone brings it out.
  EXPECT_TRUE(HasPart(WriteSheetProtection(bits({proSelectUnlock})), "UnlockedCells"));
  EXPECT_EQ(WriteWorkbookProtection(bits({proStructure})),
            "<x:ProtectStructure>True</x:ProtectStructure>"
            "<x:ProtectWindows>False</x:ProtectWindows>");
}

TEST_F(LirnHExcelTest, PrintTitlesAndSheetFiles) {
  Start();
  run_->FPrintTitleCols = "$A:$B";
  run_->FDocOptions.ThroughRows = "$1:$3";
  // Successive calls append to FDefinedNames, one entry a sheet. An empty sheet name gives a bare
  // "!" before the ranges, while a given one is put in quotes with its markup characters escaped,
  // in front of the columns and again in front of the rows.
  AddPrintTitles(run_, "", 1);
  AddPrintTitles(run_, "R&D <1>", 2);
  EXPECT_EQ(run_->FDefinedNames,
            "<x:ExcelName><x:Name>Print_Titles</x:Name><x:SheetIndex>1</x:SheetIndex>"
            "<x:Formula>=!$A:$B,!$1:$3</x:Formula></x:ExcelName>"
            "<x:ExcelName><x:Name>Print_Titles</x:Name><x:SheetIndex>2</x:SheetIndex>"
            "<x:Formula>='R&amp;D &lt;1&gt;'!$A:$B,'R&amp;D &lt;1&gt;'!$1:$3</x:Formula>"
            "</x:ExcelName>");
  run_->FDefinedNames.clear();
  run_->FPrintTitleCols.clear();
  run_->FDocOptions.ThroughRows.clear();
  // With neither title columns nor through rows there is nothing to define, so no empty entry may
  // be added for the sheet.
  AddPrintTitles(run_, "S", 1);
  EXPECT_EQ(run_->FDefinedNames, "");
  // A separator is put in only where the folder lacks one; a closing backslash counts as one too
  // and is kept as it stands.
  EXPECT_EQ(SheetFileName("a.files", 2), "a.files/f2.htm");
  EXPECT_EQ(SheetFileName("a.files/", 1), "a.files/f1.htm");
  EXPECT_EQ(SheetFileName("a.files\\", 1), "a.files\\f1.htm");
}

TEST_F(LirnHExcelTest, ColumnList) {
  Start();
  // One sub-column for each form of the col element: a width set by hand, a hidden one, one with
  // outline level 2, and a plain one. Their order here is the order of the elements expected
  // below.
  TMaskSubCols cols;
  cols.AddCol(10, true, 0).WidthSet = true;
  cols.AddCol(-1, false, 0);
  cols.AddCol(-1, true, 2);
  cols.AddCol(7, true, 0);  // a width not set by hand gives no style
  TMaskSubCols* saved = part_->FPageRecords[0].SubCols;
  // The page record is made to point at a local list. The saved pointer has to go back before the
  // test ends, or the record would be left pointing at a destroyed object.
  part_->FPageRecords[0].SubCols = &cols;
  EXPECT_EQ(WriteHtmlColumns(run_, 0),
            "<col style='mso-width-source:userset;mso-width-alt:24.37587;'>"
            "<col style='display:none;'><col style='mso-outline-level:2;'><col>");
  // Without tables there is nothing for col elements to belong to, so the same list now gives an
  // empty text.
  run_->FNoTableMode = true;
  EXPECT_EQ(WriteHtmlColumns(run_, 0), "");
  part_->FPageRecords[0].SubCols = saved;
}

TEST_F(LirnHExcelTest, RowBreaks) {
  for (TRepType type : {rtHExcel, rtHTML}) {
    Start(type);
    TGroupBy& level = Level(0);
    level.BreakKind = btPage;
    level.BreakOffset = 1;
    // The writer is chosen by document type and may be null, as it is for HTML with a page break;
    // hence the test before each call.
    TBreakWriter writer = GetBreakWriter(type, btPage, false);
    WriteToPage(run_, 0, "<tr>", pltTable);
    // The break's row is the page's row count plus the level's offset: 4 + 1 gives the 5 expected
    // below. The count is set after the write above so that the write cannot disturb it.
    run_->FHPages->FirstPageRows = 4;
    if (writer) writer(run_, &level, false);
    if (writer) writer(run_, &level, false);  // nothing between: one break
    if (type == rtHExcel) {
      EXPECT_EQ(run_->FRowBreaks, std::vector<std::int32_t>{5});
      // The breaks stand in the head although they are gathered while the body is written, so the
      // head is made after them.
      WriteHtmlHead(run_, false, false, false);
      EXPECT_TRUE(HasPart(PageText(), "<x:PageBreaks><x:RowBreaks><x:RowBreak><x:Row>5</x:Row>"
                                  "</x:RowBreak></x:RowBreaks></x:PageBreaks>"));
    } else {
      EXPECT_EQ(writer, nullptr);
      EXPECT_TRUE(run_->FRowBreaks.empty());
    }
  }
}

// The single document names its one sheet and hides the tabs unless TABS
// shows them; HTML has none of the workbook parts.
TEST_F(LirnHExcelTest, HeadForms) {
  Start();
  run_->FTitle = "T";
  // The body line is written first and the head after it, yet the text must begin with the HTML
  // element: the head goes in front of what the page already holds.
  WriteToPage(run_, 0, "<tr><td>x</td></tr>", pltTable);
  WriteHtmlHead(run_, false, false, false);
  std::string text = PageText();
  EXPECT_EQ(text.rfind("<HTML xmlns:o=\"urn:schemas-microsoft-com:office:office\"", 0), 0u);
  EXPECT_TRUE(HasPart(text, "<HEAD><TITLE>T</TITLE>\n<META http-equiv=Content-Type "
                        "CONTENT=\"text/html; charset=windows-1251\">"));
  EXPECT_TRUE(HasPart(text, "<x:ExcelWorksheet><x:Name>Лист</x:Name>"));
  EXPECT_TRUE(HasPart(text, "<x:HideWorkbookTabs/>"));
  EXPECT_TRUE(HasPart(text, "</xml><![endif]-->\n</HEAD>\n<BODY >\n<tr><td>x</td></tr>"));

  Start();
  // Both flags are set together: one says that the key was given, the other what it asked for.
  run_->FDocOptions.TabsGiven = run_->FDocOptions.TabsShown = true;
  WriteHtmlHead(run_, false, false, false);
  EXPECT_FALSE(HasPart(PageText(), "HideWorkbookTabs"));

  Start(rtHTML);
  WriteHtmlHead(run_, false, false, false);
  text = PageText();
  EXPECT_EQ(text.rfind("<HTML>\n<HEAD>\n<META", 0), 0u) << text;
  EXPECT_FALSE(HasPart(text, "xml"));
  EXPECT_TRUE(HasPart(text, "</HEAD>\n<BODY >\n"));
}

// A report broken into sheets: a sheet file per sheet in the ".files"
// folder, clashing names made unique, and the frameset listing them.
TEST_F(LirnHExcelTest, WorkbookOfSheetFiles) {
  // mkdtemp writes the name it chose over the X's, so this must be a writable array and not a
  // pointer to a literal.
  char name[] = "/tmp/qel_hexcel_XXXXXX";
  const std::string folder = mkdtemp(name);
  Start();
  run_->FMultiSheet = true;
  part_->FLastPart = true;
  run_->FRepFile = folder + "/wb.htm";
  // Registers the workbook's own file in the run's list. The two sheet files join it later, which
  // makes the three files counted at the end.
  AddReportFile(run_->FReports, run_->FRepFile, "", "", true, rtHExcel);
  TGroupBy& level = Level(0);
  level.BreakKind = btSheet;
  // Both sheets are given the same name before their break, so the second must come out as
  // "A&B(2)". The break closes the sheet that holds the row just written.
  for (const char* row : {"<tr><td>1</td></tr>", "<tr><td>2</td></tr>"}) {
    WriteToPage(run_, 0, row, pltTable);
    run_->FSheetName = "A&B";
    NewSheetBreak(run_, &level, false);
  }
  NewSheetBreak(run_, &level, false);  // nothing written since: no sheet
  FinishDocument(run_);
  std::string frameset, sheet1, sheet2;
  LoadFileToStr(frameset, folder + "/wb.htm");
  LoadFileToStr(sheet1, folder + "/wb.files/f1.htm");
  LoadFileToStr(sheet2, folder + "/wb.files/f2.htm");
  // Sheet names are escaped, and the references are relative to the workbook's folder:
  // "wb.files/f1.htm", without the temporary path.
  EXPECT_TRUE(HasPart(frameset, "<x:ExcelWorksheet><x:Name>A&amp;B</x:Name><x:WorksheetSource "
                            "HRef=\"wb.files/f1.htm\"/></x:ExcelWorksheet><x:ExcelWorksheet>"
                            "<x:Name>A&amp;B(2)</x:Name><x:WorksheetSource "
                            "HRef=\"wb.files/f2.htm\"/></x:ExcelWorksheet>\n</x:ExcelWorksheets>"))
      << frameset;
  EXPECT_TRUE(HasPart(frameset, "<link rel=File-List href=\"wb.files/\">"));
  EXPECT_FALSE(HasPart(frameset, "HideWorkbookTabs"));
  EXPECT_EQ(frameset.substr(frameset.size() - 8), "</HTML>\n");
  EXPECT_FALSE(HasPart(frameset, "<td>"));
  // A sheet file carries its own worksheet options but none of the workbook's part, which belongs
  // to the frameset; the frameset in turn holds no cells.
  for (const std::string& sheet : {sheet1, sheet2}) {
    EXPECT_FALSE(HasPart(sheet, "ExcelWorkbook"));
    EXPECT_TRUE(HasPart(sheet, "<x:WorksheetOptions>"));
    EXPECT_EQ(sheet.substr(sheet.size() - 15), "</BODY></HTML>\n");
  }
  EXPECT_TRUE(HasPart(sheet1, "<td>1</td>") && HasPart(sheet2, "<td>2</td>"));
  // The third break had no rows behind it, so it must leave neither a third file nor a third entry
  // in the list.
  EXPECT_FALSE(FileExists(folder + "/wb.files/f3.htm"));
  ASSERT_NE(run_->FReports, nullptr);
  EXPECT_EQ(run_->FReports->GetLast()->Files.size(), 3u);
  std::system(("rm -rf '" + folder + "'").c_str());
}

}  // namespace
}  // namespace qel
