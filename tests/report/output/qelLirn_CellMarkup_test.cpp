// Escaping and repairing cell markup.
#include "report/output/qelLirn_CellMarkup.h"

#include "platform/rtl/codepages.h"
#include "report/output/qelLirn_RepClasses.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace qel {
namespace {

// Already escaped text is escaped again: "&amp;" comes out as "&amp;amp;", since the function
// can't tell markup from text. A caller must therefore escape a text once only.
TEST(LirnCellMarkup, HtmlEscapingIsOnePass) {
  // The last argument turns each blank into "&nbsp;"; with false, as in the next check, blanks
  // stay, and so do ">" and the double quote beside the "<br/>" break.
  EXPECT_EQ(HTMLEscapeText("a<b & c", "<br/>", true), "a&lt;b&nbsp;&amp;&nbsp;c");
  EXPECT_EQ(HTMLEscapeText("a<b & c>\"", "<br/>", false), "a&lt;b &amp; c>\"");
  // "\r\n" counts as one break, and a lone "\n" or "\r" as one each. The reversed pair "\n\r" is
  // two breaks, hence the "||" between 4 and 5.
  EXPECT_EQ(HTMLEscapeText("1\r\n2\n3\r4\n\r5", "|", false), "1|2|3|4||5");
  EXPECT_EQ(HTMLEscapeText("&amp;", "", false), "&amp;amp;");
  EXPECT_EQ(HTMLEscapeText("", "<br/>", true), "");
  // Texts with nothing to escape come back whole, blanks only kept where no
  // non-breaking space is asked for; the escaping starts at the first
  // special character however late it comes.
  EXPECT_EQ(HTMLEscapeText("plain \xCF\xF0\xE8\xEC\xE5\xF0", "<br/>", false),
            "plain \xCF\xF0\xE8\xEC\xE5\xF0");
  EXPECT_EQ(HTMLEscapeText("two words", "<br/>", true), "two&nbsp;words");
  EXPECT_EQ(HTMLEscapeText("abcdefgh\n", "<br/>", false), "abcdefgh<br/>");
  // Special characters side by side, at both ends, and a break text longer
  // than what it replaces: the result is sized before it is written.
  EXPECT_EQ(HTMLEscapeText("&&< x\r\n\r", "<br/>", true), "&amp;&amp;&lt;&nbsp;x<br/><br/>");
  // An empty break text removes line breaks altogether, so a text made of nothing else ends up
  // empty.
  EXPECT_EQ(HTMLEscapeText("\r\n", "", false), "");
}

// Braces and backslashes get a backslash in front, because RTF reads them as syntax. The HTML
// specials pass through untouched.
TEST(LirnCellMarkup, RtfEscaping) {
  // The blank after "\par" ends the control word and isn't shown. Without it the following "d"
  // would join on and make "\pard", a different RTF word.
  EXPECT_EQ(RTFEscapeText("a{b}\\c\r\nd"), "a\\{b\\}\\\\c\\par d");
  EXPECT_EQ(RTFEscapeText("1\n2\r3"), "1\\par 2\\par 3");
  EXPECT_EQ(RTFEscapeText("plain <&> text"), "plain <&> text");
  EXPECT_EQ(RTFEscapeText("abcdefgh}"), "abcdefgh\\}");
  EXPECT_EQ(RTFEscapeText("{}\\\r\n\n"), "\\{\\}\\\\\\par \\par ");
}

// A cell's text is escaped into the buffer its last row left: whatever the
// buffer held, longer or shorter, only the new text's escape stays.
TEST(LirnCellMarkup, EscapingIntoAUsedBufferLeavesOnlyTheNewText) {
  const struct {
    const char* in;
    const char* html;  // blanks as non-breaking spaces, "<br/>" breaks
    const char* rtf;
  } cases[] = {
      {"a<b & c", "a&lt;b&nbsp;&amp;&nbsp;c", "a<b & c"},
      {"plain", "plain", "plain"},
      {"", "", ""},
      {"x\r\ny", "x<br/>y", "x\\par y"},
      {"{1}\\2", "{1}\\2", "\\{1\\}\\\\2"},
      {"&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&",
       "&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;"
       "&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;"
       "&amp;&amp;&amp;&amp;&amp;&amp;",
       "&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&"},
  };
  // An empty buffer, one shorter than most results and one of 100 bytes: the "#" occurs in no
  // expected text, so a tail that wasn't cut off shows up at once.
  const std::string leftOvers[] = {"", "x", std::string(100, '#')};
  for (const auto& c : cases)
    for (const std::string& leftOver : leftOvers) {
      std::string html = leftOver;
      HTMLEscapeTextInto(html, c.in, "<br/>", true);
      EXPECT_EQ(html, c.html) << c.in << " over " << leftOver.size();
      std::string rtf = leftOver;
      RTFEscapeTextInto(rtf, c.in);
      EXPECT_EQ(rtf, c.rtf) << c.in << " over " << leftOver.size();
    }
  // The text and the buffer may be one string.
  std::string same = "a & b";
  // Source and target are the same object here. The "&" grows from one byte to five, so writing
  // forward over the source would destroy the " b" before it is read.
  HTMLEscapeTextInto(same, same, "<br/>", false);
  EXPECT_EQ(same, "a &amp; b");
}

// Short and long texts, narrow and wide results, short and long line
// break markup, escaped into another string and into the text itself.
TEST(LirnCellMarkup, EscapingHoldsForTextsOfAnyLength) {
  const auto times = [](int n, const std::string& piece) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
  };
  const std::string odsBreak = "</text:p><text:p>";
  // One "\n" grows into 2000 bytes with this break, so the size of the result can't be estimated
  // from the length of the input alone.
  const std::string longBreak(2000, '|');
  // The flat ODS break changes more than line ends: in the case with "\x01" and "\x1F" the control
  // characters vanish and ">" becomes "&gt;", whereas ">" stays as it is beside "<br/>" in
  // HtmlEscapingIsOnePass. The first two inputs are 64 and 65 bytes long, counting the "&".
  const struct {
    std::string in, lineBreak;
    bool blankAsNbsp;
    std::string out;
  } cases[] = {
      {"&" + std::string(63, 'b'), "<br/>", false, "&amp;" + std::string(63, 'b')},
      {"&" + std::string(64, 'b'), "<br/>", false, "&amp;" + std::string(64, 'b')},
      {std::string(300, 'a') + "<", "<br/>", false, std::string(300, 'a') + "&lt;"},
      {std::string(256, ' '), "<br/>", true, times(256, "&nbsp;")},
      {"<" + std::string(400, ' ') + "&", "<br/>", true,
       "&lt;" + times(400, "&nbsp;") + "&amp;"},
      {"a\r\nb\nc\rd", odsBreak, false, "a" + odsBreak + "b" + odsBreak + "c" + odsBreak + "d"},
      {"x\x01y>\x1F" "z\r\n", odsBreak, false, "xy&gt;z" + odsBreak},
      {"1\n2", longBreak, false, "1" + longBreak + "2"},
      {times(100, "\n"), "<br class=\"wide\"/>", false, times(100, "<br class=\"wide\"/>")},
  };
  // Each case runs twice, once over foreign leftovers and once with the text as its own target.
  // Both must give the same bytes, so overlap may not influence the result. Failures print the
  // input's size, as the texts themselves are long.
  for (const auto& c : cases) {
    std::string out = "left over";
    HTMLEscapeTextInto(out, c.in, c.lineBreak, c.blankAsNbsp);
    EXPECT_EQ(out, c.out) << c.in.size() << " bytes";
    std::string same = c.in;
    HTMLEscapeTextInto(same, same, c.lineBreak, c.blankAsNbsp);
    EXPECT_EQ(same, c.out) << c.in.size() << " bytes, in place";
  }
  // Only the two braces grow, so 2002 bytes become 2004, with the unchanged middle moved along by
  // one byte.
  std::string rtf = "{" + std::string(2000, 'r') + "}";
  RTFEscapeTextInto(rtf, rtf);
  EXPECT_EQ(rtf, "\\{" + std::string(2000, 'r') + "\\}");
}

// A text with nothing to escape takes the place of the buffer's bytes, of
// any size up to the buffer's own or past it, and stays when it is the
// buffer itself.
TEST(LirnCellMarkup, PlainTextsReplaceTheBufferWhole) {
  // The calls build on one another: six bytes replaced by six, then by two, then by none.
  // Reordering them would change which size relations are covered.
  std::string out = "abcdef";
  HTMLEscapeTextInto(out, "uvwxyz", "<br/>", true);
  EXPECT_EQ(out, "uvwxyz");
  HTMLEscapeTextInto(out, "pq", "<br/>", true);
  EXPECT_EQ(out, "pq");
  HTMLEscapeTextInto(out, "", "<br/>", true);
  EXPECT_EQ(out, "");
  out = std::string(300, '#');
  const std::string longText(200, 'z');
  HTMLEscapeTextInto(out, longText, "<br/>", false);
  EXPECT_EQ(out, longText);
  // The text has 64 characters, none of them special, and no two neighbours are alike, so a byte
  // copied to the wrong place is noticed.
  const std::string mixed = "1234567890abcdefghij-klmnopqrstuvwxyz.ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (size_t size = 0; size <= mixed.size(); ++size) {
    // The buffer is filled anew with 64 "#" in each round. Otherwise the previous, one byte
    // shorter prefix would already hold nearly the whole answer and hide a missed copy.
    out = std::string(mixed.size(), '#');
    HTMLEscapeTextInto(out, mixed.substr(0, size), "<br/>", false);
    ASSERT_EQ(out, mixed.substr(0, size)) << size;
  }
  std::string same = "no specials";
  HTMLEscapeTextInto(same, same, "<br/>", false);
  EXPECT_EQ(same, "no specials");
}

// An entity cut off at the end of a text is completed from the letters that are left: "x&l"
// becomes "x&lt;" and "x&nbs" becomes "x&nbsp;". If no known entity starts that way, as with "&q",
// or nothing follows the "&", the rest is dropped from the "&" on. A whole "&amp;" stays.
TEST(LirnCellMarkup, FixCutEntityCompletesOrDrops) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"x&a", "x&amp;"},   {"x&l", "x&lt;"}, {"x&n", "x&nbsp;"}, {"x&q", "x"},
      {"x&", "x"},         {"x&amp;", "x&amp;"}, {"x&nbs", "x&nbsp;"}, {"&a", "&amp;"},
      {"x&abcdef", "x&abcdef"},  // the "&" lies before the last five characters
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string text = c.in;
    FixCutEntity(text);
    EXPECT_EQ(text, c.out) << c.in;
  }
}

// The attribute goes from its name to its closing quote, at each place it occurs. The blanks
// before it remain, so "<s" is followed by two blanks: the one before the removed attribute and
// the one before x.
TEST(LirnCellMarkup, RemoveAttributeInAnyCaseKeepsTheBlankBefore) {
  std::string text = "<s style:name=\"a\" x=\"1\" STYLE:NAME=\"b\"/>";
  RemoveAttribute(text, "style:name");
  EXPECT_EQ(text, "<s  x=\"1\" />");
  // A value whose closing quote is missing is removed up to the end of the text, which takes along
  // whatever follows it.
  text = "<s style:name=\"open";
  RemoveAttribute(text, "style:name");
  EXPECT_EQ(text, "<s ");
  text = "<s x=\"1\"/>";
  RemoveAttribute(text, "style:name");
  EXPECT_EQ(text, "<s x=\"1\"/>");
}

TEST(LirnCellMarkup, LineBreakMarkupOfEachReportType) {
  // The allowed flag overrides the type: rtHTML with false gives no markup. RTF reports share the
  // "<br/>" and the isHtml flag of the HTML types, while flat ODS has markup that isn't HTML.
  const struct {
    TRepType type;
    bool allowed;
    bool markup;
    const char* lineBreak;
    bool isHtml;
  } cases[] = {
      {rtHTML, true, true, "<br/>", true},
      {rtRTF, true, true, "<br/>", true},
      {rtHExcel, true, true, "<br/>", true},
      {rtFlatODS, true, true, "</text:p><text:p>", false},
      {rtText, true, false, "", false},
      {rtExcel, true, false, "", false},
      {rtNone, true, false, "", false},
      {rtHTML, false, false, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    // The outputs start as the opposite of what is expected, and lineBreak as "old", so a result
    // that the function leaves unset fails the check even where the answer is false or empty.
    bool markup = !c.markup, isHtml = !c.isHtml;
    std::string lineBreak = "old";
    GetLineBreakMarkup(c.type, c.allowed, markup, lineBreak, isHtml);
    EXPECT_EQ(markup, c.markup);
    EXPECT_EQ(lineBreak, c.lineBreak);
    EXPECT_EQ(isHtml, c.isHtml);
  }
}

// The styles hold "td" for the default record, so cells of it carry no class.
void NameDefaultStyleTd(TRepStyles& styles) { styles.AddCalc(DefaultCellProp, "r")->Name = "td"; }

TCellProp BoldProps() {
  TCellProp props = DefaultCellProp;
  SetCellFontStyleBits(props, 1);
  return props;
}

TEST(LirnCellMarkup, HtmlCellsStartWithTheirClassAndLeaveTheTagOpen) {
  TRepStyles styles(rtHTML);
  NameDefaultStyleTd(styles);
  // HtmlCell puts "<BR>" in place of an empty or blank text, while HtmlGridCell keeps the text as
  // given. Neither escapes, as "a<b" shows, so the text must be ready as markup when it is passed
  // in. The closing "</td>" is left to the caller.
  struct Case {
    bool grid;
    std::string text, attributes;
    bool bold;
    std::string expected;
  } cases[] = {
      {false, "   ", "", false, "<td><BR>"},
      {false, "", "", false, "<td><BR>"},
      {true, "   ", "", false, "<td>   "},
      {true, "", "colspan=2", false, "<td colspan=2>"},
      {false, "a<b", "rowspan=3", true, "<td class=r1 rowspan=3>a<b"},
      {true, " x ", "", true, "<td class=r1> x "},
  };
  for (const Case& c : cases) {
    // The "[" stands for a row already begun: the cell has to be appended to it, not replace it.
    std::string out = "[";
    const TCellProp props = c.bold ? BoldProps() : DefaultCellProp;
    if (c.grid)
      HtmlGridCell(out, c.text, c.attributes, props, styles);
    else
      HtmlCell(out, c.text, c.attributes, props, styles);
    EXPECT_EQ(out, "[" + c.expected) << c.text << "|" << c.attributes;
  }
  // Only two styles exist after six cells, the default and the bold one, because cells with equal
  // properties share a record.
  EXPECT_EQ(styles.Count(), 2);
}

TEST(LirnCellMarkup, OdsCellsWriteCoveredCellsTypedValuesAndUtf8Text) {
  TRepStyles styles(rtFlatODS);
  NameDefaultStyleTd(styles);
  // The value type picks the attributes: 6 writes "float" with office:value, 11 writes "date" with
  // office:date-value, and 15 writes none. ValueText goes into the attribute, so the cell can show
  // "1,5" while its value reads "1.5".
  TCellProp number = BoldProps();
  number.ValueType = 6;
  number.ValueText = "1.5";
  TCellProp date = DefaultCellProp;
  date.ValueType = 11;
  date.ValueText = "2024-01-31";
  TCellProp blob = DefaultCellProp;
  blob.ValueType = 15;
  blob.ValueText = "x";
  // before and after count the covered cells on either side. None writes nothing, one writes a
  // single element, and more write one element with a repeat count, so 2 gives
  // number-columns-repeated="2". Typed values are written only with typed set and groupHead clear;
  // the style name stays either way.
  struct Case {
    std::string text, attributes;
    std::int32_t before, after;
    const TCellProp* props;
    bool typed, groupHead;
    std::string expected;
  } cases[] = {
      {"", "", 0, 0, &DefaultCellProp, true, false, "<table:table-cell></table:table-cell>"},
      {"Привет", "", 2, 1, &DefaultCellProp, true, false,
       "<table:covered-table-cell table:number-columns-repeated=\"2\"/><table:table-cell>"
       "<text:p>\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82</text:p>"
       "</table:table-cell><table:covered-table-cell/>"},
      {"", "", 1, 3, &DefaultCellProp, true, false,
       "<table:covered-table-cell /><table:table-cell></table:table-cell>"
       "<table:covered-table-cell table:number-columns-repeated=\"3\"/>"},
      {"1,5", "table:number-columns-spanned=\"2\"", 0, 0, &number, true, false,
       "<table:table-cell table:style-name=\"r1\" office:value-type=\"float\" "
       "office:value=\"1.5\" table:number-columns-spanned=\"2\"><text:p>1,5</text:p>"
       "</table:table-cell>"},
      {"1,5", "", 0, 0, &number, true, true,
       "<table:table-cell table:style-name=\"r1\"><text:p>1,5</text:p></table:table-cell>"},
      {"1,5", "", 0, 0, &number, false, false,
       "<table:table-cell table:style-name=\"r1\"><text:p>1,5</text:p></table:table-cell>"},
      {"d", "", 0, 0, &date, true, false,
       "<table:table-cell office:value-type=\"date\" office:date-value=\"2024-01-31\">"
       "<text:p>d</text:p></table:table-cell>"},
      {"b", "", 0, 0, &blob, true, false,
       "<table:table-cell><text:p>b</text:p></table:table-cell>"},
  };
  for (const Case& c : cases) {
    std::string out;
    // The covered cells after the cell come before those in front of it in the argument list; both
    // are plain integers, so swapping them would still compile.
    OdsCell(out, c.text, c.attributes, c.after, *c.props, styles, c.before, c.typed, c.groupHead);
    EXPECT_EQ(out, c.expected) << c.text << "|" << c.before << "|" << c.after;
  }
}

// A cell of usual size is put together apart and appended, a larger one
// straight in the row's text: at either side of that bound and far past
// it the cell follows what the row held, whole and in order.
TEST(LirnCellMarkup, OdsCellsOfEverySizeAppendWhole) {
  TRepStyles styles(rtFlatODS);
  NameDefaultStyleTd(styles);
  TCellProp number = BoldProps();
  number.ValueType = 6;
  number.ValueText = "12345.67";
  for (size_t size : {1u, 100u, 125u, 126u, 127u, 128u, 129u, 130u, 131u, 132u, 140u, 3000u}) {
    std::string text;
    // Every third byte is a windows-1251 letter that takes two bytes in UTF-8. A text of 126 bytes
    // holds 42 of them and becomes 168 bytes, so the size written differs from the size passed in.
    for (size_t i = 0; i < size; ++i) text += i % 3 == 0 ? '\xC6' : static_cast<char>('a' + i % 26);
    std::string out = "[row]";
    OdsCell(out, text, "", 1, number, styles, 0, true, false);
    EXPECT_EQ(out, "[row]<table:table-cell table:style-name=\"r1\" office:value-type=\"float\" "
                   "office:value=\"12345.67\"><text:p>" + Cp1251ToUtf8(text) +
                   "</text:p></table:table-cell><table:covered-table-cell/>")
        << size;
  }
}

// A cell put after the opening OdsCellHead made for it comes out as the
// whole cell would: for every kind of value, with and without its text,
// with typed values off and in a group head, in the style "td" (no name)
// and a named one, and for texts past the buffer.
TEST(LirnCellMarkup, OdsCellsAfterTheirKeptOpeningMatchWholeCells) {
  TRepStyles styles(rtFlatODS);
  NameDefaultStyleTd(styles);
  const TRepStyle& plain = *styles.FindCalc(DefaultCellProp);
  const TRepStyle& bold = *styles.FindCalc(BoldProps());
  // The loops rely on the default record being named "td", the name that leaves out
  // table:style-name. If it were named otherwise, the unnamed style would not be covered, so the
  // test stops here.
  ASSERT_EQ(plain.Name, "td");
  // {6, ""} has a numeric type but no value, and type 7 has a value but is never written as typed.
  // Both must come out as plain text cells.
  const struct {
    std::int32_t type;
    const char* value;
  } values[] = {{0, ""}, {6, "-12.5"}, {6, ""}, {5, "true"}, {11, "2024-03-05"}, {7, "x"}};
  for (const TRepStyle* style : {&plain, &bold}) {
    for (const auto& v : values) {
      // The two bits of flags give the four combinations of typed and inHead. Only flags 1, typed
      // outside a group head, can yield value attributes.
      for (int flags = 0; flags < 4; ++flags) {
        const bool typed = (flags & 1) != 0;
        const bool inHead = (flags & 2) != 0;
        for (const size_t size : {size_t{0}, size_t{5}, size_t{1400}, size_t{3000}}) {
          SCOPED_TRACE(std::string(style->Name) + " " + std::to_string(v.type) + " " +
                       v.value + " " + std::to_string(flags) + " " + std::to_string(size));
          std::string text;
          for (size_t i = 0; i < size; ++i) text += i % 3 == 0 ? '\xC6' : 'a';
          std::string expected = "[row]", out = "[row]";
          // Two cells are written in a row so that the same kept opening is used twice, the second
          // time with a different text. Anything the first cell left in the opening would show in
          // the second.
          OdsCellOfValue(expected, text, "", 0, v.type, v.value, *style, 0, typed, inHead);
          OdsCellOfValue(expected, "b", "", 0, v.type, v.value, *style, 0, typed, inHead);
          std::string head;
          // The opening is told only whether there is a value, not which one. The value itself is
          // passed to AddAfterHead, so one opening can serve cells that differ in value, as long
          // as type, style and flags agree.
          const bool valued = OdsCellHead(head, v.type, *v.value != 0, *style, typed, inHead);
          // The result must be handed on to AddAfterHead, which needs it to know whether the value
          // has to be completed. "-12.5" of type 6 gives true with flags 1 and false with flags 3.
          EXPECT_EQ(valued, typed && !inHead && *v.value != 0 && v.type != 7);
          {
            TGridCellBuffer cells(out);
            cells.AddAfterHead(head, valued, v.value, text);
            cells.AddAfterHead(head, valued, v.value, "b");
            // Cells may still be waiting in the buffer, so out is complete only after Flush and is
            // compared after that.
            cells.Flush();
          }
          EXPECT_EQ(out, expected);
        }
      }
    }
  }
}

// A flat ODS cell's text comes in UTF-8 whatever its length and wherever
// its letters past ASCII stand: plain texts up to 16 bytes and longer, a
// letter at the first, a middle or the last byte, or at none. "\xC0" is
// the letter A of windows-1251, "\xD0\x90" in UTF-8.
TEST(LirnCellMarkup, OdsCellTextsOfEveryLengthComeInUtf8) {
  TRepStyles styles(rtFlatODS);
  NameDefaultStyleTd(styles);
  const TRepStyle& plain = *styles.FindCalc(DefaultCellProp);
  const std::string start = "<table:table-cell><text:p>";
  const std::string end = "</text:p></table:table-cell>";
  std::string head;
  OdsCellHead(head, 0, false, plain, true, false);
  for (size_t size = 1; size <= 18; ++size) {
    // wide is the position of the one letter past ASCII. The value size is never reached by the
    // loop below, so it gives a pure ASCII text. For size 1 the other three all mean position 0.
    for (const size_t wide : {size, size_t{0}, size / 2, size - 1}) {
      SCOPED_TRACE(std::to_string(size) + " " + std::to_string(wide));
      std::string text, utf8;
      for (size_t i = 0; i < size; ++i) {
        // With size 3 and wide 1 the text is "a", "\xC0", "c", three bytes, and the expected UTF-8
        // has four: "a", "\xD0\x90", "c".
        text += i == wide ? '\xC0' : static_cast<char>('a' + i);
        utf8 += i == wide ? std::string("\xD0\x90") : std::string(1, static_cast<char>('a' + i));
      }
      std::string whole;
      OdsCellOfValue(whole, text, "", 0, 0, "", plain, 0, true, false);
      EXPECT_EQ(whole, start + utf8 + end);
      std::string gathered;
      TGridCellBuffer cells(gathered);
      // AddAfterHead also returns the cell's text as it was converted to UTF-8, and this is
      // checked before the buffer is flushed.
      EXPECT_EQ(cells.AddAfterHead(head, false, "", text), utf8);
      cells.Flush();
      EXPECT_EQ(gathered, start + utf8 + end);
    }
  }
}

// An Excel-HTML cell gathered comes out as HtmlCellAfterHead writes it, the
// text as it is, also past the buffer.
TEST(LirnCellMarkup, HtmlCellsGatheredMatchThoseWrittenOneByOne) {
  std::string expected = "<tr>", out = "<tr>";
  TGridCellBuffer cells(out);
  // Small and large texts alternate, so that small cells are waiting when a large one arrives.
  // They must reach the row before it, or the order breaks.
  for (const size_t size : {0, 7, 3000, 2000, 5000, 1}) {
    // The remainders are 0, 0, 4, 5, 2 and 1, so most cells have a class of their own and cells in
    // the wrong order can't pass unnoticed.
    const std::string head = "<td class=r" + std::to_string(size % 7) + ">";
    const std::string text(size, ' ');
    HtmlCellAfterHead(expected, head, text, false);
    cells.AddHtml(head, text);
  }
  cells.Flush();
  EXPECT_EQ(out, expected);
  // Comparing the two ways of writing would miss an error they share, so the start is also checked
  // literally. "<tr>" has 4 characters and the first opening 13, then come 6 of the next: 23. The
  // first cell is empty and gets no "<BR>".
  EXPECT_EQ(out.substr(0, 23), "<tr><td class=r0><td cl");
}

// A row's cells gathered before they reach its text come out as cells
// written one by one would: in order with what the row held and what is
// written between flushes, a cell with covered cells beside it, one past
// the buffer, and cells that fill the buffer on the way.
TEST(LirnCellMarkup, OdsCellsGatheredForARowMatchThoseWrittenOneByOne) {
  TRepStyles styles(rtFlatODS);
  NameDefaultStyleTd(styles);
  TCellProp number = BoldProps();
  number.ValueType = 6;
  number.ValueText = "12345.67";
  const TRepStyle& plain = *styles.FindCalc(DefaultCellProp);
  const TRepStyle& bold = *styles.FindCalc(number);
  struct Cell {
    size_t size;
    std::int32_t before, after;
    bool typed;
  };
  const auto textOf = [](size_t size) {
    std::string text;
    for (size_t i = 0; i < size; ++i) text += i % 3 == 0 ? '\xC6' : static_cast<char>('a' + i % 26);
    return text;
  };
  // Sizes 1314 to 1324 go up by two and, with their two-byte letters, come to 1752, 1755, 1758,
  // 1760, 1763 and 1766 bytes of UTF-8, so the fill of the buffer varies in small steps from cell
  // to cell.
  const std::vector<std::vector<Cell>> rows = {
      {{10, 0, 0, true}, {0, 0, 0, false}, {7, 0, 0, true}},
      {{10, 0, 0, true}, {5, 2, 0, false}, {6, 0, 1, true}, {3, 0, 0, true}},
      {{700, 0, 0, true}, {700, 0, 0, true}, {1000, 0, 0, false}, {9, 0, 0, true}},
      {{20, 0, 0, true}, {1500, 0, 0, true}, {2000, 0, 0, true}, {20, 0, 0, false}},
      {{4, 0, 0, true}, {1314, 0, 0, true}, {1316, 0, 0, true}, {1318, 0, 0, true},
       {1320, 0, 0, true}, {1322, 0, 0, true}, {1324, 0, 0, true}, {5000, 0, 0, true}},
  };
  for (size_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE(r);
    std::string expected = "[row]", out = "[row]";
    TGridCellBuffer cells(out);
    for (size_t i = 0; i < rows[r].size(); ++i) {
      const Cell& c = rows[r][i];
      const std::string text = textOf(c.size);
      const TRepStyle& style = c.typed ? bold : plain;
      const std::int32_t type = c.typed ? 6 : 0;
      OdsCellOfValue(expected, text, "", c.after, type, "12345.67", style, c.before, true, false);
      cells.Add(text, "", c.after, type, "12345.67", style, c.before, true, false);
      // Writing to out directly is allowed only after a Flush; otherwise the "|" would overtake
      // the cells still held. The same buffer then goes on taking cells, so a Flush doesn't end
      // its use.
      if (i == 1) {
        cells.Flush();
        out += "|";
        expected += "|";
      }
    }
    cells.Flush();
    EXPECT_EQ(out, expected);
  }
}

TEST(LirnCellMarkup, RtfCellWords) {
  TTextSizes sizes(nullptr);
  // The order of adding sets the font numbers: Arial is 0 and Courier New 1, which is where "\f0"
  // below comes from.
  sizes.AddFontName("Arial");
  sizes.AddFontName("Courier New");
  std::string out;
  // Size 20 is in half points, as "\fs" expects, so it means 10 pt. Style 11 is 1 + 2 + 8 and
  // gives the words for bold, italic and underlined.
  RTFFontMarkup(sizes, out, "Arial", 20, 11);
  EXPECT_EQ(out, "\\b\\i\\ul\\f0\\fs20");
  out.clear();
  // A font that isn't in the table is not added here: its word stays a bare "\f" without a number.
  // Style bit 4 writes no word.
  RTFFontMarkup(sizes, out, "Times", 24, 4);
  EXPECT_EQ(out, "\\f\\fs24");

  // The margins come in the order left, top, right, bottom, written as li, sb, ri and sa. Both 0
  // and -1 write nothing, and the closing blank appears only if at least one word was written.
  struct Case {
    std::array<std::int16_t, 4> margins;
    std::string expected;
  } cases[] = {
      {{20, 0, 0, 40}, "\\li20\\sa40 "},
      {{-1, 15, 30, -1}, "\\sb15\\ri30 "},
      {{0, -1, 0, 0}, ""},
  };
  for (const Case& c : cases) {
    out.clear();
    RTFCellIndents(out, c.margins);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(LirnCellMarkup, ParagraphAndPageWords) {
  // HTML has no tag of its own for "j" here and falls back to left, while RTF writes "\qj". An
  // empty word writes nothing in either format.
  struct Case {
    std::string word, html, rtf;
  } cases[] = {
      {"center", "<Center>", "\\qc "}, {"Right", "<p Align=Right>", "\\qr "},
      {"j", "<p Align=Left>", "\\qj "},  {"left", "<p Align=Left>", "\\ql "},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    std::string html = "<", rtf = "{";
    HtmlAlignTag(html, c.word);
    RTFParagraphAlign(rtf, c.word);
    EXPECT_EQ(html, "<" + c.html) << c.word;
    EXPECT_EQ(rtf, "{" + c.rtf) << c.word;
  }

  std::string out;
  RTFPageMarginWord(out, "l", 1440);
  // A margin of -1 means not given and is left out, while 0 is a real margin and gives "\margt0".
  // This differs from RTFCellIndents, where 0 is skipped too.
  RTFPageMarginWord(out, "r", -1);
  RTFPageMarginWord(out, "t", 0);
  EXPECT_EQ(out, "\\margl1440\\margt0");
  out.clear();
  RTFHeaderWord(out, "header", 720, "Page");
  // Without a text nothing is written. With a text and position -1, as in the next call, the group
  // is written but no position word precedes it.
  RTFHeaderWord(out, "footer", -1, "");
  RTFHeaderWord(out, "footer", -1, "x");
  EXPECT_EQ(out, "\\headery720{\\header Page\\par}{\\footer x\\par}");
}

TEST(LirnCellMarkup, InlineStyleWordsOfEachKind) {
  // Sizes are kept in half points, so 12 becomes 24 and 10.5 becomes 21; -1 and NoColor mean not
  // given. A style word counts only if all its letters are known: "bix" sets no style, yet the
  // result is still true because the words weren't blank. "UB" is 8 + 1 = 9, in either letter
  // case.
  struct Case {
    std::string words;
    bool given;
    std::string fontName;
    std::int32_t size, color, style;
    bool styleGiven;
  } cases[] = {
      {"'Times New Roman' 12 bi", true, "Times New Roman", 24, NoColor, 3, true},
      {"10.5", true, "", 21, NoColor, 0, false},
      {"$FF", true, "", -1, 255, 0, false},
      {"bix", true, "", -1, NoColor, 0, false},
      {"UB", true, "", -1, NoColor, 9, true},
      {"'Arial", true, "Arial", -1, NoColor, 0, false},  // an unclosed quote runs to the end
      {"", false, "", -1, NoColor, 0, false},
      {"   ", false, "", -1, NoColor, 0, false},
  };
  for (const Case& c : cases) {
    TCellProp props;
    std::string name = "old";
    EXPECT_EQ(ParseInlineStyle(props, c.words, false, nullptr, nullptr, nullptr, rtHTML, name),
              c.given)
        << c.words;
    EXPECT_EQ(props.FontName, c.fontName) << c.words;
    EXPECT_EQ(props.FontSize, c.size) << c.words;
    EXPECT_EQ(props.FontColor, c.color) << c.words;
    EXPECT_EQ(props.StyleGiven, c.styleGiven) << c.words;
    EXPECT_EQ(props.FontStyle, c.style) << c.words;
    EXPECT_EQ(name, "") << c.words;
  }
}

TEST(LirnCellMarkup, StyledTextInEachFormat) {
  std::string out;
  StyledTextMarkup(out, "'Times New Roman' 12 bi", "x", false, nullptr, rtHTML);
  EXPECT_EQ(out, "<span style=\"font-family:Times New Roman;font-size:12pt;\"><b><i>x</i></b></span>");
  // The lowest byte of a colour is red, so $FF, which is 255, becomes "#FF0000". The size 10.5 is
  // kept as 21 half points and written as a whole number of points, 10.
  StyledTextMarkup(out, "$FF 10.5 u", "x", false, nullptr, rtHExcel);
  EXPECT_EQ(out, "<span style=\"color:#FF0000;font-size:10pt;\"><u>x</u></span>");

  TRepStyles textStyles(rtFlatODS);
  textStyles.TextStyles = true;
  StyledTextMarkup(out, "b", "x", true, &textStyles, rtFlatODS);
  EXPECT_EQ(out, "<text:span text:style-name=\"t0\">x</text:span>");
  // With the flag false the span gets an empty style name and nothing is registered, so the count
  // below stays at the one style that the first call added as "t0".
  StyledTextMarkup(out, "b", "y", false, &textStyles, rtFlatODS);
  EXPECT_EQ(out, "<text:span text:style-name=\"\">y</text:span>");
  EXPECT_EQ(textStyles.Count(), 1);

  TRepColors colors;
  TTextSizes sizes(nullptr);
  // Blank style words give the text back without a span and without escaping, so "a<b" stays as it
  // is. The RTF functions below do the same with "a{b".
  for (TRepType type : {rtHTML, rtHExcel, rtFlatODS}) {
    StyledTextMarkup(out, "  ", "a<b", true, &textStyles, type);
    EXPECT_EQ(out, "a<b") << type;
  }
  StyledTextRTF(out, "", "a{b", true, colors, sizes);
  EXPECT_EQ(out, "a{b");
  std::int32_t newColor = 0;
  std::string newFont = "old";
  StyledTextRTFLocal(out, " ", "a{b", {}, {}, 0, newColor, newFont);
  EXPECT_EQ(out, "a{b");
  EXPECT_EQ(newColor, NoColor);
  EXPECT_EQ(newFont, "");
}

TEST(LirnCellMarkup, RtfStyledTextRegistersItsColourAndFont) {
  TRepColors colors;
  // This colour takes index 0, so that the 255 added by the call below must get index 1 and "\cf1"
  // can't be right by chance.
  colors.FindOrAdd(0x00FF00);
  TTextSizes sizes(nullptr);
  sizes.AddFontName("Arial");
  std::string out;
  // With style words given, the text is escaped: "x}" becomes "x\}", and the last brace of the
  // result closes the group opened before "\b".
  StyledTextRTF(out, "'Times New Roman' 12 bi $FF", "x}", true, colors, sizes);
  EXPECT_EQ(sizes.FontIndexRTF("Times New Roman"), "1");
  EXPECT_EQ(colors.IndexOf(255), 1);
  EXPECT_EQ(out, "{\\b\\i\\f1\\fs24\\cf1 x\\}}");
  EXPECT_EQ(sizes.Count(), 2);

  // Without a size or a style the font is only named in the table.
  StyledTextRTF(out, "'Courier New' b", "y", true, colors, sizes);
  EXPECT_EQ(out, "{\\b\\f2 y}");
  EXPECT_TRUE(sizes.Items(2)->NameOnly);

  std::int32_t newColor = 0;
  std::string newFont;
  // The local variant looks in the lists it is given instead of a shared table. Both 255 and
  // "Arial" stand at position 1, which gives "\cf1" and "\f1", and nothing is reported as new.
  StyledTextRTFLocal(out, "'Arial' i $FF", "z", {0x00FF00, 255}, {"Symbol", "Arial"}, 3,
                     newColor, newFont);
  EXPECT_EQ(out, "{\\i\\f1\\cf1 z}");
  EXPECT_EQ(newColor, NoColor);
  EXPECT_EQ(newFont, "");
  // Neither the colour nor the font is listed. The colour gets the next free position, 1 after a
  // list of one, and the font gets 4. Both are reported through newColor and newFont, so that the
  // caller can learn of them.
  StyledTextRTFLocal(out, "'Tahoma' $FF00", "z", {255}, {"Arial"}, 3, newColor, newFont);
  EXPECT_EQ(out, "{\\f4\\cf1 z}");
  EXPECT_EQ(newColor, 0xFF00);
  EXPECT_EQ(newFont, "Tahoma");
}

TEST(LirnCellMarkup, ManyInlineWordsReadInOnePass) {
  std::string words;
  // The words alternate between font and bold, 100000 in all, so a reader that rescans or cuts the
  // text for each word would take time growing with the square of their number.
  for (int i = 0; i < 100000; ++i) words += i % 2 ? "b " : "'F' ";
  words += "'unclosed";
  TCellProp props;
  std::string name;
  EXPECT_TRUE(ParseInlineStyle(props, words, false, nullptr, nullptr, nullptr, rtHTML, name));
  // Of several font words the last one wins, even with its quote left open. Repeating "b" leaves
  // the bold bit set instead of toggling it or adding it up.
  EXPECT_EQ(props.FontName, "unclosed");
  EXPECT_EQ(props.FontStyle, 1);
}

}  // namespace
}  // namespace qel
