// The fixture of the query keys' server tests: each test gets a schema of
// its own loaded from lirn_test.sql and runs key scripts over it. Table and
// statement objects come from a factory of the tests' own over the test
// connection (LirnQueryKeys) or from the program's own data-set factory with
// the test connection as the main alias's (LirnProgramTables).
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/qeldb.h"
#include "data/qeldblists.h"
#include "data/qellookup.h"
#include "data/qelzeos.h"
#include "data/qelzeosdb.h"
#include "platform/db/fields.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/formatsettings.h"
#include "platform/zdb/zconnection.h"
#include "platform/zdb/zupdatesql.h"
#include "platform/classes/stringlist.h"
#include "report/engine/qelLirn_Values.h"
#include "report/model/qelLirn_Datas.h"
#include "report/model/qelLirn_KeysExec.h"
#include "report/model/qelLirn_KeysQuery.h"
#include "tests/pgconnect.h"
#include "tests/report/engine/lirn_page_fixture.h"

namespace qel {
namespace {

// The schema beside this header, whichever folder's tests include it.
std::string ReadQueryFixture() {
  // The path climbs from the test data folder into the model folder next to it. Binary mode keeps
  // the line ends as they are, and a file that can't be opened yields an empty text here, not an
  // error.
  std::ifstream in(std::string(QEL_TEST_DATA) + "/../model/lirn_test.sql", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return Utf8ToCp1251(text.str());
}

// Borrowed from LirnQueryKeys::connection_, which owns it. SetUp must set it before a table or
// statement object is made, because these take the connection when they are created; TearDown sets
// it back to null.
TZConnection* testConnection = nullptr;

// A table object of the test connection: it reads the table it is named
// after and posts each inserted record with an INSERT of its fields.
class TLirnTestTable : public TInterfacedZQuery, public IDataSetControl {
  QEL_CLASS(TLirnTestTable, TInterfacedZQuery)

public:
  explicit TLirnTestTable(TComponent* owner) : TInterfacedZQuery(owner) { SetConnection(testConnection); }
  // FUpdate is destroyed before the base class is, so the base must let go of it first or it would
  // keep a pointer to a deleted object.
  ~TLirnTestTable() override { SetUpdateObject(nullptr); }
  std::string GetObjectName() override { return FName; }
  // The name goes into the select unquoted and without a schema, so the search_path of the
  // connection decides which table is read.
  void SetObjectName(const std::string& name) override {
    FName = name;
    SetSQLText("select * from " + name);
  }
  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TInterfacedZQuery::QueryInterface(iid, out);
  }
  // Nothing is counted, so dropping the last interface reference does not destroy the object; its
  // life is ruled by whoever owns it as a component.
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

protected:
  // The INSERT can be built only now, since the field list is known once the query is open. For
  // copy_two with code and name it reads "insert into copy_two (code, name) values (:code,
  // :name)". It is attached before the inherited handler runs, so the handler already finds it in
  // place.
  void DoAfterOpen() override {
    std::string names, values;
    for (int i = 0; i < FieldCount(); ++i) {
      const std::string name = (*Fields())[i]->FieldName();
      names += (i ? ", " : "") + name;
      values += (i ? ", :" : ":") + name;
    }
    FUpdate.reset(Create<TZUpdateSQL>(nullptr));
    FUpdate->InsertSQL()->SetText("insert into " + FName + " (" + names + ") values (" + values + ")");
    SetUpdateObject(FUpdate.get());
    TInterfacedZQuery::DoAfterOpen();
  }

private:
  std::string FName;
  std::unique_ptr<TZUpdateSQL> FUpdate;
};

// Statement objects and table objects over the test connection.
class TLirnTestDataSets : public TComponent, public IrDataSets {
  QEL_CLASS(TLirnTestDataSets, TComponent)

public:
  TLirnTestDataSets() : TComponent(nullptr) {}
  // Only dskLocation gives a table object that can post records; every other kind gets a plain
  // query whose text the caller sets.
  TDataSet* CreateDataSet(TDataSetKind kind, TComponent* owner) override {
    if (kind == dskLocation) return Create<TLirnTestTable>(owner);
    auto* query = Create<TInterfacedZQuery>(owner);
    query->SetConnection(testConnection);
    return query;
  }
  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TComponent::QueryInterface(iid, out);
  }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }
};

QEL_RTTI(TLirnTestTable) { c.Implements<IDataSetControl>(); }
QEL_RTTI(TLirnTestDataSets) { c.Implements<IrDataSets>(); }

class LirnQueryKeys : public test::LirnPageRunTest {
protected:
  void SetUp() override {
    test::LirnPageRunTest::SetUp();
    // When this ends SetUp early, connection_ is still null, which is why TearDown tests it before
    // dropping the schema.
    QEL_NEED_PG();
    schema_ = pgtest::UniqueName("lirn_query");
    connection_ = pgtest::ConnectToTestServer();
    testConnection = connection_.get();
    // Without this the DROP below would send a notice whenever the schema does not exist yet.
    Sql("SET client_min_messages TO warning");
    Sql("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
    Sql("CREATE SCHEMA " + schema_);
    // The setting belongs to the session, so the fixture's SQL, the scripts and the table objects
    // all reach this schema by bare table names as long as they share this connection.
    Sql("SET search_path TO " + schema_);
    Sql(ReadQueryFixture());
    RegisterLirnQueryKeys();
    RegisterLirnExecKeys();
    // RootEnv is given a pointer to a member of the fixture, so it must not be used for data sets
    // after the fixture is gone.
    RootEnv->SetDataSets(&factory_);
    // Format strings read "[ALIAS.FIELD]" references of the run's sources.
    LirnServices().ExecuteFormat = [](TRF* run, TFormatCommands* format, std::int32_t, std::int32_t,
                                      std::int32_t, std::int32_t, TCol*, std::int32_t) {
      // The text is resolved at each call and not when the script is read, so every record gives
      // its own values: "n[Q.extra]" becomes "nx" for the first record and "ny" for the second.
      return Resolve(run, Fake(format)->text);
    };
    TFormatSettings settings = DefaultFormatSettings();
    settings.DateSeparator = '.';
    settings.ShortDateFormat = "dd.mm.yyyy";
    // The settings hold for as long as this object lives, so it is a member and is released only
    // in TearDown.
    dates_ = std::make_unique<FormatSettingsScope>(settings);
  }
  void TearDown() override {
    // The sources are emptied first, while the run and the connection their data sets work on
    // still exist.
    if (run_) {
      run_->FCurPart->FDatas.Clear();
      run_->FDatas.Clear();
    }
    test::LirnPageRunTest::TearDown();
    dates_.reset();
    if (connection_) Sql("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
    testConnection = nullptr;
  }

  // Copies the text and puts field values in place of the references. In "n[Q.extra]" the bracket
  // is at 1, the dot at 3 and the end at 9, so the alias is the one character from 2 and the field
  // the five from 4. An unknown source or field shows as "?".
  static std::string Resolve(TRF* run, const std::string& text) {
    std::string result;
    for (std::string::size_type pos = 0; pos < text.size();) {
      const auto open = text.find('[', pos), close = text.find(']', open == std::string::npos ? pos : open);
      const auto dot = text.find('.', open == std::string::npos ? pos : open);
      // A missing dot is npos, the largest value, so it also counts as lying past the bracket.
      // From such a place on the rest is copied as it stands, later references included.
      if (open == std::string::npos || close == std::string::npos || dot > close) {
        result += text.substr(pos);
        break;
      }
      result += text.substr(pos, open - pos);
      TLirnData* source = nullptr;
      run->FindData(text.substr(open + 1, dot - open - 1), source);
      TLirnField* field = source ? source->FindField(text.substr(dot + 1, close - dot - 1)) : nullptr;
      result += field ? field->GetAsString() : "?";
      pos = close + 1;
    }
    return result;
  }

  void Sql(const std::string& sql) { connection_->ExecuteDirect(sql); }
  // The first field of the first row, so the statement has to return one. The value is taken out
  // before the query is destroyed.
  Variant Scalar(const std::string& sql) {
    std::unique_ptr<TZQuery> query(Create<TZQuery>(nullptr));
    query->SetConnection(connection_.get());
    query->SQL()->SetText(sql);
    query->Open();
    return query->Fields()->Fields(0)->AsVariant();
  }

  // Runs the script; false when the run failed.
  bool Script(const std::string& script) {
    // The run of an earlier script is dropped with its sources, so a test may call this many
    // times. The pointer is cleared because RunScript may fail before it makes a new run, and
    // TearDown looks at run_.
    if (run_) {
      run_->FCurPart->FDatas.Clear();
      run_->FDatas.Clear();
      delete run_;
      run_ = nullptr;
    }
    // The flag is global and would otherwise carry a failure over from the previous script. A key
    // that only records its refusal in LastErrText leaves the result true, as the cases of
    // CheckInsertIntoTable show.
    LirnRunFailed = false;
    RunScript(script);
    if (LirnRunFailed) std::cerr << "run failed: " << Cp1251ToUtf8(LastError()) << "\n";
    return !LirnRunFailed;
  }
  std::string LastError() const { return pars_->Errs.empty() ? "" : pars_->Errs.back().Text; }
  std::string LastErrText() const { return pars_->Defs.GetVarValue("LastErrText"); }
  std::string OutText() const {
    std::ifstream in(dir_ + "/out.txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  TLirnDatas& PartSources() { return run_->FCurPart->FDatas; }
  TLirnData* Source(const std::string& alias) {
    TLirnData* source = nullptr;
    run_->FindData(alias, source);
    return source;
  }
  // The fields of a source as "name:basic type letter".
  static std::string FieldsOf(const TLirnData& source) {
    std::string text;
    for (int i = 0; i < source.Fields.Count(); ++i) {
      const TLirnField* field = source.Fields.GetItem(i);
      // Indexed by the number of the basic type, with ftDateTime as the last one that has a
      // letter; types beyond it show as "V". Smallint, integer and bigint columns all come out as
      // "I", and date, time and timestamp columns as "D".
      const char* letters = "?S?I?BF????D";
      const TFieldType basic = BasicFieldTypes[static_cast<size_t>(field->DataType)];
      text += (i ? "," : "") + field->Name + ":" +
              (basic <= ftDateTime ? std::string(1, letters[basic]) : std::string("V"));
    }
    return text;
  }
  // The current record of a source as its values' texts joined by "|",
  // Null as "-".
  static std::string RecordOf(const TLirnData& source) {
    std::string text;
    for (int i = 0; i < source.Fields.Count(); ++i) {
      const TLirnField* field = source.Fields.GetItem(i);
      // Null is tested before the text is taken, so it stays distinct from an empty string: 1, an
      // empty text and Null give "1||-".
      text += (i ? "|" : "") + (field->GetIsNull() ? std::string("-") : field->GetAsString());
    }
    return text;
  }

  // What the table keys do, whichever factory makes the table objects.
  void CheckFieldsOfTable() {
    // A failed ASSERT leaves only this helper, and the calling test goes on after it. The script
    // gives two values for fourteen fields and still has to make one record.
    ASSERT_TRUE(Script("-RepQ \"\" FieldsOfTable all_types Vals \"1, 2\""));
    TLirnData& hand = *PartSources().GetItem(0);
    EXPECT_EQ(hand.Kind, rdtHandle);
    EXPECT_EQ(FieldsOf(hand),
              "c_small:I,c_int:I,c_big:I,c_serial:I,c_bool:B,c_double:F,c_numeric:F,c_date:D,"
              "c_time:D,c_stamp:D,c_text:S,c_varchar:S,c_char:S,c_bytes:S");
    EXPECT_EQ(hand.RecordCount(), 1);
  }
  void CheckInsertIntoTable() {
    const std::string three = "-Open Q \"\" Fields \"code i, name, extra\" Vals \"1, a, x\" Vals \"2, b, y\" ";
    // Every script must run through; the refusal is read from LastErrText. Naming only the source
    // fields does not narrow the count check, which still compares 2 with 3, while a Format
    // supplies a destination field that the lists leave out. An unknown source inserts nothing and
    // reports nothing.
    const struct {
      std::string script;
      std::string error;
      int rows;
    } cases[] = {
        {three + "-InsertIntoTable Q copy_two",
         "Не соответствие количества полей. В таблице \"copy_two\" - 2, в \"Q\" - 3", 0},
        {three + "-InsertIntoTable Q copy_two SourceFields \"code, name\"",
         "Не соответствие количества полей. В таблице \"copy_two\" - 2, в \"Q\" - 3", 0},
        {three + "-InsertIntoTable Q copy_two SourceFields \"code, name\" DestFields \"code, name\"", "", 2},
        {three + "-InsertIntoTable Q copy_two SourceFields \"code\" DestFields \"code\" Format name \"n[Q.extra]\"",
         "", 2},
        {three + "-InsertIntoTable Q copy_two DestFields \"code, X\"",
         "В таблице \"copy_two\" не найдено поле \"X\"", 0},
        {three + "-InsertIntoTable Q copy_two SourceFields \"code, Y\" DestFields \"code, name\"",
         "В таблице \"Q\" не найдено поле \"Y\"", 0},
        {three + "-InsertIntoTable Nobody copy_two", "", 0},
    };
    for (const auto& c : cases) {
      // The table outlives the scripts, so rows of the previous case would spoil the count.
      Sql("delete from copy_two");
      ASSERT_TRUE(Script(c.script)) << c.script;
      EXPECT_EQ(LastErrText(), c.error) << c.script;
      EXPECT_EQ(Scalar("select count(*) from copy_two").AsInteger(), c.rows) << c.script;
      if (c.script.find("Format") != std::string::npos) {
        EXPECT_EQ(VarToStr(Scalar("select string_agg(name, ',' order by code) from copy_two")), "nx,ny");
      }
    }

    ASSERT_TRUE(Script(three + "-InsertIntoTable Q no_table"));
    const std::string opening = "Ошибка при открытии таблицы \"no_table\"\r\n\r\nС сообщением: ";
    EXPECT_EQ(LastErrText().substr(0, opening.size()), opening);
    // The server's refusal follows.
    EXPECT_GT(LastErrText().size(), opening.size()) << LastErrText();

    // The source has five rows and the table refuses the fourth: the three rows posted before it
    // stay, the fifth is not tried, and the message names record 4.
    ASSERT_TRUE(Script("-Open S \"select g as code, 'n' || g as name from generate_series(1, 5) g\" "
                       "-InsertIntoTable S copy_target"));
    EXPECT_EQ(VarToStr(Scalar("select string_agg(code::text, ',' order by code) from copy_target")), "1,2,3");
    const std::string posting = "Ошибка вставки в \"copy_target\" записи номер 4\r\nпри выполнении Post";
    EXPECT_EQ(LastErrText().substr(0, posting.size()), posting) << LastErrText();
  }

  std::string schema_;
  std::unique_ptr<TZConnection> connection_;
  TLirnTestDataSets factory_;
  std::unique_ptr<FormatSettingsScope> dates_;
};

// The program's data-set factory over the test connection, bound as the
// main alias's connection: statement and table objects are the data
// layer's own query locations.
class LirnProgramTables : public LirnQueryKeys {
protected:
  void SetUp() override {
    LirnQueryKeys::SetUp();
    // The test framework does not stop a derived SetUp when the base one skips or fails. Leaving
    // here keeps registry_ null, which tells TearDown that there is nothing to undo.
    if (IsSkipped() || HasFatalFailure()) return;
    RegisterListDescClasses();
    // The global list is set aside for the test and put back in TearDown, after the registry made
    // here is deleted.
    savedLists_ = DefaultDescList;
    DefaultDescList = nullptr;
    registry_ = GetDescList();
    DefaultDescList = registry_->Lists();
    control_ = Create<TZConnectionControl>(connection_.get());
    // The alias is used without a check, so the registry must know "QEL".
    control_->SetObjectDesc(GetAliasList()->FindAlias("QEL")->ConnDesc());
    // Replaces the factory that the base SetUp has just installed, so the same key checks run over
    // the program's own objects.
    RootEnv->SetDataSets(Create<TDataSetFactory>());
  }
  void TearDown() override {
    // The base goes first, because the run's sources are released there and the registry must
    // outlive them.
    LirnQueryKeys::TearDown();
    if (!registry_) return;
    delete registry_;
    DefaultDescList = savedLists_;
  }

  TQELDescList* registry_ = nullptr;
  TDBDescList* savedLists_ = nullptr;
  TZConnectionControl* control_ = nullptr;  // owned by the connection
};

}  // namespace
}  // namespace qel
