// The vocabulary of the data-set model: states, field kinds, data events,
// locate options, parameter types and the database error with the library's
// message texts. Every ordinal here is one that scripts, stored form text or
// stored data can see, so each keeps the class library's number.
#pragma once

#include <string>

#include "platform/classes/rtti.h"
#include "platform/db/fieldtypes.h"
#include "platform/rtl/exceptions.h"

namespace qel {

class TComponent;

QEL_DECLARE_EXCEPTION(EDatabaseError, Exception);

QEL_ENUM_TYPEINFO(TFieldType, ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean,
                  ftFloat, ftCurrency, ftBCD, ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes,
                  ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle,
                  ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT, ftArray,
                  ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant, ftInterface,
                  ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd, ftFixedWideChar, ftWideMemo)

QEL_ENUM(TDataSetState, dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter,
         dsNewValue, dsOldValue, dsCurValue, dsBlockRead, dsInternalCalc, dsOpening,
         dsRefreshFields)

QEL_ENUM(TFieldKind, fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate)

// What a data set tells its data sources and links.
QEL_ENUM(TDataEvent, deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll,
         deLayoutChange, deUpdateRecord, deUpdateState, deCheckBrowseMode, dePropertyChange,
         deFieldListChange, deFocusControl, deParentScroll, deConnectChange, deReconcileError,
         deDisabledStateChange)

QEL_ENUM(TLocateOption, loCaseInsensitive, loPartialKey)
QEL_SET(TLocateOptions, TLocateOption)

QEL_ENUM(TFilterOption, foCaseInsensitive, foNoPartialCompare)
QEL_SET(TFilterOptions, TFilterOption)

QEL_ENUM(TParamType, ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult)
QEL_SET(TParamTypes, TParamType)

QEL_ENUM(TUpdateMode, upWhereAll, upWhereChanged, upWhereKeyOnly)
QEL_ENUM(TUpdateKind, ukModify, ukInsert, ukDelete)

QEL_ENUM(TProviderFlag, pfInUpdate, pfInWhere, pfInKey, pfHidden, pfRefreshOnInsert,
         pfRefreshOnUpdate)
QEL_SET(TProviderFlags, TProviderFlag)

QEL_ENUM(TFieldAttribute, faHiddenCol, faReadonly, faRequired, faLink, faUnNamed, faFixed)
QEL_SET(TFieldAttributes, TFieldAttribute)

// How a record is asked of a cursor, and what the cursor answers.
enum TGetMode { gmCurrent, gmNext, gmPrior };
enum TGetResult { grOK, grBOF, grEOF, grError };
// Where a record buffer stands: on a record, before the first, after the
// last (a record being appended), or inserted but not yet posted.
enum TBookmarkFlag { bfCurrent, bfBOF, bfEOF, bfInserted };

// A bookmark: opaque bytes that find a record again; empty is none.
using TBookmark = std::string;

// The library's message texts (format strings for Format).
namespace dbmsg {
inline constexpr const char* FieldNotFound = "Field not found : \"%s\"";
inline constexpr const char* NotEditing =
    "Operation not allowed, dataset \"%s\" is not in an edit or insert state.";
inline constexpr const char* InactiveDataset = "Operation cannot be performed on an inactive dataset";
inline constexpr const char* ActiveDataset = "Operation cannot be performed on an active dataset";
inline constexpr const char* NeedField = "Field %s is required, but not supplied.";
inline constexpr const char* ReadOnlyField = "Field %s cannot be modified, it is read-only.";
inline constexpr const char* DatasetReadOnly = "Dataset is read-only.";
inline constexpr const char* NotABoolean = "\"%s\" is not a valid boolean";
inline constexpr const char* NotAFloat = "\"%s\" is not a valid float";
inline constexpr const char* NotAnInteger = "\"%s\" is not a valid integer";
inline constexpr const char* RangeError = "%s is not between %s and %s.";
inline constexpr const char* InvalidTypeConversion = "Invalid type conversion to %s in field %s";
inline constexpr const char* FieldError = "Field \"%s\" error: ";
inline constexpr const char* InvalidVariantValue = "Invalid variant value";
inline constexpr const char* DatasetEmpty = "The dataset is empty";
inline constexpr const char* DuplicateFieldName = "Duplicate fieldname : \"%s\"";
inline constexpr const char* NoDataset = "No dataset asssigned for field : \"%s\"";
inline constexpr const char* NoSuchRecord = "Could not find the requested record.";
inline constexpr const char* ParameterNotFound = "Parameter \"%s\" not found";
inline constexpr const char* FieldIndexError = "Field index out of range";
inline constexpr const char* InvalidFieldSize = "Invalid field size : %d";
inline constexpr const char* InvalidFieldKind = "%s : invalid field kind : ";
inline constexpr const char* UnknownFieldType = "Unknown field type : %s";
inline constexpr const char* LookupInfoError = "Lookup information for field '%s' is incomplete";
inline constexpr const char* InvalidCalcType = "Field '%s' cannot be a calculated or lookup field";
inline constexpr const char* InvalidDisplayValues = "\"%s\" are not valid boolean displayvalues";
inline constexpr const char* FieldValueError = "Invalid value for field '%s'";
inline constexpr const char* CircularDataLink = "Circular datasource references are not allowed.";
inline constexpr const char* InvalidBookmark = "Invalid bookmark";
inline constexpr const char* NoParseSQL = "%s is only possible if ParseSQL is True";
}  // namespace dbmsg

// Raises EDatabaseError; with a named component the text is prefixed with
// "<name> : " as the library prefixes it.
[[noreturn]] void DatabaseError(const std::string& message, const TComponent* component = nullptr);
[[noreturn]] void DatabaseErrorFmt(const char* format, const std::string& argument,
                                   const TComponent* component = nullptr);

// The library's name of a field type ("String", "Integer", "LargeInt" ...),
// as FieldTypeNames gives it.
std::string FieldTypeName(TFieldType type);

}  // namespace qel
