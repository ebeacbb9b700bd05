/*
 * Helper routines for code that handles objects through their class, interfaces and published
 * properties, and that moves components, variants and dates into texts, blobs and SQL. Failed
 * class checks end in RaiseQELError, while the property routines report a missing or unsuitable
 * property by false, zero, nil or an empty result. The interface lookups clear their out pointer
 * first, then ask one object or climb owners or parents. Component storage goes through binary
 * streams, with a text form for memo fields. No state is kept here between calls: caches and field
 * arrays belong to the caller, and the separators come from the library's global format settings.
 */
#include "core/qelsys.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "platform/classes/formtext.h"
#include "platform/classes/objecttext.h"
#include "platform/classes/rtti.h"
#include "platform/classes/streams.h"
#include "platform/classes/stringlist.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/files.h"
#include "platform/rtl/floats.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/rtlmath.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/graphics.h"

namespace qel {

// ---- Error texts ----------------------------------------------------------------------

namespace {

// An object's published string property Name; empty when it has none.
std::string PublishedName(const TObject* object) {
  // The caller has already ruled out a nil object. A Name property of a wide or Unicode string
  // kind counts as having none here.
  const TPropInfo* prop = GetPropInfo(object, "Name");
  if (!prop || !prop->IsReadable()) return std::string();
  switch (prop->Kind()) {
    case tkSString:
    case tkLString:
    case tkAString:
      return GetStrProp(object, *prop);
    default:
      return std::string();
  }
}

// Each part brings its own lead, so a finished text starts with one: the arguments "CheckNil" and
// "Slf = nil" become ` ... "CheckNil" ... "Slf = nil"`.
void AppendErrorArg(std::string& text, const TVarRec& arg) {
  constexpr const char* kLead = " ... ";
  switch (arg.Kind()) {
    case vtInteger:
      text += kLead + std::to_string(arg.VInteger());
      break;
    case vtBoolean:
      text += arg.VBoolean() ? " .. True" : " .. False";
      break;
    case vtChar:
      text += kLead;
      text += '\'';
      text += arg.VChar();
      text += '\'';
      break;
    case vtExtended:
      text += kLead + FloatToStr(arg.VExtended());
      break;
    case vtString:
    case vtPChar:
    case vtAnsiString:
      text += kLead;
      text += '"';
      text += arg.VText();
      text += '"';
      break;
    case vtPointer:
      // A pointer that is not nil adds nothing to the text; its address is not shown.
      if (!arg.VPointer()) text += " ... nil";
      break;
    case vtObject:
      if (!arg.VObject()) {
        text += " ... nil";
      } else {
        // An object without a readable name still gets the dot, so an unnamed TStringList shows as
        // "TStringList.".
        text += kLead + arg.VObject()->ClassName() + "." + PublishedName(arg.VObject());
      }
      break;
    case vtClass:
      // A nil class has no name to show; say so rather than fail while
      // building an error text.
      text += kLead + (arg.VClass() ? arg.VClass()->ClassName() : std::string("nil"));
      break;
    case vtVariant:
      text += kLead + VarToStr(arg.VVariant());
      break;
    default:
      break;  // wide texts, currency, interfaces, 64-bit integers
  }
}

}  // namespace

std::string FormatErrorArgs(std::span<const TVarRec> args) {
  std::string text;
  for (const TVarRec& arg : args) AppendErrorArg(text, arg);
  return text;
}

std::string FormatErrorArgs(std::initializer_list<TVarRec> args) {
  return FormatErrorArgs(std::span<const TVarRec>(args.begin(), args.size()));
}

void RaiseQELError(std::span<const TVarRec> args) {
  throw TQELError(FormatErrorArgs(args));
}

void RaiseQELError(std::initializer_list<TVarRec> args) {
  RaiseQELError(std::span<const TVarRec>(args.begin(), args.size()));
}

// ---- Checks ---------------------------------------------------------------------------

TObject* CheckNil(TObject* object) {
  // The pointer is handed back so that a check can stand inside a larger expression.
  if (!object) RaiseQELError({"CheckNil", "Slf = nil"});
  return object;
}

TObject* CheckClass(TObject* object, TClass cls) {
  // Nil is refused here because CheckClassOrNil, which does the remaining work, lets it through.
  if (!object) RaiseQELError({"CheckClass", "Slf = nil", "is not", cls});
  return CheckClassOrNil(object, cls);
}

TObject* CheckClassOrNil(TObject* object, TClass cls) {
  // Both class checks report under the name "CheckClass", so the text alone does not tell which of
  // them was called.
  if (object && !object->InheritsFrom(cls)) RaiseQELError({"CheckClass", object, "is not", cls});
  return object;
}

TObject* ClassOrNil(TObject* object, TClass cls) noexcept {
  return IsClassOf(object, cls) ? object : nullptr;
}

bool IsClassOf(const TObject* object, TClass cls) noexcept {
  // A nil object or a nil class answers false, so ClassOrNil and TryClassOf need no nil tests of
  // their own.
  return object && cls && object->InheritsFrom(cls);
}

bool TryClassOf(TObject* object, TClass cls, TObject*& found) noexcept {
  bool result = IsClassOf(object, cls);
  // The out value is written on failure too, so a pointer left from an earlier call cannot be
  // mistaken for a match. The owner searches further down behave differently and leave it alone.
  found = result ? object : nullptr;
  return result;
}

// ---- Interface queries ----------------------------------------------------------------

namespace {

void ClearOut(void** out) noexcept {
  // The out pointer itself may be nil: HasIntf passes none when it wants just a yes or no.
  if (out) *out = nullptr;
}

// Supports on an interface the caller holds one reference to; that reference
// is dropped whatever the answer, and on an error too.
bool SupportsAndRelease(IInterface* intf, const TGUID& iid, void** out) {
  bool found = false;
  try {
    found = Supports(intf, iid, out);
  } catch (...) {
    intf->Release();
    throw;
  }
  intf->Release();
  return found;
}

TComponent* AsComponent(TObject* object) noexcept {
  return object && object->Is<TComponent>() ? static_cast<TComponent*>(object) : nullptr;
}

}  // namespace

// Asks the object itself first and, for a component, then its VCLComObject companion. An interface
// of the object therefore wins over the same one offered by the companion.
bool GetIntf(TObject* object, const TGUID& iid, void** out) {
  ClearOut(out);
  if (!object) return false;
  if (object->GetInterface(iid, out)) return true;
  TComponent* component = AsComponent(object);
  IInterface* companion = component ? component->VCLComObject() : nullptr;
  return Supports(companion, iid, out);
}

// Looks at the object's own interfaces and leaves the companion out, unlike GetIntf.
bool GetObjIntf(TObject* object, const TGUID& iid, void** out) {
  ClearOut(out);
  return object && object->GetInterface(iid, out);
}

bool SupportsIntf(IInterface* intf, const TGUID& iid, void** out) {
  ClearOut(out);
  if (!intf) return false;
  // This reference pays for the Release in SupportsAndRelease, so the caller's count comes out
  // unchanged. Dropping one of the two calls would leak the object or free it too early.
  intf->AddRef();
  return SupportsAndRelease(intf, iid, out);
}

bool QueryIntf(IInterface* intf, const TGUID& iid, void** out) {
  return SupportsIntf(intf, iid, out);
}

// Fetches the object's IInterface first and puts the question to that, so the answer comes from
// the object's own interface query and not from a direct lookup of iid. The reference gained by
// the first step is used up by SupportsAndRelease.
bool GetComponentIntf(TObject* object, const TGUID& iid, void** out) {
  ClearOut(out);
  void* unknown = nullptr;
  if (!object || !object->GetInterface(IInterface::IID, &unknown)) return false;
  return SupportsAndRelease(static_cast<IInterface*>(unknown), iid, out);
}

// The search starts at the component itself and asks for direct interfaces; companions are not
// consulted.
bool OwnerGetIntf(TComponent* component, const TGUID& iid, void** out) {
  ClearOut(out);
  for (TComponent* c = component; c; c = c->Owner())
    if (c->GetInterface(iid, out)) return true;
  return false;
}

bool SelfOrParentsGetIntf(TComponent* component, const TGUID& iid, void** out) {
  ClearOut(out);
  for (TComponent* c = component; c; c = c->GetParentComponent())
    if (c->GetInterface(iid, out)) return true;
  return false;
}

// Starts one step up, at the owner, and uses GetIntf, so a companion object of an owner can answer
// too.
bool OwnersGetIntf(TComponent* component, const TGUID& iid, void** out) {
  ClearOut(out);
  if (!component) return false;
  for (TComponent* c = component->Owner(); c; c = c->Owner())
    if (GetIntf(c, iid, out)) return true;
  return false;
}

// The first step goes to the owner and the later ones go by GetParentComponent. The component's
// own parent is not visited unless it also lies on that path.
bool OwnerParentsGetIntf(TComponent* component, const TGUID& iid, void** out) {
  ClearOut(out);
  if (!component) return false;
  for (TComponent* c = component->Owner(); c; c = c->GetParentComponent())
    if (GetIntf(c, iid, out)) return true;
  return false;
}

bool HasIntf(IInterface* intf, const TGUID& iid) { return SupportsIntf(intf, iid, nullptr); }

bool ObjHasIntf(TObject* object, const TGUID& iid) {
  // GetInterface hands out a counted reference, so the test takes it in a local and releases it at
  // once; otherwise each question would leave the count one higher.
  void* found = nullptr;
  if (!GetObjIntf(object, iid, &found)) return false;
  static_cast<IInterface*>(found)->Release();
  return true;
}

// ---- Owners of a class ----------------------------------------------------------------

namespace {

// Climbs from the component's owner by `next` to the first component of cls.
template <typename Next>
bool FirstUpOfClass(TComponent* component, TClass cls, TComponent*& found, Next next) {
  // The component itself is not tested, even if it is of cls. When nothing matches, found keeps
  // its old value, and Cached relies on this to keep an empty cache empty.
  if (!component) return false;
  for (TComponent* c = component->Owner(); c; c = next(c)) {
    if (c->InheritsFrom(cls)) {
      found = c;
      return true;
    }
  }
  return false;
}

}  // namespace

bool OwnersOfClass(TComponent* component, TClass cls, TComponent*& found) {
  return FirstUpOfClass(component, cls, found, [](TComponent* c) { return c->Owner(); });
}

bool OwnerParentsOfClass(TComponent* component, TClass cls, TComponent*& found) {
  return FirstUpOfClass(component, cls, found, [](TComponent* c) { return c->GetParentComponent(); });
}

namespace {

using OwnerSearch = bool (*)(TComponent*, TClass, TComponent*&);

// A filled cache is returned without a new search, so cls and a later change of owner no longer
// matter. A failed search is not remembered and runs again on the next call. FreeNotification
// makes the found component tell the searching one when it is destroyed; clearing the cache at
// that moment is up to the component, as nothing here does it.
bool Cached(OwnerSearch search, TComponent* component, TClass cls, TComponent*& cache) {
  if (!cache && search(component, cls, cache)) cache->FreeNotification(component);
  return cache != nullptr;
}

}  // namespace

bool CachedOwnerOfClass(TComponent* component, TClass cls, TComponent*& cache) {
  return Cached(&OwnersOfClass, component, cls, cache);
}

bool CachedOwnerParentOfClass(TComponent* component, TClass cls, TComponent*& cache) {
  return Cached(&OwnerParentsOfClass, component, cls, cache);
}

// ---- Release --------------------------------------------------------------------------

void FreeIntfComponent(IInterface*& intf) {
  if (!intf) return;
  IInterfaceComponentReference* reference = nullptr;
  // The error leaves before anything is released, so the caller still holds intf unchanged.
  if (!SupportsIntf(intf, &reference)) throw EIntfCastError("Interface not supported");
  // The component pointer has to be fetched while intf is still held. It carries no reference of
  // its own, which is why its life is tested again before the delete.
  TComponent* component = reference->GetComponent();
  reference->Release();
  ReleaseAndNil(intf);
  // Dropping the last reference to a counted implementer may already have
  // taken the component with it.
  if (IsLiveObject(component)) delete component;
}


// ==== Published properties by name =====================================================

namespace {

// The property, or nil for a nil object or a missing name.
const TPropInfo* FindProp(const TObject* object, std::string_view name) {
  return object ? GetPropInfo(object, name) : nullptr;
}

// The kinds the ordinal routines read. The type information gives a boolean
// a kind of its own; it is read and written here as the ordinal 0 or 1 with
// the enumerations, since property texts in the database set booleans by
// number like any other enumeration.
bool IsOrdinalForName(TTypeKind kind) noexcept {
  // Int64 is not in the list: GetOrdPropByName answers 0 for such a property, while
  // SetOrdPropByName admits it by a separate test.
  switch (kind) {
    case tkInteger:
    case tkChar:
    case tkEnumeration:
    case tkBool:
    case tkInterface:
    case tkClass:
    case tkWChar:
      return true;
    default:
      return false;
  }
}

bool IsStringKind(TTypeKind kind) noexcept {
  switch (kind) {
    case tkSString:
    case tkLString:
    case tkAString:
    case tkWString:
    case tkUString:
      return true;
    default:
      return false;
  }
}

// Valid only for a property of kind tkClass, since the type information of other kinds is no
// class. The callers test the kind first.
TClass DeclaredClass(const TPropInfo& prop) { return static_cast<TClass>(prop.PropType()); }

const TPropInfo* ReadableProp(const TObject* object, std::string_view name, TTypeKind kind) {
  const TPropInfo* prop = FindProp(object, name);
  return prop && prop->IsReadable() && prop->Kind() == kind ? prop : nullptr;
}

const TPropInfo* WritableProp(const TObject* object, std::string_view name, TTypeKind kind) {
  const TPropInfo* prop = FindProp(object, name);
  return prop && prop->IsWritable() && prop->Kind() == kind ? prop : nullptr;
}

// A class property takes a live object of its declared class, or nil.
bool SetClassBits(TObject* object, const TPropInfo& prop, Int64 bits) {
  TObject* value = BitsToObject(bits);
  // Zero means nil and clears the property. Bits that are not zero but resolve to no object are
  // refused, so a stale number does not silently clear it.
  if (bits != 0 && !value) return false;
  if (value && !value->InheritsFrom(DeclaredClass(prop))) return false;
  SetObjectProp(object, prop, value);
  return true;
}

// An interface property takes the interface of a live object that has it,
// or nil.
bool SetInterfaceBits(TObject* object, const TPropInfo& prop, Int64 bits) {
  if (bits == 0) {
    SetInterfaceProp(object, prop, nullptr);
    return true;
  }
  TObject* implementor = BitsToObject(bits);
  if (!implementor) return false;
  const auto* type = static_cast<const TInterfaceTypeInfo*>(prop.PropType());
  void* intf = nullptr;
  // A result of 0 is success, and the interface then arrives with a reference that this routine
  // owes back on both ways out below.
  if (implementor->QueryInterface(type->Guid(), &intf) != 0 || !intf) return false;
  auto* value = static_cast<IInterface*>(intf);
  try {
    SetInterfaceProp(object, prop, value);
  } catch (...) {
    value->Release();
    throw;
  }
  value->Release();  // the setter keeps its own reference
  return true;
}

}  // namespace

// A result of 0 may be the property's value or mean that it is missing, unreadable or of another
// kind; a caller who must tell them apart has to look at the property itself.
Int64 GetOrdPropByName(const TObject* object, std::string_view name) {
  const TPropInfo* prop = FindProp(object, name);
  if (!prop || !prop->IsReadable() || !IsOrdinalForName(prop->Kind())) return 0;
  return GetOrdProp(object, *prop);
}

bool SetOrdPropByName(TObject* object, std::string_view name, Int64 value) {
  const TPropInfo* prop = FindProp(object, name);
  if (!prop || !prop->IsWritable()) return false;
  const TTypeKind kind = prop->Kind();
  // Classes and interfaces branch off before the ordinal test because IsOrdinalForName accepts
  // them as well. Falling through would store the number as a raw pointer, with no check of life
  // or class and no reference counting.
  if (kind == tkClass) return SetClassBits(object, *prop, value);
  if (kind == tkInterface) return SetInterfaceBits(object, *prop, value);
  if (!IsOrdinalForName(kind) && kind != tkInt64) return false;
  SetOrdProp(object, *prop, value);
  return true;
}

std::string GetStrPropByName(const TObject* object, std::string_view name) {
  const TPropInfo* prop = FindProp(object, name);
  if (!prop || !prop->IsReadable() || !IsStringKind(prop->Kind())) return std::string();
  return GetStrProp(object, *prop);
}

bool SetStrPropByName(TObject* object, std::string_view name, const std::string& value) {
  const TPropInfo* prop = FindProp(object, name);
  if (!prop || !prop->IsWritable() || !IsStringKind(prop->Kind())) return false;
  SetStrProp(object, *prop, value);
  return true;
}

TObject* GetObjectPropByName(const TObject* object, std::string_view name, TClass cls) {
  const TPropInfo* prop = ReadableProp(object, name, tkClass);
  // The property's declared class is compared, not the class of the object it holds. A property
  // declared as TComponent gives nil when TDataSet is asked for, even while it holds a dataset. A
  // nil cls skips the test.
  if (!prop || (cls && !DeclaredClass(*prop)->InheritsFrom(cls))) return nullptr;
  return GetObjectProp(object, *prop);
}

bool SetObjectPropByName(TObject* object, std::string_view name, TClass cls, TObject* value) {
  const TPropInfo* prop = WritableProp(object, name, tkClass);
  // A nil value is refused, so this routine cannot clear a property; SetOrdPropByName with 0 does
  // that.
  if (!prop || !value) return false;
  const TClass declared = DeclaredClass(*prop);
  if (cls && (!declared->InheritsFrom(cls) || !value->InheritsFrom(cls))) return false;
  // This test holds even without cls: the setter would otherwise store an object that the
  // property's type does not allow.
  if (!value->InheritsFrom(declared)) return false;
  SetObjectProp(object, *prop, value);
  return true;
}

TMethod GetMethodPropByName(const TObject* object, std::string_view name) {
  const TPropInfo* prop = ReadableProp(object, name, tkMethod);
  return prop ? GetMethodProp(object, *prop) : TMethod{};
}

bool SetMethodPropByName(TObject* object, std::string_view name, const TMethod& method) {
  const TPropInfo* prop = WritableProp(object, name, tkMethod);
  if (!prop) return false;
  SetMethodProp(object, *prop, method);
  return true;
}

bool SetMethodPropByName(TObject* object, std::string_view name, TObject* data, void* code) {
  // TMethod takes the code first and the data second, the reverse of this parameter list.
  return SetMethodPropByName(object, name, TMethod{code, data});
}

bool SetPropTextByName(TObject* object, std::string_view name, const std::string& text) {
  const TPropInfo* prop = FindProp(object, name);
  if (!prop || !prop->IsWritable()) return false;
  switch (prop->Kind()) {
    case tkInteger:
    case tkChar:
    case tkEnumeration:
    case tkBool:
    case tkWChar:
      // Text that is no number writes 0 and still returns true. This includes the name of an
      // enumeration value, as names are not looked up.
      SetOrdProp(object, *prop, StrToIntDef(text, 0));
      return true;
    case tkInt64:
      SetOrdProp(object, *prop, StrToInt64Def(text, 0));
      return true;
    default:
      if (!IsStringKind(prop->Kind())) return false;
      SetStrProp(object, *prop, text);
      return true;
  }
}

void RegisterClassOnce(TClass cls) {
  // The lookup goes by name, so another class already registered under the same name also stops
  // the registration.
  if (cls && !GetClass(cls->ClassName())) RegisterClass(cls);
}

// ==== Names and texts of objects =======================================================

std::string ObjectDisplayName(std::string name, std::string caption, const TObject* object) {
  // The passed name and caption come first, and the object's published properties fill in what is
  // empty. Name "Button1" and caption "OK" on a TButton give "Button1: TButton // OK"; a part that
  // stays empty is left out with its separator.
  if (!object) return std::string();
  std::string result = object->ClassName();
  if (name.empty()) name = GetStrPropByName(object, "Name");
  if (!name.empty()) result = name + ": " + result;
  if (caption.empty()) caption = GetStrPropByName(object, "Caption");
  if (!caption.empty()) result += " // " + caption;
  return result;
}

TComponent* FindComponentPath(TComponent* owner, const std::string& path) {
  std::string name = path;
  const int dot = Pos(".", path);
  if (dot > 0) {
    // A path with a dot replaces the given owner by a global component. For "Form1.Button1" the
    // dot is at position 6, so the owner is looked up as "Form1" and the name becomes "Button1".
    // Only the first dot splits; the rest is passed on whole.
    owner = FindGlobalComponent(Copy(path, 1, dot - 1));
    name = Copy(path, dot + 1);
  }
  return owner ? owner->FindComponent(name) : nullptr;
}

void ChangeOwner(TComponent* component, TComponent* newOwner) {
  if (!component || component->Owner() == newOwner) return;
  // The old owner lets go before the new one takes over, so the component is not in two lists,
  // from which both owners would free it. With a nil newOwner nobody owns it afterwards, and the
  // caller must free it.
  if (TComponent* oldOwner = component->Owner()) oldOwner->RemoveComponent(component);
  if (newOwner) newOwner->InsertComponent(component);
}

std::string RemoveFileExt(const std::string& fileName) {
  const std::string ext = ExtractFileExt(fileName);
  if (ext.empty()) return fileName;
  return StringReplace(fileName, ext, std::string(), rfReplaceAll);
}

std::string JoinStrings(const TStrings& strings, int count, const std::string& separator) {
  const int lines = strings.Count();
  if (count <= 0) count = lines - count;
  // A count beyond the list is cut to its length, so the loop cannot read past the last line.
  count = std::min(count, lines);
  std::string result;
  for (int i = 0; i < count; ++i) {
    if (i > 0) result += separator;
    result += strings.Strings(i);
  }
  return result;
}

std::string QuoteText(const std::string& text, char quote, bool fixBackquotes) {
  std::string result(1, quote);
  for (char c : text) {
    // The backquote is replaced before the quote test, so with an apostrophe as the quote it is
    // doubled like a real one: a`b becomes 'a''b'.
    if (fixBackquotes && c == '`') c = '\'';
    result += c;
    if (c == quote) result += c;
  }
  result += quote;
  return result;
}

// ==== Components, blobs, streams and files =============================================

namespace {

// The message of the exception being handled.
std::string CurrentErrorText() {
  // Works by rethrowing, so it may be called only from inside a catch block; with no exception in
  // flight the program would terminate. An exception of neither type below passes on to the
  // caller.
  try {
    throw;
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return e.what();
  }
}

bool IsMemo(const TField* field) { return field->InheritsFrom(TMemoField::StaticClass()); }

}  // namespace

void ComponentToTextStream(TComponent* component, TStream* stream) {
  if (!component || !stream) return;
  TMemoryStream binary;
  WriteComponentToStream(binary, component);
  // A stream of no more than the signature holds no component.
  if (binary.Size() <= 4) return;
  // Writing left the position at the end; without the rewind the conversion would find nothing to
  // read.
  binary.SetPosition(0);
  ObjectBinaryToText(binary, *stream);
}

std::string ComponentToText(TComponent* component) {
  TStringStream text;
  ComponentToTextStream(component, &text);
  return text.DataString();
}

bool TextToComponent(const std::string& text, TComponent* component) {
  // Without a component the reader would make a new one that nobody holds.
  if (!component) return false;
  ReadComponentFromText(text, component);
  return true;
}

// Delivers the binary component form in both cases: a memo holds the text form and is converted,
// another blob is copied as it stands. The stream is left positioned after the data, so a reader
// has to rewind it, as BlobToComponent does.
bool BlobToComponentStream(TField* field, TStream* stream) {
  if (!field || !stream || !field->IsBlob()) return false;
  if (!IsMemo(field)) {
    field->SaveToStream(*stream);
    return true;
  }
  TMemoryStream text;
  // BlobToStream turns a read error into text, so for a memo it ends as false here. For other
  // blobs the exception from SaveToStream above reaches the caller.
  if (!BlobToStream(field, &text).empty() || text.Size() == 0) return false;
  text.SetPosition(0);
  ObjectTextToBinary(text, *stream);
  return true;
}

bool BlobToComponent(TField* field, TComponent* component) {
  if (!component) return false;
  TMemoryStream binary;
  if (!BlobToComponentStream(field, &binary)) return false;
  binary.SetPosition(0);
  ReadComponentFromStream(binary, component);
  return true;
}

void ComponentToBlob(TComponent* component, TField* field) {
  if (!component || !field || !field->IsBlob()) return;
  TMemoryStream data;
  // The counterpart of BlobToComponentStream: text for a memo, binary otherwise. The two must
  // agree on this choice or stored components can no longer be read back.
  if (IsMemo(field)) ComponentToTextStream(component, &data);
  else WriteComponentToStream(data, component);
  // The dataset enters edit mode after the component has been written out, so a failure in that
  // step leaves the record untouched. Nothing is posted here; that is left to the caller.
  if (TDataSet* dataSet = field->DataSet()) dataSet->Edit();
  data.SetPosition(0);
  field->LoadFromStream(data);
}

// An empty result means no error, which also covers a nil argument or a field that is no blob,
// where nothing was copied. StreamToBlob and StringsToStream follow the same convention.
std::string BlobToStream(TField* field, TStream* stream) {
  if (!field || !stream || !field->IsBlob()) return std::string();
  try {
    field->SaveToStream(*stream);
  } catch (...) {
    return CurrentErrorText();
  }
  return std::string();
}

std::string StreamToBlob(TStream* stream, TField* field) {
  if (!field || !stream || !field->IsBlob()) return std::string();
  try {
    field->LoadFromStream(*stream);
  } catch (...) {
    return CurrentErrorText();
  }
  return std::string();
}

std::string StringsToStream(TStrings* strings, TStream* stream) {
  if (!strings || !stream) return std::string();
  try {
    strings->SaveToStream(*stream);
  } catch (...) {
    return CurrentErrorText();
  }
  return std::string();
}

std::string TextToFile(const std::string& text, const std::string& fileName) {
  // The file is created outside the try block: a failure to create it raises, while a failure to
  // write comes back as text. An existing file of that name is overwritten.
  TFileStream file(fileName, fmCreate);
  try {
    file.WriteBuffer(text.data(), static_cast<Int64>(text.size()));
  } catch (...) {
    return CurrentErrorText();
  }
  return std::string();
}

// ==== Variants ==========================================================================

int VarElementCount(const Variant& v) {
  // A plain value counts as one element, which lets VarElementsEqual treat it like an array of
  // one. For arrays the first dimension is counted; bounds 0 and -1 give 0.
  if (!v.IsArray()) return 1;
  return VarArrayHighBound(v, 1) - VarArrayLowBound(v, 1) + 1;
}

Variant VarElement(const Variant& v, int index) {
  if (v.IsArray()) {
    // Indexes count from 0 whatever the array's lower bound, and negative ones count from the end.
    // With bounds 1 to 3, index 0 reads element 1, -1 reads 3 + -1 + 1 = 3 and -3 reads element 1.
    const int at = index >= 0 ? VarArrayLowBound(v, 1) + index : VarArrayHighBound(v, 1) + index + 1;
    return VarArrayGet(v, {at});
  }
  if (index == 0 || index == -1) return v;
  return VarArrayGet(v, {index});  // raises the library's error for a value that is no array
}

bool VarElementsEqual(const Variant& a, const Variant& b) {
  const int count = VarElementCount(a);
  if (count != VarElementCount(b)) return false;
  for (int i = 0; i < count; ++i) {
    const Variant x = VarElement(a, i);
    const Variant y = VarElement(b, i);
    // Elements of different types are compared by their text, so the integer 5 equals the string
    // "5". Elements of the same type go through VarEquals.
    const bool equal = x.VarType() == y.VarType() ? VarEquals(x, y) : VarToStr(x) == VarToStr(y);
    if (!equal) return false;
  }
  return true;
}

TFieldType VarTypeToFieldType(TVarType varType) {
  switch (varType) {
    case varSmallint:
    case varShortInt:
    case varByte:
      return ftSmallint;
    case varInteger:
    // A Word reaches 65535, beyond a signed 16-bit field, so it is not grouped with the small
    // integers above. LongWord goes to ftFloat below for the same reason against 32 bits.
    case varWord:
      return ftInteger;
    case varSingle:
    case varDouble:
    case varLongWord:
    case varQWord:
      return ftFloat;
    case varCurrency:
      return ftBCD;
    case varDate:
      return ftDateTime;
    case varOleStr:
    case varString:
      return ftString;
    case varBoolean:
      return ftBoolean;
    case varInt64:
      return ftLargeint;
    // A type that carries the array or by-reference flag matches none of the cases and ends here
    // as well.
    default:
      return ftUnknown;
  }
}

namespace {

// The fewest significant digits (in the library's general format) that read
// back as the same value of the type.
template <class F>
std::string ShortestFloatText(F value) {
  const double wide = static_cast<double>(value);
  // Infinities and NaN leave early: a NaN is unequal even to itself, so the round trip below could
  // not succeed.
  if (!std::isfinite(wide)) return FloatToStr(wide);
  // 9 digits identify any float and 17 any double, so the last attempt after the loop needs no
  // check.
  constexpr int kMaxDigits = std::is_same_v<F, float> ? 9 : 17;
  for (int digits = 1; digits < kMaxDigits; ++digits) {
    std::string text = FloatToStrF(wide, TFloatFormat::ffGeneral, digits, 0);
    double back = 0;
    // The text is narrowed back to F before comparing. The float nearest 0.1 is about
    // 0.10000000149 as a double, so "0.1" matches after the cast but would fail against the wide
    // value.
    if (TryStrToFloat(text, back) && static_cast<F>(back) == value) return text;
  }
  return FloatToStrF(wide, TFloatFormat::ffGeneral, kMaxDigits, 0);
}

// A NaN has no pattern form; the library's general text shows it.
std::string FloatDisplay(const char* pattern, double value) {
  return std::isnan(value) ? FloatToStr(value) : FormatFloat(pattern, value);
}

std::string DateDisplay(TDateTime value) {
  // The whole part of a TDateTime is the day and the fraction the time. The time test comes first,
  // so the value 0 shows as midnight and not as a date; 0.5 shows noon alone, and a whole number
  // shows just its date.
  if (Int(value) == 0) return LocalFormatDateTime("hh:nn:ss", value);
  if (Frac(value) == 0) return LocalFormatDateTime("dd.mm.yyyy", value);
  return LocalFormatDateTime("dd.mm.yyyy hh:nn:ss", value);
}

}  // namespace

std::string VarToDisplayText(const Variant& v, const std::string& quote, std::string& plainText) {
  // Filled again for numeric types only; dates, strings, booleans and the bracketed markers leave
  // it empty.
  plainText.clear();
  const TVarType type = v.VarType();
  // The flags are combined with an element type, so the switch would not recognise such a value.
  // An array by reference shows as an array, as that test comes first.
  if (type & varArray) return "(VArray)";
  if (type & varByRef) return "(VPointer)";
  switch (type) {
    case varSmallint:
    case varInteger:
    case varInt64:
      plainText = IntToStr(v.AsInt64());
      return plainText;
    case varQWord:
      plainText = UIntToStr(v.AsQWord());
      return plainText;
    case varSingle: {
      // Narrowing selects the float version of ShortestFloatText; as a double the value would show
      // the digits of its float rounding.
      const float value = static_cast<float>(v.AsDouble());
      plainText = ShortestFloatText(value);
      return FloatDisplay(",0.000", value);
    }
    case varDouble:
      plainText = ShortestFloatText(v.RawDouble());
      // The pattern groups thousands and fixes six decimals for reading, while plainText keeps the
      // short form: 1234.5 stays ungrouped there with one decimal.
      return FloatDisplay(",0.000000", v.RawDouble());
    case varCurrency:
      plainText = CurrToStr(v.AsCurrency());
      return FormatCurr(",0.00", v.AsCurrency());
    case varDate:
      return DateDisplay(v.RawDouble());
    case varOleStr:
    case varString:
      // The text goes between the quotes unchanged; QuoteText is the routine that doubles inner
      // quotes.
      return quote + v.AsString() + quote;
    case varBoolean:
      return v.RawBoolean() ? "Да!" : "Нет!";
    case varDispatch:
      return "(VDispatch)";
    case varError:
      return "(VError)";
    case varUnknown:
      return "(VUnknown)";
    default:
      return " ";  // empty, null and the types nobody shows
  }
}

std::string VarToDisplayText(const Variant& v, const std::string& quote) {
  std::string plainText;
  return VarToDisplayText(v, quote, plainText);
}

std::string VarToSQLText(const Variant& v) {
  switch (v.BaseType()) {
    case varSingle:
    case varDouble:
    case varCurrency: {
      std::string text = VarToStr(v);
      std::string literal;
      // The library's text follows the user's number format, while SQL wants a point and no
      // grouping: "1 234,5" becomes "1234.5".
      for (char c : text) {
        if (c == ' ') continue;
        literal += c == ',' ? '.' : c;
      }
      return literal;
    }
    case varDate: {
      // ":" stands for the time separator in a pattern; this one is fixed.
      TFormatSettings iso = DefaultFormatSettings();
      iso.TimeSeparator = ':';
      return FormatDateTime("yyyy-mm-dd hh:nn:ss", v.AsDate(), iso);
    }
    case varBoolean:
      return v.AsBoolean() ? "1" : "0";
    default:
      // The system's SQL puts the value between apostrophes: doubling them
      // here keeps a text from ending that literal.
      return StringReplace(VarToStr(v), "'", "''", rfReplaceAll);
  }
}

// ==== Dates with the user's separators ==================================================

bool HasDateSeparator(const std::string& text) {
  // Looks for the character anywhere and does not parse: with "." as the separator, "1.5" passes
  // as well as a date.
  return text.find(DefaultFormatSettings().DateSeparator) != std::string::npos;
}

bool HasTimeSeparator(const std::string& text) {
  return text.find(DefaultFormatSettings().TimeSeparator) != std::string::npos;
}

// Patterns are written with "." and ":" as placeholders. With "-" for dates and ":" for times,
// "dd.mm.yyyy hh:nn" becomes "dd-mm-yyyy hh:nn".
std::string LocalDateTimePattern(const std::string& pattern) {
  const TFormatSettings& settings = DefaultFormatSettings();
  // The time separators first, then the date separators over the whole
  // text: a time separator that is itself "." ends as the date separator.
  std::string result = pattern;
  for (char& c : result)
    if (c == ':') c = settings.TimeSeparator;
  for (char& c : result)
    if (c == '.') c = settings.DateSeparator;
  return result;
}

std::string LocalFormatDateTime(const std::string& pattern, TDateTime value) {
  return FormatDateTime(LocalDateTimePattern(pattern), value);
}

// ==== Fields bound by name ==============================================================

namespace {

// Called before the dataset is looked at, so a mismatch shows up even with a nil dataset, and the
// loops can index both spans by one counter.
void CheckSameLength(std::size_t fields, std::size_t names, const char* routine) {
  if (fields != names)
    throw EArgumentException(std::string(routine) + ": the fields and the names differ in number");
}

template <class Find>
bool BindFieldArray(TDataSet* dataSet, std::span<TField*> fields,
                    std::span<const std::string> names, const char* routine, Find find) {
  CheckSameLength(fields.size(), names.size(), routine);
  if (!dataSet) return false;
  // Lets a caller bind on every record of a loop at little cost: away from the first record, a
  // filled first entry means the array is already bound. At Bof the fields are looked up afresh.
  // The array must therefore start with a nil first entry, and a false result can mean "bound
  // earlier" as well as "no dataset".
  if (!dataSet->Bof() && !fields.empty() && fields[0]) return false;
  for (std::size_t i = 0; i < fields.size(); ++i) fields[i] = find(dataSet, names[i]);
  return true;
}

}  // namespace

bool BindFieldsOptional(TDataSet* dataSet, std::span<TField*> fields,
                        std::span<const std::string> names) {
  // FindField gives nil for an unknown name, so the caller must test the entries. A missing first
  // field also defeats the shortcut above, and the lookup is then repeated on each call.
  return BindFieldArray(dataSet, fields, names, "BindFieldsOptional",
                        [](TDataSet* ds, const std::string& name) { return ds->FindField(name); });
}

bool BindFields(TDataSet* dataSet, std::span<TField*> fields, std::span<const std::string> names) {
  // FieldByName raises for an unknown name, so after a true result the entries need no nil test.
  return BindFieldArray(dataSet, fields, names, "BindFields",
                        [](TDataSet* ds, const std::string& name) { return ds->FieldByName(name); });
}

void FieldIndexes(TDataSet* dataSet, std::span<int> indexes, std::span<const std::string> names) {
  CheckSameLength(indexes.size(), names.size(), "FieldIndexes");
  // The dataset is checked inside the loop, so a nil one raises only when there is at least one
  // name to look up.
  for (std::size_t i = 0; i < indexes.size(); ++i)
    indexes[i] = CheckNil(dataSet)->FieldByName(names[i])->Index();
}

// ==== Small conversions =================================================================

Integer MinInt(Integer a, Integer b) noexcept { return a < b ? a : b; }
Integer MaxInt(Integer a, Integer b) noexcept { return a > b ? a : b; }

// Reads back the decimal number that PtrToStr writes for an object. Text that is no number raises
// an error.
TObject* StrToObj(const std::string& text) { return BitsToObject(StrToInt64(text)); }

std::string PtrToStr(const TObject* object) { return IntToStr(ObjectToBits(object)); }
std::string PtrToStr(Int64 value) { return IntToStr(value); }

namespace {

// Each 8-bit channel of the colour's RGB value moved by its own step.
TColor ShiftChannels(TColor color, int direction) {
  // ColorToRGB first resolves system colours, whose codes hold no channel values.
  const auto rgb = static_cast<std::uint32_t>(ColorToRGB(color));
  std::uint32_t result = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int v = static_cast<int>((rgb >> shift) & 0xFF);
    // The step is half the value or half the room left above it, whichever is smaller, so no
    // channel leaves 0 to 255 or spills into its neighbour. 200 gives min(100, 27) = 27, thus 227
    // or 173; 40 gives min(20, 107) = 20, thus 60 or 20. Both 0 and 255 give a step of 0, so black
    // and white stay as they are.
    const int step = std::min(v / 2, 127 - v / 2);
    result |= static_cast<std::uint32_t>(v + direction * step) << shift;
  }
  return static_cast<TColor>(result);
}

}  // namespace

// Lighter and darker do not undo each other, as the step depends on the current value: 200 goes up
// to 227, whose own step is 14, and comes back to 213.
TColor LighterColor(TColor color) { return ShiftChannels(color, 1); }
TColor DarkerColor(TColor color) { return ShiftChannels(color, -1); }

}  // namespace qel
