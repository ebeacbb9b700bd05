// The context of one report run: a window that shows the run's messages, and
// the record of everything the keys set up (the shared run data). Every key
// handler reads its arguments through the context's accessors.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/collection.h"
#include "platform/ui/forms.h"
#include "report/engine/qelLirn_Controls.h"
#include "report/engine/qelLirn_Keys.h"
#include "report/engine/qelLirn_RunState.h"
#include "report/engine/qelLirn_SQLData.h"

namespace qel {

class TFileStream;
class TRF;

// One part of a report; -RepNew starts the next. Its data is the shared part
// data; the model and the writers add their behaviour.
class TReportPart : public TCollectionItem, public TReportPartData {
  QEL_CLASS(TReportPart, TCollectionItem)

public:
  // Joins the parts of a run and takes the run's character width.
  explicit TReportPart(TCollection* collection);
  ~TReportPart() override;

  // The output row templates: one record per horizontal page of the run,
  // the objects of the earlier ones freed first.
  void InitPageRows(TRF* run);
  // Frees the objects of the record at a page index; the later ones move
  // down by one.
  void RemovePageRows(TRF* run, int index);
  void ClearPageRows(TRF* run);
};

class TReportParts : public TCollection {
  QEL_CLASS(TReportParts, TCollection)

public:
  explicit TReportParts(TRF* context);
  TRF* Context() const noexcept { return FContext; }
  TReportPart* Add() { return static_cast<TReportPart*>(TCollection::Add()); }
  TReportPart* GetItem(int index) const { return static_cast<TReportPart*>(Items(index)); }
  // Deletes every part but the given one, from the last to the first.
  void DeleteAllBut(TReportPart* part);

private:
  TRF* FContext;
};

// Set by every reported error, a failed preparation, an unknown key and by
// closing the run window during a run; cleared when a context is created.
// The entries read it after the run: the run succeeded while it is clear.
extern bool LirnRunFailed;

// How the engine reaches the report model and the document writers, which
// register their implementations at start-up; tests put fakes in place.
// Entries that compute something the engine uses raise EInvalidOperation
// naming the service when they are not installed.
// A bit of the flag of EvalFormatString: the text is an SQL statement, so
// what its commands read from data has its apostrophes doubled.
inline constexpr std::int32_t evalSQLText = 2;
// A bit of the flag of EvalFormatString: the result is placed afterwards,
// so what its commands read from data comes marked (suMarked).
inline constexpr std::int32_t evalMarkData = 4;
// The bits of the flag of ExecuteFormat: the fields are read in a cell's
// context (from the report's columns unless a source is named) ...
inline constexpr std::int32_t execCellContext = 1;
// ... and a column gives its value as its field does, not the cell's text
// escaped for the document: the result is escaped where it lands (a
// sheet's name).
inline constexpr std::int32_t execPlainColumns = 2;

struct TLirnServices {
  // Evaluates a format string once with the page width of the run's
  // horizontal pages, the table width, the column width, the flag and the
  // last argument; output markup and the further option as the caller asks.
  std::function<std::string(TRF* run, const std::string& format, std::int32_t pageWidth,
                            std::int32_t tableWidth, std::int32_t colWidth, std::int32_t flag,
                            std::int32_t lastArg, bool markup, bool option)>
      EvalFormatString;
  // Out takes the text escaped for HTML (with the line-break markup and the
  // choice of blanks as non-breaking spaces) and for RTF, into a buffer a
  // cell keeps from row to row.
  std::function<void(std::string& out, const std::string& text, const std::string& lineBreak,
                     bool blankAsNbsp)>
      HTMLEscapeText;
  std::function<void(std::string& out, const std::string& text)> RTFEscapeText;
  // Parses one tilde-marked item into a new hot reference of the current
  // part, making the part's list on first use.
  std::function<TSpecField*(TRF* run, const std::string& item)> AddSpecField;
  // For cell texts of the current report type: whether they are escaped,
  // the markup of a line break, and whether blanks become "&nbsp;".
  std::function<void(TRF* run, bool& escape, std::string& lineBreak, bool& blankAsNbsp)>
      GetLineBreakMarkup;
  // Finds or adds a font in the run's text sizes, measured on the window's
  // canvas (size in half points, style bits 1, 2, 8), or by name only for
  // the RTF font table; inFront puts a new entry first. TRF::AddDefaultFont
  // needs no answer and registers nothing while this is not installed.
  std::function<TTextSize*(TRF* run, const std::string& name, std::int32_t size,
                           std::int32_t style, bool nameOnly, bool inFront)>
      FindOrAddTextSize;
  // Compiles a format string into a new object that the caller owns (and
  // frees through FreeFormat); nil for the empty text. With markup, line
  // breaks and special characters become the markup of the report type;
  // altEscape makes "^" the escape character instead of "\".
  std::function<TFormatCommands*(TRF* run, const std::string& text, bool markup,
                                 bool altEscape)>
      ParseFormatString;
  // Compiles a format string whose results are placed afterwards: what its
  // commands read from data comes marked (suMarked). Owned as above.
  std::function<TFormatCommands*(TRF* run, const std::string& text)> ParseMarkedFormat;
  // Registers a font by name only in the run's text sizes, so that the RTF
  // font table holds it; unset, nothing is registered.
  std::function<void(TRF* run, const std::string& name)> AddFontName;
  // The run's produced reports: how many there are (0 while none), deleting
  // the files of one (numbered from 0), and marking the last one opened.
  std::function<std::int32_t(TRF* run)> ReportCount;
  std::function<void(TRF* run, std::int32_t index)> DeleteReportFiles;
  std::function<void(TRF* run)> MarkLastReportOpened;
  // Walks a data source of the run: to its first record, whether it stands
  // past its last one, to the next record.
  std::function<void(TRF* run, TLirnData* source)> DataFirst;
  std::function<bool(TRF* run, TLirnData* source)> DataEof;
  std::function<void(TRF* run, TLirnData* source)> DataNext;
  // Turns tilde-marked from and to references of a united head into hot
  // column references.
  std::function<void(TRF* run, TUnionColData& head)> ParseHotRefs;
  // Makes the part's list of calculated columns (FCalcCols), which the part
  // then owns; called only while the part has none.
  std::function<void(TRF* run, TReportPart* part)> CreateCalcCols;

  // Entries that clear or free objects of the model and the writers; unset,
  // they do nothing.
  // Empties the run's styles, colour table, measured fonts and style names.
  std::function<void(TRF* run)> ClearRunStyles;
  // Empties the part's saved state and frees its calculated columns; the
  // context then empties the part's columns, marks and united heads. Run
  // is nil when a part goes with its context.
  std::function<void(TRF* run, TReportPart* part)> ClearPartObjects;
  // Frees the mask sub-columns, the sheet names and the progress window.
  std::function<void(TRF* run)> FreeDocumentObjects;
  // Withdraws a compiled format string from the run's registry, or frees it.
  std::function<void(TRF* run, TFormatCommands* format)> UnregisterFormat;
  std::function<void(TRF* run, TFormatCommands* format)> FreeFormat;
  // Writes out what the horizontal pages have built so far (after a key
  // failed); unset, nothing is written.
  std::function<void(TRF* run, bool final)> FlushPages;
  // Frees the rest of what the run's dialog, model and writers made when the
  // context goes: the dialog and its remembered screens, the colour table,
  // the measured fonts, the three style lists, the style names, the input
  // parameters, the report files the entry did not take over, and the query
  // links. The context clears each field after it.
  std::function<void(TRF* run)> FreeRunObjects;

  // ---- The build chain: the model's preparation, passes and per-row steps,
  // the writers' steps, and the routines of the engine that the model and
  // the writers call back. Entries that only act do nothing while unset;
  // those that answer raise as above.
  // Prepares the current part before its data pass, and runs its
  // preparation pass.
  std::function<void(TRF* run)> PrepareReport;
  std::function<void(TRF* run)> RunPreparationPass;
  // Reads the next record into the columns; sets the part's FEof and
  // FMoreRows. Required.
  std::function<void(TRF* run)> ReadReportRecord;
  // The cell texts of the row, from the columns' values.
  std::function<void(TRF* run)> FormatRowCells;
  // Row spans: hides the repeated cells of the row, and moves the spans on.
  std::function<void(TRF* run)> PrepareRowSpanCells;
  std::function<void(TRF* run)> AdvanceRowSpans;
  // A row-spanned column's page cell starts a run of height output lines:
  // it is no longer a continuation and merges that many lines down. Unset,
  // the cells are left as they are.
  std::function<void(TRF* run, TVirCell* cell, std::int32_t height)> StartRowSpanCell;
  // Re-opens the data sources at the start of a pass, or those refreshed by
  // a grouping level.
  std::function<void(TRF* run)> RefreshDataSourcesAtStart;
  std::function<void(TRF* run, std::int32_t level, bool changed)> RefreshDataSourcesByLevel;
  std::function<void(TRF* run)> ClearCrossCases;
  // The -Mark settings applied to the row.
  std::function<void(TRF* run)> ApplyMarks;
  // The pack variables of the levels from level on.
  std::function<void(TRF* run, std::int32_t level)> RestorePackVars;
  // The group change of the current record from the grouping levels; with
  // resetLevel the changed level starts at -1.
  std::function<void(TRF* run, bool resetLevel)> ChangeGroup;
  std::function<void(TRF* run, std::int32_t level)> ApplyLayerConditions;
  std::function<void(TRF* run, std::int32_t level, std::int32_t kind)> FireLevelEvent;
  // The writers: the body row, a group head and tail, a text row of a
  // horizontal page, an RTF section start, a flat ODS table start, and the
  // end of the page tables.
  std::function<void(TRF* run)> WriteBodyRow;
  std::function<void(TRF* run, std::int32_t level)> WriteGroupHead;
  std::function<void(TRF* run, std::int32_t level)> WriteGroupTail;
  std::function<void(TRF* run, std::int32_t page, TFormatCommands* format)> WritePageText;
  std::function<void(TRF* run)> WriteRTFSectionBreak;
  std::function<void(TRF* run)> StartODSTable;
  std::function<void(TRF* run)> CloseAllPageTables;
  // Empties what the writers keep of the previous build.
  std::function<void(TRF* run)> ClearWriterState;
  // The horizontal pages: laid out over the visible columns, and the
  // columns stretched to fill them. (FlushPages above writes them out.)
  std::function<void(TRF* run)> LayoutPages;
  std::function<void(TRF* run)> StretchColumns;
  // The columns' totals and widths as the model keeps them: the total at a
  // level given the level's row count, the width of its total text, the
  // width clamped to its limits, the -ColsIf rules at a level, and the
  // samples and result of an automatic width. The first two are required.
  std::function<double(TRF* run, TCol& col, std::int32_t level, std::int32_t rows)> ColTotal;
  std::function<std::int32_t(TRF* run, TCol& col, std::int32_t level)> ColTotalTextWidth;
  std::function<void(TRF* run, TCol& col)> ClampColWidth;
  std::function<void(TRF* run, std::int32_t level)> ApplyColsIf;
  std::function<void(TRF* run, TCol& col)> SampleHeadWidth;
  std::function<void(TRF* run, TCol& col)> SampleTotalWidth;
  std::function<std::int32_t(TRF* run, TCol& col)> ColAutoWidth;
  // Runs a compiled format string: page, table and column width, the flag
  // (exec... bits), the column as row context (or nil) and its index (or
  // -1). Required.
  std::function<std::string(TRF* run, TFormatCommands* format, std::int32_t pageWidth,
                            std::int32_t tableWidth, std::int32_t colWidth, std::int32_t flag,
                            TCol* col, std::int32_t colIndex)>
      ExecuteFormat;
  // The list of produced reports: a new file with its companion folder,
  // title, show flag and type; the companion folder of the last one.
  std::function<void(TRF* run, const std::string& fileName, const std::string& filesFolder,
                     const std::string& title, bool show, TRepType type)>
      AddReportFile;
  std::function<void(TRF* run, const std::string& folder)> SetLastFilesDir;
  // Progress: a stage (2 building, 3 done), a refresh, and the window freed.
  std::function<void(TRF* run, std::int32_t stage)> SetProgressState;
  std::function<void(TRF* run)> UpdateProgress;
  std::function<void(TRF* run)> FreeProgress;
  // Closes a data source of the current part through its close callback,
  // before the part lets it go.
  std::function<void(TRF* run, std::int32_t index)> CloseDataSource;
  // The objects of a part's page-row record for a horizontal page: made
  // for the run's report type, styles, the record's sub-columns, the part's
  // column-names flag, colours and text sizes; and freed (run is nil when
  // the parts go with their context).
  std::function<void(TRF* run, TReportPart* part, std::int32_t page, TPartPageRecord& record)>
      MakePageRowRecord;
  std::function<void(TRF* run, TPartPageRecord& record)> FreePageRowRecord;

  // ---- Record reading and the preparation pass: the model's entries that
  // the group break calls, and the steps of crosses, row spans, saved heads
  // and pack variables that the passes call when the part uses them. Unset,
  // they do nothing.
  std::function<void(TRF* run, std::int32_t level, bool changed)> RefreshPartSourcesByLevel;
  std::function<void(TRF* run, std::int32_t count)> PadRows;
  std::function<void(TRF* run, std::int32_t sourceIndex)> CrossTakeRecord;
  std::function<void(TRF* run)> CrossPendingBack;
  std::function<void(TRF* run)> CollectCrossCases;
  std::function<void(TRF* run)> FinishCrossCases;
  std::function<void(TRF* run)> ResetCrossCases;
  std::function<void(TRF* run)> MeasureRowSpans;
  std::function<void(TRF* run)> SaveRowSpans;
  std::function<void(TRF* run)> ResetRowSpans;
  // A new saved head, and the first saved head made current again.
  std::function<void(TRF* run)> AddSavedHead;
  std::function<void(TRF* run)> FirstSavedHead;
  std::function<void(TRF* run, std::int32_t level)> SavePackVars;
  // A body width sample of an automatic-width column; unset, only the
  // largest sample is kept (in SampleCount).
  std::function<void(TRF* run, TCol& col, std::int32_t width)> SampleBodyWidth;
  // The width of a cell text in the column's current font, for the tabular
  // report types; unset, the longest line's length.
  std::function<std::int32_t(TRF* run, TCol& col, const std::string& text)> MeasureCellText;

  // The engine's own routines, filled at start-up, for the model and the
  // writers: a cell's text, a column's value filter, automatic widths, the
  // finished widths, extra rows of a short group, and the report file.
  std::function<void(TRF* run, std::string& text, TCol& col, const Variant& value,
                     std::int32_t level, std::int32_t colWidth, bool useFormat,
                     const std::string* displayFormat)>
      FormatCellValue;
  std::function<void(TRF* run, TCol& col)> CheckColValueFilter;
  std::function<void(TRF* run)> MeasureAutoWidths;
  std::function<void(TRF* run)> FinishColumnWidths;
  std::function<void(TRF* run, std::int32_t count)> OutExtraRows;
  std::function<void(TRF* run)> InitRepFile;

  // Steps of the model that later units fill; unset, they do nothing: the
  // filler cases that complete the crosses' case grids when a table ends.
  std::function<void(TRF* run)> FillCrossGrids;
  // ---- Cross expansions: what the part preparation, the layout, the column
  // order, the formula functions and the united heads ask of them. Unset,
  // the steps do nothing and the questions answer "none".
  // Binds the head and body fields before the data pass, and builds the
  // cases written by hand.
  std::function<void(TRF* run, THors& cross)> PrepareCross;
  std::function<void(TRF* run, THors& cross)> BuildFixedCases;
  // Puts the current record into its case (the cross's head source formed it).
  std::function<void(TRF* run, THors& cross)> ProcessCrossRecord;
  // The first case whose conditions the head values meet, without making one.
  std::function<THor*(TRF* run, THors& cross, const std::vector<Variant>& values)>
      FindCaseByHeadValue;
  // The grid that holds n cases: columns and rows, each at least 1.
  std::function<void(THors& cross, std::int32_t n, std::int32_t& cols, std::int32_t& rows)>
      CalcCaseGrid;
  // The cases owning columns of the current saved head: their number (a
  // run of one case's columns counts once), and the next one after pos.
  std::function<std::int32_t(TRF* run, THors& cross)> CountSavedCases;
  std::function<THor*(TRF* run, THors& cross, std::int32_t& pos)> NextSavedCase;
  // The width of the template case's body columns visible by definition
  // (one of them for a body index of 0 or more), times the grid columns;
  // and one case's visible width.
  std::function<std::int32_t(THors& cross, std::int32_t bodyIndex)> GetCaseColsWidth;
  std::function<std::int32_t(THor& item)> CaseVisibleWidth;
  // Moves the template's body columns to consecutive positions from pos.
  std::function<void(TRF* run, THors& cross, std::int32_t& pos)> PlaceBodyCols;
  // On: the case's columns take their defined visibility; off: not output.
  std::function<void(THor& item, bool on)> ResetCaseVisibility;
  // A field reference among the head fields of some cross; the first cross
  // whose body fields list it (-1 none).
  std::function<bool(TRF* run, const std::string& ref)> IsCrossHeadField;
  std::function<std::int32_t(TRF* run, const std::string& ref)> CrossOfBodyField;
  // The united heads of a new automatic case; unset, it gets none.
  std::function<void(TRF* run, THors& cross, THor& item)> BuildCaseUnionCols;
  // A copy of a compiled format string (nil for nil) that the caller owns,
  // and a format's static commands run with col as the current column.
  std::function<TFormatCommands*(TRF* run, TFormatCommands* format)> CopyFormat;
  std::function<void(TRF* run, TFormatCommands* format, TCol* col)> PrepareFormat;

  // ---- United heads, for the part preparation: ties them to the crosses
  // whose fields they name. Unset, nothing is tied.
  std::function<void(TRF* run)> BindToCrosses;

  // The break a writer writes between two groups of a level, of a
  // TLevelBreakKind; lastInPart when the part ends there.
  std::function<void(TRF* run, TGroupBy* level, std::int32_t kind, bool lastInPart)>
      WriteLevelBreak;

  // ---- Preparing the columns of a part: what the writers' floor keeps for
  // the model. Unset, they do nothing.
  // The number format of one cell record of a column for a layer (head 1,
  // totals 2, body 4) and the column's type-class bit (string 8, float 16,
  // integer 32, boolean 64, date-time 128).
  std::function<void(TRF* run, TCellProp& props, TCol& col, std::int32_t layer,
                     std::int32_t typeBit)>
      SetCellNumberFormat;
  // Registers a cell record as a calculated style of the run with the prefix.
  std::function<void(TRF* run, const TCellProp& props, const std::string& prefix)> AddCalcStyle;
  // The number of commands of a compiled format string; unset, 0.
  std::function<std::int32_t(const TFormatCommands* format)> FormatCommandCount;
  // Whether a compiled format string is a fragment (a frame text), and a
  // literal text appended to it; unset, no text is a frame and nothing is
  // appended.
  std::function<bool(const TFormatCommands* format)> FormatIsFragment;
  std::function<void(TRF* run, TFormatCommands* format, const std::string& text)>
      AppendFormatText;
  // Steps of the preparation of a part that later units fill. The format
  // strings of the run get their references bound (unset, nothing happens).
  // PAGE THROUGH or EMPTY columns are marked; required when the part has
  // them. (Crosses are prepared through the cross entries above.)
  std::function<void(TRF* run)> ResolveFormatRefs;
  // Whether some format string of the run runs a formula or looks a record
  // up by a key (unset: it may). Either may act on what it reads, so how
  // often the rows are read is something it can tell.
  std::function<bool(TRF* run)> FormatsRunFormulas;
  std::function<void(TRF* run)> MarkThroughAndEmptyCols;
  // ---- The cross cases as report formulas read them; unset, a formula sees
  // no case beyond the current column's own.
  // The case offset cases away from a case within its own cross; nil
  // outside the cross's case list.
  std::function<THor*(TRF* run, THor* crossCase, std::int32_t offset)> CrossCaseAt;
  // The first case of the part's cross (by index from 0) that a single head
  // value meets, without making one; nil when there is none or no such cross.
  std::function<THor*(TRF* run, std::int32_t cross, const Variant& headValue)> FindCrossCase;
  // The first bound of a case's condition by index from 0; false when the
  // case has no such condition.
  std::function<bool(TRF* run, THor* crossCase, std::int32_t index, Variant& value)>
      CrossCaseHeadValue;
  // Frees a list of produced reports that an entry took over from its run;
  // unset, the entry leaves the list to the run, which frees it.
  std::function<void(TReports* reports)> FreeReports;
  // Overlays the level marks applied since their levels changed on the
  // columns of a head or tail row (level from 0) or of the body (-1), for
  // one row layer; unset, nothing is overlaid.
  std::function<void(TRF* run, std::int32_t level, TGroupLayer layer)> ApplyLevelMarks;
  // Lays the row spans' hidden-text cell properties over the columns whose
  // text they hide, as the properties in effect, before the row's marks;
  // unset, nothing is laid.
  std::function<void(TRF* run)> ApplyRowSpanHiddenProps;
  // Ends the document the joined horizontal pages hold (its head in front
  // of the body, its end after it); unset, the lines stay as they are.
  std::function<void(TRF* run)> FinishDocument;
  // The markup that opens (or closes) the table of a horizontal page for the
  // Excel-HTML workbook (its column list) and flat ODS; unset, the HTML
  // table tags.
  std::function<std::string(TRF* run, std::int32_t page, bool open)> PageTableMarkup;
  // A new sheet of a multi-sheet document starts from the sheet settings
  // the report gave (print titles, frozen columns); unset, nothing changes.
  std::function<void(TRF* run)> ResetSheetState;
  // The steps of the later units that the page layout and the head and
  // tail rows call when the part has what they work on; unset, nothing
  // happens. Hot column references of crosses applied; united headers'
  // hot, field (only at the layout that starts an output pass) and "NUM:"
  // references resolved.
  std::function<void(TRF* run)> ApplySpecFields;
  std::function<void(TRF* run)> ResolveHotRefs;
  std::function<void(TRF* run)> ResolveFieldRefs;
  std::function<void(TRF* run)> ResolveNumRefs;
  // The united headers of a head row take their cell properties, on a page
  // at a level.
  std::function<void(TRF* run, std::int32_t page, std::int32_t level)> InheritCellProps;
  // ---- Frames inside the texts of a part. A frame's text compiled as a
  // piece of the document (markup, fragment and the RTF wrapping off, "^"
  // escaping with altEscape, UTF-8 output with utf8), then left with markup
  // off and fragment on; nil for the empty text. Required when a text names
  // a frame.
  std::function<TFormatCommands*(TRF* run, const std::string& text, bool altEscape, bool utf8)>
      ParseFrameText;
  // A frame's style text merged into the run's styles, the compiled text's
  // literal pieces taking the new style references; unset, nothing merges.
  std::function<void(TRF* run, const std::string& styleText, TFormatCommands* format)>
      MergeFrameStyles;
  // The spreadsheet documents' own parts, which the document frame calls
  // when set: the Excel-HTML head (a single document, a sheet file or the
  // frameset), its row and sheet breaks, the current sheet written and the
  // workbook finished; the flat ODS head and its page and table breaks.
  std::function<void(TRF* run, bool multiSheet, bool sheetFile, bool frameset)> WriteHtmlHead;
  std::function<void(TRF* run, TGroupBy* level, bool lastInPart)> ExcelRowBreak;
  std::function<void(TRF* run, TGroupBy* level, bool lastInPart)> NewSheetBreak;
  std::function<void(TRF* run, TGroupBy* level)> WriteWorkbookSheet;
  std::function<void(TRF* run)> FinishWorkbook;
  std::function<void(TRF* run)> WriteOdsHead;
  std::function<void(TRF* run, TGroupBy* level, bool lastInPart)> OdsPageBreak;
  std::function<void(TRF* run, TGroupBy* level, bool lastInPart)> NewOdsTableBreak;
  // An input parameter the script expects (INTERFACE PARAM): a name and its
  // description appended to the run's list, made on first use; equal names
  // are appended again. Unset, nothing is kept.
  std::function<void(TRF* run, const std::string& name, const std::string& description)>
      AddInputParam;
};

// The breaks between groups the report types write: a page (text, RTF), a
// sheet or a row break (Excel), a file (every type), a table or a page
// (flat ODS).
enum TLevelBreakKind : std::int32_t {
  lbkPage, lbkSheet, lbkRow, lbkFile, lbkODSTable, lbkODSPage,
};

TLirnServices& LirnServices();

// What a wait for the server's answer looks at while the run shows its
// progress (see zdb::TZWaitWatch): the window kept drawn, and true once the
// user stopped the run by its "Прервать", which gives the wait up there and
// then. Empty when the run shows no progress.
std::function<bool()> ProgressWaitPulse(TRF* run);

class TRF : public TForm, public TRFData {
  QEL_CLASS(TRF, TForm)

public:
  explicit TRF(TComponent* owner);
  ~TRF() override;

  // ---- Messages
  // Hands the text to FOnMessage, writes it as a line of the -Out file, and
  // shows it in the window: as a new line, or appended to the last one.
  void Mes(const std::string& text, bool show, bool newLine);
  void ShowMesWindow();
  // Selects the listed segments of the last line in turn, then puts the
  // caret at its end. The memo shows no colours, so only the selection moves.
  void ColorLastLine(const std::vector<std::int32_t>& lengths,
                     const std::vector<std::int32_t>& colors,
                     const std::vector<std::int32_t>& styles);
  // Empties the window's text.
  void ClearMes();
  // The number of lines the window holds.
  std::int32_t MesLineCount() const { return static_cast<std::int32_t>(FMesLines.size()); }
  void ListVars();
  void ExitActions();
  TRichEdit* MesMemo() const noexcept { return reMes; }

  // ---- Arguments. The cursor stands on the last token consumed.
  // The next token's text evaluated as a format string; "" past the end.
  void NextArg(std::string& text);
  // The token at cursor + offset, evaluated; the cursor stays.
  void PeekArg(std::string& text, std::int32_t offset);
  // The next token's text, not evaluated; variable values go in guarded for
  // the use the caller makes of it (a format string compiled later unless
  // told otherwise), and origin tells where the values that went in came
  // from (voScript when none did).
  void NextArgRaw(std::string& text, TSubstUse use = suFormat, TValueOrigin* origin = nullptr);
  // The next token evaluated with every data value in it marked, to be
  // placed where it lands (PlaceMarkedData).
  void NextMarkedArg(std::string& text);
  // The next token evaluated as NextArg does, as it reads (a message kept
  // quoted without its quoting), and where it came from: data when a value
  // of data went in or its evaluation made it something else than written.
  TValueOrigin NextPlainArg(std::string& text);
  // The same of a text substituted for suMarked.
  TValueOrigin PlainOfMarked(const std::string& written, std::string& text);
  // The next token as an SQL statement: substituted and evaluated so that no
  // value from data ends a literal of it.
  void NextSQLArg(std::string& text);
  // The next token evaluated as NextArg evaluates it, and where it came
  // from: data when a value from data went into it or its evaluation made
  // it something else than written (a command read a row, a variable or a
  // file).
  TValueOrigin NextArgOrigin(std::string& text);
  // How the server the run's statements go to reads a backslash in its
  // ordinary literals (as an escape: PostgreSQL with
  // standard_conforming_strings off), as it reads it now: a statement may
  // have changed it. pbUnknown when the server cannot say.
  TPlainBackslashes PlainLiteralBackslashes();
  // Moves the cursor; it never goes below -1.
  void SkipArgs(std::int32_t count);
  std::string GetParText(std::int32_t index) const;
  // A text evaluated as a format string exactly as NextArg evaluates one;
  // for SQL text the values its commands read from data are quoted.
  std::string EvalArgText(const std::string& text, bool sqlText = false);
  // A text substituted for suMarked evaluated so that what its commands
  // read from data comes marked too.
  std::string EvalMarkedText(const std::string& text);
  // The token list of the run: FPars, made and owned by the context when
  // the entry gave none.
  TLirnPars& EnsurePars();

  // ---- Life cycle
  // Returns the run to the state of a new report, or of the next build of a
  // continued document.
  void ResetRunState();

  // ---- Parts and data
  // The current part, with its columns, levels, marks and united heads.
  void SetCurPart(TReportPart* part);
  // A new group everywhere: every level's row counters go to 0 and its
  // has-rows flags off, its group numbers to 1; level 0's group numbers go
  // to 0 with reset, or up by one with increment.
  void UpdateGroupCounters(bool reset, bool increment);
  // A single letter "A".. names a source of the current part by position
  // (true); anything else is an alias of the run's own sources (false, even
  // when found). Nil when there is none.
  bool FindData(const std::string& alias, TLirnData*& source);

  // Registers the default font (FDefFontName, FDefFontSize, FDefFontStyle)
  // in front of the run's text sizes, measured.
  void AddDefaultFont();

  // ---- Report type
  void SetRepType(TRepType type);
  void SetUnitsMode();
  // Out takes the text escaped for the report type.
  void EscapeOutText(std::string& out, const std::string& text);

  // ---- Window events
  // The host's say on a report file name before it is taken: false refuses
  // it. Unset, every name is accepted.
  std::function<bool(const std::string& fileName)> FAcceptRepFile;

  void FormKeyPress(TObject* sender, char& key);
  void FormClose(TObject* sender, TCloseAction& action);
  // Every change of the memo is painted at once, so messages show during
  // long work that does not return to the message loop.
  void reMesChange(TObject* sender);

  // Puts the messages written since the last refresh into the memo. Done at
  // most every 100 ms while messages arrive, and whenever the window is
  // shown or waits, so that many messages in a row cost linear time.
  void RefreshMesMemo();

private:
  std::string EvaluatedText(std::int32_t index);
  // After the services freed them: no field points at a freed object.
  void ForgetRunObjects();
  void WriteOutLine(const std::string& text);

  TRichEdit* reMes = nullptr;
  std::unique_ptr<TReportParts> FOwnedParts;  // FParts
  std::unique_ptr<TFileStream> FOutFile;  // the -Out file once created
  std::unique_ptr<TLirnPars> FOwnedPars;  // FPars when the entry gave none
  // The message lines; the memo shows them, refreshed as RefreshMesMemo says.
  std::vector<std::string> FMesLines;
  bool FMesDirty = false;
  std::uint64_t FMesRefreshTick = 0;
  // What the memo holds already: whole lines, the characters of the last of
  // them, and the length of its text; a refresh appends only the rest.
  size_t FMesShownLines = 0;
  size_t FMesShownTail = 0;
  std::int32_t FMesMemoLength = 0;
};

// ---- Running a key script ------------------------------------------------------

// Runs the context's script (FScriptText) from its start state; source names
// the main text for the preparation, and prepare parses the script first.
// The run's messages show in the window; LirnRunFailed tells the outcome.
// True when the run reached the end of its script: no stop (-Exit, the
// user's) and no error that ends a run came before.
bool RunLirn(TRF* run, const std::string& source, bool prepare);
// The end of a run that completed: the success message, the exit actions,
// and in test mode after an unknown word a pause.
void FinishRun(TRF* run, TLirnPars& pars, bool unknownMet);

// What the executor reports, shown to the user.
void PrepareErrorCallback(TRF* run, TLirnPars& pars);
void UnknownKeyCallback(TRF* run, std::int32_t number, const std::string& word);
// The debug trace before each key: the key with its arguments and the time
// the previous key took; in step mode a pause before the key.
void TraceKeyCallback(TRF* run);
void StopCallback(TRF* run);
// A key's failure, from its handler, as an error of the run; a statement
// the user stopped waiting for ends the run as stopped instead.
void RunExceptionCallback(TRF* run, const std::string& message);

// -Set: the expression evaluated as a formula, stored as text in the user
// variable of that name. The result is data when the expression took a
// value from data (fromData) or reads one (FormulaReadsData).
void SetVarByFormula(TRF* run, const std::string& name, const std::string& expression,
                     bool fromData = false);
// Whether a formula may read a row, the dialog or a variable of data: it
// names something else than literals, operators and routines that compute
// from their arguments alone, or VarVal of a variable of data.
bool FormulaReadsData(const TDefs& defs, const std::string& expression);
// Puts the data values marked in an evaluated SQL statement in their
// places (PutSQLData); a value that cannot stand where it is ends the run.
void GuardSQLText(TRF* run, std::string& sql);
// A text of the document's markup that the script writes (a frame's
// styles, a tag's attributes), substituted for suMarked: its data values
// may stand there only as plain words (IsPlainMarkupWord), or the run stops
// with the error that names the value and the place (a text such as "в
// стилях рамки F"). The text without its marks.
std::string PlainMarkupOfMarked(TRF* run, const std::string& marked, const std::string& place);

// Waits for a key press in the run window (only when pauses are on, unless
// forced), processing the application's messages every 100 ms; a close, a
// stop or the application's end also ends it. The time waited is added to
// the script's pause counter.
void LirnPause(TRF* run, bool force, bool prompt);

// The column-list argument of a cell-format key (or of -ColOrder, with
// colOrder) may hold hot references, marked by a tilde: each becomes a hot
// reference of the current part, and FHotRefCount counts them.
void ParseHotArgs(TRF* run, bool colOrder = false);
// The references the key's start read take the flags of its history entry.
void BindHotArgsToKey(TRF* run);

// A format string compiled by the ParseFormatString service (which must be
// installed); nil for the empty text.
TFormatCommands* CompileFormatString(TRF* run, const std::string& text, bool markup,
                                     bool altEscape = false);
// A format string compiled by the ParseMarkedFormat service, for a text
// substituted for suMarked: its results hold their data values marked.
TFormatCommands* CompileMarkedFormat(TRF* run, const std::string& text);
// Frees a compiled format string through the FreeFormat service and clears
// the holder; a nil holder is left alone.
void ReleaseFormatString(TRF* run, TFormatCommands*& format);

// The table attributes for the report type, and the line-break markup of
// its cells.
void ResetMarkupForType(TRF* run);

// A part owes no record count to the progress numbers (see
// ExpectPartRecords).
void ForgetOwedCount(TReportPartData& part);

// -Tag: "+" appends a blank and the text, "=" replaces; any other mode
// leaves the target.
void ApplyTagValue(std::string& target, const std::string& mode, const std::string& text);

}  // namespace qel
