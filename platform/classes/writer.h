// TWriter: writes components in the binary form (objecttext.h): the
// published properties that are stored and differ from their defaults (or,
// for an inherited form, from the ancestor), the properties components
// define for a filer, and their children.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/classes/component.h"
#include "platform/classes/objecttext.h"
#include "platform/classes/persistent.h"
#include "platform/rtl/currency.h"
#include "platform/rtl/variant.h"

namespace qel {

class TCollection;
class TPropInfo;
class TStream;

class TWriter : public TFiler {
public:
  explicit TWriter(TStream& stream);
  ~TWriter() override = default;
  TWriter(const TWriter&) = delete;
  TWriter& operator=(const TWriter&) = delete;

  TWriter* AsWriter() noexcept override { return this; }
  TStream& Stream() noexcept { return stream_; }

  // ---- Components
  // The signature and the component with its children.
  void WriteRootComponent(TComponent* root);
  // As WriteRootComponent, writing only what differs from `ancestor` (an
  // instance of the form the root inherits from); children that the
  // ancestor has are written as "inherited", and only when something of
  // theirs differs.
  void WriteDescendent(TComponent* root, TComponent* ancestor);
  void WriteComponent(TComponent* component);
  // The properties and then the children (TComponent::WriteState).
  void WriteData(TComponent* instance) override;
  void WriteSignature();

  // ---- Properties
  // The published properties of `instance` and what it defines.
  void WriteProperties(TPersistent* instance);
  void DefineProperty(const std::string& name, const TReaderProc& readData,
                      const TWriterProc& writeData, bool hasData) override;
  void DefineBinaryProperty(const std::string& name, const TStreamProc& readData,
                            const TStreamProc& writeData, bool hasData) override;
  void WriteCollection(TCollection* collection);

  // ---- Values
  void WriteValue(TValueType type);
  void WriteListBegin() { WriteValue(vaList); }
  void WriteListEnd() { WriteValue(vaNull); }
  // A short text (a name) without a value type; EWriteError beyond 255 bytes.
  void WriteStr(const std::string& text);
  void WriteString(const std::string& text);
  void WriteWideString(const std::u16string& text);
  void WriteInteger(Int64 value);
  void WriteBoolean(bool value) { WriteValue(value ? vaTrue : vaFalse); }
  void WriteChar(char c) { WriteString(std::string(1, c)); }
  void WriteFloat(long double value);
  void WriteSingle(float value);
  void WriteCurrency(Currency value);
  void WriteDate(TDateTime value);
  void WriteIdent(const std::string& ident);
  void WriteVariant(const Variant& value);

  // ---- Hooks
  // The name under which a handler is written; the default is the name of
  // the root's published method with that code (handlers that are no such
  // method are not written unless this names them).
  std::function<void(TWriter& writer, const TMethod& method, std::string& name)> OnFindMethodName;
  // The ancestor of a child of an inherited form; the default is the
  // ancestor's component of the same name.
  std::function<void(TWriter& writer, TComponent* component, TComponent*& ancestor)> OnFindAncestor;

private:
  void WriteProperty(TPersistent* instance, const TPropInfo& prop, TPersistent* ancestor);
  void WriteObjectProperty(TPersistent* instance, const TPropInfo& prop, TPersistent* ancestor);
  void WritePropName(const std::string& name);
  // A method or interface property by the name it refers to (nil for none),
  // written only where it differs from the ancestor's.
  void WriteReferenceProp(const TPropInfo& prop, const std::string& name,
                          const std::string& ancestorName);
  std::string MethodName(const TMethod& method);
  std::string ReferenceName(TComponent* component) const;
  // Whether writing `component` against `ancestor` would write anything.
  bool HasChanges(TComponent* component, TComponent* ancestor);
  template <class T>
  void WriteRaw(T value);

  TStream& stream_;
  std::string propPath_;
  TComponent* ancestorRoot_ = nullptr;
  int depth_ = 0;
};

}  // namespace qel
