/*
 * Builds and runs the window of a report dialog from a TDlgRep model. Build makes one
 * TDlgCellControls per model cell, stacks their panels downwards, aligns them sideways, then
 * stretches separators and adds the buttons. Each controls object registers itself as the view of
 * its cell, so the cell and the screen controls reach each other through it. User changes run
 * through its handlers to the cell's ValueChanged, while the checks store FAcceptable in the cell
 * and refresh the Forward button. Run checks the cells before it shows the window, and button
 * clicks go back to the model. The model and its cells must outlive the window, whose destructors
 * still use them.
 */
#include "report/output/dialog/qelLirn_DlgForm.h"

#include <algorithm>
#include <cmath>

#include "core/qelmessages.h"
#include "core/qelunits.h"
#include "forms/PanelGrad.h"
#include "forms/QELUtilsLib.h"
#include "forms/RadioGroupEx.h"
#include "platform/classes/shortcuts.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/files.h"
#include "platform/rtl/floats.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/buttons.h"
#include "platform/ui/checklst.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/mask.h"
#include "platform/ui/resources.h"
#include "platform/ui/stdctrls.h"
#include "report/engine/qelLirn_Controls.h"
#include "report/engine/qelLirn_Files.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_Values.h"

namespace qel {

namespace {

// Holds only the fixed parts; labels, panels, cells and buttons are created in code. The invisible
// images supply the glyphs for side buttons. The component and handler names have to agree with
// those registered in QEL_RTTI(TDlgForm).
const TFormText dlgFormText("TDlgForm", R"(
object DlgForm: TDlgForm
  Left = 0
  Top = 0
  Width = 692
  Height = 483
  Color = clBtnFace
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  KeyPreview = True
  OnCloseQuery = FormCloseQuery
  OnKeyDown = FormKeyDown
  OnShow = WindowShow
  object imOpenFile: TImage
    Left = 8
    Top = 8
    Width = 16
    Height = 16
    Visible = False
  end
  object imSaveFile: TImage
    Left = 32
    Top = 8
    Width = 16
    Height = 16
    Visible = False
  end
  object imSelectForm: TImage
    Left = 56
    Top = 8
    Width = 16
    Height = 16
    Visible = False
  end
  object SelectFormTimer: TTimer
    Enabled = False
    Interval = 1
    OnTimer = SelectFormTimerTimer
  end
end)");

// Colours are written blue, green, red from the high byte down, so 0x0000FF is pure red and
// 0x800000 a dark blue.
constexpr std::int32_t kDlgRed = 0x0000FF;
constexpr std::int32_t kDlgFrameLineColor = 0x800000;
constexpr std::int32_t kDlgBandFontColor = 0xF0FBFF;
constexpr std::int32_t kDlgCaptionWidth = 250;
constexpr std::int32_t kDlgButtonHeight = 25;
constexpr std::int32_t kDlgButtonMinWidth = 75;
constexpr std::int32_t kDlgCheckListMaxHeight = 300;

// NoColor marks a colour that was not given. Zero can't serve for that, as it is black, a colour
// one may ask for.
bool DlgColorSet(std::int32_t color) { return color != NoColor; }

// Works on a copy of the style set and writes it back, so italic or underline already on the font
// survive the change.
void DlgSetBold(TFont* font, bool bold) {
  TFontStyles style = font->Style();
  if (bold) style.Include(fsBold);
  else style.Exclude(fsBold);
  font->SetStyle(style);
}

std::int32_t DlgTextWidth(TCanvas* canvas, TFont* font, const std::string& text) {
  std::int32_t width = 0, height = 0;
  TextExtentOfFont(canvas, font, text, width, height);
  return width;
}

std::int32_t DlgTextHeight(TCanvas* canvas, TFont* font, const std::string& text) {
  std::int32_t width = 0, height = 0;
  TextExtentOfFont(canvas, font, text, width, height);
  return height;
}

// The bracket opened in the format string is closed after the weekday. 5 March 2024 gives
// "05.03.2024 (", the month's name, a comma, the name for that Tuesday and ")".
std::string DlgDateHintText(TDateTime date) {
  return FormatDateTime("dd.mm.yyyy (mmmm, ", date, ProgramFormatSettings()) + DayOfWeekName(true, date) + ")";
}

// The width of the widest date hint: the longest month's name with the
// longest weekday's.
std::int32_t DlgWidestDateHint(TCanvas* canvas, TFont* font) {
  // Month and weekday are measured apart and only the two winners are joined, which takes 12 + 7
  // measurements instead of one for each of the 84 pairs.
  std::string month, weekday;
  std::int32_t monthWidth = 0, weekdayWidth = 0;
  for (Word m = 1; m <= 12; ++m) {
    // Day 28 exists in each month, so EncodeDate gets a valid date for all twelve.
    const std::string text = FormatDateTime("dd.mm.yyyy (mmmm, ", EncodeDate(2000, m, 28), ProgramFormatSettings());
    if (const std::int32_t width = DlgTextWidth(canvas, font, text); width > monthWidth) {
      monthWidth = width;
      month = text;
    }
  }
  for (Word d = 1; d <= 7; ++d) {
    // Seven days in a row, 1 to 7 January 2000, meet each weekday exactly once.
    const std::string text = DayOfWeekName(true, EncodeDate(2000, 1, d)) + ")";
    if (const std::int32_t width = DlgTextWidth(canvas, font, text); width > weekdayWidth) {
      weekdayWidth = width;
      weekday = text;
    }
  }
  // The 4 extra pixels match those ShowDateHint adds to the label, so the widest hint still fits
  // the room reserved here.
  return DlgTextWidth(canvas, font, month + weekday) + 4;
}

// The caller passes the text already in upper case; only the list entries are converted here. An
// empty text matches only an empty entry, which is how a list can allow or refuse an empty field.
bool DlgContainsUpper(const std::vector<std::string>& values, const std::string& upper) {
  for (const std::string& value : values)
    if (AnsiUpperCase(value) == upper) return true;
  return false;
}

// Dates this far from now are probably typing errors: shown red, still taken.
bool DlgSuspiciousDate(TDateTime date) {
  // Both limits count as suspicious themselves. In 2024 the upper one is 1 January 2034: that day
  // is flagged, 31 December 2033 is not.
  const TDateTime low = EncodeDate(1960, 1, 1);
  const TDateTime high = EncodeDate(static_cast<Word>(YearOf(Date()) + 10), 1, 1);
  return date <= low || date >= high;
}

// Numbers in edits are read with a point whatever the program's separator is, in step with
// EditKeyPress, which turns a typed comma into a point. The settings are copied once, on the first
// call, so later changes to the program's settings don't reach this copy.
const TFormatSettings& DlgDotSettings() {
  static const TFormatSettings settings = [] {
    TFormatSettings s = ProgramFormatSettings();
    s.DecimalSeparator = '.';
    return s;
  }();
  return settings;
}

// Returns 0 to 15, or -1 for a character that is no hex digit; callers test for >= 0 before using
// the value.
int DlgHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// ---- Texts --------------------------------------------------------------------------

std::string FilePartByResult(const std::string& fileName, TOpenFileResult result) {
  // For a file a.txt in folder data, ofrName gives "a", ofrNameExt "a.txt", ofrDir the folder
  // part, and ofrDirName the whole path without ".txt". A value not listed gives the full name
  // unchanged.
  switch (result) {
    case ofrName: return ChangeFileExt(ExtractFileName(fileName), "");
    case ofrNameExt: return ExtractFileName(fileName);
    case ofrDir: return ExtractFilePath(fileName);
    case ofrDirName: return ChangeFileExt(fileName, "");
    case ofrFileText: {
      std::string text;
      // A file that can't be loaded yields an empty text, not an error, and whatever a partial
      // load left in the string is dropped.
      if (!LoadFileToStr(text, fileName)) text.clear();
      return text;
    }
    case ofrDirNameExt:
    default: return fileName;
  }
}

// One pass over the source, where each branch moves i past what it has consumed. Control words
// vanish, except that \par and \line become line ends. For example "{\b Total\par 5}" gives
// "Total", a line end and "5": the spaces after b and par are delimiters and are swallowed with
// their words.
std::string DlgRichTextToPlain(const std::string& rich) {
  std::string plain;
  // Depth of a group being skipped (a destination "{\*..."), 0 when none.
  int skipDepth = 0;
  // Number of groups now open. A surplus closing brace leaves it at 0 instead of driving it
  // negative.
  int depth = 0;
  const size_t n = rich.size();
  for (size_t i = 0; i < n;) {
    const char c = rich[i];
    if (c == '{') {
      ++depth;
      // Only the outermost skipped group is recorded. Groups nested inside it raise depth but
      // leave skipDepth alone, so skipping ends at the brace that closes the group which began it.
      if (!skipDepth && i + 2 < n && rich[i + 1] == '\\' && rich[i + 2] == '*') skipDepth = depth;
      ++i;
      continue;
    }
    if (c == '}') {
      // Compared before depth is lowered, because skipDepth was noted after the opening brace had
      // raised it. Outside any group both are 0 and the assignment changes nothing.
      if (skipDepth == depth) skipDepth = 0;
      if (depth > 0) --depth;
      ++i;
      continue;
    }
    if (c == '\r' || c == '\n') {  // line ends of the source are no text
      ++i;
      continue;
    }
    if (c != '\\') {
      if (!skipDepth) plain += c;
      ++i;
      continue;
    }
    // A lone backslash at the very end has nothing to escape; the scan stops and adds nothing.
    if (i + 1 >= n) break;
    const char next = rich[i + 1];
    // Escaped backslashes and braces are literal text. They are taken here, two characters at a
    // time, so that an escaped brace never reaches the depth count above.
    if (next == '\\' || next == '{' || next == '}') {
      if (!skipDepth) plain += next;
      i += 2;
      continue;
    }
    if (next == '\'') {  // a character by its code: \'hh
      // Both digits must be present and valid: \'41 gives 4 * 16 + 1 = 65, the letter A. Otherwise
      // only the backslash and quote are skipped, and what follows is read as ordinary text. The
      // index checks keep a sequence cut off at the end from reading past the string.
      const int high = i + 2 < n ? DlgHexDigit(rich[i + 2]) : -1;
      const int low = i + 3 < n ? DlgHexDigit(rich[i + 3]) : -1;
      if (high >= 0 && low >= 0 && !skipDepth) plain += static_cast<char>(high * 16 + low);
      i += high >= 0 && low >= 0 ? 4 : 2;
      continue;
    }
    // The cast matters: isalpha is undefined for negative char values. Bytes from 0x80 up are
    // ruled out as well, since some locales count them as letters, while control words are plain
    // Latin.
    const unsigned char first = static_cast<unsigned char>(next);
    if (!std::isalpha(first) || first >= 0x80) {  // a control symbol: dropped
      i += 2;
      continue;
    }
    size_t end = i + 1;
    while (end < n && std::isalpha(static_cast<unsigned char>(rich[end])) &&
           static_cast<unsigned char>(rich[end]) < 0x80)
      ++end;
    const std::string word = rich.substr(i + 1, end - i - 1);
    // An optional number belongs to the word, with its minus sign, as in \fs24 or \li-360. It is
    // skipped, or its digits would turn up in the text.
    if (end < n && (rich[end] == '-' || std::isdigit(static_cast<unsigned char>(rich[end])))) {
      ++end;
      while (end < n && std::isdigit(static_cast<unsigned char>(rich[end]))) ++end;
    }
    if (end < n && rich[end] == ' ') ++end;  // the delimiter belongs to the word
    // The whole word is compared, so \pard, which merely begins with par, adds no line end.
    if (!skipDepth && (word == "par" || word == "line")) plain += "\r\n";
    i = end;
  }
  return plain;
}

// The three Ok kinds show a single button, so it reads "Ok" whichever direction it stands for.
// Other kinds keep the caption passed in.
std::string ButtonCaption(TDlgShowKind kind, const std::string& caption) {
  return kind == skOkAndBack || kind == skOkAndForward || kind == skOkAndExit ? "Ok" : caption;
}

// ---- Element controls ----------------------------------------------------------------

TDlgCellControls::TDlgCellControls(TDlgForm* form, TDlgCell* cell)
    : TComponent(form), FForm(form), FCell(cell) {}

// The cell may already have another view, or none if the window's destructor detached it first.
// Only a link that still points here is cut.
TDlgCellControls::~TDlgCellControls() {
  if (FCell && FCell->View() == this) FCell->SetView(nullptr);
}

// Falls back to the form's colour while the panel does not exist yet.
std::int32_t TDlgCellControls::PanelColor() const {
  return Panel ? static_cast<std::int32_t>(Panel->Color()) : static_cast<std::int32_t>(FForm->Color());
}

// Settings absent from the cell leave the control's own font untouched. An explicit bold setting,
// on or off, beats boldByDefault. The resulting colour is kept in FontColor, since EnabledChanged
// and ValidateEdit must return to it after grey or red.
void TDlgCellControls::ApplyElementFont(TControl* control, bool boldByDefault) {
  TFont* font = control->Font();
  if (DlgColorSet(FCell->FColor)) font->SetColor(FCell->FColor);
  if (!FCell->FFont.empty()) font->SetName(FCell->FFont);
  if (FCell->FSize > 0) font->SetSize(FCell->FSize);
  if (FCell->FBoldGiven) DlgSetBold(font, FCell->FBold);
  else if (boldByDefault) DlgSetBold(font, true);
  FontColor = font->Color();
}

// The width and height passed in are defaults, and negative cell values mean not given. Limits
// come last and so cap even an explicit size: default 200, FWidth 300 and FMaxWidth 250 give 250.
// The position stays 0, 0 until CreateControls has worked out the layout.
void TDlgCellControls::ApplySize(TControl* control, std::int32_t width, std::int32_t height) {
  if (FCell->FWidth >= 0) width = FCell->FWidth;
  if (FCell->FHeight >= 0) height = FCell->FHeight;
  if (FCell->FMaxWidth >= 0) width = std::min(width, FCell->FMaxWidth);
  if (FCell->FMaxHeight >= 0) height = std::min(height, FCell->FMaxHeight);
  control->SetBounds(0, 0, width, height);
  W = width;
  H = height;
}

// Makes the separate label for edits, combo boxes and check lists. Its measured size goes into the
// LeftCap or the TopCap fields, and PlaceParts works from those numbers.
void TDlgCellControls::CreateCaption() {
  if (FCell->FCap.empty()) return;
  Caption = Create<TLabel>(this);
  Caption->SetParent(Panel);
  Caption->SetWidth(kDlgCaptionWidth);
  TFont* font = Caption->Font();
  // Captions are bold unless the cell explicitly asks for plain.
  DlgSetBold(font, !(FCell->FCapBoldGiven && !FCell->FCapBold));
  if (DlgColorSet(FCell->FCapColor)) font->SetColor(FCell->FCapColor);
  if (!FCell->FCapFont.empty()) font->SetName(FCell->FCapFont);
  if (FCell->FCapSize > 0) font->SetSize(FCell->FCapSize);
  CapColor = font->Color();
  Caption->SetWordWrap(true);
  Caption->Constraints()->SetMaxWidth(kDlgCaptionWidth);
  Caption->SetAlignment(FCell->FCapPlace == plLeft ? taRightJustify : taCenter);
  // The text is set after font, wrapping and maximum width, as the automatic size read below
  // depends on all of them.
  Caption->SetCaption(FCell->FCap);
  Caption->SetAutoSize(true);
  if (FCell->FCapPlace == plLeft) {
    LeftCapW = Caption->Width();
    LeftCapH = Caption->Height();
  } else {
    TopCapW = Caption->Width();
    TopCapH = Caption->Height();
  }
}

// A button appears for file choice or for a lookup; a cell with both gets the lookup picture. It
// is created before the main control because CreateCombo may resize it to match the combo box.
void TDlgCellControls::CreateSideButton() {
  if (!FCell->FOpenFile && FCell->FLookupListID.empty()) return;
  SideButton = Create<TSpeedButton>(this);
  SideButton->SetParent(Panel);
  TImage* picture = !FCell->FLookupListID.empty() ? FForm->imSelectForm
                    : FCell->FOpenTypeOpen         ? FForm->imOpenFile
                                                   : FForm->imSaveFile;
  // The image may hold no graphic, in which case the button simply stays without a glyph.
  if (picture && picture->Picture()->Graphic())
    SideButton->SetGlyph(picture->Picture()->Bitmap());
  if (FCell->FLookupListID.empty()) SideButton->SetFlat(FCell->FOpenFlat);
  if (!FCell->FOpenHint.empty()) {
    SideButton->SetHint(FCell->FOpenHint);
    SideButton->SetShowHint(true);
  }
  SideButton->OnClick = EventOf<&TDlgCellControls::SideButtonClick>(this);
  // 22 by 21 pixels unless the cell gives a size; each direction is decided on its own.
  SideButton->SetBounds(0, 0, FCell->FOpenWidth >= 0 ? FCell->FOpenWidth : 22,
                        FCell->FOpenHeight >= 0 ? FCell->FOpenHeight : 21);
}

void TDlgCellControls::CreateEdit() {
  auto* edit = Create<TMaskEdit>(this);
  edit->SetParent(Panel);
  FMain = edit;
  if (!FCell->FMask.empty()) edit->SetEditMask(FCell->FMask);
  if (FCell->FBorder == dcbNone) edit->SetBorderStyle(TBorderStyle::bsNone);
  ApplyElementFont(edit, true);
  edit->SetText(FCell->FDef);
  // NormalBg is what the edit returns to once its value is accepted or it is enabled again. White
  // is the default.
  NormalBg = DlgColorSet(FCell->FBgColor) ? FCell->FBgColor : 0xFFFFFF;
  edit->SetColor(NormalBg);
  ApplySize(edit, 200, edit->Height());
  // The hint label sits above the edit and overlaps it by one pixel, so a label 13 high adds 12 to
  // H. BaseY, here 6, is half the label's height and shifts a left caption down towards the edit
  // itself.
  if (FCell->FDateHint && FCell->IsDateType()) {
    DateHint = Create<TLabel>(this);
    DateHint->SetParent(Panel);
    DateHint->Font()->SetSize(8);
    DlgSetBold(DateHint->Font(), false);
    DateHint->SetAutoSize(false);
    DateHint->SetHeight(DlgTextHeight(FForm->Canvas(), DateHint->Font(), "1"));
    DateHint->SetVisible(false);
    BaseY = DateHint->Height() / 2;
    H += DateHint->Height() - 1;
  } else {
    // The flag is cleared in the cell too, so that it stays set only where a hint label really
    // exists.
    FCell->FDateHint = false;
  }
  // Handlers are attached after the default text is in place, so filling the edit does not run
  // them.
  edit->OnChange = EventOf<&TDlgCellControls::ControlChange>(this);
  edit->OnEnter = EventOf<&TDlgCellControls::EditEnter>(this);
  edit->OnExit = EventOf<&TDlgCellControls::EditExit>(this);
  edit->OnKeyPress = EventOf<&TDlgCellControls::EditKeyPress>(this);
}

// The group box shows the caption itself, so no separate label is made for this type.
void TDlgCellControls::CreateRadioGroup() {
  auto* group = Create<TRadioGroupEx>(this);
  group->SetParent(Panel);
  FMain = group;
  group->SetCaption(FCell->FCap);
  // A radio group takes 1 to 16 columns; a cell value outside that range is pulled to the nearer
  // end.
  group->SetColumns(std::clamp(FCell->FCols, 1, 16));
  for (const std::string& name : FCell->FItemNames) group->Items()->Add(name);
  ApplyElementFont(group, false);
  ApplySize(group, 400, group->Height());
  group->OnClick = EventOf<&TDlgCellControls::ControlChange>(this);
  group->OnEnter = EventOf<&TDlgCellControls::ControlEnter>(this);
}

void TDlgCellControls::CreateCombo() {
  auto* combo = Create<TComboBox>(this);
  combo->SetParent(Panel);
  FMain = combo;
  combo->SetStyle(FCell->FMode == dcmList ? csDropDownList : csDropDown);
  for (const std::string& name : FCell->FItemNames) combo->Items()->Add(name);
  // A pure list has no free text to fill, so the default text is set only when the user may type.
  if (FCell->FMode != dcmList) combo->SetText(FCell->FDef);
  ApplyElementFont(combo, false);
  NormalBg = DlgColorSet(FCell->FBgColor) ? FCell->FBgColor : 0xFFFFFF;
  combo->SetColor(NormalBg);
  ApplySize(combo, 200, combo->Height());
  // A lookup button takes the height of the combo box and is one pixel narrower than high: a combo
  // box 21 high gives 20 by 21. Sizes given in the cell win. This must happen before PlaceParts
  // adds the button to W and H.
  if (SideButton && !FCell->FLookupListID.empty()) {
    const std::int32_t height = FCell->FOpenHeight >= 0 ? FCell->FOpenHeight : combo->Height();
    const std::int32_t width = FCell->FOpenWidth >= 0 ? FCell->FOpenWidth : height - 1;
    SideButton->SetBounds(0, 0, width, height);
  }
  combo->OnChange = EventOf<&TDlgCellControls::ControlChange>(this);
  combo->OnEnter = EventOf<&TDlgCellControls::ControlEnter>(this);
  combo->OnKeyDown = EventOf<&TDlgCellControls::ComboKeyDown>(this);
}

void TDlgCellControls::CreateCheckList() {
  auto* list = Create<TCheckListBox>(this);
  list->SetParent(Panel);
  FMain = list;
  for (const std::string& name : FCell->FItemNames) list->Items()->Add(name);
  NormalBg = DlgColorSet(FCell->FBgColor) ? FCell->FBgColor : PanelColor();
  list->SetColor(NormalBg);
  if (FCell->FCols > 1) list->SetColumns(FCell->FCols);
  list->SetBorderStyle(FCell->FBorder == dcbSingle ? TBorderStyle::bsSingle : TBorderStyle::bsNone);
  ApplyElementFont(list, true);
  // Measured after the font is applied, as the height of a row follows from it.
  const std::int32_t itemsHeight = ListItemsHeight(list);
  // Without a height the list grows with its items up to FMaxHeight, by default 300. With a
  // height, the maximum is set equal to it so that ApplySize doesn't cut it. The result is stored
  // in the cell.
  if (FCell->FHeight < 0) {
    if (FCell->FMaxHeight < 0) FCell->FMaxHeight = kDlgCheckListMaxHeight;
  } else {
    FCell->FMaxHeight = FCell->FHeight;
  }
  ApplySize(list, 200, itemsHeight);
  // True when no scrolling is needed. Items 420 high in a list capped at 300 make it false, and
  // FormKeyDown then doesn't let the arrow keys leave the list at its ends.
  AllVisible = H >= itemsHeight;
  list->OnEnter = EventOf<&TDlgCellControls::ControlEnter>(this);
  list->OnMouseDown = EventOf<&TDlgCellControls::CheckListMouseDown>(this);
  list->OnMouseUp = EventOf<&TDlgCellControls::CheckListMouseUp>(this);
  list->OnKeyPress = EventOf<&TDlgCellControls::CheckListKeyPress>(this);
}

void TDlgCellControls::CreateText() {
  auto* memo = Create<TRichEdit>(this);
  memo->SetParent(Panel);
  FMain = memo;
  // The text is for reading only, so the Tab key passes it by.
  memo->SetTabStop(false);
  ApplyElementFont(memo, false);
  NormalBg = DlgColorSet(FCell->FBgColor) ? FCell->FBgColor : PanelColor();
  memo->SetColor(NormalBg);
  memo->SetAlignment(FCell->FAlignment);
  memo->SetWordWrap(FCell->FWrap);
  memo->SetBorderStyle(FCell->FBorder == dcbSingle ? TBorderStyle::bsSingle : TBorderStyle::bsNone);
  memo->SetReadOnly(true);
  // Needs FMain, the font and the wrapping set before it, and has to run before the measuring,
  // which reads the lines back from the control.
  SetText(FCell->Text());
  // Measured in bold, so that a bold text fits as well.
  TFont bold;
  bold.Assign(memo->Font());
  DlgSetBold(&bold, true);
  std::int32_t width = 0, height = 0;
  TStrings* lines = memo->Lines();
  for (int i = 0; i < lines->Count(); ++i) {
    const std::string& line = lines->Strings(i);
    std::int32_t w = 0, h = 0;
    // An empty line has no extent of its own; measuring "A" instead gives it the height of a
    // normal line.
    TextExtentOfFont(FForm->Canvas(), &bold, line.empty() ? "A" : line, w, h);
    width = std::max(width, w + 2);
    height += h + 2;
  }
  // Each line got 2 pixels and the whole gets 10 more: three lines of 13 make 3 * 15 + 10 = 55.
  ApplySize(memo, width + 10, height + 10);
}

void TDlgCellControls::CreateSeparator() {
  Line = Create<TShape>(this);
  Line->SetParent(Panel);
  // Without a colour of its own the line is a darker shade of the panel, so it shows on any but
  // very dark backgrounds.
  const std::int32_t color =
      DlgColorSet(FCell->FBgColor) ? FCell->FBgColor : ColorAddBrightness(PanelColor(), -60);
  Line->Pen()->SetColor(color);
  if (DlgColorSet(FCell->FBgColor)) Line->Brush()->SetColor(color);
  std::int32_t width = 1;
  if (!FCell->FCap.empty()) {
    LineTitle = Create<TLabel>(this);
    LineTitle->SetParent(Panel);
    TFont* font = LineTitle->Font();
    // The title looks first at the caption settings and then at those of the element; colour, font
    // name and size each fall back separately.
    const std::int32_t titleColor = DlgColorSet(FCell->FCapColor) ? FCell->FCapColor : FCell->FColor;
    if (DlgColorSet(titleColor)) font->SetColor(titleColor);
    const std::string& name = !FCell->FCapFont.empty() ? FCell->FCapFont : FCell->FFont;
    if (!name.empty()) font->SetName(name);
    const std::int32_t size = FCell->FCapSize > 0 ? FCell->FCapSize : FCell->FSize;
    if (size > 0) font->SetSize(size);
    // Bold when neither setting is given, or when at least one of them asks for it. A plain
    // caption setting therefore does not overrule a bold element setting.
    const bool noneGiven = !FCell->FCapBoldGiven && !FCell->FBoldGiven;
    DlgSetBold(font, noneGiven || (FCell->FCapBoldGiven && FCell->FCapBold) ||
                      (FCell->FBoldGiven && FCell->FBold));
    // The title is opaque so that the line, which runs the full width behind it, does not strike
    // through the text.
    LineTitle->SetTransparent(false);
    LineTitle->SetCaption(FCell->FCap);
    LineTitle->SetAutoSize(true);
    CapColor = font->Color();
    // Leaves 16 pixels of line on each side of the title, which CreateControls puts 16 from the
    // line's left end.
    width = LineTitle->Width() + 32;
  }
  ApplySize(Line, width, 1);
  Line->SetBounds(0, 0, W, H);
  // The element becomes as high as its title while the line keeps its own thickness;
  // CreateControls then centres the line in that height.
  if (LineTitle) H = std::max(H, LineTitle->Height());
}

// Turns measured sizes into positions inside the panel. It adds the gaps, 4 beside a left caption
// and 2 below a top one, to the stored sizes, so it may run only once per element.
void TDlgCellControls::PlaceParts() {
  if (LeftCapW > 0) LeftCapW += 4;
  if (TopCapH > 0) TopCapH += 2;
  LeftCapX = 0;
  TopCapY = 0;
  const std::int32_t a = LeftCapW;
  const std::int32_t c = TopCapH;
  const std::int32_t d = LeftCapH - H;
  // The lower of caption and control is centred against the higher. With a caption of 13 and a
  // control of 21, d is -8, so the caption moves down 4 and the control stays at the top.
  if (d > 0) {
    LeftCapY = c;
    Y = c + d / 2 - BaseY;
  } else {
    LeftCapY = c + (-d) / 2 + BaseY;
    Y = c;
  }
  const std::int32_t e = TopCapW - W;
  // The same rule sideways for a top caption: 120 wide over a control of 200 gives e = -80, and
  // the caption starts 40 to the right of the control's edge.
  if (e > 0) {
    TopCapX = a;
    X = a + e / 2 - BaseX;
  } else {
    TopCapX = a + (-e) / 2 + BaseX;
    X = a;
  }
  // Added after centring, so captions are centred on the main control and not on control plus
  // button. From here on W includes the button.
  if (SideButton) {
    W += SideButton->Width();
    H = std::max(H, SideButton->Height());
  }
}

// The order counts: the side button comes first since CreateCombo adjusts it, then the controls
// with their sizes, then PlaceParts, and only then the final bounds. Radio groups, texts and
// separators get no caption label.
void TDlgCellControls::CreateControls() {
  CreateSideButton();
  switch (FCell->FType) {
    case dctEdit:
      CreateCaption();
      CreateEdit();
      break;
    case dctRadioGroup: CreateRadioGroup(); break;
    case dctComboBox:
      CreateCaption();
      CreateCombo();
      break;
    case dctCheckListBox:
      CreateCaption();
      CreateCheckList();
      break;
    case dctText: CreateText(); break;
    case dctSeparator: CreateSeparator(); break;
    default: break;
  }
  PlaceParts();
  const std::int32_t buttonWidth = SideButton ? SideButton->Width() : 0;
  if (Caption) {
    // The gaps PlaceParts added to the caption's size are taken off again, so they stay empty
    // space.
    if (FCell->FCapPlace == plLeft) Caption->SetBounds(LeftCapX, LeftCapY, LeftCapW - 4, LeftCapH);
    else Caption->SetBounds(TopCapX, TopCapY, TopCapW, TopCapH - 2);
  }
  if (FMain) {
    std::int32_t top = Y;
    if (DateHint) {
      DateHint->SetLeft(X + 4);
      DateHint->SetTop(Y);
      // The edit begins on the hint's last pixel row, matching the height CreateEdit added to H.
      top = Y + DateHint->Height() - 1;
    }
    // W covers the side button too, so its width is taken off to get the main control's share.
    FMain->SetBounds(X, top, W - buttonWidth, FMain->Height());
  }
  if (Line) {
    Line->SetBounds(X, Y + H / 2 - Line->Height() / 2, W - buttonWidth, Line->Height());
    if (LineTitle) {
      LineTitle->SetLeft(Line->Left() + 16);
      LineTitle->SetTop(Y);
    }
  }
  if (SideButton) {
    const std::int32_t top =
        Line ? Y + H / 2 - SideButton->Height() / 2 : (FMain ? FMain->Top() : Y);
    SideButton->SetBounds(X + W - buttonWidth, top, buttonWidth, SideButton->Height());
  }
  if (FCell->FType == dctRadioGroup || FCell->FType == dctCheckListBox) {
    // The view is registered here already, ahead of BuildPanel, so that the cell has its controls
    // when the item states are applied in the next step.
    FCell->SetView(this);
    if (FCell->FEnablesGiven)
      FCell->SetItemsEnabled(FCell->FEnablesList, FCell->FEnablesOn, -1, true);
  }
  if (!FCell->FHint.empty()) {
    // A separator has no main control, so its hint goes on the line.
    TControl* target = FMain ? static_cast<TControl*>(FMain) : Line;
    if (target) {
      target->SetHint(FCell->FHint);
      target->SetShowHint(true);
    }
  }
}

// The panel must exist before CreateControls, since the parts take it as their parent and read
// their background colour from it. Its left edge is left for ArrangeCells to set, as that depends
// on the other elements.
void TDlgCellControls::BuildPanel(std::int32_t top) {
  Panel = Create<TPanelGrad>(this);
  Panel->SetBevelInner(bvNone);
  Panel->SetBevelOuter(bvNone);
  Panel->SetCaption("");
  Panel->SetColor(FForm->Color());
  Panel->SetParent(FForm);
  Panel->SetTop(top);
  CreateControls();
  FCell->SetView(this);
  // Run once by hand, after the controls and the view are in place, to give the element its first
  // colours and enabled state.
  EnabledChanged();
  // The date hint above an edit is often wider than the edit in the
  // toolkit's font: the panel leaves it room, or its end is cut.
  std::int32_t width = std::max(W, TopCapW) + LeftCapW;
  if (DateHint) width = std::max(width, X + 4 + DlgWidestDateHint(FForm->Canvas(), DateHint->Font()));
  Panel->SetWidth(width);
  Panel->SetHeight(std::max(Y + H, LeftCapY + LeftCapH));
  Panel->SetVisible(true);
  // Sets the span by which ArrangeCells lines the element up. With FRelBase it is the control
  // alone, otherwise the whole panel. For a left caption of 104 with its gap and W = 200, that is
  // 104 to 303 against 0 to 303; both ends are inclusive.
  if (FCell->FRelBase) {
    RelLeft = X;
    RelRight = X + W - 1;
  } else {
    RelLeft = 0;
    RelRight = Panel->Width() - 1;
  }
}

// ---- The view ------------------------------------------------------------------------

std::string TDlgCellControls::Text() const {
  // Only edits, combo boxes and texts have a text; other types answer with an empty string.
  switch (FCell->FType) {
    case dctEdit:
    case dctComboBox:
    case dctText: return FMain ? FMain->Text() : std::string();
    default: return std::string();
  }
}

void TDlgCellControls::SetText(const std::string& text) {
  if (!FMain) return;
  if (FCell->FType == dctText) {
    auto* memo = static_cast<TRichEdit*>(FMain);
    // The bold state comes from the cell each time. The control's font needs setting here because
    // the markup, and any bold in it, is removed from the text.
    DlgSetBold(memo->Font(), FCell->FBoldGiven && FCell->FBold);
    memo->SetText(DlgRichTextToPlain(text));
    return;
  }
  if (FCell->FType == dctEdit || FCell->FType == dctComboBox) FMain->SetText(text);
}

// Asks the control for its real type instead of trusting the cell type. Without a control that has
// items, the answer is -1, no choice.
std::int32_t TDlgCellControls::ItemIndex() const {
  if (auto* group = dynamic_cast<TCustomRadioGroup*>(FMain)) return group->ItemIndex();
  if (auto* combo = dynamic_cast<TCustomComboBox*>(FMain)) return combo->ItemIndex();
  if (auto* list = dynamic_cast<TCustomListBox*>(FMain)) return list->ItemIndex();
  return -1;
}

void TDlgCellControls::SetItemIndex(std::int32_t index) {
  if (auto* group = dynamic_cast<TCustomRadioGroup*>(FMain)) {
    group->SetItemIndex(index);
  } else if (auto* combo = dynamic_cast<TCustomComboBox*>(FMain)) {
    // An index past the end clears the choice of a combo box, whereas the list branch below
    // ignores it and keeps its current row.
    if (index >= combo->Items()->Count()) index = -1;
    combo->SetItemIndex(index);
  } else if (auto* list = dynamic_cast<TCustomListBox*>(FMain)) {
    if (index < list->Items()->Count()) list->SetItemIndex(index);
  }
}

// False for a bad index or a control that is no check list, so callers may loop over the cell's
// items without checking the control.
bool TDlgCellControls::Checked(std::int32_t item) const {
  auto* list = dynamic_cast<TCheckListBox*>(FMain);
  return list && item >= 0 && item < list->Items()->Count() && list->Checked(item);
}

void TDlgCellControls::SetChecked(std::int32_t item, bool checked) {
  auto* list = dynamic_cast<TCheckListBox*>(FMain);
  if (list && item >= 0 && item < list->Items()->Count()) list->SetChecked(item, checked);
}

// An item outside the range counts as disabled, but a control without separately switchable items
// reports true.
bool TDlgCellControls::ItemEnabled(std::int32_t item) const {
  if (auto* list = dynamic_cast<TCheckListBox*>(FMain))
    return item >= 0 && item < list->Items()->Count() && list->ItemEnabled(item);
  if (auto* group = dynamic_cast<TCustomRadioGroup*>(FMain))
    return item >= 0 && item < group->ButtonCount() && group->Buttons(item)->Enabled();
  return true;
}

void TDlgCellControls::SetItemEnabled(std::int32_t item, bool enabled) {
  if (auto* list = dynamic_cast<TCheckListBox*>(FMain)) {
    if (item >= 0 && item < list->Items()->Count()) list->SetItemEnabled(item, enabled);
  } else if (auto* group = dynamic_cast<TCustomRadioGroup*>(FMain)) {
    if (item >= 0 && item < group->ButtonCount()) group->Buttons(item)->SetEnabled(enabled);
  }
}

void TDlgCellControls::SetTextColor(std::int32_t color) {
  if (FMain) FMain->Font()->SetColor(color);
}

void TDlgCellControls::SetControlBg(std::int32_t color) {
  if (FMain) FMain->SetColor(color);
}

// Repaints the element after a change of FEnable. Disabled controls take the panel's background
// and a grey darkened from it; enabled ones go back to the stored colours. Only edits and combo
// boxes can show RefusedBg.
void TDlgCellControls::EnabledChanged() {
  const bool enabled = FCell->FEnable;
  const std::int32_t panel = PanelColor();
  const std::int32_t grey = ColorAddBrightness(panel, -50);
  const std::int32_t bg =
      !enabled ? panel : (FCell->FAcceptable || (FCell->FType != dctEdit && FCell->FType != dctComboBox)
                              ? NormalBg
                              : RefusedBg);
  switch (FCell->FType) {
    case dctSeparator:
      if (Line) Line->SetEnabled(enabled);
      if (LineTitle) LineTitle->Font()->SetColor(CapColor);
      return;
    case dctRadioGroup:
      if (FMain) {
        FMain->SetEnabled(enabled);
        // Radio groups don't fill NormalBg when created, so their background is worked out here
        // from the cell or the panel.
        SetControlBg(enabled ? (DlgColorSet(FCell->FBgColor) ? FCell->FBgColor : panel) : panel);
        SetTextColor(enabled ? FontColor : grey);
      }
      return;
    default: break;
  }
  if (!FMain) return;
  FMain->SetEnabled(enabled);
  SetControlBg(bg);
  SetTextColor(enabled ? FontColor : grey);
  if (Caption) Caption->Font()->SetColor(enabled ? CapColor : grey);
  if (!enabled)
    if (auto* combo = dynamic_cast<TCustomComboBox*>(FMain)) combo->SetSelLength(0);
}

// ---- Checks --------------------------------------------------------------------------

void TDlgCellControls::ShowDateHint(bool focused) {
  // Shows the typed date in full above the edit, or hides the label while the text is no date. The
  // label is darker, by 120 instead of 60, while its edit has the focus.
  if (!DateHint || !FMain) return;
  TDateTime date = 0;
  if (!ParseDateText(FMain->Text(), FCell->FDayIncluded, date, FCell->FDefDate)) {
    DateHint->SetVisible(false);
    return;
  }
  const std::string text = DlgDateHintText(date);
  DateHint->SetCaption(text);
  DateHint->SetWidth(DlgTextWidth(FForm->Canvas(), DateHint->Font(), text) + 4);
  DateHint->SetColor(PanelColor());
  DateHint->Font()->SetColor(ColorAddBrightness(PanelColor(), focused ? -120 : -60));
  DateHint->SetVisible(true);
}

// Decides in a fixed order: the allowed list, then the refused list, then the field type. A text
// in both lists is therefore accepted, and an empty entry in FMay lets an empty number field pass.
// Red text marks a doubtful but accepted value, such as a negative number, and also a text found
// in the refused list.
void TDlgCellControls::ValidateEdit() {
  if (!FMain) return;
  const std::string text = FMain->Text();
  ShowDateHint(FMain->Focused());
  const std::string upper = AnsiUpperCase(text);
  if (DlgContainsUpper(FCell->FMay, upper)) {
    if (FCell->FEnable) SetTextColor(FontColor);
    SetAcceptable(true);
    return;
  }
  if (DlgContainsUpper(FCell->FNoMay, upper)) {
    if (FCell->FEnable) SetTextColor(kDlgRed);
    SetAcceptable(false);
    return;
  }
  bool acceptable = true;
  bool red = false;
  switch (FCell->FFieldType) {
    case ftInteger:
    case ftSmallint:
    case ftWord:
    case ftLargeint: {
      std::int32_t value = 0;
      acceptable = TryStrToInt(text, value);
      red = acceptable && value < 0;
      break;
    }
    case ftFloat:
    case ftCurrency:
    case ftBCD: {
      double value = 0;
      // With the fixed decimal point "-2.5" is accepted and shown red.
      acceptable = TryStrToFloat(text, value, DlgDotSettings());
      red = acceptable && value < 0;
      break;
    }
    // Field types that are neither numbers nor dates accept whatever was typed.
    default:
      if (FCell->IsDateType()) {
        TDateTime date = 0;
        acceptable = ParseDateText(text, FCell->FDayIncluded, date, FCell->FDefDate);
        red = acceptable && DlgSuspiciousDate(date);
      }
      break;
  }
  // A disabled edit keeps its grey text.
  if (FCell->FEnable) SetTextColor(red ? kDlgRed : FontColor);
  SetAcceptable(acceptable);
}

// The check for elements other than edits. It builds the value the present choice stands for and
// compares it with the two lists; a value in neither is accepted, and the allowed list wins over
// the refused one.
void TDlgCellControls::CheckValue() {
  std::string value;
  switch (FCell->FType) {
    case dctRadioGroup:
    case dctComboBox: {
      const std::int32_t index = ItemIndex();
      if (index >= 0 && index < FCell->ItemCount()) value = FCell->FItemValues[static_cast<size_t>(index)];
      else if (FCell->FType == dctComboBox) value = Text();
      break;
    }
    case dctCheckListBox:
      // The chosen texts of the alternatives without a variable of their own.
      for (std::int32_t i = 0; i < FCell->ItemCount(); ++i) {
        const TDlgCheckItem parts = ParseCheckItem(FCell->FItemValues[static_cast<size_t>(i)]);
        if (!parts.Var.empty()) continue;
        const std::string& chosen = Checked(i) ? parts.TrueText : parts.FalseText;
        if (chosen.empty()) continue;
        // Parts are joined with ";" in item order, so A and C chosen give "A;C". Entries in the
        // allowed and refused lists match only if written in that same order.
        if (!value.empty()) value += ";";
        value += chosen;
      }
      break;
    default: break;
  }
  const std::string upper = AnsiUpperCase(value);
  if (DlgContainsUpper(FCell->FMay, upper)) SetAcceptable(true);
  else SetAcceptable(!DlgContainsUpper(FCell->FNoMay, upper));
}

void TDlgCellControls::SetAcceptable(bool acceptable) {
  FCell->FAcceptable = acceptable;
  // A disabled element keeps the panel colour; EnabledChanged picks the right background later
  // from FAcceptable.
  if ((FCell->FType == dctEdit || FCell->FType == dctComboBox) && FMain && FCell->FEnable)
    SetControlBg(acceptable ? NormalBg : RefusedBg);
  FForm->UpdateForwardButton();
}

// ---- Handlers ------------------------------------------------------------------------

void TDlgCellControls::ControlChange(TObject*) {
  // Events raised while Build is filling the controls are not user input and must not reach the
  // model.
  if (FForm->Building()) return;
  FCell->ValueChanged();
}

void TDlgCellControls::EditEnter(TObject*) {
  // FFocusIndex is the starting point for keyboard movement and decides where the focus goes when
  // the window is shown, so each way of entering an element has to record it.
  FForm->Model()->Cells().FFocusIndex = FCell->Index();
  ValidateEdit();
}

// Leaving a date edit rewrites whatever form was understood as dd.mm.yyyy. Text that can't be read
// stays as typed and is marked by the check that follows.
void TDlgCellControls::EditExit(TObject*) {
  if (FCell->IsDateType() && FMain) {
    TDateTime date = 0;
    if (ParseDateText(FMain->Text(), FCell->FDayIncluded, date, FCell->FDefDate))
      FMain->SetText(FormatDateTime("dd.mm.yyyy", date, ProgramFormatSettings()));
  }
  ValidateEdit();
}

void TDlgCellControls::ControlEnter(TObject*) { FForm->Model()->Cells().FFocusIndex = FCell->Index(); }

void TDlgCellControls::EditKeyPress(TObject*, char& key) {
  if (FCell->FFieldType != ftFloat) return;
  // The keys that carry "," and "." on a Russian keyboard.
  if (key == ',' || key == '/' || key == 'б' || key == 'ю') key = '.';
}

void TDlgCellControls::ComboKeyDown(TObject*, Word& key, TShiftState) {
  if (key == VK_F7) key = 0;  // the lookup key: no select form is offered
}

// Keeps the item under the mouse and its state before the click, for CheckListMouseUp to compare
// with.
void TDlgCellControls::CheckListMouseDown(TObject*, TMouseButton, TShiftState, Integer x, Integer y) {
  auto* list = static_cast<TCheckListBox*>(FMain);
  FPressedItem = list->ItemAtPos(TPoint{x, y}, true);
  FPressedChecked = FPressedItem >= 0 && list->Checked(FPressedItem);
}

void TDlgCellControls::CheckListMouseUp(TObject*, TMouseButton, TShiftState, Integer x, Integer y) {
  auto* list = static_cast<TCheckListBox*>(FMain);
  const std::int32_t item = list->ItemAtPos(TPoint{x, y}, true);
  const std::int32_t pressed = FPressedItem;
  // Cleared at once, so a release without a press of its own finds -1 and changes nothing.
  FPressedItem = -1;
  if (item < 0 || item != pressed || !list->ItemEnabled(item)) return;
  // The new state is the opposite of the one at the press, not of the present one. The click thus
  // toggles once, even if the list box has already changed the box itself.
  list->SetChecked(item, !FPressedChecked);
  FCell->ValueChanged();
}

void TDlgCellControls::CheckListKeyPress(TObject*, char&) { FCell->ValueChanged(); }

void TDlgCellControls::SideButtonClick(TObject*) {
  // A lookup button starts nothing: no select form is offered to the dialog.
  if (FCell->FOpenFile && FCell->FLookupListID.empty()) OpenFileClick();
}

void TDlgCellControls::OpenFileClick() {
  // The smart pointer frees the dialog on each way out, including when the user cancels.
  std::unique_ptr<TOpenDialog> dialog(FCell->FOpenTypeOpen ? Create<TOpenDialog>(FForm)
                                                           : Create<TSaveDialog>(FForm));
  dialog->SetDefaultExt(FCell->FDefaultExt);
  dialog->SetFileName(FCell->FFileName);
  dialog->SetFilter(FCell->FFilter);
  if (FCell->FFilterIndex >= 0) dialog->SetFilterIndex(FCell->FFilterIndex);
  dialog->SetInitialDir(FCell->FInitialDir);
  dialog->SetOptions(FCell->FOptions);
  if (!dialog->Execute()) return;
  // The cell receives not always the path but the part FOpenResult asks for; with ofrFileText that
  // is the content of the file.
  FCell->SetValue(FilePartByResult(dialog->FileName(), FCell->FOpenResult), -1, false, false, false);
  if (FCell->FType != dctEdit && FCell->FType != dctComboBox) FCell->ValueChanged();
}

QEL_RTTI(TDlgCellControls) {
  c.Method<&TDlgCellControls::ControlChange>("ControlChange");
  c.Method<&TDlgCellControls::EditEnter>("EditEnter");
  c.Method<&TDlgCellControls::EditExit>("EditExit");
  c.Method<&TDlgCellControls::ControlEnter>("ControlEnter");
  c.Method<&TDlgCellControls::EditKeyPress>("EditKeyPress");
  c.Method<&TDlgCellControls::ComboKeyDown>("ComboKeyDown");
  c.Method<&TDlgCellControls::CheckListMouseDown>("CheckListMouseDown");
  c.Method<&TDlgCellControls::CheckListMouseUp>("CheckListMouseUp");
  c.Method<&TDlgCellControls::CheckListKeyPress>("CheckListKeyPress");
  c.Method<&TDlgCellControls::SideButtonClick>("SideButtonClick");
}

// ---- The window -----------------------------------------------------------------------

TDlgForm::TDlgForm(TComponent* owner) : TForm(owner) {}

TDlgForm::~TDlgForm() {
  // The elements outlive the window: they go back to holding their values.
  for (TDlgCellControls* cell : FCells) cell->Cell()->SetView(nullptr);
  // The model's list points to buttons that are destroyed along with this window, so it must not
  // keep them.
  if (FModel) FModel->FButtons.clear();
}

std::unique_ptr<TDlgWindow> TDlgForm::Make(TDlgRep& model) {
  // Owned by the model alone: an owner that freed it too could free it first.
  TDlgForm* form = Create<TDlgForm>(nullptr);
  // A plain pointer: the destructor still reaches through it, so the model has to be there until
  // the window is gone.
  form->FModel = &model;
  return std::unique_ptr<TDlgWindow>(form);
}

// Gives null when the dialog kind has no such button; callers test for that.
TButton* TDlgForm::Button(TButType type) const {
  for (const TDlgButton& button : FModel->FButtons)
    if (button.Type == type) return button.Control;
  return nullptr;
}

// Runs before any cell is built, since panels take the form's colour and captions are measured in
// fonts set up by then.
void TDlgForm::CreateWindowFrame() {
  const TAStyle& style = FModel->Style();
  SetBorderStyle(style.BorderStyle == 0 ? bsNone : bsDialog);
  SetKeyPreview(true);
  SetAutoScroll(true);
  if (DlgColorSet(style.BgColor)) SetColor(style.BgColor);
  if (style.FontSize >= 0) Font()->SetSize(style.FontSize);
  if (!style.FontName.empty()) Font()->SetName(style.FontName);
  if (style.FontStyleGiven) {
    TFontStyles fontStyle;
    if (style.FontStyle & DlgFontBold) fontStyle.Include(fsBold);
    if (style.FontStyle & DlgFontItalic) fontStyle.Include(fsItalic);
    if (style.FontStyle & DlgFontUnderline) fontStyle.Include(fsUnderline);
    Font()->SetStyle(fontStyle);
  }
  SetPosition(poScreenCenter);
  // Only a starting width; ArrangeCells widens the window as the contents need.
  SetWidth(250);

  TopLabel = Create<TLabel>(this);
  TopLabel->SetName("lbTop");
  TopLabel->SetCaption("");
  TopLabel->SetTransparent(false);
  TopLabel->SetAutoSize(false);
  TopLabel->SetAlign(alTop);
  DlgSetBold(TopLabel->Font(), true);
  TopLabel->Font()->SetColor(kDlgBandFontColor);
  TopLabel->Font()->SetSize(12);
  TopLabel->SetAlignment(taCenter);
  TopLabel->SetLayout(tlCenter);
  TopLabel->SetHeight(style.TopHeight);
  if (style.LookColors) TopLabel->SetColor(style.TopColor);
  TopLabel->SetParent(this);
  if (style.CaptionGiven) {
    // A window without a border has no title bar, so the caption goes into the top band if that
    // has any height. Otherwise it becomes the window's own title.
    if (BorderStyle() == bsNone && style.TopHeight > 0) {
      TopLabel->Font()->SetColor(style.CaptionTextColor);
      TopLabel->SetCaption(style.Caption);
    } else {
      SetCaption(style.Caption);
    }
  }

  BottomPanel = Create<TPanelGrad>(this);
  BottomPanel->SetName("pnBottom");
  BottomPanel->SetBevelInner(bvNone);
  BottomPanel->SetBevelOuter(bvNone);
  BottomPanel->SetCaption("");
  BottomPanel->SetHeight(style.BottomHeight);
  if (style.LookColors) BottomPanel->SetColor(style.BottomColor);
  BottomPanel->SetParent(this);

  // With LookColors an explicit background still wins over the window colour of the style.
  if (style.LookColors) SetColor(DlgColorSet(style.BgColor) ? style.BgColor : style.WindowColor);
}

// Adds up the height while placing the panels. With bands of 30 and 40, margins of 10, panels of
// 21 and a space of 6, y starts at 40, the second panel lands at 67 and the total is 90 + 27 + 21
// = 138.
void TDlgForm::Build() {
  FBuilding = true;
  CreateWindowFrame();
  const TAStyle& style = FModel->Style();
  std::int32_t total = style.TopHeight + style.BottomHeight + style.MargTop + style.MargBottom;
  std::int32_t y = style.MargTop + style.TopHeight;
  TDlgCells& cells = FModel->Cells();
  for (int i = 0; i < cells.Count(); ++i) {
    auto* controls = Create<TDlgCellControls>(this, cells.GetItem(i));
    // Kept in the order of the model's cells, so one index, such as FFocusIndex, serves both
    // lists.
    FCells.push_back(controls);
    controls->BuildPanel(y);
    std::int32_t step = controls->Panel->Height();
    // The space belongs between elements, so none follows the last one.
    if (i + 1 < cells.Count()) step += cells.GetItem(i)->FSpace;
    total += step;
    y += step;
  }
  // Needs all panels, as each offset depends on the widest element. The client height is set
  // before FinishLayout, which measures the bottom panel's place from it.
  ArrangeCells();
  SetClientHeight(total);
  FinishLayout();
  FBuilding = false;
}

void TDlgForm::ApplyWidthLimits() {
  const TAStyle& style = FModel->Style();
  std::int32_t width = ClientWidth();
  // Later rules win: the maximum beats the minimum, and a fixed width beats both. A width of 200
  // with limits 300 and 800 becomes 300, but with Width = 500 it is 500.
  if (width < style.MinWidth) width = style.MinWidth;
  if (width > style.MaxWidth) width = style.MaxWidth;
  if (style.Width >= 0) width = style.Width;
  SetClientWidth(width);
  BottomPanel->SetWidth(ClientWidth());
}

// Cells with FRelate are lined up with each other by their RelLeft to RelRight spans and then
// moved as one group. The others are placed singly against the margins.
void TDlgForm::ArrangeCells() {
  const TAStyle& style = FModel->Style();
  std::int32_t widest = 0;
  for (TDlgCellControls* c : FCells)
    if (c->Cell()->FRelate) widest = std::max(widest, c->RelRight - c->RelLeft + 1);
  std::int32_t least = 0;
  bool any = false;
  for (TDlgCellControls* c : FCells) {
    if (!c->Cell()->FRelate) continue;
    const std::int32_t width = c->RelRight - c->RelLeft + 1;
    switch (c->Cell()->FAlign) {
      case taLeftJustify: c->RelOffset = 0; break;
      case taRightJustify: c->RelOffset = widest - width; break;
      default: c->RelOffset = (widest - width) / 2; break;
    }
    // Turns the span's position into one for the panel's left edge. Left-aligned spans starting at
    // 104 and 54 give offsets -104 and -54; after least is subtracted they are 0 and 50, and both
    // spans begin at 104.
    c->RelOffset -= c->RelLeft;
    least = any ? std::min(least, c->RelOffset) : c->RelOffset;
    any = true;
  }
  std::int32_t group = 0;
  std::int32_t content = 0;
  for (TDlgCellControls* c : FCells) {
    if (c->Cell()->FRelate) {
      c->RelOffset -= least;
      const std::int32_t extent = c->RelOffset + c->Panel->Width();
      group = std::max(group, extent);
      content = std::max(content, extent);
    } else {
      content = std::max(content, c->Panel->Width());
    }
  }
  // This step only widens the window; making it narrower is left to the limits applied next.
  if (ClientWidth() - style.MargLeft - style.MargRight < content)
    SetClientWidth(content + style.MargLeft + style.MargRight);
  ApplyWidthLimits();
  // Read again because the limits may have changed it; the positions below must use the final
  // value.
  const std::int32_t width = ClientWidth();
  std::int32_t groupLeft = (width - group) / 2;
  if (style.GroupAlign == dgaRelLeft) groupLeft = style.MargLeft;
  else if (style.GroupAlign == dgaRelRight) groupLeft = width - group - style.MargRight;
  for (TDlgCellControls* c : FCells) {
    const std::int32_t panelWidth = c->Panel->Width();
    if (c->Cell()->FRelate) c->Panel->SetLeft(groupLeft + c->RelOffset);
    else if (c->Cell()->FAlign == taLeftJustify) c->Panel->SetLeft(style.MargLeft);
    else if (c->Cell()->FAlign == taRightJustify) c->Panel->SetLeft(width - panelWidth - style.MargRight);
    else c->Panel->SetLeft((width - style.MargLeft - style.MargRight - panelWidth) / 2 + style.MargLeft);
  }
}

void TDlgForm::FinishLayout() {
  const TAStyle& style = FModel->Style();
  std::int32_t widest = 0;
  for (TDlgCellControls* c : FCells)
    widest = std::max({widest, c->X + c->W, c->TopCapX + c->TopCapW});
  for (TDlgCellControls* c : FCells) {
    // A separator with a width of its own keeps it; the others are stretched to the widest
    // element.
    if (c->Cell()->FType != dctSeparator || c->Cell()->FWidth >= 0) continue;
    // The separator now fills its panel from the left edge, so offsets from its natural width no
    // longer apply.
    c->X = c->Y = c->LeftCapX = c->LeftCapY = c->TopCapX = c->TopCapY = 0;
    c->W = widest;
    c->Panel->SetBounds(style.MargLeft, c->Panel->Top(), widest, c->Panel->Height());
    const std::int32_t buttonWidth = c->SideButton ? c->SideButton->Width() : 0;
    if (c->Line) c->Line->SetBounds(0, c->Line->Top(), std::max(1, widest - buttonWidth), c->Line->Height());
    if (c->LineTitle) c->LineTitle->SetLeft(16);
    if (c->SideButton) c->SideButton->SetLeft(widest - buttonWidth);
  }
  BottomPanel->SetBounds(0, ClientHeight() - BottomPanel->Height(), ClientWidth(), BottomPanel->Height());
  CreateButtons();
  // Comes last because CreateButtons may still widen the window, and the lines take their lengths
  // from the final width.
  if (style.FrameLines) AddFrameLines();
}

void TDlgForm::AddButton(TButType type, const std::string& caption, std::int32_t before,
                         std::int32_t after, bool enabled) {
  auto* control = Create<TButton>(this);
  switch (type) {
    case buttBack: control->SetName("buttBack"); break;
    case buttForward: control->SetName("buttForward"); break;
    case buttClose: control->SetName("buttClose"); break;
    default: break;
  }
  control->SetCaption(ButtonCaption(FModel->FMemory->FKind, caption));
  control->SetParent(BottomPanel);
  control->SetEnabled(enabled);
  control->OnClick = EventOf<&TDlgForm::ButtonClick>(this);
  TDlgButton button;
  button.Control = control;
  button.Type = type;
  // Measured from the caption actually shown, which ButtonCaption may have replaced by "Ok".
  button.NeededWidth = DlgTextWidth(Canvas(), BottomPanel->Font(), control->Caption()) + 10;
  button.GapBefore = before;
  button.GapAfter = after;
  FModel->FButtons.push_back(button);
}

void TDlgForm::CreateButtons() {
  const TDlgMem& memory = *FModel->FMemory;
  const TDlgShowKind kind = memory.FKind;
  // Emptied first, so the list holds only the buttons of this window.
  FModel->FButtons.clear();
  if (kind == skShowAndGo) return;
  const bool framed = kind == skShowModal || kind == skKeepAfterShow;
  // The captions read Back, Next or Done on the last dialog, and Exit. The two framed kinds get
  // all three buttons, an Ok kind just the one for its direction.
  if (framed || kind == skOkAndBack) AddButton(buttBack, "<< Назад", 5, 5, FModel->CanMove(false));
  if (framed || kind == skOkAndForward)
    AddButton(buttForward, memory.FLast ? "Готово" : "Далее >>", 5, 5, FModel->CanMove(true));
  if (framed || kind == skOkAndExit) AddButton(buttClose, "Выход", 5, 13, memory.FExitMode != 2);
  std::int32_t least = 0;
  for (TDlgButton& button : FModel->FButtons) {
    // At least 75 wide, more if the caption needs it. Three buttons of 75 with their gaps need 85
    // + 85 + 93 = 263 pixels.
    const std::int32_t width = button.NeededWidth < kDlgButtonMinWidth + 1 ? kDlgButtonMinWidth : button.NeededWidth;
    button.Control->SetBounds(0, (BottomPanel->ClientHeight() - kDlgButtonHeight) / 2, width, kDlgButtonHeight);
    least += width + button.GapBefore + button.GapAfter;
  }
  if (ClientWidth() < least) SetClientWidth(least);
  ApplyWidthLimits();
  TDlgButtons& buttons = FModel->FButtons;
  if (buttons.size() == 1) {
    TButton* only = buttons.front().Control;
    only->SetLeft((BottomPanel->ClientWidth() - only->Width()) / 2);
    return;
  }
  // Placed from the right edge leftwards, so the list is walked backwards. In a panel 300 wide
  // with buttons of 75, Exit lands at 212, Forward at 127 and Back at 42.
  std::int32_t x = BottomPanel->ClientWidth();
  for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
    const std::int32_t left = x - it->Control->Width() - it->GapAfter;
    it->Control->SetLeft(left);
    x = left - it->GapBefore;
  }
}

void TDlgForm::AddFrameLines() {
  const std::int32_t band = FModel->Style().TopHeight;
  const std::int32_t width = ClientWidth();
  auto line = [this](TWinControl* parent, TAlign align, std::int32_t left, std::int32_t top,
                     std::int32_t w, std::int32_t h) {
    auto* shape = Create<TShape>(this);
    shape->Pen()->SetColor(kDlgFrameLineColor);
    shape->SetBounds(left, top, w, h);
    if (align != alNone) shape->SetAlign(align);
    shape->SetParent(parent);
    return shape;
  };
  // Four lines of one pixel frame the top band, four the bottom panel. Those in the bottom panel
  // are aligned and follow its size; those round the band have fixed bounds.
  FrameLines[0] = line(this, alNone, 0, 0, 1, band);
  FrameLines[1] = line(this, alNone, 0, 0, width, 1);
  FrameLines[2] = line(this, alNone, TopLabel->Left() + TopLabel->Width() - 1, 0, 1, band);
  FrameLines[3] = line(this, alNone, 0, band - 1, width, 1);
  FrameLines[4] = line(BottomPanel, alLeft, 0, 0, 1, BottomPanel->Height());
  FrameLines[5] = line(BottomPanel, alTop, 0, 0, BottomPanel->Width(), 1);
  FrameLines[6] = line(BottomPanel, alRight, BottomPanel->Width() - 1, 0, 1, BottomPanel->Height());
  FrameLines[7] = line(BottomPanel, alBottom, 0, BottomPanel->Height() - 1, BottomPanel->Width(), 1);
}

void TDlgForm::Run() {
  // Checked before showing, so colours, date hints and the Forward button are right from the first
  // moment.
  CheckAllCells();
  RunWindow();
}

void TDlgForm::RunWindow() {
  const TDlgShowKind kind = FModel->FMemory->FKind;
  switch (kind) {
    case skShowModal:
    case skKeepAfterShow:
    case skOkAndBack:
    case skOkAndForward:
    case skOkAndExit:
      // An earlier Close leaves this flag set; if it stayed so, the user's own closing would no
      // longer count as Exit.
      FClosingByModel = false;
      ShowModal();
      // The window may have been destroyed during the modal loop. The local copy of kind and the
      // IsLiveObject test come before any member is touched again.
      if (kind == skKeepAfterShow && IsLiveObject(this)) {
        SetFormStyle(fsStayOnTop);
        Show();
      }
      return;
    default:
      SetFormStyle(fsStayOnTop);
      Show();
      // No modal loop runs here and the caller carries on at once, so the window is drawn now and
      // not when messages are next handled.
      Repaint();
      return;
  }
}

// The flag tells FormCloseQuery that the model wants this, so it is not taken for the user's Exit.
// A modal window ends through its result; another is only hidden and can be shown again.
void TDlgForm::Close() {
  FClosingByModel = true;
  if (FormState().Contains(fsModal)) SetModalResult(mrOk);
  else Hide();
}

void TDlgForm::FormCloseQuery(TObject*, bool& canClose) {
  if (FClosingByModel) {
    canClose = true;
    return;
  }
  // A window shown while work goes on can't be closed by the user, only by the model.
  if (FModel->FMemory->FKind == skShowAndGo) {
    canClose = false;
    return;
  }
  // Closed by the window system: as Exit.
  FModel->PressExit();
  canClose = true;
}

void TDlgForm::CheckAllCells() {
  for (TDlgCellControls* c : FCells) {
    if (c->Cell()->FType == dctEdit) c->ValidateEdit();
    else c->CheckValue();
  }
  // The checks above refresh the button as well, but a window without cells would otherwise never
  // get it set.
  UpdateForwardButton();
}

// A single refused cell disables Forward, though cells count only while the model's context says
// the dialog is showing. The model's CanMove must agree in either case.
void TDlgForm::UpdateForwardButton() {
  TButton* forward = Button(buttForward);
  if (!forward) return;
  bool acceptable = true;
  if (FModel->Context() && FModel->Context()->FDialogShowing)
    for (TDlgCellControls* c : FCells) acceptable = acceptable && c->Cell()->FAcceptable;
  forward->SetEnabled(acceptable && FModel->CanMove(true));
}

// ---- Focus and keys ----------------------------------------------------------------------

namespace {

bool DlgTakesFocus(const TDlgCellControls* c) {
  return c->Cell()->FInput && c->Main() && c->Main()->CanFocus();
}

}  // namespace

// Searches from the front or the back and returns the index, or -2 if nothing can take input;
// callers test for a negative value.
std::int32_t TDlgForm::FindInputCell(bool first) const {
  const int count = CellCount();
  for (int step = 0; step < count; ++step) {
    const int i = first ? step : count - 1 - step;
    if (DlgTakesFocus(FCells[static_cast<size_t>(i)])) return i;
  }
  return -2;
}

bool TDlgForm::FocusControl(std::int32_t index, bool first) {
  if (index < 0 || index >= CellCount()) return false;
  TDlgCellControls* c = FCells[static_cast<size_t>(index)];
  if (!DlgTakesFocus(c) || !c->Main()->Enabled()) return false;
  if (auto* group = dynamic_cast<TCustomRadioGroup*>(c->Main())) {
    if (group->ButtonCount() > 0) {
      // Focus goes to a button inside the group, so one must be chosen. If none is, the first gets
      // selected, which means that entering the group can set its value.
      if (group->ItemIndex() < 0 || group->ItemIndex() >= group->ButtonCount()) group->SetItemIndex(0);
      TRadioButton* button = group->Buttons(group->ItemIndex());
      if (button->CanFocus()) button->SetFocus();
      else group->SetFocus();
    } else {
      group->SetFocus();
    }
  } else {
    c->Main()->SetFocus();
    // The current row depends on the direction of travel: the first when coming from above, the
    // last when coming from below.
    if (auto* list = dynamic_cast<TCheckListBox*>(c->Main()))
      if (list->Items()->Count() > 0) list->SetItemIndex(first ? 0 : list->Items()->Count() - 1);
  }
  FModel->Cells().FFocusIndex = index;
  return true;
}

// Tries the wanted cell and falls back to the first that takes input, both for a bad index and for
// a disabled cell.
void TDlgForm::FocusCell(std::int32_t index) {
  if (index < 0 || index >= CellCount()) {
    index = FindInputCell(true);
    if (index < 0) return;
  }
  TDlgCellControls* c = FCells[static_cast<size_t>(index)];
  if (!(c->Cell()->FInput && c->Cell()->FEnable && FocusControl(index, true))) {
    const std::int32_t first = FindInputCell(true);
    if (first >= 0) FocusControl(first, true);
  }
}

void TDlgForm::MoveFocus(bool forward, bool enter) {
  const std::int32_t first = FindInputCell(true);
  const std::int32_t last = FindInputCell(false);
  if (first < 0) return;
  const std::int32_t step = forward ? 1 : -1;
  // Skips elements that refuse the focus. A stored index outside the input range ends the loop at
  // once, and the last statement picks the end to start from.
  for (std::int32_t i = FModel->Cells().FFocusIndex + step; i >= first && i <= last; i += step)
    if (FocusControl(i, forward)) return;
  // After the last input Enter goes on to the Forward button, while the arrow keys wrap round:
  // with inputs at 1 and 3, Down on 3 leads back to 1.
  if (forward && enter) {
    TButton* button = Button(buttForward);
    if (button && button->CanFocus()) {
      button->SetFocus();
      return;
    }
  }
  FocusControl(forward ? first : last, forward);
}

void TDlgForm::PressButton(TButType type) {
  TButton* button = Button(type);
  if (!button || !button->Enabled() || !button->Visible()) return;
  // Moving the focus first makes the edit being left run EditExit, so its date is rewritten and
  // checked before the click is handled.
  if (button->CanFocus()) button->SetFocus();
  button->Click();
}

void TDlgForm::WindowShow(TObject*) {
  const std::int32_t first = FindInputCell(true);
  // With nothing to fill in, the Forward button gets the focus so the dialog can be answered from
  // the keyboard.
  if (first < 0) {
    TButton* forward = Button(buttForward);
    if (forward && forward->CanFocus()) forward->SetFocus();
    return;
  }
  FocusCell(FModel->Cells().FFocusIndex);
}

// The form sees keys before the focused control because KeyPreview is on. Setting key to 0 keeps a
// handled key from also reaching that control.
void TDlgForm::FormKeyDown(TObject*, Word& key, TShiftState shift) {
  const bool ctrl = shift.Contains(ssCtrl);
  const bool alt = shift.Contains(ssAlt);
  // These shortcuts come before the test for a focused button, so they work wherever the focus is:
  // Ctrl+Enter or Alt+Right for Forward, Ctrl+Backspace or Alt+Left for Back.
  if ((ctrl && key == VK_RETURN) || (alt && key == VK_RIGHT)) {
    key = 0;
    PressButton(buttForward);
    return;
  }
  if ((ctrl && key == VK_BACK) || (alt && key == VK_LEFT)) {
    key = 0;
    PressButton(buttBack);
    return;
  }
  // A focused button answers its own keys.
  for (const TDlgButton& button : FModel->FButtons)
    if (button.Control && button.Control == ActiveControl()) return;
  const std::int32_t current = FModel->Cells().FFocusIndex;
  TDlgCellControls* cell = current >= 0 && current < CellCount() ? FCells[static_cast<size_t>(current)] : nullptr;
  if (cell && key != VK_RETURN) {
    if (cell->Cell()->FType == dctCheckListBox) {
      auto* list = static_cast<TCheckListBox*>(cell->Main());
      const int count = list->Items()->Count();
      if (list->ItemIndex() < 0 && count > 0) list->SetItemIndex(0);
      // Arrows stay with the list until its first or last row is reached, then move on to the
      // neighbouring element. An empty list has row -1 and count - 1 is also -1, so Down leaves it
      // directly.
      if (key == VK_UP && list->ItemIndex() == 0 && cell->AllVisible) {
        key = 0;
        MoveFocus(false, false);
      } else if (key == VK_DOWN && list->ItemIndex() == count - 1 && cell->AllVisible) {
        key = 0;
        MoveFocus(true, false);
      }
      return;
    }
    if (!cell->Cell()->FInput) return;
    // In a combo box these keys change the choice, so they are left to it.
    if ((key == VK_UP || key == VK_DOWN) && cell->Cell()->FType == dctComboBox) return;
  }
  if (key != VK_RETURN && key != VK_UP && key != VK_DOWN) return;
  const std::int32_t first = FindInputCell(true);
  const std::int32_t last = FindInputCell(false);
  // With one input or none there is nowhere to move, so Enter answers the dialog directly.
  if (key == VK_RETURN && (first < 0 || first == last)) {
    key = 0;
    PressButton(buttForward);
    return;
  }
  if (first < 0) return;
  const bool enter = key == VK_RETURN;
  const bool forward = key != VK_UP;
  key = 0;
  MoveFocus(forward, enter);
}

void TDlgForm::ButtonClick(TObject* sender) {
  for (const TDlgButton& button : FModel->FButtons) {
    if (button.Control != sender) continue;
    switch (button.Type) {
      case buttBack: FModel->PressBack(); break;
      case buttForward: FModel->PressForward(); break;
      case buttClose: FModel->PressExit(); break;
      default: break;
    }
    // Leaves right after the call, so the list is not read again whatever the model has done to
    // it.
    return;
  }
}

void TDlgForm::SelectFormTimerTimer(TObject*) {
  // Stopped first and started again only while the selection is still open. The first tick comes
  // after 1 millisecond, further ones every 100.
  SelectFormTimer->SetEnabled(false);
  auto* form = dynamic_cast<IDlgSelectForm*>(VariantToObject(SelectForm));
  if (!form) return;
  bool chosen = false;
  if (!form->IsSelectEnded(chosen)) {
    SelectFormTimer->SetInterval(100);
    SelectFormTimer->SetEnabled(true);
    return;
  }
  if (!chosen) return;
  for (TDlgCellControls* c : FCells) {
    if (c->Cell()->FType != dctComboBox || c->Main() != ActiveControl()) continue;
    const std::string name = form->ObjFieldAsString(c->Cell()->FLookupNameField);
    const auto& names = c->Cell()->FItemNames;
    const auto found = std::find(names.begin(), names.end(), name);
    if (found != names.end()) c->SetItemIndex(static_cast<std::int32_t>(found - names.begin()));
    SelectForm = Variant();
    return;
  }
}

// These names are how dlgFormText refers to the members; renaming one here calls for the same
// change there.
QEL_RTTI(TDlgForm) {
  c.Field("imOpenFile", &TDlgForm::imOpenFile);
  c.Field("imSaveFile", &TDlgForm::imSaveFile);
  c.Field("imSelectForm", &TDlgForm::imSelectForm);
  c.Field("SelectFormTimer", &TDlgForm::SelectFormTimer);
  c.Method<&TDlgForm::WindowShow>("WindowShow");
  c.Method<&TDlgForm::FormCloseQuery>("FormCloseQuery");
  c.Method<&TDlgForm::FormKeyDown>("FormKeyDown");
  c.Method<&TDlgForm::ButtonClick>("ButtonClick");
  c.Method<&TDlgForm::SelectFormTimerTimer>("SelectFormTimerTimer");
}

// Hands the model a way to create its window through the TDlgWindow interface without depending on
// TDlgForm.
void InitializeQelLirnDlgForm() {
  DlgWindowFactory() = [](TDlgRep& model) { return TDlgForm::Make(model); };
}

namespace {
// The initialiser does the work: it registers the unit when static objects are set up. Nothing
// reads the value itself, hence maybe_unused.
[[maybe_unused]] const bool qelLirnDlgFormRegistered = RegisterUnit(
    {UnitRank::reportUnits, "qelLirn_DlgForm", &InitializeQelLirnDlgForm, nullptr});
}  // namespace

}  // namespace qel
