/*
 * Checks typed events in both directions: bound to C++ methods, and bound to a sink that gets its
 * arguments as Variants, as a script routine would. The event types declared here cover const,
 * var, enum, array, record and object parameters, so that their type information and conversions
 * can be compared. TForm supplies published handlers and event properties, and TFakeSink records a
 * call and plays back prepared writes and an answer. A sink is reached through a TMethod made by
 * the event type's SinkMethod, which carries the conversion between the two sides.
 */
#include "platform/classes/events.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "platform/classes/component.h"

namespace qel {
namespace {

QEL_ENUM(TMood, mdCalm, mdAngry)

QEL_EVENT(TCloseQueryEvent, void, TObject* Sender, bool& CanClose);
QEL_EVENT(TCountEvent, Integer, TObject* Sender, const std::string& Text, Integer& Total, TMood Mood);
QEL_EVENT(TLookupEvent, bool, TObject* Root, const std::string& AName, TMethod& Method);
QEL_EVENT(TArrayEvent, Variant, TObject* Slf, std::span<Variant> S);
QEL_EVENT(TPickEvent, void, TObject* Sender, TComponent*& Picked);

class TForm : public TComponent {
  QEL_CLASS(TForm, TComponent)

public:
  explicit TForm(TComponent* owner) : TComponent(owner) {}
  void FormCloseQuery(TObject*, bool& canClose) { canClose = allowClose; }
  // The total is a var parameter, so the caller sees the sum as well as the result. With a total
  // of 1 and the text "abc" it becomes 4 and the result is 8.
  Integer Count(TObject*, const std::string& text, Integer& total, TMood) {
    total += static_cast<Integer>(text.size());
    return total * 2;
  }
  bool allowClose = false;
  TCloseQueryEvent OnCloseQuery;
  TCountEvent OnCount;
};
QEL_RTTI(TForm) {
  c.Property("OnCloseQuery", &TForm::OnCloseQuery, &TForm::OnCloseQuery);
  c.Property("OnCount", &TForm::OnCount, &TForm::OnCount);
  c.Method<&TForm::FormCloseQuery>("FormCloseQuery");
  c.Method<&TForm::Count>("Count");
}

// Stands for a script routine: records what it gets, answers what it is told.
class TFakeSink : public TComponent, public IEventSink {
  QEL_CLASS(TFakeSink, TComponent)

public:
  explicit TFakeSink(TComponent* owner) : TComponent(owner) {}
  // The arguments are copied before the prepared writes go in, so the record shows what came in
  // and not what was sent back. The index of a write counts from 0 and includes Sender.
  void Invoke(const TMethodTypeInfo& type, Variant* args, int count, Variant* result) override {
    typeName = type.Name();
    received.assign(args, args + count);
    for (const auto& [index, value] : writes) args[index] = value;
    *result = answer;
  }
  std::string typeName;
  std::vector<Variant> received;
  std::vector<std::pair<int, Variant>> writes;
  Variant answer;
};
QEL_RTTI(TFakeSink) {}

TEST(Events, MethodTypeInformation) {
  const TMethodTypeInfo& info = TCountEvent::TypeInfo();
  EXPECT_STREQ(info.Name(), "TCountEvent");
  EXPECT_EQ(info.Kind(), tkMethod);
  EXPECT_EQ(info.MethodKind(), mkFunction);
  EXPECT_EQ(info.ResultTypeName(), "LongInt");
  struct Expected {
    TParamFlags flags;
    const char* name;
    const char* type;
  };
  // A const reference gives pfConst, a plain reference pfVar, and a parameter passed by value no
  // flag.
  const Expected expected[] = {
      {0, "Sender", "TObject"}, {pfConst, "Text", "AnsiString"}, {pfVar, "Total", "LongInt"}, {0, "Mood", "TMood"}};
  ASSERT_EQ(info.ParamCount(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const TParamInfo& param = info.Params()[static_cast<std::size_t>(i)];
    EXPECT_EQ(param.Flags, expected[i].flags);
    EXPECT_EQ(param.Name, expected[i].name);
    EXPECT_EQ(param.TypeName, expected[i].type);
  }
  EXPECT_EQ(TNotifyEvent::TypeInfo().MethodKind(), mkProcedure);
  EXPECT_EQ(TNotifyEvent::TypeInfo().ResultType(), nullptr);
  const TMethodTypeInfo& arrays = TArrayEvent::TypeInfo();
  // A span counts as an open array that can be written to, and its type name is that of the
  // element.
  EXPECT_EQ(arrays.Params()[1].Flags, pfVar | pfArray);
  EXPECT_EQ(arrays.Params()[1].TypeName, "Variant");
  EXPECT_EQ(TLookupEvent::TypeInfo().Params()[2].TypeName, "TMethod");
  // The lookup ignores case and returns the very object that the event type itself uses, not a
  // copy.
  EXPECT_EQ(FindMethodType("tcountevent"), &info);
  EXPECT_EQ(FindMethodType("TNoSuchEvent"), nullptr);
}

TEST(Events, CppMethodsBindTyped) {
  TForm form(nullptr);
  TCloseQueryEvent event;
  bool canClose = true;
  event(&form, canClose);  // empty: nothing happens
  EXPECT_TRUE(canClose);
  event = EventOf<&TForm::FormCloseQuery>(&form);
  EXPECT_TRUE(event.Assigned());
  event(&form, canClose);
  EXPECT_FALSE(canClose);
  EXPECT_EQ(event.Method().Data, &form);
  // The same code as the published method of that name.
  EXPECT_EQ(event.Method().Code, form.MethodAddress("FormCloseQuery"));
}

TEST(Events, PublishedMethodBoundByName) {
  TForm form(nullptr);
  const TPropInfo& prop = FindPropInfo(&form, "OnCount");
  const auto& type = static_cast<const TMethodTypeInfo&>(*prop.PropType());
  const TMethodInfo* handler = FindPublishedMethod(form.ClassType(), "count");
  ASSERT_NE(handler, nullptr);
  // The code pointer bound below carries no signature of its own, so the shapes are compared
  // first. A handler for OnCount does not fit OnCloseQuery.
  ASSERT_TRUE(type.Fits(*handler));
  EXPECT_FALSE(TCloseQueryEvent::TypeInfo().Fits(*handler));
  SetMethodProp(&form, prop, TMethod{handler->Code, &form});
  Integer total = 1;
  EXPECT_EQ(form.OnCount(&form, "abc", total, mdCalm), 8);
  EXPECT_EQ(total, 4);
}

TEST(Events, SinkReceivesVariantsAndWritesBack) {
  TForm form(nullptr);
  TFakeSink sink(nullptr);
  const TPropInfo& prop = FindPropInfo(&form, "OnCount");
  const auto& type = static_cast<const TMethodTypeInfo&>(*prop.PropType());
  SetMethodProp(&form, prop, type.SinkMethod(&sink));
  EXPECT_EQ(GetMethodProp(&form, prop).Code, type.SinkCode());

  // Position 2 is Total, after Sender and Text. The sink gets 5 there and writes 41, and the text
  // "7" it answers with becomes the integer 7.
  sink.writes = {{2, Variant(41)}};
  sink.answer = Variant("7");
  Integer total = 5;
  Integer result = form.OnCount(&form, "text", total, mdAngry);
  EXPECT_EQ(sink.typeName, "TCountEvent");
  ASSERT_EQ(sink.received.size(), 4u);
  EXPECT_EQ(VariantToObject(sink.received[0]), &form);
  EXPECT_EQ(sink.received[1].AsString(), "text");
  EXPECT_EQ(sink.received[2].AsInteger(), 5);
  // The enum travels as its ordinal, and mdAngry is the second value, so 1.
  EXPECT_EQ(sink.received[3].AsInteger(), 1);
  EXPECT_EQ(total, 41);  // the var argument came back
  EXPECT_EQ(result, 7);  // the result converted from the Variant

  // A sink that leaves a var argument alone leaves it as it was.
  sink.writes.clear();
  sink.answer = Variant(0);
  form.OnCount(&form, "", total, mdCalm);
  EXPECT_EQ(total, 41);
}

TEST(Events, SinkConversionsOfRecordsArraysAndObjects) {
  TFakeSink sink(nullptr);
  TForm form(nullptr);
  TLookupEvent lookup(TLookupEvent::TypeInfo().SinkMethod(&sink));
  TMethod found;
  // A TMethod has no Variant form of its own, so it is packed on the way in and unpacked into the
  // var parameter on the way out.
  sink.writes = {{2, MethodToVariant(MethodOf<&TForm::FormCloseQuery>(&form))}};
  sink.answer = Variant(true);
  EXPECT_TRUE(lookup(&form, "FormCloseQuery", found));
  EXPECT_EQ(found.Data, &form);

  TArrayEvent arrays(TArrayEvent::TypeInfo().SinkMethod(&sink));
  std::vector<Variant> values{Variant(1), Variant("b")};
  // The whole array goes back as one Variant, and its elements are then copied into the caller's
  // vector, which the span refers to.
  sink.writes = {{1, VarArrayOf({Variant(10), Variant("z")})}};
  sink.answer = Variant(3.5);
  Variant answer = arrays(&form, values);
  EXPECT_EQ(answer.AsDouble(), 3.5);
  EXPECT_EQ(VarArrayHighBound(sink.received[1], 1), 1);
  EXPECT_EQ(values[0].AsInteger(), 10);
  EXPECT_EQ(values[1].AsString(), "z");

  // An object written back must be a live object of the parameter's class.
  TPickEvent pick(TPickEvent::TypeInfo().SinkMethod(&sink));
  TComponent* picked = nullptr;
  sink.writes = {{1, ObjectToVariant(&form)}};
  pick(&form, picked);
  EXPECT_EQ(picked, &form);
  TObject stranger;
  // The object is live but is a TObject, not the TComponent that the parameter asks for, so the
  // write is refused with an exception.
  sink.writes = {{1, ObjectToVariant(&stranger)}};
  EXPECT_THROW(pick(&form, picked), EInvalidCast);

  TObject notASink;
  // An object that is no event sink is refused when the method is made, before any event could
  // call it.
  EXPECT_THROW(TNotifyEvent::TypeInfo().SinkMethod(&notASink), EInvalidCast);
}

TEST(Events, SinkMethodsTravelInVariants) {
  TFakeSink sink(nullptr);
  TMethod method = TNotifyEvent::TypeInfo().SinkMethod(&sink);
  EXPECT_EQ(VariantToMethod(MethodToVariant(method)), method);
}

// events_twin_test.cpp has a handler class of this name too; each file's
// events must reach the handler of its own class.
struct TwinHandler : TObject {
  int clicks = 0;
  void Click(TObject*) { ++clicks; }
};

TEST(EventsTest, AHandlerClassNamedAsAnotherFilesOneKeepsItsOwnMethods) {
  // The layout differs from that of the class with the same name, so a thunk taken from the other
  // one would treat this counter as a different member.
  TwinHandler handler;
  TNotifyEvent event = EventOf<&TwinHandler::Click>(&handler);
  event(nullptr);
  EXPECT_EQ(handler.clicks, 1);
}

}  // namespace
}  // namespace qel
