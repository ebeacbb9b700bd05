/*
 * Reads the keys that describe the head and tail of a group level and stores the result in the
 * TGroupBy that run->FCurGroupBy points to. HEAD and TAIL select the level and reset its settings,
 * so their parameters must come after them. Simple parameters write to the level at once;
 * ROWSLESS, TEXTS and FRAMES gather values in run fields, which an end handler then moves to the
 * level. Colors, fonts and borders of the head and tail are only recorded by position, for later
 * reading. Arguments are consumed even when there is no level, which keeps the shared cursor in
 * step.
 */
#include "report/model/qelLirn_KeysHead.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "core/qelunits.h"
#include "platform/rtl/format.h"
#include "platform/rtl/rtlmath.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_ArgCodes.h"
#include "report/engine/qelLirn_ArgWords.h"
#include "report/engine/qelLirn_KeyDefs.h"
#include "report/engine/qelLirn_KeyFlags.h"
#include "report/engine/qelLirn_KeysPage.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_Types.h"
#include "report/engine/qelLirn_Values.h"
#include "report/model/qelLirn_Groups.h"

namespace qel {

namespace {

// Both values serve as array indexes and, times four, as an offset into RowsLessRules, so they
// must stay 0 and 1.
constexpr int HeadSide = 0;
constexpr int TailSide = 1;

std::string HeadArg(TRF* run) {
  std::string text;
  run->NextArg(text);
  return text;
}

std::string HeadRawArg(TRF* run) {
  std::string text;
  run->NextArgRaw(text);
  return text;
}

TGroupBys* HeadLevels(TRF* run) {
  if (run->FCurGroupBys) return run->FCurGroupBys;
  return run->FCurPart ? &run->FCurPart->FGroupBys : nullptr;
}

// The level whose head or tail the parameters set. HEAD and TAIL run as
// keys of their own take the whole report's; under GROUPBY they keep the
// level that GROUPBY made.
TGroupBy* SelectHeadLevel(TRF* run) {
  // The level chosen here stays current for the parameters that follow, which read FCurGroupBy
  // without selecting again. It is null when no level list exists, and they test for that.
  if (run->FPars->TopKey != keyGroupBy) {
    TGroupBys* levels = HeadLevels(run);
    run->FCurGroupLevel = 0;
    run->FCurGroupBy = levels ? levels->GetItem(0) : nullptr;
  }
  return run->FCurGroupBy;
}

// Points to half points, halves to even (9.25 gives 18).
std::int32_t HeadFontSize(const std::string& text) {
  return static_cast<std::int32_t>(Round(StrToFloatDot(text) * 2));
}

// Degrees as an integer, 0 when the text is none; clipped to the 16-bit field.
std::int16_t HeadRotation(const std::string& text) {
  const std::int32_t degrees = StrToIntDef(text, 0);
  // Clipping comes before the cast, which would otherwise wrap: 40000 becomes 32767 and not
  // -25536.
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(
      degrees, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

// ---- HEAD and TAIL --------------------------------------------------------------------

// A second HEAD for a level starts these settings over; texts, frames and
// row-count rules given before stay.
void KeyHead(TRF* run) {
  TGroupBy* level = SelectHeadLevel(run);
  // Set even without a level. Cell settings that follow are filed under this side, and the index
  // -1 keeps a border's side word from changing a record made by an earlier key.
  run->FCurLayerSide = HeadSide;
  run->FCellSettingIndex = -1;
  if (!level) return;
  level->HeadShown = true;
  level->ShowTotalInHead = false;
  level->HeadSeps = {"--", "--"};
  level->ShowGroupText = true;
  level->ShowNumCols = false;
  level->NumColsSeps = {"", "--"};
  level->NumColsProps = DefaultCellProp;
  // Zeroing the count is enough to drop the earlier records; new settings write over their slots.
  level->CellSettingCount[HeadSide] = 0;
}

// The legend text stays: a LEGEND of an earlier TAIL is kept.
void KeyTail(TRF* run) {
  TGroupBy* level = SelectHeadLevel(run);
  run->FCurLayerSide = TailSide;
  run->FCellSettingIndex = -1;
  // Each TAIL starts unmarked; TEXTS or FRAMES with at least one text that is not empty sets the
  // mark again.
  run->FTailTextsSet = false;
  if (!level) return;
  level->TailShown = true;
  level->ShowHeadInTail = false;
  level->TailSeps = {"--", "--"};
  level->LegendProps = DefaultCellProp;
  level->LegendProps.HAlign = haRight;
  level->LegendFrom = 0;
  level->LegendTo = 0;
  level->CellSettingCount[TailSide] = 0;
}

// Runs after the parameters of TAIL, so a LEGEND among them has already set LegendSet and the
// standard text is not compiled over it.
void KeyTailEnd(TRF* run) { EnsureTotalLegend(run); }

void KeyHeadShowing(TRF* run) {
  const bool shown = KeyArgBoolWord(HeadArg(run), 1) != 0;
  if (run->FCurGroupBy) run->FCurGroupBy->HeadShown = shown;
}

void KeyHeadHide(TRF* run) {
  if (run->FCurGroupBy) run->FCurGroupBy->HeadShown = false;
}

void KeyTailShowing(TRF* run) {
  const bool shown = KeyArgBoolWord(HeadArg(run), 1) != 0;
  if (run->FCurGroupBy) run->FCurGroupBy->TailShown = shown;
}

void KeyTailHide(TRF* run) {
  if (run->FCurGroupBy) run->FCurGroupBy->TailShown = false;
}

void KeyShowingTotal(TRF* run) {
  const bool shown = KeyArgBoolWord(HeadArg(run), 0) != 0;
  if (!run->FCurGroupBy) return;
  run->FCurGroupBy->ShowTotalInHead = shown;
  // Switching the total on also provides a legend for it; switching it off leaves the legend
  // alone. A LEGEND read later still replaces the standard text, because KeyLegend does not look
  // at LegendSet.
  if (shown) EnsureTotalLegend(run);
}

void KeyShowTotal(TRF* run) {
  if (!run->FCurGroupBy) return;
  run->FCurGroupBy->ShowTotalInHead = true;
  EnsureTotalLegend(run);
}

void KeyShowingHead(TRF* run) {
  const bool shown = KeyArgBoolWord(HeadArg(run), 0) != 0;
  if (run->FCurGroupBy) run->FCurGroupBy->ShowHeadInTail = shown;
}

void KeyShowHead(TRF* run) {
  if (run->FCurGroupBy) run->FCurGroupBy->ShowHeadInTail = true;
}

void KeyHeadSeps(TRF* run) {
  std::string top = HeadArg(run);
  std::string bottom = HeadArg(run);
  if (run->FCurGroupBy) run->FCurGroupBy->HeadSeps = {std::move(top), std::move(bottom)};
}

void KeyTailSeps(TRF* run) {
  std::string top = HeadArg(run);
  std::string bottom = HeadArg(run);
  if (run->FCurGroupBy) run->FCurGroupBy->TailSeps = {std::move(top), std::move(bottom)};
}

void KeyShowingGroup(TRF* run) {
  const bool shown = KeyArgBoolWord(HeadArg(run), 1) != 0;
  if (run->FCurGroupBy) run->FCurGroupBy->ShowGroupText = shown;
}

// SHOWGROUP and HIDEGROUP, the older forms of SHOWINGGROUP.
void KeyShowGroup(TRF* run) {
  // One handler serves both keys, so the key itself carries the value: parSHOWGROUP gives true,
  // parHideGROUP gives false.
  if (run->FCurGroupBy) run->FCurGroupBy->ShowGroupText = run->FPars->CurKey == parSHOWGROUP;
}

void KeyUseTotal(TRF* run) {
  const bool useTotal = IsTrueWord(HeadArg(run));
  if (run->FCurGroupBy) run->FCurGroupBy->UseTotal = useTotal;
}

// ---- ROWSLESS -------------------------------------------------------------------------

void KeyRowsLess(TRF* run) {
  // The rule is gathered in run fields and reaches the level only through StoreRowsLessRule in the
  // end handler. Kind and parts restart from their defaults here, so nothing of the previous rule
  // carries over before the optional parameters change them.
  run->FRowsLessKind = rekVisible;
  run->FRowsLessParts = 0;
  run->FRowsLessRows = StrToInt(HeadArg(run));
  run->FRowsLessAction =
      static_cast<TRowHideType>(ResolveDelIfCantHide(run, RowHideByName(HeadArg(run))));
}

void KeyRowsLessForRows(TRF* run) { run->FRowsLessKind = RowsKindByName(HeadArg(run)); }

// Layer words separated by commas; unknown words are skipped.
void KeyRowsLessForParts(TRF* run) {
  std::string rest = AnsiUpperCase(HeadArg(run));
  bool more = true;
  // The item is handled before "more" is tested again, so a single word or the last one of a list
  // counts too. Bits are combined with OR: a repeated word changes nothing, and a repeated
  // parameter adds its layers to those already named.
  while (more) {
    std::string item;
    more = CutEscapedToken(item, rest, ',');
    std::int32_t ignored = 0;
    const TGroupLayer layer = LayerByName(item, ignored);
    if (layer != glNone) run->FRowsLessParts |= SetBit(layer);
  }
}

// Rules by side: existing rows (2), then visible rows (2). The first rule
// of a kind is taken while it is empty, else the second, which a third
// rule then replaces.
void StoreRowsLessRule(TRF* run, int side) {
  TGroupBy* level = run->FCurGroupBy;
  if (!level) return;
  // Slots 0 and 1 hold the head's rules for existing rows, 2 and 3 those for visible rows; 4 to 7
  // repeat this for the tail. The second tail rule for visible rows starts at 1 * 4 + 2 = 6, finds
  // that slot taken and goes to 7.
  const int first = side * 4 + (run->FRowsLessKind == rekVisible ? 2 : 0);
  auto& rules = level->RowsLessRules;
  const int index = rules[static_cast<size_t>(first)].Action == rhtNone ? first : first + 1;
  rules[static_cast<size_t>(index)] = {run->FRowsLessAction, run->FRowsLessRows,
                                       run->FRowsLessParts};
}

void KeyHeadRowsLessEnd(TRF* run) { StoreRowsLessRule(run, HeadSide); }
void KeyTailRowsLessEnd(TRF* run) { StoreRowsLessRule(run, TailSide); }

// ---- TEXTS and FRAMES -------------------------------------------------------------------

void KeyLayerTexts(TRF* run) {
  // A mask of 0 stands for "no part named". FIRST, SEQUEL and LAST add the bits 1, 2 and 4
  // afterwards, so the texts can be placed only in the end handler, when the mask is complete.
  run->FLayerTextParts = 0;
  run->FLayerBeforeText = HeadRawArg(run);
  run->FLayerAfterText = HeadRawArg(run);
}

void KeyTextsFirst(TRF* run) { run->FLayerTextParts |= 1; }
void KeyTextsSequel(TRF* run) { run->FLayerTextParts |= 2; }
void KeyTextsLast(TRF* run) { run->FLayerTextParts |= 4; }

// Puts the texts (compiled as output formats) or the frame names into the
// slots of the selected horizontal parts: every part when none was named.
// The parts of one text share the object compiled for the first of them.
void ApplyLayerTexts(TRF* run, int side, bool frames) {
  TGroupBy* level = run->FCurGroupBy;
  if (!level) return;
  const bool head = side == HeadSide;
  const std::string* texts[2] = {&run->FLayerBeforeText, &run->FLayerAfterText};
  for (int position = 0; position < 2; ++position) {
    const std::string& text = *texts[position];
    // An empty text leaves its slots as they were, so the text before or after the layer can be
    // changed alone.
    if (text.empty()) continue;
    const bool text1 = position == 0;
    int firstSlot = -1;
    for (int part = 0; part < 3; ++part) {
      // The bit number is the part number. With FIRST and LAST the mask is 1 | 4 = 5: part 1 is
      // skipped because 5 & 2 is 0, and parts 0 and 2 are filled.
      if (run->FLayerTextParts != 0 && (run->FLayerTextParts & (1 << part)) == 0) continue;
      const int index = LayerSlotIndex(side, position, part);
      TLayerSlot& slot = level->LayerSlots[static_cast<size_t>(index)];
      if (frames) {
        SetLayerText(run, slot.FrameName, text, level, head, text1, part);
      } else if (firstSlot < 0) {
        // Slots may share one format object, so the old one is not released straight from the
        // slot: ReleaseLayerObject returns the object to release, and that is passed on.
        TFormatCommands* released = ReleaseLayerObject(*level, head, text1, part);
        ReleaseFormatString(run, released);
        slot.Format = CompileFormatString(run, text, true);
        // Clearing the name removes what an earlier FRAMES left in the slot, so that the new text
        // is not stored beside an old frame.
        slot.FrameName.clear();
        firstSlot = index;
      } else {
        TFormatCommands* released = ReleaseLayerObject(*level, head, text1, part);
        ReleaseFormatString(run, released);
        // The whole slot is copied, so this part takes over the cleared frame name along with the
        // shared format. The slot's old object must be released before this, as the copy
        // overwrites the pointer to it.
        slot = level->LayerSlots[static_cast<size_t>(firstSlot)];
      }
    }
  }
}

bool AnyLayerText(const TRF* run) {
  return !run->FLayerBeforeText.empty() || !run->FLayerAfterText.empty();
}

// A text or frame before or after the head replaces the standard group
// text, even when both are empty.
void KeyHeadTextsEnd(TRF* run) {
  ApplyLayerTexts(run, HeadSide, false);
  if (run->FCurGroupBy) run->FCurGroupBy->ShowGroupText = false;
}

void KeyHeadFramesEnd(TRF* run) {
  ApplyLayerTexts(run, HeadSide, true);
  if (run->FCurGroupBy) run->FCurGroupBy->ShowGroupText = false;
}

void KeyTailTextsEnd(TRF* run) {
  ApplyLayerTexts(run, TailSide, false);
  // Unlike in HEAD, two empty texts change nothing here: the mark needs at least one that is not
  // empty.
  if (AnyLayerText(run)) run->FTailTextsSet = true;
}

void KeyTailFramesEnd(TRF* run) {
  ApplyLayerTexts(run, TailSide, true);
  if (AnyLayerText(run)) run->FTailTextsSet = true;
}

// ---- Recorded cell settings -----------------------------------------------------------

// The arguments are read when the part is prepared, so that variables in
// them take the values they have then. A side holds 200 records; further
// settings are ignored, and so are their side words.
void KeyLayerCellSetting(TRF* run) {
  run->FCellSettingIndex = -1;
  TGroupBy* level = run->FCurGroupBy;
  const int side = run->FCurLayerSide == TailSide ? TailSide : HeadSide;
  if (level) {
    std::int32_t& count = level->CellSettingCount[static_cast<size_t>(side)];
    if (count >= 0 && count < MaxCellSettings) {
      // Only the key, the place of its arguments and an empty side mask are kept. The argument
      // text itself is not copied, so it must still stand at that place when the record is used.
      level->CellSettings[static_cast<size_t>(side)][static_cast<size_t>(count)] = {
          run->FPars->CurKey, run->FPars->Cursor + 1, 0};
      run->FCellSettingIndex = count++;
    }
  }
  // The arguments are passed over whether or not a record was made, so that parsing goes on behind
  // them.
  run->FPars->SkipKeyArgs();
}

TCellSetting* LastCellSetting(TRF* run) {
  TGroupBy* level = run->FCurGroupBy;
  const std::int32_t index = run->FCellSettingIndex;
  // The range test also covers -1, which marks that the latest setting was not recorded. Side
  // words then get null and do nothing.
  if (!level || index < 0 || index >= MaxCellSettings) return nullptr;
  const int side = run->FCurLayerSide == TailSide ? TailSide : HeadSide;
  return &level->CellSettings[static_cast<size_t>(side)][static_cast<size_t>(index)];
}

// The side bit is a template parameter because a handler is registered as a plain function pointer
// with no room for extra data. The bits add up in any order: left and right give 1 | 4 = 5.
template <std::uint8_t Side>
void KeyLayerSide(TRF* run) {
  if (TCellSetting* setting = LastCellSetting(run)) setting->Sides |= Side;
}

void KeyLayerBorderEnd(TRF* run) {
  TCellSetting* setting = LastCellSetting(run);
  // A border key without side words means all four sides: 1 + 2 + 4 + 8 = 15. A mask that already
  // names a side is kept.
  if (setting && setting->Sides == 0) setting->Sides = 15;
}

// ---- NUMCOLS ---------------------------------------------------------------------------

TCellProp* NumColsProps(TRF* run) {
  return run->FCurGroupBy ? &run->FCurGroupBy->NumColsProps : nullptr;
}

void KeyNumCols(TRF* run) {
  if (run->FCurGroupBy) run->FCurGroupBy->ShowNumCols = true;
}

// The RTF font table must hold the numbering row's font.
void KeyNumColsEnd(TRF* run) {
  // This waits for the end of NUMCOLS because a font parameter may still change the name after the
  // key itself was read. The service is optional, so its presence is tested before the call.
  const TLirnServices& services = LirnServices();
  if (run->FCurGroupBy && services.AddFontName)
    services.AddFontName(run, run->FCurGroupBy->NumColsProps.FontName);
}

void KeyNCSeps(TRF* run) {
  std::string top = HeadArg(run);
  std::string bottom = HeadArg(run);
  if (run->FCurGroupBy) run->FCurGroupBy->NumColsSeps = {std::move(top), std::move(bottom)};
}

// The NUMCOLS and LEGEND settings are evaluated at once and written to the level, unlike the
// head's and tail's own cell settings, which are only recorded.
void KeyNCColor(TRF* run) {
  const std::int32_t color = ColorByName(HeadArg(run));
  if (TCellProp* props = NumColsProps(run)) props->FontColor = color;
}

void KeyNCBgColor(TRF* run) {
  const std::int32_t color = ColorByName(HeadArg(run));
  if (TCellProp* props = NumColsProps(run)) props->BgColor = color;
}

void KeyNCFont(TRF* run) {
  std::string name = HeadArg(run);
  if (TCellProp* props = NumColsProps(run)) props->FontName = std::move(name);
}

void KeyNCSize(TRF* run) {
  const std::int32_t size = HeadFontSize(HeadArg(run));
  if (TCellProp* props = NumColsProps(run)) props->FontSize = size;
}

void KeyNCStyle(TRF* run) {
  const std::string letters = HeadArg(run);
  if (TCellProp* props = NumColsProps(run)) SetCellFontStyle(*props, letters);
}

void KeyNCRotate(TRF* run) {
  const std::int16_t rotation = HeadRotation(HeadArg(run));
  if (TCellProp* props = NumColsProps(run)) props->Rotation = rotation;
}

void KeyNCBorderEnd(TRF* run) {
  // Side flags are defaulted before the switch, since the routines below work from the run's
  // state. Four keys share this end handler and CurKey picks the target array; margins use the
  // width routine because they are registered with the width handler as well.
  DefaultKeyFlags(run, FlagSides, FlagSides);
  TCellProp* props = NumColsProps(run);
  if (!props) return;
  switch (run->FPars->CurKey) {
    case parHeadNumColsBorder:
      ApplyBorderWidths(run, props->BorderWidth);
      break;
    case parHeadNumColsBorderColor:
      ApplyBorderColors(run, props->BorderColor);
      break;
    case parHeadNumColsBorderStyle:
      ApplyBorderStyles(run, props->BorderStyle);
      break;
    case parHeadNumColsMarg:
      ApplyBorderWidths(run, props->Margin);
      break;
    default:
      break;
  }
}

// ---- LEGEND ----------------------------------------------------------------------------

TCellProp* LegendProps(TRF* run) {
  return run->FCurGroupBy ? &run->FCurGroupBy->LegendProps : nullptr;
}

void KeyLegend(TRF* run) {
  const std::string text = HeadRawArg(run);
  TGroupBy* level = run->FCurGroupBy;
  if (!level) return;
  // The old legend, whether given by LEGEND or made by EnsureTotalLegend, is released before its
  // pointer is replaced.
  ReleaseFormatString(run, level->LegendFormat);
  level->LegendFormat = CompileFormatString(run, text, true);
  level->LegendSet = true;
  // A new legend drops the column span of the previous one, so the from and to parameters take
  // effect only when they follow their LEGEND.
  level->LegendFrom = 0;
  level->LegendTo = 0;
}

void KeyLegendFrom(TRF* run) {
  const std::int32_t column = StrToInt(HeadArg(run));
  if (run->FCurGroupBy) run->FCurGroupBy->LegendFrom = column;
}

void KeyLegendTo(TRF* run) {
  const std::int32_t column = StrToInt(HeadArg(run));
  if (run->FCurGroupBy) run->FCurGroupBy->LegendTo = column;
}

void KeyLegColor(TRF* run) {
  const std::int32_t color = ColorByName(HeadArg(run));
  if (TCellProp* props = LegendProps(run)) props->FontColor = color;
}

void KeyLegBgColor(TRF* run) {
  const std::int32_t color = ColorByName(HeadArg(run));
  if (TCellProp* props = LegendProps(run)) props->BgColor = color;
}

// One word: a vertical one sets the vertical alignment, any other the
// horizontal one, so that an unknown word clears it.
void KeyLegAlign(TRF* run) {
  const std::string word = HeadArg(run);
  TCellProp* props = LegendProps(run);
  if (!props) return;
  const TVAlign vAlign = VAlignByName(word);
  if (vAlign != vaNoSet)
    props->VAlign = vAlign;
  else
    props->HAlign = HAlignByName(word);
}

void KeyLegWrap(TRF* run) {
  const TWrap wrap = WrapModeByName(HeadArg(run));
  if (TCellProp* props = LegendProps(run)) props->Wrap = wrap;
}

void KeyLegFont(TRF* run) {
  std::string name = HeadArg(run);
  if (TCellProp* props = LegendProps(run)) props->FontName = std::move(name);
}

void KeyLegSize(TRF* run) {
  const std::int32_t size = HeadFontSize(HeadArg(run));
  if (TCellProp* props = LegendProps(run)) props->FontSize = size;
}

void KeyLegStyle(TRF* run) {
  const std::string letters = HeadArg(run);
  if (TCellProp* props = LegendProps(run)) SetCellFontStyle(*props, letters);
}

void KeyLegRotate(TRF* run) {
  const std::int16_t rotation = HeadRotation(HeadArg(run));
  if (TCellProp* props = LegendProps(run)) props->Rotation = rotation;
}

}  // namespace

// Stores a frame name in place of whatever the layer slot held. An empty text changes nothing and
// releases nothing. With a null level there is no slot to empty, and only the target string is
// written.
void SetLayerText(TRF* run, std::string& target, const std::string& text, TGroupBy* level,
                  bool head, bool text1, int variant) {
  if (text.empty()) return;
  if (level) {
    TFormatCommands* released = ReleaseLayerObject(*level, head, text1, variant);
    ReleaseFormatString(run, released);
  }
  target = text;
}

void EnsureTotalLegend(TRF* run) {
  TGroupBy* level = run->FCurGroupBy;
  // LegendSet makes repeated calls harmless: the standard text is compiled once, and a text given
  // by LEGEND is never replaced by it. TAIL and both forms of the head's total rely on this.
  if (!level || level->LegendSet) return;
  ReleaseFormatString(run, level->LegendFormat);
  level->LegendFormat = CompileFormatString(run, "Итого:", false);
  level->LegendSet = true;
}

// The second function of a pair runs when the key's parameters have been read. Keys that gather
// values in the run need it, since without it those values would not reach the level; for the
// others it is null.
void RegisterLirnHeadKeys() {
  RegisterKeyHandlers(keyHEAD, &KeyHead, nullptr);
  RegisterKeyHandlers(parHeadShowing, &KeyHeadShowing, nullptr);
  RegisterKeyHandlers(parNOSHOWHEAD, &KeyHeadHide, nullptr);
  RegisterKeyHandlers(parHeadRowsLess, &KeyRowsLess, &KeyHeadRowsLessEnd);
  RegisterKeyHandlers(parHeadRowsLessForRows, &KeyRowsLessForRows, nullptr);
  RegisterKeyHandlers(parHeadRowsLessForParts, &KeyRowsLessForParts, nullptr);
  RegisterKeyHandlers(parHeadShowingTotal, &KeyShowingTotal, nullptr);
  RegisterKeyHandlers(parHeadShowTotal, &KeyShowTotal, nullptr);
  RegisterKeyHandlers(parHeadSEPS, &KeyHeadSeps, nullptr);
  RegisterKeyHandlers(parHeadTEXTS, &KeyLayerTexts, &KeyHeadTextsEnd);
  RegisterKeyHandlers(parHeadTextsHFirst, &KeyTextsFirst, nullptr);
  RegisterKeyHandlers(parHeadTextsHSequel, &KeyTextsSequel, nullptr);
  RegisterKeyHandlers(parHeadTextsHLast, &KeyTextsLast, nullptr);
  RegisterKeyHandlers(parHeadFrames, &KeyLayerTexts, &KeyHeadFramesEnd);
  // A link row: dispatch always reaches HFIRST itself, never this entry.
  RegisterKeyHandlers(parHeadFramesHeadTextsHFirst, &KeyTextsFirst, nullptr);
  RegisterKeyHandlers(parShowingGroup, &KeyShowingGroup, nullptr);
  RegisterKeyHandlers(parSHOWGROUP, &KeyShowGroup, nullptr);
  RegisterKeyHandlers(parHideGROUP, &KeyShowGroup, nullptr);
  RegisterKeyHandlers(parHeadUseTotal, &KeyUseTotal, nullptr);
  // These keys only make a record. The side on which it is filed comes from FCurLayerSide, which
  // HEAD or TAIL has set, and not from the key.
  for (const TKeys key : {parHeadColor, parHeadBgColor, parHeadFont, parHeadSize, parHeadStyle,
                          parHeadRotate, parTailColor, parTailBgColor, parTailFont, parTailSize,
                          parTailStyle, parTailRotate})
    RegisterKeyHandlers(key, &KeyLayerCellSetting, nullptr);
  for (const TKeys key : {parHeadBorder, parHeadBorderColor, parHeadBorderStyle, parHeadMarg,
                          parTailBorder, parTailBorderColor, parTailBorderStyle, parTailMarg})
    RegisterKeyHandlers(key, &KeyLayerCellSetting, &KeyLayerBorderEnd);
  // The bits must match the 15 that KeyLayerBorderEnd uses for all four sides.
  RegisterKeyHandlers(parHeadBorderLeft, &KeyLayerSide<1>, nullptr);
  RegisterKeyHandlers(parHeadBorderTop, &KeyLayerSide<2>, nullptr);
  RegisterKeyHandlers(parHeadBorderRight, &KeyLayerSide<4>, nullptr);
  RegisterKeyHandlers(parHeadBorderBottom, &KeyLayerSide<8>, nullptr);

  RegisterKeyHandlers(parHeadNumCols, &KeyNumCols, &KeyNumColsEnd);
  RegisterKeyHandlers(parHeadNumColsSeps, &KeyNCSeps, nullptr);
  RegisterKeyHandlers(parHeadNumColsColor, &KeyNCColor, nullptr);
  RegisterKeyHandlers(parHeadNumColsBgColor, &KeyNCBgColor, nullptr);
  RegisterKeyHandlers(parHeadNumColsFont, &KeyNCFont, nullptr);
  RegisterKeyHandlers(parHeadNumColsSize, &KeyNCSize, nullptr);
  RegisterKeyHandlers(parHeadNumColsStyle, &KeyNCStyle, nullptr);
  RegisterKeyHandlers(parHeadNumColsRotate, &KeyNCRotate, nullptr);
  // The start handlers collect the values in the run, and KeyNCBorderEnd moves them to the
  // numbering row. A key added here also needs a case in its switch, or its values would be
  // dropped.
  RegisterKeyHandlers(parHeadNumColsBorder, &KeyBorderWidth, &KeyNCBorderEnd);
  RegisterKeyHandlers(parHeadNumColsBorderColor, &KeyBorderColor, &KeyNCBorderEnd);
  RegisterKeyHandlers(parHeadNumColsBorderStyle, &KeyBorderStyle, &KeyNCBorderEnd);
  RegisterKeyHandlers(parHeadNumColsMarg, &KeyBorderWidth, &KeyNCBorderEnd);

  RegisterKeyHandlers(keyTAIL, &KeyTail, &KeyTailEnd);
  RegisterKeyHandlers(parTailShowing, &KeyTailShowing, nullptr);
  RegisterKeyHandlers(parTailHide, &KeyTailHide, nullptr);
  RegisterKeyHandlers(parTailRowsLess, &KeyRowsLess, &KeyTailRowsLessEnd);
  RegisterKeyHandlers(parLEGEND, &KeyLegend, nullptr);
  RegisterKeyHandlers(parLegendFrom, &KeyLegendFrom, nullptr);
  RegisterKeyHandlers(parLegendTo, &KeyLegendTo, nullptr);
  RegisterKeyHandlers(parLEGENDColor, &KeyLegColor, nullptr);
  RegisterKeyHandlers(parLEGENDBgColor, &KeyLegBgColor, nullptr);
  RegisterKeyHandlers(parLEGENDAlign, &KeyLegAlign, nullptr);
  RegisterKeyHandlers(parLEGENDWrap, &KeyLegWrap, nullptr);
  RegisterKeyHandlers(parLegendFont, &KeyLegFont, nullptr);
  RegisterKeyHandlers(parLegendSize, &KeyLegSize, nullptr);
  RegisterKeyHandlers(parLegendStyle, &KeyLegStyle, nullptr);
  RegisterKeyHandlers(parLegendRotate, &KeyLegRotate, nullptr);
  RegisterKeyHandlers(parTailSEPS, &KeyTailSeps, nullptr);
  // TEXTS and FRAMES share the start handler, as in HEAD; only the end handler decides whether the
  // two strings are compiled as formats or kept as frame names.
  RegisterKeyHandlers(parTailTEXTS, &KeyLayerTexts, &KeyTailTextsEnd);
  RegisterKeyHandlers(parTailFrames, &KeyLayerTexts, &KeyTailFramesEnd);
  RegisterKeyHandlers(parTailShowingHead, &KeyShowingHead, nullptr);
  RegisterKeyHandlers(parTailSHOWHEAD, &KeyShowHead, nullptr);
}

namespace {
[[maybe_unused]] const bool qelLirnKeysHeadRegistered =
    RegisterUnit({UnitRank::reportUnits, "qelLirn_KeysHead", &RegisterLirnHeadKeys, nullptr});
}  // namespace

}  // namespace qel
