// Variant storage, arrays, references and the parts of the conversions that
// differ from the library on purpose (texts are windows-1251 here). The type
// rules themselves are compared with the library in tests/oracle.
#include "platform/rtl/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/variant_text.h"

namespace qel {
namespace {

TEST(Variant, CopiesKeepValueSemantics) {
  Variant a("abc");
  Variant b = a;
  // RawString returns a reference, so equal addresses prove that both variants hold one block and
  // not two equal ones.
  EXPECT_EQ(&a.RawString(), &b.RawString()) << "a copy shares the text block";
  // The sum is a new text assigned to b, which lets go of the shared block; a still reads the old
  // bytes.
  b = b + Variant("d");
  EXPECT_EQ(a.RawString(), "abc");
  EXPECT_EQ(b.RawString(), "abcd");

  Variant arr = VarArrayOf({1, 2});
  Variant copy = arr;
  // Whether an array is copied at assignment or at the first write does not matter here, only that
  // the write does not show in the original.
  VarArrayPut(copy, 9, {0});
  EXPECT_EQ(VarArrayGet(arr, {0}).AsInteger(), 1) << "writing to a copy leaves the original";
  EXPECT_EQ(VarArrayGet(copy, {0}).AsInteger(), 9);

  Variant self("x");
  // An assignment that released its old block before taking the new one would lose the text here.
  self = self;
  EXPECT_EQ(self.RawString(), "x");
  Variant moved = std::move(self);
  // A moved-from variant is Empty, a firmer promise than the unspecified state the standard
  // library leaves.
  EXPECT_TRUE(self.IsEmpty());
  EXPECT_EQ(moved.RawString(), "x");
  moved.Clear();
  EXPECT_EQ(moved.VarType(), varEmpty);
}

TEST(Variant, AssignedTextsReuseOnlyABlockHeldAlone) {
  Variant held("first value");
  // The address is kept from before the assignment, to tell a reused block from a new one that
  // holds the same bytes.
  const std::string* block = &held.RawString();
  held.AssignText("second");
  EXPECT_EQ(&held.RawString(), block) << "the only holder writes over its block";
  EXPECT_EQ(held.RawString(), "second");

  // From here the block has two holders, so the next AssignText must leave it and put its bytes
  // elsewhere.
  Variant copy = held;
  held.AssignText("third");
  EXPECT_EQ(copy.RawString(), "second") << "a shared block is left to its other holders";
  EXPECT_EQ(held.RawString(), "third");

  // The loop takes each variant by value because the elements of the list are const. Whatever was
  // held before (nothing, null, a number, a wide text), the result is a narrow text, and the
  // explicit length 3 carries the zero byte through.
  for (Variant other : {Variant(), Variant::Null(), Variant(5), Variant(u"wide")}) {
    other.AssignText(std::string("a\0b", 3));
    EXPECT_EQ(other.VarType(), varString);
    EXPECT_EQ(other.RawString(), std::string("a\0b", 3));
  }
}

// A text held alone takes texts of every length in its block, bytes of its
// own among them (a part of itself, longer or shorter, at its start or
// further on), each exactly.
TEST(Variant, AssignedTextsOfEveryLengthComeWholeFromAnywhere) {
  const std::string source = "Северо-Западный федеральный округ, 0123456789 " + std::string(200, 'x') + "end";
  Variant held("start");
  for (const std::size_t length : {0, 1, 3, 4, 7, 8, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 260}) {
    const std::string_view bytes(source.data() + length % 5, length);
    held.AssignText(bytes);
    EXPECT_EQ(held.RawString(), bytes) << length;
  }
  held.AssignText(source);
  // Each pair works on what the previous one left, so the text shrinks from its full length to
  // 200, 150, 9, 8 and then 0 bytes. The order matters: a start beyond the current length would
  // make substr throw.
  for (const auto& [from, length] : {std::pair<std::size_t, std::size_t>{0, 200}, {3, 150}, {40, 9}, {1, 8}, {0, 0}}) {
    // A separate copy of the bytes, since the assignment below may overwrite the very block it
    // reads from.
    const std::string before = held.RawString();
    // The view points into the block being written. For {3, 150} the source and target ranges
    // overlap, so the bytes have to be moved as if through a buffer, and the block must not be
    // freed before they are read.
    held.AssignText(std::string_view(held.RawString()).substr(from, length));
    EXPECT_EQ(held.RawString(), before.substr(from, length)) << from << " " << length;
  }
}

TEST(Variant, TextsMadeFromBytesAreTheirOwnAfterBlocksAreGivenUp) {
  // Texts given up, short and long, and texts made again from views of
  // bytes held elsewhere: each new text holds exactly its bytes, alone, and
  // a copy shares its block until one of them changes.
  for (int round = 0; round < 3; ++round) {
    // Forty texts of 0 to 117 bytes are released together, so that the texts made next may land in
    // memory that still has old contents. Stale bytes or a wrong length would then show, and later
    // rounds repeat this after more blocks have been given up.
    std::vector<Variant> given;
    for (int i = 0; i < 40; ++i)
      given.emplace_back(std::string(static_cast<std::size_t>(i * 3), 'x'));
    given.clear();
    const std::string source = std::string("key\0value", 9) + std::to_string(round);
    // The view starts behind "key" and its zero byte, so round 0 must yield "value0". It is
    // neither at the start of its buffer nor a text of its own.
    Variant text = TextVariant(std::string_view(source).substr(4));
    EXPECT_EQ(text.VarType(), varString);
    EXPECT_EQ(text.RawString(), "value" + std::to_string(round));
    EXPECT_EQ(TextVariant("").RawString(), "");
    Variant copy = text;
    EXPECT_EQ(&copy.RawString(), &text.RawString());
    // False means that nothing was appended. The final text has a single "!", which shows that the
    // refused call left the value as it was.
    EXPECT_FALSE(copy.AppendText("!")) << "a shared block is not written through";
    // Dropping the other holder makes copy the only one, which is what lets the next append write
    // in place.
    text = Variant();
    EXPECT_TRUE(copy.AppendText("!")) << "held alone once the other holder has gone";
    EXPECT_EQ(copy.RawString(), "value" + std::to_string(round) + "!");
  }
}

TEST(Variant, TextsKeepEveryByte) {
  // Method pointers travel as 16-byte texts with zero bytes inside.
  std::string bytes(16, '\0');
  bytes[3] = '\x7f';
  bytes[15] = '\xff';
  Variant v(bytes);
  Variant copy = v;
  EXPECT_EQ(copy.RawString(), bytes);
  // The size shows that the conversion goes by length and does not stop at the first zero byte.
  EXPECT_EQ(VarToStr(copy).size(), 16u);
  // Arrays keep texts as wide texts; every byte must come back unchanged.
  std::string all;
  // All 256 values are used, so the way to a wide text and back must be reversible even for a byte
  // that windows-1251 assigns to no character.
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  Variant args = VarArrayOf({v, Variant(all)});
  EXPECT_EQ(VarArrayGet(args, {0}).AsString(), bytes);
  EXPECT_EQ(VarArrayGet(args, {1}).AsString(), all);
}

TEST(Variant, ObjectReferencesTravelAsInt64) {
  int object = 0;
  // Going through uintptr_t keeps the address unsigned until it has its full width, and the way
  // back below reverses the same steps. The variant holds only the number, so it does not keep the
  // object alive.
  auto bits = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(&object));
  Variant v(bits);
  EXPECT_EQ(VarType(v), varInt64);
  EXPECT_EQ(reinterpret_cast<int*>(static_cast<std::uintptr_t>(v.RawBits())), &object);
}

TEST(Variant, NullAndEmptyConvertToNothing) {
  // Empty and null give the same zero values here; the checks after the loop show where they part.
  for (const Variant& v : {Variant(), Variant::Null()}) {
    EXPECT_EQ(v.AsInteger(), 0);
    EXPECT_EQ(v.AsInt64(), 0);
    EXPECT_EQ(v.AsDouble(), 0.0);
    EXPECT_EQ(v.AsCurrency(), Currency());
    EXPECT_FALSE(v.AsBoolean());
    EXPECT_EQ(v.AsString(), "");
    EXPECT_EQ(VarToStr(v), "");
  }
  // The default stands in for null only; an empty variant still gives an empty text.
  EXPECT_EQ(VarToStrDef(Variant::Null(), "n/a"), "n/a");
  EXPECT_EQ(VarToStrDef(Variant(), "n/a"), "");
  // A null has no date and no cast, as in the library.
  EXPECT_THROW(VarToDateTime(Variant::Null()), EVariantError);
  EXPECT_THROW(VarAsType(Variant::Null(), varInteger), EVariantError);
  // Casting null to its own type is the exception to the refusal above.
  EXPECT_TRUE(VarAsType(Variant::Null(), varNull).IsNull());
}

TEST(Variant, WideTextsAreUtf16AndRefuseWhatWindows1251Lacks) {
  Variant cyrillic(u"Привет");
  EXPECT_EQ(VarType(cyrillic), varOleStr);
  EXPECT_EQ(cyrillic.AsString(), "Привет");
  EXPECT_EQ(Variant("Ёж").AsWideString(), u"Ёж");

  Variant euro(u"5 €");  // the euro sign is in windows-1251
  EXPECT_EQ(euro.AsString(), "5 €");
  const std::u16string han = u"\u4EF7";  // spelled out: gtest quotes its arguments in narrow text
  Variant chinese(han);
  // A character without a place in the code page raises an error instead of turning into a
  // substitute such as a question mark, so text is not lost unnoticed.
  EXPECT_THROW(chinese.AsString(), EConvertError);
  EXPECT_THROW(VarToStr(chinese), EConvertError);
  EXPECT_THROW(VarAsType(chinese, varString), EConvertError);

  // The sum stays wide, so the character that windows-1251 lacks never has to pass through the
  // code page.
  Variant mixed = Variant("a") + chinese;
  EXPECT_EQ(VarType(mixed), varOleStr) << "a text meeting a wide text makes a wide text";
  EXPECT_EQ(mixed.AsWideString(), u"a" + han);
  // The two sides are stored differently, one in UTF-16 and one in single bytes, yet compare equal
  // by their characters.
  EXPECT_TRUE(VarEquals(Variant(u"Ёж"), Variant("Ёж")));
}

TEST(Variant, ReferencesAreReadThrough) {
  Variant target = Variant::Null();
  Variant ref = Variant::ByRef(&target);
  // VarType describes the reference itself, while BaseType and the predicates look at the variant
  // it points to.
  EXPECT_EQ(VarType(ref), varByRef | varVariant);
  EXPECT_TRUE(VarIsNull(ref));
  EXPECT_EQ(ref.BaseType(), varNull);

  target = VarArrayOf({1, "x"});
  EXPECT_TRUE(VarIsArray(ref));
  EXPECT_EQ(VarArrayDimCount(ref), 1);
  VarArrayPut(ref, 5, {0});
  EXPECT_EQ(VarArrayGet(target, {0}).AsInteger(), 5) << "a write through the reference reaches the target";

  // The target changes from an array to a number, and the reference follows because it holds the
  // address and not the contents. The target must therefore outlive its references.
  target = 20;
  EXPECT_EQ((ref + Variant(1)).AsInteger(), 21);
  EXPECT_EQ(VarCompare(ref, Variant(20)), 0);
  EXPECT_EQ(VarAsType(ref, varString).RawString(), "20");
  Variant copy = ref;  // copies the reference, owns nothing
  // Clearing the target shows in the copied reference as well, since both point to the same
  // variant.
  target.Clear();
  EXPECT_TRUE(VarIsEmpty(copy));
}

// Release only counts and never deletes, so the object can live on the stack and its count can be
// read after the variants are gone.
class CountedInterface : public IInterface {
public:
  std::int32_t QueryInterface(const TGUID&, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  std::int32_t AddRef() override { return ++refs; }
  std::int32_t Release() override { return --refs; }
  int refs = 0;
};

TEST(Variant, InterfacesAreCounted) {
  CountedInterface intf;
  {
    Variant v = Variant::FromInterface(&intf, true);
    EXPECT_EQ(VarType(v), varDispatch);
    Variant copy = v;
    // One reference for v and one for its copy; the end of the block must give both back and bring
    // the count to 0.
    EXPECT_EQ(intf.refs, 2);
    EXPECT_EQ(copy.AsInterface(), &intf);
  }
  EXPECT_EQ(intf.refs, 0);
  // An empty variant gives a null interface, whereas a number is refused with an error.
  EXPECT_EQ(Variant().AsInterface(), nullptr);
  EXPECT_THROW(Variant(5).AsInterface(), EVariantError);
  EXPECT_THROW(Variant::FromInterface(&intf) + Variant(1), EVariantInvalidOpError);
}

// The inline paths must answer exactly as the general one.
TEST(Variant, FastPathsAgreeWithTheLibraryRules) {
  const std::int32_t maxInt = std::numeric_limits<std::int32_t>::max();
  // 2147483647 + 1 does not fit 32 bits, so the sum widens to Int64 instead of wrapping. The small
  // product below stays an Integer.
  Variant sum = Variant(maxInt) + Variant(1);
  EXPECT_EQ(VarType(sum), varInt64);
  EXPECT_EQ(sum.AsInt64(), std::int64_t{maxInt} + 1);
  EXPECT_EQ(VarType(Variant(6) * Variant(7)), varInteger);
  // Division gives a double even for two integers, so 7 / 2 is 3.5 and not 3.
  EXPECT_EQ(VarType(Variant(7) / Variant(2)), varDouble);
  EXPECT_EQ((Variant(7) / Variant(2)).AsDouble(), 3.5);
  // In bits, 110 xor 011 is 101, which is 5.
  EXPECT_EQ(VarBinaryOp(Variant(6), Variant(3), VarOp::Xor).AsInteger(), 5);

  EXPECT_EQ((Variant(1.5) + Variant(2.25)).AsDouble(), 3.75);
  // The product is too large for a double, and it raises an error where plain C++ arithmetic would
  // give infinity.
  EXPECT_THROW(Variant(1e308) * Variant(10.0), EInvalidOp);
  EXPECT_THROW(Variant(1.0) / Variant(0.0), EZeroDivide);
  // Zero by zero is an invalid operation, not a division by zero like the line above.
  EXPECT_THROW(Variant(0.0) / Variant(0.0), EInvalidOp);
  double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_THROW(VarCompare(Variant(nan), Variant(1.0)), EInvalidOp);
  // A NaN operand passes through an addition without an error; only comparing it raises.
  EXPECT_TRUE(std::isnan((Variant(nan) + Variant(1.0)).AsDouble()));

  EXPECT_EQ((Variant("ab") + Variant("cd")).RawString(), "abcd");
  EXPECT_TRUE(Variant("ab") == Variant("ab"));
  EXPECT_TRUE(Variant(1) < Variant(2));
  EXPECT_FALSE(Variant(2.0) < Variant(2.0));
}

// The groups are not nested. A Boolean is ordinal but not numeric, a Currency counts as a float,
// and a date belongs to none of the four. A text stays a text even when it spells a number.
TEST(Variant, TypePredicates) {
  struct Case {
    Variant value;
    bool numeric, ordinal, isFloat, text;
  };
  const Case cases[] = {
      {Variant(1), true, true, false, false},
      {Variant(std::uint64_t{1}), true, true, false, false},
      {Variant(true), false, true, false, false},
      {Variant(1.5), true, false, true, false},
      {Variant(Currency::FromInt(1)), true, false, true, false},
      {Variant::FromDate(1), false, false, false, false},
      {Variant("1"), false, false, false, true},
      {Variant(u"1"), false, false, false, true},
      {VarArrayCreate({0, 1}, varInteger), false, false, false, false},
      {Variant::Null(), false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(VarType(c.value));
    EXPECT_EQ(VarIsNumeric(c.value), c.numeric);
    EXPECT_EQ(VarIsOrdinal(c.value), c.ordinal);
    EXPECT_EQ(VarIsFloat(c.value), c.isFloat);
    EXPECT_EQ(VarIsStr(c.value), c.text);
  }
}

TEST(VariantArray, BoundsDimensionsAndElements) {
  // The bounds come in pairs of low and high, one pair per dimension: 1..3 by -1..0 makes six
  // elements. Dimensions are numbered from 1 in the bound functions.
  Variant a = VarArrayCreate({1, 3, -1, 0}, varInteger);
  EXPECT_EQ(VarType(a), varArray | varInteger);
  EXPECT_EQ(VarArrayDimCount(a), 2);
  EXPECT_EQ(VarArrayLowBound(a, 1), 1);
  EXPECT_EQ(VarArrayHighBound(a, 1), 3);
  EXPECT_EQ(VarArrayLowBound(a, 2), -1);
  EXPECT_EQ(VarArrayHighBound(a, 2), 0);
  EXPECT_EQ(VarType(VarArrayGet(a, {2, -1})), varInteger) << "typed elements start as zero";
  // The formula gives each element its own value, from 9 for (1, -1) to 30 for (3, 0). All are
  // written before any is read, so two indexes sharing one slot would be noticed.
  for (int i = 1; i <= 3; ++i)
    for (int j = -1; j <= 0; ++j) VarArrayPut(a, i * 10 + j, {i, j});
  for (int i = 1; i <= 3; ++i)
    for (int j = -1; j <= 0; ++j) EXPECT_EQ(VarArrayGet(a, {i, j}).AsInteger(), i * 10 + j);

  VarArrayPut(a, "12", {1, 0});
  EXPECT_EQ(VarType(VarArrayGet(a, {1, 0})), varInteger) << "an element takes the element type";
  // Neither value can become an Integer. Null is refused with the narrower cast error and is not
  // stored as 0.
  EXPECT_THROW(VarArrayPut(a, "abc", {1, 0}), EVariantError);
  EXPECT_THROW(VarArrayPut(a, Variant::Null(), {1, 0}), EVariantTypeCastError);

  // A high bound one below the low bound is the valid way to ask for no elements; anything lower
  // is refused.
  Variant empty = VarArrayCreate({0, -1}, varVariant);
  EXPECT_EQ(VarArrayHighBound(empty, 1), -1);
}

TEST(VariantArray, ArraysOfVariantsKeepTextsAsWideTexts) {
  // Elements of an array of variants keep their own kinds, including null and a nested array; only
  // the narrow text changes its type.
  Variant a = VarArrayOf({5, "x", Variant::Null(), VarArrayOf({1})});
  EXPECT_EQ(VarType(a), varArray | varVariant);
  EXPECT_EQ(VarArrayLowBound(a, 1), 0);
  EXPECT_EQ(VarArrayHighBound(a, 1), 3);
  EXPECT_EQ(VarType(VarArrayGet(a, {1})), varOleStr);
  EXPECT_EQ(VarToStr(VarArrayGet(a, {1})), "x");
  EXPECT_TRUE(VarIsNull(VarArrayGet(a, {2})));
  EXPECT_TRUE(VarIsArray(VarArrayGet(a, {3})));

  // An argument list: the count in element 0, the values after it.
  Variant args = VarArrayCreate({0, 2}, varVariant);
  VarArrayPut(args, 2, {0});
  VarArrayPut(args, "first", {1});
  VarArrayPut(args, 7, {2});
  EXPECT_EQ(VarArrayGet(args, {0}).AsInteger(), 2);
  EXPECT_EQ(VarArrayGet(args, {1}).AsString(), "first");
}

TEST(VariantArray, RedimKeepsTheElements) {
  Variant a = VarArrayOf({1, 2, 3});
  // The second argument is the new high bound, not a count: 4 means five elements, and the added
  // ones are Empty.
  VarArrayRedim(a, 4);
  EXPECT_EQ(VarArrayHighBound(a, 1), 4);
  EXPECT_EQ(VarArrayGet(a, {2}).AsInteger(), 3);
  EXPECT_TRUE(VarIsEmpty(VarArrayGet(a, {4})));
  VarArrayRedim(a, 0);
  EXPECT_EQ(VarArrayHighBound(a, 1), 0);
  EXPECT_EQ(VarArrayGet(a, {0}).AsInteger(), 1);
  // One below the low bound empties the array without an error, whereas -2 is refused in the test
  // of bad arguments.
  VarArrayRedim(a, -1);
  EXPECT_EQ(VarArrayHighBound(a, 1), -1);

  Variant grid = VarArrayCreate({0, 1, 5, 6}, varInteger);
  VarArrayPut(grid, 7, {1, 6});
  // Only the high bound of the last dimension changes, from 6 to 7. The value at (1, 6) must still
  // be found under the same indexes although each row is now longer, and the new typed elements
  // are zero.
  VarArrayRedim(grid, 7);
  EXPECT_EQ(VarArrayGet(grid, {1, 6}).AsInteger(), 7) << "the last dimension grows in place";
  EXPECT_EQ(VarArrayGet(grid, {1, 7}).AsInteger(), 0);
}

TEST(VariantArray, BadArgumentsRaise) {
  Variant a = VarArrayOf({1, 2});
  Variant number = 5;
  struct Case {
    const char* what;
    // Lambdas have distinct types, so std::function gives the table one common type. Those that
    // use a or number capture by reference, so all calls act on the same two variants.
    std::function<void()> call;
    const char* className;
    const char* message;
  };
  // The huge case asks for 100001 * 100001 elements, about 10^10, and must fail with the library's
  // own error. Some messages name the type of the offending variant, so the texts are compared in
  // full.
  const Case cases[] = {
      {"index above", [&] { VarArrayGet(a, {2}); }, "EVariantBadIndexError", "Variant array bounds error"},
      {"index below", [&] { VarArrayPut(a, 1, {-1}); }, "EVariantBadIndexError", "Variant array bounds error"},
      {"too many indexes", [&] { VarArrayGet(a, {0, 0}); }, "EVariantInvalidArgError", "Invalid argument"},
      {"dimension 0", [&] { VarArrayLowBound(a, 0); }, "EVariantBadIndexError", "Variant array bounds error"},
      {"dimension 2", [&] { VarArrayHighBound(a, 2); }, "EVariantBadIndexError", "Variant array bounds error"},
      {"not an array", [&] { VarArrayLowBound(number, 1); }, "EVariantInvalidArgError", "Invalid argument: Integer"},
      {"index of a number", [&] { VarArrayGet(number, {0}); }, "EVariantInvalidArgError", "Invalid argument: Integer"},
      {"redim below", [&] { VarArrayRedim(a, -2); }, "EVariantInvalidArgError", "Invalid argument"},
      {"redim of a number", [&] { VarArrayRedim(number, 3); }, "EVariantInvalidArgError", "Invalid argument: Integer"},
      {"odd bounds", [] { VarArrayCreate({0, 1, 2}, varInteger); }, "EVariantArrayCreateError",
       "Variant array cannot be created"},
      {"no bounds", [] { VarArrayCreate(std::vector<int>{}, varInteger); }, "EVariantArrayCreateError",
       "Variant array cannot be created"},
      {"high below low", [] { VarArrayCreate({0, -2}, varInteger); }, "EVariantArrayCreateError",
       "Variant array cannot be created"},
      {"texts", [] { VarArrayCreate({0, 1}, varString); }, "EVariantArrayCreateError",
       "Variant array cannot be created"},
      {"huge", [] { VarArrayCreate({0, 100000, 0, 100000}, varInteger); }, "EVariantArrayCreateError",
       "Variant array cannot be created"},
      {"array as text", [&] { VarToStr(a); }, "EVariantError", "Invalid variant type cast"},
      {"array plus one", [&] { a + Variant(1); }, "EVariantInvalidOpError",
       "Invalid variant operation Array of Variant + Integer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.call();
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      // The class name is compared exactly, because a catch by the base class would also accept a
      // related error.
      EXPECT_STREQ(e.ClassName(), c.className);
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  // Runs after all the cases, so a refused redim or write that had already changed something would
  // show here.
  EXPECT_EQ(VarArrayGet(a, {1}).AsInteger(), 2) << "failed calls leave the array alone";
}

TEST(Variant, CastsRaiseTheLibraryErrors) {
  EXPECT_EQ(VarType(VarAsType(Variant("12"), varInteger)), varInteger);
  // 300 is 256 + 44, so the lowest eight bits leave 44 and no range error is raised.
  EXPECT_EQ(VarAsType(Variant(300), varByte).AsInteger(), 44) << "narrow types keep the low bits";
  try {
    VarAsType(Variant(5), varDispatch);
    ADD_FAILURE();
  } catch (const EVariantTypeCastError& e) {
    EXPECT_EQ(e.Message(), "Could not convert variant of type (Integer) into type (Dispatch)");
  }
  EXPECT_THROW(VarAsType(Variant("abc"), varDouble), EVariantError);
  // An array type is refused as an argument, not as a failed conversion, hence a different error
  // from the line above.
  EXPECT_THROW(VarAsType(Variant(5), varArray | varInteger), EVariantInvalidArgError);
  EXPECT_THROW(Variant("abc").AsInteger(), EVariantError);
  // The same number is out of range for both targets but raises different classes: the floating
  // point error for an integer, the variant error for a Currency.
  EXPECT_THROW(Variant(1e20).AsInteger(), EInvalidOp);
  EXPECT_THROW(Variant(1e20).AsCurrency(), EVariantError);
  EXPECT_THROW(Variant(3e6).AsDate(), EVariantError);
}

}  // namespace
}  // namespace qel
