// Virtual rows of text reports: layout of cells over levels, rules, and the
// lines the text row writer makes of them.
#include "report/output/qelLirn_VirRows.h"
#include "report/output/qelLirn_TextRows.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

namespace qel {
namespace {

// A page of output columns and the texts and properties the cells point
// at, owned by the test as a report's columns own them.
struct TextPage {
  // Each call appends its widths to the columns already in cols_ and destroys the previous row, so
  // one page serves one row. The row gets the address of cols_, so the page has to outlive it.
  TVirRow& MakeRow(std::initializer_list<std::int32_t> widths, bool laidOut = true,
                   const std::string& top = "", const std::string& bottom = "") {
    for (std::int32_t width : widths) cols_.AddCol(width, true, 0);
    row_ = std::make_unique<TVirRow>(rtText, nullptr, &cols_, top, bottom, laidOut, nullptr,
                                     nullptr);
    return *row_;
  }

  // A cell between "|" separators (left only when rightSep is false).
  TVirCellDef Cell(std::int32_t first, std::int32_t last, const std::string& text,
                   bool rightSep = true) {
    TVirCellDef def;
    def.FirstCol = first;
    def.LastCol = last;
    def.Text = &texts_.emplace_back(text);
    def.Props = &Props();
    def.LeftSep = "|";
    def.LeftSepWidth = 1;
    // Without a right separator its string and width keep the defaults of the definition, and the
    // text gets the column that the separator would have taken.
    if (rightSep) {
      def.RightSep = "|";
      def.RightSepWidth = 1;
    }
    return def;
  }

  // The reference stays good while more properties are added, so a test can point a definition at
  // it in place of the plain ones Cell has already set.
  TCellProp& Props(TWrap wrap = wWrap, TVAlign valign = vaNoSet, THAlign halign = haNoSet) {
    TCellProp& props = props_.emplace_back();
    props.Wrap = wrap;
    props.VAlign = valign;
    props.HAlign = halign;
    return props;
  }

  // Needs a row from MakeRow, with FinishLayout called after its last cell. Calling it again
  // writes the same row once more, and a cell that spans rows then goes on with its next part.
  std::string Write() {
    std::string out;
    row_->Write(out);
    return out;
  }

  TMaskSubCols cols_;
  std::unique_ptr<TVirRow> row_;
  // Deques, because definitions hold plain pointers to these texts and properties: adding at the
  // end of a deque leaves the elements where they are, while a growing vector would move them and
  // leave the pointers dangling.
  std::deque<std::string> texts_;
  std::deque<TCellProp> props_;
};

class TextRowFixture : public ::testing::Test, public TextPage {};

// ---- Output columns ---------------------------------------------------------

// The texts that no line may cut: numbers as the program and its users
// write them, dates and times; and texts that only hold digits.
TEST(LirnVirRows, ReadsAsNumber) {
  // The literal with the byte A0, the no-break space of single-byte code pages, is split in two
  // because a hex escape takes every hex digit after it: unsplit, the 250 would become part of the
  // escape.
  const char* const numbers[] = {
      "0",          "1250025000",       "-12",         "+7",          " 42 ",
      "12.5",       "1,5",              "1 250 025",   "1\xA0" "250,00", "1'250'025.5",
      "1,250,025",  "1.25E+15",         "2e-3",        "15%",         "05.03.2024",
      "2024-03-05", "05/03/2024",       "10:30:00",    "01.01.2020 00:00:01",
  };
  // Near misses of the forms above. A group after a blank or an apostrophe needs three digits, so
  // "1 250 025" is a number but "1 2500" and "1'25" are not; an exponent needs digits on both
  // sides, and a sign must touch its digit.
  const char* const texts[] = {
      "",       "abc",      "-",       "12a",    "a12",       "1 2 3",    "10, 11",
      "1-5, 8", "1 2500",   "12 34",   "1..2",   "1,",        "%",        "5%5",
      "1'25",   "1 250 ab", "E5",      "1E",     "1.5 руб.",  "- 5",      "x 1",
  };
  for (const char* text : numbers) EXPECT_TRUE(ReadsAsNumber(text)) << text;
  for (const char* text : texts) EXPECT_FALSE(ReadsAsNumber(text)) << text;
}

TEST(LirnMaskSubCols, CopyWidthsTakesSetWidthsOnlyWhenAsked) {
  const auto make = [](std::initializer_list<std::pair<std::int32_t, bool>> widths) {
    auto cols = std::make_unique<TMaskSubCols>();
    for (const auto& [width, set] : widths) cols->AddCol(width, true, 0).WidthSet = set;
    return cols;
  };
  // The target has 10 and 20, both not set. The source's set 5 replaces the 10 only when asked;
  // its -3 is never taken, though it is set. Columns the target lacks are added as they are, so 7
  // and 8 arrive in both cases with their own flags.
  const struct {
    bool copySet;
    std::string widths;
  } cases[] = {{false, "10- 20- 7+ 8-"}, {true, "5+ 20- 7+ 8-"}};
  for (const auto& c : cases) {
    auto target = make({{10, false}, {20, false}});
    auto source = make({{5, true}, {-3, true}, {7, true}, {8, false}});
    target->CopyWidths(*source, c.copySet);
    std::string got;
    for (int i = 0; i < target->Count(); ++i) {
      if (i) got += ' ';
      // A plus marks a width that is set, a minus one that is not, so "7+" is a set width of 7.
      got += std::to_string(target->GetItem(i)->Width) + (target->GetItem(i)->WidthSet ? "+" : "-");
    }
    EXPECT_EQ(got, c.widths) << c.copySet;
  }
  // A negative width is added like any other: 10 - 1 + 4 = 13.
  auto cols = make({{10, false}, {-1, false}, {4, false}});
  EXPECT_EQ(cols->TotalWidth(), 13);
}

// ---- Layout -----------------------------------------------------------------

TEST_F(TextRowFixture, AddingCellsSetsWidthsLevelsAndSpans) {
  TVirRow& row = MakeRow({10, 7, 5});
  TVirCellDef def = Cell(0, 1, "x");
  // The separator string is still one character long; the layout subtracts the stated width.
  // Columns 0 and 1 give 10 + 7 = 17, less 2 on the left and 1 on the right leaves 14 for the
  // text.
  def.LeftSepWidth = 2;
  TVirCell* wide = row.AddCell(def);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->TextWidth, 14);

  // A cell that starts before the first column is refused: AddCell returns null and the row keeps
  // the one cell it had.
  def = Cell(-1, 0, "x");
  EXPECT_EQ(row.AddCell(def), nullptr);
  EXPECT_EQ(row.CellCount(), 1);

  // A cell past the page's columns counts only the columns that exist.
  EXPECT_EQ(row.AddCell(Cell(2, 9, "x"))->TextWidth, 3);

  row.FinishLayout();
  EXPECT_TRUE(row.SingleLevel);
  // LevelCount is the number of the highest level, counted from 0, and not how many levels there
  // are: a row with level 0 alone has 0, and one that reaches level 3 has 3.
  EXPECT_EQ(row.LevelCount, 0);

  def = Cell(0, 0, "y");
  def.FirstLevel = 1;
  def.LastLevel = 3;
  def.HeightType = chtFix;
  TVirCell* fixed = row.AddCell(def);
  // The definition is reused for the next cells. What was added before keeps its own levels, which
  // is why the fixed cell still spans 3 at the end.
  def.FirstLevel = def.LastLevel = 1;
  // A cell down to the end covers the levels from its own to the last one of the row: 1, 2 and 3,
  // so three rows.
  def.HeightType = chtToEnd;
  TVirCell* toEnd = row.AddCell(def);
  def.HeightType = chtByVal;
  // An explicit span wins over the levels: this cell lies on level 1 alone and still reports 4.
  def.SpanRows = 4;
  TVirCell* spanning = row.AddCell(def);
  // Cells were added after the first layout, so the row has to be laid out again before its levels
  // are read.
  row.FinishLayout();
  EXPECT_FALSE(row.SingleLevel);
  EXPECT_EQ(row.LevelCount, 3);
  EXPECT_EQ(CellRowSpan(row, *fixed), 3);
  EXPECT_EQ(CellRowSpan(row, *toEnd), 3);
  EXPECT_EQ(CellRowSpan(row, *spanning), 4);
  EXPECT_EQ(CellRowSpan(row, *wide), 1);
}

TEST_F(TextRowFixture, AFixedCellTallerThanItsLevelsStretchesTheLastLevel) {
  TVirRow& row = MakeRow({3, 3});
  TVirCellDef fixed = Cell(0, 0, "a b c d e", false);  // five lines of one character
  fixed.LastLevel = 2;
  fixed.HeightType = chtFix;
  row.AddCell(fixed);
  for (int level = 0; level < 3; ++level) {
    TVirCellDef one = Cell(1, 1, "x");
    one.FirstLevel = one.LastLevel = level;
    one.HeightType = chtOneLevel;
    row.AddCell(one);
  }
  row.FinishLayout();
  const std::string out = Write();
  // Three levels of one line each hold three of the five lines; the two left over go to the last
  // level, 1 + 2 = 3. The neighbour has no text for them and is filled with blanks.
  EXPECT_EQ(row.LevelLines, (std::vector<std::int32_t>{1, 1, 3}));
  EXPECT_EQ(out,
            "|a |x|\r\n"
            "|b |x|\r\n"
            "|c |x|\r\n"
            "|d | |\r\n"
            "|e | |");
}

TEST_F(TextRowFixture, RulesOfCellsAndRows) {
  TVirRow& row = MakeRow({4, 4}, true, "-", "x-");
  TVirCellDef def = Cell(0, 0, "", true);
  def.LeftSep = "<";
  def.RightSep = ">>";
  // A leading "|" keeps the cell's separators and draws the rest of the rule between them: "<",
  // two dashes, ">>". A rule without it, like the bottom one, is repeated as a whole over all five
  // characters, separators included.
  def.TopRule = "|-";
  def.BottomRule = "-=";
  TVirCell* cell = row.AddCell(def);
  row.FinishLayout();
  EXPECT_EQ(cell->TopRuleLine, "<-->>");
  EXPECT_EQ(cell->BottomRuleLine, "-=-=-");
  // A row's rule drops its first character and repeats the rest over the 8 columns. The rule "-"
  // has nothing left after that and gives blanks, while "x-" gives dashes.
  EXPECT_EQ(row.TopRule, "        ");
  EXPECT_EQ(row.BottomRule, "--------");
}

// ---- The text writer ----------------------------------------------------------

TEST_F(TextRowFixture, RowsBecomeLines) {
  struct Case {
    const char* name;
    std::function<void(TextPage&)> build;
    const char* lines;
  };
  const Case cases[] = {
      {"the tallest cell sets the height",
       [](TextPage& f) {
         TVirRow& row = f.MakeRow({6, 6});
         TVirCellDef a = f.Cell(0, 0, "ab", false);
         // Down to the end, so the cell also draws its separator and blanks on the second and
         // third lines, which only its neighbour's text needs.
         a.HeightType = chtToEnd;
         row.AddCell(a);
         row.AddCell(f.Cell(1, 1, "aaa bbb ccc"));
       },
       "|ab   |aaa |\r\n|     |bbb |\r\n|     |ccc |"},
      {"bottom and middle alignment",
       [](TextPage& f) {
         TVirRow& row = f.MakeRow({3, 3, 6});
         TVirCellDef bottom = f.Cell(0, 0, "b", false);
         bottom.HeightType = chtToEnd;
         bottom.Props = &f.Props(wWrap, vaBottom);
         row.AddCell(bottom);
         TVirCellDef middle = f.Cell(1, 1, "m", false);
         middle.HeightType = chtToEnd;
         middle.Props = &f.Props(wWrap, vaMiddle, haRight);
         row.AddCell(middle);
         row.AddCell(f.Cell(2, 2, "aaa bbb ccc"));
       },
       "|  |  |aaa |\r\n|  | m|bbb |\r\n|b |  |ccc |"},
      {"a row that is not laid out",
       [](TextPage& f) {
         // Without layout nothing is wrapped, cut or padded: the text runs past its three columns
         // and the next cell follows directly.
         TVirRow& row = f.MakeRow({3, 3}, false);
         row.AddCell(f.Cell(0, 0, "longer than its column"));
         row.AddCell(f.Cell(1, 1, "b", false));
       },
       "|longer than its column||b"},
      {"a cell with a top and a bottom rule",
       [](TextPage& f) {
         TVirRow& row = f.MakeRow({6});
         TVirCellDef def = f.Cell(0, 0, "ab");
         def.TopRule = "|-";
         def.BottomRule = "|=";
         def.Props = &f.Props(wWrap, vaNoSet, haCenter);
         row.AddCell(def);
       },
       "|----|\r\n| ab |\r\n|====|"},
      {"centring puts the odd blank on the right",
       [](TextPage& f) {
         // The text width is 7 - 2 = 5, so "ab" leaves three blanks: one goes to the left and two
         // to the right.
         TVirRow& row = f.MakeRow({7, 4});
         TVirCellDef centred = f.Cell(0, 0, "ab");
         centred.Props = &f.Props(wWrap, vaNoSet, haCenter);
         row.AddCell(centred);
         TVirCellDef right = f.Cell(1, 1, "c", false);
         right.Props = &f.Props(wWrap, vaNoSet, haRight);
         row.AddCell(right);
       },
       "| ab  ||  c"},
      {"a number wider than its column is written whole, beside separators of several characters",
       [](TextPage& f) {
         // The middle cell has 4 - 2 = 2 characters for five digits. A number is not broken, so
         // the line grows by three and the cell after it moves right.
         TVirRow& row = f.MakeRow({7, 4, 3});
         TVirCellDef centred = f.Cell(0, 0, "ab");
         centred.LeftSep = "<<";
         centred.LeftSepWidth = 2;
         centred.RightSep = ">>";
         centred.RightSepWidth = 2;
         centred.Props = &f.Props(wWrap, vaNoSet, haCenter);
         row.AddCell(centred);
         row.AddCell(f.Cell(1, 1, "12345"));
         TVirCellDef right = f.Cell(2, 2, "c", false);
         right.Props = &f.Props(wWrap, vaNoSet, haRight);
         row.AddCell(right);
       },
       "<<ab >>|12345|| c"},
      {"the second level stops at its first gap",
       [](TextPage& f) {
         // The first cell ends with level 0, so level 1 has nothing in column 0. Its line breaks
         // off there, and "c" is not written.
         TVirRow& row = f.MakeRow({3, 3});
         row.AddCell(f.Cell(0, 0, "a", false));
         row.AddCell(f.Cell(1, 1, "b", false));
         TVirCellDef below = f.Cell(1, 1, "c", false);
         below.FirstLevel = below.LastLevel = 1;
         row.AddCell(below);
       },
       "|a |b \r\n"},
      {"the second level under both columns",
       [](TextPage& f) {
         TVirRow& row = f.MakeRow({3, 3});
         TVirCellDef left = f.Cell(0, 0, "a", false);
         // Reaching to the end, this cell fills column 0 on level 1 as well, so there is no gap
         // and "c" appears.
         left.HeightType = chtToEnd;
         row.AddCell(left);
         row.AddCell(f.Cell(1, 1, "b", false));
         TVirCellDef below = f.Cell(1, 1, "c", false);
         below.FirstLevel = below.LastLevel = 1;
         row.AddCell(below);
       },
       "|a |b \r\n|  |c "},
      {"a two-line cell past its threshold takes the other separators",
       [](TextPage& f) {
         // Two characters are left for the text, so "aa bb" takes two lines. That is more than the
         // threshold of 1, and both lines get the other separators, the first one too.
         TVirRow& row = f.MakeRow({4, 4});
         TVirCellDef two = f.Cell(0, 0, "aa bb");
         two.AltThreshold = 1;
         two.AltLeftSep = "!";
         two.AltRightSep = "!";
         row.AddCell(two);
         TVirCellDef one = f.Cell(1, 1, "c");
         // This cell is drawn over two lines but its own text has one, which is not past the
         // threshold, so it keeps its "|".
         one.HeightType = chtToEnd;
         one.AltThreshold = 1;
         one.AltLeftSep = "!";
         row.AddCell(one);
       },
       "!aa!|c |\r\n!bb!|  |"},
      {"an extra rule before comes once",
       [](TextPage& f) {
         TVirRow& row = f.MakeRow({4, 4});
         for (int col = 0; col < 2; ++col) {
           TVirCellDef def = f.Cell(col, col, "aa bb");
           def.ExtraRuleThreshold = 1;
           def.ExtraRuleBefore = "x-";
           // Only the second cell asks for a rule after the row; the empty one of the first cell
           // does not suppress it.
           def.ExtraRuleAfter = col == 1 ? "x=" : "";
           row.AddCell(def);
         }
       },
       "--------\r\n|aa||aa|\r\n|bb||bb|\r\n========"},
  };
  for (const Case& c : cases) {
    // A fresh page for each case, since columns add up on a page and would carry over into the
    // next row.
    TextPage fixture;
    c.build(fixture);
    fixture.row_->FinishLayout();
    EXPECT_EQ(fixture.Write(), c.lines) << c.name;
  }
}

TEST_F(TextRowFixture, ARowRuleIsWrittenOnlyWhenAsked) {
  TVirRow& row = MakeRow({4}, true, "x-", "x=");
  row.AddCell(Cell(0, 0, "a"));
  row.FinishLayout();
  EXPECT_EQ(Write(), "|a |");
  // The rules were given when the row was made, but these flags are off until set, so the first
  // write leaves them out.
  row.WriteTopRule = row.WriteBottomRule = true;
  EXPECT_EQ(Write(), "----\r\n|a |\r\n====");
}

// A cell spanning two rows shows its first lines in the first row and the
// rest in the second; its bottom rule closes only the last part.
TEST_F(TextRowFixture, ASpanningCellGoesOnInTheNextRow) {
  const struct {
    const char* text;
    const char* first;
    const char* second;
  } cases[] = {
      {"a b c d e", "|xx |a|\r\n|yy |b|\r\n|zz |c|", "|xx |d|\r\n|yy |e|\r\n|zz |=|"},
      {"a b", "|xx |a|\r\n|yy |b|\r\n|zz | |", "|xx | |\r\n|yy | |\r\n|zz |=|"},
  };
  for (const auto& c : cases) {
    TextPage f;
    TVirRow& row = f.MakeRow({4, 3});
    row.AddCell(f.Cell(0, 0, "xx yy zz", false));
    // One character is left for the text, so "a b c d e" wraps to five lines. The first cell makes
    // each row three lines high: a, b, c go into the first row, d and e into the second, and the
    // rule takes its third line.
    TVirCellDef span = f.Cell(1, 1, c.text);
    span.HeightType = chtToEnd;
    span.SpanRows = 2;
    span.PartsWritten = 0;
    span.BottomRule = "|=";
    TVirCell* cell = row.AddCell(span);
    row.FinishLayout();
    EXPECT_EQ(f.Write(), c.first) << c.text;
    // The second write stands for the next row of the report: the count of parts written tells the
    // cell where to go on. With "a b" the text is used up by then, and blanks and the rule remain.
    EXPECT_EQ(f.Write(), c.second) << c.text;
    EXPECT_EQ(cell->PartsWritten, 2);
  }
}

// Texts and rows far beyond what reports hold still write, in one line per
// wrapped line and without reading past the page's columns.
TEST_F(TextRowFixture, BadInputWritesWithoutCrash) {
  // A width of zero and a negative one leave no room for text once the separators are subtracted.
  TVirRow& row = MakeRow({5, 0, -3});
  const std::string big(1 << 20, 'x');
  row.AddCell(Cell(0, 0, big));
  row.AddCell(Cell(1, 1, "no width"));
  row.AddCell(Cell(2, 7, "past the columns"));
  std::string breaks;
  for (int i = 0; i < 10000; ++i) breaks += "a ";
  TVirCellDef deep = Cell(0, 2, breaks, false);
  // Levels 1 to 99 hold no cells at all; the row still has to count up to 100.
  deep.FirstLevel = 100;
  deep.LastLevel = 100;
  row.AddCell(deep);
  row.FinishLayout();
  const std::string out = Write();
  EXPECT_EQ(row.LevelCount, 100);
  // The big text wraps to lines of three characters.
  EXPECT_EQ(out.substr(0, 5), "|xxx|");
  // Nothing of the big text may be lost: at three characters a line it makes about 350,000 lines,
  // and their separators bring the output above its length.
  EXPECT_GT(out.size(), big.size());
}

}  // namespace
}  // namespace qel
