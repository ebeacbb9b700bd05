/*
 * Gives the card data module one more data set of links and hangs it on LinkDS, the data source
 * its form text declares. Registration at unit start-up makes the class known to the class and
 * script registries, and the RTTI section publishes LinkDS and LinksTable by name.
 */
#include "forms/qellcarddm.h"

#include "core/qelcls.h"
#include "core/qelunits.h"
#include "data/qeldatasource.h"
#include "data/qeldsutil.h"
#include "platform/ui/resources.h"

namespace qel {

namespace {

const TFormText lCardDMFormText("TLCardDM", R"(object LCardDM: TLCardDM
  object LinkDS: TQELDataSource
    DeleteAction = EventDA
    EditAction = EventEA
    InsertAction = EventIA
  end
end)");

void InitializeQellcarddm() {
  RegisterClasses({TLCardDM::StaticClass()});
  RegisterScriptClasses({TLCardDM::StaticClass()});
}
[[maybe_unused]] const bool qellcarddmRegistered =
    RegisterUnit({UnitRank::frameUnits, "qellcarddm", &InitializeQellcarddm, nullptr});

}  // namespace

void TLCardDM::AfterConstruction() {
  inherited::AfterConstruction();
  CreateDataSourceDataSet(LinkDS, "LinksTable", "фп_перечень_предков", ":BASEID, :FILTER, :ORDER", "INDOC",
                          ObjectSource());
}

// Null while LinkDS has not been made, so early callers must check the result.
TDataSet* TLCardDM::LinksTable() const { return LinkDS ? LinkDS->DataSet() : nullptr; }

QEL_RTTI(TLCardDM) {
  c.Field("LinkDS", &TLCardDM::LinkDS);
  c.Property("LinksTable", &TLCardDM::LinksTable);
}

}  // namespace qel
