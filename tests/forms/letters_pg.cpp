// Notification letters against the server: templates stored (compressed
// and plain) behind "FP_DOCUMENTS", the receivers of the next resolutions as
// a list, the letters written through the insert routine of the list
// "письмо" and read back.
#include "forms/qelcardletters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/qelcls.h"
#include "core/qelsys.h"
#include "data/qelblobutil.h"
#include "data/qeldb.h"
#include "data/qeldbdesc.h"
#include "data/qeldblistdesc.h"
#include "data/qeldblists.h"
#include "data/qeldsutil.h"
#include "data/qelfieldutil.h"
#include "data/qellookup.h"
#include "data/qelzeosdb.h"
#include "platform/classes/intf.h"
#include "platform/db/datasource.h"
#include "platform/db/fields.h"
#include "platform/db/params.h"
#include "platform/zdb/zconnection.h"
#include "platform/zdb/zdataset.h"
#include "tests/data/datapg.h"

namespace qel {

// Start parameters with the letters' host set.
class TLettersParams : public TInterfacedObject, public IrParams {
  QEL_CLASS(TLettersParams, TInterfacedObject)
  QEL_INTERFACES

public:
  std::string ReadString(const std::string& section, const std::string& ident,
                         const std::string& defaultValue) override {
    // Answers for this one setting and gives back the caller's default for the rest, so that other
    // settings read through it behave as if they were not set.
    return section == "LETTERS" && ident == "Host" ? host : defaultValue;
  }
  std::string GetParam(const std::string&) override { return {}; }
  Integer ReadInteger(const std::string&, const std::string&, Integer defaultValue) override {
    return defaultValue;
  }
  std::string host;
};

QEL_RTTI(TLettersParams) { c.Implements<IrParams>(); }

// Makes an alias list the current one for what its children ask.
class TLettersAliasHost : public TComponent, public IAliasListRef {
  QEL_CLASS(TLettersAliasHost, TComponent)
  QEL_INTERFACES

public:
  explicit TLettersAliasHost(TQELAliasList* list) : TComponent(nullptr), list_(list) {}
  TQELAliasList* GetAliasList() override { return list_; }

  // Makes the list current.
  static void MakeCurrent(TQELAliasList* list) {
    // The host is declared before its child, so the child is destroyed first and does not outlive
    // its owner.
    TLettersAliasHost host(list);
    TComponent child(&host);
    // Called for its effect, and the result is dropped: the search goes from the child to its
    // owner and finds the list there. The qualifier is needed because the member of the same name
    // would hide the free function.
    qel::GetAliasList(&child);
  }

private:
  // Not owned. Whoever made the list also deletes it, after making another one current.
  TQELAliasList* list_;
};

QEL_RTTI(TLettersAliasHost) { c.Implements<IAliasListRef>(); }

namespace {

// Tables and routines of this test program's own database; the lists are
// added to its settings.
const char* const kLettersSchema =
    "CREATE TABLE IF NOT EXISTS letters_templates (doctypeid integer, kind integer, image bytea);"
    "CREATE OR REPLACE FUNCTION fp_documents(p_doctype integer, p_kind integer) RETURNS TABLE (image bytea)"
    " LANGUAGE sql AS $$ SELECT image FROM letters_templates WHERE doctypeid = p_doctype AND kind = p_kind $$;"
    "CREATE TABLE IF NOT EXISTS letters_receivers (id integer, evtid integer, jobname varchar(60),"
    " email varchar(60), newstate integer, typeid integer, name1 varchar(40), name2 varchar(40),"
    " name3 varchar(40), docid integer);"
    "CREATE OR REPLACE FUNCTION letters_nextev(p_id integer, p_x integer, p_filter text, p_order text)"
    " RETURNS SETOF letters_receivers LANGUAGE sql AS"
    " $$ SELECT * FROM letters_receivers WHERE docid = p_id ORDER BY evtid $$;"
    "CREATE TABLE IF NOT EXISTS letters_out (id serial PRIMARY KEY, recipient varchar(60), lettertext text);"
    "CREATE OR REPLACE FUNCTION letters_list()"
    " RETURNS SETOF letters_out LANGUAGE sql AS $$ SELECT * FROM letters_out ORDER BY id $$;"
    "CREATE OR REPLACE FUNCTION letters_i(p_recipient varchar, p_text text) RETURNS void"
    " LANGUAGE sql AS $$ INSERT INTO letters_out (recipient, lettertext) VALUES (p_recipient, p_text) $$;"
    "CREATE OR REPLACE FUNCTION letters_u(p_old_id integer, p_recipient varchar, p_text text) RETURNS void"
    " LANGUAGE sql AS $$ UPDATE letters_out SET recipient = p_recipient, lettertext = p_text"
    " WHERE id = p_old_id $$;"
    "CREATE OR REPLACE FUNCTION letters_d(p_old_id integer) RETURNS void"
    " LANGUAGE sql AS $$ DELETE FROM letters_out WHERE id = p_old_id $$;"
    "DELETE FROM setup_lists WHERE rootid IN ('письмо', 'карточка_резолюции_с');"
    "DELETE FROM setup_listfld WHERE rootid = 'письмо';"
    "INSERT INTO setup_lists (rootid, name, objectname, aliasid, primaryfields, insertsql, modifysql,"
    " deletesql) VALUES"
    " ('письмо', 'Письма', 'letters_list', 'QEL', 'ID', 'EXEC letters_i :1, :2',"
    "  'EXEC letters_u :-3, :1, :2', 'EXEC letters_d :-3'),"
    " ('карточка_резолюции_с', 'Получатели', 'letters_nextev :ID, NULL, :FILTER, :ORDER', 'QEL', 'EVTID',"
    "  NULL, NULL, NULL);"
    "INSERT INTO setup_listfld (rootid, fieldname, tag, index, name) VALUES"
    " ('письмо', 'RECIPIENT', 1, 0, 'Кому'), ('письмо', 'LETTERTEXT', 2, 1, 'Текст'),"
    " ('письмо', 'ID', 3, 2, 'Код');";

// Document 5: the open next resolutions (ID 0) are 501 and 504; the
// receivers of state 3 with an e-mail are boss and sec.
const char* const kLettersRows =
    "DELETE FROM letters_receivers; DELETE FROM letters_out; DELETE FROM letters_templates;"
    "INSERT INTO letters_receivers VALUES"
    " (0, 501, 'Начальник <отдела>', 'boss@example.org', 3, 40, 'Иванов', 'Иван', 'Иванович', 5),"
    " (7, 502, 'Секретарь', 'sec@example.org', 3, 41, 'Петрова', 'Анна', 'Сергеевна', 5),"
    " (9, 503, 'Юрист', '', 3, 42, 'Сидоров', 'Олег', 'Петрович', 5),"
    " (0, 504, 'Бухгалтер', 'acc@example.org', 4, 43, 'Козлова', 'Мария', 'Ильинична', 5);";

// The query comes back closed and without an owner, so the pointer frees it. The caller opens it
// for rows or executes it, and may bind parameters first.
std::unique_ptr<TZQuery> LettersQuery(TZConnection* connection, const std::string& sql) {
  std::unique_ptr<TZQuery> query(Create<TZQuery>(nullptr));
  query->SetConnection(connection);
  query->SQL()->SetText(sql);
  return query;
}

// Builds a small program environment around the server: aliases, lists with their properties, one
// document row and the receivers that depend on it. The order in SetUp matters, since each step
// uses the one before, and TearDown takes things apart from the data sets down to the environment.
class LettersServer : public pgtest::PgTest {
protected:
  void SetUp() override {
    pgtest::PgTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The schema is made once per run of the program, while the rows are put back before every
    // test.
    static bool made = false;
    if (!made) datapg::Exec(kLettersSchema);
    made = true;
    datapg::Exec(kLettersRows);
    savedEnv_ = RootEnv;
    env_ = Create<TRootEnv>();
    RootEnv = env_;
    savedKind_ = ServerKind;
    ServerKind = dbkPGS;
    connection_ = GetZConnection(datapg::ConnectionString());
    // The aliases of this test, loaded as the settings loader loads them,
    // in a list of its own: the program's list stays unloaded for the
    // login that comes later.
    savedAliases_ = GetAliasList();
    aliases_ = Create<TQELAliasList>();
    TLettersAliasHost::MakeCurrent(aliases_);
    auto query = LettersQuery(connection_, "select * from aliases");
    query->Open();
    aliases_->LoadFrom(query.get(), false);
    // The connection may already have a control from earlier use. It is then borrowed and its
    // descriptor kept for TearDown, and otherwise one is made here and deleted there.
    control_ = GetConnControlOf(connection_);
    madeControl_ = !control_;
    if (madeControl_) control_ = Create<TZConnectionControl>(connection_);
    savedDesc_ = control_->ObjectDesc();
    control_->SetObjectDesc(aliases_->FindAlias("QEL")->ConnDesc());
    RegisterListDescClasses();
    savedDefault_ = DefaultDescList;
    DefaultDescList = nullptr;
    registry_ = GetDescList();
    DefaultDescList = registry_->Lists();
    auto lists = LettersQuery(connection_, "select * from setup_lists_v");
    lists->Open();
    registry_->LoadListsFrom(lists.get());
    auto props = LettersQuery(connection_, "select * from setup_listfld_v");
    props->Open();
    registry_->LoadPropsFrom(props.get());
    // Comes last, when both the lists and their properties are loaded and can be linked to each
    // other.
    registry_->UpdateLinks();
    RootEnv->SetDataSets(Create<TDataSetFactory>());
    owner_.reset(Create<TComponent>(nullptr));
    // A single made-up row, with no table behind it. The ampersand in the number is there to show
    // that values are escaped for HTML, and the date that it is written as 05.03.2024.
    document_ = LettersQuery(connection_,
                             "select 5 as id, 12 as doctypeid, date '2024-03-05' as docdate,"
                             " 'A&B-17'::varchar as rootid")
                    .release();
    // The unique pointer has let go of the query, so from here the owner component frees it.
    owner_->InsertComponent(document_);
    document_->Open();
    auto* source = Create<TDataSource>(owner_.get());
    source->SetDataSet(document_);
    receivers_ = NewSPListDataSet(owner_.get());
    SetDataSetListID(receivers_, "карточка_резолюции_с");
    SetProcParams(receivers_, ":ID, NULL, :FILTER, :ORDER");
    // Links the receivers to the document before they are opened: :ID takes the document's 5,
    // which selects the receivers of that document.
    LinkToMasterSource(receivers_, source, false);
    receivers_->Open();
  }
  void TearDown() override {
    // Still null if SetUp returned early, and then there is nothing to undo but the base fixture's
    // part.
    if (registry_) {
      // Frees the document and the receivers first, while the list descriptors they use are still
      // there.
      owner_.reset();
      delete registry_;
      DefaultDescList = savedDefault_;
      if (madeControl_)
        delete control_;
      else
        control_->SetObjectDesc(savedDesc_);
      // Must come before the delete, or the program's current alias list would be one that no
      // longer exists.
      TLettersAliasHost::MakeCurrent(savedAliases_);
      delete aliases_;
      ServerKind = savedKind_;
      RootEnv = savedEnv_;
      delete env_;
    }
    pgtest::PgTest::TearDown();
  }

  // Stores the template of document type 12, compressed or as it is.
  void StoreTemplate(const std::string& text, bool compressed) {
    // Leaves one template in the table, so that the letter cannot be made from one of an earlier
    // case.
    datapg::Exec("DELETE FROM letters_templates");
    auto insert = LettersQuery(connection_, "insert into letters_templates values (12, -508205, :IMAGE)");
    if (compressed) {
      // The process number in the name keeps two runs at the same time from writing the same file.
      const auto path = std::filesystem::temp_directory_path() /
                        ("qel-letter-" + std::to_string(::getpid()) + ".htm");
      // The stream is a temporary, closed at the end of this statement, so the text is completely
      // on disk before the next line reads it.
      std::ofstream(path, std::ios::binary) << text;
      EXPECT_TRUE(LoadFileToParam(path.string(), insert->ParamByName("IMAGE"), -1));
      std::filesystem::remove(path);
    } else {
      insert->ParamByName("IMAGE")->SetAsBlob(text);
    }
    insert->ExecSQL();
  }

  // The letters written, as "recipient: text".
  std::vector<std::string> Letters() {
    std::vector<std::string> letters;
    // Ordered by the serial key, which gives the letters in the order they were written.
    auto query = LettersQuery(connection_, "select recipient, lettertext from letters_out order by id");
    query->Open();
    for (; !query->Eof(); query->Next())
      letters.push_back(query->FieldByName("RECIPIENT")->AsString() + ": " +
                        query->FieldByName("LETTERTEXT")->AsString());
    return letters;
  }

  TZConnection* connection_ = nullptr;
  TQELAliasList* aliases_ = nullptr;
  TQELAliasList* savedAliases_ = nullptr;
  TConnControl* control_ = nullptr;
  TObjectDesc* savedDesc_ = nullptr;
  // Tells TearDown whether to delete the control or to give it back its former descriptor.
  bool madeControl_ = false;
  TQELDescList* registry_ = nullptr;
  TDBDescList* savedDefault_ = nullptr;
  std::unique_ptr<TComponent> owner_;
  TZQuery* document_ = nullptr;
  TDataSet* receivers_ = nullptr;
  Integer savedKind_ = 0;
  TRootEnv* savedEnv_ = nullptr;
  TRootEnv* env_ = nullptr;
};

// The start of the boss's resolution links, for document 5 and the host used when no parameters
// name one. The resolution and a type follow, as in 501/40.
const std::string kBoss = "http://localhost:8077/QEL/5/EVT/";

TEST_F(LettersServer, TemplatesMakeOneLetterPerReceiverOfTheNewState) {
  if (IsSkipped()) return;
  // In a link the resolution comes from the marker and the type from the receiver: ~2 gives
  // 504/40, although row 504 itself has type 43. The link replaces a quoted href standing before
  // the marker. Without quotes there is nothing to replace, and it is written out before the
  // value. An unknown letter loses its tilde, and a doubled tilde leaves one.
  struct {
    const char* name;
    std::string templateText;
    std::string boss;  // the letter to boss@example.org
  } cases[] = {
      {"no marker", "<p>Без маркеров</p>", "<p>Без маркеров</p>"},
      {"no code", "Код ~X и ~~D", "Код X и ~D"},
      {"first resolution", "<a href=\"old\">~1</a>",
       "<a href=\"" + kBoss + "501/40\">Начальник &lt;отдела&gt;</a>"},
      {"second resolution", "<a href=\"old\">~2</a>", "<a href=\"" + kBoss + "504/40\">Бухгалтер</a>"},
      {"no third resolution", "<a href=\"old\">~3</a>", "<a href=\"\"></a>"},
      {"document and receiver", "~D ~F ~N ~O", "05.03.2024 Иванов A&amp;B-17 Иван Иванович"},
      {"document link", "<a href=\"x\">~H</a>",
       "<a href=\"http://localhost:8077/QEL/5/12/R\">№ A&amp;B-17 от 05.03.2024</a>"},
      {"tag before the code", "~<b>D</b>", "<b>05.03.2024</b>"},
      {"marker at the end", "конец~", "конец"},
      {"tag without its end", "~<b", "<b"},
      {"href without quotes", "<a href=x>~1</a>",
       "<a href=x>" + kBoss + "501/40Начальник &lt;отдела&gt;</a>"},
      {"link as the value", "<a href=\"~H\">", "<a href=\"http://localhost:8077/QEL/5/12/R№ A&amp;B-17 от 05.03.2024\">"},
  };
  for (bool compressed : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (compressed ? ", compressed" : ", plain"));
      // Emptied for each case, because the count below takes in whatever is in the table.
      datapg::Exec("DELETE FROM letters_out");
      StoreTemplate(c.templateText, compressed);
      WriteCardLetters(3, document_, receivers_);
      const auto letters = Letters();
      ASSERT_EQ(letters.size(), 2u);  // not the one without e-mail, not the other state's
      EXPECT_EQ(letters[0], "boss@example.org: " + c.boss);
      // A search from the back limited to position 0, which finds the text only if the letter
      // starts with it.
      EXPECT_EQ(letters[1].rfind("sec@example.org: ", 0), 0u);
    }
  }
  // The second receiver's own names and resolution type.
  datapg::Exec("DELETE FROM letters_out");
  StoreTemplate("<a href=\"\">~1</a> ~F", false);
  WriteCardLetters(3, document_, receivers_);
  // The same resolution 501 as in the boss's letter, but with type 41 and the name from the second
  // receiver's own row.
  EXPECT_EQ(Letters()[1], "sec@example.org: <a href=\"" + kBoss + "501/41\">Начальник &lt;отдела&gt;</a> Петрова");
}

TEST_F(LettersServer, TheHostComesFromTheSettingsAndOtherStatesGetTheirOwnLetters) {
  if (IsSkipped()) return;
  auto* params = new TLettersParams;
  params->host = "docs.example.org";
  RootEnv->Params = params;
  // The parameters change the host and leave the port as it is.
  EXPECT_EQ(LetterLinkBase(), "http://docs.example.org:8077");
  StoreTemplate("<a href=\"\">~H</a>", true);
  // State 4 has one receiver, row 504, so one letter is expected.
  WriteCardLetters(4, document_, receivers_);
  EXPECT_EQ(Letters(), std::vector<std::string>{
                           "acc@example.org: <a href=\"http://docs.example.org:8077/QEL/5/12/R\">"
                           "№ A&amp;B-17 от 05.03.2024</a>"});
  // No template row: the letters are empty texts.
  datapg::Exec("DELETE FROM letters_out; DELETE FROM letters_templates");
  // A missing template does not hold the letter back: the receiver still gets one, with nothing in
  // it.
  WriteCardLetters(4, document_, receivers_);
  EXPECT_EQ(Letters(), std::vector<std::string>{"acc@example.org: "});
}

TEST_F(LettersServer, ALargeTemplateAndBadBlobsAndMissingFields) {
  if (IsSkipped()) return;
  // A megabyte of markers is read in one pass.
  std::string big;
  // Four characters repeated 250000 times make a template of 1000000 bytes.
  for (int i = 0; i < 250000; ++i) big += "~N, ";
  StoreTemplate(big, true);
  WriteCardLetters(4, document_, receivers_);
  const auto letters = Letters();
  ASSERT_EQ(letters.size(), 1u);
  // Each marker with its comma and blank turns into 12 characters, so the letter has 3000000, plus
  // 17 for the address and its separator.
  EXPECT_EQ(letters[0].size(), std::string("acc@example.org: ").size() + 250000 * std::string("A&amp;B-17, ").size());

  // Bytes that are neither zlib nor text come back as they are stored.
  datapg::Exec("DELETE FROM letters_out");
  StoreTemplate("\x78\x9c\xff~N", false);
  WriteCardLetters(4, document_, receivers_);
  // The literal is split after \xff because the A that follows is a hexadecimal digit and would be
  // read as part of the escape.
  EXPECT_EQ(Letters(), std::vector<std::string>{"acc@example.org: \x78\x9c\xff" "A&amp;B-17"});

  // A document row without the field a code needs: the field-not-found
  // error, and no letter.
  datapg::Exec("DELETE FROM letters_out");
  StoreTemplate("~N", false);
  // The row has no ROOTID, which the ~N in the template needs, while the fields for finding the
  // template are there.
  auto other = LettersQuery(connection_, "select 5 as id, 12 as doctypeid");
  other->Open();
  EXPECT_THROW(WriteCardLetters(4, other.get(), receivers_), Exception);
  // The text must therefore be complete before the insert routine runs, so that a failure leaves
  // no partly filled letter behind.
  EXPECT_TRUE(Letters().empty());
}

}  // namespace
}  // namespace qel
