/*
 * Narrows the standard navigator's buttons by what the data source permits. ButtonEnabled asks the
 * three Can methods and can only turn a button off; when none of them objects, the inherited test
 * decides.
 */
#include "forms/qeldbnavigator.h"

#include "core/qelcls.h"
#include "core/qelunits.h"
#include "platform/db/dataset.h"

namespace qel {

QEL_RTTI(TQELDBNavigator) { c.Implements<IDataActions>(); }

bool TQELDBNavigator::CanDelete() { return SourceCanDelete(DataSource()); }

bool TQELDBNavigator::CanEdit() { return SourceCanEdit(DataSource()); }

bool TQELDBNavigator::CanInsert() { return SourceCanInsert(DataSource()); }

bool TQELDBNavigator::ButtonEnabled(TNavigateBtn index) {
  TDataSource* source = DataSource();
  // With no source or an inactive one the permission questions are skipped and the inherited test
  // answers alone.
  if (source && source->State() != dsInactive) {
    if (index == nbInsert && !CanInsert()) return false;
    if (index == nbDelete && !CanDelete()) return false;
    if (index == nbEdit && !CanEdit()) return false;
  }
  return TDBNavigator::ButtonEnabled(index);
}

namespace {

void InitializeQelDBNavigator() {
  RegisterClasses({TQELDBNavigator::StaticClass()});
  RegisterScriptClasses({TQELDBNavigator::StaticClass()});
}

[[maybe_unused]] const bool qelDBNavigatorRegistered =
    RegisterUnit({UnitRank::qeldbnavigator, "qeldbnavigator", &InitializeQelDBNavigator, nullptr});

}  // namespace

}  // namespace qel
