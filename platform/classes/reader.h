// TReader: reads components from their binary form (objecttext.h) into live
// objects through their published properties, the properties they define
// for a filer, and their child components.
//
// Hooks for what the reader cannot know by itself:
//   - method lookup: FindMethodInstance (virtual) finds the handler named in
//     the data; the default takes the published method of that name of the
//     root's class (it must fit the event's type) and then asks OnFindMethod.
//     A reader whose handlers come from elsewhere (script routines) overrides
//     FindMethodInstance or sets OnFindMethod.
//   - properties a class does not publish: the instance's DefineProperties
//     is asked first (PropName() names the property; ReadPropertyInto hands
//     the value to another object's published property); then
//     OnPropertyNotFound; only then is it an error.
//   - classes and instances: OnFindComponentClass, then the class registry;
//     OnCreateComponent may supply the instance; OnSetName may change a name.
//   - errors: OnError may answer handled, and the property or component in
//     error is skipped.
// References to components are resolved when the root has been read; a
// dotted reference ("DataModule1.Query1") whose module does not exist yet
// waits until it does (GlobalFixupReferences, run after every root).
//
// Errors name the place: "Error reading Form1.Button1.Capton: Property Capton
// does not exist", with " on line N" when the data came from a text whose
// line map the reader was given.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/component.h"
#include "platform/classes/objecttext.h"
#include "platform/classes/persistent.h"
#include "platform/rtl/currency.h"
#include "platform/rtl/variant.h"

namespace qel {

class TCollection;
class TMethodTypeInfo;
class TPropInfo;
class TStream;

class TReader : public TFiler {
public:
  // The stream holds the binary form from its position on.
  explicit TReader(TStream& stream);
  ~TReader() override;
  TReader(const TReader&) = delete;
  TReader& operator=(const TReader&) = delete;

  TReader* AsReader() noexcept override { return this; }
  TStream& Stream() noexcept { return stream_; }

  // ---- Components
  // Reads the root component: into `root` when given (the class name in the
  // data is not checked; the root takes the name in the data), else into a
  // new component of the registered class. Afterwards references are
  // resolved and every component read hears Loaded. On failure the
  // components this read created are freed again (a new root included).
  TComponent* ReadRootComponent(TComponent* root);
  // Reads one component from the position (a child, or a whole component
  // without the root's bookkeeping); nil `component`: created as the data says.
  TComponent* ReadComponent(TComponent* component);
  // The properties and then the children of `instance` (TComponent::ReadState).
  void ReadData(TComponent* instance) override;
  // Reads the signature "TPF0" (after a resource header, when there is one).
  void ReadSignature();
  void ReadPrefix(std::uint8_t& flags, int& childPos);

  // ---- Properties
  void ReadProperty(TPersistent* instance);
  // The property being offered to DefineProperties; empty otherwise.
  std::string PropName() const override { return propName_; }
  void DefineProperty(const std::string& name, const TReaderProc& readData,
                      const TWriterProc& writeData, bool hasData) override;
  void DefineBinaryProperty(const std::string& name, const TStreamProc& readData,
                            const TStreamProc& writeData, bool hasData) override;
  // Reads the value at hand into the published property PropName() of
  // `instance` (EReadError "Property %s does not exist" when it has none).
  void ReadPropertyInto(TPersistent* instance) override;
  // Reads the value at hand into a published property of `instance`.
  void ReadPropValue(TPersistent* instance, const TPropInfo& prop);
  void ReadCollection(TCollection* collection);

  // ---- Values
  TValueType NextValue();
  TValueType ReadValue();
  void CheckValue(TValueType type);
  bool EndOfList();
  void ReadListBegin();
  void ReadListEnd();
  // A short text (a name) as stored, without a value type.
  std::string ReadStr();
  std::string ReadString();  // narrow, long, wide and UTF-8 texts
  Integer ReadInteger();
  Int64 ReadInt64();
  bool ReadBoolean();
  char ReadChar();
  long double ReadFloat();
  float ReadSingle();
  Currency ReadCurrency();
  TDateTime ReadDate();
  std::string ReadIdent();
  Variant ReadVariant();
  // Skips one value of any kind.
  void SkipValue();

  // ---- Where the reader stands
  TComponent* Owner() const noexcept { return owner_; }
  void SetOwner(TComponent* owner) noexcept { owner_ = owner; }
  TComponent* Parent() const noexcept { return parent_; }
  void SetParent(TComponent* parent) noexcept { parent_ = parent; }
  // The text lines of the data, for error messages.
  void SetLineMap(const TTextLineMap* lines) noexcept { lines_ = lines; }
  // The line of the text where the property or component being read began;
  // 0 without a line map.
  int Line() const;

  // ---- Hooks
  // Method: the default lookup's answer, and whether it failed; a handler
  // may supply another method and clear the error.
  std::function<void(TReader& reader, const std::string& methodName, TMethod& method, bool& error)>
      OnFindMethod;
  std::function<void(TReader& reader, TComponent* component, std::string& name)> OnSetName;
  // The name of a referenced component before it is looked up.
  std::function<void(TReader& reader, std::string& name)> OnReferenceName;
  std::function<void(TReader& reader, const std::string& className, TClass& componentClass)>
      OnFindComponentClass;
  std::function<void(TReader& reader, TClass componentClass, TComponent*& component)>
      OnCreateComponent;
  // A property that neither the class publishes nor DefineProperties takes:
  // a handler that takes it reads the value (ReadPropertyInto, SkipValue...)
  // and sets handled.
  std::function<void(TReader& reader, TPersistent* instance, const std::string& propName,
                     bool& handled)>
      OnPropertyNotFound;
  std::function<void(TReader& reader, const std::string& message, bool& handled)> OnError;

protected:
  // The method the data names for an event of `eventType`; Data nil when
  // there is none. See above for the default.
  virtual TMethod FindMethodInstance(TComponent* root, const std::string& methodName,
                                     const TMethodTypeInfo* eventType);
  virtual TClass FindComponentClass(const std::string& className);
  virtual void SetName(TComponent* component, std::string& name);
  virtual void ReferenceName(std::string& name);
  // OnError's answer; false without a handler.
  virtual bool Error(const std::string& message);

private:
  struct Fixup;
  struct ErrorContext;
  friend struct ErrorContext;

  void ReadComponentData(TComponent* component, std::uint8_t flags, int childPos);
  TComponent* CreateComponentOf(const std::string& className);
  void ReadPropValueUnchecked(TPersistent* instance, const TPropInfo& prop);
  void ReadMethodProperty(TPersistent* instance, const TPropInfo& prop);
  void ReadReferenceProperty(TPersistent* instance, const TPropInfo& prop);
  Int64 ReadSetValue(const TPropInfo& prop);
  void ReadIntegerProperty(TPersistent* instance, const TPropInfo& prop);
  void SkipComponent(bool skipHeader);
  void SkipSetBody();
  void SkipBytes(std::int64_t count);
  std::string ReadBytes(std::int64_t count);
  std::uint8_t ReadByte();
  void ResolveFixups();
  void LoadedAll();
  void FreeCreated() noexcept;
  [[noreturn]] void ReadError(const std::string& message) const;
  [[noreturn]] void PropertyError(const std::string& name) const;
  [[noreturn]] void PropValueError() const;
  std::string WherePrefix() const;
  std::string LineSuffix() const;

  TStream& stream_;
  std::int64_t start_ = 0;         // stream position of the signature's first byte
  const TTextLineMap* lines_ = nullptr;
  std::int64_t itemOffset_ = 0;    // where the property or component being read began
  TComponent* owner_ = nullptr;
  TComponent* parent_ = nullptr;
  TComponent* current_ = nullptr;  // the component being read
  std::string propPath_;           // the property being read, with its dotted path
  std::string propName_;           // offered to DefineProperties
  int depth_ = 0;
  std::vector<TComponent*> loaded_;
  std::vector<TComponent*> created_;
  std::vector<std::unique_ptr<Fixup>> fixups_;
};

// Resolves the waiting references to components of other modules whose
// modules exist now; run after every root component has been read.
void GlobalFixupReferences();
// How many references are still waiting (for tests and diagnostics).
int PendingFixupCount();

// Names of integer values that form text may write instead of the numbers
// (colours: clRed, clBtnFace...), per type name of the property.
using TIdentToInt = bool (*)(const std::string& ident, Int64& value);
using TIntToIdent = bool (*)(Int64 value, std::string& ident);
void RegisterIntegerConsts(const std::string& typeName, TIdentToInt identToInt,
                           TIntToIdent intToIdent);
TIdentToInt FindIdentToInt(const std::string& typeName);
TIntToIdent FindIntToIdent(const std::string& typeName);

// The component `path` names below `root`: "Button1", or "Frame1.Button1"
// through owned components; nil when there is none.
TComponent* FindNestedComponent(TComponent* root, const std::string& path);

}  // namespace qel
