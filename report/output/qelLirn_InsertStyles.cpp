/*
 * Brings an inserted fragment's styles into the run and rewrites the fragment to match. Style text
 * is parsed into a temporary list pairing old names with new ones, its entries are added to the
 * run's list, and the body is then copied with its references looked up in those pairs. New names
 * count on from the size of the run's list, so parsing has to come before adding. RTF takes the
 * same path with numbers: a colour's or font's position in the fragment's header is its old
 * number, and the run's table supplies the new one. References that have no counterpart are copied
 * unchanged.
 */
#include "report/output/qelLirn_InsertStyles.h"

#include <unordered_map>

#include "platform/classes/stringlist.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_ArgWords.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Main.h"
#include "report/output/qelLirn_RTF.h"
#include "report/output/qelLirn_RepClasses.h"

namespace qel {

namespace {

using TInsertedNames = std::unordered_map<std::string, std::string>;  // old -> new

// The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would be negative
// and count as blanks. Control characters do count as blanks.
bool IsBlankByte(char c) { return static_cast<unsigned char>(c) <= ' '; }

size_t SkipBlankBytes(const std::string& text, size_t i) {
  while (i < text.size() && IsBlankByte(text[i])) ++i;
  return i;
}

// A leading "W:" word carries the fragment's width, not a style.
size_t SkipWidthPrefix(const std::string& text) {
  size_t i = SkipBlankBytes(text, 0);
  // "W:120 .a{...}" continues at the blank after 120. Text without the word continues at its first
  // byte that is not blank.
  if (i + 1 < text.size() && UpCase(text[i]) == 'W' && text[i + 1] == ':') {
    i += 2;
    while (i < text.size() && !IsBlankByte(text[i])) ++i;
  }
  return i;
}

// The body of a rule from after its "{" to the matching "}", a backslash
// taking the byte after it literally; npos when the body is not closed.
size_t ReadCssBody(const std::string& text, size_t i, std::string& body) {
  // Starts at 1 because the caller has already passed the opening brace. Inner braces are kept in
  // the body: "a{b}c}" gives "a{b}c".
  int depth = 1;
  while (i < text.size()) {
    const char c = text[i];
    // Handled before the brace tests, so an escaped brace does not change the depth. The backslash
    // itself is dropped, and one at the very end leaves the body unclosed.
    if (c == '\\') {
      if (i + 1 >= text.size()) return std::string::npos;
      body += text[i + 1];
      i += 2;
      continue;
    }
    if (c == '{') ++depth;
    if (c == '}' && --depth == 0) return i;
    body += c;
    ++i;
  }
  return std::string::npos;
}

TRepStyle* AddReadStyle(TRepStyles& styles, const std::string& name, const std::string& text,
                        bool isClass, std::int32_t firstNumber) {
  TRepStyle* style = styles.AddFrame(name, text, isClass);
  // Count is read after the style has been added, hence the minus one: with firstNumber 16 the
  // first style is named "f10".
  style->NewName = "f" + IntToHex(firstNumber + styles.Count() - 1, 1);
  return style;
}

// Each round takes one rule and moves i past its closing brace. The style is added only once its
// body is known to be closed, so a rule cut short leaves nothing behind.
void ReadCssRules(const std::string& text, size_t i, TRepStyles& styles, std::int32_t firstNumber) {
  for (;;) {
    i = SkipBlankBytes(text, i);
    if (i >= text.size()) return;
    const bool isClass = text[i] == '.';
    if (isClass) ++i;
    const size_t start = i;
    while (i < text.size() && !IsBlankByte(text[i]) && text[i] != '{') ++i;
    // An empty selector, such as a "{" with nothing before it, ends the reading; going on would
    // add a style without a name.
    if (i == start) return;
    const std::string selector = text.substr(start, i - start);
    // Whatever stands between the first blank after the selector and the brace is skipped: "td p
    // {" is stored under "td".
    const size_t open = text.find('{', i);
    if (open == std::string::npos) return;
    std::string body;
    const size_t close = ReadCssBody(text, open + 1, body);
    if (close == std::string::npos) return;
    AddReadStyle(styles, selector, body, isClass, firstNumber);
    i = close + 1;
  }
}

// Every value of the attribute (name + "=" + quote) in the text, in order.
template <class F>
void ForEachQuotedValue(const std::string& text, const std::string& attribute, F&& each) {
  // The equals sign and quote must follow the name directly, so "style:font-name" does not match
  // "style:font-name-asian". The callback gets positions into text and must not change it.
  const std::string lead = attribute + "=\"";
  for (size_t p = text.find(lead); p != std::string::npos; p = text.find(lead, p)) {
    const size_t start = p + lead.size();
    const size_t end = text.find('"', start);
    if (end == std::string::npos) return;
    each(start, end);
    p = end + 1;
  }
}

void ReadOdsStyles(const std::string& text, size_t from, TRepStyles& styles, TStrings* fontNames,
                   std::int32_t firstNumber) {
  const std::string lead = "style:name=\"";
  for (size_t p = text.find(lead, from); p != std::string::npos; p = text.find(lead, p)) {
    // The attribute may stand anywhere in its tag, so the tag's start is searched backwards. A "<"
    // before from belongs to the skipped beginning and ends the reading.
    const size_t lt = text.rfind('<', p);
    if (lt == std::string::npos || lt < from) break;
    size_t nameEnd = lt + 1;
    while (nameEnd < text.size() && !IsBlankByte(text[nameEnd])) ++nameEnd;
    const std::string element = text.substr(lt + 1, nameEnd - lt - 1);
    const size_t valueStart = p + lead.size();
    const size_t valueEnd = text.find('"', valueStart);
    if (valueEnd == std::string::npos) break;
    const size_t gt = text.find('>', valueEnd);
    if (gt == std::string::npos) break;
    size_t end = gt + 1;
    // A tag ending in "/>" is the whole element; otherwise the element runs through its closing
    // tag, so that its child properties come along.
    if (text[gt - 1] != '/') {
      const std::string closing = "</" + element + ">";
      const size_t close = text.find(closing, gt);
      if (close == std::string::npos) break;
      end = close + closing.size();
    }
    TRepStyle* style = AddReadStyle(styles, text.substr(valueStart, valueEnd - valueStart),
                                    text.substr(lt, end - lt), false, firstNumber);
    // Counted from the element's "<", because only the element's text is stored. In <style:style
    // style:name="ce1"> it is 25.
    style->NamePos = static_cast<std::int32_t>(valueStart - lt);
    // Going on behind the whole element keeps a style:name nested inside it from being read as a
    // style of its own.
    p = end;
  }
  if (!fontNames) return;
  // Scans the whole text, not just the elements stored above, and also runs when the loop broke
  // off early.
  ForEachQuotedValue(text, "style:font-name", [&](size_t start, size_t end) {
    fontNames->Add(text.substr(start, end - start));
  });
}

TInsertedNames NewNamesOf(const TRepStyles& styles) {
  TInsertedNames names;
  // emplace keeps the first entry, so when two rules share an old name, references go to the
  // earlier one's new name.
  for (int i = 0; i < styles.Count(); ++i)
    names.emplace(styles.GetItem(i)->Name, styles.GetItem(i)->NewName);
  return names;
}

// A "mso-style-parent" that names another inserted rule (in any case) is
// replaced by that rule's declarations, which the run cannot name otherwise.
void InlineStyleParents(TRepStyles& styles) {
  // With a rule xl1 holding "font-size:9pt", the text "mso-style-parent:xl1;color:red" becomes
  // "font-size:9pt;color:red". The semicolon stays because the value ends before it. A parent
  // earlier in the list has already had its own parent put in.
  static const std::string word = "mso-style-parent";
  for (int i = 0; i < styles.Count(); ++i) {
    std::string& text = styles.GetItem(i)->Text;
    const size_t at = text.find(word);
    if (at == std::string::npos) continue;
    const size_t colon = text.find(':', at + word.size());
    if (colon == std::string::npos) continue;
    size_t start = colon + 1;
    while (start < text.size() && text[start] == ' ') ++start;
    size_t end = start;
    while (end < text.size() && !IsBlankByte(text[end]) && text[end] != ';' && text[end] != '}')
      ++end;
    const std::string value = text.substr(start, end - start);
    for (int j = 0; j < styles.Count(); ++j) {
      const TRepStyle* parent = styles.GetItem(j);
      if (parent->Name.size() != value.size() || !AnsiSameText(parent->Name, value)) continue;
      // Copied first because a rule may name itself, and then the parent's text is the very string
      // being replaced.
      const std::string parentText = parent->Text;
      text.replace(at, end - at, parentText);
      break;
    }
  }
}

std::string RenameClassRefs(const std::string& text, const TInsertedNames& names) {
  static const std::string lead = "class=";
  std::string out;
  size_t copied = 0;
  // Text is copied to out only when a reference changes, from copied up to the value; unknown
  // names simply stay in the next stretch. New names go to out and are not searched again, so one
  // that equals another old name is not renamed twice.
  for (size_t p = text.find(lead); p != std::string::npos; p = text.find(lead, p)) {
    const size_t start = p + lead.size();
    const int last = FindAttrEnd(text, static_cast<int>(start) + 1);  // 1-based
    // The 1-based position of the last character equals the 0-based position after it: in
    // "class=xl1>" the value ends at 9 and spans 6 up to 9. A negative answer means the value runs
    // to the end of the text.
    const size_t end = last < 0 ? text.size() : static_cast<size_t>(last);
    p = end > start ? end : start;
    if (end <= start) continue;
    const auto found = names.find(text.substr(start, end - start));
    if (found == names.end()) continue;
    out.append(text, copied, start - copied);
    out += found->second;
    copied = end;
  }
  out.append(text, copied, std::string::npos);
  return out;
}

std::string RenameQuotedRefs(const std::string& text, const std::string& attribute,
                             const TInsertedNames& names) {
  std::string out;
  size_t copied = 0;
  ForEachQuotedValue(text, attribute, [&](size_t start, size_t end) {
    const auto found = names.find(text.substr(start, end - start));
    if (found == names.end()) return;
    out.append(text, copied, start - copied);
    out += found->second;
    copied = end;
  });
  out.append(text, copied, std::string::npos);
  return out;
}

}  // namespace

void ReadInsertedStyles(const std::string& text, TRepStyles& styles, TStrings* fontNames,
                        std::int32_t firstNumber, bool ods) {
  const size_t start = SkipWidthPrefix(text);
  if (ods)
    ReadOdsStyles(text, start, styles, fontNames, firstNumber);
  else
    ReadCssRules(text, start, styles, firstNumber);
}

void MergeInsertedCss(std::string& out, const std::string& styleText, const std::string& body,
                      TRepStyles& runStyles) {
  TRepStyles read(rtHExcel);
  // Numbering from the run's count continues its sequence: with 20 styles there, the first
  // inserted one becomes "f14".
  ReadInsertedStyles(styleText, read, nullptr, runStyles.Count(), false);
  // Needs the old names, which are what the texts refer to, and must come before the texts are
  // copied into runStyles.
  InlineStyleParents(read);
  for (int i = 0; i < read.Count(); ++i)
    runStyles.AddFrame(read.GetItem(i)->NewName, read.GetItem(i)->Text, true);
  // The result is built apart and assigned last, so out may be the same string as body.
  out = RenameClassRefs(body, NewNamesOf(read));
}

void MergeInsertedOds(std::string& out, const std::string& styleText, const std::string& body,
                      TRepStyles& runStyles, TStrings& fontNames) {
  TRepStyles read(rtFlatODS);
  ReadInsertedStyles(styleText, read, &fontNames, runStyles.Count(), true);
  for (int i = 0; i < read.Count(); ++i) {
    const TRepStyle* style = read.GetItem(i);
    std::string text = style->Text;
    text.replace(static_cast<size_t>(style->NamePos), style->Name.size(), style->NewName);
    runStyles.AddFrame(style->NewName, text, true)->NamePos = style->NamePos;
  }
  const TInsertedNames names = NewNamesOf(read);
  // A separate loop after all elements have joined, since the pairs hold old names and an element
  // may refer to one that comes later.
  for (int i = 0; i < runStyles.Count(); ++i) {
    std::string& text = runStyles.GetItem(i)->Text;
    text = RenameQuotedRefs(text, "style:data-style-name", names);
    text = RenameQuotedRefs(text, "style:apply-style-name", names);
  }
  out = RenameQuotedRefs(body, "table:style-name", names);
}

// ---- RTF ------------------------------------------------------------------------

namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char u = UpCase(c);
  return u >= 'A' && u <= 'F' ? u - 'A' + 10 : -1;
}

bool StartsHeaderItem(const std::string& header, size_t i) { return i == 0 || header[i - 1] == ' '; }

// A number of a map that the run knows by another number.
bool RemappedNumber(const std::string& digits, const std::vector<std::int32_t>& map,
                    std::int32_t& number) {
  std::int32_t n = 0;
  // Numbers outside the map, mapped to -1 or mapped to themselves answer false, and callers leave
  // the digits alone. With the map {0, 5}, "1" gives 5 while "0" and "2" stay.
  if (!TryStrToInt(digits, n) || n < 0 || n >= static_cast<std::int32_t>(map.size())) return false;
  number = map[static_cast<size_t>(n)];
  return number >= 0 && number != n;
}

std::string RemapRTFColors(const std::string& text, const std::vector<std::int32_t>& map) {
  std::string out;
  size_t copied = 0;
  std::string param;
  std::int32_t pos = 1;
  while (FindControlWord(param, text, pos, rtfsText, RTFColorWords.data(),
                         RTFColorWordCount - 1) >= 0) {
    std::int32_t number = 0;
    if (!RemappedNumber(param, map, number)) continue;
    // pos is taken as the 1-based position of the parameter's last digit, which is also the
    // 0-based position behind it. For "\cf3" that is 4, so the digit starts at 3.
    const size_t start = static_cast<size_t>(pos) - param.size();
    out.append(text, copied, start - copied);
    out += std::to_string(number);
    copied = static_cast<size_t>(pos);
  }
  out.append(text, copied, std::string::npos);
  return out;
}

// Every word (backslash + word) followed by digits; "\\fs" and "\\fi" are
// other words and stay.
std::string RemapRTFFontWord(const std::string& text, const std::string& word,
                             const std::vector<std::int32_t>& map) {
  std::string out;
  size_t copied = 0;
  for (size_t p = text.find(word); p != std::string::npos; p = text.find(word, p)) {
    const size_t start = p + word.size();
    size_t end = start;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    p = end > start ? end : start;
    std::int32_t number = 0;
    // In "\fs20" no digit follows "\f", so it is passed over and the search resumes right behind
    // the word.
    if (end == start || !RemappedNumber(text.substr(start, end - start), map, number)) continue;
    out.append(text, copied, start - copied);
    out += std::to_string(number);
    copied = end;
  }
  out.append(text, copied, std::string::npos);
  return out;
}

}  // namespace

void ReadRTFTableHeader(const std::string& header, std::vector<std::int32_t>& colors,
                        std::vector<std::string>& fontNames) {
  colors.clear();
  fontNames.clear();
  const size_t lastQuote = header.rfind('\'');
  for (size_t i = 0; i < header.size(); ++i) {
    if (!StartsHeaderItem(header, i)) continue;
    if (header[i] == '$') {
      std::int32_t color = 0;
      int digits = 0;
      for (++i; i < header.size() && header[i] != ' '; ++i) {
        const int value = HexDigitValue(header[i]);
        if (value < 0) break;
        color = color * 16 + value;
        // "$0000FFFF0000" gives 255 and 16711680. Digits left over after the last full six are
        // dropped.
        if (++digits == 6) {
          colors.push_back(color);
          color = 0;
          digits = 0;
        }
      }
      // Steps back so that the outer loop's own step lands on the character that stopped the
      // digits.
      --i;
    } else if (header[i] == '\'') {
      // Without a closing apostrophe the names run to the end.
      const size_t end = lastQuote > i ? lastQuote : header.size();
      // Names may hold blanks and even apostrophes, since only a comma or the end divides them. An
      // empty name is kept, because each name's position is its font number in the fragment.
      size_t from = i + 1;
      for (;;) {
        const size_t comma = header.find(',', from);
        const size_t stop = comma == std::string::npos || comma > end ? end : comma;
        fontNames.push_back(header.substr(from, stop - from));
        if (stop == end) break;
        from = stop + 1;
      }
      i = end;
    }
  }
}

std::string RemapRTFNumbers(const std::string& text, const std::vector<std::int32_t>& colorMap,
                            const std::vector<std::int32_t>& fontMap) {
  std::string out = colorMap.empty() ? text : RemapRTFColors(text, colorMap);
  if (fontMap.empty()) return out;
  // The two passes do not meet: in "\af1" the f follows an a, not a backslash, so the first pass
  // leaves it for the second.
  out = RemapRTFFontWord(out, "\\f", fontMap);
  return RemapRTFFontWord(out, "\\af", fontMap);
}

void MergeInsertedRTF(std::string& out, const std::string& header, const std::string& body,
                      TRepColors& colors, TTextSizes& sizes) {
  std::vector<std::int32_t> headerColors;
  std::vector<std::string> headerFonts;
  ReadRTFTableHeader(header, headerColors, headerFonts);
  std::vector<std::int32_t> colorMap;
  bool colorsMoved = false;
  for (const std::int32_t color : headerColors) {
    colorMap.push_back(colors.IndexOf(color));
    // Compares the run's number with the colour's position in the header. Colours 0 and 1 that the
    // run knows as 0 and 4 give the map {0, 4} and count as moved.
    colorsMoved |= colorMap.back() != static_cast<std::int32_t>(colorMap.size()) - 1;
  }
  std::vector<std::int32_t> fontMap;
  bool fontsMoved = false;
  for (const std::string& name : headerFonts) {
    // Added before the lookup so that the name can have a number. Should the answer still be
    // empty, -1 keeps the map's positions in step with the header and leaves references to that
    // font unchanged.
    sizes.AddFontName(name);
    const std::string number = sizes.FontIndexRTF(name);
    fontMap.push_back(number.empty() ? -1 : std::stoi(number));
    fontsMoved |= fontMap.back() != static_cast<std::int32_t>(fontMap.size()) - 1;
  }
  // When no number differs the map is emptied, which makes RemapRTFNumbers skip the scan for it.
  if (!colorsMoved) colorMap.clear();
  if (!fontsMoved) fontMap.clear();
  out = RemapRTFNumbers(body, colorMap, fontMap);
}

// ---- By report type ---------------------------------------------------------------

void MergeInsertedStyles(std::string& out, TRepType type, const std::string& styleText,
                         const std::string& body, TRepStyles& runStyles, TRepColors& colors,
                         TTextSizes& sizes, TStrings& fontNames) {
  switch (type) {
    case rtHTML:
    case rtHExcel:
      MergeInsertedCss(out, styleText, body, runStyles);
      return;
    case rtRTF:
      // For RTF the style text is the header with its colours and font names, and the run's style
      // list is not touched.
      MergeInsertedRTF(out, styleText, body, colors, sizes);
      return;
    case rtFlatODS:
      MergeInsertedOds(out, styleText, body, runStyles, fontNames);
      return;
    default:
      out = body;
      return;
  }
}

void MergeRunInsertedStyles(TRF* run, std::string& out, const std::string& styleText,
                            const std::string& body) {
  // The run's tables are passed by reference and grow here, so they must exist before the first
  // fragment is merged.
  MergeInsertedStyles(out, run->FRepType, styleText, body, *RunCellStyles(run), *RunColors(run),
                      *RunTextSizes(run), *RunExtraFontNames(run));
}

}  // namespace qel
