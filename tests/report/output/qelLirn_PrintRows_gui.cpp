// The rows of the output pass on the horizontal pages: pieces and their line
// breaks, letter case and code page, layer decisions, page kinds, body rows,
// heads and tails with their totals and texts, row counts and COPY.
#include "report/output/qelLirn_PrintRows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/rtl/floats.h"
#include "report/engine/qelLirn_Files.h"
#include "report/output/qelUTF8Case.h"
#include "tests/report/output/lirn_pages_fixture.h"

namespace qel {
namespace {

using test::LirnPagesTest;

// Gives the bytes as hexadecimal pairs with blanks between them, so that code page results and
// line ends can be read in a failure message; an empty text gives an empty result.
std::string Bytes(const std::string& text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: a Cyrillic byte such as 0x88 would be negative as a signed char and
  // index outside the digits.
  for (unsigned char c : text) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// ---- Pieces ------------------------------------------------------------------------------

TEST_F(LirnPagesTest, PiecesAndTheirLineBreaks) {
  AddCol("A", 10);
  LayoutPages(run_);
  WriteToPage(run_, 0, "one", pltText);
  WriteToPage(run_, 0, "two", pltTable);
  EXPECT_EQ(PageText(), "one\ntwo\n");

  Reset();
  AddCol("A", 10);
  LayoutPages(run_);
  part_->FStick = false;  // All
  // With FStick off neither piece ends its line, whatever its kind, so the two run together.
  WriteToPage(run_, 0, "one", pltText);
  WriteToPage(run_, 0, "two", pltTable);
  EXPECT_EQ(PageText(), "onetwo");

  Reset();
  AddCol("A", 10);
  LayoutPages(run_);
  part_->FStick = false;
  part_->FLineFeedsButTail = true;  // Tail
  // The row still gets no break, so the first tail piece joins it on the same line; only the
  // pieces written as tail end theirs.
  WriteToPage(run_, 0, "row", pltTable);
  run_->FInTail = true;
  WriteToPage(run_, 0, "tail1", pltTable);
  WriteToPage(run_, 0, "tail2", pltTable);
  EXPECT_EQ(PageText(), "rowtail1\ntail2\n");
  // The flag the test raised by hand is down again at the end, so later rows are not taken for
  // tail pieces.
  EXPECT_FALSE(run_->FInTail);
}

// A piece's own line breaks (a script's text, a value) become the document's
// line end: CR LF in a text document, a line feed in the others; the raw
// bytes after an RTF \bin are data and stay as they are.
TEST_F(LirnPagesTest, PiecesEndTheirLinesAsTheDocumentDoes) {
  struct Case {
    TRepType type;
    std::string piece, saved;
  };
  // \bin4 announces four raw bytes after its blank: CR, LF, CR, CR. Turning the CR LF pair into
  // one character would leave fewer bytes than announced and swallow the closing brace.
  const std::string binary = "{\\*\\blob\\bin4 \r\n\r\r}";
  // Each saved text has one line end more than its piece, the one the page adds itself. That is
  // why the piece ending in CR comes out with two line feeds, and why CR LF must count as a single
  // break.
  const Case cases[] = {
      {rtText, "a\nb\rc\r\nd", "a\r\nb\r\nc\r\nd\r\n"},
      {rtText, "a\r\n\r\nb", "a\r\n\r\nb\r\n"},
      {rtHTML, "a\r\nb\rc\nd", "a\nb\nc\nd\n"},
      {rtHExcel, "<meta a>\r\n<meta b>\r", "<meta a>\n<meta b>\n\n"},
      {rtRTF, "\\par x\r\ny", "\\par x\ny\n"},
      {rtRTF, binary, binary + "\n"},
      {rtFlatODS, "<text:p>a\r\nb</text:p>", "<text:p>a\nb</text:p>\n"},
  };
  for (const Case& c : cases) {
    Reset(c.type);
    AddCol("A", 10);
    LayoutPages(run_);
    WriteToPage(run_, 0, c.piece, pltText);
    EXPECT_EQ(PageText(), c.saved) << c.type << " " << Bytes(c.piece);
  }
}

TEST_F(LirnPagesTest, RtfTableRowAfterABreakAndTheLastOutputKind) {
  Reset(rtRTF);
  // One column to a page puts A on page 0 and B on page 1, so the pieces below can go to different
  // pages.
  Settings().MaxCols = 1;
  AddCol("A", 10);
  AddCol("B", 10);
  LayoutPages(run_);
  run_->FLastOutputKind = pltBreak;
  // A table row on the second page leaves the last kind at the break, so the first page still
  // knows that its own next row follows one.
  WriteToPage(run_, 1, "later", pltTable);
  EXPECT_EQ(run_->FLastOutputKind, pltBreak);
  // A technical piece does not count as output either: the break is still pending after it.
  WriteToPage(run_, 0, "\\intbl", pltTechnical);
  EXPECT_EQ(run_->FLastOutputKind, pltBreak);
  // The pending break now puts \par before the row, and the kind moves on to the table, so the row
  // after it gets no \par.
  WriteToPage(run_, 0, "row", pltTable);
  EXPECT_EQ(PageText(), "\\intbl\n\\par\nrow\n");
  EXPECT_EQ(run_->FLastOutputKind, pltTable);
  WriteToPage(run_, 0, "row2", pltTable);
  EXPECT_EQ(PageText(), "\\intbl\n\\par\nrow\nrow2\n");
}

TEST_F(LirnPagesTest, AsciiRecodesToTheDosCodePage) {
  Reset(rtText);
  AddCol("A", 10);
  LayoutPages(run_);
  part_->FASCII = true;
  // The literal's Windows-1251 bytes become those of code page 866: the capital letter C8 turns
  // into 88, for example.
  WriteToPage(run_, 0, "Итого", pltText);
  EXPECT_EQ(Bytes(run_->FHPages->Pages[0].Lines->Last()->Text), "88 E2 AE A3 AE");
}

TEST(LirnPrintRows, LetterCaseLeavesMarkupAlone) {
  struct Case {
    TRepType type;
    std::int32_t conv;
    std::string in, out;
  };
  // A conversion of 1 raises, -1 lowers and 0 leaves the text alone. In plain text <b> is ordinary
  // text and changes. A lone ampersand starts no entity, so the D after it is still lowered, and
  // the escaped backslash in RTF starts no control word, so the c after it is raised.
  const std::vector<Case> cases = {
      {rtText, 1, "итого <b>", "ИТОГО <B>"},
      {rtText, -1, "ИТОГО", "итого"},
      {rtHTML, 1, "<td class=r0>сумма&nbsp;x&#160;y", "<td class=r0>СУММА&nbsp;X&#160;Y"},
      {rtHExcel, -1, "<TD Style='A'>ABC & D", "<TD Style='A'>abc & d"},
      {rtRTF, 1, "\\par a\\'e0{\\b b}\\\\c", "\\par A\\'e0{\\b B}\\\\C"},
      {rtRTF, 1, "\\fs20 x\\u1040?", "\\fs20 X\\u1040?"},
      {rtFlatODS, 1, "<text:p>" + AnsiToUtf8Str("абв") + "&amp;</text:p>",
       "<text:p>" + AnsiToUtf8Str("АБВ") + "&amp;</text:p>"},
      {rtHTML, 0, "<b>x</b>", "<b>x</b>"},
  };
  for (const Case& c : cases) EXPECT_EQ(ApplyLetterCase(c.type, c.conv, c.in), c.out) << c.in;
}

// ---- Decisions and kinds ---------------------------------------------------------------------

TEST(LirnPrintRows, DecideLayerRow) {
  // The set holds one bit for each layer that the row action applies to; the layer asked about is
  // glHHead throughout.
  const std::uint32_t inside = SetBit(glHHead) | SetBit(glTTotal);
  const std::uint32_t outside = SetBit(glTTotal);
  // Both arrays keep the order of the table's columns and rows, since their indexes look up the
  // expected answer.
  const TRowHideType rules[] = {rhtNone, rhtHide, rhtDel, rhtShow};
  const TRowHideType actions[] = {rhtNone, rhtHide, rhtDel, rhtShow};
  // By action (rows) and rule (columns): written, hidden.
  const char* expected[4][4] = {
      {"10", "11", "00", "10"},  // no rule applies: the layer's own rule
      {"11", "11", "00", "11"},  // Hide
      {"00", "00", "00", "00"},  // Del
      {"10", "10", "10", "10"},  // Show
  };
  for (int a = 0; a < 4; ++a)
    for (int r = 0; r < 4; ++r) {
      // An empty set means no restriction, so it must answer like a set that contains the layer.
      // Show over a Del rule gives 10, written and visible, while Hide over a Del rule gives 00,
      // since a deleted row cannot be written hidden.
      for (std::uint32_t set : {0u, inside}) {
        const TLayerDecision d = DecideLayerRow(rules[r], actions[a], set, glHHead);
        EXPECT_EQ(std::string({d.Write ? '1' : '0', d.Hidden ? '1' : '0'}), expected[a][r])
            << "action " << a << " rule " << r << " set " << set;
      }
      // Outside the set the action is ignored and the layer's own rule decides, which is the first
      // row of the table for each action.
      const TLayerDecision d = DecideLayerRow(rules[r], actions[a], outside, glHHead);
      EXPECT_EQ(std::string({d.Write ? '1' : '0', d.Hidden ? '1' : '0'}), expected[0][r])
          << "outside the set: action " << a << " rule " << r;
    }
}

TEST_F(LirnPagesTest, PageKinds) {
  for (std::int32_t count : {1, 2, 3}) {
    Reset();
    // With one column to a page the number of columns is the number of pages.
    Settings().MaxCols = 1;
    for (std::int32_t i = 0; i < count; ++i) AddCol("C" + std::to_string(i), 10);
    LayoutPages(run_);
    std::string kinds;
    for (std::int32_t p = 0; p < count; ++p) kinds += std::to_string(GetPageKind(run_, p));
    // Kind 0 is the first page, 1 a middle one and 2 the last. A single page counts as first, not
    // last.
    EXPECT_EQ(kinds, count == 1 ? "0" : count == 2 ? "02" : "012");
  }
}

// ---- Totals -----------------------------------------------------------------------------------

TEST_F(LirnPagesTest, TotalTexts) {
  struct Case {
    const char* name;
    TFieldType type;
    TTtlType kind;
    double sum;
    std::string displayFormat, totalFormat;
    bool pair;
    std::string expected;
  };
  // The last two cases settle the precedence: a total format beats the value-to-text pair, and the
  // pair beats the number's own text. A text column can show a count, but its sum stays empty.
  const std::vector<Case> cases = {
      {"integer", ftInteger, ttSum, 12, "", "", false, "12"},
      {"small integer", ftSmallint, ttSum, -3, "", "", false, "-3"},
      {"large integer", ftLargeint, ttSum, 5000000000.0, "", "", false, "5000000000"},
      {"float with a display format", ftFloat, ttSum, 1234.5, "# ##0.00", "", false,
       FormatFloat("# ##0.00", 1234.5)},
      {"float without one", ftFloat, ttSum, 2.5, "", "", false, FloatToStr(2.5)},
      {"currency", ftCurrency, ttSum, 3.25, "0.0", "", false, FormatFloat("0.0", 3.25)},
      {"BCD", ftBCD, ttSum, 7, "", "", false, "7"},
      {"formatted BCD", ftFMTBcd, ttSum, 7.5, "", "", false, FloatToStr(7.5)},
      {"count of a text column", ftString, ttCount, 3, "", "", false, "3"},
      {"sum of a text column", ftString, ttSum, 3, "", "", false, ""},
      {"a value-to-text pair wins", ftInteger, ttSum, 12, "", "", true, "twelve"},
      {"a total format wins", ftInteger, ttSum, 12, "", "[T]", true, "[T]@0"},
  };
  for (const Case& c : cases) {
    Reset();
    TCol& col = AddCol("A", 10);
    col.FieldType = c.type;
    col.TotalKind = c.kind;
    col.DisplayFormat = c.displayFormat;
    col.TotalFormat = c.totalFormat;
    col.Totals[0].Sum = c.sum;
    col.Totals[0].ExistCount = static_cast<std::int32_t>(c.sum);
    col.Totals[0].NotNullCount = static_cast<std::int32_t>(c.sum);
    Level(0).RowCounters = {3, 3, 3};
    if (c.pair) {
      // The pair is looked up by the total's text, so the sum 12 finds the first value and shows
      // the text at the same position.
      col.ListValues = {"12"};
      col.ListTexts = {"twelve"};
    }
    EXPECT_EQ(GetTotalText(run_, col, 0), c.expected) << c.name;
  }
}

// ---- Body rows ----------------------------------------------------------------------------------

TEST_F(LirnPagesTest, SkipNullLeavesNoCellForThatRowOnly) {
  AddCol("A", 10);
  TCol& b = AddCol("B", 10);
  b.SkipNull = true;
  // The tests set both the part's flag and the column's own, and the column's Null then decides
  // row by row.
  part_->FSkipNullCols = true;
  LayoutPages(run_);
  // Only Value decides whether the cell is left out. The text shown comes from the column's Text,
  // which is why the cell is searched as b even when the value is 1.
  b.Value = Variant::Null();
  WriteBodyRowOnce();
  b.Value = Variant(1);
  WriteBodyRowOnce();
  const std::string text = PageText();
  // The start of the second row splits the page, so that the missing cell and the present one are
  // each looked for in their own row.
  const size_t second = text.find("<tr", text.find("<tr") + 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(text.substr(0, second).find(">b"), std::string::npos);
  EXPECT_NE(text.find(">b", second), std::string::npos);
}

TEST_F(LirnPagesTest, PageEmptyDropsTheRowOnThatPageOnly) {
  Settings().MaxCols = 1;
  TCol& a = AddCol("A", 10);
  TCol& b = AddCol("B", 10);
  a.FieldType = ftInteger;
  Settings().EmptyFields = {"A"};
  // This one string belongs to the field at the same position in EmptyFields. It is split at the
  // comma, and the word NULL becomes a real Null.
  Settings().EmptyValues = {"0,NULL"};
  MarkThroughAndEmptyCols(run_);
  ASSERT_EQ(a.EmptyValues.size(), 2u);
  EXPECT_TRUE(a.EmptyValues[1].IsNull());
  EXPECT_TRUE(b.EmptyValues.empty());
  part_->FPageEmptyGiven = true;
  LayoutPages(run_);
  // Zero is in A's list, so the first page gets no row, while the second page, whose column has no
  // such list, still gets B.
  a.Value = Variant(0);
  b.Value = Variant(5);
  WriteBodyRowOnce();
  EXPECT_EQ(PageText(0).find(">a"), std::string::npos);
  EXPECT_NE(PageText(1).find(">b"), std::string::npos);
  // Seven is not in the list: leaving out one row must not keep the next one off the page.
  a.Value = Variant(7);
  WriteBodyRowOnce();
  EXPECT_NE(PageText(0).find(">a"), std::string::npos);
}

TEST_F(LirnPagesTest, NegativeNumbersShowRedForOneRow) {
  TCol& a = AddCol("A", 10);
  TCol& b = AddCol("B", 10);
  a.NegativeRed = true;  // b is listed in NORED
  // Both columns start with the same green, so a difference between their cells can come only from
  // the red, and a colour not put back shows at once.
  a.Props.FontColor = 0x00FF00;
  b.Props.FontColor = 0x00FF00;
  LayoutPages(run_);
  a.Value = Variant(-5);
  b.Value = Variant(-5);
  WriteBodyRowOnce();
  a.Value = Variant(5);
  WriteBodyRowOnce();
  // The red is lent to the column's properties for the row only; they hold the original colour
  // again afterwards.
  EXPECT_EQ(a.Props.FontColor, 0x00FF00);
  EXPECT_EQ(b.Props.FontColor, 0x00FF00);
  // The first row's a cell has a style of its own; b keeps one style.
  const std::string text = PageText();
  const size_t row2 = text.find("<tr", text.find("<tr") + 1);
  const std::string first = text.substr(0, row2), second = text.substr(row2);
  // Searching backwards from the cell's text finds the nearest class before it, which is that
  // cell's own.
  const auto classOf = [](const std::string& row, const std::string& cellText) {
    const size_t at = row.find(">" + cellText);
    const size_t cls = row.rfind("class=", at);
    return row.substr(cls, at - cls);
  };
  // For A the class changes with the sign of the value; B has the same two values, but without
  // NegativeRed its class stays the same.
  EXPECT_NE(classOf(first, "a"), classOf(second, "a"));
  EXPECT_EQ(classOf(first, "b"), classOf(second, "b"));
}

// The class of the cell showing "a" in the last HTML row of the page.
std::string LastRowClassOfA(const std::string& page) {
  // The rows pile up on the page, so the last <tr is the row written most recently.
  const std::string row = page.substr(page.rfind("<tr"));
  const size_t at = row.find(">a");
  const size_t cls = row.rfind("class=", at);
  return row.substr(cls, at - cls);
}

// A value of any kind below zero shows red; zero, positive values and
// Null do not.
TEST_F(LirnPagesTest, NegativeValuesOfEveryKindShowRed) {
  TCol& a = AddCol("A", 10);
  a.NegativeRed = true;
  a.Props.FontColor = 0x00FF00;
  LayoutPages(run_);
  const auto lastClass = [this] { return LastRowClassOfA(PageText()); };
  // Two sample rows give the class of a red cell and of a plain one, and the cases are compared
  // with these. If the two were equal the comparison would prove nothing, hence the assertion on
  // them.
  a.Value = Variant(-1);
  WriteBodyRowOnce();
  const std::string red = lastClass();
  a.Value = Variant(1);
  WriteBodyRowOnce();
  const std::string plain = lastClass();
  ASSERT_NE(red, plain);
  // FromRaw takes ten-thousandths: -1 is -0.0001, the smallest negative amount, and -123400 is
  // -12.34. A text that reads as a negative number counts as negative as well.
  const struct {
    const char* what;
    Variant value;
    bool red;
  } cases[] = {
      {"integer -5", Variant(-5), true},
      {"integer 0", Variant(0), false},
      {"double -0.5", Variant(-0.5), true},
      {"double 2.5", Variant(2.5), false},
      {"amount -0.0001", Variant(Currency::FromRaw(-1)), true},
      {"amount -12.34", Variant(Currency::FromRaw(-123400)), true},
      {"amount 0", Variant(Currency::FromRaw(0)), false},
      {"amount 12.34", Variant(Currency::FromRaw(123400)), false},
      {"text -3", Variant(std::string("-3")), true},
      {"text 3", Variant(std::string("3")), false},
      {"Null", Variant::Null(), false},
  };
  for (const auto& c : cases) {
    a.Value = c.value;
    WriteBodyRowOnce();
    EXPECT_EQ(lastClass(), c.red ? red : plain) << c.what;
    // Checked after each row, because a colour left red would make the next plain row look red
    // too.
    EXPECT_EQ(a.Props.FontColor, 0x00FF00) << c.what;
  }
}

// A row whose cells' own formats fail after its negative number was shown
// red gives the column its colour back: the rows after it are not red.
TEST_F(LirnPagesTest, ARowThatFailsAfterShowingRedLeavesNoColumnRed) {
  TCol& a = AddCol("A", 10);
  a.NegativeRed = true;
  a.Props.FontColor = 0x00FF00;
  // The column's own format, together with the part's flag below, makes the row run ExecuteFormat
  // for this cell, which gives the test a place to fail in the middle of a row.
  a.Props.FormatRef = Format("a");
  part_->FCellsOwnFormats = true;
  bool fail = false;
  // The flag is captured by reference, so the test can switch the failure on and off between rows
  // without installing the service again.
  LirnServices().ExecuteFormat = [&fail](TRF*, TFormatCommands*, std::int32_t, std::int32_t,
                                         std::int32_t, std::int32_t, TCol*,
                                         std::int32_t) -> std::string {
    if (fail) throw std::runtime_error("the format failed");
    return "a";
  };
  LayoutPages(run_);
  const auto lastClass = [this] { return LastRowClassOfA(PageText()); };
  a.Value = Variant(1);
  WriteBodyRowOnce();
  const std::string plain = lastClass();
  a.Value = Variant(-1);
  fail = true;
  // The exception leaves the row after the column was turned red, so the colour has to be given
  // back on that path too, not only when the row ends normally.
  EXPECT_THROW(WriteBodyRowOnce(), std::runtime_error);
  EXPECT_EQ(a.Props.FontColor, 0x00FF00);
  fail = false;
  // A positive value right after the failure must look exactly like the plain row before it; the
  // negative one below shows that red still works.
  a.Value = Variant(2);
  WriteBodyRowOnce();
  EXPECT_EQ(lastClass(), plain);
  a.Value = Variant(-2);
  WriteBodyRowOnce();
  EXPECT_NE(lastClass(), plain);
  EXPECT_EQ(a.Props.FontColor, 0x00FF00);
}

// Body rows of every length, record after record, past the point where the
// page spools its lines and hands their buffers back to the row writer: each
// row holds its own text whole, with nothing of a longer row before it, in
// the markup every other row of its type has around its text.
TEST_F(LirnPagesTest, BodyRowsOfEveryLengthStayWholePastTheSpool) {
  const struct {
    TRepType type;
    const char* rowStart;
    const char* rowEnd;
  } types[] = {
      {rtHTML, "<tr><td", "</td></tr>"},
      {rtHExcel, "<tr", "</td></tr>"},
      {rtRTF, "{\\q", "\\row}"},
      {rtFlatODS, "<table:table-row", "</table:table-row>"},
  };
  constexpr int kRows = 3000;  // some 400 KB of rows: the page spools
  // Letters that no markup of these types holds, so that a row's text is
  // found where it stands.
  const auto textOf = [](int k) {
    // Lengths run from 1 to 251 in scattered order: rows 0, 1 and 2 have 1, 139 and 26 letters. As
    // 251 is prime, each length comes up. Neighbouring rows use different letters, so what a
    // longer row left in a reused buffer stands out in the shorter one after it.
    return std::string(static_cast<size_t>(k * 7919 % 251 + 1), "QXZ"[k % 3]);
  };
  for (const auto& t : types) {
    SCOPED_TRACE(t.rowStart);
    Reset(t.type);
    TCol& a = AddCol("A", 300);
    LayoutPages(run_);
    for (int k = 0; k < kRows; ++k) {
      a.Text = textOf(k);
      WriteBodyRowOnce();
    }
    // Without spooling no buffer would be handed back, and the comparison below would pass without
    // testing the reuse.
    ASSERT_TRUE(run_->FHPages->Pages[0].Lines->Spooled());
    const std::string page = PageText();
    std::vector<std::string> lines;
    // Splits the page at its line feeds and also keeps a last line that has none.
    for (size_t at = 0; at < page.size();) {
      const size_t end = page.find('\n', at);
      lines.push_back(page.substr(at, end - at));
      at = end == std::string::npos ? page.size() : end + 1;
    }
    ASSERT_GE(lines.size(), static_cast<size_t>(kRows));
    // The body rows are the last lines, since the table is not closed in this test; whatever opens
    // the page stands before them.
    const size_t first = lines.size() - kRows;
    const std::string& row0 = lines[first];
    const size_t at0 = row0.find(textOf(0));
    ASSERT_NE(at0, std::string::npos);
    // Row 0 is a single letter Q, and what surrounds it becomes the pattern for the other rows.
    // The search is case-sensitive, so the \q at the start of an RTF row is not mistaken for it.
    const std::string before = row0.substr(0, at0), after = row0.substr(at0 + textOf(0).size());
    EXPECT_EQ(before.rfind(t.rowStart, 0), 0u) << row0;
    // Guards the subtraction below, which would wrap around if the text after the letter were
    // shorter than the row's end.
    ASSERT_GE(after.size(), std::string(t.rowEnd).size());
    EXPECT_EQ(after.substr(after.size() - std::string(t.rowEnd).size()), t.rowEnd) << row0;
    for (int k = 1; k < kRows; ++k)
      ASSERT_EQ(lines[first + static_cast<size_t>(k)], before + textOf(k) + after) << "row " << k;
  }
}

TEST_F(LirnPagesTest, UnderlineAndPageRows) {
  Reset(rtText);
  AddCol("A", 5);
  part_->FUnderlineKind = 3;
  part_->FUnderlineText = "-";
  part_->FCountsPageRows = true;
  LayoutPages(run_);
  std::string underlined;
  for (int row = 1; row <= 6; ++row) {
    // The test moves the part's row counter itself, from 1 up. With an underline after each third
    // row the rule falls on rows 3 and 6, which gives 001001.
    part_->FPartRowCounter = row;
    WriteBodyRowOnce();
    underlined += part_->FPageRecords[0].BodyRow->WriteBottomRule ? '1' : '0';
  }
  EXPECT_EQ(underlined, "001001");
  EXPECT_EQ(run_->FHPages->Pages[0].Rows, 6);
}

// ---- Heads and tails --------------------------------------------------------------------------

TEST_F(LirnPagesTest, RowsLessHideHidesTheHeadButDelStillLeavesALayerOut) {
  TGroupBy& level = Level(0);
  level.HeadShown = true;
  level.LayerHide[glHText1] = rhtDel;
  // The slot index takes head or tail (0 or 1), before or after (0 or 1) and the page kind, so
  // this is the text before the head on the first page.
  level.LayerSlots[LayerSlotIndex(0, 0, 0)].Format = Format("<p>before</p>");
  AddCol("A", 10);
  LayoutPages(run_);
  // The action Hide meets two rules here: the text layer's own Del still leaves it out entirely,
  // while the column heads, with no rule of their own, are written but hidden, so their caption
  // can be found in the page.
  WriteGroupHead(run_, 0, false, true, 0, rhtHide);
  const std::string text = PageText();
  EXPECT_EQ(text.find("before"), std::string::npos);
  EXPECT_NE(text.find("display:none"), std::string::npos);
  EXPECT_NE(text.find(">A"), std::string::npos);
  // The level being written is cleared once the head is done.
  EXPECT_EQ(run_->FCurLayerLevel, -1);
}

TEST_F(LirnPagesTest, HeadShowingTotalAndTailTextsOnEveryPage) {
  Settings().MaxCols = 1;
  TGroupBy& level = Level(0);
  level.HeadShown = true;
  level.ShowTotalInHead = true;
  level.TailShown = true;
  level.LayerSlots[LayerSlotIndex(1, 0, 0)].Format = Format("<p>tail first</p>");
  // Kind 2 is the last page, here the second of two, so this text must not depend on the first
  // page's slot.
  level.LayerSlots[LayerSlotIndex(1, 1, 2)].Format = Format("<p>after last</p>");
  TCol& a = AddCol("A", 10);
  TCol& b = AddCol("B", 10);
  a.FieldType = b.FieldType = ftInteger;
  a.TotalKind = b.TotalKind = ttSum;
  // The sums are set before the head is written because the head shows them; each page shows the
  // total of its own column.
  a.Totals[0].Sum = 7;
  b.Totals[0].Sum = 9;
  level.RowCounters = {1, 1, 1};
  LayoutPages(run_);
  WriteGroupHead(run_, 0, false, true, 0, rhtNone);
  EXPECT_NE(PageText(0).find(">7"), std::string::npos);
  EXPECT_NE(PageText(1).find(">9"), std::string::npos);
  WriteGroupTail(run_, 0, true, 0, rhtNone);
  EXPECT_NE(PageText(0).find("tail first"), std::string::npos);
  // The text set for the first page does not spread to the other pages, though both get the tail
  // itself.
  EXPECT_EQ(PageText(1).find("tail first"), std::string::npos);
  EXPECT_NE(PageText(1).find("after last"), std::string::npos);
  EXPECT_FALSE(run_->FInTail);
}

// The legend cell sits in the totals row with the tail's look of the first
// column it replaces, its own settings winning; the columns keep theirs.
TEST_F(LirnPagesTest, LegendCellMergesOverTheTailPropsOfItsFirstColumn) {
  TGroupBy& level = Level(0);
  level.TailShown = true;
  level.LegendSet = true;
  // The legend covers columns 1 and 2, that is A and B, so C is the only one left to show its
  // total, 4.
  level.LegendFrom = 1;
  level.LegendTo = 2;
  level.LegendFormat = Format("Total");
  level.LegendProps.FontColor = 255;
  TCol& a = AddCol("A", 10);
  AddCol("B", 10);
  TCol& c = AddCol("C", 10);
  c.FieldType = ftInteger;
  c.TotalKind = ttSum;
  c.Totals[0].Sum = 4;
  a.TailProps[0].BgColor = 0x00FF00;
  a.TailProps[0].FontColor = 0x0000FF;
  level.RowCounters = {1, 1, 1};
  LayoutPages(run_);
  WriteGroupTail(run_, 0, true, 0, rhtNone);
  // The merged look is kept with the page, apart from the level's legend settings and the column's
  // tail settings it was made from.
  const TCellProp& legend = PageGrpRows(run_, 0).LegendProps;
  EXPECT_EQ(legend.BgColor, 0x00FF00);
  EXPECT_EQ(legend.FontColor, 255);
  EXPECT_EQ(legend.HAlign, level.LegendProps.HAlign);
  // The background went into the legend only; the column's own properties remain unset.
  EXPECT_EQ(a.Props.BgColor, -1);
  EXPECT_NE(PageText().find("Total"), std::string::npos);
  EXPECT_NE(PageText().find(">4"), std::string::npos);
}

// ---- Row counts ---------------------------------------------------------------------------------

TEST_F(LirnPagesTest, FrozenRowsCountTheFirstPagesHeadRows) {
  TGroupBy& level = Level(0);
  level.HeadShown = true;
  // The text's single table row spans three sheet rows by its mso-xlrowspan, so it must count as
  // three.
  level.LayerSlots[LayerSlotIndex(0, 0, 0)].Format =
      Format("<table><tr style='mso-xlrowspan:3'><td>t</td></tr></table>");
  AddCol("A", 10);
  run_->FDocOptions.FreezeRowsLayer = glHHead;
  run_->FFreezeRowsLevel = 0;
  // The same layer is first and last, so the through count covers the column heads alone.
  run_->FDocOptions.ThroughRowsFirstLayer = glHHead;
  run_->FDocOptions.ThroughRowsLastLayer = glHHead;
  LayoutPages(run_);
  WriteGroupHead(run_, 0, false, true, 0, rhtNone);
  // Three rows of the text and one row of column heads.
  EXPECT_EQ(run_->FDocOptions.FreezeRows, 4);
  EXPECT_EQ(run_->FThroughRowCounters[0], 0);  // HTML counts text rows only for frozen rows
  EXPECT_EQ(run_->FThroughRowCounters[1], 1);
}

// ---- COPY ------------------------------------------------------------------------------------------

TEST_F(LirnPagesTest, CopyRepeatsTheGroup) {
  for (std::int32_t copies : {2, 3}) {
    Reset();
    // Called only so that the second grouping level, the one COPY repeats, exists.
    Level(1);
    AddCol("A", 10);
    part_->FCopyGiven = true;
    part_->FCopyLevel = 1;
    part_->FCopies = copies;
    part_->FCopyTextFirst = Format("first");
    part_->FCopyTextBetween = Format("between");
    part_->FCopyTextLast = Format("last");
    LayoutPages(run_);
    // The group's lines are gathered from its head to its tail, and the repeats are written when
    // the tail comes; the body row itself is written just once.
    WriteGroupHead(run_, 1, false, true, 0, rhtNone);
    WriteBodyRowOnce();
    WriteGroupTail(run_, 1, true, 0, rhtNone);
    const std::string row = "<tr><td class=r0>a</td></tr>\n";
    std::string expected = "first\n<table >\n" + row;
    // Each further copy closes the table, puts the text between and opens a new table. With three
    // copies the text between therefore appears twice, and the first and last texts once.
    for (std::int32_t c = 1; c < copies; ++c) expected += "</table>\nbetween\n<table >\n" + row;
    expected += "</table>\nlast\n";
    EXPECT_EQ(PageText(), expected) << copies;
    // The last copy closed its table, and the gathered lines are gone, so the next group starts
    // with none.
    EXPECT_FALSE(run_->FHPages->Pages[0].TableOpen);
    EXPECT_TRUE(part_->FCopyLines.empty());
  }
}

// ---- Whole pages against golden lines -------------------------------------------------------

namespace {

std::string ReadGolden(const std::string& name) {
  std::string text;
  LoadFileToStr(text, std::string(QEL_TEST_DATA) + "/" + name);
  return text;
}

}  // namespace

class LirnPagesGolden : public LirnPagesTest {
protected:
  // A part grouped by region over a hand table: a through column and three
  // more, two to a page; heads with captions, a group text, tails with
  // totals and a legend.
  std::string Build(TRepType type, bool ascii) {
    Reset(type);
    part_->FASCII = ascii;
    // The through column counts toward the three, so the pages hold REGION, QTY, PRICE and REGION,
    // SUM.
    Settings().MaxCols = 3;
    Settings().ThroughCount = 1;
    Settings().Through[0] = "REGION";
    TGroupBy& all = Level(0);
    all.HeadShown = true;
    all.TailShown = true;
    all.LegendSet = true;
    all.LegendFrom = 1;
    all.LegendTo = 1;
    all.LegendFormat = Format("Итого");
    TGroupBy& region = Level(1);
    region.TailShown = true;
    region.LegendSet = true;
    region.LegendFormat = Format("Итого по региону");
    region.LayerSlots[LayerSlotIndex(0, 0, 0)].Format = Format("Регион");
    TCol& name = AddCol("REGION", 8);
    TCol& a = AddCol("QTY", 5);
    TCol& b = AddCol("PRICE", 6);
    TCol& c = AddCol("SUM", 7);
    name.Caption = "Регион";
    a.Caption = "Кол.";
    b.Caption = "Цена";
    c.Caption = "Сумма";
    for (TCol* col : {&a, &b, &c}) {
      col->FieldType = ftInteger;
      col->TotalKind = ttSum;
    }
    // The through column must be marked before the layout, which repeats it on each page.
    MarkThroughAndEmptyCols(run_);
    LayoutPages(run_);
    WriteGroupHead(run_, 0, false, true, 0, rhtNone);
    WriteGroupHead(run_, 1, false, true, 0, rhtNone);
    const int rows[2][3] = {{2, 10, 20}, {3, 5, 15}};
    for (const auto& row : rows) {
      name.Text = "Север";
      a.Text = std::to_string(row[0]);
      b.Text = std::to_string(row[1]);
      c.Text = std::to_string(row[2]);
      // No engine adds up here, so the test keeps the totals of both levels by hand. The tails
      // then show 5, 15 and 35 for the three columns, at both levels, as there is only one region.
      for (int l = 0; l < 2; ++l) {
        a.Totals[l].Sum += row[0];
        b.Totals[l].Sum += row[1];
        c.Totals[l].Sum += row[2];
        ++Level(l).RowCounters[1];
      }
      WriteBodyRowOnce();
    }
    // The tails close from the inner level to the outer one, the reverse of the heads.
    WriteGroupTail(run_, 1, true, 0, rhtNone);
    WriteGroupTail(run_, 0, true, 0, rhtNone);
    // Open tables get their end before the pages are flushed and read; otherwise the text would
    // lack its closing lines.
    CloseAllPageTables(run_);
    FlushPages(run_, false);
    return PageText();
  }
};

TEST_F(LirnPagesGolden, PagesOfAGroupedReport) {
  struct Case {
    TRepType type;
    bool ascii;
    const char* golden;
  };
  for (const Case& c : {Case{rtHTML, false, "pages_html.golden"},
                        Case{rtText, false, "pages_text.golden"},
                        Case{rtText, true, "pages_text866.golden"}}) {
    const std::string text = Build(c.type, c.ascii);
    // With the variable set the golden file is rewritten first, so the comparison below then reads
    // back what this run produced.
    if (std::getenv("QEL_WRITE_GOLDEN")) SaveStrToFile(std::string(QEL_TEST_DATA) + "/" + c.golden, text);
    EXPECT_EQ(text, ReadGolden(c.golden)) << c.golden;
  }
}

}  // namespace
}  // namespace qel
