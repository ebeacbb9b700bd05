// Data styles of flat ODS documents built from date pictures and number
// descriptions, and registered once per distinct text.
#include "report/output/qelLirn_CellFormats.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/codepages.h"
#include "report/output/qelLirn_Styles.h"

namespace qel {
namespace {

// Lets the expected XML be written with apostrophes, each of which becomes a double quote. A
// literal that must keep a real apostrophe, such as the "it's" case, therefore has to stay outside
// this call.
std::string Q(const std::string& text) {
  std::string out;
  for (const char c : text) out += c == '\'' ? '"' : c;
  return out;
}

TEST(LirnCellFormats, DatePicturesBecomeDateElements) {
  struct Case {
    const char* picture;
    // Only what stands between the date-style tags; the loop adds the wrapper with the name cf0.
    // Cyrillic pieces pass through Cp1251ToUtf8 because the style text is expected in UTF-8.
    std::string body;
  } cases[] = {
      {"DD.MM.YYYY", Q("<number:day number:style='long' /><number:text>.</number:text>"
                       "<number:month number:style='long' /><number:text>.</number:text>"
                       "<number:year number:style='long' />")},
      {"'год' YYYY", "<number:text>" + Cp1251ToUtf8("год ") + "</number:text>" +
                         Q("<number:year number:style='long' />")},
      {"D M YY", Q("<number:day /><number:text> </number:text><number:month />"
                   "<number:text> </number:text><number:year />")},
      {"MMM MMMM", Q("<number:month number:textual='true' /><number:text> </number:text>"
                     "<number:month number:style='long' number:textual='true' />")},
      {"hh:nn:s", Q("<number:hours number:style='long' /><number:text>:</number:text>"
                    "<number:minutes number:style='long' /><number:text>:</number:text>"
                    "<number:seconds />")},
      // Lower-case letters and quoted letters are text; two quotes give one;
      // markup characters are escaped.
      {"d 'it''s D' <&>", "<number:text>d it's D &lt;&amp;&gt;</number:text>"},
  };
  // A fresh registry for each picture keeps the generated name at cf0 and the count at 1, whatever
  // the order of the cases.
  for (const Case& c : cases) {
    TRepStyles registry(rtFlatODS);
    EXPECT_EQ(MakeDateStyle(registry, c.picture), "cf0") << c.picture;
    ASSERT_EQ(registry.Count(), 1);
    EXPECT_EQ(registry.GetItem(0)->Text,
              Q("<number:date-style style:name='cf0'>") + c.body + "</number:date-style>")
        << c.picture;
  }
  // An empty picture yields an empty name and must leave the registry untouched.
  TRepStyles registry(rtFlatODS);
  EXPECT_EQ(MakeDateStyle(registry, ""), "");
  EXPECT_EQ(registry.Count(), 0);
}

TEST(LirnCellFormats, NumberDescriptionsBecomeConditionStylesAndMaps) {
  TRepStyles registry(rtFlatODS);
  // Takes index 0 under a name of its own, so the next generated name is cf1 although no cf0
  // exists.
  registry.AddFix("other", "<x/>", false);
  EXPECT_EQ(MakeNumberStyle(registry, "dec=2"), "cf1");
  ASSERT_EQ(registry.Count(), 2);
  // One entry holds three styles, which is why the count is 2 and not 4. The text style cf1 is the
  // one cells name: its maps send 5 to cf1P with two decimals and 0 to cf1Z with none, while a
  // negative value matches neither map.
  EXPECT_EQ(
      registry.GetItem(1)->Text,
      Q("<number:number-style style:name='cf1P'><number:number number:min-integer-digits='1'"
        " number:decimal-places='2' loext:min-decimal-places='2'/></number:number-style>\n"
        "<number:number-style style:name='cf1Z'><number:number number:min-integer-digits='1'/>"
        "</number:number-style>\n"
        "<number:text-style style:name='cf1'>"
        "<style:map style:condition='value()&gt;0' style:apply-style-name='cf1P'/>"
        "<style:map style:condition='value()=0' style:apply-style-name='cf1Z'/>"
        "</number:text-style>"));
  // The same description again is the style registered first.
  EXPECT_EQ(MakeNumberStyle(registry, "dec=2"), "cf1");
  // The stored text contains the name cf1, so finding the duplicate must not depend on a newly
  // generated name.
  EXPECT_EQ(registry.Count(), 2);
  EXPECT_EQ(MakeNumberStyle(registry, ""), "");
}

TEST(LirnCellFormats, NumberSectionsByTheirKeys) {
  struct Case {
    const char* section;
    // Any number key brings in the defaults of one integer digit and zero decimals, as "sep=0"
    // shows. Key names match in any case and with spaces around the equals sign, num=0 drops the
    // number element, and the color is written first even when given last.
    std::string elements;
  } cases[] = {
      {"dec=0,sep=1", Q("<number:number number:min-integer-digits='1' number:decimal-places='0'"
                        " loext:min-decimal-places='0' number:grouping='true'/>")},
      {"sep=0", Q("<number:number number:min-integer-digits='1' number:decimal-places='0'"
                  " loext:min-decimal-places='0'/>")},
      {"LEADZERO = 2", Q("<number:number number:min-integer-digits='2' number:decimal-places='0'"
                         " loext:min-decimal-places='0'/>")},
      {"num=0,textBefore= a<b ,color=Red",
       Q("<style:text-properties fo:color='#FF0000'/><number:text> a&lt;b </number:text>")},
      {"num=0,textAfter=руб", "<number:text>" + Cp1251ToUtf8("руб") + "</number:text>"},
  };
  // With both flags false the result is the bare elements, so the style name "s" does not appear
  // in it.
  for (const Case& c : cases)
    EXPECT_EQ(BuildNumberSection(c.section, "s", false, false), c.elements) << c.section;
  EXPECT_EQ(BuildNumberSection("", "s", true, false), "");
  // Even a section without any elements gets its number-style wrapper here, unlike the empty
  // description above.
  EXPECT_EQ(BuildNumberSection("num=0", "s", true, true),
            Q("<number:number-style style:name='s'></number:number-style>"));
}

TEST(LirnCellFormats, RegisteredBodiesAreFoundByTheirTextWhateverTheirName) {
  TRepStyles registry(rtFlatODS);
  EXPECT_EQ(RegisterNumberStyle(registry, "<number:day/>", "date", ""), "cf0");
  EXPECT_EQ(RegisterNumberStyle(registry, "<number:day/>", "date", ""), "cf0");
  // A different body takes the next number; the repeated one before it used none up.
  EXPECT_EQ(RegisterNumberStyle(registry, "<number:year/>", "date", ""), "cf1");
  EXPECT_EQ(RegisterNumberStyle(registry, "", "date", ""), "");
  EXPECT_EQ(registry.Count(), 2);
  // A name passed in is used instead of a generated one, and the body is stored as given, keeping
  // its own style:name of x.
  EXPECT_EQ(RegisterNumberStyle(registry, "<a style:name='x'/>", "number", "fixed"), "fixed");
  EXPECT_EQ(registry.GetItem(2)->Text, "<a style:name='x'/>");
}

}  // namespace
}  // namespace qel
