// Variant: the run-time library's tagged value with its type codes. Scripts,
// fields, parameters and reports pass values as Variants, so conversions and
// operators follow the library's rules exactly.
//
// Layout: a 16-bit type code and an 8-byte payload. Numbers live in the
// payload; texts, wide texts and arrays live in shared copy-on-write blocks, so
// copying a Variant is cheap and assignment keeps value semantics.
#pragma once

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/currency.h"
#include "platform/rtl/inplace.h"
#include "platform/rtl/interfaces.h"
#include "platform/rtl/systypes.h"

namespace qel {

// Type codes, as the library numbers them (scripts and stored data see them).
using TVarType = std::uint16_t;
enum : TVarType {
  varEmpty = 0x0000,
  varNull = 0x0001,
  varSmallint = 0x0002,
  varInteger = 0x0003,
  varSingle = 0x0004,
  varDouble = 0x0005,
  varCurrency = 0x0006,
  varDate = 0x0007,
  varOleStr = 0x0008,
  varDispatch = 0x0009,
  varError = 0x000A,
  varBoolean = 0x000B,
  varVariant = 0x000C,
  varUnknown = 0x000D,
  varShortInt = 0x0010,
  varByte = 0x0011,
  varWord = 0x0012,
  varLongWord = 0x0013,
  varInt64 = 0x0014,
  varQWord = 0x0015,
  varString = 0x0100,
  varTypeMask = 0x0FFF,
  varArray = 0x2000,
  varByRef = 0x4000,
};

class Variant;

// Forces the inlining of Variant's smallest members: inside a large function
// (the script interpreter's loop) the compiler would otherwise call them out
// of line, through the shared library's procedure table.
#define QEL_VARIANT_INLINE __attribute__((always_inline)) inline

namespace detail {
// A shared block behind a text, wide text or array Variant. One GUI thread:
// the count is a plain integer.
struct VarBlock {
  int refs = 1;
};
struct VarText : VarBlock {
  std::string text;
};
struct VarWideText : VarBlock {
  std::u16string text;
};
struct VarArrayBound {
  int LowBound = 0;
  int ElementCount = 0;
};
struct VarArrayData;  // defined in variant.cpp
}  // namespace detail

class Variant {
public:
  // Copies, moves and destruction are inlined wherever they are used: they
  // are a few instructions for every type code but texts, and the script
  // interpreter runs them on every step (a call instead would cost more
  // than the work).
  QEL_VARIANT_INLINE Variant() noexcept : type_(varEmpty) { value_.i64 = 0; }
  QEL_VARIANT_INLINE Variant(const Variant& other) noexcept
      : type_(other.type_), value_(other.value_) {
    Retain();
  }
  QEL_VARIANT_INLINE Variant(Variant&& other) noexcept : type_(other.type_), value_(other.value_) {
    other.type_ = varEmpty;
  }
  QEL_VARIANT_INLINE ~Variant() { Release(); }
  QEL_VARIANT_INLINE Variant& operator=(const Variant& other) noexcept {
    if (this != &other) {
      Variant copy(other);
      Swap(copy);
    }
    return *this;
  }
  QEL_VARIANT_INLINE Variant& operator=(Variant&& other) noexcept {
    Swap(other);
    return *this;
  }
  // The payload is moved by hand: std::swap of the union is a call of its
  // own where the compiler stops inlining in a large function.
  QEL_VARIANT_INLINE void Swap(Variant& other) noexcept {
    std::swap(type_, other.type_);
    const Payload held = value_;
    value_ = other.value_;
    other.value_ = held;
  }

  // Whether a value of the type code is bare bits (empty, null, numbers,
  // dates, booleans): it holds no counted block and refers to no other
  // Variant, so it is copied and dropped without being asked anything more.
  QEL_VARIANT_INLINE static constexpr bool IsPlainType(TVarType t) noexcept {
    return t < varOleStr || t == varBoolean || (t >= varShortInt && t <= varQWord);
  }
  // Takes a plain value's type code and payload whole, as bits, where this
  // Variant holds a plain value too: nothing to count on either side, and
  // one move of the payload whatever the type, rather than a choice by type.
  QEL_VARIANT_INLINE void AssignPlain(const Variant& other) noexcept {
    type_ = other.type_;
    value_ = other.value_;
  }

  // Typed constructors: the C++ type picks the variant type.
  // Small values fill the whole payload in one store (the low bytes, as the
  // little-endian targets lay them out), so a read of it right after does
  // not wait on two partial writes.
  static_assert(std::endian::native == std::endian::little, "the payload's small values sit in its low bytes");
  Variant(bool value) noexcept : type_(varBoolean) { value_.i64 = value ? 1 : 0; }
  Variant(std::int32_t value) noexcept : type_(varInteger) {
    value_.i64 = static_cast<std::int64_t>(static_cast<std::uint32_t>(value));
  }
  Variant(std::int64_t value) noexcept : type_(varInt64) { value_.i64 = value; }
  Variant(std::uint64_t value) noexcept : type_(varQWord) { value_.u64 = value; }
  Variant(double value) noexcept : type_(varDouble) { value_.d = value; }
  Variant(Currency value) noexcept : type_(varCurrency) { value_.i64 = value.Raw; }
  Variant(const char* text);
  Variant(const std::string& text);
  Variant(std::string&& text);
  Variant(char* text) : Variant(static_cast<const char*>(text)) {}
  Variant(const std::u16string& text);  // varOleStr
  Variant(std::u16string&& text);       // varOleStr
  Variant(const char16_t* text) : Variant(std::u16string(text ? text : u"")) {}
  // Any other pointer would silently become a boolean.
  template <class T>
  Variant(T*) = delete;
  // Not a text: a char is a one-character text (the library's char to variant).
  Variant(char c) : Variant(std::string(1, c)) {}

  // Constructors for the other type codes.
  static Variant Null() noexcept { Variant v; v.type_ = varNull; return v; }
  static Variant FromDate(TDateTime date) noexcept { Variant v; v.type_ = varDate; v.value_.d = date; return v; }
  static Variant FromSmallint(std::int16_t value) noexcept;
  static Variant FromShortInt(std::int8_t value) noexcept;
  static Variant FromByte(std::uint8_t value) noexcept;
  static Variant FromWord(std::uint16_t value) noexcept;
  static Variant FromLongWord(std::uint32_t value) noexcept;
  static Variant FromSingle(float value) noexcept;
  static Variant FromError(std::int32_t code) noexcept;
  // Holds the interface with a counted reference (varUnknown or varDispatch).
  static Variant FromInterface(IInterface* intf, bool dispatch = false) noexcept;
  // A reference to another Variant (varByRef | varVariant); reads go through it.
  static Variant ByRef(Variant* target) noexcept;

  TVarType VarType() const noexcept { return type_; }
  // The type of the value itself, looking through a reference.
  TVarType BaseType() const noexcept { return Deref().type_ & varTypeMask; }
  bool IsEmpty() const noexcept { return Deref().type_ == varEmpty; }
  bool IsNull() const noexcept { return Deref().type_ == varNull; }
  bool IsArray() const noexcept { return (Deref().type_ & varArray) != 0; }
  bool IsText() const noexcept {
    TVarType t = Deref().type_;
    return t == varString || t == varOleStr;
  }
  // The Variant a by-reference Variant points to; the Variant itself otherwise.
  const Variant& Deref() const noexcept {
    return type_ == (varByRef | varVariant) ? *value_.ref : *this;
  }
  Variant& Deref() noexcept { return type_ == (varByRef | varVariant) ? *value_.ref : *this; }

  // Conversions by the library's rules; a null gives 0, "" or false (the
  // non-strict mode of the program). Failures raise the EVariantError family.
  // An integer is read inline: handlers read their indices and counts so.
  std::int32_t AsInteger() const {
    if (type_ == varInteger) return value_.i32;
    return AsIntegerOfOtherType();
  }
  std::int64_t AsInt64() const;
  std::uint64_t AsQWord() const;
  double AsDouble() const;
  Currency AsCurrency() const;
  bool AsBoolean() const;
  TDateTime AsDate() const;
  std::string AsString() const;      // windows-1251
  std::u16string AsWideString() const;
  IInterface* AsInterface() const;   // not AddRef'ed; nil for empty and null

  // Raw payload, valid only for the matching type code (no conversion).
  std::int32_t RawInteger() const noexcept { return value_.i32; }
  std::int64_t RawInt64() const noexcept { return value_.i64; }
  double RawDouble() const noexcept { return value_.d; }
  bool RawBoolean() const noexcept { return value_.b; }
  const std::string& RawString() const noexcept { return value_.text->text; }
  const std::u16string& RawWideString() const noexcept { return value_.wide->text; }
  // The eight value bytes, whatever the type (object references in varInt64).
  std::uint64_t RawBits() const noexcept { return value_.u64; }

  QEL_VARIANT_INLINE void Clear() noexcept { Variant().Swap(*this); }

  // *this := text, a text Variant (varString): its block is counted and this
  // Variant's old value released in place, without the temporary and the
  // swap of the general copy, which ask both values their types.
  // The block is taken and counted before the old value goes: `text` may be
  // this Variant, or go with what the old value's release runs.
  QEL_VARIANT_INLINE void ShareText(const Variant& text) noexcept {
    const Payload taken = text.value_;
    ++taken.text->refs;
    Release();
    type_ = varString;
    value_ = taken;
  }

  // Appends to the text of a string Variant that shares its text with no
  // other Variant, in place, so that a text built piece by piece grows in
  // linear time. False, and nothing changed, for any other Variant.
  bool AppendText(const std::string& tail) {
    if (type_ != varString || value_.text->refs != 1) return false;
    value_.text->text.append(tail);
    return true;
  }
  // Makes this Variant the string `text`. A text block it alone holds is
  // written over in place, so that values read again and again into the
  // same Variant allocate nothing.
  void AssignText(std::string_view text) {
    if (type_ == varString && value_.text->refs == 1) {
      std::string& own = value_.text->text;
      // Bytes from elsewhere are copied in place, as short pieces without
      // a call; the block's own bytes go through assign, which allows for
      // them.
      const auto from = reinterpret_cast<std::uintptr_t>(text.data());
      const auto block = reinterpret_cast<std::uintptr_t>(own.data());
      if (from + text.size() <= block || from >= block + own.capacity() + 1)
        AssignInPlace(own, text);
      else
        own.assign(text);
      return;
    }
    *this = Variant(std::string(text));
  }

private:
  friend struct VariantAccess;  // variant.cpp and its neighbours

  // Texts, wide texts, arrays and interfaces hold a counted reference; every
  // other type code is plain bits (a by-reference Variant does not own its target).
  QEL_VARIANT_INLINE static constexpr bool OwnsBlock(TVarType t) noexcept {
    return t == varString || t == varOleStr || t == varDispatch || t == varUnknown ||
           (t & (varArray | varByRef)) == varArray;
  }
  // Texts, the common case of a counted block, are counted inline.
  QEL_VARIANT_INLINE void Retain() const noexcept {
    if (type_ == varString) ++value_.text->refs;
    else if (OwnsBlock(type_)) RetainSlow();
  }
  QEL_VARIANT_INLINE void Release() noexcept {
    if (type_ == varString) {
      if (--value_.text->refs == 0) FreeText(value_.text);
    } else if (OwnsBlock(type_)) {
      ReleaseSlow();
    }
  }
  std::int32_t AsIntegerOfOtherType() const;
  void RetainSlow() const noexcept;
  void ReleaseSlow() noexcept;
  static void FreeText(detail::VarText* text) noexcept;

  TVarType type_;
  union Payload {
    std::int8_t i8;
    std::uint8_t u8;
    std::int16_t i16;
    std::uint16_t u16;
    std::int32_t i32;
    std::uint32_t u32;
    std::int64_t i64;
    std::uint64_t u64;
    float f;
    double d;
    bool b;
    detail::VarText* text;
    detail::VarWideText* wide;
    detail::VarArrayData* array;
    IInterface* intf;
    Variant* ref;
  } value_;
};

// ---- The library's Variant routines ----------------------------------------

inline TVarType VarType(const Variant& v) noexcept { return v.VarType(); }
inline bool VarIsEmpty(const Variant& v) noexcept { return v.IsEmpty(); }
inline bool VarIsNull(const Variant& v) noexcept { return v.IsNull(); }
inline bool VarIsArray(const Variant& v) noexcept { return v.IsArray(); }
inline void VarClear(Variant& v) noexcept { v.Clear(); }
bool VarIsNumeric(const Variant& v) noexcept;  // integer, float, currency types
bool VarIsOrdinal(const Variant& v) noexcept;  // integer types and boolean
bool VarIsFloat(const Variant& v) noexcept;    // single, double, currency
bool VarIsStr(const Variant& v) noexcept;      // varString, varOleStr

// Null gives the empty text.
std::string VarToStr(const Variant& v);
std::string VarToStrDef(const Variant& v, const std::string& defaultText);
TDateTime VarToDateTime(const Variant& v);
Variant VarFromDateTime(TDateTime date);
// The library's cast; raises EVariantTypeCastError ("Invalid variant type cast")
// when the value cannot be held by the type.
Variant VarAsType(const Variant& v, TVarType type);

// Variant arrays. Bounds are given as pairs low, high per dimension.
Variant VarArrayCreate(std::initializer_list<int> bounds, TVarType elementType);
Variant VarArrayCreate(const std::vector<int>& bounds, TVarType elementType);
// A one-dimensional array of Variants with bounds 0 .. count - 1.
Variant VarArrayOf(std::initializer_list<Variant> values);
Variant VarArrayOf(const std::vector<Variant>& values);
int VarArrayDimCount(const Variant& v) noexcept;  // 0 for a non-array
int VarArrayLowBound(const Variant& v, int dim);  // dim is 1-based
int VarArrayHighBound(const Variant& v, int dim);
Variant VarArrayGet(const Variant& v, std::initializer_list<int> indices);
Variant VarArrayGet(const Variant& v, const std::vector<int>& indices);
void VarArrayPut(Variant& v, const Variant& value, std::initializer_list<int> indices);
void VarArrayPut(Variant& v, const Variant& value, const std::vector<int>& indices);
// Changes the high bound of the last dimension, keeping the elements.
void VarArrayRedim(Variant& v, int highBound);

// ---- Operators ---------------------------------------------------------------

// The binary operations of the library's Variant support. Types combine as the
// library combines them: two texts concatenate under +, a text meeting a number
// is read as a number ("5" + 1 is 6.0; "abc" + 1 raises EVariantError), integers
// widen to 64 bits and then to floats on overflow, a float, currency or date
// operand makes the result of that type (two dates subtracted give a number),
// booleans count as -1 and 0 and "and"/"or"/"xor" of booleans stay boolean.
// An empty operand gives empty, a null one null (except that false and null is
// false, true or null true). Errors, interfaces and arrays raise
// EVariantInvalidOpError. The inline paths below take integer, double and text
// operands without a call; everything else goes to VarBinaryOpSlow.
enum class VarOp {
  Add, Subtract, Multiply, Divide, IntDivide, Modulus,
  ShiftLeft, ShiftRight, And, Or, Xor,
};

// The library's comparison. Two nulls are equal, a null differs from every
// other value and empty differs from null. VarCompare orders empty before null
// and null before every value, as the relational operators do, and raises
// EVariantError for values that cannot be ordered.
enum class VarRelation { LessThan, Equal, GreaterThan, NotEqual };

namespace detail {
// The general cases, out of line; the inline functions below take the common
// ones (integers, doubles, two texts) without a call.
Variant VarBinaryOpSlow(const Variant& left, const Variant& right, VarOp op);
// One allocation: the text block with the joined text inside.
Variant ConcatTexts(const std::string& left, const std::string& right);
bool VarEqualsSlow(const Variant& left, const Variant& right);
int VarCompareSlow(const Variant& left, const Variant& right);
}  // namespace detail

inline Variant VarBinaryOp(const Variant& left, const Variant& right, VarOp op) {
  const TVarType lt = left.VarType();
  const TVarType rt = right.VarType();
  if (lt == varInteger && rt == varInteger) {
    const std::int32_t a = left.RawInteger();
    const std::int32_t b = right.RawInteger();
    std::int32_t r;
    switch (op) {
      case VarOp::Add:
        if (!__builtin_add_overflow(a, b, &r)) return Variant(r);
        break;
      case VarOp::Subtract:
        if (!__builtin_sub_overflow(a, b, &r)) return Variant(r);
        break;
      case VarOp::Multiply:
        if (!__builtin_mul_overflow(a, b, &r)) return Variant(r);
        break;
      case VarOp::And: return Variant(a & b);
      case VarOp::Or: return Variant(a | b);
      case VarOp::Xor: return Variant(a ^ b);
      default: break;
    }
  } else if (lt == varDouble && rt == varDouble) {
    const double a = left.RawDouble();
    const double b = right.RawDouble();
    double r;
    switch (op) {
      case VarOp::Add: r = a + b; break;
      case VarOp::Subtract: r = a - b; break;
      case VarOp::Multiply: r = a * b; break;
      case VarOp::Divide: r = b != 0 ? a / b : __builtin_inf(); break;
      default: r = __builtin_inf(); break;
    }
    // Infinities and NaNs take the general path, which knows when they are errors.
    if (__builtin_isfinite(r)) return Variant(r);
  } else if (lt == varString && rt == varString && op == VarOp::Add) {
    return detail::ConcatTexts(left.RawString(), right.RawString());
  }
  return detail::VarBinaryOpSlow(left, right, op);
}

Variant VarNegate(const Variant& v);
Variant VarNot(const Variant& v);

VarRelation VarCompareValue(const Variant& left, const Variant& right);

inline bool VarEquals(const Variant& left, const Variant& right) {
  const TVarType lt = left.VarType();
  const TVarType rt = right.VarType();
  if (lt == varInteger && rt == varInteger) return left.RawInteger() == right.RawInteger();
  if (lt == varString && rt == varString) return left.RawString() == right.RawString();
  if (lt == varDouble && rt == varDouble) {
    const double a = left.RawDouble();
    const double b = right.RawDouble();
    if (a == b) return true;
    if (a < b || a > b) return false;  // NaN falls through: comparing it is an error
  }
  return detail::VarEqualsSlow(left, right);
}

inline int VarCompare(const Variant& left, const Variant& right) {
  const TVarType lt = left.VarType();
  const TVarType rt = right.VarType();
  if (lt == varInteger && rt == varInteger)
    return (left.RawInteger() > right.RawInteger()) - (left.RawInteger() < right.RawInteger());
  if (lt == varDouble && rt == varDouble) {
    const double a = left.RawDouble();
    const double b = right.RawDouble();
    if (a < b) return -1;
    if (a > b) return 1;
    if (a == b) return 0;  // NaN falls through: comparing it is an error
  }
  return detail::VarCompareSlow(left, right);
}

inline Variant operator+(const Variant& a, const Variant& b) { return VarBinaryOp(a, b, VarOp::Add); }
inline Variant operator-(const Variant& a, const Variant& b) { return VarBinaryOp(a, b, VarOp::Subtract); }
inline Variant operator*(const Variant& a, const Variant& b) { return VarBinaryOp(a, b, VarOp::Multiply); }
inline Variant operator/(const Variant& a, const Variant& b) { return VarBinaryOp(a, b, VarOp::Divide); }
inline Variant operator-(const Variant& a) { return VarNegate(a); }
inline bool operator==(const Variant& a, const Variant& b) { return VarEquals(a, b); }
inline bool operator<(const Variant& a, const Variant& b) { return VarCompare(a, b) < 0; }

}  // namespace qel
