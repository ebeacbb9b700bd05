/*
 * Pins down the text formats that name fields, column ranges, lookup references, calls and
 * spreadsheet columns. Literal strings go into free functions, and the result and the out
 * parameters are compared with expected values. The tests share no state, but out variables inside
 * a test are reused from call to call, so the order of calls matters there. ReadColSpecs drives
 * the stepwise column reader to the end of a list so that whole lists can be compared.
 */
#include "report/engine/qelLirn_FieldLists.h"

#include <gtest/gtest.h>

namespace qel {
namespace {

TEST(LirnFieldLists, FieldMatches) {
  // A bare entry belongs to alias "A", so "X" fails for alias "B". A prefix before "~" ties the
  // entry to a level: "3~X" matches level 3 but "2~X" does not, while "L~X" needs levelKind -2,
  // where a bare "X" no longer matches.
  struct Case {
    int levelKind, level;
    const char *alias, *field, *entry;
    bool matches;
  } cases[] = {
      {0, 0, "A", "X", "x", true},       {0, 0, "B", "X", "X", false},   {0, 0, "b", "x", "B.X", true},
      {0, 0, "A", "X", "0~A.X", true},   {0, 0, "A", "X", "L~X", false}, {-2, 0, "A", "X", "L~X", true},
      {-2, 0, "A", "X", "l~X", true},    {-2, 0, "A", "X", "X", false},  {5, 3, "A", "X", "3~X", true},
      {5, 3, "A", "X", "2~X", false},    {0, 0, "A", "X", "Q~X", false}, {0, 0, "A", "X", " X", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FieldMatches(c.levelKind, c.level, c.alias, c.field, c.entry), c.matches) << c.entry;
}

TEST(LirnFieldLists, FieldInList) {
  // The number is the 1-based place of the deciding entry, or -1 if none applies. A named entry
  // beats "*" wherever it stands: B.Y in "B.Y,*" gives 1. Among several "*" the last counts, so Y
  // in "X,*,Z,*" gives 4.
  struct Case {
    const char *alias, *field, *list;
    int number;
    bool include;
  } cases[] = {
      {"A", "X", "*,-A.X", 2, false},   {"A", "Y", "*,-A.X", 1, true},  {"B", "Y", "B.Y,*", 1, true},
      {"A", "Y", "-Y", 1, false},       {"A", "Y", "", -1, true},       {"A", "Y", " a , b , y ", 3, true},
      {"A", "Y", "X,*,Z,*", 4, true},   {"A", "Y", "- y", 1, false},    {"A", "Q", "X,Y", -1, true},
      {"A", "X,Y", R"(X\,Y)", 1, true},
  };
  for (const Case& c : cases) {
    // Starting from the opposite value makes the test fail if the call leaves the flag unset, even
    // when no entry matches.
    bool include = !c.include;
    EXPECT_EQ(FieldInList(0, 0, c.alias, c.field, c.list, include), c.number) << c.list;
    EXPECT_EQ(include, c.include) << c.list;
  }
}

struct ColSpec {
  std::string name;
  int group, from, to, cross;
  bool operator==(const ColSpec&) const = default;
};

std::vector<ColSpec> ReadColSpecs(const std::string& list) {
  std::vector<ColSpec> specs;
  // Positions count from 1. Both variables carry over between calls: pos marks where to resume,
  // and group goes up at each ";".
  std::int32_t pos = 1, group = 0;
  ColSpec spec;
  while (NextColSpec(spec.name, group, spec.from, spec.to, spec.cross, list, pos)) {
    spec.group = group;
    specs.push_back(spec);
  }
  return specs;
}

TEST(LirnFieldLists, ColumnLists) {
  EXPECT_EQ(ReadColSpecs("A.X, CROSS:2:B.Y(3|TOEND); C"),
            (std::vector<ColSpec>{{"A.X", 0, 1, 1000000, -1}, {"B.Y", 0, 3, 1000000, 2}, {"C", 1, 1, 1000000, -1}}));
  // Missing or unreadable bounds fall back to 1 and 1000000, and a cross number without a name
  // still yields an entry.
  EXPECT_EQ(ReadColSpecs("N (2|5),M(|),K(x|y),cross:3"),
            (std::vector<ColSpec>{{"N", 0, 2, 5, -1}, {"M", 0, 1, 1000000, -1}, {"K", 0, 1, 1000000, -1}, {"", 0, 1, 1000000, 3}}));
  // Empty entries are kept, so the closing ";" opens group 1 with a nameless column.
  EXPECT_EQ(ReadColSpecs("A,,B;"),
            (std::vector<ColSpec>{{"A", 0, 1, 1000000, -1}, {"", 0, 1, 1000000, -1}, {"B", 0, 1, 1000000, -1}, {"", 1, 1, 1000000, -1}}));
  EXPECT_EQ(ReadColSpecs("Cross:x:F(4)"), (std::vector<ColSpec>{{"F", 0, 4, 1000000, 1}}));
  EXPECT_TRUE(ReadColSpecs("").empty());

  std::string name;
  std::int32_t group = 0, from = 0, to = 0, cross = 0, pos = 0;
  // Position 0 lies before the text and position 2 after its single character; both end the
  // reading.
  EXPECT_FALSE(NextColSpec(name, group, from, to, cross, "A", pos));
  pos = 2;
  EXPECT_FALSE(NextColSpec(name, group, from, to, cross, "A", pos));
}

TEST(LirnFieldLists, LookupReferences) {
  std::string alias, field, spec, qualifier, keyName = "k0", keyValue = "v0";
  ParseLookupRef("s~q:t.f?k=v", alias, field, spec, qualifier, keyName, keyValue);
  EXPECT_EQ(alias, "T");
  EXPECT_EQ(field, "F");
  EXPECT_EQ(spec, "s");
  EXPECT_EQ(qualifier, "Q");
  EXPECT_EQ(keyName, "K");
  EXPECT_EQ(keyValue, "v");

  // Reset because the call above stored "K" here.
  keyName = "k0";
  ParseLookupRef("name", alias, field, spec, qualifier, keyName, keyValue);
  EXPECT_EQ(alias, "A");
  EXPECT_EQ(field, "NAME");
  EXPECT_EQ(spec, "");
  EXPECT_EQ(qualifier, "");
  EXPECT_EQ(keyName, "k0");  // no "?": left as it was

  // The last ":" ends the qualifier, the first "." ends the alias, the last "?" starts the key and
  // the first "=" after it starts the value.
  ParseLookupRef("a:b:c.d.e?x?key=v=w", alias, field, spec, qualifier, keyName, keyValue);
  EXPECT_EQ(qualifier, "A:B");
  EXPECT_EQ(alias, "C");
  EXPECT_EQ(field, "D.E?X");
  EXPECT_EQ(keyName, "KEY");
  EXPECT_EQ(keyValue, "v=w");

  // Qualifier and key do not count in the comparison; spec, alias and field do, without regard to
  // case.
  EXPECT_TRUE(SameLookupRef("S~q:b.x?k=1", "s~r:B.X"));
  EXPECT_FALSE(SameLookupRef("s1~b.x", "s2~b.x"));
  EXPECT_TRUE(SameLookupRef("x", "a.X"));
  EXPECT_FALSE(SameLookupRef("b.x", "c.x"));

  EXPECT_TRUE(SplitAliasField("b.x.y", alias, field));
  EXPECT_EQ(alias, "b");
  EXPECT_EQ(field, "x.y");
  // Without a dot the alias becomes "A" and the field keeps its blanks.
  EXPECT_FALSE(SplitAliasField(" x ", alias, field));
  EXPECT_EQ(alias, "A");
  EXPECT_EQ(field, " x ");
}

TEST(LirnFieldLists, CallArgs) {
  std::string name, args;
  EXPECT_TRUE(SplitCallArgs("  sum ( a, b )  ", name, args));
  EXPECT_EQ(name, "SUM");
  EXPECT_EQ(args, " a, b ");
  EXPECT_FALSE(SplitCallArgs("f(x", name, args));
  EXPECT_EQ(name, "F");
  EXPECT_EQ(args, "");
  EXPECT_FALSE(SplitCallArgs("f)x(", name, args));
  EXPECT_TRUE(SplitCallArgs(" plain ", name, args));
  EXPECT_EQ(name, "PLAIN");
  // The inner pair of parentheses stays part of the arguments.
  EXPECT_TRUE(SplitCallArgs("g(h(1))", name, args));
  EXPECT_EQ(args, "h(1)");
}

TEST(LirnFieldLists, SpreadsheetColumns) {
  struct Case {
    int number;
    const char* letters;
  } cases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}};
  for (const Case& c : cases) {
    EXPECT_EQ(ExcelColName(c.number), c.letters);
    EXPECT_EQ(ExcelColNum(c.letters, -1), c.number);
  }
  for (int n = 1; n <= 1000; ++n) ASSERT_EQ(ExcelColNum(ExcelColName(n), -1), n);
  EXPECT_EQ(ExcelColName(0), "");
  EXPECT_EQ(ExcelColName(-5), "");
  EXPECT_EQ(ExcelColNum("zz", -1), 702);
  // Empty text gives 1 rather than the fallback passed as the second argument.
  EXPECT_EQ(ExcelColNum("", -1), 1);
  EXPECT_EQ(ExcelColNum("A1", -1), -1);
  EXPECT_EQ(ExcelColNum("$A", -1), -1);
  EXPECT_EQ(ExcelColNum("ZZZZZZZZZZZZ", -1), -1);  // beyond 32 bits
}

}  // namespace
}  // namespace qel
