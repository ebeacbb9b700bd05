/*
 * Builds database list descriptors from compact definition text and turns their descriptions into
 * usable SQL. ParseListDefinition splits the table text into a name and parameters, stores the
 * three update statements, then takes the order, Oracle procedure and preset condition options out
 * of the option text, in that order. PrepareUpdateSQL later replaces numbered parameters by field
 * names, using the tags of the list's field descriptors. A list reaches its table through its
 * alias, so changing the alias also moves or drops the table. Field descriptors supply default
 * values and keyword values to data set fields and statement parameters.
 */
#include "data/qeldblistdesc.h"

#include <algorithm>
#include <cstdint>

#include "core/qelcls.h"
#include "core/qellib.h"
#include "data/qelcounter.h"
#include "data/qeldb.h"
#include "platform/classes/stringlist.h"
#include "platform/db/fields.h"
#include "platform/db/params.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"

namespace qel {

QEL_RTTI(TDBListDesc) {
  c.Property("ListKey", &TDBListDesc::ListKey, &TDBListDesc::SetListKey);
  c.Property("ListKind", &TDBListDesc::ListKind);
  c.Property("Params", &TDBListDesc::Params, &TDBListDesc::SetParams);
  c.Property("PrimaryFields", &TDBListDesc::PrimaryFields, &TDBListDesc::SetPrimaryFields);
  c.Property("DeleteSQL", &TDBListDesc::DeleteSQL, &TDBListDesc::SetDeleteSQL);
  c.Property("InsertSQL", &TDBListDesc::InsertSQL, &TDBListDesc::SetInsertSQL);
  c.Property("ModifySQL", &TDBListDesc::ModifySQL, &TDBListDesc::SetModifySQL);
  c.Property("TempTableNames", &TDBListDesc::TempTableNames, &TDBListDesc::SetTempTableNames);
  c.Property("FilterParamType", &TDBListDesc::FilterParamType, &TDBListDesc::SetFilterParamType);
  c.Property("OrderParamType", &TDBListDesc::OrderParamType, &TDBListDesc::SetOrderParamType);
  c.Property("OrderBy", &TDBListDesc::OrderBy, &TDBListDesc::SetOrderBy);
  c.Property("ExecName", &TDBListDesc::ExecName, &TDBListDesc::SetExecName);
  c.Property("AliasID", &TDBListDesc::AliasID, &TDBListDesc::SetAliasID).Stored(false);
  c.Property("TableName", &TDBListDesc::TableName, &TDBListDesc::SetTableName);
  c.Property("Indexes", &TDBListDesc::Indexes, &TDBListDesc::SetIndexes);
  c.template Implements<ISearchObjects>();
}
// DataSize and FieldType have no setter here. SetParamName fills them when its text begins with
// "=".
QEL_RTTI(TDBPropDesc) {
  c.Property("DataSize", &TDBPropDesc::DataSize);
  c.Property("DefaultValue", &TDBPropDesc::DefaultValue, &TDBPropDesc::SetDefaultValue);
  c.Property("FieldType", &TDBPropDesc::FieldType);
  c.Property("ModifySQL", &TDBPropDesc::ModifySQL, &TDBPropDesc::SetModifySQL);
  c.Property("ParamName", &TDBPropDesc::ParamName, &TDBPropDesc::SetParamName);
  c.Property("Search", &TDBPropDesc::Search, &TDBPropDesc::SetSearch).Default(0);
  c.template Implements<IrFieldDesc>();
  c.template Implements<IrSearchFieldDesc>();
}
QEL_RTTI(TDBPropDescList) {}
QEL_RTTI(TDBDescList) {}

// Points to the first TDBDescList constructed and doesn't own it. When that list is destroyed the
// pointer becomes nil, and no other living list takes its place; only a list constructed
// afterwards does.
TDBDescList* DefaultDescList = nullptr;

// ---- TDBListDesc ------------------------------------------------------------------------

TDBListDesc::TDBListDesc(TCollection* collection)
    : TDataSetDesc(collection), searchObjects_(std::make_unique<TQELSearchObjects>(this)) {}

TDBListDesc::~TDBListDesc() = default;

void TDBListDesc::AfterConstruction() {
  inherited::AfterConstruction();
  // SetTableName drops the table when there is no alias, so a list needs one before its definition
  // is parsed.
  SetAliasID("QEL");
}

TFieldDescList* TDBListDesc::CreateProps() {
  return Create<TDBPropDescList>(this, TDBPropDesc::StaticClass());
}

// The unchecked cast relies on CreateProps, which makes a TDBPropDescList; an override that makes
// another class would break it.
TDBPropDescList* TDBListDesc::DBProps() const { return static_cast<TDBPropDescList*>(Props()); }

TAliasDesc* TDBListDesc::Alias() const { return ClassOrNil<TAliasDesc>(AliasDesc()); }

std::string TDBListDesc::AliasID() const { return AliasDesc() ? AliasDesc()->Name() : std::string(); }

void TDBListDesc::SetAliasID(const std::string& name) {
  TQELAliasList* aliases = GetAliasList();
  TAliasDesc* alias = nullptr;
  // An empty name or the SETUP name selects the first alias of the global list. If that list is
  // empty, alias stays nil and SetAlias drops the table too.
  if (!name.empty() && name != "  SETUP  ") alias = aliases->FindAlias(name);
  else if (aliases->Count() > 0) alias = aliases->AliasAt(0);
  SetAlias(alias);
}

void TDBListDesc::SetAlias(TAliasDesc* alias) {
  SetAliasDesc(alias);
  AliasChanged();
}

void TDBListDesc::AliasChanged() {
  TAliasDesc* alias = Alias();
  if (!alias) {
    SetTableDesc(nullptr);
    return;
  }
  // The table descriptor belongs to one alias, so a list that changes alias must switch to the
  // table of the same name there, which is added if it is not known yet. A table already under
  // this alias is kept, which lets SetTable call SetAlias without losing its table.
  if (TTableDesc* table = Table(); table && table->AliasDesc() != alias)
    SetTableDesc(static_cast<TTableDesc*>(alias->Tables()->GetOrAdd(table->Name())));
}

TTableDesc* TDBListDesc::Table() const { return ClassOrNil<TTableDesc>(TableDesc()); }

void TDBListDesc::SetTable(TTableDesc* table) {
  // The table goes in before its alias. In the other order AliasChanged would see the old table
  // under a new alias and look up, or add, an entry of the old name there. A nil table clears the
  // alias as well, unlike SetTableName with an empty name, which keeps it.
  SetTableDesc(table);
  SetAlias(table ? table->AliasDesc() : nullptr);
}

std::string TDBListDesc::TableName() const { return Table() ? Table()->Name() : std::string(); }

void TDBListDesc::SetTableName(const std::string& name) {
  TAliasDesc* alias = Alias();
  if (alias && !name.empty()) SetTable(static_cast<TTableDesc*>(alias->Tables()->GetOrAdd(name)));
  else SetTableDesc(nullptr);
}

TStrings* TDBListDesc::Indexes() const { return Table() ? Table()->Indexes()->Names() : nullptr; }

void TDBListDesc::SetIndexes(TStrings* names) {
  TTableDesc* table = Table();
  if (!table || !names) return;
  // Names are only added to the table's indexes; an index missing from the given names stays.
  for (int i = 0; i < names->Count(); ++i) table->Indexes()->GetOrAdd(names->Strings(i));
}

void TDBListDesc::SetPrimaryFields(const std::string& text) {
  // Empty text keeps the previous key fields and index instead of clearing them. Without a table
  // only the text is stored, and primaryIndex_ keeps its old value.
  if (text.empty()) return;
  primaryFields_ = text;
  if (TTableDesc* table = Table()) primaryIndex_ = table->Indexes()->GetOrAdd(text);
}

std::string TDBListDesc::GetTempTableName(int index) const {
  // Names are separated by "/" and counted from 0: in "A/B/C" index 1 skips one slash and gives
  // "B". An index past the last name gives an empty string.
  std::size_t start = 0;
  for (int i = 0; i < index; ++i) {
    std::size_t slash = tempTableNames_.find('/', start);
    if (slash == std::string::npos) return std::string();
    start = slash + 1;
  }
  std::size_t end = tempTableNames_.find('/', start);
  return tempTableNames_.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

namespace {

// The terminators keep ":1" from matching inside ":12".
constexpr const char* kParamEnds[] = {";", ",", " ", ")"};

void PutFieldName(std::string& statement, const std::string& number, const std::string& field) {
  // The terminator is put back after the name, so ":5," becomes ":NAME,". The second loop handles
  // the old values: ":-5)" becomes ":OLD_NAME)". The first loop can't touch those, because the "-"
  // stands between the colon and the number. A number followed by another character, such as a
  // line break, stays as it is.
  for (const char* end : kParamEnds)
    statement = StringReplace(statement, ":" + number + end, ":" + field + end, rfReplaceAll);
  for (const char* end : kParamEnds)
    statement = StringReplace(statement, ":-" + number + end, ":OLD_" + field + end, rfReplaceAll);
}

}  // namespace

void TDBListDesc::PrepareUpdateSQL() {
  // The statements must be complete before the first call, since later calls return here while the
  // flag is set.
  if (updateSQLPrepared_) return;
  std::string* statements[] = {&insertSQL_, &modifySQL_, &deleteSQL_};
  // The appended ";" lets a number at the very end match like any other.
  for (std::string* statement : statements) *statement += ';';
  TDBPropDescList* props = DBProps();
  for (int i = 0; i < props->Count(); ++i) {
    TDBPropDesc* prop = props->PropDesc(i);
    const Integer tag = prop->FieldTag();
    // Tag 0, which FieldTag also returns without a component, means that no statement number
    // refers to this field.
    if (tag <= 0) continue;
    const std::string number = std::to_string(tag);
    for (std::string* statement : statements)
      if (*statement > " ") PutFieldName(*statement, number, prop->Name());
  }
  // Replacements keep the terminator, so the last character is still the ";" appended above.
  for (std::string* statement : statements) statement->pop_back();
  updateSQLPrepared_ = true;
}

void TDBListDesc::AddPresetCondition(const std::string& condition, const std::string& caption) {
  TQELSearchObject* preset = searchObjects_->Add();
  // Date macros are expanded once, at this call. The stored condition holds fixed dates and
  // doesn't move on with the calendar while the list lives.
  preset->SetCondition(ExpandDateMacros(condition, Now()));
  preset->SetDisplayText(caption);
  preset->SetSelected(true);
  preset->SetFixed(true);
  searchObjects_->SetHasListConditions(1);
}

void TDBListDesc::AssignTo(TPersistent* dest) {
  // A string target receives the list's name and an integer target its key. Fields and parameters
  // of other types are left unchanged without an error.
  if (auto* field = ClassOrNil<TField>(dest)) {
    if (field->DataType() == ftString) field->SetAsString(Name());
    else if (field->DataType() == ftInteger) field->SetAsInteger(listKey_);
    return;
  }
  if (auto* param = ClassOrNil<TParam>(dest)) {
    if (param->DataType() == ftString) param->SetAsString(Name());
    else if (param->DataType() == ftInteger) param->SetAsInteger(listKey_);
    return;
  }
  inherited::AssignTo(dest);
}

// ---- TDBPropDesc ------------------------------------------------------------------------

namespace {

TFieldType DeclaredFieldType(char letter) {
  switch (letter) {
    case '@': return ftDateTime;
    case 'A': return ftString;
    case 'D': return ftDate;
    case 'I': return ftInteger;
    case 'L': return ftBoolean;
    case 'N': return ftFloat;
    case 'T': return ftTime;
    default: return ftUnknown;
  }
}

}  // namespace

void TDBPropDesc::SetParamName(const std::string& text) {
  if (text.empty() || text[0] != '=') {
    paramName_ = text;
    return;
  }
  // "=A20" declares a string of size 20 and "=D" a date of size 0; paramName_ keeps its former
  // value in both cases. An unknown letter, or "=" alone, sets the type to ftUnknown and leaves
  // the size as it was. Letters must be capitals.
  fieldType_ = text.size() > 1 ? DeclaredFieldType(text[1]) : ftUnknown;
  if (fieldType_ == ftUnknown) return;
  const std::string size = text.substr(2);
  dataSize_ = size.empty() ? 0 : StrToInt(size);
}

Integer TDBPropDesc::FieldTag() const { return ItemComponent() ? ItemComponent()->Tag() : 0; }

void TDBPropDesc::GetDefaultText(TField*, std::string& text, bool) { text = defaultValue_; }

void TDBPropDesc::AssignTo(TPersistent* dest) {
  if (auto* field = ClassOrNil<TField>(dest)) {
    if (!defaultValue_.empty()) field->SetAsString(defaultValue_);
    return;
  }
  if (auto* param = ClassOrNil<TParam>(dest)) {
    // The keyword comes second so that it can override the default: with default "5" and parameter
    // name "CLEAR" the parameter ends up null. An empty default leaves the current value in place.
    if (!defaultValue_.empty()) param->SetValue(Variant(defaultValue_));
    ApplyValueKeyword(param);
    return;
  }
  inherited::AssignTo(dest);
}

void TDBPropDesc::ApplyValueKeyword(TParam* param) const {
  const std::string keyword = UpperCase(paramName_);
  const TFieldType type = param->DataType();
  if (keyword.starts_with("COUNTER")) {
    TQELCounter* counter = CurrentCounter();
    if (!counter) return;
    // "COUNTER12" uses counter number 12, and "COUNTER" alone uses 0. Whatever follows the word
    // has to be a number, because StrToInt raises an error on other text.
    const std::string number = keyword.substr(7, 10);
    counter->AssignToParam(number.empty() ? 0 : StrToInt(number), param);
  } else if (keyword == "CLEAR") {
    param->Clear();
    // Set after Clear so that the null counts as a value supplied on purpose.
    param->SetBound(true);
  } else if (keyword == "SPACE") {
    param->SetAsString("");
  } else if (keyword == "DATE") {
    if (type == ftDate || type == ftDateTime) param->SetAsDateTime(GetQELDefaultDate());
  } else if (keyword == "TIME") {
    if (type == ftTime || type == ftDateTime) param->SetAsDateTime(Time());
  } else if (keyword == "NOW") {
    // Only a date-time parameter takes the moment itself; other types get it as time stamp text.
    // DATE and TIME, by contrast, do nothing for a parameter of an unsuitable type.
    if (type == ftDateTime) param->SetAsDateTime(Now());
    else param->SetAsString(TimeStampName(0));
  } else if (keyword == "NOW0") {
    param->SetAsString(TimeStampName(0));
  } else if (keyword == "NOW16") {
    param->SetAsString(TimeStampName(16));
  } else if (keyword == "NOW41") {
    param->SetAsString(TimeStampName(41));
  }
}

// ---- TDBDescList ------------------------------------------------------------------------

TDBDescList::TDBDescList(TClass itemClass)
    : TDataSetDescList(itemClass ? itemClass : TDBListDesc::StaticClass()) {
  // Only the first list registers itself; later ones leave the default alone.
  if (!DefaultDescList) DefaultDescList = this;
}

TDBDescList::~TDBDescList() {
  if (DefaultDescList == this) DefaultDescList = nullptr;
}

// The unchecked casts here and below require the item class given to the constructor to be
// TDBListDesc or a descendant.
TDBListDesc* TDBDescList::ListAt(int index) const { return static_cast<TDBListDesc*>(ItemAt(index)); }

TDBListDesc* TDBDescList::FindList(const std::string& name) const {
  return static_cast<TDBListDesc*>(FindItem(name));
}

TDBListDesc* TDBDescList::GetOrAddList(const std::string& name) {
  return static_cast<TDBListDesc*>(GetOrAdd(name));
}

// ---- The list definition ------------------------------------------------------------------

bool ExtractOption(const std::string& key, std::string& text, std::string& value) {
  // The key includes its opening parenthesis, so the depth starts at 1 and nested pairs stay in
  // the value. With key "ORD=(" the text "ORD=(A,F(B))~x" yields "A,F(B)" and leaves "~x". Without
  // a closing parenthesis the value runs to the end of the text, and all of that is removed.
  const std::size_t p = text.find(key);
  if (p == std::string::npos) return false;
  const std::size_t start = p + key.size();
  std::size_t end = start;
  int depth = 1;
  for (; end < text.size(); ++end) {
    if (text[end] == '(') ++depth;
    else if (text[end] == ')' && --depth == 0) break;
  }
  value = text.substr(start, end - start);
  text.erase(p, std::min(end + 1, text.size()) - p);
  return true;
}

namespace {

// Takes the first comma-separated element off `packages`.
std::string TakeFirstPackage(std::string& packages) {
  // Empty elements count: "A,,B" gives "A", then an empty name, then "B".
  const std::size_t comma = packages.find(',');
  std::string first = packages.substr(0, comma);
  packages = comma == std::string::npos ? std::string() : packages.substr(comma + 1);
  return first;
}

}  // namespace

void ConvertExecToCall(std::string& statement, std::string& packages) {
  // With package "PKG", "EXEC P_ADD :1,:2;" becomes "CALL PKG.P_ADD (:1,:2)". Everything from the
  // first semicolon on is dropped, and a procedure without arguments gets "()". The search for
  // "EXEC " is case-sensitive.
  if (std::size_t semicolon = statement.find(';'); semicolon != std::string::npos)
    statement.erase(semicolon);
  const std::size_t exec = statement.find("EXEC ");
  if (exec == std::string::npos) {
    // A statement without EXEC still uses up its package, so the following statements keep theirs.
    TakeFirstPackage(packages);
    return;
  }
  statement.replace(exec, 4, "CALL");
  const std::size_t name = exec + 5;
  std::size_t blanks = name;
  while (blanks < statement.size() && statement[blanks] == ' ') ++blanks;
  statement.erase(name, blanks - name);
  const std::size_t nameEnd = statement.find(' ', name);
  std::string procedure;
  if (nameEnd == std::string::npos) {
    procedure = statement.substr(name);
    statement += "()";
  } else {
    procedure = statement.substr(name, nameEnd - name);
    statement = statement.substr(0, nameEnd + 1) + "(" + statement.substr(nameEnd + 1) + ")";
  }
  if (packages.empty()) return;
  std::string qualified = TakeFirstPackage(packages);
  if (qualified.empty()) return;
  // A plain element is a package put before the procedure's own name. One with a dot replaces the
  // whole name, and a leading dot marks a full name without a package: ".P2" gives "P2".
  if (qualified.find('.') == std::string::npos) qualified += "." + procedure;
  else if (qualified[0] == '.') qualified.erase(0, 1);
  // The parentheses were added behind the name, so its position and length still hold.
  statement.replace(name, procedure.size(), qualified);
}

namespace {

TDateTime PeriodStart(char letter, TDateTime now) {
  Word year, month, day;
  DecodeDate(now, year, month, day);
  switch (letter) {
    case 'M': return EncodeDate(year, month, 1);
    // Integer division finds the quarter's first month: month 5 gives 4/3*3+1 = 4, month 12 gives
    // 10.
    case 'Q': return EncodeDate(year, static_cast<Word>((month - 1) / 3 * 3 + 1), 1);
    default: return EncodeDate(year, 1, 1);
  }
}

}  // namespace

std::string ExpandDateMacros(const std::string& condition, TDateTime now) {
  // An expansion holds no "@", so the next macro is always further on and
  // the text is read once.
  std::string out;
  // Everything before done is already in out or was replaced by a date.
  std::size_t done = 0;
  for (std::size_t at = condition.find('@'); at != std::string::npos; at = condition.find('@', done)) {
    std::size_t end = at + 1;
    std::int64_t days = 0;
    // The cap keeps a long run of digits from overflowing. No digits at all means 0 days.
    for (; end < condition.size() && condition[end] >= '0' && condition[end] <= '9'; ++end)
      days = std::min<std::int64_t>(days * 10 + (condition[end] - '0'), 1000000);
    // Nothing after the digits: no macro to expand, and the rest stays as
    // written.
    if (end >= condition.size()) break;
    const char letter = condition[end];
    TDateTime date = now - static_cast<double>(days);
    std::size_t macroEnd = end + 1;
    if (letter == 'M' || letter == 'Q' || letter == 'Y') {
      // The earlier of the two dates wins. In mid-May "@5Q" gives 1 April, as the quarter's start
      // lies before the day 5 days ago, while "@90M" gives a day in February, before 1 May.
      date = std::min(date, PeriodStart(letter, now));
      // These three letters take one more character with them, whatever it is; the bound covers a
      // macro that ends the text. Any other letter stands alone and gives the plain day count.
      macroEnd = std::min(macroEnd + 1, condition.size());
    }
    out.append(condition, done, at - done);
    out += "'" + FormatDateTime("yyyy-mm-dd", date) + "'";
    done = macroEnd;
  }
  out.append(condition, done, std::string::npos);
  return out;
}

namespace {

// The table text: the object name, then after a blank the parameter text.
void SplitTableText(TDBListDesc* list, const std::string& tableText) {
  // "PROC :A,:B" gives the name "PROC" and the parameters ":A,:B". A leading blank would leave the
  // name empty, and SetTableName would then drop the table.
  const std::size_t blank = tableText.find(' ');
  if (blank == std::string::npos) {
    list->SetTableName(Trim(tableText));
    list->SetParams("");
  } else {
    list->SetTableName(Trim(tableText.substr(0, blank)));
    list->SetParams(Trim(tableText.substr(blank)));
  }
}

// The "ORAPROC=(" option: the procedure's package or full name, the tables
// its results are read from, and the packages of the three statements.
void ApplyOracleProcedures(TDBListDesc* list, std::string& options) {
  const std::string key = "ORAPROC=(";
  const std::size_t p = options.find(key);
  if (p == std::string::npos) return;
  // Ends at the first ")", so unlike ExtractOption this option can't hold nested parentheses.
  const std::size_t close = options.find(')', p + key.size());
  const std::string content = options.substr(p + key.size(), close == std::string::npos
                                                                 ? std::string::npos
                                                                 : close - p - key.size());
  // Without ")" the option is left in the text.
  if (close != std::string::npos) options.erase(p, close + 1 - p);

  const std::size_t comma = content.find(',');
  std::string target = content.substr(0, comma);
  std::string rest = comma == std::string::npos ? std::string() : content.substr(comma + 1);
  if (!target.empty()) {
    // "PK/T1/T2" names the package PK and the temporary tables "T1/T2", the form GetTempTableName
    // reads. The slash part must go before the dot tests below, or a dot in a table name would be
    // taken for the target's.
    if (std::size_t slash = target.find('/'); slash != std::string::npos) {
      list->SetTempTableNames(target.substr(slash + 1));
      target.erase(slash);
    }
    if (target.find('.') == std::string::npos) list->SetTableName(target + "." + list->TableName());
    else if (target[0] == '.') list->SetTableName(target.substr(1));
    else list->SetTableName(target);
  }
  // A target with a dot is a full procedure name and can't qualify the other procedures.
  const bool targetIsPackage = !target.empty() && target.find('.') == std::string::npos;
  // Each call takes the next package off rest, so insert, modify and delete must be converted in
  // this order. With "PK,A" the insert uses A, and the other two fall back to PK once rest is
  // empty. With "PK,A,,C" the modify statement meets an empty element and stays unqualified.
  auto convert = [&](std::string statement) {
    if (!rest.empty()) {
      ConvertExecToCall(statement, rest);
    } else if (targetIsPackage) {
      // A copy, because ConvertExecToCall removes the package from the string it is given.
      std::string package = target;
      ConvertExecToCall(statement, package);
    }
    return statement;
  };
  list->SetInsertSQL(convert(list->InsertSQL()));
  list->SetModifySQL(convert(list->ModifySQL()));
  std::string deleteSQL = list->DeleteSQL();
  if (std::size_t item = deleteSQL.find(" FP_ITEM_D "); item != std::string::npos) {
    // The new name already carries its package, so the target's package is not added here even
    // when rest is empty. The old and new names are both 11 characters with their blanks.
    deleteSQL.replace(item, 11, " ITEM.FP_D ");
    ConvertExecToCall(deleteSQL, rest);
    list->SetDeleteSQL(deleteSQL);
  } else {
    list->SetDeleteSQL(convert(deleteSQL));
  }
}

// The "~condition;caption~" option; only the first group counts.
void ApplyPresetCondition(TDBListDesc* list, std::string& options) {
  if (options.empty()) return;
  // A star at the start of what remains after the ORD and ORAPROC options discards the rest, so no
  // preset condition is added.
  if (options[0] == '*') {
    options.clear();
    return;
  }
  const std::size_t t = options.find('~');
  if (t == std::string::npos) return;
  std::string condition = options.substr(t + 1);
  const std::size_t second = condition.find('~');
  // The length covers both tildes: in "x~abc~y" second is 3, so five characters go and "xy"
  // remains. Without a second tilde the condition runs to the end.
  options.erase(t, second == std::string::npos ? std::string::npos : second + 2);
  if (second != std::string::npos) condition.erase(second);
  std::string caption;
  if (std::size_t semicolon = condition.find(';'); semicolon != std::string::npos) {
    caption = condition.substr(semicolon + 1);
    condition.erase(semicolon);
  }
  list->AddPresetCondition(condition, caption);
}

}  // namespace

void ParseListDefinition(TDBListDesc* list, const std::string& tableText, const std::string& insertSQL,
                         const std::string& modifySQL, const std::string& deleteSQL,
                         const std::string& optionText) {
  // The name must be set before ApplyOracleProcedures, which puts a package in front of it, and
  // the statements must be stored before it rewrites them.
  SplitTableText(list, tableText);
  list->insertSQL_ = insertSQL;
  list->modifySQL_ = modifySQL;
  list->deleteSQL_ = deleteSQL;
  std::string options = optionText;
  if (std::string order; ExtractOption("ORD=(", options, order)) {
    // "ORD=(*NAME)" orders by NAME and makes the order parameter an input-output one. Without the
    // star, or without the option, the parameter type stays as it was.
    if (!order.empty() && order[0] == '*') {
      order.erase(0, 1);
      list->orderParamType_ = ptInputOutput;
    }
    list->orderBy_ = order;
  }
  list->execName_.clear();
  if (IsOracle()) ApplyOracleProcedures(list, options);
  ApplyPresetCondition(list, options);
}

}  // namespace qel
