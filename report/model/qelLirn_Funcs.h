// The functions that report formulas call to read the report being built:
// sums and counts over the columns of a field, equality of the copies of a
// cross field, values of other cases, row and group numbers, data sources
// and variables. They read the run of LirnRunContext; with no report being
// built, or nothing found for a reference, each gives its neutral answer
// (Null, Empty for FieldVal, 0, the empty text, or the answer of an empty
// set), so a formula checked outside a build neither fails nor crashes.
#pragma once

#include <span>

#include "platform/rtl/variant.h"

namespace qel {

class IEntryItem;
class TObject;

// Declares every report formula function to the script engine, the report
// ones and then the general ones, each with its help text.
void RegisterReportFunctions();

// One function of the table: its script name, handler, number of value
// parameters and help text.
struct TLirnFuncDef {
  const char* Name;
  void (*Handler)(Variant& result, TObject* self, std::span<Variant> args);
  int ParamCount;
  const char* Help;
};

// Declares the functions in table order with value parameters ({pkNone}
// for none) and sets each help text as the entry's caption.
void RegisterLirnFuncs(std::span<const TLirnFuncDef> defs);

// The functions that read the report, in registration order.
std::span<const TLirnFuncDef> ReportFunctionTable();

}  // namespace qel
