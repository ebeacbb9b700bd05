// Events: typed method pointers over TMethod, and the type information of
// method types (parameter flags, names, type names, result) that the script
// engine builds its signature classes from.
//
// An event type is declared once with its signature:
//
//   QEL_EVENT(TNotifyEvent, void, TObject* Sender);
//   QEL_EVENT(TCloseQueryEvent, void, TObject* Sender, bool& CanClose);
//
// and then three kinds of handler can sit in it:
//   - a C++ method:            OnClick = EventOf<&TForm1::ButtonClick>(form);
//   - a published method found by name (form text): the TMethodInfo's Code
//     with the object as Data, after checking TMethodTypeInfo::Fits;
//   - any object that implements IEventSink (a script routine's adapter):
//     TNotifyEvent::TypeInfo().SinkMethod(adapter). Calling the event then
//     converts each argument to a Variant, calls the sink's Invoke, writes the
//     var arguments back from the Variants and converts the result.
//
// Parameter flags follow the C++ parameter: T& is var, const T& is const,
// std::span<Variant> is a var open array of Variants, std::span<const Variant>
// an open array of Variants.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/classes/object.h"
#include "platform/classes/rtti.h"
#include "platform/rtl/variant.h"

namespace qel {

// Method kinds and parameter flags, with the library's numbers.
enum TMethodKind : std::uint8_t {
  mkProcedure, mkFunction, mkConstructor, mkDestructor, mkClassProcedure, mkClassFunction,
  mkClassConstructor, mkClassDestructor, mkOperatorOverload,
};
using TParamFlags = std::uint8_t;
enum : TParamFlags { pfVar = 1, pfConst = 2, pfArray = 4, pfAddress = 8, pfReference = 16, pfOut = 32 };

struct TParamInfo {
  TParamFlags Flags = 0;
  std::string Name;
  std::string TypeName;  // of the element for open arrays
  const TTypeInfo* Type = nullptr;
};

// Receives the calls of methods made by TMethodTypeInfo::SinkMethod.
class IEventSink {
public:
  // `args` holds `count` arguments in declaration order; what the sink leaves
  // in the elements of var parameters is written back to the caller, and
  // `result` (empty on entry) becomes the result of a function.
  virtual void Invoke(const TMethodTypeInfo& type, Variant* args, int count, Variant* result) = 0;

protected:
  ~IEventSink() = default;
};

namespace detail {
struct MethodShape {
  TMethodKind kind = mkProcedure;
  std::vector<std::pair<TParamFlags, const TTypeInfo*>> params;
  const TTypeInfo* result = nullptr;
  const void* signature = nullptr;
  void* sinkCode = nullptr;
};
}  // namespace detail

class TMethodTypeInfo final : public TTypeInfo {
public:
  // `paramText` is the parameter list as written ("TObject* Sender, bool&
  // Handled"); the names are taken from it.
  TMethodTypeInfo(const char* name, const char* paramText, detail::MethodShape shape);
  ~TMethodTypeInfo() = default;

  TMethodKind MethodKind() const noexcept { return kind_; }
  const std::vector<TParamInfo>& Params() const noexcept { return params_; }
  int ParamCount() const noexcept { return static_cast<int>(params_.size()); }
  // Nil and empty for procedures.
  const TTypeInfo* ResultType() const noexcept { return result_; }
  std::string ResultTypeName() const { return result_ ? TypeName(result_) : std::string(); }

  // The same for every method type of the same C++ signature.
  const void* Signature() const noexcept { return signature_; }
  // Whether a published method can sit in an event of this type.
  bool Fits(const TMethodInfo& method) const noexcept { return method.Signature == signature_; }

  // A method that calls sink->Invoke with the arguments as Variants. Raises
  // EInvalidCast "Invalid class typecast" when `sink` does not implement
  // IEventSink.
  TMethod SinkMethod(TObject* sink) const;
  // The code of every method SinkMethod makes for this type.
  void* SinkCode() const noexcept { return sinkCode_; }

private:
  TMethodKind kind_;
  std::vector<TParamInfo> params_;
  const TTypeInfo* result_;
  const void* signature_;
  void* sinkCode_;
};

// Method types whose information has been made (by reaching a property of
// the type or TypeInfo() of the type), by name without regard to case.
const TMethodTypeInfo* FindMethodType(std::string_view name);

// ---- Typed events ------------------------------------------------------------

template <class Sig>
class TEvent;

template <class R, class... A>
class TEvent<R(A...)> {
public:
  using Signature = R(A...);
  using Code = R (*)(TObject* self, A... args);

  constexpr TEvent() noexcept = default;
  constexpr TEvent(std::nullptr_t) noexcept {}
  // Unchecked: the code must have this event's signature.
  explicit TEvent(const TMethod& method) noexcept : method_(method) {}

  const TMethod& Method() const noexcept { return method_; }
  bool Assigned() const noexcept { return method_.Code != nullptr; }
  explicit operator bool() const noexcept { return Assigned(); }

  // Calls the handler; an empty event does nothing and answers R().
  R operator()(A... args) const {
    if (!method_.Code) {
      if constexpr (std::is_void_v<R>) return;
      else return R();
    }
    return reinterpret_cast<Code>(method_.Code)(method_.Data, std::forward<A>(args)...);
  }

  friend bool operator==(const TEvent&, const TEvent&) = default;

private:
  TMethod method_;
};

// Declares an event type with its type information.
#define QEL_EVENT(Name, Result, ...)                                                   \
  struct Name : ::qel::TEvent<Result(__VA_ARGS__)> {                                   \
    using Base = ::qel::TEvent<Result(__VA_ARGS__)>;                                   \
    using Base::Base;                                                                  \
    constexpr Name() noexcept = default;                                               \
    Name(const Base& other) noexcept : Base(other) {}                                  \
    static const ::qel::TMethodTypeInfo& TypeInfo() {                                  \
      static const ::qel::TMethodTypeInfo info(                                        \
          #Name, #__VA_ARGS__, ::qel::detail::MethodShapeOf<Name, Result(__VA_ARGS__)>()); \
      return info;                                                                     \
    }                                                                                  \
  }

// A C++ method as a method pointer (untyped) and as a typed event; the typed
// form converts only to events of the method's signature.
template <auto M>
TMethod MethodOf(typename detail::MemberFunction<decltype(M)>::Class* object);
template <auto M>
TEvent<typename detail::MemberFunction<decltype(M)>::Signature> EventOf(
    typename detail::MemberFunction<decltype(M)>::Class* object) {
  return TEvent<typename detail::MemberFunction<decltype(M)>::Signature>(MethodOf<M>(object));
}

// ---- Implementation ---------------------------------------------------------------

namespace detail {

// Raises EInvalidCast "Invalid class typecast" for an object that is not of
// the class; nil passes.
TObject* CheckObjectClass(TObject* object, TClass cls);

// A value of a parameter or result as a Variant and back.
template <class V>
struct ArgTraits {
  static Variant ToVariant(const V& v) {
    if constexpr (std::is_same_v<V, bool>) return Variant(v);
    else if constexpr (std::is_same_v<V, char>) return Variant(v);
    else if constexpr (std::is_enum_v<V>) return Variant(static_cast<std::int32_t>(v));
    else if constexpr (IsSet<V>) return Variant(static_cast<std::int64_t>(v.Bits()));
    else if constexpr (std::is_integral_v<V> && std::is_signed_v<V> && sizeof(V) <= 4)
      return Variant(static_cast<std::int32_t>(v));
    else if constexpr (std::is_integral_v<V> && std::is_unsigned_v<V> && sizeof(V) <= 2)
      return Variant(static_cast<std::int32_t>(v));
    else if constexpr (std::is_same_v<V, std::uint64_t>) return Variant(v);
    else if constexpr (std::is_integral_v<V>) return Variant(static_cast<std::int64_t>(v));
    else if constexpr (std::is_floating_point_v<V>) return Variant(static_cast<double>(v));
    else if constexpr (std::is_same_v<V, Currency>) return Variant(v);
    else if constexpr (std::is_same_v<V, std::string>) return Variant(v);
    else if constexpr (std::is_same_v<V, Variant>) return v;
    else if constexpr (ObjectPointer<V>) return ObjectToVariant(v);
    else if constexpr (InterfacePointer<V>) return Variant::FromInterface(v);
    else if constexpr (std::is_same_v<V, TMethod>) return MethodToVariant(v);
    else if constexpr (EventType<V>) return MethodToVariant(v.Method());
    else static_assert(dependent_false<V>, "this type cannot travel as a Variant");
  }

  static V FromVariant(const Variant& v) {
    if constexpr (std::is_same_v<V, bool>) return v.AsBoolean();
    else if constexpr (std::is_same_v<V, char>) {
      std::string s = v.AsString();
      return s.empty() ? '\0' : s[0];
    } else if constexpr (std::is_enum_v<V>) return static_cast<V>(v.AsInteger());
    else if constexpr (IsSet<V>) return V::FromBits(static_cast<std::uint64_t>(v.AsInt64()));
    else if constexpr (std::is_same_v<V, std::uint64_t>) return v.AsQWord();
    else if constexpr (std::is_integral_v<V> && sizeof(V) <= 4 && !std::is_same_v<V, std::uint32_t>)
      return static_cast<V>(v.AsInteger());
    else if constexpr (std::is_integral_v<V>) return static_cast<V>(v.AsInt64());
    else if constexpr (std::is_floating_point_v<V>) return static_cast<V>(v.AsDouble());
    else if constexpr (std::is_same_v<V, Currency>) return v.AsCurrency();
    else if constexpr (std::is_same_v<V, std::string>) return v.AsString();
    else if constexpr (std::is_same_v<V, Variant>) return v;
    else if constexpr (ObjectPointer<V>) {
      TObject* object = VariantToObjectChecked(v);
      return static_cast<V>(CheckObjectClass(object, std::remove_pointer_t<V>::StaticClass()));
    } else if constexpr (InterfacePointer<V>) {
      return static_cast<V>(QueryNoRef(v.AsInterface(), std::remove_pointer_t<V>::IID));
    } else if constexpr (std::is_same_v<V, TMethod>) return VariantToMethod(v);
    else if constexpr (EventType<V>) return V(VariantToMethod(v));
    else static_assert(dependent_false<V>, "this type cannot travel as a Variant");
  }
};

// Open arrays of Variants travel as Variant arrays.
Variant SpanToVariant(std::span<const Variant> values);
void VariantToSpan(const Variant& array, std::span<Variant> values);

template <class A>
struct ParamTraits {
  using Value = std::remove_cvref_t<A>;
  static constexpr bool isVar = std::is_lvalue_reference_v<A> &&
                                !std::is_const_v<std::remove_reference_t<A>>;
  static constexpr TParamFlags flags =
      isVar ? pfVar : (std::is_lvalue_reference_v<A> ? pfConst : TParamFlags{0});
  static const TTypeInfo* Type() { return ::qel::TypeInfo<Value>(); }
  static Variant In(const Value& v) { return ArgTraits<Value>::ToVariant(v); }
  template <class Ref>
  static void Out(Ref&& arg, const Variant& v) {
    if constexpr (isVar) arg = ArgTraits<Value>::FromVariant(v);
  }
};
template <>
struct ParamTraits<std::span<Variant>> {
  static constexpr TParamFlags flags = pfVar | pfArray;
  static const TTypeInfo* Type() { return ::qel::TypeInfo<Variant>(); }
  static Variant In(std::span<Variant> v) { return SpanToVariant(v); }
  static void Out(std::span<Variant> arg, const Variant& v) { VariantToSpan(v, arg); }
};
template <>
struct ParamTraits<std::span<const Variant>> {
  static constexpr TParamFlags flags = pfArray;
  static const TTypeInfo* Type() { return ::qel::TypeInfo<Variant>(); }
  static Variant In(std::span<const Variant> v) { return SpanToVariant(v); }
  static void Out(std::span<const Variant>, const Variant&) {}
};

IEventSink* SinkOf(TObject* data) noexcept;

template <class E, class R, class... A, std::size_t... I>
R CallSink(IEventSink* sink, std::index_sequence<I...>, A... args) {
  std::array<Variant, sizeof...(A)> values{ParamTraits<A>::In(args)...};
  Variant result;
  sink->Invoke(E::TypeInfo(), values.data(), static_cast<int>(values.size()), &result);
  (ParamTraits<A>::Out(args, values[I]), ...);
  if constexpr (!std::is_void_v<R>) return ArgTraits<std::remove_cvref_t<R>>::FromVariant(result);
}

template <class E, class R, class... A>
R SinkCall(TObject* data, A... args) {
  IEventSink* sink = SinkOf(data);
  if (!sink) {
    if constexpr (std::is_void_v<R>) return;
    else return R();
  }
  return CallSink<E, R, A...>(sink, std::index_sequence_for<A...>{}, std::forward<A>(args)...);
}

template <class E, class Sig>
struct MethodShapeMaker;
template <class E, class R, class... A>
struct MethodShapeMaker<E, R(A...)> {
  static MethodShape Make() {
    MethodShape shape;
    shape.kind = std::is_void_v<R> ? mkProcedure : mkFunction;
    (shape.params.emplace_back(ParamTraits<A>::flags, ParamTraits<A>::Type()), ...);
    if constexpr (!std::is_void_v<R>) shape.result = ::qel::TypeInfo<std::remove_cvref_t<R>>();
    shape.signature = SignatureOf<R(A...)>();
    auto sink = &SinkCall<E, R, A...>;
    shape.sinkCode = reinterpret_cast<void*>(sink);
    return shape;
  }
};

template <class E, class Sig>
MethodShape MethodShapeOf() {
  return MethodShapeMaker<E, Sig>::Make();
}

}  // namespace detail

template <auto M>
TMethod MethodOf(typename detail::MemberFunction<decltype(M)>::Class* object) {
  static void* const code = [] {
    void* c = detail::MethodCode<M>();
    RegisterMethodCode(c);
    return c;
  }();
  return TMethod{code, object};
}

QEL_EVENT(TNotifyEvent, void, TObject* Sender);

}  // namespace qel
