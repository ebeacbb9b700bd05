/*
 * Reads a component tree from a stream of tagged binary values and sets the properties of the
 * objects it finds or creates. ReadRootComponent checks the signature, obtains the root and hands
 * this reader to its ReadState; ReadData then reads an object's properties up to an end mark and
 * its child components up to another. References to components are only noted during the read, in
 * fixups_, and are resolved once the whole tree exists, before Loaded is called. Those naming a
 * module that cannot be found yet move to a process-wide watcher, which tries again after each
 * successful root read. The position in the stream is shared by all methods, so each must consume
 * exactly its own value, and recovery from an error rewinds and skips.
 */
#include "platform/classes/reader.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/classes/collection.h"
#include "platform/classes/events.h"
#include "platform/classes/rtti.h"
#include "platform/classes/streams.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/scopeguard.h"

namespace qel {

namespace {

// Nesting deeper than this is refused (stored forms come from the database).
constexpr int kMaxReadDepth = 200;

// Empty parts are kept, so "a..b" gives three parts and an empty name gives one empty part. The
// result therefore has at least one element, which ReadProperty relies on when it takes the last
// one.
std::vector<std::string> SplitDots(const std::string& name) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t dot = name.find('.', start);
    parts.push_back(name.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts;
}

// Takes 16-bit units in the machine's byte order. They are copied rather than cast, because the
// bytes of a std::string need not be aligned for char16_t.
std::string UnitsToText(const std::string& raw) {
  std::u16string units(raw.size() / 2, u'\0');
  std::memcpy(units.data(), raw.data(), units.size() * 2);
  return Utf16ToCp1251(units);
}

// ------------------------------------------------------------ waiting references
//
// References to components of modules that do not exist yet. Each waits with
// the component it belongs to; a watcher hears when that component goes and
// forgets its references.

struct PendingFixup {
  // May be something smaller than a component, such as a collection item, and can die before the
  // holder does; Resolve checks that it is alive before using it.
  TPersistent* instance;
  const TPropInfo* prop;
  // The part before the first dot: "Data1.Panel1.Query1" waits with rootName "Data1" and path
  // "Panel1.Query1".
  std::string rootName;
  std::string path;  // below the module; empty for the module itself
  TComponent* holder;
};

void ApplyReference(TPersistent* instance, const TPropInfo& prop, TComponent* target);

// It is a component itself because free notifications are exchanged between components.
class FixupWatcher : public TComponent {
  QEL_CLASS(FixupWatcher, TComponent)

public:
  FixupWatcher() : TComponent(nullptr) {}
  std::vector<PendingFixup> pending;

  void Add(PendingFixup fixup) {
    // The holder must not be null here; ResolveFixups drops references without one before they get
    // this far.
    FreeNotification(fixup.holder);
    pending.push_back(std::move(fixup));
  }

  // One holder can have several references waiting, and all of them go together. Only the pointer
  // is compared, so the departing component is not touched.
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    if (operation == opRemove)
      std::erase_if(pending, [component](const PendingFixup& f) { return f.holder == component; });
  }

  // Tries every waiting reference once; those whose module or nested component is still not found
  // stay in the list. The index moves on only for entries that stay, since an erase shifts the
  // next entry into the same place.
  void Resolve() {
    for (size_t i = 0; i < pending.size();) {
      // A copy, because the entry is erased before the property is set. Setting a property can run
      // other code, which may change the list, so no reference into it is held across that call.
      PendingFixup f = pending[i];
      TComponent* module = FindGlobalComponent(f.rootName);
      // FindNestedComponent answers null for an empty path, so the module itself has to be chosen
      // separately.
      TComponent* target = module && !f.path.empty() ? FindNestedComponent(module, f.path) : module;
      if (!target) {
        ++i;
        continue;
      }
      pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
      // The object may have gone before its component did (a collection
      // item deleted meanwhile).
      if (IsLiveObject(f.instance)) ApplyReference(f.instance, *f.prop, target);
    }
  }
};

QEL_RTTI(FixupWatcher) {}

FixupWatcher& Watcher() {
  // Lives as long as the process; its links to holders drop as they go.
  static FixupWatcher* watcher = new FixupWatcher();
  return *watcher;
}

// An interface property gets the interface that the target returns for the GUID of the property's
// type, and a target without it is an error. Other properties get the object itself.
void ApplyReference(TPersistent* instance, const TPropInfo& prop, TComponent* target) {
  if (prop.Kind() == tkInterface) {
    IInterface* intf = nullptr;
    if (target) {
      const auto* type = static_cast<const TInterfaceTypeInfo*>(prop.PropType());
      void* out = nullptr;
      if (target->QueryInterface(type->Guid(), &out) != S_OK || !out)
        throw EReadError("Invalid property value");
      intf = static_cast<IInterface*>(out);
    }
    SetInterfaceProp(instance, prop, intf);
    return;
  }
  SetObjectProp(instance, prop, target);
}

// ------------------------------------------------------------ named integers

struct IntegerConsts {
  TIdentToInt identToInt;
  TIntToIdent intToIdent;
};

// Built on first use and not destroyed, so it can be used from static initialisers and during
// shutdown whatever the order. Keys are upper-cased type names, which makes the lookups ignore
// case.
std::map<std::string, IntegerConsts>& IntegerConstTable() {
  static auto* table = new std::map<std::string, IntegerConsts>();
  return *table;
}

}  // namespace

void GlobalFixupReferences() { Watcher().Resolve(); }

// Counts waiting properties, not modules: three references to one absent module count as three.
int PendingFixupCount() { return static_cast<int>(Watcher().pending.size()); }

// Registering a type name again replaces the earlier pair.
void RegisterIntegerConsts(const std::string& typeName, TIdentToInt identToInt,
                           TIntToIdent intToIdent) {
  IntegerConstTable()[UpperCase(typeName)] = IntegerConsts{identToInt, intToIdent};
}

// Null means that the type has no named values; ReadIntegerProperty then rejects an identifier as
// an invalid value.
TIdentToInt FindIdentToInt(const std::string& typeName) {
  auto it = IntegerConstTable().find(UpperCase(typeName));
  return it == IntegerConstTable().end() ? nullptr : it->second.identToInt;
}

TIntToIdent FindIntToIdent(const std::string& typeName) {
  auto it = IntegerConstTable().find(UpperCase(typeName));
  return it == IntegerConstTable().end() ? nullptr : it->second.intToIdent;
}

// Each part is looked up in the component found for the part before: for "Frame1.Button1" the root
// is asked for Frame1, and Frame1 for Button1. An empty path gives null, not the root.
TComponent* FindNestedComponent(TComponent* root, const std::string& path) {
  if (!root || path.empty()) return nullptr;
  TComponent* current = root;
  for (const auto& part : SplitDots(path)) {
    current = current->FindComponent(part);
    if (!current) return nullptr;
  }
  return current;
}

// ------------------------------------------------------------ TReader

// A reference met while reading, resolved when the root is done.
struct TReader::Fixup {
  TPersistent* instance;
  const TPropInfo* prop;
  // The name as the OnReferenceName handler left it, which may differ from the one in the stream.
  std::string name;
  // The component whose removal makes a waiting reference void; the instance itself, or the
  // component being read when the instance is not one.
  TComponent* holder;
  std::string where;       // for the error of a name that names nothing
  // Taken while reading, because itemOffset_ has moved on by the time the reference is resolved.
  std::string lineSuffix;
};

// Offsets for line numbers are counted from where the stream stood at construction; ReadSignature
// moves this start past a resource header.
TReader::TReader(TStream& stream) : stream_(stream), start_(stream.Position()) {}

TReader::~TReader() = default;

// Gives the line of the component or property last started, not of the exact byte reached. Zero
// means that no line table is present, and LineSuffix then adds nothing.
int TReader::Line() const { return lines_ ? lines_->LineAt(itemOffset_ - start_) : 0; }

std::string TReader::LineSuffix() const {
  int line = Line();
  return line > 0 ? " on line " + std::to_string(line) : std::string();
}

// "Form1.Button1.Font.Name", "Form1.Grid.Columns[2].Width".
std::string TReader::WherePrefix() const {
  std::string where;
  if (Root()) where = Root()->Name().empty() ? Root()->ClassName() : Root()->Name();
  // The root is already in the text, so its own property comes out as "Form1.Caption" and not
  // "Form1.Form1.Caption".
  if (current_ && current_ != Root()) where += (where.empty() ? "" : ".") + current_->Name();
  if (!propPath_.empty()) where += (where.empty() || propPath_[0] == '[' ? "" : ".") + propPath_;
  return where;
}

void TReader::ReadError(const std::string& message) const { throw EReadError(message); }

void TReader::PropertyError(const std::string& name) const {
  ReadError("Property " + name + " does not exist");
}

void TReader::PropValueError() const { ReadError("Invalid property value"); }

// Returns true only if an OnError handler declared the error handled. Without a handler the
// callers rethrow.
bool TReader::Error(const std::string& message) {
  bool handled = false;
  if (OnError) OnError(*this, message, handled);
  return handled;
}

// ---- Bytes and values

std::uint8_t TReader::ReadByte() {
  std::uint8_t b;
  stream_.ReadBuffer(&b, 1);
  return b;
}

// The count usually comes from the stream itself, so it is compared with what is left before
// anything is allocated; a corrupt or negative length ends in an error.
std::string TReader::ReadBytes(std::int64_t count) {
  if (count < 0 || count > stream_.Size() - stream_.Position()) ReadError("Stream read error");
  return stream_.ReadString(count);
}

// Checked like a read, since a seek alone could move beyond the end without complaint.
void TReader::SkipBytes(std::int64_t count) {
  if (count < 0 || count > stream_.Size() - stream_.Position()) ReadError("Stream read error");
  stream_.Seek(count, soCurrent);
}

// Tags beyond vaUString are refused here, so callers switch over known values only.
TValueType TReader::ReadValue() {
  std::uint8_t type = ReadByte();
  if (type > vaUString) ReadError("Invalid stream format");
  return static_cast<TValueType>(type);
}

// Not checked: a component's flags prefix also stands where values do.
TValueType TReader::NextValue() {
  std::uint8_t type = ReadByte();
  stream_.Seek(-1, soCurrent);
  return static_cast<TValueType>(type);
}

// On a mismatch the tag is put back, leaving the stream at the start of the value.
void TReader::CheckValue(TValueType type) {
  if (ReadValue() != type) {
    stream_.Seek(-1, soCurrent);
    PropValueError();
  }
}

// Only peeks. After a loop on this the end mark is still unread and ReadListEnd must consume it.
// It also works in front of property names, where the next byte is a length rather than a tag.
bool TReader::EndOfList() { return NextValue() == vaNull; }
void TReader::ReadListBegin() { CheckValue(vaList); }
void TReader::ReadListEnd() { CheckValue(vaNull); }

// The length is a single byte, so names and short strings hold at most 255 bytes.
std::string TReader::ReadStr() { return ReadBytes(ReadByte()); }

// Short and long strings are returned as stored; UTF-8 and wide ones are converted to code page
// 1251.
std::string TReader::ReadString() {
  std::int32_t n = 0;
  switch (ReadValue()) {
    case vaString: return ReadStr();
    case vaLString:
      stream_.ReadBuffer(&n, 4);
      return ReadBytes(n);
    case vaUTF8String:
      stream_.ReadBuffer(&n, 4);
      return Utf8ToCp1251(ReadBytes(n));
    case vaWString:
    case vaUString:
      stream_.ReadBuffer(&n, 4);
      // For wide strings the length counts 16-bit units: 3 means 6 bytes. Widening to 64 bits
      // before doubling keeps a large length from overflowing, so the check in ReadBytes sees the
      // true size.
      return UnitsToText(ReadBytes(static_cast<std::int64_t>(n) * 2));
    default: break;
  }
  stream_.Seek(-1, soCurrent);
  PropValueError();
}

// A vaInt64 is accepted as long as its value fits in 32 bits.
Integer TReader::ReadInteger() {
  Int64 value = ReadInt64();
  if (value < INT32_MIN || value > INT32_MAX) PropValueError();
  return static_cast<Integer>(value);
}

// Takes every integer width and extends the sign, so a vaInt8 byte 0xFF gives -1.
Int64 TReader::ReadInt64() {
  TValueType type = ReadValue();
  switch (type) {
    case vaInt8: { std::int8_t v; stream_.ReadBuffer(&v, 1); return v; }
    case vaInt16: { std::int16_t v; stream_.ReadBuffer(&v, 2); return v; }
    case vaInt32: { std::int32_t v; stream_.ReadBuffer(&v, 4); return v; }
    case vaInt64: { std::int64_t v; stream_.ReadBuffer(&v, 8); return v; }
    default: break;
  }
  stream_.Seek(-1, soCurrent);
  PropValueError();
}

bool TReader::ReadBoolean() {
  switch (NextValue()) {
    case vaTrue: ReadValue(); return true;
    case vaFalse: ReadValue(); return false;
    case vaInt8: case vaInt16: case vaInt32: case vaInt64: return ReadInt64() != 0;
    case vaIdent: {
      std::string ident = ReadIdent();
      if (SameText(ident, "True")) return true;
      if (SameText(ident, "False")) return false;
      break;
    }
    default: break;
  }
  PropValueError();
}

// Accepts a small integer as a character code, or a string of exactly one byte.
char TReader::ReadChar() {
  if (NextValue() == vaInt8 || NextValue() == vaInt16) return static_cast<char>(ReadInteger());
  std::string s = ReadString();
  if (s.size() != 1) PropValueError();
  return s[0];
}

long double TReader::ReadFloat() {
  switch (ReadValue()) {
    case vaExtended: {
      // The stored form has ten bytes; the buffer is larger and zeroed so that the padding of a
      // wider long double gets defined bytes.
      unsigned char bytes[16] = {};
      stream_.ReadBuffer(bytes, 10);
      long double value = 0;
      std::memcpy(&value, bytes, sizeof value < 16 ? sizeof value : 16);
      return value;
    }
    case vaSingle: { float v; stream_.ReadBuffer(&v, 4); return v; }
    case vaDate: { double v; stream_.ReadBuffer(&v, 8); return v; }
    // Currency is a whole number of ten-thousandths: 123456 stands for 12.3456.
    case vaCurrency: { std::int64_t v; stream_.ReadBuffer(&v, 8); return static_cast<long double>(v) / 10000.0L; }
    default: break;
  }
  // Integers are valid floats too. The tag is put back for ReadInt64, which also raises the error
  // for any other kind of value.
  stream_.Seek(-1, soCurrent);
  return static_cast<long double>(ReadInt64());
}

float TReader::ReadSingle() { return static_cast<float>(ReadFloat()); }

// A stored currency is taken over as its raw integer and so stays exact; other numbers pass
// through double.
Currency TReader::ReadCurrency() {
  if (NextValue() == vaCurrency) {
    ReadValue();
    std::int64_t raw;
    stream_.ReadBuffer(&raw, 8);
    return Currency::FromRaw(raw);
  }
  return Currency::FromDouble(static_cast<double>(ReadFloat()));
}

TDateTime TReader::ReadDate() { return static_cast<TDateTime>(ReadFloat()); }

// Some words have tags of their own and no text. They are given back as words, so callers such as
// the enumeration case need not tell the two forms apart.
std::string TReader::ReadIdent() {
  switch (ReadValue()) {
    case vaIdent: return ReadStr();
    case vaFalse: return "False";
    case vaTrue: return "True";
    case vaNil: return "nil";
    case vaNull: return "Null";
    default: break;
  }
  stream_.Seek(-1, soCurrent);
  PropValueError();
}

// The tag is only peeked at, because the method chosen for it reads the tag again. vaNil gives an
// empty variant and vaNull a Null one, which are different values.
Variant TReader::ReadVariant() {
  switch (NextValue()) {
    case vaNil: ReadValue(); return Variant();
    case vaNull: ReadValue(); return Variant::Null();
    case vaInt8: case vaInt16: case vaInt32: return Variant(ReadInteger());
    case vaInt64: return Variant(ReadInt64());
    case vaExtended: case vaSingle: return Variant(static_cast<double>(ReadFloat()));
    case vaCurrency: return Variant(ReadCurrency());
    case vaDate: return Variant::FromDate(ReadDate());
    case vaString: case vaLString: case vaWString: case vaUTF8String: case vaUString:
      return Variant(ReadString());
    case vaFalse: case vaTrue: return Variant(ReadBoolean());
    case vaIdent:
      // Text writes a null value as the word Null.
      if (SameText(ReadIdent(), "Null")) return Variant::Null();
      break;
    default: break;
  }
  PropValueError();
}

// A set is stored as a run of short strings closed by an empty one.
void TReader::SkipSetBody() {
  while (!ReadStr().empty()) {
  }
}

// Moves past one value of any kind without interpreting it. ReadProperty uses it to go on after a
// handled error, and SkipComponent to pass over whole components. Lists and collections recurse,
// so the depth is limited as it is for components.
void TReader::SkipValue() {
  if (++depth_ > kMaxReadDepth) ReadError("Invalid stream format");
  switch (ReadValue()) {
    case vaNull: case vaFalse: case vaTrue: case vaNil: break;
    case vaList:
      while (!EndOfList()) SkipValue();
      ReadListEnd();
      break;
    case vaInt8: SkipBytes(1); break;
    case vaInt16: SkipBytes(2); break;
    case vaInt32: case vaSingle: SkipBytes(4); break;
    case vaInt64: case vaCurrency: case vaDate: SkipBytes(8); break;
    case vaExtended: SkipBytes(10); break;
    case vaString: case vaIdent: SkipBytes(ReadByte()); break;
    case vaLString: case vaBinary: case vaUTF8String: {
      std::int32_t n;
      stream_.ReadBuffer(&n, 4);
      SkipBytes(n);
      break;
    }
    case vaWString: case vaUString: {
      std::int32_t n;
      stream_.ReadBuffer(&n, 4);
      SkipBytes(static_cast<std::int64_t>(n) * 2);
      break;
    }
    case vaSet: SkipSetBody(); break;
    // A collection is a run of items, each with an optional integer in front and its own list of
    // name and value pairs. Each item has an end mark, and the collection has another.
    case vaCollection:
      while (!EndOfList()) {
        TValueType next = NextValue();
        if (next == vaInt8 || next == vaInt16 || next == vaInt32) ReadInteger();
        ReadListBegin();
        while (!EndOfList()) {
          ReadStr();
          SkipValue();
        }
        ReadListEnd();
      }
      ReadListEnd();
      break;
  }
  --depth_;
}

// ---- Signature and headers

void TReader::ReadSignature() {
  SkipResourceHeader(stream_);
  // Line offsets are counted from the signature, so a resource header in front does not shift
  // them.
  start_ = stream_.Position();
  char signature[4];
  stream_.ReadBuffer(signature, 4);
  if (std::memcmp(signature, FilerSignature, 4) != 0) ReadError("Invalid stream format");
}

// The prefix is optional. A byte whose upper four bits are all set is a prefix with the flags
// below; any other byte is the length of the class name and is put back. This works only while
// class names are shorter than 240 bytes.
void TReader::ReadPrefix(std::uint8_t& flags, int& childPos) {
  flags = 0;
  childPos = 0;
  std::uint8_t b = ReadByte();
  if ((b & 0xF0) != 0xF0) {
    stream_.Seek(-1, soCurrent);
    return;
  }
  flags = b & 0x0F;
  if (flags & ffChildPos) childPos = ReadInteger();
}

// ---- Components

TClass TReader::FindComponentClass(const std::string& className) {
  TClass cls = nullptr;
  // A handler may supply the class first; the registry of classes is asked only if it leaves cls
  // null.
  if (OnFindComponentClass) OnFindComponentClass(*this, className, cls);
  if (!cls) cls = GetClass(className);
  if (!cls) throw EClassNotFound("Class " + className + " not found");
  if (!cls->InheritsFrom(TComponent::StaticClass()))
    ReadError("Class " + className + " is not a component class");
  return cls;
}

TComponent* TReader::CreateComponentOf(const std::string& className) {
  TClass cls = FindComponentClass(className);
  TComponent* component = nullptr;
  if (OnCreateComponent) OnCreateComponent(*this, cls, component);
  if (component) {
    // A component supplied by a handler may belong to another owner or to none, and is moved to
    // the current one if there is one.
    if (component->Owner() != owner_ && owner_) owner_->InsertComponent(component);
  } else {
    component = CreateComponent(cls, owner_);
  }
  // Components from a handler are recorded as well, so a failed read frees them like those created
  // here.
  created_.push_back(component);
  return component;
}

// The handler can change the name, and the change goes back to the caller through the reference.
void TReader::SetName(TComponent* component, std::string& name) {
  if (OnSetName) OnSetName(*this, component, name);
  component->SetName(name);
}

void TReader::ReferenceName(std::string& name) {
  if (OnReferenceName) OnReferenceName(*this, name);
}

// Reads into the given component, or with null finds or creates one from the header. Returns null
// when an error in that first step was handled, in which case the component's data has been
// skipped. Reader state is restored on every way out.
TComponent* TReader::ReadComponent(TComponent* component) {
  bool topLevel = depth_ == 0;
  // The lists belong to the outermost read; nested calls add to them. Under ReadRootComponent the
  // depth starts at 1, so no child clears them.
  if (topLevel) {
    created_.clear();
    loaded_.clear();
  }
  TComponent* savedCurrent = current_;
  std::string savedPath = propPath_;
  propPath_.clear();
  ++depth_;
  try {
    if (depth_ > kMaxReadDepth) ReadError("Invalid stream format");
    itemOffset_ = stream_.Position();
    std::uint8_t flags;
    int childPos;
    ReadPrefix(flags, childPos);
    std::string className = ReadStr();
    std::string name = ReadStr();
    TComponent* result = component;
    TComponent* fresh = nullptr;
    try {
      if (!result) {
        // An inherited component must already exist under the current owner; the stream only holds
        // changes to it, so nothing is created.
        if (flags & ffInherited) {
          result = owner_ ? owner_->FindComponent(name) : nullptr;
          if (!result) ReadError("Ancestor for '" + name + "' not found");
        } else {
          result = fresh = CreateComponentOf(className);
          SetName(result, name);
          if (flags & ffInline) result->SetInline(true);
        }
      }
    } catch (Exception& e) {
      // Nothing of this component exists yet: its data can be skipped.
      std::string where = WherePrefix();
      e.SetMessage("Error reading " + where + (where.empty() ? "" : ".") + name + ": " +
                   e.Message() + LineSuffix());
      if (!Error(e.Message())) throw;
      // Set when creation worked but a later step, such as naming, failed. It leaves created_
      // before it is deleted so that the list keeps no dead pointer.
      if (fresh) {
        std::erase(created_, fresh);
        delete fresh;
      }
      // The header has been read already, so only the properties and children remain to be
      // skipped.
      SkipComponent(false);
      current_ = savedCurrent;
      propPath_ = savedPath;
      --depth_;
      return nullptr;
    }
    current_ = result;
    if (parent_ && parent_ != result) result->SetParentComponent(parent_);
    // The two states end at different times: csReading once this component's own data is read,
    // csLoading in LoadedAll once the whole tree is complete.
    result->IncludeState(csLoading);
    result->IncludeState(csReading);
    // Entered once at most, so that Loaded is not called twice on the same component.
    if (std::find(loaded_.begin(), loaded_.end(), result) == loaded_.end()) loaded_.push_back(result);
    result->ReadState(*this);
    result->ExcludeState(csReading);
    if ((flags & ffChildPos) && result->GetParentComponent())
      result->GetParentComponent()->SetChildOrder(result, childPos);
    current_ = savedCurrent;
    propPath_ = savedPath;
    --depth_;
    return result;
  } catch (...) {
    current_ = savedCurrent;
    propPath_ = savedPath;
    --depth_;
    // Nested calls only rethrow; the outermost one frees everything in a single pass.
    if (topLevel) FreeCreated();
    throw;
  }
}

// Follows the same layout as ReadData, properties first and then children. Pass false when the
// caller has already consumed the flags and the two names.
void TReader::SkipComponent(bool skipHeader) {
  if (++depth_ > kMaxReadDepth) ReadError("Invalid stream format");
  if (skipHeader) {
    std::uint8_t flags;
    int childPos;
    ReadPrefix(flags, childPos);
    ReadStr();
    ReadStr();
  }
  while (!EndOfList()) {
    ReadStr();
    SkipValue();
  }
  ReadListEnd();
  while (!EndOfList()) SkipComponent(true);
  ReadListEnd();
  --depth_;
}

void TReader::ReadData(TComponent* instance) {
  while (!EndOfList()) ReadProperty(instance);
  ReadListEnd();
  // The owner decides where the children are created and where inherited ones are looked up. An
  // instance that names no child owner leaves them to the root. Both values apply to this
  // instance's children only.
  ValueRestorer keepOwner(owner_, instance->GetChildOwner());
  if (!owner_) owner_ = Root();
  ValueRestorer keepParent(parent_, instance->GetChildParent());
  while (!EndOfList()) ReadComponent(nullptr);
  ReadListEnd();
}

// Fills the given root, or creates one of the class named in the stream when it is null. On
// failure a root passed in survives, while everything created during the read is freed.
TComponent* TReader::ReadRootComponent(TComponent* root) {
  created_.clear();
  loaded_.clear();
  fixups_.clear();
  depth_ = 1;  // the children are not reads of their own
  current_ = nullptr;
  propPath_.clear();
  TComponent* result = root;
  try {
    ReadSignature();
    itemOffset_ = stream_.Position();
    std::uint8_t flags;
    int childPos;
    ReadPrefix(flags, childPos);
    std::string className = ReadStr();
    std::string name = ReadStr();
    try {
      if (!result) {
        TClass cls = FindComponentClass(className);
        if (OnCreateComponent) OnCreateComponent(*this, cls, result);
        if (!result) result = CreateComponent(cls, nullptr);
        // Only a root obtained here is recorded; the caller's own root must not be freed on
        // failure.
        created_.push_back(result);
      }
      SetName(result, name);
    } catch (Exception& e) {
      e.SetMessage("Error reading " + (name.empty() ? className : name) + ": " + e.Message() +
                   LineSuffix());
      throw;
    }
    // Set before ReadState, since error texts, event methods and the default owner all depend on
    // Root().
    SetRoot(result);
    SetLookupRoot(result);
    owner_ = result;
    parent_ = nullptr;
    current_ = result;
    result->IncludeState(csLoading);
    result->IncludeState(csReading);
    loaded_.push_back(result);
    result->ReadState(*this);
    result->ExcludeState(csReading);
    // References come first, so that Loaded finds those already set that can be resolved now.
    ResolveFixups();
    LoadedAll();
  } catch (...) {
    // Components that existed before the read stay alive, so their loading states must be taken
    // off. Those created here are about to be freed and are passed over.
    for (TComponent* c : loaded_) {
      if (std::find(created_.begin(), created_.end(), c) != created_.end()) continue;
      c->ExcludeState(csReading);
      c->ExcludeState(csLoading);
    }
    FreeCreated();
    fixups_.clear();
    loaded_.clear();
    current_ = nullptr;
    depth_ = 0;
    throw;
  }
  current_ = nullptr;
  depth_ = 0;
  // The finished root may be the module that references from earlier reads are waiting for.
  GlobalFixupReferences();
  return result;
}

void TReader::LoadedAll() {
  // Moved to a local list, so a Loaded method that uses this reader cannot disturb the loops.
  std::vector<TComponent*> loaded;
  loaded.swap(loaded_);
  // Two passes, so that no Loaded method meets another component of this read that is still marked
  // as loading.
  for (TComponent* c : loaded) c->ExcludeState(csLoading);
  for (TComponent* c : loaded) c->Loaded();
}

// Frees what this read created, the last first: each goes out of its owner's
// list as it goes, so nothing is freed twice; what went with its owner is
// no longer alive and is passed over.
void TReader::FreeCreated() noexcept {
  std::vector<TComponent*> created;
  created.swap(created_);
  for (auto it = created.rbegin(); it != created.rend(); ++it)
    if (IsLiveObject(*it)) delete *it;
  // loaded_ must not keep pointers to what was just freed; only addresses are compared here.
  std::erase_if(loaded_, [&](TComponent* c) {
    return std::find(created.begin(), created.end(), c) != created.end();
  });
}

// ---- Properties

void TReader::ReadProperty(TPersistent* instance) {
  itemOffset_ = stream_.Position();
  std::string fullName = ReadStr();
  // Kept for recovery: a failed read may have consumed any part of the value, so a handled error
  // rewinds to here and skips the value as a whole.
  std::int64_t valueStart = stream_.Position();
  std::string savedPath = propPath_;
  propPath_ += (propPath_.empty() ? "" : ".") + fullName;
  try {
    std::vector<std::string> parts = SplitDots(fullName);
    TPersistent* target = instance;
    // Walks all parts but the last. For "Font.Name" the target moves from the instance to its Font
    // object, and Name is then read on that. Every step needs a class property that currently
    // holds a persistent object.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
      const TPropInfo* prop = GetPropInfo(target, parts[i]);
      if (!prop || prop->Kind() != tkClass) PropertyError(parts[i]);
      TObject* object = GetObjectProp(target, *prop);
      if (!object || !object->Is<TPersistent>()) PropertyError(parts[i]);
      target = static_cast<TPersistent*>(object);
    }
    const std::string& last = parts.back();
    if (const TPropInfo* prop = GetPropInfo(target, last)) {
      ReadPropValue(target, *prop);
    } else {
      // propName_ acts as an open request. DefineProperties offers its names to DefineProperty and
      // DefineBinaryProperty, and the one that matches reads the value and clears it. If it is
      // still set afterwards, nobody took the property.
      propName_ = last;
      target->DefineProperties(*this);
      if (!propName_.empty() && OnPropertyNotFound) {
        bool handled = false;
        // A handler that reports success must have consumed the value itself, as nothing skips it
        // here; ReadPropertyInto lets it read the value into another object.
        OnPropertyNotFound(*this, target, last, handled);
        if (handled) propName_.clear();
      }
      if (!propName_.empty()) {
        propName_.clear();
        PropertyError(last);
      }
    }
  } catch (Exception& e) {
    propName_.clear();
    // Properties of collection items are read by nested calls. The innermost call adds the place
    // and offers the error to the handler; the prefix tells the outer calls to pass it on
    // unchanged.
    if (e.Message().rfind("Error reading ", 0) != 0) {
      e.SetMessage("Error reading " + WherePrefix() + ": " + e.Message() + LineSuffix());
      if (Error(e.Message())) {
        stream_.SetPosition(valueStart);
        SkipValue();
        propPath_ = savedPath;
        return;
      }
    }
    propPath_ = savedPath;
    throw;
  }
  propPath_ = savedPath;
}

// Called back from DefineProperties for each name the object offers; all but the requested one are
// ignored.
void TReader::DefineProperty(const std::string& name, const TReaderProc& readData,
                             const TWriterProc&, bool) {
  if (propName_.empty() || !readData || !SameText(name, propName_)) return;
  readData(*this);
  propName_.clear();
}

void TReader::DefineBinaryProperty(const std::string& name, const TStreamProc& readData,
                                   const TStreamProc&, bool) {
  if (propName_.empty() || !readData || !SameText(name, propName_)) return;
  CheckValue(vaBinary);
  std::int32_t size;
  stream_.ReadBuffer(&size, 4);
  // The block is copied to a stream of its own. The main stream is past it by then, so a callback
  // that reads too little does not upset what follows.
  TMemoryStream data;
  data.WriteString(ReadBytes(size));
  data.SetPosition(0);
  readData(data);
  propName_.clear();
}

// Reads the pending value into the property of the same name on another object. A null instance is
// reported as a missing property.
void TReader::ReadPropertyInto(TPersistent* instance) {
  if (propName_.empty()) TFiler::ReadPropertyInto(instance);
  const TPropInfo* prop = instance ? GetPropInfo(instance, propName_) : nullptr;
  if (!prop) PropertyError(propName_);
  ReadPropValue(instance, *prop);
}

void TReader::ReadPropValue(TPersistent* instance, const TPropInfo& prop) {
  // Class properties are exempt because a collection is read into the object already there,
  // without assigning the property.
  if (!prop.IsWritable() && prop.Kind() != tkClass) ReadError("Property " + prop.Name() + " is read-only");
  ReadPropValueUnchecked(instance, prop);
}

// Each element name becomes one bit: elements with the values 0 and 3 give 1 + 8 = 9. Only values
// 0 to 63 fit.
Int64 TReader::ReadSetValue(const TPropInfo& prop) {
  CheckValue(vaSet);
  const auto* setType = static_cast<const TSetTypeInfo*>(prop.PropType());
  Int64 bits = 0;
  for (;;) {
    std::string element = ReadStr();
    if (element.empty()) break;
    int value = setType->CompType()->ValueOf(element);
    if (value < 0 || value >= 64) {
      // Reads the remaining names first, so the stream stands behind the set when the error is
      // raised.
      SkipSetBody();
      PropValueError();
    }
    bits |= Int64{1} << value;
  }
  return bits;
}

// An identifier is translated by the function registered for the property's type name; without one
// it is an invalid value.
void TReader::ReadIntegerProperty(TPersistent* instance, const TPropInfo& prop) {
  if (NextValue() == vaIdent) {
    std::string ident = ReadIdent();
    TIdentToInt identToInt = FindIdentToInt(TypeName(prop.PropType()));
    Int64 value = 0;
    if (!identToInt || !identToInt(ident, value)) PropValueError();
    SetOrdProp(instance, prop, value);
    return;
  }
  SetOrdProp(instance, prop, ReadInt64());
}

void TReader::ReadPropValueUnchecked(TPersistent* instance, const TPropInfo& prop) {
  switch (prop.Kind()) {
    case tkInteger:
      ReadIntegerProperty(instance, prop);
      return;
    case tkChar:
    case tkWChar:
      // Going through unsigned char keeps codes above 127 positive where char is signed: 200 is
      // stored as 200, not -56.
      SetOrdProp(instance, prop, static_cast<unsigned char>(ReadChar()));
      return;
    case tkBool:
      SetOrdProp(instance, prop, ReadBoolean() ? 1 : 0);
      return;
    case tkEnumeration: {
      int value = GetEnumValue(prop.PropType(), ReadIdent());
      if (value < 0) PropValueError();
      SetOrdProp(instance, prop, value);
      return;
    }
    case tkSet:
      SetOrdProp(instance, prop, ReadSetValue(prop));
      return;
    case tkFloat:
      SetFloatProp(instance, prop, static_cast<double>(ReadFloat()));
      return;
    case tkInt64:
    case tkQWord:
      SetInt64Prop(instance, prop, ReadInt64());
      return;
    case tkSString:
    case tkLString:
    case tkAString:
    case tkWString:
    case tkUString:
      SetStrProp(instance, prop, ReadString());
      return;
    case tkVariant:
      SetVariantProp(instance, prop, ReadVariant());
      return;
    case tkMethod:
      ReadMethodProperty(instance, prop);
      return;
    case tkClass:
      switch (NextValue()) {
        case vaNil:
          ReadValue();
          SetObjectProp(instance, prop, nullptr);
          return;
        case vaCollection: {
          ReadValue();
          TObject* object = GetObjectProp(instance, prop);
          // The collection must already exist in the property; the reader fills it but does not
          // create it.
          if (!object || !object->Is<TCollection>()) PropValueError();
          ReadCollection(static_cast<TCollection*>(object));
          return;
        }
        default:
          ReadReferenceProperty(instance, prop);
          return;
      }
    case tkInterface:
      if (NextValue() == vaNil) {
        ReadValue();
        SetInterfaceProp(instance, prop, nullptr);
        return;
      }
      ReadReferenceProperty(instance, prop);
      return;
    default:
      PropValueError();
  }
}

void TReader::ReadMethodProperty(TPersistent* instance, const TPropInfo& prop) {
  std::string name;
  if (NextValue() == vaNil)
    ReadValue();
  else
    name = ReadIdent();
  // Both nil and an empty identifier clear the event.
  if (name.empty()) {
    SetMethodProp(instance, prop, TMethod{});
    return;
  }
  const TMethodTypeInfo* eventType = FindMethodType(TypeName(prop.PropType()));
  // Types are found by name, so the result could be a different type that shares it. Only the
  // property's own type is used for the check; otherwise the signature is not checked.
  if (static_cast<const void*>(eventType) != static_cast<const void*>(prop.PropType())) eventType = nullptr;
  SetMethodProp(instance, prop, FindMethodInstance(Root(), name, eventType));
}

TMethod TReader::FindMethodInstance(TComponent* root, const std::string& methodName,
                                    const TMethodTypeInfo* eventType) {
  TMethod method;
  bool error = true;
  bool misfit = false;
  if (root) {
    if (const TMethodInfo* info = FindPublishedMethod(root->ClassType(), methodName)) {
      if (!eventType || eventType->Fits(*info)) {
        // Event methods are bound to the root, whichever component the event belongs to.
        method = TMethod{info->Code, root};
        error = false;
      } else {
        misfit = true;
      }
    }
  }
  // Asked in every case, so the handler can supply a missing method, replace a found one or refuse
  // it through the error flag.
  if (OnFindMethod) OnFindMethod(*this, methodName, method, error);
  if (error) {
    if (misfit)
      throw EMethodNotFound("Method " + methodName + " does not fit the event type " +
                            std::string(eventType->Name()));
    throw EMethodNotFound("Method " + methodName + " not found");
  }
  return method;
}

// The component named may come later in the stream, so the reference is only noted, together with
// the place and line for a later error.
void TReader::ReadReferenceProperty(TPersistent* instance, const TPropInfo& prop) {
  std::string name = ReadIdent();
  ReferenceName(name);
  auto fixup = std::make_unique<Fixup>();
  fixup->instance = instance;
  fixup->prop = &prop;
  fixup->name = name;
  fixup->holder = instance->Is<TComponent>() ? static_cast<TComponent*>(instance) : current_;
  fixup->where = WherePrefix();
  fixup->lineSuffix = LineSuffix();
  fixups_.push_back(std::move(fixup));
}

void TReader::ReadCollection(TCollection* collection) {
  collection->BeginUpdate();
  std::string savedPath = propPath_;
  try {
    // "<>" empties the collection too: an inherited form stores so that it
    // dropped the ancestor's items.
    collection->Clear();
    int index = 0;
    while (!EndOfList()) {
      TValueType next = NextValue();
      // An integer in front of an item is read and dropped; items are added in stream order.
      if (next == vaInt8 || next == vaInt16 || next == vaInt32) ReadInteger();
      TCollectionItem* item = collection->Add();
      // Gives places such as "Columns[2]", to which ReadProperty adds ".Width".
      propPath_ = savedPath + "[" + std::to_string(index++) + "]";
      ReadListBegin();
      while (!EndOfList()) ReadProperty(item);
      ReadListEnd();
    }
    ReadListEnd();
  } catch (...) {
    propPath_ = savedPath;
    collection->EndUpdate();
    throw;
  }
  propPath_ = savedPath;
  collection->EndUpdate();
}

// ---- References

// Names resolve within the root first ("Button1", "Frame1.Button1", the
// root's own name); a dotted name whose first part names no component there
// refers to another module, found through the global lookups now or later.
void TReader::ResolveFixups() {
  std::vector<std::unique_ptr<Fixup>> fixups;
  fixups.swap(fixups_);
  TComponent* root = Root();
  for (auto& f : fixups) {
    TComponent* target = nullptr;
    // The root's own name is compared first and so wins over a component of the same name inside
    // it.
    if (root && !f->name.empty() && SameText(f->name, root->Name()))
      target = root;
    else
      target = FindNestedComponent(root, f->name);
    size_t dot = f->name.find('.');
    // A module by its own name.
    if (!target && dot == std::string::npos && !f->name.empty()) target = FindGlobalComponent(f->name);
    // "Data1.Query1" is split into "Data1" and "Query1" when the root has no such path. If the
    // first part is the root's own name, the rest is looked up inside the root.
    if (!target && dot != std::string::npos) {
      std::string rootName = f->name.substr(0, dot);
      std::string rest = f->name.substr(dot + 1);
      TComponent* module = root && SameText(rootName, root->Name()) ? root : FindGlobalComponent(rootName);
      if (module) {
        target = FindNestedComponent(module, rest);
      }
      // A dotted name that is not found waits instead of failing, even if its module exists. A
      // name without a dot raises an error below.
      if (!target) {
        if (!f->holder) continue;
        Watcher().Add(PendingFixup{f->instance, f->prop, rootName, rest, f->holder});
        continue;
      }
    }
    try {
      if (!target) throw EReadError("Component " + f->name + " not found");
      ApplyReference(f->instance, *f->prop, target);
    } catch (Exception& e) {
      // Uses the place noted while reading. If the handler accepts the error, the property stays
      // as it was and the remaining references are still resolved.
      e.SetMessage("Error reading " + f->where + ": " + e.Message() + f->lineSuffix);
      if (!Error(e.Message())) throw;
    }
  }
}

}  // namespace qel
