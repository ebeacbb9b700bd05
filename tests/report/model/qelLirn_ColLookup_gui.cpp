// Column-addressed keys found for a column: the latest naming key wins, an
// exclusion ends the search, the masks filter, and only the keys of the
// current part count.
#include "report/engine/qelLirn_KeyFlags.h"
#include "report/model/qelLirn_ColLookup.h"
#include "tests/report/model/lirn_cols_fixture.h"

namespace qel {
namespace {

class LirnColLookup : public test::LirnColsRunTest {
protected:
  // The value a key gives the column, or "-" when no key names it.
  std::string Arg(const std::string& alias, const std::string& name, TKeys key,
                  std::int32_t bits = NoKeyBits) {
    // The mark survives only if the lookup leaves the value alone when it finds no key, so a hit
    // and a miss can be told apart without the result.
    std::string value = "-";
    GetColKeyArg(run_, alias, name, key, 0, value, bits);
    return value;
  }
};

TEST_F(LirnColLookup, LatestNamingKeyWinsAndExclusionsEndTheSearch) {
  // The first two rows show that a later key counts only if it names the column. Inside one list
  // an exclusion beats the star, so "*,-Code" gives Code nothing. A name without an alias fits
  // source A but not "@", and "@.Sum" fits only "@". Arguments arrive with script variables
  // already replaced, as with %V.
  struct Case {
    const char* script;
    TKeys key;
    const char* alias;
    const char* name;
    const char* value;
  } cases[] = {
      {"-Width Sum 10 -Width Name,Sum 20", keyWIDTH, "A", "SUM", "20"},
      {"-Width Sum 10 -Width Name 20", keyWIDTH, "A", "SUM", "10"},
      {"-Font * Arial -Font -Code Courier", keyFont, "A", "CODE", "-"},
      {"-Font * Arial -Font -Code Courier", keyFont, "A", "NAME", "Arial"},
      {"-Font Code,* Arial", keyFont, "A", "CODE", "Arial"},
      {"-Font Code,* Arial", keyFont, "A", "NAME", "Arial"},
      {"-Font *,-Code Arial", keyFont, "A", "CODE", "-"},
      {"-Font *,-Code Arial", keyFont, "A", "NAME", "Arial"},
      {"-Width Sum 10", keyWIDTH, "@", "SUM", "-"},
      {"-Width @.Sum 10", keyWIDTH, "@", "SUM", "10"},
      {"-Width @.Sum 10", keyWIDTH, "A", "SUM", "-"},
      {"-Width B.Sum 10", keyWIDTH, "B", "SUM", "10"},
      {"-Width 0~Sum 10", keyWIDTH, "A", "SUM", "10"},
      {"-Width L~Sum 10", keyWIDTH, "A", "SUM", "-"},
      {"-Let V 33 -Width Sum %V", keyWIDTH, "A", "SUM", "33"},
  };
  for (const Case& c : cases) {
    Prepare(c.script);
    EXPECT_EQ(Arg(c.alias, c.name, c.key), c.value) << c.script << " " << c.alias << "." << c.name;
  }
}

TEST_F(LirnColLookup, LayerBitsFilterTheOccurrences) {
  Prepare("-Color Sum Red -Color Name Blue Head -Color Name Green Total");
  // The key on Sum has no layer word and so answers for each layer.
  for (const std::int32_t layer : {FlagHead, FlagTotal, FlagBody})
    EXPECT_EQ(Arg("A", "SUM", keyColor, layer), "Red") << layer;
  EXPECT_EQ(Arg("A", "NAME", keyColor, FlagHead), "Blue");
  EXPECT_EQ(Arg("A", "NAME", keyColor, FlagTotal), "Green");
  // Name has keys for head and total only, and neither stands in for the body.
  EXPECT_EQ(Arg("A", "NAME", keyColor, FlagBody), "-");
  // The mask of the deciding occurrence is left for the caller.
  EXPECT_TRUE(HasColKey(run_, "A", "NAME", keyColor, 0, FlagHead));
  EXPECT_EQ(run_->FLastMaskIndex, FlagHead);
  // Any-bits: one of the alignment words.
  Prepare("-Align Sum Left Right -Align Name Top");
  // The body bit is required, while of the last group one bit is enough; the mask then shows which
  // of them the key had.
  EXPECT_TRUE(HasColKey(run_, "A", "SUM", keyAlign, 0, FlagBody, FlagLeft | FlagCenter | FlagRight));
  EXPECT_EQ(run_->FLastMaskIndex & (FlagLeft | FlagRight), FlagLeft | FlagRight);
  // Top is an alignment word but not one of the three asked for.
  EXPECT_FALSE(HasColKey(run_, "A", "NAME", keyAlign, 0, FlagBody, FlagLeft | FlagCenter | FlagRight));
}

TEST_F(LirnColLookup, SeveralMatchesRunNewestFirstUpToAnExclusion) {
  Prepare("-Replace Sum 1 one -Replace * 2 two -Replace -Sum 3 x -Replace Sum 4 four "
          "-Replace Sum 5 five");
  std::vector<std::string> pairs;
  std::string value, text;
  // The number counts matches back from the newest, and the loop ends at the first miss. For Sum
  // it finds 5 and 4, then meets the exclusion, so the older 2 and 1 are not reached.
  for (int n = 0; GetColKeyArgs(run_, "A", "SUM", keyReplace, n, value, text); ++n)
    pairs.push_back(value + "=" + text);
  EXPECT_EQ(pairs, (std::vector<std::string>{"5=five", "4=four"}));
  pairs.clear();
  for (int n = 0; GetColKeyArgs(run_, "A", "NAME", keyReplace, n, value, text); ++n)
    pairs.push_back(value + "=" + text);
  // The exclusion names Sum only, so for Name the search goes past it to the star.
  EXPECT_EQ(pairs, (std::vector<std::string>{"2=two"}));
}

TEST_F(LirnColLookup, OnlyTheKeysOfTheCurrentPartAndNeverTheLastKey) {
  // The last key stands for the one that started the build.
  RunScript("-Let Z 1 -Width Sum 10");
  std::string value = "-";
  // A negative result means that no key was found.
  EXPECT_LT(GetColKeyArg(run_, "A", "SUM", keyWIDTH, 0, value), 0);
  // Keys before the part's REPNEW are gone; prepared arguments stay until
  // the next preparation empties them.
  Prepare("-Width Sum 10 -Total Sum Count -RepNew -Width Name 20");
  EXPECT_EQ(Arg("A", "SUM", keyWIDTH), "-");
  EXPECT_EQ(Arg("A", "NAME", keyWIDTH), "20");
  EXPECT_TRUE(GetColPrepKeyArg(run_, "A", "SUM", keyTotal, 0, value));
  EXPECT_EQ(value, "Count");
}

TEST_F(LirnColLookup, PreparedArgumentsAreFoundWithTheirMasks) {
  Prepare("-CellFormat Sum 0.00 -CellFormat Sum,Name @ Head -CellFormat -Name x -Total Sum Count "
          "-Total Sum Average");
  std::string value = "-";
  // Number 0 is the latest key and number 1 the one before it.
  EXPECT_TRUE(GetColPrepKeyArg(run_, "A", "SUM", keyTotal, 0, value));
  EXPECT_EQ(value, "Average");
  EXPECT_TRUE(GetColPrepKeyArg(run_, "A", "SUM", keyTotal, 1, value));
  EXPECT_EQ(value, "Count");
  // The newer "@" is for the head only, so a body lookup passes over it to the older "0.00".
  EXPECT_TRUE(GetColPrepKeyArg(run_, "A", "SUM", keyCellFormat, 0, value, FlagBody | FlagFloat));
  EXPECT_EQ(value, "0.00");
  // A format without layer or type words serves totals, body and all types but not the head, which
  // has to be asked for by name.
  EXPECT_EQ(run_->FLastMaskIndex, FlagTotal | FlagBody | FlagTypes);
  EXPECT_TRUE(GetColPrepKeyArg(run_, "A", "SUM", keyCellFormat, 0, value, FlagHead));
  EXPECT_EQ(value, "@");
  EXPECT_FALSE(FindColPrepKey(run_, "A", "NAME", keyCellFormat, 0));  // excluded
  EXPECT_FALSE(FindColPrepKey(run_, "A", "NAME", keyCellFormat, 0, FlagBody));  // none
}

TEST_F(LirnColLookup, ManyColumnsAgainstManyKeysStayLinearPerLookup) {
  std::string script, list;
  // A thousand keys for a thousand columns, then one key whose list has ten thousand other names
  // before C7, so the search has to go through the whole list. Only the answers are checked; no
  // time is measured, and a slower lookup would show just as a longer test.
  for (int i = 0; i < 1000; ++i) script += "-Width C" + std::to_string(i) + " " + std::to_string(i) + " ";
  for (int i = 0; i < 10000; ++i) list += (i ? ",X" : "X") + std::to_string(i);
  script += "-Font " + list + ",C7 Arial";
  Prepare(script);
  for (int i = 0; i < 1000; ++i)
    ASSERT_EQ(Arg("A", "C" + std::to_string(i), keyWIDTH), std::to_string(i));
  EXPECT_EQ(Arg("A", "C7", keyFont), "Arial");
}

}  // namespace
}  // namespace qel
