// The document card wizard on the server: a wizard read from form text
// whose page is a card bound to the window's card data module, shown
// modally, with the questions answered. One document (5, type 12) in state
// 100 of type 1; its resolution 200 and the receivers of the next
// resolutions; the procedures of the route record their calls.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/qelunits.h"
#include "data/qeldatasource.h"
#include "data/qeldsutil.h"
#include "forms/qelaccessctrls.h"
#include "forms/qelmcarddm.h"
#include "forms/qelwizmcardf.h"
#include "grids/qeldbgrids.h"
#include "platform/classes/actions.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/menus.h"
#include "platform/ui/uitest.h"
#include "tests/forms/objdm_fixture.h"

namespace qel::test {

// Start parameters with the viewing question switched as a test says.
class TCardWizParams : public TInterfacedObject, public IrParams {
  QEL_CLASS(TCardWizParams, TInterfacedObject)
  QEL_INTERFACES

public:
  // Answers just the one setting the viewing test turns. Other sections and idents get the
  // caller's own default back, so the code under test behaves as if nothing were configured for
  // them.
  std::string ReadString(const std::string& section, const std::string& ident,
                         const std::string& defaultValue) override {
    return section == "Confirm" && ident == "OpenCardEvent" ? openCardEvent : defaultValue;
  }
  std::string GetParam(const std::string&) override { return {}; }
  Integer ReadInteger(const std::string&, const std::string&, Integer defaultValue) override { return defaultValue; }
  // "0" leaves the viewing question off, so tests that do not touch the setting can treat a
  // question about viewing as unexpected. The viewing test writes "0" or "1" here before each
  // wizard run.
  std::string openCardEvent = "0";
};

// Counts the commits asked of the transaction control outside a record's
// own save: a saved record asks for one while its connection's transaction
// is open (the save command enabled), the wizard's save after that.
class TCardWizCommits : public TInterfacedObject, public IrTrnCtrl {
  QEL_CLASS(TCardWizCommits, TInterfacedObject)
  QEL_INTERFACES

public:
  bool AutoSaveOff() override { return false; }
  void SetCommitVisible(bool) override {}
  // Reports success whether or not it counts. For example SetEnabled(true), Commit,
  // SetEnabled(false), Commit leaves commits at 1: the first falls inside the open transaction and
  // is passed over.
  bool Commit() override {
    if (!inTransaction) ++commits;
    return true;
  }
  bool Rollback() override { return false; }
  // Holds the last value told and does not nest: two calls with true followed by one with false
  // leave the transaction counted as closed.
  void SetEnabled(bool value) override { inTransaction = value; }
  int commits = 0;
  bool inTransaction = false;
};

QEL_RTTI(TCardWizParams) { c.Implements<IrParams>(); }
QEL_RTTI(TCardWizCommits) { c.Implements<IrTrnCtrl>(); }

namespace {

// Can be run again on a database that already has it: tables are kept, functions replaced. The
// lists read through functions and the writes go through the _u and _i ones. States come newest
// first, so an added state 101 precedes 100. fp_testviewdoc gives no row at all while viewflag is
// NULL. The wizcard_calls table is the log that tests read back to see which procedures ran and
// with what arguments.
const char* const kCardWizSchema = R"SQL(
CREATE OR REPLACE FUNCTION fp_gridsetups(kind int4, a varchar, b varchar, c varchar, list varchar)
  RETURNS TABLE (id int4, userflag boolean) LANGUAGE sql AS $$ SELECT 0, false WHERE false $$;
CREATE TABLE IF NOT EXISTS wizcard_calls (n serial PRIMARY KEY, call varchar(200));
CREATE TABLE IF NOT EXISTS wizcard_docs_t (id int4 PRIMARY KEY, folderbaseid int4, doctypeid int4, docdate date,
  rootid varchar(20), nextstate int4, viewflag boolean, baseid int4);
CREATE TABLE IF NOT EXISTS wizcard_statetypes (typeid int4 PRIMARY KEY, name varchar(40), selreceiv char(1),
  gotoadmin char(1), notifymail char(1));
CREATE TABLE IF NOT EXISTS wizcard_states_t (id serial PRIMARY KEY, baseid int4, typeid int4);
CREATE TABLE IF NOT EXISTS wizcard_types (evtid int4 PRIMARY KEY, eventname varchar(60), nextstate int4,
  nextstatename varchar(40), doctypeid int4);
CREATE TABLE IF NOT EXISTS wizcard_events_t (id int4 PRIMARY KEY, stateid int4, sender int4, typeid int4,
  etypeid int4, evtid int4, adate date, doctypeid int4, statetypeid int4, sender_name varchar(40));
CREATE TABLE IF NOT EXISTS wizcard_next_t (id int4, evtid int4, sender int4, typeid int4, jobname varchar(60),
  email varchar(60), newstate int4, name1 varchar(40), name2 varchar(40), name3 varchar(40), stateid int4,
  statetypeid int4, doctypeid int4, da boolean, ea boolean, ia boolean);
CREATE TABLE IF NOT EXISTS wizcard_letters_t (id serial PRIMARY KEY, recipient varchar(60), lettertext text);
CREATE TABLE IF NOT EXISTS wizcard_templates (doctypeid int4, kind int4, image bytea);

CREATE OR REPLACE FUNCTION wizcard_docs() RETURNS SETOF wizcard_docs_t LANGUAGE sql AS
  $$ SELECT * FROM wizcard_docs_t ORDER BY id $$;
CREATE OR REPLACE FUNCTION wizcard_docs_u(p_old_id int4, p_nextstate int4) RETURNS void LANGUAGE sql AS
  $$ UPDATE wizcard_docs_t SET nextstate = p_nextstate WHERE id = p_old_id $$;
CREATE OR REPLACE FUNCTION wizcard_states(p_id int4, p_folder int4, p_filter varchar, p_order varchar)
  RETURNS TABLE (id int4, baseid int4, typeid int4, name varchar, selreceiv char(1), gotoadmin char(1),
                 notifymail char(1)) LANGUAGE sql AS
  $$ SELECT s.id, s.baseid, s.typeid, t.name, t.selreceiv, t.gotoadmin, t.notifymail
       FROM wizcard_states_t s LEFT JOIN wizcard_statetypes t ON t.typeid = s.typeid
      WHERE s.baseid = p_id ORDER BY s.id DESC $$;
-- The fixture holds one document: a new state is its.
CREATE OR REPLACE FUNCTION wizcard_states_i(p_typeid int4) RETURNS void LANGUAGE sql AS
  $$ INSERT INTO wizcard_states_t (baseid, typeid) VALUES (5, p_typeid) $$;
CREATE OR REPLACE FUNCTION wizcard_events(p_id int4, p_folder int4, p_filter varchar, p_order varchar)
  RETURNS TABLE (id int4, sender int4, typeid int4, etypeid int4, evtid int4, adate date, doctypeid int4,
                 statetypeid int4, sender_name varchar) LANGUAGE sql AS
  $$ SELECT id, sender, typeid, etypeid, evtid, adate, doctypeid, statetypeid, sender_name
       FROM wizcard_events_t WHERE stateid = p_id ORDER BY id $$;
CREATE OR REPLACE FUNCTION wizcard_events_u(p_old_id int4, p_etypeid int4, p_adate date) RETURNS void
  LANGUAGE sql AS $$ UPDATE wizcard_events_t SET etypeid = p_etypeid, adate = p_adate WHERE id = p_old_id $$;
-- The resolution types open to a resolution: those of its document type.
CREATE OR REPLACE FUNCTION wizcard_typelist(p_cevtid int4, p_doctype int4, p_statetype int4, p_sender int4)
  RETURNS SETOF wizcard_types LANGUAGE sql AS
  $$ SELECT * FROM wizcard_types WHERE p_doctype IS NULL OR doctypeid = p_doctype ORDER BY evtid $$;
CREATE OR REPLACE FUNCTION wizcard_next(p_id int4, p_folder int4, p_filter varchar, p_order varchar)
  RETURNS SETOF wizcard_next_t LANGUAGE sql AS $$ SELECT * FROM wizcard_next_t WHERE stateid = p_id ORDER BY evtid $$;
CREATE OR REPLACE FUNCTION wizcard_children(p_baseid int4, p_filter varchar, p_order varchar)
  RETURNS TABLE (id int4, name varchar) LANGUAGE sql AS $$ VALUES (61, 'Приложение'::varchar) $$;
CREATE OR REPLACE FUNCTION wizcard_links(p_baseid int4, p_filter varchar, p_order varchar)
  RETURNS TABLE (indoc int4, incdate date, indocname varchar) LANGUAGE sql AS
  $$ VALUES (71, date '2024-01-01', 'Основание'::varchar) $$;
CREATE OR REPLACE FUNCTION wizcard_dates(p_baseid int4, p_filter varchar, p_order varchar)
  RETURNS TABLE (id int4, baseid int4, statename varchar) LANGUAGE sql AS
  $$ VALUES (81, p_baseid, 'Проект'::varchar) $$;
CREATE OR REPLACE FUNCTION wizcard_nop(p int4) RETURNS void LANGUAGE sql AS $$ SELECT $$;
-- The deadlines' calculation records the document it ran for.
CREATE OR REPLACE FUNCTION wizcard_calc(p_baseid int4) RETURNS TABLE (done int4) LANGUAGE sql AS
  $$ INSERT INTO wizcard_calls (call) VALUES ('calc ' || p_baseid) RETURNING 1 $$;
CREATE OR REPLACE FUNCTION wizcard_letters() RETURNS SETOF wizcard_letters_t LANGUAGE sql AS
  $$ SELECT * FROM wizcard_letters_t ORDER BY id $$;
CREATE OR REPLACE FUNCTION wizcard_letters_i(p_recipient varchar, p_text text) RETURNS void LANGUAGE sql AS
  $$ INSERT INTO wizcard_letters_t (recipient, lettertext) VALUES (p_recipient, p_text) $$;
CREATE OR REPLACE FUNCTION fp_documents(p_doctype int4, p_kind int4) RETURNS TABLE (image bytea) LANGUAGE sql AS
  $$ SELECT image FROM wizcard_templates WHERE doctypeid = p_doctype AND kind = p_kind $$;
CREATE OR REPLACE FUNCTION fp_testviewdoc(p_baseid int4) RETURNS TABLE (viewflag boolean) LANGUAGE sql AS
  $$ SELECT viewflag FROM wizcard_docs_t WHERE id = p_baseid AND viewflag IS NOT NULL $$;
CREATE OR REPLACE FUNCTION fp_setviewflag(p_baseid int4) RETURNS void LANGUAGE sql AS
  $$ UPDATE wizcard_docs_t SET viewflag = true WHERE id = p_baseid;
     INSERT INTO wizcard_calls (call) VALUES ('setviewflag ' || p_baseid) $$;
CREATE OR REPLACE FUNCTION fp_cardevents_create(p_baseid int4, p_statetype int4, p_doctype int4) RETURNS void
  LANGUAGE sql AS
  $$ INSERT INTO wizcard_next_t VALUES (0, 505, 8, 44, 'Курьер', '', 3, 'Орлов', 'Петр', 'Ильич', 100, 1, 12,
                                        false, false, false);
     INSERT INTO wizcard_calls (call) VALUES ('cardevents ' || p_baseid || ',' || p_statetype || ',' || p_doctype) $$;
)SQL";

// The numbers in the SQL of a list are the tags of its fields, a minus asking for the old value:
// 'EXEC wizcard_events_u :-1, :2, :3' passes the old ID, then ETYPEID and ADATE. Renumbering a tag
// therefore means changing the statement too. Fields without a tag are read through the link of
// ETYPEID: with 21 there, EVENT_NAME is 'Согласовать', NEXTSTATE 3 and NEXTSTATENAME
// 'Согласование'.
const char* const kCardWizLists = R"SQL(
DELETE FROM lists WHERE rootid IN ('wizcard_док', 'wizcard_типы', 'письмо', 'карточка_состояния',
  'карточка_резолюции', 'карточка_резолюции_с', 'карточка_приложения', 'фп_перечень_предков',
  'фп_сост_окончания', 'фп_расч_регламент');
INSERT INTO lists (rootid, name, objectname, aliasid, primaryfields, insertsql, modifysql, deletesql) VALUES
  ('wizcard_док', 'Документы', 'wizcard_docs', 'QEL', 'ID', 'EXEC wizcard_nop :1', 'EXEC wizcard_docs_u :-1, :2',
   'EXEC wizcard_nop :-1'),
  ('wizcard_типы', 'Типы резолюций', 'wizcard_typelist :CEVTID, :DOCTYPEID, :STATETYPEID, :SENDER', 'QEL',
   'EVTID', NULL, NULL, NULL),
  ('письмо', 'Письма', 'wizcard_letters', 'QEL', 'ID', 'EXEC wizcard_letters_i :1, :2', 'EXEC wizcard_nop :-3',
   'EXEC wizcard_nop :-3'),
  ('карточка_состояния', 'Состояния', 'wizcard_states', 'QEL', 'ID', 'EXEC wizcard_states_i :2',
   'EXEC wizcard_nop :-1', 'EXEC wizcard_nop :-1'),
  ('карточка_резолюции', 'Резолюции', 'wizcard_events', 'QEL', 'ID', 'EXEC wizcard_nop :1',
   'EXEC wizcard_events_u :-1, :2, :3', 'EXEC wizcard_nop :-1'),
  ('карточка_резолюции_с', 'Получатели', 'wizcard_next', 'QEL', 'ID', NULL, NULL, NULL),
  ('карточка_приложения', 'Приложения', 'wizcard_children', 'QEL', 'ID', NULL, NULL, NULL),
  ('фп_перечень_предков', 'Основания', 'wizcard_links', 'QEL', 'INDOC', NULL, NULL, NULL),
  ('фп_сост_окончания', 'Сроки', 'wizcard_dates', 'QEL', 'ID', NULL, NULL, NULL),
  ('фп_расч_регламент', 'Регламент', 'wizcard_calc', 'QEL', 'ID', NULL, NULL, NULL);
INSERT INTO listfld (rootid, fieldname, tag, index, name, linklistid, selffieldname, listfieldname) VALUES
  ('wizcard_док', 'ID', 1, 0, 'Код', NULL, NULL, NULL),
  ('wizcard_док', 'NEXTSTATE', 2, 1, 'Следующее', NULL, NULL, NULL),
  ('карточка_состояния', 'ID', 1, 0, 'Код', NULL, NULL, NULL),
  ('карточка_состояния', 'TYPEID', 2, 1, 'Тип', NULL, NULL, NULL),
  ('карточка_резолюции', 'ID', 1, 0, 'Код', NULL, NULL, NULL),
  ('карточка_резолюции', 'ETYPEID', 2, 1, 'Резолюция', 'wizcard_типы', NULL, 'EVTID'),
  ('карточка_резолюции', 'ADATE', 3, 2, 'Дата', NULL, NULL, NULL),
  ('карточка_резолюции', 'EVENT_NAME', NULL, 3, 'Резолюция', NULL, 'ETYPEID.EVENTNAME', NULL),
  ('карточка_резолюции', 'NEXTSTATE', NULL, 4, 'Переход', NULL, 'ETYPEID.NEXTSTATE', NULL),
  ('карточка_резолюции', 'NEXTSTATENAME', NULL, 5, 'Состояние', NULL, 'ETYPEID.NEXTSTATENAME', NULL),
  ('письмо', 'RECIPIENT', 1, 0, 'Кому', NULL, NULL, NULL),
  ('письмо', 'LETTERTEXT', 2, 1, 'Текст', NULL, NULL, NULL),
  ('письмо', 'ID', 3, 2, 'Код', NULL, NULL, NULL);
)SQL";

// Restores the starting data, whatever an earlier test left. The setval makes the next state 101;
// without it the serial could hand out a number below 100 and the new state would not sort first.
// The rows are picked to tell cases apart: type 19 begins with the same word as 22 but belongs to
// document type 99; receiver 503 has no mail address; receiver 504 waits for state 4, not 3.
const char* const kCardWizRows = R"SQL(
DELETE FROM wizcard_calls; DELETE FROM wizcard_docs_t; DELETE FROM wizcard_statetypes; DELETE FROM wizcard_states_t;
DELETE FROM wizcard_types; DELETE FROM wizcard_events_t; DELETE FROM wizcard_next_t; DELETE FROM wizcard_letters_t;
DELETE FROM wizcard_templates;
INSERT INTO wizcard_docs_t VALUES (5, 1, 12, date '2024-03-05', 'A&B-17', 3, NULL, 5);
INSERT INTO wizcard_statetypes VALUES (1, 'Проект', 'T', 'F', 'T'), (3, 'Согласование', 'F', 'F', 'F');
INSERT INTO wizcard_states_t (id, baseid, typeid) VALUES (100, 5, 1);
SELECT setval(pg_get_serial_sequence('wizcard_states_t', 'id'), 100);
INSERT INTO wizcard_types VALUES (10, 'Ознакомлен', 0, '', 12), (19, 'Начальник отклоняет', 0, '', 99),
  (21, 'Согласовать', 3, 'Согласование', 12), (22, 'Начальник согласует', 0, '', 12);
INSERT INTO wizcard_events_t VALUES (200, 100, 7, 1, 10, 10, date '2024-03-06', 12, 1, 'Иванов');
INSERT INTO wizcard_next_t VALUES
  (0, 501, 7, 40, 'Начальник отдела', 'boss@example.org', 3, 'Иванов', 'Иван', 'Иванович', 100, 1, 12, true, true, true),
  (7, 502, 7, 41, 'Секретарь', 'sec@example.org', 3, 'Петрова', 'Анна', 'Сергеевна', 100, 1, 12, true, true, true),
  (9, 503, 7, 42, 'Юрист', '', 3, 'Сидоров', 'Олег', 'Петрович', 100, 1, 12, true, true, true),
  (0, 504, 7, 43, 'Бухгалтер', 'acc@example.org', 4, 'Козлова', 'Мария', 'Ильинична', 100, 1, 12, true, true, true);
INSERT INTO wizcard_templates VALUES (12, -508205, convert_to('<a href="">~1</a> ~N', 'WIN1251'));
)SQL";

using TMove = std::function<void(TWizCardForm*)>;

// Plays the user for a modal wizard. While the wizard runs, the modal hook hands a shown card to
// the next function in moves and a question to the next value in answers, noting its text in
// questions. Tests fill those queues beforehand, or from inside a move, and then check the tables,
// the questions and the commit count.
class CardWizard : public ObjDMTest {
protected:
  void SetUp() override {
    InitializeUnits();
    if (!pgtest::ConnectionString().empty()) {
      // The schema is made once per process, the lists and rows again for each test. The flag is
      // set after Exec, so if that throws the next test tries again.
      static bool made = false;
      if (!made) treefixture::Exec(kCardWizSchema);
      made = true;
      treefixture::Exec(kCardWizLists);
      treefixture::Exec(kCardWizRows);
    }
    ObjDMTest::SetUp();
    // The base fixture may have skipped or failed, in which case the modules stay null and must
    // not be used. TearDown still runs after this early return.
    if (IsSkipped() || HasFatalFailure()) return;
    // The form text names its classes as strings, so they have to be registered before LoadWizard
    // reads it.
    RegisterClasses({TWiz::StaticClass(), TWizMCardForm::StaticClass(), TQELDataSource::StaticClass()});
    params = new TCardWizParams;
    Env()->Params = params;
    // The plain pointers kept beside the environment's let a test switch the setting and read the
    // count while the wizard uses the same objects.
    commits = new TCardWizCommits;
    Env()->TrnCtrl = commits;
    objDM = Create<TObjDM>(root);
    objDM->SetName("ObjDM");
    // The list decides what the table reads, here the function wizcard_docs, so it has to be set
    // before Open.
    SetDataSetListID(objDM->ObjTable(), "wizcard_док");
    objDM->ObjTable()->Open();
    card = Create<TMCardDM>(root);
    card->SetName("MCardDM");
    // The hook captures this fixture, so it must be taken out again before the fixture goes; the
    // previous one is kept for that.
    savedHook = SetModalHook([this](TModalRequest& request) -> Integer {
      if (request.Kind != TModalKind::Form) {
        questions.push_back(request.Text);
        if (answers.empty()) {
          // An unplanned question fails the test but still gets an answer, so the wizard can run
          // to its end instead of reading from an empty queue.
          ADD_FAILURE() << "an unexpected question: " << request.Text;
          return mrNo;
        }
        const Integer reply = answers.front();
        answers.pop_front();
        return reply;
      }
      auto* page = ClassOrNil<TWizCardForm>(request.Subject);
      // Some other form, or a card shown more often than planned, is cancelled, which keeps the
      // run from waiting for a user.
      if (!page || moves.empty()) return mrCancel;
      TMove move = moves.front();
      // The move leaves the queue before it is called, so a form shown from within it would get
      // the following move and not the same one again.
      moves.pop_front();
      move(page);
      // The hook itself imposes no result. Closing is up to the move, either through Finish or
      // through an answer that makes the card set its own ModalResult.
      return Integer{0};
    });
  }
  void TearDown() override {
    SetModalHook(savedHook);
    ObjDMTest::TearDown();
  }

  // A wizard of one card page, as stored form text makes it.
  TWiz* LoadWizard(bool docAdmin = false) {
    // The wizard belongs to root. A test that loads several deletes each one itself, so that an
    // earlier page does not go on listening to the card module that all of them share.
    auto* wiz = Create<TWiz>(root);
    // With docAdmin the line "DocAdminForm = True" goes inside the Card object, before its end;
    // otherwise the property is not mentioned and keeps its default.
    const std::string text = std::string("object Wiz: TWiz\n  Caption = 'Карточка'\n  object Card: TWizMCardForm\n") +
                             (docAdmin ? "    DocAdminForm = True\n" : "") + "  end\nend\n";
    EXPECT_TRUE(TextToComponent(text, wiz));
    return wiz;
  }
  // Runs the wizard; each move acts on the card shown.
  void Run(TWiz* wiz, std::deque<TMove> pageMoves) {
    moves = std::move(pageMoves);
    // Does not return until the wizard is over: the moves run inside this call, through the hook.
    // What a test checks after Run is therefore the state left behind by the closed card.
    wiz->Accept(nullptr);
    EXPECT_TRUE(moves.empty()) << "the card was not shown as often as the test expects";
  }
  // Gives the first column as text, in the order of the query, so a statement that can return
  // several rows needs its own ORDER BY. No rows give an empty vector; take an element by index
  // only where a row is certain.
  std::vector<std::string> Column(const std::string& sql) {
    auto query = treefixture::detail::OpenFixtureQuery(treefixture::Connection(), sql);
    std::vector<std::string> values;
    for (; !query->Eof(); query->Next()) values.push_back(query->Fields()->Fields(0)->AsString());
    return values;
  }
  // Goes on from the page through the handler of its menu item. The wizard has one page, so this
  // also ends the run.
  static void Finish(TWizCardForm* page) { page->WizNextMIClick(page); }
  // A press on the tab of the sheet, as the mouse gives it: down, the
  // change when it is another tab, up.
  static void Press(TWizCardForm* card, TTabSheet* sheet) {
    // Down comes before the change because it is the moment when the page shown is still the old
    // one. If the sheet is already active, the change is left out, and down and up alone are what
    // the card takes as a second press on the same tab. The handlers are called directly, so the
    // order here has to stay that of a real mouse.
    card->CardPageControlMouseDown(card->CardPageControl, mbLeft, {}, 0, 0);
    if (card->CardPageControl->ActivePage() != sheet) {
      card->CardPageControl->SetActivePage(sheet);
      card->CardPageControlChange(card->CardPageControl);
    }
    card->CardPageControlMouseUp(card->CardPageControl, mbLeft, {}, 0, 0);
  }

  TCardWizParams* params = nullptr;
  TCardWizCommits* commits = nullptr;
  TObjDM* objDM = nullptr;
  TMCardDM* card = nullptr;
  TModalHook savedHook;
  std::deque<TMove> moves;
  // Taken from the front. Run checks that the moves are used up but not the answers; whether a
  // question came is seen from questions.
  std::deque<Integer> answers;
  std::vector<std::string> questions;
};

using Texts = std::vector<std::string>;

TEST_F(CardWizard, TheFirstShowCollapsesTheTabsAndPressingATabOpensThem) {
  if (IsSkipped()) return;
  TWiz* wiz = LoadWizard();
  // The form text made the page a TWizMCardForm, which is what lets this cast, and the later one
  // on the shown card, reach the sheets for links and deadlines.
  auto* page = static_cast<TWizMCardForm*>(wiz->FirstForm());
  ASSERT_NE(page, nullptr);
  // The grids are the card module's, by form text.
  EXPECT_EQ(page->EventsDBGrid->DataSource(), static_cast<TDataSource*>(card->EventDS));
  EXPECT_EQ(page->NextEventsDBGrid->DataSource(), static_cast<TDataSource*>(card->NextEventsDS));
  EXPECT_EQ(page->LinksDBGrid->DataSource(), static_cast<TDataSource*>(card->LinkDS));
  EXPECT_EQ(page->StateDatesDBGrid->DataSource(), static_cast<TDataSource*>(card->StateDatesDS));
  EXPECT_EQ(page->SPCalcReglDS->DataSet(), card->SPCalcReglTable());
  // No tab is active before the first press, so pressing even the first tab is a change of page.
  EXPECT_EQ(page->CardPageControl->ActivePage(), nullptr);
  EXPECT_EQ(page->EventsDBGrid->HiddenFields(), "SENDER_NAME");

  Run(wiz, {[&](TWizCardForm* shown) {
    EXPECT_TRUE(shown->TabAreaCollapsed());
    // 28 is the height of the folded area and 160 that of the opened one; the checks below go back
    // and forth between the two.
    EXPECT_EQ(shown->OperPanel->Height(), 28);
    EXPECT_FALSE(shown->AllGridsPanel->Visible());
    EXPECT_FALSE(shown->EventsSplitter->Enabled());
    // The route is open: the document, its current state, its resolutions.
    ASSERT_TRUE(card->StatesTable()->Active());
    EXPECT_EQ(card->StatesTable()->FieldByName("ID")->AsInteger(), 100);
    EXPECT_TRUE(card->EventsTable()->Active());
    EXPECT_TRUE(card->NextEventsTable()->Active());
    // The lists behind the other tabs are opened on demand: this one stays closed until its tab is
    // pressed further down.
    EXPECT_FALSE(card->ChildTable()->Active());
    // The state lets the receivers be chosen.
    EXPECT_TRUE(shown->ReceiversChoosable());
    // Comes from selreceiv 'T' of state type 1. The administrator test sets it to 'F' and finds
    // the same grid read-only.
    EXPECT_FALSE(shown->NextEventsDBGrid->GetReadOnly());

    // The first tab pressed with the mouse: the press alone opens the area.
    const TRect tab = shown->CardPageControl->TabRect(0);
    // Goes through the control itself with a point in the middle of the tab, unlike Press, which
    // calls the card's handlers. It shows that the handlers are wired to the control.
    SimulateClick(shown->CardPageControl, (tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2);
    EXPECT_FALSE(shown->TabAreaCollapsed());
    EXPECT_EQ(shown->OperPanel->Height(), 160);
    EXPECT_TRUE(shown->AllGridsPanel->Visible());
    EXPECT_TRUE(shown->EventsPanel->Visible());
    EXPECT_FALSE(shown->BasedPanel->Visible());
    // Whole-number arithmetic, multiplied first: a box 501 wide gives 1503 / 5 = 300. Written as 3
    // / 5 in brackets the factor would be 0.
    EXPECT_EQ(shown->EventsDBGrid->Width(), shown->EventsGroupBox->Width() * 3 / 5);

    Press(shown, shown->BasedTabSheet);
    EXPECT_TRUE(shown->BasedPanel->Visible());
    EXPECT_FALSE(shown->EventsPanel->Visible());
    EXPECT_TRUE(card->ChildTable()->Active());
    auto* mcard = static_cast<TWizMCardForm*>(shown);
    Press(shown, mcard->LinksTabSheet);
    EXPECT_TRUE(card->LinksTable()->Active());
    Press(shown, mcard->StateDatesTabSheet);
    EXPECT_TRUE(card->StateDatesTable()->Active());
    EXPECT_TRUE(mcard->StateDatesPanel->Visible());

    // The tab already shown, pressed again, folds the area; the splitter's
    // double click too.
    Press(shown, mcard->StateDatesTabSheet);
    EXPECT_TRUE(shown->TabAreaCollapsed());
    Press(shown, mcard->StateDatesTabSheet);
    EXPECT_FALSE(shown->TabAreaCollapsed());
    // The area is open at this point: the first repeated press folded it and the second opened it.
    // The double click therefore has something to fold.
    shown->EventsSplitterDblClick(shown->EventsSplitter);
    EXPECT_EQ(shown->OperPanel->Height(), 28);
    Finish(shown);
  }});
  // Leaving, the page lets go of the lists it opened.
  EXPECT_FALSE(card->StatesTable()->Active());
  EXPECT_FALSE(card->EventsTable()->Active());
  EXPECT_FALSE(card->NextEventsTable()->Active());
  EXPECT_FALSE(card->ChildTable()->Active());
  EXPECT_FALSE(card->StateDatesTable()->Active());
  // The setting is "0", so no viewing question came. The calculation logged below is expected in
  // this test, which opened the deadlines tab; the viewing test also finishes its pages, without
  // that tab, and expects no such call.
  EXPECT_TRUE(questions.empty());
  // Going on from the page calculated the deadlines of the document.
  EXPECT_EQ(Column("SELECT call FROM wizcard_calls"), Texts{"calc 5"});

  // Shown again, the area keeps its height.
  Run(wiz, {[&](TWizCardForm* shown) {
    // The same page object starts folded at its second show too, although it was used open before.
    EXPECT_TRUE(shown->TabAreaCollapsed());
    Press(shown, shown->EventsTabSheet);
    EXPECT_EQ(shown->OperPanel->Height(), 160);
    Finish(shown);
  }});
  EXPECT_FALSE(card->EventsTable()->Active());
}

TEST_F(CardWizard, TheViewingQuestionFollowsTheSettingAndTheDocument) {
  if (IsSkipped()) return;
  struct {
    const char* name;
    const char* setting;
    // Put into the UPDATE without quotes, so "NULL" becomes a real SQL NULL. fp_testviewdoc then
    // returns no row, which is a different case from a row holding false.
    const char* viewflag;  // of the document: NULL no answer of the procedure
    std::deque<Integer> answers;
    bool asked;
    Texts calls;
  } cases[] = {
      {"off", "0", "false", {}, false, {}},
      {"not viewed, notified", "1", "false", {mrYes}, true, {"setviewflag 5"}},
      {"not viewed, declined", "1", "false", {mrNo}, true, {}},
      {"viewed", "1", "true", {}, false, {}},
      {"no answer counts as viewed", "1", "NULL", {}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The log is emptied together with setting the flag, so the calls compared below come from
    // this case alone.
    treefixture::Exec(std::string("DELETE FROM wizcard_calls; UPDATE wizcard_docs_t SET viewflag = ") + c.viewflag);
    params->openCardEvent = c.setting;
    questions.clear();
    // A copy, since the hook takes answers out of the queue. Cases that expect no question leave
    // it empty, and a question asked all the same fails in the hook.
    answers = c.answers;
    TWiz* wiz = LoadWizard();
    Run(wiz, {Finish});
    EXPECT_EQ(questions, c.asked ? Texts{"Известить об ознакомлении с документом?"} : Texts{});
    EXPECT_EQ(Column("SELECT call FROM wizcard_calls ORDER BY n"), c.calls);
    // Frees the page before the next case loads its own on the same card module.
    delete wiz;
  }
}

TEST_F(CardWizard, AReceiverWithoutIDOffersTheDefaultReceiversAndOneWithAnIDTheCopy) {
  if (IsSkipped()) return;
  TWiz* wiz = LoadWizard();
  Run(wiz, {[&](TWizCardForm* shown) {
    TDataSet* receivers = card->NextEventsTable();
    Press(shown, shown->EventsTabSheet);
    // The popup handler goes by the active control, so the grid has to be active before the menu
    // is opened; the same row with another grid active offers neither command.
    shown->SetActiveControl(shown->NextEventsDBGrid);
    ASSERT_EQ(shown->ActiveControl(), shown->NextEventsDBGrid);
    // The receivers are ordered by evtid: 501 with ID 0 comes first, 502 with ID 7 second.
    // Changing the rows' order would swap the two cases.
    receivers->First();  // ID 0
    shown->PopupMenuPopup(shown->RootPopupMenu);
    EXPECT_TRUE(shown->AddSendersMI->Visible());
    EXPECT_FALSE(shown->CopyRecAction->Enabled());
    receivers->Next();  // ID 7
    shown->PopupMenuPopup(shown->RootPopupMenu);
    EXPECT_FALSE(shown->AddSendersMI->Visible());
    EXPECT_TRUE(shown->CopyRecAction->Enabled());
    // Another control active: neither.
    shown->SetActiveControl(shown->EventsDBGrid);
    shown->PopupMenuPopup(shown->RootPopupMenu);
    EXPECT_FALSE(shown->AddSendersMI->Visible());
    EXPECT_FALSE(shown->CopyRecAction->Enabled());

    // Back on the receiver without an ID, the kind of row for which the command was offered. Its
    // procedure adds row 505 for state 100, which the repeated read then finds: 4 rows become 5.
    receivers->First();
    EXPECT_EQ(receivers->RecordCount(), 4);
    shown->AddSendersMIClick(shown->AddSendersMI);
    EXPECT_EQ(receivers->RecordCount(), 5);  // read anew
    Finish(shown);
  }});
  // A single call, made by the click: opening the menu several times did not run the procedure.
  // The arguments are document 5, state type 1 and document type 12.
  EXPECT_EQ(Column("SELECT call FROM wizcard_calls"), Texts{"cardevents 5,1,12"});
}

TEST_F(CardWizard, ADoubleClickOnAReceiverWithoutIDPicksTheResolutionByTheJobName) {
  if (IsSkipped()) return;
  TWiz* wiz = LoadWizard();
  Run(wiz, {[&](TWizCardForm* shown) {
    TDataSet* receivers = card->NextEventsTable();
    // Relies on the card being shown with the receivers on their first row, so that one step leads
    // to ID 7.
    receivers->Next();  // ID 7: nothing
    shown->NextEventsDBGridDblClick(shown->NextEventsDBGrid);
    EXPECT_EQ(card->EventsTable()->FieldByName("ETYPEID")->AsInteger(), 10);
    receivers->First();  // "Начальник отдела"
    // The first word of the job is "Начальник". In order of evtid, 10 does not begin with it, 19
    // does but belongs to document type 99, 21 does not, and 22 does, so 22 is taken.
    shown->NextEventsDBGridDblClick(shown->NextEventsDBGrid);
    // The type of the document's own types whose first word is the job's.
    EXPECT_EQ(card->EventsTable()->FieldByName("ETYPEID")->AsInteger(), 22);
    EXPECT_EQ(card->EventsTable()->FieldByName("EVENT_NAME")->AsString(), "Начальник согласует");
    Finish(shown);
  }});
  // Read from the table and not from the data set, which shows that the choice was posted.
  EXPECT_EQ(Column("SELECT etypeid FROM wizcard_events_t"), Texts{"22"});
  EXPECT_TRUE(questions.empty());  // that type leads nowhere
}

// Choosing a resolution that leads to state 3 and answering the question.
TEST_F(CardWizard, AResolutionWithANextStateMovesTheDocumentOnOrIsTurnedBack) {
  if (IsSkipped()) return;
  struct {
    const char* name;
    const char* gotoAdmin;
    bool docAdmin;
    Integer answer;
    // State 100 of type 1 is there from the start, so {"1"} means that the document did not move
    // and {"1", "3"} that one state was added.
    Texts states;   // the document's state types afterwards
    Texts letters;  // the letters' recipients
    const char* nextState;
    const char* question;
  } cases[] = {
      {"moved on", "F", false, mrYes, {"1", "3"}, {"boss@example.org", "sec@example.org"}, "",
       "Сохранить изменения и перейти в следующее состояние?\r(Согласование)"},
      {"to the administrator", "T", false, mrYes, {"1"}, {}, "3",
       "Передать администратору документооборота для перевода в следующее состояние?\r(Согласование)"},
      {"moved on by the administrator", "T", true, mrYes, {"1", "3"}, {"boss@example.org", "sec@example.org"}, "",
       "Передать администратору документооборота для перевода в следующее состояние?\r(Согласование)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    treefixture::Exec(kCardWizRows);
    // Set for both state types, after the rows were restored, since restoring them puts back 'F'.
    treefixture::Exec(std::string("UPDATE wizcard_statetypes SET gotoadmin = '") + c.gotoAdmin + "'");
    // The document table has been open since SetUp and would otherwise still show the row as an
    // earlier case left it.
    RefreshDataSet(objDM->ObjTable());
    questions.clear();
    commits->commits = 0;
    TWiz* wiz = LoadWizard(c.docAdmin);
    bool closed = false;
    Run(wiz, {[&](TWizCardForm* shown) {
      TDataSet* events = card->EventsTable();
      events->Edit();
      events->FieldByName("ETYPEID")->SetAsInteger(21);
      // Must be queued before Post: the question is asked while the record is being posted, inside
      // the modal card.
      answers = {c.answer};
      events->Post();
      // Answering yes makes the card close itself with mrCancel. If it did not, Finish ends the
      // run and the check below reports it.
      closed = shown->ModalResult() == mrCancel;
      if (!closed) Finish(shown);
    }});
    EXPECT_TRUE(closed);
    // The wording follows gotoadmin of the state, not the kind of card: the administrator's card
    // gets the second question too, and yet moves the document.
    EXPECT_EQ(questions, Texts{c.question});
    EXPECT_EQ(Column("SELECT typeid FROM wizcard_states_t ORDER BY id"), c.states);
    // With next state 3, receivers 501 and 502 get a letter; 503 has no address and 504 waits for
    // state 4. Handing over to the administrator sends none, as the document has not moved yet.
    EXPECT_EQ(Column("SELECT recipient FROM wizcard_letters_t ORDER BY id"), c.letters);
    // The rows start with nextstate 3. Moving on clears it, which coalesce turns into an empty
    // text, while handing over leaves the document marked with 3 for the administrator.
    EXPECT_EQ(Column("SELECT coalesce(nextstate::text, '') FROM wizcard_docs_t"), Texts{c.nextState});
    EXPECT_EQ(commits->commits, 1);
    delete wiz;
  }
  // The letter is made from the template of the document type.
  EXPECT_EQ(Column("SELECT lettertext FROM wizcard_letters_t ORDER BY id")[0],
            "<a href=\"http://localhost:8077/QEL/5/EVT/501/40\">Начальник отдела</a> A&amp;B-17");

  // Declined: the resolution goes back to its event and its date is cleared,
  // so posting it again asks nothing.
  treefixture::Exec(kCardWizRows);
  RefreshDataSet(objDM->ObjTable());
  questions.clear();
  TWiz* wiz = LoadWizard();
  Run(wiz, {[&](TWizCardForm* shown) {
    TDataSet* events = card->EventsTable();
    events->Edit();
    events->FieldByName("ETYPEID")->SetAsInteger(21);
    // One answer for two posts: were the second Post to ask as well, the hook would find the queue
    // empty and fail the test.
    answers = {mrNo};
    events->Post();
    EXPECT_EQ(events->FieldByName("ETYPEID")->AsInteger(), 10);
    EXPECT_TRUE(events->FieldByName("ADATE")->IsNull());
    events->Edit();
    events->Post();
    // Declining leaves the card open, so the move has to end it with Finish.
    EXPECT_EQ(shown->ModalResult(), mrNone);
    Finish(shown);
  }});
  EXPECT_EQ(questions.size(), 1u);
  // Type and date in one text: "10-" is the event's own type 10 followed by the mark for an empty
  // date.
  EXPECT_EQ(Column("SELECT etypeid::text || coalesce(adate::text, '-') FROM wizcard_events_t"), Texts{"10-"});
  EXPECT_EQ(Column("SELECT typeid FROM wizcard_states_t"), Texts{"1"});
}

TEST_F(CardWizard, TheAdministratorsCardShowsTheNextStateAndMovesTheDocumentByItsButton) {
  if (IsSkipped()) return;
  // Written straight to the table before the wizard opens its lists, so resolution 21 is already
  // chosen and no posting asks about it.
  treefixture::Exec(
      "UPDATE wizcard_events_t SET etypeid = 21; UPDATE wizcard_statetypes SET gotoadmin = 'T', selreceiv = 'F'");
  TWiz* wiz = LoadWizard(true);
  Run(wiz, {[&](TWizCardForm* shown) {
    EXPECT_TRUE(shown->NextStateBtn->Visible());
    EXPECT_TRUE(shown->EventsDBGrid->GetReadOnly());
    // The state does not let the receivers be chosen.
    EXPECT_FALSE(shown->ReceiversChoosable());
    EXPECT_TRUE(shown->NextEventsDBGrid->GetReadOnly());
    // The name comes through the link of ETYPEID: type 21 carries it as nextstatename.
    EXPECT_EQ(shown->NextStatePanel->Caption(), "Согласование");
    answers = {mrNo};
    shown->NextStateBtnClick(shown->NextStateBtn);
    EXPECT_EQ(shown->ModalResult(), mrNone);
    // The same button pressed again after the refusal: declining changed nothing that would stop a
    // second try. Yes closes the card, so this move needs no Finish.
    answers = {mrYes};
    shown->NextStateBtnClick(shown->NextStateBtn);
    EXPECT_EQ(shown->ModalResult(), mrCancel);
  }});
  // The button asks the direct question both times, although gotoadmin is 'T' here; posting a
  // resolution in such a state asks the one about handing over.
  EXPECT_EQ(questions, Texts(2, "Сохранить изменения и перейти в следующее состояние?\r(Согласование)"));
  EXPECT_EQ(Column("SELECT typeid FROM wizcard_states_t ORDER BY id"), (Texts{"1", "3"}));
  // Two presses but one commit: the declined one did not ask for any.
  EXPECT_EQ(commits->commits, 1);
}

// The resolutions of a list that lacks a column the card names.
const char* const kEventsWithoutStateType = R"SQL(
DROP FUNCTION wizcard_events(int4, int4, varchar, varchar);
CREATE FUNCTION wizcard_events(p_id int4, p_folder int4, p_filter varchar, p_order varchar)
  RETURNS TABLE (id int4, sender int4, typeid int4, etypeid int4, evtid int4, adate date, doctypeid int4,
                 sender_name varchar) LANGUAGE sql AS
  $$ SELECT id, sender, typeid, etypeid, evtid, adate, doctypeid, sender_name
       FROM wizcard_events_t WHERE stateid = p_id ORDER BY id $$;
)SQL";

// Dropped and created anew because PostgreSQL does not let CREATE OR REPLACE change the columns a
// function returns. It has to match the definition in kCardWizSchema, as the schema is not run
// again in this process and later tests read this function.
const char* const kEventsRestored = R"SQL(
DROP FUNCTION wizcard_events(int4, int4, varchar, varchar);
CREATE FUNCTION wizcard_events(p_id int4, p_folder int4, p_filter varchar, p_order varchar)
  RETURNS TABLE (id int4, sender int4, typeid int4, etypeid int4, evtid int4, adate date, doctypeid int4,
                 statetypeid int4, sender_name varchar) LANGUAGE sql AS
  $$ SELECT id, sender, typeid, etypeid, evtid, adate, doctypeid, statetypeid, sender_name
       FROM wizcard_events_t WHERE stateid = p_id ORDER BY id $$;
)SQL";

TEST_F(CardWizard, AMissingColumnRaisesWithTheEventsListeningStillAndAFreedPageIsNotCalled) {
  if (IsSkipped()) return;
  treefixture::Exec(kEventsWithoutStateType);
  // Puts the function back on leaving the test by whatever way, an early return or an exception
  // included.
  struct Restore {
    ~Restore() { treefixture::Exec(kEventsRestored); }
  } restore;
  TWiz* wiz = LoadWizard();
  Run(wiz, {[&](TWizCardForm* shown) {
    card->NextEventsTable()->First();  // no ID
    // The double click has to look for a type here, since the row has no ID, and so comes to the
    // column the list no longer has. The error is caught inside the move, which lets the same card
    // be used further.
    const std::string error = RaisedBy([&] { shown->NextEventsDBGridDblClick(shown->NextEventsDBGrid); });
    EXPECT_NE(error.find("STATETYPEID"), std::string::npos) << error;
    // The resolutions' events were muted for the walk only.
    TDataSet* events = card->EventsTable();
    events->Edit();
    events->FieldByName("ETYPEID")->SetAsInteger(21);
    answers = {mrNo};
    events->Post();
    // The question proves that posting still reaches the card after the failed walk; had the
    // events stayed muted, the count would be 0.
    EXPECT_EQ(questions.size(), 1u);
    Finish(shown);
  }});
  // The page gone, its lists call it no more.
  delete wiz;
  // Leaving the card closed its lists, so they are opened by hand, the states first because the
  // resolutions are read for the current state.
  card->StatesTable()->Open();
  TDataSet* events = card->EventsTable();
  events->Open();
  events->Edit();
  events->FieldByName("ETYPEID")->SetAsInteger(21);
  events->Post();
  events->First();
  // Still the one question from the run. With a page listening, type 21 would have asked again, as
  // it did above.
  EXPECT_EQ(questions.size(), 1u);
  // The value stays 21 in the table: there is no page left to ask or to turn it back to 10, as the
  // refusal did before.
  EXPECT_EQ(Column("SELECT etypeid FROM wizcard_events_t"), Texts{"21"});
}

}  // namespace
}  // namespace qel::test
