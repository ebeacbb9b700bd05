/*
 * Parses a filter string into a tree once, then tests that tree against the data set's fields as
 * often as asked. Tokenize splits the text, Parser builds Nodes by recursive descent and looks up
 * field names on the way, and Evaluator walks the tree and reads the field values at that moment.
 * Errors in the text raise EDatabaseError out of the constructor, so an expression that exists has
 * a complete tree. Nodes hold plain field pointers, so the fields must outlive the expression.
 */
#include "platform/db/filterexpr.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/db/dataset.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/floats.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"

namespace qel {

namespace {

// Equal has a second use: in a Predicate node it marks a lone operand tested for truth, as opposed
// to IsNull and IsNotNull.
enum class Op { Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual, Like, NotLike, IsNull,
                IsNotNull };

enum class TokenKind { End, Name, Text, Number, Symbol };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;
  // Zero-based offset of the token's first byte; error messages add one.
  std::size_t position = 0;
};

// Bytes from 0x80 up count as letters, so names with non-ASCII letters need no brackets. The
// parameter must be unsigned: with a signed char that test could never hold.
bool IsNameStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

// A dot continues a name but cannot start one, so Orders.Total is a single Name token.
bool IsFilterNameChar(unsigned char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '.'; }

std::vector<Token> Tokenize(const std::string& text) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  const std::size_t n = text.size();
  // Reports the scan position i, not the token's start. For unterminated text i has reached the
  // end, so the number is one past the last character.
  const auto fail = [&](const std::string& why) {
    throw EDatabaseError(Format("Filter expression error at position %d: %s",
                                {static_cast<int>(i + 1), why}));
  };
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c <= ' ') {
      ++i;
      continue;
    }
    Token token;
    token.position = i;
    if (c == '\'' || c == '"') {
      token.kind = TokenKind::Text;
      ++i;
      while (true) {
        if (i >= n) fail("unterminated text");
        if (text[i] == static_cast<char>(c)) {
          // A doubled quote stands for one quote inside the text: 'O''Neil' yields O'Neil. The
          // other kind of quote needs no doubling.
          if (i + 1 < n && text[i + 1] == static_cast<char>(c)) {
            token.text += static_cast<char>(c);
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        token.text += text[i++];
      }
    } else if (c == '[') {
      // Brackets admit names with spaces or symbols, such as [Order Date]. Everything up to the
      // first ] is taken as it stands, so a name cannot itself contain ].
      token.kind = TokenKind::Name;
      const std::size_t end = text.find(']', i);
      if (end == std::string::npos) fail("unterminated field name");
      token.text = text.substr(i + 1, end - i - 1);
      i = end + 1;
    } else if ((c >= '0' && c <= '9') ||
               (c == '.' && i + 1 < n && text[i + 1] >= '0' && text[i + 1] <= '9')) {
      // The scan is loose and takes 1.2.3 as one token; ParseOperand rejects it when the
      // conversion to a number fails.
      token.kind = TokenKind::Number;
      while (i < n && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.' || text[i] == 'e' ||
                       text[i] == 'E'))
        token.text += text[i++];
    } else if (IsNameStart(c)) {
      token.kind = TokenKind::Name;
      while (i < n && IsFilterNameChar(static_cast<unsigned char>(text[i]))) token.text += text[i++];
    } else {
      token.kind = TokenKind::Symbol;
      // Two-character operators are tried first, otherwise "<=" would split into "<" and "=". At
      // the last character substr simply returns one character.
      const std::string two = text.substr(i, 2);
      if (two == "<>" || two == "<=" || two == ">=" || two == "!=") {
        token.text = two;
        i += 2;
      } else if (c == '=' || c == '<' || c == '>' || c == '(' || c == ')' || c == ',' || c == '-') {
        token.text = std::string(1, static_cast<char>(c));
        ++i;
      } else {
        fail(Format("unexpected character \"%s\"", {std::string(1, static_cast<char>(c))}));
      }
    }
    tokens.push_back(std::move(token));
  }
  // The End token lets the parser look at the current token without a bounds check, and gives
  // errors at the end of the text a position.
  tokens.push_back(Token{TokenKind::End, std::string(), n});
  return tokens;
}

// Fields of these types are compared by value with a quoted literal; see TestCompare.
bool IsNumericField(const TField* field) {
  switch (field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
      return true;
    default:
      return false;
  }
}

bool IsDateField(const TField* field) {
  return field->DataType() == ftDate || field->DataType() == ftTime ||
         field->DataType() == ftDateTime || field->DataType() == ftTimeStamp;
}

// "like" with * and % for any run, ? and _ for one character.
bool LikeMatches(const std::string& text, std::size_t ti, const std::string& pattern,
                 std::size_t pi, bool caseless) {
  // Both indexes advance together until a run wildcard, where the rest of the pattern is tried at
  // each remaining text position. For "abc" against "a*c", the a matches, then "c" is tried at b
  // and fails, then at c and succeeds.
  while (pi < pattern.size()) {
    const char p = pattern[pi];
    if (p == '*' || p == '%') {
      while (pi < pattern.size() && (pattern[pi] == '*' || pattern[pi] == '%')) ++pi;
      if (pi == pattern.size()) return true;
      // The bound includes text.size() because the wildcard may swallow all the remaining text.
      for (std::size_t k = ti; k <= text.size(); ++k)
        if (LikeMatches(text, k, pattern, pi, caseless)) return true;
      return false;
    }
    if (ti >= text.size()) return false;
    if (p != '?' && p != '_') {
      const char a = caseless ? AnsiUpperChar(text[ti]) : text[ti];
      const char b = caseless ? AnsiUpperChar(p) : p;
      if (a != b) return false;
    }
    ++ti;
    ++pi;
  }
  // The whole text must be consumed: "ab" does not match the pattern "a".
  return ti == text.size();
}

}  // namespace

struct TFilterExpression::Node {
  enum Kind { And, Or, Not, Compare, Predicate, Literal, FieldRef };
  Kind kind = Literal;
  Op op = Op::Equal;
  // Not and Predicate use left alone; Compare uses both; And and Or use terms instead.
  std::unique_ptr<Node> left, right;
  // The operands of an AND or OR chain, in order: a long chain adds no depth.
  std::vector<std::unique_ptr<Node>> terms;
  // Set for FieldRef only and not owned by the node.
  TField* field = nullptr;
  Variant value;
  // True only for quoted text. It lets TestCompare convert the literal to the field's kind and
  // treat a trailing * as a prefix mark.
  bool textLiteral = false;
};

namespace {

using Node = TFilterExpression::Node;

// Precedence, loosest first, is OR, AND, NOT, comparison, with one method for each level. "A = 1
// or B = 2 and C = 3" becomes Or[A = 1, And[B = 2, C = 3]], and "not A = 1" negates the whole
// comparison.
class Parser {
public:
  Parser(const std::string& text, TDataSet* dataSet)
      : tokens_(Tokenize(text)), dataSet_(dataSet) {}

  std::unique_ptr<Node> Parse() {
    auto node = ParseOr();
    // Without this check, text left over after a valid condition would be dropped silently.
    if (Peek().kind != TokenKind::End) Fail("unexpected \"" + Peek().text + "\"");
    return node;
  }

private:
  // Always in range: pos_ advances only past a token already recognised as something other than
  // End.
  const Token& Peek() const { return tokens_[pos_]; }
  bool IsWord(const char* word) const {
    return Peek().kind == TokenKind::Name && SameText(Peek().text, word);
  }
  bool IsSymbol(const char* symbol) const {
    return Peek().kind == TokenKind::Symbol && Peek().text == symbol;
  }
  [[noreturn]] void Fail(const std::string& why) const {
    throw EDatabaseError(Format("Filter expression error at position %d: %s",
                                {static_cast<int>(Peek().position + 1), why}));
  }

  static std::unique_ptr<Node> Make(Node::Kind kind) {
    auto node = std::make_unique<Node>();
    node->kind = kind;
    return node;
  }

  std::unique_ptr<Node> ParseOr() {
    auto first = ParseAnd();
    // A single term is returned unwrapped, so And and Or nodes have at least two terms.
    if (!IsWord("or")) return first;
    auto node = Make(Node::Or);
    node->terms.push_back(std::move(first));
    while (IsWord("or")) {
      ++pos_;
      node->terms.push_back(ParseAnd());
    }
    return node;
  }

  std::unique_ptr<Node> ParseAnd() {
    auto first = ParseNot();
    if (!IsWord("and")) return first;
    auto node = Make(Node::And);
    node->terms.push_back(std::move(first));
    while (IsWord("and")) {
      ++pos_;
      node->terms.push_back(ParseNot());
    }
    return node;
  }

  // Brackets and NOT nest the parser, the evaluator and the tree's
  // destruction alike; past a depth no filter needs, the text is refused
  // before the stack runs out.
  void EnterNesting() {
    // Level 256 is accepted and level 257 refused. Callers lower depth_ again on normal return;
    // after an exception the parser is abandoned, so the count no longer matters.
    if (++depth_ > kMaxNesting) Fail("expression nested too deeply");
  }

  std::unique_ptr<Node> ParseNot() {
    if (IsWord("not")) {
      EnterNesting();
      ++pos_;
      auto node = Make(Node::Not);
      node->left = ParseNot();
      --depth_;
      return node;
    }
    return ParseComparison();
  }

  std::unique_ptr<Node> ParseComparison() {
    // A bracket here encloses a condition, not an operand: "(A) = 1" stops at the "=" as
    // unexpected.
    if (IsSymbol("(")) {
      EnterNesting();
      ++pos_;
      auto inner = ParseOr();
      if (!IsSymbol(")")) Fail("\")\" expected");
      ++pos_;
      --depth_;
      return inner;
    }
    auto left = ParseOperand();
    auto node = Make(Node::Compare);
    if (IsWord("is")) {
      ++pos_;
      node->op = Op::IsNull;
      if (IsWord("not")) {
        ++pos_;
        node->op = Op::IsNotNull;
      }
      if (!IsWord("null")) Fail("NULL expected");
      ++pos_;
      node->kind = Node::Predicate;
      node->left = std::move(left);
      return node;
    }
    bool negated = false;
    if (IsWord("not")) {
      ++pos_;
      negated = true;
      if (!IsWord("like")) Fail("LIKE expected");
    }
    if (IsWord("like")) {
      ++pos_;
      node->op = negated ? Op::NotLike : Op::Like;
    } else if (Peek().kind == TokenKind::Symbol && Peek().text != "(" && Peek().text != ")" &&
               Peek().text != "," && Peek().text != "-") {
      // The tokenizer's remaining symbols are all comparison operators, so the final branch can
      // only be ">=". A symbol newly added to Tokenize must be excluded above, or it would be read
      // as ">=".
      const std::string& s = Peek().text;
      node->op = s == "=" ? Op::Equal
                 : s == "<>" || s == "!=" ? Op::NotEqual
                 : s == "<" ? Op::Less
                 : s == ">" ? Op::Greater
                 : s == "<=" ? Op::LessEqual
                             : Op::GreaterEqual;
      ++pos_;
    } else {
      // A lone operand: a boolean field or value.
      node->kind = Node::Predicate;
      node->op = Op::Equal;
      node->left = std::move(left);
      return node;
    }
    node->left = std::move(left);
    node->right = ParseOperand();
    return node;
  }

  std::unique_ptr<Node> ParseOperand() {
    const Token& token = Peek();
    auto node = Make(Node::Literal);
    bool negative = false;
    if (IsSymbol("-")) {
      negative = true;
      ++pos_;
    }
    const Token& t = Peek();
    switch (t.kind) {
      case TokenKind::Text:
        node->value = Variant(t.text);
        node->textLiteral = true;
        break;
      case TokenKind::Number: {
        TFormatSettings settings = DefaultFormatSettings();
        // Unquoted numbers use a point whatever the locale, so the same filter text reads alike
        // everywhere.
        settings.DecimalSeparator = '.';
        double number;
        if (!TryStrToFloat(t.text, number, settings)) Fail("bad number \"" + t.text + "\"");
        // The sign is folded into the literal, so the tree needs no negation node.
        if (negative) number = -number;
        node->value = Variant(number);
        break;
      }
      case TokenKind::Name:
        if (SameText(t.text, "null")) {
          node->value = Variant::Null();
        } else if (SameText(t.text, "true")) {
          node->value = Variant(true);
        } else if (SameText(t.text, "false")) {
          node->value = Variant(false);
        } else {
          node->kind = Node::FieldRef;
          // The name is resolved once, during parsing; evaluation only follows the pointer.
          node->field = dataSet_->FieldByName(t.text);
        }
        break;
      default:
        Fail(t.kind == TokenKind::End ? std::string("operand expected")
                                      : "unexpected \"" + token.text + "\"");
    }
    ++pos_;
    return node;
  }

  static constexpr int kMaxNesting = 256;

  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  TDataSet* dataSet_;
};

class Evaluator {
public:
  explicit Evaluator(TFilterOptions options) : options_(options) {}

  // AND and OR stop at the first term that decides the result. Logic is two-valued: a comparison
  // with a null field is false and NOT flips it, so for a null A "not (A = 1)" is true while "A <>
  // 1" is false.
  bool Test(const Node& node) const {
    switch (node.kind) {
      case Node::And:
        return std::all_of(node.terms.begin(), node.terms.end(), [&](const auto& t) { return Test(*t); });
      case Node::Or:
        return std::any_of(node.terms.begin(), node.terms.end(), [&](const auto& t) { return Test(*t); });
      case Node::Not:
        return !Test(*node.left);
      case Node::Predicate:
        return TestPredicate(node);
      case Node::Compare:
        return TestCompare(node);
      default: {
        const Variant value = Value(node);
        return !value.IsNull() && !value.IsEmpty() && value.AsBoolean();
      }
    }
  }

private:
  // Fields are read anew on each call, which lets one tree serve record after record.
  static Variant Value(const Node& node) {
    if (node.kind == Node::FieldRef) return node.field->AsVariant();
    return node.value;
  }

  bool TestPredicate(const Node& node) const {
    const Variant value = Value(*node.left);
    const bool isNull = value.IsNull() || value.IsEmpty();
    if (node.op == Op::IsNull) return isNull;
    if (node.op == Op::IsNotNull) return !isNull;
    // A null operand standing alone counts as false.
    return !isNull && value.AsBoolean();
  }

  bool Caseless() const { return options_.Contains(foCaseInsensitive); }

  int CompareTexts(const std::string& a, const std::string& b) const {
    return Caseless() ? AnsiCompareText(a, b) : AnsiCompareStr(a, b);
  }

  // Takes the sign of a three-way compare, left against right.
  static bool Holds(Op op, int order) {
    switch (op) {
      case Op::Equal: return order == 0;
      case Op::NotEqual: return order != 0;
      case Op::Less: return order < 0;
      case Op::Greater: return order > 0;
      case Op::LessEqual: return order <= 0;
      case Op::GreaterEqual: return order >= 0;
      default: return false;
    }
  }

  // A text literal beside a field is read as that field's kind of value.
  static bool LiteralAsNumber(const Node& literal, const TField* field, double& number) {
    const std::string text = literal.value.AsString();
    if (IsDateField(field)) {
      TDateTime date;
      if (TryStrToDateTime(text, date)) {
        number = date;
        return true;
      }
      return false;
    }
    // The default separator is tried first, then a point. Where the default is a comma, '1,5'
    // passes the first attempt and '1.5' the second.
    if (TryStrToFloat(text, number)) return true;
    TFormatSettings settings = DefaultFormatSettings();
    settings.DecimalSeparator = '.';
    return TryStrToFloat(text, number, settings);
  }

  // The order of cases matters: LIKE and nulls are settled first, so the code below sees two real
  // values. Typed comparison comes before text comparison because as text "9" sorts after "10".
  bool TestCompare(const Node& node) const {
    const Node& a = *node.left;
    const Node& b = *node.right;
    const Variant left = Value(a);
    const Variant right = Value(b);
    if (node.op == Op::Like || node.op == Op::NotLike) {
      // With a null on either side both LIKE and NOT LIKE are false, so NOT LIKE does not select
      // null fields.
      if (left.IsNull() || left.IsEmpty() || right.IsNull() || right.IsEmpty()) return false;
      const bool match = LikeMatches(VarToStr(left), 0, VarToStr(right), 0, Caseless());
      return node.op == Op::Like ? match : !match;
    }
    const bool leftNull = left.IsNull() || left.IsEmpty();
    const bool rightNull = right.IsNull() || right.IsEmpty();
    // Only a literal null can match a null, and only through = or <>. Two null fields are not
    // equal to each other, and ordering operators give false.
    if (leftNull || rightNull) {
      // "= null" asks for null as "is null" does.
      if (a.kind == Node::Literal && leftNull) return node.op == Op::Equal ? rightNull : !rightNull && node.op == Op::NotEqual;
      if (b.kind == Node::Literal && rightNull) return node.op == Op::Equal ? leftNull : !leftNull && node.op == Op::NotEqual;
      return false;
    }
    const Node* fieldNode = a.kind == Node::FieldRef ? &a : (b.kind == Node::FieldRef ? &b : nullptr);
    const Node* textNode = a.textLiteral ? &a : (b.textLiteral ? &b : nullptr);
    // For a numeric field holding 9, "Amount < '10'" turns the literal into 10, gets order -1 and
    // holds.
    if (fieldNode && textNode && (IsNumericField(fieldNode->field) || IsDateField(fieldNode->field))) {
      double literal;
      // A literal that cannot be read as the field's kind differs from every value, so only <>
      // holds.
      if (!LiteralAsNumber(*textNode, fieldNode->field, literal)) return node.op == Op::NotEqual;
      const double value = fieldNode->field->AsFloat();
      const int order = value < literal ? -1 : (value > literal ? 1 : 0);
      // The order was computed as field against literal, so it is reversed when the literal stands
      // on the left: '10' > Amount with 9 gives -1, negated to 1, and Greater holds.
      return Holds(node.op, fieldNode == &a ? order : -order);
    }
    if (left.IsText() || right.IsText()) {
      const std::string l = VarToStr(left);
      std::string r = VarToStr(right);
      // A text ending in "*" compares as a prefix unless partial compares
      // are switched off.
      if ((node.op == Op::Equal || node.op == Op::NotEqual) && b.textLiteral && !r.empty() &&
          r.back() == '*' && !options_.Contains(foNoPartialCompare)) {
        // With 'Ab*' the first two characters of the left text are compared with "Ab", so "Abel"
        // matches. A lone '*' leaves an empty prefix that matches any non-null value.
        r.pop_back();
        const bool match = l.size() >= r.size() && CompareTexts(l.substr(0, r.size()), r) == 0;
        return node.op == Op::Equal ? match : !match;
      }
      return Holds(node.op, CompareTexts(l, r));
    }
    try {
      return Holds(node.op, VarCompare(left, right));
    } catch (const EVariantError&) {
      // Values whose kinds cannot be compared count as different, so one such record does not
      // abort the filtering.
      return node.op == Op::NotEqual;
    }
  }

  TFilterOptions options_;
};

}  // namespace

// Empty text is refused too: its only token is End, so ParseOperand raises "operand expected" at
// position 1.
TFilterExpression::TFilterExpression(const std::string& text, TDataSet* dataSet,
                                     TFilterOptions options)
    : root_(Parser(text, dataSet).Parse()), options_(options) {}

// Defined here because destroying the tree needs the complete Node type.
TFilterExpression::~TFilterExpression() = default;

// The evaluator carries only the options and reads the tree as const, so repeated calls leave the
// expression unchanged.
bool TFilterExpression::Evaluate() const { return Evaluator(options_).Test(*root_); }

}  // namespace qel
