/*
 * Reads and writes named values held in data set rows that are found by key. The typed getters
 * take a column through FindValueField and supply the default; the setters take an editable column
 * from ValueFieldForWrite, assign it and post. All of them share one list of registered tables and
 * move the cursors of the tables they search. A returned row or field therefore stands for its key
 * only until that data set is moved again.
 */
#include "data/qelvalues.h"

#include <memory>

#include "core/qelclasses.h"
#include "core/qelcls.h"
#include "data/qellib.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"

namespace qel {

namespace {

TObjectList& Tables() {
  static TObjectList* tables = new TObjectList;  // lives to the end of the process
  return *tables;
}

bool LocateKey(TDataSet* dataSet, const std::string& key) {
  // Without loPartialKey the whole key must match: "rate" finds "RATE" but not "RATE2". A hit
  // moves the data set to the row.
  return dataSet->Locate("ROOTID", Variant(key), TLocateOptions{loCaseInsensitive});
}

// The current root's values data set; nil without an application or root.
TDataSet* RootValuesDataSet() {
  IrApp* app = RootEnv ? RootEnv->App.Get() : nullptr;
  IrAppRoot* root = nullptr;
  if (!app || !app->GetAppRoot(root) || !root) return nullptr;
  return root->ValuesDataSet();
}

TField* ValueColumn(const std::string& key, const char* column) { return FindValueField(key, column); }

}  // namespace

// The order of calls matters: earlier tables are searched first, and the last one receives the
// rows of new keys. Nil is ignored.
void RegisterValueTable(TDataSet* dataSet) {
  if (dataSet) Tables().Add(dataSet);
}

int ValueTableCount() { return Tables().Count(); }

TDataSet* ValueTable(int index) { return static_cast<TDataSet*>(Tables().Items(index)); }

void ClearValueTables() { Tables().Clear(); }

TDataSet* FindValueRow(const std::string& key) {
  // Once any table is registered the root's data set is not consulted, even for a key that no
  // table holds.
  if (ValueTableCount() > 0) {
    for (int i = 0; i < ValueTableCount(); ++i) {
      TDataSet* table = ValueTable(i);
      // Closed tables are opened on demand and left open for later lookups.
      if (!table->Active()) table->Open();
      if (LocateKey(table, key)) return table;
    }
    return nullptr;
  }
  TDataSet* values = RootValuesDataSet();
  if (!values) return nullptr;
  values->Open();
  values->First();
  return LocateKey(values, key) ? values : nullptr;
}

TField* FindValueField(const std::string& key, const std::string& column) {
  TDataSet* row = FindValueRow(key);
  return row ? row->FieldByName(column) : nullptr;
}

std::string GetValueString(const std::string& key, const std::string& defaultValue) {
  TField* field = ValueColumn(key, "VSTRING");
  return field ? FieldAsStringDef(field, defaultValue) : defaultValue;
}

double GetValueFloat(const std::string& key, double defaultValue) {
  return FieldAsFloatDef(ValueColumn(key, "VFLOAT"), defaultValue);
}

Integer GetValueInteger(const std::string& key, Integer defaultValue) {
  return FieldAsIntegerDef(ValueColumn(key, "VINTEGER"), defaultValue);
}

TDateTime GetValueDate(const std::string& key, TDateTime defaultValue) {
  return FieldAsDateTimeDef(ValueColumn(key, "VDATE"), defaultValue);
}

TDateTime GetValueTime(const std::string& key, TDateTime defaultValue) {
  return FieldAsDateTimeDef(ValueColumn(key, "VTIME"), defaultValue);
}

bool GetValueBoolean(const std::string& key, bool defaultValue) {
  return FieldAsBooleanDef(ValueColumn(key, "VBOOLEAN"), defaultValue);
}

std::string GetValueA(const std::string& key) { return GetValueString(key, std::string()); }
double GetValueN(const std::string& key) { return GetValueFloat(key, 0); }
Integer GetValueI(const std::string& key) { return GetValueInteger(key, 0); }
TDateTime GetValueD(const std::string& key) { return GetValueDate(key, Date()); }
TDateTime GetValueT(const std::string& key) { return GetValueTime(key, Time()); }
bool GetValueL(const std::string& key) { return GetValueBoolean(key, false); }

// The setters share this pattern. Posting covers every registered table, so an edit left pending
// in another one is posted as well. Only the named column is assigned; values in the row's other
// columns stay.
std::string SetValueA(const std::string& key, const std::string& value) {
  ValueFieldForWrite(key, "VSTRING")->SetAsString(value);
  PostValueTables();
  return value;
}

double SetValueN(const std::string& key, double value) {
  ValueFieldForWrite(key, "VFLOAT")->SetAsFloat(value);
  PostValueTables();
  return value;
}

Integer SetValueI(const std::string& key, Integer value) {
  ValueFieldForWrite(key, "VINTEGER")->SetAsInteger(value);
  PostValueTables();
  return value;
}

TDateTime SetValueD(const std::string& key, TDateTime value) {
  ValueFieldForWrite(key, "VDATE")->SetAsDateTime(value);
  PostValueTables();
  return value;
}

TDateTime SetValueT(const std::string& key, TDateTime value) {
  ValueFieldForWrite(key, "VTIME")->SetAsDateTime(value);
  PostValueTables();
  return value;
}

bool SetValueL(const std::string& key, bool value) {
  ValueFieldForWrite(key, "VBOOLEAN")->SetAsBoolean(value);
  PostValueTables();
  return value;
}

Variant GetValueVariant(const std::string& key, const Variant& defaultValue) {
  TDataSet* row = FindValueRow(key);
  if (!row) return defaultValue;
  // FindField answers nil for a missing column where FieldByName would raise, so a table may lack
  // some of the value columns.
  auto value = [row](const char* column) -> TField* {
    TField* field = row->FindField(column);
    return field && !field->IsNull() ? field : nullptr;
  };
  // The order decides when several columns are filled: a row with VSTRING "a" and VINTEGER 5 gives
  // "a".
  if (TField* f = value("VSTRING")) return Variant(f->AsString());
  if (TField* f = value("VINTEGER")) return Variant(f->AsInteger());
  if (TField* f = value("VDATE")) return VarFromDateTime(f->AsDateTime());
  if (TField* f = value("VTIME")) return VarFromDateTime(f->AsDateTime());
  if (TField* f = value("VBOOLEAN")) return Variant(f->AsBoolean());
  if (TField* f = value("VFLOAT")) return Variant(f->AsFloat());
  return defaultValue;
}

// A Null default lets the caller tell a missing value from a stored zero, false or date.
Variant GetValueV(const std::string& key) { return GetValueVariant(key, Variant::Null()); }

std::string GetValueText(TDataSet* dataSet, const std::string& key, const std::string& defaultValue) {
  TDataSet* row = nullptr;
  // A given data set is searched alone; the value tables are not tried when it lacks the key.
  if (dataSet) {
    dataSet->Open();
    dataSet->First();
    if (LocateKey(dataSet, key)) {
      // A located row whose key reads differently (a number matched loosely)
      // yields to the first row whose key text matches.
      if (!AnsiSameText(dataSet->FieldByName("ROOTID")->AsString(), key)) {
        // If the scan reaches the end without an equal key text, row stays nil and the default is
        // returned.
        for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
          if (AnsiSameText(dataSet->FieldByName("ROOTID")->AsString(), key)) {
            row = dataSet;
            break;
          }
        }
      } else {
        row = dataSet;
      }
    }
  } else {
    row = FindValueRow(key);
  }
  if (!row) return defaultValue;
  // The order differs from GetValueVariant: a row with VINTEGER 5 and VSTRING "a" gives "5" here.
  // FieldByName raises if a column it reaches is missing.
  for (const char* column : {"VDATE", "VINTEGER", "VSTRING"}) {
    TField* field = row->FieldByName(column);
    if (!field->IsNull()) return field->Text();
  }
  return defaultValue;
}

TField* ValueFieldForWrite(const std::string& key, const std::string& column) {
  const int count = ValueTableCount();
  if (count == 0)
    throw Exception(Format("Нет таблицы хранимых значений для записи ключа '%s'", {Variant(key)}));
  for (int i = 0; i < count; ++i) {
    TDataSet* table = ValueTable(i);
    if (!table->Active()) table->Open();
    if (LocateKey(table, key)) {
      // A row already being edited or inserted keeps its pending changes.
      if (table->State() != dsEdit && table->State() != dsInsert) table->Edit();
      return table->FieldByName(column);
    }
  }
  TDataSet* last = ValueTable(count - 1);
  // Reached only when every table has been searched in vain. The key is written at once so that
  // the new row can be found later; the row stays unposted until the caller assigns the column and
  // posts.
  last->Append();
  last->FieldByName("ROOTID")->SetAsString(key);
  return last->FieldByName(column);
}

void PostValueTables() {
  for (int i = 0; i < ValueTableCount(); ++i) PostDataSet(ValueTable(i));
}

// The tables stay registered, so the next lookup opens them again.
void CloseValueTables() {
  for (int i = 0; i < ValueTableCount(); ++i) CloseDataSet(ValueTable(i));
}

}  // namespace qel
