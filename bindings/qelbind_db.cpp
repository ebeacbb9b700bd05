// Scripts' view of the data-set model: walking, editing, posting and
// searching data sets, their fields by name, data sources, field values in
// their several types, and the parameters of queries, with the field-type,
// update-mode, index-option, update-kind and parameter-type constants. The
// data sets scripts meet are the framework's; here they are only TDataSet.
#include "bindings/qelbind.h"
#include "bindings/qelbindings.h"
#include "platform/classes/lists.h"
#include "platform/classes/stringlist.h"
#include "platform/db/datasource.h"
#include "platform/db/dataset.h"
#include "platform/db/db.h"
#include "platform/db/fields.h"
#include "platform/db/params.h"
#include "platform/ui/forms.h"

namespace qel {

namespace {

using Args = std::span<Variant>;

// ---- Bookmarks as byte arrays ------------------------------------------------------------

// A bookmark travels as a 0-based array of its bytes (varArray | varByte).
Variant BookmarkToVar(const TBookmark& bookmark) {
  // The size is made signed before 1 is taken off, because subtracting from an unsigned zero would
  // wrap round to a huge number. A bookmark of 3 bytes gets the bounds 0 to 2, an empty one 0 to
  // -1.
  Variant bytes = VarArrayCreate({0, static_cast<int>(bookmark.size()) - 1}, varByte);
  // Each character passes through an unsigned byte, since char may be signed: the byte 0xFF has to
  // be stored as 255, not as -1. For an empty bookmark the loop does not run.
  for (std::size_t i = 0; i < bookmark.size(); ++i)
    VarArrayPut(bytes, Variant::FromByte(static_cast<std::uint8_t>(bookmark[i])),
                {static_cast<int>(i)});
  return bytes;
}

// Anything but an array is read as the text of the value, which no data set
// takes for a bookmark of its own.
TBookmark VarToBookmark(const Variant& value) {
  // An unassigned value becomes the empty bookmark, which DataSetSetBookmark takes as nothing to
  // do. Other single values go on as text and are left to its validity test.
  if (!value.IsArray()) return value.IsEmpty() ? TBookmark() : value.AsString();
  TBookmark bookmark;
  // The bounds are asked for, not assumed to start at 0, so an array with bounds 1 to 3 gives the
  // same three bytes as one from 0 to 2. If the upper bound lies below the lower one, the bookmark
  // stays empty.
  const int low = VarArrayLowBound(value, 1), high = VarArrayHighBound(value, 1);
  // The cast keeps the low eight bits of each element, so 255 becomes the byte 0xFF again and the
  // bytes written by BookmarkToVar come back unchanged.
  for (int i = low; i <= high; ++i)
    bookmark += static_cast<char>(VarArrayGet(value, {i}).AsInteger());
  return bookmark;
}

// ---- TDataSet -----------------------------------------------------------------------------

TDataSet* DataSetOf(TObject* Slf) { return CheckClass<TDataSet>(Slf); }

// Handlers of this form only check the object and pass the call on. What a move or a new record
// does to a pending edit is up to the data set, and an exception it raises goes on to the caller.
void DataSetAppend(Variant&, TObject* Slf, Args) { DataSetOf(Slf)->Append(); }
void DataSetCancel(Variant&, TObject* Slf, Args) { DataSetOf(Slf)->Cancel(); }
void DataSetCheckBrowseMode(Variant&, TObject* Slf, Args) { DataSetOf(Slf)->CheckBrowseMode(); }
void DataSetClearFields(Variant&, TObject* Slf, Args) { DataSetOf(Slf)->ClearFields(); }
void DataSetClose(Variant&, TObject* Slf, Args) { DataSetOf(Slf)->Close(); }
void DataSetControlsDisabled(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(DataSetOf(Slf)->ControlsDisabled());
}
void DataSetDelete(Variant&, TObject* Slf, Args) { DataSetOf(Slf)->Delete(); }
// Nothing here pairs this call with ENABLECONTROLS. A script has to make both calls itself, also
// when the work between them fails, or the controls stay cut off from the data.
void DataSetDisableControls(Variant&, TObject* Slf, Args) { DataSetOf(Slf)->DisableControls(); }
void DataSetEdit(Variant&, TObject* Slf, Args) { DataSetOf(Slf)->Edit(); }
void DataSetEnableControls(Variant&, TObject* Slf, Args) { DataSetOf(Slf)->EnableControls(); }
// The name is passed on as the script gave it, and what a missing field leads to is left to
// FieldByName. FINDFIELD has the same form and differs only in the member it calls.
void DataSetFieldByName(Variant& Result, TObject* Slf, Args A) {
  TDataSet* dataSet = DataSetOf(Slf);
  Result = ObjVar(dataSet->FieldByName(ArgStr(A, 0)));
}
void DataSetFindField(Variant& Result, TObject* Slf, Args A) {
  TDataSet* dataSet = DataSetOf(Slf);
  Result = ObjVar(dataSet->FindField(ArgStr(A, 0)));
}
// FINDFIRST and its three relatives answer with a Boolean, so a script can tell from the result
// alone whether it now stands on a record that was found.
void DataSetFindFirst(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(DataSetOf(Slf)->FindFirst());
}
void DataSetFindLast(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(DataSetOf(Slf)->FindLast());
}
void DataSetFindNext(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(DataSetOf(Slf)->FindNext());
}
void DataSetFindPrior(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(DataSetOf(Slf)->FindPrior());
}
void DataSetFirst(Variant&, TObject* Slf, Args) { DataSetOf(Slf)->First(); }
void DataSetGetFieldNames(Variant&, TObject* Slf, Args A) {
  TDataSet* dataSet = DataSetOf(Slf);
  // The script brings the list and the data set fills it. Any TStrings will do, a TStringList for
  // example.
  dataSet->GetFieldNames(CheckClass<TStrings>(ArgObj(A, 0)));
}
void DataSetInsert(Variant&, TObject* Slf, Args) { DataSetOf(Slf)->Insert(); }
void DataSetLast(Variant&, TObject* Slf, Args) { DataSetOf(Slf)->Last(); }

// The values are all read before the data set moves, so an array shorter
// than its count fails with nothing appended. A pending edit is posted
// first, as Append would; after that, a record the data set refuses is
// cancelled, not left half-filled in insert state for the next move to post.
template <void (TDataSet::*AddRecord)(std::span<const Variant>)>
void DataSetAddRecord(Variant&, TObject* Slf, Args A) {
  // The member to call is a template argument, so AppendRecord and InsertRecord share one
  // preparation and one clean-up, and each still gives a plain function whose address can be
  // registered.
  TDataSet* dataSet = DataSetOf(Slf);
  // The vector has to live until the record has been added, because the member gets only a span
  // over its elements and no copy of its own.
  const std::vector<Variant> values = VarArrayToVariants(ArgVar(A, 0));
  // This stands outside the try because the data set may still hold an earlier insert. If that one
  // cannot be posted, the error must leave it open for correction; inside the try, the handler
  // would find insert state and cancel it.
  dataSet->CheckBrowseMode();
  try {
    (dataSet->*AddRecord)(values);
  } catch (...) {
    // The call can fail before the new record is opened, and then there is nothing to cancel, so
    // the state is asked first. The exception is then thrown on as it came, so the script still
    // learns why the record was refused.
    if (dataSet->State() == dsInsert) dataSet->Cancel();
    throw;
  }
}

// Matching is exact and case-sensitive whatever the third argument says.
void DataSetLocate(Variant& Result, TObject* Slf, Args A) {
  TDataSet* dataSet = DataSetOf(Slf);
  // The key fields are converted in a statement of their own, so that a bad name list is reported
  // before the key value is looked at.
  const std::string keyFields = ArgStr(A, 0);
  // The empty option set stands where the third argument would go. That argument is still
  // registered, so calls carry it, but it is not read: a search for SMITH does not stop at Smith,
  // whatever options the script passes.
  Result = BoolVar(dataSet->Locate(keyFields, ArgVar(A, 1), TLocateOptions()));
}
void DataSetLookup(Variant& Result, TObject* Slf, Args A) {
  // Unlike its neighbours, this handler converts the two texts before it checks the object, and
  // takes the last argument first. When both an argument and the object are wrong, it is the
  // argument that gets reported.
  const std::string resultFields = ArgStr(A, 2);
  const std::string keyFields = ArgStr(A, 0);
  TDataSet* dataSet = DataSetOf(Slf);
  Result = dataSet->Lookup(keyFields, ArgVar(A, 1), resultFields);
}
// The distance is signed, and a negative one goes back towards the first record. The number MoveBy
// answers with is returned, so a script can compare it with the distance it asked for.
void DataSetMoveBy(Variant& Result, TObject* Slf, Args A) {
  TDataSet* dataSet = DataSetOf(Slf);
  Result = IntVar(dataSet->MoveBy(ArgInt(A, 0)));
}
void DataSetNext(Variant&, TObject* Slf, Args) { DataSetOf(Slf)->Next(); }
void DataSetOpen(Variant&, TObject* Slf, Args) { DataSetOf(Slf)->Open(); }
void DataSetPost(Variant&, TObject* Slf, Args) { DataSetOf(Slf)->Post(); }

// The failure is shown as an event handler's would be, and the script learns
// only that the record was not stored; the data set keeps its edit or insert
// state. HandleException reads the exception being handled, so it runs
// inside the catch.
void DataSetTryPost(Variant& Result, TObject* Slf, Args) {
  // The result is false before anything is tried and turns true only after Post has returned, so
  // no way out through an exception can report a stored record.
  Result = BoolVar(false);
  try {
    DataSetOf(Slf)->Post();
    Result = BoolVar(true);
  } catch (const Exception&) {
    // Only exceptions derived from Exception end here; anything else passes on to the caller. The
    // data set goes along as the sender, as it would for one of its own events.
    Application->HandleException(Slf);
  }
}
void DataSetPrior(Variant&, TObject* Slf, Args) { DataSetOf(Slf)->Prior(); }
void DataSetRefresh(Variant&, TObject* Slf, Args) { DataSetOf(Slf)->Refresh(); }
void DataSetUpdateCursorPos(Variant&, TObject* Slf, Args) { DataSetOf(Slf)->UpdateCursorPos(); }
void DataSetUpdateRecord(Variant&, TObject* Slf, Args) { DataSetOf(Slf)->UpdateRecord(); }

void DataSetGetBof(Variant& Result, TObject* Slf, Args) { Result = BoolVar(DataSetOf(Slf)->Bof()); }
// Each read builds a new array, so a bookmark a script has kept does not change when the data set
// moves on, and several can be held side by side.
void DataSetGetBookmark(Variant& Result, TObject* Slf, Args) {
  Result = BookmarkToVar(DataSetOf(Slf)->Bookmark());
}
// Bytes that are no bookmark of this data set are refused before the data
// set would look for the record they name.
void DataSetSetBookmark(Variant&, TObject* Slf, Args A) {
  TDataSet* dataSet = DataSetOf(Slf);
  const TBookmark bookmark = VarToBookmark(ArgBytes(A, 0));
  // An empty bookmark is ignored, not refused, and the data set stays on its record. A script can
  // thus write back a value it read while the data set had no bookmark to give.
  if (bookmark.empty()) return;
  // DatabaseError raises, so the jump below is reached only with a bookmark the data set has
  // accepted. The data set is passed along so that the message can name it.
  if (!dataSet->BookmarkValid(bookmark)) DatabaseError(dbmsg::InvalidBookmark, dataSet);
  dataSet->GotoBookmark(bookmark);
}
void DataSetGetCanModify(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(DataSetOf(Slf)->CanModify());
}
void DataSetGetDataSource(Variant& Result, TObject* Slf, Args) {
  Result = ObjVar(DataSetOf(Slf)->DataSource());
}
void DataSetGetEof(Variant& Result, TObject* Slf, Args) { Result = BoolVar(DataSetOf(Slf)->Eof()); }
void DataSetGetFieldCount(Variant& Result, TObject* Slf, Args) {
  Result = IntVar(DataSetOf(Slf)->FieldCount());
}
void DataSetGetFound(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(DataSetOf(Slf)->Found());
}
void DataSetGetModified(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(DataSetOf(Slf)->Modified());
}
void DataSetGetRecordCount(Variant& Result, TObject* Slf, Args) {
  Result = IntVar(DataSetOf(Slf)->RecordCount());
}
// The state goes out as its ordinal in 64 bits, the same form that the data type and the parameter
// type take further down.
void DataSetGetState(Variant& Result, TObject* Slf, Args) {
  Result = Int64Var(DataSetOf(Slf)->State());
}
void DataSetGetActive(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(DataSetOf(Slf)->Active());
}
void DataSetSetActive(Variant&, TObject* Slf, Args A) {
  TDataSet* dataSet = DataSetOf(Slf);
  dataSet->SetActive(ArgBool(A, 0));
}
void DataSetGetFilter(Variant& Result, TObject* Slf, Args) {
  Result = StrVar(DataSetOf(Slf)->Filter());
}
void DataSetSetFilter(Variant&, TObject* Slf, Args A) {
  TDataSet* dataSet = DataSetOf(Slf);
  dataSet->SetFilter(ArgStr(A, 0));
}
void DataSetGetFiltered(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(DataSetOf(Slf)->Filtered());
}
void DataSetSetFiltered(Variant&, TObject* Slf, Args A) {
  TDataSet* dataSet = DataSetOf(Slf);
  dataSet->SetFiltered(ArgBool(A, 0));
}
// FieldValues is an indexed property, and the index comes as an argument: a read gets one, the
// field names, at index 0.
void DataSetGetFieldValues(Variant& Result, TObject* Slf, Args A) {
  TDataSet* dataSet = DataSetOf(Slf);
  Result = dataSet->FieldValues(ArgStr(A, 0));
}
void DataSetSetFieldValues(Variant&, TObject* Slf, Args A) {
  TDataSet* dataSet = DataSetOf(Slf);
  // On a write the index still comes first and the new value follows it, at index 1, whereas a
  // plain property has its new value at 0. Setting FieldValues for NAME to Ann thus arrives as
  // NAME, then Ann.
  const std::string names = ArgStr(A, 0);
  dataSet->SetFieldValues(names, ArgVar(A, 1));
}

// ---- TDataSource --------------------------------------------------------------------------

TDataSource* DataSourceOf(TObject* Slf) { return CheckClass<TDataSource>(Slf); }

void DataSourceEdit(Variant&, TObject* Slf, Args) { DataSourceOf(Slf)->Edit(); }
// The library answers false for every data set; an object that is none is
// handed on as nil.
void DataSourceIsLinkedTo(Variant& Result, TObject* Slf, Args A) {
  TDataSource* source = DataSourceOf(Slf);
  TObject* other = ArgObj(A, 0);
  // Nil is tested before InheritsFrom is called on the object. The static_cast below checks
  // nothing itself, so it may be applied only to an object that has passed this test.
  const bool isDataSet = other && other->InheritsFrom(TDataSet::StaticClass());
  Result = BoolVar(source->IsLinkedTo(isDataSet ? static_cast<TDataSet*>(other) : nullptr));
}
void DataSourceGetDataSet(Variant& Result, TObject* Slf, Args) {
  Result = ObjVar(DataSourceOf(Slf)->DataSet());
}
void DataSourceSetDataSet(Variant&, TObject* Slf, Args A) {
  TDataSource* source = DataSourceOf(Slf);
  // Here an object of another class is refused, while ISLINKEDTO turns it into nil. Nil itself is
  // let through and leaves the source without a data set.
  source->SetDataSet(CheckClassOrNil<TDataSet>(ArgObj(A, 0)));
}

// ---- TField -------------------------------------------------------------------------------

TField* FieldOf(TObject* Slf) { return CheckClass<TField>(Slf); }

void FieldClear(Variant&, TObject* Slf, Args) { FieldOf(Slf)->Clear(); }
void FieldFocusControl(Variant&, TObject* Slf, Args) { FieldOf(Slf)->FocusControl(); }
void FieldRefreshLookupList(Variant&, TObject* Slf, Args) { FieldOf(Slf)->RefreshLookupList(); }
// Each typed pair asks the field for its value in one type and wraps it in the variant of that
// type. Converting from the stored type is the field's work, so a value that does not fit the type
// asked for fails there.
void FieldGetAsBoolean(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(FieldOf(Slf)->AsBoolean());
}
void FieldSetAsBoolean(Variant&, TObject* Slf, Args A) {
  TField* field = FieldOf(Slf);
  field->SetAsBoolean(ArgBool(A, 0));
}
// Currency is a fixed-point type with four decimals and keeps a variant kind of its own, so an
// amount such as 0.10 is not turned into a binary fraction on its way to the script, as ASFLOAT
// would do.
void FieldGetAsCurrency(Variant& Result, TObject* Slf, Args) {
  Result = CurrVar(FieldOf(Slf)->AsCurrency());
}
void FieldSetAsCurrency(Variant&, TObject* Slf, Args A) {
  TField* field = FieldOf(Slf);
  field->SetAsCurrency(ArgCurr(A, 0));
}
// Dates have their own variant kind too, so the script gets a date and not the bare number of days
// beneath it.
void FieldGetAsDateTime(Variant& Result, TObject* Slf, Args) {
  Result = DateVar(FieldOf(Slf)->AsDateTime());
}
void FieldSetAsDateTime(Variant&, TObject* Slf, Args A) {
  TField* field = FieldOf(Slf);
  field->SetAsDateTime(ArgDate(A, 0));
}
void FieldGetAsFloat(Variant& Result, TObject* Slf, Args) {
  Result = FloatVar(FieldOf(Slf)->AsFloat());
}
void FieldSetAsFloat(Variant&, TObject* Slf, Args A) {
  TField* field = FieldOf(Slf);
  field->SetAsFloat(ArgFloat(A, 0));
}
// A large-integer field keeps its 64 bits both ways; every other field is
// read and written as a 32-bit integer.
void FieldGetAsInteger(Variant& Result, TObject* Slf, Args) {
  TField* field = FieldOf(Slf);
  // A value like 5,000,000,000 needs more than 32 bits and comes out whole only by this branch.
  // The kind of the result thus depends on the field: 64-bit for a large integer, 32-bit for the
  // rest.
  if (field->DataType() == ftLargeint)
    Result = Int64Var(field->AsLargeInt());
  else
    Result = IntVar(field->AsInteger());
}
void FieldSetAsInteger(Variant&, TObject* Slf, Args A) {
  TField* field = FieldOf(Slf);
  // The argument is converted inside the branch, so the field's type decides the width and not the
  // kind of number the script passed. Converting it earlier at 32 bits would lose the upper half
  // for a large-integer field.
  if (field->DataType() == ftLargeint)
    field->SetAsLargeInt(ArgInt64(A, 0));
  else
    field->SetAsInteger(ArgInt(A, 0));
}
// No data type is looked at here: every field answers in 64 bits. A script that wants one kind of
// number whatever the field can rely on this one instead of ASINTEGER.
void FieldGetAsLargeInt(Variant& Result, TObject* Slf, Args) {
  Result = Int64Var(FieldOf(Slf)->AsLargeInt());
}
void FieldSetAsLargeInt(Variant&, TObject* Slf, Args A) {
  TField* field = FieldOf(Slf);
  field->SetAsLargeInt(ArgInt64(A, 0));
}
void FieldGetAsString(Variant& Result, TObject* Slf, Args) {
  Result = StrVar(FieldOf(Slf)->AsString());
}
void FieldSetAsString(Variant&, TObject* Slf, Args A) {
  TField* field = FieldOf(Slf);
  field->SetAsString(ArgStr(A, 0));
}
// The field's own variant is passed on without a wrapper, so its kind follows the field. VALUE is
// registered with this same pair.
void FieldGetAsVariant(Variant& Result, TObject* Slf, Args) { Result = FieldOf(Slf)->AsVariant(); }
void FieldSetAsVariant(Variant&, TObject* Slf, Args A) {
  TField* field = FieldOf(Slf);
  field->SetAsVariant(ArgVar(A, 0));
}
void FieldGetCanModify(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(FieldOf(Slf)->CanModify());
}
void FieldGetDataSet(Variant& Result, TObject* Slf, Args) {
  Result = ObjVar(FieldOf(Slf)->DataSet());
}
void FieldGetDataSize(Variant& Result, TObject* Slf, Args) {
  Result = IntVar(FieldOf(Slf)->DataSize());
}
void FieldGetDisplayName(Variant& Result, TObject* Slf, Args) {
  Result = StrVar(FieldOf(Slf)->DisplayName());
}
void FieldGetDisplayText(Variant& Result, TObject* Slf, Args) {
  Result = StrVar(FieldOf(Slf)->DisplayText());
}
void FieldGetEditMask(Variant& Result, TObject* Slf, Args) {
  Result = StrVar(FieldOf(Slf)->EditMask());
}
void FieldSetEditMask(Variant&, TObject* Slf, Args A) {
  TField* field = FieldOf(Slf);
  field->SetEditMask(ArgStr(A, 0));
}
void FieldGetFieldNo(Variant& Result, TObject* Slf, Args) {
  Result = IntVar(FieldOf(Slf)->FieldNo());
}
void FieldGetIsIndexField(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(FieldOf(Slf)->IsIndexField());
}
void FieldGetIsNull(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(FieldOf(Slf)->IsNull());
}
void FieldGetSize(Variant& Result, TObject* Slf, Args) { Result = IntVar(FieldOf(Slf)->Size()); }
void FieldSetSize(Variant&, TObject* Slf, Args A) {
  TField* field = FieldOf(Slf);
  field->SetSize(ArgInt(A, 0));
}
void FieldGetText(Variant& Result, TObject* Slf, Args) { Result = StrVar(FieldOf(Slf)->Text()); }
void FieldSetText(Variant&, TObject* Slf, Args A) {
  TField* field = FieldOf(Slf);
  field->SetText(ArgStr(A, 0));
}
void FieldGetNewValue(Variant& Result, TObject* Slf, Args) { Result = FieldOf(Slf)->NewValue(); }
void FieldSetNewValue(Variant&, TObject* Slf, Args A) {
  TField* field = FieldOf(Slf);
  field->SetNewValue(ArgVar(A, 0));
}
// The old value has no setter, unlike the new one: it is there to be compared with, not changed.
void FieldGetOldValue(Variant& Result, TObject* Slf, Args) { Result = FieldOf(Slf)->OldValue(); }
void FieldGetCalculated(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(FieldOf(Slf)->Calculated());
}
void FieldSetCalculated(Variant&, TObject* Slf, Args A) {
  TField* field = FieldOf(Slf);
  field->SetCalculated(ArgBool(A, 0));
}
void FieldGetLookup(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(FieldOf(Slf)->Lookup());
}
void FieldSetLookup(Variant&, TObject* Slf, Args A) {
  TField* field = FieldOf(Slf);
  field->SetLookup(ArgBool(A, 0));
}

// ---- TParam -------------------------------------------------------------------------------

TParam* ParamOf(TObject* Slf) { return CheckClass<TParam>(Slf); }

// A script cannot construct the parameter again: it moves to the given
// collection (nil: out of any) with the given type.
void ParamCreate(Variant& Result, TObject* Slf, Args A) {
  TParam* param = ParamOf(Slf);
  // Both arguments are converted and checked before the parameter is touched, so a wrong
  // collection or a type that is no number leaves it in its old collection with its old type.
  const auto paramType = static_cast<TParamType>(static_cast<Integer>(ArgInt64(A, 1)));
  TParams* params = CheckClassOrNil<TParams>(ArgObj(A, 0));
  param->SetCollection(params);
  param->SetParamType(paramType);
  // The result is the object the call was made on. Nothing new comes into being, so a script has
  // no second parameter to free.
  Result = ObjVar(param);
}
// Nil and sources the parameter cannot copy keep the library's refusal.
void ParamAssign(Variant&, TObject* Slf, Args A) {
  TParam* param = ParamOf(Slf);
  param->Assign(CheckClassOrNil<TPersistent>(ArgObj(A, 0)));
}
void ParamAssignField(Variant&, TObject* Slf, Args A) {
  TParam* param = ParamOf(Slf);
  // A field has to be given here, while ASSIGN also lets nil through to the library.
  param->AssignField(CheckClass<TField>(ArgObj(A, 0)));
}
void ParamAssignFieldValue(Variant&, TObject* Slf, Args A) {
  TParam* param = ParamOf(Slf);
  // Field and value are separate arguments, so a parameter can be set up after a field and still
  // get a value other than the one the field holds now.
  param->AssignFieldValue(CheckClass<TField>(ArgObj(A, 0)), ArgVar(A, 1));
}
void ParamClear(Variant&, TObject* Slf, Args) { ParamOf(Slf)->Clear(); }
void ParamGetDataSize(Variant& Result, TObject* Slf, Args) {
  Result = IntVar(ParamOf(Slf)->GetDataSize());
}
void ParamGetAsCurrency(Variant& Result, TObject* Slf, Args) {
  Result = CurrVar(ParamOf(Slf)->AsCurrency());
}
// BCD values are taken as Currency, and ASBCD is read through ParamGetAsCurrency, so both ways
// carry four decimals at most: 1.2345 passes whole, a fifth decimal does not.
void ParamSetAsBCD(Variant&, TObject* Slf, Args A) {
  TParam* param = ParamOf(Slf);
  param->SetAsBCD(ArgCurr(A, 0));
}
void ParamGetAsBoolean(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(ParamOf(Slf)->AsBoolean());
}
void ParamSetAsBoolean(Variant&, TObject* Slf, Args A) {
  TParam* param = ParamOf(Slf);
  param->SetAsBoolean(ArgBool(A, 0));
}
void ParamSetAsCurrency(Variant&, TObject* Slf, Args A) {
  TParam* param = ParamOf(Slf);
  param->SetAsCurrency(ArgCurr(A, 0));
}
void ParamGetAsDateTime(Variant& Result, TObject* Slf, Args) {
  Result = DateVar(ParamOf(Slf)->AsDateTime());
}
// The setters for date, time and date-time all take the same date value from the script. Which of
// them is called is the only difference, so they must not be swapped even though their arguments
// look alike.
void ParamSetAsDate(Variant&, TObject* Slf, Args A) {
  TParam* param = ParamOf(Slf);
  param->SetAsDate(ArgDate(A, 0));
}
void ParamSetAsDateTime(Variant&, TObject* Slf, Args A) {
  TParam* param = ParamOf(Slf);
  param->SetAsDateTime(ArgDate(A, 0));
}
void ParamGetAsFloat(Variant& Result, TObject* Slf, Args) {
  Result = FloatVar(ParamOf(Slf)->AsFloat());
}
void ParamSetAsFloat(Variant&, TObject* Slf, Args A) {
  TParam* param = ParamOf(Slf);
  param->SetAsFloat(ArgFloat(A, 0));
}
// The same rule as for fields: 64 bits for a large-integer parameter only.
void ParamGetAsInteger(Variant& Result, TObject* Slf, Args) {
  TParam* param = ParamOf(Slf);
  if (param->DataType() == ftLargeint)
    Result = Int64Var(param->AsLargeInt());
  else
    Result = IntVar(param->AsInteger());
}
void ParamSetAsInteger(Variant&, TObject* Slf, Args A) {
  TParam* param = ParamOf(Slf);
  if (param->DataType() == ftLargeint)
    param->SetAsLargeInt(ArgInt64(A, 0));
  else
    param->SetAsInteger(ArgInt(A, 0));
}
void ParamGetAsLargeInt(Variant& Result, TObject* Slf, Args) {
  Result = Int64Var(ParamOf(Slf)->AsLargeInt());
}
void ParamSetAsLargeInt(Variant&, TObject* Slf, Args A) {
  TParam* param = ParamOf(Slf);
  param->SetAsLargeInt(ArgInt64(A, 0));
}
// Serves both ASSMALLINT and ASWORD. It does not test for a large integer as ParamGetAsInteger
// does, so its answer is a 32-bit integer whatever the data type.
void ParamGetAsIntegerOnly(Variant& Result, TObject* Slf, Args) {
  Result = IntVar(ParamOf(Slf)->AsInteger());
}
void ParamSetAsSmallInt(Variant&, TObject* Slf, Args A) {
  TParam* param = ParamOf(Slf);
  param->SetAsSmallInt(ArgInt(A, 0));
}
void ParamGetAsString(Variant& Result, TObject* Slf, Args) {
  Result = StrVar(ParamOf(Slf)->AsString());
}
void ParamSetAsString(Variant&, TObject* Slf, Args A) {
  TParam* param = ParamOf(Slf);
  param->SetAsString(ArgStr(A, 0));
}
void ParamSetAsTime(Variant&, TObject* Slf, Args A) {
  TParam* param = ParamOf(Slf);
  param->SetAsTime(ArgDate(A, 0));
}
void ParamSetAsWord(Variant&, TObject* Slf, Args A) {
  TParam* param = ParamOf(Slf);
  param->SetAsWord(ArgInt(A, 0));
}
void ParamGetBound(Variant& Result, TObject* Slf, Args) { Result = BoolVar(ParamOf(Slf)->Bound()); }
void ParamSetBound(Variant&, TObject* Slf, Args A) {
  TParam* param = ParamOf(Slf);
  param->SetBound(ArgBool(A, 0));
}
void ParamGetDataType(Variant& Result, TObject* Slf, Args) {
  Result = Int64Var(ParamOf(Slf)->DataType());
}
void ParamSetDataType(Variant&, TObject* Slf, Args A) {
  TParam* param = ParamOf(Slf);
  // The script's number is taken as the field type at that position: 3, registered as ftInteger,
  // has to be the library's ftInteger. This is why RegisterFieldTypes must keep the library's
  // order.
  param->SetDataType(static_cast<TFieldType>(static_cast<Integer>(ArgInt64(A, 0))));
}
void ParamGetIsNull(Variant& Result, TObject* Slf, Args) {
  Result = BoolVar(ParamOf(Slf)->IsNull());
}
void ParamGetName(Variant& Result, TObject* Slf, Args) { Result = StrVar(ParamOf(Slf)->Name()); }
void ParamSetName(Variant&, TObject* Slf, Args A) {
  TParam* param = ParamOf(Slf);
  param->SetName(ArgStr(A, 0));
}
void ParamGetParamType(Variant& Result, TObject* Slf, Args) {
  Result = Int64Var(ParamOf(Slf)->ParamType());
}
void ParamSetParamType(Variant&, TObject* Slf, Args A) {
  TParam* param = ParamOf(Slf);
  param->SetParamType(static_cast<TParamType>(static_cast<Integer>(ArgInt64(A, 0))));
}
// TEXT has a setter of its own but no getter: it is read through ParamGetAsString, like ASSTRING.
void ParamSetText(Variant&, TObject* Slf, Args A) {
  TParam* param = ParamOf(Slf);
  param->SetText(ArgStr(A, 0));
}
void ParamGetValue(Variant& Result, TObject* Slf, Args) { Result = ParamOf(Slf)->Value(); }
void ParamSetValue(Variant&, TObject* Slf, Args A) {
  TParam* param = ParamOf(Slf);
  param->SetValue(ArgVar(A, 0));
}

// ---- TParams ------------------------------------------------------------------------------

TParams* ParamsOf(TObject* Slf) { return CheckClass<TParams>(Slf); }

// A live collection is made new again by emptying it.
void ParamsCreate(Variant& Result, TObject* Slf, Args) {
  TParams* params = ParamsOf(Slf);
  // After this the former parameters no longer belong to the collection, so a script should not go
  // on using references to them that it took earlier.
  params->Clear();
  Result = ObjVar(params);
}
void ParamsAssign(Variant&, TObject* Slf, Args A) {
  TParams* params = ParamsOf(Slf);
  // Any persistent object, or nil, is let through, and the library decides whether it can be
  // copied. ASSIGNVALUES is stricter and takes only another TParams.
  params->Assign(CheckClassOrNil<TPersistent>(ArgObj(A, 0)));
}
void ParamsAssignValues(Variant&, TObject* Slf, Args A) {
  TParams* params = ParamsOf(Slf);
  params->AssignValues(CheckClass<TParams>(ArgObj(A, 0)));
}
void ParamsAddParam(Variant&, TObject* Slf, Args A) {
  TParams* params = ParamsOf(Slf);
  params->AddParam(CheckClass<TParam>(ArgObj(A, 0)));
}
void ParamsRemoveParam(Variant&, TObject* Slf, Args A) {
  TParams* params = ParamsOf(Slf);
  params->RemoveParam(CheckClass<TParam>(ArgObj(A, 0)));
}
void ParamsCreateParam(Variant& Result, TObject* Slf, Args A) {
  TParams* params = ParamsOf(Slf);
  // The arguments are converted last to first, each into a local, before CreateParam runs, so a
  // bad one adds nothing to the collection. A call with ftInteger, ID and ptInput arrives as 3, ID
  // and 1.
  const auto paramType = static_cast<TParamType>(static_cast<Integer>(ArgInt64(A, 2)));
  const std::string name = ArgStr(A, 1);
  const auto fieldType = static_cast<TFieldType>(static_cast<Integer>(ArgInt64(A, 0)));
  Result = ObjVar(params->CreateParam(fieldType, name, paramType));
}
void ParamsCount(Variant& Result, TObject* Slf, Args) { Result = IntVar(ParamsOf(Slf)->Count()); }
void ParamsClear(Variant&, TObject* Slf, Args) { ParamsOf(Slf)->Clear(); }
void ParamsGetParamList(Variant&, TObject* Slf, Args A) {
  TParams* params = ParamsOf(Slf);
  // The list belongs to the script and is filled by the collection. It has to be a TList, as it
  // receives parameter objects, where GETFIELDNAMES wants a TStrings for names.
  TList* list = CheckClass<TList>(ArgObj(A, 0));
  params->GetParamList(list, ArgStr(A, 1));
}
void ParamsIsEqual(Variant& Result, TObject* Slf, Args A) {
  TParams* params = ParamsOf(Slf);
  Result = BoolVar(params->IsEqual(CheckClass<TParams>(ArgObj(A, 0))));
}
void ParamsParamByName(Variant& Result, TObject* Slf, Args A) {
  TParams* params = ParamsOf(Slf);
  Result = ObjVar(params->ParamByName(ArgStr(A, 0)));
}

// ---- Registration -------------------------------------------------------------------------

// The ordinals of the library's field types up to the typed binary one.
void RegisterFieldTypes() {
  // The place in the list is the number: ftUnknown is 0, ftInteger 3, ftDateTime 11 and
  // ftTypedBinary 21. A name left out or moved would shift the ones after it. The type ftLargeint,
  // which the integer accessors test for, is not among these names.
  const char* const names[] = {
      "ftUnknown", "ftString",   "ftSmallint", "ftInteger",  "ftWord",       "ftBoolean",
      "ftFloat",   "ftCurrency", "ftBCD",      "ftDate",     "ftTime",       "ftDateTime",
      "ftBytes",   "ftVarBytes", "ftAutoInc",  "ftBlob",     "ftMemo",       "ftGraphic",
      "ftFmtMemo", "ftParadoxOle", "ftDBaseOle", "ftTypedBinary"};
  Int64 ordinal = 0;
  for (const char* name : names) RegisterScriptConst(name, Int64Var(ordinal++));
}

// Handlers that fill their result are registered as functions, the others as procedures. The
// braces describe what the script passes, not what the handler reads: LOCATE lists three arguments
// although only the first two are used.
void RegisterDataSetMembers() {
  RegisterScriptProc("TDATASET.APPEND", &DataSetAppend, {pkNone});
  // One array stands for the whole record, so a single argument is enough however many fields the
  // data set has.
  RegisterScriptProc("TDATASET.APPENDRECORD", &DataSetAddRecord<&TDataSet::AppendRecord>,
                     {pkValue});
  RegisterScriptProc("TDATASET.CANCEL", &DataSetCancel, {pkNone});
  RegisterScriptProc("TDATASET.CHECKBROWSEMODE", &DataSetCheckBrowseMode, {pkNone});
  RegisterScriptProc("TDATASET.CLEARFIELDS", &DataSetClearFields, {pkNone});
  RegisterScriptProc("TDATASET.CLOSE", &DataSetClose, {pkNone});
  RegisterScriptFunc("TDATASET.CONTROLSDISABLED", &DataSetControlsDisabled, {pkNone});
  RegisterScriptProc("TDATASET.DELETE", &DataSetDelete, {pkNone});
  RegisterScriptProc("TDATASET.DISABLECONTROLS", &DataSetDisableControls, {pkNone});
  RegisterScriptProc("TDATASET.EDIT", &DataSetEdit, {pkNone});
  RegisterScriptProc("TDATASET.ENABLECONTROLS", &DataSetEnableControls, {pkNone});
  // The part after the colon names the class of the object that is returned, here a TField.
  RegisterScriptFunc("TDATASET.FIELDBYNAME:TField", &DataSetFieldByName, {pkValue});
  RegisterScriptFunc("TDATASET.FINDFIELD:TField", &DataSetFindField, {pkValue});
  RegisterScriptFunc("TDATASET.FINDFIRST", &DataSetFindFirst, {pkNone});
  RegisterScriptFunc("TDATASET.FINDLAST", &DataSetFindLast, {pkNone});
  RegisterScriptFunc("TDATASET.FINDNEXT", &DataSetFindNext, {pkNone});
  RegisterScriptFunc("TDATASET.FINDPRIOR", &DataSetFindPrior, {pkNone});
  RegisterScriptProc("TDATASET.FIRST", &DataSetFirst, {pkNone});
  RegisterScriptProc("TDATASET.GETFIELDNAMES", &DataSetGetFieldNames, {pkValue});
  RegisterScriptProc("TDATASET.INSERT", &DataSetInsert, {pkNone});
  RegisterScriptProc("TDATASET.INSERTRECORD", &DataSetAddRecord<&TDataSet::InsertRecord>,
                     {pkValue});
  RegisterScriptProc("TDATASET.LAST", &DataSetLast, {pkNone});
  RegisterScriptFunc("TDATASET.LOCATE", &DataSetLocate, {pkValue, pkValue, pkValue});
  RegisterScriptFunc("TDATASET.LOOKUP", &DataSetLookup, {pkValue, pkValue, pkValue});
  RegisterScriptFunc("TDATASET.MOVEBY", &DataSetMoveBy, {pkValue});
  RegisterScriptProc("TDATASET.NEXT", &DataSetNext, {pkNone});
  RegisterScriptProc("TDATASET.OPEN", &DataSetOpen, {pkNone});
  RegisterScriptProc("TDATASET.POST", &DataSetPost, {pkNone});
  // Differs from POST in how a failure is told: POST lets the exception out, while this one is a
  // function whose result says whether the record was stored.
  RegisterScriptFunc("TDATASET.tryPOST", &DataSetTryPost, {pkNone});
  RegisterScriptProc("TDATASET.PRIOR", &DataSetPrior, {pkNone});
  RegisterScriptProc("TDATASET.REFRESH", &DataSetRefresh, {pkNone});
  RegisterScriptProc("TDATASET.UPDATECURSORPOS", &DataSetUpdateCursorPos, {pkNone});
  RegisterScriptProc("TDATASET.UPDATERECORD", &DataSetUpdateRecord, {pkNone});

  // Of the properties below only BOOKMARK, ACTIVE, FILTER and FILTERED get a setter. The others
  // report where the data set stands and change only through its methods.
  RegisterScriptProp("TDATASET.BOF", &DataSetGetBof);
  RegisterScriptProp("TDATASET.BOOKMARK", &DataSetGetBookmark, &DataSetSetBookmark);
  RegisterScriptProp("TDATASET.CANMODIFY", &DataSetGetCanModify);
  RegisterScriptProp("TDATASET.DATASOURCE:TDataSource", &DataSetGetDataSource);
  RegisterScriptProp("TDATASET.EOF", &DataSetGetEof);
  RegisterScriptProp("TDATASET.FIELDCOUNT", &DataSetGetFieldCount);
  RegisterScriptProp("TDATASET.FOUND", &DataSetGetFound);
  RegisterScriptProp("TDATASET.MODIFIED", &DataSetGetModified);
  RegisterScriptProp("TDATASET.RECORDCOUNT", &DataSetGetRecordCount);
  RegisterScriptProp("TDATASET.STATE", &DataSetGetState);
  // The class publishes these three; its published items answer instead.
  RegisterScriptProp("TDATASET.ACTIVE", &DataSetGetActive, &DataSetSetActive);
  RegisterScriptProp("TDATASET.FILTER", &DataSetGetFilter, &DataSetSetFilter);
  RegisterScriptProp("TDATASET.FILTERED", &DataSetGetFiltered, &DataSetSetFiltered);
}

void RegisterDataSourceMembers() {
  RegisterScriptProc("TDATASOURCE.EDIT", &DataSourceEdit, {pkNone});
  RegisterScriptFunc("TDATASOURCE.ISLINKEDTO", &DataSourceIsLinkedTo, {pkValue});
  // Published by the class: its published item answers.
  RegisterScriptProp("TDATASOURCE.DATASET:TDataSet", &DataSourceGetDataSet,
                     &DataSourceSetDataSet);
}

void RegisterFieldMembers() {
  RegisterScriptProc("TFIELD.CLEAR", &FieldClear, {pkNone});
  RegisterScriptProc("TFIELD.FOCUSCONTROL", &FieldFocusControl, {pkNone});
  RegisterScriptProp("TFIELD.ASBOOLEAN", &FieldGetAsBoolean, &FieldSetAsBoolean);
  RegisterScriptProp("TFIELD.ASCURRENCY", &FieldGetAsCurrency, &FieldSetAsCurrency);
  RegisterScriptProp("TFIELD.ASDATETIME", &FieldGetAsDateTime, &FieldSetAsDateTime);
  RegisterScriptProp("TFIELD.ASFLOAT", &FieldGetAsFloat, &FieldSetAsFloat);
  RegisterScriptProp("TFIELD.ASINTEGER", &FieldGetAsInteger, &FieldSetAsInteger);
  RegisterScriptProp("TFIELD.AsLargeInt", &FieldGetAsLargeInt, &FieldSetAsLargeInt);
  RegisterScriptProp("TFIELD.ASSTRING", &FieldGetAsString, &FieldSetAsString);
  RegisterScriptProp("TFIELD.ASVARIANT", &FieldGetAsVariant, &FieldSetAsVariant);
  RegisterScriptProp("TFIELD.CANMODIFY", &FieldGetCanModify);
  RegisterScriptProp("TFIELD.DATASET:TDataSet", &FieldGetDataSet);
  RegisterScriptProp("TFIELD.DATASIZE", &FieldGetDataSize);
  RegisterScriptProp("TFIELD.DISPLAYNAME", &FieldGetDisplayName);
  RegisterScriptProp("TFIELD.DISPLAYTEXT", &FieldGetDisplayText);
  RegisterScriptProp("TFIELD.EDITMASK", &FieldGetEditMask, &FieldSetEditMask);
  RegisterScriptProp("TFIELD.FIELDNO", &FieldGetFieldNo);
  RegisterScriptProp("TFIELD.ISINDEXFIELD", &FieldGetIsIndexField);
  RegisterScriptProp("TFIELD.ISNULL", &FieldGetIsNull);
  RegisterScriptProp("TFIELD.SIZE", &FieldGetSize, &FieldSetSize);
  RegisterScriptProp("TFIELD.TEXT", &FieldGetText, &FieldSetText);
  // A second name for the accessors of ASVARIANT, so the two cannot differ.
  RegisterScriptProp("TFIELD.VALUE", &FieldGetAsVariant, &FieldSetAsVariant);
  RegisterScriptProp("TFIELD.NEWVALUE", &FieldGetNewValue, &FieldSetNewValue);
  RegisterScriptProp("TFIELD.OLDVALUE", &FieldGetOldValue);
  // Published by the class: its published items answer.
  RegisterScriptProp("TFIELD.CALCULATED", &FieldGetCalculated, &FieldSetCalculated);
  RegisterScriptProp("TFIELD.LOOKUP", &FieldGetLookup, &FieldSetLookup);
}

// The index options are the ordinals of the library's options, not masks,
// so expression (4) comes before case-insensitive (3).
void RegisterUpdateAndIndexConstants() {
  // Each group counts from 0 again, so one number has several meanings: 1 is upWhereChanged,
  // ixUnique and ukInsert alike. A constant makes sense only where a value of its own group is
  // expected.
  RegisterScriptConst("upWhereAll", Int64Var(0));
  RegisterScriptConst("upWhereChanged", Int64Var(1));
  RegisterScriptConst("upWhereKeyOnly", Int64Var(2));
  RegisterScriptConst("ixPrimary", Int64Var(0));
  RegisterScriptConst("ixUnique", Int64Var(1));
  RegisterScriptConst("ixDescending", Int64Var(2));
  RegisterScriptConst("ixExpression", Int64Var(4));
  RegisterScriptConst("ixCaseInsensitive", Int64Var(3));
  RegisterScriptConst("ukModify", Int64Var(0));
  RegisterScriptConst("ukInsert", Int64Var(1));
  RegisterScriptConst("ukDelete", Int64Var(2));
}

void RegisterParamMembers() {
  RegisterScriptFunc("TPARAM.CREATE", &ParamCreate, {pkValue, pkValue});
  RegisterScriptProc("TPARAM.ASSIGN", &ParamAssign, {pkValue});
  RegisterScriptProc("TPARAM.ASSIGNFIELD", &ParamAssignField, {pkValue});
  RegisterScriptProc("TPARAM.ASSIGNFIELDVALUE", &ParamAssignFieldValue, {pkValue, pkValue});
  RegisterScriptProc("TPARAM.CLEAR", &ParamClear, {pkNone});
  RegisterScriptFunc("TPARAM.GETDATASIZE", &ParamGetDataSize, {pkNone});
  // Several of these properties share a getter, but each has its own setter: ASBCD reads like
  // ASCURRENCY, ASDATE and ASTIME like ASDATETIME, and ASSMALLINT like ASWORD. A change to one of
  // the shared getters therefore shows under all of its names.
  RegisterScriptProp("TPARAM.ASBCD", &ParamGetAsCurrency, &ParamSetAsBCD);
  RegisterScriptProp("TPARAM.ASBOOLEAN", &ParamGetAsBoolean, &ParamSetAsBoolean);
  RegisterScriptProp("TPARAM.ASCURRENCY", &ParamGetAsCurrency, &ParamSetAsCurrency);
  RegisterScriptProp("TPARAM.ASDATE", &ParamGetAsDateTime, &ParamSetAsDate);
  RegisterScriptProp("TPARAM.ASDATETIME", &ParamGetAsDateTime, &ParamSetAsDateTime);
  RegisterScriptProp("TPARAM.ASFLOAT", &ParamGetAsFloat, &ParamSetAsFloat);
  RegisterScriptProp("TPARAM.ASINTEGER", &ParamGetAsInteger, &ParamSetAsInteger);
  RegisterScriptProp("TPARAM.AsLargeInt", &ParamGetAsLargeInt, &ParamSetAsLargeInt);
  RegisterScriptProp("TPARAM.ASSMALLINT", &ParamGetAsIntegerOnly, &ParamSetAsSmallInt);
  RegisterScriptProp("TPARAM.ASSTRING", &ParamGetAsString, &ParamSetAsString);
  RegisterScriptProp("TPARAM.ASTIME", &ParamGetAsDateTime, &ParamSetAsTime);
  RegisterScriptProp("TPARAM.ASWORD", &ParamGetAsIntegerOnly, &ParamSetAsWord);
  RegisterScriptProp("TPARAM.BOUND", &ParamGetBound, &ParamSetBound);
  // DATATYPE, NAME, PARAMTYPE and VALUE are published by the class: its
  // published items answer.
  RegisterScriptProp("TPARAM.DATATYPE", &ParamGetDataType, &ParamSetDataType);
  RegisterScriptProp("TPARAM.ISNULL", &ParamGetIsNull);
  RegisterScriptProp("TPARAM.NAME", &ParamGetName, &ParamSetName);
  RegisterScriptProp("TPARAM.PARAMTYPE", &ParamGetParamType, &ParamSetParamType);
  RegisterScriptProp("TPARAM.TEXT", &ParamGetAsString, &ParamSetText);
  RegisterScriptProp("TPARAM.VALUE", &ParamGetValue, &ParamSetValue);
}

void RegisterParamTypes() {
  // Numbered by place, from ptUnknown as 0 and ptInput as 1 to ptResult as 4. ParamCreate,
  // ParamSetParamType and ParamsCreateParam cast these numbers straight to TParamType, so the
  // order has to stay that of the type.
  const char* const names[] = {"ptUnknown", "ptInput", "ptOutput", "ptInputOutput", "ptResult"};
  Int64 ordinal = 0;
  for (const char* name : names) RegisterScriptConst(name, Int64Var(ordinal++));
}

void RegisterParamsMembers() {
  // CREATE and CLEAR both empty the collection; CREATE is a function because it also hands the
  // collection back.
  RegisterScriptFunc("TPARAMS.CREATE", &ParamsCreate, {pkNone});
  RegisterScriptProc("TPARAMS.ASSIGN", &ParamsAssign, {pkValue});
  RegisterScriptProc("TPARAMS.ASSIGNVALUES", &ParamsAssignValues, {pkValue});
  RegisterScriptProc("TPARAMS.ADDPARAM", &ParamsAddParam, {pkValue});
  RegisterScriptProc("TPARAMS.REMOVEPARAM", &ParamsRemoveParam, {pkValue});
  RegisterScriptFunc("TPARAMS.CREATEPARAM", &ParamsCreateParam, {pkValue, pkValue, pkValue});
  RegisterScriptFunc("TPARAMS.COUNT", &ParamsCount, {pkNone});
  RegisterScriptProc("TPARAMS.CLEAR", &ParamsClear, {pkNone});
  RegisterScriptProc("TPARAMS.GETPARAMLIST", &ParamsGetParamList, {pkValue, pkValue});
  RegisterScriptFunc("TPARAMS.ISEQUAL", &ParamsIsEqual, {pkValue});
  RegisterScriptFunc("TPARAMS.PARAMBYNAME:TParam", &ParamsParamByName, {pkValue});
}

}  // namespace

// The entry point, and the one function here outside the unnamed namespace. It registers the
// classes first, then their members and the constants group by group.
void RegisterDBBindings() {
  // TField goes in together with its typed descendants. The field handlers check only for TField,
  // so one set of them serves text, number, date and blob fields alike.
  RegisterScriptClasses(
      {TDataSource::StaticClass(), TField::StaticClass(), TDataSet::StaticClass(),
       TParams::StaticClass(), TParam::StaticClass(), TStringField::StaticClass(),
       TIntegerField::StaticClass(), TSmallintField::StaticClass(), TWordField::StaticClass(),
       TFloatField::StaticClass(), TCurrencyField::StaticClass(), TBCDField::StaticClass(),
       TBooleanField::StaticClass(), TDateTimeField::StaticClass(), TDateField::StaticClass(),
       TTimeField::StaticClass(), TBlobField::StaticClass(), TBytesField::StaticClass(),
       TVarBytesField::StaticClass(), TMemoField::StaticClass(), TGraphicField::StaticClass()});
  RegisterFieldTypes();
  RegisterDataSetMembers();
  RegisterDataSourceMembers();
  RegisterFieldMembers();
  RegisterUpdateAndIndexConstants();
  RegisterParamMembers();
  RegisterParamTypes();
  RegisterParamsMembers();
  RegisterScriptProc("TField.RefreshLookupList", &FieldRefreshLookupList, {pkNone});
  // The 1 is the number of indexes. It has to agree with the handlers, which expect the field
  // names at index 0 and, when writing, the value right after them.
  RegisterScriptArrayProp("TDataSet.FieldValues", 1, &DataSetGetFieldValues,
                          &DataSetSetFieldValues);
}

}  // namespace qel
