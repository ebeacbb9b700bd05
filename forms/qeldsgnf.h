// The run-time designer's property items: the display text, the edit text
// and the writing of one published property of a live object, as the
// designer's property grids show and edit them.
#pragma once

#include <string>

#include "platform/classes/collection.h"
#include "platform/classes/rtti.h"

namespace qel {

// What the designer shows for the property: the value of simple kinds,
// "(" + type name + ")" with a note for methods and objects, and
// "Write Only !!! (" + type name + ")" without read access.
std::string DesignerPropText(TObject* instance, const TPropInfo& prop);
// The text the editor starts from; empty for kinds that cannot be edited.
std::string DesignerPropEditText(TObject* instance, const TPropInfo& prop);
// Writes the edited text (integers, enumerations as their ordinal,
// Booleans as 0 or 1, characters, floats, strings); other kinds and
// read-only properties are left alone. A text that is no number raises
// EConvertError and leaves the property as it was.
void DesignerWritePropText(TObject* instance, const TPropInfo& prop, const std::string& text);

// One row of a property grid.
class TPropValue : public TCollectionItem {
  QEL_CLASS(TPropValue, TCollectionItem)

public:
  explicit TPropValue(TCollection* collection) : TCollectionItem(collection) {}

  void Bind(TObject* instance, const TPropInfo* prop);
  TObject* Instance() const noexcept { return instance_; }
  const TPropInfo* PropInfo() const noexcept { return prop_; }
  const std::string& Text() const noexcept { return text_; }
  std::string EditText() const { return DesignerPropEditText(instance_, *prop_); }
  // Writes and shows the new value.
  void Write(const std::string& text);

private:
  TObject* instance_ = nullptr;
  const TPropInfo* prop_ = nullptr;
  std::string text_;
};

}  // namespace qel
