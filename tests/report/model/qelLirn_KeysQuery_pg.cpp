// The query and data keys and the SQL statement keys run as key scripts
// against the server: main queries and their links, hand tables from field
// lists, table fields and describing records, run sources with their cache,
// moving and closing sources, statements with their errors, and the copy of
// a source into a table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/rtl/codepages.h"
#include "report/model/qelLirn_Run.h"
#include "tests/report/model/lirn_query_fixture.h"

namespace qel {
namespace {

TEST_F(LirnQueryKeys, EveryQueryAndDataKeyHasItsHandlers) {
  const std::vector<TKeys> missing = KeysMissingHandlers();
  for (const TKeys key : missing) {
    // Only these four stretches of the key table are judged here; a key outside them may lack
    // handlers without failing this test. The bounds compare positions in TKeys, so a key added or
    // moved there can enter or leave the check unnoticed.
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
  // FieldsOf lists the fields as name:letter in column order, so this literal pins the order of
  // the columns as well as their reduced types.
  EXPECT_EQ(FieldsOf(main), "id:I,region:S,city:S,sale_date:D,amount:F,qty:I,paid:B,note:S,created:D,big:I");
  EXPECT_TRUE(main.Active());
  EXPECT_EQ(run_->FMainQueryNo, 1);

  // Without LINK both are "A"; "B" finds the second by position.
  ASSERT_TRUE(Script("-RepQ \"select id from sales\" -RepQ \"select sale_id from sales_detail\""));
  ASSERT_EQ(PartSources().Count(), 2);
  EXPECT_EQ(PartSources().GetItem(1)->Alias, "A");
  EXPECT_EQ(Source("B"), PartSources().GetItem(1));

  // LINK stands between the two main queries. Its first argument goes to First and its second to
  // Second, and with it in place the second source gets a letter of its own, "B", where the script
  // without LINK gave "A" again.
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
  // The names k0 to k11 belong to no query, and the script below holds links alone, without any
  // RepQ. It must still succeed, so a link is stored by its names and does not need its sources to
  // exist yet. The sixteenth link must keep all twelve pairs.
  for (int i = 0; i < 12; ++i) names += (i ? "," : "") + std::string("k") + std::to_string(i);
  for (int i = 0; i < 16; ++i) script += " -Link " + names + " " + names;
  ASSERT_TRUE(Script(script));
  ASSERT_EQ(run_->FCurPart->FLinkKeys.size(), 16u);
  EXPECT_EQ(run_->FCurPart->FLinkKeys[15].PairCount, 12);

  // An empty query text is no error. It makes a hand table instead of a server query, with a
  // single string field that has no name.
  ASSERT_TRUE(Script("-RepQ \"\""));
  ASSERT_EQ(PartSources().Count(), 1);
  EXPECT_EQ(PartSources().GetItem(0)->Kind, rdtHandle);
  EXPECT_EQ(FieldsOf(*PartSources().GetItem(0)), ":S");
}

TEST_F(LirnQueryKeys, ABadQueryEndsTheRunWithTheServersTextAndLeavesNothingOpen) {
  EXPECT_FALSE(Script("-RepQ \"select from where\""));
  EXPECT_NE(LastError().find("syntax"), std::string::npos) << LastError();
  // The loop accepts a failed main query either as a source left closed or as no source at all;
  // what matters is that nothing stays active.
  for (int i = 0; i < PartSources().Count(); ++i) EXPECT_FALSE(PartSources().GetItem(i)->Active());
  EXPECT_FALSE(Script("-Open X \"select * from no_such_table\""));
  EXPECT_NE(LastError().find("no_such_table"), std::string::npos) << LastError();
  // A named source stays registered although its query failed, so it can be found by name
  // afterwards but is not open.
  ASSERT_NE(Source("X"), nullptr);
  EXPECT_FALSE(Source("X")->Active());
}

// ---- FIELDS and VALS -----------------------------------------------------------------

TEST_F(LirnQueryKeys, FieldsAndValsMakeATypedHandTable) {
  // The five Vals cover a full record, NULL in either letter case, a short list, an empty item
  // with one value too many, and a text that is no date.
  ASSERT_TRUE(Script("-RepQ \"\" Fields \"Name, Sum f, D d, B b, N i\" "
                     "Vals \"x, 1.5, 05.03.2024, true, 7\" Vals \"NULL, NULL, null, NULL, NULL\" "
                     "Vals \"'y'\" Vals \"z, 2, , FALSE, 8, surplus\" Vals \"w, 1, no date\""));
  TLirnData& hand = *PartSources().GetItem(0);
  EXPECT_EQ(FieldsOf(hand), "Name:S,Sum:F,D:D,B:B,N:I");
  ASSERT_EQ(hand.RecordCount(), 5);
  // Read before First is called: after the script the cursor already stands on the first record,
  // the one holding 05.03.2024.
  EXPECT_DOUBLE_EQ(hand.FindField("D")->GetAsDateTime(), EncodeDate(2024, 3, 5));
  // A null shows as "-". Missing and empty items become null, quotes around a text are dropped and
  // the sixth value is ignored. The unreadable date of the last record is not null: it comes out
  // as 00:00:00, a zero date.
  const char* const expected[] = {"x|1.5|05.03.2024|True|7", "-|-|-|-|-", "y|-|-|-|-", "z|2|-|False|8",
                                  "w|1|00:00:00|-|-"};
  hand.First();
  for (const char* record : expected) {
    EXPECT_EQ(RecordOf(hand), record);
    hand.Next();
  }
  EXPECT_TRUE(hand.Eof());

  // The last word is taken as the type when it is a single letter. The two letters "xx" therefore
  // stay in the name and the field gets the default type, string.
  ASSERT_TRUE(Script("-RepQ \"\" Fields \"Long Name xx\""));
  EXPECT_EQ(FieldsOf(*PartSources().GetItem(0)), "Long Name xx:S");

  // Here the single letter x is read as a type and refused, shown in upper case in the message.
  // Fields are added one by one, so First is already there when Code fails, and Last is never
  // reached.
  EXPECT_FALSE(Script("-RepQ \"\" Fields \"First, Code x, Last\""));
  EXPECT_EQ(LastError(), "Для поля Code указан неизвестный тип X");
  EXPECT_EQ(FieldsOf(*PartSources().GetItem(0)), "First:S");
}

TEST_F(LirnQueryKeys, HandleQueryDecidesBetweenTheFieldsAndTheQuery) {
  // With HandleQuery set the query text must not reach the server, or the unknown table would end
  // the script with an error. The hand table is filled from Fields and Vals instead.
  ASSERT_TRUE(Script("-Let HandleQuery True -RepQ \"select * from no_such_table\" Fields \"a i\" Vals 5"));
  EXPECT_EQ(PartSources().GetItem(0)->Kind, rdtHandle);
  EXPECT_EQ(RecordOf(*PartSources().GetItem(0)), "5");
  // Without the variable the query wins: the field a and the value 5 are passed over, and the
  // record shown is the first id of the table.
  ASSERT_TRUE(Script("-RepQ \"select id from sales order by id\" Fields \"a i\" Vals 5"));
  EXPECT_EQ(PartSources().GetItem(0)->Kind, rdtQuery);
  EXPECT_EQ(FieldsOf(*PartSources().GetItem(0)), "id:I");
  EXPECT_EQ(RecordOf(*PartSources().GetItem(0)), "1");
}

TEST_F(LirnQueryKeys, ManyValuesAndFieldsAreTaken) {
  std::string fields, script = "-Open Big \"\" Fields \"";
  for (int i = 0; i < 1000; ++i) fields += (i ? ", f" : "f") + std::to_string(i) + " i";
  script += fields + "\"";
  // Each Vals gives one value for a thousand fields, so a record much shorter than the field list
  // must be accepted as well.
  for (int i = 0; i < 10000; ++i) script += " Vals " + std::to_string(i);
  ASSERT_TRUE(Script(script));
  TLirnData& big = *Source("Big");
  EXPECT_EQ(big.Fields.Count(), 1000);
  EXPECT_EQ(big.RecordCount(), 10000);
}

// ---- OPEN, CASH, CLOSE -------------------------------------------------------------------

TEST_F(LirnQueryKeys, OpenAgainReusesTheSourceAndItsFields) {
  // The second Open finds X under the name x, as names are compared without regard to case. Field
  // a stays and b is added after it, but the records start afresh: the old record 1 is gone and
  // "2, 3" fills both fields.
  ASSERT_TRUE(Script("-Open X \"\" Fields \"a\" Vals 1 -Open x \"\" Fields \"b i\" Vals \"2, 3\""));
  ASSERT_EQ(run_->FDatas.Count(), 1);
  EXPECT_EQ(FieldsOf(*Source("X")), "a:S,b:I");
  EXPECT_EQ(Source("X")->RecordCount(), 1);
  EXPECT_EQ(RecordOf(*Source("X")), "2|3");
  // Sources made by Open are kept in the run's FDatas, not among the part's main queries.
  EXPECT_EQ(PartSources().Count(), 0);

  // Close takes away opened sources alone. An unknown name is passed over without an error, and A,
  // being a main query, stays in the part; only X goes.
  ASSERT_TRUE(Script("-RepQ \"select 1 as one\" -Open X \"\" Fields a -Close nobody -Close A -Close x"));
  EXPECT_EQ(run_->FDatas.Count(), 0);
  EXPECT_EQ(PartSources().Count(), 1);
}

TEST_F(LirnQueryKeys, CashKeepsTheTextsOfTheListedFieldsInOrder) {
  // The city is queried but not listed, so it must not appear in the cache.
  ASSERT_TRUE(Script("-Open R \"select id, region, city from sales order by region desc, id\" "
                     "Cash \"id, region\" Ordered region Desc"));
  TLirnData& source = *Source("R");
  ASSERT_TRUE(source.Cached);
  ASSERT_NE(source.Cash, nullptr);
  TCashRecs& cash = *source.Cash;
  EXPECT_EQ(cash.FieldCount, 2);
  EXPECT_EQ(cash.FieldNames, (std::vector<std::string>{"ID", "REGION"}));
  EXPECT_EQ(cash.VarTypes, (std::vector<std::int32_t>{varInteger, varString}));
  // OrderField is an index into the listed fields, not into the query's columns: region is second
  // in "id, region", which gives 1.
  EXPECT_EQ(cash.OrderField, 1);
  EXPECT_FALSE(cash.Ascending);
  // The values lie in one flat list, record after record. Two fields of 12 records make 24 items,
  // and field f of record r is item r * 2 + f, so item 23 is the region of the last record.
  ASSERT_EQ(cash.Count(), 24);
  EXPECT_EQ(VarToStr(cash.GetItem(0)->Value), "10");
  EXPECT_EQ(VarToStr(cash.GetItem(1)->Value), "Юг");
  EXPECT_EQ(VarToStr(cash.GetItem(23)->Value), "Восток");
  // Filling the cache reads the source to its end and does not rewind it.
  EXPECT_TRUE(source.Eof());

  // Ordering by a field that is not cached is no error; it leaves -1, which users of OrderField
  // must expect before indexing with it.
  ASSERT_TRUE(Script("-Open R \"select id, region, city from sales\" Cash \"id, region\" Ordered city"));
  EXPECT_EQ(Source("R")->Cash->OrderField, -1);
  EXPECT_TRUE(Source("R")->Cash->Ascending);

  // More cached fields than the old fixed table held.
  std::string columns, list;
  // Column ci holds the number i, so with a single record the item at index 59 must read "59".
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
  // The moves start from the first record of a freshly opened query, and the ids run upwards from
  // 1. Back does not undo Next: after both the record is still 2. Source and move names are taken
  // in any case, and an unknown source leaves A where it was.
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
  // No Vals has opened H, so the first Insert must open it. The cursor is left on the first record
  // after both inserts, and the insert into an unknown source is skipped without ending the run.
  ASSERT_TRUE(Script("-Open H \"\" Fields \"a, b i\" -Insert h \"x, 5\" -Insert H \"y, 6\" "
                     "-Insert Nobody \"z, 7\""));
  TLirnData& hand = *Source("H");
  EXPECT_TRUE(hand.Active());
  EXPECT_EQ(hand.RecordCount(), 2);
  EXPECT_EQ(RecordOf(hand), "x|5");
}

// The same check runs again under LirnProgramTables, so a change to it has to hold for both
// fixtures.
TEST_F(LirnQueryKeys, FieldsOfTableTakeTheReducedTypesOfTheColumns) { CheckFieldsOfTable(); }

TEST_F(LirnQueryKeys, FieldsFromTakeTheirDescriptionFromRecords) {
  // The text stops after ValueLen so that each script can supply its own value for it: a good one
  // first, then an empty one that must fail.
  const std::string describe =
      "-Open F \"select * from field_desc\" -RepQ \"\" FieldsFrom f Name \"[F.name]\" Type \"[F.type]\" "
      "Nullable \"[F.nullable]\" ValueLen ";
  // The bracketed formulas are worked out anew for each record of F, so its four records describe
  // four fields. Vals then fills only the first two of them.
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

  // An unknown describing source gives a table without fields and the run goes on, whereas an
  // empty value length, below, ends it with an error.
  ASSERT_TRUE(Script("-RepQ \"\" FieldsFrom Nobody Name \"x\""));
  EXPECT_EQ(PartSources().GetItem(0)->Fields.Count(), 0);
  EXPECT_FALSE(Script(describe + "\"\""));
  EXPECT_NE(LastError().find("Ошибка: "), std::string::npos) << LastError();
}

// ---- SKIPRECORDS, REFRESHBY, SAVETOFILE ---------------------------------------------------

TEST_F(LirnQueryKeys, SkipRefreshAndSaveSettingsReachTheSource) {
  // SkipRecords takes effect for the main query and is ignored for an opened source, while
  // RefreshBy is given to the opened ones.
  ASSERT_TRUE(Script("-RepQ \"select id from sales\" SkipRecords \"1 = 1\" "
                     "-Open X \"select 1\" SkipRecords \"1 = 1\" RefreshBy EachRec "
                     "-Open Y \"select 2\" RefreshBy 1"));
  TLirnData& main = *PartSources().GetItem(0);
  ASSERT_NE(main.SkipFormula, nullptr);
  // The formula 1 = 1 holds for every record, so First skips them all and lands at the end.
  main.First();
  EXPECT_TRUE(main.Eof());
  // RefreshLevel is -2 when no RefreshBy is given and -1 for EachRec; a number is taken as the
  // level itself.
  EXPECT_EQ(main.RefreshLevel, -2);
  EXPECT_EQ(Source("X")->SkipFormula, nullptr);
  EXPECT_EQ(Source("X")->RefreshLevel, -1);
  EXPECT_EQ(Source("X")->RefreshFormat, "select 1");
  EXPECT_EQ(Source("Y")->RefreshLevel, 1);

  const std::string saved = dir_ + "/q.sql";
  ASSERT_TRUE(Script("-RepQ \"select id from sales\" SaveToFile " + saved));
  // Opened as binary so that the comparison is byte for byte: the file holds the query text with
  // no line break or mark added.
  std::ifstream in(saved, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "select id from sales");

  // A file that cannot be written is said, and the query still runs.
  const std::string lost = dir_ + "/no/such/folder/q.sql";
  ASSERT_TRUE(Script("-RepQ \"select id from sales\" SaveToFile " + lost));
  EXPECT_TRUE(PartSources().GetItem(0)->Active());
  EXPECT_NE(OutText().find(lost + ": "), std::string::npos) << OutText();

  // A bad argument must end the run before the next key, so Z stays unset, and the message must
  // quote the value it refused.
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
  // The two texts differ: LastError keeps the server's apostrophe as it is, while LastErrText has
  // it doubled and ends with a blank.
  EXPECT_NE(LastErrText().find("it''s bad"), std::string::npos) << LastErrText();
  EXPECT_EQ(LastErrText().back(), ' ');
  EXPECT_EQ(pars_->Defs.GetVarValue("Z"), "");

  ASSERT_TRUE(Script("-TryExec \"select bad_apostrophe()\" -Let Z 1"));
  EXPECT_NE(LastErrText().find("it''s bad"), std::string::npos) << LastErrText();
  EXPECT_EQ(pars_->Defs.GetVarValue("Z"), "1");
  // A TryExec that succeeds clears the error text left by the one before it, so the text speaks of
  // the latest statement only. The earlier failure is still seen in the output.
  ASSERT_TRUE(Script("-Showing All -TryExec \"select bad_apostrophe()\" -TryExec \"select 1\""));
  EXPECT_EQ(LastErrText(), "");
  EXPECT_NE(OutText().find("TryExec error"), std::string::npos) << OutText();
  EXPECT_NE(OutText().find("Делаю: select 1"), std::string::npos) << OutText();

  // The text given by OnSQL replaces the statement in the output alone; the count below shows that
  // the insert itself was run.
  ASSERT_TRUE(Script("-Showing All -OnSQL Q -Exec \"insert into copy_two values (1, 'a')\""));
  EXPECT_NE(OutText().find("Делаю: Q\r\n"), std::string::npos) << OutText();
  EXPECT_EQ(OutText().find("insert into"), std::string::npos) << OutText();
  EXPECT_EQ(Scalar("select count(*) from copy_two").AsInteger(), 1);

  // The statement is written first; a file that cannot be written stops it.
  const std::string saved = dir_ + "/exec.sql";
  ASSERT_TRUE(Script("-Exec \"insert into copy_two values (2, 'b')\" SaveToFile " + saved));
  EXPECT_EQ(Scalar("select count(*) from copy_two").AsInteger(), 2);
  // TryExec forgives an error of the statement, not one of the file: the run ends, and the count
  // stays at 2 because row 3 was never sent.
  EXPECT_FALSE(Script("-TryExec \"insert into copy_two values (3, 'c')\" SaveToFile " + dir_ + "/no/x.sql"));
  EXPECT_EQ(Scalar("select count(*) from copy_two").AsInteger(), 2);
}

TEST_F(LirnQueryKeys, SQLTimeoutCancelsALongStatement) {
  // The statement would succeed if left to finish its three seconds, so the failure can come only
  // from the limit. The word "cancel" is the server's own, which ties this check to the language
  // of its messages.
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

TEST_F(LirnQueryKeys, InsertIntoTableCopiesASourceOrSaysWhyNot) { CheckInsertIntoTable(); }

// ---- The program's own table objects ---------------------------------------------------

TEST_F(LirnProgramTables, StatementsAndTablesAreTheDataLayersOwn) {
  std::unique_ptr<TComponent> owner(Create<TComponent>(nullptr));
  // The table is declared after its owner and so is destroyed first. In the other order the owner
  // would free the table it still holds, and this pointer would free it again.
  std::unique_ptr<TDataSet> table(RootEnv->DataSets->CreateDataSet(dskLocation, owner.get()));
  // The cast proves that the data set factory makes the program's own class under this fixture.
  EXPECT_NE(dynamic_cast<TQELZeosTLocation*>(table.get()), nullptr);
  ASSERT_TRUE(Script("-Exec \"insert into copy_two values (9, 'z')\""));
  EXPECT_EQ(Scalar("select count(*) from copy_two where code = 9").AsInteger(), 1);
  EXPECT_FALSE(Script("-SQLTimeout 1 -Exec \"select pg_sleep(3)\""));
  EXPECT_NE(LastError().find("cancel"), std::string::npos) << LastError();
}

TEST_F(LirnProgramTables, FieldsOfTableReadsTheTable) { CheckFieldsOfTable(); }

TEST_F(LirnProgramTables, InsertIntoTableWritesTheTable) {
  CheckInsertIntoTable();
  // Columns no pair names take the table's defaults.
  ASSERT_TRUE(Script("-Open S \"select 7 as c_int\" -InsertIntoTable S all_types DestFields c_int "
                     "SourceFields c_int"));
  EXPECT_EQ(LastErrText(), "");
  EXPECT_EQ(Scalar("select count(*) from all_types where c_int = 7 and c_serial > 0 and c_text is null")
                .AsInteger(),
            1);
}

TEST_F(LirnProgramTables, InsertIntoTableQuotesColumnNamesAsTheServerDoes) {
  // Run as a stored job runs it; the key leaves its error text behind.
  std::vector<std::string> said;
  // The field names are also the column names, as no DestFields is given. Both need quotes in the
  // server's SQL: Order is a reserved word, and unquoted names are folded to lower case.
  const bool done = RunLirnJob(
      "-Open S \"\" Fields \"Order i, Сумма f\" Vals \"1, 2.5\" "
      "-InsertIntoTable S quoted_names -Showing All -Mes \"copied:[%LastErrText]\"",
      [&said](const std::string& text) { said.push_back(text); }, nullptr);
  ASSERT_TRUE(done);
  std::string all;
  for (const std::string& text : said) all += text + "\n";
  // The whole text must match, so a copy that failed would be noticed here: its error text would
  // follow the colon.
  EXPECT_NE(std::find(said.begin(), said.end(), "copied:"), said.end()) << all;
  EXPECT_EQ(Scalar("select count(*) from quoted_names where \"Order\" = 1 and \"Сумма\" = 2.5")
                .AsInteger(),
            1);
}

// A report whose query fails at its fifth row, run as a stored job, then a
// save on the same connection: the run ends with its error said, and the
// save commits (the reading the report began is over and nothing of it
// stays on the connection).
TEST_F(LirnProgramTables, AReportWhoseQueryFailsAtItsFifthRowLeavesTheConnectionToASave) {
  std::vector<std::string> said;
  // At g = 5 the divisor g - 5 becomes zero, so the server can deliver ids 1 to 4 before the query
  // fails.
  const bool done = RunLirnJob("-Out \"" + dir_ + "/failed.txt\" -RepQ \"select g as id, 1 / (g - 5) as v "
                               "from generate_series(1, 10) g\" -ShowIng All -Mes \"[A.id]\"",
                               [&said](const std::string& text) { said.push_back(text); }, nullptr);
  EXPECT_FALSE(done);
  bool errorSaid = false;
  // Tests for the prefix alone, since the rest of the message is the server's.
  for (const std::string& text : said) errorSaid |= text.rfind("Ошибка: ", 0) == 0;
  EXPECT_TRUE(errorSaid);

  connection_->StartTransaction();
  Sql("insert into copy_two values (5, 'saved')");
  EXPECT_NO_THROW(connection_->Commit());
  EXPECT_FALSE(connection_->InTransaction());
  // PostgreSQL answers a commit of a failed transaction with a rollback and no error, so a quiet
  // Commit proves little. A second connection sees committed rows only, and the count of 1 read
  // there is the real proof.
  std::unique_ptr<TZConnection> other = pgtest::ConnectToTestServer();
  TZQuery seen(nullptr);
  seen.SetConnection(other.get());
  // The table is named with its schema because this connection is a new one, without the settings
  // made on the fixture's own.
  seen.SQL()->SetText("select count(*) from " + schema_ + ".copy_two where name = 'saved'");
  seen.Open();
  EXPECT_EQ(seen.Fields()->Fields(0)->AsInteger(), 1);
}

}  // namespace
}  // namespace qel
