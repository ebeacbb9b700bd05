// The frame, page and width-constraint keys and the page margins of the
// border parameters, run end to end: what they leave in the page settings
// of the run, its frames and the current part.
#include <tuple>

#include "platform/rtl/format.h"
#include "report/engine/qelLirn_ArgWords.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_Values.h"
#include "tests/report/engine/lirn_page_fixture.h"

namespace qel {
namespace {

using LirnPageKeysTest = test::LirnPageRunTest;

// ---- Paper ---------------------------------------------------------------------------

struct TPaperCase {
  const char* script;
  // Sizes are in twips. The code is -1 when the paper has no known number.
  std::int32_t width, height, code;
  bool landscape;
};

// Named papers have rounded sizes, while millimetres are truncated: 210 mm is 11905.5 twips, so A4
// is 11906 wide by name and 11905 by measure, and both get code 9. Sizes given explicitly replace
// those of the name but keep its code, as A3 shows with 8. An unknown name such as A6 leaves the
// size to the default A4 with code -1.
TEST_F(LirnPageKeysTest, PaperSizeOrientationAndCode) {
  const TPaperCase cases[] = {
      // Landscape turns a paper already given...
      {"-Page Paper A4 Landscape On", 16838, 11906, 9, true},
      // ...but a paper named after it comes in portrait.
      {"-Page Landscape On Paper A4", 11906, 16838, 9, true},
      // Nothing to turn: the end fills A4 portrait, truncated.
      {"-Page Landscape On", 11905, 16837, -1, true},
      {"-Page PaperWidth 210 PaperHeight 297", 11905, 16837, 9, false},
      {"-Page Landscape On PaperWidth 210 PaperHeight 297", 11905, 16837, 9, false},
      {"-Page Paper A3 PaperWidth 297 PaperHeight 210", 16837, 11905, 8, false},
      {"-Page Paper a4", 11906, 16838, 9, false},
      {"-Page Paper A6", 11905, 16837, -1, false},
      {"-Page Paper Letter", 12240, 15840, -1, false},
      {"-Page PaperWidth 5in PaperHeight 20cm", 7200, 11338, -1, false},
  };
  for (const TPaperCase& c : cases) {
    RunScript(c.script);
    EXPECT_FALSE(LirnRunFailed) << c.script;
    EXPECT_EQ(Page().PaperWidth, c.width) << c.script;
    EXPECT_EQ(Page().PaperHeight, c.height) << c.script;
    EXPECT_EQ(Page().PaperCode, c.code) << c.script;
    EXPECT_EQ(Page().Landscape, c.landscape) << c.script;
  }
}

// ---- Margins and widths ---------------------------------------------------------------

struct TMarginCase {
  const char* script;
  TRepType type;
  // The margins are ordered left, top, right, bottom, in twips.
  std::array<std::int16_t, 4> margins;
  // A width of 0 means that the case does not check it.
  std::int32_t pageWidth;
};

// The width is what the margins leave, in characters for text and in twips for Excel: 9355 / 89
// gives 105, and with the normal character of 148 twips it gives 63. A bare margin is in points,
// so 10 is 200 twips, and it goes to all sides unless side words follow. Sides not named get the
// defaults.
TEST_F(LirnPageKeysTest, TheEndOfPageFillsMarginsAndTheWidthBetweenThem) {
  const TMarginCase cases[] = {
      // 30, 20, 15, 20 mm; (11905 - 1700 - 850) twips of 89 per character.
      {"-Page", rtText, {1700, 1133, 850, 1133}, 105},
      {"-Page", rtHExcel, {1700, 1133, 850, 1133}, 9355},
      {"-CharWidth Normal -Page", rtText, {1700, 1133, 850, 1133}, 63},
      {"-Page Marg 10", rtText, {200, 200, 200, 200}, 129},
      {"-Page Marg 10 Left Right", rtText, {200, 1133, 200, 1133}, 129},
      {"-Page Marg 1cm Top Marg 2 Bottom", rtText, {1700, 566, 850, 40}, 105},
      {"-Page Width 100", rtText, {1700, 1133, 850, 1133}, 100},
      {"-Page Width 100", rtHExcel, {1700, 1133, 850, 1133}, 8900},
      {"-Page Width 2cm", rtHExcel, {1700, 1133, 850, 1133}, 1133},
      // Wider than the 16-bit margins: clipped, never wrapped.
      {"-Page Marg 2000 Left", rtHExcel, {32767, 1133, 850, 1133}, 0},
  };
  for (const TMarginCase& c : cases) {
    RunScript(c.script, c.type);
    EXPECT_FALSE(LirnRunFailed) << c.script;
    EXPECT_EQ(Page().Margins, c.margins) << c.script;
    if (c.pageWidth > 0) {
      EXPECT_EQ(Page().PageWidth, c.pageWidth) << c.script;
    }
    EXPECT_EQ(Page().PaperWidth, 11905) << c.script;
    EXPECT_EQ(Page().PaperHeight, 16837) << c.script;
  }
}

// A second PAGE fills only what is still unset.
TEST_F(LirnPageKeysTest, ALaterPageKeepsWhatAnEarlierOneSet) {
  // A5 is 8391 by 11906 and the second key turns it, but margins and page width were already
  // filled by the first. The width therefore stays 89, though the turned sheet would hold (11906 -
  // 400) / 89 = 129.
  RunScript("-Page Marg 10 Paper A5 -Page Landscape On");
  EXPECT_EQ(Page().Margins, (std::array<std::int16_t, 4>{200, 200, 200, 200}));
  EXPECT_EQ(Page().PaperWidth, 11906);
  EXPECT_EQ(Page().PaperHeight, 8391);
  EXPECT_EQ(Page().PaperCode, 11);
  EXPECT_EQ(Page().PageWidth, 89);  // (8391 - 400) / 89, the first end's width
}

// The numbers are the width, column and mask column limits, where -1 means no limit. A limit is
// stored only when Wrap follows it, in any case of letters, and each limit needs its own.
// Constraint On sets the width to -2; an off word writes nothing, so it does not undo an earlier
// Yes. In Excel 100 characters become 100 * 89 = 8900 twips.
TEST_F(LirnPageKeysTest, ConstraintsLimitTheHorizontalPages) {
  const std::tuple<const char*, TRepType, std::int32_t, std::int32_t, std::int32_t> cases[] = {
      {"-Page", rtText, -1, -1, -1},
      {"-Page Constraint On", rtText, -2, -1, -1},
      {"-Page Constraint Off", rtText, -1, -1, -1},
      {"-Page Constraint Yes Constraint No", rtText, -2, -1, -1},
      {"-Constraint MaxWidth 100", rtText, -1, -1, -1},
      {"-Constraint MaxWidth 100 Wrap", rtText, 100, -1, -1},
      {"-Constraint MaxWidth 100 wrap", rtHExcel, 8900, -1, -1},
      {"-Constraint MaxWidth 10cm WRAP", rtHExcel, 5669, -1, -1},
      {"-Constraint MaxCols 5 wrap", rtText, -1, 5, -1},
      {"-Constraint MaxCols 5 NoWrap", rtText, -1, -1, -1},
      {"-Constraint MaxMaskCols 7 Wrap MaxCols 3 Wrap", rtText, -1, 3, 7},
  };
  for (const auto& [script, type, maxWidth, maxCols, maxMaskCols] : cases) {
    RunScript(script, type);
    EXPECT_FALSE(LirnRunFailed) << script;
    EXPECT_EQ(Page().MaxWidth, maxWidth) << script;
    EXPECT_EQ(Page().MaxCols, maxCols) << script;
    EXPECT_EQ(Page().MaxMaskCols, maxMaskCols) << script;
  }
}

// ---- Repeated and kept-together columns, empty rows -------------------------------------

std::vector<std::string> ThroughNames(const THLirnPageSettings& page) {
  // The table has a fixed size, so only the first ThroughCount entries are names of the current
  // list.
  return {page.Through.begin(), page.Through.begin() + page.ThroughCount};
}

TEST_F(LirnPageKeysTest, ThroughAndTogetherColumnLists) {
  RunScript("-Page Through \"A,B\"");
  EXPECT_EQ(ThroughNames(Page()), (std::vector<std::string>{"A", "B"}));

  // A later Through replaces the whole list and clears the slots it no longer uses. The escaped
  // comma belongs to the name, so X,Y is a single column.
  RunScript("-Page Through \"A,B,C\" Through \"X\\,Y\"");
  EXPECT_EQ(ThroughNames(Page()), (std::vector<std::string>{"X,Y"}));
  EXPECT_EQ(Page().Through[1], "");

  // Together adds a pair for each use instead of replacing. Only the first two names of a list
  // count, so C is dropped, and a single name leaves the second place empty.
  RunScript("-Page Together \"A,B,C\" Together D");
  ASSERT_EQ(Page().TogetherCount, 2);
  EXPECT_EQ(Page().Together[0], (std::array<std::string, 2>{"A", "B"}));
  EXPECT_EQ(Page().Together[1], (std::array<std::string, 2>{"D", ""}));
}

// Through keeps 50 of the 60 names and Together 30 of the 35 pairs, in script order. The -Let at
// the end shows that the script is read on correctly after the surplus.
TEST_F(LirnPageKeysTest, ListsBeyondTheirTablesKeepWhatFits) {
  std::string names;
  for (int i = 0; i < 60; ++i) names += (i ? "," : "") + std::string("C") + std::to_string(i);
  std::string script = "-Page Through \"" + names + "\"";
  for (int i = 0; i < 35; ++i) script += " Together \"T" + std::to_string(i) + ",U\"";
  RunScript(script + " -Let Z 1");
  EXPECT_FALSE(LirnRunFailed);
  EXPECT_EQ(Page().ThroughCount, MaxThrough);
  EXPECT_EQ(Page().Through[MaxThrough - 1], "C49");
  EXPECT_EQ(Page().TogetherCount, MaxTogether);
  EXPECT_EQ(Page().Together[MaxTogether - 1][0], "T29");
  EXPECT_EQ(pars_->Defs.GetVarValue("Z"), "1");
}

TEST_F(LirnPageKeysTest, EmptyRulesMirrorAndTheDosCodePage) {
  // Fields and values lie in two parallel lists, one entry for each Empty. Neither text is split
  // at its commas here.
  RunScript("-Page Empty \"A,B\" \"0,\" Empty C x");
  EXPECT_EQ(Page().EmptyFields, (std::vector<std::string>{"A,B", "C"}));
  EXPECT_EQ(Page().EmptyValues, (std::vector<std::string>{"0,", "x"}));
  EXPECT_TRUE(run_->FCurPart->FPageEmptyGiven);
  EXPECT_FALSE(run_->FDocOptions.Mirror);
  EXPECT_FALSE(run_->FCurPart->FASCII);

  RunScript("-Page Mirror -ASCII");
  EXPECT_TRUE(run_->FDocOptions.Mirror);
  EXPECT_TRUE(run_->FCurPart->FASCII);
  // The flag belongs to one run: this script has no Empty, so it is off again.
  EXPECT_FALSE(run_->FCurPart->FPageEmptyGiven);
}

// ---- Page header and footer ---------------------------------------------------------------

TEST_F(LirnPageKeysTest, HeadersAreKeptOnlyForTheirFormat) {
  const std::tuple<const char*, TRepType, const char*, std::int32_t, const char*, std::int32_t>
      cases[] = {
          {"-Page Header top", rtHExcel, "top", -1, "", -1},
          {"-Page Header top For RTF", rtHExcel, "", -1, "", -1},
          {"-Page Header top For RTF", rtRTF, "top", -1, "", -1},
          {"-Page Header top For Excel", rtHExcel, "top", -1, "", -1},
          {"-Page Header top For Other", rtText, "top", -1, "", -1},
          {"-Page Header a For Text Header b", rtText, "b", -1, "", -1},
          {"-Page Header a For HTML Space 10 Header b For RTF Space 5", rtHTML, "a", 566, "", -1},
          {"-Page Header a Space -1", rtText, "a", -1, "", -1},
          {"-Page Footer bottom Space 10 For HTML", rtHTML, "", -1, "bottom", 566},
          {"-Page Footer bottom Space 10 For HTML", rtText, "", -1, "", -1},
          {"-Page Footer f1 Footer f2 Header h", rtText, "h", -1, "f2", -1},
      };
  // Space and For may come in either order, so whether a text is kept is settled only after its
  // parameters are read. The space of a dropped text goes with it: in HTML, header a keeps 566
  // although Space 5 comes later for RTF. Among texts that fit, the last wins.
  for (const auto& [script, type, header, headerSpace, footer, footerSpace] : cases) {
    RunScript(script, type);
    EXPECT_FALSE(LirnRunFailed) << script;
    EXPECT_EQ(Page().HeaderText, header) << script;
    EXPECT_EQ(Page().HeaderSpace, headerSpace) << script;
    EXPECT_EQ(Page().FooterText, footer) << script;
    EXPECT_EQ(Page().FooterSpace, footerSpace) << script;
  }
  // SPACE computes its twips even when they are not stored.
  RunScript("-Page Header a Space -1");
  // The value -1 mm is -56.7 twips, truncated towards zero. Being negative, it is not stored in
  // the page.
  EXPECT_EQ(run_->FHFSpace, -56);
}

// ---- Character width and frames -----------------------------------------------------------

TEST_F(LirnPageKeysTest, CharacterWidths) {
  // The two words stand for fixed widths, read in any case. A number is in millimetres and
  // truncated to twips: 2.5 mm is 141.7 and gives 141. Zero is accepted.
  const std::pair<const char*, std::int32_t> cases[] = {
      {"condensed", 89}, {"Normal", 148}, {"2.5", 141}, {"1", 56}, {"0", 0}};
  for (const auto& [width, twips] : cases) {
    RunScript(std::string("-CharWidth ") + width);
    EXPECT_FALSE(LirnRunFailed) << width;
    EXPECT_EQ(run_->FCurPart->FCharWidth, twips) << width;
  }
}

TEST_F(LirnPageKeysTest, FramesAreOneByNameAndTheLastDefinitionWins) {
  // After the key come the expected OldStyle and Cover. The keys ending in No turn the old style
  // off, and Cover follows the word in the key.
  const std::tuple<const char*, bool, bool> keys[] = {
      {"-Frame", true, false},
      {"-FrameCover", true, true},
      {"-FrameNo", false, false},
      {"-FrameCoverNo", false, true},
  };
  for (const auto& [key, oldStyle, cover] : keys) {
    // Three definitions differ only in the case of the name, so they must end as one frame. Its
    // style, text and both flags come from the last key, and the name is stored in capitals.
    RunScript(std::string("-FrameCoverNo title s0 t0 -Frame TITLE s1 t1 ") + key +
              " Title \"s x\" \"body\"");
    EXPECT_FALSE(LirnRunFailed) << key;
    ASSERT_EQ(run_->FFrames.size(), 1u) << key;
    const TReportFrame& frame = run_->FFrames[0];
    EXPECT_EQ(frame.Name, "TITLE") << key;
    EXPECT_EQ(frame.StyleText, "s x") << key;
    EXPECT_EQ(frame.FrameText, "body") << key;
    EXPECT_EQ(frame.OldStyle, oldStyle) << key;
    EXPECT_EQ(frame.Cover, cover) << key;
  }
  RunScript("-Frame a s t -FrameNo b s t");
  EXPECT_EQ(run_->FFrames.size(), 2u);
}

// The empty style between the name and the text must still count as an argument, or the long text
// would be taken for the style.
TEST_F(LirnPageKeysTest, LongTextsAreStoredWhole) {
  const std::string text(10240, 'x');
  RunScript("-FrameNo big \"\" \"" + text + "\" -Page Header \"" + text + "\"");
  EXPECT_FALSE(LirnRunFailed);
  ASSERT_EQ(run_->FFrames.size(), 1u);
  EXPECT_EQ(run_->FFrames[0].FrameText, text);
  EXPECT_EQ(Page().HeaderText, text);
}

// ---- Border targets -------------------------------------------------------------------------

// The end handlers as the executor calls them, under each key that has
// border parameters: the record they fill is the key's own.
TEST_F(LirnPageKeysTest, BorderEndsWriteIntoTheRecordOfTheirKey) {
  // Run sets up the run and its parameters; the lines below then replace the parser state by hand,
  // so each handler can be called alone.
  Run("-ColSpan A B Border 1");
  pars_->History = {{0, 0}};
  pars_->HistoryTop = 0;
  TUnionCol head;
  // The run only points at this local record, so the handler's writes show up in head directly.
  run_->FCurUnionCol = &head;
  run_->FRowSpanDefs.resize(2);
  // Rule 1 is the current one, which lets rule 0 serve as proof that its neighbour is not touched.
  run_->FCurRowSpanRule = 1;
  // Sets what the handlers read: the top key chooses the record, the current row tells a border
  // from a margin, the flags name the sides, and the value is already converted.
  const auto end = [this](TKeys top, TKeys row, std::int32_t value, std::int32_t flags,
                          void (*handler)(TRF*)) {
    pars_->TopKey = top;
    pars_->CurKey = row;
    pars_->History[0].Flags = flags;
    run_->FCellBorderValue = value;
    handler(run_);
  };
  end(keyCOLSPAN, parColSpanBorder, 20, FlagTop, &KeyBorderWidthEnd);
  EXPECT_EQ(head.Props.BorderWidth, (std::array<std::int16_t, 4>{-1, 20, -1, -1}));
  end(keyCOLSPAN, parColSpanMarg, 40, 0, &KeyBorderWidthEnd);
  EXPECT_EQ(head.Props.Margin, (std::array<std::int16_t, 4>{40, 40, 40, 40}));
  // With no side named the handler takes all four and records that in the flags, which is why the
  // margin reached every side.
  EXPECT_EQ(pars_->History[0].Flags, FlagSides);
  end(keyRowSpan, parColSpanBorderColor, 255, FlagLeft | FlagBottom, &KeyBorderColorEnd);
  EXPECT_EQ(run_->FRowSpanDefs[1].Props.BorderColor,
            (std::array<std::int32_t, 4>{255, NoColor, NoColor, 255}));
  end(keyRowSpan, parColSpanBorderStyle, lsDouble, FlagRight, &KeyBorderStyleEnd);
  EXPECT_EQ(run_->FRowSpanDefs[1].Props.BorderStyle,
            (std::array<TLineStyle, 4>{lsNone, lsNone, lsDouble, lsNone}));
  EXPECT_EQ(run_->FRowSpanDefs[0].Props, DefaultCellProp);
  EXPECT_EQ(head.Props.BorderColor, DefaultCellProp.BorderColor);

  // No record to fill: nothing is written anywhere.
  const TCellProp before = head.Props;
  // Index 5 lies beyond the two rules, and the next call has a null head. Both must be checked
  // before writing.
  run_->FCurRowSpanRule = 5;
  end(keyRowSpan, parColSpanBorder, 60, 0, &KeyBorderWidthEnd);
  run_->FCurUnionCol = nullptr;
  end(keyCOLSPAN, parColSpanBorder, 60, 0, &KeyBorderWidthEnd);
  // Under the page key a border width has no target, so the margins must stay at -1.
  end(keyPAGE, parColSpanBorder, 60, 0, &KeyBorderWidthEnd);
  EXPECT_EQ(head.Props, before);
  EXPECT_EQ(run_->FRowSpanDefs[1].Props.BorderWidth, DefaultCellProp.BorderWidth);
  EXPECT_EQ(Page().Margins, (std::array<std::int16_t, 4>{-1, -1, -1, -1}));
}

// ---- Bad input ------------------------------------------------------------------------------

TEST_F(LirnPageKeysTest, ConversionErrorsEndTheRunNamingTheirToken) {
  // The messages are taken from the conversions themselves. The checks below make sure that they
  // are not empty, since an empty message would prove nothing.
  const std::string notInt = ConversionMessage([] { StrToInt("abc"); });
  const std::string notWhole = ConversionMessage([] { StrToInt("1.5"); });
  const std::string notFloat = ConversionMessage([] { StrToFloatDot("x"); });
  const std::string notMeasure = ConversionMessage([] { StrToMeasure("x", muMM, muTwip, 89); });
  ASSERT_FALSE(notInt.empty());
  ASSERT_FALSE(notWhole.empty());
  ExpectConversionError("-Constraint MaxCols abc", notInt, "1 MaxCols");
  ExpectConversionError("-Constraint MaxMaskCols abc Wrap", notInt, "1 MaxMaskCols");
  // Space takes whole numbers only, so 1.5 fails here although other measures accept fractions.
  ExpectConversionError("-Page Header x Space 1.5", notWhole, "3 Space");
  ExpectConversionError("-CharWidth x", notFloat, "0 -CharWidth");
  ExpectConversionError("-Page PaperWidth x", notMeasure, "1 PaperWidth");
  // A margin is converted with points as its default unit, not millimetres, so its expected
  // message comes from a call with the same units.
  ExpectConversionError("-Page Marg x", ConversionMessage([] {
                          StrToMeasure("x", muPoint, muTwip, 89);
                        }), "1 Marg");
}

}  // namespace
}  // namespace qel
