// The routines through which the framework reads and writes fields of data
// sets (the data-set half of the routine library; the rest is core/qellib.h).
//
// A write happens only when the value really changes: the record is not put
// into edit mode and no change event fires for a value that is already there,
// so a card or a default-filling step can assign a whole row without marking
// the record modified. A required field that is null is always written.
// Every routine accepts a nil field and then does nothing (or gives its default).
#pragma once

#include <string>
#include <vector>

#include "core/qelsys.h"
#include "platform/classes/rtti.h"
#include "platform/db/fieldtypes.h"
#include "platform/rtl/currency.h"
#include "platform/rtl/systypes.h"
#include "platform/rtl/variant.h"

namespace qel {

class TComponent;
class TDataSet;
class TField;
class TParam;
class TStrings;

using TFieldTypes = TSet<TFieldType>;

// ---- Data-set state ---------------------------------------------------------------------

void CloseDataSet(TDataSet* dataSet);
// Edit unless the state is edit, insert, set-key or calc-fields.
void EditDataSet(TDataSet* dataSet);
// Post when the state is edit, insert, set-key or calc-fields.
void PostDataSet(TDataSet* dataSet);
// Close and open, with the controls disabled meanwhile.
void ReopenDataSet(TDataSet* dataSet);
// An open data set loses every record.
void DeleteAllRecords(TDataSet* dataSet);
bool AllFieldsNull(TDataSet* dataSet);
// Every source field whose name the target has, assigned to the target's field.
void CopyFieldValues(TDataSet* target, TDataSet* source);
// The n-th field (from 1; below 2 the first) of one of the types; nil when none.
TField* NthFieldOfTypes(TDataSet* dataSet, TFieldTypes types, int n);
// With NAME and SNAME both present, an empty one takes the other's text.
void SyncNameFields(TDataSet* dataSet);

// ---- Reading fields ------------------------------------------------------------------------

// The default only for a nil field: a null value gives the empty text.
std::string FieldAsStringDef(const TField* field, const std::string& defaultValue);
std::string FieldAsStringOr(const TField* field, const std::string& defaultValue);
// The default for a nil field or a null value.
double FieldAsFloatDef(const TField* field, double defaultValue);
Integer FieldAsIntegerDef(const TField* field, Integer defaultValue);
Int64 FieldAsLargeIntDef(const TField* field, Int64 defaultValue);
// A float field is true when its integer value is not 0.
bool FieldAsBooleanDef(const TField* field, bool defaultValue);
// An integer field gives the absolute value of its integer as the day number.
TDateTime FieldAsDateTimeDef(const TField* field, TDateTime defaultValue);
// A when it is not null, else B.
Variant IfAssigned(const Variant& a, const Variant& b);
TField* FieldIfAssigned(TField* a, TField* b);
// A memo field's whole text; other fields their display or edit text.
std::string FieldDisplayText(const TField* field);
std::string FieldEditText(const TField* field);

// ---- Comparing (false for a nil field) ----------------------------------------------------------

bool FieldTextEquals(const TField* field, const std::string& text);
bool FieldStringEquals(const TField* field, const std::string& text);
bool FieldIntegerEquals(const TField* field, Integer value);
bool FieldLargeIntEquals(const TField* field, Int64 value);
// Within 0.0001.
bool FieldFloatEquals(const TField* field, double value);
bool FieldBooleanEquals(const TField* field, bool value);
bool FieldDateTimeEquals(const TField* field, TDateTime value);
bool FieldVariantEquals(const TField* field, const Variant& value);

// ---- Writing (whether the field was written) ------------------------------------------------------

// The field is required and null.
bool IsRequiredNull(const TField* field);

bool SetFieldText(TField* field, const std::string& text);
bool SetFieldString(TField* field, const std::string& value);
bool SetFieldInteger(TField* field, Integer value);
bool SetFieldLargeInt(TField* field, Int64 value);
// A value within 0.0001 of zero clears an optional field to null.
bool SetFieldFloat(TField* field, double value);
bool SetFieldDateTime(TField* field, TDateTime value);
bool SetFieldBoolean(TField* field, bool value);
bool SetFieldVariant(TField* field, const Variant& value);
// False for a field that is null already or required.
bool ClearField(TField* field);
// By the source's type: dates as date-times, floats, currency and BCD as
// floats, the rest as text. False for a nil source.
bool AssignFieldValue(TField* target, const TField* source);
// "+1TYty" and the Russian yes set true, "-0FNfn" and the Russian no false,
// any other character nothing; a nil character sets a required field false
// and clears an optional one.
bool SetFieldBooleanChar(TField* field, const char* character);

// The same, finding the field by name; false when the data set has none.
bool ClearFieldByName(TDataSet* dataSet, const std::string& fieldName);
bool SetFloatByName(TDataSet* dataSet, const std::string& fieldName, double value);
bool SetIntegerByName(TDataSet* dataSet, const std::string& fieldName, Integer value);
bool SetLargeIntByName(TDataSet* dataSet, const std::string& fieldName, Int64 value);
bool SetDateTimeByName(TDataSet* dataSet, const std::string& fieldName, TDateTime value);
bool SetStringByName(TDataSet* dataSet, const std::string& fieldName, const std::string& value);
bool SetBooleanByName(TDataSet* dataSet, const std::string& fieldName, bool value);
bool AssignFieldByName(TDataSet* dataSet, const std::string& fieldName, const TField* source);

// ---- Field set-up ---------------------------------------------------------------------------

void SetFieldLook(TField* field, const std::string& label, int width);
// Visible only with a label; width 15, ",0.00" for display, "0.00" for editing.
void SetupMoneyField(TField* field, const std::string& label);
// Visible only with a label; "dd.mm.yyyy" for display.
void SetupDateField(TField* field, const std::string& label);
// A memo field takes the text as its value, others as their edit text.
void SetFieldTextMemoAware(TField* field, const std::string& text);

// ---- Other routines -----------------------------------------------------------------------------

// A reference that is no 32-bit integer is the name itself; N selects the
// field tagged N ("OLD_" + its name for -N), a field tagged -N gives its
// plain name for both; 0 gives "".
std::string FieldNameByRef(TDataSet* dataSet, const std::string& ref);
// Refreshes the lookup lists of the lookup fields keyed on the field.
void RefreshLookups(TField* field);
// Sets "DataSet" (for a data set) or "DataSource" (for a data source) of
// every component of the owner with that tag.
void SetDataSetLinks(TComponent* owner, Integer tag, TComponent* dataSetOrSource);
// The field of each ";"-separated name, or nil, appended.
void FieldsByNames(TDataSet* dataSet, std::vector<TField*>& list, const std::string& names);
// [0 .. records - 1, 0 .. fields - 1] of every record's values (null for a
// nil entry); `result` stays as it is for a data set without records.
void DataSetToVarArray(Variant& result, TDataSet* dataSet, const std::vector<TField*>& fields);
void DataSetFieldsToVarArray(Variant& result, TDataSet* dataSet, const std::string& names);
// Assigns the parameter by the element's kind; "Недопустимое значение для
// параметра '%s'" for a kind it cannot take.
void SetParamFromConst(TParam* param, const TVarRec& arg);

// ---- The department filter --------------------------------------------------------------------

// The key of the logged-in user, and whether the filter is off for it (the
// setting CONNECTION/DepartFilterOffKey of the start parameters, the
// program's own path or "&--- Система ---").
void SetUserKey(const std::string& loginText);
// The clause restricting queries to the user's departments; empty when off.
std::string DepartFilterText();
void AddDepartFilter(TStrings* strings);
const std::string& UserKey();
bool DepartFilterOff();
const std::string& LoginText();
const std::string& LoginUserName();
const std::string& LoginPassword();

}  // namespace qel
