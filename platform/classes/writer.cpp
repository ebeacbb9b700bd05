/*
 * Writes a component tree to a stream as binary form data, leaving out what an ancestor form or a
 * property's default already says. A root goes out as a signature, then each component as optional
 * flags, class name, name, its properties and its children, with a list end after each of the last
 * two. WriteComponent hands over to the component's WriteState, and WriteData does the body and
 * comes back to WriteComponent for the children. The current ancestor, the property path and the
 * depth are shared state that nested calls change and put back, so their order matters. Deciding
 * whether a child or a collection differs is done by writing it to memory and looking at the
 * bytes.
 */
#include "platform/classes/writer.h"

#include <cstring>

#include "platform/classes/collection.h"
#include "platform/classes/events.h"
#include "platform/classes/intf.h"
#include "platform/classes/reader.h"
#include "platform/classes/rtti.h"
#include "platform/classes/streams.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/scopeguard.h"

namespace qel {

namespace {

// Sub-objects that lead back to themselves must not write forever.
constexpr int kMaxWriteDepth = 64;

bool SameObjectsWritten(TCollection* a, TCollection* b);

}  // namespace

TWriter::TWriter(TStream& stream) : stream_(stream) {}

// Copies the value's bytes as they lie in memory, so the number of bytes follows from T alone.
// Callers cast to a fixed-width type first to settle the size in the stream.
template <class T>
void TWriter::WriteRaw(T value) {
  stream_.WriteBuffer(&value, sizeof value);
}

// ---- Values

void TWriter::WriteValue(TValueType type) { WriteRaw(static_cast<std::uint8_t>(type)); }

void TWriter::WriteStr(const std::string& text) {
  // The length goes out as one byte, so 255 is the longest name it can hold. A dotted property
  // path counts as one name here, prefix included.
  if (text.size() > 255) throw EWriteError("Name too long for form text: " + text.substr(0, 64));
  WriteRaw(static_cast<std::uint8_t>(text.size()));
  stream_.WriteString(text);
}

void TWriter::WriteString(const std::string& text) {
  // A text of 255 bytes still takes the one-byte length; one of 256 takes the long form with a
  // 32-bit length.
  if (text.size() <= 255) {
    WriteValue(vaString);
    WriteStr(text);
    return;
  }
  WriteValue(vaLString);
  WriteRaw(static_cast<std::int32_t>(text.size()));
  stream_.WriteString(text);
}

void TWriter::WriteWideString(const std::u16string& text) {
  WriteValue(vaWString);
  // The count is in UTF-16 units, not bytes or characters: a surrogate pair counts as two and
  // takes four bytes.
  WriteRaw(static_cast<std::int32_t>(text.size()));
  for (char16_t unit : text) WriteRaw(static_cast<std::uint16_t>(unit));
}

void TWriter::WriteInteger(Int64 value) {
  // The narrowest type that holds the value is taken: 127 takes one byte after its type, while 128
  // no longer fits and goes out as vaInt16 with two.
  if (value >= -128 && value <= 127) {
    WriteValue(vaInt8);
    WriteRaw(static_cast<std::int8_t>(value));
  } else if (value >= -32768 && value <= 32767) {
    WriteValue(vaInt16);
    WriteRaw(static_cast<std::int16_t>(value));
  } else if (value >= INT32_MIN && value <= INT32_MAX) {
    WriteValue(vaInt32);
    WriteRaw(static_cast<std::int32_t>(value));
  } else {
    WriteValue(vaInt64);
    WriteRaw(value);
  }
}

void TWriter::WriteFloat(long double value) {
  WriteValue(vaExtended);
  // Ten bytes go out whatever the size of long double is. The x87 extended format fills ten and
  // the compiler pads it to 12 or 16; the zeroed buffer keeps the copy within bounds for either
  // size.
  unsigned char bytes[16] = {};
  std::memcpy(bytes, &value, sizeof value < 16 ? sizeof value : 16);
  stream_.WriteBuffer(bytes, 10);
}

void TWriter::WriteSingle(float value) {
  WriteValue(vaSingle);
  WriteRaw(value);
}

void TWriter::WriteCurrency(Currency value) {
  WriteValue(vaCurrency);
  WriteRaw(static_cast<std::int64_t>(value.Raw));
}

void TWriter::WriteDate(TDateTime value) {
  WriteValue(vaDate);
  WriteRaw(static_cast<double>(value));
}

void TWriter::WriteIdent(const std::string& ident) {
  // These three words have value types of their own and are written without a name after them. The
  // comparison ignores case, so "TRUE" is written as vaTrue too.
  if (SameText(ident, "False")) {
    WriteValue(vaFalse);
  } else if (SameText(ident, "True")) {
    WriteValue(vaTrue);
  } else if (SameText(ident, "nil")) {
    WriteValue(vaNil);
  } else {
    WriteValue(vaIdent);
    WriteStr(ident);
  }
}

void TWriter::WriteVariant(const Variant& value) {
  // Arrays, objects and other types not listed end in the exception. From WriteProperty that comes
  // after the property's name is written, so the stream then holds an incomplete property.
  switch (value.BaseType()) {
    case varEmpty: WriteValue(vaNil); return;
    case varNull: WriteValue(vaNull); return;
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64:
      WriteInteger(value.AsInt64());
      return;
    case varSingle: WriteSingle(static_cast<float>(value.AsDouble())); return;
    case varDouble: WriteFloat(value.AsDouble()); return;
    case varCurrency: WriteCurrency(value.AsCurrency()); return;
    case varDate: WriteDate(value.AsDate()); return;
    case varBoolean: WriteBoolean(value.AsBoolean()); return;
    case varString: WriteString(value.AsString()); return;
    case varOleStr: WriteWideString(value.AsWideString()); return;
    default: throw EWriteError("Invalid variant type for form text");
  }
}

void TWriter::WriteSignature() { stream_.WriteBuffer(FilerSignature, 4); }

// ---- Components

void TWriter::WriteRootComponent(TComponent* root) { WriteDescendent(root, nullptr); }

// The roots and the ancestor must be set before WriteComponent, which reads the ancestor for its
// flags, while names are resolved against the lookup root. A null ancestor writes the whole tree
// against the defaults.
void TWriter::WriteDescendent(TComponent* root, TComponent* ancestor) {
  SetRoot(root);
  SetLookupRoot(root);
  ancestorRoot_ = ancestor;
  SetAncestor(ancestor);
  WriteSignature();
  WriteComponent(root);
}

void TWriter::WriteComponent(TComponent* component) {
  TPersistent* ancestor = Ancestor();
  std::uint8_t flags = 0;
  if (ancestor && ancestor->Is<TComponent>()) flags |= ffInherited;
  if (component->ComponentState().Contains(csInline)) flags |= ffInline;
  // The flag byte stands where the class name's length byte otherwise would, and is left out when
  // no flag is set.
  if (flags) WriteRaw(static_cast<std::uint8_t>(0xF0 | flags));
  WriteStr(component->ClassName());
  WriteStr(component->Name());
  // The mark is taken off only by the call that put it on, so a component already being written
  // keeps it. The scope guard does this when WriteState throws as well.
  bool wasWriting = component->ComponentState().Contains(csWriting);
  component->IncludeState(csWriting);
  ScopeExit doneWriting([&] {
    if (!wasWriting) component->ExcludeState(csWriting);
  });
  component->WriteState(*this);
}

void TWriter::WriteData(TComponent* instance) {
  // The same counter also counts objects nested in properties, so both kinds of nesting share the
  // limit: the 64th level is written and the 65th throws.
  if (++depth_ > kMaxWriteDepth) throw EWriteError("Components nested too deeply for form text");
  TPersistent* ancestor = Ancestor();
  std::string savedPath = propPath_;
  // Property names in a component start afresh, without the dotted prefix of an object that may be
  // being written around it.
  propPath_.clear();
  WriteProperties(instance);
  propPath_ = savedPath;
  WriteListEnd();
  if (!IgnoreChildren()) {
    instance->GetChildren(
        [&](TComponent* child) {
          TComponent* childAncestor = nullptr;
          if (ancestorRoot_) {
            // A handler, when set, decides alone which ancestor a child has; the search by name is
            // not tried after it. A child left without one is new in this form and is written in
            // full.
            if (OnFindAncestor)
              OnFindAncestor(*this, child, childAncestor);
            else
              childAncestor = ancestorRoot_->FindComponent(child->Name());
            // An inherited child without changes is left out altogether. This returns before the
            // ancestor is switched, so nothing has to be put back.
            if (childAncestor && !HasChanges(child, childAncestor)) return;
          }
          // WriteComponent and the child's own WriteData take the current ancestor as the child's
          // counterpart, so it is set just for this call and then returned to that of the parent.
          SetAncestor(childAncestor);
          WriteComponent(child);
          SetAncestor(ancestor);
        },
        Root());
  }
  SetAncestor(ancestor);
  WriteListEnd();
  --depth_;
}

// Writes the component to a scratch stream under the same roots, handlers and depth, so names come
// out as in the real writing. WriteState is called directly, which keeps the class name and the
// name out of the bytes. Since the probe's WriteData asks the same about children, a change deep
// inside makes each component above it count as changed, and deep trees are written many times
// over.
bool TWriter::HasChanges(TComponent* component, TComponent* ancestor) {
  TMemoryStream scratch;
  TWriter probe(scratch);
  probe.SetRoot(Root());
  probe.SetLookupRoot(LookupRoot());
  probe.ancestorRoot_ = ancestorRoot_;
  probe.OnFindMethodName = OnFindMethodName;
  probe.OnFindAncestor = OnFindAncestor;
  probe.SetAncestor(ancestor);
  probe.depth_ = depth_;
  component->WriteState(probe);
  // Two zero bytes are the two list ends, of the properties and of the children, with nothing
  // before either.
  return scratch.Bytes() != std::string(2, '\0');
}

// ---- Properties

void TWriter::WritePropName(const std::string& name) { WriteStr(propPath_ + name); }

void TWriter::WriteReferenceProp(const TPropInfo& prop, const std::string& name,
                                 const std::string& ancestorName) {
  // Equal names include both being empty, so a reference set nowhere writes nothing. One set in
  // the ancestor but cleared here goes on to be written as nil, else the ancestor's would come
  // back on loading.
  if (name == ancestorName) return;
  WritePropName(prop.Name());
  if (name.empty())
    WriteValue(vaNil);
  else
    WriteIdent(name);
}

void TWriter::WriteProperties(TPersistent* instance) {
  // A descendant form's class publishes what its ancestor's does, and more.
  TPersistent* ancestor = Ancestor();
  // An ancestor of an unrelated class cannot be read through this class's properties, so the
  // defaults are used instead.
  if (ancestor && !instance->InheritsFrom(ancestor->ClassType())) ancestor = nullptr;
  for (const TPropInfo* prop : GetPropList(instance->ClassType())) {
    if (!prop->IsReadable()) continue;
    // A read-only object property is still visited, because the object behind it has properties
    // that can be written.
    if (!prop->IsWritable() && prop->Kind() != tkClass) continue;
    if (!IsStoredProp(instance, *prop)) continue;
    // A property first declared in a descendant class does not exist in the ancestor; it is
    // compared with its default instead.
    bool ancestorHasIt = ancestor && ancestor->InheritsFrom(prop->DeclaringClass());
    WriteProperty(instance, *prop, ancestorHasIt ? ancestor : nullptr);
  }
  instance->DefineProperties(*this);
}

void TWriter::WriteProperty(TPersistent* instance, const TPropInfo& prop, TPersistent* ancestor) {
  const TTypeInfo* type = prop.PropType();
  switch (prop.Kind()) {
    case tkInteger: case tkChar: case tkWChar: case tkEnumeration: case tkSet: case tkBool: {
      Int64 value = GetOrdProp(instance, prop);
      // Without an ancestor, only a declared default leaves the property out; with none declared,
      // even 0 is written. With an ancestor its value alone counts, so a value equal to the
      // default is written when the ancestor's differs.
      if (ancestor ? value == GetOrdProp(ancestor, prop) : prop.HasDefault() && value == prop.Default())
        return;
      WritePropName(prop.Name());
      switch (prop.Kind()) {
        case tkInteger: {
          std::string ident;
          // A value that has a registered name for this integer type is written by that name, any
          // other as a number.
          TIntToIdent intToIdent = FindIntToIdent(TypeName(type));
          if (intToIdent && intToIdent(value, ident))
            WriteIdent(ident);
          else
            WriteInteger(value);
          break;
        }
        case tkChar: case tkWChar: WriteChar(static_cast<char>(value)); break;
        case tkBool: WriteBoolean(value != 0); break;
        case tkEnumeration: WriteIdent(GetEnumName(type, static_cast<int>(value))); break;
        default: {
          WriteValue(vaSet);
          const auto* enumType = static_cast<const TSetTypeInfo*>(type)->CompType();
          // A set goes out as the names of its members, closed by an empty name: value 5 has bits
          // 0 and 2, so the names of ordinals 0 and 2 are written, then the empty one.
          for (int bit = 0; bit < 64 && bit < enumType->Count(); ++bit)
            if (value & (Int64{1} << bit)) WriteStr(enumType->ValueName(bit));
          WriteStr(std::string());
          break;
        }
      }
      return;
    }
    case tkInt64: case tkQWord: {
      Int64 value = GetInt64Prop(instance, prop);
      // Unlike the smaller ordinals, a 64-bit property with no declared default is left out at 0.
      Int64 standard = prop.HasDefault() ? prop.Default() : 0;
      if (ancestor ? value == GetInt64Prop(ancestor, prop) : value == standard) return;
      WritePropName(prop.Name());
      WriteInteger(value);
      return;
    }
    case tkFloat: {
      double value = GetFloatProp(instance, prop);
      if (ancestor ? value == GetFloatProp(ancestor, prop) : value == 0) return;
      WritePropName(prop.Name());
      const auto* floatType = static_cast<const TFloatTypeInfo*>(type);
      std::string name = TypeName(type);
      if (floatType->FloatType() == TFloatType::Curr)
        WriteCurrency(Currency::FromDouble(value));
      else if (floatType->FloatType() == TFloatType::Single)
        WriteSingle(static_cast<float>(value));
      else if (SameText(name, "TDateTime") || SameText(name, "TDate") || SameText(name, "TTime"))
        WriteDate(value);
      else
        WriteFloat(value);
      return;
    }
    case tkSString: case tkLString: case tkAString: case tkWString: case tkUString: {
      std::string value = GetStrProp(instance, prop);
      if (ancestor ? value == GetStrProp(ancestor, prop) : value.empty()) return;
      WritePropName(prop.Name());
      WriteString(value);
      return;
    }
    case tkVariant: {
      Variant value = GetVariantProp(instance, prop);
      if (ancestor) {
        Variant old = GetVariantProp(ancestor, prop);
        // The types must match before the texts are compared, so the number 1 and the text '1'
        // count as different. Empty and Null are settled by type alone.
        if (old.VarType() == value.VarType() && (value.IsEmpty() || value.IsNull() || old.AsString() == value.AsString()))
          return;
      } else if (value.IsEmpty()) {
        return;
      }
      WritePropName(prop.Name());
      WriteVariant(value);
      return;
    }
    case tkMethod: {
      TMethod value = GetMethodProp(instance, prop);
      // A handler for which no name is found counts as unassigned here.
      std::string name = value.Assigned() ? MethodName(value) : std::string();
      std::string old;
      if (ancestor) {
        TMethod ancestorValue = GetMethodProp(ancestor, prop);
        old = ancestorValue.Assigned() ? MethodName(ancestorValue) : std::string();
      }
      WriteReferenceProp(prop, name, old);
      return;
    }
    case tkClass:
      WriteObjectProperty(instance, prop, ancestor);
      return;
    case tkInterface: {
      // An interface can be written only through the component behind it; for any other the name
      // is empty, as for a null one.
      auto nameOf = [&](IInterface* intf) -> std::string {
        TComponent* component = ComponentOfInterface(intf);
        return component ? ReferenceName(component) : std::string();
      };
      std::string name = nameOf(GetInterfaceProp(instance, prop));
      std::string old = ancestor ? nameOf(GetInterfaceProp(ancestor, prop)) : std::string();
      WriteReferenceProp(prop, name, old);
      return;
    }
    default:
      return;
  }
}

void TWriter::WriteObjectProperty(TPersistent* instance, const TPropInfo& prop, TPersistent* ancestor) {
  TObject* value = GetObjectProp(instance, prop);
  TObject* old = ancestor ? GetObjectProp(ancestor, prop) : nullptr;
  if (!value) {
    // Nil is written only to undo an object the ancestor has; otherwise a null object leaves no
    // trace.
    if (old) {
      WritePropName(prop.Name());
      WriteValue(vaNil);
    }
    return;
  }
  if (value->Is<TComponent>()) {
    auto* component = static_cast<TComponent*>(value);
    // A subcomponent owned by this instance is written through its properties, like any nested
    // object further down. Every other component is only referred to by name.
    bool subComponent = component->ComponentStyle().Contains(csSubComponent) &&
                        component->Owner() == instance;
    if (!subComponent) {
      std::string name = ReferenceName(component);
      if (name.empty()) return;
      // ReferenceName judges from the root being written, so the ancestor form's own Button1 would
      // come out as "Form1.Button1" and seem to differ from this form's "Button1". Components the
      // ancestor root owns are therefore compared by plain name.
      if (old && old->Is<TComponent>()) {
        auto* oldComponent = static_cast<TComponent*>(old);
        // The ancestor's references name its own components.
        if (oldComponent->Owner() == ancestorRoot_ ? oldComponent->Name() == name
                                                   : ReferenceName(oldComponent) == name)
          return;
      }
      WritePropName(prop.Name());
      WriteIdent(name);
      return;
    }
  }
  if (value->Is<TCollection>()) {
    auto* collection = static_cast<TCollection*>(value);
    // A collection is written whole or not at all. One emptied here but filled in the ancestor
    // differs and is written without items, while an empty one with no counterpart is skipped.
    if (old && old->Is<TCollection>()) {
      if (SameObjectsWritten(collection, static_cast<TCollection*>(old))) return;
    } else if (collection->Count() == 0) {
      return;
    }
    WritePropName(prop.Name());
    WriteCollection(collection);
    return;
  }
  if (!value->Is<TPersistent>()) return;
  ValueRestorer keepDepth(depth_, depth_ + 1);
  if (depth_ > kMaxWriteDepth) throw EWriteError("Objects nested too deeply for form text");
  // The object gets no entry of its own: its properties are written under a dotted path, such as
  // "Font.Size" for Size within Font. An object whose properties all match thus adds nothing.
  ValueRestorer keepPath(propPath_, propPath_ + prop.Name() + ".");
  TPersistent* savedAncestor = Ancestor();
  ScopeExit restoreAncestor([&] { SetAncestor(savedAncestor); });
  // The nested object is compared with its counterpart in the ancestor, or with the defaults when
  // there is none. The guard above puts the outer ancestor back for the properties that follow.
  SetAncestor(old && old->Is<TPersistent>() ? static_cast<TPersistent*>(old) : nullptr);
  WriteProperties(static_cast<TPersistent*>(value));
}

void TWriter::WriteCollection(TCollection* collection) {
  WriteValue(vaCollection);
  {
    TPersistent* savedAncestor = Ancestor();
    ScopeExit restoreAncestor([&] { SetAncestor(savedAncestor); });
    // Each item is a list of its own, so its property names carry no prefix from outside, and with
    // no ancestor set its values are compared with defaults only.
    ValueRestorer keepPath(propPath_, std::string());
    SetAncestor(nullptr);
    for (int i = 0; i < collection->Count(); ++i) {
      WriteListBegin();
      WriteProperties(collection->Items(i));
      WriteListEnd();
    }
  }
  WriteListEnd();
}

void TWriter::DefineProperty(const std::string& name, const TReaderProc&, const TWriterProc& writeData,
                             bool hasData) {
  if (!hasData || !writeData) return;
  WritePropName(name);
  writeData(*this);
}

void TWriter::DefineBinaryProperty(const std::string& name, const TStreamProc&,
                                   const TStreamProc& writeData, bool hasData) {
  if (!hasData || !writeData) return;
  // The size goes ahead of the bytes, so the data is gathered in memory first. If writeData
  // throws, not even the property's name has reached the stream.
  TMemoryStream data;
  writeData(data);
  WritePropName(name);
  WriteValue(vaBinary);
  WriteRaw(static_cast<std::int32_t>(data.Size()));
  stream_.WriteString(data.Bytes());
}

// ---- Names

std::string TWriter::MethodName(const TMethod& method) {
  std::string name;
  TComponent* root = LookupRoot();
  // Only methods bound to the root object itself are looked up among its published ones.
  if (root && method.Data == root)
    if (const TMethodInfo* info = FindPublishedMethodByCode(root->ClassType(), method.Code))
      name = info->Name;
  // The handler runs even when a name was found, and may replace it.
  if (OnFindMethodName) OnFindMethodName(*this, method, name);
  return name;
}

// Components of the root by their names, the root itself by its name,
// components of other modules as "Module.Component".
std::string TWriter::ReferenceName(TComponent* component) const {
  TComponent* root = LookupRoot();
  // With Form1 as the root, its Button1 is written as "Button1", while Table1 owned by another
  // module Data1 becomes "Data1.Table1" below.
  if (component->Owner() == root || component == root) return component->Name();
  TComponent* owner = component->Owner();
  if (owner && !owner->Name().empty() && !component->Name().empty())
    return owner->Name() + "." + component->Name();
  // A component without an owner goes by its bare name. When the owner or the component has no
  // name, the answer is empty, and WriteObjectProperty then leaves the property out.
  if (!owner) return component->Name();
  return std::string();
}

namespace {

// Equal bytes mean the same items in the same order with the same written properties; swapping two
// differing items makes the collections differ.
bool SameObjectsWritten(TCollection* a, TCollection* b) {
  TMemoryStream first, second;
  TWriter(first).WriteCollection(a);
  TWriter(second).WriteCollection(b);
  return first.Bytes() == second.Bytes();
}

}  // namespace

}  // namespace qel
