// Access rights read from rows of the server: each row one entry, in the
// rows' order, its fields by column name; missing columns and nulls take
// the defaults that restrict nothing by themselves; a new reading replaces
// the entries held before.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "application/qelaccessobj.h"
#include "platform/rtl/exceptions.h"
#include "platform/zdb/zconnection.h"
#include "platform/zdb/zdataset.h"
#include "tests/pgconnect.h"
#include "tests/pgtest.h"

namespace qel {
namespace {

struct ExpectedEntry {
  Integer id, parentId, formId, controlId, key;
  const char* name;
  bool allowed;
};

class AccessRowsTest : public ::testing::Test {
protected:
  void SetUp() override {
    QEL_NEED_PG();
    connection_ = pgtest::ConnectToTestServer();
    rights_.reset(Create<TQELAccessObjects>());
  }

  // The entries of the rows the statement answers.
  void Load(const std::string& sql) {
    std::unique_ptr<TZQuery> rows(Create<TZQuery>(nullptr));
    rows->SetConnection(connection_.get());
    rows->SQL()->SetText(sql);
    rows->Open();
    rights_->LoadEntries(rows.get());
  }

  void ExpectEntries(const std::vector<ExpectedEntry>& expected) {
    ASSERT_EQ(rights_->Count(), static_cast<int>(expected.size()));
    for (int i = 0; i < rights_->Count(); ++i) {
      SCOPED_TRACE(i);
      const TQELAccessObject* entry = rights_->Entry(i);
      EXPECT_EQ(entry->ID, expected[i].id);
      EXPECT_EQ(entry->ParentID, expected[i].parentId);
      EXPECT_EQ(entry->FormID, expected[i].formId);
      EXPECT_EQ(entry->ControlID, expected[i].controlId);
      EXPECT_EQ(entry->Key, expected[i].key);
      EXPECT_EQ(entry->Name, expected[i].name);
      EXPECT_EQ(entry->Allowed, expected[i].allowed);
    }
  }

  std::unique_ptr<TZConnection> connection_;
  std::unique_ptr<TQELAccessObjects> rights_;
};

TEST_F(AccessRowsTest, EachRowBecomesOneEntryInTheRowsOrder) {
  // The columns in an order of their own, in lower case as the server
  // names them; the third row's nulls.
  Load("SELECT * FROM (VALUES"
       " ('Журнал операций', -9997526, false, 3, 0, 0, -300200),"
       " ('Журнал операций@NOTE', -9997521, false, 4, 3, 131112, 0),"
       " (NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
       " ('Сотрудники', -9997527, true, 1, 0, 7, -300200)"
       ") AS t(name, typeid, allowed, id, parentid, formid, controlid)");
  ExpectEntries({
      {3, 0, 0, -300200, -9997526, "Журнал операций", false},
      {4, 3, 131112, 0, -9997521, "Журнал операций@NOTE", false},
      {0, 0, 0, 0, 0, "", false},
      {1, 0, 7, -300200, -9997527, "Сотрудники", true},
  });
  // The entries read answer as entries set by hand: the note column's
  // refusal lies below the journal's entry of the control -300200, for its
  // own kind of right only.
  EXPECT_FALSE(rights_->IsNameAllowed("Журнал операций [3000]", "Журнал операций@NOTE", -300200, -9997521));
  EXPECT_TRUE(rights_->IsNameAllowed("Журнал операций [3000]", "Журнал операций@NOTE", -300200, -9997526));
  EXPECT_TRUE(rights_->IsNameAllowed("Журнал операций [3000]", "Журнал операций@NOTE", 0, -9997521));
}

TEST_F(AccessRowsTest, MissingColumnsTakeTheirDefaults) {
  struct Case {
    const char* sql;
    ExpectedEntry entry;
  } cases[] = {
      // Without ALLOWED a row names a refusal.
      {"SELECT 'Отделы'::varchar AS name, -9997526 AS typeid",
       {0, 0, 0, 0, -9997526, "Отделы", false}},
      // Without NAME the entry matches nothing.
      {"SELECT 5 AS id, true AS allowed, 2 AS formid", {5, 0, 2, 0, 0, "", true}},
      // Another column of the same name prefix is no column of the entry.
      {"SELECT 'x' AS names, 9 AS ids, 8 AS typeid", {0, 0, 0, 0, 8, "", false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    Load(c.sql);
    ExpectEntries({c.entry});
  }
}

TEST_F(AccessRowsTest, ANewReadingReplacesTheEntriesHeldBefore) {
  Load("SELECT * FROM (VALUES (1, 'Отделы'), (2, 'Сотрудники')) AS t(id, name)");
  ASSERT_EQ(rights_->Count(), 2);
  Load("SELECT 7 AS id, 'Журнал операций' AS name, true AS allowed");
  ExpectEntries({{7, 0, 0, 0, 0, "Журнал операций", true}});
  // A user without rights: no entries, nothing restricted.
  Load("SELECT 1 AS id, 'x' AS name WHERE false");
  EXPECT_EQ(rights_->Count(), 0);
  // Rows that cannot be read leave no entry of the earlier reading.
  Load("SELECT 1 AS id, 'Отделы' AS name");
  std::unique_ptr<TZQuery> closed(Create<TZQuery>(nullptr));
  closed->SetConnection(connection_.get());
  closed->SQL()->SetText("SELECT 1 AS id");
  EXPECT_THROW(rights_->LoadEntries(closed.get()), Exception);
  EXPECT_EQ(rights_->Count(), 0);
}

}  // namespace
}  // namespace qel
