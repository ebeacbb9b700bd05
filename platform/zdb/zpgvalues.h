// How the PostgreSQL driver reads the rows of a result: the columns as the
// data sets know them, and each row's values, in text or in binary form,
// written into a record as its bindings say. The usual forms of numbers,
// dates and booleans are read quickly; any other goes the general way, and
// a value a column cannot hold raises EZDatabaseError naming the column.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/records.h"
#include "platform/zdb/zdriver.h"

// libpq's result (PGresult), named without its header.
struct pg_result;

namespace qel::zdb {

// The columns of a result as the data sets take them.
std::vector<TZColumnInfo> ColumnsOf(const pg_result* result, TZControlsCodePage codePage);

// A text that came in UTF-8, in windows-1251: the text itself when it is
// ASCII, else its conversion in `buffer`. Either ends in a zero byte, as
// libpq's values do.
std::string_view Cp1251Text(std::string_view text, std::string& buffer);

// Row `row` of the result into `record`, laid out by `layout`, each binding
// taking its column; `converted` holds a text converted from UTF-8 while it
// is written.
void DecodeRow(const pg_result* result, int row, const std::vector<TZColumnInfo>& columns,
               std::string& record, const TRecordLayout& layout, std::span<const TZBinding> bindings,
               std::string& converted);

}  // namespace qel::zdb
