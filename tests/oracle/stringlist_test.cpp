// String lists compared with the library's: each case is a little program of
// list operations (see stringlist.pas), run here on TStringList and there on
// the library's, and the answers must agree.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "oracle/oracle.h"
#include "platform/classes/stringlist.h"

namespace qel {
namespace {

using oracle::UnescapeCharacters;

// Answers also escape the "|" that separates them.
std::string Escape(const std::string& s) { return oracle::EscapeCharacters(s, "|"); }

// Objects are small numbers kept as pointers; the list never touches them.
TObject* AsObject(std::intptr_t n) { return reinterpret_cast<TObject*>(n); }

// Runs one case on a fresh list, so no state passes from one case to the next. The add, addobj and
// "?" commands answer through say, while the others only change the list. For example "add b | add
// a | sort | ?list" answers "0 | 1 | [a,b]".
std::string RunCase(const std::string& line) {
  TStringList list;
  std::string answer;
  // The separator goes in only once answer holds text, so an empty answer at the very start leaves
  // no separator behind it.
  auto say = [&](const std::string& text) {
    if (!answer.empty()) answer += " | ";
    answer += text;
  };
  // Builds "[x,y]" from what item gives for each index; an empty list gives "[]". Commas inside an
  // item are not escaped.
  auto joined = [&](auto item) {
    std::string out = "[";
    for (int i = 0; i < list.Count(); ++i) out += (i ? "," : "") + item(i);
    return out + "]";
  };
  try {
    for (const std::string& command : oracle::SplitAt(line, " | ")) {
      // A command without a space, such as "sort", is all word: substr takes npos as "to the end",
      // and arg stays empty.
      size_t space = command.find(' ');
      std::string word = command.substr(0, space);
      std::string arg = space == std::string::npos ? "" : command.substr(space + 1);
      // For commands with an index and a text: "insert 0 a b" gives first "0" and rest "a b", as
      // only the first space separates.
      std::string first = arg.substr(0, arg.find(' '));
      std::string rest = UnescapeCharacters(arg.find(' ') == std::string::npos ? "" : arg.substr(arg.find(' ') + 1));
      // The cut at the first "^" comes before unescaping, so a name that holds a caret has to
      // write it as \x5E. "setvalue k^v^w" gives a "k" and b "v^w".
      std::string a = UnescapeCharacters(arg.substr(0, arg.find('^')));
      std::string b = arg.find('^') == std::string::npos ? "" : UnescapeCharacters(arg.substr(arg.find('^') + 1));
      if (word == "add") say(std::to_string(list.Add(UnescapeCharacters(arg))));
      else if (word == "insert") list.Insert(std::stoi(first), rest);
      else if (word == "delete") list.Delete(std::stoi(arg));
      else if (word == "put") list.SetStrings(std::stoi(first), rest);
      else if (word == "exchange") list.Exchange(std::stoi(first), std::stoi(rest));
      else if (word == "move") list.Move(std::stoi(first), std::stoi(rest));
      else if (word == "sort") list.Sort();
      else if (word == "clear") list.Clear();
      else if (word == "sorted") list.SetSorted(arg == "1");
      else if (word == "case") list.SetCaseSensitive(arg == "1");
      else if (word == "dup") list.SetDuplicates(arg == "ignore" ? dupIgnore : arg == "accept" ? dupAccept : dupError);
      else if (word == "text") list.SetText(UnescapeCharacters(arg));
      else if (word == "comma") list.SetCommaText(UnescapeCharacters(arg));
      else if (word == "delimited") list.SetDelimitedText(UnescapeCharacters(arg));
      else if (word == "delimiter") list.SetDelimiter(UnescapeCharacters(arg)[0]);
      else if (word == "quotechar") list.SetQuoteChar(UnescapeCharacters(arg)[0]);
      else if (word == "strict") list.SetStrictDelimiter(arg == "1");
      else if (word == "nvsep") list.SetNameValueSeparator(UnescapeCharacters(arg)[0]);
      else if (word == "setvalue") list.SetValues(a, b);
      else if (word == "setvfi") list.SetValueFromIndex(std::stoi(a), b);
      else if (word == "setobj") list.SetObjects(std::stoi(first), AsObject(std::stoi(rest)));
      else if (word == "addobj") say(std::to_string(list.AddObject(a, AsObject(std::stoi(b)))));
      else if (word == "?list") say(joined([&](int i) { return Escape(list[i]); }));
      else if (word == "?count") say(std::to_string(list.Count()));
      else if (word == "?text") say(Escape(list.Text()));
      else if (word == "?comma") say(Escape(list.CommaText()));
      else if (word == "?delimited") say(Escape(list.DelimitedText()));
      else if (word == "?names") say(joined([&](int i) { return Escape(list.Names(i)); }));
      else if (word == "?objects")
        say(joined([&](int i) { return std::to_string(reinterpret_cast<std::intptr_t>(list.Objects(i))); }));
      else if (word == "?find") {
        // No list position is negative, so an index that Find leaves unset shows in the answer as
        // -7.
        int index = -7;
        bool found = list.Find(UnescapeCharacters(arg), index);
        say(std::string(found ? "true" : "false") + " " + std::to_string(index));
      }
      else if (word == "?indexof") say(std::to_string(list.IndexOf(UnescapeCharacters(arg))));
      else if (word == "?indexofname") say(std::to_string(list.IndexOfName(UnescapeCharacters(arg))));
      else if (word == "?indexofobj") say(std::to_string(list.IndexOfObject(AsObject(std::stoi(arg)))));
      else if (word == "?value") say(Escape(list.Values(UnescapeCharacters(arg))));
      else if (word == "?vfi") say(Escape(list.ValueFromIndex(std::stoi(arg))));
      else throw std::runtime_error("bad case: " + command);
    }
  } catch (const Exception& e) {
    // An exception of the list ends the case: the answers so far stay, the exception becomes the
    // last one, and the remaining commands do not run. A malformed number or an unknown command
    // throws a standard exception instead, which passes this handler and fails the test.
    say("!" + std::string(e.ClassName()) + ": " + e.Message());
  }
  return answer;
}

// Answers are matched by position, so RunCase gives exactly one string per case. Escape keeps line
// feeds in list texts from splitting an answer over two lines.
TEST(StringListOracle, ListsBehaveAsTheLibrarysLists) {
  std::vector<std::string> cases = oracle::ReadCases("stringlist.txt");
  std::vector<std::string> ours;
  for (const auto& c : cases) ours.push_back(RunCase(c));
  oracle::ExpectSameAnswers(cases, oracle::RunOracle("stringlist", cases), ours);
}

}  // namespace
}  // namespace qel
