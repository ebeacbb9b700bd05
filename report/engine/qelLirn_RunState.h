// What the report engine, the report model and the document writers share
// about one report run: the records whose fields more than one of them sets
// or reads, with their creation values, and the small operations that belong
// to a record. Each subsystem adds the behaviour of its own classes in its own
// units; the data they share is declared here once.
#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/qelco.h"
#include "platform/db/fieldtypes.h"
#include "platform/rtl/variant.h"
#include "report/engine/qelLirn_CellProps.h"
#include "report/engine/qelLirn_KeyTypes.h"
#include "report/engine/qelLirn_Types.h"

namespace qel {

class IEntryItem;
class TObject;

// Classes of the report model and the writers that the run's records hold.
class TFormatCommands;
class TTextSizes;
class TRepStyles;
class TReports;
class TDlgRep;
class TDlgMems;
class TCalcCols;
class TCellDescs;
class TSavePackVars;
class TSaveTtls;
class TSaveRowSpans;
class TVirCell;
class TSaveHeads;
class TMaskSubCols;
class TVirRow;
class TGrpRows;
class TRepLines;
class TRepColors;
class TSheetNames;
class TInputParams;
class TDBLinks;
class TStringList;
class TComponent;
class TLirnPars;
class TReportParts;
class TReportPart;
struct TKeptCellTexts;
class TForm;
class TLirnProgressFrame;
class TSaveHead;
class TAutoWidths;
struct TPackField;
struct THor;
class TCol;
struct TMark;
struct MarkTarget;
class TRF;
struct TDef;

// ---- Enumerations shared by the keys and the model ------------------------------

enum TBreakType : std::int32_t { btNone, btPage, btSheet, btFile };
enum TRowGrpConstrMeasure : std::int32_t { rgmRows, rgmSubRows };
enum TRowGrpConstrAction : std::int32_t { rgaNewGroup, rgaHide, rgaDelIfCantHide, rgaDel, rgaShow };
enum TCrossDirection : std::int32_t { cdRightDown, cdDownRight };
enum THorSigns : std::int32_t {
  hsAutoEqual, hsEqual, hsNoEqual, hsMore1, hsMore0, hsLess1, hsLess0, hsInt11, hsInt00,
  hsInt10, hsInt01, hsInvInt11, hsInvInt00, hsInvInt10, hsInvInt01, hsElse, hsElseAuto,
};
enum TPackFormType : std::int32_t { ftFirst, ftSum, ftAverage };
enum TEqualHideType : std::int32_t { ehNone, ehNear, ehAll };
// The total of a column; ttCalcNotShow sums like ttSum but is not printed.
enum TTtlType : std::int32_t {
  ttNone, ttSum, ttSumExist, ttSumVisible, ttAverage, ttAverageExist, ttAverageNotNull,
  ttAverageNotZero, ttCount, ttCountExist, ttCountNotNull, ttCountNotZero, ttCalcNotShow,
};
// A column's role in a cross-tabulation.
enum THorType : std::int32_t { htSimpleField, htHorMainHead, htHorHead, htHorBody };
// The stage a build is in, as the progress window shows it; rpsNone: no
// build, no window.
enum TLirnProgressState : std::int32_t { rpsPrepare, rpsPreview, rpsBuild, rpsNone };

// ---- A compiled formula ----------------------------------------------------------

// Holds one formula compiled by the script engine. The script root keeps
// every compiled entry until it is freed, so the holder frees its entry with
// itself; formulas compiled in a loop would otherwise grow the root without
// bound. An empty holder (compiling was aborted) runs to Unassigned.
class TCompileCode {
public:
  TCompileCode() = default;
  explicit TCompileCode(IEntryItem* entry) : FEntry(entry) {}
  ~TCompileCode();
  TCompileCode(const TCompileCode&) = delete;
  TCompileCode& operator=(const TCompileCode&) = delete;

  // Takes the entry over, freeing the one held before.
  void SetEntry(IEntryItem* entry);
  IEntryItem* Entry() const { return FEntry; }
  bool Empty() const { return FEntry == nullptr; }
  // Runs the formula with no parameters; the value of its Result.
  Variant Execute();

private:
  IEntryItem* FEntry = nullptr;  // owned
};

// ---- Grouping levels: the fields the keys set ------------------------------------

// One ROWSLESS rule; action rhtNone means no rule.
struct TLessCond {
  TRowHideType Action = rhtNone;
  std::int32_t Rows = 0;
  std::uint32_t Parts = 0;  // bit n for TGroupLayer n
};

// A head or tail text or frame: the frame name and the compiled format. The
// slots of a level may share one format object; the level owns it.
struct TLayerSlot {
  std::string FrameName;
  TFormatCommands* Format = nullptr;
  // The format is the group's standard caption, which names the values of
  // the group's columns (see TFormatCommands::ReadsColumns).
  bool GroupCaption = false;
};

// A cell setting of HEAD or TAIL: which parameter, where its first argument
// lies, and on which sides (LEFT 1, TOP 2, RIGHT 4, BOTTOM 8).
struct TCellSetting {
  std::int32_t Param = 0;
  std::int32_t ArgPos = 0;
  std::uint8_t Sides = 0;
};

struct TLevelAndHide {
  TRowHideType Action = rhtNone;
  std::int32_t Level = 0;
};

struct TLevelHideCond {
  std::vector<TLevelAndHide> Levels;
  std::unique_ptr<TCompileCode> Condition;
  bool Result = false;
};

constexpr int MaxCellSettings = 200;

// Layer slots are indexed by side (head, tail), position (before, after the
// table) and horizontal part (first, sequel, last), in that nesting order.
constexpr int LayerSlotIndex(int side, int position, int part) {
  return (side * 2 + position) * 3 + part;
}

struct TGroupBy {
  TGroupBy() { SetDefaults(); }
  TGroupBy(const TGroupBy&) = delete;
  TGroupBy& operator=(const TGroupBy&) = delete;

  // Back to a fresh level: slots, group fields, flags, ROWSLESS rules, MIN,
  // MAX, LEVEL ROWS, break settings and legend cleared (slot objects are only
  // let go, not freed), the layer range Body..TText2, and both cell-property
  // records reset.
  void SetDefaults();

  bool HeadShown = false;
  bool TailShown = false;
  bool ShowTotalInHead = false;
  bool ShowHeadInTail = false;
  bool UseTotal = false;
  bool ShowGroupText = false;
  bool ShowNumCols = false;
  TCellProp NumColsProps;
  std::array<std::string, 2> NumColsSeps;  // top, bottom
  std::array<std::string, 2> HeadSeps;
  std::array<std::string, 2> TailSeps;
  // Head existing (2), head visible (2), tail existing (2), tail visible (2),
  // and the empty rule.
  std::array<TLessCond, 9> RowsLessRules;
  std::array<TLayerSlot, 12> LayerSlots;
  bool LegendSet = false;
  TFormatCommands* LegendFormat = nullptr;  // freed with the level
  TCellProp LegendProps;
  std::int32_t LegendFrom = 0;  // column numbers; 0 = not given
  std::int32_t LegendTo = 0;
  std::array<std::int32_t, 2> CellSettingCount{};  // head, tail
  std::array<std::array<TCellSetting, MaxCellSettings>, 2> CellSettings{};
  std::string GroupFields;
  bool InOutline = false;
  bool ContinueNextPart = false;
  TRowGrpConstrMeasure MinMeasure = rgmRows;
  std::int32_t MinCount = 0;
  TRowGrpConstrMeasure MaxMeasure = rgmRows;
  std::int32_t MaxCount = 0;
  TRowGrpConstrAction MaxAction = rgaNewGroup;
  TRowHideType RowsHide = rhtNone;
  TGroupLayer LayerFrom = glBody;
  TGroupLayer LayerTo = glTText2;
  std::vector<TLevelHideCond> HideConds;
  std::int32_t OutlineStartLayer = 0;
  std::int32_t OutlineStartNum = 0;
  std::int32_t OutlineEndLayer = 0;
  std::int32_t OutlineEndNum = 0;
  TBreakType BreakKind = btNone;
  std::int32_t BreakOffset = 0;
  TFormatCommands* SheetNameFormat = nullptr;  // freed with the level
  TCellProp HeadProps;
  TCellProp TailProps;
  std::array<std::int32_t, 3> GroupNums{};    // all, existing, visible
  std::array<std::int32_t, 3> RowCounters{};  // all, existing, visible
  bool HasExistRows = false;
  bool HasVisibleRows = false;
  std::int32_t MinRows = 0;  // -Min
  // The columns of GroupFields, resolved before the passes; not owned.
  std::vector<TCol*> GroupCols;
  // Per head and tail layer (by TGroupLayer; the body's entry unused): its
  // outline level and how its rows are hidden.
  std::array<std::int32_t, glNone> LayerOutline{};
  std::array<TRowHideType, glNone> LayerHide{};
  // Chosen for the report type when the levels are prepared: the break
  // written between two groups (nil for none); the level ends a table
  // (NEWHEADBY); a tail text slot holds text.
  TPageBreakProc BreakProc = nullptr;
  bool NewHeadBy = false;
  bool HasTailTexts = false;
  // The pack variables bound to this level, and their number here and in
  // the inner levels.
  std::vector<TPackField*> PackVarList;
  std::int32_t PackVarCount = 0;
  // How each of the four texts (head before, head after, tail before, tail
  // after) is written: 0 no line of its own, 1 a line, 2 a frame text.
  std::array<std::int32_t, 4> TextModes{};
};

// ---- Pages -----------------------------------------------------------------------

constexpr int MaxTogether = 30;
constexpr int MaxThrough = 50;
constexpr std::int32_t PageWidthNotGiven = 2147483647;

// The page settings the keys give the horizontal pages; every value starts
// as "not given". Lengths in twips; margins left, top, right, bottom.
struct THLirnPageSettings {
  std::int32_t PaperWidth = -1;
  std::int32_t PaperHeight = -1;
  std::string HeaderText;
  std::string FooterText;
  std::int32_t HeaderSpace = -1;
  std::int32_t FooterSpace = -1;
  std::array<std::int16_t, 4> Margins{-1, -1, -1, -1};
  std::int32_t PaperCode = -1;
  bool Landscape = false;
  std::int32_t PageWidth = PageWidthNotGiven;  // in the report's width unit
  std::int32_t MaxWidth = -1;  // -1 none, -2 the page width
  std::int32_t MaxCols = -1;
  std::int32_t MaxMaskCols = -1;
  std::int32_t TogetherCount = 0;
  std::array<std::array<std::string, 2>, MaxTogether> Together;  // first and last column
  std::int32_t ThroughCount = 0;
  std::array<std::string, MaxThrough> Through;
  std::vector<std::string> EmptyFields;
  std::vector<std::string> EmptyValues;
};

// The horizontal pages of a run: the settings the keys give them, the copy
// carried over into a continued document, and the pages laid out.
struct THLirnPage {
  THLirnPage() = default;
  THLirnPage(std::int32_t width) : Width(width) {}

  std::int32_t Width = 0;  // in the report's width unit
  // The output lines written for the page, made with the page by the
  // writers (shared only so that this header needs no complete type).
  std::shared_ptr<TRepLines> Lines;
  bool TableOpen = false;
  // A later page's first table open is only noted: its lines join the first
  // page's, whose table the join opens or closes by this note.
  bool TableOpenRequested = false;
  bool DeferOpen = false;
  std::int32_t Rows = 0;
};

class THLirnPages {
public:
  int Count() const { return static_cast<int>(Pages.size()); }

  // The table rows written so far on the first horizontal page; flat ODS
  // rows number themselves by it.
  std::int32_t FirstPageRows = 0;

  THLirnPageSettings Settings;
  THLirnPageSettings Carried;
  std::vector<THLirnPage> Pages;
};

// ---- Records of the column keys --------------------------------------------------

// The working state of a pack while its values arrive.
struct TPackState {
  std::string Result;       // the glued text so far
  bool Glued = false;       // an element is in Result
  Variant Accumulated;      // the first value, the sum, or (finished) the average
  std::string ElementText;  // the last element as formatted
  Variant LastValue;        // the last value added
  std::vector<Variant> Seen;  // for EQUALHIDE All
  std::int32_t ValueCount = 0;
  Variant RangeFirst;
  std::int32_t RangeLength = 0;
};

// One pack of -Pack or -PackVar; the packing keeps its working state beside it.
struct TPackField {
  std::string ColList;  // column list, or the level to clear
  TPackFormType Kind = ftFirst;
  bool JoinedText = false;
  bool InverseOrder = false;
  TFormatCommands* StartFormat = nullptr;
  TFormatCommands* FinalFormat = nullptr;
  std::int32_t BetweenCount = 0;
  std::array<std::int32_t, 3> BetweenSteps{};
  std::array<std::string, 3> BetweenTexts;
  bool FirstAndLast = false;
  std::string RangeSep = "-";
  TEqualHideType EqualHide = ehNone;
  bool SkipEmpty = false;
  double RangeDiff = 0;
  bool RangeMode = false;
  TFormatCommands* ElementFormat = nullptr;
  std::string* VarValue = nullptr;  // the value text of the pack variable
  std::string VarName;
  TDef* Var = nullptr;
  std::string RangeCol;
  // The values glued so far.
  TPackState State;
  // A pack variable: its COL column and the grouping level it is bound to
  // (-1 none), both found when the levels are prepared.
  TCol* Column = nullptr;
  std::int32_t BoundLevel = -1;
};

// Back to no packing: ftFirst, no flags, texts or formats, the in-range
// separator "-", no repeat hiding, range 0; the column list stays. Format
// objects are only let go.
void InitPackField(TPackField& pack);

// One rule of -RowSpan.
struct TRowSpanPrevProp {
  TRowSpanType Mode = rstNone;
  bool ChangeText = false;
  bool HideBorders = false;
  std::string ColList;
  std::string HiddenText;
  bool OwnProps = false;
  TCellProp Props;
  std::int32_t TerminateLevel = 0;
  std::int32_t EqualLevel = 0;
  bool IncludeEmpty = false;
};

struct TSpecField;

// How a united head names its columns: plainly, or through a cross head field.
enum TTypeUnionCol : std::int32_t { ucSimple, ucCrossHead };

// A united head of -ColSpan.
struct TUnionColData {
  TCol* FirstCol = nullptr;
  TCol* LastCol = nullptr;
  std::string FromRef;
  std::string ToRef;
  std::int32_t FromNum = 0;
  std::int32_t ToNum = 0;
  TFormatCommands* HeadText = nullptr;
  std::string SepText;
  std::int32_t SubRows = 0;
  TCellProp Props;
  // Binding: FirstCol and LastCol are the range once resolved. BoundCross is
  // -1 for a head tied to no cross, a cross index for the template copied
  // per case of that cross, -2 for a copy bound to its case.
  TTypeUnionCol Kind = ucSimple;
  std::int32_t BoundCross = -1;
  bool Valid = false;
  TCellProp EffectiveProps;  // what is output, inherited from the columns
  // The hot references of the two ends, when they hold a tilde; shared by
  // the copies of a head.
  std::shared_ptr<TSpecField> FromHot;
  std::shared_ptr<TSpecField> ToHot;
};

struct TUnionCol : TUnionColData {};

// The number of a "NUM:" column reference ("NUM:" in any case); -1 for any
// other text, a "NUM:" not followed by an integer included.
std::int32_t ParseColNumRef(const std::string& text);

// A range of -MaskLevels or -MaskCols: Low..High inclusive.
struct TValOnDiap {
  std::int32_t Low = 0;
  std::int32_t High = 0;
  std::int32_t Value = 0;
};
using TValOnDiaps = std::vector<TValOnDiap>;

// A rule of -IfMoreLines: kind 1 side separators, 0 top and bottom ones.
struct TIfMoreLine {
  std::string ColList;
  std::int32_t Kind = 0;
  std::int32_t Number = 0;
  std::string Text1;
  std::string Text2;
};
using TIfMoreLines = std::vector<TIfMoreLine>;

// The arguments of a key that the preparation reads later.
struct TprepArgsKey {
  TKeys Key = keyDB;
  std::array<std::string, 3> Args;
  std::int32_t Value = 0;
  bool FromData = false;  // an evaluated argument after the first took data
};
using TprepArgsKeys = std::vector<TprepArgsKey>;

// A named frame of -Frame.
struct TReportFrame {
  std::string Name;  // upper case
  std::string StyleText;
  std::string FrameText;
  bool OldStyle = false;
  bool Cover = false;
  // Made at the frame's first use in a spreadsheet report, with the
  // grouping level, text layer and variant of that use.
  std::unique_ptr<TMaskSubCols> SubCols;
  std::int32_t FirstUseLevel = 0;
  std::int32_t FirstUseLayer = 0;
  std::int32_t FirstUseVariant = 0;
};
using TReportFrames = std::vector<TReportFrame>;

// Where a calculated column's value comes from; 0 is a data field.
enum TTypeSource : std::int32_t {
  tsData, tsCalcLast, tsCalcForAllRow_AfterGroup, tsCalcForAllRow_BeforeGroup, tsCalcInternal,
  tsCalcInCrossBodyForEachRec, tsCalcConst,
};

// A calculated field of -CalcField, -PP or -GP.
struct TCalcFieldKind {
  std::string Name;  // without a leading "@."
  std::int32_t FieldType = 0;
  std::string Formula;
  TTypeSource Moment = tsCalcForAllRow_AfterGroup;
};

// A row-number column of -PP or -GP.
struct TPPCol {
  std::string Pattern;  // "@." + name
  std::string Caption;
  THAlign HAlign = haNoSet;
  TVAlign VAlign = vaNoSet;
};

// A rule of -RowHeight and the rows it names. A row id's layer -1 is every
// layer, 11 names a sub-row by number; number 0 is every sub-row of the
// layer.
struct TRowId {
  std::int32_t Layer = -1;
  std::int32_t Number = 0;
  bool Negated = false;
};

struct TRowHeightData {
  std::vector<TRowId> Selectors;
  std::unique_ptr<TCompileCode> Formula;
  std::int32_t Height = 0;
};

// ---- Cross expansions ------------------------------------------------------------

struct THorCondition {
  THorSigns Sign = hsAutoEqual;
  std::string Value1;
  std::string Value2;
};

struct THorCase {
  std::vector<THorCondition> Conditions;
  std::string HeadText;
};

class TRF;
class TLirnField;
struct THors;

// One condition of a case, for the head value of the same index: "=" and
// "<>" compare with every value of Values, the other signs with the bounds.
struct TCrossCaseCond {
  THorSigns Sign = hsAutoEqual;
  Variant Bound1;
  Variant Bound2;
  std::vector<Variant> Values;
};

// One case of a cross expansion: the head values it takes and its copies of
// the body columns, which the part's column list owns.
struct THor {
  // Sized to the expansion's body and per-record formula columns.
  explicit THor(THors* owner);
  THor(const THor&) = delete;
  THor& operator=(const THor&) = delete;

  THors* Owner = nullptr;
  bool Marker = false;
  std::vector<TCrossCaseCond> Conds;
  std::vector<TCol*> BodyCols;  // in body-field order
  std::vector<TCol*> CalcCols;  // per-record formula columns, in calculation order
  bool CanMatch = true;         // false for a filler case of a grid
  bool Fixed = false;           // written by CASE or CASESBYTABLE
  std::int32_t RowRecords = 0;  // records of the current report row
};

// One cross expansion of -Cross.
struct THors {
  // A new, empty expansion with no cases.
  static std::unique_ptr<THors> Create(TRF* run);
  THors() = default;
  THors(const THors&) = delete;
  THors& operator=(const THors&) = delete;
  // Frees the title formats the expansion made.
  ~THors();

  std::string HeadFields;
  std::string BodyFields;
  std::string OrderBy;
  bool ArrangeXYXY = false;
  bool Ascending = false;
  bool ArrangeGiven = false;
  bool AutoCases = false;
  bool Simple = false;
  bool FillEmpty = false;
  std::int32_t MainHeadCount = 0;
  std::int32_t HorsIndex = 0;
  std::int32_t MinCols = -1;  // -1 = no limit
  std::int32_t MaxCols = -1;
  std::int32_t MinRows = -1;
  std::int32_t MaxRows = -1;
  TCrossDirection Direction = cdRightDown;
  std::unique_ptr<TCompileCode> Formula;
  std::vector<THorCase> Cases;

  // ---- What the model makes of the keys' settings. MainHeadCount holds the
  // key's count until the fields are bound, then the number of head fields
  // compared; KeptHeadCount adds the ORDERBY fields that are not compared.
  TRF* Owner = nullptr;
  std::int32_t KeptHeadCount = 0;
  std::int32_t BodyCount = 0;
  std::int32_t InternalCalcCount = 0;
  std::int32_t FirstHeadSource = -1;
  std::vector<TLirnField*> HeadFieldObjs;
  std::vector<TCol*> HeadCols;
  std::vector<std::int32_t> OrderByIndexes;
  // Per body field, its title format before fixed cases renamed the
  // columns; automatic cases among fixed ones take copies. Owned.
  std::vector<TFormatCommands*> ElseTitleFormats;
  // Title formats made for case columns; owned, freed with the expansion.
  std::vector<TFormatCommands*> OwnedTitleFormats;
  std::vector<Variant> HeadValues;
  std::vector<std::unique_ptr<THor>> Items;  // the cases, in output order
  bool UniqueCases = false;
  bool Started = false;
  bool FirstCasePending = false;
  bool SortsBefore = false;
  bool ElseAutoAmongFixed = false;
  std::int32_t ElseAutoPos = 0;
  bool BinarySearch = false;
  bool HasOrderBy = false;
  bool FixedWithElseAuto = false;
  THor* CurrentCase = nullptr;
  bool CarryCase = false;
  std::int32_t GridCols = 1;
  std::int32_t GridRows = 1;
  std::int32_t SavedCaseCount = 0;
  std::int32_t Placed = 0;  // how the column order placed it: 0, 1 or 2

  int Count() const { return static_cast<int>(Items.size()); }
  THor* GetItem(int index) const {
    return index >= 0 && index < Count() ? Items[static_cast<size_t>(index)].get() : nullptr;
  }
  int IndexOf(const THor* item) const;
  THor& AddCase();
  THor& InsertCase(int index);
};

// ---- The grouping levels of a part -----------------------------------------------

// Level 0 (the whole part) always exists.
class TGroupBys {
public:
  TGroupBys() { Add(); }
  TGroupBys(const TGroupBys&) = delete;
  TGroupBys& operator=(const TGroupBys&) = delete;

  // Appends a level with its defaults.
  TGroupBy& Add();
  // Frees the levels from the last down to index; level 0 stays.
  void DeleteFrom(int index);
  // Nil outside the levels. Inline: rows ask for their levels many times.
  TGroupBy* GetItem(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return FLevels[static_cast<size_t>(index)].get();
  }
  int Count() const { return static_cast<int>(FLevels.size()); }

  std::int32_t EachRowLevel = -1;  // the EACHROW level, -1 when none

private:
  std::vector<std::unique_ptr<TGroupBy>> FLevels;
};

// ---- Data sources ----------------------------------------------------------------

// A source reads either a data set of the data layer or records of its own,
// which the report fills by hand or from a file.
enum TLirnDataType : std::int32_t { rdtQuery, rdtHandle };

class TLirnData;
class TLirnDatas;
class TDataSet;
class TField;
class IQueryControl;

// One field of a source as reading sees it; the kinds hold the value
// themselves or read it from a data-set field.
class TLirnField {
public:
  TLirnField() = default;
  virtual ~TLirnField() = default;
  TLirnField(const TLirnField&) = delete;
  TLirnField& operator=(const TLirnField&) = delete;

  virtual Variant GetValue() const = 0;
  virtual Variant GetAsVariant() const = 0;
  virtual std::string GetAsString() const = 0;
  virtual std::int32_t GetAsInteger() const = 0;
  virtual double GetAsFloat() const = 0;
  virtual double GetAsDateTime() const = 0;
  virtual bool GetAsBoolean() const = 0;
  virtual bool GetIsNull() const = 0;

  std::string Name;
  TFieldType DataType = ftUnknown;
  std::int32_t DataSize = 0;
  std::int32_t Size = 0;  // display width
  bool Nullable = true;
  std::int32_t ValueLength = -1;
  std::string Filter;
  bool Numeric = false;  // the reduced type is integer or float
};

class TLirnFields {
public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TLirnField* GetItem(int index) const {
    return index >= 0 && index < Count() ? FItems[static_cast<size_t>(index)].get() : nullptr;
  }
  // A hand field, its value unassigned.
  TLirnField& AddHField(const std::string& name, TFieldType dataType, std::int32_t size);
  // A query field over a data-set field.
  TLirnField& AddQField(TField* field);
  // Without regard to case, and exactly; -1 when none.
  int IndexOfName(const std::string& name) const;
  int IndexOfNameExact(const std::string& name) const;
  void Clear() { FItems.clear(); }

  TLirnData* Owner = nullptr;

private:
  std::vector<std::unique_ptr<TLirnField>> FItems;
};

// The records of a hand table, a value per field.
using TLirnRecord = std::vector<Variant>;
struct TLirnRecords {
  std::vector<TLirnRecord> Items;
};

// The texts of the cached fields of a source, an item per record and field;
// the format-string lookups read it.
struct TCashRec {
  Variant Value;
};

class TCashRecs {
public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TCashRec* GetItem(int index) {
    return index >= 0 && index < Count() ? &FItems[static_cast<size_t>(index)] : nullptr;
  }
  TCashRec& Add() { return FItems.emplace_back(); }

  // Makes room for that many cached fields (new ones unnamed, string typed).
  void SetFieldCount(int count) {
    FieldCount = count;
    FieldNames.resize(static_cast<size_t>(count));
    Fields.resize(static_cast<size_t>(count), nullptr);
    VarTypes.resize(static_cast<size_t>(count), 0);
  }
  // Appends a cached field: its upper-cased name, the field and the variant
  // type its lookup keys are converted to.
  void AddField(const std::string& upperName, TLirnField* field, std::int32_t varType) {
    FieldNames.push_back(upperName);
    Fields.push_back(field);
    VarTypes.push_back(varType);
    FieldCount = static_cast<std::int32_t>(FieldNames.size());
  }

  // As many as the CASH list names: a fixed table would drop the excess.
  std::int32_t FieldCount = 0;
  std::vector<std::string> FieldNames;  // upper-cased
  std::vector<TLirnField*> Fields;
  std::vector<std::int32_t> VarTypes;
  std::int32_t OrderField = -1;
  bool Ascending = true;

private:
  std::vector<TCashRec> FItems;
};

// What a kind of source does for each operation of reading.
struct TLirnDataOps {
  void (*First)(TLirnData& data);
  void (*Next)(TLirnData& data);
  bool (*Bof)(const TLirnData& data);
  bool (*Eof)(const TLirnData& data);
  bool (*Active)(const TLirnData& data);
  void (*Open)(TLirnData& data);
  void (*Close)(TLirnData& data);
  int (*FieldIndex)(TLirnData& data, const std::string& name);
  void (*SavePosition)(TLirnData& data);
  void (*RestorePosition)(TLirnData& data);
  int (*FieldCount)(const TLirnData& data);
  int (*RecordCount)(const TLirnData& data);
  void (*Refresh)(TLirnData& data);
  void (*ClearRecords)(TLirnData& data);
};

// A data source of a run or of a part, found by its alias. The model
// installs the operations of its kind and does the reading; the engine only
// holds, names and frees sources.
class TLirnData : public TCoObject {
  QEL_CLASS(TLirnData, TCoObject)

public:
  TLirnData();
  ~TLirnData() override;

  // Owned; co-linked, so that freeing it elsewhere clears the reference.
  TDataSet* DataSet() const noexcept { return FDataSet; }
  void SetDataSet(TDataSet* dataSet);
  void Notification(TComponent* component, TOperation operation) override;
  // The data set's statement control; nil when it has none.
  IQueryControl* GetQueryControl() const;

  void SetKind(TLirnDataType kind);
  // Back to an empty source of the kind; the fields stay.
  void Reset(TLirnDataType kind);
  TLirnField* FindField(const std::string& name) const;
  // The fields take the values of the current hand record (Null outside).
  void LoadRecord();
  TLirnRecord& AddEmptyRecord();
  void AppendCurrentRecord();
  void SetRecordValue(TLirnRecord& record, int fieldIndex);
  void DeleteLastRecord();
  // Items split at unescaped commas, each converted to its field's type.
  void AppendRecordFromText(const std::string& text);
  int RecordCountOrNone() const;

  // The operations of the kind (installed on first use when no kind was
  // set yet).
  const TLirnDataOps& Ops() const;
  void First() { Ops().First(*this); }
  void Next() { Ops().Next(*this); }
  bool Bof() const { return Ops().Bof(*this); }
  bool Eof() const { return Ops().Eof(*this); }
  bool Active() const { return Ops().Active(*this); }
  void Open() { Ops().Open(*this); }
  void Close() { Ops().Close(*this); }
  int FieldIndex(const std::string& name) { return Ops().FieldIndex(*this, name); }
  void SavePosition() { Ops().SavePosition(*this); }
  void RestorePosition() { Ops().RestorePosition(*this); }
  int FieldCount() const { return Ops().FieldCount(*this); }
  int RecordCount() const { return Ops().RecordCount(*this); }
  void Refresh() { Ops().Refresh(*this); }
  void ClearRecords() { Ops().ClearRecords(*this); }

  std::string Alias;
  bool Keep = false;  // survives -RepNew
  TLirnDatas* Owner = nullptr;
  TLirnDataType Kind = rdtQuery;
  mutable const TLirnDataOps* FOps = nullptr;
  TLirnFields Fields;
  std::unique_ptr<TLirnRecords> Records;  // hand kind
  bool AtBof = false;
  bool AtEof = false;
  bool IsActive = false;
  bool HasRecord = false;  // a current record for the row being read
  bool SavedHasRecord = false;
  std::int32_t RecIndex = 0;
  std::int32_t SavedRecIndex = 0;
  std::string SavedBookmark;  // query kind
  bool SavedAtStart = false;  // query kind without bookmarks
  std::shared_ptr<TCompileCode> SkipFormula;
  std::string RefreshFormat;       // the REFRESHBY text
  std::int32_t RefreshLevel = -2;  // -2 none, -1 every record
  bool Cached = false;
  TCashRecs* Cash = nullptr;  // owned
  std::string CashFieldsText;

private:
  TDataSet* FDataSet = nullptr;  // owned
};

class TLirnDatas {
public:
  TLirnDatas() = default;
  TLirnDatas(const TLirnDatas&) = delete;
  TLirnDatas& operator=(const TLirnDatas&) = delete;

  int Count() const { return static_cast<int>(FItems.size()); }
  // Inline: the reading of every row asks for its sources.
  TLirnData* GetItem(int index) const {
    return index >= 0 && index < Count() ? FItems[static_cast<size_t>(index)].get() : nullptr;
  }
  // A new empty source with its alias (the engine's own short form).
  TLirnData& Add(const std::string& alias);
  void Clear() { FItems.clear(); }
  // New slots are nil; slots past count are freed.
  void SetCount(int count);
  // The source whose alias, in upper case, is upperAlias; nil when none.
  TLirnData* FindByAliasUpper(const std::string& upperAlias) const;
  // Without regard to case; nil when none.
  TLirnData* FindByAlias(const std::string& alias) const;
  TLirnData& AddNewSource();
  TLirnData& AddNew(const std::string& alias, TLirnDataType kind);
  // The source of that alias closed, or a new one.
  TLirnData& FindOrAdd(const std::string& alias, TLirnDataType kind);
  void RemoveByAlias(const std::string& alias);

private:
  std::vector<std::unique_ptr<TLirnData>> FItems;
};

// ---- Hot column references ---------------------------------------------------

// How a hot reference chooses among the case columns of its field.
enum TSpecFieldType : std::int32_t { sftByHeadVal, sftByNum, sftLast, sftByFormula };

// A column reference marked with a tilde in a key's column list; the model
// parses the item and resolves it when the columns are laid out.
struct TSpecField {
  std::string Item;           // the item as the key gave it
  std::int32_t KeyStamp = 0;  // the flags of the key that named it
  bool FollowOn = false;      // the item before it was a reference too
  std::string PrevPlain;      // the plain item just before it
  // As the model parsed it: the key that named it (a TKeys row), the
  // choice, the body field (upper case, alias "A" when none was written),
  // the text before the tilde with what it gives, and the key's further
  // arguments as they were when the reference was recorded.
  std::int32_t KeyIndex = -1;
  TSpecFieldType SpecKind = sftLast;
  std::string Alias = "A";
  std::string FieldName;
  Variant HeadValue;
  std::string SpecText;
  std::int32_t Number = 0;
  std::shared_ptr<TCompileCode> SpecFormula;
  std::vector<std::string> Args;  // the second argument first
};

class TSpecFields {
public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TSpecField* GetItem(int index) const;
  TSpecField& Add(const std::string& item);

private:
  std::vector<std::unique_ptr<TSpecField>> FItems;
};

// ---- Columns, marks and united heads of a part --------------------------------

// A column's accumulators at one grouping level.
struct TTtlSum {
  double Sum = 0;
  std::int32_t ExistCount = 0;
  std::int32_t NotNullCount = 0;
  std::int32_t NotZeroCount = 0;
};

// Adds the counts of `from` to those of `to`, the sum aside.
inline void AddTotalCounts(TTtlSum& to, const TTtlSum& from) noexcept {
  to.ExistCount += from.ExistCount;
  to.NotNullCount += from.NotNullCount;
  to.NotZeroCount += from.NotZeroCount;
}

// A number's digits with "." decimals and the value they were made of,
// known by its type and bits (see KeepValueDigits). Held in place: they
// are put and read for every cell of a number, in one copy of the whole.
struct TValueDigits {
  static constexpr std::size_t kRoom = 32;  // past the longest general text
  TVarType Type = varEmpty;
  std::uint8_t Size = 0;
  std::uint64_t Bits = 0;
  std::array<char, kRoom> Text{};
};

// The fields of a column that the engine's keys and formulas set or read;
// the model adds the rest of a column and its behaviour.
class TCol {
public:
  TCol() = default;
  TCol(const TCol&) = delete;
  TCol& operator=(const TCol&) = delete;

  Variant Value;                 // the current value
  Variant* CurValue = &Value;    // the value that counts as current
  // The value of the previous row; unassigned before the first row. A
  // group break shows it while the tails of the ended groups are written.
  Variant PrevValue;
  // Reading: the value of the record being merged into a multi-record row,
  // the value the reading let go of, kept so that the next value read into
  // the column can reuse its text block, and whether the value came from a
  // record. Beside Value, as every row reads and moves them together.
  Variant RecValue;
  Variant ReadSpare;
  bool FromRecord = false;
  std::int32_t ValueCount = 0;
  bool ValueSet = false;
  std::vector<std::string> ValueFilter;
  bool ValueAllowed = false;
  bool FixedText = false;
  bool FixedTextActive = false;
  std::string FixedTextValue;
  std::string SavedFixedText;
  TFormatCommands* Format = nullptr;  // owned by the model's column
  TTtlType TotalKind = ttNone;
  std::int32_t TotalLevel = -1;  // -1: every row
  bool NumericTotal = false;
  std::vector<TTtlSum> Totals;   // one per grouping level, 0 the whole part
  // A row adds the same counts to every level's totals: AccumulateTotals adds
  // them here once, and they count in each level of Totals until
  // SettleCounts gives them to the levels. Whatever replaces, clears or
  // resizes a level's totals settles the counts first; whatever reads them
  // reads LevelTotal.
  TTtlSum PendingCounts;

  void SettleCounts() noexcept {
    if (PendingCounts.ExistCount == 0 && PendingCounts.NotNullCount == 0 &&
        PendingCounts.NotZeroCount == 0)
      return;
    for (TTtlSum& total : Totals) AddTotalCounts(total, PendingCounts);
    PendingCounts = TTtlSum{};
  }
  // The totals of the level with the counts not yet settled; empty for a
  // level the column has none of.
  TTtlSum LevelTotal(int level) const noexcept {
    if (level < 0 || level >= static_cast<int>(Totals.size())) return TTtlSum{};
    TTtlSum total = Totals[static_cast<size_t>(level)];
    AddTotalCounts(total, PendingCounts);
    return total;
  }
  std::vector<std::string> ListValues;
  std::vector<std::string> ListTexts;
  TFieldType FieldType = ftUnknown;
  std::string DisplayFormat;
  // Flat ODS, a date column whose text shows the time of day where the
  // value has one: its date style, and the style with the time of day that
  // such a cell takes in its place (made when first needed).
  std::string OdsDateStyle;
  std::string OdsDateTimeStyle;
  std::string TrueText;
  std::string FalseText;
  std::string NullText;
  TTypeSource Source = tsData;
  // Shared by the columns that AssignCol copied from one another, so that
  // the formula is freed with the last of them.
  std::shared_ptr<TCompileCode> Formula;
  Variant ConstValue;
  THorType HorType = htSimpleField;
  THor* HorCase = nullptr;
  std::int32_t HorBodyIndex = -1;  // position among its cross's body fields
  bool FixedCaseCol = false;       // a column of a case written by hand
  // The cell properties the first layout found, which hot references
  // start from at every layout.
  bool HotBaseSaved = false;
  TCellProp HotBaseProps;
  std::vector<TCellProp> HotBaseHeadProps;
  std::vector<TCellProp> HotBaseTailProps;
  bool Visible = true;
  bool SavedVisible = true;
  bool AutoWidth = false;
  double AutoWidthPercent = 0;
  bool AutoWidthTotals = false;
  std::int32_t Width = -1;  // -1: not yet set
  TCellProp Props;
  TCellProp SavedProps;
  bool WrittenInRow = false;
  bool WrittenInLayer = false;
  bool AllLayers = false;
  std::int32_t LayerCode = 0;

  // Identity: the source letter ("A" the main source, "@" a calculated
  // column) with its index (letter minus "A"), the field name and caption.
  std::string Alias = "A";
  std::int32_t AliasIndex = 0;
  std::string FieldName;
  std::string Caption;
  TFormatCommands* HeadText = nullptr;  // owned by the model's column
  std::string TotalFormat;
  std::int32_t CalcNumber = 0;  // orders the calculated columns
  // Written as a hidden spreadsheet column; with Visible, as the keys HIDE
  // and COLS left them (COLSIF puts them back).
  bool Hidden = false;
  bool SavedHidden = false;
  // Horizontal pages: the column's page, repeated on every page (Through),
  // its mask sub-columns and, per page, its first mask column.
  std::int32_t HPage = 1;
  bool Through = false;
  std::int32_t MaskSubCols = 1;
  std::vector<std::int32_t> PageMaskCols;
  // Width limits, -1 where not set; WIDTH is the default width.
  std::int32_t MinWidth = -1;
  std::int32_t MaxWidth = -1;
  std::int32_t DefWidth = -1;
  bool FitMask = false;
  bool MeasureHead = true;
  bool MeasureTotals = true;
  std::int32_t SampleCount = 0;
  // COLSIF: the condition, its action and the outline level it sets (-1
  // none); the outline level now and as the keys gave it.
  THideIfColCond HideIfCond = hicNone;
  TRowHideType HideIfAction = rhtNone;
  std::int32_t HideIfLevel = -1;
  std::int32_t OutlineLevel = -1;
  std::int32_t KeysOutlineLevel = -1;
  bool CrossTemplate = false;
  // Per grouping level: cell properties of the body, head and tail layers.
  std::vector<TCellProp> LevelProps;
  std::vector<TCellProp> HeadProps;
  std::vector<TCellProp> TailProps;
  TPackField Pack;
  bool Packed = false;
  bool SkipNull = false;
  // Reading (see the values beside Value above): whether the column is a
  // key field, the index of its field in its source (-1 not looked up, -2
  // none), and the records a packed column has merged.
  bool KeyField = false;
  std::int32_t FieldIndex = -1;
  std::int32_t PackCount = 0;
  // The widest left and right borders of the body cells (twips).
  std::int32_t MaxLeftBorder = 0;
  std::int32_t MaxRightBorder = 0;
  // Flat ODS cells of the column carry their value typed, not only as text.
  bool TypedValues = true;
  // Horizontal pages: the ordinal among the visible columns (1-based), and
  // the PAGE EMPTY values with the mark the row's value gets when it is one
  // of them. (The separators, the TOGETHER mark and ADDWIDTH's extra width
  // are the column keys' fields below.)
  std::int32_t VisibleNo = 0;
  std::vector<Variant> EmptyValues;
  bool ValueEmpty = false;
  // Writing rows: on the page being written; negative numbers shown red
  // (numeric columns NORED does not list), with the colour they replaced.
  bool OnPage = false;
  std::string HeadCellText;  // the head row's cell, apart from the body's Text
  bool RedShown = false;  // NegativeRed below says whether it may
  std::int32_t SavedFontColor = -1;
  // The cell text of the row, made from the value (or the glued pack).
  std::string Text;
  // Flat ODS: the last text of a number that was the digits of its value
  // with "." decimals, which its typed value is too.
  TValueDigits ValueDigits;
  bool PackTextMade = false;
  // The last text value the cell escaped for the document, with what the
  // escape made of it and the kind of escape (type, line break markup,
  // blanks): a column grouped on or sorted repeats its value row after row.
  struct TEscapedText {
    std::string Source;
    std::string Escaped;
    std::string LineBreak;
    TRepType RepType = rtNone;
    bool BlankAsNbsp = false;
    bool Kept = false;
    // Texts made in a row that the kept one did not match.
    std::uint32_t Misses = 0;
  };
  mutable TEscapedText EscapedText;
  // The automatic-width samples, made by the first one. Owned by this
  // column alone (a copy starts without); the shared pointer only carries
  // the deleter of a type the model defines.
  std::shared_ptr<TAutoWidths> WidthSamples;
  // Made from the column keys when the part's columns are made: the
  // source field (nil for a calculated column), the numeric flag, the width
  // added by ADDWIDTH, the line limit of MAXLINES (-1 none), negative numbers
  // in red, the mask span as the keys gave it, the IFMORELINES separators
  // (side: left and right, edge: top and bottom, each with its line count),
  // the compiled total format, whether the cells have their rules, the
  // row-span kind, the together-chain mark, and the text separators with
  // the lengths of the left and right ones.
  TLirnField* SourceField = nullptr;
  bool Numeric = false;
  std::int32_t AddWidth = 0;
  std::int32_t MaxLines = -1;
  bool NegativeRed = false;
  std::int32_t MaskSpan = 1;
  std::int32_t InitialMaskSpan = 1;
  std::int32_t SideSepLines = 32000;
  std::string SideSepLeft;
  std::string SideSepRight;
  std::int32_t EdgeSepLines = 32000;
  std::string EdgeSepTop;
  std::string EdgeSepBottom;
  TFormatCommands* TotalFormatCode = nullptr;  // owned by the part's FColFormats
  bool CellRules = false;
  TRowSpanType RowSpanKind = rstNoSet;
  std::int32_t TogetherMark = 0;
  std::string SepLeft;
  std::string SepRight;
  std::string SepBottom;
  std::int32_t SepLeftLen = 0;
  std::int32_t SepRightLen = 0;
  // ROWSPAN bound to the column: hidden borders, a changed text (compiled,
  // owned by the part's FColFormats) with its own cell properties, the
  // levels that end and compare the span (-1 unset; 2147483647 the last),
  // whether nulls join spans, and the group-rows level (-1 none).
  bool SpanHideBorders = false;
  bool SpanChangeText = true;
  TFormatCommands* HiddenTextFormat = nullptr;
  bool HasHiddenProps = false;
  TCellProp HiddenProps;
  std::int32_t SpanTerminateLevel = -1;
  std::int32_t SpanEqualLevel = -1;
  bool SpanIncludeNull = false;
  std::int32_t SpanGroupRowsLevel = -1;
  // The row-span runs: whether one starts at this row and whether it starts
  // only because group rows interrupted it; the rows left of the current run
  // while writing; the runs the preparation pass measured (made by the first
  // row; shared only to carry the deleter of a type the model defines); the
  // column's cell on each horizontal page; whether the cell shows its value's
  // text (not the hidden text); and the cell properties the span code sets
  // for the row, which the properties in effect may point to.
  bool SpanStarts = false;
  bool SpanTextFlag = false;
  std::int32_t SpanRowsLeft = 0;
  std::shared_ptr<TSaveRowSpans> SavedSpans;
  std::vector<TVirCell*> SpanPageCells;
  bool TextIsValue = true;
  TCellProp SpanProps;
  // Marks, as the preparation wires them to the column: the FOR body marks
  // and the body targets that list it, the FOR level marks that list it,
  // and each level target that lists it with whether it applied since its
  // level last changed. The row's marks merge into the body-mark and
  // level-mark records; MarkedProps is the record in effect for the row
  // (nil: Props). None of them is copied by AssignCol.
  std::vector<TMark*> ForBodyMarks;
  std::vector<MarkTarget*> BodyTargets;
  std::vector<TMark*> ForLevelMarks;
  struct TLevelTarget {
    MarkTarget* Target = nullptr;
    bool Applied = false;
  };
  std::vector<TLevelTarget> LevelTargets;
  TCellProp BodyMarkProps;
  TCellProp LevelMarkProps;
  const TCellProp* MarkedProps = nullptr;
};

// A list that owns its items, in the order they were added; what the run
// context needs of a part's columns, marks and united heads: add, read,
// count and empty.
template <class Item>
class TOwnedList {
public:
  TOwnedList() = default;
  TOwnedList(const TOwnedList&) = delete;
  TOwnedList& operator=(const TOwnedList&) = delete;

  Item& Add() {
    ++FChanges;
    return *FItems.emplace_back(std::make_unique<Item>());
  }
  // A new item at index (clamped to the ends).
  Item& Insert(int index) {
    index = std::clamp(index, 0, Count());
    ++FChanges;
    return **FItems.insert(FItems.begin() + index, std::make_unique<Item>());
  }
  Item* GetItem(int index) const {
    return index >= 0 && index < Count() ? FItems[static_cast<size_t>(index)].get() : nullptr;
  }
  int Count() const { return static_cast<int>(FItems.size()); }
  void Clear() {
    ++FChanges;
    FItems.clear();
  }
  // The item at from goes to index to, those between shifting by one; an
  // index outside the list changes nothing.
  void Move(int from, int to) {
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to) return;
    ++FChanges;
    auto item = std::move(FItems[static_cast<size_t>(from)]);
    FItems.erase(FItems.begin() + from);
    FItems.insert(FItems.begin() + to, std::move(item));
  }
  int IndexOf(const Item* item) const {
    for (int i = 0; i < Count(); ++i)
      if (FItems[static_cast<size_t>(i)].get() == item) return i;
    return -1;
  }
  // How many times items were added, inserted, moved or taken away: what
  // was worked out from the items holds while the count stays.
  std::uint64_t Changes() const { return FChanges; }

private:
  std::vector<std::unique_ptr<Item>> FItems;
  std::uint64_t FChanges = 0;
};

class TCols : public TOwnedList<TCol> {};
class TUnionCols : public TOwnedList<TUnionCol> {};

// What a case or the ELSE of a -Mark formats, and for a body mark what it
// does with the row: the case values (the formula's value is looked up
// among them), the columns, the grouping levels and row layers, the cell
// properties its sub-keys set (the others unset), and the row action.
struct MarkTarget {
  std::vector<Variant> Values;
  std::string ColList;
  std::vector<std::int32_t> Levels;
  std::uint32_t Layers = 0;  // bit n for TGroupLayer n
  TCellProp Props;
  // The list names "CurCol" and the column is in the mark's FOR list: the
  // target formats a column only while it is the current one.
  bool CurColOnly = false;
  std::int32_t MarkLevel = -1;
  TRowHideType RowAction = rhtNone;
};

// One case of a -Mark.
struct TMarkCase : MarkTarget {};

class TMarkCases : public TOwnedList<TMarkCase> {};

// A conditional format of -Mark: the grouping level it is for (-1 the body),
// its compiled formula, its FOR column list, its cases, which go with it,
// and its ELSE branch. Their application belongs to the model.
struct TMark {
  std::int32_t Level = -1;
  std::unique_ptr<TCompileCode> Formula;
  std::string ForCols;
  TMarkCases Cases;
  bool HasElse = false;
  MarkTarget Else;
};


class TMarks : public TOwnedList<TMark> {};

// One output column of a horizontal page. Width: characters for text
// reports, twips for the others; negative for none, which gives no column
// style. The outline level groups columns of flat ODS.
struct TMaskSubCol {
  std::int32_t Width = -1;
  bool WidthSet = false;
  bool Visible = true;
  std::int32_t OutlineLevel = 0;
  std::string Name;
};

// The output columns of one horizontal page; the writers add their
// operations.
class TMaskSubCols : public TOwnedList<TMaskSubCol> {
public:
  TMaskSubCol& AddCol(std::int32_t width, bool visible, std::int32_t outlineLevel);
  // The sum of the widths of all columns.
  std::int32_t TotalWidth() const;
  // With copySetWidths, every column both lists have takes the source's
  // width where the source marked it set (and not negative), and is marked
  // set; then the source's further columns are appended.
  void CopyWidths(const TMaskSubCols& source, bool copySetWidths);
};

// ---- The data of a run and of its parts ------------------------------------------

// What a part keeps for one horizontal page: the table width, the output
// sub-columns, the body and text row templates and the group rows.
struct TPartPageRecord {
  std::int32_t TableWidth = 0;
  TMaskSubCols* SubCols = nullptr;  // owned by the model
  TVirRow* BodyRow = nullptr;       // owned by the model
  TVirRow* TextRow = nullptr;       // owned by the model
  TGrpRows* GrpRows = nullptr;      // owned by the model
};

// The key fields of one link number, as many on each side as LINK names.
struct TLinkKeys {
  std::vector<std::string> First;
  std::vector<std::string> Second;
  std::int32_t PairCount = 0;
};

// Options of the spreadsheet and word-processor writers, at their reset values.
struct TDocOptions {
  std::int32_t View = -1;
  bool Mirror = false;
  bool BlackAndWhite = false;
  bool GridShown = true;
  bool HeadingsShown = true;
  bool OutlineSymbols = true;
  bool SummaryRowsAbove = true;
  bool SummaryColsRight = false;
  bool TabsGiven = false;
  bool TabsShown = false;
  bool HScrollBar = true;
  bool VScrollBar = true;
  std::int32_t FitWidth = -1;
  std::int32_t FitHeight = -1;
  std::int32_t PrintScale = -1;
  std::int32_t Zoom = -1;
  std::int32_t Protection = 0;  // bit n for protection option n
  std::int32_t FreezeRows = 0;
  std::int32_t FreezeRowsLayer = glNone;
  std::string ThroughRows;
  std::int32_t ThroughRowsFirstLayer = glNone;
  std::int32_t ThroughRowsLastLayer = glNone;

  // The frozen and title rows, which every sheet of a document starts from
  // afresh.
  void TakeSheetRows(const TDocOptions& from) {
    FreezeRows = from.FreezeRows;
    FreezeRowsLayer = from.FreezeRowsLayer;
    ThroughRows = from.ThroughRows;
    ThroughRowsFirstLayer = from.ThroughRowsFirstLayer;
    ThroughRowsLastLayer = from.ThroughRowsLastLayer;
  }
};

// The part's replacement text of -ReplaceRep and its compiled format.
struct TTextObject {
  std::string Text;
  TFormatCommands* Object = nullptr;
};

class TRecordLayout;

// How the reading of a row of one record takes a column: whether it takes
// its field from the record, and for a field whose value is its record slot
// as it stands, the slot and the way it reads (the model's code); a column
// without a layout takes its field the general way.
struct TColumnRead {
  TCol* Col = nullptr;
  const TRecordLayout* Layout = nullptr;
  std::int32_t Slot = -1;
  std::uint8_t Read = 0;
  bool Stored = false;  // the slot is in the stored record, not the calculated one
  bool TakesField = false;
  bool Packed = false;
};

// The reading of the part's rows of one record, worked out once rather
// than per row and column: kept while the row's source, its data set and
// that data set's fields stay, and made anew at the start of every pass
// (the columns' sources and fields are settled before a pass reads).
struct TRowReadPlan {
  bool Made = false;
  const TLirnData* Source = nullptr;
  const TDataSet* DataSet = nullptr;
  std::uint64_t FieldsVersion = 0;
  std::int32_t RowSource = -1;
  std::uint64_t ColumnsChanges = 0;  // the part's columns as the plan read them
  std::vector<TColumnRead> Columns;
};

// The fields of a report part that the engine, the model and the writers
// share. Object fields marked "owned" are freed by the part.
struct TReportPartData {
  TCols FCols;
  TGroupBys FGroupBys;
  TMarks FMarks;
  std::vector<std::unique_ptr<THors>> FHors;  // one empty expansion at creation
  TUnionCols FUnionCols;
  TIfMoreLines FIfMoreLines;
  std::unique_ptr<TSpecFields> FSpecFields;  // made with the first hot reference
  bool FResumePending = false;
  std::int32_t FResumeLevel = 0;
  bool FStarted = false;
  bool FCrossCalc = false;
  TCellDescs* FCellDescs = nullptr;  // owned
  TSaveHead* FCurSaveHead = nullptr;
  std::string FTableAttrs;
  std::string FHeadTag;
  std::string FBodyTag;
  std::int32_t FUnderlineKind = 0;
  std::string FUnderlineText;
  bool FKeepTotals = false;
  TRowReadPlan FReadPlan;
  std::int32_t FRowLimit = 0;
  std::int32_t FCaseConv = 0;   // 1 upper, -1 lower
  std::int32_t FCharWidth = 89;  // twips; the context's value
  std::vector<std::int32_t> FMaskLevelList;
  TValOnDiaps FMaskLevels;
  TValOnDiaps FMaskCols;
  std::int32_t FCurLevel = 0;
  std::int32_t FSavedLevel = 0;
  std::int32_t FTotalsLevel = 0;
  bool FRowNotCounted = false;
  bool FBuildTable = false;
  TTextObject FReplaceText;
  std::int32_t FRowKind = 0;
  TLirnDatas FDatas;  // addressed by letter, "A" the first
  bool FNewHeadTable = false;
  TCalcCols* FCalcCols = nullptr;  // owned
  bool FPacksOn = false;
  TSavePackVars* FSavePackVars = nullptr;  // owned
  TSaveTtls* FSaveTtls = nullptr;          // owned
  TSaveHeads* FSaveHeads = nullptr;        // owned
  bool FCopyActive = false;
  bool FRowWritable = false;
  bool FRowExists = false;
  bool FRowVisible = false;
  std::int32_t FRowVisibility = 0;
  std::int32_t FAllRows = 0;
  std::int32_t FExistRows = 0;
  std::int32_t FVisibleRows = 0;
  bool FStick = false;
  bool FGroupsOn = false;
  bool FCrossOn = false;
  bool FAutoWidths = false;
  bool FMoreRows = false;
  bool FEof = false;
  bool FRowSpansOn = false;
  TCellProp FCellProps;
  bool FContinueOnLevel = false;
  bool FClosePageTables = false;
  bool FShowColNames = false;
  bool FASCII = false;
  std::int32_t FWriteState = 0;  // 0 not written, 1 interrupted, 2 written
  bool FRefreshByLevel = false;
  // -TextSplit: the limit (2147483647 when not a number) and the split kind.
  std::int32_t FTextSplitLimit = 2147483647;
  TCellSplitType FTextSplitKind = cstNoSet;

  // ---- What the model and the writers keep in a part as it is built ----
  // Structure.
  std::int32_t FNumColsInFront = 0;  // numbering columns before the others
  std::int32_t FSaveTtlsCursor = 0;
  std::int32_t FSavePackVarsCursor = 0;
  std::vector<TPackField> FPackVars;  // the pack variables
  std::int32_t FPackVarLevel = 0;     // the deepest pack-variable level
  std::vector<TPartPageRecord> FPageRecords;  // one per horizontal page
  std::int32_t FColOrderStart = 0;
  std::int32_t FColOrderLastPlaced = 0;
  std::vector<std::int32_t> FMaskWidths;  // -1 for a skipped column
  TCellProp FTextCellProps;
  // Data.
  std::int32_t FQueryNo = 0;  // 1 after REPQ and LINK, advanced by LINK
  // Link number k at index k - 1; grows with every LINK, without a limit.
  std::vector<TLinkKeys> FLinkKeys;
  // Per linked source, its pairs (main field index, linked field index).
  std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>> FLinkPairs;
  std::int32_t FCurRowSource = 0;
  std::int32_t FPrevRowSource = 0;
  bool FMainEof = false;
  bool FMainEofSaved = false;
  // The main source's record count the progress numbers still owe, when
  // counting a forward-only query would have read it all before its first
  // row: how many times it goes into the run's prepared and total expected
  // records, and whether it is the run's expected records of the part.
  bool FProgressCountOwed = false;
  std::int32_t FProgressPreparedShare = 0;
  std::int32_t FProgressTotalShare = 0;
  bool FProgressPartCount = false;
  bool FRecordPending = false;
  bool FMultiRecordRows = false;  // key fields fold records into a row
  std::int32_t FRecordPos = 0;
  std::int32_t FRecordsDone = 0;
  bool FSourcesNeedKeys = false;
  bool FRefreshPartEachRec = false;
  bool FRefreshPartByLevel = false;
  bool FRefreshRunEachRec = false;
  bool FRefreshRunByLevel = false;
  // The current row.
  std::int32_t FChangedLevel = -1;
  std::int32_t FNewHeadByLevel = -1;
  std::int32_t FNewHeadByBreakLevel = -1;
  bool FNewHeadByGiven = false;
  std::int32_t FCurNewHeadLevel = -1;
  bool FResuming = false;
  TRowHideType FRowAction = rhtNone;
  TRowHideType FPartRowAction = rhtNone;  // MAX
  std::int32_t FGroupChangeLevel = -1;
  std::int32_t FMarkedBodyLevel = -1;
  std::int32_t FLastLevelIndex = 0;
  std::int32_t FDeepestMinMaxLevel = -1;
  std::array<std::int32_t, 3> FShownRows{};  // all, existing, visible
  std::int32_t FRowOutlineLevel = 0;
  std::int32_t FDefaultOutlineLevel = 0;
  bool FDefaultRowHidden = false;
  bool FBodyRowsHidden = false;
  bool FBodyRowsWritten = false;
  std::int32_t FBodyOutlineLevel = 0;
  bool FFinished = false;
  std::int32_t FFinishState = 0;  // a TRepPartFinishState
  std::int32_t FPartRowCounter = 0;
  // Flags and settings.
  bool FOutputPass = false;
  // Set while the preparation pass reads the rows of a part where nothing
  // reads the body texts it would make (no row spans, no cross table).
  bool FPrepTextsUnread = false;
  // Cell texts the preparation pass kept for the output pass (none when
  // unset); freed when the part's output pass ends or the build fails.
  std::shared_ptr<TKeptCellTexts> FKeptTexts;
  bool FBuilt = false;
  bool FStyledOutput = false;
  bool FPrepareNeeded = false;
  bool FPrepPassNeeded = false;
  bool FTotalsFirst = false;
  bool FColsIfUsed = false;
  bool FRowsIfUsed = false;
  bool FHasCaseGrids = false;
  bool FHasAutoCrosses = false;
  bool FHasRecCrossFormulas = false;
  bool FHasCalcCrossCols = false;
  bool FHasNumHeads = false;  // "NUM:" headers
  bool FHasHotHeads = false;
  bool FHasHotRefs = false;
  bool FHasHotRefsInCross = false;
  bool FCrossCaseGrid = false;
  bool FMaskSpanStyle = false;
  bool FAddWidthUsed = false;
  bool FMarkUsed = false;
  // Marks exist, FOR marks, body marks, body marks without FOR, level marks
  // without FOR, level marks.
  std::array<bool, 6> FMarkFlags{};
  bool FMarkForLevelGiven = false;
  bool FPackedCols = false;
  bool FPackVarsOn = false;
  bool FPackAverages = false;
  bool FOwnStyleSpans = false;
  bool FBreaksOn = false;
  bool FFileBreaks = false;
  bool FPageBreaks = false;
  bool FMayBreakPages = false;
  bool FGroupRowLimits = false;
  bool FMinMaxGiven = false;
  std::array<bool, 4> FCalcKinds{};  // AfterAll, AfterGroup, BeforeGroup, ForEachRec
  bool FHasCalcFields = false;  // some calculated field of -CalcField, -PP or -GP
  bool FHasLimitedCross = false;  // a cross with row or column limits
  bool FCrossFill = false;        // a limited cross fills missing cells
  bool FConstCols = false;
  bool FTotalFormat = false;
  bool FFormulaOn = false;
  bool FSkipNull = false;
  bool FSkipNullCols = false;  // some column is in SKIPNULL
  bool FMainEmpty = false;
  bool FMultiRowHead = false;
  bool FAddCols = true;
  bool FCopyGiven = false;
  std::int32_t FCopyLevel = 2147483647;  // none
  std::int32_t FCopies = 2;
  TFormatCommands* FCopyTextFirst = nullptr;    // owned by the model
  TFormatCommands* FCopyTextBetween = nullptr;  // owned by the model
  TFormatCommands* FCopyTextLast = nullptr;     // owned by the model
  // The three texts above were compiled by the COPY keys, which free them
  // when they give new ones and when the run goes.
  bool FCopyTextsCompiled = false;
  std::string FCopyBetweenText;
  std::vector<std::string> FCopyLines;
  bool FCopyRecording = false;
  std::int32_t FStickMode = 0;  // a line per piece, Tail, or All
  bool FTabular = false;        // every report type but text
  bool FPageEmptyGiven = false;
  bool FCountsPageRows = false;  // a ROWHEIGHT rule names single rows of a layer
  bool FCellsOwnFormats = false;
  std::int32_t FFreezeCols = 0;  // -1 with a column name
  std::string FFreezeColsName;
  bool FThroughColsGiven = false;
  std::string FThroughColsRange;
  std::string FThroughColsFirst;
  std::string FThroughColsLast;
  bool FColFitsGrid = false;
  bool FLastPart = false;
  bool FTailNeedsValues = false;
  std::string FLineBreakText;  // "\par " for RTF, "<BR>" for HTML and Excel
  // The row-count rule of the last grouping level: up to Limit existing
  // rows (Limit above 0) the row takes VisibilityIn and is hidden with
  // HideIn; beyond it, or without a limit, VisibilityOut and HideOut.
  std::int32_t FRowCountLimit = 0;
  std::int32_t FRowVisibilityIn = 0;
  std::int32_t FRowVisibilityOut = 0;
  bool FRowHideIn = false;
  bool FRowHideOut = false;
  // The column split waits for the first row; the widths changed since the
  // pages were laid out.
  bool FColSplitPending = false;
  bool FWidthsPending = false;
  // -Stick: line feeds between the parts except before the tail.
  bool FLineFeedsButTail = false;
  // The format strings compiled for the columns (captions, body and total
  // formats, cell formulas); freed with the part or when the columns are
  // made again.
  std::vector<std::shared_ptr<TFormatCommands>> FColFormats;
  bool FHasKeyFieldSources = false;  // a source has packed or cross columns

  TReportPartData() { FHors.push_back(std::make_unique<THors>()); }
};

// The fields of a report run that the engine, the model and the writers
// share, at their creation values. Object fields marked "owned" are created
// and freed by the run context.
// The run being built: set by the report entry for the length of one run,
// nil otherwise. Report formulas read the report through it.
extern TRF* LirnRunContext;

struct TRFData {
  // Run, parts and data
  TRepType FRepType = rtNone;
  TComponent* FOwnerComp = nullptr;
  TDlgRep* FDlgRep = nullptr;
  TDlgMems* FDlgMems = nullptr;  // owned
  bool FKeyPressed = false;
  TReportParts* FParts = nullptr;  // owned
  TReportPart* FCurPart = nullptr;
  TCols* FCurCols = nullptr;
  TGroupBys* FCurGroupBys = nullptr;
  TMarks* FCurMarks = nullptr;
  TUnionCols* FCurUnionCols = nullptr;
  TCol* FCurCol = nullptr;
  TLirnDatas FDatas;  // the run's own sources, by alias
  std::string FScriptText;
  bool FStopped = false;
  TLirnPars* FPars = nullptr;  // the entry's
  bool FPausesOn = false;
  // Set by an entry that nobody watches (a stored job): no error or end of
  // the run waits there for a key.
  bool FUnattended = false;
  TFormatCommands* FRepFileFmt = nullptr;  // owned
  std::int32_t FRepFileLimit = 0;
  // The name being written holds a value from data, or the environment's
  // folder: RepFile is data then.
  bool FRepFileFromData = false;
  std::string FRepFile;
  std::string FFilesFolder;
  TReports* FReports = nullptr;          // owned until the entry takes it over
  TInputParams* FInputParams = nullptr;  // owned
  std::string FDBName = "QEL";
  TDBLinks* FDBLinks = nullptr;  // owned
  double FVersion = 4.0101;

  // Composite reports and message texts
  bool FContinueNext = false;
  bool FContinued = false;
  bool FShowKeyMes = false;
  bool FShowInfo = false;
  std::string FOnDoingText;
  std::string FOnSQLText;
  std::string FOnFileText;
  std::string FOnPrepareText;
  std::string FOnPrepareEnd;
  std::string FOnOkText;
  std::string FOnSuccessText;
  std::string FOnTryExecText;
  bool FShowProgress = true;
  std::int32_t FProgressDelay = 10000;
  // The build's progress; ticks and times in milliseconds. A state switch
  // adds the time since the last one to the state left.
  TLirnProgressState FProgressState = rpsNone;
  std::int32_t FProgressStartTick = 0;   // the build began
  std::int32_t FProgressSwitchTick = 0;  // the last state switch
  std::int32_t FProgressSwitchRecs = 0;  // records done at the last switch
  std::int32_t FProgressPreparedRecs = 0;  // expected records of the parts prepared so far
  std::int32_t FProgressPartRecs = 0;      // expected records of the current part
  std::array<std::int32_t, 4> FProgressStateTimes{};  // by TLirnProgressState
  std::int32_t FProgressNextTick = 0;  // the next refresh is due
  std::int32_t FProgressTotalRecs = 0;
  std::int32_t FProgressDoneRecs = 0;
  // A query of the run is with the server, which has not answered yet: no
  // record is known, so neither is the share done nor the time left.
  bool FProgressAwaitingAnswer = false;
  TForm* FProgressForm = nullptr;  // owned; made by the first refresh
  TLirnProgressFrame* FProgressFrame = nullptr;  // on FProgressForm
  std::int32_t FTraceKeyLen = 0;
  std::int32_t FTraceArgsLen = 0;
  std::int32_t FTraceLineCount = 0;
  std::string FTitleTag;
  bool FMesToScreen = true;
  bool FOutOpen = false;
  std::string FOutFileName;
  bool FDebug = false;
  bool FTraceFirst = true;
  std::int32_t FTraceTick = 0;
  bool FStepMode = false;

  // Key state, document options and callbacks
  std::string FColOrder;
  std::string FPPDefs;
  std::unique_ptr<THLirnPages> FHPages;
  std::int32_t FHistoryStart = 0;
  std::vector<TPPCol> FPPCols;
  std::vector<TPackField> FPacks;  // the definitions of -Pack, searched from the last
  std::string FDefFontName = "Times";
  std::int32_t FDefFontSize = 20;  // half points
  std::int32_t FDefFontStyle = 0;
  bool FSavedRowMode = false;
  bool FReplaceRep = false;
  bool FSampleMode = false;
  bool FModalPause = false;
  TRepStyles* FStyles = nullptr;   // owned
  TRepStyles* FStyles2 = nullptr;  // owned
  TRepStyles* FStyles3 = nullptr;  // owned
  TStringList* FStyleNames = nullptr;  // owned
  TRepColors* FColors = nullptr;       // owned
  std::string FTitle;
  TDocOptions FDocOptions;
  std::int32_t FRowsWritten = 0;
  std::string FNamesText;
  std::function<void(const std::string&)> FOnMessage;
  // The caller's error callback: when set, every reported error (its code
  // and text) goes to it instead of the message window.
  std::function<void(std::int32_t code, const std::string& text)> FOnError;
  std::int32_t FRecsInRow = 0;
  std::int32_t FSubDepth = 0;
  std::array<std::int32_t, 999> FSubStack{};
  TObject* FPartCarry = nullptr;       // owned
  TTextSizes* FTextSizes = nullptr;    // owned
  std::int32_t FCharWidth = 89;
  std::int32_t FPrepareTime = 0;
  std::int32_t FOpenTime = 0;
  std::int32_t FExecTime = 0;
  std::int32_t FRepQTime = 0;
  std::int32_t FQueryStart = 0;
  std::int32_t FBuildTime = 0;
  std::int32_t FPrepareRepTime = 0;
  std::int32_t FPrepPassTime = 0;
  std::int32_t FPassTime = 0;
  std::int32_t FCalcTime = 0;
  std::int32_t FMarkTime = 0;
  std::int32_t FWriteTick = 0;
  std::int32_t FRepOpenTime = 0;
  // The document -RepOpen could not open (no program to open it), named
  // by the error that ended the run; empty otherwise.
  std::string FUnopenedRepFile;
  TReportFrames FFrames;
  bool FDialogShowing = true;
  std::int32_t FSQLTimeout = 300;
  bool FExitActionsOn = false;
  bool FExitPause = false;
  bool FExitListVars = false;
  bool FShowReport = false;
  bool FLayerTotals = false;
  std::int32_t FCurHPage = 0;
  std::int32_t FCurLayerLevel = 0;
  // Writer state: the sections of the current file, the open row groups of
  // a flat ODS table, and whether the document has several sheets, a flat
  // ODS page break is pending, a flat ODS part is finished, and styles are
  // being inserted.
  std::int32_t FSectionCount = 0;
  std::int32_t FODSGroupDepth = 0;
  bool FMultiSheet = false;
  bool FODSBreakPending = false;
  bool FODSPartFinished = false;
  bool FInsertingStyles = false;
  std::int32_t FSheetNo = 0;
  std::int32_t FPartNo = 0;
  std::string FSheetName;
  bool FFirstRecord = false;
  TMaskSubCols* FMaskSubCols = nullptr;  // owned
  bool FPageBreakPending = false;
  TSheetNames* FSheetNames = nullptr;    // owned
  bool FEscapeCells = false;
  std::string FLineBreakMarkup;
  bool FBlankAsNbsp = false;
  bool FInterrupted = false;
  std::int32_t FWriterStage = 0;
  std::vector<TRowSpanPrevProp> FRowSpanDefs;
  std::string FNewHeadBy;
  TprepArgsKeys FPrepArgsKeys;
  std::vector<TCalcFieldKind> FCalcFieldKinds;
  std::int32_t FGraphicUnits = 0;
  std::string FSepStr;
  bool FContinuePart = false;
  std::int32_t FQueryRefreshLevel = 0;
  bool FRowHeightRulesOn = false;
  std::vector<TRowHeightData> FRowHeightRules;
  bool FHTMLImport = false;
  bool FFirstPart = true;  // until the first -RepNew

  // Working state of the keys, read by their parameters and end handlers
  std::int32_t FRepQRecCount = 0;  // records of the last -RepQ
  bool FAppend = false;            // -Append
  bool FTailTextsSet = false;
  TGroupBy* FCurGroupBy = nullptr;
  std::int32_t FCurLayerSide = 0;  // 0 head, 1 tail
  // The cell-setting record of -Head or -Tail that the side words after its
  // parameter add to; -1 when that setting found no room.
  std::int32_t FCellSettingIndex = -1;
  std::int32_t FCurGroupLevel = 0;
  std::int32_t FCellBorderValue = 0;
  TRepType FHFFormat = rtNone;  // FOR of a page header, footer or row height; rtNone: every type
  std::int32_t FHFSpace = 0;
  std::string FHFText;
  std::int32_t FRowsLessRows = 0;
  TRowHideType FRowsLessAction = rhtNone;
  TRowExistKind FRowsLessKind = rekNone;
  std::uint32_t FRowsLessParts = 0;
  THors* FCurHors = nullptr;
  std::string FPPLevels;
  std::string FPPName;
  std::string FPPFormula;
  std::string FPPType;
  std::string FPPCaption;
  std::string FPPHAlign;
  std::string FPPVAlign;
  std::string FPPLeadZero;
  TRowExistKind FPPRowsKind = rekNone;
  std::int32_t FLayerTextParts = 0;
  std::int32_t FLayerTextBefore = 0;
  std::int32_t FLayerTextAfter = 0;
  std::int32_t FHotRefCount = 0;
  // -InsertIntoTable: the source alias, the target table, the destination
  // and source field lists and their format pairs.
  std::string FInsertAlias;
  std::string FInsertTable;
  std::string FInsertDestFields;
  std::string FInsertSourceFields;
  std::vector<std::string> FInsertFormats;
  bool FSampleNoExit = false;  // -OnSample NoExit
  std::int32_t FCurRowSpanRule = -1;  // index into FRowSpanDefs
  // The query being declared by -RepQ, -Open, -Insert, -Exec and -TryExec.
  std::string FQueryAlias;
  std::string FQueryWorkText;  // also the column list of -IfMoreLines
  std::string FQuerySQL;       // the SQL as written, or the skip expression
  std::string FQuerySQLEvaluated;
  TLirnData* FQueryData = nullptr;  // the source being filled
  bool FQueryFlag = false;
  std::string FQueryCacheFields;   // -Open Cash
  std::string FQueryOrderField;
  bool FQueryDescending = false;
  bool FQueryManualTable = false;  // the fields are declared by hand
  std::string FQueryStatement;
  std::string FQuerySaveFile;
  std::string FQueryFieldsFrom;    // the FIELDSFROM alias
  std::string FQueryFormats;       // format strings of the query keys
  // FIELDS or FIELDSOFTABLE of the query being declared: the field list or
  // the table whose fields the hand table takes.
  std::string FQueryHandDef;
  std::string FQuerySkipExpr;  // SKIPRECORDS
  // FIELDSFROM: the format strings NAME, TYPE, NULLABLE, VALUELEN, FILTER.
  std::array<std::string, 5> FQueryFieldFormats;
  bool FQueryFormatsPending = false;
  // -RepQ ReadFile and FieldsFrom: the reading rules made so far, and the
  // field being declared.
  TObject* FReadFileRules = nullptr;  // owned by the model's data source
  std::string FDeclFieldName;
  std::int32_t FDeclFieldType = 0;
  bool FDeclFieldNullable = false;
  std::int32_t FDeclFieldSize = 0;
  std::string FDeclFieldFilter;
  // -Head and -Tail: the texts or frame names before and after the table.
  std::string FLayerBeforeText;
  std::string FLayerAfterText;
  // -Mark: the mark and its case being declared, the case's formats, and
  // two border values.
  TMark* FCurMark = nullptr;
  MarkTarget* FCurMarkTarget = nullptr;  // the case or ELSE the cell sub-keys write to
  std::int32_t FCurMarkCase = -1;
  std::vector<std::string> FMarkCaseFormats;
  std::int32_t FMarkBorderValue = 0;
  std::int32_t FMarkBorderValue2 = 0;
  TUnionCol* FCurUnionCol = nullptr;  // -ColSpan
  TPackField* FCurPackVar = nullptr;  // -Pack, -PackVar
  bool FBreakPageMayBeNext = false;   // -BreakPage MayBeNext
  // The preparation pass: the last mask and the last prepared-argument
  // entry that the column key lookups wrote.
  std::int32_t FLastMaskIndex = -1;
  std::int32_t FLastPrepArgsIndex = -1;
  TRowHeightData FRowHeightDecl;  // -RowHeight being declared
  // -RowHeight's three texts as read, until its end: layer codes, condition
  // and height.
  std::string FRowHeightMask;
  std::string FRowHeightCond;
  std::string FRowHeightText;

  // The data and the position of the build, as the model and the writers
  // keep them.
  std::int32_t FMainQueryNo = 0;  // the main-query ordinal
  bool FStateWasReset = false;    // hot property backups are taken at the next layout
  bool FCommandLine = false;
  bool FKeyFieldsGiven = false;
  bool FNoKeyFieldsGiven = false;
  TMeasUnit FWidthDefaultUnit = muChar;
  TMeasUnit FWidthUnit = muChar;  // muTwip but for the types None and Text
  bool FNoTableMode = false;
  std::int32_t FCurLevel = 0;
  bool FPartLevelCounters = false;  // the part's level flag for the row counters
  std::int32_t FBreakLevel = -1;    // the group level that breaks at the current row
  std::int32_t FSubRowCounter = 0;  // of the group row limits
  std::int32_t FRecordsRead = 0;
  bool FWritingHead = false;
  bool FInTail = false;
  bool FInHeadRow = false;
  TGroupLayer FCurLayer = glNone;
  std::int32_t FCurLayerStartRow = 0;  // the first page's row count when it began
  std::int32_t FLastOutputKind = 0;    // a TPrintLayerType; pltStart is 0
  std::string FNextSheetName;
  std::int32_t FPartRecCount = 0;
  std::int32_t FRunRecTotal = 0;
  std::string FMesCaption;  // the caption of the message window
  TObject* FJobFrame = nullptr;  // the job frame that started the run, not owned

  // Output objects of the writers.
  TObject* FFormatRegistry = nullptr;  // TFormatStringReestrs, owned; freed by each reset
  // The frameset and sheet files of a multi-sheet document.
  std::array<std::vector<std::string>, 4> FSheetWriterLists;
  // Flat ODS: the current table, its settings, the page layouts and the
  // header and footer texts per sheet.
  std::string FODSTableName;
  // The grouping level of the row that opens a page's table (-1 none): a
  // flat ODS table takes its name from that level's sheet-name format.
  std::int32_t FTableOpenLevel = -1;
  std::vector<std::string> FODSTableSettings;
  std::vector<std::string> FODSPageLayouts;
  std::vector<std::string> FODSHeaderFooters;
  std::int32_t FODSHeadRowFirst = 0;
  std::int32_t FODSHeadRowLast = 0;
  // Print titles: the column range ("A:C") current, pending and whether set;
  // the row range (0 = not set) with its layers (glNone = not set) and levels.
  std::string FPrintTitleCols;
  std::string FPrintTitleColsPending;
  bool FPrintTitleColsSet = false;
  std::int32_t FPrintTitleRowFirst = 0;
  std::int32_t FPrintTitleRowLast = 0;
  TGroupLayer FPrintTitleFirstLayer = glNone;
  TGroupLayer FPrintTitleLastLayer = glNone;
  std::int32_t FPrintTitleFirstLevel = 0;
  std::int32_t FPrintTitleLastLevel = 0;
  std::int32_t FFreezeCols = -1;
  std::int32_t FFreezeColsSaved = -1;
  std::int32_t FFreezeRowsLevel = 0;
  std::int32_t FThroughRowsFirstLevel = 0;
  std::int32_t FThroughRowsLastLevel = 0;
  std::array<std::int32_t, 2> FThroughRowCounters{};
  std::string FTagTitleFormat;  // -Tag Title
  std::vector<std::int32_t> FRowBreaks;
  // The per-sheet values as the FREEZEROWS and THROUGHROWS keys gave them,
  // for every new sheet or file to start from again.
  TDocOptions FSheetKeyOptions;
  std::int32_t FSheetKeyTitleRowFirst = 0;
  std::int32_t FSheetKeyTitleRowLast = 0;
  std::array<std::int32_t, 2> FSheetKeyThroughCounters{};
  // The Excel-HTML defined names (print titles) of the document so far.
  std::string FDefinedNames;
};

}  // namespace qel
