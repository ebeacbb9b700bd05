// Collections compared with the library's: adding, inserting, deleting and
// moving items, and the IDs that stay with them (see collection.pas).
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oracle/oracle.h"
#include "platform/classes/collection.h"

namespace qel {
namespace {

// Runs one case on a fresh collection; commands and answers are both separated by " | ". Only the
// queries, marked with ?, and an exception add to the answer.
std::string RunCase(const std::string& line) {
  TCollection c(TCollectionItem::StaticClass());
  std::string answer;
  auto say = [&](const std::string& text) {
    if (!answer.empty()) answer += " | ";
    answer += text;
  };
  try {
    for (const std::string& command : oracle::SplitAt(line, " | ")) {
      std::istringstream words(command);
      std::string word;
      int a = 0, b = 0;
      // Operands a command lacks are 0, since a failed extraction does not give them another
      // value.
      words >> word >> a >> b;
      if (word == "add") c.Add();
      else if (word == "insert") c.Insert(a);
      else if (word == "delete") c.Delete(a);
      else if (word == "move") c.Items(a)->SetIndex(b);
      else if (word == "exchange") c.Exchange(a, b);
      else if (word == "clear") c.Clear();
      else if (word == "?count") say(std::to_string(c.Count()));
      else if (word == "?ids") {
        std::string ids = "[";
        for (int i = 0; i < c.Count(); ++i) ids += (i ? "," : "") + std::to_string(c.Items(i)->ID());
        say(ids + "]");
      } else if (word == "?index") {
        TCollectionItem* item = c.FindItemID(a);
        // -1 stands for an ID that FindItemID does not find.
        say(std::to_string(item ? item->Index() : -1));
      } else {
        // This is not an Exception, so the handler below lets it through and a mistyped case fails
        // the test instead of becoming an answer.
        throw std::runtime_error("bad case: " + command);
      }
    }
  } catch (const Exception& e) {
    // The first exception ends the case: earlier answers stay, later commands do not run.
    say("!" + std::string(e.ClassName()) + ": " + e.Message());
  }
  return answer;
}

TEST(CollectionOracle, ItemsMoveAsTheLibrarysItems) {
  std::vector<std::string> cases = oracle::ReadCases("collection.txt");
  std::vector<std::string> ours;
  for (const auto& c : cases) ours.push_back(RunCase(c));
  oracle::ExpectSameAnswers(cases, oracle::RunOracle("collection", cases), ours);
}

}  // namespace
}  // namespace qel
