// The job frame over an object data set held in memory, with the server kind
// Oracle: the object row itself holds the job's name and text. The frame
// edits the text, asks before a run, runs it through the report runner and
// keeps the run's messages and outcome in the status line.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "forms/qelmemo.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/db/memdataset.h"
#include "platform/ui/resources.h"
#include "tests/report/job/job_fixture.h"

namespace qel {

// A form whose text names the job frame.
class TJobHostForm : public TForm {
  QEL_CLASS(TJobHostForm, TForm)

public:
  explicit TJobHostForm(TComponent* owner) : TForm(owner) {}
};
QEL_RTTI(TJobHostForm) {}

namespace test {
namespace {

const TFormText jobHostFormText("TJobHostForm", R"(object JobHostForm: TJobHostForm
  Width = 400
  Height = 300
  object JobFrame1: TJobFrame
    Align = alClient
  end
end)");

constexpr TShortCut kCtrlR = 16466;
constexpr TShortCut kCtrlS = 16467;

class JobFrameOracle : public JobFrameTest {
protected:
  void SetUp() override {
    JobFrameTest::SetUp();
    ServerKind = dbkORA;
  }
  // The objects: "Name" (when asked) and "TEXT", one row per job.
  std::unique_ptr<TMemDataSet> Objects(const std::vector<std::string>& texts, bool named = true) {
    auto table = std::make_unique<TMemDataSet>(nullptr);
    if (named) table->FieldDefs()->Add("Name", ftString, 40);
    table->FieldDefs()->Add("TEXT", ftMemo);
    table->CreateDataSet();
    int number = 0;
    for (const std::string& text : texts) {
      const Variant name("Отчёт " + std::to_string(++number));
      if (named)
        table->AppendRecord({name, Variant(text)});
      else
        table->AppendRecord({Variant(text)});
    }
    table->First();
    return table;
  }
  // Ctrl+R answered with the button; the status texts it left.
  std::vector<std::string> Run(TJobFrame* frame, Integer answer) {
    Statuses().clear();
    boxes_.clear();
    nextAnswer_ = answer;
    EXPECT_TRUE(PressShortCut(frame, kCtrlR));
    return Statuses();
  }
};

TEST_F(JobFrameOracle, TheMemoEditsTheObjectRowsText) {
  auto objects = Objects({"-Mes A"});
  OpenObjectWindow(objects.get());
  TJobFrame* frame = NewFrame();
  EXPECT_EQ(frame->JobText(), objects.get());
  EXPECT_EQ(frame->JobTextDS->DataSet(), objects.get());
  EXPECT_EQ(frame->JobDBMemo->Text(), "-Mes A");
  EXPECT_EQ(frame->JobDBMemo->DataField(), "TEXT");
  EXPECT_EQ(frame->JobDBMemo->ScrollBars(), ssBoth);
  EXPECT_FALSE(frame->JobDBMemo->WordWrap());
  EXPECT_TRUE(boxes_.empty());

  // Ctrl+S posts the edited record.
  objects->Edit();
  objects->FieldByName("TEXT")->SetAsString("-Mes B");
  EXPECT_TRUE(PressShortCut(frame, kCtrlS));
  EXPECT_EQ(objects->State(), dsBrowse);
  EXPECT_EQ(objects->FieldByName("TEXT")->AsString(), "-Mes B");
  EXPECT_EQ(frame->JobDBMemo->Text(), "-Mes B");

  // The cancel action drops an edit.
  objects->Edit();
  objects->FieldByName("TEXT")->SetAsString("-Mes C");
  frame->CanceJobAction->Execute();
  EXPECT_EQ(objects->State(), dsBrowse);
  EXPECT_EQ(objects->FieldByName("TEXT")->AsString(), "-Mes B");

  // An edit without changes is simply ended by Ctrl+S.
  objects->Edit();
  EXPECT_TRUE(PressShortCut(frame, kCtrlS));
  EXPECT_EQ(objects->State(), dsBrowse);
}

TEST_F(JobFrameOracle, NoRunsNothing) {
  auto objects = Objects({"-Mes A"});
  OpenObjectWindow(objects.get());
  TJobFrame* frame = NewFrame();
  EXPECT_TRUE(Run(frame, mrNo).empty());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Выполнить задание \"Отчёт 1\"?");
  EXPECT_EQ(boxes_[0].caption, "Вопрос пользователю");
}

// The status line ends with the outcome: "прервано" only for a run that
// did not reach the end of its script (an error that ends a run, a stop);
// a run that went on past its errors ended with errors. Every error of
// the run comes in one box with the outcome, where no status line keeps
// them; a run without errors shows none.
TEST_F(JobFrameOracle, YesRunsTheScriptAndTellsTheOutcome) {
  const std::string ok = "Выполнение задания успешно окончено";
  const std::string withErrors = "Выполнение задания окончено с ошибками!";
  const std::string stopped = "Выполнение задания прервано!";
  const std::string noQuery = "Ошибка -RepBuild. Не указана основная SQL-таблица отчета!";
  struct Case {
    const char* script;
    std::string ending;
    std::string box;  // empty: none
  };
  const Case cases[] = {
      {"-Mes A", ok, ""},
      {"-Foo", withErrors, "Неизвестный ключ \"-Foo\"\r\n" + withErrors},
      {"-Foo -Mes A -Bar", withErrors, "Неизвестный ключ \"-Foo\"\r\nНеизвестный ключ \"-Bar\"\r\n" + withErrors},
      {"-Foo -RepFormat Text -RepBuild -Mes A", stopped,
       "Неизвестный ключ \"-Foo\"\r\n" + noQuery + "\r\n" + stopped},
      {"-ParamFile \"/nonexistent/job.lirn\"", stopped, "Не найден файл: /nonexistent/job.lirn\r\n" + stopped},
      {"-Mes A -Exit -Mes B", stopped, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    auto objects = Objects({"", c.script});
    objects->Last();
    OpenObjectWindow(objects.get());
    TJobFrame* frame = NewFrame();
    const std::vector<std::string> statuses = Run(frame, mrYes);
    ASSERT_EQ(boxes_.size(), c.box.empty() ? 1u : 2u);
    EXPECT_EQ(boxes_[0].text, "Выполнить задание \"Отчёт 2\"?");
    ASSERT_GE(statuses.size(), 3u);  // the start, the run's messages, the end
    EXPECT_EQ(statuses.front(), "Выполняется задание \"Отчёт 2\"... ");
    // The end is the last message with the outcome appended.
    EXPECT_EQ(statuses.back(), statuses[statuses.size() - 2] + " " + c.ending);
    if (!c.box.empty()) {
      EXPECT_EQ(boxes_[1].caption, "Внимание!");
      EXPECT_EQ(boxes_[1].text, c.box);
    }
    delete frame;
    FreeQELApp();
  }
}

TEST_F(JobFrameOracle, EveryMessageOfTheRunReplacesTheStatus) {
  auto objects = Objects({"-Showing All -Mes A -Mes B"});
  OpenObjectWindow(objects.get());
  TJobFrame* frame = NewFrame();
  const std::vector<std::string> statuses = Run(frame, mrYes);
  const auto a = std::find(statuses.begin(), statuses.end(), "A");
  ASSERT_NE(a, statuses.end());
  EXPECT_NE(std::find(a, statuses.end(), "B"), statuses.end());
  EXPECT_EQ(statuses.back().substr(statuses.back().size() - 36), " Выполнение задания успешно окончено");
}

TEST_F(JobFrameOracle, WithoutANameTheQuestionNamesNoJob) {
  auto objects = Objects({"-Mes A"}, false);
  OpenObjectWindow(objects.get());
  TJobFrame* frame = NewFrame();
  const std::vector<std::string> statuses = Run(frame, mrYes);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Выполнить задание?");
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.front(), "Выполняется задание... ");
}

TEST_F(JobFrameOracle, TheActionsAsTheFrameGivesThem) {
  auto objects = Objects({"-Mes A"});
  OpenObjectWindow(objects.get());
  TJobFrame* frame = NewFrame();
  struct Expected {
    TAction* action;
    const char* caption;
    const char* hint;
    Integer image;
    TShortCut shortCut;
    Integer tag;
  };
  const Expected expected[] = {
      {frame->RunOneJobAction, "Выполнить", "Выполнить сценарий задания", 163, kCtrlR, 1},
      {frame->PostJobAction, "Сохранить сценарий", "Сохранить сценарий задания", 82, kCtrlS, 0},
      {frame->CanceJobAction, "Отменить изменения в сценарии",
       "Отменить изменения в сценарии задания", 10, 0, 0},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.caption);
    ASSERT_NE(e.action, nullptr);
    EXPECT_EQ(e.action->Caption(), e.caption);
    EXPECT_EQ(e.action->Hint(), e.hint);
    EXPECT_EQ(e.action->Category(), "*\\Операции");
    EXPECT_EQ(e.action->ImageIndex(), e.image);
    EXPECT_EQ(e.action->ShortCut(), e.shortCut);
    EXPECT_EQ(e.action->Tag(), e.tag);
    EXPECT_EQ(e.action->ActionList(), frame->ActionList);
  }
}

TEST_F(JobFrameOracle, FormTextNamingTheFrameMakesOne) {
  auto objects = Objects({"-Mes A"});
  OpenObjectWindow(objects.get());
  std::unique_ptr<TJobHostForm> form(Create<TJobHostForm>(nullptr));
  auto* frame = dynamic_cast<TJobFrame*>(form->FindComponent("JobFrame1"));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->JobText(), objects.get());
  EXPECT_EQ(frame->JobDBMemo->Text(), "-Mes A");
}

TEST_F(JobFrameOracle, AMissingObjectSourceLeavesAFrameThatCanGo) {
  TJobFrame* frame = NewFrame();  // no object window at all
  EXPECT_EQ(frame->JobText(), nullptr);
  // Nothing to run, and nothing breaks.
  const std::vector<std::string> statuses = Run(frame, mrNo);
  EXPECT_TRUE(statuses.empty());
  delete frame;
}

}  // namespace
}  // namespace test
}  // namespace qel
