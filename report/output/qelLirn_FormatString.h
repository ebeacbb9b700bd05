// Format strings: literal text with bracketed commands, compiled once into a
// list of steps (everything literal computed while compiling) and executed
// per row. Malformed commands never fail: they stay literal text.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/object.h"
#include "report/engine/qelLirn_Types.h"

namespace qel {

class TRF;
class TCol;
class TCompileCode;
class TLirnData;
class TLirnField;
struct TDef;

// The parts of a field reference "[prefix~]alias.field[:format][?key=value]";
// all but the key value upper-cased, alias "A" without a point.
struct TFieldRef {
  std::string Alias, Field, Prefix, Format, KeyField, KeyValue;
};
TFieldRef SplitFieldRef(const std::string& text);

// The command vocabulary, in the order in which the words are tried.
enum TComTypes : std::int32_t {
  ctNone, ctFrame, ctLoad, ctTrimL, ctTrimR, ctTrimA, ctIfEmpty, ctIsNull, ctCutRight, ctCutMid,
  ctConv, ctCap, ctTrunc, ctLeft, ctCenter, ctRight, ctM, ctLower, ctUpper, ctDot, ctStar,
  ctFormula, ctExpStr, ctA, ctW, ctV, ctWVAnd, ctFont, ctPar, ctVar,
};
constexpr int ComTypeCount = ctVar + 1;

struct TComTypeInfo {
  const char* Word;
  std::int32_t ArgCount;
  bool FirstIsWidth;
};
extern const std::array<TComTypeInfo, ComTypeCount> ComTypeInfos;

constexpr int FormatArgCount = 6;

class TFormatCommands;
class TFormatStringReestrs;
struct TFormatCommand;
using TFormatApply = void (*)(TFormatCommands& list, TFormatCommand& step);

// One piece of a join: a literal text, or the result of an earlier step.
struct TFormatJoinPart {
  std::string Text;
  std::int32_t Ref = -1;  // step index, or -1 for the text
};

// One step of a compiled format string as compiled: what it does and reads,
// without what it computed. Each input points either at the step's own
// literal text or at the result of an earlier step, so that the apply
// procedure reads every argument the same way.
struct TFormatStepCode {
  TFormatApply Apply = nullptr;  // nil: the result was computed while compiling
  TComTypes Type = ctNone;
  bool NumWanted = false;  // the step is the whole width of a width command
  std::array<std::string, FormatArgCount> Args;
  std::array<std::int32_t, FormatArgCount> Refs{-1, -1, -1, -1, -1, -1};  // step index or -1
  std::array<const std::string*, FormatArgCount> In{};
  // In SQL text: the command's own apply, run over the values of data its
  // inputs hold (the step's Apply then keeps them data).
  TFormatApply ValueApply = nullptr;
  // In SQL text, wanted as a number: the number is read from data.
  bool NumData = false;
  // The literal width, or -1 page, -2 horizontal page, -3 column width;
  // WidthRef is the step whose number is the width.
  std::int32_t Width = 0;
  std::int32_t WidthRef = -1;
  const std::int32_t* WidthIn = nullptr;
  std::int32_t WVIndex = -1;  // the "W"/"V" step an "&" continues
  bool IsWV = false;
  bool BreakChars = false;
  bool DataDependent = false;
  // A join of all the pieces of a text between commands, in order, built
  // into the one result at each execution.
  std::vector<TFormatJoinPart> Parts;
  // A copy made by assignment shares the compiled formula; the last list
  // that uses it frees it.
  std::shared_ptr<TCompileCode> Formula;
  TDef* Var = nullptr;  // the bound variable of a "=" step
  // Field and caption steps: the reference and what it was bound to.
  TFieldRef Ref;
  bool RefResolved = false;
  bool NamedAlias = false;  // the alias is not a letter of the part's sources
  TCol* Col = nullptr;
  TLirnData* Data = nullptr;
  TLirnField* Field = nullptr;
  TLirnField* KeyFieldBound = nullptr;
};

struct TFormatCommand : TFormatStepCode {
  std::string Result;
  std::int32_t NumResult = 0;
  std::string Rest;  // what a "W"/"V" keeps for its "&" steps
  bool DataResult = false;  // in SQL text: the result is a value of data
};

class TFormatCommands {
public:
  explicit TFormatCommands(TRF* owner);
  TFormatCommands(const TFormatCommands& other);
  TFormatCommands& operator=(const TFormatCommands& other);
  ~TFormatCommands();

  // Runs every step, or only those that are not data-dependent once the
  // list is prepared; the value is the last step's result.
  std::string Execute(std::int32_t pageWidth, std::int32_t tableWidth, std::int32_t colWidth,
                      bool cellContext, TCol* currentCol, std::int32_t level);
  void Prepare(bool cellContext, TCol* currentCol, std::int32_t level);
  std::string ExecuteRest(std::int32_t pageWidth, std::int32_t tableWidth, std::int32_t colWidth);
  // Extends a literal last result, or joins the text to the last result.
  void AddText(const std::string& text, bool before);
  // Binds the names of variables once, so that each execution reads their
  // current values without a lookup.
  void ResolveRefs();
  // Withdraws the list from the run's registry without freeing it.
  void Unregister();

  std::vector<std::unique_ptr<TFormatCommand>> Items;
  TRF* Owner = nullptr;
  TRepType RepType = rtNone;
  bool Markup = false;
  bool Fragment = false;
  bool UsesFonts = false;
  bool Utf8 = false;
  // The list builds an SQL statement: what its steps read from data, and
  // what its commands make of that, is marked as data, so that it goes in
  // where its place allows (PutSQLData).
  bool SQLText = false;
  // What the steps read from data (a row, a variable of data, a file, a
  // formula of data) comes out marked, to be placed where the result
  // lands; an SQL statement's list always marks.
  bool MarksData = false;
  bool Prepared = false;
  bool CellContext = false;
  // Field steps read the report's columns, never the data source: the
  // standard caption of a group head names the group's values, and by the
  // time a head is written the source has already moved to the next record.
  bool ReadsColumns = false;
  // A column's field step gives the value as its field does, not the
  // cell's text: the result is escaped where it lands.
  bool PlainColumns = false;
  std::int32_t PageWidth = 0, TableWidth = 0, ColWidth = 0;
  std::int32_t Level = -1;
  TCol* CurrentCol = nullptr;
  std::string LineBreak;
  bool BlankAsNbsp = false;
  // Points every step's inputs at its literal texts or earlier results.
  void BindInputs();
  // Literal text escaped for the document the list writes into.
  std::string Escape(const std::string& text) const;
  // Whether a value from data goes into the result as text of the document:
  // in a marked-up text, and in a fragment of the document whose markup
  // the script wrote.
  bool EscapesData() const { return Markup || (Fragment && !MarksData); }

  bool Resolved = false;
  // RTF fragments carry their own colour table and font list; with a
  // computed font description the header is built at each execution.
  std::vector<std::int32_t> FragmentColors;
  std::vector<std::string> FragmentFonts;
  bool LateRTFHeader = false;
  std::string RTFHeader() const;

private:
  friend class TFormatStringReestrs;
  bool executing_ = false;
  bool registered_ = false;
  void Register();
  static TCol* BindableCol(TCol* col);
  void ResolveFieldStep(TFormatCommand& step);
  void RunSteps(bool dataDependent, bool other);
};

// Every compiled format string of a run, so that the preparation of a
// report resolves their references in one sweep. Held by the run and freed
// with its state; a list withdraws itself when it goes.
class TFormatStringReestrs : public TObject {
public:
  ~TFormatStringReestrs() override;
  std::vector<TFormatCommands*> Lists;
  void Remove(TFormatCommands* list);
};
// The run's registry, made on first use.
TFormatStringReestrs& FormatRegistry(TRF* run);
// ResolveRefs of every registered list.
void ResolveFormatRefs(TRF* run);
// Whether a registered list has a step that runs a formula or looks a
// record up by a key, or whose field is named only when it runs.
bool FormatsRunFormulas(TRF* run);

struct TFormatOptions {
  bool Markup = false;
  bool Fragment = false;
  bool AltEscape = false;
  bool WrapRTF = true;
  bool Utf8 = false;
  bool SQLText = false;
  bool MarksData = false;
  TRepType RepType = rtNone;  // without a run
};

// Nil for the empty text. The report type comes from the run (none without
// one). A width, count or position that is not an integer raises
// EConvertError.
std::unique_ptr<TFormatCommands> ParseFormatString(const std::string& text, TRF* run,
                                                   const TFormatOptions& options);
// Adds the text to the list, or compiles it as a new list for nil (markup,
// fragment, alternate escape and UTF-8 off).
TFormatCommands* AppendFormatText(TFormatCommands* list, const std::string& text, TRF* run,
                                  bool before);
// HTMLEscapeText with the list's break text and blank mode.
void EscapeWithOwnerBreak(std::string& text, const TFormatCommands& list);
// An inserted fragment whose body is a compiled list: the style text joins
// the run's styles (by the run's report type), and the literal pieces the
// list holds (plain literals, and the literal prefix or suffix a step joins
// to another step's result) follow the new style names.
void MergeInsertedStylesIntoList(TRF* run, const std::string& styleText, TFormatCommands& list);
// Compiles, runs once and frees: key arguments use cell context off, column
// width 10 and level -1.
std::string EvalFormatString(const std::string& text, TRF* run, bool cellContext,
                             std::int32_t pageWidth, std::int32_t tableWidth,
                             std::int32_t colWidth, std::int32_t level, bool markup,
                             bool fragment, bool sqlText = false, bool marksData = false);

}  // namespace qel
