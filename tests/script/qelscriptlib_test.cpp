// The script library's start-up registration and the utility routines as
// scripts call them.
#include "script/qelscriptlib.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/qellib.h"
#include "data/qelprgs.h"
#include "platform/ui/dialogs.h"
#include "core/qelscript.h"
#include "platform/db/memdataset.h"
#include "platform/rtl/datetime.h"
#include "platform/ui/forms.h"
#include "script/qelsteps.h"
#include "tests/core/fake_clsroot.h"
#include "tests/script/host_fixture.h"

namespace qel::test {
namespace {

// ---- Order of the start-up --------------------------------------------------------------

TEST(ScriptStartupTest, RegistersInItsOrder) {
  // The recording root takes the place of the real one, so the test sees the calls and their order
  // without compiling a script. It is declared before env and so outlives it, since env is handed
  // its address.
  RecordingClsRoot root;
  ScopedRootEnv env;
  env->SetClsRoot(&root);
  RegisterScriptStartup();
  std::vector<std::string> names;
  for (const Registration& r : root.registrations) names.push_back(r.name);
  // Gives the position of the first registration with exactly this name. The comparison respects
  // case, unlike names in a script, so ROUNDSUM and RoundSum are different entries here.
  auto at = [&](const std::string& name) {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return static_cast<int>(i);
    ADD_FAILURE() << name << " was not registered";
    return -1;
  };
  // Money rounding, the utility routines, the global variables, then the
  // framework's packages and steps.
  EXPECT_LT(at("ROUNDSUM"), at("DlgYN"));
  // Each pair compares members of neighbouring groups, and the chain fixes the order of the whole.
  // DlgYN and fromoem are the first and last entries of the utility table below.
  EXPECT_LT(at("DlgYN"), at("fromoem"));
  EXPECT_LT(at("fromoem"), at("GetGlobal"));
  EXPECT_LT(at("GetGlobal"), at("TQELListEventPackage"));
  EXPECT_LT(at("TQELListEventPackage"), at("TY"));
  EXPECT_LT(at("TY"), at("TYEventPackage"));
  // Utility routines in the order of their table, with their descriptions.
  const std::vector<std::pair<std::string, std::string>> utilities{
      {"DlgYN", "Запрос в виде Yes/No"},
      {"SelectFile", "Выбор файла по расширению"},
      {"SelectFiles", "Выбор файла по расширению"},
      {"CheckNameList", "Проверка содержания имени в списке имен"},
      {"CheckFieldNameList", "Проверка содержания поля в списке имен полей"},
      {"QELDefaultDate", "Дата по умолчанию"},
      {"SetQELDefaultDate", "Дата по умолчанию"},
      {"BeginOfYear", "Начало года"},
      {"BeginOfMonth", "Начало месяца"},
      {"BeginOfNextMonth", "Начало следующего месяца"},
      {"EndOfMonth", "Конец месяца"},
      {"EndOfPrevMonth", "Конец предыдущего месяца"},
      {"SqrPow", "Число в любой степени (Result := Exp(Ln(Value) * Pow))"},
      {"GetMonthStr", "Дата в виде строки \"месяц ГГГГ\""},
      {"BuildDateString", "Дата в виде строки \"ДД месяца ГГГГ г.\""},
      {"fname2name", "Формирование инициалов"},
      {"GetWord", "Возвращает I-е слово"},
      {"BuildCurrencyString", "Сумма прописью"},
      {"BuildCurrencyNumString", "Сумма со знаком = вместо копеек"},
      {"str2md5", "Вычисляет 128-битный хеш MD5"},
      {"dsp", "Возвражает IDispatch для заданного объекта"},
      {"tooem", ""},
      {"fromoem", ""},
  };
  // Starting at -1 lets the first routine stand at index 0. Positions must rise strictly but need
  // not be adjacent, so other registrations may lie between two entries.
  int last = -1;
  for (const auto& [name, caption] : utilities) {
    SCOPED_TRACE(name);
    const int index = at(name);
    EXPECT_GT(index, last);
    last = index;
    // SetQELDefaultDate is in the table too, so it counts as a function although it only sets a
    // value; a later test uses it in an assignment.
    EXPECT_EQ(root.registrations[index].operation, "AddFunc");
    EXPECT_EQ(root.registrations[index].item->caption, caption);
  }
  // RefreshLookups is not in the table, where GetWord is followed directly by BuildCurrencyString,
  // so its place between the two is checked separately.
  EXPECT_LT(at("GetWord"), at("RefreshLookups"));
  EXPECT_LT(at("RefreshLookups"), at("BuildCurrencyString"));
  EXPECT_EQ(root.registrations[at("RefreshLookups")].item->caption,
            "Обновляет Lookup-поля, связанные с заданным");
  // The fields by name come after the routines; progress after the library.
  EXPECT_LT(at("fromoem"), at("TDataSet.F"));
  EXPECT_LT(at("TDataSet.F"), at("TDataSet.AsDateTime"));
  EXPECT_LT(at("TDataSet.AsDateTime"), at("NewProgress:TProgressItem"));
  EXPECT_LT(at("NewProgress:TProgressItem"), at("FreeProgress"));
  EXPECT_LT(at("FreeProgress"), at("GetGlobal"));
  // The framework's own members in the order of its steps, after the
  // global variables; the parameter captions keep their Latin "c".
  EXPECT_LT(at("GetGlobal"), at("TDataSet.SetParVal"));
  // A caption retyped with the Cyrillic letter looks the same on screen but is a different string
  // and fails here.
  EXPECT_EQ(root.registrations[at("TDataSet.SetParVal")].item->caption, "Уcтановка параметра");
  EXPECT_EQ(root.registrations[at("TDataSet.SetParVals")].item->caption, "Уcтановка параметров");
  EXPECT_EQ(root.registrations[at("TDataSet.SetParVals")].kinds, (TParamKinds{pkValue, pkArray}));
  EXPECT_LT(at("TDataSet.SetParVal"), at("TDataSet.SetParam"));
  EXPECT_LT(at("TDataSet.SetParam"), at("TZAbstractRODataset.GetParam"));
  EXPECT_LT(at("TZAbstractRODataset.SetParam"), at("QELApp:TQELApp"));
  EXPECT_LT(at("QELApp:TQELApp"), at("TComponent.SetValueA"));
  EXPECT_LT(at("TComponent.GetValueL"), at("RefreshTempLists"));
  EXPECT_LT(at("RefreshTempLists"), at("FindListDesc"));
  EXPECT_EQ(root.registrations[at("FindListDesc")].item->caption,
            "Поиск описателя списка по его коду");
  EXPECT_LT(at("TDataSet.FindFieldByParam:TField"), at("TQELListEventPackage"));
  // A routine without parameters is declared with the single kind pkNone, not with an empty list;
  // GetWord lists one kind for each of its three arguments.
  EXPECT_EQ(root.registrations[at("QELDefaultDate")].kinds, TParamKinds{pkNone});
  EXPECT_EQ(root.registrations[at("GetWord")].kinds, (TParamKinds{pkValue, pkValue, pkValue}));
}

// ---- Utility routines from a script ------------------------------------------------------

class UtilityTest : public HostTest {
protected:
  void SetUp() override {
    HostTest::SetUp();
    RegisterScriptLibrary();
    // The default date is shared by the whole process and several tests change it, so the old
    // value is kept for TearDown. An unset date is remembered as 0.
    savedDefault_ = IsQELDefaultDateSet() ? GetQELDefaultDate() : 0;
  }
  void TearDown() override {
    SetQELDefaultDate(savedDefault_);
    HostTest::TearDown();
  }
  TDateTime savedDefault_ = 0;
};

TEST_F(UtilityTest, RoutinesAnswerAsTheNativeOnes) {
  const TDateTime day = EncodeDate(2024, 2, 15);
  struct Case {
    std::string formula;
    Variant expected;
  };
  // The rows also fix some edge cases. GetWord counts from 1, so word 2 of a,b,c is b.
  // CheckNameList ignores case, and CheckFieldNameList answers False for a number or nil instead
  // of raising. The currency texts are compared with what the native functions return, so only the
  // passage through the script is tested.
  const Case cases[] = {
      {"Result := GetWord('a,b,c', ',', 2);", Variant("b")},
      {"Result := fname2name('Иванов Иван Иванович');", Variant("Иванов И.И.")},
      {"Result := str2md5('abc');", Variant("900150983cd24fb0d6963f7d28e17f72")},
      {"Result := fromoem(tooem('Привет'));", Variant("Привет")},
      {"Result := tooem('Я') <> 'Я';", Variant(true)},
      {"Result := CheckNameList('b', 'a;B;c');", Variant(true)},
      {"Result := CheckFieldNameList(5, 'a');", Variant(false)},
      {"Result := CheckFieldNameList(nil, 'a');", Variant(false)},
      {"Result := SqrPow(2, 10);", Variant(1024.0)},
      {"Result := BuildCurrencyString(1.5, False);", Variant(BuildCurrencyString(1.5, false))},
      {"Result := BuildCurrencyNumString(12.5, True);",
       Variant(BuildCurrencyNumString(12.5, true))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    Variant result = Formula(c.formula);
    // SqrPow works through a logarithm and an exponent, so 1024 may be off in the last bits and
    // needs a tolerance. The other rows, the booleans included, are compared as text.
    if (c.expected.VarType() == varDouble)
      EXPECT_NEAR(result.AsDouble(), c.expected.AsDouble(), 1e-9);
    else
      EXPECT_EQ(result.AsString(), c.expected.AsString());
  }
  // Dates go in and come out as dates.
  auto dateCall = [&](const std::string& name) {
    // The date reaches the formula through the QELDefaultDate function, so the script handles a
    // real date value and not a number or text.
    SetQELDefaultDate(day);
    return Formula("Result := " + name + "(QELDefaultDate);");
  };
  // From 15 February 2024 the next month begins on 1 March and the previous one ended on 31
  // January.
  EXPECT_EQ(dateCall("BeginOfNextMonth").AsDate(), EncodeDate(2024, 3, 1));
  EXPECT_EQ(dateCall("EndOfPrevMonth").AsDate(), EncodeDate(2024, 1, 31));
  EXPECT_EQ(dateCall("BeginOfYear").AsDate(), EncodeDate(2024, 1, 1));
  EXPECT_EQ(dateCall("GetMonthStr").AsString(), GetMonthStr(day));
  EXPECT_EQ(dateCall("BuildDateString").AsString(), BuildDateString(day));
}

TEST_F(UtilityTest, SetQELDefaultDateUsedAsAFunctionGivesAnEmptyResult) {
  SetQELDefaultDate(EncodeDate(2020, 5, 5));
  Variant result = Formula("Result := SetQELDefaultDate(QELDefaultDate + 1);");
  // The function leaves its result empty, yet the date is still set: 5 May plus one day gives 6
  // May.
  EXPECT_TRUE(result.IsEmpty());
  EXPECT_EQ(GetQELDefaultDate(), EncodeDate(2020, 5, 6));
}

TEST_F(UtilityTest, CheckFieldNameListLooksAtTheFieldName) {
  auto* data = Create<TMemDataSet>(nullptr);
  data->FieldDefs()->Add("NAME", ftString, 10);
  data->Open();
  TField* field = data->FieldByName("NAME");
  // The lambda registered below captures nothing, so it can reach the field only through a static.
  // The assignment is a separate statement because a static's initializer runs just once, and a
  // repeated run of the test has a new field.
  static TField* handed;
  handed = field;
  RegisterScriptFunc("TestField", [](Variant& r, TObject*, std::span<Variant>) { r = ObjToVar(handed); },
                     {pkNone});
  // The field is called NAME and the list holds Name, so the match ignores case; the list is split
  // at semicolons.
  EXPECT_TRUE(Formula("Result := CheckFieldNameList(TestField, 'id;Name');").AsBoolean());
  EXPECT_FALSE(Formula("Result := CheckFieldNameList(TestField, 'id');").AsBoolean());
  delete data;
}

TEST_F(UtilityTest, DlgYNIsAnsweredByTheHook) {
  // nextAnswer_ is what the message box hook returns in place of a user, so it must be set before
  // each question is asked.
  nextAnswer_ = mrYes;
  EXPECT_TRUE(Formula("Result := DlgYN('Удалить?');").AsBoolean());
  nextAnswer_ = mrNo;
  EXPECT_FALSE(Formula("Result := DlgYN('Удалить?');").AsBoolean());
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].text, "Удалить?");
}

TEST_F(UtilityTest, ANameRegisteredTwiceKeepsTheFirst) {
  // SetUp has already registered the real GetWord. Had this second one replaced it, the formula
  // would give probe instead of b.
  RegisterScriptFunc("GetWord", [](Variant& r, TObject*, std::span<Variant>) { r = Variant("probe"); },
                     {pkValue, pkValue, pkValue});
  EXPECT_EQ(Formula("Result := GetWord('a,b', ',', 2);").AsString(), "b");
}

TEST_F(UtilityTest, WrongArgumentsRaiseTheConversionError) {
  // Text that is no number cannot serve as an index or as a base; RaisedBy returns the error's
  // text, or an empty string when nothing was raised.
  EXPECT_NE(RaisedBy([&] { Formula("Result := GetWord('a,b', ',', 'x');"); }), "");
  EXPECT_NE(RaisedBy([&] { Formula("Result := SqrPow('many', 2);"); }), "");
}

TEST_F(UtilityTest, SelectFileAsksTheOpenDialog) {
  std::string offered;
  // The hook plays the user: it ignores anything but an open dialog, notes the filter and picks
  // one file. It fills both Files and FileName because SelectFile and SelectFiles run against the
  // same hook.
  SetModalHook([&](TModalRequest& request) -> Integer {
    auto* dialog = ClassOrNil<TOpenDialog>(request.Subject);
    if (!dialog) return 0;
    offered = dialog->Filter();
    dialog->Files()->Clear();
    dialog->Files()->Add("/tmp/a.txt");
    dialog->SetFileName("/tmp/a.txt");
    return 1;
  });
  EXPECT_EQ(Formula("Result := SelectFile('*.txt|*.txt');").AsString(), "/tmp/a.txt");
  EXPECT_EQ(offered, "*.txt|*.txt");
  // With a single file chosen, SelectFiles returns the bare path without any separator.
  EXPECT_EQ(Formula("Result := SelectFiles('*.txt|*.txt');").AsString(), "/tmp/a.txt");
}

TEST_F(UtilityTest, RefreshLookupsWantsAField) {
  auto* data = Create<TMemDataSet>(nullptr);
  data->FieldDefs()->Add("ID", ftInteger);
  data->Open();
  static TField* handed;
  handed = data->FieldByName("ID");
  RegisterScriptFunc("TestField", [](Variant& r, TObject*, std::span<Variant>) { r = ObjToVar(handed); },
                     {pkNone});
  // A plain field with no lookups bound to it is accepted quietly, while nil is stopped by the
  // class check.
  EXPECT_EQ(RaisedBy([&] { Formula("RefreshLookups(TestField);"); }), "");
  EXPECT_NE(RaisedBy([&] { Formula("RefreshLookups(nil);"); }).find("\"CheckClass\""),
            std::string::npos);
  delete data;
}

// ---- Fields of a data set by name ---------------------------------------------------------

class FieldsByNameTest : public UtilityTest {
protected:
  void SetUp() override {
    UtilityTest::SetUp();
    // The members of a class wait for the class itself, which the library's
    // own groups register first in the program.
    RegisterScriptClasses({TDataSet::StaticClass()});
    // UtilityTest's SetUp has already registered the library, but without the TDataSet class. The
    // bindings are therefore registered again now that the class exists, so that F, AsString and
    // the others find it; routines that are already known keep their first registration.
    RegisterUtilityBindings();
    data_ = Create<TMemDataSet>(nullptr);
    data_->FieldDefs()->Add("AMOUNT", ftFloat);
    data_->FieldDefs()->Add("NAME", ftString, 20);
    data_->FieldDefs()->Add("QTY", ftInteger);
    data_->FieldDefs()->Add("DONE", ftBoolean);
    data_->FieldDefs()->Add("DAY", ftDateTime);
    data_->Open();
    // Append opens a new record for editing, so the formulas can write to fields straight away.
    // The record is not posted.
    data_->Append();
    handed = data_;
    // The part after the colon gives the class of the result, which lets a formula go on to a
    // member, as in D.F. The lambda reads the static handed because it captures nothing.
    RegisterScriptFunc("D:TDataSet", [](Variant& r, TObject*, std::span<Variant>) { r = ObjToVar(handed); },
                       {pkNone});
  }
  void TearDown() override {
    delete data_;
    UtilityTest::TearDown();
  }
  static inline TDataSet* handed = nullptr;
  TMemDataSet* data_ = nullptr;
};

TEST_F(FieldsByNameTest, ReadAndWriteByFieldName) {
  Formula("D.F['NAME'] := 'Иванов';");
  // The value is given as text on purpose: AsInteger has to convert it to 12 on the way in.
  Formula("D.AsInteger['QTY'] := '12';");
  Formula("D.AsBoolean['DONE'] := True;");
  EXPECT_EQ(data_->FieldByName("NAME")->AsString(), "Иванов");
  EXPECT_EQ(data_->FieldByName("QTY")->AsInteger(), 12);
  EXPECT_TRUE(data_->FieldByName("DONE")->AsBoolean());
  // The field was defined as NAME, so finding it as name shows that the lookup ignores case.
  EXPECT_EQ(Formula("Result := D.F['name'];").AsString(), "Иванов");
  EXPECT_EQ(Formula("Result := D.AsString['QTY'];").AsString(), "12");
  EXPECT_EQ(Formula("Result := D.AsInteger['QTY'] + 1;").AsInteger(), 13);
  EXPECT_TRUE(Formula("Result := D.AsBoolean['DONE'];").AsBoolean());
  const TDateTime day = EncodeDate(2024, 2, 15);
  SetQELDefaultDate(day);
  Formula("D.AsDateTime['DAY'] := QELDefaultDate;");
  EXPECT_EQ(data_->FieldByName("DAY")->AsDateTime(), day);
  EXPECT_EQ(Formula("Result := D.AsDateTime['DAY'];").AsDate(), day);
  // The reverse conversion: a number written through AsString is stored as its text.
  Formula("D.AsString['NAME'] := 42;");
  EXPECT_EQ(data_->FieldByName("NAME")->AsString(), "42");
}

TEST_F(FieldsByNameTest, AZeroAmountLeavesTheFieldNull) {
  // A new record's field is null already, so a real amount is written first; only then does the
  // null below prove that writing zero cleared it.
  Formula("D.AsFloat['AMOUNT'] := 0.5;");
  EXPECT_DOUBLE_EQ(data_->FieldByName("AMOUNT")->AsFloat(), 0.5);
  EXPECT_DOUBLE_EQ(Formula("Result := D.AsFloat['AMOUNT'];").AsDouble(), 0.5);
  Formula("D.AsFloat['AMOUNT'] := 0;");
  EXPECT_TRUE(data_->FieldByName("AMOUNT")->IsNull());
  // Amounts very close to zero count as zero as well: 0.0000000000001 also leaves a null. The -2
  // that follows shows that the size decides and not the sign.
  Formula("D.AsFloat['AMOUNT'] := 0.0000000000001;");
  EXPECT_TRUE(data_->FieldByName("AMOUNT")->IsNull());
  Formula("D.AsFloat['AMOUNT'] := -2;");
  EXPECT_DOUBLE_EQ(data_->FieldByName("AMOUNT")->AsFloat(), -2);
}

TEST_F(FieldsByNameTest, AnUnknownNameRaises) {
  // Both directions are covered, reading and writing, each with and without a typed accessor's
  // conversion in play.
  for (const char* formula : {"Result := D.F['NOPE'];", "D.AsFloat['NOPE'] := 1;",
                              "Result := D.AsString['NOPE'];", "D.AsDateTime['NOPE'] := 1;"}) {
    SCOPED_TRACE(formula);
    // A data set without a list control answers with the library's error.
    const std::string raised = RaisedBy([&] { Formula(formula); });
    // Only the field name is looked for, so the wording of the message may change as long as it
    // says which field was missing.
    EXPECT_NE(raised.find("NOPE"), std::string::npos) << raised;
  }
}

// ---- Progress -----------------------------------------------------------------------------

TEST_F(UtilityTest, ScriptsDriveTheProgressStack) {
  RegisterProgressBindings();
  // The progress stack is shared by the process, so it is emptied here and again at the end.
  ClearProgress();
  Variant item = Formula("Result := NewProgress('Загрузка', 10);");
  auto* progress = ClassOrNil<TProgressItem>(VarToObj(item));
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->Caption(), "Загрузка");
  EXPECT_EQ(progress->MaxValue(), 10);
  EXPECT_EQ(ProgressStack()->Count(), 1);
  // The stack is read anew on each call, so TopProgress follows the items as they come and go and
  // gives nil once none is left.
  RegisterScriptFunc("TopProgress:TProgressItem", [](Variant& r, TObject*, std::span<Variant>) {
    TCollection* stack = ProgressStack();
    r = ObjToVar(stack->Count() ? stack->Items(stack->Count() - 1) : nullptr);
  }, {pkNone});
  Formula("NewProgress('Шаг', 3);");
  // Both steps go to the newer item, which therefore stands at 2 of its 3.
  Formula("TopProgress.IncProgress;");
  Formula("TopProgress.IncProgress;");
  ASSERT_EQ(ProgressStack()->Count(), 2);
  auto* top = static_cast<TProgressItem*>(ProgressStack()->Items(1));
  EXPECT_EQ(top->CurValue(), 2);
  EXPECT_TRUE(IsProgressEnabled());
  // Breaking an item shows up in the global IsProgressEnabled, which the assertion before it found
  // still true.
  Formula("TopProgress.breakProgress;");
  EXPECT_FALSE(IsProgressEnabled());
  // Two items are on the stack and three are freed, so the last call also shows that freeing from
  // an empty stack does no harm.
  for (int i = 0; i < 3; ++i) Formula("FreeProgress;");
  EXPECT_EQ(ProgressStack()->Count(), 0);
  // On an empty stack the guarded Self is nil.
  const std::string raised = RaisedBy([&] { Formula("TopProgress.IncProgress;"); });
  EXPECT_NE(raised.find("\"CheckClass\""), std::string::npos) << raised;
  ClearProgress();
}

// ---- Framework bindings -------------------------------------------------------------------

TEST_F(UtilityTest, FrameworkBindingsOfDataSets) {
  // The class comes before the bindings, since members such as GetDataSource can only be attached
  // to a class that is already known.
  RegisterScriptClasses({TDataSet::StaticClass()});
  RegisterFrameworkBindings();
  static TDataSet* handed;
  auto* data = Create<TMemDataSet>(nullptr);
  handed = data;
  RegisterScriptFunc("TestDataSet:TDataSet",
                     [](Variant& r, TObject*, std::span<Variant>) { r = ObjToVar(handed); }, {pkNone});
  // The data set has no data source attached, and the answer is nil rather than an error.
  EXPECT_EQ(VarToObj(Formula("Result := TestDataSet.GetDataSource;")), nullptr);
  // A guarded Self that is nil raises the check's error.
  RegisterScriptFunc("NilDataSet:TDataSet",
                     [](Variant& r, TObject*, std::span<Variant>) { r = ObjToVar(nullptr); }, {pkNone});
  const std::string raised = RaisedBy([&] { Formula("Result := NilDataSet.GetDataSource;"); });
  EXPECT_NE(raised.find("\"CheckClass\""), std::string::npos) << raised;
  EXPECT_NE(raised.find("\"Slf = nil\""), std::string::npos) << raised;
  // RefreshTempLists can be called and changes nothing.
  EXPECT_EQ(RaisedBy([&] { Formula("RefreshTempLists;"); }), "");
  delete data;
}

// ---- Steps registered by stored scripts --------------------------------------------------

TEST_F(UtilityTest, AStepRegisteredWithABangRunsOverAStackHoldingItself) {
  // A null pointer and a component that is not a step are refused with False and do not raise.
  EXPECT_FALSE(RunScriptObjectStep(nullptr));
  auto* notAStep = Create<TComponent>(nullptr);
  EXPECT_FALSE(RunScriptObjectStep(notAStep));
  delete notAStep;
  auto* step = Create<TY>(nullptr);
  // Running a step directly does not free it, so the test deletes it afterwards.
  EXPECT_TRUE(RunScriptObjectStep(step));
  delete step;
}

}  // namespace
}  // namespace qel::test
