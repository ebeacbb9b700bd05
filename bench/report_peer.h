// The road's peer: the report of bench/report_road written by a plain C++
// program over libpq, byte for byte the document the program writes, for
// each of the five report types. It reads the same statement in
// single-row mode with binary results from a server that sends UTF-8 (as
// bench/fetch's peer reads), converts the texts to windows-1251 itself, as
// the program's reader does (flat ODS, a UTF-8 document, keeps them as the
// server sends them), formats the numbers and dates as the program shows
// them, groups the rows by region and city with a caption and the column
// heads at each new group and the sums of amount, qty and price at each
// group's end, and writes the document through one buffer.
//
// Numbers as the program formats them:
// - amounts (numeric(12,2)) are exact decimals from their ten-thousandths,
//   trailing zeros dropped;
// - prices (double precision) and the sums of amounts and prices, which
//   the program adds up as doubles row after row, in the general format of
//   15 significant digits: the 17 digits of the double rounded half up to
//   15, trailing zeros dropped, fixed notation from 10^-5 up to 15 whole
//   digits, else d.dddE[-]x;
// - dates as d.m.yy (flat ODS: besides the text, the ISO date as value).
// The document's fixed parts (heads with their style sheets, ends) are the
// templates of this report; the rows are made here from the values.
#pragma once

#include <libpq-fe.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "bench/report_peer_heads.h"

namespace bench::peer {

constexpr int kColumns = 7;
using Widths = std::array<int, kColumns>;

// ---- Values ----------------------------------------------------------------------------------

// Big-endian integers of the binary format.
inline std::uint16_t Word16(const char* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return __builtin_bswap16(v);
}
inline std::uint32_t Word32(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return __builtin_bswap32(v);
}
inline double Float8(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  v = __builtin_bswap64(v);
  double d;
  std::memcpy(&d, &v, 8);
  return d;
}

// A numeric of at most four decimals in the binary format (digit count,
// weight of the first base-10000 digit, sign, scale, digits) as a count of
// ten-thousandths.
inline std::int64_t NumericTenThousandths(const char* p) {
  const int digits = Word16(p);
  const int weight = static_cast<std::int16_t>(Word16(p + 2));
  std::int64_t value = 0;
  // The ten-thousandths are the digit of weight -1; digits before the
  // first scale it up.
  for (int i = 0; i <= weight + 1; ++i)
    value = value * 10000 + (i < digits ? Word16(p + 8 + 2 * i) : 0);
  return Word16(p + 4) == 0x4000 ? -value : value;
}

// A currency amount's double, as the program adds amounts up.
inline double AmountAsDouble(std::int64_t tenThousandths) {
  return static_cast<double>(static_cast<long double>(tenThousandths) / 10000);
}

inline char* PutInt(char* p, std::int64_t value) { return std::to_chars(p, p + 24, value).ptr; }

inline char* PutTwoDigits(char* p, int value) {
  *p++ = static_cast<char>('0' + value / 10);
  *p++ = static_cast<char>('0' + value % 10);
  return p;
}

// ten-thousandths as an exact decimal, trailing zeros dropped.
inline char* PutAmount(char* p, std::int64_t tenThousandths) {
  if (tenThousandths < 0) {
    *p++ = '-';
    tenThousandths = -tenThousandths;
  }
  p = PutInt(p, tenThousandths / 10000);
  int fraction = static_cast<int>(tenThousandths % 10000);
  if (fraction == 0) return p;
  *p++ = '.';
  int digits = 4;
  while (fraction % 10 == 0) {
    fraction /= 10;
    --digits;
  }
  for (int i = digits - 1; i >= 0; --i) {
    p[i] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  return p + digits;
}

// The general format of 15 significant digits (see the head of this file).
inline char* PutGeneral(char* p, double value) {
  if (value == 0) {
    *p++ = '0';
    return p;
  }
  char printed[32];
  const auto end = std::to_chars(printed, printed + sizeof printed, std::fabs(value),
                                 std::chars_format::scientific, 16).ptr;
  // "d.dddddddddddddddde±xx": 17 digits, then the exponent.
  char digits[17];
  digits[0] = printed[0];
  std::memcpy(digits + 1, printed + 2, 16);
  int exponent = 0;
  const char* e = printed + 18;
  std::from_chars(e + 2, end, exponent);
  if (e[1] == '-') exponent = -exponent;
  exponent += 1;  // value = 0.d1d2... x 10^exponent
  int count = 15;
  if (digits[15] >= '5') {
    int i = 14;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      digits[0] = '1';
      ++exponent;
    }
  }
  while (count > 1 && digits[count - 1] == '0') --count;
  if (value < 0) *p++ = '-';
  if (exponent >= -4 && exponent <= 15) {
    if (exponent <= 0) {
      *p++ = '0';
      *p++ = '.';
      for (int i = 0; i < -exponent; ++i) *p++ = '0';
      std::memcpy(p, digits, static_cast<size_t>(count));
      return p + count;
    }
    for (int i = 0; i < exponent; ++i) *p++ = i < count ? digits[i] : '0';
    if (count <= exponent) return p;
    *p++ = '.';
    std::memcpy(p, digits + exponent, static_cast<size_t>(count - exponent));
    return p + count - exponent;
  }
  *p++ = digits[0];
  if (count > 1) {
    *p++ = '.';
    std::memcpy(p, digits + 1, static_cast<size_t>(count - 1));
    p += count - 1;
  }
  *p++ = 'E';
  return PutInt(p, exponent - 1);
}

struct Date {
  int Year, Month, Day;
};

// The calendar date of a day counted from 2000-01-01, as the binary
// format counts (the civil calendar from days, by eras of 400 years).
inline Date DateOfDay(std::int32_t day) {
  const std::int64_t z = static_cast<std::int64_t>(day) + 10957 + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0)), static_cast<int>(m),
          static_cast<int>(d)};
}

// d.m.yy
inline char* PutShortDate(char* p, const Date& date) {
  p = PutInt(p, date.Day);
  *p++ = '.';
  p = PutInt(p, date.Month);
  *p++ = '.';
  return PutTwoDigits(p, date.Year % 100);
}

// yyyy-mm-dd
inline char* PutIsoDate(char* p, const Date& date) {
  p = PutTwoDigits(p, date.Year / 100);
  p = PutTwoDigits(p, date.Year % 100);
  *p++ = '-';
  p = PutTwoDigits(p, date.Month);
  *p++ = '-';
  return PutTwoDigits(p, date.Day);
}

// ---- Texts -----------------------------------------------------------------------------------

// UTF-8 to windows-1251 by a table of the code points of the letters above
// 127; a character windows-1251 lacks is refused, as the program refuses it.
class Cp1251 {
public:
  Cp1251() {
    // The upper half of windows-1251: 0x80..0xBF by their code points, then
    // the 64 letters from U+0410 on.
    static constexpr char16_t kHigh[64] = {
        0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
        0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
        0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
        0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
        0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};
    for (int i = 0; i < 64; ++i)
      if (kHigh[i]) byteOf_[kHigh[i]] = static_cast<unsigned char>(0x80 + i);
    for (int i = 0; i < 64; ++i) byteOf_[0x0410 + i] = static_cast<unsigned char>(0xC0 + i);
  }

  void Convert(std::string& out, const char* text, int length) const {
    out.resize(static_cast<size_t>(length));
    char* put = out.data();
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const auto* end = p + length;
    while (p < end) {
      const unsigned c = *p;
      if (c < 0x80) {
        *put++ = static_cast<char>(c);
        ++p;
        continue;
      }
      unsigned code = 0;
      if ((c & 0xE0) == 0xC0 && end - p >= 2) {
        code = (c & 0x1F) << 6 | (p[1] & 0x3F);
        p += 2;
      } else if ((c & 0xF0) == 0xE0 && end - p >= 3) {
        code = (c & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
        p += 3;
      } else {
        Refuse();
      }
      const unsigned char byte = code < byteOf_.size() ? byteOf_[code] : 0;
      if (!byte) Refuse();
      *put++ = static_cast<char>(byte);
    }
    out.resize(static_cast<size_t>(put - out.data()));
  }

private:
  [[noreturn]] static void Refuse() {
    std::fprintf(stderr, "the peer met a character that windows-1251 lacks\n");
    std::exit(5);
  }

  std::array<unsigned char, 0x2200> byteOf_{};
};

// ---- The document ----------------------------------------------------------------------------

// What is written through one buffer into the file, in pieces of 64 KB.
class Out {
public:
  explicit Out(std::FILE* file) : file_(file) { text_.reserve(kFlushAt + 4096); }
  ~Out() { Flush(); }

  void Put(std::string_view piece) {
    text_.append(piece);
    if (text_.size() >= kFlushAt) Flush();
  }
  void Put(char c) { text_ += c; }
  void Put(const char* from, const char* to) { Put(std::string_view(from, static_cast<size_t>(to - from))); }
  // The text as markup: & and < escaped, a blank and > as the type writes them.
  void Escaped(std::string_view text, std::string_view blank, std::string_view greater) {
    for (const char c : text) {
      switch (c) {
        case '&': Put("&amp;"); break;
        case '<': Put("&lt;"); break;
        case ' ': Put(blank); break;
        case '>': Put(greater); break;
        default: Put(c); break;
      }
    }
  }
  void Blanks(int count) {
    if (count > 0) text_.append(static_cast<size_t>(count), ' ');
  }
  void Flush() {
    std::fwrite(text_.data(), 1, text_.size(), file_);
    text_.clear();
  }

private:
  static constexpr size_t kFlushAt = 1 << 16;
  std::FILE* file_;
  std::string text_;
};

// One record's values, its texts in the document's encoding.
struct Row {
  std::string_view Region, City, Note;
  Date Day{};
  std::int64_t Amount = 0;  // ten-thousandths
  std::int32_t Qty = 0;
  double Price = 0;
};

// The sums of a group, added up as the program adds them.
struct Sums {
  double Amount = 0, Price = 0;
  std::int64_t Qty = 0;
  void Add(const Row& row) {
    Amount += AmountAsDouble(row.Amount);
    Qty += row.Qty;
    Price += row.Price;
  }
};

// The numbers of a row as texts, made once for all its cells.
struct NumberTexts {
  char Amount[40], Qty[24], Price[40];
  size_t AmountSize = 0, QtySize = 0, PriceSize = 0;

  void Of(const Row& row) {
    AmountSize = static_cast<size_t>(PutAmount(Amount, row.Amount) - Amount);
    QtySize = static_cast<size_t>(PutInt(Qty, row.Qty) - Qty);
    PriceSize = static_cast<size_t>(PutGeneral(Price, row.Price) - Price);
  }
  void Of(const Sums& sums) {
    AmountSize = static_cast<size_t>(PutGeneral(Amount, sums.Amount) - Amount);
    QtySize = static_cast<size_t>(PutInt(Qty, sums.Qty) - Qty);
    PriceSize = static_cast<size_t>(PutGeneral(Price, sums.Price) - Price);
  }
  std::string_view AmountText() const { return {Amount, AmountSize}; }
  std::string_view QtyText() const { return {Qty, QtySize}; }
  std::string_view PriceText() const { return {Price, PriceSize}; }
};

constexpr std::array<std::string_view, kColumns> kCaptions = {"region", "city",  "day", "amount",
                                                             "qty",    "price", "note"};

// The report in one of the five types.
class Document {
public:
  explicit Document(std::FILE* file) : out_(file) {}
  virtual ~Document() = default;
  // Whether the document's texts are UTF-8 (else windows-1251).
  virtual bool Utf8() const { return false; }
  virtual void Begin() = 0;
  // A group's caption: the column's name, ": " and the group's value.
  virtual void Caption(std::string_view column, std::string_view value) = 0;
  virtual void ColumnHeads() = 0;
  virtual void Body(const Row& row) = 0;
  virtual void Tail(const Sums& sums) = 0;
  virtual void End() = 0;

protected:
  Out out_;
};

// Text in windows-1251: fixed columns one blank apart, lines ended by
// CR LF, rules of dashes around the column heads and the sums.
class TextDocument : public Document {
public:
  TextDocument(std::FILE* file, const Widths& widths) : Document(file), widths_(widths) {
    int width = kColumns - 1;
    for (int w : widths) width += w;
    rule_.assign(static_cast<size_t>(width), '-');
    rule_ += "\r\n";
  }
  void Begin() override {}
  void Caption(std::string_view column, std::string_view value) override {
    out_.Put(column);
    out_.Put(": ");
    out_.Put(value);
    out_.Put("\r\n");
  }
  void ColumnHeads() override {
    out_.Put(rule_);
    for (int i = 0; i < kColumns; ++i) {
      if (i > 0) out_.Put(' ');
      const int spare = widths_[i] - static_cast<int>(kCaptions[i].size());
      out_.Blanks(spare / 2);
      out_.Put(kCaptions[i]);
      out_.Blanks(spare - spare / 2);
    }
    out_.Put("\r\n");
    out_.Put(rule_);
  }
  void Body(const Row& row) override {
    char date[16];
    numbers_.Of(row);
    Left(row.Region, widths_[0]);
    out_.Put(' ');
    Left(row.City, widths_[1]);
    out_.Put(' ');
    Left(std::string_view(date, static_cast<size_t>(PutShortDate(date, row.Day) - date)), widths_[2]);
    PutNumbers();
    out_.Put(' ');
    Left(row.Note, widths_[6]);
    out_.Put("\r\n");
  }
  void Tail(const Sums& sums) override {
    numbers_.Of(sums);
    out_.Put(rule_);
    Right("Итого:", widths_[0] + widths_[1] + widths_[2] + 2);
    PutNumbers();
    out_.Put(' ');
    out_.Blanks(widths_[6]);
    out_.Put("\r\n");
    out_.Put(rule_);
  }
  void End() override {}

private:
  // A text at the left of its column (the report's texts fit theirs);
  // numbers at the right, a number wider than its column whole.
  void Left(std::string_view text, int width) {
    out_.Put(text);
    out_.Blanks(width - static_cast<int>(text.size()));
  }
  void Right(std::string_view text, int width) {
    out_.Blanks(width - static_cast<int>(text.size()));
    out_.Put(text);
  }
  void PutNumbers() {
    out_.Put(' ');
    Right(numbers_.AmountText(), widths_[3]);
    out_.Put(' ');
    Right(numbers_.QtyText(), widths_[4]);
    out_.Put(' ');
    Right(numbers_.PriceText(), widths_[5]);
  }

  Widths widths_;
  std::string rule_;
  NumberTexts numbers_;
};

// HTML and Excel-HTML: a table row per line, cells of the head's styles,
// blanks as &nbsp;.
class HtmlDocument : public Document {
public:
  HtmlDocument(std::FILE* file, bool excel) : Document(file), excel_(excel) {}
  void Begin() override { out_.Put(excel_ ? kExcelHead : kHtmlHead); }
  void Caption(std::string_view column, std::string_view value) override {
    out_.Put(excel_ ? "<tr><td class=r4 ColSpan=7 style=\"mso-ignore:colspan;white-space:nowrap\" >"
                    : "<tr><td class=r7 ColSpan=7>");
    Escaped(column);
    out_.Put(":&nbsp;");
    Escaped(value);
    out_.Put("</td></tr>\n");
  }
  void ColumnHeads() override {
    out_.Put("<tr>");
    for (int i = 0; i < kColumns; ++i) {
      out_.Put(i == 0 || excel_ ? "<td class=r0>" : "<td class=r4>");
      out_.Put(kCaptions[i]);
    }
    out_.Put("</td></tr>\n");
  }
  void Body(const Row& row) override {
    char date[16];
    numbers_.Of(row);
    out_.Put(excel_ ? "<tr><td class=r5>" : "<tr><td class=r3>");
    TextCell(row.Region);
    out_.Put("<td class=r5>");
    TextCell(row.City);
    out_.Put("<td class=r5>");
    out_.Put(date, PutShortDate(date, row.Day));
    PutNumbers(excel_ ? "<td class=r2>" : "<td class=r6>", excel_ ? "<td class=r3>" : "<td class=r6>");
    out_.Put("<td class=r5>");
    TextCell(row.Note);
    out_.Put("</td></tr>\n");
  }
  void Tail(const Sums& sums) override {
    numbers_.Of(sums);
    out_.Put(excel_ ? "<tr><td class=r6><td class=r7><td class=r8>Итого:"
                    : "<tr><td class=r8 ColSpan=3>Итого:");
    PutNumbers(excel_ ? "<td class=r2>" : "<td class=r6>", excel_ ? "<td class=r3>" : "<td class=r6>");
    out_.Put(excel_ ? "<td class=r1></td></tr>\n" : "<td class=r5><BR></td></tr>\n");
  }
  void End() override { out_.Put("</table>\n</BODY></HTML>\n"); }

private:
  void PutNumbers(std::string_view floatCell, std::string_view integerCell) {
    out_.Put(floatCell);
    out_.Put(numbers_.AmountText());
    out_.Put(integerCell);
    out_.Put(numbers_.QtyText());
    out_.Put(floatCell);
    out_.Put(numbers_.PriceText());
  }
  // An empty cell of HTML holds a line break, that of Excel-HTML nothing.
  void TextCell(std::string_view text) {
    if (text.empty() && !excel_) out_.Put("<BR>");
    Escaped(text);
  }
  void Escaped(std::string_view text) { out_.Escaped(text, "&nbsp;", ">"); }

  bool excel_;
  NumberTexts numbers_;
};

// RTF: a paragraph per caption, table rows of cells with their alignment,
// each row ended by its definition of cell borders and right edges (89
// twips a letter).
class RtfDocument : public Document {
public:
  RtfDocument(std::FILE* file, const Widths& widths) : Document(file) {
    std::array<int, kColumns> rights{};
    int right = 0;
    for (int i = 0; i < kColumns; ++i) rights[i] = right += widths[i] * 89;
    rowEnd_ = RowEnd(rights.data(), kColumns);
    // The sums' caption spans the first three columns.
    tailEnd_ = RowEnd(rights.data() + 2, kColumns - 2);
  }
  void Begin() override { out_.Put(kRtfHead); }
  void Caption(std::string_view column, std::string_view value) override {
    if (inTable_) out_.Put("\\pard\n");
    inTable_ = false;
    out_.Put(column);
    out_.Put(": ");
    Escaped(value);
    out_.Put("\\par\n");
  }
  void ColumnHeads() override {
    OpenTable();
    for (std::string_view caption : kCaptions) Cell("\\qc", caption);
    out_.Put(rowEnd_);
  }
  void Body(const Row& row) override {
    char date[16];
    numbers_.Of(row);
    OpenTable();
    Cell("\\ql", row.Region);
    Cell("\\ql", row.City);
    Cell("\\ql", std::string_view(date, static_cast<size_t>(PutShortDate(date, row.Day) - date)));
    PutNumbers();
    Cell("\\ql", row.Note);
    out_.Put(rowEnd_);
  }
  void Tail(const Sums& sums) override {
    numbers_.Of(sums);
    OpenTable();
    Cell("\\qr", "Итого:");
    PutNumbers();
    Cell("\\ql", "");
    out_.Put(tailEnd_);
  }
  void End() override {
    if (inTable_) out_.Put("\\pard\n");
    out_.Put("}\n");
  }

private:
  static std::string RowEnd(const int* rights, int count) {
    std::string end = "{\\trowd ";
    for (int i = 0; i < count; ++i)
      end += "\\clvertalt\\clbrdrl\\brdrs\\brdrw10 \\clbrdrt\\brdrs\\brdrw10 \\clbrdrr\\brdrs\\brdrw10 "
             "\\clbrdrb\\brdrs\\brdrw10 \\cellx" + std::to_string(rights[i]) + " ";
    return end + "\\row}\n";
  }
  void OpenTable() {
    if (!inTable_) out_.Put("\\intbl\n");
    inTable_ = true;
  }
  void Cell(std::string_view align, std::string_view text) {
    out_.Put('{');
    out_.Put(align);
    out_.Put("\\li10\\sb10\\ri10\\sa10 \\f0\\fs20 ");
    Escaped(text);
    out_.Put("\\cell}");
  }
  void PutNumbers() {
    Cell("\\qr", numbers_.AmountText());
    Cell("\\qr", numbers_.QtyText());
    Cell("\\qr", numbers_.PriceText());
  }
  void Escaped(std::string_view text) {
    for (const char c : text) {
      if (c == '\\' || c == '{' || c == '}') out_.Put('\\');
      out_.Put(c);
    }
  }

  std::string rowEnd_, tailEnd_;
  bool inTable_ = false;
  NumberTexts numbers_;
};

// Flat ODS in UTF-8: table rows of cells with their styles, numbers and
// dates carrying their values.
class OdsDocument : public Document {
public:
  explicit OdsDocument(std::FILE* file) : Document(file) {}
  bool Utf8() const override { return true; }
  void Begin() override { out_.Put(OdsHead()); }
  void Caption(std::string_view column, std::string_view value) override {
    out_.Put(kRowStart);
    out_.Put("<table:table-cell table:style-name=\"r5\"><text:p>");
    Escaped(column);
    out_.Put(": ");
    Escaped(value);
    out_.Put(kCellEnd);
    out_.Put(kRowEnd);
  }
  void ColumnHeads() override {
    out_.Put(kRowStart);
    for (std::string_view caption : kCaptions) {
      out_.Put("<table:table-cell table:style-name=\"r0\"><text:p>");
      out_.Put(caption);
      out_.Put(kCellEnd);
    }
    out_.Put(kRowEnd);
  }
  void Body(const Row& row) override {
    numbers_.Of(row);
    out_.Put(kRowStart);
    TextCell(row.Region);
    TextCell(row.City);
    char date[16], iso[16];
    out_.Put("<table:table-cell table:style-name=\"r7\" office:value-type=\"date\" office:date-value=\"");
    out_.Put(iso, PutIsoDate(iso, row.Day));
    out_.Put("\"><text:p>");
    out_.Put(date, PutShortDate(date, row.Day));
    out_.Put(kCellEnd);
    PutNumbers();
    TextCell(row.Note);
    out_.Put(kRowEnd);
  }
  void Tail(const Sums& sums) override {
    numbers_.Of(sums);
    out_.Put(kRowStart);
    out_.Put("<table:table-cell table:style-name=\"r3\" table:number-columns-spanned=\"3\"><text:p>");
    out_.Put(reinterpret_cast<const char*>(u8"Итого:"));
    out_.Put(kCellEnd);
    out_.Put("<table:covered-table-cell table:number-columns-repeated=\"2\"/>");
    PutNumbers();
    out_.Put("<table:table-cell table:style-name=\"r1\"></table:table-cell>");
    out_.Put(kRowEnd);
  }
  void End() override {
    out_.Put("</table:table>\n</office:spreadsheet></office:body></office:document>\n");
  }

private:
  static constexpr std::string_view kRowStart = "<table:table-row table:style-name=\"RD\">";
  static constexpr std::string_view kRowEnd = "</table:table-row>\n";
  static constexpr std::string_view kCellEnd = "</text:p></table:table-cell>";

  void TextCell(std::string_view text) {
    out_.Put("<table:table-cell table:style-name=\"r6\"><text:p>");
    Escaped(text);
    out_.Put(kCellEnd);
  }
  void FloatCell(std::string_view style, std::string_view number) {
    out_.Put("<table:table-cell table:style-name=\"");
    out_.Put(style);
    out_.Put("\" office:value-type=\"float\" office:value=\"");
    out_.Put(number);
    out_.Put("\"><text:p>");
    out_.Put(number);
    out_.Put(kCellEnd);
  }
  void PutNumbers() {
    FloatCell("r3", numbers_.AmountText());
    FloatCell("r4", numbers_.QtyText());
    FloatCell("r3", numbers_.PriceText());
  }
  void Escaped(std::string_view text) { out_.Escaped(text, " ", "&gt;"); }

  NumberTexts numbers_;
};

// ---- The run ---------------------------------------------------------------------------------

enum class Type { Text, Html, Excel, Rtf, Ods };

inline std::unique_ptr<Document> MakeDocument(Type type, std::FILE* file, const Widths& widths) {
  switch (type) {
    case Type::Text: return std::make_unique<TextDocument>(file, widths);
    case Type::Html: return std::make_unique<HtmlDocument>(file, false);
    case Type::Excel: return std::make_unique<HtmlDocument>(file, true);
    case Type::Rtf: return std::make_unique<RtfDocument>(file, widths);
    default: return std::make_unique<OdsDocument>(file);
  }
}

[[noreturn]] inline void Fail(PGconn* conn, const char* what) {
  std::fprintf(stderr, "the peer's %s failed: %s", what, PQerrorMessage(conn));
  std::exit(5);
}

// A connection whose server sends its texts in UTF-8.
inline PGconn* Connect(const std::string& conninfo) {
  PGconn* conn = PQconnectdb(conninfo.c_str());
  if (PQstatus(conn) != CONNECTION_OK) Fail(conn, "connection");
  PQsetClientEncoding(conn, "UTF8");
  return conn;
}

// The report of the statement (region, city, day, amount, qty, price,
// note) into file.
inline void WriteReport(Type type, PGconn* conn, const std::string& sql, const Widths& widths,
                        std::FILE* file) {
  if (!PQsendQueryParams(conn, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1))
    Fail(conn, "query");
  PQsetSingleRowMode(conn);
  const std::unique_ptr<Document> document = MakeDocument(type, file, widths);
  const bool utf8 = document->Utf8();
  const Cp1251 cp1251;
  std::string region, city, note;  // the texts of the row, and the groups' before it
  std::string rowRegion, rowCity;
  Sums citySums, regionSums;
  bool first = true;
  document->Begin();
  const auto text = [&](PGresult* result, int column, std::string& into) -> std::string_view {
    const char* value = PQgetvalue(result, 0, column);
    const int length = PQgetlength(result, 0, column);
    if (utf8) return {value, static_cast<size_t>(length)};
    cp1251.Convert(into, value, length);
    return into;
  };
  while (PGresult* result = PQgetResult(conn)) {
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_SINGLE_TUPLE) {
      for (int column = 0; column < kColumns; ++column)
        if (PQgetisnull(result, 0, column)) Fail(conn, "reading (the table has no nulls)");
      Row row;
      row.Region = text(result, 0, rowRegion);
      row.City = text(result, 1, rowCity);
      row.Day = DateOfDay(static_cast<std::int32_t>(Word32(PQgetvalue(result, 0, 2))));
      row.Amount = NumericTenThousandths(PQgetvalue(result, 0, 3));
      row.Qty = static_cast<std::int32_t>(Word32(PQgetvalue(result, 0, 4)));
      row.Price = Float8(PQgetvalue(result, 0, 5));
      row.Note = text(result, 6, note);
      const bool newRegion = first || row.Region != region;
      const bool newCity = newRegion || row.City != city;
      if (!first && newCity) document->Tail(citySums);
      if (!first && newRegion) document->Tail(regionSums);
      if (newRegion) {
        region = row.Region;
        regionSums = {};
        document->Caption("region", region);
        document->ColumnHeads();
      }
      if (newCity) {
        city = row.City;
        citySums = {};
        document->Caption("city", city);
        document->ColumnHeads();
      }
      first = false;
      document->Body(row);
      citySums.Add(row);
      regionSums.Add(row);
    } else if (status != PGRES_TUPLES_OK) {
      Fail(conn, "query");
    }
    PQclear(result);
  }
  if (!first) {
    document->Tail(citySums);
    document->Tail(regionSums);
  }
  document->End();
}

}  // namespace bench::peer
