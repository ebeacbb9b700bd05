/*
 * Carries out the keys of READFILE: they collect settings in one rules object held by the run, and
 * the closing key starts the reading. A key with a field or type list keeps its list and value in
 * the rules; FOR keys may narrow them, and the end handler turns them into cell rules through
 * KeyRules. When the reader reaches the data area it calls PrepareForFields, which merges the cell
 * rules, in the order they were added, into one info per field. The reading itself needs all keys
 * done, so it runs only in KeyReadFileEnd.
 */
#include "report/model/qelLirn_ReadRules.h"

#include <string>

#include "core/qelunits.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_ArgWords.h"
#include "report/engine/qelLirn_FieldLists.h"
#include "report/engine/qelLirn_KeyDefs.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_Values.h"
#include "report/model/qelLirn_Datas.h"
#include "report/model/qelLirn_ReadData.h"

namespace qel {

QEL_RTTI(TRulesReadData) {}

// ---- Formats ---------------------------------------------------------------------------

bool ParseCellParts(const std::string& text, TCellParts& parts) {
  // Splits the text at '+' into parts; an empty text is valid and gives no parts. VALUE+';' gives
  // a value part and the literal ";". A false result may leave the parts parsed so far in the
  // list.
  parts.Parts.clear();
  if (text.empty()) return true;
  int pos = 1;
  std::string item;
  bool more = true;
  while (more) {
    more = NextEscapedItem(item, text, pos, '+');
    item = Trim(item);
    TCellPart part;
    if (!item.empty() && item[0] == '\'') {
      part.Kind = cptString;
      // The first and the last character are cut off, so '' gives an empty literal, as does a lone
      // quote.
      part.Literal = item.size() >= 2 ? item.substr(1, item.size() - 2) : std::string();
      parts.Parts.push_back(part);
      continue;
    }
    std::string word;
    if (!SplitCallArgs(item, word, part.Arg)) return false;
    if (word == "VALUE") part.Kind = cptValue;
    else if (word == "NAME") part.Kind = cptName;
    else if (word == "SOMESPACE") part.Kind = cptSomeSpace;
    else if (word == "WHITESPACE") part.Kind = cptWhiteSpace;
    else if (word == "SYMBS") part.Kind = cptSymbs;
    else if (word == "VALLEN") part.Kind = cptValLen;
    else if (word == "DATA") part.Kind = cptFileData;
    else {
      // A word that is no known part stands for itself as a literal, so quotes are needed only for
      // text that would be read otherwise.
      part.Kind = cptString;
      part.Literal = item;
    }
    parts.Parts.push_back(part);
  }
  return true;
}

namespace {

// A copy of a rule's format for a field or the common format.
std::unique_ptr<TCellParts> CopyParts(const std::unique_ptr<TCellParts>& parts) {
  // Each owner needs a copy of its own, because binding and matching write lengths and positions
  // into the parts, and the rules are cleared once the fields are prepared. An empty format gives
  // null, so a later rule can take away a format set by an earlier one.
  if (!parts || parts->Parts.empty()) return nullptr;
  auto copy = std::make_unique<TCellParts>();
  copy->Parts = parts->Parts;
  return copy;
}

}  // namespace

// ---- Rules -------------------------------------------------------------------------------

std::vector<TReadDataCellProp*> TRulesReadData::KeyRules() {
  // Gives one rule for each item of the key's list, under the FOR conditions in force now. An
  // existing field rule with the same name and conditions is reused; otherwise a new one goes to
  // the end, where it is applied after the earlier ones. The pointers stay good while the list
  // grows, because it holds the rules by unique_ptr.
  std::vector<TReadDataCellProp*> found;
  int pos = 1;
  std::string item;
  bool more = true;
  while (more) {
    more = NextEscapedItem(item, KeyList, pos, ',');
    item = Trim(item);
    TReadDataCellProp* rule = nullptr;
    if (KeyKind == cfkField) {
      // Names are kept in upper case, as RuleMatches compares them with the field's name in upper
      // case.
      const std::string name = UpperCase(item);
      for (const auto& known : CellRules)
        if (known->Kind == cfkField && known->Name == name && known->NullAble == KeyNullAble &&
            known->Filter == KeyFilter)
          rule = known.get();
      if (!rule) {
        rule = CellRules.emplace_back(std::make_unique<TReadDataCellProp>()).get();
        rule->Name = name;
      }
    } else {
      // A type rule keeps no name: only an empty item finds one again.
      const std::int32_t type = item == "*" ? -1 : FieldTypeByWord(UpperCase(item));
      if (item.empty())
        for (const auto& known : CellRules)
          if (known->Kind == cfkType && known->FieldType == type && known->NullAble == KeyNullAble &&
              known->Filter == KeyFilter)
            rule = known.get();
      if (!rule) {
        rule = CellRules.emplace_back(std::make_unique<TReadDataCellProp>()).get();
        rule->Kind = cfkType;
        rule->FieldType = type;
      }
    }
    rule->NullAble = KeyNullAble;
    rule->Filter = KeyFilter;
    found.push_back(rule);
  }
  return found;
}

namespace {

// Kind, nullability and filter must all agree; an empty filter accepts every field.
bool RuleMatches(const TReadDataCellProp& rule, const TLirnField& field) {
  if (rule.Kind == cfkType) {
    if (rule.FieldType != -1 && rule.FieldType != BasicFieldTypes[static_cast<size_t>(field.DataType)])
      return false;
  } else if (rule.Name != "*" && rule.Name != UpperCase(field.Name)) {
    return false;
  }
  if ((rule.NullAble == naNullAble && !field.Nullable) || (rule.NullAble == naNotNullAble && field.Nullable))
    return false;
  return rule.Filter.empty() || rule.Filter == field.Filter;
}

// Only such rules may supply the common formats when cells are tied to fields by name.
bool RuleForAll(const TReadDataCellProp& rule) {
  return rule.Kind == cfkField ? rule.Name == "*" : rule.FieldType == -1;
}

// Copies only what the rule has set, so several rules add up and a later one overrides an earlier
// one setting by setting. The values -1, deNone, dtNone, dbfNone and -1e12, an empty date format
// and an unset Given flag count as not given.
void ApplyRule(const TReadDataCellProp& rule, TAddFieldInfo& info, bool byOrder) {
  if (rule.ValueLength != -1) info.ValueLength = rule.ValueLength;
  if (rule.LenBytes != -1) info.LenBytes = rule.LenBytes;
  if (rule.Encoding != deNone) {
    info.Encoding = rule.Encoding;
    info.CodeTable = rule.CodeTable;
  }
  if (rule.DecimalGiven) info.DecimalSeparator = rule.DecimalSeparator;
  if (rule.ThousandGiven) info.ThousandSeparator = rule.ThousandSeparator;
  if (rule.DateSepGiven) info.DateSeparator = rule.DateSeparator;
  if (rule.TimeSepGiven) info.TimeSeparator = rule.TimeSeparator;
  if (rule.DateType != dtNone) info.DateType = rule.DateType;
  // All four formats get the same text, so it applies whether the value is parsed as a date, a
  // time or both.
  if (!rule.DateFormat.empty())
    info.ShortDateFormat = info.LongDateFormat = info.ShortTimeFormat = info.LongTimeFormat = rule.DateFormat;
  if (rule.DateZero != -1e12) info.DateZero = rule.DateZero;
  if (rule.DateBinaryFormat != dbfNone) info.DateBinaryFormat = rule.DateBinaryFormat;
  // By name, a cell's field is not known before the cell is matched, so formats do not belong to
  // single fields; PrepareForFields puts them into the common ones.
  if (!byOrder) return;
  if (rule.FormatGiven) info.Format = CopyParts(rule.Format);
  if (rule.NullFormatGiven) info.NullFormat = CopyParts(rule.NullFormat);
}

// By order, a binary value that is neither a string nor prefixed by its
// length must have a length of its own: without one its bytes are no range.
bool FieldFormatReadable(const TAddFieldInfo& info) {
  // A binary integer without a length passes with VALLEN+VALUE and is refused with VALUE alone,
  // where BindCellParts would fix the length at -1. A field without a format passes, as there is
  // nothing to match.
  if (info.Encoding != deBinary || info.FieldType == ftString || info.ValueLength >= 0 || !info.Format) return true;
  bool value = false, valLen = false;
  for (const TCellPart& part : info.Format->Parts) {
    value = value || part.Kind == cptValue;
    valLen = valLen || part.Kind == cptValLen;
  }
  return !value || valLen;
}

}  // namespace

bool TRulesReadData::PrepareForFields() {
  // The rules are used up by the first call, so a second data area in the same file format ends
  // with etOther.
  if (Prepared) {
    ErrType = etOther;
    return false;
  }
  Prepared = true;
  // Set before any cell format is bound, since BindCellParts chooses the length types by it.
  ByOrder = Relation == crkByOrder;
  FieldInfos.clear();
  for (int i = 0; i < Source->Fields.Count(); ++i) {
    TLirnField* field = Source->Fields.GetItem(i);
    auto& info = *FieldInfos.emplace_back(std::make_unique<TAddFieldInfo>());
    info.Field = field;
    info.FieldType = BasicFieldTypes[static_cast<size_t>(field->DataType)];
    // The field's own length is the starting value, which the rules below may replace.
    info.ValueLength = field->ValueLength;
    for (const auto& rule : CellRules) {
      if (!RuleMatches(*rule, *field)) continue;
      ApplyRule(*rule, info, ByOrder);
      if (ByOrder || !RuleForAll(*rule)) continue;
      // Set again for each field the rule matches, so a rule for all fields counts only if at
      // least one field meets its conditions, and the last such rule wins.
      if (rule->FormatGiven) CommonFormat = CopyParts(rule->Format);
      if (rule->NullFormatGiven) CommonNullFormat = CopyParts(rule->NullFormat);
    }
    bool included = true;
    // A name counts if it is found in the list and the call leaves included true; the flag is set
    // again before the second list because the first call may have changed it.
    info.Through = FieldInList(0, 0, "A", field->Name, ThroughList, included) >= 0 && included;
    included = true;
    info.Must = FieldInList(0, 0, "A", field->Name, MustList, included) >= 0 && included;
    HasThrough = HasThrough || info.Through;
    HasMust = HasMust || info.Must;
  }
  // Everything the lists and rules say is now in FieldInfos and the common formats.
  ThroughList.clear();
  MustList.clear();
  CellRules.clear();
  // Bound without a field, so lengths are found during the match from the field then current.
  if (CommonFormat) BindCellParts(*this, *CommonFormat, nullptr, false);
  if (CommonNullFormat) BindCellParts(*this, *CommonNullFormat, nullptr, true);
  for (const auto& info : FieldInfos) {
    // MatchList keeps an error that is already set, so ReadDataFile reports etBadFormat and not a
    // general error.
    if (ByOrder && !FieldFormatReadable(*info)) {
      ErrType = etBadFormat;
      return false;
    }
    // Binding copies the value length and the number of length bytes into the parts, so it has to
    // wait until all rules have been applied.
    if (info->Format) BindCellParts(*this, *info->Format, info.get(), false);
    if (info->NullFormat) BindCellParts(*this, *info->NullFormat, info.get(), true);
  }
  return true;
}

// ---- Keys --------------------------------------------------------------------------------

namespace {

// Null outside a READFILE that has rules, so callers test the result.
TRulesReadData* Rules(TRF* run) { return static_cast<TRulesReadData*>(run->FReadFileRules); }

// Each call takes the next argument of the key, so handlers call it in the order the arguments are
// written.
std::string RulesArg(TRF* run) {
  std::string text;
  run->NextArg(text);
  return text;
}

// Without rules (READFILE under a query source) a key passes over its
// arguments.
TRulesReadData* RulesOrSkip(TRF* run, std::int32_t args) {
  // The count must equal the number of arguments the handler would read, or the keys that follow
  // would start at the wrong place.
  TRulesReadData* rules = Rules(run);
  if (!rules) run->SkipArgs(args);
  return rules;
}

void FreeRules(TRF* run) {
  // The run holds the rules by a plain pointer, so it is cleared at once; later keys then see that
  // there are no rules.
  delete Rules(run);
  run->FReadFileRules = nullptr;
}

void KeyReadFile(TRF* run) {
  // Rules still held from an earlier READFILE are freed before new ones replace them.
  FreeRules(run);
  TLirnData* source = run->FQueryData;
  // Records can be added only to a hand table. For another source no rules are made, and the keys
  // below pass over their arguments.
  if (!source || source->Kind != rdtHandle) {
    run->SkipArgs(1);
    return;
  }
  auto* rules = Create<TRulesReadData>(run);
  rules->FileName = RulesArg(run);
  rules->Run = run;
  rules->Source = source;
  run->FReadFileRules = rules;
}

void KeyReadFileEnd(TRF* run) {
  TRulesReadData* rules = Rules(run);
  if (!rules) return;
  // Cleared first, so that after a good read no message of an earlier one remains.
  run->FPars->Defs.SetVar("LastErrText", "", vkSystem, true);
  // The text may quote the file's values, kept quoted as a statement's
  // message is.
  if (ReadDataFile(*rules) != etNone)
    run->FPars->Defs.SetVar("LastErrText", rules->ErrText, vkSystem, true, voQuoted);
  FreeRules(run);
}

void KeyFileFormat(TRF* run) {
  TRulesReadData* rules = RulesOrSkip(run, 1);
  if (!rules) return;
  rules->FileFormat = std::make_unique<TCellParts>();
  // A bad format is only noted here; ReadDataFile reports it at the closing key as etBadFormat.
  if (!ParseCellParts(RulesArg(run), *rules->FileFormat)) rules->BadFormat = true;
}

void KeyThroughFields(TRF* run) {
  if (TRulesReadData* rules = RulesOrSkip(run, 1)) rules->ThroughList = RulesArg(run);
}

void KeyMustFields(TRF* run) {
  if (TRulesReadData* rules = RulesOrSkip(run, 1)) rules->MustList = RulesArg(run);
}

void KeyFieldsOrdered(TRF* run) {
  if (TRulesReadData* rules = RulesOrSkip(run, 1)) rules->FieldsOrdered = IsTrueWord(RulesArg(run));
}

void KeyTop(TRF* run) {
  // Converted at once, so a bad number fails at this key. 0 reads no records, a negative number
  // sets no limit.
  if (TRulesReadData* rules = RulesOrSkip(run, 1)) rules->Top = StrToInt(RulesArg(run));
}

void KeyRelation(TRF* run) {
  TRulesReadData* rules = RulesOrSkip(run, 1);
  if (!rules) return;
  const std::string word = UpperCase(RulesArg(run));
  // A word other than the two name forms means by order.
  rules->Relation = word == "BYNAME" ? crkByName : word == "BYNAMESENSITIVE" ? crkByNameSensitive : crkByOrder;
}

void KeyReplaceIn(TRF* run) {
  TRulesReadData* rules = RulesOrSkip(run, 3);
  if (!rules) return;
  // All three arguments are taken before the first is judged, so an unknown target still leaves
  // the run after this key. Each has its own statement, which fixes the order of reading.
  const std::string what = UpperCase(RulesArg(run));
  const std::string find = RulesArg(run);
  const std::string with = RulesArg(run);
  if (what != "NAME") return;
  rules->ReplaceName = true;
  rules->ReplaceFind = find;
  rules->ReplaceWith = with;
}

// A key with a list and a value: the list and the value now, the rules at
// its end, when FOR has narrowed them.
template <TCellFieldKind Kind>
void KeyListAndValue(TRF* run) {
  TRulesReadData* rules = RulesOrSkip(run, 2);
  if (!rules) return;
  // Only one such key is open at a time, so its state lives in the rules. The FOR conditions are
  // reset here, or those of the previous key would carry over.
  rules->KeyKind = Kind;
  rules->KeyList = RulesArg(run);
  rules->KeyValue = RulesArg(run);
  rules->KeyNullAble = naAll;
  rules->KeyFilter.clear();
}

// The numbers are read at once, so that a bad one names its key.
template <TCellFieldKind Kind>
void KeyListAndNumber(TRF* run) {
  KeyListAndValue<Kind>(run);
  // The result is dropped: this call only checks the text, and the end handler converts it again.
  if (TRulesReadData* rules = Rules(run)) StrToInt(rules->KeyValue);
}

void KeyFor(TRF* run) {
  TRulesReadData* rules = RulesOrSkip(run, 1);
  if (!rules) return;
  // Nullability and filter are kept apart, so two FOR keys can set both, while a second one of the
  // same sort replaces the first. "FILTER:ABC" leaves "ABC", as the prefix is 7 characters long;
  // the text has been put in upper case by then. Other words change nothing.
  const std::string word = UpperCase(RulesArg(run));
  if (word == "NULLABLE") rules->KeyNullAble = naNullAble;
  else if (word == "NOTNULLABLE") rules->KeyNullAble = naNotNullAble;
  else if (word == "ALL") rules->KeyNullAble = naAll;
  else if (word.rfind("FILTER:", 0) == 0) rules->KeyFilter = word.substr(7);
}

void SetRuleFormat(TRulesReadData& rules, bool null) {
  // The text is parsed anew for each rule, because each owns its list. The flag is set for an
  // empty format too, which lets it cancel an earlier one when the rules are applied.
  for (TReadDataCellProp* rule : rules.KeyRules()) {
    auto parts = std::make_unique<TCellParts>();
    if (!ParseCellParts(rules.KeyValue, *parts)) rules.BadFormat = true;
    (null ? rule->NullFormatGiven : rule->FormatGiven) = true;
    (null ? rule->NullFormat : rule->Format) = std::move(parts);
  }
}

void KeyFormatEnd(TRF* run) {
  if (TRulesReadData* rules = Rules(run)) SetRuleFormat(*rules, false);
}

void KeyNullFormatEnd(TRF* run) {
  if (TRulesReadData* rules = Rules(run)) SetRuleFormat(*rules, true);
}

void KeyLenBytesEnd(TRF* run) {
  // A value of -1 has no effect, since ApplyRule takes it as not given.
  if (TRulesReadData* rules = Rules(run))
    for (TReadDataCellProp* rule : rules->KeyRules()) rule->LenBytes = StrToInt(rules->KeyValue);
}

void KeyValueLenEnd(TRF* run) {
  if (TRulesReadData* rules = Rules(run))
    for (TReadDataCellProp* rule : rules->KeyRules()) rule->ValueLength = StrToInt(rules->KeyValue);
}

// ---- Encodings and their settings ----------------------------------------------------------

void EncodingByWord(const std::string& text, TDataEncoding& encoding, TEncodingToEncoding& table) {
  const std::string word = UpperCase(text);
  // The code page words share deOEM and differ only in the table. The other words replace the
  // encoding and leave the table as it was; an unknown word means ANSI.
  encoding = deOEM;
  if (word == "BINARY") encoding = deBinary;
  else if (word == "UNICODE") encoding = deUnicode;
  else if (word == "OEM") table = eeOemDosToAnsi;
  else if (word == "KOI8R") table = eeKoi8RToAnsi;
  else if (word == "KOI8U") table = eeKoi8UToAnsi;
  else if (word == "ISO") table = eeIsoToAnsi;
  else encoding = deANSI;
}

template <TCellFieldKind Kind>
void KeyDataEncoding(TRF* run) {
  KeyListAndValue<Kind>(run);
  TRulesReadData* rules = Rules(run);
  if (!rules) return;
  rules->EncodingByName = Kind == cfkField;
  // The encoding waits for the first setting key or for the end of this key, so that FOR can still
  // narrow the rules.
  rules->EncodingPending = true;
}

void SetPendingEncoding(TRulesReadData& rules) {
  if (!rules.EncodingPending) return;
  // Cleared before the work, so the end handler does nothing if a setting has already applied the
  // encoding.
  rules.EncodingPending = false;
  for (TReadDataCellProp* rule : rules.KeyRules()) EncodingByWord(rules.KeyValue, rule->Encoding, rule->CodeTable);
}

void KeyDataEncodingEnd(TRF* run) {
  if (TRulesReadData* rules = Rules(run)) SetPendingEncoding(*rules);
}

// A setting under DATAENCODING: the encoding first, then the setting on the
// same rules.
template <class Setter>
void SetEncodingSetting(TRF* run, Setter set) {
  // A FOR has to stand before the settings it should narrow, because each setting goes at once to
  // the rules of the conditions then in force. For types, a later KeyRules call may add new rules
  // instead of finding the old ones; the result is the same, as ApplyRule adds them up in order.
  TRulesReadData* rules = RulesOrSkip(run, 1);
  if (!rules) return;
  const std::string value = RulesArg(run);
  SetPendingEncoding(*rules);
  for (TReadDataCellProp* rule : rules->KeyRules()) set(*rule, value);
}

void KeySeparatorDecimal(TRF* run) {
  SetEncodingSetting(run, [](TReadDataCellProp& rule, const std::string& value) {
    // An empty value leaves the separator not given, so the field keeps what it had. Of a longer
    // text only the first character counts.
    if (value.empty()) return;
    rule.DecimalSeparator = value[0];
    rule.DecimalGiven = true;
  });
}

void KeySeparatorDate(TRF* run) {
  SetEncodingSetting(run, [](TReadDataCellProp& rule, const std::string& value) {
    if (value.empty()) return;
    rule.DateSeparator = value[0];
    rule.DateSepGiven = true;
  });
}

void KeySeparatorTime(TRF* run) {
  SetEncodingSetting(run, [](TReadDataCellProp& rule, const std::string& value) {
    if (value.empty()) return;
    rule.TimeSeparator = value[0];
    rule.TimeSepGiven = true;
  });
}

void KeyDateType(TRF* run) {
  SetEncodingSetting(run, [](TReadDataCellProp& rule, const std::string& value) {
    const std::string word = UpperCase(value);
    // Words other than DATE and TIME choose date and time together.
    rule.DateType = word == "DATE" ? dtDate : word == "TIME" ? dtTime : dtDateTime;
  });
}

void KeyDateFormat(TRF* run) {
  // An empty format changes nothing later, since ApplyRule passes over it.
  SetEncodingSetting(run, [](TReadDataCellProp& rule, const std::string& value) { rule.DateFormat = value; });
}

void KeyDateZero(TRF* run) {
  TRulesReadData* rules = RulesOrSkip(run, 1);
  if (!rules) return;
  // Converted once, before any rule is touched, so a bad date throws without leaving the rules
  // half set. This is why the shared setting helper is not used.
  const double zero = StrToDateTime(RulesArg(run), LirnDateTimeSettings());
  SetPendingEncoding(*rules);
  for (TReadDataCellProp* rule : rules->KeyRules()) rule->DateZero = zero;
}

void KeyDateBinaryFormat(TRF* run) {
  SetEncodingSetting(run, [](TReadDataCellProp& rule, const std::string& value) {
    // Words other than DAYSEC300 choose the 8-byte float form.
    rule.DateBinaryFormat = UpperCase(value) == "DAYSEC300" ? dbfDaysSecs300 : dbfFloat8;
  });
}

}  // namespace

void RegisterLirnReadFileKeys() {
  // The first handler runs at the key and the second at its end. Keys with a list need both, since
  // their rules are made at the end; the FOR and setting keys inside them work at once on the
  // state the outer key has left in the rules.
  RegisterKeyHandlers(parRQRF, &KeyReadFile, &KeyReadFileEnd);
  RegisterKeyHandlers(parRQRFFileFormat, &KeyFileFormat, nullptr);
  RegisterKeyHandlers(parRQRFThroughFields, &KeyThroughFields, nullptr);
  RegisterKeyHandlers(parRQRFMustFields, &KeyMustFields, nullptr);
  RegisterKeyHandlers(parRQRFFieldsOrdered, &KeyFieldsOrdered, nullptr);
  // Field and type keys share their handlers. The template argument only records the kind, and the
  // end handler leaves it to KeyRules to read it.
  RegisterKeyHandlers(parRQRFCellsFormat, &KeyListAndValue<cfkField>, &KeyFormatEnd);
  RegisterKeyHandlers(parRQRFCellsFormatFor, &KeyFor, nullptr);
  RegisterKeyHandlers(parRQRFCellsFormatByType, &KeyListAndValue<cfkType>, &KeyFormatEnd);
  RegisterKeyHandlers(parRQRFCellsFormatByTypeFor, &KeyFor, nullptr);
  RegisterKeyHandlers(parRQRFCellsNullFormat, &KeyListAndValue<cfkField>, &KeyNullFormatEnd);
  RegisterKeyHandlers(parRQRFCellsNullFormatFor, &KeyFor, nullptr);
  RegisterKeyHandlers(parRQRFCellsNullFormatByType, &KeyListAndValue<cfkType>, &KeyNullFormatEnd);
  RegisterKeyHandlers(parRQRFCellsNullFormatByTypeFor, &KeyFor, nullptr);
  RegisterKeyHandlers(parRQRFCellsRelation, &KeyRelation, nullptr);
  RegisterKeyHandlers(parRQRFCellsReplaceIn, &KeyReplaceIn, nullptr);
  RegisterKeyHandlers(parRQRFCellsLenBytes, &KeyListAndNumber<cfkField>, &KeyLenBytesEnd);
  RegisterKeyHandlers(parRQRFCellsLenBytesFor, &KeyFor, nullptr);
  RegisterKeyHandlers(parRQRFCellsLenBytesByType, &KeyListAndNumber<cfkType>, &KeyLenBytesEnd);
  RegisterKeyHandlers(parRQRFCellsLenBytesByTypeFor, &KeyFor, nullptr);
  RegisterKeyHandlers(parRQRFCellsValueLen, &KeyListAndNumber<cfkField>, &KeyValueLenEnd);
  RegisterKeyHandlers(parRQRFCellsValueLenFor, &KeyFor, nullptr);
  RegisterKeyHandlers(parRQRFCellsValueLenByType, &KeyListAndNumber<cfkType>, &KeyValueLenEnd);
  RegisterKeyHandlers(parRQRFCellsValueLenByTypeFor, &KeyFor, nullptr);
  RegisterKeyHandlers(parRQRFCellsDataEncoding, &KeyDataEncoding<cfkField>, &KeyDataEncodingEnd);
  RegisterKeyHandlers(parRQRFCellsDataEncodingFor, &KeyFor, nullptr);
  RegisterKeyHandlers(parRQRFCellsDataEncodingSeparatorDecimal, &KeySeparatorDecimal, nullptr);
  RegisterKeyHandlers(parRQRFCellsDataEncodingSeparatorDate, &KeySeparatorDate, nullptr);
  RegisterKeyHandlers(parRQRFCellsDataEncodingSeparatorTime, &KeySeparatorTime, nullptr);
  RegisterKeyHandlers(parRQRFCellsDataEncodingDateType, &KeyDateType, nullptr);
  RegisterKeyHandlers(parRQRFCellsDataEncodingDateFormat, &KeyDateFormat, nullptr);
  RegisterKeyHandlers(parRQRFCellsDataEncodingDateZero, &KeyDateZero, nullptr);
  RegisterKeyHandlers(parRQRFCellsDataEncodingDateBinaryFormat, &KeyDateBinaryFormat, nullptr);
  RegisterKeyHandlers(parRQRFCellsDataEncodingByType, &KeyDataEncoding<cfkType>, &KeyDataEncodingEnd);
  RegisterKeyHandlers(parRQRFTop, &KeyTop, nullptr);
}

namespace {
// The constant exists for the call in its initialiser, which registers the unit during static
// initialisation; nothing reads its value, hence the attribute.
[[maybe_unused]] const bool qelLirnReadRulesRegistered =
    RegisterUnit({UnitRank::reportUnits, "qelLirn_ReadRules", &RegisterLirnReadFileKeys, nullptr});
}  // namespace

}  // namespace qel
