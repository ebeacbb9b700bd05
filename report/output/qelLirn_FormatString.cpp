#include "report/output/qelLirn_FormatString.h"

#include <deque>
#include <stdexcept>

#include "core/qelcls.h"
#include "core/qelunits.h"
#include "platform/classes/object.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/floats.h"
#include "platform/rtl/format.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/strutils.h"
#include "report/engine/qelLirn_ArgWords.h"
#include "report/engine/qelLirn_CodePages.h"
#include "report/engine/qelLirn_Files.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_Keys.h"
#include "report/engine/qelLirn_Lib.h"
#include "report/engine/qelLirn_Main.h"
#include "report/engine/qelLirn_Markup.h"
#include "report/engine/qelLirn_SQLData.h"
#include "report/engine/qelLirn_WordWrap.h"
#include "report/model/qelLirn_Cols.h"
#include "report/output/qelLirn_CellMarkup.h"
#include "report/output/qelLirn_InsertStyles.h"
#include "report/output/qelLirn_RepClasses.h"
#include "report/output/qelLirn_Styles.h"
#include "report/output/qelUTF8Case.h"

namespace qel {

const std::array<TComTypeInfo, ComTypeCount> ComTypeInfos = {{
    {"", 1, false},       {"FRAME", 2, false}, {"LOAD", 1, false},   {"TRIML", 1, false},
    {"TRIMR", 1, false},  {"TRIMA", 1, false}, {"IFEMPTY", 3, false}, {"ISNULL", 2, false},
    {"RIGHT", 2, false},  {"MID", 3, false},   {"CONV", 2, false},   {"CAP", 1, false},
    {"T", 2, true},       {"L", 2, true},      {"C", 2, true},       {"R", 2, true},
    {"M", 2, true},       {"-", 1, false},     {"+", 1, false},      {".", 1, false},
    {"*", 1, false},      {"?", 1, false},     {"E", 3, true},       {"A", 4, true},
    {"W", 5, true},       {"V", 5, true},      {"&", 2, true},       {"F", 2, false},
    {"P", 1, false},      {"=", 1, false},
}};

namespace {

bool IsMarkedUpType(TRepType type) {
  return type == rtHTML || type == rtRTF || type == rtHExcel || type == rtFlatODS;
}

// ---- Apply procedures -----------------------------------------------------------

const std::string& FmtIn(TFormatCommand& step, int i) { return *step.In[i]; }
std::int32_t FmtWidth(TFormatCommand& step) { return *step.WidthIn; }

void FmtJoin(TFormatCommands&, TFormatCommand& s) { s.Result = FmtIn(s, 0) + FmtIn(s, 1); }
// The result keeps its room from one execution to the next.
void FmtJoinParts(TFormatCommands& list, TFormatCommand& s) {
  s.Result.clear();
  for (const TFormatJoinPart& part : s.Parts)
    s.Result += part.Ref >= 0 ? list.Items[static_cast<std::size_t>(part.Ref)]->Result : part.Text;
}
void FmtFrame(TFormatCommands&, TFormatCommand& s) { s.Result = FmtIn(s, 1); }
// The fragment's styles join the run's, and the body follows their names.
void FmtFrameMerge(TFormatCommands& list, TFormatCommand& s) {
  if (!list.Owner) {
    s.Result = FmtIn(s, 1);
    return;
  }
  s.Result.clear();
  MergeRunInsertedStyles(list.Owner, s.Result, FmtIn(s, 0), FmtIn(s, 1));
}
// A file's bytes are data wherever they go.
void FmtLoad(TFormatCommands& list, TFormatCommand& s) {
  const std::string name = Trim(FmtIn(s, 0));
  if (!LoadFileToStr(s.Result, name)) s.Result.clear();
  if (list.MarksData) s.Result = MarkedSQLData(sdkFile, name, s.Result);
}
void FmtTrimL(TFormatCommands&, TFormatCommand& s) { s.Result = TrimLeft(FmtIn(s, 0)); }
void FmtTrimR(TFormatCommands&, TFormatCommand& s) { s.Result = TrimRight(FmtIn(s, 0)); }
void FmtTrimA(TFormatCommands&, TFormatCommand& s) { s.Result = Trim(FmtIn(s, 0)); }
// Whether a text is empty; in a text that marks data, whether the values it
// holds are.
bool FmtIsEmpty(const TFormatCommands& list, const std::string& text) {
  return list.MarksData ? SQLDataText(text).empty() : text.empty();
}
// The choices pass the input they choose on whole, with its values marked.
void FmtIfEmpty(TFormatCommands& list, TFormatCommand& s) {
  s.Result = FmtIsEmpty(list, FmtIn(s, 0)) ? FmtIn(s, 1) : FmtIn(s, 2);
}
void FmtIsNull(TFormatCommands& list, TFormatCommand& s) {
  s.Result = FmtIsEmpty(list, FmtIn(s, 0)) ? FmtIn(s, 1) : FmtIn(s, 0);
}
void FmtCutRight(TFormatCommands&, TFormatCommand& s) {
  const std::int32_t count = StrToInt(FmtIn(s, 0));
  const std::string& text = FmtIn(s, 1);
  if (count <= 0) s.Result.clear();
  else if (static_cast<std::size_t>(count) >= text.size()) s.Result = text;
  else s.Result = text.substr(text.size() - count);
}
void FmtCutMid(TFormatCommands&, TFormatCommand& s) {
  const std::int32_t start = StrToInt(FmtIn(s, 0));
  const std::int32_t count = StrToInt(FmtIn(s, 1));
  s.Result = Copy(FmtIn(s, 2), start, count);
}
void FmtConv(TFormatCommands&, TFormatCommand& s) {
  s.Result = RecodeStr(FmtIn(s, 1), EncodingByName(UpperCase(Trim(FmtIn(s, 0)))));
}
void FmtTrunc(TFormatCommands&, TFormatCommand& s) {
  const std::int32_t width = FmtWidth(s);
  s.Result = width <= 0 ? std::string() : FmtIn(s, 1).substr(0, width);
}
void FmtLeft(TFormatCommands&, TFormatCommand& s) { s.Result = AlignLeftText(FmtIn(s, 1), FmtWidth(s)); }
void FmtCenter(TFormatCommands&, TFormatCommand& s) {
  s.Result = AlignCenterText(FmtIn(s, 1), FmtWidth(s));
}
void FmtRight(TFormatCommands&, TFormatCommand& s) {
  s.Result = AlignRightText(FmtIn(s, 1), FmtWidth(s));
}
void FmtRepeat(TFormatCommands& list, TFormatCommand& s) {
  s.Result = RepeatToLength(FmtIn(s, 1), FmtWidth(s));
  // A computed pattern arrives escaped: an entity cut at the end is repaired.
  if (s.Refs[1] >= 0 && list.Markup && list.RepType != rtRTF) FixCutEntity(s.Result);
}
void FmtLower(TFormatCommands& list, TFormatCommand& s) {
  s.Result = list.Utf8 ? Utf8ToCp1251(Utf8LowerCase(Cp1251ToUtf8(FmtIn(s, 0)))) : LowerStr(FmtIn(s, 0));
}
void FmtUpper(TFormatCommands& list, TFormatCommand& s) {
  s.Result = list.Utf8 ? Utf8ToCp1251(Utf8UpperCase(Cp1251ToUtf8(FmtIn(s, 0)))) : UpperStr(FmtIn(s, 0));
}
void FmtDot(TFormatCommands&, TFormatCommand& s) {
  s.Result = FmtIn(s, 0);
  for (char& c : s.Result)
    if (c != '+' && c != '-' && (c < '0' || c > '9')) {
      c = '.';
      break;
    }
}
void FmtExpStr(TFormatCommands&, TFormatCommand& s) {
  WrapTextLines(s.Result, FmtIn(s, 1), FmtIn(s, 2), FmtWidth(s));
}
void FmtA(TFormatCommands&, TFormatCommand& s) {
  s.Result = JoinLeftCenterRight(FmtIn(s, 1), FmtIn(s, 2), FmtIn(s, 3), FmtWidth(s));
}

// The next line of a "W"/"V" text at the width, padded by the alignment of
// the starting step.
void FmtNextLine(TFormatCommand& wv, std::int32_t width, std::string& out) {
  const bool hadText = !wv.Rest.empty();
  std::string line;
  if (hadText) CutFirstLine(line, wv.Rest, width, wv.BreakChars);
  if (line.empty()) {
    out = hadText ? StringOfChar(' ', width) : RepeatToLength(*wv.In[3], width);
    return;
  }
  const std::string& alignment = *wv.In[2];
  const char how = alignment.empty() ? ' ' : UpCase(alignment[0]);
  if (how == 'L') out = AlignLeftText(line, width);
  else if (how == 'R') out = AlignRightText(line, width);
  else if (how == 'C') out = AlignCenterText(line, width);
  else out = line;
}
void FmtWV(TFormatCommands&, TFormatCommand& s) {
  // Every execution starts from the whole text again.
  s.Rest = FmtIn(s, 4);
  FmtNextLine(s, FmtWidth(s), s.Result);
}
void FmtWVAnd(TFormatCommands& list, TFormatCommand& s) {
  FmtNextLine(*list.Items[s.WVIndex], FmtWidth(s), s.Result);
}
void FmtPar(TFormatCommands& list, TFormatCommand& s) {
  s.Result.clear();
  const std::string& word = FmtIn(s, 0);
  const std::string letter = word.empty() ? std::string("L") : word.substr(0, 1);
  if (list.RepType == rtRTF) RTFParagraphAlign(s.Result, letter);
  else if (IsMarkedUpType(list.RepType)) HtmlAlignTag(s.Result, letter);
}

bool IsDateFieldType(TFieldType type) {
  return type == ftDate || type == ftTime || type == ftDateTime;
}

void FmtVar(TFormatCommands& list, TFormatCommand& s) {
  const TDef* def = s.Var;
  if (!def && list.Owner && list.Owner->FPars) def = list.Owner->FPars->Defs.FindVar(s.Args[0]);
  if (!def) s.Result.clear();
  else if (list.MarksData && def->Origin != voScript)
    s.Result = MarkedSQLData(def->Origin == voQuoted ? sdkQuoted : sdkVariable, def->Name,
                             list.SQLText ? SQLTextOfValue(*def) : def->Value);
  // In a marked-up text a value of data is text of the document, as a row's
  // value is; the script's own values stay what they were written as.
  else if (list.EscapesData() && def->Origin != voScript) s.Result = list.Escape(def->Value);
  else s.Result = def->Value;
  if (list.Utf8) s.Result = AnsiToUtf8Str(s.Result);
}
// What a formula computes from data is data.
void FmtFormula(TFormatCommands& list, TFormatCommand& s) {
  const Variant value = s.Formula->Execute();
  if (s.NumWanted) {
    s.NumResult = value.IsNull() ? 0 : value.AsInteger();
    return;
  }
  s.Result = value.IsNull() ? std::string() : value.AsString();
  if (!list.MarksData && !list.EscapesData()) return;
  if (!list.Owner || !list.Owner->FPars || !FormulaReadsData(list.Owner->FPars->Defs, s.Args[0]))
    return;
  if (list.MarksData) s.Result = MarkedSQLData(sdkFormula, s.Args[0], s.Result);
  else s.Result = list.Escape(s.Result);
}

// A column of the current part named by alias and field (both upper case):
// in the current column's cross case first when there is one.
TCol* FmtFindCol(TFormatCommands& list, const std::string& alias, const std::string& name) {
  TRF* run = list.Owner;
  if (!run || !run->FCurPart) return nullptr;
  const TCols& cols = run->FCurPart->FCols;
  if (list.CurrentCol) return FindColInCase(cols, *list.CurrentCol, alias, name);
  for (int i = 0; i < cols.Count(); ++i) {
    TCol* col = cols.GetItem(i);
    if (UpperCase(col->Alias) == alias && UpperCase(col->FieldName) == name) return col;
  }
  return nullptr;
}

// Whether the alias is a single letter naming one of the part's sources.
bool FmtIsSourceLetter(TRF* run, const std::string& alias) {
  const int count = run && run->FCurPart ? run->FCurPart->FDatas.Count() : 0;
  return alias.size() == 1 && alias[0] >= 'A' && alias[0] < 'A' + count;
}

// An error of the run; without a run (a format string evaluated on its own)
// the same text is raised.
[[noreturn]] void FmtError(TRF* run, TLirnErrCode code, const std::vector<Variant>& args) {
  if (run) LirnError(run, code, args, false);
  throw EInvalidOperation(LirnErrorTexts[code]);
}

// Moves the source to its first record whose key field reads the value;
// false when there is none (the source then stands at its end).
bool FmtSeekKey(TLirnData& data, TLirnField& key, const std::string& value) {
  for (data.First(); !data.Eof(); data.Next()) {
    if (key.GetAsString() == value) return true;
  }
  return false;
}

int FmtCashColumn(const TCashRecs& cash, const std::string& name) {
  for (int i = 0; i < cash.FieldCount; ++i)
    if (cash.FieldNames[static_cast<std::size_t>(i)] == name) return i;
  return -1;
}

// A text of a value for the output: floats and dates with the format.
std::string FmtValueText(const Variant& value, const std::string& format) {
  if (value.IsNull() || value.IsEmpty()) return {};
  if (!format.empty() && value.BaseType() == varDouble) return FormatFloat(format, value.AsDouble());
  if (!format.empty() && value.BaseType() == varDate) return FormatDateTime(format, value.AsDouble());
  return VarToStr(value);
}

// The lookup over a source's cached records, an item per record and field
// in record order: by halving when the records are kept sorted on the key,
// in the order they are kept; record by record otherwise.
void FmtCashLookup(TFormatCommands& list, TFormatCommand& s, TCashRecs& cash) {
  const TFieldRef& ref = s.Ref;
  const int key = FmtCashColumn(cash, ref.KeyField);
  if (key < 0) FmtError(list.Owner, recNoFieldInFmtStr, {ref.KeyField});
  const int column = FmtCashColumn(cash, ref.Field);
  if (column < 0) FmtError(list.Owner, recNoFieldInFmtStr, {ref.Field});
  const int width = cash.FieldCount;
  const int records = width > 0 ? cash.Count() / width : 0;
  const Variant wanted =
      VarAsType(Variant(ref.KeyValue), static_cast<TVarType>(cash.VarTypes[static_cast<std::size_t>(key)]));
  const auto keyAt = [&](int record) -> const Variant& {
    return cash.GetItem(record * width + key)->Value;
  };
  int found = -1;
  if (cash.OrderField == key) {
    int low = 0, high = records - 1;
    while (low <= high) {
      const int middle = low + (high - low) / 2;
      int order = VarCompare(keyAt(middle), wanted);
      if (!cash.Ascending) order = -order;
      if (order < 0) {
        low = middle + 1;
      } else {
        if (order == 0) found = middle;  // the first of equal keys
        high = middle - 1;
      }
    }
  } else {
    for (int record = 0; record < records && found < 0; ++record)
      if (VarEquals(keyAt(record), wanted)) found = record;
  }
  if (found < 0) {
    s.Result.clear();
    s.NumResult = 0;
    return;
  }
  const Variant& value = cash.GetItem(found * width + column)->Value;
  if (s.NumWanted) s.NumResult = value.IsNull() || value.IsEmpty() ? 0 : value.AsInteger();
  else s.Result = FmtValueText(value, ref.Format);
}

void FmtFieldValueText(TFormatCommands& list, TFormatCommand& s) {
  TRF* run = list.Owner;
  const TFieldRef& ref = s.Ref;
  if (!s.RefResolved && (ref.Alias.empty() || ref.Alias[0] != '@')) {
    s.Data = nullptr;
    if (run) run->FindData(ref.Alias, s.Data);
    if (!s.Data) s.NamedAlias = true;
  }
  const bool fromData = !list.ReadsColumns && (ref.Alias.empty() || ref.Alias[0] != '@') &&
                        (!list.CellContext || (s.NamedAlias && s.Data));
  if (fromData) {
    if (!s.Data) FmtError(run, recNoAlias, {ref.Alias, ref.Field});
    TLirnData& data = *s.Data;
    if (!ref.KeyField.empty() && data.Cached && data.Cash) {
      FmtCashLookup(list, s, *data.Cash);
      if (list.Utf8) s.Result = AnsiToUtf8Str(s.Result);
      return;
    }
    if (!ref.KeyField.empty()) {
      TLirnField* key = s.KeyFieldBound ? s.KeyFieldBound : data.FindField(ref.KeyField);
      if (!key) FmtError(run, recNoFieldInFmtStr, {ref.KeyField});
      if (!FmtSeekKey(data, *key, ref.KeyValue)) {
        s.Result.clear();
        s.NumResult = 0;
        return;
      }
    }
    TLirnField* field = s.Field ? s.Field : data.FindField(ref.Field);
    if (!field) FmtError(run, recNoFieldInFmtStr, {ref.Field});
    if (s.NumWanted) {
      s.NumResult = field->GetIsNull() ? 0 : field->GetAsInteger();
      return;
    }
    if (!ref.Format.empty() && !field->GetIsNull() &&
        (field->DataType == ftFloat || field->DataType == ftCurrency || field->DataType == ftBCD))
      s.Result = FormatFloat(ref.Format, field->GetAsFloat());
    else if (!ref.Format.empty() && !field->GetIsNull() &&
             (field->DataType == ftDate || field->DataType == ftTime ||
              field->DataType == ftDateTime))
      s.Result = FormatDateTime(ref.Format, field->GetAsDateTime());
    else if (list.SQLText && !field->GetIsNull() && IsDateFieldType(field->DataType))
      s.Result = SQLDateText(field->GetAsDateTime(), field->DataType);
    else
      s.Result = field->GetAsString();
  } else {
    TCol* col = s.Col ? s.Col : FmtFindCol(list, ref.Alias, ref.Field);
    if (!col) FmtError(run, recNoFieldInFmtStr, {ref.Alias + "." + ref.Field});
    const Variant& value = *col->CurValue;
    if (s.NumWanted) {
      s.NumResult = value.IsNull() || value.IsEmpty() ? 0 : value.AsInteger();
      return;
    }
    s.Result.clear();
    const auto& format = LirnServices().FormatCellValue;
    if (list.SQLText && ref.Format.empty() && value.VarType() == varDate)
      s.Result = SQLDateText(value.AsDate(), ftDateTime);
    else if ((list.ReadsColumns || list.PlainColumns) && ref.Format.empty())
      // The value as its field gives it: the cell's text is already
      // escaped for the document, and the marked-up text (or the place the
      // result lands in) escapes it again.
      s.Result = VarToStr(value);
    else if (format)
      format(run, s.Result, *col, value, list.Level, list.ColWidth, !ref.Format.empty(),
             ref.Format.empty() ? nullptr : &ref.Format);
    else
      s.Result = VarToStr(value);
  }
  if (list.Utf8) s.Result = AnsiToUtf8Str(s.Result);
}

// A row's value is data: in SQL text it goes where its place allows
// (PutSQLData).
void FmtFieldValue(TFormatCommands& list, TFormatCommand& s) {
  FmtFieldValueText(list, s);
  if (list.MarksData && !s.NumWanted)
    s.Result = MarkedSQLData(sdkField, s.Ref.Alias + "." + s.Ref.Field, s.Result);
}

// In a marked-up text (a head, a tail, a group's or a page's text) and in a
// fragment of the document a row's value is escaped for the document as body
// cells are; the author's literal text and markup around it stay as written.
void FmtStar(TFormatCommands& list, TFormatCommand& s) {
  FmtFieldValue(list, s);
  if (list.EscapesData() && !s.NumWanted) s.Result = list.Escape(s.Result);
}

// A computed reference is read and looked up at each execution, and its
// value escaped like literal text.
void FmtStarComputed(TFormatCommands& list, TFormatCommand& s) {
  s.Ref = SplitFieldRef(FmtIn(s, 0));
  s.RefResolved = false;
  s.NamedAlias = false;
  s.Data = nullptr;
  s.Field = s.KeyFieldBound = nullptr;
  s.Col = nullptr;
  FmtFieldValue(list, s);
  if (list.EscapesData() && !s.NumWanted) s.Result = list.Escape(s.Result);
}

// Where the number a width step reads from data comes from.
TSQLDataOrigin FmtNumberOrigin(const TFormatCommand& step) {
  if (step.Type == ctStar) return {sdkField, step.Ref.Alias + "." + step.Ref.Field};
  return {sdkFormula, step.Args[0]};
}

// The values of data an input holds as their own text, read through the
// input while the command runs.
class TFmtPlainInput {
public:
  TFmtPlainInput(const std::string*& input, TSQLDataOrigin& origin, bool& data) : input_(input), marked_(input) {
    if (!input || !HasSQLData(*input)) return;
    plain_ = SQLDataText(*input, &origin);
    input_ = &plain_;
    data = true;
  }
  ~TFmtPlainInput() { input_ = marked_; }
  TFmtPlainInput(const TFmtPlainInput&) = delete;
  TFmtPlainInput& operator=(const TFmtPlainInput&) = delete;

private:
  const std::string*& input_;
  const std::string* marked_;
  std::string plain_;
};

// In a text that marks data (an SQL statement, a text placed where it
// lands) a command works on the values of data its inputs hold, never on
// their marks, and what it makes of them is data again, put where it stands
// as any value is: a slice of a value stays a value, and no command cuts a
// mark. A width read from data makes the result data as well, as does the
// text an "&" continues, and what the command itself read (a file's bytes).
void FmtOverValues(TFormatCommands& list, TFormatCommand& s) {
  TSQLDataOrigin origin;
  bool data = false;
  if (s.WidthRef >= 0 && list.Items[s.WidthRef]->NumData) {
    origin = FmtNumberOrigin(*list.Items[s.WidthRef]);
    data = true;
  }
  std::deque<TFmtPlainInput> plain;
  for (int i = 0; i < ComTypeInfos[s.Type].ArgCount; ++i) plain.emplace_back(s.In[i], origin, data);
  if (s.Type == ctWVAnd) {
    TFormatCommand& wv = *list.Items[s.WVIndex];
    if (wv.DataResult) SQLDataText(wv.Result, &origin);
    data = data || wv.DataResult;
    for (const int i : {2, 3}) plain.emplace_back(wv.In[i], origin, data);
  }
  s.ValueApply(list, s);
  plain.clear();
  if (HasSQLData(s.Result)) {
    origin = {};
    s.Result = SQLDataText(s.Result, &origin);
    data = true;
  }
  s.DataResult = data;
  if (data) s.Result = MarkedSQLData(origin.Kind, origin.Name, s.Result);
}

// A style over a text that holds data: the style's words are the script's
// own, or the whole is data; the text's values stay whole inside the
// style's markup, which escapes the text's literal pieces as it does in any
// text, so that only the values are left for the placement.
void FmtFontOverValues(TFormatCommands& list, TFormatCommand& s) {
  if (HasSQLData(*s.In[0]) || !HasSQLData(*s.In[1])) {
    FmtOverValues(list, s);
    return;
  }
  std::vector<std::string> values;
  const std::string stand = StandInForValues(*s.In[1], values);
  {
    const ValueRestorer<const std::string*> text(s.In[1], &stand);
    s.ValueApply(list, s);
  }
  s.Result = PutBackMarkedValues(s.Result, values);
  s.DataResult = true;
}

// A column's caption may be a cross's head value, read from a row.
void FmtCap(TFormatCommands& list, TFormatCommand& s) {
  TCol* col = s.Col ? s.Col : FmtFindCol(list, s.Ref.Alias, s.Ref.Field);
  if (!col) FmtError(list.Owner, recNoFieldInFmtStr, {s.Ref.Alias + "." + s.Ref.Field});
  s.Result = col->Caption;
  if (list.MarksData) s.Result = MarkedSQLData(sdkField, s.Ref.Alias + "." + s.Ref.Field, s.Result);
}

void FmtFont(TFormatCommands& list, TFormatCommand& s) {
  const std::string& words = FmtIn(s, 0);
  const std::string& text = FmtIn(s, 1);
  TRF* run = list.Owner;
  s.Result.clear();
  if (list.RepType == rtRTF && list.Fragment) {
    std::int32_t newColor = NoColor;
    std::string newFont;
    StyledTextRTFLocal(s.Result, words, text, list.FragmentColors, list.FragmentFonts,
                       static_cast<std::int32_t>(list.FragmentFonts.size()) - 1, newColor,
                       newFont);
    if (newColor != NoColor) list.FragmentColors.push_back(newColor);
    if (!newFont.empty()) list.FragmentFonts.push_back(newFont);
  } else if (list.RepType == rtRTF && run) {
    StyledTextRTF(s.Result, words, text, true, *RunColors(run), *RunTextSizes(run));
  } else if (IsMarkedUpType(list.RepType) && list.RepType != rtRTF) {
    StyledTextMarkup(s.Result, words, text, run != nullptr, run ? RunTextStyles(run) : nullptr,
                     list.RepType);
  } else {
    s.Result = text;
  }
}

// An RTF fragment as a group of its own, its header made now.
void FmtRTFWrap(TFormatCommands& list, TFormatCommand& s) {
  s.Result = "{\\rtf " + list.RTFHeader() + FmtIn(s, 0) + "}";
}

TFormatApply ApplyOf(TComTypes type) {
  switch (type) {
    case ctNone: return &FmtJoin;
    case ctFrame: return &FmtFrameMerge;
    case ctLoad: return &FmtLoad;
    case ctTrimL: return &FmtTrimL;
    case ctTrimR: return &FmtTrimR;
    case ctTrimA: return &FmtTrimA;
    case ctIfEmpty: return &FmtIfEmpty;
    case ctIsNull: return &FmtIsNull;
    case ctCutRight: return &FmtCutRight;
    case ctCutMid: return &FmtCutMid;
    case ctConv: return &FmtConv;
    case ctTrunc: return &FmtTrunc;
    case ctLeft: return &FmtLeft;
    case ctCenter: return &FmtCenter;
    case ctRight: return &FmtRight;
    case ctM: return &FmtRepeat;
    case ctLower: return &FmtLower;
    case ctUpper: return &FmtUpper;
    case ctDot: return &FmtDot;
    case ctExpStr: return &FmtExpStr;
    case ctA: return &FmtA;
    case ctW:
    case ctV: return &FmtWV;
    case ctWVAnd: return &FmtWVAnd;
    case ctPar: return &FmtPar;
    case ctVar: return &FmtVar;
    case ctFormula: return &FmtFormula;
    case ctStar: return &FmtStar;
    case ctCap: return &FmtCap;
    default: return nullptr;
  }
}

// ---- Scanner --------------------------------------------------------------------

enum TComStates { csStart, csBrackOp, csBrackCl, csSlash, csSemicol, csText, csSlSpec, csTerm };
enum TComCharTypes { cctBrackOp, cctBrackCl, cctSlash, cctSemicol, cctText };

constexpr TComStates FmtNextState[7][5] = {
    /* csStart   */ {csBrackOp, csText, csSlash, csText, csText},
    /* csBrackOp */ {csBrackOp, csBrackCl, csSlash, csSemicol, csText},
    /* csBrackCl */ {csBrackOp, csBrackCl, csSlash, csSemicol, csText},
    /* csSlash   */ {csSlSpec, csSlSpec, csSlSpec, csSlSpec, csText},
    /* csSemicol */ {csBrackOp, csBrackCl, csSlash, csSemicol, csText},
    /* csText    */ {csBrackOp, csBrackCl, csSlash, csSemicol, csText},
    /* csSlSpec  */ {csBrackOp, csBrackCl, csSlash, csSemicol, csText},
};

enum TInterpretComKind { ickText, ickFormatCom, ickSubCom, ickSemicol };

struct TInterpretCom {
  TInterpretComKind Kind;
  std::size_t Start = 0, End = 0;  // bytes [Start, End)
  std::int32_t Escapes = 0;
  TComTypes Type = ctNone;
  std::int32_t Step = -1;
};

class TInterpretComs {
public:
  TInterpretComs(const std::string& text, TFormatCommands& list, char escape, bool markup)
      : text_(text), list_(list), escape_(escape), markup_(markup) {}

  void Scan();

private:
  const std::string& text_;
  TFormatCommands& list_;
  char escape_;
  bool markup_;
  std::vector<TInterpretCom> tokens_;
  // The open commands: their start token and the separators seen in them
  // so far (counted, never searched for, so that scanning stays linear).
  struct TOpenCom {
    std::size_t Token;
    std::int32_t Separators;
  };
  std::vector<TOpenCom> open_;
  bool pieceOpen_ = false;
  std::size_t pieceStart_ = 0;
  std::int32_t pieceEscapes_ = 0;

  TComCharTypes ClassOf(char c) const {
    if (c == '[') return cctBrackOp;
    if (c == ']') return cctBrackCl;
    if (c == escape_) return cctSlash;
    if (c == ';') return cctSemicol;
    return cctText;
  }
  void TextByte(std::size_t i) {
    if (!pieceOpen_) {
      pieceOpen_ = true;
      pieceStart_ = i;
      pieceEscapes_ = 0;
    }
  }
  void EndPiece(std::size_t end) {
    if (!pieceOpen_) return;
    pieceOpen_ = false;
    AddText(pieceStart_, end, pieceEscapes_);
  }
  void AddText(std::size_t start, std::size_t end, std::int32_t escapes) {
    if (!tokens_.empty() && tokens_.back().Kind == ickText && tokens_.back().End == start) {
      tokens_.back().End = end;
      tokens_.back().Escapes += escapes;
      return;
    }
    TInterpretCom token{ickText};
    token.Start = start;
    token.End = end;
    token.Escapes = escapes;
    tokens_.push_back(token);
  }
  std::string TakeText(const TInterpretCom& token) const;
  int MatchWord(std::size_t at) const;
  void Undo(std::size_t start);
  void Close(std::size_t start, std::size_t end);
  // Reduces tokens [from, to) to at most one token and answers it.
  TInterpretCom Reduce(std::size_t from, std::size_t to);
  std::int32_t AddStep(std::unique_ptr<TFormatCommand> step);
  void Compile(TFormatCommand& step, std::int32_t mask);
  void MarkWhatIsData(TFormatCommand& step) const;
};

// In a text that marks data what a step reads from data is data, and so is
// what a command makes of data: the steps that read data mark what they
// read (a formula, when it reads data), and every command but a join or a
// choice, which pass values on whole, runs over the values (FmtOverValues).
void TInterpretComs::MarkWhatIsData(TFormatCommand& step) const {
  switch (step.Type) {
    case ctNone: case ctVar: case ctCap: case ctIfEmpty: case ctIsNull:
      return;
    case ctStar:
      step.NumData = true;
      return;
    case ctFormula: {
      const TRF* run = list_.Owner;
      step.NumData = !run || !run->FPars || FormulaReadsData(run->FPars->Defs, step.Args[0]);
      return;
    }
    case ctFont:
      step.ValueApply = step.Apply;
      step.Apply = &FmtFontOverValues;
      return;
    default:
      step.ValueApply = step.Apply;
      step.Apply = &FmtOverValues;
  }
}

std::string TInterpretComs::TakeText(const TInterpretCom& token) const {
  std::string piece = text_.substr(token.Start, token.End - token.Start);
  std::int32_t left = token.Escapes;
  for (std::size_t i = 0; left > 0 && i + 1 < piece.size(); ++i) {
    if (piece[i] != escape_) continue;
    const char next = piece[i + 1];
    if (next == '[' || next == ']' || next == ';' || next == escape_) {
      piece.erase(i, 1);
      --left;
    }
  }
  return piece;
}

int TInterpretComs::MatchWord(std::size_t at) const {
  for (int type = ctFrame; type < ComTypeCount; ++type) {
    const char* word = ComTypeInfos[type].Word;
    std::size_t k = 0;
    for (; word[k]; ++k) {
      if (at + k >= text_.size() || UpCase(text_[at + k]) != word[k]) break;
    }
    if (!word[k]) return type;
  }
  return -1;
}

// An incomplete command becomes literal text; complete inner commands keep
// their values.
void TInterpretComs::Undo(std::size_t start) {
  std::vector<TInterpretCom> tail(tokens_.begin() + start, tokens_.end());
  tokens_.resize(start);
  for (const TInterpretCom& token : tail) {
    if (token.Kind == ickFormatCom) tokens_.push_back(token);
    else AddText(token.Start, token.End, token.Kind == ickText ? token.Escapes : 0);
  }
}

std::int32_t TInterpretComs::AddStep(std::unique_ptr<TFormatCommand> step) {
  list_.Items.push_back(std::move(step));
  return static_cast<std::int32_t>(list_.Items.size()) - 1;
}

TInterpretCom TInterpretComs::Reduce(std::size_t from, std::size_t to) {
  // Neighbouring literal tokens are one piece.
  std::vector<TInterpretCom> pieces;
  for (std::size_t i = from; i < to; ++i) {
    const TInterpretCom& token = tokens_[i];
    if (!pieces.empty() && pieces.back().Kind == ickText && token.Kind == ickText) {
      pieces.back().End = token.End;
      pieces.back().Escapes += token.Escapes;
      continue;
    }
    pieces.push_back(token);
  }
  if (pieces.empty()) {
    TInterpretCom none{ickText};
    none.Start = none.End = 0;
    return none;
  }
  if (pieces.size() == 1) return pieces.front();
  // One join of every piece: a chain of joins would keep a copy of the text
  // so far at each link.
  auto join = std::make_unique<TFormatCommand>();
  join->Type = ctNone;
  join->Apply = &FmtJoinParts;
  join->Parts.reserve(pieces.size());
  for (const TInterpretCom& piece : pieces) {
    TFormatJoinPart part;
    if (piece.Kind == ickText) {
      part.Text = TakeText(piece);
      if (markup_) part.Text = list_.Escape(part.Text);
    } else {
      part.Ref = piece.Step;
    }
    join->Parts.push_back(std::move(part));
  }
  TInterpretCom joined{ickFormatCom};
  joined.Start = pieces.front().Start;
  joined.End = pieces.back().End;
  joined.Step = AddStep(std::move(join));
  return joined;
}

void TInterpretComs::Close(std::size_t start, std::size_t end) {
  const TComTypes type = tokens_[start].Type;
  const TComTypeInfo& info = ComTypeInfos[type];
  auto step = std::make_unique<TFormatCommand>();
  step->Type = type;
  // The arguments, each reduced to one token.
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  std::size_t argStart = start + 1;
  for (std::size_t i = start + 1; i <= tokens_.size(); ++i) {
    if (i == tokens_.size() || tokens_[i].Kind == ickSemicol) {
      ranges.emplace_back(argStart, i);
      argStart = i + 1;
    }
  }
  std::vector<TInterpretCom> args;
  std::vector<bool> empty;
  // Reduction appends tokens for joins only into the list of steps, so the
  // ranges stay valid while each argument is reduced.
  for (const auto& [from, to] : ranges) {
    args.push_back(Reduce(from, to));
    empty.push_back(from == to);
  }
  std::int32_t mask = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const bool computed = !empty[i] && args[i].Kind == ickFormatCom;
    if (computed) mask |= 1 << (info.ArgCount - 1 - static_cast<int>(i));
    if (!computed) {
      if (!empty[i]) step->Args[i] = TakeText(args[i]);
    } else if (i == 0 && info.FirstIsWidth) {
      step->WidthRef = args[i].Step;
      list_.Items[step->WidthRef]->NumWanted = true;
    } else {
      step->Refs[i] = args[i].Step;
    }
  }
  Compile(*step, mask);
  TInterpretCom compiled{ickFormatCom};
  compiled.Start = tokens_[start].Start;
  compiled.End = end;
  compiled.Step = AddStep(std::move(step));
  tokens_.resize(start);
  tokens_.push_back(compiled);
}

void TInterpretComs::Compile(TFormatCommand& step, std::int32_t mask) {
  const TComTypeInfo& info = ComTypeInfos[step.Type];
  bool numericWidth = true;
  if (info.FirstIsWidth && step.WidthRef < 0) {
    // In a text that marks data a width may hold a value of data: it is
    // read as a number, and the result is data (FmtOverValues).
    const std::string width = list_.MarksData ? SQLDataText(step.Args[0]) : step.Args[0];
    const char letter = width.size() == 1 ? UpCase(width[0]) : 0;
    if (letter == 'P') step.Width = -1;
    else if (letter == 'T') step.Width = -2;
    else if (letter == 'C') step.Width = -3;
    else step.Width = StrToInt(width);
    numericWidth = step.Width >= 0;
  }
  if (markup_) {
    // The literal inputs that reach the result are escaped for the document.
    auto escapeLiteral = [&](int i) {
      if (step.Refs[i] < 0) step.Args[i] = list_.Escape(step.Args[i]);
    };
    switch (step.Type) {
      case ctIfEmpty: escapeLiteral(1); escapeLiteral(2); break;
      case ctIsNull: escapeLiteral(0); escapeLiteral(1); break;
      case ctTrunc: case ctLeft: case ctCenter: case ctRight: case ctM: escapeLiteral(1); break;
      case ctDot: escapeLiteral(0); break;
      default: break;
    }
  }
  if (step.Type == ctW || step.Type == ctV) {
    step.IsWV = true;
    step.BreakChars = step.Type == ctW;
  }
  if (step.Type == ctFrame && step.Refs[0] < 0 && step.Refs[1] >= 0) {
    // Literal styles join the run's once, now, and the literal texts the
    // body is computed from follow their new names; the computed body is
    // passed through at each execution.
    if (list_.Owner) MergeInsertedStylesIntoList(list_.Owner, step.Args[0], list_);
    step.Apply = &FmtFrame;
    for (int i = 0; i < FormatArgCount; ++i)
      step.In[i] = step.Refs[i] >= 0 ? &list_.Items[step.Refs[i]]->Result : &step.Args[i];
    step.WidthIn = &step.Width;
    list_.Markup = markup_ = false;
    list_.Fragment = true;
    return;
  }
  if (step.Type == ctWVAnd) {
    const std::string& name = step.Args[1];
    for (std::size_t i = list_.Items.size(); i-- > 0;) {
      const TFormatCommand& item = *list_.Items[i];
      if (item.IsWV && item.Refs[1] < 0 && item.Args[1] == name) {
        step.WVIndex = static_cast<std::int32_t>(i);
        break;
      }
    }
    if (step.WVIndex < 0 || step.Refs[1] >= 0) FmtError(list_.Owner, recNoStartForAnd, {});
  }
  if (step.Type == ctFormula) {
    // The expression is compiled once; one holding a command cannot be.
    if (mask != 0) FmtError(list_.Owner, recNoConstrInFormula, {});
    step.Formula = CompileFormula(list_.Owner, step.Args[0]);
    step.DataDependent = true;
  }
  if (step.Type == ctVar) step.Args[0] = Trim(step.Args[0]);
  if (step.Type == ctStar || step.Type == ctCap) {
    step.DataDependent = true;
    if (step.Refs[0] < 0) step.Ref = SplitFieldRef(step.Args[0]);
  }
  if (step.Type == ctFrame) {
    list_.Markup = false;
    markup_ = false;
    list_.Fragment = true;
  }
  if (step.Type == ctPar || step.Type == ctFont) {
    list_.UsesFonts = true;
    if (list_.Fragment) list_.Markup = markup_ = true;
  }
  step.Apply = ApplyOf(step.Type);
  if (step.Type == ctStar && step.Refs[0] >= 0) step.Apply = &FmtStarComputed;
  if (step.Type == ctFont) {
    // The text of a font command is escaped here for the HTML kinds; the
    // RTF group escapes its own text.
    if (step.Refs[1] < 0 && IsMarkedUpType(list_.RepType) && list_.RepType != rtRTF)
      step.Args[1] = list_.Escape(step.Args[1]);
    if (step.Refs[0] >= 0 && list_.RepType == rtRTF && list_.Fragment) list_.LateRTFHeader = true;
    step.Apply = &FmtFont;
  }
  if (list_.MarksData && step.Apply) MarkWhatIsData(step);
  if (!step.Apply) return;
  for (int i = 0; i < FormatArgCount; ++i)
    step.In[i] = step.Refs[i] >= 0 ? &list_.Items[step.Refs[i]]->Result : &step.Args[i];
  step.WidthIn = step.WidthRef >= 0 ? &list_.Items[step.WidthRef]->NumResult : &step.Width;
  const bool keepsState = step.Type == ctW || step.Type == ctV || step.Type == ctWVAnd ||
                          step.DataDependent || step.Type == ctVar;
  if (mask == 0 && numericWidth && !keepsState) {
    step.Apply(list_, step);
    step.Apply = nullptr;
  }
}

void TInterpretComs::Scan() {
  TComStates state = csStart;
  for (std::size_t i = 0; i < text_.size(); ++i) {
    const TComStates next = FmtNextState[state][ClassOf(text_[i])];
    state = next;
    switch (next) {
      case csBrackOp: {
        const int type = MatchWord(i + 1);
        if (type < 0) {
          TextByte(i);
          state = csText;
          break;
        }
        EndPiece(i);
        const std::size_t length = std::char_traits<char>::length(ComTypeInfos[type].Word);
        TInterpretCom token{ickSubCom};
        token.Start = i;
        token.End = i + 1 + length;
        token.Type = static_cast<TComTypes>(type);
        open_.push_back({tokens_.size(), 0});
        tokens_.push_back(token);
        i += length;
        break;
      }
      case csBrackCl: {
        if (open_.empty()) {
          TextByte(i);
          break;
        }
        EndPiece(i);
        const TOpenCom open = open_.back();
        open_.pop_back();
        const std::size_t start = open.Token;
        if (open.Separators + 1 == ComTypeInfos[tokens_[start].Type].ArgCount) {
          Close(start, i + 1);
        } else {
          Undo(start);
          AddText(i, i + 1, 0);
        }
        break;
      }
      case csSemicol:
        if (!open_.empty() && open_.back().Separators + 1 <
                                  ComTypeInfos[tokens_[open_.back().Token].Type].ArgCount) {
          ++open_.back().Separators;
          EndPiece(i);
          TInterpretCom token{ickSemicol};
          token.Start = i;
          token.End = i + 1;
          tokens_.push_back(token);
        } else {
          TextByte(i);
        }
        break;
      case csSlSpec:
        TextByte(i);
        ++pieceEscapes_;
        break;
      default:
        TextByte(i);
        break;
    }
  }
  EndPiece(text_.size());
  while (!open_.empty()) {
    Undo(open_.back().Token);
    open_.pop_back();
  }
  const TInterpretCom last = Reduce(0, tokens_.size());
  if (last.Kind == ickText) {
    auto step = std::make_unique<TFormatCommand>();
    step->Result = TakeText(last);
    if (markup_) step->Result = list_.Escape(step->Result);
    AddStep(std::move(step));
  }
}

}  // namespace

// ---- The list --------------------------------------------------------------------

TFormatCommands::TFormatCommands(TRF* owner) : Owner(owner) {
  if (owner) RepType = owner->FRepType;
  Register();
}

TFormatCommands::TFormatCommands(const TFormatCommands& other) : Owner(other.Owner) {
  Register();
  *this = other;
}

void TFormatCommands::Register() {
  if (!Owner) return;
  FormatRegistry(Owner).Lists.push_back(this);
  registered_ = true;
}

void TFormatCommands::Unregister() {
  if (!registered_) return;
  registered_ = false;
  if (Owner && Owner->FFormatRegistry)
    static_cast<TFormatStringReestrs*>(Owner->FFormatRegistry)->Remove(this);
}

// Lists that outlive the registry (it goes with each reset of the run state)
// no longer look for it when they go.
TFormatStringReestrs::~TFormatStringReestrs() {
  for (TFormatCommands* list : Lists) list->registered_ = false;
}

void TFormatStringReestrs::Remove(TFormatCommands* list) {
  for (auto it = Lists.end(); it != Lists.begin();) {
    if (*--it == list) {
      Lists.erase(it);
      return;
    }
  }
}

TFormatStringReestrs& FormatRegistry(TRF* run) {
  if (!run->FFormatRegistry) run->FFormatRegistry = new TFormatStringReestrs;
  return *static_cast<TFormatStringReestrs*>(run->FFormatRegistry);
}

void ResolveFormatRefs(TRF* run) {
  if (!run->FFormatRegistry) return;
  // A copy: resolving may report an error that ends the run.
  const std::vector<TFormatCommands*> lists = FormatRegistry(run).Lists;
  for (TFormatCommands* list : lists) list->ResolveRefs();
}

namespace {

bool FmtStepRunsFormula(const TFormatStepCode& step) {
  if (step.Type == ctFormula || !step.Ref.KeyField.empty()) return true;
  return (step.Type == ctStar || step.Type == ctCap) && step.Refs[0] >= 0;
}

}  // namespace

bool FormatsRunFormulas(TRF* run) {
  if (!run->FFormatRegistry) return false;
  for (const TFormatCommands* list : FormatRegistry(run).Lists)
    for (const auto& step : list->Items)
      if (FmtStepRunsFormula(*step)) return true;
  return false;
}

void TFormatCommands::ResolveRefs() {
  if (Resolved) return;
  Resolved = true;
  if (!IsMarkedUpType(RepType)) Markup = false;
  if (!Owner) return;
  for (auto& item : Items) {
    TFormatCommand& step = *item;
    if (step.Type == ctVar && Owner->FPars) step.Var = Owner->FPars->Defs.FindVar(step.Args[0]);
    if (step.Type == ctStar && step.Refs[0] < 0) ResolveFieldStep(step);
    if (step.Type == ctCap && step.Refs[0] < 0 &&
        (step.Ref.Alias == "@" || FmtIsSourceLetter(Owner, step.Ref.Alias)))
      step.Col = BindableCol(FmtFindCol(*this, step.Ref.Alias, step.Ref.Field));
  }
}

// A cross body column is looked up again at each execution: which column
// of its case it is depends on the row.
TCol* TFormatCommands::BindableCol(TCol* col) {
  return col && col->HorType == htHorBody ? nullptr : col;
}

void TFormatCommands::ResolveFieldStep(TFormatCommand& step) {
  const TFieldRef& ref = step.Ref;
  step.RefResolved = true;
  step.NamedAlias = !FmtIsSourceLetter(Owner, ref.Alias);
  const bool calculated = !ref.Alias.empty() && ref.Alias[0] == '@';
  if (!calculated) {
    Owner->FindData(ref.Alias, step.Data);
    if (!step.Data) FmtError(Owner, recNoAlias, {ref.Alias, ref.Field});
    step.Field = step.Data->FindField(ref.Field);
    if (!step.Field) FmtError(Owner, recNoFieldInFmtStr, {ref.Field});
    if (!ref.KeyField.empty()) {
      step.KeyFieldBound = step.Data->FindField(ref.KeyField);
      if (!step.KeyFieldBound) FmtError(Owner, recNoFieldInFmtStr, {ref.KeyField});
    }
  }
  if (calculated || FmtIsSourceLetter(Owner, ref.Alias))
    step.Col = BindableCol(FmtFindCol(*this, ref.Alias, ref.Field));
}

TFormatCommands& TFormatCommands::operator=(const TFormatCommands& other) {
  if (this == &other) return *this;
  Items.clear();
  Items.reserve(other.Items.size());
  for (const auto& item : other.Items) {
    // What an execution computes, the copy's own executions compute again;
    // only the texts made while compiling, and what preparing computed
    // once, go with the steps.
    auto step = std::make_unique<TFormatCommand>();
    static_cast<TFormatStepCode&>(*step) = *item;
    if (!item->Apply || (other.Prepared && item->DataDependent)) {
      step->Result = item->Result;
      step->NumResult = item->NumResult;
    }
    Items.push_back(std::move(step));
  }
  RepType = other.RepType;
  Markup = other.Markup;
  Fragment = other.Fragment;
  UsesFonts = other.UsesFonts;
  Utf8 = other.Utf8;
  Prepared = other.Prepared;
  Resolved = other.Resolved;
  FragmentColors = other.FragmentColors;
  FragmentFonts = other.FragmentFonts;
  LateRTFHeader = other.LateRTFHeader;
  LineBreak = other.LineBreak;
  BlankAsNbsp = other.BlankAsNbsp;
  // The copy's inputs point into the copy, never into the source.
  BindInputs();
  return *this;
}

TFormatCommands::~TFormatCommands() { Unregister(); }

void TFormatCommands::BindInputs() {
  for (auto& item : Items) {
    TFormatCommand& step = *item;
    for (int i = 0; i < FormatArgCount; ++i)
      step.In[i] = step.Refs[i] >= 0 ? &Items[step.Refs[i]]->Result : &step.Args[i];
    if (step.WidthRef >= 0) step.WidthIn = &Items[step.WidthRef]->NumResult;
    else if (step.Width == -1) step.WidthIn = &PageWidth;
    else if (step.Width == -2) step.WidthIn = &TableWidth;
    else if (step.Width == -3) step.WidthIn = &ColWidth;
    else step.WidthIn = &step.Width;
  }
}

std::string TFormatCommands::Escape(const std::string& text) const {
  if (RepType == rtRTF) return RTFEscapeText(text);
  return HTMLEscapeText(text, LineBreak, BlankAsNbsp);
}

void TFormatCommands::RunSteps(bool dataDependent, bool other) {
  // A formula inside a step may evaluate this same list: its results would
  // be overwritten while in use.
  if (executing_) throw EInvalidOperation("A format string cannot run while it is running");
  executing_ = true;
  try {
    for (auto& item : Items) {
      TFormatCommand& step = *item;
      if (!step.Apply) continue;
      if (step.DataDependent ? dataDependent : other) step.Apply(*this, step);
    }
  } catch (...) {
    executing_ = false;
    throw;
  }
  executing_ = false;
}

std::string TFormatCommands::Execute(std::int32_t pageWidth, std::int32_t tableWidth,
                                     std::int32_t colWidth, bool cellContext, TCol* currentCol,
                                     std::int32_t level) {
  PageWidth = pageWidth;
  TableWidth = tableWidth;
  ColWidth = colWidth;
  CellContext = cellContext;
  CurrentCol = currentCol;
  Level = level;
  if (Items.empty()) return {};
  RunSteps(!Prepared, true);
  return Items.back()->Result;
}

void TFormatCommands::Prepare(bool cellContext, TCol* currentCol, std::int32_t level) {
  CellContext = cellContext;
  CurrentCol = currentCol;
  Level = level;
  RunSteps(true, false);
  Prepared = true;
}

std::string TFormatCommands::ExecuteRest(std::int32_t pageWidth, std::int32_t tableWidth,
                                         std::int32_t colWidth) {
  PageWidth = pageWidth;
  TableWidth = tableWidth;
  ColWidth = colWidth;
  if (Items.empty()) return {};
  RunSteps(false, true);
  return Items.back()->Result;
}

void TFormatCommands::AddText(const std::string& text, bool before) {
  if (Items.empty()) return;
  TFormatCommand& last = *Items.back();
  if (!last.Apply) {
    last.Result = before ? text + last.Result : last.Result + text;
    return;
  }
  auto join = std::make_unique<TFormatCommand>();
  join->Apply = &FmtJoin;
  const int literal = before ? 0 : 1;
  join->Args[literal] = text;
  join->Refs[1 - literal] = static_cast<std::int32_t>(Items.size()) - 1;
  Items.push_back(std::move(join));
  BindInputs();
}

std::string TFormatCommands::RTFHeader() const {
  std::string header;
  if (!FragmentColors.empty()) {
    TRepColors colors;
    for (std::int32_t color : FragmentColors) colors.FindOrAdd(color);
    colors.WriteColorTable(header);
  }
  if (!FragmentFonts.empty()) {
    header += "{\\fonttbl";
    for (std::size_t i = 0; i < FragmentFonts.size(); ++i)
      header += "\\f" + std::to_string(i) + " " + RTFFontTableName(FragmentFonts[i]) + ";";
    header += "}";
  }
  return header;
}

TFieldRef SplitFieldRef(const std::string& text) {
  TFieldRef ref;
  std::string rest = Trim(text);
  const std::size_t question = rest.find('?');
  if (question != std::string::npos) {
    const std::string key = rest.substr(question + 1);
    rest.erase(question);
    const std::size_t equals = key.find('=');
    ref.KeyField = UpperCase(Trim(key.substr(0, equals)));
    if (equals != std::string::npos) ref.KeyValue = key.substr(equals + 1);
  }
  const std::size_t colon = rest.find(':');
  if (colon != std::string::npos) {
    ref.Format = UpperCase(rest.substr(colon + 1));
    rest.erase(colon);
  }
  const std::size_t tilde = rest.find('~');
  if (tilde != std::string::npos) {
    ref.Prefix = UpperCase(rest.substr(0, tilde));
    rest.erase(0, tilde + 1);
  }
  const std::size_t point = rest.find('.');
  if (point == std::string::npos && !rest.empty() && rest[0] == '@') {
    // A calculated column is named by "@" and its name, without a point.
    ref.Alias = "@";
    ref.Field = UpperCase(rest.substr(1));
  } else if (point == std::string::npos) {
    ref.Alias = "A";
    ref.Field = UpperCase(rest);
  } else {
    ref.Alias = UpperCase(rest.substr(0, point));
    ref.Field = UpperCase(rest.substr(point + 1));
  }
  return ref;
}

std::unique_ptr<TFormatCommands> ParseFormatString(const std::string& text, TRF* run,
                                                   const TFormatOptions& options) {
  if (text.empty()) return nullptr;
  auto list = std::make_unique<TFormatCommands>(run);
  if (!run) list->RepType = options.RepType;
  list->Markup = options.Markup;
  list->Fragment = options.Fragment;
  list->Utf8 = options.Utf8;
  list->SQLText = options.SQLText;
  list->MarksData = options.MarksData || options.SQLText;
  bool escape = false;
  GetLineBreakMarkup(list->RepType, true, escape, list->LineBreak, list->BlankAsNbsp);
  const bool markup = options.Markup && IsMarkedUpType(list->RepType);
  TInterpretComs scanner(text, *list, options.AltEscape ? '^' : '\\', markup);
  scanner.Scan();
  list->BindInputs();
  if (options.WrapRTF && list->Fragment && list->UsesFonts && list->RepType == rtRTF &&
      !list->Items.empty()) {
    if (list->LateRTFHeader) {
      auto wrap = std::make_unique<TFormatCommand>();
      wrap->Apply = &FmtRTFWrap;
      wrap->Refs[0] = static_cast<std::int32_t>(list->Items.size()) - 1;
      list->Items.push_back(std::move(wrap));
      list->BindInputs();
    } else {
      list->AddText("{\\rtf " + list->RTFHeader(), true);
      list->AddText("}", false);
    }
  }
  return list;
}

void EscapeWithOwnerBreak(std::string& text, const TFormatCommands& list) {
  text = HTMLEscapeText(text, list.LineBreak, list.BlankAsNbsp);
}

void MergeInsertedStylesIntoList(TRF* run, const std::string& styleText, TFormatCommands& list) {
  // The literal pieces the list holds, in order.
  std::vector<std::string*> pieces;
  for (auto& item : list.Items) {
    TFormatCommand& step = *item;
    if (!step.Apply) {
      pieces.push_back(&step.Result);
    } else if (step.Type == ctNone && !step.Parts.empty()) {
      for (TFormatJoinPart& part : step.Parts)
        if (part.Ref < 0) pieces.push_back(&part.Text);
    } else if (step.Type == ctNone) {
      for (int k = 0; k < 2; ++k)
        if (step.Refs[k] < 0) pieces.push_back(&step.Args[k]);
    }
  }
  // One merge over the pieces joined by a control byte, which ends every
  // style reference and number the rewriters follow; the styles join the
  // run once.
  constexpr char separator = '\x01';
  std::string body;
  std::string merged;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i]->find(separator) != std::string::npos) {
      // The pieces could not be split back: the styles still join the run,
      // and the references keep their names.
      MergeRunInsertedStyles(run, merged, styleText, std::string());
      return;
    }
    if (i) body += separator;
    body += *pieces[i];
  }
  MergeRunInsertedStyles(run, merged, styleText, body);
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = merged.find(separator, start);
    parts.push_back(merged.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (parts.size() != pieces.size()) return;
  for (std::size_t i = 0; i < pieces.size(); ++i) *pieces[i] = parts[i];
}

TFormatCommands* AppendFormatText(TFormatCommands* list, const std::string& text, TRF* run,
                                  bool before) {
  if (list) {
    list->AddText(text, before);
    return list;
  }
  return ParseFormatString(text, run, {}).release();
}

std::string EvalFormatString(const std::string& text, TRF* run, bool cellContext,
                             std::int32_t pageWidth, std::int32_t tableWidth,
                             std::int32_t colWidth, std::int32_t level, bool markup,
                             bool fragment, bool sqlText, bool marksData) {
  TFormatOptions options;
  options.Markup = markup;
  options.Fragment = fragment;
  options.SQLText = sqlText;
  options.MarksData = marksData;
  const auto list = ParseFormatString(text, run, options);
  if (!list) return {};
  list->ResolveRefs();
  std::string result = list->Execute(pageWidth, tableWidth, colWidth, cellContext, nullptr, level);
  if (sqlText) GuardSQLText(run, result);
  return result;
}

namespace {

void InitializeQelLirnFormatString() {
  TLirnServices& services = LirnServices();
  services.ParseFormatString = [](TRF* run, const std::string& text, bool markup,
                                  bool altEscape) {
    TFormatOptions options;
    options.Markup = markup;
    options.AltEscape = altEscape;
    return ParseFormatString(text, run, options).release();
  };
  services.ParseMarkedFormat = [](TRF* run, const std::string& text) {
    TFormatOptions options;
    options.MarksData = true;
    return ParseFormatString(text, run, options).release();
  };
  services.ParseFrameText = [](TRF* run, const std::string& text, bool altEscape, bool utf8) {
    TFormatOptions options;
    options.WrapRTF = false;
    options.AltEscape = altEscape;
    options.Utf8 = utf8;
    TFormatCommands* list = ParseFormatString(text, run, options).release();
    // A frame is a finished piece of the document: it is written as it
    // stands, between the rows.
    if (list) {
      list->Markup = false;
      list->Fragment = true;
    }
    return list;
  };
  services.MergeFrameStyles = [](TRF* run, const std::string& styleText, TFormatCommands* format) {
    if (format) MergeInsertedStylesIntoList(run, styleText, *format);
  };
  services.FreeFormat = [](TRF*, TFormatCommands* format) { delete format; };
  services.CopyFormat = [](TRF*, TFormatCommands* format) -> TFormatCommands* {
    return format ? new TFormatCommands(*format) : nullptr;
  };
  services.PrepareFormat = [](TRF*, TFormatCommands* format, TCol* col) {
    if (format) format->Prepare(false, col, -1);
  };
  services.UnregisterFormat = [](TRF*, TFormatCommands* format) {
    if (format) format->Unregister();
  };
  services.ExecuteFormat = [](TRF*, TFormatCommands* format, std::int32_t pageWidth,
                              std::int32_t tableWidth, std::int32_t colWidth, std::int32_t flag,
                              TCol* col, std::int32_t level) {
    if (!format) return std::string();
    format->PlainColumns = (flag & execPlainColumns) != 0;
    return format->Execute(pageWidth, tableWidth, colWidth, (flag & execCellContext) != 0, col, level);
  };
  services.EvalFormatString = [](TRF* run, const std::string& format, std::int32_t pageWidth,
                                 std::int32_t tableWidth, std::int32_t colWidth,
                                 std::int32_t flag, std::int32_t level, bool markup,
                                 bool fragment) {
    return EvalFormatString(format, run, (flag & ~(evalSQLText | evalMarkData)) != 0, pageWidth,
                            tableWidth, colWidth, level, markup, fragment,
                            (flag & evalSQLText) != 0, (flag & evalMarkData) != 0);
  };
}

[[maybe_unused]] const bool qelLirnFormatStringRegistered = RegisterUnit(
    {UnitRank::reportUnits, "qelLirn_FormatString", &InitializeQelLirnFormatString, nullptr});

}  // namespace

}  // namespace qel
