/*
 * Carries parameter calls made on plain collection items over to the TParam objects behind them.
 * An item is first resolved through HeldParamOf; the call then goes on to the TParam, or ends
 * there with a default or no change when the result is null.
 */
#include "data/qeldbparams.h"

#include "platform/classes/streams.h"
#include "platform/db/params.h"

namespace qel {

QEL_RTTI(TDBParamsControl) {}

namespace {

// Membership is tested before the cast, so a genuine TParam belonging to another collection is
// turned away just like an item of another class.
TParam* HeldParamOf(TDBParamsControl* control, TCollectionItem* param) {
  return control->HoldsParam(param) ? ClassOrNil<TParam>(param) : nullptr;
}

}  // namespace

TFieldType TDBParamsControl::GetParamDataType(TCollectionItem* param) {
  TParam* held = HeldParamOf(this, param);
  return held ? held->DataType() : ftUnknown;
}

std::string TDBParamsControl::GetParamName(TCollectionItem* param) {
  TParam* held = HeldParamOf(this, param);
  return held ? held->Name() : std::string();
}

int TDBParamsControl::GetParamSize(TCollectionItem* param) {
  TParam* held = HeldParamOf(this, param);
  return held ? held->Size() : -1;
}

Variant TDBParamsControl::GetParamValue(TCollectionItem* param) {
  TParam* held = HeldParamOf(this, param);
  return held ? held->Value() : Variant();
}

void TDBParamsControl::LoadParamFromStream(TCollectionItem* param, TStream* stream) {
  TParam* held = HeldParamOf(this, param);
  if (!held || !stream) return;
  // Rewinding makes the load independent of where the caller left the position, for instance at
  // the end after writing.
  stream->SetPosition(0);
  held->LoadFromStream(*stream, ftBlob);
}

void TDBParamsControl::SetParamDataType(TCollectionItem* param, TFieldType type) {
  if (TParam* held = HeldParamOf(this, param)) held->SetDataType(type);
}

void TDBParamsControl::SetParamSize(TCollectionItem* param, int size) {
  if (TParam* held = HeldParamOf(this, param)) held->SetSize(size);
}

void TDBParamsControl::SetParamName(TCollectionItem* param, const std::string& name) {
  if (TParam* held = HeldParamOf(this, param)) held->SetName(name);
}

void TDBParamsControl::SetParamValue(TCollectionItem* param, const Variant& value) {
  if (TParam* held = HeldParamOf(this, param)) held->SetValue(value);
}

}  // namespace qel
