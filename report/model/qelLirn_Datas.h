// The data sources of a report: a query over a data set of the data layer,
// or a hand table whose records the report fills itself. Both read the same
// way, so record reading, formulas and format strings need not know the
// kind. The classes are declared with the run's state; here are the field
// kinds and the source routines the model adds.
#pragma once

#include <memory>
#include <string>

#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "report/engine/qelLirn_RunState.h"

namespace qel {

class TField;

// A field of a hand table: the value is held in the field.
class TLirnHField final : public TLirnField {
public:
  Variant GetValue() const override { return Value; }
  Variant GetAsVariant() const override { return Value; }
  std::string GetAsString() const override;
  std::int32_t GetAsInteger() const override;
  double GetAsFloat() const override;
  double GetAsDateTime() const override;
  bool GetAsBoolean() const override;
  bool GetIsNull() const override { return Value.IsNull() || Value.IsEmpty(); }

  Variant Value;  // unassigned until a record is loaded
};

// A field of a query: reads the data-set field.
class TLirnQField final : public TLirnField {
public:
  Variant GetValue() const override;
  Variant GetAsVariant() const override { return GetValue(); }
  std::string GetAsString() const override;
  std::int32_t GetAsInteger() const override;
  double GetAsFloat() const override;
  double GetAsDateTime() const override;
  bool GetAsBoolean() const override;
  bool GetIsNull() const override;
  // GetValue into `into`: a text is written into the text block `into`
  // alone holds, so that reading row after row into the same place
  // allocates nothing.
  void ReadValue(Variant& into) const;

  // The data-set field at FieldNo, looked up at each read: a data set closed
  // or freed elsewhere takes its fields with it. Nil when there is none.
  TField* DataField() const;

  TLirnData* Source = nullptr;
  int FieldNo = -1;

  // The field classes whose value is their record slot as it stands, read
  // by ReadValue as their AsVariant reads it; the others are read through it.
  enum TPlainRead { prVirtual, prText, prInt32, prDouble, prBCD, prDate };
  // The slot of a field of one of those classes, read as its AsVariant reads
  // it; the record holds the slot. Inline wherever it is used: the reading
  // of every row takes its values so.
  [[gnu::always_inline]] static void ReadSlot(TPlainRead read, const TRecordLayout& layout,
                                              const std::string& record, int slot, Variant& into) {
    if (layout.IsNull(record, slot)) {
      into = Variant::Null();
      return;
    }
    switch (read) {
      case prText: into.AssignText(layout.ReadBytes(record, slot)); break;
      case prInt32: into = Variant(layout.Read<std::int32_t>(record, slot)); break;
      case prDouble: into = Variant(layout.Read<double>(record, slot)); break;
      case prBCD: into = Variant(Currency::FromRaw(layout.Read<std::int64_t>(record, slot))); break;
      default: into = Variant::FromDate(layout.Read<double>(record, slot)); break;
    }
  }

private:
  friend class TLirnRecordReader;
  // How the data-set field of the class is read: the class is asked at each
  // read, the answer for the class met last kept.
  TPlainRead PlainReadOf(TClass kind) const {
    if (kind != FReadClass) {
      FReadKind = PlainReadOfClass(kind);
      FReadClass = kind;
    }
    return static_cast<TPlainRead>(FReadKind);
  }
  static TPlainRead PlainReadOfClass(TClass kind);

  mutable const TClassInfo* FReadClass = nullptr;
  mutable int FReadKind = 0;

  // What the record reader worked out about the data-set field it read
  // last: kept while its data set's fields version stays (0: nothing kept).
  mutable std::uint64_t FPlanVersion = 0;
  mutable const TField* FPlanField = nullptr;
  mutable const TRecordLayout* FPlanLayout = nullptr;
  mutable int FPlanSlot = -1;
  mutable TPlainRead FPlanRead = prVirtual;
  mutable bool FPlanStored = false;
};

// Reads the fields of a query source one after another, for the columns of
// a row, as ReadValue reads each: the data set's state, current record and
// field list are looked up once for them all. Wherever code of another may
// run between two reads (a field read through its class, an object let go),
// Forget is called, and the next read looks them up again.
class TLirnRecordReader {
public:
  explicit TLirnRecordReader(const TLirnData* source) noexcept : FSource(source) {}
  TLirnRecordReader(const TLirnRecordReader&) = delete;
  TLirnRecordReader& operator=(const TLirnRecordReader&) = delete;

  void Forget() noexcept { FTaken = false; }
  // Letting the value go may run code of another: an object's, or that of
  // the objects among an array's items.
  static bool ReleaseRunsCode(const Variant& value) noexcept {
    const TVarType type = value.VarType();
    // Texts, and the plain values below the wide text, the common cases.
    if (type == varString || type < varOleStr) return false;
    return type == varDispatch || type == varUnknown || (type & varArray) != 0;
  }

  void Read(const TLirnQField& field, Variant& into) {
    if (field.Source != FSource || (!FTaken && !Take()) || field.FieldNo < 0 || field.FieldNo >= FFieldCount) {
      ReadThroughField(field, into);
      return;
    }
    const TField* dataField = FFields[field.FieldNo];
    if (!dataField) {
      into = Variant::Null();
      return;
    }
    // The field's class, data set, slot and kind stay while the version does.
    if (field.FPlanVersion != FVersion || field.FPlanField != dataField) {
      if (!Plan(field, *dataField)) {
        ReadThroughField(field, into);
        return;
      }
    }
    if (ReleaseRunsCode(into)) Forget();
    const int slot = field.FPlanSlot;
    if (slot < 0 || !FRecord) {
      into = Variant::Null();
      return;
    }
    TLirnQField::ReadSlot(field.FPlanRead, *field.FPlanLayout, field.FPlanStored ? FRecord->data : FRecord->calc,
                          slot, into);
  }

  // Where the field's value lies in the reader's records, as Read works it
  // out, put into the column's reading; false for a field read through its
  // class, or when the data set shows no records to read now.
  bool SlotOf(const TLirnQField& field, TColumnRead& read);

private:
  bool Take() noexcept;
  // Works out how the field of the reader's data set is read, and keeps it
  // with the field; false for a field read through its class.
  bool Plan(const TLirnQField& field, const TField& dataField) const;
  void ReadThroughField(const TLirnQField& field, Variant& into);

  const TLirnData* FSource;
  const TDataSet* FDataSet = nullptr;
  const TRecordBuffer* FRecord = nullptr;  // nil: the window is empty
  TField* const* FFields = nullptr;
  int FFieldCount = 0;
  std::uint64_t FVersion = 0;
  bool FTaken = false;
};

// A source the report reads once, from its start to its end: a query
// need not keep the rows it passes for a second reading.
void ReadSourceOnce(TLirnData& data);

// Whether counting the source's records has to read every row not yet
// read (a forward-only query) rather than count what it holds.
bool CountingReadsAhead(const TLirnData& data);

// The data size of a hand field of the type: integer 4, boolean 1, float and
// date-time 8, others 0.
std::int32_t HandFieldDataSize(TFieldType dataType);

}  // namespace qel
