// Parameters of data sets as the class library keeps them (TParam): their
// values set with the framework's type rule and the conversions Oracle needs,
// the link of a data set to its master, its unique key, and the hint that
// explains a numbered parameter of a list's insert, modify or delete
// statement by asking the stored list "поле_по_тэгу".
#pragma once

#include <string>

#include "platform/db/db.h"
#include "platform/db/fieldtypes.h"
#include "platform/rtl/variant.h"

namespace qel {

class TDataSet;
class TDataSource;
class TField;
class TParam;

// The type is DataType, or for ftUnknown the one the value's variant type
// calls for; the parameter takes it when it is known and differs. Answers
// the parameter.
TParam* SetTParamDataType(TParam* param, const Variant& value, TFieldType dataType);
// The type rule, then the value.
TParam* AssignTParam(TParam* param, const Variant& value, TFieldType dataType);
// The value as the server takes it: on Oracle a Boolean becomes 1 or 0 and a
// non-empty text for ftDateTime the date-time it reads as; elsewhere the value.
Variant AdaptParamValue(const Variant& value, TFieldType dataType);
// The adapted value into the named parameter of the data set's parameter
// list; a name it lacks raises the library's parameter-not-found error.
void AssignDataSetParam(TDataSet* dataSet, const std::string& name, const Variant& value,
                        TFieldType dataType);
void SetDataSetParamAt(TDataSet* dataSet, int index, const Variant& value, TFieldType dataType);
TParam* SetDataSetParamType(TDataSet* dataSet, int index, TParamType paramType);
bool HasDataSetParam(TDataSet* dataSet, const std::string& name);
int DataSetParamCount(TDataSet* dataSet);
// Assigns the master to the published "DataSource", or to "MasterSource"
// when the data set has no "DataSource"; "MasterFields" is emptied first
// when asked.
void LinkToMasterSource(TDataSet* dataSet, TDataSource* dataSource, bool clearMasterFields);
// The unique key of the data set (IPrimaryKeyControl): its current value
// (empty without the interface) and its field names.
Variant DataSetKeyValue(TDataSet* dataSet);
std::string DataSetKeyFields(TDataSet* dataSet);
void SetQueryParamCheck(TDataSet* dataSet, bool value);
// Cancels an edit and drops the pending updates (IrDataSet).
void ResetDataSet(TDataSet* dataSet);
bool DataSetUpdatesPending(TDataSet* dataSet);
void SetDataSetBatchMode(TDataSet* dataSet, bool value);
// What the script procedure "RefreshTempLists" runs: nothing is left to do.
void RefreshTempLists();

// The hint of the parameter numbered Tag (the Number-th of its statement) in
// the SQL text of SQLField, for the list RootID: ":" Tag "   " field ", параметр
// № " Tag " - " the procedure's parameter ("?" when the query knows none);
// empty when the query has no row. Errors of the query pass on.
void ParamTagHint(std::string& result, TField* sqlField, const std::string& rootID, Integer tag,
                  Integer number);

using TParamHintProc = void (*)(std::string& result, TField* sqlField, const std::string& rootID,
                                   Integer tag, Integer number);
// Set to ParamTagHint when this unit comes up; the record grid calls it.
extern TParamHintProc ParamHintHook;

}  // namespace qel
