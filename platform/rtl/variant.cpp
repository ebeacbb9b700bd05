#include "platform/rtl/variant.h"

#include "platform/rtl/exceptions.h"

namespace qel {

namespace detail {
struct VarArrayData : VarBlock {
  std::vector<VarArrayBound> bounds;
  TVarType elementType = varVariant;
  std::vector<Variant> items;
};
}  // namespace detail

namespace {
[[noreturn]] void NotYet(const char* what) { throw ENotImplemented(what); }
}  // namespace

Variant::Variant(const char*) : type_(varEmpty) { value_.i64 = 0; NotYet("Variant"); }
Variant::Variant(const std::string&) : type_(varEmpty) { value_.i64 = 0; NotYet("Variant"); }
Variant::Variant(std::string&&) : type_(varEmpty) { value_.i64 = 0; NotYet("Variant"); }
Variant::Variant(const std::u16string&) : type_(varEmpty) { value_.i64 = 0; NotYet("Variant"); }

Variant Variant::FromSmallint(std::int16_t) noexcept { return Variant(); }
Variant Variant::FromShortInt(std::int8_t) noexcept { return Variant(); }
Variant Variant::FromByte(std::uint8_t) noexcept { return Variant(); }
Variant Variant::FromWord(std::uint16_t) noexcept { return Variant(); }
Variant Variant::FromLongWord(std::uint32_t) noexcept { return Variant(); }
Variant Variant::FromSingle(float) noexcept { return Variant(); }
Variant Variant::FromError(std::int32_t) noexcept { return Variant(); }
Variant Variant::FromInterface(IInterface*, bool) noexcept { return Variant(); }
Variant Variant::ByRef(Variant*) noexcept { return Variant(); }

std::int32_t Variant::AsInteger() const { NotYet("AsInteger"); }
std::int64_t Variant::AsInt64() const { NotYet("AsInt64"); }
std::uint64_t Variant::AsQWord() const { NotYet("AsQWord"); }
double Variant::AsDouble() const { NotYet("AsDouble"); }
Currency Variant::AsCurrency() const { NotYet("AsCurrency"); }
bool Variant::AsBoolean() const { NotYet("AsBoolean"); }
TDateTime Variant::AsDate() const { NotYet("AsDate"); }
std::string Variant::AsString() const { NotYet("AsString"); }
std::u16string Variant::AsWideString() const { NotYet("AsWideString"); }
IInterface* Variant::AsInterface() const { NotYet("AsInterface"); }

void Variant::RetainSlow() const noexcept {}
void Variant::Release() noexcept {}

bool VarIsNumeric(const Variant&) noexcept { return false; }
bool VarIsOrdinal(const Variant&) noexcept { return false; }
bool VarIsFloat(const Variant&) noexcept { return false; }
bool VarIsStr(const Variant&) noexcept { return false; }

std::string VarToStr(const Variant&) { NotYet("VarToStr"); }
std::string VarToStrDef(const Variant&, const std::string&) { NotYet("VarToStrDef"); }
TDateTime VarToDateTime(const Variant&) { NotYet("VarToDateTime"); }
Variant VarFromDateTime(TDateTime date) { return Variant::FromDate(date); }
Variant VarAsType(const Variant&, TVarType) { NotYet("VarAsType"); }

Variant VarArrayCreate(std::initializer_list<int>, TVarType) { NotYet("VarArrayCreate"); }
Variant VarArrayCreate(const std::vector<int>&, TVarType) { NotYet("VarArrayCreate"); }
Variant VarArrayOf(std::initializer_list<Variant>) { NotYet("VarArrayOf"); }
Variant VarArrayOf(const std::vector<Variant>&) { NotYet("VarArrayOf"); }
int VarArrayDimCount(const Variant&) noexcept { return 0; }
int VarArrayLowBound(const Variant&, int) { NotYet("VarArrayLowBound"); }
int VarArrayHighBound(const Variant&, int) { NotYet("VarArrayHighBound"); }
Variant VarArrayGet(const Variant&, std::initializer_list<int>) { NotYet("VarArrayGet"); }
Variant VarArrayGet(const Variant&, const std::vector<int>&) { NotYet("VarArrayGet"); }
void VarArrayPut(Variant&, const Variant&, std::initializer_list<int>) { NotYet("VarArrayPut"); }
void VarArrayPut(Variant&, const Variant&, const std::vector<int>&) { NotYet("VarArrayPut"); }
void VarArrayRedim(Variant&, int) { NotYet("VarArrayRedim"); }

Variant VarBinaryOp(const Variant&, const Variant&, VarOp) { NotYet("VarBinaryOp"); }
Variant VarNegate(const Variant&) { NotYet("VarNegate"); }
Variant VarNot(const Variant&) { NotYet("VarNot"); }
VarRelation VarCompareValue(const Variant&, const Variant&) { NotYet("VarCompareValue"); }
bool VarEquals(const Variant&, const Variant&) { NotYet("VarEquals"); }
int VarCompare(const Variant&, const Variant&) { NotYet("VarCompare"); }

}  // namespace qel
