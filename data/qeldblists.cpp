#include "data/qeldblists.h"

namespace qel {

QEL_RTTI(TGridSetup) {}
QEL_RTTI(TGridSetups) {}

void TGridSetup::SetUserProp(Integer id, const std::string& text) {
  for (int i = 0; i < userPropCount_; ++i) {
    if (userPropIDs_[static_cast<std::size_t>(i)] != id) continue;
    userPropTexts_[static_cast<std::size_t>(i)] = text;
    return;
  }
  if (userPropCount_ >= kMaxUserProps)
    throw Exception("Превышено количество свойств пользовательских настроек");
  userPropIDs_[static_cast<std::size_t>(userPropCount_)] = id;
  userPropTexts_[static_cast<std::size_t>(userPropCount_)] = text;
  ++userPropCount_;
}

Integer TGridSetup::GetUserPropID(int index) const {
  return index >= 0 && index < userPropCount_ ? userPropIDs_[static_cast<std::size_t>(index)] : 0;
}

std::string TGridSetup::GetUserPropValue(int index) const {
  return index >= 0 && index < userPropCount_ ? userPropTexts_[static_cast<std::size_t>(index)]
                                              : std::string();
}

TGridSetup* AddGridSetup(TListDescViews* views) { return static_cast<TGridSetup*>(views->Add()); }

TGridSetup* GridSetupByIndex(TListDescViews* views, int index) {
  return static_cast<TGridSetup*>(views->ViewAt(index));
}

}  // namespace qel
