// Stored values: small named settings kept in the database, one row per key
// in a value table (the key in ROOTID, the value in one of VSTRING, VINTEGER,
// VFLOAT, VDATE, VTIME and VBOOLEAN). Scripts read and write them as methods
// of any component; the location control fills "_" parameters from them.
//
// Reads search the registered value tables in order, then (while none is
// registered) the values data set of the current root. Writes go to the
// first table that holds the key, else into a new row of the last table, and
// are posted at once.
#pragma once

#include <string>

#include "platform/rtl/systypes.h"
#include "platform/rtl/variant.h"

namespace qel {

class TDataSet;
class TField;

// The value tables in registration order; a table that is freed drops out.
void RegisterValueTable(TDataSet* dataSet);
int ValueTableCount();
TDataSet* ValueTable(int index);
// Forgets every table (the data sets stay with their owners).
void ClearValueTables();

// The value table positioned on the key's row (ROOTID compared as text,
// without regard to case); nil when no table holds it.
TDataSet* FindValueRow(const std::string& key);
// The named column of the key's row; nil without a row, the library's
// missing-field error without the column.
TField* FindValueField(const std::string& key, const std::string& column);

// The default when the key has no row; for a null column the empty string,
// the default (numbers), 0 (dates) or false.
std::string GetValueString(const std::string& key, const std::string& defaultValue);
double GetValueFloat(const std::string& key, double defaultValue);
Integer GetValueInteger(const std::string& key, Integer defaultValue);
TDateTime GetValueDate(const std::string& key, TDateTime defaultValue);
TDateTime GetValueTime(const std::string& key, TDateTime defaultValue);
bool GetValueBoolean(const std::string& key, bool defaultValue);

std::string GetValueA(const std::string& key);
double GetValueN(const std::string& key);
Integer GetValueI(const std::string& key);
// Today when the key has no row.
TDateTime GetValueD(const std::string& key);
// The time of day now when the key has no row.
TDateTime GetValueT(const std::string& key);
bool GetValueL(const std::string& key);

std::string SetValueA(const std::string& key, const std::string& value);
double SetValueN(const std::string& key, double value);
Integer SetValueI(const std::string& key, Integer value);
TDateTime SetValueD(const std::string& key, TDateTime value);
TDateTime SetValueT(const std::string& key, TDateTime value);
bool SetValueL(const std::string& key, bool value);

// The first column of the key's row that is not null, in the order VSTRING,
// VINTEGER, VDATE, VTIME, VBOOLEAN, VFLOAT (a missing column counts as null).
Variant GetValueVariant(const std::string& key, const Variant& defaultValue);
Variant GetValueV(const std::string& key);
// The shown text of a stored value: the edit text of the first non-null of
// VDATE, VINTEGER, VSTRING of the key's row in `dataSet` (or of the value
// tables when nil); the default without a row or a value.
std::string GetValueText(TDataSet* dataSet, const std::string& key, const std::string& defaultValue);

// The column of the key's row, ready to be assigned; a key no table holds
// gets a new row in the last table. An error names the key when no table is
// registered.
TField* ValueFieldForWrite(const std::string& key, const std::string& column);
// Posts every value table that is being edited.
void PostValueTables();
void CloseValueTables();

}  // namespace qel
