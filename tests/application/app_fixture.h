// The application object on the real script host, in an environment of its
// own for each test: a stand-in list registry (lists with their script
// keys), script data sets kept in memory, and the boxes answered and
// recorded.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "application/qellib99.h"
#include "data/qeldbintf.h"
#include "platform/db/memdataset.h"
#include "platform/ui/forms.h"
#include "tests/script/host_fixture.h"

namespace qel::test {

// A list as the registry answers it: only its name and script key matter here.
class StandInList : public IrListDesc {
public:
  StandInList(std::string name, std::string key) : name_(std::move(name)), key_(std::move(key)) {}
  std::int32_t QueryInterface(const TGUID&, void** out) override {
    *out = nullptr;
    // Every interface id is refused and the out pointer cleared, so a caller can use the list only
    // through the pointer it already has.
    return E_NOINTERFACE;
  }
  // No references are counted: the constant -1 means Release never destroys the object, whose
  // lifetime belongs to the unique_ptr in StandInLists.
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }
  std::string GetKey() override { return key_; }
  Integer GetListKind() override { return 0; }
  int GetPropCount() override { return 0; }
  IrPropDesc* GetPropDesc(int) override { return nullptr; }
  std::string GetListID() override { return name_; }
  std::string GetListName() override { return name_; }
  bool Reserved() override { return false; }

private:
  std::string name_, key_;
};

class StandInLists : public IrLists {
public:
  std::int32_t QueryInterface(const TGUID&, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }
  // The name must match exactly. An unknown name gives nullptr, and a found list stays owned by
  // the map, so the caller must not delete it.
  IrListDesc* GetListDesc(const std::string& name) override {
    const auto it = lists.find(name);
    return it == lists.end() ? nullptr : it->second.get();
  }
  void Reserved() override {}
  void Add(const std::string& name, const std::string& key) {
    // Adding a name again destroys the earlier list, and pointers GetListDesc gave out for it end
    // there.
    lists[name] = std::make_unique<StandInList>(name, key);
  }

  std::map<std::string, std::unique_ptr<StandInList>> lists;
};

class AppTest : public HostTest {
protected:
  void SetUp() override {
    HostTest::SetUp();
    Application->Initialize();
    ScriptLoadFailed = false;
    ScriptErrorLine = 0;
    lists_.Add("GOODS", "GOODS");
    lists_.Add("GROUPS", "");
    lists_.Add("DOCS", "DOCS");
    // The environment gets a plain pointer to a fixture member, which is why TearDown sets it back
    // to null before the fixture is destroyed.
    Env()->Lists = &lists_;
    RegisterApplicationScriptNames();
    app_ = GetQELApp();
  }
  void TearDown() override {
    // The application goes first, while the script data sets a test may have handed to it and the
    // list registry still exist. The base TearDown comes last because Env() is still needed for
    // the line before it.
    FreeQELApp();
    for (TMemDataSet* data : scriptData_) delete data;
    Env()->Lists = nullptr;
    HostTest::TearDown();
  }

  // A closed data set of stored scripts (ROOTID, SCRIPT) with the rows given.
  TMemDataSet* ScriptData(std::initializer_list<std::pair<std::string, std::string>> rows) {
    auto* data = Create<TMemDataSet>(nullptr);
    data->FieldDefs()->Add("ROOTID", ftString, 60);
    data->FieldDefs()->Add("SCRIPT", ftMemo);
    data->CreateDataSet();
    for (const auto& [id, text] : rows) {
      data->Append();
      data->FieldByName("ROOTID")->SetAsString(id);
      data->FieldByName("SCRIPT")->SetAsString(text);
      data->Post();
    }
    data->Close();
    // Created without an owner, the data set is deleted by TearDown through this list; a test must
    // not delete it itself.
    scriptData_.push_back(data);
    return data;
  }
  TQELRoot* Open(const std::string& scripts, const std::string& lists, TObject* sender = nullptr,
                 TObject* field = nullptr) {
    const int before = app_->RootCount();
    Variant result;
    app_->OpenRoot(result, sender, scripts, lists, field);
    EXPECT_TRUE(result.IsEmpty());
    // A new root shows only as a higher count: from 2 to 3 returns the last root, while 2 staying
    // 2 returns nullptr, so a test of a refused opening checks for null.
    return app_->RootCount() > before ? app_->LastRoot() : nullptr;
  }
  // Returns a copy in recorded order, so calls made later do not change a result already taken.
  std::vector<std::string> Calls() const {
    std::vector<std::string> calls;
    for (int i = 0; i < app_->ScriptCalls()->Count(); ++i) calls.push_back(app_->ScriptCalls()->Strings(i));
    return calls;
  }

  StandInLists lists_;
  TQELApp* app_ = nullptr;
  std::vector<TMemDataSet*> scriptData_;
};

}  // namespace qel::test
