// The table the report reading benchmarks read: made on the server in a
// schema of the benchmark's own, so that the road of the report writers can
// read the same rows as the data road.
#pragma once

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {

// Runs a statement that must succeed; a failure ends the program.
inline void Exec(PGconn* conn, const std::string& sql) {
  PGresult* result = PQexec(conn, sql.c_str());
  const ExecStatusType status = PQresultStatus(result);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    std::fprintf(stderr, "%s: %s", sql.c_str(), PQerrorMessage(conn));
    std::exit(1);
  }
  PQclear(result);
}

// The table schema.rows_<rows> (the schema made when missing): id, region
// (50 values), city (10 per region), day, amount numeric(12,2), qty integer,
// price double, note text, in group order: region and city follow id, so a
// size only changes how many rows each of the 500 cities has. keepExisting
// leaves a table an earlier run made as it is. The connection is switched
// to windows-1251, as the program's own connections are.
inline void MakeReportReadTable(PGconn* conn, const std::string& schema, long rows,
                                bool keepExisting) {
  const std::string n = std::to_string(rows);
  const std::string table = schema + ".rows_" + n;
  Exec(conn, "set client_min_messages to warning");
  Exec(conn, "set client_encoding to 'WIN1251'");
  Exec(conn, "create schema if not exists " + schema);
  if (keepExisting) {
    PGresult* found = PQexec(conn, ("select to_regclass('" + table + "') is not null").c_str());
    const bool exists =
        PQresultStatus(found) == PGRES_TUPLES_OK && PQgetvalue(found, 0, 0)[0] == 't';
    PQclear(found);
    if (exists) return;
  }
  Exec(conn, "drop table if exists " + table);
  Exec(conn, "create table " + table + " as select g as id, "
             "'Регион ' || lpad(((g - 1) * 50 / " + n + ")::text, 2, '0') as region, "
             "'Город ' || lpad(((g - 1) * 500 / " + n + ")::text, 3, '0') as city, "
             "date '2024-01-01' + (g % 365) as day, "
             "((g * 37) % 100000 / 100.0)::numeric(12,2) as amount, "
             "(g % 100)::integer as qty, (g % 1000) / 7.0::double precision as price, "
             "'note ' || (g % 13) as note from generate_series(1, " + n + ") g");
  Exec(conn, "alter table " + table + " add primary key (id)");
  Exec(conn, "analyze " + table);
}

}  // namespace bench
