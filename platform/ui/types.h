// Points and rectangles of the GUI class library, in pixels. A rectangle
// includes its Left and Top and excludes its Right and Bottom, as the
// library's drawing routines treat it.
//
// Both travel through events as Variant arrays ([X, Y] and [Left, Top,
// Right, Bottom]), so script handlers of events such as a grid's cell drawing
// see them as arrays of four integers.
#pragma once

#include <algorithm>

#include "platform/classes/events.h"
#include "platform/rtl/systypes.h"
#include "platform/rtl/variant.h"

namespace qel {

struct TPoint {
  Integer X = 0;
  Integer Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
  Integer Left = 0;
  Integer Top = 0;
  Integer Right = 0;
  Integer Bottom = 0;

  Integer Width() const noexcept { return Right - Left; }
  Integer Height() const noexcept { return Bottom - Top; }
  TPoint TopLeft() const noexcept { return {Left, Top}; }
  TPoint BottomRight() const noexcept { return {Right, Bottom}; }
  bool IsEmpty() const noexcept { return Right <= Left || Bottom <= Top; }
  bool Contains(const TPoint& p) const noexcept {
    return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom;
  }
  friend bool operator==(const TRect&, const TRect&) = default;
};

inline TPoint Point(Integer x, Integer y) noexcept { return {x, y}; }
inline TRect Rect(Integer left, Integer top, Integer right, Integer bottom) noexcept {
  return {left, top, right, bottom};
}
inline TRect Bounds(Integer left, Integer top, Integer width, Integer height) noexcept {
  return {left, top, left + width, top + height};
}
inline bool PtInRect(const TRect& r, const TPoint& p) noexcept { return r.Contains(p); }
inline void OffsetRect(TRect& r, Integer dx, Integer dy) noexcept {
  r.Left += dx;
  r.Right += dx;
  r.Top += dy;
  r.Bottom += dy;
}
inline void InflateRect(TRect& r, Integer dx, Integer dy) noexcept {
  r.Left -= dx;
  r.Right += dx;
  r.Top -= dy;
  r.Bottom += dy;
}
// The common part; false (and an empty result) when there is none.
inline bool IntersectRect(TRect& result, const TRect& a, const TRect& b) noexcept {
  result = {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
  if (result.IsEmpty()) {
    result = {};
    return false;
  }
  return true;
}

template <>
const TTypeInfo* TypeInfo<TPoint>();
template <>
const TTypeInfo* TypeInfo<TRect>();

namespace detail {
template <>
struct ArgTraits<TPoint> {
  static Variant ToVariant(const TPoint& p);
  static TPoint FromVariant(const Variant& v);
};
template <>
struct ArgTraits<TRect> {
  static Variant ToVariant(const TRect& r);
  static TRect FromVariant(const Variant& v);
};
}  // namespace detail

}  // namespace qel
