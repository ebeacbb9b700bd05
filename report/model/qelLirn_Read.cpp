#include "report/model/qelLirn_Read.h"

#include <algorithm>
#include <typeinfo>
#include <utility>

#include "core/qelunits.h"
#include "data/qeldbintf.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/process.h"
#include "platform/rtl/scopeguard.h"
#include "report/engine/qelLirn_Build.h"
#include "report/engine/qelLirn_Main.h"
#include "report/model/qelLirn_Cols.h"
#include "report/model/qelLirn_Datas.h"
#include "report/model/qelLirn_KeptTexts.h"
#include "report/model/qelLirn_Packs.h"
#include "report/model/qelLirn_Prepare.h"
#include "report/model/qelLirn_SaveTtls.h"

namespace qel {

namespace {

// An optional step of a later subsystem: nothing while it is unset.
template <class Fn, class... Args>
void ReadStep(const Fn& fn, Args&&... args) {
  if (fn) fn(std::forward<Args>(args)...);
}

// Variant equality that never raises: values that do not compare differ.
bool ReadSameValue(const Variant& a, const Variant& b) {
  try {
    return VarEquals(a, b);
  } catch (const Exception&) {
    return false;
  }
}

TReportPart& ReadPart(TRF* run) { return *run->FCurPart; }

TLirnData* ReadSource(TRF* run, int index) { return ReadPart(run).FDatas.GetItem(index); }

bool ReadSourceEof(const TLirnData* source) { return !source || source->Eof(); }

// The field of the column in its source, looked up once per source opening.
TLirnField* ReadColumnField(TLirnData& source, TCol& col) {
  if (col.FieldIndex == -1) {
    const int index = source.Fields.IndexOfName(col.FieldName);
    col.FieldIndex = index >= 0 ? index : -2;
  }
  return source.Fields.GetItem(col.FieldIndex);
}

bool ReadIsCalculated(const TCol& col) { return col.Source != tsData; }

// The source of the record read last: after AdvanceRecord the current row
// source already names the next one.
int ReadLastRecordSource(const TReportPart& part) {
  return part.FDatas.Count() > 1 ? part.FPrevRowSource : 0;
}

// Filled from the record of the row's source just read, or computed for
// every record: the columns a merged record reaches.
bool ReadFilledFromRecord(const TCol& col, int recordSource) {
  return col.FromRecord &&
         (col.AliasIndex == recordSource || col.Source == tsCalcInternal ||
          col.Source == tsCalcInCrossBodyForEachRec);
}

// Packed columns glue the records of the row and add them up as their form
// asks; other columns keep the first record's value.
void ReadMergeRecord(TRF* run) {
  TReportPart& part = ReadPart(run);
  const int recordSource = ReadLastRecordSource(part);
  const bool firstRecord = run->FRecsInRow == 1;
  for (int i = 0; i < part.FCols.Count(); ++i) {
    TCol& col = *part.FCols.GetItem(i);
    if (ReadFilledFromRecord(col, recordSource)) MergeRecordValue(run, col, firstRecord);
  }
}

bool ReadTakesField(const TCol& col, int rowSource, const TLirnData* source) {
  return col.AliasIndex == rowSource && !ReadIsCalculated(col) && col.HorType == htSimpleField && source;
}

// The column's reading slot takes the value of its field in the record
// (inline: it is the step of every column of every row).
[[gnu::always_inline]] inline void ReadColumnValue(TLirnData& source, TCol& col) {
  TLirnField* field = ReadColumnField(source, col);
  if (!field)
    *col.CurValue = Variant::Null();
  else if (typeid(*field) == typeid(TLirnQField))
    static_cast<const TLirnQField*>(field)->ReadValue(*col.CurValue);
  else
    *col.CurValue = field->GetValue();
  col.FromRecord = true;
}

// The columns of the row's source take the record's values.
void ReadRecordIntoColumns(TRF* run) {
  TReportPart& part = ReadPart(run);
  const int rowSource = part.FCurRowSource;
  TLirnData* source = ReadSource(run, rowSource);
  for (int i = 0; i < part.FCols.Count(); ++i) {
    TCol& col = *part.FCols.GetItem(i);
    if (col.AliasIndex != rowSource) {
      if (col.Source == tsCalcInCrossBodyForEachRec) *col.CurValue = Variant::Null();
      continue;
    }
    if (!ReadTakesField(col, rowSource, source)) {
      *col.CurValue = Variant::Null();
      continue;
    }
    // The text block the column let go of takes the new value.
    col.CurValue->Swap(col.ReadSpare);
    ReadColumnValue(*source, col);
  }
}

// The column takes its field's value through the reader of the row; any
// other step lets the reader look its record up again for the next column.
[[gnu::always_inline]] inline void ReadColumnValue(TLirnData& source, TCol& col, TLirnRecordReader& reader) {
  TLirnField* field = ReadColumnField(source, col);
  if (field && typeid(*field) == typeid(TLirnQField)) {
    reader.Read(*static_cast<const TLirnQField*>(field), *col.CurValue);
  } else {
    *col.CurValue = field ? field->GetValue() : Variant::Null();
    reader.Forget();
  }
  col.FromRecord = true;
}

// ---- The plan of a row of one record ----------------------------------------------

// Whether the plan reads the source's records as the part's columns now stand.
bool ReadPlanHolds(const TRowReadPlan& plan, const TReportPart& part, const TLirnData* source,
                   int rowSource) {
  if (!plan.Made || plan.Source != source || plan.RowSource != rowSource) return false;
  if (plan.DataSet != (source ? source->DataSet() : nullptr)) return false;
  if (plan.DataSet && plan.DataSet->FieldsVersion() != plan.FieldsVersion) return false;
  // The columns are the plan's while the list has not changed since.
  return plan.ColumnsChanges == part.FCols.Changes() &&
         plan.Columns.size() == static_cast<size_t>(part.FCols.Count());
}

// Works out how each column of the part takes the source's record. Where
// the data set shows no record to read now, the plan serves this row alone.
void MakeReadPlan(TRowReadPlan& plan, TReportPart& part, TLirnData* source, int rowSource) {
  plan.Source = source;
  plan.RowSource = rowSource;
  plan.DataSet = source ? source->DataSet() : nullptr;
  plan.FieldsVersion = plan.DataSet ? plan.DataSet->FieldsVersion() : 0;
  plan.ColumnsChanges = part.FCols.Changes();
  plan.Columns.clear();
  const TRecordBuffer* record = nullptr;
  const bool browsed = plan.DataSet && plan.DataSet->BrowsedRecord(record);
  TLirnRecordReader reader(source);
  for (int i = 0; i < part.FCols.Count(); ++i) {
    TCol& col = *part.FCols.GetItem(i);
    TColumnRead& read = plan.Columns.emplace_back();
    read.Col = &col;
    read.TakesField = ReadTakesField(col, rowSource, source);
    read.Packed = col.Packed;
    if (!read.TakesField || !browsed) continue;
    // A field read through its class, or one of a hand table, has no slot
    // to plan: the row reads it the general way.
    const TLirnField* field = ReadColumnField(*source, col);
    if (field && typeid(*field) == typeid(TLirnQField))
      reader.SlotOf(*static_cast<const TLirnQField*>(field), read);
  }
  plan.Made = browsed || !source;
}

// The record the plan's slots are read from, while the plan still reads
// the source's data set: code run on the way (an object let go, a field
// read through its class) may have moved or changed it.
bool ReadPlannedRecord(const TRowReadPlan& plan, const TRecordBuffer*& record) {
  return plan.DataSet && plan.Source->DataSet() == plan.DataSet &&
         plan.DataSet->FieldsVersion() == plan.FieldsVersion && plan.DataSet->BrowsedRecord(record);
}

// A column the record does not fill: the value of two rows back is kept
// for the next reading, the row's value goes Null. Answers whether letting
// go of what the column held may have run code.
bool ReadLeaveColumn(TCol& col) {
  col.ReadSpare.Swap(col.PrevValue);
  col.PrevValue.Swap(col.Value);
  const bool runsCode = TLirnRecordReader::ReleaseRunsCode(col.Value);
  col.Value = Variant::Null();
  col.FromRecord = false;
  return runsCode;
}

// A column the record fills keeps the previous value, and takes the new one
// into the block of the value two rows back; the spare slot, Null again
// after every read of the column, lets go of what it held. Answers whether
// that may have run code.
bool ReadReadyColumn(TCol& col) {
  col.PrevValue.Swap(col.Value);
  if (col.ReadSpare.VarType() == varNull) return false;
  const bool runsCode = TLirnRecordReader::ReleaseRunsCode(col.ReadSpare);
  col.ReadSpare = Variant::Null();
  return runsCode;
}

// A row of one record, with nothing merged into it: BeginRowRead and
// ReadRecordIntoColumns in one step per column, leaving every value where
// the two leave it. The columns go as the part's plan says, each planned
// slot read straight from the record; the record is taken again wherever
// code may have run since, and a column the plan cannot read from its slot
// takes its field the general way.
void ReadSingleRecordRow(TRF* run, TLirnData* source) {
  TReportPart& part = ReadPart(run);
  const int rowSource = part.FCurRowSource;
  TRowReadPlan& plan = part.FReadPlan;
  if (!ReadPlanHolds(plan, part, source, rowSource)) MakeReadPlan(plan, part, source, rowSource);
  TLirnRecordReader reader(source);
  const TRecordBuffer* record = nullptr;
  bool live = ReadPlannedRecord(plan, record);
  bool stale = false;  // code may have run since the record was taken
  for (const TColumnRead& read : plan.Columns) {
    TCol& col = *read.Col;
    col.CurValue = &col.Value;
    if (read.TakesField ? ReadReadyColumn(col) : ReadLeaveColumn(col)) stale = true;
    if (read.Packed) {
      PackRestart(col.Pack, col.Pack.State);
      col.PackCount = 0;
      stale = true;
    }
    if (!read.TakesField) continue;
    if (stale) {
      reader.Forget();
      live = ReadPlannedRecord(plan, record);
      stale = false;
    }
    if (live && read.Layout) {
      stale = TLirnRecordReader::ReleaseRunsCode(col.Value);
      if (record)
        TLirnQField::ReadSlot(static_cast<TLirnQField::TPlainRead>(read.Read), *read.Layout,
                              read.Stored ? record->data : record->calc, read.Slot, col.Value);
      else
        col.Value = Variant::Null();
      col.FromRecord = true;
    } else {
      ReadColumnValue(*source, col, reader);
      stale = true;
    }
  }
}

// AdvanceRecord, answering whether the part's main source is then at its end.
bool AdvanceToNextRecord(TRF* run);

// The average of a packed column is over the records merged into it.
void ReadAveragePacks(TRF* run) {
  TCols& cols = ReadPart(run).FCols;
  for (int i = 0; i < cols.Count(); ++i) {
    TCol& col = *cols.GetItem(i);
    if (!col.Packed || col.Pack.Kind != ftAverage) continue;
    // Over the values the pack took: the column's own record count is not
    // raised for packed columns, and would leave the sum.
    const std::int32_t count = col.Pack.State.ValueCount;
    if (count > 0 && !col.Value.IsNull() && !col.Value.IsEmpty())
      col.Value = Variant(col.Value.AsDouble() / count);
  }
}

}  // namespace

// ---- Reading rows ---------------------------------------------------------------

void BeginRowRead(TRF* run) {
  TReportPart& part = ReadPart(run);
  // Fixed for the row: read once, not after every value written below.
  const bool multiRecord = part.FMultiRecordRows;
  const bool pending = part.FRecordPending && multiRecord;
  const int recordSource = ReadLastRecordSource(part);
  const int count = part.FCols.Count();
  for (int i = 0; i < count; ++i) {
    TCol& col = *part.FCols.GetItem(i);
    // The value of two rows back is kept for the reading to write over.
    col.ReadSpare.Swap(col.PrevValue);
    col.PrevValue.Swap(col.Value);
    col.Value = Variant::Null();
    if (col.Packed) {
      // The glued text of the previous row is gone; a pending record
      // starts the pack again.
      PackRestart(col.Pack, col.Pack.State);
      col.PackCount = 0;
    }
    if (pending && ReadFilledFromRecord(col, recordSource)) MergeRecordValue(run, col, true);
    // The reading slot starts Null (the row value already is).
    if (multiRecord) {
      col.CurValue = &col.RecValue;
      col.RecValue = Variant::Null();
    } else {
      col.CurValue = &col.Value;
    }
    col.FromRecord = false;
  }
  run->FRecsInRow = pending || !multiRecord ? 1 : 0;
}

void ReadReportRecord(TRF* run) {
  TReportPart& part = ReadPart(run);
  TLirnData* main = ReadSource(run, 0);
  // Most rows are one record each: their columns are read in one pass.
  const bool singleRecord = !part.FMultiRecordRows && !ReadSourceEof(main);
  if (singleRecord)
    run->FRecsInRow = 1;
  else
    BeginRowRead(run);
  if (!singleRecord && ReadSourceEof(ReadSource(run, 0))) {
    // Nothing more to read: a pending record alone makes this row.
    part.FRecordPending = false;
    part.FEof = part.FMainEof = true;
  } else {
    for (bool first = true;; first = false) {
      if (first && singleRecord) {
        // Nothing ran since the main source was looked up.
        const int rowSource = part.FCurRowSource;
        ReadSingleRecordRow(run, rowSource == 0 ? main : ReadSource(run, rowSource));
      } else {
        ReadRecordIntoColumns(run);
      }
      if (part.FCrossOn) ReadStep(LirnServices().CrossTakeRecord, run, part.FCurRowSource);
      if (part.FCalcKinds[3]) CalcInternalColumns(run);
      part.FEof = AdvanceToNextRecord(run);
      part.FMainEof = part.FEof;
      part.FRecordPending = part.FMultiRecordRows;
      if (!part.FMultiRecordRows) break;
      if (run->FRecsInRow > 0 && RowComplete(run)) break;
      ++run->FRecsInRow;
      ReadMergeRecord(run);
      part.FRecordPending = false;
      if (part.FEof) break;
    }
  }
  if (part.FMultiRecordRows)
    for (int i = 0; i < part.FCols.Count(); ++i) part.FCols.GetItem(i)->CurValue = &part.FCols.GetItem(i)->Value;
  if (part.FConstCols) SetConstColumns(run);
  if (part.FPackAverages) ReadAveragePacks(run);
  if (part.FCalcKinds[2]) CalcColumns(run, tsCalcForAllRow_BeforeGroup);
  part.FMoreRows = part.FRecordPending;
}

namespace {

// Answers whether the main source is now at its end, as ReadSourceEof
// answers it for the part's first source.
bool ReadAdvanceMain(TRF* run) {
  TReportPart& part = ReadPart(run);
  TLirnData* main = ReadSource(run, 0);
  part.FCurRowSource = 0;
  if (main) main->Next();
  if (part.FRefreshPartEachRec) RefreshPartSourcesByLevel(run, -1, true);
  const bool atEnd = ReadSourceEof(main);
  if (main) main->HasRecord = !atEnd;
  ++run->FRecordsRead;
  ++run->FProgressDoneRecs;  // the window's share of the expected records
  // Handlers and formulas ran on the way: the part may have another source now.
  TLirnData* now = ReadSource(run, 0);
  return now == main ? atEnd : ReadSourceEof(now);
}

bool AdvanceToNextRecord(TRF* run) {
  TReportPart& part = ReadPart(run);
  const int count = part.FDatas.Count();
  if (count <= 1) return ReadAdvanceMain(run);
  const int previous = part.FCurRowSource;
  part.FPrevRowSource = previous;
  // The linked sources follow the main record in source order; a linked
  // source moves on only after one of its records formed a row.
  for (int i = previous == 0 ? 1 : previous; i < count; ++i) {
    TLirnData* source = ReadSource(run, i);
    if (!source) continue;
    if (i == previous) source->Next();
    source->HasRecord = !source->Eof() && LinkedRecordMatches(run, i);
    if (source->HasRecord) {
      part.FCurRowSource = i;
      return ReadSourceEof(ReadSource(run, 0));
    }
  }
  ReadAdvanceMain(run);
  for (int i = 1; i < count; ++i)
    if (TLirnData* source = ReadSource(run, i))
      source->HasRecord = !source->Eof() && LinkedRecordMatches(run, i);
  return ReadSourceEof(ReadSource(run, 0));
}

}  // namespace

void AdvanceRecord(TRF* run) { AdvanceToNextRecord(run); }

bool LinkedRecordMatches(TRF* run, int sourceIndex) {
  TReportPart& part = ReadPart(run);
  if (sourceIndex < 0 || static_cast<size_t>(sourceIndex) >= part.FLinkPairs.size()) return true;
  TLirnData* main = ReadSource(run, 0);
  TLirnData* linked = ReadSource(run, sourceIndex);
  if (!main || !linked) return false;
  for (const auto& [mainIndex, linkedIndex] : part.FLinkPairs[static_cast<size_t>(sourceIndex)]) {
    TLirnField* a = main->Fields.GetItem(mainIndex);
    TLirnField* b = linked->Fields.GetItem(linkedIndex);
    if (!a || !b || !ReadSameValue(a->GetValue(), b->GetValue())) return false;
  }
  return true;
}

bool RowComplete(TRF* run) {
  TReportPart& part = ReadPart(run);
  if (ReadLastRecordSource(part) != 0) return false;
  bool changed = false;
  for (int i = 0; i < part.FCols.Count() && !changed; ++i) {
    const TCol& col = *part.FCols.GetItem(i);
    if (!col.KeyField || (col.AliasIndex != 0 && !ReadIsCalculated(col))) continue;
    changed = !ReadSameValue(col.RecValue, col.Value);
  }
  if (changed && part.FCrossOn) ReadStep(LirnServices().CrossPendingBack, run);
  return changed;
}

// ---- Refreshing sources ------------------------------------------------------------

void RefreshSource(TRF* run, TLirnData& source, bool mode) {
  if (!source.DataSet()) return;
  const TLirnServices& services = LirnServices();
  if (!services.EvalFormatString)
    throw EInvalidOperation("The report service EvalFormatString is not installed");
  const std::string sql =
      services.EvalFormatString(run, source.RefreshFormat, 10, 10, 10, evalSQLText, -1, false, mode);
  if (IQueryControl* control = source.GetQueryControl()) control->SetSQLText(sql);
  source.Refresh();
}

namespace {

bool ReadRefreshed(const TLirnData* source, std::int32_t level) {
  return source && !source->RefreshFormat.empty() && source->RefreshLevel == level;
}

void ReadSetLinkedFlag(TRF* run, int index) {
  TLirnData* source = ReadSource(run, index);
  if (source) source->HasRecord = !source->Eof() && LinkedRecordMatches(run, index);
}

}  // namespace

void RefreshDataSourcesAtStart(TRF* run) {
  TReportPart& part = ReadPart(run);
  if (part.FRefreshPartEachRec || part.FRefreshPartByLevel) {
    for (int i = 0; i < part.FDatas.Count(); ++i) {
      TLirnData* source = part.FDatas.GetItem(i);
      if (!source || source->RefreshFormat.empty() || source->RefreshLevel < -1) continue;
      RefreshSource(run, *source, false);
      ReadSetLinkedFlag(run, i);
    }
  }
  if (part.FRefreshRunEachRec || part.FRefreshRunByLevel) {
    for (int i = 0; i < run->FDatas.Count(); ++i) {
      TLirnData* source = run->FDatas.GetItem(i);
      if (source && !source->RefreshFormat.empty() && source->RefreshLevel >= -1)
        RefreshSource(run, *source, false);
    }
  }
}

void RefreshPartSourcesByLevel(TRF* run, std::int32_t level, bool mode) {
  TReportPart& part = ReadPart(run);
  for (int i = 1; i < part.FDatas.Count(); ++i) {
    TLirnData* source = part.FDatas.GetItem(i);
    if (!ReadRefreshed(source, level)) continue;
    RefreshSource(run, *source, mode);
    ReadSetLinkedFlag(run, i);
  }
}

void RefreshDataSourcesByLevel(TRF* run, std::int32_t level, bool mode) {
  for (int i = 0; i < run->FDatas.Count(); ++i) {
    TLirnData* source = run->FDatas.GetItem(i);
    if (ReadRefreshed(source, level)) RefreshSource(run, *source, mode);
  }
}

void SetSourceRecordFlags(TRF* run) {
  TLirnData* main = ReadSource(run, 0);
  if (main) main->HasRecord = !main->Eof();
  for (int i = 1; i < ReadPart(run).FDatas.Count(); ++i) ReadSetLinkedFlag(run, i);
}

// ---- The preparation pass -------------------------------------------------------------

std::int32_t LongestLineLength(const std::string& text) {
  std::int32_t longest = 0, current = 0;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      current = 0;
      continue;
    }
    longest = std::max(longest, ++current);
  }
  return longest;
}

std::int32_t MeasureCellWidth(TRF* run, TCol& col) {
  std::string text;
  FormatCellValue(run, text, col, *col.CurValue, -1, col.Width, true, nullptr);
  const TLirnServices& services = LirnServices();
  const bool tabular = run->FRepType == rtHTML || run->FRepType == rtHExcel ||
                       run->FRepType == rtFlatODS || run->FRepType == rtRTF;
  if (tabular && services.MeasureCellText) return services.MeasureCellText(run, col, text);
  return LongestLineLength(text);
}

void SampleBodyWidths(TRF* run) {
  const TLirnServices& services = LirnServices();
  const bool keepBorders =
      run->FRepType == rtRTF || run->FRepType == rtHExcel || run->FRepType == rtFlatODS;
  TCols& cols = ReadPart(run).FCols;
  for (int i = 0; i < cols.Count(); ++i) {
    TCol& col = *cols.GetItem(i);
    if (!col.Visible) continue;
    if (col.AutoWidth && (col.AutoWidthPercent >= 100 || !col.CurValue->IsNull())) {
      const std::int32_t width = MeasureCellWidth(run, col);
      if (services.SampleBodyWidth)
        services.SampleBodyWidth(run, col, width);
      else
        col.SampleCount = std::max(col.SampleCount, width);
    }
    if (keepBorders) {
      col.MaxLeftBorder = std::max<std::int32_t>(col.MaxLeftBorder, col.Props.BorderWidth[0]);
      col.MaxRightBorder = std::max<std::int32_t>(col.MaxRightBorder, col.Props.BorderWidth[2]);
    }
  }
}

namespace {

// The row state the padding rows borrow: each column's values, and the
// level and count mode of the row; given back also when a step fails.
class TPadRowState {
public:
  explicit TPadRowState(TReportPart& part) : part_(part) {
    savedLevel_ = part.FCurLevel;
    savedNotCounted_ = part.FRowNotCounted;
    savedMainEmpty_ = part.FMainEmpty;
    part.FCurLevel = -1;
    // Padding rows count even in a part whose main source is empty.
    part.FRowNotCounted = false;
    part.FMainEmpty = false;
    for (int i = 0; i < part.FCols.Count(); ++i) {
      TCol& col = *part.FCols.GetItem(i);
      saved_.push_back({col.Value, col.CurValue, col.ValueCount});
      col.Value = Variant::Null();
      col.CurValue = &col.Value;
      col.ValueCount = 0;
    }
  }
  ~TPadRowState() {
    part_.FCurLevel = savedLevel_;
    part_.FRowNotCounted = savedNotCounted_;
    part_.FMainEmpty = savedMainEmpty_;
    for (int i = 0; i < part_.FCols.Count() && static_cast<size_t>(i) < saved_.size(); ++i) {
      TCol& col = *part_.FCols.GetItem(i);
      col.Value = saved_[static_cast<size_t>(i)].value;
      col.CurValue = saved_[static_cast<size_t>(i)].current;
      col.ValueCount = saved_[static_cast<size_t>(i)].count;
    }
  }
  TPadRowState(const TPadRowState&) = delete;
  TPadRowState& operator=(const TPadRowState&) = delete;

private:
  struct TSaved {
    Variant value;
    Variant* current;
    std::int32_t count;
  };
  TReportPart& part_;
  std::int32_t savedLevel_;
  bool savedNotCounted_;
  bool savedMainEmpty_;
  std::vector<TSaved> saved_;
};

}  // namespace

void PadRows(TRF* run, std::int32_t count) {
  const TLirnServices& services = LirnServices();
  TReportPart& part = ReadPart(run);
  TPadRowState state(part);
  for (std::int32_t row = 0; row < count; ++row) {
    part.FRowKind = rhtNone;
    if (part.FRowSpansOn) ReadStep(services.MeasureRowSpans, run);
    ReadStep(services.ApplyMarks, run);
    CountRow(run);
    ReadStep(services.FormatRowCells, run);
    if (part.FRowExists) {
      if (part.FRowSpansOn) ReadStep(services.SaveRowSpans, run);
      if (part.FAutoWidths) SampleBodyWidths(run);
    }
    AccumulateTotals(run);
  }
}

void PadFinalMin(TRF* run) {
  TGroupBys& levels = ReadPart(run).FGroupBys;
  for (int i = 0; i < levels.Count(); ++i) {
    const TGroupBy& level = *levels.GetItem(i);
    const std::int32_t rows = level.RowCounters[1];
    if (level.MinCount > 0 && rows < level.MinCount) {
      PadRows(run, level.MinCount - rows);
      return;
    }
  }
}

namespace {

void ReadOneRow(TRF* run, bool first) {
  const TLirnServices& services = LirnServices();
  TReportPart& part = ReadPart(run);
  // A row starts without an action: the group step gives a reached MAX's
  // action again, and the first row of a pass takes none from the last.
  part.FRowKind = rhtNone;
  part.FPartRowAction = rhtNone;
  ReadReportRecord(run);
  if (first)
    part.FCurLevel = 0;
  else
    ProcessGroups(run, true);
  if (part.FRefreshByLevel) RefreshDataSourcesByLevel(run, -1, true);
  if (part.FCalcKinds[1]) CalcColumns(run, tsCalcForAllRow_AfterGroup);
  if (part.FCrossOn) ReadStep(services.CollectCrossCases, run);
  if (part.FRowSpansOn) ReadStep(services.MeasureRowSpans, run);
  ReadStep(services.ApplyMarks, run);
  CountRow(run);
  if (part.FCalcKinds[0]) CalcColumns(run, tsCalcLast);
  ReadStep(services.FormatRowCells, run);
  if (part.FRowExists) {
    if (part.FRowSpansOn) ReadStep(services.SaveRowSpans, run);
    if (part.FAutoWidths) SampleBodyWidths(run);
  }
  AccumulateTotals(run);
}

}  // namespace

void PreparationRecordLoop(TRF* run) {
  const TLirnServices& services = LirnServices();
  TReportPart& part = ReadPart(run);
  ReadStep(services.ClearCrossCases, run);
  part.FReadPlan.Made = false;  // the columns are settled for this pass
  RefreshDataSourcesAtStart(run);
  for (int i = 0; i < part.FDatas.Count(); ++i)
    if (TLirnData* source = part.FDatas.GetItem(i)) source->SavePosition();
  part.FMainEofSaved = part.FEof;
  AddPartRecordsToTotal(run);
  part.FOutputPass = false;
  ReadStep(services.AddSavedHead, run);
  {
    ValueRestorer textsUnread(part.FPrepTextsUnread, !part.FRowSpansOn && !part.FCrossOn);
    if (part.FPrepTextsUnread)
      BeginKeptTexts(run);
    else
      DropKeptTexts(part);
    bool first = true;
    while (!part.FEof || part.FRecordPending) {
      ReadOneRow(run, first);
      first = false;
    }
    PadFinalMin(run);
  }
  if (part.FCrossOn) ReadStep(services.FinishCrossCases, run);
  if (part.FTotalsFirst && part.FSaveTtls) {
    const int innermost = part.FGroupBys.Count() - 1;
    part.FChangedLevel = 1;
    SaveLevelTotals(part.FCols, *part.FSaveTtls, 1, innermost,
                    part.FGroupBys.GetItem(innermost)->RowCounters);
  }
  if (part.FPackVarsOn || !part.FPackVars.empty()) ReadStep(services.SavePackVars, run, 0);
  MeasureAutoWidths(run);
  for (int i = 0; i < part.FCols.Count(); ++i) ClearTotals(*part.FCols.GetItem(i), 0);
  run->UpdateGroupCounters(true, false);
  for (int i = 0; i < part.FDatas.Count(); ++i)
    if (TLirnData* source = part.FDatas.GetItem(i)) source->RestorePosition();
  part.FEof = part.FMainEofSaved;
  part.FMainEof = part.FEof;
  part.FRecordPending = false;
  part.FMoreRows = false;
  part.FCurRowSource = part.FPrevRowSource = 0;
}

void RunPreparationPass(TRF* run) {
  const TLirnServices& services = LirnServices();
  TReportPart& part = ReadPart(run);
  const std::uint32_t start = GetTickCount();
  ReadStep(services.SetProgressState, run, static_cast<std::int32_t>(rpsPreview));
  run->FCurLevel = -1;
  part.FSaveTtlsCursor = 0;
  if (part.FPrepPassNeeded) {
    try {
      PreparationRecordLoop(run);
    } catch (...) {
      DropKeptTexts(part);
      // A source that failed half-way (a lost connection) is closed, so
      // that nothing holds its statement after the run.
      for (int i = 0; i < part.FDatas.Count(); ++i)
        if (TLirnData* source = part.FDatas.GetItem(i)) {
          try {
            source->Close();
          } catch (const Exception&) {
          }
        }
      throw;
    }
    ReadStep(services.FirstSavedHead, run);
  }
  ResetWidths(part.FCols, true);
  if (part.FCrossOn) ReadStep(services.ResetCrossCases, run);
  if (part.FRowSpansOn) ReadStep(services.ResetRowSpans, run);
  part.FOutputPass = true;
  if (part.FPrepPassNeeded)
    ReplayKeptTexts(part);
  else
    DropKeptTexts(part);
  part.FSaveTtlsCursor = 0;
  part.FSavePackVarsCursor = 0;
  part.FCurRowSource = part.FPrevRowSource = 0;
  run->FPrepPassTime += static_cast<std::int32_t>(GetTickCount() - start);
}

// ---- Service entries -----------------------------------------------------------------

void InstallLirnReadServices() {
  TLirnServices& services = LirnServices();
  services.RunPreparationPass = &RunPreparationPass;
  services.ReadReportRecord = &ReadReportRecord;
  services.RefreshDataSourcesAtStart = &RefreshDataSourcesAtStart;
  services.RefreshDataSourcesByLevel = &RefreshDataSourcesByLevel;
  services.RefreshPartSourcesByLevel = &RefreshPartSourcesByLevel;
  services.PadRows = &PadRows;
  services.CloseDataSource = [](TRF* run, std::int32_t index) {
    if (TLirnData* source = run->FCurPart->FDatas.GetItem(index)) source->Close();
  };
  services.DataFirst = [](TRF*, TLirnData* source) { source->First(); };
  services.DataEof = [](TRF*, TLirnData* source) { return source->Eof(); };
  services.DataNext = [](TRF*, TLirnData* source) { source->Next(); };
}

namespace {
[[maybe_unused]] const bool qelLirnReadRegistered =
    RegisterUnit({UnitRank::reportUnits, "qelLirn_Read", &InstallLirnReadServices, nullptr});
}  // namespace

}  // namespace qel
