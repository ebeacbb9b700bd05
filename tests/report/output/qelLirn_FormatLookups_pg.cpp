// Field lookups of format strings over the run's sources on the server: over
// a query the source is moved to the first record whose key field holds the
// value; over an OPEN source with a cache ordered on the key the cache is
// searched by halving in its order, and the source stays where it is.
#include <gtest/gtest.h>

#include <string>

#include "core/qelunits.h"
#include "report/output/qelLirn_FormatString.h"
#include "tests/report/model/lirn_query_fixture.h"

namespace qel {
namespace {

class LirnFormatLookups : public LirnProgramTables {
protected:
  void SetUp() override {
    if (!UnitsInitialized()) InitializeUnits();
    // The fixture stands in fakes for the format-string services; these
    // tests are about the real ones.
    const TLirnServices real = LirnServices();
    LirnProgramTables::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    LirnServices() = real;
  }

  std::string Eval(const std::string& text) {
    return EvalFormatString(text, run_, false, 10, 10, 10, -1, false, false);
  }
  // The id of the record a source stands on.
  std::string IdOf(const std::string& alias) {
    TLirnData* source = Source(alias);
    return source && !source->Eof() ? source->FindField("ID")->GetAsString() : "end";
  }
};

TEST_F(LirnFormatLookups, AQueryIsMovedToTheFirstRecordOfTheKey) {
  ASSERT_TRUE(Script("-RepQ \"select id, amount from sales where id = 2\" "
                     "-Open X \"select id, region, city, amount, qty from sales order by id\""));
  const struct {
    const char* text;
    const char* result;
    const char* id;  // where X stands afterwards
  } cases[] = {
      {"[*X.city?id=3]", "Самара", "3"},
      {"[*X.city?region=Запад]", "Брест", "4"},
      {"[*X.city]", "Брест", "4"},
      {"[*X.amount:0.00?id=3]", "-50.25", "3"},
      {"[*X.city?id=99]", "", "end"},
      {"[T[*X.qty?id=99];abcdef]|", "|", "end"},
      {"[T[*X.qty?id=11];abcdefghij]", "abcdefgh", "11"},
      {"[*A.amount:0.00]", "200.00", "11"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Eval(c.text), c.result) << c.text;
    EXPECT_EQ(IdOf("X"), c.id) << c.text;
  }
}

// The records arrive in the cache's order; every key is found, the first of
// equal keys wins, and the source is not moved.
TEST_F(LirnFormatLookups, AnOrderedCacheIsSearchedByHalvingInItsOrder) {
  ASSERT_TRUE(Script("-Open R \"select id, region, city from sales order by id desc\" "
                     "Cash \"id, region, city\" Ordered id Desc "
                     "-Open G \"select id, region, city from sales order by region desc, id desc\" "
                     "Cash \"id, region, city\" Ordered Region Desc"));
  const char* const cities[] = {"Казань", "Казань", "Самара", "Брест", "Брест", "Брест",
                                "Минск",  "",       "Мурманск", "Сочи", "Ялта", "Яхрома"};
  for (int id = 1; id <= 12; ++id) {
    const std::string text = "[*R.city?id=" + std::to_string(id) + "]";
    EXPECT_EQ(Eval(text), cities[id - 1]) << text;
  }
  EXPECT_EQ(Eval("[*R.city?id=13]|[*R.city?id=0]"), "|");
  EXPECT_EQ(Eval("[*G.id?region=Запад]/[*G.id?region=Юг]/[*G.id?region=Восток]"), "7/12/3");
  EXPECT_EQ(Eval("[*G.id?region=Центр]"), "");
  EXPECT_EQ(IdOf("R"), "end");
  EXPECT_EQ(IdOf("G"), "end");
}

}  // namespace
}  // namespace qel
