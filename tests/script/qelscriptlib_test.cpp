// The script library's start-up registration and the utility routines as
// scripts call them.
#include "script/qelscriptlib.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/qellib.h"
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
  RecordingClsRoot root;
  ScopedRootEnv env;
  env->SetClsRoot(&root);
  RegisterScriptStartup();
  std::vector<std::string> names;
  for (const Registration& r : root.registrations) names.push_back(r.name);
  auto at = [&](const std::string& name) {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return static_cast<int>(i);
    ADD_FAILURE() << name << " was not registered";
    return -1;
  };
  // Money rounding, the utility routines, the global variables, then the
  // framework's packages and steps.
  EXPECT_LT(at("ROUNDSUM"), at("DlgYN"));
  EXPECT_LT(at("DlgYN"), at("fromoem"));
  EXPECT_LT(at("fromoem"), at("GetGlobal"));
  EXPECT_LT(at("GetGlobal"), at("TQELListEventPackage"));
  EXPECT_LT(at("TQELListEventPackage"), at("TY"));
  EXPECT_LT(at("TY"), at("TYEventPackage"));
  // Utility routines in the order of their table, with their descriptions.
  const std::vector<std::pair<std::string, std::string>> utilities{
      {"DlgYN", "Запрос в виде Yes/No"},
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
  int last = -1;
  for (const auto& [name, caption] : utilities) {
    SCOPED_TRACE(name);
    const int index = at(name);
    EXPECT_GT(index, last);
    last = index;
    EXPECT_EQ(root.registrations[index].operation, "AddFunc");
    EXPECT_EQ(root.registrations[index].item->caption, caption);
  }
  EXPECT_EQ(root.registrations[at("QELDefaultDate")].kinds, TParamKinds{pkNone});
  EXPECT_EQ(root.registrations[at("GetWord")].kinds, (TParamKinds{pkValue, pkValue, pkValue}));
}

// ---- Utility routines from a script ------------------------------------------------------

class UtilityTest : public HostTest {
protected:
  void SetUp() override {
    HostTest::SetUp();
    RegisterScriptLibrary();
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
    if (c.expected.VarType() == varDouble)
      EXPECT_NEAR(result.AsDouble(), c.expected.AsDouble(), 1e-9);
    else
      EXPECT_EQ(result.AsString(), c.expected.AsString());
  }
  // Dates go in and come out as dates.
  auto dateCall = [&](const std::string& name) {
    SetQELDefaultDate(day);
    return Formula("Result := " + name + "(QELDefaultDate);");
  };
  EXPECT_EQ(dateCall("BeginOfNextMonth").AsDate(), EncodeDate(2024, 3, 1));
  EXPECT_EQ(dateCall("EndOfPrevMonth").AsDate(), EncodeDate(2024, 1, 31));
  EXPECT_EQ(dateCall("BeginOfYear").AsDate(), EncodeDate(2024, 1, 1));
  EXPECT_EQ(dateCall("GetMonthStr").AsString(), GetMonthStr(day));
  EXPECT_EQ(dateCall("BuildDateString").AsString(), BuildDateString(day));
}

TEST_F(UtilityTest, SetQELDefaultDateUsedAsAFunctionGivesAnEmptyResult) {
  SetQELDefaultDate(EncodeDate(2020, 5, 5));
  Variant result = Formula("Result := SetQELDefaultDate(QELDefaultDate + 1);");
  EXPECT_TRUE(result.IsEmpty());
  EXPECT_EQ(GetQELDefaultDate(), EncodeDate(2020, 5, 6));
}

TEST_F(UtilityTest, CheckFieldNameListLooksAtTheFieldName) {
  auto* data = Create<TMemDataSet>(nullptr);
  data->FieldDefs()->Add("NAME", ftString, 10);
  data->Open();
  TField* field = data->FieldByName("NAME");
  static TField* handed;
  handed = field;
  RegisterScriptFunc("TestField", [](Variant& r, TObject*, std::span<Variant>) { r = ObjToVar(handed); },
                     {pkNone});
  EXPECT_TRUE(Formula("Result := CheckFieldNameList(TestField, 'id;Name');").AsBoolean());
  EXPECT_FALSE(Formula("Result := CheckFieldNameList(TestField, 'id');").AsBoolean());
  delete data;
}

TEST_F(UtilityTest, DlgYNIsAnsweredByTheHook) {
  nextAnswer_ = mrYes;
  EXPECT_TRUE(Formula("Result := DlgYN('Удалить?');").AsBoolean());
  nextAnswer_ = mrNo;
  EXPECT_FALSE(Formula("Result := DlgYN('Удалить?');").AsBoolean());
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].text, "Удалить?");
}

TEST_F(UtilityTest, ANameRegisteredTwiceKeepsTheFirst) {
  RegisterScriptFunc("GetWord", [](Variant& r, TObject*, std::span<Variant>) { r = Variant("probe"); },
                     {pkValue, pkValue, pkValue});
  EXPECT_EQ(Formula("Result := GetWord('a,b', ',', 2);").AsString(), "b");
}

TEST_F(UtilityTest, WrongArgumentsRaiseTheConversionError) {
  EXPECT_NE(RaisedBy([&] { Formula("Result := GetWord('a,b', ',', 'x');"); }), "");
  EXPECT_NE(RaisedBy([&] { Formula("Result := SqrPow('many', 2);"); }), "");
}

// ---- Framework bindings -------------------------------------------------------------------

TEST_F(UtilityTest, FrameworkBindingsOfDataSets) {
  RegisterScriptClasses({TDataSet::StaticClass()});
  RegisterFrameworkBindings();
  static TDataSet* handed;
  auto* data = Create<TMemDataSet>(nullptr);
  handed = data;
  RegisterScriptFunc("TestDataSet:TDataSet",
                     [](Variant& r, TObject*, std::span<Variant>) { r = ObjToVar(handed); }, {pkNone});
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
  EXPECT_FALSE(RunScriptObjectStep(nullptr));
  auto* notAStep = Create<TComponent>(nullptr);
  EXPECT_FALSE(RunScriptObjectStep(notAStep));
  delete notAStep;
  auto* step = Create<TY>(nullptr);
  EXPECT_TRUE(RunScriptObjectStep(step));
  delete step;
}

}  // namespace
}  // namespace qel::test
