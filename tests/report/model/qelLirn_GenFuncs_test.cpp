// Words of separated lists, as the general formula functions cut them.
#include "report/model/qelLirn_GenFuncs.h"

#include <gtest/gtest.h>

namespace qel {
namespace {

// Positions count from 1, and one outside the list gives an empty word instead of an error.
// Neighbouring separators enclose an empty word that keeps its place: in "a;;b" word 2 is empty
// and b would be word 3. A longer separator such as ";;" is matched as a whole.
TEST(LirnGenFuncs, WordsByOrder) {
  struct Case {
    const char* list;
    int index;
    const char* separator;
    const char* word;
  };
  const Case cases[] = {
      {"a;b;c", 1, ";", "a"},   {"a;b;c", 2, ";", "b"},  {"a;b;c", 3, ";", "c"},
      {"a;b;c", 4, ";", ""},    {"a;b;c", 0, ";", ""},   {"a;b;c", -1, ";", ""},
      {"ab;;cd", 1, ";;", "ab"}, {"ab;;cd", 2, ";;", "cd"}, {"a;;b", 2, ";", ""},
      {"", 1, ";", ""},         {"a;b", 1, "", "a;b"},   {"a;b", 2, "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetWordByOrder(c.list, c.index, c.separator), c.word)
        << c.list << " " << c.index << " " << c.separator;
}

// The previous word must match a whole word: in "ab;b;c" the word after b is c, and a is not found
// inside ab. The last word and an unknown one both give an empty answer.
TEST(LirnGenFuncs, NextWords) {
  struct Case {
    const char* list;
    const char* previous;
    const char* separator;
    const char* word;
  };
  const Case cases[] = {
      {"a;b;c", "a", ";", "b"},  {"a;b;c", "b", ";", "c"},   {"a;b;c", "c", ";", ""},
      {"a;b;c", "", ";", "a"},   {"ab;b;c", "b", ";", "c"},  {"ab;b;c", "a", ";", ""},
      {"a, b, c", "b", ", ", "c"}, {"", "", ";", ""},         {"a;b", "", "", "a;b"},
      // An empty separator finds the previous word itself; the rest follows.
      {"a;b", "a", "", ";b"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetNextWord(c.list, c.previous, c.separator), c.word)
        << c.list << " " << c.previous << " " << c.separator;
}

}  // namespace
}  // namespace qel
