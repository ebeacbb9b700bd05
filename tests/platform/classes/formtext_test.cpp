/*
 * Turns form text into live component trees and back, and compares what comes out at either end.
 * The fixture's Read builds a form with an optional hook on the reader, Widget picks an owned
 * component out by name, and WriteComponentToText gives the text that is compared. References that
 * leave a form are looked up by FindModule in the shared modules() list, which a test fills by
 * hand and TearDown empties. Failed reads are measured with LiveObjectCount before and after, so a
 * leaked component shows up as a changed count.
 */
#include "platform/classes/formtext.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "formtext_fixture.h"
#include "platform/classes/streams.h"
#include "platform/rtl/strutils.h"

namespace qel {
namespace {

using namespace fixture;

class FormText : public ::testing::Test {
protected:
  // Runs before each test, so the class registration has to bear being repeated. The module lookup
  // is added here and taken out again in TearDown, and the two calls must stay paired.
  void SetUp() override {
    RegisterFixtureClasses();
    RegisterFindGlobalComponentProc(&FindModule);
  }
  void TearDown() override {
    // By now the test's smart pointers have freed their forms and the list may hold stale
    // pointers. The lookup is therefore removed first, and clearing the list never touches what
    // its entries point at.
    UnregisterFindGlobalComponentProc(&FindModule);
    modules().clear();
  }

  // Modules other forms may refer to by name.
  static std::vector<TComponent*>& modules() {
    // Static because FindModule is registered as a plain function and has no fixture object to
    // reach. The list holds borrowed pointers, and the forms stay owned by the test.
    static std::vector<TComponent*> list;
    return list;
  }
  static TComponent* FindModule(const std::string& name) {
    // The first match in order of adding wins. Null means the module is not known yet, which
    // leaves the reference waiting instead of failing the read.
    for (TComponent* m : modules())
      if (SameText(m->Name(), name)) return m;
    return nullptr;
  }

  static std::unique_ptr<TTestForm> Read(const std::string& text, const TReaderSetup& setup = {}) {
    // The cast is unchecked, so the root class in the text must be TTestForm or derive from it.
    // With a null root the reader makes the form and the caller gets ownership; if the read
    // throws, no pointer reaches the unique_ptr and the reader itself has to clean up.
    auto* form = static_cast<TTestForm*>(ReadComponentFromText(text, nullptr, setup));
    return std::unique_ptr<TTestForm>(form);
  }
  static TTestWidget* Widget(TComponent* form, const std::string& name) {
    // Nested widgets are found directly through the form, because the form owns them at every
    // depth. An unknown name gives null, so tests assert the result before using it.
    return static_cast<TTestWidget*>(form->FindComponent(name));
  }
};

// A form with every kind of property, nested widgets, a collection, a
// string list, an event and references within the form and to another one.
const char* const kFullForm =
    "object Form1: TTestForm\n"
    "  Caption = 'Счёт №1'\n"
    "  object Panel: TTestWidget\n"
    "    Left = -129\n"
    "    Caption = 'Line one'#13#10'line ''two'''\n"
    "    Enabled = False\n"
    "    Shape = stTriangle\n"
    "    Shapes = [stRect, stCircle]\n"
    "    Ratio = 0.1\n"
    "    Big = 10000000000\n"
    "    Price = 12.3456c\n"
    "    When = 45000.5d\n"
    "    Extra = 'any'\n"
    "    Letter = 'Z'\n"
    "    Color = clRed\n"
    "    Font.Name = 'Courier New'\n"
    "    Font.Style = [stCircle]\n"
    "    Lines.Strings = (\n"
    "      'first'\n"
    "      'второй')\n"
    "    Items = <\n"
    "      item\n"
    "        Caption = 'a'\n"
    "        Width = 5\n"
    "        Link = Button\n"
    "      end\n"
    "      item\n"
    "        Caption = 'b'\n"
    "      end>\n"
    "    Link = Other.Target\n"
    "    object Button: TTestWidget\n"
    "      Color = 16\n"
    "      Link = Panel\n"
    "      OnClick = ButtonClick\n"
    "    end\n"
    "  end\n"
    "  object Loose: TTestWidget\n"
    "    Link = Form1\n"
    "  end\n"
    "end\n";

TEST_F(FormText, EveryKindOfPropertyIsReadAndWrittenBackTheSame) {
  // Other is in modules() before the read, so Link = Other.Target can resolve during it. It is
  // also declared before the forms, and so is destroyed after those that point into it.
  auto other = std::make_unique<TTestForm>(nullptr);
  other->SetName("Other");
  auto* target = new TTestWidget(other.get());
  target->SetName("Target");
  modules().push_back(other.get());

  auto form = Read(kFullForm);
  EXPECT_EQ(form->Name(), "Form1");
  EXPECT_EQ(form->Caption, "Счёт №1");
  TTestWidget* panel = Widget(form.get(), "Panel");
  TTestWidget* button = Widget(form.get(), "Button");
  TTestWidget* loose = Widget(form.get(), "Loose");
  ASSERT_TRUE(panel && button && loose);
  // One below the lowest signed byte: cut to eight bits, -129 would come back as 127.
  EXPECT_EQ(panel->Left, -129);
  // The text joins quoted runs and #13#10 into one string, and a doubled quote inside a run stands
  // for a single one.
  EXPECT_EQ(panel->Caption, "Line one\r\nline 'two'");
  EXPECT_FALSE(panel->Enabled);
  EXPECT_EQ(panel->Shape, stTriangle);
  EXPECT_EQ(panel->Shapes, (TShapes{stRect, stCircle}));
  EXPECT_DOUBLE_EQ(panel->Ratio, 0.1);
  // Too large for 32 bits, so this fails if the value passes through an Integer on the way.
  EXPECT_EQ(panel->Big, 10000000000LL);
  // Raw counts ten-thousandths, so 12.3456 is held exactly as the integer 123456.
  EXPECT_EQ(panel->Price.Raw, 123456);
  EXPECT_DOUBLE_EQ(panel->When, 45000.5);
  EXPECT_EQ(panel->Extra.AsString(), "any");
  EXPECT_EQ(panel->Letter, 'Z');
  EXPECT_EQ(panel->Color, 0xFF);
  EXPECT_EQ(panel->Font()->Name, "Courier New");
  EXPECT_EQ(panel->Font()->Style, TShapes{stCircle});
  EXPECT_EQ(panel->Lines()->Text(), "first\nвторой\n");
  ASSERT_EQ(panel->Items()->Count(), 2);
  auto* item0 = static_cast<TTestItem*>(panel->Items()->Items(0));
  EXPECT_EQ(item0->Caption, "a");
  EXPECT_EQ(item0->Width, 5);
  // A forward reference: the item is read before the Button object appears in the text, so the
  // link can only be set once Button exists.
  EXPECT_EQ(item0->Link, button);
  EXPECT_EQ(panel->Link, target);
  // Parent and owner differ here. Nesting in the text makes Panel the parent of Button, while the
  // form being read owns both.
  EXPECT_EQ(button->GetParentComponent(), panel);
  EXPECT_EQ(button->Owner(), form.get());
  EXPECT_EQ(button->Color, 16);
  EXPECT_EQ(button->Link, panel);
  // The root's own name is a valid target too, not only the names of the components it owns.
  EXPECT_EQ(loose->Link, form.get());
  // ButtonClick was looked up on the root form, so calling the event of the button counts on the
  // form.
  button->OnClick(button);
  EXPECT_EQ(form->Clicks, 1);
  // Once per component, although Panel holds nested objects and links that are settled late.
  EXPECT_EQ(panel->LoadedCalls, 1);
  EXPECT_FALSE(panel->ComponentState().Contains(csLoading));
  EXPECT_FALSE(form->ComponentState().Contains(csReading));

  // Written back, the text reads back to the same text.
  std::string written = WriteComponentToText(form.get());
  // The leading spaces are part of the check: four for a property of a widget directly in the
  // form, six for one of the nested Button.
  EXPECT_NE(written.find("    Color = clRed\n"), std::string::npos) << written;
  EXPECT_NE(written.find("    Link = Other.Target\n"), std::string::npos) << written;
  EXPECT_NE(written.find("      OnClick = ButtonClick\n"), std::string::npos) << written;
  EXPECT_EQ(written.find("Visible"), std::string::npos) << "not stored";
  EXPECT_EQ(written.find("Enabled = True"), std::string::npos) << "a default";
  auto again = Read(written);
  // Compared with the first written text and not with kFullForm, since the writer adds properties
  // that have no default, such as an empty Shapes.
  EXPECT_EQ(WriteComponentToText(again.get()), written);
  // A null value goes through text as the word Null.
  Widget(again.get(), "Loose")->Extra = Variant::Null();
  auto nulled = Read(WriteComponentToText(again.get()));
  EXPECT_TRUE(Widget(nulled.get(), "Loose")->Extra.IsNull());
}

TEST_F(FormText, ReferencesToAModuleThatComesLaterWaitForIt) {
  // The count covers pending references of the whole process, so the test checks differences from
  // this starting value and not absolute numbers.
  int pendingBefore = PendingFixupCount();
  auto form = Read(
      "object Form1: TTestForm\n"
      "  object W: TTestWidget\n"
      "    Link = Later.Target\n"
      "  end\n"
      "end\n");
  TTestWidget* w = Widget(form.get(), "W");
  // An unresolved reference is no error: the property stays null and one fixup is queued.
  EXPECT_EQ(w->Link, nullptr);
  EXPECT_EQ(PendingFixupCount(), pendingBefore + 1);

  auto later = Read(
      "object Later: TTestForm\n"
      "  object Target: TTestWidget\n"
      "  end\n"
      "end\n");
  // Must come before GlobalFixupReferences, which finds Later through FindModule and then Target
  // inside it.
  modules().push_back(later.get());
  GlobalFixupReferences();
  EXPECT_EQ(w->Link, later->FindComponent("Target"));
  EXPECT_EQ(PendingFixupCount(), pendingBefore);

  // A waiting reference goes with the component it belongs to.
  auto gone = Read(
      "object Form2: TTestForm\n"
      "  object W: TTestWidget\n"
      "    Link = Never.Target\n"
      "  end\n"
      "end\n");
  EXPECT_EQ(PendingFixupCount(), pendingBefore + 1);
  gone.reset();
  EXPECT_EQ(PendingFixupCount(), pendingBefore);
}

// Each broken form names its line, and nothing of it stays alive.
TEST_F(FormText, ErrorsNameTheLineAndLeaveNothingBehind) {
  // The message is compared in full. A syntax error carries the line alone, while errors met
  // during building also carry a path. In that path D is Form1.D despite its nesting in B and C,
  // because the form owns it, and Items[1] is the second item, counted from zero.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"object Form1: TTestForm\n  object Btn: TTestWidget\n    Left 5\n  end\nend\n",
       "'=' expected on line 3"},
      {"object Form1: TTestForm\n  object Btn: TTestWidget\n    Left = 1\n    Capton = 'x'\n  end\nend\n",
       "Error reading Form1.Btn.Capton: Property Capton does not exist on line 4"},
      {"object Form1: TTestForm\n  Caption = 'x'\n  object Btn: TNoSuchWidget\n  end\nend\n",
       "Error reading Form1.Btn: Class TNoSuchWidget not found on line 3"},
      {"object Form1: TTestForm\n  object A: TTestWidget\n  end\n  object B: TTestWidget\n"
       "    Shape = stOval\n  end\nend\n",
       "Error reading Form1.B.Shape: Invalid property value on line 5"},
      {"object Form1: TTestForm\n  object B: TTestWidget\n    Shapes = [stRect, stOval]\n  end\nend\n",
       "Error reading Form1.B.Shapes: Invalid property value on line 3"},
      {"object Form1: TTestForm\n  object B: TTestWidget\n    Left = 'ten'\n  end\nend\n",
       "Error reading Form1.B.Left: Invalid property value on line 3"},
      {"object Form1: TTestForm\n  object B: TTestWidget\n    OnClick = NoSuchClick\n  end\nend\n",
       "Error reading Form1.B.OnClick: Method NoSuchClick not found on line 3"},
      {"object Form1: TTestForm\n  object B: TTestWidget\n    OnClick = WrongShape\n  end\nend\n",
       "Error reading Form1.B.OnClick: Method WrongShape does not fit the event type TNotifyEvent "
       "on line 3"},
      {"object Form1: TTestForm\n  object B: TTestWidget\n\n    Link = Nobody\n  end\nend\n",
       "Error reading Form1.B.Link: Component Nobody not found on line 4"},
      {"object Form1: TTestForm\n  object B: TTestWidget\n    Items = <\n      item\n"
       "        Width = 1\n      end\n      item\n        Widht = 2\n      end>\n  end\nend\n",
       "Error reading Form1.B.Items[1].Widht: Property Widht does not exist on line 8"},
      {"object Form1: TTestForm\n  object B: TTestWidget\n    Font.Size = 9\n    Font.Sise = 9\n"
       "  end\nend\n",
       "Error reading Form1.B.Font.Sise: Property Sise does not exist on line 4"},
      {"object Form1: TTestForm\n  inherited Ghost: TTestWidget\n  end\nend\n",
       "Error reading Form1.Ghost: Ancestor for 'Ghost' not found on line 2"},
      {"object Form1: TTestForm\n  object B: TTestWidget\n  end\n  object B: TTestWidget\n  end\nend\n",
       "Error reading Form1.B: A component named B already exists on line 4"},
      {"object Form1: TTestForm\n  object B: TTestWidget\n    object C: TTestWidget\n"
       "      object D: TTestWidget\n        Lines.Strings = (1)\n      end\n    end\n  end\nend\n",
       "Error reading Form1.D.Lines.Strings: Invalid property value on line 5"},
      {"object Form1: TNoSuchForm\nend\n", "Error reading Form1: Class TNoSuchForm not found on line 1"},
  };
  for (const auto& c : cases) {
    // Taken anew for each case, so a leak in one case does not make the following ones fail as
    // well.
    std::size_t alive = LiveObjectCount();
    try {
      // The returned form is dropped at once, so the live count still balances when the expected
      // error does not come.
      Read(c.text);
      ADD_FAILURE() << "no error for\n" << c.text;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message) << c.text;
    }
    // Stands after the catch block, where the exception object is gone too and cannot disturb the
    // count.
    EXPECT_EQ(LiveObjectCount(), alive) << c.text;
  }
}

TEST_F(FormText, ReadingIntoAComponentAtHandKeepsItAndFreesOnlyWhatTheReadMade) {
  // The form lives on the stack and belongs to the test, so a failed read must leave it alive.
  TTestForm form(nullptr);
  form.SetName("Mine");
  auto* kept = new TTestWidget(&form);
  kept->SetName("Kept");
  // Counted with Kept already in place. The read below finishes New1 and fails inside New2, and
  // both have to go while Kept stays.
  std::size_t alive = LiveObjectCount();
  EXPECT_THROW(ReadComponentFromText("inherited Other: TComponent\n"
                                     "  object New1: TTestWidget\n  end\n"
                                     "  object New2: TTestWidget\n    Bad = 1\n  end\n"
                                     "end\n",
                                     &form),
               EReadError);
  EXPECT_EQ(LiveObjectCount(), alive);
  EXPECT_EQ(form.ComponentCount(), 1);
  // The loading state must be cleared on the failing path too, or the form would look half read
  // from then on.
  EXPECT_FALSE(form.ComponentState().Contains(csLoading));

  // The class named in the text is not checked against the component's.
  ReadComponentFromText("inherited X: TComponent\n  Caption = 'set'\n"
                        "  inherited Kept: TTestWidget\n    Left = 3\n  end\nend\n",
                        &form);
  // An inherited entry looks up the existing component instead of making one, so the old kept
  // pointer sees the new Left. The root takes its name from the text and changes from Mine to X.
  EXPECT_EQ(form.Caption, "set");
  EXPECT_EQ(kept->Left, 3);
  EXPECT_EQ(form.Name(), "X");
}

TEST_F(FormText, HooksStandInForMethodsClassesAndUnknownProperties) {
  // Handlers from elsewhere: the lookup answers a method of its own.
  TTestForm handlers(nullptr);
  // The handlers object is declared before this form and so outlives the event that points at it.
  auto form = Read(
      "object Form1: TTestForm\n"
      "  object B: TTestWidget\n"
      "    OnClick = ScriptClick\n"
      "    Tagline = 'kept aside'\n"
      "  end\n"
      "end\n",
      [&](TReader& reader) {
        // The hook supplies the method and reports success by setting error to false. Any other
        // name is left exactly as it came in.
        reader.OnFindMethod = [&](TReader&, const std::string& name, TMethod& method, bool& error) {
          if (name == "ScriptClick") {
            method = MethodOf<&TTestForm::ButtonClick>(&handlers);
            error = false;
          }
        };
        reader.OnPropertyNotFound = [&](TReader& r, TPersistent* instance, const std::string& name,
                                        bool& handled) {
          // Forwarded to another object's published property.
          EXPECT_EQ(name, "Tagline");
          EXPECT_EQ(r.PropName(), "Tagline");
          EXPECT_TRUE(instance->Is<TTestWidget>());
          handled = true;
          // The value has to be consumed even though it is not used. Otherwise the reader would
          // stand on the string where it expects the next property name.
          r.SkipValue();
        };
      });
  TTestWidget* b = Widget(form.get(), "B");
  b->OnClick(b);
  EXPECT_EQ(handlers.Clicks, 1);
  // The method carries its own object, so the click counts on handlers and not on the form that
  // was read.
  EXPECT_EQ(form->Clicks, 0);

  // Classes by another name, instances made by the caller.
  TTestWidget* made = nullptr;
  auto second = Read("object Form1: TTestForm\n  object B: TOldWidget\n    Left = 4\n  end\nend\n",
                     [&](TReader& reader) {
                       // Only the old name is mapped; for others cls stays as the reader passed
                       // it.
                       reader.OnFindComponentClass = [](TReader&, const std::string& name, TClass& cls) {
                         if (name == "TOldWidget") cls = TTestWidget::StaticClass();
                       };
                       reader.OnCreateComponent = [&](TReader& r, TClass cls, TComponent*& component) {
                         if (cls != TTestWidget::StaticClass()) return;  // the form itself
                         // The reader's owner is passed on so that the form owns the widget, which
                         // lets FindComponent find it and frees it with the form.
                         made = new TTestWidget(r.Owner());
                         component = made;
                       };
                     });
  EXPECT_EQ(Widget(second.get(), "B"), made);
  EXPECT_EQ(made->Left, 4);

  // Errors a handler accepts skip the property and go on.
  std::vector<std::string> messages;
  // Two faults in a row: an unknown property with a nested value, and an enum name that does not
  // exist. Left = 7 is read correctly only if each rejected value was skipped to its exact end,
  // the inner <> included.
  auto third = Read(
      "object Form1: TTestForm\n  object B: TTestWidget\n    Old = (1 2 <>)\n    Shape = stOval\n"
      "    Left = 7\n  end\nend\n",
      [&](TReader& reader) {
        reader.OnError = [&](TReader&, const std::string& message, bool& handled) {
          messages.push_back(message);
          handled = true;
        };
      });
  EXPECT_EQ(Widget(third.get(), "B")->Left, 7);
  EXPECT_EQ(messages.size(), 2u);
}

// A reader whose handlers are names held for later (as the script host
// binds them): its lookup never fails.
class THoldingReader : public TReader {
public:
  using TReader::TReader;
  std::vector<std::string> held;

protected:
  // Replaces the search on the root, so neither the existence of the method nor its fit to the
  // event type is checked.
  TMethod FindMethodInstance(TComponent* root, const std::string& name, const TMethodTypeInfo*) override {
    held.push_back(name);
    // The address of held only serves as a code pointer that is not null, and must not be called.
    // Data is the root, which the test checks.
    return TMethod{&held, root};
  }
};

TEST_F(FormText, AReaderOfItsOwnClassReplacesTheMethodLookup) {
  // The steps are done by hand here because the reader class is chosen by the test: text to binary
  // with a line map, then a reader over that data. The map and the stream are declared first so
  // that they outlive the reader using them.
  TTextLineMap lines;
  TStringStream data(ObjectTextToBinary(
      "object Form1: TTestForm\n  object B: TTestWidget\n    OnClick = Later\n  end\nend\n", &lines));
  THoldingReader reader(data);
  reader.SetLineMap(&lines);
  std::unique_ptr<TComponent> form(reader.ReadRootComponent(nullptr));
  EXPECT_EQ(reader.held, std::vector<std::string>{"Later"});
  auto* b = Widget(form.get(), "B");
  EXPECT_EQ(b->OnClick.Method().Data, form.get());
  b->OnClick = nullptr;  // the held name is no code to call
}

// A component that takes properties it does not publish into its twin.
class TTwinned : public TComponent {
  QEL_CLASS(TTwinned, TComponent)

public:
  explicit TTwinned(TComponent* owner) : TComponent(owner), twin(new TTestFont()) {}
  // TTestFont is no component and has no owner to free it, so the destructor has to.
  ~TTwinned() override { delete twin; }
  TTestFont* twin;

  // Offers the property now being read if the twin publishes one of that name, and
  // ReadPropertyInto then stores the value there. For other names nothing is defined, so they
  // still end as unknown properties. There is no write callback, so the twin's values do not go
  // back into the text.
  void DefineProperties(TFiler& filer) override {
    TComponent::DefineProperties(filer);
    if (!filer.IsReader() || !GetPropInfo(twin, filer.PropName())) return;
    filer.DefineProperty(filer.PropName(), [this](TReader& r) { r.ReadPropertyInto(twin); }, nullptr, false);
  }
};

// The empty body publishes nothing new, so Size and Style can only arrive through
// DefineProperties.
QEL_RTTI(TTwinned) {}

TEST_F(FormText, DefinePropertiesCanHandUnknownPropertiesToATwin) {
  RegisterClass(TTwinned::StaticClass());
  auto form = Read("object Form1: TTestForm\n  object T: TTwinned\n    Size = 14\n    Style = [stCircle]\n  end\nend\n");
  auto* t = static_cast<TTwinned*>(form->FindComponent("T"));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->twin->Size, 14);
  EXPECT_EQ(t->twin->Style, TShapes{stCircle});
  // The twin has no Colour either, so handing over unknown properties does not hide a misspelt
  // one.
  EXPECT_THROW(Read("object Form1: TTestForm\n  object T: TTwinned\n    Colour = 1\n  end\nend\n"), EReadError);
}

TEST_F(FormText, InheritedFormsWriteOnlyWhatDiffersFromTheAncestor) {
  const char* base =
      "object Form1: TTestForm\n"
      "  Caption = 'base'\n"
      "  object A: TTestWidget\n    Left = 1\n  end\n"
      "  object B: TTestWidget\n    Left = 2\n    Lines.Strings = (\n      'x')\n  end\n"
      "end\n";
  // Two separate reads of one text give equal forms that share no objects, so the comparison has
  // to match components by name and properties by value.
  auto ancestor = Read(base);
  auto form = Read(base);
  form->Caption = "derived";
  Widget(form.get(), "B")->Left = 5;
  Widget(form.get(), "B")->Lines()->Add("y");
  auto* extra = new TTestWidget(form.get());
  extra->SetName("C");

  // A is unchanged and left out altogether. B appears as inherited with its changes only, but its
  // string list is written whole, 'x' included. C has no counterpart in the ancestor and is
  // written as a new object.
  std::string text = WriteComponentToText(form.get(), ancestor.get());
  EXPECT_EQ(text,
            "inherited Form1: TTestForm\n"
            "  Caption = 'derived'\n"
            "  inherited B: TTestWidget\n"
            "    Left = 5\n"
            "    Lines.Strings = (\n"
            "      'x'\n"
            "      'y')\n"
            "  end\n"
            // A new component: what has no default is written, as the
            // library writes it.
            "  object C: TTestWidget\n"
            "    Shapes = []\n"
            "    Letter = #0\n"
            "    Color = 0\n"
            "    Font.Name = 'Arial'\n"
            "    Font.Style = []\n"
            "  end\n"
            "end\n");

  // Read over a fresh instance of the ancestor, it makes the same form again.
  auto rebuilt = Read(base);
  // The target must already hold A and B, because an inherited entry without a matching component
  // is an error. Only C is created here.
  ReadComponentFromText(text, rebuilt.get());
  EXPECT_EQ(WriteComponentToText(rebuilt.get()), WriteComponentToText(form.get()));
}

TEST_F(FormText, ADerivedFormClassIsComparedWithItsAncestorsClass) {
  const char* base = "object Form1: TTestForm\n  Caption = 'base'\n  object A: TTestWidget\n  end\nend\n";
  auto ancestor = Read(base);
  // Filled from the base text although that names TTestForm, since reading into an existing
  // component keeps its class. The written text names the real class, TDerivedForm.
  TDerivedForm derived(nullptr);
  ReadComponentFromText(base, &derived);
  // The ancestor's class has no Level to compare with, and the property must still be written.
  derived.Level = 2;
  EXPECT_EQ(WriteComponentToText(&derived, ancestor.get()),
            "inherited Form1: TDerivedForm\n  Level = 2\nend\n");
}

TEST_F(FormText, StreamsInAnyOfTheThreeFormsAndDfmFiles) {
  // No module is registered in this test, so the link to Other.Target stays open. The texts below
  // are compared with the writer's own output, not with the input.
  auto form = Read(kFullForm + std::string());
  std::string text = WriteComponentToText(form.get());

  TMemoryStream binary;
  WriteComponentToStream(binary, form.get());
  // Writing leaves the position at the end, and reading starts wherever the stream stands.
  binary.SetPosition(0);
  std::unique_ptr<TComponent> fromBinary(ReadComponentFromStream(binary));
  EXPECT_EQ(WriteComponentToText(fromBinary.get()), text);

  // Blanks and a line break before the first word must not keep the stream from being recognised
  // as text.
  TStringStream textStream("  \r\n" + text);
  std::unique_ptr<TComponent> fromText(ReadComponentFromStream(textStream));
  EXPECT_EQ(WriteComponentToText(fromText.get()), text);

  // The process id keeps test runs going on at the same time from sharing a file.
  std::string path = "/tmp/qel-formtext-" + std::to_string(getpid()) + ".dfm";
  WriteComponentResFile(path, form.get());
  TMemoryStream file;
  file.LoadFromFile(path);
  // The cast matters where char is signed: there the byte would compare as -1 and not as 255.
  EXPECT_EQ(static_cast<unsigned char>(file.Memory()[0]), 0xFF);
  // The name starts after three bytes, in upper case and ended by a zero byte. The explicit length
  // 10 is nine letters plus that zero, which a plain literal would drop.
  EXPECT_EQ(std::string(file.Memory() + 3, 10), std::string("TTESTFORM\0", 10));
  std::unique_ptr<TComponent> fromFile(ReadComponentResFile(path));
  EXPECT_EQ(WriteComponentToText(fromFile.get()), text);
  TStringStream converted;
  file.SetPosition(0);
  ObjectResourceToText(file, converted);
  EXPECT_EQ(converted.DataString(), text);
  std::remove(path.c_str());

  TStringStream junk("not a form");
  EXPECT_THROW(ReadComponentFromStream(junk), EReadError);
}

TEST_F(FormText, ValuesTheTextCannotHoldAreRefused) {
  // A long name cannot be stored; a damaged binary form is an error, not a crash.
  TTestForm form(nullptr);
  auto* w = new TTestWidget(&form);
  // 300 characters are more than a one-byte length can count, which ends at 255.
  w->Caption = std::string(300, 'x');  // long texts are fine
  std::string text = WriteComponentToText(&form);
  auto back = Read(text);
  // The widget was never named, so it is fetched by index and not through Widget.
  EXPECT_EQ(static_cast<TTestWidget*>(back->Components(0))->Caption, std::string(300, 'x'));

  // Damaged binary data nested without end: refused, not a crash.
  std::string deep = "TPF0\x09TTestForm\x05" "Form1" "\x07" "Caption";
  // Each name above follows its length byte, 9, 5 and 7. The literals are split after \x05 and
  // \x07 because F and C are hex digits and would be read as part of the escape. Then come 100000
  // levels opened and none closed.
  deep += std::string(100000, '\x01');
  EXPECT_THROW(ObjectBinaryToText(deep), EReadError);
  TStringStream damaged(deep);
  // Taken after the stream is made, so the stream is in both counts and only objects from the read
  // can change it.
  std::size_t alive = LiveObjectCount();
  EXPECT_THROW(ReadComponentFromStream(damaged, nullptr,
                                       [](TReader& reader) {
                                         // Accepts every error it is offered, yet the read must
                                         // still throw: damaged data leaves no known place to go
                                         // on from.
                                         reader.OnError = [](TReader&, const std::string&, bool& handled) {
                                           handled = true;
                                         };
                                       }),
               EReadError);
  EXPECT_EQ(LiveObjectCount(), alive);
}

// A component with a published interface property, to refer to its peers.
class IPeer : public IInterface {
public:
  static constexpr TGUID IID{0xB2B2B2B2, 0x0003, 0x0004, {0, 0, 0, 0, 0, 0, 0, 1}};

protected:
  // Protected and not virtual, so nobody can delete a component through an IPeer pointer.
  ~IPeer() = default;
};

class TPeerWidget : public TComponent, public IPeer {
  QEL_CLASS(TPeerWidget, TComponent)
  QEL_INTERFACES

public:
  explicit TPeerWidget(TComponent* owner) : TComponent(owner) {}
  // A plain pointer that takes no reference; the peer lives as long as its owner keeps it.
  IPeer* Peer = nullptr;
};
QEL_RTTI(TPeerWidget) {
  c.Implements<IPeer>();
  // The same member serves for reading and writing, so the property goes straight to the field.
  c.Property("Peer", &TPeerWidget::Peer, &TPeerWidget::Peer);
}

TEST_F(FormText, InterfacePropertiesAreWrittenAsTheComponentBehindThem) {
  // The static initialiser runs once per process, even when the test is repeated.
  static const bool registered = [] {
    RegisterClass(TPeerWidget::StaticClass());
    return true;
  }();
  (void)registered;
  TTestForm form(nullptr);
  form.SetName("Form1");
  auto* first = new TPeerWidget(&form);
  first->SetName("First");
  auto* second = new TPeerWidget(&form);
  second->SetName("Second");
  // Stores the address of the IPeer part, which is not the component's own address, so the writer
  // has to get from the interface back to the component to find the name Second.
  first->Peer = second;

  std::string written = WriteComponentToText(&form);
  EXPECT_NE(written.find("  object First: TPeerWidget\n    Peer = Second\n  end\n"), std::string::npos)
      << written;
  EXPECT_EQ(written.find("Peer = nil"), std::string::npos) << "an unset reference is not written";
  auto back = Read(written);
  auto* firstBack = static_cast<TPeerWidget*>(back->FindComponent("First"));
  auto* secondBack = static_cast<TPeerWidget*>(back->FindComponent("Second"));
  ASSERT_TRUE(firstBack && secondBack);
  // Second stands after First in the text, so this link is set late. The cast makes both sides
  // IPeer addresses.
  EXPECT_EQ(firstBack->Peer, static_cast<IPeer*>(secondBack));
  EXPECT_EQ(secondBack->Peer, nullptr);
}

}  // namespace
}  // namespace qel
