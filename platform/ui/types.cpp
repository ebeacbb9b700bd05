/*
 * Converts points and rectangles to and from Variant arrays and supplies their type records;
 * reading back goes through one bounds-checked accessor, so a short array throws.
 */
#include "platform/ui/types.h"

#include "platform/classes/rtti.h"

namespace qel {
namespace {

constexpr TPlainTypeInfo typePoint(tkRecord, "TPoint");
constexpr TPlainTypeInfo typeRect(tkRecord, "TRect");

// index counts from the array's own low bound: with bounds 1..2, index 1 reads element 2, while
// index 2 throws because 2 - 1 < 2.
Integer Element(const Variant& v, int index) {
  if (!v.IsArray() || VarArrayHighBound(v, 1) - VarArrayLowBound(v, 1) < index)
    throw EVariantTypeCastError("Invalid variant type conversion");
  return VarArrayGet(v, {VarArrayLowBound(v, 1) + index}).AsInteger();
}

}  // namespace

template <>
const TTypeInfo* TypeInfo<TPoint>() {
  return &typePoint;
}

template <>
const TTypeInfo* TypeInfo<TRect>() {
  return &typeRect;
}

namespace detail {

Variant ArgTraits<TPoint>::ToVariant(const TPoint& p) { return VarArrayOf({Variant(p.X), Variant(p.Y)}); }

TPoint ArgTraits<TPoint>::FromVariant(const Variant& v) { return {Element(v, 0), Element(v, 1)}; }

Variant ArgTraits<TRect>::ToVariant(const TRect& r) {
  return VarArrayOf({Variant(r.Left), Variant(r.Top), Variant(r.Right), Variant(r.Bottom)});
}

// Elements past the fourth are ignored, not rejected.
TRect ArgTraits<TRect>::FromVariant(const Variant& v) {
  return {Element(v, 0), Element(v, 1), Element(v, 2), Element(v, 3)};
}

}  // namespace detail
}  // namespace qel
