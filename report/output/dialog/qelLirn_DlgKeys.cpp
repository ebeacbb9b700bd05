/*
 * Turns the dialog keys of a report script into a screen description held in run->FDlgRep and then
 * shows it. The table near the end ties key codes to handlers, which read their arguments from the
 * run and store them in the screen, its style, its current element or its show settings. Order
 * matters: -Dialog creates the screen, an element key adds the cell that later element keys fill,
 * and SHOW displays the result. FORM and SHOW have two handlers, one to reset their settings and
 * one to act on what was gathered in between. A key that comes before its screen or element ends
 * the run.
 */
#include "report/output/dialog/qelLirn_DlgKeys.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/qelmessages.h"
#include "core/qelunits.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/variant.h"
#include "report/engine/qelLirn_ArgCodes.h"
#include "report/engine/qelLirn_ArgWords.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_KeyDefs.h"
#include "report/engine/qelLirn_Keys.h"
#include "report/engine/qelLirn_KeysCalc.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Main.h"
#include "report/output/dialog/qelLirn_Dlg.h"
#include "report/output/dialog/qelLirn_DlgHistory.h"

namespace qel {

namespace {

// ---- Arguments and the model -------------------------------------------------------

std::string DlgKeyWord(TRF* run) {
  // A null FPars counts as key -1, and a code outside 0..KeyCount-1 gives "?", so building an
  // error text does not index past KeyDefs.
  const std::int32_t key = run->FPars ? run->FPars->CurKey : -1;
  return key >= 0 && key < KeyCount ? KeyDefs[static_cast<size_t>(key)].Word : "?";
}

// Ends the run with a report error that names the key.
[[noreturn]] void DlgKeyError(TRF* run, const std::string& text) {
  LirnError(run, recGeneralError, {Variant(DlgKeyWord(run) + ": " + text)}, false);
  throw EAbort("");  // LirnError ends the run; never reached
}

// Handlers that need a screen come through here, which turns a missing -Dialog into a report error
// instead of a null access. The run keeps the screen; the reference is dead once FreeCurrentDialog
// has run.
TDlgRep& DlgModel(TRF* run) {
  if (!run->FDlgRep) DlgKeyError(run, "параметр диалога задан вне описания экрана (нет -Dialog)");
  return *run->FDlgRep;
}

// Tests the screen first and the element second, so the message names the earlier of the two
// missing steps.
TDlgCell& DlgCell(TRF* run) {
  TDlgRep& rep = DlgModel(run);
  if (!rep.FCurCell) DlgKeyError(run, "параметр элемента диалога задан до элемента");
  return *rep.FCurCell;
}

// FORM keys that write through this reference change the style at once, while those that fill the
// FForm fields wait for KeyDialogFormEnd.
TAStyle& DlgStyle(TRF* run) { return DlgModel(run).Style(); }

// Reads one argument and moves on to the next, so the order of the calls has to be the order of
// the arguments in the script.
std::string DlgArg(TRF* run) {
  std::string text;
  run->NextArg(text);
  return text;
}

// The same step with NextArgRaw, used for TABLE's name format and for the target of an ONCHANGE
// action.
std::string DlgRawArg(TRF* run) {
  std::string text;
  run->NextArgRaw(text);
  return text;
}

// A text that is not an integer raises the conversion error, which the
// engine reports with the key's token; nothing is stored then.
std::int32_t DlgIntArg(TRF* run) { return StrToInt(DlgArg(run)); }

// To be called before adding, with the present size: at limit 3, two stored values pass and the
// third goes in, while three stored values end the run.
void DlgCheckLimit(TRF* run, size_t count, int limit) {
  if (count >= static_cast<size_t>(limit))
    DlgKeyError(run, Format("больше %d значений", {Variant(limit)}));
}

// ---- DIALOGSHOWING, DIALOG, CLOSE -----------------------------------------------

void KeyDialogShowing(TRF* run) { run->FDialogShowing = IsTrueWord(DlgArg(run)); }

void KeyDialog(TRF* run) {
  // A screen kept by SHOW is dropped here, so this -Dialog starts a new one. The next test relies
  // on FreeCurrentDialog leaving FDlgRep null, as a screen is built in that case alone.
  if (run->FDlgRep && run->FDlgRep->FKept) FreeCurrentDialog(run);
  // A second -Dialog before SHOW goes on describing the same screen.
  if (!run->FDlgRep) run->FDlgRep = new TDlgRep(run, run->FPars->Cursor);
}

void KeyDialogClose(TRF* run) { FreeCurrentDialog(run); }

// ---- FORM ---------------------------------------------------------------------------

void KeyDialogForm(TRF* run) {
  // Puts the markers for "not named" in place: false flags, NoColor, -1 for the size and an empty
  // font name. KeyDialogFormEnd compares against the same markers, so without this reset a second
  // FORM would apply the values of the first again. FFormCaption may keep its old text, because
  // FCaptionGiven decides whether it is used.
  TDlgRep& rep = DlgModel(run);
  rep.FCaptionGiven = false;
  rep.FStyleGiven = false;
  rep.FFormFontStyle = 0;
  rep.FFormColor = rep.FFormBgColor = rep.FFormCapColor = NoColor;
  rep.FFormSize = -1;
  rep.FFormFont.clear();
}

// FORM changes only what it names: the rest stays as the screen inherited it.
void KeyDialogFormEnd(TRF* run) {
  TDlgRep& rep = DlgModel(run);
  TAStyle& style = rep.Style();
  // Style and caption need flags of their own, as 0 and an empty text are values a script may want
  // to set. The style is replaced as a whole: FORM with NOBOLD alone leaves the bits at 0, and
  // FontStyle becomes 0.
  if (rep.FStyleGiven) {
    style.FontStyle = rep.FFormFontStyle;
    style.FontStyleGiven = true;
  }
  if (rep.FFormColor != NoColor) style.FontColor = rep.FFormColor;
  if (rep.FFormBgColor != NoColor) style.BgColor = rep.FFormBgColor;
  if (rep.FFormCapColor != NoColor) style.CapColor = rep.FFormCapColor;
  // Size 0 counts as named and is stored; a negative size reads as not given.
  if (rep.FFormSize >= 0) style.FontSize = rep.FFormSize;
  if (!rep.FFormFont.empty()) style.FontName = rep.FFormFont;
  if (rep.FCaptionGiven) {
    style.Caption = rep.FFormCaption;
    style.CaptionGiven = true;
  }
}

// Hands SetStyle the same flag and bits that BOLD and NOBOLD change, and KeyDialogFormEnd applies
// the joint result.
void KeyDialogStyle(TRF* run) {
  TDlgRep& rep = DlgModel(run);
  rep.SetStyle(DlgArg(run), false, rep.FStyleGiven, rep.FFormFontStyle);
}

void KeyDialogFormCap(TRF* run) {
  TDlgRep& rep = DlgModel(run);
  rep.FFormCaption = DlgArg(run);
  rep.FCaptionGiven = true;
}

// For this key and the two below, a word that ColorByName turns into NoColor counts as not given
// at FORM's end, and the inherited colour stays.
void KeyDialogFormColor(TRF* run) { DlgModel(run).FFormColor = ColorByName(DlgArg(run)); }
void KeyDialogFormBgColor(TRF* run) { DlgModel(run).FFormBgColor = ColorByName(DlgArg(run)); }
void KeyDialogFormCapColor(TRF* run) { DlgModel(run).FFormCapColor = ColorByName(DlgArg(run)); }
void KeyDialogFormSize(TRF* run) {
  // The screen is looked up before the argument is read, so outside -Dialog the error speaks of
  // the missing screen and not of a bad number. The other integer keys keep this order.
  TDlgRep& rep = DlgModel(run);
  rep.FFormSize = DlgIntArg(run);
}
void KeyDialogFormFont(TRF* run) { DlgModel(run).FFormFont = DlgArg(run); }

void KeyDialogFormBold(TRF* run) {
  TDlgRep& rep = DlgModel(run);
  rep.FStyleGiven = true;
  // Adds one bit and leaves the others, so what an earlier STYLE set is kept.
  rep.FFormFontStyle |= DlgFontBold;
}

void KeyDialogFormNoBold(TRF* run) {
  TDlgRep& rep = DlgModel(run);
  // The flag is set here too: without it, clearing the bit would look the same as no style key at
  // all, and an inherited bold would survive.
  rep.FStyleGiven = true;
  rep.FFormFontStyle &= ~DlgFontBold;
}

void KeyDialogFormWidth(TRF* run) {
  TAStyle& style = DlgStyle(run);
  style.Width = DlgIntArg(run);
}
void KeyDialogMinWidth(TRF* run) {
  TAStyle& style = DlgStyle(run);
  style.MinWidth = DlgIntArg(run);
}
void KeyDialogFormMaxWidth(TRF* run) {
  TAStyle& style = DlgStyle(run);
  style.MaxWidth = DlgIntArg(run);
}
void KeyDialogMargTop(TRF* run) {
  TAStyle& style = DlgStyle(run);
  style.MargTop = DlgIntArg(run);
}
void KeyDialogMargBottom(TRF* run) {
  TAStyle& style = DlgStyle(run);
  style.MargBottom = DlgIntArg(run);
}
void KeyDialogMargLeft(TRF* run) {
  TAStyle& style = DlgStyle(run);
  style.MargLeft = DlgIntArg(run);
}
void KeyDialogMargRight(TRF* run) {
  TAStyle& style = DlgStyle(run);
  style.MargRight = DlgIntArg(run);
}
void KeyDialogFormDateHint(TRF* run) { DlgStyle(run).DateHint = true; }
void KeyDialogFormNoDateHint(TRF* run) { DlgStyle(run).DateHint = false; }
void KeyDialogFormSpace(TRF* run) {
  TAStyle& style = DlgStyle(run);
  style.Space = DlgIntArg(run);
}
// One argument may touch four style fields: the alignment, the group alignment, and Relate with
// its base. Unlike an element's ALIGN, the group alignment is kept here.
void KeyDialogFormAlign(TRF* run) {
  TAStyle& style = DlgStyle(run);
  TDlgRep::ParseAlign(DlgArg(run), style.Align, style.GroupAlign, style.Relate, style.RelBase);
}
void KeyDialogFormAlignment(TRF* run) {
  TAStyle& style = DlgStyle(run);
  style.Alignment = AlignByName(DlgArg(run), taCenter);
}
void KeyDialogFormWrap(TRF* run) {
  TAStyle& style = DlgStyle(run);
  style.Wrap = IsTrueWord(DlgArg(run));
}

// ---- Elements -------------------------------------------------------------------

void KeyDialogEdit(TRF* run) {
  TDlgCellType type = dctEdit;
  switch (run->FPars->CurKey) {
    case parRADIOGROUP: type = dctRadioGroup; break;
    case parComboBox: type = dctComboBox; break;
    case parCheckListBox: type = dctCheckListBox; break;
    case parTEXT: type = dctText; break;
    case parSeparator: type = dctSeparator; break;
    default: break;
  }
  // The element keys that follow write to FCurCell, so they rely on AddCell making the new cell
  // the current one.
  DlgModel(run).AddCell(type);
}

// A text element's CAP and DEF are rich text and give both its content and
// its caption; other elements take the evaluated argument.
void KeyDialogCap(TRF* run) {
  // Serves CAP and DEF, told apart by CurKey. On a text element both fields are overwritten by
  // either key, so the later of the two wins.
  TDlgCell& cell = DlgCell(run);
  const bool isCap = run->FPars->CurKey == parrEditCAP;
  if (cell.FType == dctText) {
    std::string raw;
    // Data values come in marked, and the marks are still there when EvalDlgRichText evaluates the
    // text.
    run->NextArgRaw(raw, suMarked);
    const std::string text = EvalDlgRichText(run, raw);
    cell.FDef = text;
    cell.FCap = text;
  } else if (isCap) {
    cell.FCap = DlgArg(run);
  } else {
    // The default reads as the text it copies: a message kept quoted
    // without its quoting, as the user would type it.
    run->NextPlainArg(cell.FDef);
  }
}

void KeyDialogCapPlace(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  const std::string word = UpperCase(Trim(DlgArg(run)));
  // Words other than LEFT, TOP and RIGHT, misspelled ones included, put the caption at the bottom.
  // Case and outer blanks do not matter.
  cell.FCapPlace = word == "LEFT" ? plLeft : word == "TOP" ? plTop : word == "RIGHT" ? plRight : plBottom;
}

void KeyDialogSpace(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FSpace = DlgIntArg(run);
}

// The group alignment belongs to the screen: RELLEFT and its kin do nothing
// on an element.
void KeyDialogAlign(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  // ParseAlign needs a place for the group alignment, so it gets a local. The starting value
  // merely initialises it and is not read here.
  TDlgGroupAlign ignored = dgaRelCenter;
  TDlgRep::ParseAlign(DlgArg(run), cell.FAlign, ignored, cell.FRelate, cell.FRelBase);
}

void KeyDialogAlignment(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FAlignment = AlignByName(DlgArg(run), taCenter);
}
void KeyDialogWrap(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FWrap = IsTrueWord(DlgArg(run));
}
void KeyDialogMask(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FMask = DlgArg(run);
}
void KeyDialogDefTest(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FDefTest = DlgArg(run);
  // The flag tells an empty DEFTEST from none at all.
  cell.FDefTestGiven = true;
}
void KeyDialogDefHistory(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FDefHistory = IsTrueWord(DlgArg(run));
}

void KeyDialogDefHistoryClear(TRF* run) {
  TDlgRep& rep = DlgModel(run);
  const std::string word = UpperCase(DlgArg(run));
  const std::string fileName = rep.FMemory->ScriptFileName();
  // ALL and FORM need a screen but no element. CELL also needs a current element and takes its VAR
  // and INVVAR as read so far, so it has to come after them; with both names empty the cell key is
  // empty and nothing is deleted. Other words do nothing.
  if (word == "ALL") {
    ClearHistoryAll(fileName);
  } else if (word == "FORM") {
    ClearHistoryForm(rep.FMemory->FPosition, fileName);
  } else if (word == "CELL") {
    const TDlgCell& cell = DlgCell(run);
    ClearHistoryCell(rep.FMemory->FPosition, fileName, cell.FVar, cell.FInvVar);
  }
}

void KeyDialogType(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  const std::string word = DlgArg(run);
  const std::string upper = UpperCase(word);
  // The three date types are matched here in any case. Other words go to FieldTypeByName as the
  // script wrote them, not in upper case.
  if (upper == "DATE") cell.FFieldType = ftDate;
  else if (upper == "DATETIME") cell.FFieldType = ftDateTime;
  else if (upper == "TIME") cell.FFieldType = ftTime;
  else cell.FFieldType = FieldTypeByName(run, word);
}

// The variable exists from here on: later keys may name it before the
// screen is shown.
void KeyDialogVar(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FVar = DlgArg(run);
  // Created with an empty value as a vkUser variable. An empty VAR still replaces the cell's name
  // but creates nothing, and INVVAR below stores its name without creating a variable here.
  if (!cell.FVar.empty()) run->FPars->Defs.SetVar(cell.FVar, "", vkUser, false);
}

void KeyDialogInvVar(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FInvVar = DlgArg(run);
}

void AddDlgPair(TRF* run, std::vector<std::pair<std::string, std::string>>& pairs, int limit) {
  DlgCheckLimit(run, pairs.size(), limit);
  // The two reads stand in statements of their own because C++ does not fix the order in which
  // function arguments are evaluated: written inside emplace_back, the halves could change places.
  std::string first = DlgArg(run);
  std::string second = DlgArg(run);
  pairs.emplace_back(std::move(first), std::move(second));
}

// The replacement keeps whether it was read from data.
void AddDlgReplacement(TRF* run, std::vector<TDlgReplacement>& pairs) {
  DlgCheckLimit(run, pairs.size(), DlgMaxReplaces);
  TDlgReplacement pair;
  pair.Typed = DlgArg(run);
  std::string marked;
  run->NextMarkedArg(marked);
  // The test has to see the text before WithoutDataMarks strips it, since afterwards its origin
  // can no longer be told.
  pair.FromData = HasSQLData(marked);
  pair.Value = WithoutDataMarks(marked);
  pairs.push_back(std::move(pair));
}

// REPLACE and INVREPLACE fill separate lists, and each list is counted against DlgMaxReplaces on
// its own.
void KeyDialogReplace(TRF* run) { AddDlgReplacement(run, DlgCell(run).FReplaces); }
void KeyDialogInvReplace(TRF* run) { AddDlgReplacement(run, DlgCell(run).FInvReplaces); }

void KeyDialogResult(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FResult = DlgArg(run);
}

// Each MAY or NOMAY replaces the list given before.
void SetDlgValueList(TRF* run, std::vector<std::string>& values) {
  const std::string text = DlgArg(run);
  std::vector<std::string> list;
  int pos = 1;
  std::string item;
  // The body runs before more is tested, so even an empty argument yields one entry. "A,B" takes
  // two passes: the first gives A and reports more to come, the second gives B and ends the loop.
  for (bool more = true; more;) {
    more = NextEscapedItem(item, text, pos, ',');
    DlgCheckLimit(run, list.size(), DlgMaxMayValues);
    list.push_back(item);
  }
  // The old list is replaced after the last item has passed the limit, so an error on the way
  // leaves it as it was.
  values = std::move(list);
}

void KeyDialogMay(TRF* run) { SetDlgValueList(run, DlgCell(run).FMay); }
void KeyDialogNoMay(TRF* run) { SetDlgValueList(run, DlgCell(run).FNoMay); }

void KeyDialogCols(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FCols = DlgIntArg(run);
}

// An alternative from its value with the data values in it marked: it
// remembers whether it holds data, and a check list's alternative keeps
// the parts the script wrote, whatever ";" the data holds.
void AddDlgItem(TRF* run, TDlgCell& cell, const std::string& marked, std::string name) {
  // Values, data flags and names are parallel lists: one index describes one alternative in all
  // three. The limit is tested before they are touched, so running over it leaves them in step.
  DlgCheckLimit(run, cell.FItemValues.size(), DlgMaxItems);
  // Brings the flags level with the values before adding one: with 3 values and 1 flag, two
  // default flags fill the gap and the new flag lands at index 3, beside its value.
  cell.FItemData.resize(cell.FItemValues.size());
  cell.FItemData.push_back(HasSQLData(marked));
  // A check list's value is taken from the marked text, because without the marks a ";" from data
  // could not be told from one the script wrote. Other elements store the text with the marks
  // removed.
  cell.FItemValues.push_back(cell.FType == dctCheckListBox ? CheckItemValueOfMarked(marked)
                                                           : WithoutDataMarks(marked));
  cell.FItemNames.push_back(std::move(name));
}

void KeyDialogItem(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  std::string value;
  // The value comes before the name in the script, so it is read first. Only the value is read
  // with marks, as AddDlgItem records the data origin of values and not of names.
  run->NextMarkedArg(value);
  std::string name = DlgArg(run);
  AddDlgItem(run, cell, value, std::move(name));
}

void KeyDialogItemSpace(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FItemSpace = DlgIntArg(run);
}
void KeyDialogItemIndex(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FItemIndexStart = DlgIntArg(run);
}

// Frees a compiled format however the walk ends.
class TDlgFormatHolder {
public:
  // Takes over the format, which may be null, and frees it in the destructor. The run is borrowed
  // and has to outlive the holder.
  TDlgFormatHolder(TRF* run, TFormatCommands* format) : FRun(run), FFormat(format) {}
  ~TDlgFormatHolder() {
    // Also reached while an exception unwinds, for instance when the item limit is hit in the
    // middle of TABLE. A null format, or a FreeFormat service that is not set, is passed over.
    if (FFormat && LirnServices().FreeFormat) LirnServices().FreeFormat(FRun, FFormat);
  }
  // A copy would hold the same pointer and free the format a second time.
  TDlgFormatHolder(const TDlgFormatHolder&) = delete;
  TDlgFormatHolder& operator=(const TDlgFormatHolder&) = delete;

  std::string Execute() const {
    if (!FFormat) return {};
    // The table width is that of the first page, or 10 when there are no pages.
    const std::int32_t tableWidth = FRun->FHPages->Count() > 0 ? FRun->FHPages->Pages[0].Width : 10;
    return LirnServices().ExecuteFormat(FRun, FFormat, FRun->FHPages->Settings.PageWidth,
                                        tableWidth, 10, 0, nullptr, -1);
  }

private:
  TRF* FRun;
  TFormatCommands* FFormat;
};

// TABLE alias, value format, name format: an alternative per record.
void KeyDialogTable(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  const std::string alias = DlgArg(run);
  // The run's own sources are asked first, so they win over those of the current part when both
  // know the alias.
  TLirnData* source = run->FDatas.FindByAlias(alias);
  if (!source && run->FCurPart) source = run->FCurPart->FDatas.FindByAlias(alias);
  if (!source) {
    // Steps over the value and name formats, so reading goes on behind TABLE's arguments. An
    // unknown alias thus adds no alternatives and raises no error.
    run->SkipArgs(2);
    return;
  }
  // The values come marked: what each record puts in is data.
  std::string valueText;
  run->NextArgRaw(valueText, suMarked);
  const std::string nameText = DlgRawArg(run);
  const TLirnServices& services = LirnServices();
  // Both formats are compiled once and executed for each record. The value text carries marks and
  // goes through CompileMarkedFormat, while the name was read raw and takes the ordinary parser.
  // If compiling the second one throws, the first holder still frees its format.
  TDlgFormatHolder valueFormat(run, CompileMarkedFormat(run, valueText));
  TDlgFormatHolder nameFormat(run, LirnServices().ParseFormatString(run, nameText, false, false));
  // The walk moves the source itself and does not put it back on its former record. A source
  // without records adds nothing. Each record counts against DlgMaxItems together with
  // alternatives given by earlier keys, and running over it ends the run.
  services.DataFirst(run, source);
  while (!services.DataEof(run, source)) {
    AddDlgItem(run, cell, valueFormat.Execute(), nameFormat.Execute());
    services.DataNext(run, source);
  }
}

void KeyDialogHint(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FHint = DlgArg(run);
}
void KeyDialogMode(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  // LIST in any case selects dcmList, and other words fall back to dcmEdit without an error.
  // BORDER treats SINGLE the same way.
  cell.FMode = UpperCase(DlgArg(run)) == "LIST" ? dcmList : dcmEdit;
}
void KeyDialogWidth(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FWidth = DlgIntArg(run);
}
void KeyDialogHeight(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FHeight = DlgIntArg(run);
}
void KeyDialogMaxWidth(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FMaxWidth = DlgIntArg(run);
}
void KeyDialogMaxHeight(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FMaxHeight = DlgIntArg(run);
}
void KeyDialogFont(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FFont = DlgArg(run);
}
void KeyDialogBorder(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FBorder = UpperCase(DlgArg(run)) == "SINGLE" ? dcbSingle : dcbNone;
}
void KeyDialogColor(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FColor = ColorByName(DlgArg(run));
}
void KeyDialogBgColor(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FBgColor = ColorByName(DlgArg(run));
}
void KeyDialogCapColor(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FCapColor = ColorByName(DlgArg(run));
}
void KeyDialogSize(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FSize = DlgIntArg(run);
}
void KeyDialogBold(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  // FBold alone could not tell NOBOLD from no key at all, so both keys also set FBoldGiven.
  // CAPBOLD and CAPNOBOLD keep the same pair for the caption.
  cell.FBoldGiven = true;
  cell.FBold = true;
}
void KeyDialogNoBold(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FBoldGiven = true;
  cell.FBold = false;
}
void KeyDialogCapFont(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FCapFont = DlgArg(run);
}
void KeyDialogCapSize(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FCapSize = DlgIntArg(run);
}
void KeyDialogCapBold(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FCapBoldGiven = true;
  cell.FCapBold = true;
}
void KeyDialogCapNoBold(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FCapBoldGiven = true;
  cell.FCapBold = false;
}

// A date read as the program writes dates (day, month, year with "."),
// never by the machine's locale.
void KeyDialogDefDate(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  // A text that is no date in this form raises a conversion error before the assignment, and
  // FDefDate keeps its former value.
  cell.FDefDate = StrToDate(DlgArg(run), ProgramFormatSettings());
}

void KeyDialogMonth(TRF* run) { DlgCell(run).FDayIncluded = false; }
void KeyDialogDateHint(TRF* run) { DlgCell(run).FDateHint = true; }
void KeyDialogNoDateHint(TRF* run) { DlgCell(run).FDateHint = false; }
void KeyDialogEnable(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FEnable = IsTrueWord(DlgArg(run));
}

// ENABLES and DISABLES share one list and one direction flag, so on the same element the later key
// replaces the earlier one; the two do not add up.
void SetDlgEnables(TRF* run, bool enabled) {
  TDlgCell& cell = DlgCell(run);
  cell.FEnablesList = DlgArg(run);
  cell.FEnablesGiven = true;
  cell.FEnablesOn = enabled;
}
void KeyDialogEnables(TRF* run) { SetDlgEnables(run, true); }
void KeyDialogDisables(TRF* run) { SetDlgEnables(run, false); }

void KeyDialogRestoreVal(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FRestoreVal = RestoreValByName(DlgArg(run));
}

// ---- ONCHANGE -------------------------------------------------------------------

TDlgWhens& DlgWhens(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  // Created on first use, so WHEN works without an ONCHANGE before it, and a second ONCHANGE on
  // the element goes on with the same block. The cell owns it.
  if (!cell.FWhens) cell.FWhens = std::make_unique<TDlgWhens>(run);
  return *cell.FWhens;
}

void KeyDialogOnChange(TRF* run) { DlgWhens(run); }

void KeyDialogWhen(TRF* run) {
  TDlgWhens& whens = DlgWhens(run);
  whens.AddWhen(dwWhen, DlgArg(run));
}

// ELSE is stored as one more branch, with an empty condition, and the actions after it attach to
// it just as they do to a WHEN.
void KeyDialogWhenElse(TRF* run) { DlgWhens(run).AddWhen(dwElse, std::string()); }

void KeyDialogSetVal(TRF* run) {
  // An action belongs to the branch added last. A block that has no branch yet gives null here and
  // ends the run.
  TDlgWhen* when = DlgWhens(run).Last();
  if (!when) DlgKeyError(run, "действие задано без WHEN");
  TDlgWhenOper oper;
  // Four keys share this handler and SETVAL takes the default case, so a new action key needs a
  // case here as well as a row in the table.
  switch (run->FPars->CurKey) {
    case parrWhenSetEnable: oper.Type = dwoEnable; break;
    case parrWhenSetEnables: oper.Type = dwoEnables; break;
    case parrWhenSetDisables: oper.Type = dwoDisables; break;
    default: oper.Type = dwoSetVal; break;
  }
  oper.Target = DlgRawArg(run);
  // The value's data values stay marked: a text element takes them as text.
  run->NextArgRaw(oper.Value, suMarked);
  // Stored once target and value have both been read, so a failed read leaves no half-filled
  // action in the branch.
  when->Opers.push_back(std::move(oper));
}

// ---- OPENFILE -------------------------------------------------------------------

void KeyDialogOpenFile(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FOpenFile = IsTrueWord(DlgArg(run));
}
void KeyDialogOpenType(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  // Words other than SAVE, misspelled ones included, leave this true.
  cell.FOpenTypeOpen = UpperCase(DlgArg(run)) != "SAVE";
}
void KeyDialogOpenResult(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  const std::string word = UpperCase(DlgArg(run));
  // A word that matches none of the five gives ofrDirNameExt, without an error.
  cell.FOpenResult = word == "NAME"       ? ofrName
                     : word == "NAMEEXT"  ? ofrNameExt
                     : word == "DIR"      ? ofrDir
                     : word == "DIRNAME"  ? ofrDirName
                     : word == "FILETEXT" ? ofrFileText
                                          : ofrDirNameExt;
}
void KeyDialogOpenWidth(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FOpenWidth = DlgIntArg(run);
}
void KeyDialogOpenHeight(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FOpenHeight = DlgIntArg(run);
}
void KeyDialogOpenFlat(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FOpenFlat = IsTrueWord(DlgArg(run));
}
void KeyDialogOpenHint(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FOpenHint = DlgArg(run);
}
void KeyDialogDefaultExt(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FDefaultExt = DlgArg(run);
}
void KeyDialogFileName(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FFileName = DlgArg(run);
}
void KeyDialogFilter(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FFilter = DlgArg(run);
}
void KeyDialogFilterIndex(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FFilterIndex = DlgIntArg(run);
}
void KeyDialogInitialDir(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FInitialDir = DlgArg(run);
}

// The file-dialog options OPTION reaches, in the order it compares them.
struct TDlgOptionName {
  // Upper case and with the "OF" prefix, because KeyDialogOption builds its search word that way.
  const char* Name;
  TOpenOption Option;
};
// The size has to match the number of rows: more rows do not compile, and fewer would leave
// entries with a null Name, which the comparison in KeyDialogOption must not meet.
constexpr std::array<TDlgOptionName, 24> dlgOptionNames = {{
    {"OFREADONLY", ofReadOnly},
    {"OFOVERWRITEPROMPT", ofOverwritePrompt},
    {"OFHIDEREADONLY", ofHideReadOnly},
    {"OFNOCHANGEDIR", ofNoChangeDir},
    {"OFSHOWHELP", ofShowHelp},
    {"OFNOVALIDATE", ofNoValidate},
    {"OFALLOWMULTISELECT", ofAllowMultiSelect},
    {"OFEXTENSIONDIFFERENT", ofExtensionDifferent},
    {"OFPATHMUSTEXIST", ofPathMustExist},
    {"OFFILEMUSTEXIST", ofFileMustExist},
    {"OFCREATEPROMPT", ofCreatePrompt},
    {"OFSHAREAWARE", ofShareAware},
    {"OFNOREADONLYRETURN", ofNoReadOnlyReturn},
    {"OFNOTESTFILECREATE", ofNoTestFileCreate},
    {"OFNONETWORKBUTTON", ofNoNetworkButton},
    {"OFNOLONGNAMES", ofNoLongNames},
    {"OFOLDSTYLEDIALOG", ofOldStyleDialog},
    {"OFNODEREFERENCELINKS", ofNoDereferenceLinks},
    {"OFENABLEINCLUDENOTIFY", ofEnableIncludeNotify},
    {"OFENABLESIZING", ofEnableSizing},
    {"OFDONTADDTORECENT", ofDontAddToRecent},
    {"OFFORCESHOWHIDDEN", ofForceShowHidden},
    {"OFVIEWDETAIL", ofViewDetail},
    {"OFAUTOPREVIEW", ofAutoPreview},
}};

void KeyDialogOption(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  // The script names the option without the prefix: "ReadOnly" becomes "OFREADONLY" and matches
  // the first row. One key adds one option to those already in the set, and a word without a row
  // changes nothing.
  const std::string word = "OF" + UpperCase(DlgArg(run));
  for (const TDlgOptionName& entry : dlgOptionNames)
    if (word == entry.Name) {
      cell.FOptions.Include(entry.Option);
      return;
    }
}

// ---- LOOKUPLISTID ---------------------------------------------------------------

void KeyDialogLookupListID(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FLookupListID = DlgArg(run);
}
void KeyDialogLookupParams(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  // All "@" signs are turned into "%" before storing, so the stored parameters hold no "@".
  cell.FLookupParams = StringReplace(DlgArg(run), "@", "%", rfReplaceAll);
}
void KeyDialogLookupCaption(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  cell.FLookupCaption = DlgArg(run);
}
// VARFIELD adds a pair with each key, up to DlgMaxVarFields, whereas LOOKUPFIELDS below replaces
// the pair it set before.
void KeyDialogVarField(TRF* run) { AddDlgPair(run, DlgCell(run).FVarFields, DlgMaxVarFields); }
void KeyDialogLookupFields(TRF* run) {
  TDlgCell& cell = DlgCell(run);
  // Both names are read before either is stored, so an error while reading the second leaves the
  // former pair in place.
  std::string keyField = DlgArg(run);
  std::string nameField = DlgArg(run);
  cell.FLookupKeyField = std::move(keyField);
  cell.FLookupNameField = std::move(nameField);
}

// ---- SHOW -----------------------------------------------------------------------

void KeyDialogShow(TRF* run) {
  // Resets the show settings, so nothing carries over from an earlier SHOW of the same screen.
  // Mode 0 means that no key spoke about the button; BACK sets 1, and NOBACK, NOFORWARD and NOEXIT
  // set 2 in their own fields.
  TDlgMem& mem = *DlgModel(run).FMemory;
  mem.FLast = false;
  mem.FBackMode = mem.FForwardMode = mem.FExitMode = 0;
  mem.FKind = skShowModal;
}

// The modal kinds end with the screen; ShowAndGo and KeepAfterShow keep it
// until the next -Dialog or CLOSE.
void KeyDialogShowEnd(TRF* run) {
  TDlgRep& rep = DlgModel(run);
  rep.ShowDialog();
  // The current screen may have been freed or replaced while it was shown, and rep would then
  // refer to a deleted object. The test compares addresses alone, and rep is read further just
  // when it is still the current screen.
  if (run->FDlgRep != &rep) return;
  const TDlgShowKind kind = rep.FMemory->FKind;
  // FKept is what KeyDialog looks at: with it set, the next -Dialog frees this screen and starts a
  // new one instead of going on with its description.
  if (kind == skShowAndGo || kind == skKeepAfterShow) rep.FKept = true;
  else FreeCurrentDialog(run);
}

void KeyDialogLast(TRF* run) { DlgModel(run).FMemory->FLast = true; }
void KeyDialogBack(TRF* run) { DlgModel(run).FMemory->FBackMode = 1; }
void KeyDialogNoBack(TRF* run) { DlgModel(run).FMemory->FBackMode = 2; }
void KeyDialogNoForward(TRF* run) { DlgModel(run).FMemory->FForwardMode = 2; }
void KeyDialogNoExit(TRF* run) { DlgModel(run).FMemory->FExitMode = 2; }

void KeyDialogShowKind(TRF* run) {
  TDlgMem& mem = *DlgModel(run).FMemory;
  const std::int16_t index = KeyArgCodeIndex(parrShowKind, 0, DlgArg(run));
  // The index is cast straight to TDlgShowKind, so the argument words of parrShowKind have to
  // stand in the order of that enumeration. The range test comes before the cast, and an index
  // outside it gives skShowModal.
  mem.FKind = index >= skShowModal && index <= skOkAndExit ? static_cast<TDlgShowKind>(index)
                                                           : skShowModal;
}

}  // namespace

void RegisterDialogKeyHandlers() {
  struct TRow {
    TKeys Key;
    TKeyHandler OnKey;
    // Null for keys that are done after OnKey; FORM and SHOW are the two rows that fill it.
    TKeyHandler OnEnd;
  };
  // Some handlers stand in several rows. KeyDialogEdit, KeyDialogCap and KeyDialogSetVal ask
  // CurKey which key called them, while KeyDialog and KeyDialogItem treat their two keys alike.
  static const TRow rows[] = {
      {keyDialogShowing, &KeyDialogShowing, nullptr},
      {keyDialog2, &KeyDialog, nullptr},
      {keyDialog, &KeyDialog, nullptr},
      {parFORM, &KeyDialogForm, &KeyDialogFormEnd},
      {parrSTYLE, &KeyDialogStyle, nullptr},
      {parrFormCAP, &KeyDialogFormCap, nullptr},
      {parrFormColor, &KeyDialogFormColor, nullptr},
      {parrFormBgColor, &KeyDialogFormBgColor, nullptr},
      {parrFormCapColor, &KeyDialogFormCapColor, nullptr},
      {parrFormSIZE, &KeyDialogFormSize, nullptr},
      {parrFormFONT, &KeyDialogFormFont, nullptr},
      {parrFormBOLD, &KeyDialogFormBold, nullptr},
      {parrFormNOBOLD, &KeyDialogFormNoBold, nullptr},
      {parrFormWIDTH, &KeyDialogFormWidth, nullptr},
      {parrMINWIDTH, &KeyDialogMinWidth, nullptr},
      {parrFormMAXWIDTH, &KeyDialogFormMaxWidth, nullptr},
      {parrMARGTOP, &KeyDialogMargTop, nullptr},
      {parrMARGBOTTOM, &KeyDialogMargBottom, nullptr},
      {parrMARGLEFT, &KeyDialogMargLeft, nullptr},
      {parrMARGRIGHT, &KeyDialogMargRight, nullptr},
      {parrFormDATEHINT, &KeyDialogFormDateHint, nullptr},
      {parrFormNODATEHINT, &KeyDialogFormNoDateHint, nullptr},
      {parrFormSPACE, &KeyDialogFormSpace, nullptr},
      {parrFormALIGN, &KeyDialogFormAlign, nullptr},
      {parrFormAlignment, &KeyDialogFormAlignment, nullptr},
      {parrFormWrap, &KeyDialogFormWrap, nullptr},
      {parEDIT, &KeyDialogEdit, nullptr},
      {parRADIOGROUP, &KeyDialogEdit, nullptr},
      {parComboBox, &KeyDialogEdit, nullptr},
      {parCheckListBox, &KeyDialogEdit, nullptr},
      {parTEXT, &KeyDialogEdit, nullptr},
      {parSeparator, &KeyDialogEdit, nullptr},
      {parrEditCAP, &KeyDialogCap, nullptr},
      {parrCAPPLACE, &KeyDialogCapPlace, nullptr},
      {parrEditSPACE, &KeyDialogSpace, nullptr},
      {parrALIGN, &KeyDialogAlign, nullptr},
      {parrAlignMent, &KeyDialogAlignment, nullptr},
      {parrWrap, &KeyDialogWrap, nullptr},
      {parrMASK, &KeyDialogMask, nullptr},
      {parrDEF, &KeyDialogCap, nullptr},
      {parrDefTest, &KeyDialogDefTest, nullptr},
      {parrDefHistory, &KeyDialogDefHistory, nullptr},
      {parrDefHistoryClear, &KeyDialogDefHistoryClear, nullptr},
      {parrTYPE, &KeyDialogType, nullptr},
      {parrVAR, &KeyDialogVar, nullptr},
      {parrINVVAR, &KeyDialogInvVar, nullptr},
      {parrREPLACE, &KeyDialogReplace, nullptr},
      {parrINVREPLACE, &KeyDialogInvReplace, nullptr},
      {parrRESULT, &KeyDialogResult, nullptr},
      {parrMAY, &KeyDialogMay, nullptr},
      {parrNOMAY, &KeyDialogNoMay, nullptr},
      {parrCOLS, &KeyDialogCols, nullptr},
      {parrMark, &KeyDialogItem, nullptr},
      {parDlgItem, &KeyDialogItem, nullptr},
      {parrEditItemSpace, &KeyDialogItemSpace, nullptr},
      {parrItemIndex, &KeyDialogItemIndex, nullptr},
      {parrTable, &KeyDialogTable, nullptr},
      {parrHint, &KeyDialogHint, nullptr},
      {parrMode, &KeyDialogMode, nullptr},
      {parrEditWIDTH, &KeyDialogWidth, nullptr},
      {parrHEIGHT, &KeyDialogHeight, nullptr},
      {parrEditMAXWIDTH, &KeyDialogMaxWidth, nullptr},
      {parrMAXHEIGHT, &KeyDialogMaxHeight, nullptr},
      {parrEditFONT, &KeyDialogFont, nullptr},
      {parrEditBorder, &KeyDialogBorder, nullptr},
      {parrEditColor, &KeyDialogColor, nullptr},
      {parrEditBgColor, &KeyDialogBgColor, nullptr},
      {parrEditCapColor, &KeyDialogCapColor, nullptr},
      {parrEditSIZE, &KeyDialogSize, nullptr},
      {parrEditBOLD, &KeyDialogBold, nullptr},
      {parrEditNOBOLD, &KeyDialogNoBold, nullptr},
      {parrCAPFONT, &KeyDialogCapFont, nullptr},
      {parrCAPSIZE, &KeyDialogCapSize, nullptr},
      {parrCAPBOLD, &KeyDialogCapBold, nullptr},
      {parrCAPNOBOLD, &KeyDialogCapNoBold, nullptr},
      {parrDEFDATE, &KeyDialogDefDate, nullptr},
      {parrMONTH, &KeyDialogMonth, nullptr},
      {parrDATEHINT, &KeyDialogDateHint, nullptr},
      {parrNODATEHINT, &KeyDialogNoDateHint, nullptr},
      {parrEnable, &KeyDialogEnable, nullptr},
      {parrEnables, &KeyDialogEnables, nullptr},
      {parrDisables, &KeyDialogDisables, nullptr},
      {parDlgEditRestoreVal, &KeyDialogRestoreVal, nullptr},
      {parrOnChange, &KeyDialogOnChange, nullptr},
      {parrWhen, &KeyDialogWhen, nullptr},
      {parrWhenSetVal, &KeyDialogSetVal, nullptr},
      {parrWhenSetEnable, &KeyDialogSetVal, nullptr},
      {parrWhenSetEnables, &KeyDialogSetVal, nullptr},
      {parrWhenSetDisables, &KeyDialogSetVal, nullptr},
      {parrWhenElse, &KeyDialogWhenElse, nullptr},
      {parrOpenFile, &KeyDialogOpenFile, nullptr},
      {parrOpenFileOpenType, &KeyDialogOpenType, nullptr},
      {parrOpenFileOpenResult, &KeyDialogOpenResult, nullptr},
      {parrOpenFileOpenWidth, &KeyDialogOpenWidth, nullptr},
      {parrOpenFileOpenHeight, &KeyDialogOpenHeight, nullptr},
      {parrOpenFileOpenFlat, &KeyDialogOpenFlat, nullptr},
      {parrOpenFileOpenHint, &KeyDialogOpenHint, nullptr},
      {parrOpenFileDefaultExt, &KeyDialogDefaultExt, nullptr},
      {parrOpenFileFileName, &KeyDialogFileName, nullptr},
      {parrOpenFileFilter, &KeyDialogFilter, nullptr},
      {parrOpenFileFilterIndex, &KeyDialogFilterIndex, nullptr},
      {parrOpenFileInitialDir, &KeyDialogInitialDir, nullptr},
      {parrOpenFileOption, &KeyDialogOption, nullptr},
      {parrLookupListID, &KeyDialogLookupListID, nullptr},
      {parrLookupParams, &KeyDialogLookupParams, nullptr},
      {parrLookupCaption, &KeyDialogLookupCaption, nullptr},
      {parrVarField, &KeyDialogVarField, nullptr},
      {parrLookupFields, &KeyDialogLookupFields, nullptr},
      {parDlgClose, &KeyDialogClose, nullptr},
      {parSHOW, &KeyDialogShow, &KeyDialogShowEnd},
      {parrLAST, &KeyDialogLast, nullptr},
      {parrBACK, &KeyDialogBack, nullptr},
      {parrNOBACK, &KeyDialogNoBack, nullptr},
      {parrNoForward, &KeyDialogNoForward, nullptr},
      {parrDlgShowNoExit, &KeyDialogNoExit, nullptr},
      {parrShowKind, &KeyDialogShowKind, nullptr},
  };
  for (const TRow& row : rows) RegisterKeyHandlers(row.Key, row.OnKey, row.OnEnd);
}

namespace {

void InitializeQelLirnDlgKeys() { RegisterDialogKeyHandlers(); }

// The constant exists for its initialiser, which calls RegisterUnit during static initialisation;
// its value is not read, hence maybe_unused. The function that fills the handler table is handed
// over as a pointer, together with the unit's rank and name.
[[maybe_unused]] const bool qelLirnDlgKeysRegistered = RegisterUnit(
    {UnitRank::reportUnits, "qelLirn_DlgKeys", &InitializeQelLirnDlgKeys, nullptr});

}  // namespace

}  // namespace qel
