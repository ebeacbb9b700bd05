#include "data/qeldummy.h"

#include "core/qelsys.h"
#include "platform/classes/persistent.h"
#include "platform/classes/reader.h"
#include "platform/classes/rtti.h"

namespace qel {

bool ReadSubObjectProperty(TReader& reader, TObject* subObject) {
  auto* target = ClassOrNil<TPersistent>(subObject);
  const std::string name = reader.PropName();
  if (!target || name.empty()) return false;
  const TPropInfo* prop = GetPropInfo(target, name);
  if (!prop) return false;
  reader.ReadPropValue(target, *prop);
  // Declaring the property with data present consumes it: the reader then
  // reports no unknown property.
  reader.DefineProperty(name, [](TReader&) {}, nullptr, true);
  return true;
}

}  // namespace qel
