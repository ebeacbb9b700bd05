// The document frame: RTF heads and sections, the break writers of each
// report type, sheet state, and the end of the build.
#include "report/output/qelLirn_Docs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/rtl/files.h"
#include "report/engine/qelLirn_Files.h"
#include "report/output/qelLirn_CellMarkup.h"
#include "report/output/qelLirn_RepFiles.h"
#include "tests/report/output/lirn_pages_fixture.h"
#include "tests/report/output/rtf_groups.h"

namespace qel {
namespace {

using test::LirnPagesTest;

class DocsTempFolder {
public:
  DocsTempFolder() {
    char name[] = "/tmp/qel_docs_XXXXXX";
    Path = mkdtemp(name);
  }
  ~DocsTempFolder() { std::system(("rm -rf '" + Path + "'").c_str()); }
  std::string Path;
};

std::string DocsReadAll(const std::string& name) {
  std::string text;
  LoadFileToStr(text, name);
  return text;
}

int BraceBalance(const std::string& rtf) { return test::RtfGroupDepth(rtf); }

class LirnDocsTest : public LirnPagesTest {
protected:
  void Start(TRepType type) {
    Reset(type);
    AddCol("A", 5);
    LayoutPages(run_);
  }
  void Write(const std::string& text) { WriteToPage(run_, 0, text, pltText); }
};

TEST(LirnDocs, BreakWriterChoice) {
  struct Case {
    TRepType type;
    TBreakType kind;
    bool sheet;
    TBreakWriter writer;  // nil: none, or one only the spreadsheet units write
    bool any;
  } cases[] = {
      {rtText, btFile, false, &TextFileBreak, true},
      {rtText, btPage, false, &TextPageBreak, true},
      {rtText, btSheet, true, &TextPageBreak, true},
      {rtHTML, btFile, false, &FileBreak, true},
      {rtHTML, btPage, false, nullptr, false},
      {rtHTML, btSheet, true, nullptr, false},
      {rtRTF, btFile, false, &FileBreak, true},
      {rtRTF, btPage, false, &RTFPageBreak, true},
      {rtRTF, btSheet, true, &RTFPageBreak, true},
      {rtHExcel, btFile, false, &FileBreak, true},
      {rtHExcel, btPage, false, nullptr, true},
      {rtHExcel, btSheet, true, nullptr, true},
      {rtFlatODS, btFile, false, &FileBreak, true},
      {rtFlatODS, btSheet, true, nullptr, true},
      {rtNone, btFile, false, nullptr, false},
      {rtText, btNone, false, nullptr, false},
  };
  for (const Case& c : cases) {
    const TBreakWriter got = GetBreakWriter(c.type, c.kind, c.sheet);
    const std::string where = "type " + std::to_string(c.type) + " kind " + std::to_string(c.kind);
    EXPECT_EQ(got != nullptr, c.any) << where;
    if (c.writer) {
      EXPECT_EQ(got, c.writer) << where;
    }
  }
  EXPECT_NE(GetBreakWriter(rtHExcel, btPage, false), GetBreakWriter(rtHExcel, btSheet, true));
}

TEST_F(LirnDocsTest, RTFHeadDeclaresCodePageAndEscapesTheTitle) {
  for (bool ascii : {false, true}) {
    Start(rtRTF);
    part_->FASCII = ascii;
    run_->FTitle = "Итог {a} \\b";
    const std::string head = RTFDocumentHead(run_);
    const std::string start = ascii ? "{\\rtf1\\ansi\\ansicpg866 {\\colortbl}{\\fonttbl"
                                    : "{\\rtf1\\ansi\\ansicpg1251 {\\colortbl}{\\fonttbl";
    EXPECT_EQ(head.substr(0, start.size()), start) << head;
    EXPECT_EQ(BraceBalance(head), 1) << head;  // the document's group stays open
    // The title's bytes follow the declared code page.
    const std::string title = ascii ? "\x88\xe2\xae\xa3" : "Итог";
    EXPECT_NE(head.find("{\\windowcaption " + title + " \\{a\\} \\\\b}"), std::string::npos)
        << head;
  }
  run_->FTitle.clear();
  EXPECT_EQ(RTFDocumentHead(run_).find("windowcaption"), std::string::npos);
}

TEST_F(LirnDocsTest, RTFSectionSettingsInOrder) {
  Start(rtRTF);
  THLirnPageSettings& page = Settings();
  page.PaperWidth = 11906;
  page.PaperHeight = 16838;
  page.Landscape = true;
  page.HeaderSpace = 720;
  page.HeaderText = "H";
  page.Margins = {1701, 1134, -1, 1134};
  run_->FDocOptions.Zoom = 90;
  run_->FDocOptions.View = 1;
  run_->FDocOptions.BlackAndWhite = true;
  run_->FDocOptions.Mirror = true;
  std::string header;
  RTFHeaderWord(header, "header", 720, "H");
  EXPECT_EQ(GetRTFSectionSettings(run_),
            "\\paperw11906\\paperh16838\\viewscale90\\viewkind1\\prcolbl\\margmirror\\lndscpsxn" +
                header + "\\margl1701\\margt1134\\margb1134");
  page = THLirnPageSettings{};
  run_->FDocOptions = TDocOptions{};
  EXPECT_EQ(GetRTFSectionSettings(run_), "");
}

// Two parts in one RTF file: a page break at the end of the first is
// only pending; the second part's start writes it as a page break when the
// page settings stay, or a new section when they change.
TEST_F(LirnDocsTest, RTFSectionStartsOfASecondPart) {
  for (bool samePaper : {true, false}) {
    Start(rtRTF);
    Settings().PaperWidth = 11906;
    WriteRTFSectionBreak(run_);
    EXPECT_EQ(PageText().rfind("\\paperw11906", 0), 0u) << PageText();
    Write("row");
    RTFPageBreak(run_, nullptr, true);
    EXPECT_TRUE(run_->FPageBreakPending);
    run_->FHPages->Carried = Settings();
    if (!samePaper) Settings().PaperWidth = 16838;
    const std::string before = PageText();
    WriteRTFSectionBreak(run_);
    const std::string added = PageText().substr(before.size());
    if (samePaper) {
      EXPECT_EQ(added, "\\pard\\page\n") << added;
      EXPECT_EQ(run_->FLastOutputKind, pltBreak);
    } else {
      EXPECT_EQ(added, "\\pard\\sect\\sectd\n\\paperw16838\n") << added;
      EXPECT_EQ(run_->FLastOutputKind, pltRTFSectionOrNewFile);
    }
    EXPECT_FALSE(run_->FPageBreakPending);
  }
}

// Text: a page break is a form feed, its own line unless STICK All; the
// guard keeps a second break with nothing between from writing another.
TEST_F(LirnDocsTest, TextPageBreaks) {
  struct Case {
    bool stick;
    bool feedsButTail;
    const char* saved;
  } cases[] = {
      {true, false, "a\r\n\f\r\nb\r\n"},
      {false, false, "a\fb"},
  };
  for (const Case& c : cases) {
    Start(rtText);
    part_->FStick = c.stick;
    part_->FLineFeedsButTail = c.feedsButTail;
    TextPageBreak(run_, nullptr, false);  // nothing written yet
    Write("a");
    TextPageBreak(run_, nullptr, false);
    TextPageBreak(run_, nullptr, false);
    Write("b");
    EXPECT_EQ(PageText(), c.saved);
  }
}

// A file break saves what was written and starts a new file; two file breaks
// with nothing between give one file; the end of the last part saves the
// rest, head and end included.
TEST_F(LirnDocsTest, FileBreaksAndTheEndOfTheBuild) {
  DocsTempFolder folder;
  for (TRepType type : {rtText, rtRTF}) {
    Start(type);
    part_->FStick = true;
    const std::string ext = type == rtRTF ? ".rtf" : ".txt";
    const std::string one = folder.Path + "/one" + ext;
    const std::string two = folder.Path + "/two" + ext;
    run_->FRepFile = one;
    if (type == rtRTF) WriteRTFSectionBreak(run_);
    Write("first");
    TBreakWriter writer = GetBreakWriter(type, btFile, false);
    writer(run_, nullptr, false);
    EXPECT_TRUE(run_->FRepFile.empty());
    EXPECT_EQ(run_->FLastOutputKind, pltRTFSectionOrNewFile);
    run_->FRepFile = two;
    writer(run_, nullptr, false);  // nothing since the last: no file
    Write("second");
    part_->FLastPart = false;
    FinishDocument(run_);
    EXPECT_FALSE(FileExists(two));  // a later part continues the document
    part_->FLastPart = true;
    FinishDocument(run_);
    const std::string first = DocsReadAll(one);
    const std::string second = DocsReadAll(two);
    if (type == rtText) {
      EXPECT_EQ(first, "first\r\n");
      EXPECT_EQ(second, "second\r\n");
    } else {
      for (const std::string& doc : {first, second}) {
        EXPECT_EQ(doc.rfind("{\\rtf1\\ansi\\ansicpg1251 ", 0), 0u) << doc;
        EXPECT_EQ(BraceBalance(doc), 0) << doc;
        EXPECT_EQ(doc.substr(doc.size() - 2), "}\n") << doc;
      }
      EXPECT_NE(first.find("first"), std::string::npos);
      EXPECT_NE(second.find("second"), std::string::npos);
      EXPECT_EQ(second.find("first"), std::string::npos);
    }
    EXPECT_EQ(PageLines(run_, 0).Count(), 0);
  }
}

// A new sheet or file starts its frozen and print-title rows again from what
// the keys gave; the other report types only restart their row counts.
TEST_F(LirnDocsTest, SheetStateStartsAgainFromTheKeys) {
  for (TRepType type : {rtHExcel, rtHTML}) {
    Start(type);
    run_->FSheetKeyOptions.FreezeRowsLayer = glHHead;
    run_->FSheetKeyOptions.ThroughRows = "$1:$2";
    run_->FSheetKeyTitleRowFirst = 1;
    run_->FSheetKeyThroughCounters = {0, 0};
    run_->FDocOptions.FreezeRowsLayer = glNone;
    run_->FDocOptions.FreezeRows = 4;
    run_->FDocOptions.ThroughRows = "$3:$9";
    run_->FThroughRowCounters = {3, 9};
    run_->FFreezeColsSaved = 2;
    run_->FPrintTitleColsPending = "A:B";
    run_->FHPages->FirstPageRows = 12;
    run_->FRowBreaks = {5};
    run_->FLastOutputKind = pltTable;
    ResetSheetState(run_);
    EXPECT_EQ(run_->FHPages->FirstPageRows, 0);
    EXPECT_TRUE(run_->FRowBreaks.empty());
    EXPECT_EQ(run_->FLastOutputKind, pltRTFSectionOrNewFile);
    const bool sheets = type == rtHExcel;
    EXPECT_EQ(run_->FDocOptions.FreezeRowsLayer, sheets ? glHHead : glNone);
    EXPECT_EQ(run_->FDocOptions.FreezeRows, sheets ? 0 : 4);
    EXPECT_EQ(run_->FDocOptions.ThroughRows, sheets ? "$1:$2" : "$3:$9");
    EXPECT_EQ(run_->FThroughRowCounters[1], sheets ? 0 : 9);
    EXPECT_EQ(run_->FPrintTitleRowFirst, sheets ? 1 : 0);
    EXPECT_EQ(run_->FFreezeCols, sheets ? 2 : run_->FFreezeCols);
    EXPECT_EQ(run_->FPrintTitleCols, sheets ? "A:B" : "");
    EXPECT_EQ(run_->FPrintTitleColsPending, sheets ? "" : "A:B");
  }
}

}  // namespace
}  // namespace qel
