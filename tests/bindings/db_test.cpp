// The DB bindings on an in-memory table with a text S, an integer N and a
// date D, a data source over it and a parameter collection, all reached by
// scripts through the names DS, Src and Ps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/datasource.h"
#include "platform/db/fields.h"
#include "platform/db/memdataset.h"
#include "platform/db/params.h"
#include "platform/ui/forms.h"
#include "tests/bindings/binding_fixture.h"

namespace qel::test {
namespace {

// What a script wrote, each error cut before the place it names.
std::string FirstLines(const std::string& out) {
  // The text searched for is a backslash followed by the letter n, two characters, because an
  // error message spells its line break that way. Real line breaks are not matched, so what the
  // script wrote before the error is kept. A result without the pair comes back unchanged;
  // otherwise the cut text gets a real line break, which the expected strings end with.
  const std::size_t at = out.find("\\n");
  return at == std::string::npos ? out : out.substr(0, at) + "\n";
}

// Gives each test two open tables, a data source on the first and an empty parameter collection.
// The scripts work on the same objects as the C++ code, so a test can check from either side.
class DBBindingTest : public BindingTest {
protected:
  // The base is set up first and torn down last, so the objects made here live wholly within its
  // set-up.
  void SetUp() override {
    BindingTest::SetUp();
    table = MakeTable();
    other = MakeTable();
    // Five records are more than any test puts into the first table, so the last record of DS2 has
    // no counterpart by position in DS. The arrays leave D out, so it stays null.
    for (int i = 0; i < 5; ++i) other->AppendRecord({Variant("Z"), Variant(9)});
    // Appending leaves the cursor on the new record, so it goes back to the start here.
    other->First();
    source = Create<TDataSource>(nullptr);
    source->SetDataSet(table);
    params = std::make_unique<TParams>();
    // The part after the colon is the class under which the script compiler sees the object. The
    // constants carry plain object pointers, and each test makes new objects, so the names are
    // bound again in every set-up.
    RegisterScriptConst("DS:TDataSet", ObjToVar(table));
    RegisterScriptConst("DS2:TDataSet", ObjToVar(other));
    RegisterScriptConst("Src:TDataSource", ObjToVar(source));
    RegisterScriptConst("Ps:TParams", ObjToVar(params.get()));
    // Application is shared by all tests, so its handler is kept here and put back in TearDown.
    savedHook = Application->OnException;
    // The handler captures this fixture, so it must not stay installed once the test is over. It
    // stores the message text and not the exception, which is valid only during the call.
    Application->OnException = [this](TObject* sender, const Exception& e) {
      handled.push_back({sender, e.Message()});
    };
  }
  void TearDown() override {
    // Put back before anything is deleted, so an error reported during the clean-up no longer
    // reaches this fixture's list.
    Application->OnException = savedHook;
    // The source goes before the table it points at. A test whose script has freed DS2 sets other
    // to null, which makes its delete here do nothing.
    delete source;
    delete table;
    delete other;
    params.reset();
    BindingTest::TearDown();
  }

  // The order S, N, D is the order in which the values of a record array are assigned.
  // CreateDataSet also opens the table: the tests use it at once, and the state test reads 1
  // (browse) before any OPEN. The caller owns the result.
  static TMemDataSet* MakeTable() {
    auto* t = Create<TMemDataSet>(nullptr);
    t->FieldDefs()->Add("S", ftString, 20);
    t->FieldDefs()->Add("N", ftInteger);
    t->FieldDefs()->Add("D", ftDate);
    t->CreateDataSet();
    return t;
  }

  // Numbers the records from 1 and leaves D null: {"A", "B", "C"} gives (A, 1), (B, 2), (C, 3).
  // The cursor ends on the first record, where the navigation scripts expect to start.
  void Fill(std::initializer_list<const char*> texts) {
    int n = 1;
    for (const char* text : texts) table->AppendRecord({Variant(text), Variant(n++)});
    table->First();
  }

  // One call of the application's exception handler. The sender is kept for comparison only and is
  // not owned.
  struct Handled {
    TObject* sender;
    std::string message;
  };

  // The tables and the source are raw pointers that TearDown deletes. A test that lets a script
  // free one of them must set its pointer to null.
  TMemDataSet* table = nullptr;
  TMemDataSet* other = nullptr;
  TDataSource* source = nullptr;
  std::unique_ptr<TParams> params;
  std::vector<Handled> handled;
  std::function<void(TObject*, const Exception&)> savedHook;
};

TEST_F(DBBindingTest, AppendAndInsertTakeTheCountedArrayWhole) {
  // The first element counts the values that follow it: [2, 'A', 5] fills S and N and leaves D
  // null, while [0] adds a record with nothing set. INSERTRECORD puts B before the current, blank
  // record, so the order becomes A, B, blank and the count 3.
  EXPECT_EQ(Run("program p; var F: TField;\n"
                "begin\n"
                "  DS.APPENDRECORD([2, 'A', 5]);\n"
                "  Out(DS.FieldValues['S']); Out(DS.FieldValues['N']); Out(DS.FieldValues['D']);\n"
                "  DS.APPENDRECORD([0]);\n"
                "  Out(DS.FIELDBYNAME('S').ISNULL); Out(DS.FIELDBYNAME('N').ISNULL);\n"
                "  Out(DS.RECORDCOUNT);\n"
                "  DS.FIRST; DS.NEXT; DS.INSERTRECORD([1, 'B']);\n"
                "  DS.FIRST; Out(DS.FieldValues['S']); DS.NEXT; Out(DS.FieldValues['S']);\n"
                "  Out(DS.RECORDCOUNT);\n"
                "  F := DS.FIELDBYNAME('S'); Out(F.CLASSNAME);\n"
                "end."),
            "A\n5\nNull\nTrue\nTrue\n2\nA\nB\n3\nTStringField\n");
  // Both routines post what they add, so no insert is left pending.
  EXPECT_EQ(table->State(), dsBrowse);
}

TEST_F(DBBindingTest, StatesFieldsAndValues) {
  // OutType adds the variant type code: 20 is a 64-bit integer, 11 a Boolean. The states print as
  // 1 browse, 0 closed, 3 insert and 2 edit. A field that is not found, and the missing master
  // source, come back as 0. A list of names such as 'S;N' reads as an array of values, here with
  // the bounds 0 to 1.
  EXPECT_EQ(Run("program p; var V: Variant;\n"
                "begin\n"
                "  OutType(DS.STATE); DS.CLOSE; OutType(DS.STATE); OutType(DS.ACTIVE); DS.OPEN;\n"
                "  DS.APPEND; OutType(DS.STATE); DS.FieldValues['S'] := 'x';\n"
                "  DS.FieldValues['N'] := 7; DS.POST;\n"
                "  DS.EDIT; OutType(DS.STATE); DS.CANCEL;\n"
                "  OutType(DS.FINDFIELD('X'));\n"
                "  V := DS.FieldValues['S;N']; Out(V); Out(VarArrayHighBound(V, 1));\n"
                "  Out(DS.FIELDCOUNT); Out(DS.CANMODIFY); Out(DS.MODIFIED);\n"
                "  Out(DS.DATASOURCE);\n"
                "end."),
            "1 (20)\n0 (20)\nFalse (11)\n3 (20)\n2 (20)\n0 (20)\n[x, 7]\n1\n3\nTrue\nFalse\n0\n");
}

TEST_F(DBBindingTest, NavigationAndSearch) {
  Fill({"A", "B", "C"});
  // MOVEBY returns the distance really moved: 5 from the first of three records gives 2 and sets
  // EOF. The largest 32-bit distance gives 2 as well, so it must not overflow when added to a
  // position. With FILTERED off, FINDFIRST still obeys the filter and stops at B, the first record
  // with N > 1. A FINDNEXT that fails also resets FOUND. CHECKBROWSEMODE posts the pending 'q',
  // which is why it survives REFRESH, while CANCEL brings back what CLEARFIELDS emptied.
  EXPECT_EQ(Run("program p;\n"
                "begin\n"
                "  Out(DS.BOF); Out(DS.MOVEBY(5)); Out(DS.EOF); Out(DS.FieldValues['S']);\n"
                "  DS.FIRST; Out(DS.MOVEBY(2147483647)); Out(DS.EOF);\n"
                "  DS.PRIOR; Out(DS.FieldValues['S']); DS.LAST; Out(DS.FieldValues['S']);\n"
                "  Out(DS.LOCATE('S', 'a', 1)); Out(DS.LOCATE('S', 'A', 1));\n"
                "  Out(DS.FieldValues['N']);\n"
                "  Out(DS.LOOKUP('S', 'B', 'N')); Out(DS.LOOKUP('S', 'Q', 'N'));\n"
                "  DS.FILTER := 'N > 1'; Out(DS.FINDFIRST); Out(DS.FOUND); Out(DS.FieldValues['S']);\n"
                "  Out(DS.FINDNEXT); Out(DS.FieldValues['S']); Out(DS.FINDNEXT); Out(DS.FOUND);\n"
                "  Out(DS.FINDLAST); Out(DS.FINDPRIOR); Out(DS.FieldValues['S']);\n"
                "  Out(DS.FILTERED);\n"
                "  DS.DISABLECONTROLS; Out(DS.CONTROLSDISABLED); DS.ENABLECONTROLS;\n"
                "  Out(DS.CONTROLSDISABLED);\n"
                "  Lines.Clear; DS.GETFIELDNAMES(Lines); Out(Lines.COMMATEXT);\n"
                "  DS.FIRST; DS.DELETE; Out(DS.RECORDCOUNT); Out(DS.FieldValues['S']);\n"
                "  DS.EDIT; DS.FieldValues['S'] := 'q'; DS.CHECKBROWSEMODE; Out(DS.STATE);\n"
                "  DS.REFRESH; Out(DS.FieldValues['S']);\n"
                "  DS.EDIT; DS.CLEARFIELDS; Out(DS.FieldValues['N']); DS.CANCEL;\n"
                "  DS.UPDATECURSORPOS; DS.EDIT; DS.UPDATERECORD; DS.POST; Out(DS.FieldValues['N']);\n"
                "end."),
            "True\n2\nTrue\nC\n2\nTrue\nB\nC\nFalse\nTrue\n1\n2\nNull\n"
            "True\nTrue\nB\nTrue\nC\nFalse\nFalse\nTrue\nTrue\nB\nFalse\n"
            "True\nFalse\nS,N,D\n2\nB\n1\nq\nNull\n2\n");
}

TEST_F(DBBindingTest, BookmarksTravelAsByteArrays) {
  Fill({"A", "B", "C"});
  // 8209 is the array flag 8192 plus 17, the type code of a byte. Writing back the saved bookmark
  // returns to B. Writing E, which was never assigned, moves nothing, so the cursor stays on C,
  // where LAST put it.
  EXPECT_EQ(Run("program p; var B, E: Variant;\n"
                "begin\n"
                "  DS.NEXT; B := DS.BOOKMARK; Out(VarType(B)); Out(VarArrayLowBound(B, 1));\n"
                "  DS.LAST; DS.BOOKMARK := B; Out(DS.FieldValues['S']);\n"
                "  DS.LAST; DS.BOOKMARK := E;\n"
                "  Out(DS.FieldValues['S']);\n"
                "end."),
            "8209\n0\nB\nC\n");
  // Another data set's bookmark, garbage bytes and a number.
  EXPECT_EQ(FirstLines(Run("program p; begin DS2.LAST; DS.BOOKMARK := DS2.BOOKMARK; end.")),
            "run error: Invalid bookmark\n");
  // The right kind of value is not enough: three bytes that DS never gave out are refused, too.
  EXPECT_EQ(FirstLines(Run("program p; begin DS.BOOKMARK := [7, 7, 7]; end.")),
            "run error: Invalid bookmark\n");
  // An array made by VarArrayOf fails as a wrong type, so the message is the cast error and not
  // the bookmark one.
  EXPECT_EQ(FirstLines(Run("program p; begin DS.BOOKMARK := VarArrayOf([1]); end.")),
            "run error: Invalid variant type cast\n");
  // No current record: an empty byte array, which writes back as nothing.
  EXPECT_EQ(Run("program p; var B: Variant;\n"
                "begin DS.CLOSE; B := DS.BOOKMARK; Out(VarType(B)); Out(VarArrayHighBound(B, 1));\n"
                "  DS.OPEN; DS.LAST; DS.BOOKMARK := B; Out(DS.FieldValues['S']); end."),
            "8209\n-1\nC\n");
  // A plain number, unlike the VarArrayOf array, is reported as a bad bookmark.
  EXPECT_EQ(FirstLines(Run("program p; begin DS.BOOKMARK := 5; end.")),
            "run error: Invalid bookmark\n");
}

TEST_F(DBBindingTest, DataSources) {
  Fill({"A"});
  // EDIT on the source changes the state only when AutoEdit is on and the table is open: the
  // printed states are 1, 2 and 0, and the closed table raises no error. ISLINKEDTO is a different
  // question from DATASET: it answers False for DS although DS is the source's own data set, and
  // False again for an object that is no data set.
  EXPECT_EQ(Run("program p;\n"
                "begin\n"
                "  Out(Src.DATASET = DS); Out(Src.ISLINKEDTO(DS)); Out(Src.ISLINKEDTO(Lines));\n"
                "  Src.AutoEdit := False; Src.EDIT; Out(DS.STATE);\n"
                "  Src.AutoEdit := True; Src.EDIT; Out(DS.STATE);\n"
                "  DS.CANCEL; DS.CLOSE; Src.EDIT; Out(DS.STATE);\n"
                "end."),
            "True\nFalse\nFalse\n1\n2\n0\n");
}

TEST_F(DBBindingTest, FieldsInTheirSeveralTypes) {
  Fill({"A"});
  // Each AS property answers in its own type whatever the field stores: the integer 12 reads as
  // type 3, 256 (string), 5 (double), 6 (currency), 11 (Boolean) and 20. Day 45000 is 15.03.2023.
  // OLDVALUE keeps the 1 from Fill until POST and then follows to 6. DATASIZE is 21 for a text of
  // size 20, and FIELDNO counts from 1, so N is 2.
  EXPECT_EQ(Run("program p; var N, S, D: TField;\n"
                "begin\n"
                "  N := DS.FIELDBYNAME('N'); S := DS.FIELDBYNAME('S'); D := DS.FIELDBYNAME('D');\n"
                "  DS.EDIT; N.ASINTEGER := 12; D.ASDATETIME := 45000;\n"
                "  OutType(N.ASINTEGER); OutType(N.ASSTRING); OutType(N.ASFLOAT);\n"
                "  OutType(N.ASCURRENCY); OutType(D.ASDATETIME); OutType(N.ASBOOLEAN);\n"
                "  OutType(N.AsLargeInt);\n"
                "  N.VALUE := 4; OutType(N.ASVARIANT); N.ASVARIANT := 6; OutType(N.VALUE);\n"
                "  OutType(D.VALUE); D.CLEAR; Out(D.ISNULL); OutType(D.VALUE);\n"
                "  Out(N.DISPLAYNAME); Out(N.OLDVALUE); DS.POST; Out(N.OLDVALUE);\n"
                "  Out(S.DATASIZE); Out(S.SIZE); Out(N.FIELDNO); Out(S.TEXT); Out(N.DISPLAYTEXT);\n"
                "  S.EDITMASK := '999'; Out(S.EDITMASK); Out(S.CANMODIFY); Out(S.ISINDEXFIELD);\n"
                "  Out(S.DATASET = DS); OutType(S.Calculated); OutType(S.Lookup);\n"
                "  DS.EDIT; S.TEXT := 'zz'; Out(S.NEWVALUE); S.NEWVALUE := 'yy'; DS.POST;\n"
                "  Out(S.ASSTRING); S.REFRESHLOOKUPLIST;\n"
                "end."),
            "12 (3)\n12 (256)\n12 (5)\n12 (6)\n15.03.2023 (7)\nTrue (11)\n12 (20)\n"
            "4 (3)\n6 (3)\n15.03.2023 (7)\nTrue\nNull (1)\n"
            "N\n1\n6\n21\n20\n2\nA\n6\n999\nTrue\nFalse\nTrue\nFalse (11)\nFalse (11)\nzz\nyy\n");
}

TEST_F(DBBindingTest, Parameters) {
  // Writing through a typed property also sets DataType: ASDATE gives 9, ASTIME 10, ASSMALLINT 2,
  // ASWORD 4, ASBCD 8. The value itself is not trimmed to that type: 45000.75 keeps its 18:00 and
  // 70000 passes through ASSMALLINT whole. Type 25 is written as a number because the registered
  // field types end at 21. With it, ASINTEGER reads as a 64-bit value, so 5000000000 survives.
  EXPECT_EQ(Run("program p; var P, R: TParam; L: TList;\n"
                "begin\n"
                "  P := Ps.CREATEPARAM(ftInteger, 'P', ptInput); Out(P.Name); Out(Ps.COUNT);\n"
                "  R := Ps.CREATEPARAM(ftString, 'R', ptOutput); OutType(R.ParamType);\n"
                "  Ps.PARAMBYNAME('P').ASINTEGER := 5; OutType(P.ASINTEGER); OutType(P.VALUE);\n"
                "  TestList.Clear; Ps.GETPARAMLIST(TestList, 'P;R'); Out(TestList.COUNT);\n"
                "  Out(TestList.Items[1] = R);\n"
                "  P.ASDATE := 45000.75; OutType(P.DataType); OutType(P.ASDATE);\n"
                "  P.ASTIME := 0.5; OutType(P.DataType); OutType(P.ASTIME);\n"
                "  P.ASSMALLINT := 70000; OutType(P.DataType); OutType(P.ASSMALLINT);\n"
                "  P.ASWORD := 7; OutType(P.DataType); OutType(P.ASWORD);\n"
                "  P.ASBCD := 2.5; OutType(P.DataType); OutType(P.ASBCD);\n"
                "  P.BOUND := False; Out(P.BOUND); P.BOUND := True; Out(P.BOUND);\n"
                "  P.CLEAR; Out(P.ISNULL); P.ASSTRING := 'abc'; Out(P.TEXT); P.TEXT := 'd';\n"
                "  Out(P.ASSTRING); P.ASFLOAT := 1.5; Out(P.ASFLOAT); P.ASBOOLEAN := True;\n"
                "  Out(P.ASBOOLEAN); P.ASCURRENCY := 3; OutType(P.ASCURRENCY);\n"
                "  P.ASDATETIME := 2; OutType(P.ASDATETIME); P.AsLargeInt := 3; OutType(P.AsLargeInt);\n"
                "  P.DataType := 25; P.ASINTEGER := 8; OutType(P.ASINTEGER);\n"
                "  P.ASINTEGER := Int64FiveBillion; OutType(P.ASINTEGER);\n"
                "  Out(P.GETDATASIZE > 0);\n"
                "end."),
            "P\n1\n2 (20)\n5 (3)\n5 (3)\n2\nTrue\n"
            "9 (20)\n15.03.2023 18:00:00 (7)\n10 (20)\n12:00:00 (7)\n"
            "2 (20)\n70000 (3)\n4 (20)\n7 (3)\n8 (20)\n2,5 (6)\n"
            "False\nTrue\nTrue\nabc\nd\n1,5\nTrue\n3 (6)\n01.01.1900 (7)\n3 (20)\n"
            "8 (20)\n5000000000 (20)\nTrue\n");
}

TEST_F(DBBindingTest, ParameterCollectionsMoveValuesAndParameters) {
  // A local object, so scripts may use the name Ps2 only while this test runs.
  TParams second;
  RegisterScriptConst("Ps2:TParams", ObjToVar(&second));
  // ASSIGNVALUES matches by name and copies the 2 into P, after which the collections are equal.
  // CREATE on a parameter that already exists moves it: Q leaves Ps for Ps2, and an owner of 0
  // takes it out of both. CREATE on a living collection returns the same object but empties it,
  // hence True and then 0.
  EXPECT_EQ(Run("program p; var P, Q: TParam;\n"
                "begin\n"
                "  P := Ps.CREATEPARAM(ftInteger, 'P', ptInput); P.ASINTEGER := 1;\n"
                "  Q := Ps2.CREATEPARAM(ftInteger, 'P', ptInput); Q.ASINTEGER := 2;\n"
                "  Out(Ps.ISEQUAL(Ps2)); Ps.ASSIGNVALUES(Ps2); Out(P.ASINTEGER);\n"
                "  Out(Ps.ISEQUAL(Ps2));\n"
                "  Ps2.REMOVEPARAM(Q); Out(Ps2.COUNT); Ps.ADDPARAM(Q); Out(Ps.COUNT);\n"
                "  Q.CREATE(Ps2, ptOutput); Out(Ps.COUNT); Out(Ps2.COUNT); OutType(Q.ParamType);\n"
                "  Q.CREATE(0, ptInput); Out(Ps2.COUNT);\n"
                "  Q.CREATE(Ps2, ptInput); Q.ASSIGN(P); Out(Q.ASINTEGER);\n"
                "  Ps2.ASSIGN(Ps); Out(Ps2.COUNT); Out(Ps2.CREATE = Ps2); Out(Ps2.COUNT);\n"
                "  Ps.CLEAR; Out(Ps.COUNT);\n"
                "end."),
            "False\n2\nTrue\n0\n2\n1\n1\n2 (20)\n0\n2\n1\nTrue\n0\n0\n");
}

TEST_F(DBBindingTest, ParametersTakeFieldsAndRefuseUnknownNames) {
  // The field N of this one record holds 1, the value that ASSIGNFIELD hands to the parameter.
  Fill({"A"});
  // ASSIGNFIELD takes type and value from the field, turning ftUnknown into 3 with the value 1.
  // ASSIGNFIELDVALUE takes only the type from the field and the value from its second argument.
  // The lines written before the failing lookup stay in front of the error.
  EXPECT_EQ(FirstLines(Run("program p; var P: TParam;\n"
                "begin\n"
                "  P := Ps.CREATEPARAM(ftUnknown, 'N', ptInput);\n"
                "  P.ASSIGNFIELD(DS.FIELDBYNAME('N')); OutType(P.DataType); Out(P.VALUE);\n"
                "  P.ASSIGNFIELDVALUE(DS.FIELDBYNAME('S'), 'v'); OutType(P.DataType); Out(P.VALUE);\n"
                "  Ps.PARAMBYNAME('Q');\n"
                "end.")),
            "3 (20)\n1\n1 (20)\nv\nrun error: Parameter \"Q\" not found\n");
  // Assign keeps the library's refusal of nil and of a source it cannot copy.
  EXPECT_EQ(FirstLines(Run("program p; var P: TParam;\n"
                           "begin P := Ps.PARAMBYNAME('N'); P.ASSIGN(0); end.")).substr(0, 11),
            "run error: ");
  // Eleven characters are just the prefix "run error: ", so the test fixes that the call fails but
  // not the wording.
  EXPECT_EQ(FirstLines(Run("program p; begin Ps.ASSIGN(Lines); end.")).substr(0, 11),
            "run error: ");
}

// The array is read whole before anything moves; a record the data set
// refuses is cancelled.
TEST_F(DBBindingTest, BadInputEndsInAClearError) {
  // One record is enough: any other count after a case means that a refused record stayed.
  Fill({"A"});
  // The error is compared as a prefix, so a case can name a whole message or just the fact of an
  // error.
  struct Case {
    const char* script;
    const char* error;
  };
  // The record arrays fail in different ways: 'abc' is no number for N, [3, 'B', 1] promises three
  // values and brings two, [9] promises nine and brings none, and INSERTRECORD gets a text in
  // place of an array.
  const Case cases[] = {
      {"DS.FIELDBYNAME('')", "run error: Field not found : \"\""},
      {"DS.FIELDBYNAME('X')", "run error: Field not found : \"X\""},
      {"Out(DS.FieldValues['S;X'])", "run error: Field not found : \"X\""},
      {"DS.APPENDRECORD([2, 'B', 'abc'])", "run error: "},
      {"DS.APPENDRECORD([3, 'B', 1])", "run error: "},
      {"DS.APPENDRECORD([9])", "run error: "},
      {"DS.INSERTRECORD('abc')", "run error: "},
      {"Out(DS.LOCATE('S;N', 'A', 0))", ""},
      {"DS.CLOSE; DS.EDIT", "run error: "},
      {"DS.CLOSE; DS.POST", "run error: "},
      {"DS.CLOSE; DS.FIELDBYNAME('S').ASSTRING := 'x'", "run error: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // A case that closes the table leaves it closed, so it is opened again before each one. The
    // record survives closing.
    table->Open();
    const std::string out = Run(std::string("program p; begin ") + c.script + "; end.");
    const std::string expected = c.error;
    // A case without an expected text may end either way, with False or with an error, but not
    // with True.
    if (expected.empty())
      EXPECT_TRUE(out == "False\n" || out.rfind("run error: ", 0) == 0) << out;
    else
      EXPECT_EQ(out.rfind(expected, 0), 0u) << out;
    // The closing cases leave the table shut and have no state or count to compare.
    if (table->Active()) {
      // Browse state shows that no half-filled insert was left behind by the refused record.
      EXPECT_EQ(table->State(), dsBrowse);
      EXPECT_EQ(table->RecordCount(), 1);
    }
  }
}

TEST_F(DBBindingTest, AFieldOfAFreedDataSetIsRefused) {
  Fill({"A"});
  // The field dies with its data set, yet the script variable F still holds its pointer. The
  // second read must stop in the instance check instead of touching freed memory. The 29
  // characters compared end right after the word CheckClass.
  EXPECT_EQ(Run("program p; var F: TField;\n"
                "begin\n"
                "  F := DS2.FIELDBYNAME('S'); Out(F.ASSTRING); DS2.CLOSE; DS2.FREE;\n"
                "  Out(F.ASSTRING);\n"
                "end.")
                .substr(0, 29),
            "Z\nrun error:  ... \"CheckClass");
  // The script has already freed this table, so TearDown must not delete it a second time.
  other = nullptr;
}

TEST_F(DBBindingTest, MembersCheckTheirInstance) {
  // The calls cover a variable never assigned, 0 passed where an object is due, an object of the
  // wrong class such as Lines, and a constructor called on nothing. Each must fail in the same
  // check, before the member runs.
  const char* const calls[] = {
      "var D: TDataSet; begin D.FIELDBYNAME('S'); end.",
      "var F: TField; begin Out(F.ASSTRING); end.",
      "var P: TParams; begin Out(P.COUNT); end.",
      "begin DS.GETFIELDNAMES(0); end.",
      "begin Ps.GETPARAMLIST(Lines, 'P'); end.",
      "var P: TParam; begin P := Ps.CREATEPARAM(ftInteger, 'P', ptInput); P.ASSIGNFIELD(0); end.",
      "var P: TParam; begin P := Ps.CREATEPARAM(ftInteger, 'P', ptInput); P.CREATE(Lines, 1); end.",
      "begin Ps.ADDPARAM(Lines); end.",
      "begin Out(Ps.ISEQUAL(0)); end.",
      "var P: TParams; begin P.CREATE; end.",
      "var P: TParam; begin P.CREATE(Ps, ptInput); end.",
      "var S: TDataSource; begin S.EDIT; end.",
  };
  for (const char* call : calls) {
    SCOPED_TRACE(call);
    const std::string out = Run(std::string("program p; ") + call);
    EXPECT_EQ(out.rfind("run error: ", 0), 0u) << out;
    EXPECT_NE(out.find("CheckClass"), std::string::npos) << out;
    EXPECT_NE(out.find("is not"), std::string::npos) << out;
  }
  // For an instance that is nil the message also says so, apart from the class it should have
  // been.
  EXPECT_NE(Run("program p; var D: TDataSet; begin D.FIELDBYNAME('S'); end.").find("Slf = nil"),
            std::string::npos);
}

TEST_F(DBBindingTest, TryPostOnNilHandsTheErrorToTheHook) {
  // Unlike POST, tryPOST does not end the script: it returns False and passes the error to the
  // application's handler. That holds even for the failed instance check.
  EXPECT_EQ(Run("program p; var D: TDataSet; begin Out(D.tryPOST); end."), "False\n");
  // Stops the test here if nothing was recorded, since the next lines read the first entry.
  ASSERT_EQ(handled.size(), 1u);
  // There is no data set to name as the sender.
  EXPECT_EQ(handled[0].sender, nullptr);
  EXPECT_NE(handled[0].message.find("Slf = nil"), std::string::npos) << handled[0].message;
  EXPECT_NE(handled[0].message.find("CheckClass"), std::string::npos);
}

}  // namespace
}  // namespace qel::test
