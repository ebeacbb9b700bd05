// The framework's routine library: numbers and dates, amounts and dates in
// Russian words, texts and name lists, variants, and the title roles of
// document fields.
//
// Every routine is a plain function without state, except the default date
// of the running program. Texts are windows-1251; positions count from 1 as
// the rest of the program counts them. Comparisons "without regard to case"
// use the Cyrillic-aware upper-casing unless a routine says otherwise.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/qelsys.h"
#include "platform/rtl/currency.h"
#include "platform/rtl/systypes.h"
#include "platform/rtl/variant.h"
#include "platform/ui/types.h"

namespace qel {

class TBasicAction;
class TBitmap;
class TCanvas;
class TControl;
class TCustomForm;
class TTreeNode;
class TCollection;
class TComponent;
class TField;
class TList;
class TStream;
class TStringList;
class TStrings;

// ---- Numbers ------------------------------------------------------------------------

// -1, 0 or 1: A is below, within 0.0001 of, or above B. A NaN on either
// side compares equal, so a float field holding NaN never looks changed.
// Inline: the script interpreter compares numbers with it on every step.
inline int CompareFloat(Extended a, Extended b) noexcept {
  const Extended difference = a - b;
  if (difference < -0.0001L) return -1;
  if (difference > 0.0001L) return 1;
  return 0;  // within the tolerance, or NaN
}

// The process's format settings read the number; "NaN", "INF" and "-INF"
// (any case) give the quiet NaN and the infinities. The value is left
// alone when the text is no number.
bool TryTextToDouble(const std::string& text, double& value);
bool TryTextToSingle(const std::string& text, float& value);
// No special words: a currency amount in the process's settings.
bool TryTextToCurr(const std::string& text, Currency& value);

// Locale-independent: "." is the decimal point and the whole text must be
// the number (leading blanks allowed), whatever the settings say.
bool IsNumber(const std::string& text);
double TextToFloatDef(const std::string& text, double defaultValue);
Integer TextToIntDef(const std::string& text, Integer defaultValue);

// The float's text with its first "," made a ".".
std::string FloatToTextDot(Extended value);
// Two decimals right-aligned in 15 characters; the empty text for 0.
std::string FloatToFixedText(double value);
// FloatDisplayFormat (",0.00"); the empty text for 0.
std::string FloatToDisplayText(double value);
// The display format of floats; ",0.00" for the life of the process.
const std::string& FloatDisplayFormat();

// Zeros put in front up to Width characters, after the sign of a negative
// value: IntToStrZero(-5, 4) is "-005". A longer text stays as it is.
std::string IntToStrZero(Integer value, int width);
// The next integer, keeping the width of the text: "0041" gives "0042",
// "99" gives "100". EConvertError for a text that is not an integer.
std::string NextNumberText(const std::string& text);

// "0"…"9" for 0…9, then "A" for 10 onwards (the character of code D + 55).
char DigitChar(int digit) noexcept;
// The reverse of DigitChar.
int DigitValue(char c) noexcept;
bool IsDigitChar(char c) noexcept;

// A name made of the current moment, different in every call that sees a
// new clock value: base 0 the date-time with 10 decimals in 20 characters,
// base 16 its eight bytes in hexadecimal (16 characters), any other base its
// four 16-bit words in three base-41 digits each (12 characters).
std::string TimeStampName(int base);
std::string TimeStampText();

// Exp(Ln(Value) * Pow). A value of 0 raises EZeroDivide and a negative one
// EInvalidOp, as the logarithm does.
Extended SqrPow(Extended value, Extended pow);

// ---- Dates --------------------------------------------------------------------------

// The results drop the time of day.
TDateTime BeginOfYear(TDateTime date);
TDateTime BeginOfMonth(TDateTime date);
TDateTime EndOfMonth(TDateTime date);
TDateTime EndOfPrevMonth(TDateTime date);
TDateTime BeginOfNextMonth(TDateTime date);
// Whole days from the date to its month's end, both counted.
int DaysToMonthEnd(TDateTime date);
// The same, counted from Start when Start falls after the date and within
// its month.
int DaysToMonthEndFrom(TDateTime date, TDateTime start);
// Year * 12 + month - 1, and back to day 1 of that month.
int MonthNumber(TDateTime date);
TDateTime MonthNumberToDate(int monthNumber);
// 1 for Monday … 7 for Sunday.
int IsoDayOfWeek(TDateTime date);
// 1.30 (an hour and thirty minutes) is 1.5 hours, and back.
double HoursMinutesToHours(double hoursMinutes);
double HoursToHoursMinutes(double hours);

// "январь" … "декабрь".
std::string MonthNameOf(TDateTime date);
// The genitive form: "января" … "декабря". Month 1…12.
std::string MonthNameGenitive(int month);
// "январь 2016".
std::string GetMonthStr(TDateTime date);
// "5 января 2016 г.".
std::string BuildDateString(TDateTime date);
// "двадцать первое июня 2016 года".
std::string DateInWords(TDateTime date);
// "dd.mm.yyyy" with the current date separator in place of ".".
std::string DateToTextDMY(TDateTime date);
// "yyyymmdd".
std::string DateToTextYMD(TDateTime date);
// The empty text for a nil field or a null value; an integer field holds a
// day number (its absolute value), any other field a date-time.
std::string FieldDateToTextDMY(const TField* field);
std::string FieldDateToTextYMD(const TField* field);
// FieldDateToTextDMY for a field, Default for nil.
std::string FieldDateTextDef(const TField* field, const std::string& defaultText);

// The working date of the program: what SetQELDefaultDate set, or today
// while it is 0.
TDateTime GetQELDefaultDate();
void SetQELDefaultDate(TDateTime date);
bool IsQELDefaultDateSet();

// ---- Amounts in words ---------------------------------------------------------------

// The grammatical gender of the counted unit (gkUnknown is neuter).
enum TGrammarKind { gkFemale, gkMale, gkUnknown };

// The forms of a unit word after a number: [0] after 1 (21, 31 …),
// [1] after 2…4 (22…24 …), [2] after 0, 5…20 and the numbers ending in
// 11…19, 5…9 or 0. Each usually starts with a blank (" рубль").
using TGrammarForms = std::array<std::string, 3>;

// " рубль", " рубля", " рублей".
const TGrammarForms& RoubleForms();

// Prefix, the whole part in words (the first letter in upper case) and the
// unit's form, Suffix, then the two kopeck digits when WithKopecks is set;
// trimmed. The amount is rounded to kopecks first. A negative amount gives
// the empty text; an amount of a trillion or more, or one that is not a
// number, raises EConvertError.
std::string AmountInWords(const std::string& prefix, const std::string& suffix,
                          const TGrammarForms& forms, bool withKopecks, double amount,
                          TGrammarKind gender);
// AmountInWords counting masculine or feminine units.
std::string BuildSumString(const std::string& prefix, const std::string& suffix,
                           const TGrammarForms& forms, bool withKopecks, double amount,
                           bool masculine);
// Short: "Руб. Одна тысяча двести тридцать четыре Коп. 56"; otherwise
// "Одна тысяча двести тридцать четыре рубля" (no kopecks).
std::string BuildCurrencyString(double amount, bool shortForm);
// Set: "        1234-56" (15 characters); clear: "        1235=" (the
// rounded amount in 12 characters and "=").
std::string BuildCurrencyNumString(double amount, bool withKopecks);
// The words of a numeric field's value (no unit, no kopecks); for a nil or
// non-numeric field a line of 174 "_" to be filled in by hand.
std::string FieldAmountInWords(const TField* field);
// The same in roubles with the kopeck digits.
std::string FieldRoublesInWords(const TField* field);

// ---- Texts and name lists -----------------------------------------------------------

// Name lists are names separated by ";", compared without regard to case;
// the elements are not trimmed ("A; B" holds "A" and " B"). NameListPos is
// 1 for the first element and the position of the ";" before any other, 0
// when the name is no element.
int NameListPos(const std::string& name, const std::string& list);
bool CheckNameList(const std::string& name, const std::string& list);
// The field is assigned, has a data set that is not entering a key, and its
// name is in the list.
bool CheckFieldNameList(const TField* field, const std::string& list);

// A and B joined by ";" (", ") when both are used and not empty; the one that
// is, alone; else the empty text.
std::string JoinSemicolon(const std::string& a, const std::string& b, bool useA, bool useB);
std::string JoinComma(const std::string& a, const std::string& b, bool useA, bool useB);

// The part from Pos up to the next separator (a one-character text; any
// other separator never matches); Pos moves past that separator.
std::string NextToken(const std::string& text, const std::string& separator, int& pos);
// Adds the parts to the list: empty parts between separators and a leading
// empty part count, a trailing separator adds nothing ("a;;b;" gives three).
void SplitToStrings(TStrings& list, const std::string& text, const std::string& separator);
std::unique_ptr<TStringList> SplitString(const std::string& text, const std::string& separator);
// The Index-th part (from 0) of a ";"-separated text; empty when absent.
std::string GetListItem(const std::string& text, int index);
// The N-th part (from 1) cut at Separator, each part after the first at
// most 999 characters; the empty text when there are fewer parts.
std::string GetWord(const std::string& text, const std::string& separator, int n);
std::string TextBefore(const std::string& text, const std::string& separator);
std::string LastWord(const std::string& text, const std::string& separator);
std::string DropChars(const std::string& text, int count);
// The position of Part in Text from Start on (a Start below 1 counts as 1);
// 0 when absent, for an empty Part, or a Start beyond the end. The report
// library shares this routine.
int PosFrom(const std::string& part, const std::string& text, int start);
int LastPosOf(char c, const std::string& text);
// The text before its last "."; empty when it has none.
std::string TextBeforeLastDot(const std::string& text);
// "Иванов Иван Иванович" gives "Иванов И.И.".
std::string fname2name(const std::string& fullName);

// The suffixes of a field title, read from its end: a width, style letters,
// an alignment letter. Pos moves back over what was read.
//
// The digits that end at Pos: their number when something stands before
// them, 0 when they are the whole start of the text, Default when there are
// none or they do not fit an Integer.
Integer ParseTrailingNumber(const std::string& text, int& pos, Integer defaultValue);
// The letters B, I, S, U (any case) that end at Pos, as the bits 1, 2, 4, 8;
// Pos becomes the position of the first other character, or 1.
int ParseFontStyleSuffix(const std::string& text, int& pos);
// "C" at Pos gives 2 (centre), "R" 1 (right), anything else 0.
int ParseAlignSuffix(const std::string& text, int pos);

// The index of the command-line argument "/Name" or "-Name" (any case), 0
// when there is none.
int FindSwitch(const std::string& name);
// The folder of the running program, with its trailing separator.
std::string ProgramDir();
// The program's path up to and including its last ".".
std::string ProgramPathStem();
// The name when such a file exists, else the name in the program's folder.
std::string FileInProgramDir(const std::string& fileName);

// Follows the names from Root through owned components; nil when a step
// finds nothing.
TComponent* FindComponentPath(TComponent* root, std::span<const std::string> names);

// The bytes from the stream's position to its end; the stream is freed.
std::string StreamToText(TStream* stream);

// A byte text as 16-bit characters that hold no zero: byte 0 becomes 1, 1;
// byte 1 becomes 1, 2; every other byte its character. Answers the length.
int EscapeToWide(const std::string& bytes, std::u16string& wide);
// The reverse; a character windows-1251 lacks raises EConvertError.
int UnescapeFromWide(const std::u16string& wide, std::string& bytes);
// At most 255 characters up to the first 0: codes below 256 in
// windows-1251 ("?" when it lacks one), codes from 256 up as byte 0.
void WideToShortText(const char16_t* chars, std::string& text);

// Frees every block of the list with std::free, then clears the list.
void FreeListBlocks(TList* list);

// ---- Variants -----------------------------------------------------------------------

// Empty, null, or an interface variant holding no interface.
bool VarIsBlank(const Variant& v);
// An array: every element is blank (an array without elements is blank);
// anything else: VarIsBlank.
bool VarIsBlankID(const Variant& v);
// Raises the variant conversion error when one side is blank and cannot take
// the other's type; changes neither.
void CheckBlankCast(const Variant& a, const Variant& b);
// 0 for a blank variant, else the value as a double.
double VariantAsFloat0(const Variant& v);
// A, unless it is empty or null: then B.
Variant VarNvl(const Variant& a, const Variant& b);
// The first value that is neither empty nor null, else the last one (empty
// for no values).
Variant VarCoalesce(std::span<const Variant> values);
Variant VarCoalesce(std::initializer_list<Variant> values);
void ClearVariant(Variant& v) noexcept;
void ClearVariants(std::span<Variant> values) noexcept;

// Arrays of arguments in which a collection stands for its items.
int CountArgs(std::span<const TVarRec> args);
// The arguments with every collection replaced by its items (as objects);
// answers the count.
int ExpandArgs(std::span<const TVarRec> args, std::vector<TVarRec>& buffer);
// The first argument; ERangeError for none.
const TVarRec& FirstConst(std::span<const TVarRec> args);

// ---- Drawing in cells ------------------------------------------------------------------

// The padding a grid keeps between a cell's edges and its text.
inline constexpr Integer CellTextPadding = 3;

// The height of one line of text in the canvas's font.
Integer LineHeight(TCanvas* canvas);

// Writes the text clipped to the rectangle, padded from its edges.
// Horizontal: 0 left, 1 right, anything else centred; vertical: 0 top,
// 2 bottom, anything else centred. A rectangle that the padding leaves
// without width or height gets nothing.
void DrawTextInRect(TCanvas* canvas, TRect rect, const std::string& text, int horizontal, int vertical);
// The lines a caption takes in the given width: a new line at each of the
// caption's own line breaks (CR, LF or CR LF), and within a line at the
// blanks, as many words on a line as fit by the measure. A word wider than
// the width stays whole on a line of its own. A caption that breaks a word
// with a hyphen and a line break keeps the hyphen at the end of the head.
std::vector<std::string> BreakCaptionLines(const std::string& text, Integer width,
                                           const std::function<Integer(const std::string&)>& measure);
// Writes the caption's lines (BreakCaptionLines, in the rectangle's width
// less the padding) one under another, the block centred in the height,
// each line aligned as DrawTextInRect aligns.
void DrawCaptionInRect(TCanvas* canvas, TRect rect, const std::string& text, int horizontal);
// Writes the text clipped to the rectangle, padded as the canvas's own text
// alignment and layout ask (X and Y are not used).
void TextRectStyled(TCanvas* canvas, TRect rect, Integer x, Integer y, const std::string& text);
// The rectangle DrawTextInRect writes into (its left and top are where the
// text starts); empty when nothing is written.
TRect CellTextRect(TCanvas* canvas, TRect rect, const std::string& text, int horizontal, int vertical);

// One bitmap that the grids share for work off the screen: the first
// acquisition makes it, the release of the last user frees it. Nil while no
// one holds it.
void AcquireWorkBitmap();
void ReleaseWorkBitmap();
TBitmap* WorkBitmap() noexcept;

// ---- Forms, dialogs and actions --------------------------------------------------------

// A confirmation with Yes and No; true for Yes. The question is not logged:
// it is the script's own dialog, not one of the framework's boxes.
bool DlgYN(const std::string& message);
// The file-open dialog for the filter: the chosen name, empty when
// cancelled. SelectFiles allows several: one name alone, several as lines.
std::string SelectFile(const std::string& filter);
std::string SelectFiles(const std::string& filter);

// Shows the form modally while the form that was active stays frozen: it is
// disabled meanwhile and gets back its enabled state, its active control and
// the focus afterwards, also when showing raises. A caller freed meanwhile
// is left alone.
Integer ShowModalForm(TCustomForm* form);
// The form made into Form when Form is nil (owned by the application), then
// ShowModalForm; the form is kept.
Integer CreateShowModal(TClass formClass, TCustomForm*& form);
// The same, but a form made here is freed afterwards and Form set to nil.
Integer CreateShowModalFree(TClass formClass, TCustomForm*& form);
// As the two above, shown with the plain ShowModal (no freezing).
Integer ShowModalPlain(TClass formClass, TCustomForm*& form);
Integer ShowModalPlainFree(TClass formClass, TCustomForm*& form);

// True for nil; else the action's update runs and the answer is Enabled and
// Visible (ActionVisible: Visible alone). An action that is no custom action
// has neither and counts as both.
bool ActionEnabled(TBasicAction* action);
bool ActionVisible(TBasicAction* action);

// The control handles the message at once; its result.
std::intptr_t PerformMessage(TControl* control, Cardinal message, std::uintptr_t wParam,
                             std::intptr_t lParam);
// The same after the component that the first, the second or both
// parameters carry is put into the watch list (a value that is no live
// component is not watched); the lowest byte of the result as a boolean.
bool PerformWatchFirst(TControl* control, Cardinal message, std::uintptr_t wParam,
                       std::intptr_t lParam);
bool PerformWatchSecond(TControl* control, Cardinal message, std::uintptr_t wParam,
                        std::intptr_t lParam);
bool PerformWatchBoth(TControl* control, Cardinal message, std::uintptr_t wParam,
                      std::intptr_t lParam);

// The texts from the root node down to the node, each followed by Sep.
std::string TreeNodePath(TTreeNode* node, const std::string& separator);

// Called when a root starts and ends rebuilding a component's panel; they
// do nothing, and are where such a rebuild can be watched.
void BeginComponentChange(TComponent* component);
void EndComponentChange(TComponent* component);

// A progress indicator in the main form's caption: Prefix + the
// application's title + Suffix. The spin shows the next of "|", "/", "-",
// "\" (the first call "/"); the fraction adds F * 100 as "0.0" and "% ".
void CaptionProgressStart(bool processMessages, double total);
void CaptionProgressText(const std::string& prefix, const std::string& suffix);
void CaptionProgressSpin();
void CaptionProgressFraction(double fraction);
// The running sum grows by X; the fraction sum / total is shown; answers the sum.
double CaptionProgressAdd(double x);

// ---- Title roles --------------------------------------------------------------------

// The roles a field of a document or move list can play. The role number
// stored in the metadata is the ordinal + 1; 0 is no role.
enum TTtlRoleType {
  trROOTID, trLISTID, trDSTID, trSRCID, trXDSTID, trXSRCID, trGRPID, trYDSTID, trYSRCID,
  trDATE, trZDSTID, trZSRCID, trXGRPID, trYGRPID, trZGRPID, trUDSTID, trUSRCID, trVDSTID,
  trVSRCID, trWDSTID, trWSRCID, trIDSTID, trISRCID, trJDSTID, trJSRCID, trKDSTID, trKSRCID,
};
inline constexpr int TtlRoleCount = trKSRCID + 1;

// By ordinal: the stem of the role field's name (the field is stem + "ID")
// and the caption.
extern const std::array<const char*, TtlRoleCount> TtlRoleStems;
extern const std::array<const char*, TtlRoleCount> TtlRoleCaptions;
// By role number: the short code, "" at 0 for no role.
extern const std::array<const char*, TtlRoleCount + 1> TtlRoleCodes;
// By ordinal: the role number.
extern const std::array<int, TtlRoleCount> TtlRoleNumbers;

// The code of role N in lower case, of role -N in upper case; "" for 0 and
// for numbers that are no role.
std::string RoleCodeOf(int roleNumber);
// The role number whose code is the trimmed text: negative for the upper-case
// form, positive for the lower-case one, 0 for none. ASCII case only.
int RoleNumberOfCode(const std::string& code);

}  // namespace qel
