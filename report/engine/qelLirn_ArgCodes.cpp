/*
 * Holds the coded words that key arguments may take and turns a given word into a number, a flag
 * or a set of bits. The tables build on one another: word lists are wrapped into vocabularies with
 * a default, vocabularies are attached to arguments, and argument lists are exported as the
 * KeyArgs_ constants. A reader given a row of KeyDefs and an argument number goes through
 * KeyArgVocab to the vocabulary and searches it without regard to case. What the default means
 * depends on the reader: an entry's index for KeyArgCodeValue, the answer itself for the others.
 */
#include "report/engine/qelLirn_ArgCodes.h"

#include <iterator>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "report/engine/qelLirn_KeyDefs.h"
#include "report/engine/qelLirn_Lib.h"

namespace qel {

namespace {

// The count comes from the array's type and so cannot drift from the list. Only a pointer to the
// items is kept, so the array must have static storage. The default is not checked against the
// list, since some vocabularies use a number outside it.
template <size_t N>
constexpr TArgVocab Vocab(TArgVocabKind kind, const TArgCodeItem (&items)[N], std::int32_t defaultValue) {
  return TArgVocab{kind, static_cast<std::int32_t>(N), defaultValue, items};
}

template <size_t N>
constexpr TPropKeyArgs Args(const TPropKeyArg (&items)[N]) {
  return TPropKeyArgs{static_cast<std::int32_t>(N), items};
}

// Code lists answer the entry's index; Value repeats it for them.
constexpr TArgCodeItem SwitchWords[] = {{"On", 1, false},  {"True", 1, false},  {"Yes", 1, false},
                                        {"Off", 0, false}, {"False", 0, false}, {"No", 0, false}};
constexpr TArgCodeItem RecMoveWords[] = {{"None", 0, false}, {"Next", 1, false}, {"First", 2, false}};
// Negative codes stay apart from zero and positive numbers given as digits: KeyArgCodeOrInt
// answers -2 for All and 5 for 5.
constexpr TArgCodeItem RepDelWords[] = {{"Current", -1, false}, {"All", -2, false}, {"AllBefore", -3, false}};
constexpr TArgCodeItem CrossOrderWords[] = {{"Asc", 1, false}, {"Desc", 0, false}};
constexpr TArgCodeItem CrossElseWords[] = {{"AutoCross", 1, false}, {"AllInOne:", 2, true}};
constexpr TArgCodeItem EqualHideWords[] = {{"None", 0, false}, {"Near", 1, false}, {"All", 2, false}};
constexpr TArgCodeItem AutoWidthExcludeWords[] = {{"Head", 0, false}, {"Total", 1, false}};
constexpr TArgCodeItem AutoWidthStyleWords[] = {{"ChangeMaskSpan", 1, false}, {"ChangeWidth", 0, false}};
constexpr TArgCodeItem NullIncludeWords[] = {{"Null", 1, false}, {"", 0, false}};
// Position and Value must stay equal here: KeyArgCodeIndex answers the position, so a word put in
// the middle would renumber those after it.
constexpr TArgCodeItem TotalKindWords[] = {
    {"None", 0, false},           {"Sum", 1, false},           {"SumExist", 2, false},
    {"SumVisible", 3, false},     {"Average", 4, false},       {"AverageExist", 5, false},
    {"AverageNotNull", 6, false}, {"AverageNotZero", 7, false}, {"Count", 8, false},
    {"CountExist", 9, false},     {"CountNotNull", 10, false}, {"CountNotZero", 11, false},
    {"CalcNotShow", 12, false}};
constexpr TArgCodeItem ColsIfCondWords[] = {
    {"None", 0, false}, {"AllNotExist", 1, false}, {"AllNull", 2, false}, {"AllZero", 3, false}};
constexpr TArgCodeItem RowActionWords[] = {{"None", 0, false}, {"Hide", 1, false},
                                           {"DelIfCantHide", 2, false}, {"Del", 3, false},
                                           {"Show", 4, false}};
// The position is also the bit KeyArgCodeSet sets, so inserting a word before the end would shift
// the bits of those after it.
constexpr TArgCodeItem ProtectWords[] = {
    {"Contents", 0, false},           {"ReadOnly", 1, false},          {"Remarks", 2, false},
    {"ChangeStyles", 3, false},       {"Structure", 4, false},         {"Windows", 5, false},
    {"SelectUnlock", 6, false},       {"NoSelection", 7, false},       {"AllowFormatCells", 8, false},
    {"AllowSizeCols", 9, false},      {"AllowSizeRows", 10, false},    {"AllowInsertCols", 11, false},
    {"AllowInsertRows", 12, false},   {"AllowInsertHyperlinks", 13, false},
    {"AllowDeleteCols", 14, false},   {"AllowDeleteRows", 15, false},  {"AllowSort", 16, false},
    {"AllowFilter", 17, false},       {"AllowUsePivotTables", 18, false},
    {"AllowObjects", 19, false},      {"AllowScenarios", 20, false}};
constexpr TArgCodeItem BreakAfterWords[] = {{"None", 0, false}, {"AfterAll", 1, true}};
// Sheet stands twice, as a whole word and as a prefix with a colon; both give 2, but only the
// second yields text after it. From there position and Value part: File is entry 4 with code 3.
constexpr TArgCodeItem BreakKindWords[] = {{"None", 0, false},  {"Page", 1, false}, {"Sheet", 2, false},
                                           {"Sheet:", 2, true}, {"File", 3, false}};
constexpr TArgCodeItem BreakPageWords[] = {{"MayBeNext", 1, false}, {"", 0, false}};
constexpr TArgCodeItem RowsMeasureWords[] = {{"Rows", 0, false}, {"SubRows", 1, false}};
constexpr TArgCodeItem MaxActionWords[] = {{"NewGroup", 0, false}, {"Hide", 1, false},
                                           {"DelIfCantHide", 2, false}, {"Del", 3, false},
                                           {"Show", 4, false}};
constexpr TArgCodeItem ContinueWords[] = {{"NextPart", 1, false}, {"", 0, false}};
constexpr TArgCodeItem ShowKindWords[] = {{"ShowModal", 0, false},    {"ShowAndGo", 1, false},
                                          {"KeepAfterShow", 2, false}, {"OkAndBack", 3, false},
                                          {"OkAndForward", 4, false},  {"OkAndExit", 5, false}};
constexpr TArgCodeItem TestModeWords[] = {{"Hidden", 1, false}, {"", 0, false}};

// For KeyArgCodeValue the default is an index into SwitchWords, not a flag: entry 0 is On, so an
// unknown word reads as true.
constexpr TArgVocab SwitchOn = Vocab(avkCodeBool, SwitchWords, 0);
// Entry 5 is No, so the same words fall back to false. Reordering SwitchWords can change what both
// defaults mean.
constexpr TArgVocab SwitchOff = Vocab(avkCodeBool, SwitchWords, 5);
constexpr TArgVocab RecMove = Vocab(avkCodeInt, RecMoveWords, 0);
// Here KeyArgCodeOrInt returns the default as the answer itself; -4 differs from the codes of all
// three words.
constexpr TArgVocab RepDel = Vocab(avkCodeOrInt, RepDelWords, -4);
constexpr TArgVocab CrossOrder = Vocab(avkCodeBool, CrossOrderWords, 0);
// The default equals the Value of the prefix entry, so KeyArgCodeOrPref gives 2 with rest Other
// both for Other and for AllInOne:Other.
constexpr TArgVocab CrossElse = Vocab(avkCodeOrPref, CrossElseWords, 2);
constexpr TArgVocab EqualHide = Vocab(avkCodeInt, EqualHideWords, 0);
constexpr TArgVocab AutoWidthExclude = Vocab(avkCodes, AutoWidthExcludeWords, 0);
constexpr TArgVocab AutoWidthStyle = Vocab(avkCodeBool, AutoWidthStyleWords, 1);
constexpr TArgVocab NullInclude = Vocab(avkCodeBool, NullIncludeWords, 1);
constexpr TArgVocab TotalKind = Vocab(avkCodeInt, TotalKindWords, 0);
constexpr TArgVocab ColsIfCond = Vocab(avkCodeInt, ColsIfCondWords, 0);
constexpr TArgVocab ColsIfAction = Vocab(avkCodeInt, RowActionWords, 0);
constexpr TArgVocab Protect = Vocab(avkCodes, ProtectWords, 0);
constexpr TArgVocab BreakAfter = Vocab(avkCodeOrPref, BreakAfterWords, 0);
constexpr TArgVocab BreakKind = Vocab(avkCodeOrPref, BreakKindWords, 0);
constexpr TArgVocab BreakPage = Vocab(avkCodeBool, BreakPageWords, 1);
// No entry has index -4: KeyArgCodeIndex hands it back for a word that is neither Rows nor
// SubRows.
constexpr TArgVocab RowsMeasure = Vocab(avkCodeInt, RowsMeasureWords, -4);
constexpr TArgVocab MaxAction = Vocab(avkCodeInt, MaxActionWords, 0);
constexpr TArgVocab Continue = Vocab(avkCodeBool, ContinueWords, 1);
constexpr TArgVocab ShowKind = Vocab(avkCodeInt, ShowKindWords, 0);
constexpr TArgVocab TestMode = Vocab(avkCodeBool, TestModeWords, 1);

// Arguments stand in the order KeyArgVocab counts them, from 0. Those with a null vocabulary have
// no coded words: for RecArgs, arg 1 leads to RecMove while arg 0 makes KeyArgVocab throw.
constexpr TPropKeyArg IntArg[] = {{false, katInt, nullptr}};
constexpr TPropKeyArg FloatArg[] = {{false, katFloat, nullptr}};
constexpr TPropKeyArg SwitchOnArg[] = {{false, katBool, &SwitchOn}};
constexpr TPropKeyArg SwitchOffArg[] = {{false, katBool, &SwitchOff}};
constexpr TPropKeyArg FieldsArg[] = {{false, katFields, nullptr}};
constexpr TPropKeyArg RecArgs[] = {{false, katFields, nullptr}, {false, katCodeInt, &RecMove}};
constexpr TPropKeyArg RepDelArgs[] = {{false, katCodeOrInt, &RepDel}};
constexpr TPropKeyArg CrossOrderArgs[] = {{false, katCodeBool, &CrossOrder}};
constexpr TPropKeyArg CasesByTableArgs[] = {
    {false, katStrRun, nullptr}, {true, katStr, nullptr}, {true, katStr, nullptr}};
constexpr TPropKeyArg CrossElseArgs[] = {{true, katCodeOrPref, &CrossElse}};
constexpr TPropKeyArg EqualHideArgs[] = {{false, katCodeInt, &EqualHide}};
constexpr TPropKeyArg AutoWidthExcludeArgs[] = {{false, katCodes, &AutoWidthExclude}};
constexpr TPropKeyArg AutoWidthStyleArgs[] = {{false, katCodeBool, &AutoWidthStyle}};
constexpr TPropKeyArg MaskLevelsArgs[] = {{true, katStrRun, nullptr}, {false, katInt, nullptr}};
constexpr TPropKeyArg MaskColsArgs[] = {{true, katStrRun, nullptr}, {false, katBool, &SwitchOn}};
constexpr TPropKeyArg NullIncludeArgs[] = {{false, katCodeBool, &NullInclude}};
constexpr TPropKeyArg TotalArgs[] = {{false, katFields, nullptr}, {false, katCodeInt, &TotalKind}};
constexpr TPropKeyArg TotalLevelArgs[] = {{false, katFields, nullptr}, {false, katInt, nullptr}};
constexpr TPropKeyArg ColsIfArgs[] = {
    {false, katFields, nullptr}, {false, katCodeInt, &ColsIfCond}, {false, katCodeInt, &ColsIfAction}};
constexpr TPropKeyArg ProtectArgs[] = {{false, katCodes, &Protect}};
constexpr TPropKeyArg BreakArgs[] = {{false, katCodeOrPref, &BreakAfter}, {false, katCodeOrPref, &BreakKind}};
constexpr TPropKeyArg BreakPageArgs[] = {{false, katCodeBool, &BreakPage}};
constexpr TPropKeyArg MinArgs[] = {{false, katCodeInt, &RowsMeasure}, {false, katInt, nullptr}};
constexpr TPropKeyArg MaxArgs[] = {
    {false, katCodeInt, &RowsMeasure}, {false, katInt, nullptr}, {false, katInt, &MaxAction}};
constexpr TPropKeyArg ContinueArgs[] = {{false, katCodeBool, &Continue}};
constexpr TPropKeyArg ShowKindArgs[] = {{false, katCodeInt, &ShowKind}};
constexpr TPropKeyArg TestModeArgs[] = {{false, katCodeBool, &TestMode}};
constexpr TPropKeyArg InterfaceParamArgs[] = {{false, katStrRun, nullptr}, {true, katStrRun, nullptr}};
constexpr TPropKeyArg FileListArgs[] = {{true, katStrRun, nullptr}, {true, katStrRun, nullptr}};

bool IsWord(const TArgCodeItem& item, const std::string& word) { return SameTextNoCase(item.Word, word); }

// The index of the first entry equal to word; -1 when none.
int FindEntry(const TArgVocab& vocab, const std::string& word) {
  for (int i = 0; i < vocab.Count; ++i)
    if (IsWord(vocab.Items[i], word)) return i;
  return -1;
}

}  // namespace

// Args is constexpr and its inputs are constants, so these are ready before any start-up code
// runs. A const at namespace level is local to its unit unless an extern declaration comes first.
const TPropKeyArgs KeyArgs_keySTOP = Args(IntArg);
const TPropKeyArgs KeyArgs_keyProgress = Args(FloatArg);
const TPropKeyArgs KeyArgs_parHeadShowing = Args(SwitchOnArg);
const TPropKeyArgs KeyArgs_parShowingGroup = Args(SwitchOnArg);
const TPropKeyArgs KeyArgs_parTailShowing = Args(SwitchOnArg);
const TPropKeyArgs KeyArgs_parInterfaceRepShowing = Args(SwitchOnArg);
// Read through KeyArgCodeValue, an unknown word is false for this key and the next, but true for
// the four above.
const TPropKeyArgs KeyArgs_parHeadShowingTotal = Args(SwitchOffArg);
const TPropKeyArgs KeyArgs_parTailShowingHead = Args(SwitchOffArg);
const TPropKeyArgs KeyArgs_keyRec = Args(RecArgs);
const TPropKeyArgs KeyArgs_keyREPDEL = Args(RepDelArgs);
const TPropKeyArgs KeyArgs_parCrossOrderBy = Args(FieldsArg);
const TPropKeyArgs KeyArgs_parCrossOrder = Args(CrossOrderArgs);
const TPropKeyArgs KeyArgs_parCrossCasesByTable = Args(CasesByTableArgs);
const TPropKeyArgs KeyArgs_parELSE = Args(CrossElseArgs);
const TPropKeyArgs KeyArgs_parEqualHide = Args(EqualHideArgs);
const TPropKeyArgs KeyArgs_parAutoWidthExclude = Args(AutoWidthExcludeArgs);
const TPropKeyArgs KeyArgs_parAutoWidthStyle = Args(AutoWidthStyleArgs);
const TPropKeyArgs KeyArgs_keyMaskLevels = Args(MaskLevelsArgs);
const TPropKeyArgs KeyArgs_keyMaskCols = Args(MaskColsArgs);
const TPropKeyArgs KeyArgs_parColSpanSubRows = Args(IntArg);
const TPropKeyArgs KeyArgs_parRowSpanInclude = Args(NullIncludeArgs);
const TPropKeyArgs KeyArgs_keyTotal = Args(TotalArgs);
const TPropKeyArgs KeyArgs_keyNOTOTAL = Args(FieldsArg);
const TPropKeyArgs KeyArgs_keyTotalLevel = Args(TotalLevelArgs);
const TPropKeyArgs KeyArgs_keyColsIf = Args(ColsIfArgs);
const TPropKeyArgs KeyArgs_parColsIfLevel = Args(IntArg);
const TPropKeyArgs KeyArgs_parOptionsProtect = Args(ProtectArgs);
const TPropKeyArgs KeyArgs_keyBreak = Args(BreakArgs);
const TPropKeyArgs KeyArgs_keyBreakPage = Args(BreakPageArgs);
const TPropKeyArgs KeyArgs_keyMin = Args(MinArgs);
const TPropKeyArgs KeyArgs_parGroupByMax = Args(MaxArgs);
const TPropKeyArgs KeyArgs_parGroupByContinue = Args(ContinueArgs);
const TPropKeyArgs KeyArgs_parrShowKind = Args(ShowKindArgs);
const TPropKeyArgs KeyArgs_parTestMode = Args(TestModeArgs);
const TPropKeyArgs KeyArgs_parInterfaceParam = Args(InterfaceParamArgs);
const TPropKeyArgs KeyArgs_keyDeleteFiles = Args(FileListArgs);
const TPropKeyArgs KeyArgs_keyCopyFiles = Args(FileListArgs);

// Finds the vocabulary of one argument. The result refers to the table itself, not to a copy.
const TArgVocab& KeyArgVocab(std::int32_t row, std::int32_t arg) {
  // The row is checked before KeyDefs is indexed; a row out of range and a key without arguments
  // both end as null here.
  const TPropKeyArgs* args = row >= 0 && row < KeyCount ? KeyDefs[static_cast<size_t>(row)].Args : nullptr;
  if (args == nullptr || arg < 0 || arg >= args->Count || args->Items[arg].Vocab == nullptr)
    throw EArgumentException(std::string("Argument ") + std::to_string(arg + 1) + " of " +
                             KeyName(row) + " has no coded words");
  return *args->Items[arg].Vocab;
}

// Answers the word's position, not its Value; an unknown word gives Default unchanged. With
// RowsMeasure, SubRows gives 1 and Lines gives -4.
std::int16_t KeyArgCodeIndex(std::int32_t row, std::int32_t arg, const std::string& word) {
  const TArgVocab& vocab = KeyArgVocab(row, arg);
  const int index = FindEntry(vocab, word);
  return static_cast<std::int16_t>(index >= 0 ? index : vocab.Default);
}

// Default serves as an index here. With SwitchOff, the unknown word maybe takes index 5, whose
// entry No has Value 0, so the answer is false.
bool KeyArgCodeValue(std::int32_t row, std::int32_t arg, const std::string& word) {
  const TArgVocab& vocab = KeyArgVocab(row, arg);
  int index = FindEntry(vocab, word);
  if (index < 0) index = vocab.Default;
  // Default may lie outside the list, as -4 does, so the range is tested before Items is read;
  // such a default counts as false.
  return index >= 0 && index < vocab.Count && vocab.Items[index].Value != 0;
}

// Words are tried before numbers. With RepDel, AllBefore gives -3, 12 gives 12, and abc gives the
// default -4.
std::int32_t KeyArgCodeOrInt(std::int32_t row, std::int32_t arg, const std::string& word) {
  const TArgVocab& vocab = KeyArgVocab(row, arg);
  const int index = FindEntry(vocab, word);
  if (index >= 0) return vocab.Items[index].Value;
  std::int32_t number = 0;
  return TryStrToInt(word, number) ? number : vocab.Default;
}

// Needs no key, as it reads the switch words directly. The caller's default comes back untouched,
// so a value other than 0 and 1 can mark an unknown word.
std::uint8_t KeyArgBoolWord(const std::string& word, std::uint8_t defaultValue) {
  for (const TArgCodeItem& item : SwitchWords)
    if (IsWord(item, word)) return static_cast<std::uint8_t>(item.Value);
  return defaultValue;
}

// Answers Value and puts the text after a matched prefix into rest. With BreakKind, Sheet:Abc is
// not equal to Sheet, then matches the prefix Sheet: and gives 2 with rest Abc; Page gives 1 with
// rest empty. The first entry that fits wins, so order matters where prefixes overlap.
std::int16_t KeyArgCodeOrPref(std::int32_t row, std::int32_t arg, const std::string& word,
                              std::string& rest) {
  const TArgVocab& vocab = KeyArgVocab(row, arg);
  for (int i = 0; i < vocab.Count; ++i) {
    const TArgCodeItem& item = vocab.Items[i];
    if (item.Prefix && StartsWithNoCase(item.Word, word)) {
      rest = word.substr(std::char_traits<char>::length(item.Word));
      return static_cast<std::int16_t>(item.Value);
    }
    if (!item.Prefix && IsWord(item, word)) {
      rest.clear();
      return static_cast<std::int16_t>(item.Value);
    }
  }
  // An unknown word comes back whole beside the default: for BreakKind, None and xyz both give 0,
  // but only xyz leaves text in rest.
  rest = word;
  return static_cast<std::int16_t>(vocab.Default);
}

// Turns a comma-separated list into bits by position in the vocabulary. With Protect,
// ReadOnly,AllowSort sets bits 1 and 16 of element 0, making 65538; a word given twice changes
// nothing more. Unknown words make the result false, yet the known ones stay set.
bool KeyArgCodeSet(std::int32_t row, std::int32_t arg, const std::string& list, TArgCodeSet& set) {
  const TArgVocab& vocab = KeyArgVocab(row, arg);
  set.fill(0);
  bool allKnown = true;
  int pos = 1;
  bool more = true;
  while (more) {
    std::string item;
    // The item just taken is handled even when more turns false, so the last one is not lost.
    more = NextItem(item, list, pos, ',');
    const int index = FindEntry(vocab, item);
    if (index < 0 || index >= 256) {
      allKnown = false;
      continue;
    }
    // An entry 40, for example, would be bit 8 of element 1. The unsigned 1u keeps a shift by 31
    // well defined.
    set[static_cast<size_t>(index / 32)] |= 1u << (index % 32);
  }
  return allKnown;
}

}  // namespace qel
