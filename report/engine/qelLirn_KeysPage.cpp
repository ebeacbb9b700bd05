#include "report/engine/qelLirn_KeysPage.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/qelunits.h"
#include "platform/rtl/format.h"
#include "platform/rtl/rtlmath.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_ArgWords.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_KeyDefs.h"
#include "report/engine/qelLirn_KeyFlags.h"
#include "report/engine/qelLirn_KeysWidth.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_RepClasses.h"
#include "report/engine/qelLirn_Values.h"

namespace qel {

namespace {

std::string PageArg(TRF* run) {
  std::string text;
  run->NextArg(text);
  return text;
}

THLirnPageSettings& PageSettings(TRF* run) { return run->FHPages->Settings; }

// Characters convert through the current part's width; the run's width
// before the first part exists.
std::int32_t PageCharWidth(TRF* run) {
  return run->FCurPart ? run->FCurPart->FCharWidth : run->FCharWidth;
}

// A length truncated toward zero into the 32-bit settings; lengths beyond
// them are clipped, never wrapped.
std::int32_t PageTruncLength(double value) {
  constexpr double low = std::numeric_limits<std::int32_t>::min();
  constexpr double high = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(Trunc(std::clamp(value, low, high)));
}

std::int32_t PageRoundLength(double value) {
  constexpr double low = std::numeric_limits<std::int32_t>::min();
  constexpr double high = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(Round(std::clamp(value, low, high)));
}

std::int32_t MmToPageTwips(TRF* run, double mm) {
  return PageTruncLength(ConvertMeasure(muMM, muTwip, PageCharWidth(run), mm));
}

// A length argument in the report's width unit: characters for text
// reports, twips for the others.
std::int32_t PageWidthArg(TRF* run, const std::string& text) {
  return PageTruncLength(StrToMeasure(text, muChar, run->FWidthUnit, PageCharWidth(run)));
}

// ---- Frames and the character width -------------------------------------------------

// The frame's text is markup the script wrote: data values in it stay
// marked until the frame is compiled for its document. Its styles are the
// document's markup, where data may stand only as a plain word.
void KeyFrame(TRF* run) {
  const TKeys key = static_cast<TKeys>(run->FPars->CurKey);
  const std::string name = PageArg(run);
  std::string style;
  run->NextArgRaw(style, suMarked);
  style = PlainMarkupOfMarked(run, style, "в стилях рамки " + name);
  std::string text;
  run->NextArgRaw(text, suMarked);
  const bool oldStyle = key == keyFrame || key == keyFrameCover;
  const bool cover = key == keyFrameCover || key == keyFrameCoverNo;
  SetFrame(run->FFrames, name, style, text, oldStyle, cover);
}

void KeyCharWidth(TRF* run) {
  const std::string text = PageArg(run);
  const std::string word = UpperStr(text);
  std::int32_t width = 0;
  if (word == "NORMAL")
    width = 148;
  else if (word == "CONDENSED")
    width = 89;
  else
    width = MmToPageTwips(run, StrToFloatDot(text));
  if (run->FCurPart) run->FCurPart->FCharWidth = width;
}

// ---- PAGE --------------------------------------------------------------------------

// Fills what the PAGE keys left unset: A4 portrait, margins of 30, 20, 15
// and 20 mm, and the width between the margins.
void KeyPageEnd(TRF* run) {
  THLirnPageSettings& page = PageSettings(run);
  if (page.PaperWidth < 0) page.PaperWidth = MmToPageTwips(run, 210);
  if (page.PaperHeight < 0) page.PaperHeight = MmToPageTwips(run, 297);
  static constexpr std::array<double, 4> defaultMargins{30, 20, 15, 20};
  for (size_t side = 0; side < 4; ++side)
    if (page.Margins[side] < 0)
      page.Margins[side] = static_cast<std::int16_t>(MmToPageTwips(run, defaultMargins[side]));
  if (page.PageWidth == PageWidthNotGiven) {
    const double twips =
        static_cast<double>(page.PaperWidth) - page.Margins[0] - page.Margins[2];
    page.PageWidth =
        PageTruncLength(ConvertMeasure(muTwip, run->FWidthUnit, PageCharWidth(run), twips));
  }
}

void KeyPageWidth(TRF* run) { PageSettings(run).PageWidth = PageWidthArg(run, PageArg(run)); }

// The older form of CONSTRAINT MAXWIDTH: the page width, once it is known.
void KeyPageConstraint(TRF* run) {
  if (IsTrueWord(PageArg(run))) PageSettings(run).MaxWidth = -2;
}

void KeyPaper(TRF* run) {
  const TPaperSize* paper = FindPaperByName(PageArg(run));
  if (!paper) return;
  THLirnPageSettings& page = PageSettings(run);
  // The table holds hundredths of a millimetre.
  const auto twips = [run](std::int32_t side) {
    return PageRoundLength(ConvertMeasure(muMM, muTwip, PageCharWidth(run), side / 100.0));
  };
  page.PaperWidth = twips(paper->Width);
  page.PaperHeight = twips(paper->Height);
  page.PaperCode = paper->PaperCode;
}

// A side in whole millimetres times 100, as the paper table holds it; false
// when it lies outside the table's range.
bool PageSideInTableUnits(TRF* run, std::int32_t twips, std::int32_t& units) {
  const std::int64_t mm = Round(ConvertMeasure(muTwip, muMM, PageCharWidth(run), twips));
  const std::int64_t value = mm * 100;
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max())
    return false;
  units = static_cast<std::int32_t>(value);
  return true;
}

// Paper sides of a named size take its code; the table holds portrait sizes.
void MatchPaperSize(TRF* run) {
  THLirnPageSettings& page = PageSettings(run);
  std::int32_t width = 0;
  std::int32_t height = 0;
  if (!PageSideInTableUnits(run, page.PaperWidth, width) ||
      !PageSideInTableUnits(run, page.PaperHeight, height))
    return;
  const TPaperSize* paper = FindPaperBySize(width, height);
  if (!paper) return;
  page.PaperCode = paper->PaperCode;
  page.Landscape = page.PaperWidth > page.PaperHeight;
}

std::int32_t PaperLengthArg(TRF* run) {
  return PageTruncLength(StrToMeasure(PageArg(run), muMM, muTwip, PageCharWidth(run)));
}

void KeyPaperWidth(TRF* run) {
  PageSettings(run).PaperWidth = PaperLengthArg(run);
  MatchPaperSize(run);
}

void KeyPaperHeight(TRF* run) {
  PageSettings(run).PaperHeight = PaperLengthArg(run);
  MatchPaperSize(run);
}

// Swaps only sides already given: a paper named after the orientation keeps
// the table's portrait sides.
void KeyLandscape(TRF* run) {
  THLirnPageSettings& page = PageSettings(run);
  page.Landscape = IsTrueWord(PageArg(run));
  if ((page.PaperWidth < page.PaperHeight) == page.Landscape)
    std::swap(page.PaperWidth, page.PaperHeight);
}

// The page settings hold 50 names; a longer list keeps its first 50.
void KeyThrough(TRF* run) {
  std::vector<std::string> names;
  const int count = SplitEscaped(names, PageArg(run), ',', MaxThrough);
  THLirnPageSettings& page = PageSettings(run);
  page.Through.fill(std::string());
  std::move(names.begin(), names.end(), page.Through.begin());
  page.ThroughCount = count;
}

void KeyEmpty(TRF* run) {
  std::string fields = PageArg(run);
  std::string values = PageArg(run);
  if (run->FCurPart) run->FCurPart->FPageEmptyGiven = true;
  THLirnPageSettings& page = PageSettings(run);
  page.EmptyFields.push_back(std::move(fields));
  page.EmptyValues.push_back(std::move(values));
}

// The page settings hold 30 pairs; further ones are ignored.
void KeyTogether(TRF* run) {
  std::vector<std::string> names;
  SplitEscaped(names, PageArg(run), ',', 2);
  THLirnPageSettings& page = PageSettings(run);
  if (page.TogetherCount < 0 || page.TogetherCount >= MaxTogether) return;
  auto& pair = page.Together[static_cast<size_t>(page.TogetherCount)];
  pair[0] = names.empty() ? std::string() : names[0];
  pair[1] = names.size() < 2 ? std::string() : names[1];
  ++page.TogetherCount;
}

void KeyMirror(TRF* run) { run->FDocOptions.Mirror = true; }

// ---- Page header and footer -----------------------------------------------------------

// The text keeps its data values marked: the document's writer puts them
// in as text of its kind, while the script's own text may be its markup.
void KeyPageHeader(TRF* run) {
  run->FHFFormat = rtNone;
  run->FHFSpace = -1;
  run->NextMarkedArg(run->FHFText);
}

void KeyHeaderSpace(TRF* run) { run->FHFSpace = MmToTwips(PageArg(run)); }

// A header for another format than the run's is dropped, so that one script
// may hold a header per format.
void KeyPageHeaderEnd(TRF* run) {
  if (run->FHFFormat != rtNone && run->FHFFormat != run->FRepType) return;
  THLirnPageSettings& page = PageSettings(run);
  const bool header = run->FPars->CurKey == parPageHeader;
  (header ? page.HeaderText : page.FooterText) = run->FHFText;
  if (run->FHFSpace >= 0) (header ? page.HeaderSpace : page.FooterSpace) = run->FHFSpace;
}

// ---- CONSTRAINT and ASCII ------------------------------------------------------------

// A limit without the word "Wrap" after it sets no limit at all.
bool PageWrapArg(TRF* run) { return AnsiUpperCase(PageArg(run)) == "WRAP"; }

void KeyMaxWidth(TRF* run) {
  THLirnPageSettings& page = PageSettings(run);
  page.MaxWidth = PageWidthArg(run, PageArg(run));
  if (!PageWrapArg(run)) page.MaxWidth = -1;
}

void KeyMaxCols(TRF* run) {
  THLirnPageSettings& page = PageSettings(run);
  page.MaxCols = StrToInt(PageArg(run));
  if (!PageWrapArg(run)) page.MaxCols = -1;
}

void KeyMaxMaskCols(TRF* run) {
  THLirnPageSettings& page = PageSettings(run);
  page.MaxMaskCols = StrToInt(PageArg(run));
  if (!PageWrapArg(run)) page.MaxMaskCols = -1;
}

void KeyAscii(TRF* run) {
  if (run->FCurPart) run->FCurPart->FASCII = true;
}

// ---- Border targets -------------------------------------------------------------------

// The side bits of the key's flags as slots 0..3 (left, top, right, bottom).
std::int32_t BorderSideFlags(TRF* run) {
  DefaultKeyFlags(run, FlagSides, FlagSides);
  const std::int32_t* flags = CurrentKeyFlags(run);
  return flags ? *flags : 0;
}

template <typename T, typename V>
void BorderApply(TRF* run, std::array<T, 4>& slots, V value) {
  const std::int32_t flags = BorderSideFlags(run);
  for (int side = 0; side < 4; ++side)
    if (flags & (FlagLeft << side)) slots[static_cast<size_t>(side)] = static_cast<T>(value);
}

// The cell properties a border parameter of the running key writes into;
// nil when the key has no such record (yet).
TCellProp* BorderTargetProps(TRF* run) {
  switch (run->FPars->TopKey) {
    case keyCOLSPAN:
      return run->FCurUnionCol ? &run->FCurUnionCol->Props : nullptr;
    case keyRowSpan: {
      const std::int32_t rule = run->FCurRowSpanRule;
      if (rule < 0 || rule >= static_cast<std::int32_t>(run->FRowSpanDefs.size())) return nullptr;
      return &run->FRowSpanDefs[static_cast<size_t>(rule)].Props;
    }
    default:
      return run->FCurGroupBy ? &run->FCurGroupBy->LegendProps : nullptr;
  }
}

}  // namespace

// ---- Border and margin parameters ------------------------------------------------------

void ApplyBorderWidths(TRF* run, std::array<std::int16_t, 4>& slots) {
  const std::int32_t value = std::clamp<std::int32_t>(
      run->FCellBorderValue, std::numeric_limits<std::int16_t>::min(),
      std::numeric_limits<std::int16_t>::max());
  BorderApply(run, slots, value);
}

void ApplyBorderColors(TRF* run, std::array<std::int32_t, 4>& slots) {
  BorderApply(run, slots, run->FCellBorderValue);
}

void ApplyBorderStyles(TRF* run, std::array<TLineStyle, 4>& slots) {
  BorderApply(run, slots, run->FCellBorderValue);
}

void KeyBorderWidth(TRF* run) {
  ClearKeyFlags(run, FlagSides);
  run->FCellBorderValue =
      PageTruncLength(StrToMeasure(PageArg(run), muPoint, muTwip, PageCharWidth(run)));
}

void KeyBorderColor(TRF* run) {
  ClearKeyFlags(run, FlagSides);
  run->FCellBorderValue = ColorByName(PageArg(run));
}

void KeyBorderStyle(TRF* run) {
  ClearKeyFlags(run, FlagSides);
  run->FCellBorderValue = LineStyleByName(PageArg(run));
}

void KeyBorderWidthEnd(TRF* run) {
  const std::int32_t row = run->FPars->CurKey;
  if (run->FPars->TopKey == keyPAGE) {
    // Of the border rows only MARG is a parameter of PAGE.
    if (row == parColSpanMarg) ApplyBorderWidths(run, PageSettings(run).Margins);
    return;
  }
  TCellProp* props = BorderTargetProps(run);
  if (!props) return;
  const bool margin = row == parColSpanMarg || row == parLegendMarg;
  ApplyBorderWidths(run, margin ? props->Margin : props->BorderWidth);
}

void KeyBorderColorEnd(TRF* run) {
  if (TCellProp* props = BorderTargetProps(run)) ApplyBorderColors(run, props->BorderColor);
}

void KeyBorderStyleEnd(TRF* run) {
  if (TCellProp* props = BorderTargetProps(run)) ApplyBorderStyles(run, props->BorderStyle);
}

void RegisterLirnPageKeys() {
  RegisterKeyHandlers(keyFrame, &KeyFrame, nullptr);
  RegisterKeyHandlers(keyFrameCover, &KeyFrame, nullptr);
  RegisterKeyHandlers(keyFrameNo, &KeyFrame, nullptr);
  RegisterKeyHandlers(keyFrameCoverNo, &KeyFrame, nullptr);
  RegisterKeyHandlers(keyCharWidth, &KeyCharWidth, nullptr);
  RegisterKeyHandlers(keyPAGE, nullptr, &KeyPageEnd);
  RegisterKeyHandlers(parWIDTH, &KeyPageWidth, nullptr);
  RegisterKeyHandlers(parConstrain, &KeyPageConstraint, nullptr);
  RegisterKeyHandlers(parPaper, &KeyPaper, nullptr);
  RegisterKeyHandlers(parPaperWidth, &KeyPaperWidth, nullptr);
  RegisterKeyHandlers(parPaperHeight, &KeyPaperHeight, nullptr);
  RegisterKeyHandlers(parPaperLandscape, &KeyLandscape, nullptr);
  RegisterKeyHandlers(parTHROUGH, &KeyThrough, nullptr);
  RegisterKeyHandlers(parEMPTY, &KeyEmpty, nullptr);
  RegisterKeyHandlers(parTOGETHER, &KeyTogether, nullptr);
  RegisterKeyHandlers(parMirror, &KeyMirror, nullptr);
  RegisterKeyHandlers(parPageHeader, &KeyPageHeader, &KeyPageHeaderEnd);
  RegisterKeyHandlers(parPageHeaderFor, &KeyFormatFor, nullptr);
  RegisterKeyHandlers(parPageHeaderSpace, &KeyHeaderSpace, nullptr);
  RegisterKeyHandlers(parPageFooter, &KeyPageHeader, &KeyPageHeaderEnd);
  RegisterKeyHandlers(parPageFooterFor, &KeyFormatFor, nullptr);
  RegisterKeyHandlers(parPageFooterSpace, &KeyHeaderSpace, nullptr);
  RegisterKeyHandlers(parConstraintMaxWidth, &KeyMaxWidth, nullptr);
  RegisterKeyHandlers(parConstraintMaxCols, &KeyMaxCols, nullptr);
  RegisterKeyHandlers(parConstraintMaxMaskCols, &KeyMaxMaskCols, nullptr);
  RegisterKeyHandlers(keyASCII, &KeyAscii, nullptr);
  // The border and margin rows of COLSPAN (ROWSPAN and PAGE reach them
  // through links) and of the tail's legend.
  RegisterKeyHandlers(parColSpanBorder, &KeyBorderWidth, &KeyBorderWidthEnd);
  RegisterKeyHandlers(parColSpanBorderColor, &KeyBorderColor, &KeyBorderColorEnd);
  RegisterKeyHandlers(parColSpanBorderStyle, &KeyBorderStyle, &KeyBorderStyleEnd);
  RegisterKeyHandlers(parColSpanMarg, &KeyBorderWidth, &KeyBorderWidthEnd);
  RegisterKeyHandlers(parLegendBorder, &KeyBorderWidth, &KeyBorderWidthEnd);
  RegisterKeyHandlers(parLegendBorderColor, &KeyBorderColor, &KeyBorderColorEnd);
  RegisterKeyHandlers(parLegendBorderStyle, &KeyBorderStyle, &KeyBorderStyleEnd);
  RegisterKeyHandlers(parLegendMarg, &KeyBorderWidth, &KeyBorderWidthEnd);
}

namespace {
[[maybe_unused]] const bool qelLirnKeysPageRegistered =
    RegisterUnit({UnitRank::reportUnits, "qelLirn_KeysPage", &RegisterLirnPageKeys, nullptr});
}  // namespace

}  // namespace qel
