/*
 * Describes event types at run time and registers them by name, without regard to case.
 * Constructing a TMethodTypeInfo joins the types and flags of a method shape with names parsed
 * from the parameter text, then enters it in the registry. The detail helpers check object classes
 * and copy values between spans and Variant arrays.
 */
#include "platform/classes/events.h"

#include <unordered_map>

#include "platform/rtl/strutils.h"

namespace qel {

namespace {

bool IsIdentChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The parameter names of a C++ parameter list as written: the identifier
// that ends each parameter (commas inside <> and () do not split).
std::vector<std::string> ParameterNames(std::string_view text) {
  std::vector<std::string> names;
  std::vector<std::string_view> parts;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // In "TMap<int, int> m, int n" the first comma is met at depth 1 and the second at 0, which
    // gives two parts.
    if (c == '<' || c == '(' || c == '[') ++depth;
    else if (c == '>' || c == ')' || c == ']') --depth;
    else if (c == ',' && depth == 0) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  if (start < text.size()) parts.push_back(text.substr(start));
  for (std::string_view part : parts) {
    // Scans back from the end to the last identifier: "TObject* Sender" gives Sender, while
    // "Integer" has nothing before it and gives an empty name.
    std::size_t end = part.size();
    while (end > 0 && !IsIdentChar(part[end - 1])) --end;
    std::size_t begin = end;
    while (begin > 0 && IsIdentChar(part[begin - 1])) --begin;
    // A lone word is a type without a name.
    bool hasType = part.substr(0, begin).find_first_not_of(" \t") != std::string_view::npos;
    names.emplace_back(hasType ? part.substr(begin, end - begin) : std::string_view());
  }
  return names;
}

std::unordered_map<std::string, const TMethodTypeInfo*>& MethodTypes() {
  // Never freed, so lookups during static initialization or shutdown still find the map.
  static auto* types = new std::unordered_map<std::string, const TMethodTypeInfo*>();
  return *types;
}

}  // namespace

TMethodTypeInfo::TMethodTypeInfo(const char* name, const char* paramText, detail::MethodShape shape)
    : TTypeInfo(tkMethod, name),
      kind_(shape.kind),
      result_(shape.result),
      signature_(shape.signature),
      sinkCode_(shape.sinkCode) {
  std::vector<std::string> names = ParameterNames(paramText);
  for (std::size_t i = 0; i < shape.params.size(); ++i) {
    TParamInfo param;
    param.Flags = shape.params[i].first;
    param.Type = shape.params[i].second;
    param.TypeName = TypeName(param.Type);
    // Names match by position; an unnamed second parameter becomes Param2.
    param.Name = i < names.size() && !names[i].empty() ? names[i] : "Param" + std::to_string(i + 1);
    params_.push_back(std::move(param));
  }
  RegisterMethodCode(sinkCode_);
  // The map keeps a bare pointer, so this object must outlive every lookup; a name already present
  // keeps its first entry.
  MethodTypes().emplace(UpperCase(name), this);
}

TMethod TMethodTypeInfo::SinkMethod(TObject* sink) const {
  // A nil sink raises too, since casting nil gives nil.
  if (!detail::SinkOf(sink)) throw EInvalidCast("Invalid class typecast");
  return TMethod{sinkCode_, sink};
}

const TMethodTypeInfo* FindMethodType(std::string_view name) {
  auto it = MethodTypes().find(UpperCase(std::string(name)));
  return it == MethodTypes().end() ? nullptr : it->second;
}

namespace detail {

IEventSink* SinkOf(TObject* data) noexcept {
  return dynamic_cast<IEventSink*>(data);
}

TObject* CheckObjectClass(TObject* object, TClass cls) {
  // Nil passes for every class.
  if (object && !object->InheritsFrom(cls)) throw EInvalidCast("Invalid class typecast");
  return object;
}

Variant SpanToVariant(std::span<const Variant> values) {
  return VarArrayOf(std::vector<Variant>(values.begin(), values.end()));
}

void VariantToSpan(const Variant& array, std::span<Variant> values) {
  if (!array.IsArray()) return;
  int low = VarArrayLowBound(array, 1);
  int high = VarArrayHighBound(array, 1);
  // Bounds 1 to 2 with three values fill the first two and leave the third unchanged.
  for (std::size_t i = 0; i < values.size() && low + static_cast<int>(i) <= high; ++i)
    values[i] = VarArrayGet(array, {low + static_cast<int>(i)});
}

}  // namespace detail

}  // namespace qel
