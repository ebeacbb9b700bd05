// The data sources of a report: a query over a data set of the data layer,
// or a hand table whose records the report fills itself. Both read the same
// way, so record reading, formulas and format strings need not know the
// kind. The classes are declared with the run's state; here are the field
// kinds and the source routines the model adds.
#pragma once

#include <string>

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

private:
  // How ReadValue reads fields of the class it met last: the class of the
  // data-set field is asked at each read, the answer for it worked out once.
  mutable const TClassInfo* FReadClass = nullptr;
  mutable int FReadKind = 0;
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
