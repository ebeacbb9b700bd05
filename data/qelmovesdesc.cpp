/*
 * Publishes the price and VCS name settings of a movement list and creates the two containers the
 * descriptor owns.
 */
#include "data/qelmovesdesc.h"

#include "platform/classes/stringlist.h"

namespace qel {

QEL_RTTI(TMovesListDesc) {
  // Has no setter here, so the property is read-only; code sets the pointer through
  // SetPricePropDesc.
  c.Property("PricePropDesc", &TMovesListDesc::PricePropDesc);
  c.Property("PricePrefix", &TMovesListDesc::PricePrefix, &TMovesListDesc::SetPricePrefix);
  c.Property("PriceSuffix", &TMovesListDesc::PriceSuffix, &TMovesListDesc::SetPriceSuffix);
  c.Property("VCSDSTFieldNames", &TMovesListDesc::VCSDSTFieldNames, &TMovesListDesc::SetVCSDSTFieldNames);
  c.Property("VCSGRPFieldNames", &TMovesListDesc::VCSGRPFieldNames, &TMovesListDesc::SetVCSGRPFieldNames);
  c.Property("VCSSRCFieldNames", &TMovesListDesc::VCSSRCFieldNames, &TMovesListDesc::SetVCSSRCFieldNames);
  c.Property("VCSSUMFieldNames", &TMovesListDesc::VCSSUMFieldNames, &TMovesListDesc::SetVCSSUMFieldNames);
}

TMovesListDesc::TMovesListDesc(TCollection* collection)
    : TViewedListDesc(collection),
      groups_(std::make_unique<TItemList>()),
      strings_(std::make_unique<TStringList>()) {}

// Defined here, where stringlist.h is included, because unique_ptr needs the complete type to
// delete it.
TMovesListDesc::~TMovesListDesc() = default;

}  // namespace qel
