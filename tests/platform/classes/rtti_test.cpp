/*
 * Checks the run-time type information of published properties, methods, fields and interfaces.
 * The QEL_RTTI blocks tie names to members and add defaults, stored conditions and type names;
 * TEverything does this for many kinds of property on top of those it inherits. The tests then
 * work by name, through typed accessors, through Variants or through the descriptors that
 * FindPropInfo and its relatives return, and compare the outcome with the plain members.
 * Descriptors belong to the class, while each test makes its own objects, so a write in one test
 * does not show in another.
 */
#include "platform/classes/rtti.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/classes/component.h"
#include "platform/classes/events.h"
#include "platform/classes/intf.h"

namespace qel {
namespace {

QEL_ENUM(TShade, shLight, shMedium, shDark)
QEL_SET(TShades, TShade)

class IProbe : public IInterface {
public:
  // Supports looks an interface up by this number, so no other interface may use the same one.
  static constexpr TGUID IID{0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
  virtual int Answer() = 0;

protected:
  // Protected, so that code holding an IProbe pointer cannot delete the object behind it; a
  // component's lifetime is the business of its owner.
  ~IProbe() = default;
};

class TBase : public TComponent {
  QEL_CLASS(TBase, TComponent)

public:
  explicit TBase(TComponent* owner) : TComponent(owner) {}
  Integer Count() const { return count_; }
  void SetCount(Integer value) { count_ = value; }
  Integer count_ = 0;
};

QEL_RTTI(TBase) {
  c.Property("Count", &TBase::Count, &TBase::SetCount).Default(0);
}

// One published property of every kind.
class TEverything : public TBase, public IProbe {
  QEL_CLASS(TEverything, TBase)
  QEL_INTERFACES

public:
  explicit TEverything(TComponent* owner) : TBase(owner) {}
  int Answer() override { return 42; }

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& value) { caption_ = value; ++captionWrites; }
  // Asked by IsStoredProp with the current value: the text "default" need not be saved, others
  // must be.
  bool IsCaptionStored() const { return caption_ != "default"; }
  void Click(TObject* sender) { clickedBy = sender; }
  // The additional bool& gives it a signature other than that of TNotifyEvent, which Fits has to
  // detect.
  void Handle(TObject*, bool& handled) { handled = true; }

  std::string caption_;
  int captionWrites = 0;
  bool Flag = false;
  char Letter = 'a';
  TShade Shade = shMedium;
  TShades Shades;
  double Ratio = 0;
  double When = 0;
  Currency Money;
  Int64 Big = 0;
  Variant Value;
  TComponent* Link = nullptr;
  IProbe* Probe = nullptr;
  TNotifyEvent OnClick;
  Word Small = 0;
  Integer ReadOnly = 7;
  Integer writeOnly = 0;
  void SetWriteOnly(Integer value) { writeOnly = value; }
  TComponent* Button1 = nullptr;
  TObject* clickedBy = nullptr;
};

QEL_RTTI(TEverything) {
  // Reads and writes through methods. The entries from Flag to Small name a data member twice
  // instead, once for reading and once for writing.
  c.Property("Caption", &TEverything::Caption, &TEverything::SetCaption).Stored(&TEverything::IsCaptionStored);
  c.Property("Flag", &TEverything::Flag, &TEverything::Flag).Default(false);
  c.Property("Letter", &TEverything::Letter, &TEverything::Letter);
  c.Property("Shade", &TEverything::Shade, &TEverything::Shade).Default(shMedium);
  c.Property("Shades", &TEverything::Shades, &TEverything::Shades);
  c.Property("Ratio", &TEverything::Ratio, &TEverything::Ratio);
  // The member is a plain double and would be published as Double, like Ratio. The type named here
  // makes it a TDateTime, and GetPropValue then returns a varDate.
  c.Property("When", &TEverything::When, &TEverything::When).Type(DateTimeTypeInfo());
  c.Property("Money", &TEverything::Money, &TEverything::Money);
  c.Property("Big", &TEverything::Big, &TEverything::Big);
  c.Property("Value", &TEverything::Value, &TEverything::Value);
  c.Property("Link", &TEverything::Link, &TEverything::Link);
  c.Property("Probe", &TEverything::Probe, &TEverything::Probe);
  c.Property("OnClick", &TEverything::OnClick, &TEverything::OnClick);
  c.Property("Small", &TEverything::Small, &TEverything::Small);
  // A single accessor makes the property read-only; WriteOnlyProperty is the opposite case, with a
  // setter alone.
  c.Property("ReadOnly", &TEverything::ReadOnly);
  c.WriteOnlyProperty("WriteOnly", &TEverything::SetWriteOnly);
  // Published again: the ancestor's place, this class's default.
  c.Property("Count", &TBase::Count, &TBase::SetCount).Default(5);
  c.Method<&TEverything::Click>("Click");
  c.Method<&TEverything::Handle>("Handle");
  c.Field("Button1", &TEverything::Button1);
  // Puts IProbe into the table that Supports searches for this class; TBase has no such entry and
  // must not be found to support it.
  c.Implements<IProbe>();
}

std::vector<std::string> Names(TClass cls) {
  std::vector<std::string> names;
  for (const TPropInfo* prop : GetPropList(cls)) names.push_back(prop->Name());
  return names;
}

TEST(Rtti, PropertiesInDeclarationOrderAncestorsFirst) {
  EXPECT_EQ(Names(TBase::StaticClass()), (std::vector<std::string>{"Name", "Tag", "Count"}));
  // Name and Tag are inherited from TComponent. Count stays third although TEverything publishes
  // it after WriteOnly.
  EXPECT_EQ(Names(TEverything::StaticClass()),
            (std::vector<std::string>{"Name", "Tag", "Count", "Caption", "Flag", "Letter", "Shade",
                                      "Shades", "Ratio", "When", "Money", "Big", "Value", "Link", "Probe",
                                      "OnClick", "Small", "ReadOnly", "WriteOnly"}));
  const TPropInfo* count = GetPropInfo(TEverything::StaticClass(), "count");
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->DeclaringClass(), TEverything::StaticClass());
  EXPECT_EQ(count->Default(), 5);
  // Publishing Count again made a second descriptor; the one of TBase keeps its own default.
  EXPECT_EQ(GetPropInfo(TBase::StaticClass(), "Count")->Default(), 0);
  EXPECT_EQ(count->Index(), 2);
  EXPECT_EQ(GetPropInfo(TEverything::StaticClass(), "Nope"), nullptr);
}

TEST(Rtti, KindsAndTypeNames) {
  struct Case {
    const char* prop;
    TTypeKind kind;
    const char* type;
  };
  // Kind and type name are separate facts: Double, TDateTime and Currency share tkFloat, LongInt
  // and Word share tkInteger, and only the name tells them apart.
  const Case cases[] = {
      {"Name", tkAString, "AnsiString"},  {"Tag", tkInteger, "LongInt"},
      {"Flag", tkBool, "Boolean"},        {"Letter", tkChar, "Char"},
      {"Shade", tkEnumeration, "TShade"}, {"Shades", tkSet, "TShades"},
      {"Ratio", tkFloat, "Double"},       {"When", tkFloat, "TDateTime"},
      {"Money", tkFloat, "Currency"},     {"Big", tkInt64, "Int64"},
      {"Value", tkVariant, "Variant"},    {"Link", tkClass, "TComponent"},
      {"Probe", tkInterface, "IProbe"},   {"OnClick", tkMethod, "TNotifyEvent"},
      {"Small", tkInteger, "Word"},
  };
  TEverything object(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prop);
    const TPropInfo& prop = FindPropInfo(&object, c.prop);
    EXPECT_EQ(prop.Kind(), c.kind);
    EXPECT_STREQ(TypeName(prop.PropType()), c.type);
  }
  // A set's type leads to the type of its elements. That is the same descriptor TypeInfo<TShade>()
  // returns, so comparing pointers is enough.
  const auto* shades = static_cast<const TSetTypeInfo*>(FindPropInfo(&object, "Shades").PropType());
  EXPECT_EQ(shades->CompType(), TypeInfo<TShade>());
  EXPECT_EQ(GetEnumName(TypeInfo<TShade>(), 2), "shDark");
  EXPECT_EQ(GetEnumValue(TypeInfo<TShade>(), "SHLIGHT"), 0);
  EXPECT_EQ(GetEnumValue(TypeInfo<TShade>(), "shBright"), -1);
  // 3 is one past shDark. An unknown number gives an empty name and an unknown name gives -1;
  // neither look-up throws.
  EXPECT_EQ(GetEnumName(TypeInfo<TShade>(), 3), "");
}

TEST(Rtti, TypedAccessByNameWithoutRegardToCase) {
  TEverything object(nullptr);
  TComponent other(nullptr);
  SetStrProp(&object, "CAPTION", "Hello");
  SetOrdProp(&object, "flag", 1);
  SetOrdProp(&object, "Letter", 'Z');
  SetEnumProp(&object, "shade", "SHDARK");
  SetSetProp(&object, "Shades", "[shLight, shDark]");
  SetFloatProp(&object, "Ratio", 2.5);
  // 2 to the power of 40 needs more than 32 bits, so a narrower step on the way would show.
  SetInt64Prop(&object, "Big", 1LL << 40);
  SetVariantProp(&object, "Value", Variant("text"));
  SetObjectProp(&object, "Link", &other);
  SetInterfaceProp(&object, "Probe", static_cast<IProbe*>(&object));
  // GetOrdProp would throw for this property, so the result is checked in the member.
  SetOrdProp(&object, "WriteOnly", 9);

  EXPECT_EQ(object.Caption(), "Hello");
  EXPECT_TRUE(object.Flag);
  EXPECT_EQ(object.Letter, 'Z');
  EXPECT_EQ(object.Shade, shDark);
  EXPECT_EQ(object.Shades, (TShades{shLight, shDark}));
  EXPECT_EQ(object.Big, 1LL << 40);
  EXPECT_EQ(object.Link, &other);
  EXPECT_EQ(object.Probe->Answer(), 42);
  EXPECT_EQ(object.writeOnly, 9);

  EXPECT_EQ(GetStrProp(&object, "caption"), "Hello");
  EXPECT_EQ(GetOrdProp(&object, "Flag"), 1);
  EXPECT_EQ(GetEnumProp(&object, "Shade"), "shDark");
  // A Boolean can be read like an enumeration and gives the name of its value.
  EXPECT_EQ(GetEnumProp(&object, "Flag"), "True");
  EXPECT_EQ(GetSetProp(&object, "Shades"), "shLight,shDark");
  EXPECT_EQ(GetSetProp(&object, "Shades", true), "[shLight,shDark]");
  // As an ordinal, a set is a mask with one bit for each element: shLight is bit 0 and shDark bit
  // 2, so 1 + 4 = 5.
  EXPECT_EQ(GetOrdProp(&object, "Shades"), 5);
  EXPECT_DOUBLE_EQ(GetFloatProp(&object, "Ratio"), 2.5);
  EXPECT_EQ(GetInt64Prop(&object, "Big"), 1LL << 40);
  EXPECT_EQ(GetVariantProp(&object, "Value").AsString(), "text");
  EXPECT_EQ(GetObjectProp(&object, "Link"), &other);
  // The third argument demands a class. other is a plain TComponent and no TEverything, so the
  // result is null and not an error.
  EXPECT_EQ(GetObjectProp(&object, "Link", TEverything::StaticClass()), nullptr);
  EXPECT_EQ(GetOrdProp(&object, "Link"), ObjectToBits(&other));
  // The property holds the IProbe part of the object, so the expected pointer takes the same way,
  // first to IProbe and then to IInterface.
  EXPECT_EQ(GetInterfaceProp(&object, "Probe"), static_cast<IInterface*>(static_cast<IProbe*>(&object)));
}

TEST(Rtti, ValuesThroughVariants) {
  TEverything object(nullptr);
  TComponent other(nullptr);
  // Enumerations accept a name or a number, and sets a list of names with or without brackets.
  SetPropValue(&object, "Shade", Variant("shLight"));
  EXPECT_EQ(object.Shade, shLight);
  SetPropValue(&object, "Shade", Variant(2));
  EXPECT_EQ(object.Shade, shDark);
  SetPropValue(&object, "Shades", Variant("shMedium"));
  EXPECT_EQ(object.Shades, TShades{shMedium});
  SetPropValue(&object, "Flag", Variant("True"));
  EXPECT_TRUE(object.Flag);
  // Of a longer text a Char takes the first character.
  SetPropValue(&object, "Letter", Variant("xyz"));
  EXPECT_EQ(object.Letter, 'x');
  SetPropValue(&object, "Count", Variant("12"));
  EXPECT_EQ(object.Count(), 12);
  SetPropValue(&object, "Link", ObjectToVariant(&other));
  EXPECT_EQ(object.Link, &other);
  // Null clears an object reference.
  SetPropValue(&object, "Link", Variant::Null());
  EXPECT_EQ(object.Link, nullptr);
  // Compared as the raw integer, so a detour through a floating-point number could not hide a
  // rounding error.
  SetPropValue(&object, "Money", Variant(Currency::FromRaw(12345)));
  EXPECT_EQ(object.Money.Raw, 12345);
  SetPropValue(&object, "When", Variant::FromDate(45000.5));
  EXPECT_DOUBLE_EQ(object.When, 45000.5);

  EXPECT_EQ(GetPropValue(&object, "Shade").AsString(), "shDark");
  // Passing false asks for the number instead of the name. A Boolean needs no such choice: it
  // comes as varBoolean.
  EXPECT_EQ(GetPropValue(&object, "Shade", false).AsInteger(), 2);
  EXPECT_EQ(GetPropValue(&object, "Shades").AsString(), "shMedium");
  EXPECT_EQ(GetPropValue(&object, "Flag").VarType(), varBoolean);
  EXPECT_EQ(GetPropValue(&object, "Letter").AsString(), "x");
  EXPECT_EQ(GetPropValue(&object, "When").VarType(), varDate);
  EXPECT_EQ(GetPropValue(&object, "Money").VarType(), varCurrency);
  EXPECT_EQ(GetPropValue(&object, "Big").VarType(), varInt64);
  EXPECT_EQ(GetPropValue(&object, "Count").VarType(), varInteger);
  // Objects and methods travel and come back.
  SetPropValue(&object, "Link", ObjectToVariant(&other));
  EXPECT_EQ(VariantToObject(GetPropValue(&object, "Link")), &other);
  object.OnClick = EventOf<&TEverything::Click>(&object);
  // The event is saved, cleared and restored from the Variant. The call after that proves that
  // both the code and the receiving object came back.
  Variant method = GetPropValue(&object, "OnClick");
  object.OnClick = nullptr;
  SetPropValue(&object, "OnClick", method);
  object.OnClick(&other);
  EXPECT_EQ(object.clickedBy, &other);
}

TEST(Rtti, BadInputRaisesTheLibrarysErrors) {
  TEverything object(nullptr);
  // A TObject that is not a component, so Link, whose type is TComponent, must refuse it.
  TObject stranger;
  TEverything* dead = new TEverything(nullptr);
  // Only the number remains after the delete. Writing it to Link has to fail, or the property
  // would hold a pointer to freed memory.
  Int64 deadBits = ObjectToBits(dead);
  delete dead;
  struct Case {
    const char* what;
    std::function<void()> action;
    const char* message;
  };
  // The range cases lie one past the end: TShade has the values 0 to 2, a set of three elements
  // the masks 0 to 7, a Boolean 0 and 1. The messages for a wrong kind name the property's actual
  // type, not the one asked for.
  const std::vector<Case> cases = {
      {"unknown property", [&] { GetOrdProp(&object, "Nope"); }, "Unknown property: \"Nope\""},
      {"unknown property by Variant", [&] { SetPropValue(&object, "Nope", Variant(1)); },
       "Unknown property: \"Nope\""},
      {"string as ordinal", [&] { GetOrdProp(&object, "Caption"); }, "Invalid property type: AnsiString"},
      {"ordinal as string", [&] { SetStrProp(&object, "Count", "1"); }, "Invalid property type: LongInt"},
      {"float as object", [&] { GetObjectProp(&object, "Ratio"); }, "Invalid property type: Double"},
      {"unknown enumeration value", [&] { SetEnumProp(&object, "Shade", "shBright"); },
       "Unknown enumeration value: \"shBright\""},
      {"unknown name in a set", [&] { SetSetProp(&object, "Shades", "[shLight,bogus]"); },
       "Unknown enumeration value: \"bogus\""},
      {"enumeration out of range", [&] { SetOrdProp(&object, "Shade", 3); }, "Invalid property value"},
      {"set out of range", [&] { SetOrdProp(&object, "Shades", 8); }, "Invalid property value"},
      {"boolean out of range", [&] { SetOrdProp(&object, "Flag", 2); }, "Invalid property value"},
      {"object of another class", [&] { SetObjectProp(&object, "Link", &stranger); }, "Invalid property value"},
      {"read-only", [&] { SetOrdProp(&object, "ReadOnly", 1); }, "Property is read-only"},
      {"write-only", [&] { GetOrdProp(&object, "WriteOnly"); }, "Property is write-only"},
      {"nil instance", [&] { GetOrdProp(nullptr, *GetPropInfo(TEverything::StaticClass(), "Count")); },
       "Invalid property value"},
      {"instance of another class",
       [&] {
         // The descriptor's getter reads count_, which a plain TComponent does not have. The
         // instance's class must therefore be checked before the getter runs.
         TComponent plain(nullptr);
         GetOrdProp(&plain, *GetPropInfo(TEverything::StaticClass(), "Count"));
       },
       "Invalid property value"},
      {"freed object", [&] { SetPropValue(&object, "Link", Variant(deadBits)); }, "Invalid pointer operation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.action();
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  // This text passes the property look-up and fails in the conversion to a number, hence the
  // Variant's own error class.
  EXPECT_THROW(SetPropValue(&object, "Count", Variant("abc")), EVariantError);
  // Refused writes must leave the object as it was: Shade still has its initial value and Link is
  // still null.
  EXPECT_EQ(object.Shade, shMedium);
  EXPECT_EQ(object.Link, nullptr);
}

TEST(Rtti, StoredAndDefaults) {
  TEverything object(nullptr);
  const TPropInfo& caption = FindPropInfo(&object, "Caption");
  object.SetCaption("default");
  EXPECT_FALSE(IsStoredProp(&object, caption));
  object.SetCaption("other");
  EXPECT_TRUE(IsStoredProp(&object, caption));
  // A stored condition and a default are independent of each other: Caption has the first without
  // the second, Shade has a default.
  EXPECT_FALSE(caption.HasDefault());
  const TPropInfo& shade = FindPropInfo(&object, "Shade");
  EXPECT_TRUE(shade.HasDefault());
  EXPECT_EQ(shade.Default(), shMedium);
  EXPECT_TRUE(FindPropInfo(&object, "ReadOnly").IsReadable());
  EXPECT_FALSE(FindPropInfo(&object, "ReadOnly").IsWritable());
  EXPECT_FALSE(FindPropInfo(&object, "WriteOnly").IsReadable());
}

TEST(Rtti, SetTexts) {
  const TTypeInfo* shades = TypeInfo<TShades>();
  EXPECT_EQ(SetToString(shades, 0), "");
  // 7 is 1 + 2 + 4, the mask with all three elements. Brackets appear only on request, though
  // StringToSet reads both forms.
  EXPECT_EQ(SetToString(shades, 7, true), "[shLight,shMedium,shDark]");
  EXPECT_EQ(StringToSet(shades, ""), 0);
  EXPECT_EQ(StringToSet(shades, "[]"), 0);
  // Order, blanks and letter case do not matter: bits 2 and 0 again give 5.
  EXPECT_EQ(StringToSet(shades, " shdark , shLIGHT "), 5);
}

TEST(Rtti, PublishedMethodsAndFields) {
  TEverything form(nullptr);
  void* code = form.MethodAddress("CLICK");
  ASSERT_NE(code, nullptr);
  // The answer has the published spelling, not the one used for the search.
  EXPECT_EQ(form.MethodName(code), "Click");
  EXPECT_EQ(form.MethodAddress("Missing"), nullptr);
  EXPECT_EQ(form.MethodName(nullptr), "");

  // A handler named in form text: the published method's code with the form
  // as data, when its signature fits the event's type.
  const TMethodInfo* click = FindPublishedMethod(TEverything::StaticClass(), "click");
  const TMethodInfo* handle = FindPublishedMethod(TEverything::StaticClass(), "Handle");
  // A TMethod is just a code address and an object and carries no signature. Fits has to be asked
  // before the two are joined, because a call with the wrong parameters would be undefined.
  EXPECT_TRUE(TNotifyEvent::TypeInfo().Fits(*click));
  EXPECT_FALSE(TNotifyEvent::TypeInfo().Fits(*handle));
  SetMethodProp(&form, "OnClick", TMethod{click->Code, &form});
  TComponent sender(nullptr);
  form.OnClick(&sender);
  EXPECT_EQ(form.clickedBy, &sender);
  EXPECT_EQ(form.MethodName(GetMethodProp(&form, "OnClick").Code), "Click");

  // A published field lets a pointer member be filled by name, without the caller knowing where in
  // the object it lies.
  const TFieldInfo* field = FindPublishedField(TEverything::StaticClass(), "BUTTON1");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->FieldClass(), TComponent::StaticClass());
  field->Set(&form, &sender);
  EXPECT_EQ(form.Button1, &sender);
  EXPECT_EQ(field->Get(&form), &sender);
  TObject plain;
  // A plain TObject is not of the field's class, TComponent; storing it would leave a pointer of
  // the wrong type in Button1.
  EXPECT_THROW(field->Set(&form, &plain), EPropertyError);
  // The search does not go down to descendants: what TEverything publishes is unknown to TBase.
  EXPECT_EQ(FindPublishedField(TBase::StaticClass(), "Button1"), nullptr);
}

TEST(Rtti, InterfaceTable) {
  TEverything object(nullptr);
  IProbe* probe = nullptr;
  // Asked of an object, Supports also delivers the interface pointer; asked of a class, as below,
  // it only answers yes or no.
  ASSERT_TRUE(Supports(&object, &probe));
  EXPECT_EQ(probe->Answer(), 42);
  EXPECT_EQ(probe->AddRef(), -1);  // components live by their owners
  EXPECT_TRUE(Supports(TEverything::StaticClass(), IProbe::IID));
  EXPECT_FALSE(Supports(TBase::StaticClass(), IProbe::IID));
  // TBase publishes no interface itself, so this one is found through its ancestors.
  EXPECT_TRUE(Supports(TBase::StaticClass(), IInterfaceComponentReference::IID));
}

}  // namespace
}  // namespace qel
