// The table the report benchmarks read: N rows of seven columns (region: 50
// values, city: 10 per region, day, amount numeric(12,2), qty, price, note)
// besides the id, made in group order in a schema of the benchmark's own, so
// every size has the same groups and only the rows per city change. With
// long names, region and city are names of 40 Cyrillic letters and blanks
// (their numbers inside them), as an organisation's names run.
#pragma once

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "platform/zdb/zconnection.h"

namespace bench {

inline std::string ReportTableOf(const std::string& schema, long rows) {
  return schema + ".rows_" + std::to_string(rows);
}

// The statement that reads the table in its group order.
inline std::string ReportTableStatement(const std::string& schema, long rows) {
  return "select id, region, city, day, amount, qty, price, note from " +
         ReportTableOf(schema, rows) + " order by id";
}

// A statement that must succeed; the benchmark cannot go on without it.
inline void ExecOrExit(PGconn* conn, const std::string& sql) {
  PGresult* result = PQexec(conn, sql.c_str());
  const ExecStatusType status = PQresultStatus(result);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    std::fprintf(stderr, "%s: %s", sql.c_str(), PQerrorMessage(conn));
    std::exit(1);
  }
  PQclear(result);
}

enum class ReportNames { Short, Long };

// The name column of the table: the word and the number of the group, padded
// with Cyrillic words to 40 letters when long.
inline std::string ReportNameColumn(const char* word, const std::string& number, ReportNames names,
                                    const char* column) {
  const std::string name = std::string("'") + word + " ' || " + number;
  if (names == ReportNames::Short) return name + " as " + column;
  return "rpad(" + name + " || ' ', 40, 'Северо Западного Федерального Округа ') as " + column;
}

// The table of the size, made anew unless keepExisting finds one an earlier
// run made; the connection's client encoding is windows-1251, as the
// program's texts are.
inline void MakeReportTable(PGconn* conn, const std::string& schema, long rows,
                            bool keepExisting = false, ReportNames names = ReportNames::Short) {
  const std::string n = std::to_string(rows);
  const std::string table = ReportTableOf(schema, rows);
  ExecOrExit(conn, "create schema if not exists " + schema);
  if (keepExisting) {
    PGresult* found = PQexec(conn, ("select to_regclass('" + table + "') is not null").c_str());
    const bool exists =
        PQresultStatus(found) == PGRES_TUPLES_OK && PQgetvalue(found, 0, 0)[0] == 't';
    PQclear(found);
    if (exists) return;
  }
  ExecOrExit(conn, "drop table if exists " + table);
  ExecOrExit(conn, "create table " + table + " as select g as id, " +
             ReportNameColumn("Регион", "lpad(((g - 1) * 50 / " + n + ")::text, 2, '0')", names,
                              "region") + ", " +
             ReportNameColumn("Город", "lpad(((g - 1) * 500 / " + n + ")::text, 3, '0')", names,
                              "city") + ", "
             "date '2024-01-01' + (g % 365) as day, "
             "((g * 37) % 100000 / 100.0)::numeric(12,2) as amount, "
             "(g % 100)::integer as qty, (g % 1000) / 7.0::double precision as price, "
             "'note ' || (g % 13) as note from generate_series(1, " + n + ") g");
  ExecOrExit(conn, "alter table " + table + " add primary key (id)");
  // A table just written has no hint bits set on its rows: the first scan
  // would set them and write the pages back, a cost that falls on whichever
  // side of a comparison reads first. Vacuum it now so every read is alike.
  ExecOrExit(conn, "vacuum (freeze, analyze) " + table);
}

// The library's connection to the server the connection string names.
inline std::unique_ptr<qel::TZConnection> ConnectLibrary(const std::string& conninfo) {
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), nullptr);
  std::map<std::string, std::string> settings;
  for (PQconninfoOption* option = options; option && option->keyword; ++option)
    if (option->val) settings[option->keyword] = option->val;
  PQconninfoFree(options);
  auto connection = std::make_unique<qel::TZConnection>(nullptr);
  connection->SetProtocol("postgresql-8");
  connection->SetHostName(settings["host"]);
  connection->SetPort(settings["port"].empty() ? 0 : std::stoi(settings["port"]));
  connection->SetDatabase(settings["dbname"]);
  connection->SetUser(settings["user"]);
  connection->SetPassword(settings["password"]);
  connection->Connect();
  return connection;
}

}  // namespace bench
