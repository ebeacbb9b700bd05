/*
 * Reads, compares and writes field values of data sets, builds on that for copying, lookups,
 * arrays and parameters, and keeps the login key behind an SQL department filter. Most typed
 * setters hand a comparison and a write step to WriteOnChange, which skips equal values and puts
 * the data set into edit mode before writing. The ByName variants only find the field and pass it
 * on to those setters. The filter half works from one shared state: SetUserKey fills it, and the
 * clause functions and accessors read it, so SetUserKey has to run before a query is built for a
 * user.
 */
#include "data/qellib.h"

#include <cstdlib>

#include "core/qelcls.h"
#include "core/qellib.h"
#include "data/qeldbintf.h"
#include "platform/classes/component.h"
#include "platform/classes/stringlist.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/fields.h"
#include "platform/db/params.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/format.h"
#include "platform/rtl/process.h"
#include "platform/rtl/strutils.h"

namespace qel {

namespace {

// EditDataSet and PostDataSet share this test, so a state added here both stops Edit from being
// called and lets Post through.
bool IsEditing(const TDataSet* dataSet) {
  switch (dataSet->State()) {
    case dsEdit:
    case dsInsert:
    case dsSetKey:
    case dsCalcFields:
      return true;
    default:
      return false;
  }
}

// For these two types the readers and SetFieldTextMemoAware use the field's value instead of its
// display or edit text.
bool IsMemo(const TField* field) { return field->DataType() == ftMemo || field->DataType() == ftWideMemo; }

// Writes when the value differs, or always into a required field that is
// null; the data set goes into edit mode first.
template <class Write>
bool WriteOnChange(TField* field, bool differs, Write write) {
  // The required-null test catches what the comparison misses: a null integer field reads as 0, so
  // setting 0 shows no difference. A required field is then still written and stops being null,
  // while an optional one stays null and the answer is false.
  if (!field || !(differs || IsRequiredNull(field))) return false;
  // Edit has to come before the write, because the class library refuses changes to a data field
  // while the data set is only browsing.
  EditDataSet(field->DataSet());
  write();
  return true;
}

}  // namespace

// ---- Data-set state ---------------------------------------------------------------------

void CloseDataSet(TDataSet* dataSet) {
  if (dataSet && dataSet->Active()) dataSet->Close();
}

void EditDataSet(TDataSet* dataSet) {
  if (dataSet && !IsEditing(dataSet)) dataSet->Edit();
}

void PostDataSet(TDataSet* dataSet) {
  if (dataSet && IsEditing(dataSet)) dataSet->Post();
}

void ReopenDataSet(TDataSet* dataSet) {
  if (!dataSet) return;
  // The guard is held until the function is left, by return or by exception, so the controls stay
  // disabled across both Close and Open. There is no test of Active: a data set that was closed
  // ends up open.
  auto guard = AutoDisableControls(dataSet, true);
  dataSet->Close();
  dataSet->Open();
}

// Relies on Delete moving the cursor to a remaining record, so First is needed only once. The loop
// ends when the data set is empty or when Delete throws, in which case the records not yet deleted
// remain.
void DeleteAllRecords(TDataSet* dataSet) {
  if (!dataSet || !dataSet->Active()) return;
  dataSet->First();
  while (!dataSet->IsEmpty()) dataSet->Delete();
}

// A nil data set and one without fields both count as all null.
bool AllFieldsNull(TDataSet* dataSet) {
  if (!dataSet) return true;
  for (int i = 0; i < dataSet->FieldCount(); ++i)
    if (!dataSet->Fields()->Fields(i)->IsNull()) return false;
  return true;
}

// The target must already be in edit or insert mode: nothing here calls EditDataSet, and Assign
// writes without the comparison the setters make. Source fields the target lacks are skipped.
void CopyFieldValues(TDataSet* target, TDataSet* source) {
  if (!target || !source) return;
  for (int i = 0; i < source->FieldCount(); ++i) {
    TField* from = source->Fields()->Fields(i);
    if (TField* to = target->FindField(from->FieldName())) to->Assign(from);
  }
}

TField* NthFieldOfTypes(TDataSet* dataSet, TFieldTypes types, int n) {
  if (!dataSet) return nullptr;
  int seen = 0;
  for (int i = 0; i < dataSet->FieldCount(); ++i) {
    TField* field = dataSet->Fields()->Fields(i);
    // The counter rises only on a type match, because the left test decides whether the right one
    // runs. With fields string, integer, string and n = 2 for string types, the third field is
    // returned; with n = 0 the first match already satisfies 1 >= 0.
    if (types.Contains(field->DataType()) && ++seen >= n) return field;
  }
  return nullptr;
}

void SyncNameFields(TDataSet* dataSet) {
  if (!dataSet) return;
  TField* name = dataSet->FindField("NAME");
  TField* shortName = dataSet->FindField("SNAME");
  if (!name || !shortName) return;
  // Nothing is written when both are filled or both are empty. The copy goes through
  // SetFieldString, so the data set enters edit mode only when a text is really taken over.
  if (shortName->AsString().empty() && !name->AsString().empty())
    SetFieldString(shortName, name->AsString());
  else if (name->AsString().empty() && !shortName->AsString().empty())
    SetFieldString(name, shortName->AsString());
}

// ---- Reading fields ------------------------------------------------------------------------

std::string FieldAsStringDef(const TField* field, const std::string& defaultValue) {
  return field ? field->AsString() : defaultValue;
}

std::string FieldAsStringOr(const TField* field, const std::string& defaultValue) {
  return FieldAsStringDef(field, defaultValue);
}

double FieldAsFloatDef(const TField* field, double defaultValue) {
  // Null is tested before reading, since a null field reads as 0 and the default would never be
  // seen.
  return field && !field->IsNull() ? field->AsFloat() : defaultValue;
}

Integer FieldAsIntegerDef(const TField* field, Integer defaultValue) {
  return field && !field->IsNull() ? field->AsInteger() : defaultValue;
}

Int64 FieldAsLargeIntDef(const TField* field, Int64 defaultValue) {
  return field && !field->IsNull() ? field->AsLargeInt() : defaultValue;
}

bool FieldAsBooleanDef(const TField* field, bool defaultValue) {
  if (!field) return defaultValue;
  // Null gives false even when the default is true; the default stands in only for a nil field.
  if (field->IsNull()) return false;
  switch (field->DataType()) {
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
      return field->AsInteger() != 0;
    default:
      return field->AsBoolean();
  }
}

TDateTime FieldAsDateTimeDef(const TField* field, TDateTime defaultValue) {
  if (!field) return defaultValue;
  // As with Booleans, null does not give the default but day 0, which is 30 December 1899 in the
  // class library's date count.
  if (field->IsNull()) return 0;
  switch (field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
      // The sign is dropped: 45000 and -45000 both give day 45000, at midnight.
      return static_cast<TDateTime>(std::llabs(field->AsLargeInt()));
    default:
      return field->AsDateTime();
  }
}

Variant IfAssigned(const Variant& a, const Variant& b) { return VarIsNull(a) ? b : a; }

TField* FieldIfAssigned(TField* a, TField* b) { return a ? a : b; }

std::string FieldDisplayText(const TField* field) {
  if (!field) return {};
  return IsMemo(field) ? field->AsString() : field->DisplayText();
}

std::string FieldEditText(const TField* field) {
  if (!field) return {};
  return IsMemo(field) ? field->AsString() : field->Text();
}

// ---- Comparing ------------------------------------------------------------------------------

bool FieldTextEquals(const TField* field, const std::string& text) { return field && field->Text() == text; }

// Compares the stored value as text, while FieldTextEquals compares the edit text, which an edit
// format can make different.
bool FieldStringEquals(const TField* field, const std::string& text) {
  return field && field->AsString() == text;
}

// A null field reads as 0 in the class library, so it equals 0 here; test IsNull as well where the
// two must be told apart.
bool FieldIntegerEquals(const TField* field, Integer value) { return field && field->AsInteger() == value; }

bool FieldLargeIntEquals(const TField* field, Int64 value) { return field && field->AsLargeInt() == value; }

bool FieldFloatEquals(const TField* field, double value) {
  return field && CompareFloat(field->AsFloat(), value) == 0;
}

bool FieldBooleanEquals(const TField* field, bool value) { return field && field->AsBoolean() == value; }

bool FieldDateTimeEquals(const TField* field, TDateTime value) {
  return field && field->AsDateTime() == value;
}

bool FieldVariantEquals(const TField* field, const Variant& value) {
  return field && VarEquals(field->AsVariant(), value);
}

// ---- Writing --------------------------------------------------------------------------------

bool IsRequiredNull(const TField* field) { return field && field->Required() && field->IsNull(); }

bool SetFieldText(TField* field, const std::string& text) {
  // The nil test in the second argument is needed although WriteOnChange has its own: arguments
  // are evaluated before the call, so the field would be read first. The other setters follow the
  // same pattern.
  return WriteOnChange(field, field && field->Text() != text, [&] { field->SetText(text); });
}

bool SetFieldString(TField* field, const std::string& value) {
  return WriteOnChange(field, field && field->AsString() != value, [&] { field->SetAsString(value); });
}

bool SetFieldInteger(TField* field, Integer value) {
  return WriteOnChange(field, field && field->AsInteger() != value, [&] { field->SetAsInteger(value); });
}

bool SetFieldLargeInt(TField* field, Int64 value) {
  return WriteOnChange(field, field && field->AsLargeInt() != value, [&] { field->SetAsLargeInt(value); });
}

bool SetFieldFloat(TField* field, double value) {
  return WriteOnChange(field, field && CompareFloat(field->AsFloat(), value) != 0, [&] {
    // A field holding 5 that is given 0 becomes null when optional and 0 when required. An
    // optional null field given 0 never gets here, because null reads as 0 and nothing differs.
    if (CompareFloat(0, value) != 0 || field->Required()) field->SetAsFloat(value);
    else field->Clear();
  });
}

bool SetFieldDateTime(TField* field, TDateTime value) {
  // The comparison is exact, without the tolerance of SetFieldFloat, so a difference of a fraction
  // of a second counts as a change.
  return WriteOnChange(field, field && field->AsDateTime() != value, [&] { field->SetAsDateTime(value); });
}

bool SetFieldBoolean(TField* field, bool value) {
  return WriteOnChange(field, field && field->AsBoolean() != value, [&] { field->SetAsBoolean(value); });
}

bool SetFieldVariant(TField* field, const Variant& value) {
  return WriteOnChange(field, field && !VarEquals(field->AsVariant(), value), [&] { field->SetValue(value); });
}

bool ClearField(TField* field) {
  // All refusals come before EditDataSet, so a call that changes nothing leaves the data set's
  // state alone.
  if (!field || field->IsNull() || field->Required()) return false;
  EditDataSet(field->DataSet());
  field->Clear();
  return true;
}

bool AssignFieldValue(TField* target, const TField* source) {
  if (!source) return false;
  // The source's type chooses the conversion, not the target's, so a text target receives a date
  // through its date-time setter. A null float source reads as 0 and thereby clears an optional
  // target.
  switch (source->DataType()) {
    case ftDate:
    case ftTime:
    case ftDateTime:
      return SetFieldDateTime(target, source->AsDateTime());
    case ftFloat:
    case ftCurrency:
    case ftBCD:
      return SetFieldFloat(target, source->AsFloat());
    default:
      return SetFieldString(target, source->AsString());
  }
}

// Writes directly, without EditDataSet or a comparison, so the caller must have the data set in
// edit mode. True means the character was accepted, not that the value changed.
bool SetFieldBooleanChar(TField* field, const char* character) {
  if (!field) return false;
  if (!character) {
    if (field->Required()) field->SetAsBoolean(false);
    else field->Clear();
    return true;
  }
  static constexpr std::string_view kYes = "+1TYtyДд";
  static constexpr std::string_view kNo = "-0FNfnНн";
  // Only the first character counts, so "True" works like "T". An empty text presents its
  // terminator, which is in neither list, and leaves the field untouched with the answer false.
  if (kYes.find(*character) != std::string_view::npos) field->SetAsBoolean(true);
  else if (kNo.find(*character) != std::string_view::npos) field->SetAsBoolean(false);
  else return false;
  return true;
}

// FindField answers nil for an unknown name, and the field routine turns nil into false, so a
// missing field raises no error. The other ByName routines work the same way.
bool ClearFieldByName(TDataSet* dataSet, const std::string& fieldName) {
  return dataSet && ClearField(dataSet->FindField(fieldName));
}

bool SetFloatByName(TDataSet* dataSet, const std::string& fieldName, double value) {
  return dataSet && SetFieldFloat(dataSet->FindField(fieldName), value);
}

bool SetIntegerByName(TDataSet* dataSet, const std::string& fieldName, Integer value) {
  return dataSet && SetFieldInteger(dataSet->FindField(fieldName), value);
}

bool SetLargeIntByName(TDataSet* dataSet, const std::string& fieldName, Int64 value) {
  return dataSet && SetFieldLargeInt(dataSet->FindField(fieldName), value);
}

bool SetDateTimeByName(TDataSet* dataSet, const std::string& fieldName, TDateTime value) {
  return dataSet && SetFieldDateTime(dataSet->FindField(fieldName), value);
}

bool SetStringByName(TDataSet* dataSet, const std::string& fieldName, const std::string& value) {
  return dataSet && SetFieldString(dataSet->FindField(fieldName), value);
}

bool SetBooleanByName(TDataSet* dataSet, const std::string& fieldName, bool value) {
  return dataSet && SetFieldBoolean(dataSet->FindField(fieldName), value);
}

bool AssignFieldByName(TDataSet* dataSet, const std::string& fieldName, const TField* source) {
  return dataSet && AssignFieldValue(dataSet->FindField(fieldName), source);
}

// ---- Field set-up ---------------------------------------------------------------------------

void SetFieldLook(TField* field, const std::string& label, int width) {
  if (!field) return;
  field->SetDisplayLabel(label);
  field->SetDisplayWidth(width);
  field->SetVisible(true);
}

void SetupMoneyField(TField* field, const std::string& label) {
  if (!field) return;
  field->SetDisplayLabel(label);
  field->SetVisible(!label.empty());
  field->SetDisplayWidth(15);
  // Only numeric fields have these formats; a field of another class keeps just the label, width
  // and visibility. The comma in the display format asks for thousands separators, which the edit
  // format leaves out.
  if (auto* numeric = ClassOrNil<TNumericField>(field)) {
    numeric->SetDisplayFormat(",0.00");
    numeric->SetEditFormat("0.00");
  }
}

void SetupDateField(TField* field, const std::string& label) {
  if (!field) return;
  field->SetDisplayLabel(label);
  field->SetVisible(!label.empty());
  if (auto* date = ClassOrNil<TDateTimeField>(field)) date->SetDisplayFormat("dd.mm.yyyy");
}

// Neither branch compares or calls EditDataSet, so the data set must already accept changes.
void SetFieldTextMemoAware(TField* field, const std::string& text) {
  if (!field) return;
  if (IsMemo(field)) field->SetAsString(text);
  else field->SetText(text);
}

// ---- Other routines -------------------------------------------------------------------------

std::string FieldNameByRef(TDataSet* dataSet, const std::string& ref) {
  std::int32_t number = 0;
  if (!TryStrToInt(ref, number)) return ref;
  // Fields without a tag have tag 0, so a reference of 0 is answered here before it could match
  // the first of them.
  if (number == 0) return {};
  const std::string prefix = number < 0 ? "OLD_" : "";
  // Widened to 64 bits before the sign is dropped, because the absolute value of -2147483648 does
  // not fit into 32 bits.
  const Int64 wanted = std::llabs(static_cast<Int64>(number));
  if (!dataSet) return prefix;
  for (int i = 0; i < dataSet->FieldCount(); ++i) {
    TField* field = dataSet->Fields()->Fields(i);
    const Int64 tag = field->Tag();
    // The first match in field order wins. For a field PRICE tagged 7, "7" gives "PRICE" and "-7"
    // gives "OLD_PRICE"; were it tagged -7, both would give "PRICE". With no match the prefix
    // alone comes back: "" or "OLD_".
    if (tag < 0 && -tag == wanted) return field->FieldName();
    if (tag == wanted) return prefix + field->FieldName();
  }
  return prefix;
}

void RefreshLookups(TField* field) {
  TDataSet* dataSet = field ? field->DataSet() : nullptr;
  if (!dataSet) return;
  for (int i = 0; i < dataSet->FieldCount(); ++i) {
    TField* lookup = dataSet->Fields()->Fields(i);
    if (lookup->Lookup() && CheckNameList(field->FieldName(), lookup->KeyFields()))
      lookup->RefreshLookupList();
  }
}

void SetDataSetLinks(TComponent* owner, Integer tag, TComponent* dataSetOrSource) {
  if (!owner) return;
  const char* property = ClassOrNil<TDataSource>(dataSetOrSource) ? "DataSource" : "DataSet";
  for (int i = 0; i < owner->ComponentCount(); ++i) {
    TComponent* component = owner->Components(i);
    // Components that share the tag but do not publish the property are passed over. Only
    // components the owner holds directly are visited, not those owned by them in turn.
    if (component->Tag() == tag && IsPublishedProp(component, property))
      SetObjectProp(component, property, dataSetOrSource);
  }
}

void FieldsByNames(TDataSet* dataSet, std::vector<TField*>& list, const std::string& names) {
  int pos = 1;
  while (pos <= static_cast<int>(names.size())) {
    const std::string name = Trim(NextToken(names, ";", pos));
    // An unknown or blank name adds nil instead of being dropped, so entries stay in step with the
    // names and DataSetToVarArray can give such a column nulls. Entries already in the list are
    // kept.
    list.push_back(dataSet && !name.empty() ? dataSet->FindField(name) : nullptr);
  }
}

void DataSetToVarArray(Variant& result, TDataSet* dataSet, const std::vector<TField*>& fields) {
  if (!dataSet || dataSet->IsEmpty()) return;
  const int recordCount = dataSet->RecordCount();
  if (recordCount < 1) return;
  const int fieldCount = static_cast<int>(fields.size());
  // The bounds are inclusive: 3 records and 2 fields give [0..2, 0..1].
  Variant values = VarArrayCreate({0, recordCount - 1, 0, fieldCount - 1}, varVariant);
  int row = 0;
  // The row test keeps the writes inside the array should the walk meet more records than
  // RecordCount reported. The cursor is not put back afterwards, so callers that care about the
  // current record must restore it.
  for (dataSet->First(); !dataSet->Eof() && row < recordCount; dataSet->Next(), ++row)
    for (int column = 0; column < fieldCount; ++column)
      VarArrayPut(values, fields[column] ? fields[column]->AsVariant() : Variant::Null(), {row, column});
  // Assigned only after the whole walk, so an exception on the way leaves the caller's value
  // unchanged.
  result = values;
}

void DataSetFieldsToVarArray(Variant& result, TDataSet* dataSet, const std::string& names) {
  std::vector<TField*> fields;
  FieldsByNames(dataSet, fields, names);
  DataSetToVarArray(result, dataSet, fields);
}

void SetParamFromConst(TParam* param, const TVarRec& arg) {
  if (!param) return;
  // Always throws, so code after a call to it runs only for accepted values.
  auto refuse = [param] {
    throw Exception(Format("Недопустимое значение для параметра '%s'", {Variant(param->GetDisplayName())}));
  };
  switch (arg.Kind()) {
    case vtInteger: param->SetAsInteger(arg.VInteger()); break;
    case vtBoolean: param->SetAsBoolean(arg.VBoolean()); break;
    case vtChar: param->SetAsString(std::string(1, arg.VChar())); break;
    case vtString:
    case vtPChar:
    case vtAnsiString: param->SetAsString(arg.VText()); break;
    case vtWideString: param->SetAsString(Utf16ToCp1251(arg.VWideText())); break;
    case vtExtended: param->SetAsFloat(arg.VExtended()); break;
    case vtCurrency: param->SetAsCurrency(arg.VCurrency()); break;
    case vtInt64: param->SetAsLargeInt(arg.VInt64()); break;
    case vtObject: {
      TObject* object = arg.VObject();
      // The check must precede the cast below, which does not verify the class itself. A nil
      // object passes and reaches Assign as nil.
      if (object && !object->Is<TPersistent>()) refuse();
      param->Assign(static_cast<TPersistent*>(object));
      break;
    }
    case vtPointer:
      // A nil pointer is accepted and leaves the parameter as it was; any other pointer is
      // refused.
      if (arg.VPointer()) refuse();
      break;
    case vtVariant:
      // A blank variant does not clear the parameter but leaves its earlier value in place.
      if (!VarIsBlank(arg.VVariant())) param->SetValue(arg.VVariant());
      break;
    default: refuse();
  }
}

// ---- The department filter --------------------------------------------------------------------

namespace {

struct DepartFilterState {
  std::string userKey;
  bool off = false;
  std::string loginText;
  std::string loginUserName = "sa";
  std::string loginPassword;
};

// One instance for the whole program, created on first use. The text accessors return references
// into it, so a later SetUserKey changes what a kept reference shows; copy the text to preserve
// it.
DepartFilterState& FilterState() {
  static DepartFilterState state;
  return state;
}

// The key that switches the filter off, a setting rather than a built-in word.
std::string DepartFilterOffKey() {
  const std::string fallback = "vintak";
  IrParams* params = RootEnv ? RootEnv->Params.Get() : nullptr;
  return params ? params->ReadString("CONNECTION", "DepartFilterOffKey", fallback) : fallback;
}

// The key as the text of an SQL literal: apostrophes doubled.
std::string QuotedKeyText(const std::string& key) {
  std::string quoted;
  for (char c : key) {
    quoted += c;
    // An undoubled apostrophe would end the literal early; the key A'B becomes A''B.
    if (c == '\'') quoted += '\'';
  }
  return quoted;
}

// The text starts with AND and names p.departid, so it fits only after an existing condition in a
// query that has a table aliased p. Key K1 selects departments with USERKEY='K1'; an empty key
// selects those whose USERKEY is empty or null. NOLOCK is SQL Server syntax and lets the subquery
// read uncommitted rows.
std::string DepartFilterClause() {
  const std::string& key = FilterState().userKey;
  const std::string head = "AND p.departid in (SELECT D.ROOTID FROM ZDEPART D WITH (NOLOCK) WHERE ";
  if (key.empty()) return head + "(D.USERKEY='' OR D.USERKEY IS NULL))";
  return head + "D.USERKEY='" + QuotedKeyText(key) + "')";
}

}  // namespace

void SetUserKey(const std::string& loginText) {
  DepartFilterState& state = FilterState();
  state.off = false;
  if (loginText.empty()) {
    state.userKey.clear();
  } else {
    state.loginText = loginText;
    state.userKey = loginText;
    if (loginText[0] == '@') state.userKey.clear();
    // Splits at the first slash: "U1/a/b" gives the user name "U1" and the rest "a/b", and the key
    // becomes "U1". This comes after the "@" test and replaces its result when both apply.
    const std::size_t slash = loginText.find('/');
    if (slash != std::string::npos) {
      state.loginUserName = loginText.substr(0, slash);
      state.loginPassword = loginText.substr(slash + 1);
      state.userKey = state.loginUserName;
    }
  }
  // An empty key never matches an unknown program path.
  const std::string programPath = ParamStr(0);
  // Evaluated last because it judges the final key, after the "@" and "/" steps. The first
  // comparison is case-sensitive, the other two ignore case.
  state.off = state.userKey == DepartFilterOffKey() ||
              (!programPath.empty() && AnsiSameText(state.userKey, programPath)) ||
              AnsiSameText(state.userKey, "&--- Система ---");
}

// The leading space lets callers append the result straight to SQL text; AddDepartFilter needs
// none because the clause becomes a string of its own in the list.
std::string DepartFilterText() { return FilterState().off ? std::string() : " " + DepartFilterClause(); }

void AddDepartFilter(TStrings* strings) {
  if (strings && !FilterState().off) strings->Add(DepartFilterClause());
}

const std::string& UserKey() { return FilterState().userKey; }
bool DepartFilterOff() { return FilterState().off; }
const std::string& LoginText() { return FilterState().loginText; }
const std::string& LoginUserName() { return FilterState().loginUserName; }
const std::string& LoginPassword() { return FilterState().loginPassword; }

}  // namespace qel
