// A report key script prepared for running: the script and the files it
// includes with -ParamFile, cut into tokens (one per word, keeping only where
// the word lies and a few flags), each classified against the key table as a
// key, a parameter, an argument or an unknown word; the script's variables;
// and the errors of preparation and run.
//
// A token's text is cut out of its script again each time it is read, with
// its escapes resolved and the variables substituted as they are at that
// moment, so a handler always sees the current values.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_KeyTypes.h"
#include "report/engine/qelLirn_SQLData.h"

namespace qel {

class TRF;

// ---- Script variables ----------------------------------------------------------

enum TVarKind : std::int32_t {
  vkSystem,   // set by the engine
  vkUser,     // set by the script's keys and the parameter dialog
  vkSynonym,  // set by -Syn
};

// Where a variable's value came from. The script's own text is code the
// author meant; what a user typed into the dialog, what was read from a row
// and what a server said are data, which substitution never lets become
// code: neither a command of a format string nor the end of an SQL literal.
enum TValueOrigin : std::uint8_t {
  voScript,  // written in the script (literals, variables set from literals)
  voData,    // typed, read from data or taken from a message
  voQuoted,  // a message quoting data, kept as the engine has always kept
             // it: apostrophes doubled and format-string specials escaped
  voDataDate,  // a date typed into a date element of the dialog
};
inline TValueOrigin OriginOf(bool fromData) { return fromData ? voData : voScript; }

// How a word that takes variable values is used, which decides what a value
// from data must be guarded against.
enum TSubstUse : std::uint8_t {
  suText,    // kept as text: values go in as they are
  suFormat,  // read as a format string: brackets of data values are escaped
  suSQL,     // SQL text read as a format string: data values go in marked,
             // to be placed by the reading of the whole statement (PutSQLData)
  suMarked,  // read as a format string whose result is placed afterwards
             // (an element's alternative, a page header, a file name): data
             // values go in marked, so that the placement knows them
};

// Where a text made of several values came from: the script when all of it
// is, a message kept quoted when that is all the data in it, else data.
TValueOrigin CombinedOrigin(TValueOrigin a, TValueOrigin b);

struct TDef {
  std::string Name;
  std::string Value;
  TVarKind Kind = vkUser;
  TValueOrigin Origin = voScript;

  void AssignTo(TDef& dest) const;
  // The value as it reads: a message kept quoted without its quoting.
  std::string PlainValue() const;
};

// The variables of one script, kept sorted by name length, longest first, and
// equal lengths by name without regard to ASCII case; names that differ only
// in case are one variable. A TDef keeps its address for the life of the list
// (a pack variable and the parameter dialog hold on to theirs).
class TDefs {
public:
  TDefs() = default;
  TDefs(const TDefs&) = delete;
  TDefs& operator=(const TDefs&) = delete;

  // The variable of that name, created in its sorted place when missing; an
  // existing one takes the value only when replace is set, and keeps its
  // name and kind.
  // The origin goes with the value: a replaced value takes the new one's.
  TDef* SetVar(const std::string& name, const std::string& value, TVarKind kind, bool replace,
               TValueOrigin origin = voScript);
  // The name is upper-cased ASCII-only before comparing, so Cyrillic names are
  // found only with their own case.
  TDef* FindVar(const std::string& name) const;
  std::string GetVarValue(const std::string& name) const;
  TDef* GetItem(int index) const;
  int Count() const { return static_cast<int>(FItems.size()); }

  // Replaces [%name] and %name references in place, scanning from the right
  // so that an inserted value is never scanned again. Unknown names stay.
  // A value from data is guarded as the use asks; the answer is where the
  // values that went in came from (CombinedOrigin), voScript for none.
  TValueOrigin Substitute(std::string& text, TSubstUse use = suText) const;

  // The variable the parameter dialog changed last; nil when none. Every
  // TDef lives as long as the list, so it never dangles.
  TDef* LastChanged = nullptr;

private:
  // Index of the item named like text[pos .. pos + length - 1], or -1.
  int FindBracketName(const std::string& text, int pos, int length) const;

  std::vector<std::unique_ptr<TDef>> FItems;
};

// ---- Texts, errors and tokens --------------------------------------------------

struct TLirnFile {
  std::string Name;  // as the caller gave it, or as written after -ParamFile
  std::string Text;  // bytes as read
};

struct TLirnErr {
  std::int32_t ParIndex;  // the token the error refers to
  TLirnErrCode Code;
  std::string Text;       // the formatted message
};

// One word of the script. Kind: -2 unknown word, -1 argument, 0 key, n >= 1 a
// parameter n levels below its key; Key is the row for kinds 0 and above.
// The one-byte fields come first, so that a token takes 16 bytes: a long
// script has a token for every word.
struct TLirnPar {
  std::uint8_t FileIndex = 0;
  std::int8_t Kind = 0;
  bool HasEscapes = false;    // UnescapeText must run on the word
  bool HasVars = false;       // the word holds a "%"
  std::int32_t StartPos = 0;  // 1-based, quotes of a wholly quoted word left out
  std::int32_t EndPos = 0;    // StartPos - 1 for an empty quoted word
  std::int32_t Key = 0;
};

// One executed top-level key: its token and the bits its handlers set.
struct TIndOfKeys {
  std::int32_t ParIndex = 0;
  std::int32_t Flags = 0;
};

// An open row of the classification: a key, its parameter, a parameter of
// that parameter ...
struct TMemKey {
  std::int32_t Row = 0;
};

// At most this many texts (the script and its inclusions): a token keeps its
// text's index in one byte.
constexpr int MaxLirnFiles = 256;

class TLirnPars {
public:
  TLirnPars(const TKeyProcArray* handlers, TRF* owner);
  TLirnPars(const TLirnPars&) = delete;
  TLirnPars& operator=(const TLirnPars&) = delete;

  // ---- Tokens
  int Count() const { return static_cast<int>(FPars.size()); }
  // Nil outside the tokens.
  TLirnPar* GetPar(int index);
  const TLirnPar* GetPar(int index) const;
  TLirnPar* GetCurrentPar() { return GetPar(Cursor); }
  // Appends a token and classifies it.
  TLirnPar& AddPar(int fileIndex, std::int32_t startPos, std::int32_t endPos, bool hasVars,
                   bool hasEscapes);
  // The word as a handler sees it: escapes resolved, then variables
  // substituted. The empty text for any index outside the tokens.
  // origin, when given, tells where the values that went into the text came
  // from (voScript when none did).
  std::string GetText(int index, TSubstUse use = suText, TValueOrigin* origin = nullptr) const;
  std::string GetText(const TLirnPar& par, TSubstUse use = suText,
                      TValueOrigin* origin = nullptr) const;
  // The characters as written.
  std::string GetRawText(int index) const;
  std::string GetRawText(const TLirnPar& par) const;
  // Name of the text the token comes from; empty outside the tokens.
  std::string GetFileName(int index) const;

  // ---- Errors
  void AddErr(std::int32_t parIndex, TLirnErrCode code, const std::string& text);

  // ---- Classification (state kept between words while a script is parsed)
  void ClassifyPar(TLirnPar& par);
  // Matches text against the open rows from the innermost out, and last as a
  // key; a match closes the rows above it and opens itself.
  bool FindInNesting(const std::string& text);
  void ResetParseState();

  // Leaves the cursor on the last declared argument of CurKey: for a
  // handler that reads none of them.
  void SkipKeyArgs();

  // Drops the newest token (a -ParamFile that is followed by a file name).
  void RemoveLastPar() { FPars.pop_back(); }
  // Makes room for about that many more tokens at once, so that a long
  // script does not copy its tokens again each time the list grows.
  void ReserveMore(int count) { FPars.reserve(FPars.size() + static_cast<size_t>(count)); }

  std::deque<TLirnFile> Files;  // stable addresses while inclusions add texts
  std::vector<TLirnErr> Errs;
  TDefs Defs;

  const TKeyProcArray* Handlers;  // the handler table dispatched through
  TRF* Owner;                     // the run context handed to every handler
  std::int32_t Cursor = 0;
  std::int32_t TopKey = -1;  // parsing: row of the latest word; running: the top-level key
  std::int32_t CurKey = 0;   // the key or parameter being dispatched
  bool TestMode = false;     // walk the keys without running their handlers
  std::vector<TIndOfKeys> History;
  std::int32_t HistoryTop = -1;  // index into History: it grows during a run
  std::int64_t PauseMs = 0;      // time spent waiting for the user, not counted as running

  // Classification state.
  std::int32_t PendingArgs = 0;
  std::int32_t SearchKey = -1;
  std::vector<TMemKey> Nesting;  // depth = size

private:
  std::vector<TLirnPar> FPars;
};

// ---- Key recognition -----------------------------------------------------------

// The row a word names: without a current key (key < 0) a level-0 row for a
// word "-" + its word; with one, a parameter of that key (through link rows).
// Words are compared after upper-casing ASCII letters. -1 when nothing
// matches; never a link row.
std::int32_t FindParamOrKey(const std::string& word, std::int32_t key);
// W (already upper case) among the rows from start: row start alone when
// single, else the run of rows at `level` from start, following link rows.
std::int32_t SearchParamRows(const std::string& upperWord, std::int32_t level,
                             std::int32_t start, bool single);

// ---- Execution -------------------------------------------------------------------

// How the executor reports to the run entry; any of them may be nil.
struct TLirnExecCallbacks {
  void (*PrepareFailed)(TRF* run, TLirnPars& list) = nullptr;
  // number is the token's index + 1.
  void (*UnknownKey)(TRF* run, std::int32_t number, const std::string& word) = nullptr;
  void (*TraceKey)(TRF* run) = nullptr;       // before each key while tracing
  void (*Stopped)(TRF* run) = nullptr;        // after the key that set the stop flag
  // An exception other than an abort ended a key; the message names it and
  // the token it happened at.
  void (*RunException)(TRF* run, const std::string& message) = nullptr;
};

// Clears the list's errors and tokenizes the script text into it under
// mainName. False when the script or an inclusion could not be read.
bool PrepareKeys(const std::string& text, TLirnPars& list, const std::string& mainName);

// Runs a key script in the run context: prepares it when asked (the time
// taken goes to prepareMs), then dispatches one top-level key after the
// other. trace and stopped are read after every key, as handlers and the
// window change them. True only when the script ran to its end; an abort
// ends it quietly, any other exception through RunException (what the
// callbacks raise passes on). The decimal separator is restored after the
// run, however it ends.
bool ExecuteKeys(const std::string& text, const TKeyProcArray* handlers, TRF* run, bool prepare,
                 TLirnPars& list, const TLirnExecCallbacks& callbacks, const bool& trace,
                 const bool& stopped, bool& unknownSeen, std::int32_t& prepareMs,
                 const std::string& mainName);
// Records the key at the cursor in the history, then dispatches it.
void RunTopKey(TLirnPars& list, std::int32_t key);
// Runs one key or parameter at the cursor: its OnKey, each parameter that
// follows (recursively), then its OnEnd.
void DispatchKey(TLirnPars& list, std::int32_t key, bool topLevel);

// ---- Tokenizer -----------------------------------------------------------------

// Tokenizes a text into the list: with an empty fileName the main text under
// mainName, otherwise the file (read as bytes, name relative to the current
// folder). Tokens are appended. False when a file could not be included; the
// one error naming it is in Errs, and the tokens made before it stay.
bool ParseKeyText(TLirnPars& list, const std::string& fileName, const std::string& mainName,
                  const std::string& mainText);

// One word of a text: its extent (1-based) and what retrieving it must do.
struct TScannedWord {
  std::int32_t StartPos = 0;
  std::int32_t EndPos = 0;
  bool HasEscapes = false;
  bool HasVars = false;
};

// The next word of text from pos on, skipping blanks and comments; pos moves
// past it. False at the end of the text.
bool NextWord(const std::string& text, std::int32_t& pos, TScannedWord& word);

// Resolves the escapes of text[from .. to] in place: double quotes go, "##"
// is "#", "#ddd" the character ddd mod 256, "~`" CR LF, comments go.
// Characters produced are not scanned again.
void UnescapeText(std::string& text, std::int32_t from, std::int32_t to);

}  // namespace qel
