/*
 * Holds the model of a script's dialog screens: their elements, the rules that react to changes,
 * and the history for moving back and forward. Building a TDlgRep enters an entry of TDlgMems,
 * which lives on the run and outlasts the screen. ShowDialog then sets the built state, creates
 * the window if there is one, restores or starts the values, runs the rules and waits for the
 * user. Accepted values go through ApplyResultOf into script variables, each with a mark telling
 * script text from data. FApplyAllowed and FChangeDepth keep restoring and rules from triggering
 * further changes.
 */
#include "report/output/dialog/qelLirn_Dlg.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

#include "core/qelmessages.h"
#include "core/qelunits.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/process.h"
#include "platform/rtl/variant.h"
#include "report/engine/qelLirn_ArgWords.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_Keys.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_RunState.h"
#include "report/output/dialog/qelLirn_DlgHistory.h"
#include "report/output/qelLirn_CellMarkup.h"

namespace qel {

// ---- Window settings ------------------------------------------------------------

void TAStyle::SetQEL4Look() {
  BorderStyle = 0;
  TopHeight = 49;
  BottomHeight = 49;
  FrameLines = true;
  LookColors = true;
  TopColor = 0xA88C39;
  CaptionTextColor = 0xFFFFFF;
  WindowColor = 0xF7F5C8;
  BottomColor = 0xA88C39;
}

// The toolkit's own look: the colours stay as they were.
void TAStyle::SetDefaultLook() {
  BorderStyle = 3;
  TopHeight = 20;
  BottomHeight = 49;
  FrameLines = false;
  LookColors = false;
}

// Applied to the first screen of a run only; SetStyle copies the previous screen's style for the
// later ones. The MaxWidth given here is the largest 32-bit signed integer, so in practice there
// is no upper limit.
void TAStyle::SetRunDefaults() {
  CaptionGiven = false;
  Caption.clear();
  FontColor = BgColor = CapColor = NoColor;
  FontSize = -1;
  FontName.clear();
  FontStyleGiven = false;
  FontStyle = 0;
  Width = -1;
  MinWidth = 0;
  MaxWidth = 2147483647;
  MargTop = MargBottom = 20;
  MargLeft = MargRight = 30;
  Space = 10;
  DateHint = true;
  Align = taCenter;
  Alignment = taCenter;
  Wrap = true;
  GroupAlign = dgaRelCenter;
  Relate = RelBase = true;
}

// ---- Stored values --------------------------------------------------------------

const TDlgResVal* TDlgResVals::Find(std::int32_t position) const {
  for (const TDlgResVal& item : FItems)
    if (item.Position == position) return &item;
  return nullptr;
}

// Keeps one value per script position: a second call for the same position overwrites the first.
void TDlgResVals::SetValue(std::int32_t position, const std::string& value) {
  for (TDlgResVal& item : FItems)
    if (item.Position == position) {
      item.Value = value;
      return;
    }
  FItems.push_back(TDlgResVal{value, position});
}

// ---- History --------------------------------------------------------------------

TDlgMem::TDlgMem(TCollection* collection) : TCollectionItem(collection) {}

TDlgMems* TDlgMem::Mems() const { return static_cast<TDlgMems*>(Collection()); }

// Empty when the run or its parameters are gone, so callers need no check of their own.
std::string TDlgMem::ScriptFileName() const {
  TDlgMems* mems = Mems();
  TRF* run = mems ? mems->Run() : nullptr;
  if (!run || !run->FPars) return {};
  return run->FPars->GetFileName(FPosition);
}

// Takes the value of each element into this entry. With apply false the values are only
// remembered, as on the way back; with apply true they also go into the script's variables.
void TDlgMem::SaveResults(bool apply) {
  TDlgMems* mems = Mems();
  TDlgRep* rep = mems ? mems->FRep : nullptr;
  if (!rep || !rep->Context()) return;
  TRF* run = rep->Context();
  TDlgCells& cells = rep->Cells();
  FFocusIndex = cells.FFocusIndex;
  // Only values from a dialog that was really shown enter the lasting history; a run without
  // dialogs leaves it alone.
  const bool remember = run->FDialogShowing;
  const std::string fileName = remember ? ScriptFileName() : std::string();
  for (int i = 0; i < cells.Count(); ++i) {
    TDlgCell& cell = *cells.GetItem(i);
    // The test value stands in for the user's input only when no dialogs are shown.
    const bool test = cell.FDefTestGiven && !run->FDialogShowing;
    const std::string value = test ? cell.FDefTest : cell.CurrentValue(apply);
    FResults.SetValue(cell.FPosition, value);
    if (cell.FDefHistory && remember)
      SaveCellHistory(FPosition, value, fileName, cell.FVar, cell.FInvVar);
    // A check list applies itself while its value is taken; its test value
    // goes in as any other element's.
    if (apply && (cell.FType != dctCheckListBox || test)) cell.ApplyResult(value);
  }
}

// Gives each element its remembered value on a revisit, or its start value on a first visit.
// Applying is switched off during the loop, so change rules triggered by one element do not store
// or overwrite the others.
void TDlgMem::RestoreValues() {
  TDlgMems* mems = Mems();
  TDlgRep* rep = mems ? mems->FRep : nullptr;
  if (!rep) return;
  TDlgCells& cells = rep->Cells();
  cells.FFocusIndex = FFocusIndex;
  // A revisited entry without stored results, such as a screen left before anything was saved, is
  // treated like a first visit.
  const bool restoring = mems->FRevisit && FResults.Count() > 0;
  const bool forward = mems->FMovingForward;
  for (int i = 0; i < cells.Count(); ++i) {
    TDlgCell& cell = *cells.GetItem(i);
    if (restoring) {
      const TRestoreValKind kind = cell.FRestoreVal;
      // After a step back an element marked rvkOnlyBack is restored and one marked rvkOnlyForward
      // is not; moving forward it is the other way round.
      const bool fits = kind == rvkAllways || (forward ? kind == rvkOnlyForward : kind == rvkOnlyBack);
      if (!fits) continue;  // the element keeps the state it was built with
      FApplyAllowed = false;
      const TDlgResVal* stored = FResults.Find(cell.FPosition);
      // The stored value of a check list is its string of bits, hence the third argument. An
      // element without a stored value falls back to its default.
      cell.SetValue(stored ? stored->Value : cell.FDef, -1, true, false, false);
    } else {
      // The rules of an element set here wait for the run of every rule
      // once all elements have their start values: run now, they would
      // store the state the later elements were built with as those
      // elements' remembered entries, before these are read.
      FApplyAllowed = false;
      bool fromHistory = false;
      const std::string value = cell.StartValue(fromHistory);
      cell.SetValue(value, -1, false, true, fromHistory);
    }
  }
  FApplyAllowed = true;
}

TDlgMems::TDlgMems(TRF* run) : TCollection(TDlgMem::StaticClass()), FRun(run) {}

// Null while the index lies outside the list, as it does after GoBack has returned to the very
// first screen.
TDlgMem* TDlgMems::Current() const {
  return FCurIndex >= 0 && FCurIndex < Count() ? GetItem(FCurIndex) : nullptr;
}

// Moves to the next entry for a screen read at this script position. From screen 1, GoBack to
// screen 0 leaves the index at -1; the script reads screen 0 again, the index becomes 0, the
// position matches and the visit counts as a revisit.
TDlgMem* TDlgMems::Enter(std::int32_t position) {
  ++FCurIndex;
  if (FCurIndex >= Count()) {
    FCurIndex = Count();
    auto* mem = static_cast<TDlgMem*>(Add());
    mem->FShown = FRun && FRun->FDialogShowing;
    mem->FPosition = position;
    FRevisit = false;
    return mem;
  }
  TDlgMem* mem = GetItem(FCurIndex);
  if (mem->FPosition == position) {
    FRevisit = true;
  } else {
    // After going back the script took another way: the screens that
    // followed belong to the old way. The entry becomes a new screen.
    while (Count() > FCurIndex + 1) Delete(Count() - 1);
    FRevisit = false;
    mem->FResults.Clear();
    // The cleared focus and results keep the new screen from starting with the state of the one
    // that used this entry before.
    mem->FFocusIndex = -1;
    mem->FShown = FRun && FRun->FDialogShowing;
  }
  mem->FPosition = position;
  return mem;
}

// Returns false and changes nothing when there is no earlier screen to stop at. Screens that were
// not shown, or that went on by themselves, are passed over, since the user could not have
// answered them.
bool TDlgMems::GoBack() {
  for (int i = FCurIndex - 1; i >= 0; --i) {
    TDlgMem* mem = GetItem(i);
    if (!mem->FShown || mem->FKind == skShowAndGo) continue;
    // One below the target, because Enter raises the index when the script reaches that screen
    // again.
    FCurIndex = i - 1;
    // The script continues reading from the position where the earlier screen began.
    if (FRun && FRun->FPars) FRun->FPars->Cursor = mem->FPosition;
    FMovingForward = false;
    return true;
  }
  return false;
}

// ---- Rules ----------------------------------------------------------------------

TDlgWhen::TDlgWhen() = default;
TDlgWhen::~TDlgWhen() = default;

TDlgWhen& TDlgWhens::AddWhen(TDlgWhenType type, const std::string& condition) {
  auto when = std::make_unique<TDlgWhen>();
  when->Type = type;
  // Only a dwWhen rule has a condition; for other types it stays null, and RunOnChange checks for
  // that.
  if (type == dwWhen) when->Condition = CompileFormula(FRun, condition);
  FItems.push_back(std::move(when));
  // The reference stays valid when more rules are added, because the list owns each rule through
  // its own pointer.
  return *FItems.back();
}

// ---- Elements -------------------------------------------------------------------

TDlgCheckItem ParseCheckItem(const std::string& itemValue) {
  // The item text has up to four parts separated by ";": text when checked, text when not,
  // variable, default. "yes;no;V;yes" fills all four, and parts missing at the end stay empty.
  TDlgCheckItem result;
  std::string* parts[] = {&result.TrueText, &result.FalseText, &result.Var, &result.Default};
  int pos = 1;
  for (std::string* part : parts)
    if (!NextEscapedItem(*part, itemValue, pos, ';')) break;
  // Without a default the item starts unchecked: "1;0" gets the default "0".
  if (result.Default.empty() && !result.TrueText.empty()) result.Default = result.FalseText;
  return result;
}

// Joined again with ";" between the parts, the form that ParseCheckItem takes apart.
std::string CheckItemValueOfMarked(const std::string& marked) {
  return JoinEscaped(SplitMarkedEscaped(marked, ';'), ';');
}

TDlgCell::TDlgCell(TCollection* collection) : TCollectionItem(collection) {}
TDlgCell::~TDlgCell() = default;

// The links run from element to collection to screen to run. Rep and Run give null as soon as an
// earlier link is missing.
TDlgCells* TDlgCell::Cells() const { return static_cast<TDlgCells*>(Collection()); }
TDlgRep* TDlgCell::Rep() const { return Cells() ? Cells()->Owner() : nullptr; }
TRF* TDlgCell::Run() const { return Rep() ? Rep()->Context() : nullptr; }

bool TDlgCell::IsDateType() const {
  return FFieldType == ftDate || FFieldType == ftTime || FFieldType == ftDateTime;
}

// The element's state lives in the control while there is a view and in the held fields otherwise.
// The accessors below hide the difference, so rules and results work the same with and without a
// window.
std::string TDlgCell::Text() const { return FView ? FView->Text() : FHeldText; }
void TDlgCell::SetText(const std::string& text) {
  if (FView) FView->SetText(text);
  else FHeldText = text;
}
std::int32_t TDlgCell::ItemIndex() const { return FView ? FView->ItemIndex() : FHeldIndex; }
void TDlgCell::SetItemIndex(std::int32_t index) {
  if (FView) FView->SetItemIndex(index);
  else FHeldIndex = index;
}
bool TDlgCell::Checked(std::int32_t item) const {
  if (FView) return FView->Checked(item);
  return item >= 0 && item < static_cast<std::int32_t>(FHeldChecked.size()) &&
         FHeldChecked[static_cast<size_t>(item)];
}
void TDlgCell::SetChecked(std::int32_t item, bool checked) {
  if (item < 0 || item >= ItemCount()) return;
  if (FView) {
    FView->SetChecked(item, checked);
    return;
  }
  // The held list may still be shorter than the item list, so it is brought to full length before
  // the write.
  FHeldChecked.resize(FItemValues.size());
  FHeldChecked[static_cast<size_t>(item)] = checked;
}
bool TDlgCell::ItemEnabled(std::int32_t item) const {
  if (FView) return FView->ItemEnabled(item);
  // Items without a stored state count as enabled, the opposite of Checked, where they count as
  // unchecked.
  return item < 0 || item >= static_cast<std::int32_t>(FHeldItemEnabled.size()) ||
         FHeldItemEnabled[static_cast<size_t>(item)];
}
void TDlgCell::SetItemEnabled(std::int32_t item, bool enabled) {
  if (item < 0 || item >= ItemCount()) return;
  if (FView) {
    FView->SetItemEnabled(item, enabled);
    return;
  }
  FHeldItemEnabled.resize(FItemValues.size(), true);
  FHeldItemEnabled[static_cast<size_t>(item)] = enabled;
}

// Sets the state before any value is restored. ShowDialog calls this before creating the window,
// so elements skipped by RestoreValues have a defined state.
void TDlgCell::InitBuiltState() {
  const bool textual = FType == dctEdit || FType == dctComboBox || FType == dctText;
  FHeldText = textual ? FDef : std::string();
  FHeldIndex = -1;
  FHeldChecked.assign(FItemValues.size(), false);
  FHeldItemEnabled.assign(FItemValues.size(), true);
  // The listed items get the given state and all others the opposite one.
  if (FEnablesGiven && (FType == dctRadioGroup || FType == dctCheckListBox))
    SetItemsEnabled(FEnablesList, FEnablesOn, -1, true);
}

// Returns the value of the chosen item, not the name shown for it. For a check list, apply has a
// side effect: the variables are written while the bits are collected.
std::string TDlgCell::CurrentValue(bool apply) {
  const std::int32_t index = ItemIndex();
  const bool chosen = index >= 0 && index < ItemCount();
  switch (FType) {
    case dctEdit:
    case dctText:
      return Text();
    case dctRadioGroup:
      return chosen ? FItemValues[static_cast<size_t>(index)] : std::string();
    case dctComboBox:
      // Nothing chosen means the user typed something of their own, and that text is the value.
      return chosen ? FItemValues[static_cast<size_t>(index)] : Text();
    case dctCheckListBox:
      return CheckListValue(apply);
    default:
      return {};
  }
}

// Picks the value for a first visit, in the order remembered entry, start index, default. The
// fromHistory flag tells the check list that the value is a string of bits rather than an item
// text.
std::string TDlgCell::StartValue(bool& fromHistory) {
  fromHistory = false;
  std::string remembered;
  const bool hasEntry = FDefHistory && Rep() && Rep()->FMemory &&
                        LoadCellHistory(Rep()->FMemory->FPosition,
                                        Rep()->FMemory->ScriptFileName(), FVar, FInvVar,
                                        remembered);
  if ((FType == dctRadioGroup || FType == dctComboBox) && FItemIndexStart >= 0 && ItemCount() > 0) {
    // A remembered choice counts only if it is still among the items, which may differ from those
    // of the last run.
    if (hasEntry && std::find(FItemValues.begin(), FItemValues.end(), remembered) != FItemValues.end())
      return remembered;
    // An index past the end picks the last item: 7 with three items gives index 2.
    const std::int32_t index = std::min(FItemIndexStart, ItemCount() - 1);
    return FItemValues[static_cast<size_t>(index)];
  }
  if (hasEntry) {
    fromHistory = true;
    return remembered;
  }
  return FDef;
}

namespace {

// The first of equal values wins; -1 means there is none.
std::int32_t DlgItemOfValue(const std::vector<std::string>& values, const std::string& value) {
  const auto found = std::find(values.begin(), values.end(), value);
  return found == values.end() ? -1 : static_cast<std::int32_t>(found - values.begin());
}

// A plain number the script language reads as written.
bool DlgIsPlainNumber(const std::string& text, bool integer) {
  // Accepts forms such as "-12", "1.5" and "2e-3". Refuses "+1", ".5", "1.", "1e" and anything
  // with spaces; these then go into the formula as strings. For an integer only an optional minus
  // and digits pass.
  size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  const size_t digitsStart = i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  if (i == digitsStart) return false;
  if (integer) return i == text.size();
  if (i < text.size() && text[i] == '.') {
    const size_t fraction = ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == fraction) return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t exponent = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == exponent) return false;
  }
  return i == text.size();
}

// The script language has no escapes inside its strings: a text runs to the
// next quote of the kind that opened it ("'" or "\""). A value is written
// in the kind it does not contain, and one that holds both is joined from
// pieces with "+".
std::string DlgStringLiteral(const std::string& value) {
  // The single quote is preferred, the double quote used when the value contains a single one.
  char quote = value.find('\'') == std::string::npos ? '\'' : '"';
  if (quote == '"' && value.find('"') != std::string::npos) {
    // The value a'b"c becomes ('a'+"'b"+'"c'). The parentheses keep the joined pieces one operand
    // inside a larger formula.
    std::string out = "(";
    quote = '\'';
    out += quote;
    for (char c : value) {
      // The current quote cannot stand inside its own string, so the piece is closed and a new one
      // opened in the other kind before the character is added.
      if (c == quote) {
        out += quote;
        out += '+';
        quote = quote == '\'' ? '"' : '\'';
        out += quote;
      }
      out += c;
    }
    out += quote;
    out += ')';
    return out;
  }
  return quote + value + quote;
}

}  // namespace

// The typed value stands for "result" as a literal, never as code: inside a
// quoted string of the formula it goes in as it is when the string's quote
// is not in it (else the string is closed, the literal joined, and the
// string opened again); elsewhere a number of a numeric TYPE goes in as
// written and anything else as a string literal.
std::string DlgResultFormula(const std::string& formula, const std::string& value,
                             TFieldType type) {
  static const std::string word = "result";
  const bool numeric = (type == ftInteger || type == ftFloat) &&
                       DlgIsPlainNumber(value, type == ftInteger);
  std::string bare;
  // A negative number gets parentheses, so that "5-result" with -3 reads 5-(-3) and not 5--3.
  if (numeric) bare = value[0] == '-' ? "(" + value + ")" : value;
  else bare = DlgStringLiteral(value);
  std::string out;
  char inString = 0;  // the quote of the string being read
  for (size_t i = 0; i < formula.size();) {
    if (formula.compare(i, word.size(), word) == 0) {
      // Three cases: outside a string the literal goes in; inside one the raw value, if it lacks
      // the string's quote; else the string is split. The formula 'x result y' with the value it's
      // becomes 'x '+"it's"+' y'.
      if (!inString) out += bare;
      else if (value.find(inString) == std::string::npos) out += value;
      else out += std::string(1, inString) + "+" + DlgStringLiteral(value) + "+" + inString;
      // Only the formula is scanned, never the inserted value. A quote or the word "result" inside
      // the value therefore changes neither the string state nor the outcome.
      i += word.size();
      continue;
    }
    const char c = formula[i++];
    // Inside a string only the quote that opened it ends it; the other kind is plain text there.
    if (inString ? c == inString : (c == '\'' || c == '"')) inString = inString ? 0 : c;
    out += c;
  }
  return out;
}

namespace {

// The replacement of the first pair whose typed value is the value; nil
// when none is.
const TDlgReplacement* DlgReplacementOf(const std::vector<TDlgReplacement>& pairs,
                                        const std::string& value) {
  for (const TDlgReplacement& pair : pairs)
    if (pair.Typed == value) return &pair;
  return nullptr;
}

}  // namespace

// With equal values among the items, one item from the script is enough to count as script text.
// Anything that matches no script item is data, with a mark of its own for date elements.
TValueOrigin TDlgCell::OriginOfValue(const std::string& value) const {
  for (size_t i = 0; i < FItemValues.size(); ++i)
    if (FItemValues[i] == value && !ItemFromData(static_cast<std::int32_t>(i))) return voScript;
  return IsDateType() ? voDataDate : voData;
}

// Items beyond the end of FItemData count as the script's own.
bool TDlgCell::ItemFromData(std::int32_t item) const {
  return item >= 0 && static_cast<size_t>(item) < FItemData.size() &&
         FItemData[static_cast<size_t>(item)];
}

void TDlgCell::ApplyResult(const std::string& value) { ApplyResultOf(value, OriginOfValue(value)); }

// A replacement is the script's own text unless it was read from data; a
// value chosen among alternatives is the script's text only when it is one
// of the script's own; anything typed, read from data, or a formula made of
// either is data.
void TDlgCell::ApplyResultOf(const std::string& value, TValueOrigin origin) {
  // Carries one value into FVar and FInvVar. For each of them a replacement is looked up first; a
  // value without one may be reformatted and then passes through the RESULT formula. The variables
  // are written at the very end.
  TRF* run = Run();
  if (!run || !run->FPars) return;
  bool varOn = !FVar.empty();
  bool invOn = !FInvVar.empty();
  std::string varValue = value;
  std::string invValue = value;
  const TDlgReplacement* varReplacement = varOn ? DlgReplacementOf(FReplaces, value) : nullptr;
  const TDlgReplacement* invReplacement = invOn ? DlgReplacementOf(FInvReplaces, value) : nullptr;
  const bool varReplaced = varReplacement != nullptr;
  const bool invReplaced = invReplacement != nullptr;
  if (varReplaced) varValue = varReplacement->Value;
  if (invReplaced) invValue = invReplacement->Value;
  // Without a replacement the second variable is of use only for date types, where it receives the
  // value with the year first. For other types it is not written at all.
  if (invOn && !invReplaced) {
    if (!IsDateType()) {
      invOn = false;
    } else {
      TDateTime date = 0;
      // Text that does not parse as a date stays as typed.
      if (TryStrToDateTime(value, date, ProgramFormatSettings())) {
        const char* format = FFieldType == ftDate   ? "yyyy.mm.dd"
                             : FFieldType == ftTime ? "hh:nn:ss"
                                                    : "yyyy.mm.dd hh:nn:ss";
        invValue = FormatDateTime(format, date);
      }
    }
  }
  // Every value is computed before any variable is written, so a failing
  // formula leaves all of them as they were.
  if (!FResult.empty()) {
    Variant result;
    // A replacement is final: it does not pass through the formula.
    if (varOn && !varReplaced) {
      EvalFormula(result, run, DlgResultFormula(FResult, value, FFieldType));
      varValue = VarToStr(result);
    }
    if (invOn && !invReplaced) {
      result = Variant();
      // The formula receives the reformatted date here, not the text as typed.
      EvalFormula(result, run, DlgResultFormula(FResult, invValue, FFieldType));
      invValue = VarToStr(result);
    }
  }
  // A date typed into a date element goes into SQL text in the server's own
  // form of dates; what RESULT makes of it, or INVVAR's form, is data.
  TDefs& defs = run->FPars->Defs;
  // Without a formula the value keeps its origin. With one, the outcome counts as script text only
  // if the value was script text and the formula itself reads no data.
  const auto computed = [&](TValueOrigin of) {
    if (FResult.empty()) return of;
    return OriginOf(of != voScript || FormulaReadsData(defs, FResult));
  };
  const auto replaced = [](const TDlgReplacement& pair) { return OriginOf(pair.FromData); };
  const TValueOrigin varOrigin = varReplaced ? replaced(*varReplacement) : computed(origin);
  const TValueOrigin invOrigin =
      invReplaced ? replaced(*invReplacement) : computed(origin == voDataDate ? voData : origin);
  if (varOn) defs.SetVar(FVar, varValue, vkUser, true, varOrigin);
  if (invOn) defs.SetVar(FInvVar, invValue, vkUser, true, invOrigin);
}

// An item with its own variable writes it right away, checked or not. The others add their text to
// the joined list: two checked items with the texts a and b give "a;b", and an empty text adds
// nothing.
void TDlgCell::ApplyCheckItem(std::int32_t item, std::string& joined, TValueOrigin& joinedOrigin) {
  const TDlgCheckItem parts = ParseCheckItem(FItemValues[static_cast<size_t>(item)]);
  const std::string& chosen = Checked(item) ? parts.TrueText : parts.FalseText;
  const TValueOrigin origin = OriginOf(ItemFromData(item));
  if (!parts.Var.empty()) {
    if (TRF* run = Run(); run && run->FPars)
      run->FPars->Defs.SetVar(parts.Var, chosen, vkUser, true, origin);
  } else if (!chosen.empty()) {
    if (!joined.empty()) joined += ';';
    joined += chosen;
    // The joined text carries the combined origin of its parts, so one part read from data is not
    // lost among script texts.
    joinedOrigin = CombinedOrigin(joinedOrigin, origin);
  }
}

// Returns one character per item, "101" for the first and third of three checked. This form is
// what the history stores.
std::string TDlgCell::CheckListValue(bool apply) {
  std::string bits, joined;
  TValueOrigin joinedOrigin = voScript;
  for (std::int32_t i = 0; i < ItemCount(); ++i) {
    bits += Checked(i) ? '1' : '0';
    if (apply) ApplyCheckItem(i, joined, joinedOrigin);
  }
  // Runs even when nothing was joined, so the element's variable does not keep an earlier choice.
  if (apply) ApplyResultOf(joined, joinedOrigin);
  return bits;
}

// Accepts four kinds of value, tested in this order: stored bits, start defaults, one item, and a
// list of names.
void TDlgCell::SetCheckListValue(const std::string& value, std::int32_t item, bool bits,
                                 bool starting, bool fromHistory) {
  const std::int32_t count = ItemCount();
  auto setBits = [&] {
    for (std::int32_t i = 0; i < count; ++i)
      SetChecked(i, i < static_cast<std::int32_t>(value.size()) && value[static_cast<size_t>(i)] == '1');
  };
  if (bits) {
    setBits();
    return;
  }
  if (starting) {
    for (std::int32_t i = 0; i < count; ++i) {
      const TDlgCheckItem parts = ParseCheckItem(FItemValues[static_cast<size_t>(i)]);
      // Checked when the default equals the checked text and differs from the unchecked one, or
      // when it is "1" and the unchecked text is not. "yes;no;V;1" starts checked; "a;a;V;a"
      // starts unchecked, as its texts tell nothing apart.
      SetChecked(i, (parts.Default == parts.TrueText && parts.Default != parts.FalseText) ||
                        (parts.Default == "1" && parts.FalseText != "1"));
    }
    // Comes after the defaults, so a remembered state replaces them.
    if (FDefHistory && fromHistory) setBits();
    return;
  }
  // A single item was addressed through its own variable; the others keep their state.
  if (item >= 0) {
    if (item >= count) return;
    const TDlgCheckItem parts = ParseCheckItem(FItemValues[static_cast<size_t>(item)]);
    SetChecked(item, (value == parts.TrueText && value != parts.FalseText) ||
                         (parts.FalseText != "1" && value == "1"));
    return;
  }
  // The surrounding separators make whole names match, so an item named "a" is not found in the
  // list "ab;c". The value "*" checks all items and an empty one unchecks all.
  const std::string list = ";" + value + ";";
  for (std::int32_t i = 0; i < count; ++i) {
    bool checked = value == "*";
    if (!value.empty() && !checked) {
      const TDlgCheckItem parts = ParseCheckItem(FItemValues[static_cast<size_t>(i)]);
      const std::string& name = parts.Var.empty() ? parts.TrueText : parts.Var;
      checked = list.find(";" + name + ";") != std::string::npos;
    }
    SetChecked(i, checked);
  }
}

void TDlgCell::SetValue(const std::string& value, std::int32_t item, bool bits, bool starting,
                        bool fromHistory) {
  switch (FType) {
    case dctEdit:
    case dctText:
      SetText(value);
      break;
    case dctRadioGroup:
      // A value that matches no item leaves the current choice as it is.
      if (const std::int32_t index = DlgItemOfValue(FItemValues, value); index >= 0)
        SetItemIndex(index);
      break;
    case dctComboBox:
      if (FMode == dcmList) {
        const std::int32_t index = DlgItemOfValue(FItemValues, value);
        // Here, unlike in a radio group, an unknown value removes the choice.
        SetItemIndex(index);
        // A list-only box shows the chosen name or nothing.
        if (!FView) FHeldText = index >= 0 ? FItemNames[static_cast<size_t>(index)] : std::string();
      } else {
        SetText(value);
        // A typed text that names an alternative chooses it, as the box
        // itself would; any other text leaves none chosen.
        if (!FView) FHeldIndex = DlgItemOfValue(FItemNames, value);
      }
      break;
    case dctCheckListBox:
      SetCheckListValue(value, item, bits, starting, fromHistory);
      break;
    default:
      break;
  }
}

// For a check list the variable of the current item comes first. Otherwise FVar is used, and
// FInvVar when FVar is empty.
std::string TDlgCell::VarName() const {
  if (FType == dctCheckListBox) {
    const std::int32_t index = ItemIndex();
    if (index >= 0 && index < ItemCount()) {
      TDlgCheckItem parts = ParseCheckItem(FItemValues[static_cast<size_t>(index)]);
      if (!parts.Var.empty()) return parts.Var;
    }
  }
  return FVar.empty() ? FInvVar : FVar;
}

void TDlgCell::SetEnabled(bool enabled) {
  // Set before the view is told, since the notice carries no value.
  FEnable = enabled;
  if (FView) FView->EnabledChanged();
}

// Items are matched by value in a radio group and by variable or checked text in a check list. For
// items a, b and c, the list "a;b" with enabled true enables a and b; c is disabled only if others
// is set. An item of 0 or more limits the call to that item.
void TDlgCell::SetItemsEnabled(const std::string& list, bool enabled, std::int32_t item,
                               bool others) {
  const std::string wrapped = ";" + list + ";";
  for (std::int32_t i = 0; i < ItemCount(); ++i) {
    if (item >= 0 && i != item) continue;
    std::string name;
    if (FType == dctRadioGroup) {
      name = FItemValues[static_cast<size_t>(i)];
    } else if (FType == dctCheckListBox) {
      const TDlgCheckItem parts = ParseCheckItem(FItemValues[static_cast<size_t>(i)]);
      name = parts.Var.empty() ? parts.TrueText : parts.Var;
    } else {
      return;
    }
    if (wrapped.find(";" + name + ";") != std::string::npos) SetItemEnabled(i, enabled);
    else if (others) SetItemEnabled(i, !enabled);
  }
}

namespace {

// Texts of a text element are rich text: evaluated as for an RTF report,
// with its line break, and the run's type and break put back afterwards.
class TDlgRichTextScope {
public:
  // Reads the run's type and line break before replacing them; the part may be absent, the run may
  // not.
  explicit TDlgRichTextScope(TRF* run)
      : FRun(run), FType(run->FRepType),
        FBreak(run->FCurPart ? run->FCurPart->FLineBreakText : std::string()) {
    FRun->FRepType = rtRTF;
    if (FRun->FCurPart) FRun->FCurPart->FLineBreakText = "\\par ";
  }
  // Runs on an exception as well, so a failing text does not leave the report evaluating as RTF.
  ~TDlgRichTextScope() {
    FRun->FRepType = FType;
    if (FRun->FCurPart) FRun->FCurPart->FLineBreakText = FBreak;
  }
  TDlgRichTextScope(const TDlgRichTextScope&) = delete;
  TDlgRichTextScope& operator=(const TDlgRichTextScope&) = delete;

private:
  TRF* FRun;
  TRepType FType;
  std::string FBreak;
};

}  // namespace

std::string EvalDlgRichText(TRF* run, const std::string& text) {
  // The scope must live until the evaluation on the next line is done.
  TDlgRichTextScope scope(run);
  return PlaceMarkedData(run->EvalMarkedText(text), RTFEscapeText);
}

void TDlgCell::RunWhenOper(const TDlgWhenOper& oper) {
  TRF* run = Run();
  std::int32_t item = -1;
  // The target name is itself evaluated. A name that no element carries makes the operation do
  // nothing.
  TDlgCell* target = Cells()->FindByVar(run->EvalArgText(oper.Target), item);
  if (!target) return;
  // Text elements need rich text; the others take plain text without the marks around data.
  const std::string value = target->FType == dctText
                                ? EvalDlgRichText(run, oper.Value)
                                : WithoutDataMarks(run->EvalMarkedText(oper.Value));
  switch (oper.Type) {
    case dwoSetVal:
      // Skipped while values are being restored, so a rule cannot replace what the user entered on
      // an earlier visit.
      if (Rep()->FMemory->FApplyAllowed) target->SetValue(value, item, false, false, false);
      break;
    case dwoEnable:
      if (item >= 0) target->SetItemEnabled(item, IsTrueWord(WithoutDataMarks(oper.Value)));
      else target->SetEnabled(IsTrueWord(value));
      break;
    case dwoEnables:
      // Items not in the list keep their state, as the last argument is false.
      target->SetItemsEnabled(value, true, -1, false);
      break;
    case dwoDisables:
      target->SetItemsEnabled(value, false, -1, false);
      break;
  }
}

// Stores the values, evaluates all conditions and only then runs the operations. Because of the
// separate loops an operation cannot influence the conditions of later rules in the same round.
void TDlgCell::RunOnChange() {
  if (!FWhens || FWhens->Count() == 0) return;
  TDlgRep* rep = Rep();
  if (!rep || !rep->FMemory || !Run()) return;
  // The conditions see every element's current value in the variables.
  if (rep->FMemory->FApplyAllowed) rep->FMemory->SaveResults(true);
  for (int i = 0; i < FWhens->Count(); ++i) {
    TDlgWhen& when = FWhens->Item(i);
    // Always false for rules other than dwWhen; an else is decided in the next loop.
    when.LastResult = when.Type == dwWhen && when.Condition && when.Condition->Execute().AsBoolean();
  }
  bool ran = false;
  for (int i = 0; i < FWhens->Count(); ++i) {
    TDlgWhen& when = FWhens->Item(i);
    // Every rule whose condition holds runs, not just the first. An else runs only if no rule
    // before it did.
    if (!when.LastResult && !(when.Type == dwElse && !ran)) continue;
    ran = true;
    for (const TDlgWhenOper& oper : when.Opers) RunWhenOper(oper);
  }
}

// Entry point for a change made in a control. It updates the variable, runs the element's rules
// and lets the window check its elements.
void TDlgCell::ValueChanged() {
  TDlgCells* cells = Cells();
  TRF* run = Run();
  if (!cells || !run || !run->FPars) return;
  // A rule that sets another element leads back here with a depth of 2, and the test below then
  // stops the chain.
  ++cells->FChangeDepth;
  try {
    // A change made by the rules themselves goes no further.
    if (cells->FChangeDepth == 1 && FInput) {
      TDefs& defs = run->FPars->Defs;
      TDef* def = defs.FindVar(VarName());
      // Set even when null, so that no earlier element is taken for the one just changed.
      defs.LastChanged = def;
      if (def) {
        def->Value = CurrentValue(true);
        // A check list's bits are the user's choice.
        def->Origin = FType == dctCheckListBox ? voData : OriginOfValue(def->Value);
      }
      RunOnChange();
      if (TDlgWindow* window = Rep()->Window()) window->CheckAllCells();
    }
  } catch (...) {
    // Without this a failing rule would leave the depth above zero, and later changes by the user
    // would be ignored.
    --cells->FChangeDepth;
    throw;
  }
  --cells->FChangeDepth;
}

TDlgCells::TDlgCells(TDlgRep* owner) : TCollection(TDlgCell::StaticClass()), FOwner(owner) {}

// Searches elements in order and the items of check lists along the way. When the element itself
// matches, item stays -1; otherwise it is the index of the item whose variable has the name.
TDlgCell* TDlgCells::FindByVar(const std::string& name, std::int32_t& item) const {
  item = -1;
  for (int i = 0; i < Count(); ++i) {
    TDlgCell* cell = GetItem(i);
    if (cell->FVar == name || cell->FInvVar == name) return cell;
    if (cell->FType != dctCheckListBox) continue;
    for (std::int32_t k = 0; k < cell->ItemCount(); ++k)
      if (ParseCheckItem(cell->FItemValues[static_cast<size_t>(k)]).Var == name) {
        item = k;
        return cell;
      }
  }
  return nullptr;
}

// ---- The window -----------------------------------------------------------------

TDlgWindowFactory& DlgWindowFactory() {
  // Created on first use, so it can be set during start-up in any order of units. While it is
  // empty, ShowDialog works without a window.
  static TDlgWindowFactory factory;
  return factory;
}

// ---- The screen model -----------------------------------------------------------

TDlgRep::TDlgRep(TRF* run, std::int32_t position)
    : FContext(run), FCells(std::make_unique<TDlgCells>(this)) {
  // The history is created with the first screen of the run and shared by all later ones;
  // FreeRunDialog deletes it.
  if (!run->FDlgMems) run->FDlgMems = new TDlgMems(run);
  // Must come before SetStyle, which uses the current index to decide whether there is an earlier
  // style to copy.
  FMemory = run->FDlgMems->Enter(position);
  run->FDlgMems->FRep = this;
  bool styleGiven = false;
  std::int32_t fontStyle = 0;
  SetStyle("QEL4", true, styleGiven, fontStyle);
}

TDlgRep::~TDlgRep() {
  if (FContext) {
    // Cleared only if they still point here, since a newer screen may have taken this one's place.
    if (FContext->FDlgMems && FContext->FDlgMems->FRep == this) FContext->FDlgMems->FRep = nullptr;
    if (FContext->FDlgRep == this) FContext->FDlgRep = nullptr;
  }
  // The window goes first: its controls are bound to the elements.
  FWindow.reset();
  FButtons.clear();
  FCells.reset();
}

TDlgMems& TDlgRep::Mems() const { return *FContext->FDlgMems; }

TDlgCell* TDlgRep::AddCell(TDlgCellType type) {
  auto* cell = static_cast<TDlgCell*>(FCells->Add());
  const TAStyle& style = Style();
  cell->FType = type;
  // The script position identifies the element in the stored results, so the same element finds
  // its value again when the script builds the screen a second time.
  cell->FPosition = FContext->FPars ? FContext->FPars->Cursor : 0;
  // Only these four types react in ValueChanged; texts and other types take no input.
  cell->FInput = type == dctEdit || type == dctRadioGroup || type == dctComboBox ||
                 type == dctCheckListBox;
  // The style is copied into the element, so a later change of style affects only the elements
  // added after it.
  cell->FAlign = style.Align;
  cell->FAlignment = style.Alignment;
  cell->FWrap = style.Wrap;
  cell->FRelate = style.Relate;
  cell->FRelBase = style.RelBase;
  cell->FSpace = style.Space;
  cell->FCapColor = style.CapColor;
  cell->FDateHint = style.DateHint;
  cell->FItemSpace = 8;
  cell->FEnable = true;
  cell->FDefDate = Date();
  FCurCell = cell;
  FCurCellType = type;
  return cell;
}

void TDlgRep::SetStyle(const std::string& word, bool creating, bool& styleGiven,
                       std::int32_t& fontStyle) {
  TDlgMems& mems = Mems();
  TAStyle& style = Style();
  // From the second screen on, the word passed at creation is ignored and the whole style of the
  // screen before is taken over.
  if (creating && mems.FCurIndex >= 1) {
    style = mems.GetItem(mems.FCurIndex - 1)->FStyle;
    return;
  }
  const std::string upper = UpperCase(word);
  if (upper == "QEL4") {
    style.SetQEL4Look();
  } else if (upper == "DEFAULT") {
    style.SetDefaultLook();
  } else {
    // Any other word is read as font style letters and handed back to the caller; the window's
    // look stays.
    styleGiven = true;
    fontStyle = FontStyleFromLetters(upper);
  }
  if (creating) style.SetRunDefaults();
}

// Each word changes one of the four settings and leaves the rest. Case does not matter and unknown
// words are ignored.
void TDlgRep::ParseAlign(const std::string& word, TAlignment& align, TDlgGroupAlign& groupAlign,
                         bool& relate, bool& relBase) {
  const std::string upper = UpperCase(word);
  if (upper == "LEFT") align = taLeftJustify;
  else if (upper == "RIGHT") align = taRightJustify;
  else if (upper == "CENTER") align = taCenter;
  else if (upper == "RELLEFT") groupAlign = dgaRelLeft;
  else if (upper == "RELRIGHT") groupAlign = dgaRelRight;
  else if (upper == "RELCENTER") groupAlign = dgaRelCenter;
  else if (upper == "RELATE") relate = true;
  else if (upper == "NORELATE") relate = false;
  else if (upper == "RELBASE") relBase = true;
  else if (upper == "NORELBASE") relBase = false;
}

// Going back depends on the nearest earlier screen that waits for the user. Its FLast blocks the
// way unless this screen has a back mode of 1; without such a screen there is no way back.
bool TDlgRep::CanMove(bool forward) const {
  if (forward) return FMemory->FForwardMode != 2;
  if (FMemory->FBackMode == 2) return false;
  const TDlgMems& mems = Mems();
  for (int i = mems.FCurIndex - 1; i >= 0; --i) {
    const TDlgMem* earlier = mems.GetItem(i);
    if (earlier->FKind == skShowAndGo) continue;
    return !earlier->FLast || FMemory->FBackMode == 1;
  }
  return false;
}

bool TDlgRep::HasForwardButton() const {
  const TDlgShowKind kind = FMemory->FKind;
  return kind == skShowModal || kind == skKeepAfterShow || kind == skOkAndForward;
}

// On a revisit the rules still run, so enabled states come out right, but they neither store
// results nor set values over the restored ones.
void TDlgRep::RunAllOnChange() {
  const bool revisit = Mems().FRevisit;
  if (revisit) FMemory->FApplyAllowed = false;
  try {
    for (int i = 0; i < FCells->Count(); ++i) FCells->GetItem(i)->RunOnChange();
  } catch (...) {
    FMemory->FApplyAllowed = true;
    throw;
  }
  FMemory->FApplyAllowed = true;
}

// The order matters: the built state comes first, then the window, so that the restored values
// reach its controls, and the rules last, when all elements have their values.
void TDlgRep::ShowDialog() {
  FShown = true;
  for (int i = 0; i < FCells->Count(); ++i) FCells->GetItem(i)->InitBuiltState();
  const TDlgWindowFactory& factory = DlgWindowFactory();
  if (FContext->FDialogShowing && factory) {
    FWindow = factory(*this);
    FClosing = true;
    if (FWindow) FWindow->Build();
  }
  FMemory->RestoreValues();
  RunAllOnChange();
  if (FWindow) {
    const std::uint64_t start = GetTickCount64();
    FWindow->Run();
    // Adds the time the window was open to the run's pause time.
    if (FContext->FPars) FContext->FPars->PauseMs += static_cast<std::int64_t>(GetTickCount64() - start);
    return;
  }
  // Nothing to show: the screen is accepted as its forward button would
  // accept it, or left without storing anything when it has none.
  if (HasForwardButton() && CanMove(true)) PressForward();
}

void TDlgRep::CloseWindow() {
  if (FWindow) FWindow->Close();
}

// When there is nowhere to go back to, nothing is stored and the window stays open. Otherwise the
// answers are remembered for a later visit, but the script's variables are not written.
void TDlgRep::PressBack() {
  if (!Mems().GoBack()) return;
  FMemory->SaveResults(false);
  CloseWindow();
}

void TDlgRep::PressForward() {
  // Values are taken before the window closes, because they are read from its controls.
  FMemory->SaveResults(true);
  CloseWindow();
  Mems().SetForward();
}

// Stops the run without storing the answers of this screen.
void TDlgRep::PressExit() {
  FClosing = true;
  CloseWindow();
  FContext->FStopped = true;
}

void FreeCurrentDialog(TRF* run) {
  TDlgRep* rep = run->FDlgRep;
  // Detached before the deletion, so the run does not point to a screen that is being destroyed.
  run->FDlgRep = nullptr;
  delete rep;
}

void FreeRunDialog(TRF* run) {
  // The screen goes first, since its destructor still reads the history that is deleted next.
  FreeCurrentDialog(run);
  delete run->FDlgMems;
  run->FDlgMems = nullptr;
}

QEL_RTTI(TDlgMem) {}
QEL_RTTI(TDlgMems) {}
QEL_RTTI(TDlgCell) {}
QEL_RTTI(TDlgCells) {}
QEL_RTTI(TDlgRep) {}

namespace {

void InitializeQelLirnDlg() {
  TLirnServices& services = LirnServices();
  // Puts the dialog cleanup in front of the handler that was installed before and calls that one
  // afterwards; without the saved copy its cleanup would be lost.
  services.FreeRunObjects = [next = services.FreeRunObjects](TRF* run) {
    FreeRunDialog(run);
    if (next) next(run);
  };
}

// Registers the unit during static initialisation, so that the cleanup above is installed with the
// other report units.
[[maybe_unused]] const bool qelLirnDlgRegistered =
    RegisterUnit({UnitRank::reportUnits, "qelLirn_Dlg", &InitializeQelLirnDlg, nullptr});

}  // namespace

}  // namespace qel
