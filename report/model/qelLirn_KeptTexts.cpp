#include "report/model/qelLirn_KeptTexts.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/formatsettings.h"
#include "platform/rtl/inplace.h"
#include "platform/zdb/zrowspool.h"
#include "report/engine/qelLirn_Build.h"
#include "report/engine/qelLirn_Values.h"

namespace qel {

// The kept texts of one part: a record of the spool per row formatted in the
// preparation pass, holding for each kept column its value's key and text.
struct TKeptCellTexts {
  std::vector<unsigned char> Kept;  // per column: its texts are kept
  std::string Settings;             // what the texts depend on besides values
  zdb::TZRowSpool Spool;
  std::string Row;                  // the row being kept
  std::string_view Taken;           // the rest of the row being taken
  bool Replaying = false;
  bool Checked = false;             // the settings were found unchanged
  bool Diverged = false;            // a row did not match: drop at its end
};

namespace {

// A kept cell is one code byte, the value's bytes and the text. The code is
// the value's type where its eight payload bytes are the whole value, or
// one of the codes below. Lengths take one byte below kLongLength, the
// spool's records being rows of a few short cells.
using TCellCode = std::uint8_t;
constexpr TCellCode kTextValue = 0x80;     // a text value, then the cell's text
constexpr TCellCode kTextIsValue = 0xC0;   // a text value that is the cell's text too
// A float whose text is its general text, then the decimal separator it was
// made under and the value's bytes: its typed value is that text again.
constexpr TCellCode kGeneralFloat = 0x81;
constexpr TCellCode kNoKey = 0xFF;         // another value: nothing kept, formatted as usual
constexpr std::uint8_t kLongLength = 0xFF;

template <class T>
void PutRaw(std::string& out, T value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <class T>
bool GetRaw(std::string_view& in, T& value) {
  if (in.size() < sizeof value) return false;
  std::memcpy(&value, in.data(), sizeof value);
  in.remove_prefix(sizeof value);
  return true;
}

inline __attribute__((always_inline)) bool GetText(std::string_view& in, std::string_view& text) {
  std::uint8_t shortLength = 0;
  if (!GetRaw(in, shortLength)) return false;
  std::uint32_t length = shortLength;
  if (shortLength == kLongLength && !GetRaw(in, length)) return false;
  if (in.size() < length) return false;
  text = in.substr(0, length);
  in.remove_prefix(length);
  return true;
}

// Types whose value is the eight payload bytes alone.
bool PlainBitsType(TVarType type) {
  switch (type) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
    case varBoolean:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varQWord:
      return true;
    default:
      return false;
  }
}

// Room for n more bytes at the end of out: a cell is written with one
// growth of the row rather than an append per piece, rows being kept
// cell by cell millions of times.
char* Grow(std::string& out, size_t n) {
  const size_t at = out.size();
  out.resize(at + n);
  return out.data() + at;
}

size_t TextSize(std::string_view text) {
  return (text.size() < kLongLength ? 1 : 1 + sizeof(std::uint32_t)) + text.size();
}

char* PutTextAt(char* put, std::string_view text) {
  if (text.size() < kLongLength) {
    *put++ = static_cast<char>(text.size());
  } else {
    *put++ = static_cast<char>(kLongLength);
    const auto length = static_cast<std::uint32_t>(text.size());
    std::memcpy(put, &length, sizeof length);
    put += sizeof length;
  }
  std::memcpy(put, text.data(), text.size());
  return put + text.size();
}

// The cell: its value in exact form, its own type code (a reference is not
// followed) and its bytes, then its text. Equal values in this form are the
// same value to every step that formats them. A value of another type gets
// no text.
void PutCell(std::string& out, const Variant& value, const std::string& text) {
  const TVarType type = value.VarType();
  if (type == varString) {
    const std::string& held = value.RawString();
    const bool same = text == held;
    char* put = Grow(out, 1 + TextSize(held) + (same ? 0 : TextSize(text)));
    *put++ = static_cast<char>(same ? kTextIsValue : kTextValue);
    put = PutTextAt(put, held);
    if (!same) PutTextAt(put, text);
  } else if (type == varEmpty || type == varNull) {
    char* put = Grow(out, 1 + TextSize(text));
    *put++ = static_cast<char>(type);
    PutTextAt(put, text);
  } else if (PlainBitsType(type)) {
    const std::uint64_t bits = value.RawBits();
    const char separator = type == varDouble ? RememberedGeneralFloatSeparator(value.RawDouble(), text) : 0;
    char* put = Grow(out, 1 + (separator ? 1 : 0) + sizeof bits + TextSize(text));
    if (separator) {
      *put++ = static_cast<char>(kGeneralFloat);
      *put++ = separator;
    } else {
      *put++ = static_cast<char>(type);
    }
    std::memcpy(put, &bits, sizeof bits);
    PutTextAt(put + sizeof bits, text);
  } else {
    out.push_back(static_cast<char>(kNoKey));
  }
}

enum class TCellMatch { Same, Different, NoKey, Broken };

// Reads the next cell kept; its text when it kept `value` itself.
TCellMatch TakeCell(std::string_view& in, const Variant& value, std::string_view& text) {
  TCellCode code = 0;
  if (!GetRaw(in, code)) return TCellMatch::Broken;
  if (code == kNoKey) return TCellMatch::NoKey;
  const TVarType type = value.VarType();
  if (code == kTextValue || code == kTextIsValue) {
    std::string_view held;
    if (!GetText(in, held)) return TCellMatch::Broken;
    if (type != varString || held != value.RawString()) return TCellMatch::Different;
    if (code == kTextIsValue) {
      text = held;
      return TCellMatch::Same;
    }
  } else if (code == kGeneralFloat) {
    char separator = 0;
    std::uint64_t bits = 0;
    if (!GetRaw(in, separator) || !GetRaw(in, bits)) return TCellMatch::Broken;
    if (type != varDouble || bits != value.RawBits()) return TCellMatch::Different;
    if (!GetText(in, text)) return TCellMatch::Broken;
    RememberGeneralFloatText(value.RawDouble(), separator, text);
    return TCellMatch::Same;
  } else if (code != type) {
    return TCellMatch::Different;
  } else if (PlainBitsType(type)) {
    std::uint64_t bits = 0;
    if (!GetRaw(in, bits)) return TCellMatch::Broken;
    if (bits != value.RawBits()) return TCellMatch::Different;
  } else if (type != varEmpty && type != varNull) {
    return TCellMatch::Broken;
  }
  return GetText(in, text) ? TCellMatch::Same : TCellMatch::Broken;
}

void PutSetting(std::string& out, std::string_view text) {
  PutRaw(out, text.size());
  out.append(text);
}

void PutFormatSettings(std::string& out) {
  const TFormatSettings& s = DefaultFormatSettings();
  const char chars[] = {static_cast<char>(s.CurrencyFormat), static_cast<char>(s.NegCurrFormat),
                        s.ThousandSeparator, s.DecimalSeparator,
                        static_cast<char>(s.CurrencyDecimals), s.DateSeparator,
                        s.TimeSeparator, s.ListSeparator};
  out.append(chars, sizeof chars);
  PutRaw(out, s.TwoDigitYearCenturyWindow);
  for (const std::string* text : {&s.CurrencyString, &s.ShortDateFormat, &s.LongDateFormat,
                                  &s.TimeAMString, &s.TimePMString, &s.ShortTimeFormat,
                                  &s.LongTimeFormat})
    PutSetting(out, *text);
  for (const auto& names : {s.ShortMonthNames, s.LongMonthNames})
    for (const std::string& name : names) PutSetting(out, name);
  for (const auto& names : {s.ShortDayNames, s.LongDayNames})
    for (const std::string& name : names) PutSetting(out, name);
}

// Everything a kept cell's text is made from besides its value: the
// report's type and escaping, the program's number and date settings, and
// each kept column's own settings. Compared once between the passes.
std::string SettingsKey(const TRF* run, const TReportPart& part, const TKeptCellTexts& kept) {
  std::string out;
  PutRaw(out, static_cast<std::int32_t>(run->FRepType));
  PutRaw(out, run->FEscapeCells);
  PutRaw(out, run->FBlankAsNbsp);
  PutSetting(out, run->FLineBreakMarkup);
  PutFormatSettings(out);
  PutRaw(out, part.FCols.Count());
  for (int i = 0; i < part.FCols.Count(); ++i) {
    if (!kept.Kept[static_cast<size_t>(i)]) continue;
    const TCol& col = *part.FCols.GetItem(i);
    PutRaw(out, i);
    PutRaw(out, &col);
    PutRaw(out, static_cast<std::int32_t>(col.Source));
    PutRaw(out, col.Format);
    PutRaw(out, col.FixedText);
    PutRaw(out, col.FixedTextActive);
    PutRaw(out, static_cast<std::int32_t>(col.FieldType));
    for (const std::string* text : {&col.DisplayFormat, &col.TrueText, &col.FalseText, &col.NullText})
      PutSetting(out, *text);
    PutRaw(out, col.ListValues.size());
    for (const std::string& value : col.ListValues) PutSetting(out, value);
    PutRaw(out, col.ListTexts.size());
    for (const std::string& text : col.ListTexts) PutSetting(out, text);
  }
  return out;
}

// The types whose preparation pass always runs and whose output pass the
// kept texts spare. Flat ODS cells keep long texts (the digits of their
// floats), and writing them to the spool and reading them back costs a
// little more processor time than formatting them again would; but the
// preparation pass mostly waits for the server's rows, and the output pass
// runs on the processor alone, so the texts are made where the user does
// not wait for them.
bool TypeKeepsTexts(TRepType type) { return type == rtHTML || type == rtHExcel || type == rtFlatODS; }

// Parts where a cell's format, text or value may change from row to row by
// anything but the record: marks restyle cells, packs glue several values
// into one, cross tables and row spans make their own cells.
bool PartKeepsTexts(const TReportPart& part) {
  return part.FMarks.Count() == 0 && !part.FPackedCols && !part.FPackVarsOn &&
         part.FPackVars.empty() && !part.FCrossOn && !part.FRowSpansOn;
}

// A data column shown by its value alone: no format or fixed text of its
// own. Whole numbers and truth values are left out: their texts are made
// about as fast as they would be taken back, and keeping them only adds to
// the spool's writing.
bool ColKeepsText(const TCol& col) {
  if (col.Source != tsData || col.Format || col.FixedText || col.Packed) return false;
  switch (col.FieldType) {
    case ftInteger:
    case ftSmallint:
    case ftWord:
    case ftLargeint:
    case ftBoolean:
      return false;
    default:
      return true;
  }
}

std::int64_t rowsTaken = 0;

}  // namespace

void BeginKeptTexts(TRF* run) {
  TReportPart& part = *run->FCurPart;
  part.FKeptTexts.reset();
  if (!TypeKeepsTexts(run->FRepType) || !PartKeepsTexts(part)) return;
  auto kept = std::make_shared<TKeptCellTexts>();
  kept->Kept.assign(static_cast<size_t>(part.FCols.Count()), 0);
  bool any = false;
  for (int i = 0; i < part.FCols.Count(); ++i)
    if (ColKeepsText(*part.FCols.GetItem(i))) kept->Kept[static_cast<size_t>(i)] = any = true;
  if (!any) return;
  kept->Settings = SettingsKey(run, part, *kept);
  part.FKeptTexts = std::move(kept);
}

void ReplayKeptTexts(TReportPart& part) {
  TKeptCellTexts* kept = part.FKeptTexts.get();
  if (!kept) return;
  kept->Spool.Rewind();
  if (!kept->Spool.Usable()) return DropKeptTexts(part);
  kept->Replaying = true;
}

void DropKeptTexts(TReportPart& part) { part.FKeptTexts.reset(); }

const unsigned char* KeptColumns(const TReportPart& part) {
  const TKeptCellTexts* kept = part.FKeptTexts.get();
  if (!kept || kept->Kept.size() != static_cast<size_t>(part.FCols.Count())) return nullptr;
  return kept->Kept.data();
}

void KeepColText(TReportPart& part, const TCol& col) {
  PutCell(part.FKeptTexts->Row, *col.CurValue, col.Text);
}

void EndKeptRow(TReportPart& part) {
  TKeptCellTexts* kept = part.FKeptTexts.get();
  if (!kept || kept->Replaying) return;
  kept->Spool.Append(kept->Row);
  kept->Row.clear();
  if (!kept->Spool.Usable()) DropKeptTexts(part);
}

bool BeginTakenRow(TRF* run) {
  TReportPart& part = *run->FCurPart;
  TKeptCellTexts* kept = part.FKeptTexts.get();
  if (!kept || !kept->Replaying) return false;
  if (!kept->Checked) {
    if (SettingsKey(run, part, *kept) != kept->Settings) {
      DropKeptTexts(part);
      return false;
    }
    kept->Checked = true;
  }
  if (static_cast<size_t>(part.FCols.Count()) != kept->Kept.size() || !kept->Spool.Next(kept->Taken)) {
    DropKeptTexts(part);
    return false;
  }
  return true;
}

bool TakeColText(TReportPart& part, TCol& col) {
  TKeptCellTexts& kept = *part.FKeptTexts;
  if (kept.Diverged) return false;
  // The rest of the row is read from a copy the compiler keeps in registers,
  // rather than through the part at every step.
  std::string_view rest = kept.Taken;
  std::string_view text;
  const TCellMatch match = TakeCell(rest, *col.CurValue, text);
  kept.Taken = rest;
  switch (match) {
    case TCellMatch::Same:
      AssignInPlace(col.Text, text);
      return true;
    case TCellMatch::NoKey:
      return false;
    default:
      kept.Diverged = true;
      return false;
  }
}

void EndTakenRow(TReportPart& part) {
  TKeptCellTexts* kept = part.FKeptTexts.get();
  if (!kept) return;
  if (kept->Diverged || !kept->Taken.empty())
    DropKeptTexts(part);
  else
    ++rowsTaken;
}

std::int64_t KeptTextRowsTaken() { return rowsTaken; }

}  // namespace qel
