// The model of the report parameter dialog: the screen a key script
// describes with -Dialog (window settings, elements, rules, navigation), the
// history of the screens of one run through which Back re-runs the script
// from an earlier screen, the start values of the elements and the way their
// values reach the script's variables.
//
// The model does not need a window. A window is made through the factory
// below while dialogs are shown; it binds a view to each element, and the
// elements then read and write their values through their controls. Without
// a window an element keeps its values itself, so jobs and tests run a whole
// wizard with nothing on the screen.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/classes/alignment.h"
#include "platform/classes/collection.h"
#include "platform/db/fieldtypes.h"
#include "platform/rtl/datetime.h"
#include "platform/ui/dialogs.h"
#include "report/engine/qelLirn_ArgWords.h"
#include "report/engine/qelLirn_Keys.h"
#include "report/engine/qelLirn_Types.h"

namespace qel {

class TRF;
class TCompileCode;
class TDlgRep;
class TDlgMem;
class TDlgMems;
class TDlgCell;
class TDlgCells;

// NoColor (0x1FFFFFFF) means a colour that is not set.
inline std::int32_t ColorOrDefault(std::int32_t color, std::int32_t defaultColor) {
  return color == NoColor ? defaultColor : color;
}

// The sizes of an element's tables; a script that gives more gets a report
// error rather than a silent cut.
constexpr int DlgMaxItems = 10000;
constexpr int DlgMaxReplaces = 256;
constexpr int DlgMaxMayValues = 256;
constexpr int DlgMaxVarFields = 10;

// ---- Window settings ------------------------------------------------------------

// Element alignment: Left 0, Right 1, Center 2 (as TAlignment); group
// alignment RelLeft 0, RelRight 1, RelCenter 2.
enum TDlgGroupAlign : std::int32_t { dgaRelLeft, dgaRelRight, dgaRelCenter };

// The settings of one screen. A new screen starts from a copy of the
// screen before it in the history, so what FORM does not name is inherited.
struct TAStyle {
  // The look: QEL4 or DEFAULT.
  std::int32_t BorderStyle = 0;  // none 0, dialog 3
  std::int32_t TopHeight = 49;
  std::int32_t BottomHeight = 49;
  bool FrameLines = true;
  bool LookColors = true;
  std::int32_t TopColor = 0xA88C39;
  std::int32_t CaptionTextColor = 0xFFFFFF;
  std::int32_t WindowColor = 0xF7F5C8;
  std::int32_t BottomColor = 0xA88C39;
  // What FORM gives.
  bool CaptionGiven = false;
  std::string Caption;
  std::int32_t FontColor = NoColor;  // stored; the window does not use it
  std::int32_t BgColor = NoColor;
  std::int32_t CapColor = NoColor;
  std::int32_t FontSize = -1;
  std::string FontName;
  bool FontStyleGiven = false;
  std::int32_t FontStyle = 0;  // bits: 1 bold, 2 italic, 8 underline
  std::int32_t Width = -1;
  std::int32_t MinWidth = 0;
  std::int32_t MaxWidth = 2147483647;
  std::int32_t MargTop = 20;
  std::int32_t MargBottom = 20;
  std::int32_t MargLeft = 30;
  std::int32_t MargRight = 30;
  std::int32_t Space = 10;
  bool DateHint = true;
  TAlignment Align = taCenter;
  TAlignment Alignment = taCenter;
  bool Wrap = true;
  TDlgGroupAlign GroupAlign = dgaRelCenter;
  bool Relate = true;
  bool RelBase = true;

  void SetQEL4Look();
  void SetDefaultLook();
  // The values a run starts with, beyond the look.
  void SetRunDefaults();
};

// Font style bits of the dialog's style words.
constexpr std::int32_t DlgFontBold = 1;
constexpr std::int32_t DlgFontItalic = 2;
constexpr std::int32_t DlgFontUnderline = 8;

// ---- Stored values --------------------------------------------------------------

// The value of an element when its screen was last left, found by the
// element's script position so that it survives a rebuild of the screen.
struct TDlgResVal {
  std::string Value;
  std::int32_t Position = 0;
};

class TDlgResVals {
public:
  // Nil when nothing is stored for the position.
  const TDlgResVal* Find(std::int32_t position) const;
  void SetValue(std::int32_t position, const std::string& value);
  int Count() const { return static_cast<int>(FItems.size()); }
  void Clear() { FItems.clear(); }

private:
  std::vector<TDlgResVal> FItems;
};

// ---- History --------------------------------------------------------------------

// One screen of the history.
class TDlgMem : public TCollectionItem {
  QEL_CLASS(TDlgMem, TCollectionItem)

public:
  explicit TDlgMem(TCollection* collection);

  TDlgMems* Mems() const;

  // Collects the values of the current screen's elements into the results
  // (and the remembered entries while dialogs are shown); with apply they
  // are also written into the variables.
  void SaveResults(bool apply);
  // Start values: restored from the results on a revisit where RESTOREVAL
  // allows it, else each element's start value.
  void RestoreValues();
  // The script file that holds the screen's -Dialog; empty for a script
  // given as text.
  std::string ScriptFileName() const;

  std::int32_t FPosition = 0;  // the -Dialog token
  TAStyle FStyle;
  bool FLast = false;
  std::int32_t FBackMode = 0;     // 1 BACK, 2 NOBACK
  std::int32_t FForwardMode = 0;  // 2 NOFORWARD
  std::int32_t FExitMode = 0;     // 2 NOEXIT
  TDlgShowKind FKind = skShowModal;
  std::int32_t FFocusIndex = -1;
  TDlgResVals FResults;
  bool FApplyAllowed = true;
  bool FShown = true;  // dialogs were shown when the entry was made
};

// The screens of one report run; the run owns it.
class TDlgMems : public TCollection {
  QEL_CLASS(TDlgMems, TCollection)

public:
  explicit TDlgMems(TRF* run);

  TRF* Run() const noexcept { return FRun; }
  TDlgMem* GetItem(int index) const { return static_cast<TDlgMem*>(Items(index)); }
  TDlgMem* Current() const;

  // The history moves to the screen whose -Dialog stands at position.
  TDlgMem* Enter(std::int32_t position);
  // Moves the script cursor back to the nearest earlier screen that was
  // shown and is not of kind ShowAndGo; false when there is none.
  bool GoBack();
  void SetForward() { FMovingForward = true; }

  std::int32_t FCurIndex = -1;
  bool FMovingForward = true;
  bool FRevisit = false;
  TDlgRep* FRep = nullptr;  // the model being described or shown

private:
  TRF* FRun;
};

// ---- Rules ----------------------------------------------------------------------

enum TDlgWhenType : std::int32_t { dwWhen, dwElse };
enum TDlgWhenOperType : std::int32_t { dwoSetVal, dwoEnable, dwoEnables, dwoDisables };

// Target and value stay as written; they are evaluated when the rule runs.
struct TDlgWhenOper {
  TDlgWhenOperType Type = dwoSetVal;
  std::string Target;
  std::string Value;
};
using TDlgWhenOpers = std::vector<TDlgWhenOper>;

struct TDlgWhen {
  TDlgWhen();
  ~TDlgWhen();
  TDlgWhen(const TDlgWhen&) = delete;
  TDlgWhen& operator=(const TDlgWhen&) = delete;

  TDlgWhenType Type = dwWhen;
  std::unique_ptr<TCompileCode> Condition;  // none for dwElse
  bool LastResult = false;
  TDlgWhenOpers Opers;
};

class TDlgWhens {
public:
  explicit TDlgWhens(TRF* run) : FRun(run) {}
  // A branch; a condition is compiled as a report formula.
  TDlgWhen& AddWhen(TDlgWhenType type, const std::string& condition);
  int Count() const { return static_cast<int>(FItems.size()); }
  TDlgWhen& Item(int index) { return *FItems[static_cast<size_t>(index)]; }
  TDlgWhen* Last() { return FItems.empty() ? nullptr : FItems.back().get(); }

private:
  TRF* FRun;
  std::vector<std::unique_ptr<TDlgWhen>> FItems;
};

// ---- Elements -------------------------------------------------------------------

enum TDlgCellType : std::int32_t {
  dctNone, dctEdit, dctRadioGroup, dctComboBox, dctCheckListBox, dctText, dctSeparator
};
enum TPlace : std::int32_t { plLeft, plTop, plRight, plBottom };
enum TDlgCellMode : std::int32_t { dcmList, dcmEdit };
enum TDlgCellBorder : std::int32_t { dcbNoSet, dcbSingle, dcbNone };
enum TOpenFileResult : std::int32_t {
  ofrName, ofrNameExt, ofrDir, ofrDirName, ofrDirNameExt, ofrFileText
};

// What the window's control of an element offers the model. While an
// element has a view it reads and writes its value through it.
class TDlgCellView {
public:
  virtual ~TDlgCellView() = default;
  // Edit text, combo box text, text element content (SetText loads rich text).
  virtual std::string Text() const = 0;
  virtual void SetText(const std::string& text) = 0;
  // The checked radio alternative or the selected combo alternative; -1 none.
  virtual std::int32_t ItemIndex() const = 0;
  virtual void SetItemIndex(std::int32_t index) = 0;
  // Check-list alternatives.
  virtual bool Checked(std::int32_t item) const = 0;
  virtual void SetChecked(std::int32_t item, bool checked) = 0;
  // Radio and check-list alternatives.
  virtual bool ItemEnabled(std::int32_t item) const = 0;
  virtual void SetItemEnabled(std::int32_t item, bool enabled) = 0;
  // The element's ENABLE changed: state and colours of its controls.
  virtual void EnabledChanged() = 0;
};

// One alternative of a check list, from its item value
// "true text;false text;variable;default".
struct TDlgCheckItem {
  std::string TrueText;
  std::string FalseText;
  std::string Var;
  std::string Default;
};
TDlgCheckItem ParseCheckItem(const std::string& itemValue);
// A check-list alternative's item value from its evaluated text with the
// data values in it marked: split at the script's own ";" only, a ";" or
// "\" of data staying part of its piece, and written back as
// ParseCheckItem reads it.
std::string CheckItemValueOfMarked(const std::string& marked);

// A REPLACE or INVREPLACE pair: a value as typed and what the variable
// takes for it, which may have been read from data.
struct TDlgReplacement {
  std::string Typed;
  std::string Value;
  bool FromData = false;
};

class TDlgCell : public TCollectionItem {
  QEL_CLASS(TDlgCell, TCollectionItem)

public:
  explicit TDlgCell(TCollection* collection);
  ~TDlgCell() override;

  TDlgCells* Cells() const;
  TDlgRep* Rep() const;
  TRF* Run() const;

  std::int32_t ItemCount() const { return static_cast<std::int32_t>(FItemValues.size()); }
  bool IsDateType() const;

  // The value as the screen stores it: edit text, item value of the
  // checked radio or selected combo alternative (a combo's text when none),
  // the check list's bit string (applied with apply), a text's content.
  std::string CurrentValue(bool apply);
  // The start value, and whether it came from a remembered entry.
  std::string StartValue(bool& fromHistory);
  // Writes a value into VAR and INVVAR through REPLACE, INVREPLACE, the
  // date reading and RESULT.
  void ApplyResult(const std::string& value);
  // One "1"/"0" per alternative; with apply each alternative sets its own
  // variable and the chosen texts of the others go into VAR joined by ";".
  std::string CheckListValue(bool apply);
  // Sets the element's value: item the alternative of a check list (-1 the
  // whole element), bits the value as a check-list bit string, starting the
  // defaults of the check-list alternatives, fromHistory a remembered entry.
  void SetValue(const std::string& value, std::int32_t item, bool bits, bool starting,
                bool fromHistory);
  // The ONCHANGE rules of the element.
  void RunOnChange();
  // The element's value changed (by the user or a window): its variable
  // takes the value and becomes the changed variable, the rules run.
  void ValueChanged();
  // The variable that receives the current value.
  std::string VarName() const;
  // Where a value of the element came from: the script's own text when it
  // is one of the script's own alternatives, else what the user gave (a
  // date in a date element) or data an alternative was read from.
  TValueOrigin OriginOfValue(const std::string& value) const;
  // Whether the alternative's value was read from data.
  bool ItemFromData(std::int32_t item) const;

  void SetEnabled(bool enabled);
  // Alternatives named in the ";" list get the flag (only item when it is
  // 0 or more), with others the rest the opposite.
  void SetItemsEnabled(const std::string& list, bool enabled, std::int32_t item, bool others);

  // The state the element is built with: edit and combo text DEF, no radio
  // or combo choice, nothing checked, the text's content DEF, all
  // alternatives enabled.
  void InitBuiltState();

  // The values the element holds without a window, and its view with one.
  std::string Text() const;
  void SetText(const std::string& text);
  std::int32_t ItemIndex() const;
  void SetItemIndex(std::int32_t index);
  bool Checked(std::int32_t item) const;
  void SetChecked(std::int32_t item, bool checked);
  bool ItemEnabled(std::int32_t item) const;
  void SetItemEnabled(std::int32_t item, bool enabled);
  TDlgCellView* View() const noexcept { return FView; }
  // The window binds its control's view (nil when it goes); not owned.
  void SetView(TDlgCellView* view) noexcept { FView = view; }

  // Identity
  TDlgCellType FType = dctNone;
  std::int32_t FPosition = 0;
  bool FInput = false;
  // Caption
  std::string FCap;
  TPlace FCapPlace = plLeft;
  std::string FCapFont;
  std::int32_t FCapSize = 0;
  bool FCapBoldGiven = false;
  bool FCapBold = false;
  std::int32_t FCapColor = NoColor;
  // Value
  TFieldType FFieldType = ftString;
  std::string FDef;
  std::string FDefTest;
  bool FDefTestGiven = false;
  bool FDefHistory = false;
  std::int32_t FItemIndexStart = -1;  // ITEMINDEX
  std::string FMask;
  TDateTime FDefDate = 0;
  bool FDayIncluded = true;
  // Variables
  std::string FVar;
  std::string FInvVar;
  std::string FResult;
  std::vector<TDlgReplacement> FReplaces;
  std::vector<TDlgReplacement> FInvReplaces;
  // Checks
  std::vector<std::string> FMay;
  std::vector<std::string> FNoMay;
  bool FAcceptable = true;
  // Alternatives
  std::vector<std::string> FItemValues;
  std::vector<std::string> FItemNames;
  // Alternative by alternative, whether its value was read from data (a
  // row, a variable of data, a file); missing for alternatives the
  // program's own code put in.
  std::vector<bool> FItemData;
  std::int32_t FCols = 1;
  TDlgCellMode FMode = dcmList;
  // Layout
  TAlignment FAlign = taCenter;
  TAlignment FAlignment = taCenter;
  bool FWrap = true;
  bool FRelate = true;
  bool FRelBase = true;
  std::int32_t FSpace = 10;
  std::int32_t FItemSpace = 8;
  std::int32_t FWidth = -1;
  std::int32_t FHeight = -1;
  std::int32_t FMaxWidth = -1;
  std::int32_t FMaxHeight = -1;
  TDlgCellBorder FBorder = dcbNoSet;
  std::string FHint;
  // Font
  std::string FFont;
  std::int32_t FSize = 0;
  bool FBoldGiven = false;
  bool FBold = false;
  std::int32_t FColor = NoColor;
  std::int32_t FBgColor = NoColor;
  // State
  bool FEnable = true;
  std::string FEnablesList;
  bool FEnablesGiven = false;
  bool FEnablesOn = true;  // ENABLES (true) or DISABLES (false)
  bool FDateHint = true;
  TRestoreValKind FRestoreVal = rvkAllways;
  // File button
  bool FOpenFile = false;
  bool FOpenTypeOpen = true;
  TOpenFileResult FOpenResult = ofrDirNameExt;
  std::int32_t FOpenWidth = -1;
  std::int32_t FOpenHeight = -1;
  bool FOpenFlat = false;
  std::string FOpenHint;
  std::string FDefaultExt;
  std::string FFileName;
  std::string FFilter;
  std::string FInitialDir;
  std::int32_t FFilterIndex = -1;
  TOpenOptions FOptions;
  // Lookup list (stored only)
  std::string FLookupListID;
  std::string FLookupParams;
  std::string FLookupCaption;
  std::vector<std::pair<std::string, std::string>> FVarFields;
  std::string FLookupKeyField;
  std::string FLookupNameField;
  // Rules
  std::unique_ptr<TDlgWhens> FWhens;

private:
  void ApplyCheckItem(std::int32_t item, std::string& joined, TValueOrigin& joinedOrigin);
  // Writes the value into VAR and INVVAR as ApplyResult does, of that origin.
  void ApplyResultOf(const std::string& value, TValueOrigin origin);
  void SetCheckListValue(const std::string& value, std::int32_t item, bool bits, bool starting,
                         bool fromHistory);
  void RunWhenOper(const TDlgWhenOper& oper);

  TDlgCellView* FView = nullptr;
  // Held while there is no view.
  std::string FHeldText;
  std::int32_t FHeldIndex = -1;
  std::vector<bool> FHeldChecked;
  std::vector<bool> FHeldItemEnabled;
};

class TDlgCells : public TCollection {
  QEL_CLASS(TDlgCells, TCollection)

public:
  explicit TDlgCells(TDlgRep* owner);
  TDlgRep* Owner() const noexcept { return FOwner; }
  TDlgCell* GetItem(int index) const { return static_cast<TDlgCell*>(Items(index)); }
  // The element whose VAR or INVVAR is the name (exact), or the check list
  // with an alternative of that variable (item is then its index, else -1).
  TDlgCell* FindByVar(const std::string& name, std::int32_t& item) const;

  std::int32_t FChangeDepth = 0;
  std::int32_t FFocusIndex = -1;

private:
  TDlgRep* FOwner;
};

// ---- Buttons --------------------------------------------------------------------

enum TButType : std::int32_t { buttClose, buttBack, buttForward, buttOther };

class TButton;

struct TDlgButton {
  TButton* Control = nullptr;  // owned by the window
  TButType Type = buttOther;
  std::int32_t NeededWidth = 0;
  std::int32_t GapBefore = 0;
  std::int32_t GapAfter = 0;
};
using TDlgButtons = std::vector<TDlgButton>;

// ---- The window -----------------------------------------------------------------

// The window of a screen, made while dialogs are shown.
class TDlgWindow {
public:
  virtual ~TDlgWindow() = default;
  // Makes the controls of the screen and lays it out, binding a view to
  // each element.
  virtual void Build() = 0;
  // After the start values and the first run of the rules: checks the
  // elements and shows the window by the screen's kind; the modal kinds
  // return when it is closed. The model's navigation operations close it.
  virtual void Run() = 0;
  // Closes the window without asking: a navigation button ended the screen.
  virtual void Close() = 0;
  // Checks every element after a change (acceptable flags, colours, the
  // forward button).
  virtual void CheckAllCells() {}
};

// Makes the window of a model; while unset no window is ever made and
// every screen is accepted as with dialogs off.
using TDlgWindowFactory = std::function<std::unique_ptr<TDlgWindow>(TDlgRep& model)>;
TDlgWindowFactory& DlgWindowFactory();

// ---- The screen model -----------------------------------------------------------

class TDlgRep : public TObject {
  QEL_CLASS(TDlgRep, TObject)

public:
  // Enters the history at the position and starts the screen's settings.
  TDlgRep(TRF* run, std::int32_t position);
  ~TDlgRep() override;

  void DetachContext() { FContext = nullptr; }
  TRF* Context() const noexcept { return FContext; }
  TDlgCells& Cells() { return *FCells; }
  TDlgMems& Mems() const;
  TAStyle& Style() { return FMemory->FStyle; }

  TDlgCell* AddCell(TDlgCellType type);
  // QEL4 or DEFAULT, or font-style letters (styleGiven and fontStyle
  // receive them); creating starts a screen's settings.
  void SetStyle(const std::string& word, bool creating, bool& styleGiven, std::int32_t& fontStyle);
  // LEFT, RIGHT, CENTER set align; RELLEFT, RELRIGHT, RELCENTER the group
  // alignment; RELATE, NORELATE, RELBASE, NORELBASE the two switches.
  static void ParseAlign(const std::string& word, TAlignment& align, TDlgGroupAlign& groupAlign,
                         bool& relate, bool& relBase);
  bool CanMove(bool forward) const;
  // Whether the screen's kind has a forward button.
  bool HasForwardButton() const;

  // Builds, fills and shows the screen; without a window the screen is
  // accepted at once when it has an enabled forward button.
  void ShowDialog();
  // Runs the rules of every element once.
  void RunAllOnChange();

  // The navigation buttons.
  void PressBack();
  void PressForward();
  void PressExit();

  TDlgWindow* Window() const noexcept { return FWindow.get(); }

  TDlgMem* FMemory = nullptr;
  TDlgButtons FButtons;
  bool FClosing = false;
  // What FORM collects until its end.
  bool FCaptionGiven = false;
  bool FStyleGiven = false;
  std::int32_t FFormColor = NoColor;
  std::int32_t FFormBgColor = NoColor;
  std::int32_t FFormCapColor = NoColor;
  std::int32_t FFormSize = -1;
  std::string FFormCaption;
  std::string FFormFont;
  std::int32_t FFormFontStyle = 0;
  TDlgCell* FCurCell = nullptr;
  TDlgCellType FCurCellType = dctNone;
  bool FKept = false;
  bool FShown = false;  // SHOW ran

private:
  void CloseWindow();

  TRF* FContext;
  std::unique_ptr<TDlgCells> FCells;
  std::unique_ptr<TDlgWindow> FWindow;
};

// A text of a text element, substituted for suMarked: evaluated as a format
// string of an RTF report, lines broken with "\par ", its data values text
// of the RTF; the run's type and break are put back.
std::string EvalDlgRichText(TRF* run, const std::string& text);
// The RESULT formula with every "result" standing for the value as a
// literal of the element's TYPE.
std::string DlgResultFormula(const std::string& formula, const std::string& value,
                             TFieldType type);

// The run's dialog and history are freed (also when the context goes).
void FreeRunDialog(TRF* run);
// The kept or described screen is freed; its window closes.
void FreeCurrentDialog(TRF* run);

}  // namespace qel
