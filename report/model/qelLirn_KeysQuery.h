// The keys that give a report its data: REPQ defines the main queries of a
// report part (LINK pairs them), OPEN the named sources of the whole run
// with an optional record cache, and both may build a hand table instead,
// from a field list with its values, from a database table's fields or from
// the records of another source. INSERT, REC and CLOSE work on sources by
// hand; DB, DBQ and SQLTIMEOUT set what each new statement object gets.
#pragma once

#include <cstdint>

namespace qel {

class TRF;
class TLirnData;

// The field kinds a hand table may be made from.
enum TFieldsFromType : std::int32_t { fftNone, fftFieldsOfTable, fftFieldsFrom };

// Defines the source of the REPQ or OPEN being read (the key at the top of
// the run decides which list it goes into) as a hand table or a query, and
// makes it the current source.
TLirnData& DefineQuerySource(TRF* run, TFieldsFromType kind);

// Installs the handlers of these keys in the key table.
void RegisterLirnQueryKeys();

}  // namespace qel
