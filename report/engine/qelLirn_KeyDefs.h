// The key table of the report key language: one row per key and parameter,
// written depth-first as a tree (a row's parameters are the following rows one
// level deeper), with link rows that lend other rows as parameters, and the
// handler pair of each row, which the handler units register at start-up.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "report/engine/qelLirn_KeyTypes.h"

namespace qel {

extern const std::array<TKeyDef, KeyCount> KeyDefs;

// The handlers of every row, read-only; fill them with RegisterKeyHandlers.
extern const TKeyProcArray& KeyHandlers;

// Installs the handlers of a row. A handler for a slot the table does not
// give the row, or a different handler where one is already registered,
// raises EArgumentException: either is a wiring mistake in a handler unit.
// Registering the same pair again changes nothing.
void RegisterKeyHandlers(TKeys key, TKeyHandler onKey, TKeyHandler onEnd);

// Rows whose handler slots, as the table gives them, are not all filled yet.
std::vector<TKeys> KeysMissingHandlers();

bool IsLinkRow(std::int32_t key);
// For a link row: key becomes its target row, single tells whether the link
// lends that row alone (or the run of rows from it), level is the target's
// level; answers true. A plain row is left unchanged and answers false.
bool ResolveKeyLink(std::int32_t& key, bool& single, std::int32_t& level);

}  // namespace qel
