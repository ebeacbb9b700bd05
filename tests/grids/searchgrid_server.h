// The list GOODS of the data layer's test database, opened as the program
// opens a list: through its function, which applies the FILTER it is given,
// with the list's descriptor, saved conditions and list control behind the
// data set. The search grid and the search forms are tested on it.
//
// The test database itself (tests/data/datapg_pg.cpp) is compiled into the
// test program by exactly one of its files.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/qelcls.h"
#include "core/qellib.h"
#include "core/qelsys.h"
#include "data/qeldb.h"
#include "data/qeldblistdesc.h"
#include "data/qeldblists.h"
#include "data/qeldsutil.h"
#include "data/qelzeos.h"
#include "data/qelzeosdb.h"
#include "grids/qelgridsetup.h"
#include "data/qellookup.h"
#include "platform/classes/component.h"
#include "platform/db/fields.h"
#include "platform/db/params.h"
#include "platform/rtl/formatsettings.h"
#include "platform/zdb/zconnection.h"
#include "tests/data/datapg.h"
#include "tests/data/datatest.h"
#include "tests/platform/ui/gui_fixture.h"

namespace qel::searchtest {

// The goods as every test starts with them.
inline const char* const kGoodsRows =
    "DELETE FROM goods; INSERT INTO goods VALUES "
    "(1, 'Чай чёрный', 55.00, 1, '2024-03-05'), (2, 'Кофе молотый', 320.50, 1, '2024-03-06'), "
    "(3, 'Сахар', 80.00, 2, '2024-03-07'), (4, 'Мёд липовый', 450.00, 3, NULL), "
    "(5, 'ЧАЙ зелёный', 70.00, 1, '2024-03-31'), (6, 'O''Brien', 1.50, 2, '2024-03-01')";

class SearchServer : public GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    QEL_NEED_PG();
    datapg::Exec(kGoodsRows);
    savedKind_ = ServerKind;
    ServerKind = dbkPGS;
    savedSettings_ = DefaultFormatSettings();
    DefaultFormatSettings().DateSeparator = '.';
    DefaultFormatSettings().TimeSeparator = ':';
    DefaultFormatSettings().ShortDateFormat = "dd.mm.yyyy";
    DefaultFormatSettings().DecimalSeparator = '.';
    env_ = std::make_unique<datatest::ScopedRootEnv>();
    connection_ = GetZConnection(datapg::ConnectionString());
    TQELAliasList* aliases = GetAliasList();
    if (!aliases->Loaded()) aliases->LoadFrom(Query("select * from aliases").get(), false);
    TAliasDesc* alias = aliases->FindAlias("QEL");
    TConnControl* control = GetConnControlOf(connection_);
    if (!control) control = Create<TZConnectionControl>(connection_);
    control->SetObjectDesc(alias->ConnDesc());
    RegisterListDescClasses();
    savedDefault_ = DefaultDescList;
    DefaultDescList = nullptr;
    registry_ = GetDescList();
    DefaultDescList = registry_->Lists();
    registry_->LoadListsFrom(Query("select * from setup_lists_v").get());
    registry_->LoadPropsFrom(Query("select * from setup_listfld_v").get());
    registry_->UpdateLinks();
    // The test database keeps no grid setups: the lists have none to read.
    for (const char* name : {"GOODS", "GROUPS"}) LoadGridSetups(registry_->FindListDesc(name));
    RootEnv->SetDataSets(Create<TDataSetFactory>());
    owner_.reset(Create<TComponent>(nullptr));
    for (const char* name : {"NAME", "PRICE", "DOCDATE"}) Goods()->FindPropDesc(name)->SetSearch(true);
  }
  void TearDown() override {
    if (registry_) {
      owner_.reset();
      for (const char* name : {"GOODS", "GROUPS"}) ForgetGridSetups(registry_->FindListDesc(name));
      KeepRegistry();
      // The environment lets go of the registry before it goes.
      (*env_)->Lists = nullptr;
      delete registry_;
      DefaultDescList = savedDefault_;
      env_.reset();
      DefaultFormatSettings() = savedSettings_;
      ServerKind = savedKind_;
    }
    GuiTest::TearDown();
  }

  // The registry stays the test's when the application object that took it
  // in goes.
  void KeepRegistry() {
    if (registry_ && registry_->Owner()) registry_->Owner()->RemoveComponent(registry_);
  }

  TListDesc* Goods() const { return registry_->FindListDesc("GOODS"); }

  // The list as the program's frames open it.
  TQELZeosSPList* GoodsList(bool open = true) {
    auto* list = Create<TQELZeosSPList>(owner_.get());
    list->SetName("GoodsQ" + std::to_string(++lists_));
    list->SetListID("GOODS");
    list->SPExec()->SetParams(":ID, NULL, :FILTER, :ORDER");
    list->SetUniqueKeyFields("ID");
    if (open) list->Open();
    return list;
  }

  // The IDs of the rows the data set holds now, in order, joined by ",".
  static std::string Ids(TDataSet* dataSet) {
    std::string ids;
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
      ids += (ids.empty() ? "" : ",") + dataSet->FieldByName("ID")->AsString();
    dataSet->First();
    return ids;
  }

  std::unique_ptr<TZQuery> Query(const std::string& sql) {
    std::unique_ptr<TZQuery> query(Create<TZQuery>(nullptr));
    query->SetConnection(connection_);
    query->SQL()->SetText(sql);
    query->Open();
    return query;
  }

  TZConnection* connection_ = nullptr;
  TQELDescList* registry_ = nullptr;
  std::unique_ptr<TComponent> owner_;

private:
  std::unique_ptr<datatest::ScopedRootEnv> env_;
  TDBDescList* savedDefault_ = nullptr;
  Integer savedKind_ = 0;
  TFormatSettings savedSettings_;
  int lists_ = 0;
};

}  // namespace qel::searchtest
