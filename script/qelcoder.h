// The lexer of the script compiler: windows-1251 bytes to tokens, one token
// at a time on demand. It raises ECompilerError for every compile error of
// the compiler chain, with the line of the current position.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/exceptions.h"
#include "script/qelcode.h"

namespace qel {

QEL_DECLARE_EXCEPTION(ECompilerError, Exception);

// Token codes.
enum : std::int32_t {
  tkEnd = 0,          // end of the text
  tkIdent = 256,      // identifier, also a back-quoted text
  tkString = 257,     // text in single or double quotes
  tkNumber = 258,     // decimal digits (hexadecimal right after "$")
  tkHexNumber = 262,  // "0x..." / "0X...": the text after the first two bytes
  // operator characters are their own codes (35 .. 126)
  rwProgram = 1000, rwLabel, rwGoto, rwVar, rwBegin, rwEnd, rwAnd, rwOr, rwXor, rwNot, rwShl,
  rwShr, rwDiv, rwMod, rwTrue, rwFalse, rwIf, rwThen, rwElse, rwWhile, rwRepeat, rwUntil,
  rwFor, rwTo, rwDownTo, rwDo,
  rwNil = 1027,
  rwInitialization = 1031, rwFinalization, rwClass, rwType, rwConstructor, rwDestructor,
  rwUses, rwUnit, rwInterface, rwImplementation, rwProcedure, rwPrivate, rwPublic,
  rwProtected, rwPublished, rwFunction, rwConst, rwProperty, rwVirtual, rwOverride,
  rwDynamic, rwRecord, rwForward, rwIndex, rwRead, rwWrite, rwStored, rwDefault, rwAbstract,
  rwInherited,
  rwStdcall = 1069,
  rwBreak = 1101, rwContinue, rwExit, rwReturn,
};

// A token: its code and its text (words, strings and numbers; operators and
// the end have none, their value being the integer 0).
struct TToken {
  std::int32_t Code = tkEnd;
  std::string Text;

  bool IsReserved() const noexcept { return Code >= 1000; }
  // The value as text, as messages show it ("0" for operators).
  std::string ValueText() const { return HasText() ? Text : std::string("0"); }
  bool HasText() const noexcept {
    return Code == tkIdent || Code == tkString || Code == tkNumber || Code == tkHexNumber ||
           Code >= 1000;
  }
};

// The reserved word of that spelling (any case); false for other words.
bool FindReservedWord(const std::string& word, std::int32_t& code);
// The text as hexadecimal digits ("$" put in front unless it holds one);
// 0 for text that does not convert.
std::int32_t HexToInt(const std::string& text);

class TCodeReader : public TClsCompiler {
public:
  // Reads from the stream's current position.
  explicit TCodeReader(TStream& stream);

  void NextToken(TToken& token);
  // The next token, not consumed.
  void PeekToken(TToken& token);
  [[noreturn]] void Error(const std::string& text);
  // 1 plus the line feeds before the current position.
  int LineNumber() const;

protected:
  // The token the compiler consumed last.
  TToken token_;
  bool hexFlag_ = false;

private:
  int ReadByte() noexcept {
    return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_++]) : (++pos_, 0);
  }
  void SkipToCommentEnd(char last, char closing);
  void ReadWord(TToken& token, std::size_t start);

  std::string text_;  // the whole stream
  std::size_t pos_ = 0;
};

}  // namespace qel
