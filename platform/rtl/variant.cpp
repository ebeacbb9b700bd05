// Variant storage, conversions, casts and arrays. The operators live in
// varops.cpp; both share the helpers of variant_p.h.
#include "platform/rtl/variant.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>

#include "platform/rtl/codepages.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/floats.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/variant_p.h"
#include "platform/rtl/variant_text.h"

namespace qel {

namespace detail {
// The elements of every dimension lie with the first index varying fastest,
// so that changing the high bound of the last dimension keeps every element.
struct VarArrayData : VarBlock {
  // One entry per dimension, holding its low bound and its element count. The high bound is not
  // stored: it is LowBound + ElementCount - 1.
  std::vector<VarArrayBound> bounds;
  // Becomes the low part of the owning Variant's type code in MakeArray, so the two must agree.
  TVarType elementType = varVariant;
  // As many elements as the product of all ElementCounts. A typed array keeps Variants here too,
  // so StoredElement has to bring each value to elementType before it is put in.
  std::vector<Variant> items;
};
}  // namespace detail

// ---- Storage -----------------------------------------------------------------

namespace {

// Text blocks given up are kept for the next texts made, a few of them, with
// their own storage when it is small: a script that reads a value into a
// variable again and again gives up one text and makes one each time, and
// the pair would otherwise cost an allocation and a release. Under the
// address sanitizer every block goes back at once, so that a use after the
// release is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kKeptTextBlocks = 0;
#else
// Blocks given up beyond this number are deleted.
constexpr std::size_t kKeptTextBlocks = 32;
#endif
// Larger storage goes with its block: kept, it would hold memory no text needs.
constexpr std::size_t kKeptTextCapacity = 64;

// Nothing to destroy: texts of static Variants given up after a thread's
// own objects are gone still find it, and what it keeps goes with the process.
struct TextBlockStore {
  // An array of length zero is not allowed, so one slot stays even when nothing is kept; count
  // then never leaves 0 and the slot is not read.
  detail::VarText* blocks[kKeptTextBlocks > 0 ? kKeptTextBlocks : 1];
  // Slots 0 to count - 1 hold blocks nobody refers to. Thread storage starts zeroed, so the store
  // begins empty without a constructor.
  std::size_t count;
};
// One for each thread, in the static block of the library, reached without a call.
__attribute__((tls_model("initial-exec"))) thread_local TextBlockStore keptTextBlocks;

// Takes the block given up last, or allocates one when the store is empty. A kept block arrives
// with empty text, because GiveUpTextBlock cleared it.
detail::VarText* NewTextBlock() {
  TextBlockStore& store = keptTextBlocks;
  if (store.count == 0) return new detail::VarText;
  detail::VarText* block = store.blocks[--store.count];
  // The count had gone down to zero when the block was given up; the caller is now its one owner.
  block->refs = 1;
  return block;
}

// Called once the last reference is gone. The block is either kept or deleted, so the caller must
// not touch it afterwards.
void GiveUpTextBlock(detail::VarText* block) noexcept {
  TextBlockStore& store = keptTextBlocks;
  if (store.count < kKeptTextBlocks && block->text.capacity() <= kKeptTextCapacity) {
    // clear leaves the capacity in place, which is what lets the next short text go without an
    // allocation.
    block->text.clear();
    store.blocks[store.count++] = block;
    return;
  }
  delete block;
}

}  // namespace

// Reaches the private fields of Variant for the free functions here, which build values and work
// on array blocks directly. The readers do not check the type code: the caller must have looked at
// it first.
struct VariantAccess {
  static Variant Make(TVarType type, std::uint64_t bits) noexcept {
    Variant v;
    v.type_ = type;
    v.value_.u64 = bits;
    return v;
  }
  // A value narrower than 64 bits, the rest of the payload left zero.
  template <class T>
  static Variant Make(TVarType type, T Variant::Payload::*field, T value) noexcept {
    Variant v;
    v.type_ = type;
    v.value_.*field = value;
    return v;
  }
  // The string's storage moves into the block. The type code may come last, since the move cannot
  // throw; if getting the block throws, v is still empty and releases nothing.
  static Variant MakeText(std::string&& text) {
    Variant v;
    v.value_.text = NewTextBlock();
    v.value_.text->text = std::move(text);
    v.type_ = varString;
    return v;
  }
  // Appended, not assigned: the block's text is empty, new or kept, and
  // an append into it is the shorter way of the two.
  static Variant MakeText(std::string_view text) {
    Variant v;
    v.value_.text = NewTextBlock();
    // Set before the append, which may throw for want of memory: v then already owns the block,
    // and its destructor gives it back.
    v.type_ = varString;
    v.value_.text->text.append(text);
    return v;
  }
  // Two texts one after the other, written straight into the block, whose
  // memory a kept block may already have.
  static Variant MakeText(std::string_view left, std::string_view right) {
    Variant v;
    v.value_.text = NewTextBlock();
    v.type_ = varString;
    std::string& text = v.value_.text->text;
    // Makes room for both at once, so that the second append does not have to move the first text.
    text.reserve(left.size() + right.size());
    text.append(left).append(right);
    return v;
  }
  // Wide blocks are allocated each time and deleted in ReleaseSlow; the store serves byte texts
  // only.
  static Variant MakeWide(std::u16string&& text) {
    Variant v;
    v.value_.wide = new detail::VarWideText;
    v.value_.wide->text = std::move(text);
    v.type_ = varOleStr;
    return v;
  }
  static detail::VarArrayData* Array(const Variant& v) noexcept { return v.value_.array; }
  // Takes over the reference the caller holds in data. The type code joins the array flag to the
  // element type, so an array of integers is varArray | varInteger.
  static Variant MakeArray(detail::VarArrayData* data) noexcept {
    Variant v;
    v.value_.array = data;
    v.type_ = varArray | data->elementType;
    return v;
  }
  // The array block of v, copied first when another Variant shares it.
  static detail::VarArrayData* UniqueArray(Variant& v) {
    // Copy on write: whoever changes an array goes through here first, so that other Variants
    // sharing the block keep what they had. v must already be dereferenced and hold an array.
    detail::VarArrayData* data = v.value_.array;
    if (data->refs > 1) {
      auto* copy = new detail::VarArrayData;
      copy->bounds = data->bounds;
      copy->elementType = data->elementType;
      copy->items = data->items;
      // Another owner remains, as the count was above 1, so the old block need not be freed here.
      // The count drops only after the copy is filled.
      --data->refs;
      v.value_.array = copy;
      data = copy;
    }
    return data;
  }
  // The pointer is lent, without an AddRef.
  static IInterface* Interface(const Variant& v) noexcept { return v.value_.intf; }
  static std::uint16_t RawU16(const Variant& v) noexcept { return v.value_.u16; }
  static std::int16_t RawI16(const Variant& v) noexcept { return v.value_.i16; }
  static std::int8_t RawI8(const Variant& v) noexcept { return v.value_.i8; }
  static std::uint8_t RawU8(const Variant& v) noexcept { return v.value_.u8; }
  static std::uint32_t RawU32(const Variant& v) noexcept { return v.value_.u32; }
  static float RawSingle(const Variant& v) noexcept { return v.value_.f; }
};

// A null pointer gives an empty text of type varString, not an empty Variant.
Variant::Variant(const char* text) : Variant(std::string(text ? text : "")) {}
Variant::Variant(const std::string& text) : Variant(std::string(text)) {}
// The value starts as varEmpty so that Swap hands the temporary something that owns no block; the
// temporary's destructor then has nothing to release.
Variant::Variant(std::string&& text) : type_(varEmpty) {
  value_.i64 = 0;
  VariantAccess::MakeText(std::move(text)).Swap(*this);
}
Variant::Variant(const std::u16string& text) : type_(varEmpty) {
  value_.i64 = 0;
  VariantAccess::MakeWide(std::u16string(text)).Swap(*this);
}

Variant::Variant(std::u16string&& text) : type_(varEmpty) {
  value_.i64 = 0;
  VariantAccess::MakeWide(std::move(text)).Swap(*this);
}

// Copies the bytes straight into a block, with no std::string made on the way.
Variant TextVariant(std::string_view text) { return VariantAccess::MakeText(text); }

namespace detail {
// The result gets a block of its own, so the operands may be texts of the very Variant that the
// result is assigned to afterwards.
Variant ConcatTexts(const std::string& left, const std::string& right) {
  return VariantAccess::MakeText(left, right);
}
}  // namespace detail

Variant Variant::FromSmallint(std::int16_t value) noexcept {
  return VariantAccess::Make(varSmallint, &Payload::i16, value);
}
Variant Variant::FromShortInt(std::int8_t value) noexcept {
  return VariantAccess::Make(varShortInt, &Payload::i8, value);
}
Variant Variant::FromByte(std::uint8_t value) noexcept {
  return VariantAccess::Make(varByte, &Payload::u8, value);
}
Variant Variant::FromWord(std::uint16_t value) noexcept {
  return VariantAccess::Make(varWord, &Payload::u16, value);
}
Variant Variant::FromLongWord(std::uint32_t value) noexcept {
  return VariantAccess::Make(varLongWord, &Payload::u32, value);
}
Variant Variant::FromSingle(float value) noexcept {
  return VariantAccess::Make(varSingle, &Payload::f, value);
}
Variant Variant::FromError(std::int32_t code) noexcept {
  return VariantAccess::Make(varError, &Payload::i32, code);
}
// The Variant holds a reference of its own, paired with the Release in ReleaseSlow. A null
// interface is allowed and still gets the dispatch or unknown type.
Variant Variant::FromInterface(IInterface* intf, bool dispatch) noexcept {
  Variant v;
  v.value_.intf = intf;
  if (intf) intf->AddRef();
  v.type_ = dispatch ? varDispatch : varUnknown;
  return v;
}
// Only the address is kept, with no count: the target must outlive the reference. A null target
// gives an empty Variant, so no reference leads nowhere.
Variant Variant::ByRef(Variant* target) noexcept {
  if (!target) return Variant();
  Variant v;
  v.type_ = varByRef | varVariant;
  v.value_.ref = target;
  return v;
}

// Adds an owner to whatever the type code says the payload points to; each call is paired with one
// ReleaseSlow. The counts sit in the shared blocks, which is why a const Variant can do it.
void Variant::RetainSlow() const noexcept {
  switch (type_) {
    case varString: ++value_.text->refs; break;
    case varOleStr: ++value_.wide->refs; break;
    case varDispatch:
    case varUnknown:
      if (value_.intf) value_.intf->AddRef();
      break;
    default: ++value_.array->refs; break;  // OwnsBlock admits nothing else
  }
}

// Drops one owner and frees the block with the last. The type code and pointer stay as they were,
// so the caller must overwrite them or be ending the Variant's life.
void Variant::ReleaseSlow() noexcept {
  switch (type_) {
    case varString:
      // The last owner passes the block to the store through FreeText instead of deleting it.
      if (--value_.text->refs == 0) FreeText(value_.text);
      break;
    case varOleStr:
      if (--value_.wide->refs == 0) delete value_.wide;
      break;
    case varDispatch:
    case varUnknown:
      if (value_.intf) value_.intf->Release();
      break;
    default:
      // Deleting the block destroys its items, and so releases the texts, interfaces and nested
      // arrays they hold.
      if (--value_.array->refs == 0) delete value_.array;
      break;
  }
}

void Variant::FreeText(detail::VarText* text) noexcept { GiveUpTextBlock(text); }

// ---- Type names and errors -----------------------------------------------------

namespace detail {

// The table is indexed by the type code, so its order is fixed; code 15 names no type and has a
// null entry. An array of type code 3 gives "Array of Integer", and a reference to it "Ref to
// Array of Integer".
std::string VarTypeName(TVarType type) {
  static const char* const kNames[] = {
      "Empty", "Null",    "Smallint", "Integer", "Single",  "Double", "Currency", "Date",
      "OleStr", "Dispatch", "Error",  "Boolean", "Variant", "Unknown", "Decimal", nullptr,
      "ShortInt", "Byte", "Word",     "DWord",   "Int64",   "QWord"};
  std::string prefix;
  if (type & varArray) prefix = "Array of ";
  if (type & varByRef) prefix = "Ref to " + prefix;
  TVarType base = type & varTypeMask;
  if (base < std::size(kNames) && kNames[base]) return prefix + kNames[base];
  if (base == varString) return prefix + "String";
  if (base == 0x101) return prefix + "Any";
  // Codes without a name are shown in hexadecimal: 15 gives "$000F".
  char hex[8];
  std::snprintf(hex, sizeof hex, "$%04X", static_cast<unsigned>(base));
  return prefix + hex;
}

// The raising helpers here never return. The conversions below rely on it: their default branches
// end in such a call with no value to return.
void RaiseCastError() { throw EVariantError("Invalid variant type cast"); }

// For a pair of types with no conversion between them, where RaiseCastError is for a value that
// does not fit or cannot be read.
void RaiseConvertError(TVarType from, TVarType to) {
  throw EVariantTypeCastError("Could not convert variant of type (" + VarTypeName(from) +
                              ") into type (" + VarTypeName(to) + ")");
}

void RaiseInvalidFloat() { throw EInvalidOp("Invalid floating point operation"); }

// ---- Numbers -------------------------------------------------------------------

std::int64_t RoundToInt64(double value) {
  // Halves to even, as the processor rounds; beyond the 64-bit range the
  // conversion is invalid.
  if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) RaiseInvalidFloat();
  // NaN has been turned away above, as it fails both comparisons. In the default rounding mode 2.5
  // gives 2 and 3.5 gives 4. The upper bound is exclusive because 2^63 itself no longer fits.
  double r = std::nearbyint(value);
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) RaiseInvalidFloat();
  return static_cast<std::int64_t>(r);
}

// Rounds halves to even in integer arithmetic, so no digit is lost through a double. 2.5 is Raw
// 25000: q = 2, r = 5000, and an even q stays 2. 3.5 has q = 3, which is odd, and goes to 4.
std::int64_t CurrencyToInt64(Currency c) {
  std::int64_t q = c.Raw / Currency::Scale;
  // Division cuts toward zero, so the remainder carries the sign of Raw and both directions need a
  // test: -3.5 gives q = -3 and r = -5000, and becomes -4.
  std::int64_t r = c.Raw % Currency::Scale;
  if (r > 5000 || (r == 5000 && (q & 1))) ++q;
  else if (r < -5000 || (r == -5000 && (q & 1))) --q;
  return q;
}

// Both bounds are excluded: 2958465.9 passes and 2958466 does not. NaN fails as well, so a caller
// that wants the floating point error for it has to test for NaN first.
bool IsDateInRange(double value) { return value > -693594.0 && value < 2958466.0; }

// ---- Texts ---------------------------------------------------------------------

namespace {

// The text as the float reader takes it: the thousand separators left out and
// the decimal separator turned into a point.
std::string NormaliseNumber(const std::string& s, bool dropThousands) {
  // With a comma for thousands and a point for decimals, "1,234.5" becomes "1234.5" when the
  // thousand separators are dropped.
  const TFormatSettings& fs = DefaultFormatSettings();
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    // When both separators are the same character it counts as the decimal one and stays. A zero
    // separator stands for none, so zero bytes in the text are not dropped for it.
    if (dropThousands && c == fs.ThousandSeparator && c != fs.DecimalSeparator && c != 0) continue;
    out.push_back(c == fs.DecimalSeparator ? '.' : c);
  }
  return out;
}

// The value counts only when the answer is true; Val reports a text it cannot read through a
// non-zero code.
bool ReadDouble(const std::string& s, bool dropThousands, double& value) {
  int code = 0;
  Val(NormaliseNumber(s, dropThousands), value, code);
  return code == 0;
}

// Takes the two words in any ASCII case and nothing around them: " true" with a leading blank does
// not match. On false the value is left alone.
bool ReadBoolText(const std::string& s, bool& value) {
  if (s.size() == 4 && SameText(s, "true")) {
    value = true;
    return true;
  }
  if (s.size() == 5 && SameText(s, "false")) {
    value = false;
    return true;
  }
  return false;
}

}  // namespace

// The text goes to the integer reader as it stands, not through a double, so large numbers keep
// all their digits. No separators are taken out.
std::int64_t TextToInt64(const std::string& s) {
  std::int64_t value = 0;
  int code = 0;
  Val(s, value, code);
  if (code != 0) RaiseCastError();
  return value;
}

double TextToDouble(const std::string& s) {
  double value = 0;
  if (!ReadDouble(s, true, value)) RaiseCastError();
  return value;
}

// The words are tried first, then a number, where anything but zero is true: "0" gives false and
// "2" gives true. Unlike TextToDouble, this leaves thousand separators in the text for the reader
// to judge.
bool TextToBoolean(const std::string& s) {
  bool b;
  if (ReadBoolText(s, b)) return b;
  double value = 0;
  if (!ReadDouble(s, false, value)) RaiseCastError();
  if (std::isnan(value)) RaiseInvalidFloat();
  return value != 0;
}

// As TextToBoolean, but an unreadable text answers false and leaves the value alone. A NaN text
// still raises.
bool TryTextToBoolean(const std::string& s, bool& value) {
  if (ReadBoolText(s, value)) return true;
  double d = 0;
  if (!ReadDouble(s, false, d)) return false;
  if (std::isnan(d)) RaiseInvalidFloat();
  value = d != 0;
  return true;
}

Currency TextToCurrency(const std::string& s) {
  // Normalised once and used for both readings below, so the second judges the same text as the
  // first.
  std::string text = NormaliseNumber(s, true);
  Currency c;
  bool ok;
  try {
    ok = Currency::TryParse(text, c);
  } catch (const EOverflow&) {
    RaiseInvalidFloat();  // the library's text-to-currency overflow
  }
  if (ok) return c;
  // NaN and the infinities are numbers, just not ones currency can hold.
  double d = 0;
  // This reading only picks the error: a text that reads as NaN or an infinity raises the floating
  // point error, anything else the cast error.
  int code = 0;
  Val(text, d, code);
  if (code == 0 && !std::isfinite(d)) RaiseInvalidFloat();
  RaiseCastError();
}

TDateTime TextToDate(const std::string& s) {
  TDateTime value = 0;
  if (!TryStrToDateTime(s, value)) RaiseCastError();
  return value;
}

}  // namespace detail

using namespace detail;

// ---- Conversions ------------------------------------------------------------------

std::int64_t Variant::AsInt64() const {
  // The value behind a reference is what gets converted; every conversion below starts this way.
  const Variant& v = Deref();
  switch (v.type_) {
    case varEmpty:
    case varNull: return 0;
    case varSmallint: return v.value_.i16;
    case varInteger: return v.value_.i32;
    case varShortInt: return v.value_.i8;
    case varByte: return v.value_.u8;
    case varWord: return v.value_.u16;
    case varLongWord: return v.value_.u32;
    case varInt64:
    // Both types share the 64 payload bits, so a QWord from 2^63 up comes out negative.
    case varQWord: return v.value_.i64;
    case varSingle: return RoundToInt64(v.value_.f);
    case varDouble:
    case varDate: return RoundToInt64(v.value_.d);
    case varCurrency: return CurrencyToInt64(Currency::FromRaw(v.value_.i64));
    // True counts as -1, all bits set, as in COM. AsDouble and AsCurrency follow the same rule.
    case varBoolean: return v.value_.b ? -1 : 0;
    // A byte text is read in its block; a wide one is first turned into windows-1251 by AsString.
    case varString: return TextToInt64(v.value_.text->text);
    case varOleStr: return TextToInt64(v.AsString());
    // Arrays, interfaces and error codes end here, having no number to give.
    default: RaiseCastError();
  }
}

// Every other type goes through AsInt64 and is then cut: an Int64 of 4294967297 gives 1.
std::int32_t Variant::AsIntegerOfOtherType() const {
  const Variant& v = Deref();
  if (v.type_ == varInteger) return v.value_.i32;
  // Wider values keep their low 32 bits, as the library's conversion does.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(AsInt64()));
}

std::uint64_t Variant::AsQWord() const {
  const Variant& v = Deref();
  // Texts are read by the unsigned reader here, because AsInt64 would refuse those above 2^63 - 1.
  // Other types take the signed way, so an Integer of -1 becomes 18446744073709551615.
  if (v.type_ == varString || v.type_ == varOleStr) {
    std::uint64_t value = 0;
    int code = 0;
    Val(v.AsString(), value, code);
    if (code != 0) RaiseCastError();
    return value;
  }
  return static_cast<std::uint64_t>(AsInt64());
}

double Variant::AsDouble() const {
  const Variant& v = Deref();
  switch (v.type_) {
    case varEmpty:
    case varNull: return 0;
    case varSmallint: return v.value_.i16;
    case varInteger: return v.value_.i32;
    case varShortInt: return v.value_.i8;
    case varByte: return v.value_.u8;
    case varWord: return v.value_.u16;
    case varLongWord: return v.value_.u32;
    case varInt64: return static_cast<double>(v.value_.i64);
    // Read unsigned; sharing the Int64 case would make values from 2^63 up negative.
    case varQWord: return static_cast<double>(v.value_.u64);
    case varSingle: return v.value_.f;
    case varDouble:
    case varDate: return v.value_.d;
    case varCurrency: return Currency::FromRaw(v.value_.i64).ToDouble();
    case varBoolean: return v.value_.b ? -1.0 : 0.0;
    case varString: return TextToDouble(v.value_.text->text);
    case varOleStr: return TextToDouble(v.AsString());
    default: RaiseCastError();
  }
}

namespace {

Currency CurrencyFromInt(std::int64_t value) {
  std::int64_t raw;
  // The scaled amount must fit 64 bits: 922337203685477 is the largest whole number that does, and
  // one more raises instead of wrapping round.
  if (__builtin_mul_overflow(value, Currency::Scale, &raw)) RaiseInvalidFloat();
  return Currency::FromRaw(raw);
}

Currency CurrencyFromFloat(double value) {
  // Tested before the range, since NaN would also fail the range test and raise the cast error
  // instead.
  if (std::isnan(value)) RaiseInvalidFloat();
  // Out of range is a failed cast here, where Currency::FromDouble says overflow.
  double scaled = value * Currency::Scale;
  if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0)) RaiseCastError();
  return Currency::FromDouble(value);
}

}  // namespace

Currency Variant::AsCurrency() const {
  const Variant& v = Deref();
  switch (v.type_) {
    case varEmpty:
    case varNull: return Currency();
    case varCurrency: return Currency::FromRaw(v.value_.i64);
    case varSingle: return CurrencyFromFloat(v.value_.f);
    case varDouble:
    case varDate: return CurrencyFromFloat(v.value_.d);
    case varQWord:
      // A negative i64 here means a QWord of 2^63 or more. Currency cannot hold it, and without
      // this test it would pass as a negative amount.
      if (v.value_.i64 < 0) RaiseInvalidFloat();
      return CurrencyFromInt(v.value_.i64);
    case varString: return TextToCurrency(v.value_.text->text);
    case varOleStr: return TextToCurrency(v.AsString());
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    // None of these types loses anything through AsInt64; a true Boolean becomes -1.
    case varBoolean: return CurrencyFromInt(v.AsInt64());
    default: RaiseCastError();
  }
}

bool Variant::AsBoolean() const {
  const Variant& v = Deref();
  switch (v.type_) {
    case varEmpty:
    case varNull: return false;
    case varBoolean: return v.value_.b;
    case varSingle:
      // NaN is not equal to zero, so without this test it would count as true.
      if (std::isnan(v.value_.f)) RaiseInvalidFloat();
      return v.value_.f != 0;
    case varDouble:
    case varDate:
      if (std::isnan(v.value_.d)) RaiseInvalidFloat();
      return v.value_.d != 0;
    // Any bit set in the raw amount makes it true, so 0.0001 is true here although AsInt64 rounds
    // it to 0.
    case varCurrency:
    case varInt64:
    case varQWord: return v.value_.i64 != 0;
    case varSmallint: return v.value_.i16 != 0;
    case varInteger: return v.value_.i32 != 0;
    case varShortInt: return v.value_.i8 != 0;
    case varByte: return v.value_.u8 != 0;
    case varWord: return v.value_.u16 != 0;
    case varLongWord: return v.value_.u32 != 0;
    case varString: return TextToBoolean(v.value_.text->text);
    case varOleStr: return TextToBoolean(v.AsString());
    default: RaiseCastError();
  }
}

TDateTime Variant::AsDate() const {
  const Variant& v = Deref();
  double value;
  switch (v.type_) {
    case varEmpty: return 0;
    // Texts return from here with what the date reader gives; the checks at the end are for
    // numbers.
    case varString: return TextToDate(v.value_.text->text);
    case varOleStr: return TextToDate(v.AsString());
    // Unlike the other conversions, a null has no date even in the lenient mode.
    case varNull: RaiseCastError();
    case varSingle: value = v.value_.f; break;
    case varDouble:
    case varDate: value = v.value_.d; break;
    case varCurrency:
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varQWord:
    // These share one path through AsDouble, so a true Boolean is -1, the day before 1899-12-30.
    case varBoolean: value = v.AsDouble(); break;
    default: RaiseCastError();
  }
  // NaN also fails the range test, so it must come first to get its own error.
  if (std::isnan(value)) RaiseInvalidFloat();
  if (!IsDateInRange(value)) RaiseCastError();
  return value;
}

std::string Variant::AsString() const {
  const Variant& v = Deref();
  switch (v.type_) {
    case varEmpty:
    case varNull: return std::string();
    case varString: return v.value_.text->text;
    case varOleStr: return Utf16ToCp1251(v.value_.wide->text);
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    // These fit a signed 64-bit number; QWord has its own case to be written unsigned.
    case varInt64: return IntToStr(v.AsInt64());
    case varQWord: return UIntToStr(v.value_.u64);
    // A single carries about ten significant digits, and the library writes them all.
    case varSingle: return FloatToStrF(v.value_.f, TFloatFormat::ffGeneral, 10, 0);
    case varDouble: return FloatToStr(v.value_.d);
    // Currency goes through the float writer, 15 digits at most.
    case varCurrency: return FloatToStr(Currency::FromRaw(v.value_.i64).ToDouble());
    // A date without a day (the integer part 0) is a time of day alone.
    case varDate:
      // 0.5 is written as a time alone, 1.5 with its date. A fraction below zero such as -0.25
      // also cuts to 0 and is written as a time.
      return std::trunc(v.value_.d) == 0 ? TimeToStr(v.value_.d) : DateTimeToStr(v.value_.d);
    case varBoolean: return v.value_.b ? "True" : "False";
    default: RaiseCastError();
  }
}

std::u16string Variant::AsWideString() const {
  const Variant& v = Deref();
  if (v.type_ == varOleStr) return v.value_.wide->text;
  // A text is converted where it lies, not copied first.
  if (v.type_ == varString) return Cp1251ToUtf16(v.value_.text->text);
  return Cp1251ToUtf16(v.AsString());
}

// Empty and null give a null pointer. The pointer is lent, not counted for the caller, who must
// AddRef it to keep it longer than the Variant.
IInterface* Variant::AsInterface() const {
  const Variant& v = Deref();
  switch (v.type_) {
    case varEmpty:
    case varNull: return nullptr;
    case varDispatch:
    case varUnknown: return v.value_.intf;
    default: RaiseCastError();
  }
}

// ---- Library routines ---------------------------------------------------------------

bool VarIsNumeric(const Variant& v) noexcept {
  // BaseType leaves out the array flag, so an array of integers would pass without the IsArray
  // test. Booleans, dates and texts that read as numbers do not count as numeric.
  switch (v.BaseType()) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varQWord: return !v.IsArray();
    default: return false;
  }
}

bool VarIsOrdinal(const Variant& v) noexcept {
  // Booleans count here though VarIsNumeric leaves them out; Currency does not, being a number
  // with a fraction.
  switch (v.BaseType()) {
    case varSmallint:
    case varInteger:
    case varBoolean:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varQWord: return !v.IsArray();
    default: return false;
  }
}

bool VarIsFloat(const Variant& v) noexcept {
  // Currency is among the floats although it is stored as a scaled integer; a date is not,
  // although it is stored as a double.
  switch (v.BaseType()) {
    case varSingle:
    case varDouble:
    case varCurrency: return !v.IsArray();
    default: return false;
  }
}

bool VarIsStr(const Variant& v) noexcept { return v.IsText(); }

std::string VarToStr(const Variant& v) { return v.AsString(); }

std::string VarToStrDef(const Variant& v, const std::string& defaultText) {
  // Only a null takes the default; an empty Variant gives the empty text.
  return v.IsNull() ? defaultText : v.AsString();
}

TDateTime VarToDateTime(const Variant& v) { return v.AsDate(); }

Variant VarFromDateTime(TDateTime date) { return Variant::FromDate(date); }

namespace {

// The value of v held by the type code `type` (one of the value types).
Variant ConvertTo(const Variant& v, TVarType type) {
  switch (type) {
    // The narrow integer types keep the low bits of the 64-bit value and raise no range error:
    // 70000 as a Smallint is 4464, and 300 as a Byte is 44.
    case varSmallint: return Variant::FromSmallint(static_cast<std::int16_t>(v.AsInt64()));
    case varInteger: return Variant(v.AsInteger());
    case varSingle: return Variant::FromSingle(static_cast<float>(v.AsDouble()));
    case varDouble: return Variant(v.AsDouble());
    case varCurrency: return Variant(v.AsCurrency());
    case varDate: return Variant::FromDate(v.AsDate());
    case varOleStr: return Variant(v.AsWideString());
    case varBoolean: return Variant(v.AsBoolean());
    case varShortInt: return Variant::FromShortInt(static_cast<std::int8_t>(v.AsInt64()));
    case varByte: return Variant::FromByte(static_cast<std::uint8_t>(v.AsInt64()));
    case varWord: return Variant::FromWord(static_cast<std::uint16_t>(v.AsInt64()));
    case varLongWord: return Variant::FromLongWord(static_cast<std::uint32_t>(v.AsInt64()));
    case varInt64: return Variant(v.AsInt64());
    // AsQWord rather than AsInt64, so that texts above 2^63 - 1 can be read.
    case varQWord: return Variant(v.AsQWord());
    case varString: return Variant(v.AsString());
    default: RaiseConvertError(v.VarType(), type);
  }
}

// Lists just the types ConvertTo has a case for; a type added to one must be added to the other.
bool IsValueType(TVarType type) {
  switch (type) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
    case varOleStr:
    case varBoolean:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varQWord:
    case varString: return true;
    default: return false;
  }
}

}  // namespace

Variant VarAsType(const Variant& value, TVarType type) {
  const Variant& v = value.Deref();
  // Arrays and references cannot be asked for as a result type.
  if (type & (varArray | varByRef)) throw EVariantInvalidArgError("Invalid argument");
  // Empty and null can be made from anything, arrays and null included, so they are answered
  // before the source is looked at.
  if (type == varEmpty) return Variant();
  if (type == varNull) return Variant::Null();
  if (type == varError || type == varVariant || type == 15)
    throw EVariantBadVarTypeError("Invalid variant type");
  if (!IsValueType(type)) RaiseConvertError(v.VarType(), type);
  // A cast from null is refused here, although AsInt64 and its like would give zero for it.
  if (v.IsArray() || v.VarType() == varNull) RaiseCastError();
  // A value already of the type is answered as it is, with no way through text or number that
  // could change it.
  if (v.VarType() == type) return v;
  return ConvertTo(v, type);
}

// ---- Variant arrays ------------------------------------------------------------------

namespace {

// Wider than IsValueType by Variant, Error and the interfaces, but without varString: texts in
// arrays are wide.
bool IsArrayElementType(TVarType type) {
  switch (type) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
    case varOleStr:
    case varDispatch:
    case varError:
    case varBoolean:
    case varVariant:
    case varUnknown:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varQWord: return true;
    default: return false;
  }
}

// The value a fresh element of the type holds: empty for Variants, zero,
// false or the empty text otherwise.
Variant InitialElement(TVarType type) {
  switch (type) {
    case varVariant:
    case varDispatch:
    case varUnknown: return Variant();
    // Needs its own case, as converting the zero below would give the text "0" instead of an empty
    // one.
    case varOleStr: return Variant(std::u16string());
    case varError: return Variant::FromError(0);
    // One integer zero serves the remaining types: it converts to 0, 0.0, false or date 0.
    default: return ConvertTo(Variant(std::int32_t{0}), type);
  }
}

// An element as the array keeps it. Texts go into Variant elements as wide
// texts, as the library stores them; typed elements take the element type.
Variant StoredElement(const Variant& value, TVarType elementType) {
  // References are resolved first, so an array keeps the value and not the address of a Variant
  // that may be gone later.
  const Variant& v = value.Deref();
  if (elementType == varVariant) {
    if (v.VarType() == varString) return Variant(v.AsWideString());
    return v;
  }
  if (v.VarType() == elementType) return v;
  if (v.IsArray()) RaiseCastError();
  // Null has to be stopped here, since ConvertTo would quietly turn it into zero or an empty text.
  // Empty becomes the starting value of the element type. Element types that are no value types
  // take only values of exactly their own type.
  if (v.VarType() == varNull || v.VarType() == varEmpty || !IsValueType(elementType)) {
    if (v.VarType() == varEmpty && IsValueType(elementType)) return InitialElement(elementType);
    RaiseConvertError(v.VarType(), elementType);
  }
  return ConvertTo(v, elementType);
}

// Follows a reference and raises for anything but an array. The result lies in the Variant's own
// block and is good only as long as that block is.
const detail::VarArrayData& ArrayOf(const Variant& v) {
  const Variant& target = v.Deref();
  if (!target.IsArray()) {
    throw EVariantInvalidArgError("Invalid argument: " + VarTypeName(target.VarType()));
  }
  return *VariantAccess::Array(target);
}

// Turns one index per dimension into a place in items, the first index moving fastest. With bounds
// 0..2 and 1..2, the indices 1 and 2 give 1 * 1 + 1 * 3 = 4.
size_t ElementIndex(const detail::VarArrayData& data, const int* indices, size_t count) {
  if (count != data.bounds.size()) throw EVariantInvalidArgError("Invalid argument");
  size_t index = 0;
  size_t stride = 1;
  for (size_t d = 0; d < count; ++d) {
    const auto& b = data.bounds[d];
    // Taken in 64 bits, as the difference of two ints can overflow an int. A dimension without
    // elements refuses every index.
    long long offset = static_cast<long long>(indices[d]) - b.LowBound;
    if (offset < 0 || offset >= b.ElementCount) throw EVariantBadIndexError("Variant array bounds error");
    index += static_cast<size_t>(offset) * stride;
    stride *= static_cast<size_t>(b.ElementCount);
  }
  return index;
}

const detail::VarArrayBound& BoundOf(const Variant& v, int dim) {
  // Dimensions count from 1, as in Pascal, while the vector counts from 0.
  const auto& data = ArrayOf(v);
  if (dim < 1 || dim > static_cast<int>(data.bounds.size()))
    throw EVariantBadIndexError("Variant array bounds error");
  return data.bounds[dim - 1];
}

}  // namespace

// The bounds come in pairs of low and high, one pair per dimension: 0, 2, 1, 2 makes 3 by 2, six
// elements.
Variant VarArrayCreate(const std::vector<int>& bounds, TVarType elementType) {
  const auto fail = [] { throw EVariantArrayCreateError("Variant array cannot be created"); };
  if (bounds.empty() || bounds.size() % 2 != 0 || !IsArrayElementType(elementType)) fail();
  // Held by a unique_ptr until MakeArray takes it, so that a failure on the way frees the block.
  auto data = std::make_unique<detail::VarArrayData>();
  data->elementType = elementType;
  size_t total = 1;
  for (size_t i = 0; i < bounds.size(); i += 2) {
    long long count = static_cast<long long>(bounds[i + 1]) - bounds[i] + 1;
    // A high bound one below the low one gives a count of 0, an allowed empty dimension; anything
    // lower fails.
    if (count < 0 || count > (1 << 28)) fail();
    data->bounds.push_back({bounds[i], static_cast<int>(count)});
    total *= static_cast<size_t>(count);
    // Tested after every dimension: both factors are then at most 2^28, so the product stays
    // within 64 bits and cannot wrap past the test.
    if (total > (size_t{1} << 28)) fail();
  }
  data->items.assign(total, InitialElement(elementType));
  return VariantAccess::MakeArray(data.release());
}

Variant VarArrayCreate(std::initializer_list<int> bounds, TVarType elementType) {
  return VarArrayCreate(std::vector<int>(bounds), elementType);
}

Variant VarArrayOf(const std::vector<Variant>& values) {
  auto data = std::make_unique<detail::VarArrayData>();
  data->elementType = varVariant;
  // One dimension from 0; an empty list gives an array with the high bound -1, not an error.
  data->bounds.push_back({0, static_cast<int>(values.size())});
  data->items.reserve(values.size());
  // Goes through StoredElement so that texts are stored wide and references resolved, just as
  // VarArrayPut does.
  for (const Variant& v : values) data->items.push_back(StoredElement(v, varVariant));
  return VariantAccess::MakeArray(data.release());
}

Variant VarArrayOf(std::initializer_list<Variant> values) {
  return VarArrayOf(std::vector<Variant>(values));
}

int VarArrayDimCount(const Variant& v) noexcept {
  const Variant& target = v.Deref();
  // Answers 0 for anything that is no array, where the bound functions raise.
  return target.IsArray() ? static_cast<int>(VariantAccess::Array(target)->bounds.size()) : 0;
}

int VarArrayLowBound(const Variant& v, int dim) { return BoundOf(v, dim).LowBound; }

int VarArrayHighBound(const Variant& v, int dim) {
  const auto& b = BoundOf(v, dim);
  // An empty dimension answers one less than its low bound, so a loop from low to high runs no
  // times.
  return b.LowBound + b.ElementCount - 1;
}

Variant VarArrayGet(const Variant& v, const std::vector<int>& indices) {
  const auto& data = ArrayOf(v);
  return data.items[ElementIndex(data, indices.data(), indices.size())];
}

Variant VarArrayGet(const Variant& v, std::initializer_list<int> indices) {
  const auto& data = ArrayOf(v);
  return data.items[ElementIndex(data, indices.begin(), indices.size())];
}

namespace {

void PutElement(Variant& v, const Variant& value, const int* indices, size_t count) {
  Variant& target = v.Deref();
  const auto& shared = ArrayOf(target);
  // The indices and the value are checked before the array is copied or changed, so a failed put
  // leaves it as it was, still shared.
  size_t index = ElementIndex(shared, indices, count);
  // Made before UniqueArray on purpose. When an array is put into itself, this copy raises the
  // reference count, so the write goes to a fresh block and the array does not come to contain
  // itself.
  Variant stored = StoredElement(value, shared.elementType);
  VariantAccess::UniqueArray(target)->items[index] = std::move(stored);
}

}  // namespace

void VarArrayPut(Variant& v, const Variant& value, const std::vector<int>& indices) {
  PutElement(v, value, indices.data(), indices.size());
}

void VarArrayPut(Variant& v, const Variant& value, std::initializer_list<int> indices) {
  PutElement(v, value, indices.begin(), indices.size());
}

// Changes the high bound of the last dimension alone. As the first index moves fastest, elements
// are added or cut at the end of items: 3 by 2 made 3 by 3 keeps its six elements in place and
// gains three.
void VarArrayRedim(Variant& v, int highBound) {
  Variant& target = v.Deref();
  const auto& shared = ArrayOf(target);
  const auto& last = shared.bounds.back();
  long long count = static_cast<long long>(highBound) - last.LowBound + 1;
  if (count < 0 || count > (1 << 28)) throw EVariantInvalidArgError("Invalid argument");
  size_t inner = 1;
  // The elements for one step of the last index; 1 when there is a single dimension.
  for (size_t d = 0; d + 1 < shared.bounds.size(); ++d) inner *= shared.bounds[d].ElementCount;
  // Compared by division so that the product need not be formed first; the count test also keeps
  // zero out of the divisor.
  if (count > 0 && inner > (size_t{1} << 28) / static_cast<size_t>(count))
    throw EVariantInvalidArgError("Invalid argument");
  // Only after all checks, so a refused size does not cost a copy. From here on data is the block
  // to change; shared and last may still refer to the old one.
  auto* data = VariantAccess::UniqueArray(target);
  data->bounds.back().ElementCount = static_cast<int>(count);
  // Cuts the tail or fills it with starting values, keeping items as long as the bounds say.
  data->items.resize(inner * static_cast<size_t>(count), InitialElement(data->elementType));
}

}  // namespace qel
