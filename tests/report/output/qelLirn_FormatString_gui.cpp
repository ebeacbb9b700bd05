// Format strings inside a report run: the run's registry, variables bound
// once, formulas compiled once and shared by copies, the run's errors, and
// the services the engine calls.
#include "report/output/qelLirn_FormatString.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "core/qelunits.h"
#include "platform/classes/stringlist.h"
#include "platform/rtl/exceptions.h"
#include "report/engine/qelLirn_Controls.h"
#include "platform/ui/forms.h"
#include "report/engine/qelLirn_Formula.h"
#include "report/engine/qelLirn_Keys.h"
#include "report/engine/qelLirn_Main.h"
#include "report/output/qelLirn_Styles.h"

namespace qel {
namespace {

class LirnFormatStringGui : public ::testing::Test {
protected:
  void SetUp() override {
    Application->Initialize();
    if (!UnitsInitialized()) InitializeUnits();
    run_ = Create<TRF>(nullptr);
    run_->EnsurePars();
  }
  void TearDown() override {
    run_->FStopped = true;
    delete run_;
  }
  std::unique_ptr<TFormatCommands> Compile(const std::string& text) {
    return ParseFormatString(text, run_, {});
  }
  static std::string Run(TFormatCommands& list) {
    return list.Execute(10, 10, 10, false, nullptr, -1);
  }
  // The last line the run wrote into its window.
  std::string LastMessage() const {
    run_->RefreshMesMemo();
    TStrings* lines = run_->MesMemo()->Lines();
    return lines->Count() ? lines->Strings(lines->Count() - 1) : std::string();
  }

  TRF* run_ = nullptr;
};

TEST_F(LirnFormatStringGui, EveryListIsRegisteredUntilItGoes) {
  auto first = Compile("[=X]");
  auto second = Compile("[T2;abc]");
  TFormatStringReestrs& registry = FormatRegistry(run_);
  EXPECT_EQ(registry.Lists, (std::vector<TFormatCommands*>{first.get(), second.get()}));
  second->Unregister();
  EXPECT_EQ(registry.Lists, std::vector<TFormatCommands*>{first.get()});
  second.reset();
  {
    TFormatCommands copy(*first);
    EXPECT_EQ(registry.Lists.size(), 2u);
  }
  EXPECT_EQ(registry.Lists, std::vector<TFormatCommands*>{first.get()});
  // A reset of the run state frees the registry; the list going later must
  // not reach for it.
  run_->ResetRunState();
  EXPECT_EQ(run_->FFormatRegistry, nullptr);
  first.reset();
}

TEST_F(LirnFormatStringGui, VariablesAreBoundOnceAndReadEachTime) {
  TDefs& defs = run_->FPars->Defs;
  defs.SetVar("X", "one", vkUser, true);
  auto list = Compile("<[=X]>[=Missing]");
  ResolveFormatRefs(run_);
  EXPECT_TRUE(list->Resolved);
  EXPECT_EQ(Run(*list), "<one>");
  defs.SetVar("X", "two", vkUser, true);
  EXPECT_EQ(Run(*list), "<two>");
}

TEST_F(LirnFormatStringGui, FormulasAreCompiledOnceAndSharedByCopies) {
  auto original = Compile("[?2+3]|[T[?2];abcdef]");
  EXPECT_EQ(Run(*original), "5|ab");
  TFormatCommands copy(nullptr);
  copy = *original;
  original.reset();
  EXPECT_EQ(Run(copy), "5|ab");
}

TEST_F(LirnFormatStringGui, ErrorsEndTheRunWithTheirTexts) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"[?[T1;x]]", "В формулах форматированной строки не может быть вложенных конструкций"},
      {"[&5;n]", "В форматированной строке не найдено начало для конструкции [&...]"},
      {"[W5;[T1;n];L;-;abc][&5;n]",
       "В форматированной строке не найдено начало для конструкции [&...]"},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(Compile(c.text), EAbort) << c.text;
    EXPECT_NE(LastMessage().find(c.message), std::string::npos) << c.text << ": " << LastMessage();
  }
}

// The part's source "A" is a hand table of three records, and the part
// has a calculated column NAME and a data column A.S.
class LirnFormatFieldsGui : public LirnFormatStringGui {
protected:
  void SetUp() override {
    LirnFormatStringGui::SetUp();
    TReportPart& part = *run_->FCurPart;
    TLirnData& data = part.FDatas.AddNew("A", rdtHandle);
    data.Fields.AddHField("N", ftInteger, 10);
    data.Fields.AddHField("F", ftFloat, 10);
    data.Fields.AddHField("S", ftString, 20);
    for (const char* record : {"3, 2.5, first", "2, 1, second", "7, NULL, third"})
      data.AppendRecordFromText(record);
    data.Open();
    TCol& name = part.FCols.Add();
    name.Alias = "@";
    name.FieldName = "NAME";
    name.Caption = "The name";
    name.Value = Variant(std::string("column value"));
    TCol& s = part.FCols.Add();
    s.FieldName = "S";
    s.Caption = "Text";
    s.Value = Variant(std::string("from the column"));
  }
  std::string Eval(const std::string& text, bool cellContext) {
    auto list = Compile(text);
    list->ResolveRefs();
    return list->Execute(10, 10, 10, cellContext, nullptr, -1);
  }
};

TEST_F(LirnFormatFieldsGui, FieldsAndColumns) {
  const struct {
    const char* text;
    bool cellContext;
    const char* result;
  } cases[] = {
      {"[*@NAME]", true, "column value"},
      {"[*@name]", false, "column value"},
      {"[*A.S]", false, "first"},
      {"[*S]", false, "first"},
      {"[*A.S]", true, "from the column"},
      {"[*A.F:0.00]", false, "2.50"},
      {"[T[*A.N];abcdef]", false, "abc"},
      {"[CAP@NAME]|[CAP S]", false, "The name|Text"},
      {"[*A.S?N=7]", false, "third"},
      {"[*A.S?N=9]", false, ""},
      {"[T[*A.N?N=2];abcdef]", false, "ab"},
  };
  for (const auto& c : cases) {
    run_->FCurPart->FDatas.GetItem(0)->First();
    try {
      EXPECT_EQ(Eval(c.text, c.cellContext), c.result) << c.text;
    } catch (...) {
      ADD_FAILURE() << c.text << ": " << LastMessage();
    }
  }
}

TEST_F(LirnFormatFieldsGui, ALookupLeavesTheSourceOnTheFoundRecord) {
  TLirnData& data = *run_->FCurPart->FDatas.GetItem(0);
  data.First();
  EXPECT_EQ(Eval("[*A.S?N=2]/[*A.N]", false), "second/2");
  EXPECT_EQ(data.Fields.GetItem(2)->GetAsString(), "second");
}

TEST_F(LirnFormatFieldsGui, ReferencesAreBoundOnce) {
  auto list = Compile("[*@NAME]");
  list->ResolveRefs();
  TCol& name = *run_->FCurPart->FCols.GetItem(0);
  EXPECT_EQ(list->Items.back()->Col, &name);
  // The bound column is read without a lookup by name.
  name.FieldName = "RENAMED";
  name.Value = Variant(std::string("changed"));
  EXPECT_EQ(list->Execute(10, 10, 10, true, nullptr, -1), "changed");
}

TEST_F(LirnFormatFieldsGui, MissingNamesEndTheRun) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"[CAPA.X]", "В форматированной строке не найдено поле A.X"},
      {"[*Q.F]",
       "Не найдена таблица с псевдонимом \"Q\" при определении свойств поля с именем \"F\""},
      {"[*A.NOPE]", "В форматированной строке не найдено поле NOPE"},
      {"[*A.S?NOKEY=1]", "В форматированной строке не найдено поле NOKEY"},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(Eval(c.text, false), EAbort) << c.text;
    EXPECT_NE(LastMessage().find(c.message), std::string::npos) << c.text << ": " << LastMessage();
  }
}

// A source kept in memory, sorted on its key, is searched by halving in the
// order it is kept; one not sorted on the key record by record.
TEST_F(LirnFormatFieldsGui, CachedLookups) {
  TLirnData& data = run_->FCurPart->FDatas.AddNew("B", rdtHandle);
  data.Fields.AddHField("K", ftInteger, 10);
  data.Fields.AddHField("V", ftString, 10);
  data.Fields.AddHField("F", ftFloat, 10);
  data.Cached = true;
  data.Cash = new TCashRecs;
  TCashRecs& cash = *data.Cash;
  cash.SetFieldCount(3);
  cash.FieldNames[0] = "K";
  cash.FieldNames[1] = "V";
  cash.FieldNames[2] = "F";
  cash.VarTypes[0] = Variant(1).VarType();
  cash.OrderField = 0;
  cash.Ascending = false;
  constexpr int count = 100000;
  for (int key = count; key >= 1; --key) {
    cash.Add().Value = Variant(key / 2);  // every key twice
    cash.Add().Value = Variant("v" + std::to_string(count - key));
    cash.Add().Value = Variant(key / 4.0);
  }
  const struct {
    const char* text;
    const char* result;
  } cases[] = {
      {"[*B.V?K=50000]", "v0"},
      {"[*B.V?K=777]", "v98445"},
      {"[*B.V?K=0]", "v99999"},
      {"[*B.V?K=-1]", ""},
      {"[*B.F:0.00?K=3]", "1.75"},
      {"[T[*B.K?K=2];abcdef]", "ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.text, false), c.result) << c.text;
  cash.OrderField = -1;
  EXPECT_EQ(Eval("[*B.V?K=777]", false), "v98445");
  EXPECT_THROW(Eval("[*B.S?K=1]", false), EAbort);
}

// A prepared list keeps the data values it took and lays them out later.
TEST_F(LirnFormatFieldsGui, APreparedListDoesNotReadDataAgain) {
  TLirnData& data = *run_->FCurPart->FDatas.GetItem(0);
  data.First();
  auto list = Compile("[LC;[*A.S]]");
  list->ResolveRefs();
  list->Prepare(false, nullptr, -1);
  data.Next();
  EXPECT_EQ(list->ExecuteRest(10, 10, 7), "first  ");
  EXPECT_EQ(list->Execute(10, 10, 3, false, nullptr, -1), "fir");
  list->Prepare(false, nullptr, -1);
  EXPECT_EQ(list->ExecuteRest(10, 10, 6), "second");
}

TEST_F(LirnFormatStringGui, RTFFragmentsCarryTheirOwnTables) {
  run_->SetRepType(rtRTF);
  TFormatOptions options;
  options.Markup = true;
  options.Fragment = true;
  auto list = ParseFormatString("[F'Arial' red;x{]", run_, options);
  const std::string value = Run(*list);
  EXPECT_EQ(value.rfind("{\\rtf {\\colortbl", 0), 0u) << value;
  EXPECT_NE(value.find("{\\fonttbl\\f0 Arial;}"), std::string::npos) << value;
  EXPECT_NE(value.find("x\\{}"), std::string::npos) << value;
  EXPECT_EQ(value.back(), '}');
  // A computed font description builds the header at each execution.
  auto late = ParseFormatString("[F[TRIMA 'Courier' ];y]", run_, options);
  const std::string lateValue = Run(*late);
  EXPECT_EQ(lateValue.rfind("{\\rtf {\\fonttbl\\f0 Courier;}", 0), 0u) << lateValue;
  EXPECT_EQ(lateValue.back(), '}');
}

TEST_F(LirnFormatStringGui, FramesBringTheirStyles) {
  run_->SetRepType(rtText);
  EXPECT_EQ(Run(*Compile("[FRAME.x{color:red};<p class=x>a</p>]")), "<p class=x>a</p>");
  run_->SetRepType(rtHTML);
  const std::string merged = Run(*Compile("[FRAME.x{color:red};<p class=x>a</p>]"));
  EXPECT_EQ(merged.find("class=x>"), std::string::npos) << merged;
  EXPECT_NE(merged.find(">a</p>"), std::string::npos) << merged;
  // After a frame the text is markup: the top level is joined at the end,
  // after the frame was compiled, so none of it is escaped.
  TFormatOptions markup;
  markup.Markup = true;
  EXPECT_EQ(Run(*ParseFormatString("a<[FRAME;x]<b", run_, markup)), "a<x<b");
}

// A frame over a computed body merges its styles once, when it is
// compiled, and the literal texts the body is made of follow the new names.
TEST_F(LirnFormatStringGui, AFrameOverAComputedBodyRenamesItsLiteralReferences) {
  run_->SetRepType(rtHTML);
  auto list = Compile("[FRAME.x{color:red} .y{color:blue};<p class=x>[=V]</p><i class=z>[T20;<b class=y>]]");
  const std::string value = Run(*list);
  EXPECT_EQ(value.find("class=x>"), std::string::npos) << value;
  EXPECT_EQ(value.find("class=y>"), std::string::npos) << value;
  EXPECT_NE(value.find("<p class=f"), std::string::npos) << value;
  EXPECT_NE(value.find("></p><i class=z><b class=f"), std::string::npos) << value;
  EXPECT_EQ(Run(*list), value);
}

// A frame compiled as a list: its literal pieces, also those joined to a
// computed result, follow the renamed styles.
TEST_F(LirnFormatStringGui, ListPiecesFollowMergedStyles) {
  run_->SetRepType(rtHTML);
  auto list = Compile("<p class=x>[T1;ab]</p><i class=y>");
  MergeInsertedStylesIntoList(run_, ".x{color:red} .y{color:blue}", *list);
  const std::string value = Run(*list);
  EXPECT_EQ(value.find("class=x>"), std::string::npos) << value;
  EXPECT_EQ(value.find("class=y>"), std::string::npos) << value;
  EXPECT_NE(value.find(">a</p><i class="), std::string::npos) << value;
  auto plain = Compile("<b class=x>");
  MergeInsertedStylesIntoList(run_, ".x{color:red}", *plain);
  EXPECT_EQ(Run(*plain).find("class=x>"), std::string::npos);
  // Pieces holding the byte that joins them for the rewriting keep their
  // references, but the styles still join the run.
  auto odd = Compile("<b class=x>\x01");
  const int before = run_->FStyles ? run_->FStyles->Count() : 0;
  MergeInsertedStylesIntoList(run_, ".x{color:red}", *odd);
  ASSERT_NE(run_->FStyles, nullptr);
  EXPECT_EQ(run_->FStyles->Count(), before + 1);
  EXPECT_NE(Run(*odd).find("class=x>"), std::string::npos);
}

TEST_F(LirnFormatStringGui, LoadReadsItsFileWhenCompiled) {
  const std::string name = testing::TempDir() + "qel-format-load.txt";
  const auto write = [&](const char* text) {
    FILE* file = std::fopen(name.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs(text, file);
    std::fclose(file);
  };
  write("before");
  auto list = Compile("[LOAD " + name + " ]!");
  write("after");
  EXPECT_EQ(Run(*list), "before!");
  std::remove(name.c_str());
}

TEST_F(LirnFormatStringGui, AppendingText) {
  TFormatCommands* none = nullptr;
  TFormatCommands* made = AppendFormatText(none, "[T2;abc]", run_, false);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(Run(*made), "ab");
  EXPECT_EQ(AppendFormatText(made, "<", run_, true), made);
  AppendFormatText(made, ">", run_, false);
  EXPECT_EQ(Run(*made), "<ab>");
  delete made;
}

TEST_F(LirnFormatStringGui, TheEngineReachesTheRealServices) {
  const TLirnServices& services = LirnServices();
  EXPECT_EQ(services.EvalFormatString(run_, "[T3;abcdef]", 10, 10, 10, 0, -1, false, false), "abc");
  EXPECT_EQ(services.EvalFormatString(run_, "", 10, 10, 10, 0, -1, false, false), "");
  TFormatCommands* list = services.ParseFormatString(run_, "[TC;abcdef]", false, false);
  EXPECT_EQ(services.ExecuteFormat(run_, list, 10, 10, 4, 1, nullptr, -1), "abcd");
  services.FreeFormat(run_, list);
  EXPECT_EQ(services.ExecuteFormat(run_, nullptr, 10, 10, 4, 1, nullptr, -1), "");
}

// A frame is a finished piece of the document: its markup passes as it
// stands, its styles follow the merge, and an RTF frame is not wrapped as a
// document of its own.
TEST_F(LirnFormatStringGui, FrameTextsAreFinishedPieces) {
  const TLirnServices& services = LirnServices();
  struct Case {
    TRepType type;
    const char* text;
    bool altEscape, utf8;
    const char* styles;
    const char* contains;
    const char* absent;
  } cases[] = {
      {rtHTML, "<p class=x>[T2;abc]</p>", false, false, ".x{color:red}", ">ab</p>", "class=x>"},
      {rtHTML, "a^[b<i>", true, false, "", "a[b<i>", "&lt;"},
      {rtRTF, "[F'Arial' red;x]", false, false, "", "x", "{\\rtf"},
      {rtFlatODS, "<text:p>a</text:p>", false, true, "", "<text:p>a</text:p>", "&lt;"},
  };
  for (const Case& c : cases) {
    run_->SetRepType(c.type);
    TFormatCommands* list = services.ParseFrameText(run_, c.text, c.altEscape, c.utf8);
    ASSERT_NE(list, nullptr) << c.text;
    EXPECT_TRUE(list->Fragment);
    EXPECT_FALSE(list->Markup);
    EXPECT_EQ(list->Utf8, c.utf8);
    services.MergeFrameStyles(run_, c.styles, list);
    const std::string value = Run(*list);
    EXPECT_NE(value.find(c.contains), std::string::npos) << c.text << " -> " << value;
    EXPECT_EQ(value.find(c.absent), std::string::npos) << c.text << " -> " << value;
    services.FreeFormat(run_, list);
  }
  EXPECT_EQ(services.ParseFrameText(run_, "", false, false), nullptr);
}

}  // namespace
}  // namespace qel
