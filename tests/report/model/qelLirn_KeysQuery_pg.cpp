// The query and data keys and the SQL statement keys run as key scripts
// against the server: main queries and their links, hand tables from field
// lists, table fields and describing records, run sources with their cache,
// moving and closing sources, statements with their errors, and the copy of
// a source into a table.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/qelzeos.h"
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

std::string ReadQueryFixture() {
  std::ifstream in(std::string(QEL_TEST_DATA) + "/lirn_test.sql", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return Utf8ToCp1251(text.str());
}

TZConnection* testConnection = nullptr;

// A table object of the test connection: it reads the table it is named
// after and posts each inserted record with an INSERT of its fields.
class TLirnTestTable : public TInterfacedZQuery, public IDataSetControl {
  QEL_CLASS(TLirnTestTable, TInterfacedZQuery)

public:
  explicit TLirnTestTable(TComponent* owner) : TInterfacedZQuery(owner) { SetConnection(testConnection); }
  ~TLirnTestTable() override { SetUpdateObject(nullptr); }
  std::string GetObjectName() override { return FName; }
  void SetObjectName(const std::string& name) override {
    FName = name;
    SetSQLText("select * from " + name);
  }
  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TInterfacedZQuery::QueryInterface(iid, out);
  }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

protected:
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
    QEL_NEED_PG();
    schema_ = pgtest::UniqueName("lirn_query");
    connection_ = pgtest::ConnectToTestServer();
    testConnection = connection_.get();
    Sql("SET client_min_messages TO warning");
    Sql("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
    Sql("CREATE SCHEMA " + schema_);
    Sql("SET search_path TO " + schema_);
    Sql(ReadQueryFixture());
    RegisterLirnQueryKeys();
    RegisterLirnExecKeys();
    RootEnv->SetDataSets(&factory_);
    // Format strings read "[ALIAS.FIELD]" references of the run's sources.
    LirnServices().ExecuteFormat = [](TRF* run, TFormatCommands* format, std::int32_t, std::int32_t,
                                      std::int32_t, std::int32_t, TCol*, std::int32_t) {
      return Resolve(run, Fake(format)->text);
    };
    TFormatSettings settings = DefaultFormatSettings();
    settings.DateSeparator = '.';
    settings.ShortDateFormat = "dd.mm.yyyy";
    dates_ = std::make_unique<FormatSettingsScope>(settings);
  }
  void TearDown() override {
    if (run_) {
      run_->FCurPart->FDatas.Clear();
      run_->FDatas.Clear();
    }
    test::LirnPageRunTest::TearDown();
    dates_.reset();
    if (connection_) Sql("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
    testConnection = nullptr;
  }

  static std::string Resolve(TRF* run, const std::string& text) {
    std::string result;
    for (std::string::size_type pos = 0; pos < text.size();) {
      const auto open = text.find('[', pos), close = text.find(']', open == std::string::npos ? pos : open);
      const auto dot = text.find('.', open == std::string::npos ? pos : open);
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
  Variant Scalar(const std::string& sql) {
    std::unique_ptr<TZQuery> query(Create<TZQuery>(nullptr));
    query->SetConnection(connection_.get());
    query->SQL()->SetText(sql);
    query->Open();
    return query->Fields()->Fields(0)->AsVariant();
  }

  // Runs the script; false when the run failed.
  bool Script(const std::string& script) {
    if (run_) {
      run_->FCurPart->FDatas.Clear();
      run_->FDatas.Clear();
      delete run_;
      run_ = nullptr;
    }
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
      text += (i ? "|" : "") + (field->GetIsNull() ? std::string("-") : field->GetAsString());
    }
    return text;
  }

  std::string schema_;
  std::unique_ptr<TZConnection> connection_;
  TLirnTestDataSets factory_;
  std::unique_ptr<FormatSettingsScope> dates_;
};

TEST_F(LirnQueryKeys, EveryQueryAndDataKeyHasItsHandlers) {
  const std::vector<TKeys> missing = KeysMissingHandlers();
  for (const TKeys key : missing) {
    const bool mine = key <= keyDBQ || (key >= keyOPEN && key <= keySQLTimeOut) ||
                      (key >= keyLINK && key <= parRepQRefreshBy) ||
                      (key >= keyInsert && key <= parInsertIntoTableFormat);
    EXPECT_FALSE(mine) << "row " << key;
  }
}

// ---- REPQ and LINK -------------------------------------------------------------------

TEST_F(LirnQueryKeys, MainQueriesAreNamedByLetterAndLinkedByTheirKeys) {
  ASSERT_TRUE(Script("-RepQ \"select * from sales order by id\""));
  ASSERT_EQ(PartSources().Count(), 1);
  TLirnData& main = *PartSources().GetItem(0);
  EXPECT_EQ(main.Alias, "A");
  EXPECT_EQ(main.Kind, rdtQuery);
  EXPECT_EQ(FieldsOf(main), "id:I,region:S,city:S,sale_date:D,amount:F,qty:I,paid:B,note:S,created:D,big:I");
  EXPECT_TRUE(main.Active());
  EXPECT_EQ(run_->FMainQueryNo, 1);

  // Without LINK both are "A"; "B" finds the second by position.
  ASSERT_TRUE(Script("-RepQ \"select id from sales\" -RepQ \"select sale_id from sales_detail\""));
  ASSERT_EQ(PartSources().Count(), 2);
  EXPECT_EQ(PartSources().GetItem(1)->Alias, "A");
  EXPECT_EQ(Source("B"), PartSources().GetItem(1));

  ASSERT_TRUE(Script("-RepQ \"select id from sales\" -Link id sale_id "
                     "-RepQ \"select sale_id from sales_detail\""));
  ASSERT_EQ(PartSources().Count(), 2);
  EXPECT_EQ(PartSources().GetItem(1)->Alias, "B");
  const TReportPart& part = *run_->FCurPart;
  ASSERT_GE(part.FLinkKeys.size(), 1u);
  EXPECT_EQ(part.FLinkKeys[0].First, std::vector<std::string>{"id"});
  EXPECT_EQ(part.FLinkKeys[0].Second, std::vector<std::string>{"sale_id"});
  EXPECT_EQ(part.FLinkKeys[0].PairCount, 1);
  EXPECT_EQ(part.FQueryNo, 2);

  // Links and their names are not limited in number.
  std::string script, names;
  for (int i = 0; i < 12; ++i) names += (i ? "," : "") + std::string("k") + std::to_string(i);
  for (int i = 0; i < 16; ++i) script += " -Link " + names + " " + names;
  ASSERT_TRUE(Script(script));
  ASSERT_EQ(run_->FCurPart->FLinkKeys.size(), 16u);
  EXPECT_EQ(run_->FCurPart->FLinkKeys[15].PairCount, 12);

  ASSERT_TRUE(Script("-RepQ \"\""));
  ASSERT_EQ(PartSources().Count(), 1);
  EXPECT_EQ(PartSources().GetItem(0)->Kind, rdtHandle);
  EXPECT_EQ(FieldsOf(*PartSources().GetItem(0)), ":S");
}

TEST_F(LirnQueryKeys, ABadQueryEndsTheRunWithTheServersTextAndLeavesNothingOpen) {
  EXPECT_FALSE(Script("-RepQ \"select from where\""));
  EXPECT_NE(LastError().find("syntax"), std::string::npos) << LastError();
  for (int i = 0; i < PartSources().Count(); ++i) EXPECT_FALSE(PartSources().GetItem(i)->Active());
  EXPECT_FALSE(Script("-Open X \"select * from no_such_table\""));
  EXPECT_NE(LastError().find("no_such_table"), std::string::npos) << LastError();
  ASSERT_NE(Source("X"), nullptr);
  EXPECT_FALSE(Source("X")->Active());
}

// ---- FIELDS and VALS -----------------------------------------------------------------

TEST_F(LirnQueryKeys, FieldsAndValsMakeATypedHandTable) {
  ASSERT_TRUE(Script("-RepQ \"\" Fields \"Name, Sum f, D d, B b, N i\" "
                     "Vals \"x, 1.5, 05.03.2024, true, 7\" Vals \"NULL, NULL, null, NULL, NULL\" "
                     "Vals \"'y'\" Vals \"z, 2, , FALSE, 8, surplus\" Vals \"w, 1, no date\""));
  TLirnData& hand = *PartSources().GetItem(0);
  EXPECT_EQ(FieldsOf(hand), "Name:S,Sum:F,D:D,B:B,N:I");
  ASSERT_EQ(hand.RecordCount(), 5);
  EXPECT_DOUBLE_EQ(hand.FindField("D")->GetAsDateTime(), EncodeDate(2024, 3, 5));
  const char* const expected[] = {"x|1.5|05.03.2024|True|7", "-|-|-|-|-", "y|-|-|-|-", "z|2|-|False|8",
                                  "w|1|00:00:00|-|-"};
  hand.First();
  for (const char* record : expected) {
    EXPECT_EQ(RecordOf(hand), record);
    hand.Next();
  }
  EXPECT_TRUE(hand.Eof());

  ASSERT_TRUE(Script("-RepQ \"\" Fields \"Long Name xx\""));
  EXPECT_EQ(FieldsOf(*PartSources().GetItem(0)), "Long Name xx:S");

  EXPECT_FALSE(Script("-RepQ \"\" Fields \"First, Code x, Last\""));
  EXPECT_EQ(LastError(), "Для поля Code указан неизвестный тип X");
  EXPECT_EQ(FieldsOf(*PartSources().GetItem(0)), "First:S");
}

TEST_F(LirnQueryKeys, HandleQueryDecidesBetweenTheFieldsAndTheQuery) {
  ASSERT_TRUE(Script("-Let HandleQuery True -RepQ \"select * from no_such_table\" Fields \"a i\" Vals 5"));
  EXPECT_EQ(PartSources().GetItem(0)->Kind, rdtHandle);
  EXPECT_EQ(RecordOf(*PartSources().GetItem(0)), "5");
  ASSERT_TRUE(Script("-RepQ \"select id from sales order by id\" Fields \"a i\" Vals 5"));
  EXPECT_EQ(PartSources().GetItem(0)->Kind, rdtQuery);
  EXPECT_EQ(FieldsOf(*PartSources().GetItem(0)), "id:I");
  EXPECT_EQ(RecordOf(*PartSources().GetItem(0)), "1");
}

TEST_F(LirnQueryKeys, ManyValuesAndFieldsAreTaken) {
  std::string fields, script = "-Open Big \"\" Fields \"";
  for (int i = 0; i < 1000; ++i) fields += (i ? ", f" : "f") + std::to_string(i) + " i";
  script += fields + "\"";
  for (int i = 0; i < 10000; ++i) script += " Vals " + std::to_string(i);
  ASSERT_TRUE(Script(script));
  TLirnData& big = *Source("Big");
  EXPECT_EQ(big.Fields.Count(), 1000);
  EXPECT_EQ(big.RecordCount(), 10000);
}

// ---- OPEN, CASH, CLOSE -------------------------------------------------------------------

TEST_F(LirnQueryKeys, OpenAgainReusesTheSourceAndItsFields) {
  ASSERT_TRUE(Script("-Open X \"\" Fields \"a\" Vals 1 -Open x \"\" Fields \"b i\" Vals \"2, 3\""));
  ASSERT_EQ(run_->FDatas.Count(), 1);
  EXPECT_EQ(FieldsOf(*Source("X")), "a:S,b:I");
  EXPECT_EQ(Source("X")->RecordCount(), 1);
  EXPECT_EQ(RecordOf(*Source("X")), "2|3");
  EXPECT_EQ(PartSources().Count(), 0);

  ASSERT_TRUE(Script("-RepQ \"select 1 as one\" -Open X \"\" Fields a -Close nobody -Close A -Close x"));
  EXPECT_EQ(run_->FDatas.Count(), 0);
  EXPECT_EQ(PartSources().Count(), 1);
}

TEST_F(LirnQueryKeys, CashKeepsTheTextsOfTheListedFieldsInOrder) {
  ASSERT_TRUE(Script("-Open R \"select id, region, city from sales order by region desc, id\" "
                     "Cash \"id, region\" Ordered region Desc"));
  TLirnData& source = *Source("R");
  ASSERT_TRUE(source.Cached);
  ASSERT_NE(source.Cash, nullptr);
  TCashRecs& cash = *source.Cash;
  EXPECT_EQ(cash.FieldCount, 2);
  EXPECT_EQ(cash.FieldNames, (std::vector<std::string>{"ID", "REGION"}));
  EXPECT_EQ(cash.VarTypes, (std::vector<std::int32_t>{varInteger, varString}));
  EXPECT_EQ(cash.OrderField, 1);
  EXPECT_FALSE(cash.Ascending);
  ASSERT_EQ(cash.Count(), 24);
  EXPECT_EQ(VarToStr(cash.GetItem(0)->Value), "10");
  EXPECT_EQ(VarToStr(cash.GetItem(1)->Value), "Юг");
  EXPECT_EQ(VarToStr(cash.GetItem(23)->Value), "Восток");
  EXPECT_TRUE(source.Eof());

  ASSERT_TRUE(Script("-Open R \"select id, region, city from sales\" Cash \"id, region\" Ordered city"));
  EXPECT_EQ(Source("R")->Cash->OrderField, -1);
  EXPECT_TRUE(Source("R")->Cash->Ascending);

  // More cached fields than the old fixed table held.
  std::string columns, list;
  for (int i = 0; i < 60; ++i) {
    columns += (i ? ", " : "") + std::to_string(i) + " as c" + std::to_string(i);
    list += (i ? "," : "") + std::string("c") + std::to_string(i);
  }
  ASSERT_TRUE(Script("-Open W \"select " + columns + "\" Cash \"" + list + "\" Ordered c59"));
  EXPECT_EQ(Source("W")->Cash->FieldCount, 60);
  EXPECT_EQ(Source("W")->Cash->OrderField, 59);
  EXPECT_EQ(VarToStr(Source("W")->Cash->GetItem(59)->Value), "59");
}

// ---- REC, INSERT, FIELDSOFTABLE, FIELDSFROM --------------------------------------------------

TEST_F(LirnQueryKeys, RecMovesASourceByHand) {
  const struct {
    const char* moves;
    const char* record;
  } cases[] = {
      {"-Rec A Next", "2"},
      {"-Rec A Next -Rec a next -Rec A First", "1"},
      {"-Rec A Next -Rec A Back", "2"},
      {"-Rec Nobody Next", "1"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Script(std::string("-RepQ \"select id from sales order by id\" ") + c.moves)) << c.moves;
    EXPECT_EQ(RecordOf(*PartSources().GetItem(0)), c.record) << c.moves;
  }
}

TEST_F(LirnQueryKeys, InsertAddsARecordAndOpensAnEmptyTable) {
  ASSERT_TRUE(Script("-Open H \"\" Fields \"a, b i\" -Insert h \"x, 5\" -Insert H \"y, 6\" "
                     "-Insert Nobody \"z, 7\""));
  TLirnData& hand = *Source("H");
  EXPECT_TRUE(hand.Active());
  EXPECT_EQ(hand.RecordCount(), 2);
  EXPECT_EQ(RecordOf(hand), "x|5");
}

TEST_F(LirnQueryKeys, FieldsOfTableTakeTheReducedTypesOfTheColumns) {
  ASSERT_TRUE(Script("-RepQ \"\" FieldsOfTable all_types Vals \"1, 2\""));
  TLirnData& hand = *PartSources().GetItem(0);
  EXPECT_EQ(hand.Kind, rdtHandle);
  EXPECT_EQ(FieldsOf(hand),
            "c_small:I,c_int:I,c_big:I,c_serial:I,c_bool:B,c_double:F,c_numeric:F,c_date:D,"
            "c_time:D,c_stamp:D,c_text:S,c_varchar:S,c_char:S,c_bytes:S");
  EXPECT_EQ(hand.RecordCount(), 1);
}

TEST_F(LirnQueryKeys, FieldsFromTakeTheirDescriptionFromRecords) {
  const std::string describe =
      "-Open F \"select * from field_desc\" -RepQ \"\" FieldsFrom f Name \"[F.name]\" Type \"[F.type]\" "
      "Nullable \"[F.nullable]\" ValueLen ";
  ASSERT_TRUE(Script(describe + "\"[F.valuelen]\" Filter \"[F.filter]\" Vals \"1, a\""));
  TLirnData& hand = *PartSources().GetItem(0);
  EXPECT_EQ(FieldsOf(hand), "Код:I,Имя:S,Сумма:F,Дата:D");
  const struct {
    bool nullable;
    std::int32_t length;
    const char* filter;
  } expected[] = {{false, 4, "BIN"}, {true, -1, ""}, {false, 4, "BIN"}, {true, -1, ""}};
  for (int i = 0; i < 4; ++i) {
    const TLirnField& field = *hand.Fields.GetItem(i);
    EXPECT_EQ(field.Nullable, expected[i].nullable) << i;
    EXPECT_EQ(field.ValueLength, expected[i].length) << i;
    EXPECT_EQ(field.Filter, expected[i].filter) << i;
  }
  EXPECT_EQ(hand.RecordCount(), 1);

  ASSERT_TRUE(Script("-RepQ \"\" FieldsFrom Nobody Name \"x\""));
  EXPECT_EQ(PartSources().GetItem(0)->Fields.Count(), 0);
  EXPECT_FALSE(Script(describe + "\"\""));
  EXPECT_NE(LastError().find("Ошибка: "), std::string::npos) << LastError();
}

// ---- SKIPRECORDS, REFRESHBY, SAVETOFILE ---------------------------------------------------

TEST_F(LirnQueryKeys, SkipRefreshAndSaveSettingsReachTheSource) {
  ASSERT_TRUE(Script("-RepQ \"select id from sales\" SkipRecords \"1 = 1\" "
                     "-Open X \"select 1\" SkipRecords \"1 = 1\" RefreshBy EachRec "
                     "-Open Y \"select 2\" RefreshBy 1"));
  TLirnData& main = *PartSources().GetItem(0);
  ASSERT_NE(main.SkipFormula, nullptr);
  main.First();
  EXPECT_TRUE(main.Eof());
  EXPECT_EQ(main.RefreshLevel, -2);
  EXPECT_EQ(Source("X")->SkipFormula, nullptr);
  EXPECT_EQ(Source("X")->RefreshLevel, -1);
  EXPECT_EQ(Source("X")->RefreshFormat, "select 1");
  EXPECT_EQ(Source("Y")->RefreshLevel, 1);

  const std::string saved = dir_ + "/q.sql";
  ASSERT_TRUE(Script("-RepQ \"select id from sales\" SaveToFile " + saved));
  std::ifstream in(saved, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "select id from sales");

  // A file that cannot be written is said, and the query still runs.
  const std::string lost = dir_ + "/no/such/folder/q.sql";
  ASSERT_TRUE(Script("-RepQ \"select id from sales\" SaveToFile " + lost));
  EXPECT_TRUE(PartSources().GetItem(0)->Active());
  EXPECT_NE(OutText().find(lost + ": "), std::string::npos) << OutText();

  for (const char* bad : {"-RepQ \"select 1\" RefreshBy x", "-SQLTimeout x"}) {
    EXPECT_FALSE(Script(std::string(bad) + " -Let Z 1")) << bad;
    EXPECT_NE(LastError().find("\"x\""), std::string::npos) << LastError();
    EXPECT_EQ(pars_->Defs.GetVarValue("Z"), "");
  }
}

// ---- EXEC, TRYEXEC, SQLTIMEOUT, DB --------------------------------------------------------

TEST_F(LirnQueryKeys, ExecEndsTheRunOnAnErrorAndTryExecKeepsIt) {
  EXPECT_FALSE(Script("-Exec \"select bad_apostrophe()\" -Let Z 1"));
  EXPECT_EQ(LastError().rfind("Ошибка: ", 0), 0u) << LastError();
  EXPECT_NE(LastError().find("it's bad"), std::string::npos) << LastError();
  EXPECT_NE(LastErrText().find("it''s bad"), std::string::npos) << LastErrText();
  EXPECT_EQ(LastErrText().back(), ' ');
  EXPECT_EQ(pars_->Defs.GetVarValue("Z"), "");

  ASSERT_TRUE(Script("-TryExec \"select bad_apostrophe()\" -Let Z 1"));
  EXPECT_NE(LastErrText().find("it''s bad"), std::string::npos) << LastErrText();
  EXPECT_EQ(pars_->Defs.GetVarValue("Z"), "1");
  ASSERT_TRUE(Script("-Showing All -TryExec \"select bad_apostrophe()\" -TryExec \"select 1\""));
  EXPECT_EQ(LastErrText(), "");
  EXPECT_NE(OutText().find("TryExec error"), std::string::npos) << OutText();
  EXPECT_NE(OutText().find("Делаю: select 1"), std::string::npos) << OutText();

  ASSERT_TRUE(Script("-Showing All -OnSQL Q -Exec \"insert into copy_two values (1, 'a')\""));
  EXPECT_NE(OutText().find("Делаю: Q\r\n"), std::string::npos) << OutText();
  EXPECT_EQ(OutText().find("insert into"), std::string::npos) << OutText();
  EXPECT_EQ(Scalar("select count(*) from copy_two").AsInteger(), 1);

  // The statement is written first; a file that cannot be written stops it.
  const std::string saved = dir_ + "/exec.sql";
  ASSERT_TRUE(Script("-Exec \"insert into copy_two values (2, 'b')\" SaveToFile " + saved));
  EXPECT_EQ(Scalar("select count(*) from copy_two").AsInteger(), 2);
  EXPECT_FALSE(Script("-TryExec \"insert into copy_two values (3, 'c')\" SaveToFile " + dir_ + "/no/x.sql"));
  EXPECT_EQ(Scalar("select count(*) from copy_two").AsInteger(), 2);
}

TEST_F(LirnQueryKeys, SQLTimeoutCancelsALongStatement) {
  EXPECT_FALSE(Script("-SQLTimeout 1 -Exec \"select pg_sleep(3)\""));
  EXPECT_EQ(LastError().rfind("Ошибка: ", 0), 0u) << LastError();
  EXPECT_NE(LastError().find("cancel"), std::string::npos) << LastError();
}

TEST_F(LirnQueryKeys, DBSetsTheDatabaseNameAndShowsNoPassword) {
  // The trace of the keys shows the other arguments only.
  ASSERT_TRUE(Script("-Showing All -Debug -DB Other user secret_word -Exec \"select 1\""));
  EXPECT_EQ(run_->FDBName, "Other");
  EXPECT_EQ(OutText().find("secret_word"), std::string::npos) << OutText();
  EXPECT_NE(OutText().find("-DB Other user ***"), std::string::npos) << OutText();
  ASSERT_TRUE(Script("-DBQ Third"));
  EXPECT_EQ(run_->FDBName, "Third");
}

// ---- INSERTINTOTABLE -------------------------------------------------------------------

TEST_F(LirnQueryKeys, InsertIntoTableCopiesASourceOrSaysWhyNot) {
  const std::string three = "-Open Q \"\" Fields \"code i, name, extra\" Vals \"1, a, x\" Vals \"2, b, y\" ";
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
  EXPECT_NE(LastErrText().find("no_table", opening.size()), std::string::npos) << LastErrText();

  ASSERT_TRUE(Script("-Open S \"select g as code, 'n' || g as name from generate_series(1, 5) g\" "
                     "-InsertIntoTable S copy_target"));
  EXPECT_EQ(VarToStr(Scalar("select string_agg(code::text, ',' order by code) from copy_target")), "1,2,3");
  const std::string posting = "Ошибка вставки в \"copy_target\" записи номер 4\r\nпри выполнении Post";
  EXPECT_EQ(LastErrText().substr(0, posting.size()), posting) << LastErrText();
}

}  // namespace
}  // namespace qel
