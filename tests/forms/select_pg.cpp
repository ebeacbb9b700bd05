// The select form on the server: opened as the window of a root whose
// master field is the property control of a lookup field, it shows the
// linked list positioned on the field's value and hands the chosen key back.
// (The test database comes with qelmainf_pg.cpp of this program.)
#include "forms/qelselectf.h"

#include "application/qellib99.h"
#include "core/qelunits.h"
#include "data/qeldatasource.h"
#include "data/qeldbintf.h"
#include "data/qeldblistctrls.h"
#include "data/qellinkdesc.h"
#include "forms/qeldllintf.h"
#include "forms/qelgridfr.h"
#include "forms/qelpanel.h"
#include "forms/qelselectfdm.h"
#include "grids/qeldbgrids.h"
#include "grids/qeltextstyles.h"
#include "platform/rtl/exceptions.h"
#include "platform/ui/extctrls.h"
#include "script/qelsteps.h"
#include "tests/grids/searchgrid_server.h"

namespace qel {

// Fails the first post it hears of.
class TSelectPostSpy : public TObject {
  QEL_CLASS(TSelectPostSpy, TObject)

public:
  // Still counts after the failure, so the failing-post test can check that the second OK posted
  // again.
  int posts = 0;
  // Throws on the first call and returns quietly from the second on, so one spy serves both the
  // refused post and the retry.
  void BeforePost(TDataSet*) {
    if (++posts == 1) throw Exception("нет связи");
  }
};
QEL_RTTI(TSelectPostSpy) {}

namespace {

// Keeps the goods list on one known row, runs the form with a scripted user and reads the key it
// parks. The parked arguments live outside the form, so they can be checked after it closes.
class SelectFormServer : public searchtest::SearchServer {
protected:
  void SetUp() override {
    InitializeUnits();
    SearchServer::SetUp();
    // A skip or fatal failure inside the base SetUp only leaves that function, so it is checked
    // again here before the goods list is asked for.
    if (IsSkipped() || HasFatalFailure()) return;
    CreateTextStyles();
    goods = GoodsList();
    // The row the select starts from: its GROUPID is 2, which is why the form is expected to open
    // on ROOTID 2.
    goods->Locate("ID", Variant(3), {});
  }
  void TearDown() override {
    // Parked arguments outlive the form that parked them; a leftover key would spoil the next
    // test's null checks.
    SetParkedArgs(nullptr);
    KeepRegistry();
    FreeQELApp();
    SearchServer::TearDown();
  }

  // The root a lookup property's select opens: the sender, the property
  // control of the field, the linked list.
  TQELRoot* Root(TObject* masterField, const std::string& list) {
    TQELRoot* root = Create<TQELRoot>(GetQELApp());
    root->MasterValues()->PushVarRec(TVarRec(static_cast<TObject*>(owner_.get())));
    // A null masterField is pushed as well, so the list name keeps its third place.
    root->MasterValues()->PushVarRec(TVarRec(masterField));
    root->MasterValues()->PushVarRec(TVarRec(list));
    return root;
  }
  // Null when the field has no property control. The form treats a null master field as a case of
  // its own, so the first test asserts that this one is found.
  TObject* PropControlOf(const std::string& field) {
    IrPropControl* control = GetPropControl(goods->FieldByName(field));
    return control ? control->GetPropControlObject() : nullptr;
  }
  // The link itself, not a copy: a test that changes its key fields has to put them back.
  TLinkDesc* GroupLink() { return Goods()->FindPropDesc("GROUPID")->Owner()->Link(); }
  // Shows the form modally; `work` stands in for the user.
  TModalResult ShowSelect(TSelectForm* form, const std::function<void(TSelectForm*)>& work) {
    // The handler stays in `answer` after this call, so it holds `work` by value. For the select
    // form it returns 0 and the result set by the clicked control stands; other requests count as
    // message boxes, whose text is kept and which get 1.
    answer = [this, work](TModalRequest& request) -> Integer {
      if (auto* select = dynamic_cast<TSelectForm*>(request.Subject)) {
        work(select);
        return 0;
      }
      boxes.push_back(request.Text);
      return 1;
    };
    return form->ShowModal();
  }
  // An empty Variant when nothing is parked or the list is empty, so callers need no null check of
  // their own.
  static Variant ParkedTop() {
    TYA* parked = ParkedArgs();
    return parked && parked->Top() ? parked->Top()->AsVariant() : Variant();
  }

  TQELZeosSPList* goods = nullptr;
  std::vector<std::string> boxes;
};

TEST_F(SelectFormServer, OpensOnTheLinkedListAtTheValueAndADoubleClickHandsBackTheKey) {
  ASSERT_NE(PropControlOf("GROUPID"), nullptr);
  std::unique_ptr<TSelectForm> form(Create<TSelectForm>(Root(PropControlOf("GROUPID"), "GROUPS")));
  ASSERT_NE(form->ObjTable(), nullptr);
  EXPECT_EQ(form->ObjTable()->Name(), "ObjTable");
  EXPECT_EQ(form->ObjTable()->Tag(), -1);
  EXPECT_EQ(form->DBGrid->DBGrid->DataSource(), form->ObjDS);
  // Something must be parked beforehand to show that the form takes it over when shown and parks a
  // list again on OK.
  SetParkedArgs(TYA::CreateArgs({TVarRec(7)}));
  const TModalResult result = ShowSelect(form.get(), [&](TSelectForm* shown) {
    // Named after the list it shows, not the goods the cell belongs to.
    EXPECT_EQ(shown->Caption(), "Группы товаров");
    EXPECT_EQ(shown->ObjTable()->FieldByName("ROOTID")->AsInteger(), 2);
    EXPECT_EQ(ParkedArgs(), nullptr);  // taken over at show
    // Leaves the opening row, so the 3 handed back cannot be confused with the 2 the form opened
    // on.
    shown->ObjTable()->Locate("ROOTID", Variant(3), {});
    // Goes through the grid's event, not the form's method, so it also proves that the form has
    // attached its handler.
    shown->DBGrid->DBGrid->OnDblClick(shown->DBGrid->DBGrid);
  });
  EXPECT_EQ(result, mrOk);
  ASSERT_NE(ParkedArgs(), nullptr);
  EXPECT_EQ(ParkedArgs()->Count(), 3);
  EXPECT_EQ(ParkedTop().AsInteger(), 3);
}

TEST_F(SelectFormServer, CancelLeavesNothingParked) {
  std::unique_ptr<TSelectForm> form(Create<TSelectForm>(Root(PropControlOf("GROUPID"), "GROUPS")));
  // With arguments parked first, the null at the end shows that they were taken and not put back,
  // not merely that none existed.
  SetParkedArgs(TYA::CreateArgs({TVarRec(7)}));
  const TModalResult result = ShowSelect(form.get(), [](TSelectForm* shown) { shown->CancelBtn->Click(); });
  EXPECT_EQ(result, mrCancel);
  EXPECT_EQ(ParkedArgs(), nullptr);
}

TEST_F(SelectFormServer, AKeyOfTwoFieldsIsFoundWithoutRegardToCaseAndHandsBackTheSecond) {
  TLinkDesc* link = GroupLink();
  const std::string keys = link->KeyFields(), lookups = link->LookupKeyFields();
  // The two lists pair up by position: NAME with NAME, GROUPID with ROOTID.
  link->SetKeyFields("NAME;GROUPID");
  link->SetLookupKeyFields("NAME;ROOTID");
  goods->Locate("ID", Variant(3), {});
  goods->Edit();
  goods->FieldByName("NAME")->SetAsString("БАКАЛ");  // a partial key in another case
  std::unique_ptr<TSelectForm> form(Create<TSelectForm>(Root(PropControlOf("GROUPID"), "GROUPS")));
  ShowSelect(form.get(), [&](TSelectForm* shown) {
    EXPECT_EQ(shown->ObjTable()->FieldByName("NAME")->AsString(), "Бакалея");
    shown->OkBtn->Click();
  });
  // Drops the edited NAME and restores the link before the last check. The checks in between are
  // EXPECTs, so a failing one does not skip this.
  goods->Cancel();
  link->SetKeyFields(keys);
  link->SetLookupKeyFields(lookups);
  EXPECT_EQ(ParkedTop().AsInteger(), 2);
}

TEST_F(SelectFormServer, AFailingPostKeepsTheFormOpenOnceAndASecondOkCloses) {
  std::unique_ptr<TSelectForm> form(Create<TSelectForm>(Root(PropControlOf("GROUPID"), "GROUPS")));
  // Shown without a modal loop, so the test can press OK, call Close and look at Visible in
  // between.
  form->Show();
  TDataSet* table = form->ObjTable();
  TSelectPostSpy spy;
  table->BeforePost = EventOf<&TSelectPostSpy::BeforePost>(&spy);
  // Puts the table into edit state, so that OK has a row to post and BeforePost is called.
  table->Edit();
  answer = [this](TModalRequest& request) -> Integer {
    boxes.push_back(request.Caption + ": " + request.Text);
    return 1;
  };
  form->OkBtn->Click();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("Ошибка обновления данных !"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find("нет связи"), std::string::npos) << boxes[0];
  // The failed post sets KeepOpen, and the next Close uses it up: the form stays visible once and
  // the flag is cleared, so a later close goes through.
  EXPECT_TRUE(form->KeepOpen());
  EXPECT_EQ(ParkedArgs(), nullptr);
  form->Close();
  EXPECT_TRUE(form->Visible());
  EXPECT_FALSE(form->KeepOpen());
  // The post goes through now: the form closes with the key.
  form->OkBtn->Click();
  EXPECT_EQ(spy.posts, 2);
  // The spy is declared after the form and so destroyed first; the event must not keep pointing at
  // it.
  table->BeforePost = nullptr;
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(ParkedTop().AsInteger(), 2);
}

TEST_F(SelectFormServer, WithoutAPropertyControlTheListIsShownAndNothingHandedBack) {
  std::unique_ptr<TSelectForm> form(Create<TSelectForm>(Root(nullptr, "GROUPS")));
  form->Show();
  // With no master field the caption is not taken from the list, as it is in the first test.
  EXPECT_EQ(form->Caption(), "SelectForm");
  form->DBGridDblClick(form->DBGrid->DBGrid);
  EXPECT_EQ(ParkedArgs(), nullptr);
  EXPECT_TRUE(form->Visible());
}

TEST_F(SelectFormServer, TheStartModuleOpensTheFormOnceAndMarksTheChoice) {
  TQELRoot* root = Root(nullptr, "GROUPS");
  auto* start = Create<TSelectFormStartDM>(root);
  ASSERT_NE(start->Timer, nullptr);
  // The timer starts disabled, and the test calls its handler directly instead of waiting for the
  // interval.
  EXPECT_FALSE(start->Timer->Enabled());
  EXPECT_EQ(start->Timer->Interval(), 1u);
  start->SetFormCaption("Выбор группы");
  start->SetKeepMainForm(true);
  std::string caption;
  answer = [&](TModalRequest& request) -> Integer {
    auto* select = dynamic_cast<TSelectForm*>(request.Subject);
    if (!select) return 1;
    caption = select->Caption();
    // The module knows its form only while that is open: the same pointer here, null once
    // TimerTimer has returned.
    EXPECT_EQ(start->SelectForm(), select);
    select->DBGridDblClick(select->DBGrid->DBGrid);
    return 0;
  };
  start->TimerTimer(start->Timer);
  EXPECT_FALSE(start->Timer->Enabled());
  EXPECT_EQ(caption, "Выбор группы");
  // The double click parks no key without a property control, so Chosen is what tells the caller
  // that a row was picked.
  EXPECT_TRUE(start->Chosen());
  EXPECT_EQ(start->SelectForm(), nullptr);
  EXPECT_EQ(ParkedArgs(), nullptr);
}

}  // namespace
}  // namespace qel
