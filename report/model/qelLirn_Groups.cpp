#include "report/model/qelLirn_Groups.h"

#include "report/engine/qelLirn_Markup.h"

namespace qel {

namespace {

// Rules 0-1 head existing rows, 2-3 head visible rows, 4-5 tail existing,
// 6-7 tail visible.
bool GroupsCheckRowsLess(const TGroupBy& level, int firstRule, std::uint32_t allLayers,
                         std::int32_t firstRuleShift, std::int32_t existRows,
                         std::int32_t visibleRows, std::uint32_t& parts, TRowHideType& action) {
  parts = 0;
  action = rhtNone;
  const auto& rules = level.RowsLessRules;
  const auto set = [&](int i) { return rules[static_cast<size_t>(i)].Action != rhtNone; };
  const bool byVisible = set(firstRule + 2) || set(firstRule + 3);
  const int first = byVisible ? firstRule + 2 : firstRule;
  const std::int32_t count = byVisible ? visibleRows : existRows;
  const TLessCond* applying = nullptr;
  if (set(first) && count - firstRuleShift < rules[static_cast<size_t>(first)].Rows)
    applying = &rules[static_cast<size_t>(first)];
  else if (set(first + 1) && count < rules[static_cast<size_t>(first + 1)].Rows)
    applying = &rules[static_cast<size_t>(first + 1)];
  if (!applying) return true;
  action = applying->Action;
  parts = applying->Parts;
  return !(action == rhtDel && (parts & allLayers) == allLayers);
}

constexpr std::uint32_t GroupsLayerRange(TGroupLayer from, TGroupLayer to) {
  std::uint32_t bits = 0;
  for (int layer = from; layer <= to; ++layer) bits |= std::uint32_t{1} << layer;
  return bits;
}

}  // namespace

bool CheckHeadRowsLess(const TGroupBy& level, std::int32_t existRows, std::int32_t visibleRows,
                       std::uint32_t& parts, TRowHideType& action) {
  return GroupsCheckRowsLess(level, 0, GroupsLayerRange(glHText1, glHText2), 0, existRows,
                             visibleRows, parts, action);
}

bool CheckTailRowsLess(const TGroupBy& level, std::int32_t existRows, std::int32_t visibleRows,
                       std::uint32_t& parts, TRowHideType& action) {
  return GroupsCheckRowsLess(level, 4, GroupsLayerRange(glTText1, glTText2), 1, existRows,
                             visibleRows, parts, action);
}

TFormatCommands* GetLayerObject(TGroupBy& level, bool head, bool text1, int variant,
                                bool detach) {
  if (variant < 0 || variant > 2) return nullptr;
  TLayerSlot& slot = level.LayerSlots[static_cast<size_t>(
      LayerSlotIndex(head ? 0 : 1, text1 ? 0 : 1, variant))];
  TFormatCommands* format = slot.Format;
  if (detach) slot = TLayerSlot{};
  return format;
}

bool SharesLayerObject(const TGroupBy& level, bool head, bool text1, int variant) {
  if (variant < 0 || variant > 2) return false;
  const auto at = [&](int v) {
    return level.LayerSlots[static_cast<size_t>(LayerSlotIndex(head ? 0 : 1, text1 ? 0 : 1, v))]
        .Format;
  };
  TFormatCommands* format = at(variant);
  if (!format) return false;
  for (int lower = 0; lower < variant; ++lower)
    if (at(lower) == format) return true;
  return false;
}

std::string GroupCaptionText(const std::vector<std::string>& references) {
  std::string text;
  for (const std::string& reference : references) {
    const std::string escaped = EscapeForScript(reference);
    if (!text.empty()) text += "; ";
    text += "[Cap" + escaped + "]: [*" + escaped + "]";
  }
  return text;
}

}  // namespace qel
