// The card data modules on the server's tree fixture: the lists they open
// with their parameters, keys and masters, the states' edit action, the
// next-resolution actions that follow the row, and the registry's cards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/qelunits.h"
#include "data/qeldatasource.h"
#include "data/qeldsutil.h"
#include "data/qelfieldutil.h"
#include "forms/qelcardfr.h"
#include "grids/qeldbgrids.h"
#include "forms/qelmcarddm.h"
#include "forms/qelregcardfr.h"
#include "forms/qelregcarddm.h"
#include "platform/classes/actions.h"
#include "tests/forms/objdm_fixture.h"

namespace qel::test {

// The lists of the cards; only the next resolutions and the states are read.
const char* const kCardLists =
    // The grids read their set-ups: there are none.
    "CREATE OR REPLACE FUNCTION fp_gridsetups(kind int4, a varchar, b varchar, c varchar, list varchar)"
    " RETURNS TABLE (id int4, userflag boolean) LANGUAGE sql AS $$ SELECT 0, false WHERE false $$;"
    "CREATE OR REPLACE FUNCTION card_states(id int4, folder int4, filter varchar, ord varchar)"
    " RETURNS TABLE (id int4, typeid int4) LANGUAGE sql AS $$ SELECT 1, 10 $$;"
    "CREATE OR REPLACE FUNCTION card_events(id int4, folder int4, filter varchar, ord varchar)"
    " RETURNS TABLE (id int4, sender int4, typeid int4, sender_name varchar) LANGUAGE sql AS"
    " $$ SELECT 1, 2, 3, 'Иванов'::varchar $$;"
    "CREATE OR REPLACE FUNCTION card_registers(id int4, x int4, filter varchar, ord varchar)"
    " RETURNS TABLE (id int4, name varchar) LANGUAGE sql AS $$ VALUES (31, 'Входящие'), (32, 'Исходящие') $$;"
    "CREATE OR REPLACE FUNCTION card_cards(id int4, regid int4, filter varchar, ord varchar)"
    " RETURNS TABLE (id int4, regid int4) LANGUAGE sql AS"
    " $$ SELECT * FROM (VALUES (1, 31), (2, 31), (3, 32)) c(id, regid) WHERE $2 IS NULL OR c.regid = $2 $$;"
    "CREATE OR REPLACE FUNCTION card_next(id int4, folder int4, filter varchar, ord varchar)"
    " RETURNS TABLE (id int4, sender int4, typeid int4, da boolean, ea boolean, ia boolean)"
    " LANGUAGE sql AS $$ VALUES (0, 1, 5, true, false, true), (7, 2, 6, false, true, false) $$;"
    "DELETE FROM lists WHERE rootid IN ('карточка_состояния', 'карточка_резолюции', 'карточка_резолюции_с',"
    " 'карточка_приложения', 'фп_перечень_предков', 'фп_сост_окончания', 'фп_расч_регламент', 'фп_реестры',"
    " 'фп_документфайл', 'фп_карточки');"
    "INSERT INTO lists (rootid, name, objectname, aliasid, primaryfields) VALUES"
    " ('карточка_состояния', 'Состояния', 'card_states', 'QEL', 'ID'),"
    " ('карточка_резолюции', 'Резолюции', 'card_events', 'QEL', 'ID'),"
    " ('карточка_резолюции_с', 'Следующие резолюции', 'card_next', 'QEL', 'ID'),"
    " ('карточка_приложения', 'Приложения', 'items', 'QEL', 'ID'),"
    " ('фп_перечень_предков', 'Основания', 'items', 'QEL', 'ID'),"
    " ('фп_сост_окончания', 'Сроки', 'items', 'QEL', 'ID'),"
    " ('фп_расч_регламент', 'Регламент', 'items', 'QEL', 'ID'),"
    " ('фп_реестры', 'Реестры', 'card_registers', 'QEL', 'ID'),"
    " ('фп_документфайл', 'Файл документа', 'items', 'QEL', 'ID'),"
    " ('фп_карточки', 'Карточки', 'card_cards', 'QEL', 'ID')";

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

class TCardOpenLog : public TObject {
  QEL_CLASS(TCardOpenLog, TObject)

public:
  explicit TCardOpenLog(std::vector<std::string>& log) : log_(log) {}
  void States(TDataSet*) { log_.push_back("states"); }
  void Events(TDataSet*) { log_.push_back("events"); }

private:
  std::vector<std::string>& log_;
};
QEL_RTTI(TCardOpenLog) {}

namespace {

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
  // A window of cards names no list of its own here, so the module's form
  // text gives its object table the card list.
  root->SetMasterListName("");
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

TEST_F(CardModules, HidingTheCardFrameClosesItsListsAndShowingOpensStatesFirst) {
  if (IsSkipped()) return;
  auto* card = Create<TCardDM>(root);
  card->SetName("CardDM");
  auto* host = Create<TPanel>(window);
  host->SetParent(window);
  auto* frame = Create<TCardFrame>(window);
  frame->SetParent(host);
  ASSERT_NE(frame->StatesDBGrid, nullptr);
  EXPECT_EQ(frame->StatesDBGrid->DataSource(), static_cast<TDataSource*>(card->StateDS));
  EXPECT_EQ(frame->EventsDBGrid->DataSource(), static_cast<TDataSource*>(card->EventDS));
  EXPECT_EQ(frame->StatesDBGrid->Parent(), frame->GroupBox);
  std::vector<std::string> opened;
  TCardOpenLog log(opened);
  card->StatesTable()->AfterOpen = EventOf<&TCardOpenLog::States>(&log);
  card->EventsTable()->AfterOpen = EventOf<&TCardOpenLog::Events>(&log);

  frame->ViewCardActionExecute(frame->ViewCardAction);  // shown: hide
  EXPECT_FALSE(host->Visible());
  EXPECT_FALSE(card->StatesTable()->Active());
  EXPECT_FALSE(card->EventsTable()->Active());
  EXPECT_FALSE(frame->ViewCardAction->Checked());

  frame->ViewCardActionExecute(frame->ViewCardAction);
  EXPECT_TRUE(host->Visible());
  EXPECT_TRUE(card->StatesTable()->Active());
  EXPECT_TRUE(card->EventsTable()->Active());
  EXPECT_TRUE(frame->ViewCardAction->Checked());
  ASSERT_GE(opened.size(), 2u);
  EXPECT_EQ(opened[0], "states");
  EXPECT_EQ(frame->EventsDBGrid->HiddenFields(), "SENDER_NAME");

  // Hidden again, the frame lets go of both sources: they close.
  frame->ViewCardActionExecute(frame->ViewCardAction);
  EXPECT_FALSE(card->StatesTable()->Active());
  EXPECT_TRUE(boxes_.empty()) << boxes_[0].text;
}

TEST_F(CardModules, TheRegistersChooseTheCardsOnlyWhileShownAndNotEmpty) {
  if (IsSkipped()) return;
  // A window of cards names no list of its own here, so the module's form
  // text gives its object table the card list.
  root->SetMasterListName("");
  auto* reg = Create<TRegCardDM>(root);
  reg->SetName("RegCardDM");
  auto* frame = Create<TRegCardFrame>(window);
  frame->SetParent(window);
  ASSERT_NE(frame->RegDBGrid, nullptr);
  EXPECT_EQ(frame->RegDBGrid->DataSource(), static_cast<TDataSource*>(reg->RegDS));
  frame->DBGrid->SetDataSource(reg->ObjDS);
  TDataSet* cards = reg->ObjTable();
  cards->Open();
  EXPECT_EQ(cards->RecordCount(), 3);  // REGID unassigned: every card

  // An open register list with rows: the registers show and choose.
  reg->RegTable()->Open();
  Application->ProcessMessages();
  EXPECT_TRUE(frame->RegViewAction->Enabled());
  EXPECT_TRUE(frame->RegGroupBox->Visible());
  EXPECT_EQ(cards->RecordCount(), 2);  // register 31
  reg->RegTable()->Next();
  Application->ProcessMessages();
  EXPECT_EQ(cards->RecordCount(), 1);  // register 32

  // Unchecked: the list hides and the cards are read with REGID unassigned.
  frame->RegViewActionExecute(frame->RegViewAction);
  Application->ProcessMessages();
  EXPECT_FALSE(frame->RegGroupBox->Visible());
  EXPECT_FALSE(frame->RegSplitter->Visible());
  EXPECT_EQ(cards->RecordCount(), 3);

  // Checked again, then the register list closed: the action goes off.
  frame->RegViewActionExecute(frame->RegViewAction);
  Application->ProcessMessages();
  EXPECT_EQ(cards->RecordCount(), 1);
  reg->RegTable()->Close();
  frame->ApplyRegisterFilter();
  EXPECT_FALSE(frame->RegViewAction->Enabled());
  EXPECT_FALSE(frame->RegGroupBox->Visible());
  EXPECT_EQ(cards->RecordCount(), 3);
  EXPECT_TRUE(boxes_.empty()) << boxes_[0].text;
}

}  // namespace
}  // namespace qel::test
