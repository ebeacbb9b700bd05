// The controls bindings on real controls: a form with two panels and a
// label, reached by scripts through variables of the base classes, whose
// members the bindings add.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/graphics.h"
#include "platform/ui/menus.h"
#include "platform/ui/stdctrls.h"
#include "tests/bindings/binding_fixture.h"

namespace qel::test {
namespace {

// Each test runs Pascal text against native controls that SetUp registers as script constants,
// then compares the text the script wrote, and often the state of the controls themselves. The
// constants are declared with base classes, so a member is looked up on TControl or TWinControl
// and the real class of the instance only matters when the call runs. The form owns the panels,
// the label and the menu, while the font stands alone. Since every test gets a new set of
// controls, a test may leave them moved, reparented or with a replaced window procedure.
class ControlsBindingTest : public BindingTest {
protected:
  void SetUp() override {
    // The base goes first: it brings up the host and registers the bindings, and with them the
    // classes that the constants below name in their declarations.
    BindingTest::SetUp();
    Application->Initialize();
    form = Create<TForm>(nullptr, 0);
    form->SetBounds(0, 0, 400, 300);
    // The owner given to Create and the parent set afterwards are separate: the owner decides who
    // deletes the panel, the parent where it is shown. A test may therefore detach a panel from
    // its parent and TearDown still deletes it through the form.
    panel = Create<TCustomPanel>(form);
    panel->SetParent(form);
    panel->SetBounds(10, 10, 100, 50);
    other = Create<TCustomPanel>(form);
    other->SetParent(form);
    label = Create<TLabel>(form);
    label->SetParent(form);
    menu = Create<TPopupMenu>(form);
    // A font has no owner, so TearDown has to delete it by itself.
    font = Create<TFont>();
    RegisterScriptConst("Form1:TWinControl", ObjToVar(form));
    // The same panel goes in under two declared types, so that a script can set a member through
    // TWinControl and read it through TControl, or the reverse.
    RegisterScriptConst("Panel1:TWinControl", ObjToVar(panel));
    RegisterScriptConst("Panel1C:TControl", ObjToVar(panel));
    RegisterScriptConst("Panel2:TWinControl", ObjToVar(other));
    RegisterScriptConst("Label1:TControl", ObjToVar(label));
    RegisterScriptConst("Menu1", ObjToVar(menu));
    RegisterScriptConst("Font1", ObjToVar(font));
  }
  void TearDown() override {
    delete font;
    delete form;
    // Messages still queued after the form is gone are handled here, while the host and its
    // bindings are still up.
    Application->ProcessMessages();
    BindingTest::TearDown();
  }

  // Answers the place of a control among the form's direct children, or -1 when the form is not
  // its parent. A higher index means nearer to the front.
  int IndexInParent(TControl* control) const {
    for (int i = 0; i < form->ControlCount(); ++i)
      if (form->Controls(i) == control) return i;
    return -1;
  }

  TForm* form = nullptr;
  TCustomPanel* panel = nullptr;
  TCustomPanel* other = nullptr;
  TLabel* label = nullptr;
  TPopupMenu* menu = nullptr;
  TFont* font = nullptr;
};

// The number in brackets is the Variant type code: 11 Boolean, 2 and 3 the 16-bit and 32-bit
// integers, 20 the 64-bit one that sets and object references come back as.
TEST_F(ControlsBindingTest, StateAndPlaceOfAControl) {
  // The steps build on each other. ALIGN returns to alNone, or the form would dictate the bounds
  // set later; PARENT returns to Form1 after the detached state was read. TABORDER 65536 is
  // hexadecimal 10000, whose low 16 bits are zero, hence "0 (2)". SCALEBY(2, 1) turns 30 by 40
  // into 60 by 80.
  EXPECT_EQ(Run("program p;\n"
                "begin\n"
                "  Panel1.VISIBLE := False; OutType(Panel1.VISIBLE);\n"
                "  Panel1C.VISIBLE := True; OutType(Panel1C.VISIBLE);\n"
                "  Panel1.ENABLED := False; OutType(Panel1.ENABLED);\n"
                "  Panel1.ALIGN := alClient; OutType(Panel1.ALIGN); Panel1.ALIGN := alNone;\n"
                "  Panel1.TEXT := 'Итог'; Out(Panel1C.CAPTION);\n"
                "  Panel1.PARENT := 0; OutType(Panel1.PARENT);\n"
                "  Out(Form1.CONTAINSCONTROL(Panel1));\n"
                "  Panel1.PARENT := Form1; Out(Panel1.PARENT = Form1);\n"
                "  Panel1.TABORDER := 65536; OutType(Panel1.TABORDER);\n"
                "  Panel1.CLIENTWIDTH := 77; Out(Panel1.CLIENTWIDTH);\n"
                "  Panel1.CLIENTHEIGHT := 33; Out(Panel1.CLIENTHEIGHT);\n"
                "  Panel1.SETBOUNDS(1, 2, 30, 40);\n"
                "  Out(Panel1.Left); Out(Panel1.Top); Out(Panel1.Width); Out(Panel1.Height);\n"
                "  Panel1.SCALEBY(2, 1); Out(Panel1.Width); Out(Panel1.Height);\n"
                "  Panel1.COLOR := clNavy; OutType(Panel1.COLOR);\n"
                "  Panel1.DRAGCURSOR := crDrag; OutType(Panel1.DRAGCURSOR);\n"
                "  Panel1.DRAGMODE := dmAutomatic; OutType(Panel1.DRAGMODE);\n"
                "  Panel1.HELPCONTEXT := 17; Out(Panel1.HELPCONTEXT);\n"
                "  Panel1.SHOWHINT := True; Out(Panel1.SHOWHINT);\n"
                "  Panel1.PARENTCOLOR := True; Out(Panel1.PARENTCOLOR);\n"
                "  Panel1.PARENTFONT := True; Out(Panel1.PARENTFONT);\n"
                "  Panel1.PARENTSHOWHINT := False; Out(Panel1.PARENTSHOWHINT);\n"
                "  Panel1.TABSTOP := True; Out(Panel1.TABSTOP);\n"
                "  Panel1.POPUPMENU := Menu1; Out(Panel1.POPUPMENU = Menu1);\n"
                "  Panel1.POPUPMENU := 0; OutType(Panel1.POPUPMENU);\n"
                "end."),
            "False (11)\nTrue (11)\nFalse (11)\n5 (20)\nИтог\n0 (20)\nFalse\nTrue\n0 (2)\n77\n33\n"
            "1\n2\n30\n40\n60\n80\n8388608 (3)\n-12 (2)\n1 (20)\n17\nTrue\nTrue\nTrue\nFalse\n"
            "True\nTrue\n0 (20)\n");
  // Read natively as well, which shows that the script's value reached the control itself.
  EXPECT_EQ(panel->DragMode(), dmAutomatic);
}

TEST_F(ControlsBindingTest, ChildrenOrderAndFont) {
  // The expected counts are taken relative to this one, so the test holds when the fixture gains
  // another child.
  const int controls = form->ControlCount();
  EXPECT_EQ(Run("program p;\n"
                "begin\n"
                "  Out(Form1.CONTROLCOUNT);\n"
                "  Form1.REMOVECONTROL(Panel2); Out(Form1.CONTROLCOUNT);\n"
                "  Out(Form1.CONTAINSCONTROL(Panel2));\n"
                "  Form1.INSERTCONTROL(Panel2); Out(Form1.CONTROLCOUNT);\n"
                "  Out(Form1.CONTAINSCONTROL(Panel2));\n"
                "end."),
            std::to_string(controls) + "\n" + std::to_string(controls - 1) + "\nFalse\n" +
                std::to_string(controls) + "\nTrue\n");
  // Only the two positions are compared, not fixed indices, because where back and front lie
  // depends on the other children. Panel2 was put back above, so Panel1 has a sibling to pass.
  Run("program p; begin Panel1.SENDTOBACK; end.");
  const int back = IndexInParent(panel);
  Run("program p; begin Panel1.BRINGTOFRONT; end.");
  EXPECT_GT(IndexInParent(panel), back);

  // Assigning a font copies its settings into the panel's own object: the size becomes 21, yet the
  // panel's font is still a different object from Font1, so the comparison in the script gives
  // False. This is also why font and form can be deleted separately.
  font->SetSize(21);
  TFont* own = panel->Font();
  EXPECT_EQ(Run("program p; begin Panel1.FONT := Font1; Out(Panel1.FONT = Font1); end."),
            "False\n");
  EXPECT_EQ(panel->Font(), own);
  EXPECT_EQ(panel->Font()->Size(), 21);
}

TEST_F(ControlsBindingTest, PerformAnswersWhatTheControlAnswers) {
  // The replaced window procedure answers the sum of both parameters, so 2 and 40 must come back
  // as 42. That shows that both parameters go in and the result comes out.
  other->WindowProc = [](TMessage& message) {
    message.Result = message.WParam + message.LParam;
  };
  EXPECT_EQ(Run("program p; begin OutType(Panel2.PERFORM(1234, 2, 40)); end."), "42 (20)\n");
}

TEST_F(ControlsBindingTest, WrongInstancesAndArgumentsAreRefused) {
  // Label1 is declared as TControl, so putting it in a TWinControl variable compiles and the
  // refusal comes only when CONTROLCOUNT is called. A variable never assigned and a literal 0 both
  // count as nil. The two Label1 lines at the start show that members of TControl itself do work
  // on a label.
  EXPECT_EQ(Run("program p;\n"
                "function OnLabel: Integer; var W: TWinControl;\n"
                "begin W := Label1; Result := W.CONTROLCOUNT; end;\n"
                "function OnNil: Integer; var C: TControl;\n"
                "begin C.HIDE; end;\n"
                "function FontOfNothing: Integer; begin Panel1.FONT := 0; end;\n"
                "function InsertNothing: Integer; begin Form1.INSERTCONTROL(0); end;\n"
                "function ParentOfItself: Integer; begin Panel1.PARENT := Panel1; end;\n"
                "function MenuOfAFont: Integer; begin Panel1.POPUPMENU := Font1; end;\n"
                "begin\n"
                "  Out(Label1.VISIBLE);\n"
                "  Label1.CAPTION := 'x'; Out(Label1.CAPTION);\n"
                "  Try('OnLabel'); Try('OnNil'); Try('FontOfNothing'); Try('InsertNothing');\n"
                "  Try('ParentOfItself'); Try('MenuOfAFont');\n"
                "end."),
            "True\nx\n"
            "TQELError:  ... \"CheckClass\" ... TLabel. ... \"is not\" ... TWinControl\n"
            "TQELError:  ... \"CheckClass\" ... \"Slf = nil\" ... \"is not\" ... TControl\n"
            "TQELError:  ... \"CheckClass\" ... \"Slf = nil\" ... \"is not\" ... TFont\n"
            "TQELError:  ... \"CheckClass\" ... \"Slf = nil\" ... \"is not\" ... TControl\n"
            "EInvalidOperation: A control cannot have itself as its parent\n"
            "TQELError:  ... \"CheckClass\" ... TFont.default ... \"is not\" ... TPopupMenu\n");
  // The refused assignment must leave the old parent in place.
  EXPECT_EQ(panel->Parent(), form);
}

TEST_F(ControlsBindingTest, ExtremeArgumentsEndInThePlatformsAnswer) {
  RegisterScriptConst("MinInt", Variant(std::numeric_limits<Integer>::min()));
  RegisterScriptConst("MaxInt", Variant(std::numeric_limits<Integer>::max()));
  const std::string text =
      Run("program p;\n"
          "function IntoItsChild: Integer; begin Panel2.PARENT := Panel1; Panel1.PARENT := Panel2; end;\n"
          "function BoundsLow: Integer; begin Panel1.SETBOUNDS(MinInt, MinInt, MinInt, MinInt); end;\n"
          "function BoundsHigh: Integer; begin Panel1.SETBOUNDS(MaxInt, MaxInt, MaxInt, MaxInt); end;\n"
          "function ScaleByZero: Integer; begin Panel1.SCALEBY(1, 0); end;\n"
          "function TabOrderMinusOne: Integer; begin Panel1.TABORDER := -1; end;\n"
          "function DragMode99: Integer; begin Panel1.DRAGMODE := 99; Out(Panel1.DRAGMODE); end;\n"
          "begin\n"
          "  Try('IntoItsChild');\n"
          "  Try('BoundsLow'); Try('BoundsHigh'); Try('ScaleByZero');\n"
          "  Try('TabOrderMinusOne'); Try('DragMode99');\n"
          "end.");
  // Six functions are tried but only two lines appear, because Try writes only when something
  // raises. The extreme bounds, the scale by zero and the tab order of -1 pass silently, and the
  // 99 is written by DragMode99 itself, which reads back the value it stored.
  EXPECT_EQ(text, "EInvalidOperation: A control cannot have itself as its parent\n99\n");
  EXPECT_EQ(panel->Parent(), form);
  // The first half of IntoItsChild took effect before the second raised: Panel2 sits in Panel1,
  // and Panel1 stays in the form.
  EXPECT_EQ(other->Parent(), panel);

  // Messages of every kind with parameters that are no objects: the platform
  // takes objects out of parameters only through the checked registry.
  EXPECT_EQ(Run("program p; var i: Integer;\n"
                "begin\n"
                "  for i := 0 to 1100 do Panel2.PERFORM(i, 123456789, 987654321);\n"
                "  for i := 45056 to 45200 do Panel2.PERFORM(i, 123456789, 987654321);\n"
                "  Out('done');\n"
                "end."),
            "done\n");
}

TEST_F(ControlsBindingTest, ConstantsOfControls) {
  // Colours come as 32-bit integers, cursors as 16-bit ones and enumeration values as 64-bit ones.
  EXPECT_EQ(Run("program p;\n"
                "begin\n"
                "  OutType(clNavy); OutType(crDefault); OutType(crArrow); OutType(crCross);\n"
                "  OutType(crSize); OutType(crIBeam); OutType(crHourglass); OutType(crDrag);\n"
                "  OutType(alNone); OutType(alTop); OutType(alBottom); OutType(alLeft);\n"
                "  OutType(alRight); OutType(alClient); OutType(dmAutomatic); OutType(dmManual);\n"
                "  OutType(mbLeft); OutType(mbRight); OutType(mbMiddle);\n"
                "end."),
            "8388608 (3)\n0 (2)\n-2 (2)\n-3 (2)\n-22 (2)\n-4 (2)\n-11 (2)\n-12 (2)\n"
            "0 (20)\n1 (20)\n2 (20)\n3 (20)\n4 (20)\n5 (20)\n1 (20)\n0 (20)\n"
            "0 (20)\n1 (20)\n2 (20)\n");
}

// The members every control has, whatever class publishes them: a click runs
// the control's click handling, a parent is set by a call, the colour of a
// graphic control, the window made at once, the focus moved in tab order.
TEST_F(ControlsBindingTest, MembersOfAnyControl) {
  // The counter lives on the test's stack while the label lasts until TearDown, so nothing may
  // click the label once the body has returned.
  struct Clicks : TObject {
    int count = 0;
    void Click(TObject*) { ++count; }
  } clicks;
  label->OnClick = EventOf<&Clicks::Click>(&clicks);
  // Creation order gives the tab order, so the control after Edit1 is Edit2.
  auto* first = Create<TEdit>(form);
  first->SetParent(form);
  auto* second = Create<TEdit>(form);
  second->SetParent(form);
  // A panel of a window that is not shown has no window of its own yet.
  auto* hidden = Create<TForm>(form, 0);
  auto* lone = Create<TCustomPanel>(hidden);
  lone->SetParent(hidden);
  // The form must be visible before an edit can take the focus.
  form->Show();
  first->SetFocus();
  RegisterScriptConst("Edit1:TWinControl", ObjToVar(first));
  RegisterScriptConst("Edit2:TWinControl", ObjToVar(second));
  RegisterScriptConst("Lone:TWinControl", ObjToVar(lone));
  // Without this check the same question after the script would prove nothing about CreateHandle.
  EXPECT_FALSE(lone->HandleAllocated());
  EXPECT_EQ(Run("program p;\n"
                "begin\n"
                "  Label1.Click; Label1.Click;\n"
                "  Label1.SetParent(Panel1); Out(Label1.PARENT = Panel1);\n"
                "  Label1.Color := clNavy; OutType(Label1.Color);\n"
                "  Lone.CreateHandle;\n"
                "  Form1.SelectNext(Edit1, True, True); Out(Edit2.FOCUSED);\n"
                "end."),
            "True\n8388608 (3)\nTrue\n");
  EXPECT_EQ(clicks.count, 2);
  EXPECT_EQ(label->Parent(), panel);
  EXPECT_EQ(label->Color(), 0x800000);
  EXPECT_TRUE(lone->HandleAllocated());
  EXPECT_EQ(form->ActiveControl(), second);
}

}  // namespace
}  // namespace qel::test
