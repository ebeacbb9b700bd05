// The CSS and OpenDocument texts of cell records.
#include "report/output/qelLirn_Styles.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/classes/stringlist.h"

namespace qel {
namespace {

// Checks the exact texts that the style writers make from cell records, as CSS, OpenDocument XML,
// RTF words and RTF font tables. A cell record goes either straight into one formatter, such as
// CellStyleCss or OdsCellStyle, or into a TRepStyles list that names it, and WriteStyleSheet then
// turns the list into a sheet. Most checks compare whole strings, so the order of attributes, the
// spaces and the line breaks are part of what is held fixed. The cases share no state: each builds
// its own lists, starting from the records and columns that two small helpers make.
TCellProp GoldenCellProps() {
  TCellProp p = DefaultCellProp;
  // Colours keep red in the low byte, so 255 is written as #FF0000; in the same way the border
  // colour 0xFF0000 further down comes out as #0000FF.
  p.FontColor = 255;
  p.BgColor = NoColor;
  p.FontName = "Arial";
  // Font sizes are in half points: 20 is written as 10pt.
  p.FontSize = 20;
  SetCellFontStyleBits(p, 1);
  // Widths and margins are in twips, 20 to the point, and the sides run left, top, right, bottom.
  // The 20 here is therefore a left border of 1PT, and the margins {20, 0, 20, 0} below become the
  // CSS padding 0PT 1PT 0PT 1PT, which starts at the top.
  p.BorderWidth = {20, 0, 0, 0};
  p.BorderStyle[0] = lsSolid;
  p.Margin = {20, 0, 20, 0};
  p.HAlign = haRight;
  p.VAlign = vaMiddle;
  p.NumberFormat = "0";
  p.Wrap = wNoWrap;
  return p;
}

TEST(LirnStyles, CellStyleCssWritesEveryDeclarationInOrder) {
  std::string css;
  CellStyleCss(css, GoldenCellProps());
  EXPECT_EQ(css,
            "text-align:right;vertical-align:Middle;border-left:solid Black 1PT;"
            "border-top:none;border-right:none;border-bottom:none;padding:0PT 1PT 0PT 1PT;"
            "font-family:Arial;font-size:10pt;color:#FF0000;background:window;"
            "font-weight:700;font-style:normal;text-decoration:none;mso-number-format:\"0\";"
            "white-space:nowrap;");

  TCellProp p = DefaultCellProp;
  // An unset colour still gets its declaration in CSS: the text falls back to windowtext here, and
  // the background of the first record to window.
  p.FontColor = NoColor;
  p.BgColor = 0x00FF00;
  // CSS gets whole points, so 21 half points give 10pt and not 10.5pt. The OpenDocument cell style
  // and the Excel page style keep the half.
  p.FontSize = 21;
  p.BorderWidth = {30, 0, 0, 0};
  p.BorderStyle[0] = lsDotDash;
  p.BorderColor[0] = 0xFF0000;
  p.Margin = {0, 0, 0, 0};
  // The style bits are 1 for bold, 2 for italic and 8 for underline. Underlining adds a second
  // declaration, text-underline-style, which the bold record does not have.
  SetCellFontStyleBits(p, 2 | 8);
  p.Wrap = wWrap;
  p.Rotation = 90;
  css.clear();
  CellStyleCss(css, p);
  EXPECT_EQ(css,
            "text-align:left;vertical-align:Top;border-left:dot-dash #0000FF 1.5PT;"
            "border-top:none;border-right:none;border-bottom:none;padding:0PT 0PT 0PT 0PT;"
            "font-family:;font-size:10pt;color:windowtext;background:#00FF00;"
            "font-weight:400;font-style:italic;"
            "text-decoration:underline;text-underline-style:single;"
            "white-space:normal;mso-rotate:90;");
}

// The formats do not have the same set of lines, so one style can fall back differently: a double
// wave is dashed in CSS, double-thin in OpenDocument and has its own word in RTF. lsNone still
// gives a solid line here, so leaving a border out is not the work of these functions; in the cell
// styles a side of zero width is written as none. The CSS and OpenDocument words end in a space
// because another value follows them.
TEST(LirnStyles, LineStyleWordsOfTheThreeFormats) {
  const struct {
    TLineStyle style;
    const char* css;
    const char* ods;
    const char* rtf;
  } cases[] = {
      {lsNone, "solid ", "solid ", "s"},
      {lsHair, "hairline ", "dotted ", "dot"},
      {lsDashed, "dashed ", "fine-dashed ", "dashsm"},
      {lsDoubleWave, "dashed ", "double-thin ", "wavydb"},
      {lsEngrave, "double ", "double-thin ", "engrave"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(CssLineStyle(c.style), c.css);
    EXPECT_STREQ(OdsLineStyle(c.style), c.ods);
    EXPECT_STREQ(LineStyleToRTF(c.style), c.rtf);
  }
}

TEST(LirnStyles, OdsRowStyleIsExactText) {
  std::string out;
  OdsRowStyle(out, "RD_h12_5", 12.5, false);
  EXPECT_EQ(out,
            "<style:style style:name=\"RD_h12_5\" style:family=\"table-row\">"
            "<style:table-row-properties style:row-height=\"12.5mm\" "
            "style:use-optimal-row-height=\"true\"/></style:style>");
  // OdsRowStyle adds to the end of its string, so without this the second style would follow the
  // first.
  out.clear();
  // A height of -1 stands for no height: the row-height attribute is left out, while the
  // optimal-height attribute is written either way.
  OdsRowStyle(out, "rowPageBreak", -1, true);
  EXPECT_EQ(out,
            "<style:style style:name=\"rowPageBreak\" style:family=\"table-row\">"
            "<style:table-row-properties fo:break-before=\"page\" "
            "style:use-optimal-row-height=\"true\"/></style:style>");
}

TEST(LirnStyles, OdsCellStyleWritesTextCellAndParagraphProperties) {
  TCellProp p = GoldenCellProps();
  p.FontSize = 21;
  p.BgColor = -1;  // unset and written without a test: white
  p.Rotation = -90;
  // The golden margins leave no trace in this text, and right alignment becomes "end". The two
  // spaces in "solid  #000000" are expected: one belongs to the line style word and one stands
  // before the colour.
  EXPECT_EQ(OdsCellStyle("r0", p),
            "<style:style style:name=\"r0\" style:family=\"table-cell\" "
            "style:parent-style-name=\"Default\" style:data-style-name=\"0\">"
            "<style:text-properties style:font-name=\"Arial\" fo:font-size=\"10.5pt\" "
            "fo:color=\"#FF0000\" fo:font-weight=\"bold\" fo:font-style=\"normal\" "
            "style:text-underline-style=\"none\"/>"
            "<style:table-cell-properties fo:border-left=\"1PT solid  #000000\" "
            "fo:border-top=\"none\" fo:border-right=\"none\" fo:border-bottom=\"none\" "
            "fo:background-color=\"#FFFFFF\" style:vertical-align=\"middle\" "
            "fo:wrap-option=\"no-wrap\" style:rotation-angle=\"-90\"/>"
            "<style:paragraph-properties fo:text-align=\"end\"/></style:style>");

  // With colours unset and borders at zero width, the text and paragraph elements disappear
  // altogether, but the four borders are still written as none. The style named Default also gets
  // no parent, since its parent would be itself.
  TCellProp plain = DefaultCellProp;
  plain.FontColor = NoColor;
  plain.BgColor = NoColor;
  plain.BorderWidth = {0, 0, 0, 0};
  EXPECT_EQ(OdsCellStyle("Default", plain),
            "<style:style style:name=\"Default\" style:family=\"table-cell\">"
            "<style:table-cell-properties fo:border-left=\"none\" fo:border-top=\"none\" "
            "fo:border-right=\"none\" fo:border-bottom=\"none\"/></style:style>");
  // A text style with nothing to say is still written as an empty element, so its name is defined
  // for whatever refers to it.
  EXPECT_EQ(OdsTextStyle("t0", plain), "<style:style style:name=\"t0\" style:family=\"text\"></style:style>");
}

TEST(LirnStyles, OdsNamesAreEscapedInTheirAttributes) {
  TCellProp p = DefaultCellProp;
  p.FontColor = NoColor;
  p.BgColor = NoColor;
  p.FontName = "A&B \"<x>\"";
  p.NumberFormat = "N&1";
  const std::string style = OdsCellStyle("Default", p);
  EXPECT_NE(style.find(" style:data-style-name=\"N&amp;1\">"), std::string::npos) << style;
  // In the attribute value the ampersand, the quote and the opening angle bracket are replaced;
  // the closing bracket stays as it is, which XML allows there.
  EXPECT_NE(style.find("style:font-name=\"A&amp;B &quot;&lt;x>&quot;\""), std::string::npos)
      << style;
}

TEST(LirnStyles, CalculatedStylesAreNamedByTheirNumberInHex) {
  const struct {
    int before;
    const char* name;
  } cases[] = {{0, "r0"}, {9, "r9"}, {10, "rA"}, {16, "r10"}};
  for (const auto& c : cases) {
    TRepStyles styles(rtHTML);
    // The number in a name is the count of styles already in the list, fixed ones included, in
    // upper-case hex: after 10 fixed styles the next is rA, after 16 it is r10. The fillers are
    // there only to move that count.
    for (int i = 0; i < c.before; ++i) styles.AddFix("f" + std::to_string(i), "x", false);
    TCellProp props = DefaultCellProp;
    props.FontSize = 20;
    TRepStyle* style = styles.FindCalc(props);
    EXPECT_EQ(style->Name, c.name);
    EXPECT_EQ(style->Kind, rstCalc);
    EXPECT_TRUE(style->IsClass);
    // The text of the cell takes no part in the comparison, so cells that differ only in their
    // value share one style.
    props.ValueText = "other value";
    EXPECT_EQ(styles.FindCalc(props), style);
  }
  TRepStyles styles(rtHTML);
  TCellProp props = DefaultCellProp;
  // AddCalc takes the prefix of the name from the caller, with the same numbering from 0. Looking
  // a name up is case-sensitive.
  EXPECT_EQ(styles.AddCalc(props, "t")->Name, "t0");
  props.FontSize = 24;
  EXPECT_EQ(styles.AddCalc(props, "t")->Name, "t1");
  EXPECT_EQ(styles.IndexOfName("t1"), 1);
  EXPECT_EQ(styles.IndexOfName("T1"), -1);
}

TEST(LirnStyles, FindByTextIgnoresStyleNamesAndDeleteNonFrameKeepsFrames) {
  TRepStyles styles(rtFlatODS);
  styles.AddFix("N1", "<number:number-style style:name=\"N1\"><x/></number:number-style>", false);
  styles.AddFrame("f0", "<style:style style:name=\"f0\" style:apply-style-name=\"z\"/>", false);
  // The names are skipped in the comparison, so N9 finds the stored N1 and the caller can reuse
  // it. The next check shows the same for an attribute name in capitals and for the value of
  // apply-style-name. A difference in the content, <y/> against <x/>, gives an empty result.
  EXPECT_EQ(styles.FindByText("<number:number-style style:name=\"N9\"><x/></number:number-style>"),
            "N1");
  EXPECT_EQ(styles.FindByText("<style:style STYLE:NAME=\"q\" style:apply-style-name=\"y\"/>"), "f0");
  EXPECT_EQ(styles.FindByText("<number:number-style><y/></number:number-style>"), "");
  styles.FindCalc(DefaultCellProp);
  styles.AddFrame("f1", "t", true);
  // Both the fixed style N1 and the calculated one go; the frames stay in their order, whichever
  // flag they were added with.
  styles.DeleteNonFrame();
  ASSERT_EQ(styles.Count(), 2);
  EXPECT_EQ(styles.GetItem(0)->Name, "f0");
  EXPECT_EQ(styles.GetItem(1)->Name, "f1");
}

TEST(LirnStyles, CssStyleSheetWritesEachStyleAsItsKindSays) {
  TRepStyles styles(rtHTML);
  std::string out = "left over";
  WriteStyleSheet(styles, out, rtHTML);
  EXPECT_EQ(out, "");

  const TCellProp props = GoldenCellProps();
  styles.FindCalc(props);
  styles.AddFix("table", "x:1;", false);
  std::string css;
  // The expected body comes from CellStyleCss itself, so this case fixes only the wrapping: a
  // class gets a leading dot, while a fixed style added with false is a bare selector.
  CellStyleCss(css, props);
  for (TRepType type : {rtHTML, rtHExcel}) {
    out = "left over";
    WriteStyleSheet(styles, out, type);
    EXPECT_EQ(out, "<style><!--.r0{" + css + "}\ntable{x:1;}\n--></style>") << type;
  }

  // The RTF type leaves the string untouched, because the document text may already be in it; the
  // plain text type empties it, as HTML does when there are no styles.
  out = "{\\rtf1 kept";
  WriteStyleSheet(styles, out, rtRTF);
  EXPECT_EQ(out, "{\\rtf1 kept");
  WriteStyleSheet(styles, out, rtText);
  EXPECT_EQ(out, "");
}

TEST(LirnStyles, OdsTextStyleSheetWritesOneElementALine) {
  TRepStyles styles(rtFlatODS);
  // This flag switches the list to text styles: the result is the bare elements, one to a line,
  // without the font faces, automatic-styles and master-styles sections of the cell sheet.
  styles.TextStyles = true;
  TCellProp props = DefaultCellProp;
  props.FontName = "Arial";
  props.FontColor = NoColor;
  SetCellFontStyleBits(props, 1);
  styles.AddCalc(props, "t");
  styles.AddFrame("f0", "<style:style style:name=\"f0\"/>", false);
  std::string out = "left over";
  WriteStyleSheet(styles, out, rtFlatODS);
  EXPECT_EQ(out, OdsTextStyle("t0", props) + "\n<style:style style:name=\"f0\"/>\n");
  EXPECT_EQ(OdsTextStyle("t0", props),
            "<style:style style:name=\"t0\" style:family=\"text\"><style:text-properties "
            "style:font-name=\"Arial\" fo:font-weight=\"bold\" fo:font-style=\"normal\" "
            "style:text-underline-style=\"none\"/></style:style>");
}

TEST(LirnStyles, ExcelPageStylesFollowThePageSettings) {
  THLirnPageSettings page;
  // Page margins are twips in the order left, top, right, bottom. At 1440 to the inch they become
  // 0.5in and 1in, and the text below starts from the top as CSS does: 1in 0.5in 1in 0.5in.
  page.Margins = {720, 1440, 720, 1440};
  TRepStyles styles(rtHExcel);
  AddPageStyles(styles, page, "Times New Roman", 21);
  ASSERT_EQ(styles.Count(), 3);
  EXPECT_EQ(styles.GetItem(0)->Name, "table");
  EXPECT_FALSE(styles.GetItem(0)->IsClass);
  EXPECT_EQ(styles.GetItem(0)->Text,
            "mso-displayed-decimal-separator:\"\\,\";mso-displayed-thousand-separator:\" \";");
  EXPECT_EQ(styles.GetItem(1)->Name, "@page");
  EXPECT_EQ(styles.GetItem(1)->Text, "margin:1in 0.5in 1in 0.5in;");
  EXPECT_EQ(styles.GetItem(2)->Name, "style0");
  EXPECT_TRUE(styles.GetItem(2)->IsClass);
  EXPECT_EQ(styles.GetItem(2)->Text,
            "mso-number-format:General;text-align:general;vertical-align:top;white-space:nowrap;"
            "mso-rotate:0;mso-background-source:auto;mso-pattern:auto;color:windowtext;"
            "font-size:10.5pt;font-weight:400;font-style:normal;text-decoration:none;"
            "font-family:\"Times New Roman\";mso-generic-font-family:auto;mso-font-charset:204;"
            "border:none;mso-protection:locked visible;mso-style-name:Обычный;mso-style-id:0;");

  // One margin unset drops the margins; the rest of the page still counts.
  page.Margins[3] = -1;
  page.HeaderText = "&CPage &P";
  page.FooterText = "f";
  page.HeaderSpace = 360;
  // Zero counts as a set value and is written as 0in; a negative one, like the margin above, means
  // unset.
  page.FooterSpace = 0;
  page.Landscape = true;
  TRepStyles other(rtHExcel);
  AddPageStyles(other, page, "Arial", 20);
  EXPECT_EQ(other.GetItem(1)->Text,
            "mso-header-data:\"&CPage &P\";mso-footer-data:\"f\";mso-header-margin:0.25in;"
            "mso-footer-margin:0in;mso-page-orientation:landscape;");

  // Without page settings there is no "@page" style.
  TRepStyles plain(rtHExcel);
  AddPageStyles(plain, THLirnPageSettings{}, "Arial", 20);
  ASSERT_EQ(plain.Count(), 2);
  EXPECT_EQ(plain.GetItem(1)->Name, "style0");
}

// Name-only entries are never measured, so they need no canvas.
TEST(LirnStyles, NameOnlyFontsAreListedOncePerName) {
  TTextSizes sizes(nullptr);
  TTextSize* arial = sizes.AddFontName("Arial");
  EXPECT_EQ(sizes.AddFontName("Arial"), arial);
  sizes.AddFontName("Courier New");
  EXPECT_EQ(sizes.GetFontTableRTF(), "{\\fonttbl\\f0 Arial;\\f1 Courier New;}");
  // The index comes back as text, and an unknown name gives an empty string rather than 0, which
  // would be the first font.
  EXPECT_EQ(sizes.FontIndexRTF("Courier New"), "1");
  EXPECT_EQ(sizes.FontIndexRTF("Times"), "");
  EXPECT_EQ(TTextSizes(nullptr).GetFontTableRTF(), "{\\fonttbl}");
}

// Appends one column. The width is in twips and a negative one means that no width is given; level
// 0 lies outside every outline group.
void AddSubCol(TMaskSubCols& cols, std::int32_t width, std::int32_t level = 0, bool visible = true) {
  TMaskSubCol& col = cols.Add();
  col.Width = width;
  col.OutlineLevel = level;
  col.Visible = visible;
}

// A column without a width still gets its style, so the number in rcoN stays the column's own
// index. Zero is a real width and is written as 0mm. Styles are parted by line breaks with none
// after the last, and the final argument set to true suppresses them all.
TEST(LirnStyles, OdsColumnStylesGiveAWidthOnlyWhereThereIsOne) {
  TMaskSubCols cols;
  AddSubCol(cols, 1440);
  AddSubCol(cols, -1);
  AddSubCol(cols, 0);
  std::string out;
  OdsColumnStyles(out, cols, false);
  EXPECT_EQ(out,
            "<style:style style:name=\"rco0\" style:family=\"table-column\">"
            "<style:table-column-properties style:column-width=\"25.4mm\"/></style:style>\n"
            "<style:style style:name=\"rco1\" style:family=\"table-column\">"
            "<style:table-column-properties/></style:style>\n"
            "<style:style style:name=\"rco2\" style:family=\"table-column\">"
            "<style:table-column-properties style:column-width=\"0mm\"/></style:style>");
  out.clear();
  OdsColumnStyles(out, cols, true);
  EXPECT_EQ(out, "");
}

// The outline levels 0, 2, 1, 0 drive the groups: before the second column two groups open at
// once, one closes before the third and the other before the fourth. The second column is hidden
// and has no width, and its element names no style. The range "C" puts the header tags directly
// round the third column, inside its group; a reversed range or one without an end marks no header
// columns.
TEST(LirnStyles, OdsTableColumnsWithPrintTitlesGroupsAndHiddenColumns) {
  TMaskSubCols cols;
  AddSubCol(cols, 100, 0);
  AddSubCol(cols, -1, 2, false);
  AddSubCol(cols, 100, 1);
  AddSubCol(cols, 100, 0);
  const std::string c0 = "<table:table-column table:style-name=\"rco0\"/>";
  const std::string c1 = "<table:table-column table:visibility=\"collapse\"/>";
  const std::string c2 = "<table:table-column table:style-name=\"rco2\"/>";
  const std::string c3 = "<table:table-column table:style-name=\"rco3\"/>";
  const std::string groups = "<table:table-column-group><table:table-column-group>";
  const std::string head = "<table:table-header-columns>", headEnd = "</table:table-header-columns>";
  const std::string groupEnd = "</table:table-column-group>";
  struct Case {
    std::string range, expected;
  } cases[] = {
      {"", c0 + groups + c1 + groupEnd + c2 + groupEnd + c3},
      {"$C:$A", c0 + groups + c1 + groupEnd + c2 + groupEnd + c3},
      {"C", c0 + groups + c1 + groupEnd + head + c2 + headEnd + groupEnd + c3},
      {"$B:$Z", c0 + groups + head + c1 + groupEnd + c2 + groupEnd + c3 + headEnd},
      {"A:", c0 + groups + c1 + groupEnd + c2 + groupEnd + c3},
  };
  for (const Case& c : cases) {
    std::string out;
    OdsTableColumns(out, cols, c.range, false);
    EXPECT_EQ(out, c.expected) << c.range;
  }
  // A level still open at the end is closed there.
  TMaskSubCols open;
  AddSubCol(open, 100, 1);
  std::string out;
  OdsTableColumns(out, open, "", false);
  EXPECT_EQ(out, "<table:table-column-group><table:table-column table:style-name=\"rco0\"/>" +
                     groupEnd);
  out.clear();
  OdsTableColumns(out, open, "A", true);
  EXPECT_EQ(out, "");
}

TEST(LirnStyles, OdsCellStyleSheetWritesFacesStylesAndMasterPages) {
  TRepStyles cells(rtFlatODS);
  TCellProp props = DefaultCellProp;
  props.FontName = "Times";
  cells.FindCalc(props);
  cells.AddFix("N1", "<number:number-style style:name=\"N1\"/>", false);
  TRepStyles texts(rtFlatODS);
  texts.TextStyles = true;
  props.FontName = "Arial";
  texts.AddCalc(props, "t");
  TRepStyles frames(rtFlatODS);
  frames.TextStyles = true;
  frames.AddFrame("f0", "<F0/>", true);
  frames.AddFrame("f1", "<F1/>", true);
  TStringList extra;
  // Times is also the font of the cell style, yet it must appear once among the faces. The faces
  // are sorted, so A&B comes before Arial, and the name is escaped in both attributes.
  extra.Add("Times");
  extra.Add("A&B");
  TMaskSubCols cols;
  AddSubCol(cols, 567);

  // The parts hold pointers to the lists above, so those must live until WriteStyleSheet returns.
  TOdsSheetParts parts;
  parts.ExtraFontNames = &extra;
  parts.Cols = &cols;
  parts.TextStyles = &texts;
  parts.FrameStyles = &frames;
  parts.PageLayouts = {"<PL1/>", "<PL2/>"};
  parts.HasSheetNames = true;
  parts.SheetCount = 2;
  // An empty header gives no header element, and a list shorter than the sheet count is allowed:
  // the second sheet has no footer entry and is written without one.
  parts.Headers = {"", "<H2/>"};
  parts.Footers = {"<F1/>"};
  std::string out = "left over";
  WriteStyleSheet(cells, out, rtFlatODS, &parts);

  std::string expected =
      "<office:font-face-decls>\n"
      "<style:font-face style:name=\"A&amp;B\" svg:font-family=\"A&amp;B\"/>\n\n"
      "<style:font-face style:name=\"Arial\" svg:font-family=\"Arial\"/>\n\n"
      "<style:font-face style:name=\"Times\" svg:font-family=\"Times\"/>\n"
      "</office:font-face-decls>\n"
      "<office:automatic-styles>";
  // The single styles are made by the same formatters, so this case fixes the order of the
  // sections and the line breaks between them. OdsColumnStyles and OdsRowStyle end without a line
  // break, hence the ones added by hand.
  OdsColumnStyles(expected, cols, false);
  expected += "\n";
  OdsRowStyle(expected, "rowPageBreak", -1, true);
  expected += "\n";
  OdsRowStyle(expected, "RD", -1, false);
  expected += "\n" + OdsCellStyle("r0", cells.GetItem(0)->Props) + "\n" +
              "<number:number-style style:name=\"N1\"/>\n" +
              OdsTextStyle("t0", texts.GetItem(0)->Props) + "\n\n" +
              "<F0/>\n<F1/>\n\n<PL1/>\n<PL2/>\n</office:automatic-styles>\n"
              "<office:master-styles>\n"
              "<style:master-page style:name=\"mp1\" style:page-layout-name=\"pm1\">\n"
              "<style:footer><F1/></style:footer>\n</style:master-page>\n"
              "<style:master-page style:name=\"mp2\" style:page-layout-name=\"pm2\">\n"
              "<style:header><H2/></style:header>\n</style:master-page>\n"
              "</office:master-styles>";
  EXPECT_EQ(out, expected);
}

// Extra font names alone do not bring in the font faces or the automatic styles; it takes a column
// or a cell style. The master styles are written even when empty.
TEST(LirnStyles, OdsCellStyleSheetWithoutColumnsOrStylesKeepsOnlyTheMasterStyles) {
  TRepStyles cells(rtFlatODS);
  TStringList extra;
  extra.Add("Times");
  TOdsSheetParts parts;
  parts.ExtraFontNames = &extra;
  std::string out;
  WriteStyleSheet(cells, out, rtFlatODS, &parts);
  EXPECT_EQ(out, "<office:master-styles>\n</office:master-styles>");

  // The no-table mode writes no column styles; the cell styles still count.
  TMaskSubCols cols;
  AddSubCol(cols, 567);
  parts.Cols = &cols;
  parts.NoTableMode = true;
  WriteStyleSheet(cells, out, rtFlatODS, &parts);
  EXPECT_EQ(out, "<office:master-styles>\n</office:master-styles>");
  cells.FindCalc(DefaultCellProp);
  WriteStyleSheet(cells, out, rtFlatODS, &parts);
  EXPECT_EQ(out.find("rco"), std::string::npos);
  // Searching backwards from position 0 can match only at the very start, so this tests that the
  // sheet begins with the font faces. The check after it shows the row styles coming first where
  // the column styles would have stood.
  EXPECT_EQ(out.rfind("<office:font-face-decls>\n<style:font-face style:name=\"Times\"", 0), 0u);
  EXPECT_NE(out.find("<office:automatic-styles>\n<style:style style:name=\"rowPageBreak\""),
            std::string::npos);
}

}  // namespace
}  // namespace qel
