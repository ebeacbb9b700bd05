// The object window's data modules without a server: the root they
// register with, the runners they ask and the permissions of the object
// actions.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "application/qellib99.h"
#include "core/qelcls.h"
#include "data/qeldatasource.h"
#include "data/qellookup.h"
#include "forms/qelobjdm.h"
#include "platform/classes/actions.h"
#include "platform/db/fields.h"
#include "platform/db/memdataset.h"
#include "platform/ui/forms.h"
#include "tests/script/host_fixture.h"

namespace qel::test {
namespace {

// A component that runs the script calls whose script ID it knows.
class TObjDMRunner : public TComponent, public IrRunner {
  QEL_CLASS(TObjDMRunner, TComponent)
  QEL_INTERFACES

public:
  explicit TObjDMRunner(TComponent* owner) : TComponent(owner) {}
  void RunObjScript(Variant& result, TObject*, const std::string& scriptId, const std::string&, TObject*) override {
    ++calls;
    if (scriptId == handles) result = Variant(Name());
  }
  std::string handles;
  int calls = 0;
};
QEL_RTTI(TObjDMRunner) { c.Implements<IrRunner>(); }

class ObjDMModuleTest : public HostTest {
protected:
  void SetUp() override {
    HostTest::SetUp();
    Application->Initialize();
    Env()->SetDataSets(Create<TDataSetFactory>());
    app_ = GetQELApp();
    root = Create<TQELRoot>(app_);
    root->SetName("QELRoot_1");
  }
  void TearDown() override {
    FreeQELApp();
    HostTest::TearDown();
  }

  // A data set of one row with a Boolean column of that name (none for an
  // empty name).
  TMemDataSet* RowWith(const std::string& column, bool value) {
    auto* data = Create<TMemDataSet>(root);
    data->FieldDefs()->Add("ID", ftInteger);
    if (!column.empty()) data->FieldDefs()->Add(column, ftBoolean);
    data->CreateDataSet();
    data->Append();
    data->FieldByName("ID")->SetAsInteger(1);
    if (!column.empty()) data->FieldByName(column)->SetAsBoolean(value);
    data->Post();
    return data;
  }

  TQELApp* app_ = nullptr;
  TQELRoot* root = nullptr;
};

TEST_F(ObjDMModuleTest, AModuleIsRegisteredWithItsRootForItsLifetime) {
  auto* dm = Create<TObjDM>(root);
  EXPECT_EQ(dm->Name(), "ObjDM");
  EXPECT_EQ(root->FindObjectOfClass(TObjDM::StaticClass()), dm);
  EXPECT_EQ(dm->StatusText(), " ");
  dm->SetStatusText("Открытие узла");
  EXPECT_EQ(dm->StatusText(), " ");
  delete dm;
  EXPECT_EQ(root->FindObjectOfClass(TObjDM::StaticClass()), nullptr);
}

TEST_F(ObjDMModuleTest, AScriptCallIsOfferedToTheOwnedRunnersUntilOneAnswers) {
  auto* dm = Create<TActionDM>(root);
  auto* first = Create<TObjDMRunner>(dm);
  first->SetName("First");
  first->handles = "A";
  Create<TComponent>(dm);
  auto* second = Create<TObjDMRunner>(dm);
  second->SetName("Second");
  second->handles = "B";
  auto* third = Create<TObjDMRunner>(dm);
  third->SetName("Third");
  third->handles = "B";
  Variant result(Integer(5));
  dm->RunObjScript(result, nullptr, "B", "LIST", nullptr);
  EXPECT_EQ(result.AsString(), "Second");
  EXPECT_EQ(first->calls, 1);
  EXPECT_EQ(third->calls, 0);
  // Nobody answers: the result is cleared.
  dm->RunObjScript(result, nullptr, "C", "LIST", nullptr);
  EXPECT_TRUE(VarIsEmpty(result));
  EXPECT_EQ(third->calls, 1);
  // The root hands a call to its runners, this module among them.
  result = Variant();
  root->Run(result, nullptr, "A", "LIST", nullptr);
  EXPECT_EQ(result.AsString(), "First");
}

TEST_F(ObjDMModuleTest, APermissionColumnIsLookedUpOnceAndWithoutItTheActionStaysVisible) {
  auto* dm = Create<TObjDM>(root);
  // No DA: visible, and not looked for again.
  dm->ObjDS->SetDataSet(RowWith("", false));
  dm->ObjDAUpdate(nullptr);
  EXPECT_TRUE(dm->ObjDA->Visible());
  dm->ObjDS->SetDataSet(RowWith("DA", false));
  dm->ObjDAUpdate(nullptr);
  EXPECT_TRUE(dm->ObjDA->Visible());
  // EA found: the action follows the field, also after the field's data
  // set has gone.
  TMemDataSet* edits = RowWith("EA", false);
  dm->ObjDS->SetDataSet(edits);
  dm->ObjEAUpdate(nullptr);
  EXPECT_FALSE(dm->ObjEA->Visible());
  edits->Edit();
  edits->FieldByName("EA")->SetAsBoolean(true);
  edits->Post();
  dm->ObjEAUpdate(nullptr);
  EXPECT_TRUE(dm->ObjEA->Visible());
  delete edits;
  dm->ObjDS->SetDataSet(RowWith("EA", false));
  dm->ObjEAUpdate(nullptr);
  EXPECT_FALSE(dm->ObjEA->Visible());
}

}  // namespace
}  // namespace qel::test
