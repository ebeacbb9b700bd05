#include "report/engine/qelLirn_Keys.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "core/qelcls.h"
#include "core/qelmessages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/process.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_Files.h"
#include "report/engine/qelLirn_KeyDefs.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Markup.h"
#include "report/engine/qelLirn_SQLData.h"

namespace qel {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Position of the first CR or LF in text[from .. to]; 0 when none.
int LineBreakFrom(const std::string& text, int from, int to) {
  for (int p = from; p <= to; ++p)
    if (IsLineBreak(At(text, p))) return p;
  return 0;
}

// Position of the "*/" that closes a comment opened at `open`, within
// text[.. to]; 0 when none.
int CommentCloseFrom(const std::string& text, int open, int to) {
  for (int p = open + 2; p < to; ++p)
    if (At(text, p) == '*' && At(text, p + 1) == '/') return p;
  return 0;
}

bool FollowedBy(const std::string& text, int pos, char c) {
  return pos < Len(text) && At(text, pos + 1) == c;
}

}  // namespace

// ---- Script variables ----------------------------------------------------------

void TDef::AssignTo(TDef& dest) const {
  dest.Name = Name;
  dest.Value = Value;
  dest.Kind = Kind;
  dest.Origin = Origin;
}

TDef* TDefs::SetVar(const std::string& name, const std::string& value, TVarKind kind,
                    bool replace, TValueOrigin origin) {
  size_t place = 0;
  for (; place < FItems.size(); ++place) {
    TDef& item = *FItems[place];
    if (item.Name.size() > name.size()) continue;
    if (item.Name.size() < name.size()) break;
    const int order = CompareNoCase(name, item.Name);
    if (order == 0) {
      if (replace) {
        item.Value = value;
        item.Origin = origin;
      }
      return &item;
    }
    if (order < 0) break;
  }
  auto def = std::make_unique<TDef>();
  def->Name = name;
  def->Value = value;
  def->Kind = kind;
  def->Origin = origin;
  return FItems.insert(FItems.begin() + static_cast<std::ptrdiff_t>(place), std::move(def))->get();
}

TDef* TDefs::FindVar(const std::string& name) const {
  const std::string upper = UpperCase(name);
  for (const auto& item : FItems) {
    if (item->Name.size() > upper.size()) continue;
    if (item->Name.size() < upper.size()) break;
    const bool same = std::equal(upper.begin(), upper.end(), item->Name.begin(), [](char u, char c) {
      return static_cast<unsigned char>(u) == LibUpperTable[static_cast<unsigned char>(c)];
    });
    if (same) return item.get();
  }
  return nullptr;
}

std::string TDefs::GetVarValue(const std::string& name) const {
  const TDef* def = FindVar(name);
  return def ? def->Value : std::string();
}

TDef* TDefs::GetItem(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FItems[static_cast<size_t>(index)].get();
}

int TDefs::FindBracketName(const std::string& text, int pos, int length) const {
  int low = 0;
  int high = Count() - 1;
  while (low <= high) {
    const int middle = low + (high - low) / 2;
    const std::string& name = FItems[static_cast<size_t>(middle)]->Name;
    int order;  // of the item against the name sought
    if (Len(name) != length)
      order = Len(name) > length ? -1 : 1;
    else
      order = CompareAtNoCase(name, text, pos);
    if (order == 0) return middle;
    if (order < 0)
      low = middle + 1;
    else
      high = middle - 1;
  }
  return -1;
}

std::string TDef::PlainValue() const {
  return Origin == voQuoted ? ReplaceAll(UnescapeFormatData(Value), "''", "'") : Value;
}

namespace {

// The text a variable's value puts into a word of that use. A message kept
// quoted is a format string's literal text already. A marked value is read
// as a format string with the rest of its word, so its name is escaped
// as its value is.
std::string GuardedValue(const TDef& def, TSubstUse use) {
  if (def.Origin == voScript || use == suText) return def.Value;
  const std::string name = EscapeFormatData(def.Name);
  const bool marked = use == suSQL || use == suMarked;
  if (def.Origin == voQuoted) return marked ? MarkedSQLData(sdkQuoted, name, def.Value) : def.Value;
  if (!marked) return EscapeFormatData(def.Value);
  const std::string value = use == suSQL ? SQLTextOfValue(def) : def.Value;
  return MarkedSQLData(sdkVariable, name, EscapeFormatData(value));
}

}  // namespace

TValueOrigin CombinedOrigin(TValueOrigin a, TValueOrigin b) {
  if (a == voScript || a == b) return b;
  if (b == voScript) return a;
  // Two kinds of data: what is kept quoted and what is not cannot be told
  // apart any more, so the whole is data to be quoted.
  return voData;
}

TValueOrigin TDefs::Substitute(std::string& text, TSubstUse use) const {
  TValueOrigin origin = voScript;
  // A closing "]" is looked for no further than the end the text had before
  // any value was put in, so that the text of a value put in further right
  // never closes a reference that stands before it.
  const int startLength = Len(text);
  int i = startLength - 1;  // a "%" in the last position is never a reference
  while (i >= 1) {
    if (At(text, i) != '%') {
      --i;
      continue;
    }
    if (i > 1 && At(text, i - 1) == '[') {
      const int last = std::min({i + 100, startLength, Len(text)});
      int close = 0;
      for (int j = i + 1; j <= last && !close; ++j)
        if (At(text, j) == ']') close = j;
      if (!close) {
        --i;
        continue;
      }
      const int found = FindBracketName(text, i + 1, close - i - 1);
      if (found < 0) {
        --i;
        continue;
      }
      const TDef& def = *FItems[static_cast<size_t>(found)];
      origin = CombinedOrigin(origin, def.Origin);
      ReplaceRange(text, GuardedValue(def, use), i - 1, close);
      i -= 2;
      continue;
    }
    for (const auto& item : FItems) {
      if (MatchAtNoCase(item->Name, text, i + 1)) {
        origin = CombinedOrigin(origin, item->Origin);
        ReplaceRange(text, GuardedValue(*item, use), i, i + Len(item->Name));
        break;
      }
    }
    --i;
  }
  return origin;
}

// ---- Tokens ----------------------------------------------------------------------

TLirnPars::TLirnPars(const TKeyProcArray* handlers, TRF* owner) : Handlers(handlers), Owner(owner) {}

TLirnPar* TLirnPars::GetPar(int index) {
  if (index < 0 || index >= Count()) return nullptr;
  return &FPars[static_cast<size_t>(index)];
}

const TLirnPar* TLirnPars::GetPar(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return &FPars[static_cast<size_t>(index)];
}

TLirnPar& TLirnPars::AddPar(int fileIndex, std::int32_t startPos, std::int32_t endPos,
                            bool hasVars, bool hasEscapes) {
  TLirnPar& par = FPars.emplace_back();
  par.FileIndex = static_cast<std::uint8_t>(fileIndex);
  par.StartPos = startPos;
  par.EndPos = endPos;
  par.HasVars = hasVars;
  par.HasEscapes = hasEscapes;
  ClassifyPar(par);
  return par;
}

std::string TLirnPars::GetRawText(const TLirnPar& par) const {
  if (par.FileIndex >= Files.size()) return std::string();
  return Slice(Files[par.FileIndex].Text, par.StartPos, par.EndPos);
}

std::string TLirnPars::GetText(const TLirnPar& par, TSubstUse use, TValueOrigin* origin) const {
  std::string text = GetRawText(par);
  // Escapes first: a substituted value is never unescaped.
  if (par.HasEscapes) UnescapeText(text, 1, Len(text));
  // A word placed after it is evaluated holds no mark of its own: only the
  // values put in are marked.
  if (use == suMarked) text.erase(std::remove_if(text.begin(), text.end(), IsSQLMark), text.end());
  const TValueOrigin took = par.HasVars ? Defs.Substitute(text, use) : voScript;
  if (origin) *origin = took;
  return text;
}

std::string TLirnPars::GetText(int index, TSubstUse use, TValueOrigin* origin) const {
  const TLirnPar* par = GetPar(index);
  if (origin) *origin = voScript;
  return par ? GetText(*par, use, origin) : std::string();
}

std::string TLirnPars::GetRawText(int index) const {
  const TLirnPar* par = GetPar(index);
  return par ? GetRawText(*par) : std::string();
}

std::string TLirnPars::GetFileName(int index) const {
  const TLirnPar* par = GetPar(index);
  if (!par || par->FileIndex >= Files.size()) return std::string();
  return Files[par->FileIndex].Name;
}

void TLirnPars::AddErr(std::int32_t parIndex, TLirnErrCode code, const std::string& text) {
  Errs.push_back(TLirnErr{parIndex, code, text});
}

// ---- Key recognition -----------------------------------------------------------

namespace {

const TKeyDef& Row(std::int32_t key) { return KeyDefs[static_cast<size_t>(key)]; }

bool IsRow(std::int32_t key) { return key >= 0 && key < KeyCount; }

// The first level-0 plain row of each key word: every key word of a script is
// looked up here, so the table is not walked for each.
std::int32_t FindKeyRow(const std::string& upperWord) {
  static const std::unordered_map<std::string, std::int32_t> keyRows = [] {
    std::unordered_map<std::string, std::int32_t> rows;
    for (std::int32_t key = 0; key < KeyCount; ++key)
      if (Row(key).Level == 0 && !IsLinkRow(key)) rows.emplace(Row(key).Word, key);
    return rows;
  }();
  const auto found = keyRows.find(upperWord);
  return found == keyRows.end() ? -1 : found->second;
}

}  // namespace

std::int32_t SearchParamRows(const std::string& upperWord, std::int32_t level,
                             std::int32_t start, bool single) {
  if (single)
    return IsRow(start) && !IsLinkRow(start) && upperWord == Row(start).Word ? start : -1;
  for (std::int32_t row = std::max(start, 0); row < KeyCount; ++row) {
    const int rowLevel = Row(row).Level;
    if (rowLevel > level) continue;  // a parameter of a parameter
    if (rowLevel < level) return -1;
    std::int32_t target = row;
    bool targetSingle = false;
    std::int32_t targetLevel = 0;
    if (ResolveKeyLink(target, targetSingle, targetLevel)) {
      const std::int32_t found = SearchParamRows(upperWord, targetLevel, target, targetSingle);
      if (found != -1) return found;
    } else if (upperWord == Row(row).Word) {
      return row;
    }
  }
  return -1;
}

std::int32_t FindParamOrKey(const std::string& word, std::int32_t key) {
  const std::string upperWord = UpperStr(word);
  const bool dashed = !upperWord.empty() && upperWord[0] == '-';
  if (key < 0) return dashed ? FindKeyRow(upperWord.substr(1)) : -1;
  if (dashed || !IsRow(key)) return -1;
  bool single = false;
  std::int32_t level = 0;
  ResolveKeyLink(key, single, level);
  return SearchParamRows(upperWord, Row(key).Level + 1, key + 1, false);
}

void TLirnPars::ResetParseState() {
  Nesting.clear();
  PendingArgs = 0;
  TopKey = -1;
}

bool TLirnPars::FindInNesting(const std::string& text) {
  for (;;) {
    const std::int32_t row = FindParamOrKey(text, SearchKey);
    TopKey = row;
    if (row >= 0) {
      Nesting.push_back(TMemKey{row});
      return true;
    }
    if (SearchKey == -1) return false;
    if (Nesting.size() > 1) {
      Nesting.pop_back();
      SearchKey = Nesting.back().Row;
    } else {
      Nesting.clear();
      SearchKey = -1;
    }
  }
}

void TLirnPars::ClassifyPar(TLirnPar& par) {
  if (PendingArgs > 0) {  // an argument, whatever it looks like
    par.Kind = -1;
    par.Key = 0;
    --PendingArgs;
    return;
  }
  SearchKey = Nesting.empty() ? -1 : Nesting.back().Row;
  if (FindInNesting(GetText(par))) {
    const int depth = static_cast<int>(Nesting.size());
    par.Key = TopKey;
    par.Kind = static_cast<std::int8_t>(depth > 1 ? depth - 1 : 0);
    PendingArgs = Row(TopKey).ArgCount;
  } else {
    par.Kind = -2;
    par.Key = 0;
    PendingArgs = 0;
    Nesting.clear();
  }
}

// ---- Tokenizer -----------------------------------------------------------------

namespace {

// Skips blanks and comments from pos; pos ends on the first character of a
// word or past the end.
void SkipBlanksAndComments(const std::string& text, std::int32_t& pos) {
  const int length = Len(text);
  while (pos <= length) {
    const char c = At(text, pos);
    if (IsBlankLike(c)) {
      ++pos;
    } else if (c == '/' && FollowedBy(text, pos, '/')) {
      const int lineBreak = LineBreakFrom(text, pos + 2, length);
      pos = lineBreak ? lineBreak : length + 1;
    } else if (c == '/' && FollowedBy(text, pos, '*')) {
      const int close = CommentCloseFrom(text, pos, length);
      pos = close ? close + 2 : length + 1;
    } else {
      return;
    }
  }
}

// Scans the word starting at pos: on return its last character is end and
// pos is where the search for the next word goes on. quotes counts the
// double quotes that opened or closed a quoted stretch.
void ScanWord(const std::string& text, std::int32_t& pos, std::int32_t& end, int& quotes,
              TScannedWord& word) {
  const int length = Len(text);
  bool inQuotes = false;
  int p = pos;
  while (p <= length) {
    const char c = At(text, p);
    if (c == '"') {
      inQuotes = !inQuotes;
      ++quotes;
      ++p;
    } else if (c == '#') {
      word.HasEscapes = true;
      ++p;
    } else if (c == '%') {
      word.HasVars = true;
      ++p;
    } else if (c == '~' && FollowedBy(text, p, '`')) {
      word.HasEscapes = true;
      p += 2;
    } else if (c == '/' && FollowedBy(text, p, '/')) {
      if (!inQuotes) break;  // the comment is skipped before the next word
      // Inside quotes the rest of the line goes and the word goes on.
      word.HasEscapes = true;
      const int lineBreak = LineBreakFrom(text, p + 2, length);
      p = lineBreak ? lineBreak : length + 1;
    } else if (c == '/' && FollowedBy(text, p, '*')) {
      const int close = CommentCloseFrom(text, p, length);
      const int after = close ? close + 2 : length + 1;
      if (!inQuotes && (after > length || IsBlankLike(At(text, after)))) break;
      word.HasEscapes = true;
      p = after;
    } else if (IsBlankLike(c) && !inQuotes) {
      break;
    } else {
      ++p;
    }
  }
  end = p - 1;
  pos = p;
}

}  // namespace

bool NextWord(const std::string& text, std::int32_t& pos, TScannedWord& word) {
  SkipBlanksAndComments(text, pos);
  if (pos > Len(text)) return false;
  word = TScannedWord{};
  const std::int32_t start = pos;
  std::int32_t end = start;
  int quotes = 0;
  ScanWord(text, pos, end, quotes, word);
  const bool whollyQuoted =
      end > start && At(text, start) == '"' && At(text, end) == '"' && quotes == 2;
  if (whollyQuoted) {
    word.StartPos = start + 1;
    word.EndPos = end - 1;
  } else {
    word.StartPos = start;
    word.EndPos = end;
    if (quotes > 0) word.HasEscapes = true;
  }
  return true;
}

void UnescapeText(std::string& text, std::int32_t from, std::int32_t to) {
  from = std::max(from, 1);
  to = std::min(to, Len(text));
  if (from > to) return;
  // Built afresh rather than cut in place, so a long word costs one pass.
  std::string result = text.substr(0, static_cast<size_t>(from - 1));
  int i = from;
  while (i <= to) {
    const char c = At(text, i);
    if (c == '"') {
      ++i;
    } else if (c == '#' && i < to && At(text, i + 1) == '#') {
      result += '#';
      i += 2;
    } else if (c == '#' && i + 3 <= to && IsDigit(At(text, i + 1)) && IsDigit(At(text, i + 2)) &&
               IsDigit(At(text, i + 3))) {
      const int code = (At(text, i + 1) - '0') * 100 + (At(text, i + 2) - '0') * 10 +
                       (At(text, i + 3) - '0');
      result += static_cast<char>(code % 256);
      i += 4;
    } else if (c == '~' && i < to && At(text, i + 1) == '`') {
      result += "\r\n";
      i += 2;
    } else if (c == '/' && i < to && At(text, i + 1) == '*') {
      const int close = CommentCloseFrom(text, i, to);
      i = close ? close + 2 : to + 1;
    } else if (c == '/' && i < to && At(text, i + 1) == '/') {
      const int lineBreak = LineBreakFrom(text, i + 2, to);
      i = lineBreak ? lineBreak : to + 1;  // the line break stays
    } else {
      result += c;
      ++i;
    }
  }
  result.append(text, static_cast<size_t>(to), std::string::npos);
  text = std::move(result);
}

namespace {

bool TokenizeText(TLirnPars& list, int fileIndex, std::vector<std::string>& including);

std::string IncludeErrorText(TLirnErrCode code, const std::string& argument) {
  return Format(LirnErrorTexts[code], {Variant(argument)});
}

// Includes the file `name` (as written after -ParamFile) at this point of the
// token list. including holds the full names of the files being included,
// so a file that includes itself, directly or through others, is refused
// instead of recursing without end.
bool IncludeFile(TLirnPars& list, const std::string& name, std::vector<std::string>& including) {
  const int parIndex = list.Count();
  const std::string fullName = ExpandFileName(name);
  if (std::find(including.begin(), including.end(), fullName) != including.end()) {
    list.AddErr(parIndex, recGeneralError,
                IncludeErrorText(recGeneralError, "Циклическое включение файла: " + name));
    return false;
  }
  if (static_cast<int>(list.Files.size()) >= MaxLirnFiles) {
    list.AddErr(parIndex, recGeneralError,
                IncludeErrorText(recGeneralError, "Слишком много включаемых файлов: " + name));
    return false;
  }
  list.Files.push_back(TLirnFile{name, std::string()});
  if (!LoadFileToStr(list.Files.back().Text, name)) {
    list.AddErr(parIndex, recNoFile, IncludeErrorText(recNoFile, name));
    return false;
  }
  including.push_back(fullName);
  const bool done = TokenizeText(list, static_cast<int>(list.Files.size()) - 1, including);
  including.pop_back();
  return done;
}

bool TokenizeText(TLirnPars& list, int fileIndex, std::vector<std::string>& including) {
  const std::string& text = list.Files[static_cast<size_t>(fileIndex)].Text;
  if (text.empty()) return true;
  // Words of scripts average well over eight characters with their blanks.
  list.ReserveMore(static_cast<int>(text.size() / 8));
  list.ResetParseState();
  std::int32_t pos = 1;
  TScannedWord word;
  while (NextWord(text, pos, word)) {
    const TLirnPar& par =
        list.AddPar(fileIndex, word.StartPos, word.EndPos, word.HasVars, word.HasEscapes);
    if (par.Kind != 0 || par.Key != keyParamFile) continue;
    TScannedWord nameWord;
    if (!NextWord(text, pos, nameWord)) continue;  // a final -ParamFile stays and does nothing
    list.RemoveLastPar();
    // The name is -ParamFile's argument. An included text resets the
    // classification, but an empty one does not, and the next word of this
    // text must not be taken for the name's argument.
    if (list.PendingArgs > 0) --list.PendingArgs;
    // The name as written: no escapes resolved, no variables substituted.
    const std::string name = Slice(text, nameWord.StartPos, nameWord.EndPos);
    if (!IncludeFile(list, name, including)) return false;
  }
  return true;
}

}  // namespace

bool ParseKeyText(TLirnPars& list, const std::string& fileName, const std::string& mainName,
                  const std::string& mainText) {
  std::vector<std::string> including;
  if (!fileName.empty()) return IncludeFile(list, fileName, including);
  if (static_cast<int>(list.Files.size()) >= MaxLirnFiles) {
    list.AddErr(list.Count(), recGeneralError,
                IncludeErrorText(recGeneralError, "Слишком много включаемых файлов: " + mainName));
    return false;
  }
  list.Files.push_back(TLirnFile{mainName, mainText});
  return TokenizeText(list, static_cast<int>(list.Files.size()) - 1, including);
}

// ---- Execution -------------------------------------------------------------------

void TLirnPars::SkipKeyArgs() {
  if (IsRow(CurKey)) Cursor += std::max<std::int32_t>(0, Row(CurKey).ArgCount);
}

bool PrepareKeys(const std::string& text, TLirnPars& list, const std::string& mainName) {
  list.Errs.clear();
  return ParseKeyText(list, "", mainName, text);
}

void DispatchKey(TLirnPars& list, std::int32_t key, bool topLevel) {
  if (TLirnPar* par = list.GetPar(list.Cursor)) par->Kind = topLevel ? 0 : 1;
  bool single = false;
  std::int32_t level = 0;
  while (ResolveKeyLink(key, single, level)) {
  }
  list.CurKey = key;
  const std::int32_t argCount = std::max<std::int32_t>(0, Row(key).ArgCount);
  const std::int32_t start = list.Cursor;
  const std::int32_t last = start + argCount;
  const TKeyProc& proc = (*list.Handlers)[static_cast<size_t>(key)];
  if (list.TestMode || !proc.OnKey) {
    list.Cursor += argCount + 1;
  } else {
    proc.OnKey(list.Owner);
    ++list.Cursor;
    // A handler that jumped elsewhere leaves its parameters and end behind.
    if (list.Cursor - 1 > last || list.Cursor < start) return;
  }
  for (;;) {
    const std::int32_t param =
        list.Cursor < list.Count() ? FindParamOrKey(list.GetText(list.Cursor), key) : -1;
    if (param < 0) break;
    DispatchKey(list, param, false);
    if (list.Cursor > list.Count()) return;
  }
  list.CurKey = key;
  if (!list.TestMode && proc.OnEnd) proc.OnEnd(list.Owner);
}

void RunTopKey(TLirnPars& list, std::int32_t key) {
  list.History.push_back(TIndOfKeys{list.Cursor, 0});
  list.HistoryTop = static_cast<std::int32_t>(list.History.size()) - 1;
  DispatchKey(list, key, true);
}

namespace {

// The run's loop over the top-level keys; false when a stop ended it.
bool RunTopKeys(TLirnPars& list, TRF* run, const TLirnExecCallbacks& callbacks,
                const bool& trace, const bool& stopped, bool& unknownSeen) {
  while (list.Cursor < list.Count()) {
    if (trace && callbacks.TraceKey) callbacks.TraceKey(run);
    const TLirnPar& par = *list.GetPar(list.Cursor);
    list.TopKey = par.Key;
    // An argument at the top level (a handler left it unread) is no key
    // either: dispatched, it would run row 0 on an argument.
    if (par.Kind < 0) {
      unknownSeen = true;
      if (callbacks.UnknownKey) callbacks.UnknownKey(run, list.Cursor + 1, list.GetText(list.Cursor));
      ++list.Cursor;
    } else {
      RunTopKey(list, par.Key);
    }
    if (stopped) {
      if (callbacks.Stopped) callbacks.Stopped(run);
      return false;
    }
  }
  return true;
}

}  // namespace

bool ExecuteKeys(const std::string& text, const TKeyProcArray* handlers, TRF* run, bool prepare,
                 TLirnPars& list, const TLirnExecCallbacks& callbacks, const bool& trace,
                 const bool& stopped, bool& unknownSeen, std::int32_t& prepareMs,
                 const std::string& mainName) {
  unknownSeen = false;
  if (prepare) {
    const std::uint64_t start = GetTickCount64();
    bool prepared = false;
    try {
      prepared = PrepareKeys(text, list, mainName);
    } catch (const Exception&) {
      prepared = false;
    }
    prepareMs = static_cast<std::int32_t>(GetTickCount64() - start);
    if (!prepared) {
      list.Owner = run;
      if (callbacks.PrepareFailed) callbacks.PrepareFailed(run, list);
      return false;
    }
  }
  list.Owner = run;
  list.Handlers = handlers;
  list.Cursor = 0;
  // Keys such as -SeparatorDecimal change the separator for this run only.
  ValueRestorer keepSeparator(DefaultFormatSettings().DecimalSeparator);
  try {
    return RunTopKeys(list, run, callbacks, trace, stopped, unknownSeen);
  } catch (const EAbort&) {
    return false;
  } catch (const Exception& e) {
    // The cursor is past the token where it happened; at token 0 it may
    // still stand on it.
    const std::int32_t at = std::max<std::int32_t>(0, list.Cursor - 1);
    const std::string message =
        e.Message() + "\r\nПараметр: " + std::to_string(at) + " " + list.GetText(at);
    if (callbacks.RunException) callbacks.RunException(run, message);
    return false;
  }
}

}  // namespace qel
