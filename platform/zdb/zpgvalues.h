// How the PostgreSQL driver reads the rows of a result: the columns as the
// data sets know them, and each row's values, in text or in binary form,
// written into a record as its bindings say. The usual forms of numbers,
// dates and booleans are read quickly; any other goes the general way, and
// a value a column cannot hold raises EZDatabaseError naming the column.
#pragma once

#include <cstdint>
#include <optional>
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

// The columns of a result whose texts come in UTF-8: their names made
// windows-1251, their values to be converted as they are read.
void MarkUtf8Texts(std::vector<TZColumnInfo>& columns);

// Row `row` of the result into `record`, laid out by `layout`, each binding
// taking its column; `converted` holds a text converted from UTF-8 while it
// is written.
void DecodeRow(const pg_result* result, int row, const std::vector<TZColumnInfo>& columns,
               std::string& record, const TRecordLayout& layout, std::span<const TZBinding> bindings,
               std::string& converted);

// How DecodeBinaryFields writes each binding's value, worked out once for
// a reading's bindings and kept while they stay the same.
struct TBinaryDecodePlan {
  std::vector<TZBinding> Bindings;  // the bindings the ways are for
  std::vector<std::uint8_t> Ways;
};

// A row of binary copy data, its fields (nulls without data) already
// apart, into `record` as DecodeRow writes a row; `copied` holds a text read
// as another type while it is written.
void DecodeBinaryFields(std::span<const std::optional<std::string_view>> fields,
                        const std::vector<TZColumnInfo>& columns, std::string& record,
                        const TRecordLayout& layout, std::span<const TZBinding> bindings,
                        TBinaryDecodePlan& plan, std::string& converted, std::string& copied);

}  // namespace qel::zdb
