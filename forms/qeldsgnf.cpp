#include "forms/qeldsgnf.h"

#include "platform/rtl/floats.h"
#include "platform/rtl/format.h"

namespace qel {

QEL_RTTI(TPropValue) {}

namespace {

std::string dsgnTypeName(const TPropInfo& prop) {
  const char* name = prop.PropType() ? prop.PropType()->Name() : nullptr;
  return name ? name : "";
}

std::string dsgnInParens(const TPropInfo& prop) { return "(" + dsgnTypeName(prop) + ")"; }

bool dsgnIsString(TTypeKind kind) {
  return kind == tkSString || kind == tkLString || kind == tkAString || kind == tkWString || kind == tkUString;
}

bool dsgnIsOrdinal(TTypeKind kind) {
  return kind == tkInteger || kind == tkEnumeration || kind == tkBool || kind == tkInt64;
}

}  // namespace

std::string DesignerPropText(TObject* instance, const TPropInfo& prop) {
  if (!prop.IsReadable()) return "Write Only !!! " + dsgnInParens(prop);
  switch (prop.Kind()) {
    case tkInteger:
    case tkBool:
      return std::to_string(GetOrdProp(instance, prop));
    case tkInt64:
      return std::to_string(GetInt64Prop(instance, prop));
    case tkChar:
    case tkWChar:
      return std::string(1, static_cast<char>(GetOrdProp(instance, prop)));
    case tkEnumeration:
      return GetEnumProp(instance, prop);
    case tkFloat:
      return FormatFloat(",0.00", GetFloatProp(instance, prop));
    case tkMethod: {
      const TMethod method = GetMethodProp(instance, prop);
      const char* note = !method.Code && !method.Data ? " = nil"
                         : method.Code && method.Data ? " <> nil"
                         : method.Code               ? ".Data = nil"
                                                     : ".Code = nil";
      return dsgnInParens(prop) + note;
    }
    case tkClass:
      return dsgnInParens(prop) + (GetObjectProp(instance, prop) ? " <> nil" : " = nil");
    default:
      if (dsgnIsString(prop.Kind())) return "'" + GetStrProp(instance, prop) + "'";
      return dsgnInParens(prop);
  }
}

std::string DesignerPropEditText(TObject* instance, const TPropInfo& prop) {
  if (!prop.IsReadable()) return "";
  if (prop.Kind() == tkInt64) return std::to_string(GetInt64Prop(instance, prop));
  if (dsgnIsOrdinal(prop.Kind())) return std::to_string(GetOrdProp(instance, prop));
  if (prop.Kind() == tkChar || prop.Kind() == tkWChar)
    return std::string(1, static_cast<char>(GetOrdProp(instance, prop)));
  if (prop.Kind() == tkFloat) return FloatToStr(GetFloatProp(instance, prop));
  if (dsgnIsString(prop.Kind())) return GetStrProp(instance, prop);
  return "";
}

void DesignerWritePropText(TObject* instance, const TPropInfo& prop, const std::string& text) {
  if (!prop.IsWritable()) return;
  if (prop.Kind() == tkInt64) SetInt64Prop(instance, prop, StrToInt64(text));
  else if (dsgnIsOrdinal(prop.Kind())) SetOrdProp(instance, prop, StrToInt(text));
  else if (prop.Kind() == tkChar || prop.Kind() == tkWChar) {
    if (!text.empty()) SetOrdProp(instance, prop, static_cast<unsigned char>(text[0]));
  } else if (prop.Kind() == tkFloat) SetFloatProp(instance, prop, StrToFloat(text));
  else if (dsgnIsString(prop.Kind())) SetStrProp(instance, prop, text);
}

void TPropValue::Bind(TObject* instance, const TPropInfo* prop) {
  instance_ = instance;
  prop_ = prop;
  text_ = DesignerPropText(instance, *prop);
}

void TPropValue::Write(const std::string& text) {
  DesignerWritePropText(instance_, *prop_, text);
  text_ = DesignerPropText(instance_, *prop_);
}

}  // namespace qel
