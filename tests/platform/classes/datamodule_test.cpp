/*
 * Checks when a data module fires its creation and destruction events, when it reports itself to
 * the global add and remove hooks, and how its design position is published. TMainDM writes its
 * events and its destructor to a shared list that the tests compare. Creation through the library
 * fires OnCreate, while a plain C++ object has to call DoCreate itself.
 */
#include "platform/classes/datamodule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qel {
namespace {

std::vector<std::string> events;

class TMainDM : public TDataModule {
  QEL_CLASS(TMainDM, TDataModule)

public:
  explicit TMainDM(TComponent* owner) : TDataModule(owner) {
    Query1 = new TComponent(this);
    Query1->SetName("Query1");
    // The handlers are bound inside the constructor because OnCreate fires after it has finished;
    // Query1 is made before them, as both handlers read its name.
    OnCreate = EventOf<&TMainDM::DataModuleCreate>(this);
    OnDestroy = EventOf<&TMainDM::DataModuleDestroy>(this);
  }
  ~TMainDM() override { events.push_back("destructor"); }
  void DataModuleCreate(TObject*) { events.push_back("create " + Query1->Name()); }
  // The module's components are still there when OnDestroy runs.
  void DataModuleDestroy(TObject*) { events.push_back("destroy " + Query1->Name()); }
  TComponent* Query1;
};
QEL_RTTI(TMainDM) {}

std::vector<TDataModule*> modules;
void Added(TDataModule* m) { modules.push_back(m); }
void Removed(TDataModule* m) { std::erase(modules, m); }

TEST(DataModule, CreateAndDestroyEventsAroundTheModulesLife) {
  events.clear();
  AddDataModule = &Added;
  RemoveDataModule = &Removed;
  TComponent application(nullptr);
  auto* dm = static_cast<TMainDM*>(CreateComponent(TMainDM::StaticClass(), &application));
  EXPECT_EQ(events, std::vector<std::string>{"create Query1"});
  EXPECT_EQ(modules, std::vector<TDataModule*>{dm});
  delete dm;
  EXPECT_EQ(events, (std::vector<std::string>{"create Query1", "destroy Query1", "destructor"}));
  EXPECT_TRUE(modules.empty());
  // The hooks are global, so they are reset here to keep later tests from filling the list.
  AddDataModule = nullptr;
  RemoveDataModule = nullptr;
}

TEST(DataModule, OnCreateRunsOnlyThroughTheLibrarysCreation) {
  events.clear();
  {
    TMainDM direct(nullptr);  // a plain C++ construction has no AfterConstruction
    EXPECT_TRUE(events.empty());
    direct.DoCreate();
    // The second call adds nothing, so the event fires once. The object leaves its scope without
    // delete, and OnDestroy does not run either.
    direct.DoCreate();
  }
  EXPECT_EQ(events, (std::vector<std::string>{"create Query1", "destructor"}));
  events.clear();
  auto* made = Create<TMainDM>(nullptr);
  EXPECT_EQ(events, std::vector<std::string>{"create Query1"});
  made->Free();
}

TEST(DataModule, ChildrenAndStoredDesignPosition) {
  TMainDM dm(nullptr);
  std::vector<TComponent*> children;
  dm.GetChildren([&](TComponent* c) { children.push_back(c); }, &dm);
  EXPECT_EQ(children, std::vector<TComponent*>{dm.Query1});
  // HorizontalOffset and Left reach the same DesignLeft value, and the first is not stored, so the
  // position is not written twice.
  SetOrdProp(&dm, "HorizontalOffset", 192);
  SetOrdProp(&dm, "Height", 150);
  EXPECT_EQ(dm.DesignLeft, 192);
  EXPECT_EQ(GetOrdProp(&dm, "Left"), 192);
  EXPECT_FALSE(FindPropInfo(&dm, "HorizontalOffset").IsStored(&dm));
  EXPECT_EQ(dm.DesignHeight, 150);
}

}  // namespace
}  // namespace qel
