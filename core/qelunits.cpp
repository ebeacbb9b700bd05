/*
 * Starts registered units in rank order and stops them in reverse. Entries gather in one shared
 * registry before InitializeUnits sorts a copy of them. Every entry reached goes onto a stack,
 * which FinalizeUnits empties from the top.
 */
#include "core/qelunits.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string_view>

namespace qel {
namespace {

bool ComesFirst(const TUnitEntry& a, const TUnitEntry& b) {
  if (a.Rank != b.Rank) return a.Rank < b.Rank;
  // Views compare the characters of the names; comparing the pointers would order units by
  // address.
  return std::string_view(a.Name) < std::string_view(b.Name);
}

void ReportFinalizationError(const char* unit, const char* what) {
  std::fprintf(stderr, "QEL: finalization of unit %s failed: %s\n", unit, what);
}

// Reached from static initialisers of other files, so made on first use.
TUnitRegistry& ProgramUnits() {
  static TUnitRegistry units;
  return units;
}

}  // namespace

void TUnitRegistry::Initialize() {
  if (started_) return;
  started_ = true;
  std::vector<TUnitEntry> order = registered_;
  std::stable_sort(order.begin(), order.end(), ComesFirst);
  for (const TUnitEntry& entry : order) {
    // Pushed before the call, so a unit that throws halfway is already on the stack for Finalize.
    initialized_.push_back(entry);
    if (entry.Initialize) entry.Initialize();
  }
}

void TUnitRegistry::Finalize() {
  while (!initialized_.empty()) {
    const TUnitEntry entry = initialized_.back();
    // Popped before the call, so a finalisation that throws is not run again and the loop still
    // ends.
    initialized_.pop_back();
    if (!entry.Finalize) continue;
    try {
      entry.Finalize();
    } catch (const std::exception& e) {
      ReportFinalizationError(entry.Name, e.what());
    } catch (...) {
      ReportFinalizationError(entry.Name, "unknown exception");
    }
  }
  started_ = false;
}

bool RegisterUnit(const TUnitEntry& entry) {
  ProgramUnits().Register(entry);
  return true;
}

void InitializeUnits() { ProgramUnits().Initialize(); }
void FinalizeUnits() { ProgramUnits().Finalize(); }
bool UnitsInitialized() noexcept { return ProgramUnits().Initialized(); }

}  // namespace qel
