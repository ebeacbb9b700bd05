// TPersistent: objects that can be assigned to each other and that form text
// can read and write (through their published properties and the extra
// properties they define for a filer), and TFiler, the surface that the
// readers and writers of form text implement.
#pragma once

#include <functional>
#include <string>

#include "platform/classes/object.h"

namespace qel {

class TPersistent;
class TComponent;
class TReader;
class TWriter;
class TStream;
class TPropInfo;

// What readers and writers of component data share, and what a component
// sees of them in DefineProperties, ReadState and WriteState.
//
// Defined properties: DefineProperties of an instance calls DefineProperty
// or DefineBinaryProperty for each value it stores beyond its published
// properties. A writer calls writeData when hasData is true; a reader calls
// readData when the property it is reading has that name.
//
// Unknown properties: when a reader meets a property that the instance's class
// does not publish, it sets PropName() to that name and asks the instance's
// DefineProperties; a DefineProperty of that name takes the value, so a
// component can hand a property it does not know to another object (in the
// read callback: ReadPropertyInto(that object)). Only when no definition takes
// it is the property an error.
class TFiler {
public:
  using TReaderProc = std::function<void(TReader& reader)>;
  using TWriterProc = std::function<void(TWriter& writer)>;
  using TStreamProc = std::function<void(TStream& stream)>;

  virtual ~TFiler() = default;

  virtual void DefineProperty(const std::string& name, const TReaderProc& readData,
                              const TWriterProc& writeData, bool hasData) = 0;
  virtual void DefineBinaryProperty(const std::string& name, const TStreamProc& readData,
                                    const TStreamProc& writeData, bool hasData) = 0;

  // The filer as a reader or a writer; nil for the other kind.
  virtual TReader* AsReader() noexcept { return nullptr; }
  virtual TWriter* AsWriter() noexcept { return nullptr; }
  bool IsReader() noexcept { return AsReader() != nullptr; }

  // Reading: the name of the property being read (see above); empty otherwise.
  virtual std::string PropName() const { return std::string(); }
  // Reading, inside a read callback: reads the value at hand into the published
  // property PropName() of `instance`. Raises when the filer is not reading.
  virtual void ReadPropertyInto(TPersistent* instance);

  // The component's own data: its properties and then its children. The
  // defaults of TComponent::ReadState and WriteState call these.
  virtual void ReadData(TComponent* instance);
  virtual void WriteData(TComponent* instance);

  // The root component being read or written, the component that names are
  // looked up in, and the ancestor being compared with (writers write only
  // what differs from it); IgnoreChildren makes a writer skip children.
  TComponent* Root() const noexcept { return root_; }
  void SetRoot(TComponent* root) noexcept { root_ = root; }
  TComponent* LookupRoot() const noexcept { return lookupRoot_; }
  void SetLookupRoot(TComponent* lookupRoot) noexcept { lookupRoot_ = lookupRoot; }
  TPersistent* Ancestor() const noexcept { return ancestor_; }
  void SetAncestor(TPersistent* ancestor) noexcept { ancestor_ = ancestor; }
  bool IgnoreChildren() const noexcept { return ignoreChildren_; }
  void SetIgnoreChildren(bool ignore) noexcept { ignoreChildren_ = ignore; }

private:
  TComponent* root_ = nullptr;
  TComponent* lookupRoot_ = nullptr;
  TPersistent* ancestor_ = nullptr;
  bool ignoreChildren_ = false;
};

class TPersistent : public TObject {
  QEL_CLASS(TPersistent, TObject)

public:
  TPersistent() = default;

  // Copies `source` into this object: the source's AssignTo decides; what no
  // class knows how to assign raises EConvertError "Cannot assign a %s to a %s"
  // (the source's class name, "nil" for nil, and this class's name).
  virtual void Assign(TPersistent* source);

  // The text by which the designer and the writer name this object
  // ("Form1.Button1", "Form1.Grid.Columns[2]"): by default the owner's path,
  // a dot and the class name (the class name alone without owner).
  virtual std::string GetNamePath() const;
  // The object this one belongs to for naming (nil here).
  virtual TPersistent* GetOwner() const { return nullptr; }

  // Defines properties stored beyond the published ones (see TFiler).
  virtual void DefineProperties(TFiler& filer);

protected:
  // Copies this object into `dest`; the default refuses.
  virtual void AssignTo(TPersistent* dest);
  [[noreturn]] void AssignError(const TPersistent* source);
};

}  // namespace qel
