// The lexer: tokens, comments, words and numbers, the frame of compile
// errors and its line numbers.
#include "script/qelcoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classes/streams.h"
#include "script/qelcodec.h"

namespace qel {
namespace {

// The two compile hooks are empty, so a test drives the inherited reader through NextToken and
// PeekToken without compiling anything.
class Lexer : public TCodeReader {
public:
  explicit Lexer(TStream& stream) : TCodeReader(stream) {}
  void Compile(TEntryItem*) override {}
  void CompileFormula(TEntryItem*) override {}
};

// A token reduced to its code and text. The defaulted equality compares both, and the stream
// operator gives a failed comparison a readable print of the two lists.
struct Tok {
  std::int32_t code;
  std::string text;
  friend bool operator==(const Tok&, const Tok&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Tok& t) {
    return out << "{" << t.code << ", \"" << t.text << "\"}";
  }
};

// Reads until tkEnd, which is not put in the result. Tokens without text, such as '$', get an
// empty string here. The guard stops a reader that never reports tkEnd after 1000 tokens, so the
// test fails instead of hanging.
std::vector<Tok> Tokens(const std::string& text) {
  TStringStream stream(text);
  Lexer lexer(stream);
  std::vector<Tok> tokens;
  TToken token;
  for (int guard = 0; guard < 1000; ++guard) {
    lexer.NextToken(token);
    if (token.Code == tkEnd) break;
    tokens.push_back({token.Code, token.HasText() ? token.Text : std::string()});
  }
  return tokens;
}

// Drops the tokens and keeps the message. An exception of another type passes through and fails
// the test.
std::string ErrorOf(const std::string& text) {
  try {
    Tokens(text);
  } catch (const ECompilerError& e) {
    return e.Message();
  }
  return "no error";
}

// In these rows a tab ends a // comment just as a line feed ends a -- comment, so the b after the
// tab is a token. A lone ')' does not close (* ... *), and ":=" arrives as two tokens. The last
// text is built with its length, 3, because a plain literal would already be cut at the NUL and
// would not show that the reader stops there.
TEST(LexerTest, TokensOfTexts) {
  const Tok dollar{'$', ""};
  const Tok dot{'.', ""};
  struct Case {
    std::string text;
    std::vector<Tok> tokens;
  } cases[] = {
      {"", {}},
      {"   \r\n\t ", {}},
      {"a // note\tb", {{tkIdent, "a"}, {tkIdent, "b"}}},
      {"x--1\ny", {{tkIdent, "x"}, {tkIdent, "y"}}},
      {"a{c}b(*c*)c/*c*/d", {{tkIdent, "a"}, {tkIdent, "b"}, {tkIdent, "c"}, {tkIdent, "d"}}},
      {"f(*x)*)", {{tkIdent, "f"}}},
      {"Begin BEGIN begin", {{rwBegin, "Begin"}, {rwBegin, "BEGIN"}, {rwBegin, "begin"}}},
      {"abc! Zed? _x", {{tkIdent, "abc!"}, {tkIdent, "Zed?"}, {tkIdent, "_x"}}},
      {"0x1G 0X", {{tkHexNumber, "1G"}, {tkHexNumber, ""}}},
      {"$0FF", {dollar, {tkNumber, "0FF"}}},
      {"$FF", {dollar, {tkIdent, "FF"}}},
      {"1.5", {{tkNumber, "1"}, dot, {tkNumber, "5"}}},
      {"'it''s'", {{tkString, "it"}, {tkString, "s"}}},
      {"\"a\nb\" `any thing`", {{tkString, "a\nb"}, {tkIdent, "any thing"}}},
      {"} x", {{tkIdent, "}"}, {tkIdent, "x"}}},
      {"a:=b<>c", {{tkIdent, "a"}, {':', ""}, {'=', ""}, {tkIdent, "b"}, {'<', ""}, {'>', ""},
                   {tkIdent, "c"}}},
      {"Дом1", {{tkIdent, "Дом1"}}},
      {std::string("a\0b", 3), {{tkIdent, "a"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

TEST(LexerTest, ErrorsInTheirFrame) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"'open", "Syntax error in  (1): \r\nUnexpected EOF in string constant declaration."},
      {"a\r\nb\r\n{", "Syntax error in  (3): \r\nUnexpected EOF in comment block."},
      {"a\rb\r{", "Syntax error in  (1): \r\nUnexpected EOF in comment block."},
      {"(* x *", "Syntax error in  (1): \r\nUnexpected EOF in comment block."},
      {"Abc!", "Syntax error in  (1): \r\nBad identifier name <Abc!>."},
      {"12ab", "Syntax error in  (1): \r\nBad identifier <12ab>."},
      {"$0ff", "Syntax error in  (1): \r\nBad identifier <0ff>."},
      {"!y", "Syntax error in  (1): \r\nBad identifier <!y>."},
      {"?x1", "no error"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.text), c.message) << c.text;
}

// The first NextToken returns the same '$' that PeekToken showed. The dollar still has its effect
// across the space: 1F is then a number, whereas 12ab without a dollar is an error.
TEST(LexerTest, PeekLeavesTheTokenAndHexNeedsTheDollarFirst) {
  TStringStream stream("$ 1F x");
  Lexer lexer(stream);
  TToken token;
  lexer.PeekToken(token);
  EXPECT_EQ(token.Code, '$');
  lexer.NextToken(token);
  EXPECT_EQ(token.Code, '$');
  lexer.NextToken(token);
  EXPECT_EQ(token.Code, tkNumber);
  EXPECT_EQ(token.Text, "1F");
}

// Reserved words are found whatever their letter case. HexToInt accepts a leading dollar and
// yields a signed 32-bit value, so FFFFFFFF is -1. A bad digit, an empty text or nine digits give
// 0, which a caller cannot tell from a real zero.
TEST(LexerTest, ReservedWordsAndHexTexts) {
  std::int32_t code = 0;
  EXPECT_TRUE(FindReservedWord("downTo", code));
  EXPECT_EQ(code, rwDownTo);
  EXPECT_TRUE(FindReservedWord("Return", code));
  EXPECT_EQ(code, rwReturn);
  EXPECT_FALSE(FindReservedWord("const2", code));
  EXPECT_EQ(HexToInt("0FF"), 255);
  EXPECT_EQ(HexToInt("$10"), 16);
  EXPECT_EQ(HexToInt("FFFFFFFF"), -1);
  EXPECT_EQ(HexToInt("1G"), 0);
  EXPECT_EQ(HexToInt(""), 0);
  EXPECT_EQ(HexToInt("123456789"), 0);
}

}  // namespace
}  // namespace qel
