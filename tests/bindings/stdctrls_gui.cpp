// The standard, extra and data-aware control bindings on real controls: a
// form the scripts build on, a data source over three records (ID, NAME,
// FLAG, CODE) and a second table of codes for the lookup boxes.
#include <gtest/gtest.h>

#include <string>

#include "platform/db/datasource.h"
#include "platform/db/fields.h"
#include "platform/db/memdataset.h"
#include "platform/ui/dbctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/graphics.h"
#include "platform/ui/stdctrls.h"
#include "tests/bindings/binding_fixture.h"

namespace qel::test {
namespace {

// Every test gets a fresh form, two in-memory tables and their data sources, and reaches them from
// script under the names registered at the end of SetUp. A test runs a whole script program
// through Run and compares the text it returns, so a single expected string pins both the values
// and the order of the script's Out calls. Native objects are touched directly where the script
// can't build the state or where its effect must be checked from outside.
class StdCtrlsBindingTest : public BindingTest {
protected:
  void SetUp() override {
    BindingTest::SetUp();
    Application->Initialize();
    // The hook answers modal requests in place of a user, so a script that raises a question
    // doesn't wait. It captures this, so it must be replaced before the fixture goes away; the
    // returned hook is kept for that.
    previous_ = SetModalHook([this](TModalRequest&) {
      ++modalRequests;
      return modalAnswer;
    });
    // The form has no owner and is deleted in TearDown. The tables and data sources created below
    // take it as their owner and go with it, so they must not be deleted separately.
    form = Create<TForm>(nullptr, 0);
    form->SetBounds(0, 0, 400, 300);
    table = Create<TMemDataSet>(form);
    table->FieldDefs()->Add("ID", ftInteger);
    table->FieldDefs()->Add("NAME", ftString, 20);
    table->FieldDefs()->Add("FLAG", ftBoolean);
    table->FieldDefs()->Add("CODE", ftString, 5);
    // The field definitions have to be complete before this call, since it builds the dataset from
    // them. The records that follow give their values in the same order: ID, NAME, FLAG, CODE.
    table->CreateDataSet();
    table->AppendRecord({Variant(1), Variant("one"), Variant(true), Variant("a")});
    table->AppendRecord({Variant(2), Variant("two"), Variant(false), Variant("b")});
    table->AppendRecord({Variant(3), Variant("three"), Variant(true), Variant("a")});
    // Appending leaves the cursor on the last record. Going back to the first makes the tests
    // start at ID 1, NAME "one", FLAG true, which their expected output relies on.
    table->First();
    source = Create<TDataSource>(form);
    source->SetName("Src");
    source->SetDataSet(table);
    // The lookup table pairs a key with a text to show: key "b" gives "Beta". Its CODE values are
    // the ones used in the CODE field of the main table.
    codes = Create<TMemDataSet>(form);
    codes->FieldDefs()->Add("CODE", ftString, 5);
    codes->FieldDefs()->Add("TITLE", ftString, 20);
    codes->CreateDataSet();
    codes->AppendRecord({Variant("a"), Variant("Alpha")});
    codes->AppendRecord({Variant("b"), Variant("Beta")});
    codeSource = Create<TDataSource>(form);
    codeSource->SetDataSet(codes);
    // The picture is created without an owner, so unlike the components around it TearDown has to
    // delete it by hand.
    picture = Create<TPicture>();
    // The part before the colon is the name scripts use, the part after it the declared type;
    // "F:TForm" lets a script write F as a TForm. Pic is registered without a type.
    RegisterScriptConst("F:TForm", ObjToVar(form));
    RegisterScriptConst("DS:TDataSet", ObjToVar(table));
    RegisterScriptConst("Src:TDataSource", ObjToVar(source));
    RegisterScriptConst("CodeSrc:TDataSource", ObjToVar(codeSource));
    RegisterScriptConst("Pic", ObjToVar(picture));
  }
  // A script may free the form itself, so it is deleted only while still alive. Messages are
  // processed after that and before the hook is restored, so anything modal still pending would
  // meet the test's hook.
  void TearDown() override {
    delete picture;
    if (IsLiveObject(form)) delete form;
    Application->ProcessMessages();
    SetModalHook(previous_);
    BindingTest::TearDown();
  }

  // Counts requests that reach the fixture's own hook; a test that installs another hook no longer
  // adds to it.
  int modalRequests = 0;
  // The hook reads this at the moment of each request, so a test can set it any time before
  // running the script.
  Integer modalAnswer = mrOk;
  TForm* form = nullptr;
  TMemDataSet* table = nullptr;
  TMemDataSet* codes = nullptr;
  TDataSource* source = nullptr;
  TDataSource* codeSource = nullptr;
  TPicture* picture = nullptr;
  TModalHook previous_;
};

// Script controls are made in two steps: CreateComponent gives the object, and Create(F) then sets
// the owner on that same object, which is why its result must equal E.
TEST_F(StdCtrlsBindingTest, EditsSelectCopyAndPaste) {
  // Selection positions count from zero: start 1, length 2 in "abcdef" is "bc", and cutting it
  // leaves "adef", whose full selection is 4. Out-of-range values are clamped to the text: in
  // "xyz" a start of -5 becomes 0, 99 becomes 3, and the largest length from 0 becomes 3.
  EXPECT_EQ(Run("program p; var E, E2: TCustomEdit;\n"
                "begin\n"
                "  E := CreateComponent('TEdit'); Out(E.Create(F) = E); Out(E.Owner = F);\n"
                "  E.PARENT := F; E.Text := 'abcdef';\n"
                "  E.SELSTART := 1; E.SELLENGTH := 2; OutType(E.SELTEXT);\n"
                "  E.MODIFIED := False; Out(E.MODIFIED);\n"
                "  E.COPYTOCLIPBOARD;\n"
                "  E2 := CreateComponent('TEdit'); E2.Create(F); E2.PARENT := F;\n"
                "  E2.PASTEFROMCLIPBOARD; Out(E2.Text);\n"
                "  E.CUTTOCLIPBOARD; Out(E.Text);\n"
                "  E.SELECTALL; Out(E.SELLENGTH); E.CLEARSELECTION; Out(E.Text);\n"
                "  E2.CLEAR; Out(E2.Text = '');\n"
                "  E.Text := 'xyz'; E.SELSTART := -5; Out(E.SELSTART); E.SELSTART := 99;\n"
                "  Out(E.SELSTART); E.SELSTART := 0; E.SELLENGTH := 2147483647; Out(E.SELLENGTH);\n"
                "end."),
            "True\nTrue\nbc (256)\nFalse\nbc\nadef\n4\n\nTrue\n0\n3\n3\n");
}

// The rows of the concrete controls stand before their published properties:
// a check box's state is a Boolean, a password character a text of one
// character, a scroll bar's steps 16-bit values.
TEST_F(StdCtrlsBindingTest, TheControlsRowsGiveTheirOwnTypes) {
  // "*x" is cut to its first character. State and Checked are two views of one value: grayed (2)
  // reads as not checked, cbChecked reads as True, and setting Checked to False brings State to 0.
  // A LargeChange of 65537 keeps only its low 16 bits, 65537 - 65536 = 1.
  EXPECT_EQ(Run("program p; var E: TEdit; L: TLabel; CB: TCheckBox; SB: TScrollBar;\n"
                "begin\n"
                "  E := CreateComponent('TEdit'); E.Create(F); E.PARENT := F;\n"
                "  E.PasswordChar := '*x'; OutType(E.PasswordChar);\n"
                "  if E.PasswordChar = '*' then Out('password');\n"
                "  L := CreateComponent('TLabel'); L.Create(F);\n"
                "  L.Alignment := taCenter; OutType(L.Alignment);\n"
                "  CB := CreateComponent('TCheckBox'); CB.PARENT := F;\n"
                "  CB.AllowGrayed := True; CB.State := cbGrayed; OutType(CB.State); OutType(CB.Checked);\n"
                "  CB.State := cbChecked; OutType(CB.Checked);\n"
                "  if CB.Checked = True then Out('checked');\n"
                "  CB.Checked := False; OutType(CB.State);\n"
                "  SB := CreateComponent('TScrollBar'); SB.Create(F); OutType(SB.SmallChange);\n"
                "  SB.LargeChange := 65537; OutType(SB.LargeChange);\n"
                "end."),
            "* (256)\npassword\n2 (20)\n2 (20)\nFalse (11)\nTrue (11)\nchecked\n0 (20)\n1 (18)\n1 (18)\n");
}

// Shown, so that the controls have their widgets, which keep the selection
// and clip the top line.
TEST_F(StdCtrlsBindingTest, MemoLinesAndListItems) {
  form->Show();
  // Assigning to Lines or ITEMS copies the strings into the control's own list: after M.Lines :=
  // Lines the memo still returns the object held in Own, not the script's list. The memo text ends
  // each line with a break, hence the blank line after "x". The list box gets "p", "q" and its own
  // "r", so index 2 is valid, and a TOPINDEX of 99 must come back as no more than 2.
  EXPECT_EQ(Run("program p; var M: TCustomMemo; C: TCustomComboBox; B: TCustomListBox;\n"
                "  Own: TStrings;\n"
                "begin\n"
                "  M := CreateComponent('TMemo'); M.Create(F); M.PARENT := F;\n"
                "  Own := M.LINES; M.Lines.Add('x'); Out(M.Text);\n"
                "  Lines.Clear; Lines.Add('p'); Lines.Add('q'); M.Lines := Lines;\n"
                "  Out(M.Lines.Count); Out(M.Lines = Own); Out(M.Lines = Lines);\n"
                "  C := CreateComponent('TComboBox'); C.PARENT := F;\n"
                "  C.ITEMS := Lines; C.ITEMINDEX := 1; Out(C.ITEMINDEX); Out(C.Text);\n"
                "  C.DROPPEDDOWN := False; Out(C.DROPPEDDOWN); C.SELECTALL; Out(C.SELLENGTH);\n"
                "  C.SELSTART := 0; C.SELLENGTH := 1; Out(C.SELTEXT);\n"
                "  B := CreateComponent('TListBox'); B.Create(F); B.PARENT := F;\n"
                "  B.ITEMS := Lines; B.ITEMS.Add('r'); B.ITEMINDEX := 2; Out(B.ITEMINDEX);\n"
                "  B.TOPINDEX := 99; Out(B.TOPINDEX <= 2); Out(B.ITEMS.Count);\n"
                "  B.CLEAR; Out(B.ITEMS.Count); C.Free;\n"
                "end."),
            "x\n\n2\nTrue\nFalse\n1\nq\nFalse\n1\nq\n2\nTrue\n3\n0\n");
}

TEST_F(StdCtrlsBindingTest, BadInputOfStandardControls) {
  // When expected has a first character, the output must begin with it. Otherwise the check
  // accepts two outcomes, an index of -1 or any run error.
  struct Case {
    const char* body;
    const char* expected;
  };
  // The first two cases use an index far past the end of the list. The others give a string-list
  // property something that isn't one: a plain number, nil, and a live object of another class,
  // which must all stop at the class check.
  const Case cases[] = {
      {"B.ITEMS.Add('a'); Out(B.ITEMS.Strings[99]);", "run error: List index (99) out of bounds"},
      {"B.ITEMINDEX := 99; Out(B.ITEMINDEX);", ""},
      {"M.Lines := 12345;", "run error:  ... \"CheckClass\""},
      {"M.Lines := 0;", "run error:  ... \"CheckClass\""},
      {"B.ITEMS := F;", "run error:  ... \"CheckClass\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // Each body runs in a program of its own with a new memo and list box, so an error in one case
    // can't cut the next one short.
    const std::string out =
        Run(std::string("program p; var M: TCustomMemo; B: TCustomListBox;\nbegin\n"
                        "  M := CreateComponent('TMemo'); M.Create(F); M.PARENT := F;\n"
                        "  B := CreateComponent('TListBox'); B.Create(F); B.PARENT := F;\n  ") +
            c.body + "\nend.");
    // rfind with position 0 can match only at the very start, which makes it a prefix test; the
    // rest of the error text is left open.
    if (*c.expected)
      EXPECT_EQ(out.rfind(c.expected, 0), 0u) << out;
    else
      EXPECT_TRUE(out == "-1\n" || out.rfind("run error: ", 0) == 0) << out;
  }
}

// The first half checks that a script's CLICK reaches a native handler, the second that a click on
// a button with a modal result ends a form shown by SHOWMODAL.
TEST_F(StdCtrlsBindingTest, ButtonsClickAndEndModalForms) {
  auto* button = Create<TButton>(form);
  button->SetParent(form);
  // The counter lives on the stack, so it is built without an owner; a form that owned it would
  // try to delete it.
  struct Counter : TComponent {
    Counter() : TComponent(nullptr) {}
    int clicks = 0;
    void Click(TObject*) { ++clicks; }
  } counter;
  button->OnClick = EventOf<&Counter::Click>(&counter);
  RegisterScriptConst("Btn:TButton", ObjToVar(button));
  EXPECT_EQ(Run("program p; begin Btn.CLICK; Btn.CLICK; end."), "");
  EXPECT_EQ(counter.clicks, 2);

  // The dialog belongs to the form and the button to the dialog, so TearDown frees both, and the
  // hook below can find the button among the dialog's components.
  auto* dialog = Create<TForm>(form, 0);
  auto* ok = Create<TButton>(dialog);
  ok->SetParent(dialog);
  ok->SetModalResult(mrOk);
  RegisterScriptConst("Dlg:TForm", ObjToVar(dialog));
  RegisterScriptConst("OkBtn:TButton", ObjToVar(ok));
  // This replaces the fixture's hook for the rest of the test. The returned hook can be dropped,
  // since TearDown restores the one saved in SetUp.
  SetModalHook([](TModalRequest& request) -> Integer {
    if (request.Kind == TModalKind::Form) {
      auto* shown = static_cast<TForm*>(request.Subject);
      for (int i = 0; i < shown->ComponentCount(); ++i)
        if (shown->Components(i)->InheritsFrom(TButton::StaticClass()))
          static_cast<TButton*>(shown->Components(i))->Click();
    }
    // The hook's own answer is 0 while the script must print 1, so the result can only come from
    // the click that passed mrOk to the dialog.
    return 0;
  });
  EXPECT_EQ(Run("program p; begin Out(Dlg.SHOWMODAL); end."), "1\n");
}

TEST_F(StdCtrlsBindingTest, ExtraControls) {
  // STYLECHANGED accepts both an object and nil as its sender. Assigning 0 to the paint box's
  // CANVAS has no effect: the same canvas is read back. A second Create with 0 takes the timer
  // away from the form, so Owner prints 0 and the script must free the timer itself.
  EXPECT_EQ(Run("program p; var P: TPanel; S: TShape; PB: TPaintBox; I: TImage; T: TTimer;\n"
                "  B: TBevel; Pg: TPage; N: TNotebook; R: TRadioGroup; C: TObject;\n"
                "begin\n"
                "  P := CreateComponent('TPanel'); Out(P.Create(F) = P); Out(P.Owner = F);\n"
                "  S := CreateComponent('TShape'); S.Create(F); S.PARENT := F;\n"
                "  S.Shape := stCircle; OutType(S.Shape); S.STYLECHANGED(S); S.STYLECHANGED(0);\n"
                "  PB := CreateComponent('TPaintBox'); PB.Create(F); PB.PARENT := F;\n"
                "  C := PB.CANVAS; Out(C.CLASSNAMEIS('TCanvas') or (C <> 0));\n"
                "  PB.CANVAS := 0; Out(PB.CANVAS = C);\n"
                "  I := CreateComponent('TImage'); I.Create(F); Out(I.CANVAS <> 0);\n"
                "  T := CreateComponent('TTimer'); T.Create(F); Out(T.Owner = F);\n"
                "  B := CreateComponent('TBevel'); B.Create(F); Out(B.Owner = F);\n"
                "  Pg := CreateComponent('TPage'); Pg.Create(F); Out(Pg.Owner = F);\n"
                "  N := CreateComponent('TNotebook'); N.Create(F); Out(N.Owner = F);\n"
                "  R := CreateComponent('TRadioGroup'); R.Create(F); Out(R.Owner = F);\n"
                "  T.Create(0); Out(T.Owner); T.Free;\n"
                "end."),
            "True\nTrue\n5 (20)\nTrue\nTrue\nTrue\nTrue\nTrue\nTrue\nTrue\nTrue\n0\n");
  // Freeing F also destroys the panel it owns, so the next call on P meets a dead object and must
  // end in the class check. Only the first 30 characters are compared, exactly the length of the
  // expected text.
  EXPECT_EQ(Run("program p; var P: TPanel;\n"
                "begin\n"
                "  P := CreateComponent('TPanel'); P.Create(F); F.Free; P.Create(0);\n"
                "end.")
                .substr(0, 30),
            "run error:  ... \"CheckClass\" .");
  // The script has already destroyed the form, and with it the tables and data sources, so none of
  // those pointers may be used from here on.
  form = nullptr;
}

TEST_F(StdCtrlsBindingTest, DataAwareControls) {
  // This is the answer to the question the navigator asks before deleting; with it the record is
  // really removed.
  modalAnswer = mrOk;
  // A radio group as its form text gives it: captions and the values they
  // stand for.
  auto* group = Create<TDBRadioGroup>(form);
  group->SetParent(form);
  for (const char* caption : {"A", "B"}) group->Items()->Add(caption);
  // Captions and values are matched by position: "B" and "b" both stand at index 1, so setting
  // VALUE to "b" selects item 1.
  for (const char* value : {"a", "b"}) group->Values()->Add(value);
  RegisterScriptConst("RG:TDBRadioGroup", ObjToVar(group));
  // FIELD follows DataField, so assigning the ID field leaves it on NAME. Changing a caption
  // doesn't touch the values. The navigator does nothing without a data source, and nothing for
  // 42, which is no button, so ID stays 1 both times; with Src, nbNext moves to 2. Posting the
  // edit returns the dataset to state 1, and deleting leaves two of the three records.
  EXPECT_EQ(Run("program p; var E: TDBEdit; CB: TDBCheckBox; C: TDBComboBox; R: TDBRadioGroup;\n"
                "  N: TDBNavigator;\n"
                "begin\n"
                "  E := CreateComponent('TDBEdit'); E.Create(F); E.PARENT := F;\n"
                "  E.DataSource := Src; E.DataField := 'NAME';\n"
                "  Out(E.FIELD = DS.FIELDBYNAME('NAME')); E.FIELD := DS.FIELDBYNAME('ID');\n"
                "  Out(E.FIELD = DS.FIELDBYNAME('NAME'));\n"
                "  CB := CreateComponent('TDBCheckBox'); CB.Create(F); CB.PARENT := F;\n"
                "  CB.DataSource := Src; CB.DataField := 'FLAG';\n"
                "  OutType(CB.CHECKED); OutType(CB.STATE);\n"
                "  C := CreateComponent('TDBComboBox'); C.Create(F); C.PARENT := F;\n"
                "  C.DataSource := Src; C.DataField := 'NAME'; Out(C.TEXT);\n"
                "  R := RG; R.ITEMS[1] := 'Второй'; Out(R.ITEMS[1]); Out(R.VALUES[0]);\n"
                "  R.VALUE := 'b'; Out(R.ITEMINDEX); Out(R.VALUE);\n"
                "  N := CreateComponent('TDBNavigator'); N.Create(F); N.PARENT := F;\n"
                "  N.SETBOUNDS(5, 6, 200, 25); Out(N.Left); Out(N.Width);\n"
                "  N.BTNCLICK(nbNext); Out(DS.FieldValues['ID']);\n"
                "  N.DataSource := Src; N.BTNCLICK(42); Out(DS.FieldValues['ID']);\n"
                "  N.BTNCLICK(nbNext); Out(DS.FieldValues['ID']);\n"
                "  DS.EDIT; DS.FieldValues['NAME'] := 'deux'; N.BTNCLICK(nbPost); Out(DS.STATE);\n"
                "  N.BTNCLICK(nbDelete); Out(DS.RECORDCOUNT);\n"
                "end."),
            "True\nTrue\nTrue (11)\n1 (20)\none\nВторой\na\n1\nb\n5\n200\n1\n1\n2\n1\n2\n");
  // Of all the navigator clicks only the delete asks for confirmation; moving and posting must
  // not.
  EXPECT_EQ(modalRequests, 1);
  // The deleted record has to be the one the navigator had moved to, ID 2, and not merely any
  // record that brings the count to two.
  EXPECT_EQ(table->Lookup("ID", Variant(2), "NAME").IsNull(), true);
}

TEST_F(StdCtrlsBindingTest, LookupBoxesAndPictures) {
  // A key is looked up in CODE and shown through TITLE: "b" gives "Beta", while "zz" has no record
  // and leaves the text empty. Assigning Pic leaves the image with a picture object of its own, so
  // the fixture still deletes Pic itself. Nil is refused there, and the output written before the
  // error stays in front of the message.
  EXPECT_EQ(Run("program p; var LC: TDBLookupComboBox; LL: TDBLookupListBox; I: TDBImage;\n"
                "begin\n"
                "  LC := CreateComponent('TDBLookupComboBox'); LC.Create(F); LC.PARENT := F;\n"
                "  LC.ListSource := CodeSrc; LC.KeyField := 'CODE'; LC.ListField := 'TITLE';\n"
                "  LC.KEYVALUE := 'b'; Out(LC.KEYVALUE); Out(LC.TEXT);\n"
                "  LC.KEYVALUE := 'zz'; Out(LC.TEXT = '');\n"
                "  LL := CreateComponent('TDBLookupListBox'); LL.Create(F); LL.PARENT := F;\n"
                "  LL.ListSource := CodeSrc; LL.KeyField := 'CODE'; LL.ListField := 'TITLE';\n"
                "  LL.KEYVALUE := 'a'; Out(LL.KEYVALUE);\n"
                "  I := CreateComponent('TDBImage'); I.Create(F); I.PICTURE := Pic;\n"
                "  Out(I.PICTURE <> Pic); I.PICTURE := 0;\n"
                "end."),
            "b\nBeta\nTrue\na\nTrue\nrun error:  ... \"CheckClass\" ... \"Slf = nil\" ... "
            "\"is not\" ... TPicture\\np.91:tiSetExt\n");
}

TEST_F(StdCtrlsBindingTest, DataAwareControlsOnAClosedDataSet) {
  // Closing the dataset takes the field away from the edit, so FIELD reads as nil and prints 0
  // instead of failing. A plain TEdit placed in a TDBEdit variable must end in the class check
  // rather than be read as a data-aware edit. The 32 characters compared are "0", its line break
  // and 30 of the error.
  EXPECT_EQ(Run("program p; var E: TDBEdit; T: TEdit;\n"
                "begin\n"
                "  E := CreateComponent('TDBEdit'); E.Create(F); E.PARENT := F;\n"
                "  E.DataSource := Src; E.DataField := 'NAME'; DS.CLOSE; Out(E.FIELD);\n"
                "  T := CreateComponent('TEdit'); T.Create(F); E := T; Out(E.FIELD);\n"
                "end.")
                .substr(0, 32),
            "0\nrun error:  ... \"CheckClass\" .");
}

TEST_F(StdCtrlsBindingTest, MembersCheckTheirInstance) {
  // X is declared but never assigned, so each call is made on nil. Where CREATE is given 0, nil is
  // a valid owner, as the timer above shows, so the error must come from the instance and not from
  // the argument. A newly bound class needs a row of its own here.
  const char* const calls[] = {
      "var X: TCustomEdit; begin X.SELECTALL; end.",
      "var X: TCustomMemo; begin Out(X.LINES); end.",
      "var X: TCustomComboBox; begin Out(X.ITEMINDEX); end.",
      "var X: TCustomListBox; begin X.CLEAR; end.",
      "var X: TButton; begin X.CLICK; end.",
      "var X: TGroupBox; begin X.CREATE(0); end.",
      "var X: TCustomLabel; begin X.CREATE(0); end.",
      "var X: TRadioButton; begin X.CREATE(0); end.",
      "var X: TScrollBar; begin X.CREATE(0); end.",
      "var X: TShape; begin X.STYLECHANGED(0); end.",
      "var X: TPaintBox; begin Out(X.CANVAS); end.",
      "var X: TImage; begin Out(X.CANVAS); end.",
      "var X: TBevel; begin X.CREATE(0); end.",
      "var X: TTimer; begin X.CREATE(0); end.",
      "var X: TCustomPanel; begin X.CREATE(0); end.",
      "var X: TPage; begin X.CREATE(0); end.",
      "var X: TNotebook; begin X.CREATE(0); end.",
      "var X: TCustomRadioGroup; begin X.CREATE(0); end.",
      "var X: TDBEdit; begin Out(X.FIELD); end.",
      "var X: TDBText; begin Out(X.FIELD); end.",
      "var X: TDBCheckBox; begin Out(X.STATE); end.",
      "var X: TDBComboBox; begin Out(X.TEXT); end.",
      "var X: TDBListBox; begin Out(X.FIELD); end.",
      "var X: TDBRadioGroup; begin Out(X.VALUE); end.",
      "var X: TDBImage; begin Out(X.PICTURE); end.",
      "var X: TDBNavigator; begin X.BTNCLICK(0); end.",
      "var X: TDBLookupListBox; begin Out(X.KEYVALUE); end.",
      "var X: TDBLookupComboBox; begin Out(X.TEXT); end.",
  };
  for (const char* call : calls) {
    // All rows share the same checks below, so the trace is what tells which script failed.
    SCOPED_TRACE(call);
    const std::string out = Run(std::string("program p; ") + call);
    EXPECT_EQ(out.rfind("run error: ", 0), 0u) << out;
    // The message parts are searched for separately, so the test depends neither on the class
    // named in the text nor on the script position at its end.
    EXPECT_NE(out.find("CheckClass"), std::string::npos) << out;
    EXPECT_NE(out.find("Slf = nil"), std::string::npos) << out;
    EXPECT_NE(out.find("is not"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace qel::test
