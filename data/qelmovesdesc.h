// The list layer of movement lists (goods moved with amounts and prices):
// the price field and the names the price and VCS columns are built from.
#pragma once

#include <memory>
#include <string>

#include "data/qellistdesc.h"

namespace qel {

class TMovesListDesc : public TViewedListDesc {
  QEL_CLASS(TMovesListDesc, TViewedListDesc)

public:
  explicit TMovesListDesc(TCollection* collection);
  ~TMovesListDesc() override;

  // Set by the registry; not owned.
  TDisplayedFieldDesc* PricePropDesc() const noexcept { return pricePropDesc_; }
  void SetPricePropDesc(TDisplayedFieldDesc* field) noexcept { pricePropDesc_ = field; }
  const std::string& PricePrefix() const noexcept { return pricePrefix_; }
  void SetPricePrefix(const std::string& text) { pricePrefix_ = text; }
  const std::string& PriceSuffix() const noexcept { return priceSuffix_; }
  void SetPriceSuffix(const std::string& text) { priceSuffix_ = text; }
  const std::string& VCSDSTFieldNames() const noexcept { return vcsDst_; }
  void SetVCSDSTFieldNames(const std::string& names) { vcsDst_ = names; }
  const std::string& VCSGRPFieldNames() const noexcept { return vcsGrp_; }
  void SetVCSGRPFieldNames(const std::string& names) { vcsGrp_ = names; }
  const std::string& VCSSRCFieldNames() const noexcept { return vcsSrc_; }
  void SetVCSSRCFieldNames(const std::string& names) { vcsSrc_ = names; }
  const std::string& VCSSUMFieldNames() const noexcept { return vcsSum_; }
  void SetVCSSUMFieldNames(const std::string& names) { vcsSum_ = names; }
  TItemList* Groups() const noexcept { return groups_.get(); }
  TStringList* Strings() const noexcept { return strings_.get(); }

private:
  TDisplayedFieldDesc* pricePropDesc_ = nullptr;
  std::string pricePrefix_;
  std::string priceSuffix_;
  std::unique_ptr<TItemList> groups_;      // nothing fills it yet
  std::unique_ptr<TStringList> strings_;   // nothing fills it yet
  std::string vcsDst_;
  std::string vcsGrp_;
  std::string vcsSrc_;
  std::string vcsSum_;
};

}  // namespace qel
