#include "report/engine/qelLirn_RunState.h"

#include <algorithm>
#include <span>

#include "core/qelcls.h"
#include "platform/classes/object.h"
#include "platform/rtl/strutils.h"

namespace qel {

const TCellProp DefaultCellProp{};

std::int32_t FontStyleFromLetters(const std::string& letters) {
  std::int32_t style = 0;
  if (letters.find('B') != std::string::npos) style |= 1;
  if (letters.find('I') != std::string::npos) style |= 2;
  if (letters.find('U') != std::string::npos) style |= 8;
  return style;
}

void SetCellFontStyle(TCellProp& props, const std::string& letters) {
  props.FontStyle = FontStyleFromLetters(letters);
  props.StyleGiven = true;
}

// ---- TCompileCode ----------------------------------------------------------------

namespace {

// Compiled entries are objects of the script engine that live until freed;
// freeing one takes it out of the class that holds it.
void FreeEntry(IEntryItem* entry) {
  if (auto* object = dynamic_cast<TObject*>(entry)) delete object;
}

}  // namespace

TCompileCode::~TCompileCode() { FreeEntry(FEntry); }

void TCompileCode::SetEntry(IEntryItem* entry) {
  if (entry == FEntry) return;
  FreeEntry(FEntry);
  FEntry = entry;
}

Variant TCompileCode::Execute() {
  Variant result;
  if (!FEntry) return result;
  Variant argument;  // formulas take one unused parameter slot
  FEntry->Call(result, nullptr, std::span<Variant>(&argument, 1));
  return result;
}

// ---- TGroupBy --------------------------------------------------------------------

void TGroupBy::SetDefaults() {
  for (TLayerSlot& slot : LayerSlots) slot = TLayerSlot{};
  GroupFields.clear();
  HeadShown = TailShown = ShowTotalInHead = ShowHeadInTail = false;
  UseTotal = ShowGroupText = ShowNumCols = false;
  InOutline = ContinueNextPart = false;
  RowsLessRules.fill(TLessCond{});
  MinMeasure = MaxMeasure = rgmRows;
  MinCount = MaxCount = MinRows = 0;
  MaxAction = rgaNewGroup;
  RowsHide = rhtNone;
  BreakKind = btNone;
  BreakOffset = 0;
  SheetNameFormat = nullptr;
  LegendSet = false;
  LegendFormat = nullptr;
  LegendProps = DefaultCellProp;
  LegendFrom = LegendTo = 0;
  LayerFrom = glBody;
  LayerTo = glTText2;
  HeadProps = DefaultCellProp;
  TailProps = DefaultCellProp;
}

// ---- TGroupBys -------------------------------------------------------------------

TGroupBy& TGroupBys::Add() { return *FLevels.emplace_back(std::make_unique<TGroupBy>()); }

void TGroupBys::DeleteFrom(int index) {
  index = std::max(index, 1);
  while (Count() > index) FLevels.pop_back();
  if (EachRowLevel >= index) EachRowLevel = -1;
}

TGroupBy* TGroupBys::GetItem(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FLevels[static_cast<size_t>(index)].get();
}

// ---- TLirnDatas ------------------------------------------------------------------

TLirnData* TLirnDatas::GetItem(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FItems[static_cast<size_t>(index)].get();
}

TLirnData& TLirnDatas::Add(const std::string& alias) {
  TLirnData& data = *FItems.emplace_back(std::make_unique<TLirnData>());
  data.Alias = alias;
  return data;
}

TLirnData* TLirnDatas::FindByAliasUpper(const std::string& upperAlias) const {
  for (const auto& item : FItems)
    if (UpperCase(item->Alias) == upperAlias) return item.get();
  return nullptr;
}

// ---- TSpecFields ------------------------------------------------------------------

TSpecField* TSpecFields::GetItem(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FItems[static_cast<size_t>(index)].get();
}

TSpecField& TSpecFields::Add(const std::string& item) {
  TSpecField& field = *FItems.emplace_back(std::make_unique<TSpecField>());
  field.Item = item;
  return field;
}

// ---- THors -----------------------------------------------------------------------

std::unique_ptr<THors> THors::Create(TRF*) { return std::make_unique<THors>(); }

}  // namespace qel
