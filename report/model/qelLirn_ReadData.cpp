/*
 * Loads a whole data file into memory and matches it against a list of format parts, turning cells
 * into field values and records. ReadDataFile matches the file format with MatchList; a data part
 * leads through ReadDataArea to ReadRecords and ReadCell, which call MatchList again with the cell
 * formats. They share Pos, CurField, ErrType and EndOfData in the rules object. Between MatchList
 * calls Pos is the last byte taken, inside one it is the next byte to read, both counted from 1.
 * BindCellParts must have set a list's length types before the list is matched.
 */
#include "report/model/qelLirn_ReadData.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_ArgWords.h"
#include "report/engine/qelLirn_CodePages.h"
#include "report/engine/qelLirn_Files.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Markup.h"
#include "report/engine/qelLirn_Values.h"
#include "report/model/qelLirn_Datas.h"
#include "report/model/qelLirn_ReadRules.h"

namespace qel {

// Lengths become constants here only for a field's own format by order. A common format serves
// many fields, so its lengths are looked up during the match, from the field that is current then.
void BindCellParts(TRulesReadData& rules, TCellParts& parts, TAddFieldInfo* info, bool null) {
  parts.Info = info;
  parts.Null = null;
  if (info) parts.FieldType = info->FieldType;
  bool hasValLen = false;
  // The whole list is searched first, because the length type of a value part depends on whether
  // the list has a length part at all.
  for (const TCellPart& part : parts.Parts) hasValLen = hasValLen || part.Kind == cptValLen;
  const bool ownByOrder = rules.ByOrder && info;
  for (TCellPart& part : parts.Parts) {
    switch (part.Kind) {
      case cptValue:
        if (hasValLen) {
          // The value takes the length that the length part stores in the list, so the length part
          // has to be matched before the value.
          part.LenType = ltByOtherPart;
        } else if (ownByOrder && !(info->ValueLength < 0 &&
                                   (info->FieldType == ftString || info->Encoding != deBinary))) {
          // Reached by order when a length is set, or for binary values other than strings. An
          // unset length of -1 on such a value stays negative, and MatchList refuses it as a
          // range.
          part.LenType = ltConst;
          part.Length = info->ValueLength;
        } else {
          // Text without a set length ends where the part after it matches.
          part.LenType = ltIndefinite;
        }
        break;
      case cptName:
      case cptSomeSpace: part.LenType = ltIndefinite; break;
      case cptWhiteSpace:
      case cptSymbs:
      case cptFileData: part.LenType = ltSelfDefine; break;
      case cptValLen:
        if (ownByOrder) {
          part.LenType = ltConst;
          part.Length = info->LenBytes;
        } else {
          // Resolved in Bounds from the current field, so a common format needs its name part
          // ahead of the length part.
          part.LenType = ltByFieldLenBytes;
        }
        break;
      case cptString:
        part.LenType = ltConst;
        part.Length = static_cast<std::int64_t>(part.Literal.size());
        break;
    }
  }
}

namespace {

// An unsigned 32-bit number as an integer value, wider only when it must be.
Variant UnsignedValue(std::uint32_t number) {
  // 2147483647 still fits the 32-bit variant; 2147483648 would turn negative there and becomes a
  // 64-bit one.
  if (number <= 0x7FFFFFFFu) return Variant(static_cast<std::int32_t>(number));
  return Variant(static_cast<std::int64_t>(number));
}

// Indexed by the numeric value of TReadFileErrType, so the entries must keep the order of that
// enum. The text for etBadValue is not taken from here: ReadDataFile builds it with the field,
// record and byte.
const char* const ReadErrorTexts[] = {
    "", "Ошибка при чтении данных", "Досрочное окончание ячейки данных", "Задан неверный формат ячейки", "",
};

// The matcher over the file of one set of rules.
class TDataFileReader {
public:
  // Length is taken once, at construction, so the data must be loaded before a reader is made and
  // must not change while it works.
  explicit TDataFileReader(TRulesReadData& rules)
      : R(rules), Length(static_cast<std::int64_t>(rules.Data.size())) {}

  bool MatchList(TCellParts* list);

private:
  // Null means that no field is selected: CurField is -1 before the first cell and may lie outside
  // the list after a name that was not found.
  TAddFieldInfo* CurrentInfo() const {
    return R.CurField >= 0 && R.CurField < static_cast<int>(R.FieldInfos.size())
               ? R.FieldInfos[static_cast<size_t>(R.CurField)].get()
               : nullptr;
  }
  // Both bounds count from 1 and are inclusive. An empty range (end = start - 1) gives an empty
  // string, and an end beyond the data is cut: with 10 bytes, 8 to 12 gives bytes 8 to 10.
  std::string Bytes(std::int64_t start, std::int64_t end) const {
    if (start < 1 || end < start || start > Length) return std::string();
    return R.Data.substr(static_cast<size_t>(start - 1), static_cast<size_t>(std::min(end, Length) - start + 1));
  }

  void Bounds(TCellPart& part, const TCellParts& list) const;
  bool ReadStep(TCellPart& part, TCellParts& list);
  bool StoreValue(const TCellPart& part, const TCellParts& list);
  Variant DecodeValue(const TCellPart& part, const TAddFieldInfo& info) const;
  Variant TextValue(std::string text, const TAddFieldInfo& info, bool recode) const;
  bool ReadDataArea(TCellPart& part);
  bool ReadCell();
  bool ReadRecords();
  bool FinishRecord();

  TRulesReadData& R;
  const std::int64_t Length;
};

// Sets the range from Pos without checking it against the data; ReadStep and its helpers do that.
// An empty range is End = Start - 1: at Pos 10 a length of 5 gives End 14, and a length of 0 gives
// End 9.
void TDataFileReader::Bounds(TCellPart& part, const TCellParts& list) const {
  part.Start = R.Pos;
  switch (part.LenType) {
    case ltConst: part.End = R.Pos + part.Length - 1; break;
    case ltByFieldLenBytes: {
      const TAddFieldInfo* info = CurrentInfo();
      // Without a current field the length is -1, which puts End below Start - 1, so MatchList
      // refuses the part.
      part.End = R.Pos + (info ? info->LenBytes : -1) - 1;
      break;
    }
    case ltByOtherPart: part.End = R.Pos + list.ValueLength - 1; break;
    // Self-defining parts start as an empty range and set their End in ReadStep.
    default: part.End = R.Pos - 1; break;
  }
}

// Checks one part at the range set by Bounds and carries out its effect: storing a value,
// selecting a field or noting a length. False means no match here, which MatchList may answer by
// trying the next byte.
bool TDataFileReader::ReadStep(TCellPart& part, TCellParts& list) {
  switch (part.Kind) {
    case cptValue: return StoreValue(part, list);
    case cptName: {
      std::string name = Bytes(part.Start, part.End);
      // The replacement comes before the lookup, so it can turn names written in the file into
      // field names. If the index found lies outside the fields, CurrentInfo gives null and the
      // cell's value is passed over.
      if (R.ReplaceName) name = ReplaceAll(name, R.ReplaceFind, R.ReplaceWith);
      R.CurField = R.Relation == crkByNameSensitive ? R.Source->Fields.IndexOfNameExact(name)
                                                     : R.Source->Fields.IndexOfName(name);
      return true;
    }
    case cptSomeSpace: return true;
    case cptWhiteSpace:
    case cptSymbs: {
      // Here end is both the count of bytes passed and the zero-based index of the next one. If
      // nothing fits, End stays Start - 1 and the part still matches with zero bytes. For the
      // white space kind only codes below 32 pass, so a blank (32) stops it.
      std::int64_t end = part.Start - 1;
      while (end < Length) {
        const char c = R.Data[static_cast<size_t>(end)];
        const bool passed = part.Kind == cptWhiteSpace ? static_cast<unsigned char>(c) < 32
                                                       : part.Arg.find(c) != std::string::npos;
        if (!passed) break;
        ++end;
      }
      part.End = end;
      return true;
    }
    case cptValLen:
      if (part.End > Length) return false;
      // A length field of zero bytes means a value of length 0. The result stays in the list for
      // the value part that follows.
      list.ValueLength = part.End < part.Start ? 0 : ReadUIntLE(R.Data, static_cast<std::int32_t>(part.Start),
                                                                 static_cast<std::int32_t>(part.End));
      return true;
    case cptString:
      // The bound is tested first, because compare throws when its start lies beyond the end of
      // the string.
      return part.End <= Length && R.Data.compare(static_cast<size_t>(part.Start - 1), part.Literal.size(),
                                                  part.Literal) == 0;
    case cptFileData: return ReadDataArea(part);
  }
  return false;
}

// The field of the current index takes the value of the bytes; a field
// type without a decoder does not match.
bool TDataFileReader::StoreValue(const TCellPart& part, const TCellParts& list) {
  // A field's own format brings its info with it; a common one relies on the field that a name
  // part has selected. With no hand-table field to take the value, the bytes are skipped and the
  // part still counts as matched.
  const TAddFieldInfo* info = list.Info ? list.Info : CurrentInfo();
  auto* field = dynamic_cast<TLirnHField*>(CurrentInfo() ? CurrentInfo()->Field : nullptr);
  if (!field || !info) return true;
  // A null-cell format stores null and does not decode the bytes.
  if (list.Null) {
    field->Value = Variant::Null();
    return true;
  }
  if (info->Encoding == deBinary && info->FieldType != ftString && info->FieldType != ftInteger &&
      info->FieldType != ftBoolean && info->FieldType != ftFloat && info->FieldType != ftDateTime)
    return false;
  // Set only around the decoding, so that an exception leaving DecodeValue reaches ReadDataFile
  // with etBadValue still in place and is reported as a bad value, not as a general error.
  R.ErrType = etBadValue;
  field->Value = DecodeValue(part, *info);
  R.ErrType = etNone;
  return true;
}

Variant TDataFileReader::DecodeValue(const TCellPart& part, const TAddFieldInfo& info) const {
  // The binary readers below take bare positions, so the range is checked before any of them is
  // called. The exception is reported as a bad value, since StoreValue has set etBadValue.
  if (part.End > Length || part.Start < 1) throw ERangeError("The value lies outside the data");
  const auto start = static_cast<std::int32_t>(part.Start);
  const auto end = static_cast<std::int32_t>(part.End);
  if (info.Encoding == deBinary) {
    switch (info.FieldType) {
      case ftInteger:
        // Only a length setting of exactly 4 is read as signed. Other lengths, and integers whose
        // length comes from a length part without this setting, are read as unsigned.
        if (info.ValueLength == 4) return Variant(ReadInt32At(R.Data, start));
        return UnsignedValue(ReadUIntLE(R.Data, start, end));
      // Boolean, float and date readers get only the start. The part's End does not limit what
      // they read, it only decides where the next part begins.
      case ftBoolean: return Variant(ReadBoolAt(R.Data, start));
      case ftFloat: return Variant(ReadFloat8At(R.Data, start));
      case ftDateTime:
        return VarFromDateTime(info.DateBinaryFormat == dbfDaysSecs300
                                   ? ReadDaysSecs300At(R.Data, start, info.DateZero)
                                   : ReadFloat8DateAt(R.Data, start, info.DateZero));
      default: return TextValue(Bytes(part.Start, part.End), info, false);
    }
  }
  if (info.Encoding == deUnicode) return TextValue(UnicodeBytesToStr(R.Data, start, end), info, false);
  // Only the OEM encoding asks for recoding through the code table, and TextValue applies it to
  // strings alone.
  return TextValue(Bytes(part.Start, part.End), info, info.Encoding == deOEM);
}

Variant TDataFileReader::TextValue(std::string text, const TAddFieldInfo& info, bool recode) const {
  switch (info.FieldType) {
    case ftInteger: return Variant(StrToInt(text));
    case ftBoolean: return Variant(IsTrueWord(text));
    case ftFloat: {
      const char decimal = info.DecimalSeparator;
      // A thousands separator is not removed but makes the number invalid: with ',' as thousands
      // and '.' as decimal separator, "1,234.5" throws.
      if (info.ThousandSeparator && info.ThousandSeparator != decimal &&
          text.find(info.ThousandSeparator) != std::string::npos)
        throw EConvertError("\"" + text + "\" is not a valid floating point value");
      // With another decimal separator a point is refused, because after the replacement below it
      // could not be told from the real one. With ',' the text "1,5" becomes "1.5", while "1.5"
      // throws.
      if (decimal != '.') {
        if (text.find('.') != std::string::npos)
          throw EConvertError("\"" + text + "\" is not a valid floating point value");
        const auto at = decimal ? text.find(decimal) : std::string::npos;
        if (at != std::string::npos) text[at] = '.';
      }
      return Variant(StrToFloatDot(Trim(text)));
    }
    case ftDateTime: {
      // The default settings serve as a base for whatever the field does not override. A date type
      // that is neither date nor time is parsed as date and time together.
      TFormatSettings settings = LirnDateTimeSettings();
      settings.DateSeparator = info.DateSeparator;
      settings.TimeSeparator = info.TimeSeparator;
      settings.DecimalSeparator = info.DecimalSeparator;
      settings.ShortDateFormat = info.ShortDateFormat;
      settings.LongDateFormat = info.LongDateFormat;
      settings.ShortTimeFormat = info.ShortTimeFormat;
      settings.LongTimeFormat = info.LongTimeFormat;
      const TDateTime value = info.DateType == dtDate   ? StrToDate(text, settings)
                              : info.DateType == dtTime ? StrToTime(text, settings)
                                                        : StrToDateTime(text, settings);
      return VarFromDateTime(value);
    }
    default: return Variant(recode ? RecodeStr(text, info.CodeTable) : text);
  }
}

// Matches a list from the byte after Pos. On success Pos is the last byte taken. On failure it may
// stay where the match stopped, so a caller that tries another format must restore it. A missing
// list or the end of the data gives false with ErrType still etNone, which ReadRecords takes as a
// normal end.
bool TDataFileReader::MatchList(TCellParts* list) {
  R.ErrType = etNone;
  R.EndOfData = false;
  ++R.Pos;
  if (!list || R.Pos > Length) {
    --R.Pos;
    return false;
  }
  auto& parts = list->Parts;
  for (size_t i = 0; i < parts.size(); ++i) {
    TCellPart& part = parts[i];
    if (part.LenType != ltIndefinite) {
      Bounds(part, *list);
      // A negative length (an unset one) is no range of bytes: the position
      // would go back and the cells would never end.
      if ((part.LenType != ltSelfDefine && part.End < part.Start - 1) || !ReadStep(part, *list)) {
        if (R.ErrType == etNone) R.ErrType = etOther;
        return false;
      }
      R.Pos = part.End + 1;
      continue;
    }
    // For a value followed by ';' on the data "12;7", the search tries bytes 1 and 2 and matches
    // at 3. The value gets bytes 1 to 2, and Pos ends at 3. The next cell starts at byte 4, finds
    // no ';' and ends with etCutCell.
    part.Start = R.Pos;
    if (i + 1 == parts.size()) {
      // The last part takes all the remaining data. Pos is left beyond the end, so a later
      // MatchList stops at its first check.
      R.Pos = Length + 1;
      return true;
    }
    // The part ends where the next one first matches.
    TCellPart& next = parts[i + 1];
    bool found = false;
    for (;;) {
      Bounds(next, *list);
      // The following part is carried out while it is tried, so its effects come before those of
      // the part being measured.
      found = (next.LenType == ltSelfDefine || next.End >= next.Start - 1) && ReadStep(next, *list);
      if (found) {
        if (next.End > Length) {
          R.EndOfData = true;
          R.ErrType = etCutCell;
        }
        break;
      }
      if (R.ErrType == etOther) R.ErrType = etNone;
      if (++R.Pos > Length) {
        R.EndOfData = true;
        R.ErrType = etCutCell;
        return false;
      }
    }
    // Kept because Pos goes back to the start of the measured part, which is read only now that
    // its end is known. Matching then goes on after the following part, and the extra step of i
    // skips it.
    const std::int64_t nextEnd = next.End;
    part.End = R.Pos - 1;
    R.Pos = part.Start;
    if (!ReadStep(part, *list)) {
      if (R.ErrType == etNone) R.ErrType = etOther;
      return false;
    }
    if (R.EndOfData) return true;
    R.Pos = nextEnd + 1;
    ++i;
  }
  // Back to the convention between calls, where Pos is the last byte taken.
  --R.Pos;
  if (R.Pos <= Length) return true;
  R.ErrType = etCutCell;
  return false;
}

// ---- The data area ---------------------------------------------------------------------

bool TDataFileReader::ReadDataArea(TCellPart& part) {
  // MatchList has moved Pos onto the first byte of the area, and the cells' own MatchList calls
  // will move it forward again; without this step the first byte would be lost.
  --R.Pos;
  if (!R.PrepareForFields()) return false;
  const bool read = ReadRecords();
  // Whatever follows the data area starts at the end of the data.
  part.End = Length;
  // ErrType is tested as well, because ReadRecords may return true at the record limit while the
  // last cell has left an error.
  return read && R.ErrType == etNone;
}

// The null format is tried before the value format, since a value format that is open to any text
// could also accept the null mark. A failed null try leaves Pos where it stopped, so it is put
// back before the second try.
bool TDataFileReader::ReadCell() {
  const std::int64_t saved = R.Pos;
  if (R.ByOrder) {
    TAddFieldInfo* info = CurrentInfo();
    if (!info) return false;
    if (MatchList(info->NullFormat.get())) {
      // Needed for null formats without a value part, for example a bare literal, where StoreValue
      // is never called.
      if (auto* field = dynamic_cast<TLirnHField*>(info->Field)) field->Value = Variant::Null();
    } else {
      R.Pos = saved;
      if (!MatchList(info->Format.get())) return false;
    }
    ++R.CurField;
    return true;
  }
  if (MatchList(R.CommonNullFormat.get())) {
    if (TAddFieldInfo* info = CurrentInfo())
      if (auto* field = dynamic_cast<TLirnHField*>(info->Field)) field->Value = Variant::Null();
    return true;
  }
  R.Pos = saved;
  return MatchList(R.CommonFormat.get());
}

// A record without any of the must fields is dropped; through fields the
// record lacks take their last values.
bool TDataFileReader::FinishRecord() {
  // Returns true if the record is kept. Without must fields every record is.
  TLirnData& table = *R.Source;
  bool mustRead = !R.HasMust;
  for (const auto& info : R.FieldInfos) mustRead = mustRead || (info->Must && info->Read);
  if (!mustRead) {
    table.DeleteLastRecord();
    // A dropped record still passes on its through values, so a line that holds only a through
    // field can supply the records after it.
    for (const auto& info : R.FieldInfos)
      if (info->Through && info->Read) info->LastValue = info->Field->GetValue();
    return false;
  }
  if (!R.HasThrough) return true;
  TLirnRecord& record = table.Records->Items.back();
  for (size_t j = 0; j < R.FieldInfos.size(); ++j) {
    TAddFieldInfo& info = *R.FieldInfos[j];
    if (!info.Through) continue;
    // Positions in the record are those of FieldInfos. LastValue starts as null, so a through
    // field not yet read gives null.
    if (info.Read) info.LastValue = info.Field->GetValue();
    else record[j] = info.LastValue;
  }
  return true;
}

bool TDataFileReader::ReadRecords() {
  // By order, values gather in the fields and become a record once the last field is read, so data
  // that ends earlier adds no partial record. By name, the record is added first and filled cell
  // by cell; a cell whose field has already been read starts the next one. For the fields A and B,
  // the cells A, B, A make two records.
  TLirnData& table = *R.Source;
  const int fieldCount = static_cast<int>(R.FieldInfos.size());
  const auto setField = [](TAddFieldInfo& info, const Variant& value) {
    if (auto* field = dynamic_cast<TLirnHField*>(info.Field)) field->Value = value;
  };
  if (R.ByOrder) {
    R.CurField = 0;
  } else {
    for (const auto& info : R.FieldInfos) {
      info->Read = false;
      setField(*info, Variant::Null());
      info->LastValue = Variant::Null();
    }
  }
  // A limit of 0 reads nothing, and a negative one means no limit. The limit is compared with the
  // record count of the whole table, including any records it held before.
  if (R.Top == 0) return true;
  const auto topReached = [&] { return R.Top > 0 && table.RecordCount() >= R.Top; };
  bool haveRecord = false;
  // Cells that take no byte would be read again and again at the same
  // place: a record (by order), a cell (by name), or by order more cells
  // in a row than a record has (a Name part may turn the field back) that
  // moved nothing end the data area.
  std::int64_t recordStart = R.Pos;
  int emptyCells = 0;
  for (;;) {
    const std::int64_t cellStart = R.Pos;
    if (!ReadCell()) break;
    emptyCells = R.Pos <= cellStart ? emptyCells + 1 : 0;
    if (emptyCells > fieldCount) break;
    if (R.ByOrder) {
      if (R.CurField >= fieldCount) {
        table.AppendCurrentRecord();
        if (topReached() || R.Pos <= recordStart) return true;
        recordStart = R.Pos;
        R.CurField = 0;
      }
    } else if (TAddFieldInfo* info = CurrentInfo()) {
      const int f = R.CurField;
      bool started = !haveRecord;
      if (haveRecord && info->Read) {
        // The record being filled already counts, so the limit is tested only here, once that
        // record is complete and another would begin. A dropped record does not end the reading.
        if (FinishRecord() && topReached()) return true;
        started = true;
      }
      if (started) {
        table.AddEmptyRecord();
        haveRecord = true;
        for (int j = 0; j < fieldCount; ++j) {
          TAddFieldInfo& other = *R.FieldInfos[static_cast<size_t>(j)];
          // With ordered fields, those before the first cell's field count as already read. For
          // the fields A and B, a record that starts with B marks A as read, so a following A
          // opens a new record instead of filling this one.
          other.Read = j < f && R.FieldsOrdered;
          if (!other.Read || j == f) continue;
          const Variant given = other.Through ? other.LastValue : Variant::Null();
          setField(other, given);
          table.Records->Items.back()[static_cast<size_t>(j)] = given;
        }
      }
      table.SetRecordValue(table.Records->Items.back(), f);
      info->Read = true;
    }
    if (R.EndOfData || (!R.ByOrder && R.Pos <= cellStart)) break;
  }
  // No further cell closes the last record, so its must and through rules are applied here.
  if (!R.ByOrder && haveRecord) FinishRecord();
  // Running out of bytes exactly between two cells leaves etNone. A cell that was cut or did not
  // match leaves its error, and the area fails.
  return R.ErrType == etNone;
}

}  // namespace

TReadFileErrType ReadDataFile(TRulesReadData& rules) {
  rules.ErrType = etNone;
  rules.ErrText.clear();
  rules.Data.clear();
  // Loaded before the reader is built and outside the try block, so an exception from loading goes
  // to the caller.
  LoadFileToStr(rules.Data, rules.FileName);
  // Byte 1 is the first one read, because MatchList steps forward before it looks.
  rules.Pos = 0;
  rules.CurField = -1;
  if (rules.BadFormat) {
    rules.ErrType = etBadFormat;
    rules.ErrText = ReadErrorTexts[etBadFormat];
    return etBadFormat;
  }
  TReadFileErrType result = etNone;
  TDataFileReader reader(rules);
  try {
    // The fields are not prepared yet, so the file format is bound without one.
    if (rules.FileFormat) BindCellParts(rules, *rules.FileFormat, nullptr, false);
    if (!reader.MatchList(rules.FileFormat.get())) {
      const bool someSpaceLast = rules.FileFormat && !rules.FileFormat->Parts.empty() &&
                                 rules.FileFormat->Parts.back().Kind == cptSomeSpace;
      // A data area followed by a last part of free space may end in a cut cell without this being
      // an error. A missing file format or empty data fails with etNone and so gives no error
      // either.
      if (!(rules.ErrType == etCutCell && someSpaceLast)) result = rules.ErrType;
    }
  } catch (const Exception& e) {
    if (rules.ErrType != etBadValue) {
      result = etOther;
    } else {
      const TAddFieldInfo* info = rules.CurField >= 0 && rules.CurField < static_cast<int>(rules.FieldInfos.size())
                                      ? rules.FieldInfos[static_cast<size_t>(rules.CurField)].get()
                                      : nullptr;
      // The message quotes the file's value: scripts paste it into SQL and
      // read it as a format string, where its brackets stay text.
      const auto quoted = [](const std::string& text) { return EscapeFormatData(ReplaceAll(text, "'", "''")); };
      const std::string name = info ? quoted(info->Field->Name) : std::string();
      const int records = rules.Source ? rules.Source->RecordCount() : -1;
      // Pos is still on the first byte of the value, since it moves on only after the value has
      // been stored. The field number is the zero-based CurField.
      rules.ErrText = "Ошибка при чтении значения поля №" + std::to_string(rules.CurField) + " \"" + name +
                      "\", в записи №" + std::to_string(records) + ", порядковый номер байта: " +
                      std::to_string(rules.Pos) + "\r\n\r\nС сообщением: " + quoted(e.Message());
      result = etBadValue;
    }
  }
  // Replaces what the match left behind, such as a cut cell that was accepted above.
  rules.ErrType = result;
  if (result != etNone && result != etBadValue) rules.ErrText = ReadErrorTexts[result];
  return result;
}

}  // namespace qel
