// The run-time list model: grid setups, the saved layouts of a list with the
// user settings the grids keep per layout.
#pragma once

#include <array>
#include <string>

#include "data/qellistdesc.h"

namespace qel {

// One layout of a list: its field views and up to ten user settings, pairs
// of an identifier and a text, in the order their identifiers first came.
class TGridSetup : public TListDescView {
  QEL_CLASS(TGridSetup, TListDescView)

public:
  static constexpr int kMaxUserProps = 10;

  explicit TGridSetup(TCollection* collection) : TListDescView(collection) {}

  int UserPropCount() const noexcept { return userPropCount_; }
  // Replaces the text of that identifier, or appends it; an eleventh
  // identifier raises and changes nothing.
  void SetUserProp(Integer id, const std::string& text);
  // 0 and the empty text for an index outside the entries.
  Integer GetUserPropID(int index) const;
  std::string GetUserPropValue(int index) const;

private:
  int userPropCount_ = 0;
  std::array<Integer, kMaxUserProps> userPropIDs_{};
  std::array<std::string, kMaxUserProps> userPropTexts_;
};

class TGridSetups : public TListDescViews {
  QEL_CLASS(TGridSetups, TListDescViews)

public:
  explicit TGridSetups(TViewedListDesc* owner) : TListDescViews(owner, TGridSetup::StaticClass()) {}
};

TGridSetup* AddGridSetup(TListDescViews* views);
// Adds grid setups until the index exists.
TGridSetup* GridSetupByIndex(TListDescViews* views, int index);

}  // namespace qel
