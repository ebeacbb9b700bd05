// Working with data sets without knowing their classes: each routine asks the
// object for one interface of the data layer (qeldbintf.h) and calls one of
// its operations. A nil object, or one that does not offer the interface,
// gets the routine's fixed default and nothing is raised.
//
// Besides, the rewriting of "EXEC name args" statements for the server kind
// (PostgreSQL runs them as "select * from name(args)") and the creation of
// list data sets through the environment's data-set factory.
#pragma once

#include <string>

#include "data/qeldbintf.h"
#include "platform/db/fieldtypes.h"
#include "platform/rtl/variant.h"

namespace qel {

class TComponent;
class TDataSet;
class TDataSource;
class TObject;
class TStream;

// ---- Parameters ------------------------------------------------------------------------

int GetParamCount(TObject* dataSet);
std::string GetParamName(TObject* dataSet, int index);
Variant GetParamValue(TObject* dataSet, int index);
// The by-name reads and the type setter raise the parameter-not-found error
// for a name no parameter has.
Variant GetParamValueByName(TObject* dataSet, const std::string& name);
// ftInteger without the interface.
TFieldType GetParamDataType(TObject* dataSet, int index);
TFieldType GetParamDataTypeByName(TObject* dataSet, const std::string& name);
int GetParamSize(TObject* dataSet, int index);
void SetParamDataType(TObject* dataSet, int index, TFieldType dataType);
void SetParamDataTypeByName(TObject* dataSet, const std::string& name, TFieldType dataType);
void SetParamSize(TObject* dataSet, int index, int size);
// The type (ftUnknown: the type the value's variant type calls for) is set
// first when it differs, then the value. A name no parameter has does nothing.
void SetParamValue(TObject* dataSet, int index, const Variant& value, TFieldType dataType);
void SetParamValueByName(TObject* dataSet, const std::string& name, const Variant& value,
                         TFieldType dataType);
// Whether the parameter has that type and value already; false for a name no
// parameter has.
bool SameParamValue(TObject* dataSet, int index, const Variant& value, TFieldType dataType);
bool SameParamValueByName(TObject* dataSet, const std::string& name, const Variant& value,
                          TFieldType dataType);
bool HasParam(TObject* dataSet, const std::string& name);
void ClearDataSetParams(TObject* dataSet);
// Reads the ":NAME" marks of the text; creates the missing parameters when asked.
void ParseParamSQL(TObject* dataSet, const std::string& sql, bool doCreate);
// The named parameter becomes a blob of the stream's whole contents.
void LoadParamFromStream(TObject* dataSet, const std::string& name, TStream* stream);
// Re-reads the data set when its master is open and idle.
void RefreshDataSetParams(TObject* dataSet);
void NotifyParamDataSet(TObject* dataSet);

// ---- Procedure text of procedure data sets ----------------------------------------------

std::string GetProcData(TObject* dataSet);
void SetProcData(TObject* dataSet, const std::string& text);
std::string GetProcName(TObject* dataSet);
void SetProcName(TObject* dataSet, const std::string& name);
std::string GetProcParams(TObject* dataSet);
void SetProcParams(TObject* dataSet, const std::string& text);
std::string GetProcParamsText(TObject* dataSet);
void SetProcParamsText(TObject* dataSet, const std::string& text);

// ---- Other operations --------------------------------------------------------------------

// Only an open data set is refreshed.
void RefreshDataSet(TObject* dataSet);
void ResetDataSetView(TObject* dataSet);
void ClearDataSetCaches(TObject* dataSet);
std::string GetQuerySQL(TObject* dataSet);
void SetQuerySQL(TObject* dataSet, const std::string& sql);
// Runs the query's statement as its server kind needs it: on Microsoft SQL
// Server inside "BEGIN TRAN " … " COMMIT TRAN", on PostgreSQL an EXEC as a
// select from the function.
void ExecQuerySQL(TObject* dataSet);
void CommitTransaction(TObject* object);
void RollbackTransaction(TObject* object);
std::string GetDataSetListID(TObject* dataSet);
void SetDataSetListID(TObject* dataSet, const std::string& listID);
std::string GetListDescName(TObject* object);
void SetLookupKey(TObject* dataSet, const std::string& keyFields, const Variant& keyValues,
                  const Variant& extra);

// ---- Statement rewriting ----------------------------------------------------------------

// "EXEC dbo.P 1, 2" gives the name dbo.P, the arguments "1, 2" and true; a
// statement without arguments gives false. The first five characters are
// taken for "EXEC " whatever they are.
bool SplitExecStatement(const std::string& text, std::string& name, std::string& args);
// On PostgreSQL "select * from name(args)" of the first EXEC of the text (a
// following "; EXEC …" is dropped); elsewhere the text itself.
std::string ExecToSelect(const std::string& text);

// ---- Data sets from the factory ------------------------------------------------------

// Nil without a factory in the environment.
TDataSet* NewQueryDataSet(TComponent* owner);
TDataSet* NewSelectProcDataSet(TComponent* owner);
TDataSet* NewSPListDataSet(TComponent* owner);
// A list data set named `name`, bound to the list, with its master source,
// parameter text and unique key when given (texts of blanks count as not
// given); nil for a nil owner or without a factory.
TDataSet* CreateListDataSet(TComponent* owner, const std::string& name, const std::string& listID,
                            const std::string& procParams, const std::string& uniqueKeyFields,
                            TDataSource* masterSource);
// The same, owned by the data source's owner and shown by the data source;
// nil for a nil data source.
TDataSet* CreateDataSourceDataSet(TDataSource* dataSource, const std::string& name,
                                  const std::string& listID, const std::string& procParams,
                                  const std::string& uniqueKeyFields, TDataSource* masterSource);
// The master source found by its path ("Module.Name", or a name under the
// application's current root).
TDataSet* CreateDataSourceDataSetByPath(TDataSource* dataSource, const std::string& name,
                                        const std::string& listID, const std::string& procParams,
                                        const std::string& uniqueKeyFields,
                                        const std::string& masterPath);
TDataSet* DataSourceDataSet(TDataSource* dataSource);

// Does nothing: the script library's start-up calls it last, so a program
// that brings up the script library always links this unit in.
void DataSetsUnitHook();

}  // namespace qel
