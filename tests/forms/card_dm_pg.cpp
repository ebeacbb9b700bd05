// The card data modules on the server's tree fixture: the lists they open
// with their parameters, keys and masters, the states' edit action, the
// next-resolution actions that follow the row, and the registry's cards.
#include <gtest/gtest.h>

#include <string>

#include "core/qelunits.h"
#include "data/qeldatasource.h"
#include "data/qeldsutil.h"
#include "data/qelfieldutil.h"
#include "forms/qelmcarddm.h"
#include "forms/qelregcarddm.h"
#include "platform/classes/actions.h"
#include "tests/forms/objdm_fixture.h"

namespace qel::test {
namespace {

// The lists of the cards; only the next resolutions and the states are read.
const char* const kCardLists =
    "CREATE OR REPLACE FUNCTION card_states(id int4, folder int4, filter varchar, ord varchar)"
    " RETURNS TABLE (id int4, typeid int4) LANGUAGE sql AS $$ SELECT 1, 10 $$;"
    "CREATE OR REPLACE FUNCTION card_next(id int4, folder int4, filter varchar, ord varchar)"
    " RETURNS TABLE (id int4, sender int4, typeid int4, da boolean, ea boolean, ia boolean)"
    " LANGUAGE sql AS $$ VALUES (0, 1, 5, true, false, true), (7, 2, 6, false, true, false) $$;"
    "DELETE FROM lists WHERE rootid IN ('карточка_состояния', 'карточка_резолюции', 'карточка_резолюции_с',"
    " 'карточка_приложения', 'фп_перечень_предков', 'фп_сост_окончания', 'фп_расч_регламент', 'фп_реестры',"
    " 'фп_документфайл', 'фп_карточки', 'фп_компоненты', 'фп_элементы');"
    "INSERT INTO lists (rootid, name, objectname, aliasid, primaryfields) VALUES"
    " ('карточка_состояния', 'Состояния', 'card_states', 'QEL', 'ID'),"
    " ('карточка_резолюции', 'Резолюции', 'items', 'QEL', 'ID'),"
    " ('карточка_резолюции_с', 'Следующие резолюции', 'card_next', 'QEL', 'ID'),"
    " ('карточка_приложения', 'Приложения', 'items', 'QEL', 'ID'),"
    " ('фп_перечень_предков', 'Основания', 'items', 'QEL', 'ID'),"
    " ('фп_сост_окончания', 'Сроки', 'items', 'QEL', 'ID'),"
    " ('фп_расч_регламент', 'Регламент', 'items', 'QEL', 'ID'),"
    " ('фп_реестры', 'Реестры', 'items', 'QEL', 'ID'),"
    " ('фп_документфайл', 'Файл документа', 'items', 'QEL', 'ID'),"
    " ('фп_карточки', 'Карточки', 'items', 'QEL', 'ID'),"
    " ('фп_компоненты', 'Компоненты', 'items', 'QEL', 'ID'),"
    " ('фп_элементы', 'Элементы', 'items', 'QEL', 'ID')";

class CardModules : public ObjDMTest {
protected:
  void SetUp() override {
    InitializeUnits();
    if (!pgtest::ConnectionString().empty()) treefixture::Exec(kCardLists);
    ObjDMTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    objDM = Create<TObjDM>(root);
    objDM->SetName("ObjDM");
  }
  TObjDM* objDM = nullptr;
};

struct ListSpec {
  const char* dataSet;
  const char* list;
  const char* params;
  const char* keys;
  const char* master;  // the name of the master data source; "" for none, nil: not checked
};

void ExpectList(TComponent* module, const ListSpec& spec) {
  SCOPED_TRACE(spec.dataSet);
  auto* dataSet = static_cast<TDataSet*>(module->FindComponent(spec.dataSet));
  ASSERT_NE(dataSet, nullptr);
  EXPECT_EQ(GetDataSetListID(dataSet), spec.list);
  EXPECT_EQ(GetProcParams(dataSet), spec.params);
  if (*spec.keys) {
    EXPECT_EQ(DataSetKeyFields(dataSet), spec.keys);
  }
  TDataSource* master = dataSet->DataSource();
  if (spec.master) {
    EXPECT_EQ(master ? master->Name() : std::string(), spec.master);
  }
}

TEST_F(CardModules, TheModulesOpenTheirListsWithTheirParametersKeysAndMasters) {
  if (IsSkipped()) return;
  auto* card = Create<TMCardDM>(root);
  const ListSpec lists[] = {
      {"StatesTable", "карточка_состояния", ":ID, :FOLDERBASEID, :FILTER, :ORDER", "ID", "ObjDS"},
      {"EventsTable", "карточка_резолюции", ":ID, :FOLDERBASEID, :FILTER, :ORDER", "ID;SENDER;TYPEID", "StateDS"},
      {"NextEventsTable", "карточка_резолюции_с", ":ID, :FOLDERBASEID, :FILTER, :ORDER", "ID;SENDER;TYPEID",
       "StateDS"},
      {"ChildTable", "карточка_приложения", ":BASEID, :FILTER, :ORDER", "ID", "ObjDS"},
      {"LinksTable", "фп_перечень_предков", ":BASEID, :FILTER, :ORDER", "INDOC", "ObjDS"},
      {"StateDatesTable", "фп_сост_окончания", ":BASEID, :FILTER, :ORDER", "ID", "ObjDS"},
      {"SPCalcReglTable", "фп_расч_регламент", ":BASEID", "", "ObjDS"},
  };
  for (const ListSpec& spec : lists) ExpectList(card, spec);
  EXPECT_EQ(card->StatesTable()->DataSource(), static_cast<TDataSource*>(objDM->ObjDS));
  EXPECT_EQ(card->SPCalcReglTable()->Owner(), card);
  // Each data source edits through its actions.
  EXPECT_EQ(card->ChildDS->EditAction(), card->EventEA);
  EXPECT_EQ(card->LinkDS->DeleteAction(), card->EventDA);
  EXPECT_EQ(card->NextEventsDS->InsertAction(), card->NextEventIA);

  // The registry's module follows the master that the component module
  // finds for it; its lists are checked here without their masters.
  auto* reg = Create<TRegCardDM>(root);
  const ListSpec regLists[] = {
      {"ObjTable", "фп_карточки", ":ID, :REGID, :FILTER, :ORDER", "ID", nullptr},
      {"RegTable", "фп_реестры", ":ID, NULL, :FILTER, :ORDER", "ID", nullptr},
      {"DocFileQuery", "фп_документфайл", ":ID, :DOCTYPEID", "", ""},
  };
  for (const ListSpec& spec : regLists) ExpectList(reg, spec);
  EXPECT_EQ(reg->RegTable()->DataSource(), reg->MasterSource());
  EXPECT_EQ(reg->RegDS->EditAction(), reg->ObjEA);
  EXPECT_EQ(reg->FileOpenAction->Caption(), "Файл");
  EXPECT_EQ(reg->FileOpenAction->Category(), "*\\Операции");
  EXPECT_EQ(reg->SelectFileAction->ImageIndex(), 423);
}

TEST_F(CardModules, TheStatesEditOnlyWhileInsertingAndTheNextActionsFollowTheRow) {
  if (IsSkipped()) return;
  auto* card = Create<TCardDM>(root);
  // The actions as they start.
  EXPECT_FALSE(card->StateDA->Enabled());
  EXPECT_FALSE(card->StateEA->Enabled());
  EXPECT_TRUE(card->StateIA->Enabled());
  EXPECT_FALSE(card->EventDA->Enabled());
  EXPECT_TRUE(card->EventEA->Enabled());
  EXPECT_FALSE(card->EventIA->Enabled());
  EXPECT_FALSE(card->NextEventIA->Enabled());

  TDataSet* states = card->StatesTable();
  states->Open();
  card->StateEAUpdate(card->StateEA);
  EXPECT_FALSE(card->StateEA->Enabled());
  states->Insert();
  card->StateEAUpdate(card->StateEA);
  EXPECT_TRUE(card->StateEA->Enabled());
  states->Cancel();
  card->StateEAUpdate(card->StateEA);
  EXPECT_FALSE(card->StateEA->Enabled());

  TDataSet* next = card->NextEventsTable();
  next->Open();  // the first row: DA and IA
  EXPECT_TRUE(card->NextEventDA->Enabled());
  EXPECT_FALSE(card->NextEventEA->Enabled());
  EXPECT_TRUE(card->NextEventIA->Enabled());
  next->Next();  // the second: EA alone
  EXPECT_FALSE(card->NextEventDA->Enabled());
  EXPECT_TRUE(card->NextEventEA->Enabled());
  EXPECT_FALSE(card->NextEventIA->Enabled());
  EXPECT_TRUE(boxes_.empty()) << boxes_[0].text;
}

}  // namespace
}  // namespace qel::test
