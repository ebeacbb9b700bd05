// The job frame against the test database: the job text is a data set of
// the list "поле_текст", the detail of the object window's data source by
// :BASEID and :TYPEID, and Ctrl+S saves an edit through the list.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/qeldb.h"
#include "data/qeldbdesc.h"
#include "data/qeldblistdesc.h"
#include "data/qeldblists.h"
#include "data/qeldsutil.h"
#include "data/qellookup.h"
#include "data/qelzeosdb.h"
#include "forms/qelmemo.h"
#include "platform/classes/intf.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/zdb/zconnection.h"
#include "platform/zdb/zdataset.h"
#include "tests/data/datapg.h"
#include "tests/report/job/job_fixture.h"

namespace qel {

// Makes an alias list the current one for what its children ask.
class TJobAliasHost : public TComponent, public IAliasListRef {
  QEL_CLASS(TJobAliasHost, TComponent)
  QEL_INTERFACES

public:
  explicit TJobAliasHost(TQELAliasList* list) : TComponent(nullptr), list_(list) {}
  TQELAliasList* GetAliasList() override { return list_; }

  // The host and its child live only for this call, and the list is asked for through the child,
  // whose owner answers with the given list; the result itself is dropped. The qel:: prefix is
  // needed because the member of the same name would otherwise be found first. The child is
  // declared last, so it is destroyed before its owner.
  static void MakeCurrent(TQELAliasList* list) {
    TJobAliasHost host(list);
    TComponent child(&host);
    qel::GetAliasList(&child);
  }

private:
  TQELAliasList* list_;
};

QEL_RTTI(TJobAliasHost) { c.Implements<IAliasListRef>(); }

namespace test {
namespace {

// The query comes back closed and without an owner component: the caller opens it, and the
// unique_ptr frees it.
std::unique_ptr<TZQuery> JobQuery(TZConnection* connection, const std::string& sql) {
  std::unique_ptr<TZQuery> query(Create<TZQuery>(nullptr));
  query->SetConnection(connection);
  query->SQL()->SetText(sql);
  return query;
}

// Puts an alias list, a list registry and an object query of its own in place for each test,
// keeping the previous global values so that TearDown can put them back.
class JobFramePg : public JobFrameTest {
protected:
  void SetUp() override {
    JobFrameTest::SetUp();
    QEL_NEED_PG();
    // Row (1, 7) is put back to a known text because the Ctrl+S test overwrites it in the table,
    // and other tests expect "-Mes A" there.
    datapg::Exec("UPDATE job_texts SET text = '-Mes A' WHERE id = 1 AND typeid = 7");
    ServerKind = dbkPGS;
    connection_ = GetZConnection(datapg::ConnectionString());
    savedAliases_ = GetAliasList();
    aliases_ = Create<TQELAliasList>();
    TJobAliasHost::MakeCurrent(aliases_);
    auto query = JobQuery(connection_, "select * from aliases");
    query->Open();
    aliases_->LoadFrom(query.get(), false);
    // The connection may already carry a control. Which case applied is remembered, since TearDown
    // deletes a control made here but only gives an existing one its former description back.
    control_ = GetConnControlOf(connection_);
    madeControl_ = !control_;
    if (madeControl_) control_ = Create<TZConnectionControl>(connection_);
    savedDesc_ = control_->ObjectDesc();
    control_->SetObjectDesc(aliases_->FindAlias("QEL")->ConnDesc());
    RegisterListDescClasses();
    // The default list is set aside before the registry is asked for, then pointed at that
    // registry's own lists; the former pointer returns once the registry is deleted.
    savedDefault_ = DefaultDescList;
    DefaultDescList = nullptr;
    registry_ = GetDescList();
    DefaultDescList = registry_->Lists();
    auto lists = JobQuery(connection_, "select * from setup_lists_v");
    lists->Open();
    registry_->LoadListsFrom(lists.get());
    auto props = JobQuery(connection_, "select * from setup_listfld_v");
    props->Open();
    registry_->LoadPropsFrom(props.get());
    // Links are updated only after both the lists and their field properties are loaded.
    registry_->UpdateLinks();
    RootEnv->SetDataSets(Create<TDataSetFactory>());
    // The order by fixes the walk the tests make with Next(): (1, 7), then (2, 7), then (2, 8).
    objects_ = JobQuery(connection_,
                        "select 1 as baseid, 7 as typeid, 'Отчёт 1'::varchar as name"
                        " union all select 2, 7, 'Отчёт 2' union all select 2, 8, 'Отчёт 3'"
                        " order by 1, 2");
    objects_->Open();
    objectSource_ = OpenObjectWindow(objects_.get());
  }
  void TearDown() override {
    // A null registry means SetUp stopped early for want of a database, so there is nothing of
    // this class to undo.
    if (registry_) {
      // The frames belong to the host window, so they go before the object query and the registry
      // they work with. The pointer is cleared because the base TearDown deletes it again.
      delete host_;
      host_ = nullptr;
      objects_.reset();
      delete registry_;
      DefaultDescList = savedDefault_;
      if (madeControl_)
        delete control_;
      else
        control_->SetObjectDesc(savedDesc_);
      // The former list is made current before this one is deleted, so the current list never
      // points at freed memory.
      TJobAliasHost::MakeCurrent(savedAliases_);
      delete aliases_;
    }
    JobFrameTest::TearDown();
  }

  // Reads the table through a new query, so the result shows what was stored and not what the
  // frame's data set holds in its buffer.
  std::string StoredText(int id, int type) {
    auto query = JobQuery(connection_, "select text from job_texts where id = " +
                                           std::to_string(id) + " and typeid = " +
                                           std::to_string(type));
    query->Open();
    return query->Fields()->Fields(0)->AsString();
  }

  TZConnection* connection_ = nullptr;
  TQELAliasList* aliases_ = nullptr;
  TQELAliasList* savedAliases_ = nullptr;
  TConnControl* control_ = nullptr;
  TObjectDesc* savedDesc_ = nullptr;
  // True when SetUp created control_, which makes TearDown responsible for deleting it.
  bool madeControl_ = false;
  TQELDescList* registry_ = nullptr;
  TDBDescList* savedDefault_ = nullptr;
  std::unique_ptr<TZQuery> objects_;
  // Belongs to the "ObjDM" module of the object window, so it is not deleted here.
  TDataSource* objectSource_ = nullptr;
};

TEST_F(JobFramePg, TheJobTextIsTheObjectsDetailOfTheList) {
  if (IsSkipped()) return;
  TJobFrame* frame = NewFrame();
  EXPECT_TRUE(boxes_.empty());
  TDataSet* text = frame->JobText();
  ASSERT_NE(text, nullptr);
  // Unlike the Oracle case, where the object row holds the text itself, the text here is a
  // separate data set.
  EXPECT_NE(text, objects_.get());
  EXPECT_EQ(text->Name(), "JobText");
  EXPECT_EQ(text->Owner(), frame);
  EXPECT_EQ(GetDataSetListID(text), "поле_текст");
  EXPECT_EQ(GetProcParams(text), ":BASEID, :TYPEID");
  // Both fields are needed to tell rows apart: (2, 7) and (2, 8) share the same ID.
  EXPECT_EQ(GetStrPropByName(text, "UniqueKeyFields"), "ID;TYPEID");
  EXPECT_EQ(GetObjectPropByName(text, "DataSource", TDataSource::StaticClass()), objectSource_);
  EXPECT_TRUE(text->Active());
  EXPECT_EQ(frame->JobDBMemo->Text(), "-Mes A");

  // Another object shows its own text.
  objects_->Next();
  EXPECT_EQ(frame->JobDBMemo->Text(), "-Mes \"второй\"");
  objects_->Next();
  // This step changes only TYPEID, from 7 to 8 with BASEID still 2, so it shows that the second
  // parameter is followed too.
  EXPECT_EQ(frame->JobDBMemo->Text(), "-Foo");

  // The question names the object row's job.
  nextAnswer_ = mrNo;
  EXPECT_TRUE(PressShortCut(frame, 16466));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Выполнить задание \"Отчёт 3\"?");
}

// A window's script may link the job text to a list of its own (the job
// window over the report scripts): the question names the row of that
// list, whose text the memo shows, not the window's object.
TEST_F(JobFramePg, TheQuestionNamesTheRowTheTextFollows) {
  if (IsSkipped()) return;
  TJobFrame* frame = NewFrame();
  auto reports = JobQuery(connection_,
                          "select 2 as baseid, 7 as typeid, 'Сводка'::varchar as name"
                          " union all select 2, 8, 'Остатки'");
  reports->Open();
  std::unique_ptr<TDataSource> reportSource(Create<TDataSource>(nullptr));
  reportSource->SetDataSet(reports.get());
  SetObjectPropByName(frame->JobText(), "DataSource", TDataSource::StaticClass(), reportSource.get());
  // The report list now stands on (2, 8) while the window's object is still (1, 7), "Отчёт 1", so
  // the two possible names in the question differ.
  reports->Next();
  EXPECT_EQ(frame->JobDBMemo->Text(), "-Foo");
  nextAnswer_ = mrNo;
  EXPECT_TRUE(PressShortCut(frame, 16466));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Выполнить задание \"Остатки\"?");
  // The frame goes before the local source and query, which would otherwise be destroyed while the
  // job text is still linked to them.
  delete frame;
}

TEST_F(JobFramePg, CtrlSSavesTheEditInTheTable) {
  if (IsSkipped()) return;
  TJobFrame* frame = NewFrame();
  TDataSet* text = frame->JobText();
  ASSERT_NE(text, nullptr);
  text->Edit();
  text->FieldByName("TEXT")->SetAsString("-Mes \"сохранено\"");
  EXPECT_TRUE(PressShortCut(frame, 16467));
  EXPECT_EQ(text->State(), dsBrowse);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(StoredText(1, 7), "-Mes \"сохранено\"");
  // Another row of the same type keeps its text, so the save reached only the row with the
  // matching ID.
  EXPECT_EQ(StoredText(2, 7), "-Mes \"второй\"");
}

TEST_F(JobFramePg, ARunOfTheStoredScript) {
  if (IsSkipped()) return;
  TJobFrame* frame = NewFrame();
  nextAnswer_ = mrYes;
  // Texts left by building the frame are dropped, so front() is the first status of the run.
  Statuses().clear();
  EXPECT_TRUE(PressShortCut(frame, 16466));
  ASSERT_GE(Statuses().size(), 2u);
  EXPECT_EQ(Statuses().front(), "Выполняется задание \"Отчёт 1\"... ");
  EXPECT_EQ(Statuses().back(), Statuses()[Statuses().size() - 2] + " Выполнение задания успешно окончено");
}

TEST_F(JobFramePg, AListThatCannotOpenIsShown) {
  if (IsSkipped()) return;
  // With the function renamed, the list's query fails when the frame opens it.
  datapg::Exec("ALTER FUNCTION job_text_list(integer, integer) RENAME TO job_text_list_away");
  TJobFrame* frame = nullptr;
  // An exception is caught here so that the function gets its name back in every case; the other
  // tests in this database need it. The assertions that may end the test come after that for the
  // same reason.
  try {
    frame = NewFrame();
  } catch (...) {
    ADD_FAILURE() << "the failure left the frame";
  }
  datapg::Exec("ALTER FUNCTION job_text_list_away(integer, integer) RENAME TO job_text_list");
  EXPECT_EQ(boxes_.size(), 1u);
  ASSERT_NE(frame, nullptr);
  EXPECT_FALSE(frame->JobText()->Active());
  delete frame;
}

TEST_F(JobFramePg, WithoutTheObjectSourceTheFrameStillGoes) {
  if (IsSkipped()) return;
  // The rename comes before the frame is made, because the frame looks for its source while it is
  // being built.
  objectSource_->Owner()->SetName("OtherDM");  // no "ObjDM" under the root
  TJobFrame* frame = NewFrame();
  TDataSet* text = frame->JobText();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(GetObjectPropByName(text, "DataSource", TDataSource::StaticClass()), nullptr);
  // Without a master the parameters are null: the list answers no row.
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(text->Active());
  EXPECT_TRUE(text->IsEmpty());
  EXPECT_EQ(frame->JobDBMemo->Text(), "");
  delete frame;
}

}  // namespace
}  // namespace test
}  // namespace qel
