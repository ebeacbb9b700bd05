/*
 * Checks text formats, whose values are either assigned or inherited from a parent format, and the
 * global set of named styles that each wrap such a format. The first tests work on formats alone:
 * which values count as assigned, which count as stored, and who is told of a change. The later
 * ones use TextStyles, the set that SetUp creates, and test its fixed order, lookup by name, form
 * text and class registration. That set is shared, so a test that makes a style must delete it
 * again.
 */
#include "grids/qelformat.h"

#include <gtest/gtest.h>

#include <string>

#include "core/qelcls.h"
#include "core/qelsys.h"
#include "core/qelunits.h"
#include "grids/qeltextstyles.h"
#include "platform/classes/formtext.h"

namespace qel {
namespace {

using Style = qeltextstyles::TTextStyle;

struct FormatTest : ::testing::Test {
  // TextStyles has to exist before a test creates a style or looks one up.
  void SetUp() override { CreateTextStyles(); }
};

TEST_F(FormatTest, ANewFormatWithoutParentReadsDefaultsAndStoresNone) {
  TTextFormat format(nullptr);
  EXPECT_EQ(format.Color(), clBtnFace);
  EXPECT_EQ(format.Layout(), tlCenter);
  EXPECT_EQ(format.Alignment(), taLeftJustify);
  // The values read above are fallbacks. Reading them must not mark them as assigned, or a fresh
  // format would cover up a parent's values.
  EXPECT_TRUE(format.AssignedValues().Empty());
  EXPECT_FALSE(format.IsColorStored());
  EXPECT_FALSE(format.IsLayoutStored());
  EXPECT_FALSE(format.IsAlignmentStored());
  EXPECT_FALSE(format.IsCustomized());
}

TEST_F(FormatTest, AColourSetToWhatItInheritsIsAssignedButNotStored) {
  TTextFormat parent(nullptr);
  parent.SetColor(clRed);
  TTextFormat child(nullptr, &parent);
  EXPECT_EQ(child.Color(), clRed);
  // Assigned and stored are separate questions. The same red as the parent's is assigned, so the
  // child holds its own value, but it is stored just when it differs from the inherited one, as
  // blue does.
  child.SetColor(clRed);
  EXPECT_TRUE(child.IsAssigned(fvColor));
  EXPECT_FALSE(child.IsColorStored());
  child.SetColor(clBlue);
  EXPECT_TRUE(child.IsColorStored());
}

TEST_F(FormatTest, AssignDefinedCopiesOnlyWhatTheSourceAssigned) {
  TTextFormat source(nullptr);
  source.SetColor(clLime);
  TTextFormat target(nullptr);
  target.SetAlignment(taRightJustify);
  target.SetLayout(tlBottom);
  target.Font()->SetSize(20);
  target.Left()->SetColor(clRed);
  target.SetBevel(bvNone);
  // The target has five kinds of value of its own by now. Copying may add the colour to this set
  // and must leave the rest alone; a plain copy of the source would wipe them.
  const TFormatValues before = target.AssignedValues();
  target.AssignDefined(&source);
  EXPECT_EQ(target.Color(), clLime);
  EXPECT_EQ(target.Alignment(), taRightJustify);
  EXPECT_EQ(target.Layout(), tlBottom);
  EXPECT_EQ(target.Font()->Size(), 20);
  EXPECT_EQ(target.Left()->Color(), clRed);
  EXPECT_EQ(target.AssignedValues(), before + TFormatValues{fvColor});
}

// Counts the notices the items of its formats send.
struct ParentCollection : TCollection {
  ParentCollection() : TCollection(TTextFormat::StaticClass()) {}
  int whole = 0, items = 0;
  // A null item means that the whole collection changed; otherwise the notice concerns the one
  // item passed in.
  void Update(TCollectionItem* item) override { ++(item ? items : whole); }
};

TEST_F(FormatTest, RestoreDefaultsTellsTheParentOfAllItemsExactlyWhenTheFontWasAssigned) {
  ParentCollection collection;
  auto* parent = static_cast<TTextFormat*>(collection.Add());
  // The child is not in the collection. Its notices reach the collection through its parent
  // format, which is an item there.
  TTextFormat child(nullptr, parent);
  child.SetAlignment(taCenter);
  // Both counters are cleared because setting the alignment may already have sent a notice of its
  // own.
  collection.whole = collection.items = 0;
  child.RestoreDefaults();
  EXPECT_EQ(collection.items, 1);
  EXPECT_EQ(collection.whole, 0);
  EXPECT_TRUE(child.AssignedValues().Empty());
  EXPECT_EQ(child.Alignment(), taLeftJustify);

  // With a font assigned, restoring defaults must reach all items and not just the parent's, so
  // the other counter is the one that moves. Afterwards the font size follows the parent again.
  child.Font()->SetSize(30);
  collection.whole = collection.items = 0;
  child.RestoreDefaults();
  EXPECT_EQ(collection.whole, 1);
  EXPECT_TRUE(child.AssignedValues().Empty());
  EXPECT_EQ(child.Font()->Size(), parent->Font()->Size());
}

// Sizes 8 and 16 still compare as the same format, while a different font colour does not. Do not
// use SameFormat to find out whether a font size changed.
TEST_F(FormatTest, SameFormatIgnoresFontSize) {
  TTextFormat a(nullptr), b(nullptr);
  a.Font()->SetSize(8);
  b.Font()->SetSize(16);
  EXPECT_TRUE(TTextFormat::SameFormat(&a, &b));
  b.Font()->SetColor(clRed);
  EXPECT_FALSE(TTextFormat::SameFormat(&a, &b));
}

TEST_F(FormatTest, BevelPensTakeDarkerAndLighterColoursByKind) {
  const TColor colour = 0x406080;
  TTextFormat format(nullptr);
  format.SetBevelAndColor(bvLowered, colour);
  EXPECT_EQ(format.Left()->Color(), DarkerColor(colour));
  EXPECT_EQ(format.Top()->Color(), DarkerColor(colour));
  EXPECT_EQ(format.Right()->Color(), LighterColor(colour));
  EXPECT_EQ(format.Bottom()->Color(), LighterColor(colour));
  EXPECT_EQ(format.Left()->Style(), psSolid);
  // The bevel is changed without passing a colour. The pens are worked out again from the colour
  // given earlier, not from the present pen colours, so the light and dark sides swap exactly.
  format.SetBevel(bvRaised);
  EXPECT_EQ(format.Left()->Color(), LighterColor(colour));
  EXPECT_EQ(format.Right()->Color(), DarkerColor(colour));
  // Without a bevel the four pens are switched to the clear style, so no edge line is drawn.
  format.SetBevel(bvNone);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(format.Pens(i)->Style(), psClear);
}

TEST_F(FormatTest, SetColorSendsNoNoticeButAlignmentDoes) {
  TTextFormat format(nullptr);
  int notices = 0;
  struct Counter : TObject {
    int* n;
    void Hear(TObject*) { ++*n; }
  } counter;
  counter.n = &notices;
  format.OnChange = EventOf<&Counter::Hear>(&counter);
  format.SetColor(clRed);
  EXPECT_EQ(notices, 0);
  format.SetAlignment(taCenter);
  // The second call repeats the value and must stay silent, so the count ends at 1.
  format.SetAlignment(taCenter);
  EXPECT_EQ(notices, 1);
}

// ---- Styles ------------------------------------------------------------------------------------

struct StyleRow {
  const char* name;
  bool colourAssigned;
  TColor colour;
  TColor fontColour;
  TGraphicsBevelCut bevel;
};

// Styles are read by component index, so their order of creation is part of what is tested. A
// style inserted among the built-in ones shifts all the rows after it.
TEST_F(FormatTest, TheGlobalSetHoldsTheBuiltInStylesInOrder) {
  const StyleRow rows[] = {
      {"BaseFormat", true, 0xE1FFFF, clBlack, bvNone},
      {"AltBaseFormat", true, clYellow, clBlack, bvNone},
      {"ABF", true, clYellow, clBlack, bvNone},
      {"FixedFormat", true, 0xF0CAA6, clBlack, bvRaised},
      {"AltFixedFormat", true, 0xC0DCC0, clCaptionText, bvRaised},
      {"SumFixedFormat", true, 0xFEEAC9, clBlack, bvNone},
      {"AFF", true, 0xC0DCC0, clCaptionText, bvRaised},
      {"GroupFormat", true, clWindow, clMaroon, bvNone},
      {"GroupFixedFormat", true, 0xF0CAA6, clMaroon, bvRaised},
      {"SunkFormat", true, 0xE1FFFF, clBlack, bvNone},
      {"AltSunkFormat", true, 0xE1FFFF, clBlack, bvNone},
      {"ASF", true, 0xE1FFFF, clBlack, bvNone},
      {"SunkFixedFormat", true, 0xE1FFFF, clBlack, bvRaised},
      {"HighlightFormat", true, clHighlight, clHighlightText, bvNone},
      {"AltHighlightFormat", true, clHighlight, clHighlightText, bvNone},
      {"AHF", true, clHighlight, clHighlightText, bvNone},
  };
  int index = 0;
  for (const StyleRow& row : rows) {
    SCOPED_TRACE(row.name);
    Style* style = dynamic_cast<Style*>(TextStyles->Components(index++));
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->Name(), row.name);
    EXPECT_EQ(style->Format()->IsAssigned(fvColor), row.colourAssigned);
    EXPECT_EQ(style->Format()->Color(), row.colour);
    EXPECT_EQ(style->Format()->Font()->Color(), row.fontColour);
    EXPECT_EQ(style->Format()->Bevel(), row.bevel);
  }
  // The level number works like three bits: 1 is bold, 2 is italic and 4 is struck out. Level 5 is
  // 4 + 1, so bold and struck out, and level 7 has all three.
  const TFontStyles treeFonts[7] = {{fsBold}, {fsItalic}, {fsBold, fsItalic}, {fsStrikeOut},
                                    {fsBold, fsStrikeOut}, {fsItalic, fsStrikeOut}, {fsBold, fsItalic, fsStrikeOut}};
  for (int level = 1; level <= 9; ++level) {
    SCOPED_TRACE(level);
    // Each level takes two neighbouring places in the set, the plain style first and its selected
    // partner second.
    auto* tree = static_cast<Style*>(TextStyles->Components(index++));
    auto* selected = static_cast<Style*>(TextStyles->Components(index++));
    EXPECT_EQ(tree->Name(), "Tree" + std::to_string(level));
    EXPECT_EQ(selected->Name(), "TreeS" + std::to_string(level));
    EXPECT_FALSE(tree->Format()->IsAssigned(fvColor));
    EXPECT_EQ(selected->Format()->Color(), clHighlight);
    EXPECT_EQ(selected->Format()->Font()->Color(), clHighlightText);
    // Levels 8 and 9 have no font style and are told apart by colour instead. The selected
    // partners take the highlight colours at each level but share the font style.
    const TColor treeColour = level == 8 ? clGray : level == 9 ? clNavy : clWindowText;
    EXPECT_EQ(tree->Format()->Font()->Color(), treeColour);
    const TFontStyles fonts = level <= 7 ? treeFonts[level - 1] : TFontStyles{};
    EXPECT_EQ(tree->Format()->Font()->Style(), fonts);
    EXPECT_EQ(selected->Format()->Font()->Style(), fonts);
  }
  // Sixteen named styles and nine pairs make 16 + 9 * 2 = 34. The set itself may hold more, so its
  // size is checked as a lower bound.
  EXPECT_EQ(index, 34);
  EXPECT_GE(TextStyles->ComponentCount(), 34);
}

TEST_F(FormatTest, TheTwelvePublishedFormatFieldsAreFilled) {
  for (Style* style : {TextStyles->FixedFormat, TextStyles->SumFixedFormat, TextStyles->BaseFormat,
                       TextStyles->SunkFormat, TextStyles->HighlightFormat, TextStyles->GroupFormat,
                       TextStyles->GroupFixedFormat, TextStyles->SunkFixedFormat, TextStyles->AltBaseFormat,
                       TextStyles->AltFixedFormat, TextStyles->AltSunkFormat, TextStyles->AltHighlightFormat})
    EXPECT_NE(style, nullptr);
  EXPECT_EQ(TextStyles->FixedFormat->Name(), "FixedFormat");
  EXPECT_EQ(TextStyles->AltHighlightFormat->Name(), "AltHighlightFormat");
}

TEST_F(FormatTest, AStyleMadeWithAnyOwnerJoinsTheGlobalSetAndIsFoundWithoutCase) {
  TComponent owner(nullptr);
  // The owner passed in is replaced by TextStyles. The local owner therefore does not free the
  // style when it goes out of scope, and the test deletes it by hand.
  auto* style = Create<Style>(&owner);
  style->SetName("MyScriptStyle");
  EXPECT_EQ(style->Owner(), TextStyles);
  EXPECT_EQ(FindTextStyle(TextStyles, "myscriptSTYLE"), style);
  EXPECT_EQ(FindTextStyle(TextStyles, "basefORMAT"), TextStyles->BaseFormat);
  // Cyrillic letters compare without case too; no such style exists.
  EXPECT_EQ(FindTextStyle(TextStyles, "Стиль"), nullptr);
  EXPECT_EQ(FindTextStyle(nullptr, "BaseFormat"), nullptr);
  delete style;
  // Deleting a style also takes it out of the set, so a later lookup by its name finds nothing.
  EXPECT_EQ(FindTextStyle(TextStyles, "MyScriptStyle"), nullptr);
}

TEST_F(FormatTest, FormTextRoundTripWritesOnlyStoredValues) {
  // The reader creates the object from the class name in the text, so the class must be registered
  // before ReadComponentFromText runs.
  RegisterClasses({Style::StaticClass()});
  auto* style = Create<Style>(nullptr);
  style->SetName("RoundTrip");
  style->Format()->SetColor(clRed);
  style->Format()->SetLayout(tlCenter);  // assigned, equal to the inherited value: not stored
  style->Format()->Top()->SetColor(clBlue);
  const std::string text = WriteComponentToText(style);
  EXPECT_NE(text.find("Format.Color = clRed"), std::string::npos) << text;
  EXPECT_EQ(text.find("Layout"), std::string::npos) << text;
  EXPECT_EQ(text.find("Alignment"), std::string::npos) << text;
  EXPECT_EQ(text.find("AssignedValues"), std::string::npos) << text;
  // Just the top pen was given a colour, so the other pens must leave no trace in the text.
  EXPECT_EQ(text.find("Format.Left"), std::string::npos) << text;
  EXPECT_NE(text.find("Format.Top.Color = clBlue"), std::string::npos) << text;
  // Removed before reading, so that the original and the copy do not both stand in TextStyles
  // under the name RoundTrip.
  delete style;

  auto* read = static_cast<Style*>(ReadComponentFromText(text));
  // A style made by the reader joins the global set in the same way as one made in code.
  EXPECT_EQ(read->Owner(), TextStyles);
  EXPECT_EQ(read->Format()->Color(), clRed);
  EXPECT_EQ(read->Format()->Top()->Color(), clBlue);
  delete read;
}

TEST_F(FormatTest, TheProgramsStartUpRegistersTheClassesForFormTextAndScripts) {
  // Each name is looked up in two places: GetClass serves form text, and FindScriptClassRef serves
  // scripts. A class entered in one alone would fail here.
  InitializeUnits();
  ASSERT_NE(TextStyles, nullptr);
  for (const char* name : {"TTextStyle", "TTextStyles", "TTextFormat", "TTextGrid", "TTextVector", "TSimpleGrid",
                           "TGridVector", "TQELCustomGrid", "TQELVector"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(GetClass(name), nullptr);
    EXPECT_NE(FindScriptClassRef(name), nullptr);
  }
  EXPECT_EQ(GetClass("TTextStyle"), Style::StaticClass());
}

}  // namespace
}  // namespace qel
