#include "platform/ui/resources.h"

#include <map>
#include <vector>

#include "platform/classes/datamodule.h"
#include "platform/classes/formtext.h"
#include "platform/classes/reader.h"
#include "platform/classes/rtti.h"
#include "platform/rtl/strutils.h"

namespace qel {
namespace {

// Never destroyed: forms may be read while other statics go.
std::map<std::string, std::string>& FormTexts() {
  static auto* texts = new std::map<std::string, std::string>();
  return *texts;
}

std::map<std::string, std::string>& Resources() {
  static auto* resources = new std::map<std::string, std::string>();
  return *resources;
}

// A root's name from its text must not clash with a sibling's (two frames
// of one class on one form): the library then numbers it, Name_1, Name_2...
std::string UniqueRootName(TComponent* root, const std::string& name) {
  TComponent* owner = root->Owner();
  if (!owner || name.empty()) return name;
  TComponent* holder = owner->FindComponent(name);
  if (!holder || holder == root) return name;
  for (int i = 1;; ++i) {
    std::string candidate = name + "_" + std::to_string(i);
    TComponent* other = owner->FindComponent(candidate);
    if (!other || other == root) return candidate;
  }
}

// The class of a published field of the root (the library finds the classes
// of a form's own fields without their being registered).
TClass FieldClassNamed(TComponent* root, const std::string& className) {
  for (const TFieldInfo* field : root->ClassType()->Members().Fields())
    if (field->FieldClass() && field->FieldClass()->ClassNameIs(className)) return field->FieldClass();
  return nullptr;
}

void ReadOneText(TComponent* instance, const std::string& text) {
  ReadComponentFromText(text, instance, [instance](TReader& reader) {
    reader.OnSetName = [instance](TReader&, TComponent* component, std::string& name) {
      if (component == instance) name = UniqueRootName(instance, name);
    };
    reader.OnFindComponentClass = [instance](TReader&, const std::string& className, TClass& cls) {
      if (!cls) cls = FieldClassNamed(instance, className);
    };
  });
}

// Data modules of classes of their own read their form text too.
void InitModule(TDataModule* module) {
  if (module->ClassType() != TDataModule::StaticClass()) InitInheritedComponent(module, TDataModule::StaticClass());
}

[[maybe_unused]] const bool moduleHookSet = [] {
  InitDataModule = InitModule;
  return true;
}();

}  // namespace

void RegisterFormText(const std::string& className, const std::string& text) {
  FormTexts()[UpperCase(className)] = text;
}

void UnregisterFormText(const std::string& className) { FormTexts().erase(UpperCase(className)); }

const std::string* FindFormText(const std::string& className) {
  auto it = FormTexts().find(UpperCase(className));
  return it == FormTexts().end() ? nullptr : &it->second;
}

void RegisterResource(const std::string& name, const std::string& bytes) {
  Resources()[UpperCase(name)] = bytes;
}

const std::string* FindResource(const std::string& name) {
  auto it = Resources().find(UpperCase(name));
  return it == Resources().end() ? nullptr : &it->second;
}

bool InitInheritedComponent(TComponent* instance, TClass rootAncestor) {
  std::vector<TClass> chain;
  for (TClass cls = instance->ClassType(); cls && cls != rootAncestor &&
                                           cls != TComponent::StaticClass();
       cls = cls->ClassParent())
    chain.push_back(cls);
  bool found = false;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (const std::string* text = FindFormText((*it)->ClassName())) {
      ReadOneText(instance, *text);
      found = true;
    }
  }
  return found;
}

void ReadFormResources(TComponent* instance, TClass rootAncestor) {
  if (!InitInheritedComponent(instance, rootAncestor))
    throw EResNotFound("Resource " + instance->ClassName() + " not found");
}

}  // namespace qel
