// Opening a list: generated goods rows read through the GOODS list data set
// (the framework's field classes, property controls, display formats and
// the GROUPNAME lookup field), every field's display text read on every
// row, beside the same rows read by a bare TZReadOnlyQuery of
// "select * from sp_goods(null, null, null, null)" reading every field's
// text. Prints rows per second of both and their ratio, then the time to
// locate the last row by its key and to refresh keeping the record. The two
// take turns three times and the best round of each counts.
//
//   bench/listopen [rows] [libpq connection string]
//
// The connection string defaults to QEL_TEST_PG. The tables and functions
// live in a schema of their own, made once (again when the row count
// differs).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>

#include "core/qelcls.h"
#include "core/qelmessages.h"
#include "data/qeldb.h"
#include "data/qeldblistctrls.h"
#include "data/qeldblists.h"
#include "data/qellookup.h"
#include "data/qelzeos.h"
#include "data/qelzeosdb.h"
#include "platform/classes/stringlist.h"
#include "platform/db/fields.h"
#include "platform/db/memdataset.h"
#include "platform/zdb/zconnection.h"
#include "platform/zdb/zdataset.h"

using namespace qel;

namespace {

using Clock = std::chrono::steady_clock;

// MakeSchema drops this schema with everything in it whenever the row count differs, so nothing
// worth keeping may live under this name. The program leaves it in place at the end, and the next
// run with the same count uses it again.
const char* const kSchema = "qel_bench_listopen";

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Splits "key=value" pairs at blanks. For "host=db port=5432" the first pass finds '=' at 4 and
// the blank at 7, storing host as "db"; the second skips that blank and stores port as "5432". A
// value ends at the next blank or at the end of the text, and a repeated key keeps its last value.
std::map<std::string, std::string> LibpqSettings(const std::string& text) {
  std::map<std::string, std::string> settings;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const std::size_t equals = text.find('=', i);
    // A remainder without '=' ends the parsing; the pairs found before it are kept.
    if (equals == std::string::npos) break;
    const std::string key = text.substr(i, equals - i);
    std::size_t end = text.find(' ', equals + 1);
    if (end == std::string::npos) end = text.size();
    settings[key] = text.substr(equals + 1, end - equals - 1);
    i = end;
  }
  return settings;
}

void Exec(TZConnection* connection, const std::string& sql) {
  std::unique_ptr<TZQuery> query(Create<TZQuery>(nullptr));
  query->SetConnection(connection);
  // Parameter checking goes off before the text is set, so that a colon in the SQL is not taken
  // for the start of a parameter.
  query->SetParamCheck(false);
  query->SQL()->SetText(sql);
  query->ExecSQL();
}

// Counts the goods rows. An error of the query, such as the missing table on a first run, is
// answered with -1, which no real count can equal, so MakeSchema then builds everything.
Integer RowCount(TZConnection* connection) {
  std::unique_ptr<TZQuery> query(Create<TZQuery>(nullptr));
  query->SetConnection(connection);
  query->SQL()->SetText(std::string("select count(*) from ") + kSchema + ".goods");
  try {
    query->Open();
    return query->Fields()->Fields(0)->AsInteger();
  } catch (const Exception&) {
    return -1;
  }
}

void MakeSchema(TZConnection* connection, int rows) {
  // The row count is the only thing compared. After a change to the tables or functions below, a
  // schema already holding the same number of rows is kept as it was, so run once with another
  // count to have it rebuilt.
  if (RowCount(connection) == rows) return;
  const std::string s = kSchema;
  Exec(connection, "DROP SCHEMA IF EXISTS " + s + " CASCADE; CREATE SCHEMA " + s);
  Exec(connection, "CREATE TABLE " + s + ".groups (rootid integer PRIMARY KEY, name varchar(60))");
  Exec(connection, "INSERT INTO " + s + ".groups VALUES (1, 'Напитки'), (2, 'Бакалея'), (3, 'Сладости')");
  Exec(connection, "CREATE TABLE " + s +
                       ".goods (id integer PRIMARY KEY, name varchar(60) NOT NULL, price numeric(12,2), "
                       "groupid integer, docdate date)");
  // The ids run from 1 to rows without gaps, which lets main use the row count itself as the key
  // of the last row. The other columns cycle: row 1000 gets price 0.50 (1000 % 1000 + 0.5) and
  // group 2 (1 + 1000 % 3), so groupid always falls on one of the three groups.
  Exec(connection, "INSERT INTO " + s + ".goods SELECT i, 'Товар № ' || i, (i % 1000) + 0.5, 1 + i % 3, "
                       "date '2024-01-01' + (i % 365) FROM generate_series(1, " + std::to_string(rows) + ") i");
  // The functions come after the tables because each returns SETOF its table's row type. A null
  // p_id gives every row and any other value the one with that key; p_x, p_filter and p_order are
  // accepted but do not affect the result. The ORDER BY puts the highest key last.
  for (const char* table : {"goods", "groups"}) {
    const std::string key = std::string(table) == "goods" ? "id" : "rootid";
    Exec(connection, "CREATE FUNCTION " + s + ".sp_" + table +
                         "(p_id integer, p_x integer, p_filter text, p_order text) RETURNS SETOF " + s + "." +
                         table + " LANGUAGE sql STABLE AS $$ SELECT * FROM " + s + "." + table +
                         " WHERE p_id IS NULL OR " + key + " = p_id ORDER BY " + key + " $$");
  }
}

using TCell = std::pair<const char*, Variant>;

// Appends one record and posts it. Fields not named in cells are given no value here.
void AddRow(TDataSet* table, std::initializer_list<TCell> cells) {
  table->Append();
  for (const TCell& cell : cells) table->FieldByName(cell.first)->SetValue(cell.second);
  table->Post();
}

// Builds an empty in-memory table: text fields of size 80, then integers, then booleans. The
// definitions must all be added before CreateDataSet, which makes the fields from them. It is
// created without an owner, so the returned pointer alone frees it.
std::unique_ptr<TMemDataSet> Table(std::initializer_list<const char*> texts, std::initializer_list<const char*> numbers,
                                   std::initializer_list<const char*> flags = {}) {
  auto* table = Create<TMemDataSet>(nullptr);
  for (const char* name : texts) table->FieldDefs()->Add(name, ftString, 80, false);
  for (const char* name : numbers) table->FieldDefs()->Add(name, ftInteger, 0, false);
  for (const char* name : flags) table->FieldDefs()->Add(name, ftBoolean, 0, false);
  table->CreateDataSet();
  return std::unique_ptr<TMemDataSet>(table);
}

// The GOODS and GROUPS lists as the settings loader reads them.
void LoadLists(TQELDescList* registry) {
  // The list descriptions are loaded first, then the field descriptions that refer to them by
  // ROOTID, and the links are updated last, when both lists and all their fields are present.
  auto lists = Table({"ROOTID", "NAME", "OBJECTNAME", "ALIASID", "PRIMARYFIELDS", "INSERTSQL", "MODIFYSQL",
                      "DELETESQL"},
                     {});
  // This program only reads, and MakeSchema creates none of the goods_i, goods_u and goods_d
  // procedures named here.
  AddRow(lists.get(), {{"ROOTID", std::string("GOODS")}, {"NAME", std::string("Товары")},
                       {"OBJECTNAME", std::string("sp_goods :ID, NULL, :FILTER, :ORDER")},
                       {"ALIASID", std::string("QEL")}, {"PRIMARYFIELDS", std::string("ID")},
                       {"INSERTSQL", std::string("EXEC goods_i :1, :2, :3, :4, :5")},
                       {"MODIFYSQL", std::string("EXEC goods_u :-1, :2, :3, :4, :5")},
                       {"DELETESQL", std::string("EXEC goods_d :-1")}});
  AddRow(lists.get(), {{"ROOTID", std::string("GROUPS")}, {"NAME", std::string("Группы")},
                       {"OBJECTNAME", std::string("sp_groups :ID, NULL, :FILTER, :ORDER")},
                       {"ALIASID", std::string("QEL")}, {"PRIMARYFIELDS", std::string("ROOTID")}});
  registry->LoadListsFrom(lists.get());
  auto fields = Table({"ROOTID", "FIELDNAME", "LINKLISTID", "LINKID", "DISPLAYFORMAT", "EDITFORMAT", "NAME",
                       "DISPLAYLABEL", "HINT", "SELFFIELDNAME", "PARENTFIELDNAME", "PARAMNAME", "DEFAULTVALUE"},
                      {"TAG", "INDEX", "DISPLAYWIDTH"}, {"SEARCH", "VISIBLE", "PROPERTYVISIBLE"});
  struct Row {
    const char* list;
    const char* field;
    int tag;
    int index;
    const char* name;
    const char* format;
    const char* link;
    const char* self;
  };
  // GROUPID links to the GROUPS list, and GROUPNAME, which is no column of the goods table, names
  // its source as GROUPID.NAME. Goods row 4, for example, has groupid 2, whose name in the groups
  // table is "Бакалея".
  const Row rows[] = {
      {"GOODS", "ID", 1, 0, "Код", "", "", ""},
      {"GOODS", "NAME", 2, 1, "Наименование", "", "", ""},
      {"GOODS", "PRICE", 3, 2, "Цена", ",0.00", "", ""},
      {"GOODS", "GROUPID", 4, 3, "Группа", "", "GROUPS", ""},
      {"GOODS", "GROUPNAME", 0, 4, "Название группы", "", "", "GROUPID.NAME"},
      {"GOODS", "DOCDATE", 5, 5, "Дата", "", "", ""},
      {"GROUPS", "ROOTID", 1, 0, "Код", "", "", ""},
      {"GROUPS", "NAME", 2, 1, "Название", "", "", ""},
  };
  for (const Row& row : rows)
    AddRow(fields.get(), {{"ROOTID", std::string(row.list)}, {"FIELDNAME", std::string(row.field)},
                          {"NAME", std::string(row.name)}, {"DISPLAYFORMAT", std::string(row.format)},
                          {"LINKLISTID", std::string(row.link)}, {"SELFFIELDNAME", std::string(row.self)},
                          {"TAG", row.tag}, {"INDEX", row.index}, {"VISIBLE", true}, {"PROPERTYVISIBLE", true}});
  registry->LoadPropsFrom(fields.get());
  registry->UpdateLinks();
}

// Reads every field's text of every row; answers the rows read.
template <class Text>
int ReadAll(TDataSet* dataSet, Text&& text, std::size_t& bytes) {
  // The data set must already be open. The caller's text function decides whether display or plain
  // text is read, and adding the sizes to bytes makes use of every text. bytes is not reset, so it
  // grows over all calls. The data set is left at its end.
  int rows = 0;
  const int count = dataSet->FieldCount();
  for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
    for (int i = 0; i < count; ++i) bytes += text(dataSet->Fields()->Fields(i)).size();
    ++rows;
  }
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  const char* fromEnvironment = std::getenv("QEL_TEST_PG");
  // The second argument goes before the environment variable; with neither, the program ends with
  // code 2, while an exception further down gives 1.
  const std::string conninfo = argc > 2 ? argv[2] : fromEnvironment ? fromEnvironment : "";
  if (conninfo.empty()) {
    std::fprintf(stderr, "listopen: no connection string (argument or QEL_TEST_PG)\n");
    return 2;
  }
  try {
    RootEnv = Create<TRootEnv>();
    RootEnv->SetDataSets(Create<TDataSetFactory>());
    RegisterListDescClasses();
    InstallProgramFormatSettings();
    auto settings = LibpqSettings(conninfo);
    // A setting absent from the connection string comes out as an empty value, since operator[]
    // adds the missing key.
    const std::string text = "HostName=" + settings["host"] + ";Port=" + settings["port"] + ";Database=" +
                             settings["dbname"] + ";User=" + settings["user"] + ";Password=" +
                             settings["password"] + ";Protocol=postgresql-8";
    TZConnection* connection = GetZConnection(text);
    MakeSchema(connection, rows);
    // The list description and the bare query both call sp_goods without a schema, so the search
    // path has to lead to the benchmark's own. MakeSchema writes the schema name out in full and
    // does not depend on this.
    Exec(connection, std::string("SET search_path TO ") + kSchema + ", public");
    ServerKind = dbkPGS;
    TAliasDesc* alias = GetAliasList()->FindAlias("QEL");
    alias->Conn()->SetSelectProcKind(spkSelect);
    Create<TZConnectionControl>(connection)->SetObjectDesc(alias->ConnDesc());
    TQELDescList* registry = GetDescList();
    DefaultDescList = registry->Lists();
    LoadLists(registry);

    // The starting values are far above any expected time, so the first round replaces them.
    double bestList = 1e9, bestBare = 1e9, bestLocate = 1e9, bestRefresh = 1e9;
    int listRows = 0, bareRows = 0;
    std::size_t bytes = 0;
    for (int round = 0; round < 3; ++round) {
      {
        // The list belongs to this owner and is freed with it at the end of the block, so every
        // round opens a new data set and the bare query runs after the list is gone.
        std::unique_ptr<TComponent> owner(Create<TComponent>(nullptr));
        auto* list = Create<TQELZeosSPList>(owner.get());
        list->SetName("GoodsQ");
        list->SetListID("GOODS");
        list->SPExec()->SetParams(":ID, NULL, :FILTER, :ORDER");
        list->SetUniqueKeyFields("ID");
        // The clock starts once the list is configured, so the figure covers opening it and
        // reading all the texts, as it does for the bare query below.
        const auto start = Clock::now();
        list->Open();
        listRows = ReadAll(list, [](TField* field) { return field->DisplayText(); }, bytes);
        bestList = std::min(bestList, Seconds(start));
        // ReadAll stopped at the end, next to the row sought; going back to the first row makes
        // Locate start from the far side.
        list->First();
        auto locateStart = Clock::now();
        if (!list->Locate("ID", rows, {})) std::fprintf(stderr, "listopen: the last row was not found\n");
        bestLocate = std::min(bestLocate, Seconds(locateStart));
        auto refreshStart = Clock::now();
        // The refresh starts on the row just located, and the check after it expects the same ID.
        // A mismatch, like a failed Locate, is only reported on stderr and the run goes on.
        list->RefreshRows();
        bestRefresh = std::min(bestRefresh, Seconds(refreshStart));
        if (list->FieldByName("ID")->AsInteger() != rows) std::fprintf(stderr, "listopen: the refresh lost the row\n");
      }
      {
        std::unique_ptr<TZReadOnlyQuery> bare(Create<TZReadOnlyQuery>(nullptr));
        bare->SetConnection(connection);
        // The first null is p_id, so the function returns every row, as many as the list is meant
        // to show.
        bare->SQL()->SetText("select * from sp_goods(null, null, null, null)");
        const auto start = Clock::now();
        bare->Open();
        bareRows = ReadAll(bare.get(), [](TField* field) { return field->AsString(); }, bytes);
        bestBare = std::min(bestBare, Seconds(start));
      }
    }
    std::printf("rows: %d (list) %d (bare); %zu bytes of text\n", listRows, bareRows, bytes);
    std::printf("list data set:   %10.0f rows/s (%.3f s)\n", listRows / bestList, bestList);
    std::printf("TZReadOnlyQuery: %10.0f rows/s (%.3f s)\n", bareRows / bestBare, bestBare);
    // The ratio is of times, not of rates: 0.50 s for the list against 0.20 s for the bare query
    // prints 2.50, which is over the goal. The goal does not affect the exit code.
    std::printf("ratio: %.2f (goal: at most 2)\n", bestList / bestBare);
    std::printf("locate the last row by its key: %.4f s\n", bestLocate);
    std::printf("refresh keeping the record: %.3f s\n", bestRefresh);
  } catch (const Exception& error) {
    std::fprintf(stderr, "listopen: %s\n", std::string(error.Message()).c_str());
    return 1;
  }
  return 0;
}
