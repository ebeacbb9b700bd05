// String lists compared with the library's: each case is a little program of
// list operations (see stringlist.pas), run here on TStringList and there on
// the library's, and the answers must agree.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "oracle/oracle.h"
#include "platform/classes/stringlist.h"

namespace qel {
namespace {

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    if (c == 'n') out += '\n';
    else if (c == 'r') out += '\r';
    else if (c == 't') out += '\t';
    else if (c == 'x') {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else out += c;
  }
  return out;
}

std::string Escape(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c == '\\') out += "\\\\";
    else if (c == '|') out += "\\|";
    else if (c < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
      out += buffer;
    } else out += static_cast<char>(c);
  }
  return out;
}

std::vector<std::string> Split(const std::string& line, const std::string& separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = line.find(separator, start);
    parts.push_back(line.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + separator.size();
  }
}

// Objects are small numbers kept as pointers; the list never touches them.
TObject* AsObject(std::intptr_t n) { return reinterpret_cast<TObject*>(n); }

std::string RunCase(const std::string& line) {
  TStringList list;
  std::string answer;
  auto say = [&](const std::string& text) {
    if (!answer.empty()) answer += " | ";
    answer += text;
  };
  auto joined = [&](auto item) {
    std::string out = "[";
    for (int i = 0; i < list.Count(); ++i) out += (i ? "," : "") + item(i);
    return out + "]";
  };
  try {
    for (const std::string& command : Split(line, " | ")) {
      size_t space = command.find(' ');
      std::string word = command.substr(0, space);
      std::string arg = space == std::string::npos ? "" : command.substr(space + 1);
      std::string first = arg.substr(0, arg.find(' '));
      std::string rest = Unescape(arg.find(' ') == std::string::npos ? "" : arg.substr(arg.find(' ') + 1));
      std::string a = Unescape(arg.substr(0, arg.find('^')));
      std::string b = arg.find('^') == std::string::npos ? "" : Unescape(arg.substr(arg.find('^') + 1));
      if (word == "add") say(std::to_string(list.Add(Unescape(arg))));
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
      else if (word == "text") list.SetText(Unescape(arg));
      else if (word == "comma") list.SetCommaText(Unescape(arg));
      else if (word == "delimited") list.SetDelimitedText(Unescape(arg));
      else if (word == "delimiter") list.SetDelimiter(Unescape(arg)[0]);
      else if (word == "quotechar") list.SetQuoteChar(Unescape(arg)[0]);
      else if (word == "strict") list.SetStrictDelimiter(arg == "1");
      else if (word == "nvsep") list.SetNameValueSeparator(Unescape(arg)[0]);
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
        int index = -7;
        bool found = list.Find(Unescape(arg), index);
        say(std::string(found ? "true" : "false") + " " + std::to_string(index));
      }
      else if (word == "?indexof") say(std::to_string(list.IndexOf(Unescape(arg))));
      else if (word == "?indexofname") say(std::to_string(list.IndexOfName(Unescape(arg))));
      else if (word == "?indexofobj") say(std::to_string(list.IndexOfObject(AsObject(std::stoi(arg)))));
      else if (word == "?value") say(Escape(list.Values(Unescape(arg))));
      else if (word == "?vfi") say(Escape(list.ValueFromIndex(std::stoi(arg))));
      else throw std::runtime_error("bad case: " + command);
    }
  } catch (const Exception& e) {
    say("!" + std::string(e.ClassName()) + ": " + e.Message());
  }
  return answer;
}

TEST(StringListOracle, ListsBehaveAsTheLibrarysLists) {
  std::vector<std::string> cases = oracle::ReadCases("stringlist.txt");
  std::vector<std::string> ours;
  for (const auto& c : cases) ours.push_back(RunCase(c));
  oracle::ExpectSameAnswers(cases, oracle::RunOracle("stringlist", cases), ours);
}

}  // namespace
}  // namespace qel
