// The rules by which READFILE reads a data file into the current hand
// table: the file's format around one data area, the format of each cell
// and how it is tied to a field (by order or by the name written in it),
// value lengths and length prefixes, encodings, separators and date
// settings, values that carry over between records, and fields a record
// must have. The keys under READFILE fill the rules; before the data area
// is read they are prepared into one setting record per field.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/component.h"
#include "platform/db/fieldtypes.h"
#include "platform/rtl/variant.h"
#include "report/engine/qelLirn_CodePages.h"

namespace qel {

class TRF;
class TLirnData;
class TLirnField;
struct TAddFieldInfo;

enum TReadFileErrType : std::int32_t { etNone, etOther, etCutCell, etBadFormat, etBadValue };
enum TCellRelationKind : std::int32_t { crkByOrder, crkByName, crkByNameSensitive };
enum TCellFieldKind : std::int32_t { cfkField, cfkType };
enum TNullAble : std::int32_t { naAll, naNullAble, naNotNullAble };
enum TDataEncoding : std::int32_t { deNone, deBinary, deUnicode, deOEM, deANSI };
enum TDateType : std::int32_t { dtNone, dtDate, dtDateTime, dtTime };
enum TDateBinaryFormat : std::int32_t { dbfNone, dbfFloat8, dbfDaysSecs300 };
enum TCellPartType : std::int32_t {
  cptValue, cptName, cptSomeSpace, cptWhiteSpace, cptSymbs, cptValLen, cptString, cptFileData,
};
enum TCellLenType : std::int32_t { ltConst, ltByFieldLenBytes, ltByOtherPart, ltIndefinite, ltSelfDefine };

// One part of a cell or file format.
struct TCellPart {
  TCellPartType Kind = cptValue;
  std::string Arg;      // the characters of Symbs
  std::string Literal;  // cptString
  TCellLenType LenType = ltIndefinite;
  std::int64_t Length = 0;  // ltConst
  std::int64_t Start = 0;   // the bytes of the last match, 1-based
  std::int64_t End = 0;
};

// A parsed format: its parts, the value length its ValLen part read, and
// (for a field's own format) the field's reduced type and settings.
struct TCellParts {
  std::vector<TCellPart> Parts;
  std::int64_t ValueLength = 0;
  TFieldType FieldType = ftString;
  TAddFieldInfo* Info = nullptr;  // nil for the file format and the common formats
  bool Null = false;              // a null-cell format: its Value gives Null
};

// A format text parsed into parts; false when a part is malformed (a "("
// without ")"), the parts before it kept.
bool ParseCellParts(const std::string& text, TCellParts& parts);

// One rule of the cell keys: which fields it is for and what it sets.
struct TReadDataCellProp {
  TCellFieldKind Kind = cfkField;
  std::string Name;                // cfkField: upper case, or "*"
  std::int32_t FieldType = -1;     // cfkType: a reduced type, or -1 for all
  TNullAble NullAble = naAll;
  std::string Filter;
  bool FormatGiven = false;
  std::unique_ptr<TCellParts> Format;  // nil when the text was empty
  bool NullFormatGiven = false;
  std::unique_ptr<TCellParts> NullFormat;
  std::int32_t ValueLength = -1;
  std::int32_t LenBytes = -1;
  TDataEncoding Encoding = deNone;
  TEncodingToEncoding CodeTable = eeOemDosToAnsi;
  char DecimalSeparator = 0, ThousandSeparator = 0, DateSeparator = 0, TimeSeparator = 0;
  bool DecimalGiven = false, ThousandGiven = false, DateSepGiven = false, TimeSepGiven = false;
  TDateType DateType = dtNone;
  std::string DateFormat;
  double DateZero = -1e12;
  TDateBinaryFormat DateBinaryFormat = dbfNone;
};

// The settings of one field of the table, once the rules are prepared.
struct TAddFieldInfo {
  std::int32_t ValueLength = -1;
  std::int32_t LenBytes = -1;
  TDataEncoding Encoding = deANSI;
  TEncodingToEncoding CodeTable = eeOemDosToAnsi;
  char DecimalSeparator = 0, ThousandSeparator = 0, DateSeparator = 0, TimeSeparator = 0;
  std::string ShortDateFormat, LongDateFormat, ShortTimeFormat, LongTimeFormat;
  TDateType DateType = dtDateTime;
  double DateZero = 0;
  TDateBinaryFormat DateBinaryFormat = dbfFloat8;
  std::unique_ptr<TCellParts> Format;      // by order only
  std::unique_ptr<TCellParts> NullFormat;  // by order only
  TLirnField* Field = nullptr;
  TFieldType FieldType = ftString;  // reduced
  bool Read = false;
  bool Through = false;
  Variant LastValue;
  bool Must = false;
};

// The rules of one READFILE, from the key to its end; then the state of the
// reader that applies them. Owned by the run, so that a run that ends
// inside READFILE frees them too.
class TRulesReadData : public TComponent {
  QEL_CLASS(TRulesReadData, TComponent)

public:
  explicit TRulesReadData(TComponent* owner) : TComponent(owner) {}

  std::string FileName;
  std::unique_ptr<TCellParts> FileFormat;
  std::vector<std::unique_ptr<TReadDataCellProp>> CellRules;
  std::vector<std::unique_ptr<TAddFieldInfo>> FieldInfos;
  std::unique_ptr<TCellParts> CommonFormat;      // by name
  std::unique_ptr<TCellParts> CommonNullFormat;  // by name
  bool HasThrough = false;
  bool HasMust = false;
  bool FieldsOrdered = false;
  TCellRelationKind Relation = crkByOrder;
  bool ByOrder = true;
  std::int32_t Top = -1;
  std::string ThroughList;
  std::string MustList;
  bool ReplaceName = false;
  std::string ReplaceFind;
  std::string ReplaceWith;
  bool EncodingByName = false;
  // A format text that could not be parsed: the read is refused.
  bool BadFormat = false;
  // The rules went into the field settings: the data area is read once.
  bool Prepared = false;
  TReadFileErrType ErrType = etNone;
  std::string ErrText;

  // What a cell key being read applies to: its list (of names or of type
  // words), the narrowing of FOR, and the encoding still to be set.
  std::string KeyList;
  std::string KeyValue;
  TCellFieldKind KeyKind = cfkField;
  TNullAble KeyNullAble = naAll;
  std::string KeyFilter;
  bool EncodingPending = false;

  // The reader's state.
  std::string Data;
  std::int64_t Pos = 0;  // the last byte consumed, 0 before the first
  std::int32_t CurField = -1;
  bool EndOfData = false;
  TRF* Run = nullptr;
  TLirnData* Source = nullptr;

  // The rules of the key's list with the key's narrowing, found or added.
  std::vector<TReadDataCellProp*> KeyRules();
  // One setting record per field of the source, from the rules in their
  // order; the formats bound. False (error type set) when the rules cannot
  // be read by.
  bool PrepareForFields();
};

// Reads the file of the rules into their source; the error type, with the
// rules' error text set for any but etNone.
TReadFileErrType ReadDataFile(TRulesReadData& rules);

// Installs the handlers of READFILE and its keys in the key table.
void RegisterLirnReadFileKeys();

}  // namespace qel
