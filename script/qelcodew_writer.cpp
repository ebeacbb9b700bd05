#include "script/qelcodew.h"

#include <memory>
#include <string>

namespace qel {

// ---- Labels -----------------------------------------------------------------------------

void TLabelItem::MarkHere() {
  place_ = list_->Code()->Count();
  exists_ = true;
}

TLabelItem* TLabelList::Add() {
  items_.emplace_back(this, static_cast<int>(items_.size()));
  return &items_.back();
}

bool TLabelList::AllResolved() const {
  for (const TLabelItem& label : items_)
    if (!label.Resolved()) return false;
  return true;
}

// ---- Instructions -------------------------------------------------------------------------

const char* InstructionClassName(TIKind kind) noexcept {
  static const char* const names[] = {
      "tiValue", "tiOne", "tiTwo", "tiArray", "tiGetVar", "tiGetParam", "tiGetExt", "tiSetVar",
      "tiSetParam", "tiSetExt", "tiConstEntry", "tiVarEntry", "tiGetArray", "tiSetArray",
      "tiGoto", "tiIf", "tiPop", "tiSelf"};
  return names[kind];
}

// ---- The instruction list ------------------------------------------------------------------

std::string TICode::DisplayName(int index) const {
  return std::to_string(Items(index).Statement) + "." + std::to_string(index);
}

const Variant& TICode::ValueOf(const TI& instruction) const {
  return values_.at(static_cast<std::size_t>(instruction.Arg));
}

int TICode::JumpPlace(const TI& instruction) const {
  const TLabelItem* label = labels_.Items(instruction.Arg);
  return label->Resolved() ? label->Place() : -1;
}

int TICode::Append(const TI& instruction) {
  Unthread();
  items_.push_back(instruction);
  items_.back().Statement = statement_;
  return Count() - 1;
}

int TICode::AppendValue(const Variant& value) {
  Unthread();
  values_.push_back(value);
  return static_cast<int>(values_.size()) - 1;
}

// ---- TCodeWriter ----------------------------------------------------------------------------

TCodeWriter::TCodeWriter(TComponent* owner)
    : TComponent(owner), code_(std::make_unique<TICode>(this)) {}

TCodeWriter::~TCodeWriter() = default;

void TCodeWriter::AdjustStack(int delta) {
  depth_ += delta;
  if (depth_ > stackSize_) {
    stackSize_ = depth_;
    code_->ForgetPlan();  // its calls need the larger stack
  }
}

void TCodeWriter::Emit(TIKind kind, TCompItem* item, int delta) {
  TI ti;
  ti.Kind = kind;
  ti.Item = item;
  code_->Append(ti);
  AdjustStack(delta);
}

void TCodeWriter::EmitValue(const Variant& value) {
  TI ti;
  ti.Kind = tiValue;
  ti.Arg = code_->AppendValue(value);
  code_->Append(ti);
  AdjustStack(1);
}

void TCodeWriter::EmitConst(TReservedConstItem* item) {
  EmitValue(item->Value());
}

void TCodeWriter::EmitGetVar(TVarItem* item) { Emit(tiGetVar, item, 1); }
void TCodeWriter::EmitGetParam(TParamItem* item) { Emit(tiGetParam, item, 1); }

void TCodeWriter::EmitGet(TCompItem* item) {
  if (item->InheritsFrom(TReservedConstItem::StaticClass()))
    EmitConst(static_cast<TReservedConstItem*>(item));
  else if (item->InheritsFrom(TVarItem::StaticClass()))
    EmitGetVar(static_cast<TVarItem*>(item));
  else if (item->InheritsFrom(TParamItem::StaticClass()))
    EmitGetParam(static_cast<TParamItem*>(item));
  else
    Emit(tiGetExt, item, 0);
}

void TCodeWriter::EmitSetVar(TVarItem* item) { Emit(tiSetVar, item, -1); }
void TCodeWriter::EmitSetParam(TParamItem* item) { Emit(tiSetParam, item, -1); }

void TCodeWriter::EmitSet(TCompItem* item) {
  if (item->InheritsFrom(TVarItem::StaticClass()))
    EmitSetVar(static_cast<TVarItem*>(item));
  else if (item->InheritsFrom(TParamItem::StaticClass()))
    EmitSetParam(static_cast<TParamItem*>(item));
  else
    Emit(tiSetExt, item, -2);
}

void TCodeWriter::EmitSelf() { Emit(tiSelf, nullptr, 1); }
void TCodeWriter::EmitPop() { Emit(tiPop, nullptr, -1); }

void TCodeWriter::EmitOne(TOperator op) {
  TI ti;
  ti.Kind = tiOne;
  ti.Op = op;
  code_->Append(ti);
}

void TCodeWriter::EmitTwo(TOperator op) {
  TI ti;
  ti.Kind = tiTwo;
  ti.Op = op;
  code_->Append(ti);
  AdjustStack(-1);
}

void TCodeWriter::EmitArray(int size) {
  TI ti;
  ti.Kind = tiArray;
  ti.Arg = size;
  code_->Append(ti);
  AdjustStack(1);
  AdjustStack(-size);
}

void TCodeWriter::EmitCall(TEntryItem* entry) {
  TEntryCls* signature = entry->SignatureCls();
  bool hasVar = signature && signature->HasVarParams();
  Emit(hasVar ? tiVarEntry : tiConstEntry, entry, signature ? -signature->ParamCount() : 0);
}

void TCodeWriter::EmitGetArray(TConstArrayItem* item) {
  Emit(tiGetArray, item, -item->DimCount());
}

void TCodeWriter::EmitSetArray(TArrayItem* item) {
  Emit(tiSetArray, item, -1);
  AdjustStack(-1);
  AdjustStack(-item->DimCount());
}

void TCodeWriter::EmitGoto(TLabelItem* label) {
  TI ti;
  ti.Kind = tiGoto;
  ti.Arg = label->Index();
  code_->Append(ti);
}

void TCodeWriter::EmitIf(TLabelItem* label) {
  TI ti;
  ti.Kind = tiIf;
  ti.Arg = label->Index();
  code_->Append(ti);
  AdjustStack(-1);
}

QEL_RTTI(TCodeWriter) {
  c.Property("CodeSize", &TCodeWriter::CodeSize);
  c.Property("LabelCount", &TCodeWriter::LabelCount);
  c.Property("StackSize", &TCodeWriter::StackSize);
}

}  // namespace qel
