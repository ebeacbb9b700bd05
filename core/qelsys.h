// Checks, the framework's own error, and interface queries.
//
// A check returns the object it was given, so it can stand inside an
// expression:
//
//   auto* desc = CheckClass<TListDesc>(control->ObjectDesc());
//
// and raises TQELError with a text built from its arguments when the
// condition fails. An interface query asks an object for an optional service
// by GUID; for a component it also asks the component's COM companion, which
// is how the controls bound to a data set answer for their descriptors.
//
// The second half of the unit reaches published properties by name (objects
// the framework knows only from the database are bound that way), moves
// components, blobs and texts between streams, fields and files, takes
// variants apart and shows them, and formats dates with the user's
// separators.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/classes/component.h"
#include "platform/classes/intf.h"
#include "platform/classes/object.h"
#include "platform/db/fieldtypes.h"
#include "platform/rtl/currency.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/systypes.h"
#include "platform/rtl/variant.h"

namespace qel {

class TDataSet;
class TField;
class TStream;
class TStrings;

// Raised by the checks below and by RaiseQELError; nothing catches it by
// class, so it travels to the handler of the event that caused it.
QEL_DECLARE_EXCEPTION(TQELError, Exception);

// ---- Typed values of an open array of constants -----------------------------------

// The kinds of an array-of-const element, numbered as the library numbers them.
enum TVarRecKind : std::uint8_t {
  vtInteger = 0, vtBoolean = 1, vtChar = 2, vtExtended = 3, vtString = 4, vtPointer = 5,
  vtPChar = 6, vtObject = 7, vtClass = 8, vtWideChar = 9, vtPWideChar = 10, vtAnsiString = 11,
  vtCurrency = 12, vtVariant = 13, vtInterface = 14, vtWideString = 15, vtInt64 = 16,
  vtQWord = 17, vtUnicodeString = 18,
};

// One element of an open array of constants: a kind and a value. The C++
// type written at the call picks the kind, so a braced list reads as the
// library's [...]:
//
//   RaiseQELError({"CheckClass", obj, "is not", TEdit::StaticClass()});
//
// Texts are copied; objects, classes, pointers and interfaces are not owned.
class TVarRec {
public:
  TVarRec(std::nullptr_t) noexcept : kind_(vtPointer) {}
  template <class B>
    requires std::same_as<B, bool>
  TVarRec(B value) noexcept : kind_(vtBoolean) {
    value_.boolean = value;
  }
  TVarRec(char value) noexcept : kind_(vtChar) { value_.character = value; }
  TVarRec(char16_t value) noexcept : kind_(vtWideChar) { value_.wideChar = value; }
  // Integers of 32 bits and fewer are vtInteger (an unsigned one by its
  // bits); wider ones vtInt64, unsigned 64-bit vtQWord, as the library
  // passes them.
  template <std::integral I>
    requires(!std::same_as<I, bool> && !std::same_as<I, char> && !std::same_as<I, char16_t>)
  TVarRec(I value) noexcept {
    if constexpr (sizeof(I) <= 4) {
      kind_ = vtInteger;
      value_.integer = static_cast<std::int32_t>(value);
    } else if constexpr (std::is_unsigned_v<I> && sizeof(I) == 8) {
      kind_ = vtQWord;
      value_.qword = value;
    } else {
      kind_ = vtInt64;
      value_.int64 = static_cast<std::int64_t>(value);
    }
  }
  template <std::floating_point F>
  TVarRec(F value) noexcept : kind_(vtExtended) {
    value_.extended = static_cast<double>(value);
  }
  TVarRec(Currency value) noexcept : kind_(vtCurrency) { value_.currency = value.Raw; }
  TVarRec(const char* text) : kind_(vtPChar), text_(text ? text : "") {}
  TVarRec(const std::string& text) : kind_(vtAnsiString), text_(text) {}
  TVarRec(const char16_t* text) : kind_(vtPWideChar), wideText_(text ? text : u"") {}
  TVarRec(const std::u16string& text) : kind_(vtUnicodeString), wideText_(text) {}
  TVarRec(const Variant& value) : kind_(vtVariant), variant_(value) {}
  TVarRec(TClass cls) noexcept : kind_(vtClass) { value_.cls = cls; }
  // Objects (of any class), interfaces, and other pointers.
  template <class T>
    requires(!std::is_same_v<std::remove_cv_t<T>, char> &&
             !std::is_same_v<std::remove_cv_t<T>, char16_t> &&
             !std::is_same_v<std::remove_cv_t<T>, TClassInfo>)
  TVarRec(T* pointer) noexcept {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_base_of_v<TObject, U>) {
      kind_ = vtObject;
      value_.object = const_cast<TObject*>(static_cast<const TObject*>(pointer));
    } else if constexpr (std::is_base_of_v<IInterface, U>) {
      kind_ = vtInterface;
      value_.intf = const_cast<IInterface*>(static_cast<const IInterface*>(pointer));
    } else {
      kind_ = vtPointer;
      value_.pointer = const_cast<void*>(static_cast<const void*>(pointer));
    }
  }

  TVarRecKind Kind() const noexcept { return kind_; }
  std::int32_t VInteger() const noexcept { return value_.integer; }
  bool VBoolean() const noexcept { return value_.boolean; }
  char VChar() const noexcept { return value_.character; }
  char16_t VWideChar() const noexcept { return value_.wideChar; }
  double VExtended() const noexcept { return value_.extended; }
  Currency VCurrency() const noexcept { return Currency::FromRaw(value_.currency); }
  std::int64_t VInt64() const noexcept { return value_.int64; }
  std::uint64_t VQWord() const noexcept { return value_.qword; }
  void* VPointer() const noexcept { return value_.pointer; }
  TObject* VObject() const noexcept { return value_.object; }
  TClass VClass() const noexcept { return value_.cls; }
  IInterface* VInterface() const noexcept { return value_.intf; }
  // vtString, vtPChar and vtAnsiString.
  const std::string& VText() const noexcept { return text_; }
  // vtPWideChar, vtWideString and vtUnicodeString.
  const std::u16string& VWideText() const noexcept { return wideText_; }
  const Variant& VVariant() const noexcept { return variant_; }

  bool IsText() const noexcept { return kind_ == vtString || kind_ == vtPChar || kind_ == vtAnsiString; }

private:
  TVarRecKind kind_;
  union {
    std::int32_t integer;
    bool boolean;
    char character;
    char16_t wideChar;
    double extended;
    std::int64_t currency;  // raw ten-thousandths
    std::int64_t int64;
    std::uint64_t qword;
    void* pointer;
    TObject* object;
    TClass cls;
    IInterface* intf;
  } value_{.qword = 0};
  std::string text_;
  std::u16string wideText_;
  Variant variant_;
};

// ---- Error texts ----------------------------------------------------------------------

// Each element appended in order: " ... " and the element (texts in double
// quotes, an object as class name, "." and its published Name, a class by
// its name, a nil object or pointer as "nil"), a boolean as " .. True" or
// " .. False". Wide texts, currency, interfaces and 64-bit integers add
// nothing, nor does a pointer that is not nil. So every text begins with a
// blank.
std::string FormatErrorArgs(std::span<const TVarRec> args);
std::string FormatErrorArgs(std::initializer_list<TVarRec> args);

[[noreturn]] void RaiseQELError(std::span<const TVarRec> args);
[[noreturn]] void RaiseQELError(std::initializer_list<TVarRec> args);

// ---- Checks ---------------------------------------------------------------------------

// Being of a class always means of that class or of a descendant.

// The object; TQELError ("CheckNil", "Slf = nil") when it is nil.
TObject* CheckNil(TObject* object);
// The object; TQELError ("CheckClass", "Slf = nil", "is not", cls) for nil,
// ("CheckClass", object, "is not", cls) for an object of another class.
TObject* CheckClass(TObject* object, TClass cls);
// The same, but nil passes.
TObject* CheckClassOrNil(TObject* object, TClass cls);
// The object when it is of the class, else nil.
TObject* ClassOrNil(TObject* object, TClass cls) noexcept;
// Both assigned and the object of the class.
bool IsClassOf(const TObject* object, TClass cls) noexcept;
// As IsClassOf; found is the object when true, nil when false.
bool TryClassOf(TObject* object, TClass cls, TObject*& found) noexcept;

// Typed forms: CheckClass<TListDesc>(obj) answers a TListDesc*.
template <class T>
T* CheckNil(T* object) {
  if (!object) CheckNil(static_cast<TObject*>(nullptr));
  return object;
}
// The check that passes is made inline: the bindings check every instance
// they are handed; only the error goes out of line.
template <class T>
  requires std::is_base_of_v<TObject, T>
T* CheckClass(TObject* object) {
  if (object && object->InheritsFrom(T::StaticClass())) [[likely]]
    return static_cast<T*>(object);
  return static_cast<T*>(CheckClass(object, T::StaticClass()));
}
template <class T>
  requires std::is_base_of_v<TObject, T>
T* CheckClassOrNil(TObject* object) {
  if (!object || object->InheritsFrom(T::StaticClass())) [[likely]]
    return static_cast<T*>(object);
  return static_cast<T*>(CheckClassOrNil(object, T::StaticClass()));
}
template <class T>
  requires std::is_base_of_v<TObject, T>
T* ClassOrNil(TObject* object) noexcept {
  return static_cast<T*>(ClassOrNil(object, T::StaticClass()));
}
template <class T>
  requires std::is_base_of_v<TObject, T>
bool TryClassOf(TObject* object, T*& found) noexcept {
  TObject* any = nullptr;
  bool result = TryClassOf(object, T::StaticClass(), any);
  found = static_cast<T*>(any);
  return result;
}

// ---- Interface queries ----------------------------------------------------------------

// Every query sets *out to nil first; on success *out holds a reference
// taken with AddRef (release it with Release or ReleaseAndNil; components and
// the other uncounted implementers ignore both). A missing interface is never
// an error: the answer is false.

// The object's own interface table; then, for a component, its COM companion
// (VCLComObject), which must answer S_OK with a reference that is not nil.
bool GetIntf(TObject* object, const TGUID& iid, void** out);
// The object's own interface table only.
bool GetObjIntf(TObject* object, const TGUID& iid, void** out);
// The interface's QueryInterface; the interface is held during the call.
bool SupportsIntf(IInterface* intf, const TGUID& iid, void** out);
// The same under the name the script engine uses.
bool QueryIntf(IInterface* intf, const TGUID& iid, void** out);
// Through the object's IInterface from its table.
bool GetComponentIntf(TObject* object, const TGUID& iid, void** out);
// The component, then its owner, the owner's owner…: the first whose own
// table answers (companions are not asked).
bool OwnerGetIntf(TComponent* component, const TGUID& iid, void** out);
// The component, then its parent component, that one's parent…: own tables.
bool SelfOrParentsGetIntf(TComponent* component, const TGUID& iid, void** out);
// The owner, the owner's owner… (not the component itself): GetIntf.
bool OwnersGetIntf(TComponent* component, const TGUID& iid, void** out);
// The owner, then the owner's parent, that one's parent…: GetIntf.
bool OwnerParentsGetIntf(TComponent* component, const TGUID& iid, void** out);

// Presence only.
bool HasIntf(IInterface* intf, const TGUID& iid);
bool ObjHasIntf(TObject* object, const TGUID& iid);

// Typed forms: GetIntf(dataSet, &service) asks for I::IID.
template <class I>
  requires std::is_base_of_v<IInterface, I>
bool GetIntf(TObject* object, I** out) {
  return GetIntf(object, I::IID, reinterpret_cast<void**>(out));
}
template <class I>
  requires std::is_base_of_v<IInterface, I>
bool GetObjIntf(TObject* object, I** out) {
  return GetObjIntf(object, I::IID, reinterpret_cast<void**>(out));
}
template <class I>
  requires std::is_base_of_v<IInterface, I>
bool SupportsIntf(IInterface* intf, I** out) {
  return SupportsIntf(intf, I::IID, reinterpret_cast<void**>(out));
}
template <class I>
  requires std::is_base_of_v<IInterface, I>
bool OwnerGetIntf(TComponent* component, I** out) {
  return OwnerGetIntf(component, I::IID, reinterpret_cast<void**>(out));
}
template <class I>
  requires std::is_base_of_v<IInterface, I>
bool OwnersGetIntf(TComponent* component, I** out) {
  return OwnersGetIntf(component, I::IID, reinterpret_cast<void**>(out));
}

// ---- Owners of a class ----------------------------------------------------------------

// The first owner above the component (not the component itself) of the
// class; found is set only when there is one.
bool OwnersOfClass(TComponent* component, TClass cls, TComponent*& found);
// The owner, then the owner's parent chain.
bool OwnerParentsOfClass(TComponent* component, TClass cls, TComponent*& found);
// OwnersOfClass remembered in cache: searched only while cache is nil; a
// component found is linked with `component` for free notification, whose
// Notification must clear the cache when that owner goes.
bool CachedOwnerOfClass(TComponent* component, TClass cls, TComponent*& cache);
bool CachedOwnerParentOfClass(TComponent* component, TClass cls, TComponent*& cache);

// ---- Release --------------------------------------------------------------------------

// Drops the interface (intf becomes nil) and frees the component behind it.
// EIntfCastError "Interface not supported" when it gives no component.
void FreeIntfComponent(IInterface*& intf);

// ---- Published properties by name -------------------------------------------------

// The object first, the property name second (any case). A nil object, a
// missing property, a property of another kind and a read-only one (for the
// setters) or write-only one (for the getters) give the "absent" answer and
// change nothing; what a setter itself raises passes on.

// Integer, character, enumeration (booleans too), wide character, class (the
// object's bits) and interface kinds; 0 when absent.
Int64 GetOrdPropByName(const TObject* object, std::string_view name);
// The same kinds and 64-bit integers. A class property takes only the bits of
// a live object of its class (or 0), an interface property only those of a
// live object that implements its interface (or 0): anything else answers
// false, so a number from a script cannot plant an invented reference.
bool SetOrdPropByName(TObject* object, std::string_view name, Int64 value);
// String kinds; the empty text when absent.
std::string GetStrPropByName(const TObject* object, std::string_view name);
bool SetStrPropByName(TObject* object, std::string_view name, const std::string& value);
// A class property whose declared class is Cls or a descendant (any class for
// nil); nil otherwise.
TObject* GetObjectPropByName(const TObject* object, std::string_view name, TClass cls);
// As above, and Value must be an object of Cls and of the declared class; a
// nil Value is refused (false, the property unchanged).
bool SetObjectPropByName(TObject* object, std::string_view name, TClass cls, TObject* value);
// Events; the empty method when absent.
TMethod GetMethodPropByName(const TObject* object, std::string_view name);
bool SetMethodPropByName(TObject* object, std::string_view name, const TMethod& method);
bool SetMethodPropByName(TObject* object, std::string_view name, TObject* data, void* code);
// Ordinal kinds (64-bit integers included) take Text as a decimal integer, 0
// when it is not one; string kinds take Text itself; false for other kinds.
bool SetPropTextByName(TObject* object, std::string_view name, const std::string& text);

// Registers the class for streaming unless a class of its name is registered.
void RegisterClassOnce(TClass cls);

// ---- Names and texts of objects ---------------------------------------------------

// "Query1: TZQuery // Список": the class name of the object, after Name and
// ": " when there is a name, with " // " and Caption when there is a caption.
// An empty Name or Caption is taken from the published property of that name.
// The empty text for nil.
std::string ObjectDisplayName(std::string name, std::string caption, const TObject* object);
// "Module.Name" looks Name up in the global component Module; a plain name
// in Owner. Nil when nothing is found.
TComponent* FindComponentPath(TComponent* owner, const std::string& path);
// Moves the component to another owner (nil: none). Nothing for nil or when
// the owner does not change.
void ChangeOwner(TComponent* component, TComponent* newOwner);
// The name with every occurrence of its extension removed.
std::string RemoveFileExt(const std::string& fileName);
// The first Count lines joined by Separator; a Count of 0 or less means all.
std::string JoinStrings(const TStrings& strings, int count, const std::string& separator);
// Quote + Text + Quote with every quote inside doubled; FixBackquotes first
// turns every "`" into "'".
std::string QuoteText(const std::string& text, char quote, bool fixBackquotes);

// ---- Components, blobs, streams and files -----------------------------------------

// The routines that answer a text catch what goes wrong and answer its
// message (the empty text on success); the others let exceptions pass.

// The component as form text into the stream; nothing for nil.
void ComponentToTextStream(TComponent* component, TStream* stream);
std::string ComponentToText(TComponent* component);
// Reads form text into the component; false for nil.
bool TextToComponent(const std::string& text, TComponent* component);
// The component stored in a blob field as binary component data into the
// stream: a memo field holds form text, other blob fields the binary form.
// False for nil, a field that is no blob, or an empty memo.
bool BlobToComponentStream(TField* field, TStream* stream);
bool BlobToComponent(TField* field, TComponent* component);
// Stores the component into the blob field (form text into a memo), putting
// the field's data set into edit mode first. Nothing for nil or non-blob.
void ComponentToBlob(TComponent* component, TField* field);
// A blob field's content to and from the stream; other fields do nothing.
std::string BlobToStream(TField* field, TStream* stream);
std::string StreamToBlob(TStream* stream, TField* field);
std::string StringsToStream(TStrings* strings, TStream* stream);
// Writes the bytes of Text into a new file (an existing one is replaced);
// answers the error of a failed write. A file that cannot be created raises
// EFCreateError. (The run-time library's StringToFile takes its arguments the
// other way round and raises; hence the name.)
std::string TextToFile(const std::string& text, const std::string& fileName);

// ---- Variants ---------------------------------------------------------------------

// 1 for a value that is not an array; the length of an array's first
// dimension.
int VarElementCount(const Variant& v);
// The element Index places from the low bound, or for a negative Index from
// the end (-1 is the last). A value that is not an array is its own element
// 0 and -1; other indexes on it raise EVariantInvalidArgError.
Variant VarElement(const Variant& v, int index);
// The same number of elements and each pair equal, a pair of different types
// compared as texts: 1 equals "1" and a value equals a one-element array of
// it. (The run-time library's VarEquals compares two values by its own rules;
// hence the name.)
bool VarElementsEqual(const Variant& a, const Variant& b);
// The field type that holds values of the variant type; ftUnknown for none.
TFieldType VarTypeToFieldType(TVarType varType);
// The text that shows the value: numbers in display formats, dates with the
// user's separators, texts between Quote, booleans as "Да!" and "Нет!", a
// blank for empty, null and what has no display. PlainText gets the plain
// form of integers, floats and currency, and is empty for the rest.
std::string VarToDisplayText(const Variant& v, const std::string& quote, std::string& plainText);
std::string VarToDisplayText(const Variant& v, const std::string& quote);
// The value as it goes into SQL text: numbers with "." as the decimal point,
// booleans as 1 and 0, dates as yyyy-mm-dd hh:nn:ss, empty and null as the
// empty text, anything else as its text. Nothing is wrapped in quotes: the
// caller puts the value between apostrophes where it needs a literal, and
// every apostrophe inside is doubled so that the value cannot end it.
std::string VarToSQLText(const Variant& v);

// ---- Dates with the user's separators ---------------------------------------------

bool HasDateSeparator(const std::string& text);
bool HasTimeSeparator(const std::string& text);
// Every ":" of the pattern becomes the current time separator and every "."
// the current date separator.
std::string LocalDateTimePattern(const std::string& pattern);
std::string LocalFormatDateTime(const std::string& pattern, TDateTime value);

// ---- Fields bound by name ---------------------------------------------------------

// Fields and Names have the same length (EArgumentException if not). When
// the data set stands at its beginning or the first field is not bound yet,
// every field is bound anew with FindField (nil when missing); answers
// whether it bound. Called before each row, it binds once per pass.
bool BindFieldsOptional(TDataSet* dataSet, std::span<TField*> fields,
                        std::span<const std::string> names);
// The same with FieldByName, which raises for a missing field.
bool BindFields(TDataSet* dataSet, std::span<TField*> fields, std::span<const std::string> names);
// The positions of the named fields in the data set's field list.
void FieldIndexes(TDataSet* dataSet, std::span<int> indexes, std::span<const std::string> names);

// ---- Small conversions ------------------------------------------------------------

Integer MinInt(Integer a, Integer b) noexcept;
Integer MaxInt(Integer a, Integer b) noexcept;
// The live object whose bits are the decimal number Text; nil for anything
// that is not a live object. EConvertError for a text that is no integer.
TObject* StrToObj(const std::string& text);
// The decimal text of an object's bits (unique names are made of it), and of
// a number.
std::string PtrToStr(const TObject* object);
std::string PtrToStr(Int64 value);

// Colours (0x00BBGGRR, system colours 0x800000xx; the GUI layer's TColor).
using TColor = Integer;
// The colour's RGB value with each channel v moved up (lighter) or down
// (darker) by min(v div 2, 127 - v div 2): white and black stay, a middle
// grey of 128 becomes 191 or 65.
TColor LighterColor(TColor color);
TColor DarkerColor(TColor color);

}  // namespace qel
