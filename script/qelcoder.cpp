/*
 * Scans script text into tokens by hand, one byte of lookahead at a time. The reader copies the
 * whole stream into memory when it is made, and from then on its position in that copy is the
 * state its methods share. NextToken drops blanks and comments, settles operators and quoted texts
 * itself and hands everything else to ReadWord, which tells words from numbers. Failures go
 * through Error, which takes the line from the current position, so the position must be moved
 * before it is called.
 */
#include "script/qelcoder.h"

#include <algorithm>
#include <unordered_map>

#include "platform/classes/streams.h"
#include "platform/rtl/strutils.h"
#include "script/qelcodec.h"

namespace qel {

namespace {

const std::unordered_map<std::string, std::int32_t>& ReservedWords() {
  // Keys must be upper case, because the lookup converts the word first. The table is never freed,
  // so it stays usable while other statics are destroyed at exit.
  static const auto* words = new std::unordered_map<std::string, std::int32_t>{
      {"PROGRAM", rwProgram}, {"LABEL", rwLabel}, {"GOTO", rwGoto}, {"VAR", rwVar},
      {"BEGIN", rwBegin}, {"END", rwEnd}, {"AND", rwAnd}, {"OR", rwOr}, {"XOR", rwXor},
      {"NOT", rwNot}, {"SHL", rwShl}, {"SHR", rwShr}, {"DIV", rwDiv}, {"MOD", rwMod},
      {"TRUE", rwTrue}, {"FALSE", rwFalse}, {"IF", rwIf}, {"THEN", rwThen}, {"ELSE", rwElse},
      {"WHILE", rwWhile}, {"REPEAT", rwRepeat}, {"UNTIL", rwUntil}, {"FOR", rwFor},
      {"TO", rwTo}, {"DOWNTO", rwDownTo}, {"DO", rwDo}, {"NIL", rwNil},
      {"INITIALIZATION", rwInitialization}, {"FINALIZATION", rwFinalization},
      {"CLASS", rwClass}, {"TYPE", rwType}, {"CONSTRUCTOR", rwConstructor},
      {"DESTRUCTOR", rwDestructor}, {"USES", rwUses}, {"UNIT", rwUnit},
      {"INTERFACE", rwInterface}, {"IMPLEMENTATION", rwImplementation},
      {"PROCEDURE", rwProcedure}, {"PRIVATE", rwPrivate}, {"PUBLIC", rwPublic},
      {"PROTECTED", rwProtected}, {"PUBLISHED", rwPublished}, {"FUNCTION", rwFunction},
      {"CONST", rwConst}, {"PROPERTY", rwProperty}, {"VIRTUAL", rwVirtual},
      {"OVERRIDE", rwOverride}, {"DYNAMIC", rwDynamic}, {"RECORD", rwRecord},
      {"FORWARD", rwForward}, {"INDEX", rwIndex}, {"READ", rwRead}, {"WRITE", rwWrite},
      {"STORED", rwStored}, {"DEFAULT", rwDefault}, {"ABSTRACT", rwAbstract},
      {"INHERITED", rwInherited}, {"STDCALL", rwStdcall}, {"BREAK", rwBreak},
      {"CONTINUE", rwContinue}, {"EXIT", rwExit}, {"RETURN", rwReturn}};
  return *words;
}

// Zero is left out on purpose: NextToken takes it as the end of the text.
bool IsBlank(int c) noexcept { return c >= 1 && c <= 32; }

bool IsOperatorChar(int c) noexcept {
  return (c >= 35 && c <= 38) || (c >= 40 && c <= 47) || (c >= 58 && c <= 62) || c == 64 ||
         c == 91 || c == 93 || c == 94 || c == 124 || c == 126;
}

bool IsWordTerminator(int c) noexcept {
  return c <= 32 || (c >= 34 && c <= 47) || (c >= 58 && c <= 62) || c == 64 || c == 91 ||
         c == 93 || c == 94 || (c >= 123 && c <= 126);
}

// Letters, "_", and every byte from 80 up (80 is "P": the rule is decimal).
bool IsIdentStart(int c) noexcept {
  return (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || c >= 80;
}

bool IsIdentChar(int c) noexcept {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z');
}

bool IsDigit(int c) noexcept { return c >= '0' && c <= '9'; }
bool IsHexDigit(int c) noexcept { return IsDigit(c) || (c >= 'A' && c <= 'F'); }

std::string FormatName(const char* pattern, const std::string& name) {
  std::string text(pattern);
  std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, name);
  return text;
}

}  // namespace

// On false, code keeps whatever it held, so callers must test the answer first.
bool FindReservedWord(const std::string& word, std::int32_t& code) {
  auto it = ReservedWords().find(UpperCase(word));
  if (it == ReservedWords().end()) return false;
  code = it->second;
  return true;
}

// "$1F" gives 31 and "FFFFFFFF" gives -1, as the 32 bits are reinterpreted as signed.
std::int32_t HexToInt(const std::string& text) {
  std::size_t dollar = text.find('$');
  if (dollar != std::string::npos && dollar != 0) return 0;  // "$" inside: no number
  std::string digits = dollar == std::string::npos ? text : text.substr(1);
  if (digits.empty() || digits.size() > 8) {
    // Up to eight digits fit 32 bits; longer text converts only with leading zeros.
    std::size_t first = digits.find_first_not_of('0');
    // Ten characters such as "000000001F" pass: the first nonzero digit is at 8, two digits
    // remain, and the result is 31.
    if (digits.empty() || (first != std::string::npos && digits.size() - first > 8)) return 0;
    digits = first == std::string::npos ? std::string("0") : digits.substr(first);
  }
  // Unsigned, so that eight digits with the top bit set do not overflow.
  std::uint32_t value = 0;
  for (char ch : digits) {
    int c = static_cast<unsigned char>(ch);
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return 0;
    value = value * 16 + static_cast<std::uint32_t>(d);
  }
  return static_cast<std::int32_t>(value);
}

// The text is read from the stream's beginning, not from its current position, so that LineNumber
// counts lines of the whole stream; scanning still starts at the position found.
TCodeReader::TCodeReader(TStream& stream) : TClsCompiler(stream) {
  Int64 start = stream.Position();
  stream.SetPosition(0);
  text_ = stream.ReadToEnd();
  stream.SetPosition(start);
  pos_ = static_cast<std::size_t>(start < 0 ? 0 : start);
}

int TCodeReader::LineNumber() const {
  // ReadByte steps past the end when the text runs out, so the position is clamped before
  // counting.
  std::size_t end = std::min(pos_, text_.size());
  return 1 + static_cast<int>(std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

void TCodeReader::Error(const std::string& text) {
  // Leaves the stream where scanning stopped, for whoever catches the error.
  stream_->SetPosition(static_cast<Int64>(std::min(pos_, text_.size())));
  std::string message = synt_err;
  // The first "%s" of the message takes the line and the second the text, so this order matters.
  message.replace(message.find("%s"), 2, std::to_string(LineNumber()));
  message.replace(message.find("%s"), 2, text);
  throw ECompilerError(message);
}

void TCodeReader::SkipToCommentEnd(char last, char closing) {
  // Reads up to and including `last` followed by `closing` (or `closing`
  // alone when `last` is 0).
  int previous = -1;
  for (;;) {
    if (pos_ >= text_.size()) {
      pos_ = text_.size();
      Error(eofincom_err);
    }
    int c = static_cast<unsigned char>(text_[pos_++]);
    // Since previous starts at -1 and callers have already passed the opening "*", the text "(*)"
    // does not close itself.
    if (c == static_cast<unsigned char>(closing) &&
        (last == 0 || previous == static_cast<unsigned char>(last)))
      return;
    previous = c;
  }
}

// hexFlag_ is not put back, but only an operator changes it, and the next NextToken reads that
// same operator again.
void TCodeReader::PeekToken(TToken& token) {
  std::size_t saved = pos_;
  NextToken(token);
  pos_ = saved;
}

void TCodeReader::NextToken(TToken& token) {
  token.Text.clear();
  int c;
  for (;;) {
    c = ReadByte();
    if (IsBlank(c)) continue;
    int next = pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : 0;
    if (c == '{') {
      SkipToCommentEnd(0, '}');
      continue;
    }
    // Comments are tested before operators, so "a--b" yields only "a"; a double minus needs a
    // space between.
    if ((c == '/' && next == '/') || (c == '-' && next == '-')) {
      // To the end of the line: a tab ends it as well.
      ++pos_;
      while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) >= 32) ++pos_;
      if (pos_ >= text_.size()) {
        pos_ = text_.size();
        token.Code = tkEnd;
        return;
      }
      ++pos_;
      continue;
    }
    if (c == '(' && next == '*') {
      ++pos_;
      SkipToCommentEnd('*', ')');
      continue;
    }
    if (c == '/' && next == '*') {
      ++pos_;
      SkipToCommentEnd('*', '/');
      continue;
    }
    break;
  }
  if (c == 0) {
    if (pos_ > text_.size()) pos_ = text_.size();
    token.Code = tkEnd;
    return;
  }
  // Operators are single bytes: ":=" arrives as ":" and then "=".
  if (IsOperatorChar(c)) {
    // After "$" the number "1F" is accepted by ReadWord; the next other operator clears the flag.
    hexFlag_ = c == '$';
    token.Code = c;
    return;
  }
  if (c == '\'' || c == '"' || c == '`') {
    // No escapes: the text runs to the next quote of the same kind.
    std::size_t close = text_.find(static_cast<char>(c), pos_);
    if (close == std::string::npos) {
      pos_ = text_.size();
      Error(eofinstring_err);
    }
    token.Text.assign(text_, pos_, close - pos_);
    pos_ = close + 1;
    // A back-quoted text skips the reserved word lookup, so `begin` in back quotes is a plain
    // identifier.
    token.Code = c == '`' ? tkIdent : tkString;
    return;
  }
  ReadWord(token, pos_ - 1);
}

void TCodeReader::ReadWord(TToken& token, std::size_t start) {
  // The byte that starts the word belongs to it whatever it is.
  std::size_t end = start + 1;
  while (end < text_.size() && !IsWordTerminator(static_cast<unsigned char>(text_[end]))) ++end;
  // Set before the checks below, so that their errors report this word's line.
  pos_ = end;
  token.Text.assign(text_, start, end - start);
  const std::string& word = token.Text;
  int first = static_cast<unsigned char>(word[0]);
  if (IsIdentStart(first)) {
    if (first < 80) {
      for (std::size_t i = 1; i < word.size(); ++i)
        if (!IsIdentChar(static_cast<unsigned char>(word[i]))) Error(FormatName(bad_idname, word));
    }
    std::int32_t code;
    token.Code = FindReservedWord(word, code) ? code : tkIdent;
    return;
  }
  // "0x1F" leaves "1F" as the text; its digits are not checked here.
  if (word.size() >= 2 && (word[1] == 'x' || word[1] == 'X')) {
    token.Text = word.substr(2);
    token.Code = tkHexNumber;
    return;
  }
  // The point ends a word, so "3.14" comes as "3", "." and "14", while "12ab" raises an error.
  for (char ch : word) {
    int b = static_cast<unsigned char>(ch);
    if (!(IsDigit(b) || (hexFlag_ && IsHexDigit(b)))) Error(FormatName(bad_id, word));
  }
  token.Code = tkNumber;
}

}  // namespace qel
