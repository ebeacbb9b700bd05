// The vocabulary of the data layer: the enumerations that describe data sets
// and lists, the interfaces through which the rest of the program talks to
// data sets, fields, descriptors and connections without knowing their
// classes, two guards whose release ends a state, and the routines that ask
// an object for one of these interfaces and fall back to the plain data-set
// behaviour when it offers none.
//
// A data set or a field answers for the controls bound to it: a control
// stands in front of the component's chain of companions and passes a query
// on to its descriptor and then to the control it displaced (qelclasses.h),
// so the newest control's descriptor answers first:
//
//   IrListDesc* list = nullptr;
//   if (GetIntf(dataSet, &list)) ...
//
// Interfaces are not counted by their implementers unless a class says so
// (TDataParam, qeldbclasses.h); holders release what they get all the same.
#pragma once

#include <cstdint>
#include <string>

#include "core/qelco.h"
#include "core/qelcls.h"
#include "core/qelsys.h"
#include "platform/classes/events.h"
#include "platform/classes/rtti.h"
#include "platform/db/db.h"
#include "platform/db/fieldtypes.h"
#include "platform/rtl/interfaces.h"
#include "platform/rtl/variant.h"

namespace qel {

class TComponent;
class TDataSet;
class TDataSource;
class TField;
class TStream;
class TStrings;

namespace detail {

constexpr std::uint32_t HexDigitValue(char c) {
  return c >= '0' && c <= '9'   ? static_cast<std::uint32_t>(c - '0')
         : c >= 'A' && c <= 'F' ? static_cast<std::uint32_t>(c - 'A' + 10)
         : c >= 'a' && c <= 'f' ? static_cast<std::uint32_t>(c - 'a' + 10)
                                : throw "not a hexadecimal digit";
}

constexpr std::uint32_t HexValue(const char* text, int count) {
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = value * 16 + HexDigitValue(text[i]);
  return value;
}

}  // namespace detail

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" read at compile time, so the
// identities below read as they are written everywhere else.
constexpr TGUID MakeGUID(const char (&text)[39]) {
  if (text[0] != '{' || text[9] != '-' || text[14] != '-' || text[19] != '-' || text[24] != '-' ||
      text[37] != '}')
    throw "malformed GUID";
  TGUID guid{};
  guid.D1 = detail::HexValue(text + 1, 8);
  guid.D2 = static_cast<std::uint16_t>(detail::HexValue(text + 10, 4));
  guid.D3 = static_cast<std::uint16_t>(detail::HexValue(text + 15, 4));
  guid.D4[0] = static_cast<std::uint8_t>(detail::HexValue(text + 20, 2));
  guid.D4[1] = static_cast<std::uint8_t>(detail::HexValue(text + 22, 2));
  for (int i = 0; i < 6; ++i) guid.D4[2 + i] = static_cast<std::uint8_t>(detail::HexValue(text + 25 + 2 * i, 2));
  return guid;
}

// ---- Enumerations ----------------------------------------------------------------------

// What the data-set factory makes (IrDataSets).
QEL_ENUM(TDataSetKind, dskTable, dskLocation, dskList, dskQLocation, dskSelectProc, dskSPList)
// How a list's rows are obtained.
QEL_ENUM(TQELListKind, lkTable, lkSelectProc, lkStoredProc, lkSelectADOProc)
// How a stored procedure is called to return rows.
QEL_ENUM(TSelectProcKind, spkUnknown, spkExec, spkSelect, spkCursor, spkCall)
QEL_ENUM(TCDataSetKind, cdkUnknown, cdkCommand, cdkFile, cdkQuery, cdkTable)
// State bits of a location control.
QEL_ENUM(TQELDataSetFlag, dfLocationChanging, dfUpdated, dfFieldChanging, dfTableEvent,
         dfNewRecord, dfCanceled, dfCanceledInsert, dfFormatEvent)
QEL_SET(TQELDataSetFlags, TQELDataSetFlag)
// The data set keeps its object name, its connection or its session when the
// list of its location control changes.
QEL_ENUM(TQELDBControlOption, dcoFixedObjectName, dcoFixedDatabaseName, dcoFixedSessionName)
QEL_SET(TQELDataSetControlOptions, TQELDBControlOption)
// How a grid cell is being drawn.
QEL_ENUM(TCellDisplayType, cdtTitle, cdtStandard, cdtSelectedRow, cdtSelectedCell, cdtSumTitle)

// ---- Data sets and connections -------------------------------------------------------------

class IConnectionRef : public IInterface {
public:
  static constexpr TGUID IID = MakeGUID("{E3727C0C-5B2A-48D9-A5A7-38A55F88F9B2}");
  // The connection component the data set reads through.
  virtual TComponent* GetConnection() = 0;

protected:
  ~IConnectionRef() = default;
};

class IDataSetRef : public IInterface {
public:
  static constexpr TGUID IID = MakeGUID("{A9634E54-3D1F-4A48-A23F-51D2E62E3372}");
  virtual TDataSet* GetDataSet() = 0;

protected:
  ~IDataSetRef() = default;
};

// Never asked for by itself: its identity is all zeros.
class IFieldRef : public IDataSetRef {
public:
  static constexpr TGUID IID{};
  virtual TField* GetField() = 0;

protected:
  ~IFieldRef() = default;
};

class IrDataSet : public IDataSetRef {
public:
  static constexpr TGUID IID = MakeGUID("{DD44C20A-0EFF-444A-B1DE-70CBCD050B02}");
  // The access library's refresh of the rows; a pending edit or insert is
  // cancelled first.
  virtual void RefreshRows() = 0;
  virtual void ReloadData() = 0;
  // Shows again the fields that were hidden for the data at hand.
  virtual void RestoreHiddenFields() = 0;
  virtual void ClearLookupCaches() = 0;

protected:
  ~IrDataSet() = default;
};

class IBatchUpdateControl : public IrDataSet {
public:
  static constexpr TGUID IID = MakeGUID("{3B4AE39B-E577-41C3-AB85-0C342D8C2916}");
  virtual bool GetBatchMode() = 0;
  virtual void SetBatchMode(bool value) = 0;
  virtual void SetAfterBatchUpdate(const TNotifyEvent& handler) = 0;
  virtual bool UpdatesPending() = 0;

protected:
  ~IBatchUpdateControl() = default;
};

class IPrimaryKeyControl : public IrDataSet {
public:
  static constexpr TGUID IID = MakeGUID("{96E725C7-B0C4-445B-8256-2582E06370DC}");
  virtual std::string GetUniqueKeyFields() = 0;
  // Read afresh each time it is asked for.
  virtual Variant GetKeyValue() = 0;
  virtual void ReopenKeepingPosition() = 0;
  virtual void ReopenWithoutMaster() = 0;
  virtual void Reserved() = 0;

protected:
  ~IPrimaryKeyControl() = default;
};

class ILookupDataSet : public IInterface {
public:
  static constexpr TGUID IID = MakeGUID("{D3FECFFB-8E5E-45FF-AD37-F5B5309B51ED}");
  // Sets the parameters named in a ";" list from the key values (one value
  // or a variant array).
  virtual void LookupParams(const std::string& keyFields, const Variant& keyValues,
                            const Variant& extra) = 0;

protected:
  ~ILookupDataSet() = default;
};

class ISmartLookupDataSet : public ILookupDataSet {
public:
  static constexpr TGUID IID = MakeGUID("{CE9FCDFC-447A-406D-875F-E739FA97FADC}");
  virtual void LookupValue(Variant& result, const std::string& keyFields, const Variant& keyValues,
                           const std::string& resultFields) = 0;
  virtual void StoreLookupValue(const std::string& keyFields, const Variant& keyValues,
                                const std::string& resultFields, const Variant& value) = 0;
  virtual void BindToList(const std::string& listName) = 0;

protected:
  ~ISmartLookupDataSet() = default;
};

// The table of ISmartLookupDataSet under another identity.
class IHidenDataSet : public ISmartLookupDataSet {
public:
  static constexpr TGUID IID = MakeGUID("{50197DAB-02B9-44CD-823F-6828FE772C3E}");

protected:
  ~IHidenDataSet() = default;
};

class ILookupQuery : public IrDataSet {
public:
  static constexpr TGUID IID = MakeGUID("{C7FCE721-40C4-4E3D-A2AF-D54F6DAB826F}");
  // Refreshes only a data set that has parameters.
  virtual void RefreshWithParams() = 0;

protected:
  ~ILookupQuery() = default;
};

class ISortedDataSet : public IInterface {
public:
  static constexpr TGUID IID = MakeGUID("{C7FE0693-8A01-4671-BC2A-B9F104751680}");
  virtual std::string GetSortFields() = 0;
  virtual void SetSortFields(const std::string& names) = 0;

protected:
  ~ISortedDataSet() = default;
};

class ISearchDataSet : public IInterface {
public:
  static constexpr TGUID IID = MakeGUID("{0D3E3B5A-5C3F-48A1-BF13-D97954F393D4}");
  virtual std::string GetSearchText() = 0;
  virtual void SetSearchText(const std::string& text) = 0;

protected:
  ~ISearchDataSet() = default;
};

class IQueryControl : public IInterface {
public:
  static constexpr TGUID IID = MakeGUID("{67754654-A9B8-4260-B2C0-213FE8630B92}");
  virtual std::string GetSQLText() = 0;
  virtual void SetSQLText(const std::string& text) = 0;
  virtual void SetParamCheck(bool value) = 0;
  // The statement time-out in seconds that a caller asks for: the query
  // data sets cancel a statement that runs longer (0: the connection's own).
  virtual void SetTimeout(std::int32_t seconds) = 0;
  // Runs the statement (written to the debug hook).
  virtual void ExecSQL() = 0;
  virtual void Reserved2() = 0;

protected:
  ~IQueryControl() = default;
};

class IDataSetControl : public IInterface {
public:
  static constexpr TGUID IID = MakeGUID("{37F1F376-6ED8-424C-B8FA-25DEB6256233}");
  // The procedure or table the data set reads.
  virtual std::string GetObjectName() = 0;
  virtual void SetObjectName(const std::string& name) = 0;

protected:
  ~IDataSetControl() = default;
};

class ILocationControl : public IInterface {
public:
  static constexpr TGUID IID = MakeGUID("{84F00BF5-5A7B-40DD-B077-419AF0168AB3}");
  virtual std::string GetListID() = 0;
  virtual void SetListID(const std::string& listName) = 0;

protected:
  ~ILocationControl() = default;
};

class IrDataParams;

class IrParamDataSet : public IInterface {
public:
  static constexpr TGUID IID = MakeGUID("{12C8922F-D477-4F3C-AF00-6C10356EDEA0}");
  virtual IrDataParams* GetDataParams() = 0;
  // Re-reads the data set when its master is open and neither edited nor
  // searched.
  virtual void RefreshFromMaster() = 0;
  virtual void Reserved() = 0;

protected:
  ~IrParamDataSet() = default;
};

// The procedure text of a select-procedure data set. IMasterControl shares
// this identity and has no table of its own.
class ISelectProc : public IInterface {
public:
  static constexpr TGUID IID = MakeGUID("{3CC2C6BA-0588-43C7-9DA5-5C4C18E9402A}");
  virtual std::string GetData() = 0;
  virtual void SetData(const std::string& text) = 0;
  virtual std::string GetName() = 0;
  virtual void SetName(const std::string& name) = 0;
  virtual std::string GetParams() = 0;
  virtual void SetParams(const std::string& params) = 0;

protected:
  ~ISelectProc() = default;
};
using IMasterControl = ISelectProc;

class IrDataSets : public IInterface {
public:
  static constexpr TGUID IID = MakeGUID("{2F4338B0-4EAC-4B83-A204-55987B82481F}");
  virtual TDataSet* CreateDataSet(TDataSetKind kind, TComponent* owner) = 0;

protected:
  ~IrDataSets() = default;
};

class IDataActions : public IInterface {
public:
  static constexpr TGUID IID = MakeGUID("{77C248CC-EA24-44B2-8E62-807F3B211198}");
  virtual bool CanDelete() = 0;
  virtual bool CanEdit() = 0;
  virtual bool CanInsert() = 0;

protected:
  ~IDataActions() = default;
};

class ICanceledDataSet : public IInterface {
public:
  static constexpr TGUID IID = MakeGUID("{938C7866-90A3-4A3E-ADE4-86F6D1769F36}");
  virtual bool GetCanceled() = 0;
  virtual bool GetCanceledInsert() = 0;
  virtual void SetCanceled(bool value) = 0;
  virtual void SetCanceledInsert(bool value) = 0;

protected:
  ~ICanceledDataSet() = default;
};

class ITableDesc : public ICanceledDataSet {
public:
  static constexpr TGUID IID = MakeGUID("{B6957986-C38D-4351-B3ED-9904CE85A932}");
  virtual bool GetUpdated() = 0;
  virtual void SetUpdated(bool value) = 0;
  virtual TQELDataSetFlags GetFlags() = 0;
  virtual bool GetFlag(TQELDataSetFlag flag) = 0;
  virtual void SetFlag(TQELDataSetFlag flag, bool value) = 0;
  // Whether the flag was clear.
  virtual bool RaiseFlag(TQELDataSetFlag flag) = 0;
  // Whether the flag was set.
  virtual bool DropFlag(TQELDataSetFlag flag) = 0;

protected:
  ~ITableDesc() = default;
};

// ---- Transactions ------------------------------------------------------------------------

class ITransactionControl : public IInterface {
public:
  static constexpr TGUID IID = MakeGUID("{4D11957D-7E6A-48CE-9542-A37D7A3DDD14}");
  virtual void StartTransaction() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;

protected:
  ~ITransactionControl() = default;
};

class ITrnControl : public IConnectionRef {
public:
  static constexpr TGUID IID = MakeGUID("{72FE3045-DFEC-4998-9FE0-7E8849A24533}");
  virtual void StartTransaction() = 0;
  virtual void Commit() = 0;
  virtual bool InTransaction() = 0;
  virtual void Rollback() = 0;

protected:
  ~ITrnControl() = default;
};

class IConnName : public IInterface {
public:
  static constexpr TGUID IID = MakeGUID("{211B7972-4B89-4EE6-9C54-0BE77C4EF087}");

protected:
  ~IConnName() = default;
};

// ---- Parameters and values ------------------------------------------------------------------

class IrDataItems : public IInterface {
public:
  static constexpr TGUID IID = MakeGUID("{55AF4178-CBCE-4079-BDB2-0BC53736CBF6}");

protected:
  ~IrDataItems() = default;
};

class IrDataValue;
class IrDataItem;

class IrDataParams : public IrDataItems {
public:
  static constexpr TGUID IID = MakeGUID("{9D072730-9017-4B59-B09A-9BC806F6FA3F}");
  virtual int GetParamCount() = 0;
  // A new counted item, or nil. The caller releases what it gets.
  virtual IrDataItem* GetItem(int index) = 0;
  virtual IrDataItem* FindItem(const std::string& name) = 0;
  // The missing-parameter error of the library when there is none.
  virtual IrDataItem* ItemByName(const std::string& name) = 0;
  virtual void ClearParams() = 0;
  // The text with its parameter marks rewritten; creates the parameters when asked.
  virtual std::string ParseSQL(const std::string& sql, bool create) = 0;
  virtual TObject* GetControlObject() = 0;

protected:
  ~IrDataParams() = default;
};

class IrDataValue : public IInterface {
public:
  static constexpr TGUID IID = MakeGUID("{AD273A5E-3F43-44DA-A523-8BD90981CEC1}");
  virtual TFieldType GetDataType() = 0;
  virtual Variant GetValue() = 0;
  virtual void SetDataType(TFieldType type) = 0;
  virtual void SetValue(const Variant& value) = 0;

protected:
  ~IrDataValue() = default;
};

// Extends IrDataValue under the same identity.
class IrDataItem : public IrDataValue {
public:
  static constexpr TGUID IID = IrDataValue::IID;
  virtual int GetIndex() = 0;
  virtual std::string GetName() = 0;
  virtual int GetSize() = 0;
  virtual void LoadFromStream(TStream* stream) = 0;
  virtual void SetIndex(int index) = 0;
  virtual void SetName(const std::string& name) = 0;
  virtual void SetSize(int size) = 0;

protected:
  ~IrDataItem() = default;
};

// ---- Descriptors ---------------------------------------------------------------------------

class IrEntryDesc : public IInterface {
public:
  static constexpr TGUID IID = MakeGUID("{735EFFDC-2FCE-4FCF-8442-4210405DDFDD}");
  virtual std::string GetKey() = 0;

protected:
  ~IrEntryDesc() = default;
};

class IrPropDesc;

class IrListDesc : public IrEntryDesc {
public:
  static constexpr TGUID IID = MakeGUID("{F29F4917-2317-49BC-9312-2DBD01F00F5D}");
  virtual Integer GetListKind() = 0;
  virtual int GetPropCount() = 0;
  virtual IrPropDesc* GetPropDesc(int index) = 0;
  virtual std::string GetListID() = 0;
  virtual std::string GetListName() = 0;
  virtual bool Reserved() = 0;

protected:
  ~IrListDesc() = default;
};

class IrLists : public IInterface {
public:
  static constexpr TGUID IID = MakeGUID("{1FA8BD3B-F5E0-4807-AEB1-8C61167A383E}");
  // Nil for an unknown name.
  virtual IrListDesc* GetListDesc(const std::string& name) = 0;
  virtual void Reserved() = 0;

protected:
  ~IrLists() = default;
};

class IrLinkDesc : public IInterface {
public:
  static constexpr TGUID IID = MakeGUID("{9AF68C93-51AF-4072-BDDA-9066BAAEF902}");
  virtual std::string GetDisplayFields() = 0;
  virtual std::string GetLinkListID() = 0;

protected:
  ~IrLinkDesc() = default;
};

class IrFieldDesc : public IInterface {
public:
  static constexpr TGUID IID = MakeGUID("{CD54CAFA-6569-4A66-9A30-0EA09AAB5678}");
  virtual std::string GetName() = 0;
  virtual std::string GetDisplayName() = 0;

protected:
  ~IrFieldDesc() = default;
};

class IrCellDesc;

class IrDisplayedFieldDesc : public IrFieldDesc {
public:
  static constexpr TGUID IID = MakeGUID("{282D0068-D311-4AF1-87A1-2EC84F0DC637}");
  // IrFlippedCellDesc for the flipped grid, else IrCellDesc.
  virtual IrCellDesc* GetCellDesc(bool flipped) = 0;
  // The hint; the display name when there is none.
  virtual std::string GetFieldHint() = 0;
  virtual bool GetImageDisplay() = 0;
  virtual TStrings* GetParamValues() = 0;

protected:
  ~IrDisplayedFieldDesc() = default;
};

class IrCellDesc : public IrFieldDesc {
public:
  static constexpr TGUID IID = MakeGUID("{D65C544C-88BC-464F-8CA1-D628F1EC6936}");
  // The second method of IrFieldDesc and this one both give the label.
  virtual std::string GetDisplayLabel() = 0;
  virtual std::string GetStyleName(TCellDisplayType displayType) = 0;

protected:
  ~IrCellDesc() = default;
};

class IrFlippedCellDesc : public IrCellDesc {
public:
  static constexpr TGUID IID = MakeGUID("{F9298C42-F8EA-448B-BCA1-D7F8CF408E24}");

protected:
  ~IrFlippedCellDesc() = default;
};

class IrSearchCellDesc : public IrCellDesc {
public:
  static constexpr TGUID IID = MakeGUID("{11E2733E-3D45-411B-8CD9-B082A3BB7827}");

protected:
  ~IrSearchCellDesc() = default;
};

class IrSearchFieldDesc : public IrFieldDesc {
public:
  static constexpr TGUID IID = MakeGUID("{5798AAF2-796E-47D9-8568-AF6B20FB40FE}");
  virtual bool GetSearch() = 0;

protected:
  ~IrSearchFieldDesc() = default;
};

class IrPropDesc : public IrSearchFieldDesc {
public:
  static constexpr TGUID IID = MakeGUID("{5FFC8C15-CB68-45A9-AAFC-9F1B1F2EAF1C}");
  virtual bool GetTemporarilyHidden() = 0;
  virtual void SetTemporarilyHidden(bool value) = 0;
  virtual bool GetValueChanged() = 0;
  virtual void SetValueChanged(bool value) = 0;
  // Nil without a link.
  virtual IrLinkDesc* GetLinkDesc() = 0;
  virtual std::string GetParentFieldName() = 0;
  virtual std::string GetSelfFieldName() = 0;

protected:
  ~IrPropDesc() = default;
};

class IrViewDesc : public IInterface {
public:
  static constexpr TGUID IID = MakeGUID("{494BCE63-76C9-4A2E-AC20-12735C6DC665}");

protected:
  ~IrViewDesc() = default;
};

class IrColumnDesc : public IrViewDesc {
public:
  static constexpr TGUID IID = MakeGUID("{F7CE4728-4AE9-4FFB-8843-B3E11AA5935A}");

protected:
  ~IrColumnDesc() = default;
};

// ---- Field and list controls -----------------------------------------------------------------

class IrFieldControl : public IFieldRef {
public:
  static constexpr TGUID IID = MakeGUID("{93817017-9951-430C-BB6E-173FB77C19D9}");
  // "(Field = nil)" without a field.
  virtual std::string GetFieldName() = 0;
  virtual bool HasDataSetField() = 0;
  virtual bool IsDataSetField() = 0;
  virtual TObject* GetControlObject() = 0;

protected:
  ~IrFieldControl() = default;
};

class IFieldControl : public IrFieldControl {
public:
  static constexpr TGUID IID = MakeGUID("{B7722581-5C98-4CDC-B358-52671C26A6E9}");

protected:
  ~IFieldControl() = default;
};

class IrPropControl : public IrFieldControl {
public:
  static constexpr TGUID IID = MakeGUID("{4244F259-8FB5-4A96-93EF-A589ADD4C697}");
  virtual std::string GetCaption() = 0;
  virtual std::string GetParentFieldName() = 0;
  // Nil unless the descriptor has its component.
  virtual IrPropDesc* GetPropDesc() = 0;
  virtual bool GetSearch() = 0;
  virtual IrDisplayedFieldDesc* GetDisplayedFieldDesc() = 0;
  virtual bool HasDescComponent() = 0;
  virtual int GetDisplayWidth(int view) = 0;
  virtual TObject* GetPropControlObject() = 0;
  virtual TObject* GetFieldDescObject() = 0;
  virtual bool GetPropertyVisible(int view) = 0;
  virtual bool GetVisible(int view) = 0;

protected:
  ~IrPropControl() = default;
};

// The property control of a field, as the data layer and the grids ask a
// field for it: the same table as IrPropControl under an identity of its own.
class IPropControl : public IrPropControl {
public:
  static constexpr TGUID IID = MakeGUID("{D46A5615-A346-4291-8986-4B09DE1DE47B}");

protected:
  ~IPropControl() = default;
};

class IConnControl : public IInterface {
public:
  static constexpr TGUID IID = MakeGUID("{DCDEEF25-7031-47AB-81C9-F40915C3A4D3}");
  virtual TObject* GetControlObject() = 0;
  virtual TObject* GetConnDesc() = 0;

protected:
  ~IConnControl() = default;
};

// Never asked for by itself: its identity is all zeros.
class IrFieldList : public IInterface {
public:
  static constexpr TGUID IID{};

protected:
  ~IrFieldList() = default;
};

class IrListControl : public IrFieldList {
public:
  static constexpr TGUID IID = MakeGUID("{A858AB83-506B-442B-B931-A6545ED3650F}");
  virtual TField* FieldByNameOrError(const std::string& name) = 0;
  virtual TField* FindFieldOrProp(const std::string& name) = 0;
  virtual IrListDesc* GetListDesc() = 0;
  virtual std::intptr_t GetScrollInfo() = 0;
  virtual void SetChangedField(TField* field) = 0;
  virtual void ApplyDefaults(const std::string& names) = 0;
  virtual bool HasListDesc() = 0;
  virtual void CopyRecordToAppended() = 0;
  virtual void CopyRecordToInserted() = 0;
  virtual std::intptr_t GetLastScrollInfo() = 0;
  virtual void DataEvent(TDataEvent event, std::intptr_t info) = 0;
  virtual TObject* GetControlObject() = 0;
  virtual TObject* GetListDescResolved() = 0;

protected:
  ~IrListControl() = default;
};

// The list control of a data set, as the steps and the action controls ask a
// data set for it: the same table as IrListControl under an identity of its own.
class IListControl : public IrListControl {
public:
  static constexpr TGUID IID = MakeGUID("{A27B709D-B327-49A1-971E-FEC9EBF501F1}");

protected:
  ~IListControl() = default;
};

class IrAliases : public IInterface {
public:
  static constexpr TGUID IID = MakeGUID("{016AE4F8-ADEE-4E94-B43A-60C26DBE5F98}");
  virtual void RollbackAll() = 0;

protected:
  ~IrAliases() = default;
};

class ISQLBuilder : public IInterface {
public:
  static constexpr TGUID IID = MakeGUID("{07B074E4-8122-412A-BF22-F530CB916653}");

protected:
  ~ISQLBuilder() = default;
};

// ---- Asking for interfaces -------------------------------------------------------------------

// The interface the object offers (GetIntf of qelsys.h), held for as long as
// the answer lives; empty when the object is nil or does not offer it.
template <class I>
TIntfRef<I> IntfOf(TObject* object) {
  I* found = nullptr;
  if (!object || !GetIntf(object, &found)) return {};
  TIntfRef<I> held(found);
  static_cast<IInterface*>(found)->Release();
  return held;
}

// ---- Routines ------------------------------------------------------------------------------

// Nil gives false; a data set that offers no IDataActions may do all three.
bool DataSetCanDelete(TDataSet* dataSet);
bool DataSetCanEdit(TDataSet* dataSet);
bool DataSetCanInsert(TDataSet* dataSet);
// The data source's own IDataActions, else its data set's answer; nil false.
bool SourceCanDelete(TDataSource* source);
bool SourceCanInsert(TDataSource* source);
// As the others, but editing an empty data set means inserting into it.
bool SourceCanEdit(TDataSource* source);

// Nil when the object does not offer it. The interfaces are not counted.
IListControl* GetListControl(TObject* object);
IPropControl* GetPropControl(TObject* object);
// Through the data set's list control when it has one, else the data set's own.
TField* FindListField(TDataSet* dataSet, const std::string& name);
TField* ListFieldByName(TDataSet* dataSet, const std::string& name);
// The first field whose ParamValues hold that value (case-blind) under the name.
TField* FindFieldByParam(TDataSet* dataSet, const std::string& paramName, const std::string& value);
TDataSource* MasterSourceOf(TDataSet* dataSet);

// The default when it is not ftUnknown, else the field type that holds the
// variant's values. (Not the single-argument VarTypeToFieldType of qelsys.h,
// which knows more types.)
TFieldType VarTypeToFieldType(const Variant& value, TFieldType defaultType);
bool DataValueEquals(IrDataValue* item, const Variant& value, TFieldType defaultType);
// Nil when the data set has no parameter of that name; the caller releases it.
IrDataValue* FindDataParam(TDataSet* dataSet, const std::string& name);
// Copies the parameter's value into the field; false without the parameter.
bool ParamToField(TField* field, TDataSet* dataSet, const std::string& paramName);

// Raises a data event on a data set, for callers that are not its data sources.
void CallDataEvent(TDataSet* dataSet, TDataEvent event, std::intptr_t info);
void CallDataSetEvent(TDataSet* dataSet, TDataEvent event, std::intptr_t info);

// ---- Guards ------------------------------------------------------------------------------

// Counted guards: the state a guard stands for ends when the last reference
// to it goes. Each forgets what it guards when that is freed first.
class TTrnAutoSave : public TCoInterfacedObject {
  QEL_CLASS(TTrnAutoSave, TCoInterfacedObject)

public:
  explicit TTrnAutoSave(ITransactionControl* control);
  // Commits through the control (whether anything is committed is the
  // control's rule). An error is logged: a destructor must not throw.
  ~TTrnAutoSave() override;

  void Notification(TComponent* component, TOperation operation) override;

private:
  ITransactionControl* control_;
  TComponent* controlComponent_;  // the component behind the control, when it has one
};

class TAutoEnableControls : public TCoInterfacedObject {
  QEL_CLASS(TAutoEnableControls, TCoInterfacedObject)

public:
  explicit TAutoEnableControls(TDataSet* dataSet);
  // Enables the data set's controls again, unless the data set is gone.
  ~TAutoEnableControls() override;

  void Notification(TComponent* component, TOperation operation) override;

private:
  TDataSet* dataSet_;
};

// Starts a transaction on an object that offers ITransactionControl and
// answers the guard that commits it; nil (and nothing started) otherwise.
TIntfRef<IInterface> AutoSaveTransaction(TObject* object);
// Disables the data set's controls when `disable` is set and they are not
// disabled already, and answers the guard that enables them; nil otherwise.
TIntfRef<IInterface> AutoDisableControls(TDataSet* dataSet, bool disable);

}  // namespace qel
