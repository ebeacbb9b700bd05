#include "platform/classes/stringlist.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/classes/rtti.h"
#include "platform/classes/streams.h"

namespace qel {
namespace {

// An object that counts how many of its kind are alive.
class TCounted : public TObject {
  QEL_CLASS(TCounted, TObject)

public:
  static int alive;
  TCounted() { ++alive; }
  ~TCounted() override { --alive; }
};
int TCounted::alive = 0;
QEL_RTTI(TCounted) {}

// Records the change events of a list.
class ChangeLog : public TObject {
  QEL_CLASS(ChangeLog, TObject)

public:
  std::string log;
  void Changing(TObject*) { log += "<"; }
  void Changed(TObject*) { log += ">"; }
};
QEL_RTTI(ChangeLog) {}

TEST(StringList, ChangeEventsSurroundEachChangeOrOneBatch) {
  ChangeLog events;
  TStringList list;
  list.OnChanging = EventOf<&ChangeLog::Changing>(&events);
  list.OnChange = EventOf<&ChangeLog::Changed>(&events);
  list.Add("a");
  list.SetStrings(0, "b");
  list.Delete(0);
  EXPECT_EQ(events.log, "<><><>");
  events.log.clear();
  list.BeginUpdate();
  list.Add("x");
  list.BeginUpdate();
  list.SetText("1\n2\n3\n");
  list.EndUpdate();
  EXPECT_EQ(events.log, "<");
  list.EndUpdate();
  EXPECT_EQ(events.log, "<>");
  EXPECT_EQ(list.Count(), 3);
  events.log.clear();
  list.Clear();
  list.Clear();  // an empty list does not change
  EXPECT_EQ(events.log, "<>");
}

// Empties its list as it is about to change, as a script's OnChanging may.
class Emptier : public TObject {
  QEL_CLASS(Emptier, TObject)

public:
  void Changing(TObject* sender) {
    auto* list = static_cast<TStringList*>(sender);
    list->OnChanging = {};
    list->Clear();
  }
};
QEL_RTTI(Emptier) {}

// A change whose line the OnChanging handler took away is refused with the
// list's own error, and the list stays as the handler left it.
TEST(StringList, AChangeWhoseLineTheHandlerTookAwayIsRefused) {
  const std::pair<const char*, std::function<void(TStringList&)>> changes[] = {
      {"write a line", [](TStringList& l) { l.SetStrings(1, "x"); }},
      {"hand a text over", [](TStringList& l) { l.TakeStringVariant(1, Variant("x")); }},
      {"put an object", [](TStringList& l) { l.SetObjects(1, nullptr); }},
      {"delete a line", [](TStringList& l) { l.Delete(1); }},
      {"exchange lines", [](TStringList& l) { l.Exchange(0, 1); }},
      {"move a line", [](TStringList& l) { l.Move(0, 1); }},
      {"insert after the last", [](TStringList& l) { l.Insert(2, "x"); }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    Emptier emptier;
    TStringList list;
    list.Add("a");
    list.Add("b");
    list.OnChanging = EventOf<&Emptier::Changing>(&emptier);
    EXPECT_THROW(change(list), EStringListError);
    EXPECT_EQ(list.Count(), 0);
  }
}

// A list of a class of its own, whose changes are told by its own Changed.
class TToldStringList : public TStringList {
  QEL_CLASS(TToldStringList, TStringList)

public:
  int told = 0;

protected:
  void Changed() override {
    ++told;
    TStringList::Changed();
  }
};
QEL_RTTI(TToldStringList) {}

// A text handed over to a line is a change like any other in whatever state
// the list is: handlers are told (once around a batch), lookups made before
// find the new text and not the old one, a sorted list and an index of no
// line refuse it, and a subclass's own Changed is called. The replaced line
// comes back in the text handed over.
TEST(StringList, ATextHandedOverIsAChangeLikeAnyOther) {
  struct Case {
    const char* what;
    std::function<void(TStringList&, ChangeLog&)> before;
    int index;
    const char* log;   // of the handlers, around the hand-over
    bool refused;
  };
  const Case cases[] = {
      {"a plain list", [](TStringList&, ChangeLog&) {}, 1, "", false},
      {"handlers",
       [](TStringList& l, ChangeLog& c) {
         l.OnChanging = EventOf<&ChangeLog::Changing>(&c);
         l.OnChange = EventOf<&ChangeLog::Changed>(&c);
       },
       1, "<>", false},
      {"only OnChange", [](TStringList& l, ChangeLog& c) { l.OnChange = EventOf<&ChangeLog::Changed>(&c); },
       1, ">", false},
      {"a batch",
       [](TStringList& l, ChangeLog& c) {
         l.OnChanging = EventOf<&ChangeLog::Changing>(&c);
         l.OnChange = EventOf<&ChangeLog::Changed>(&c);
         l.BeginUpdate();
       },
       1, "<", false},
      {"lookups made",
       [](TStringList& l, ChangeLog&) {
         for (int i = 0; i < 3; ++i) {
           EXPECT_EQ(l.IndexOf("b"), 1);
           EXPECT_EQ(l.IndexOf("x"), -1);
           EXPECT_EQ(l.IndexOfName("b"), -1);
         }
       },
       1, "", false},
      {"sorted", [](TStringList& l, ChangeLog&) { l.SetSorted(true); }, 1, "", true},
      {"an index past the end", [](TStringList&, ChangeLog&) {}, 3, "", true},
      {"a negative index", [](TStringList&, ChangeLog&) {}, -1, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChangeLog log;
    TStringList list;
    list.Add("a");
    list.Add("b");
    list.Add("c");
    c.before(list, log);
    Variant text("x");
    if (c.refused) {
      EXPECT_THROW(list.TakeStringVariant(c.index, std::move(text)), EStringListError);
      EXPECT_EQ(list.Text(), "a\nb\nc\n");
      continue;
    }
    list.TakeStringVariant(c.index, std::move(text));
    EXPECT_EQ(log.log, c.log);
    EXPECT_EQ(text.AsString(), "b");
    EXPECT_EQ(list.Text(), "a\nx\nc\n");
    EXPECT_EQ(list.IndexOf("x"), 1);
    EXPECT_EQ(list.IndexOf("b"), -1);
  }
  TToldStringList told;
  told.Add("a");
  told.TakeStringVariant(0, Variant("x"));
  EXPECT_EQ(told.told, 2);
  EXPECT_EQ(told.Strings(0), "x");
}

TEST(StringList, OwnedObjectsGoWithTheirLines) {
  ASSERT_EQ(TCounted::alive, 0);
  {
    TStringList list(true);
    auto* kept = new TCounted();
    list.AddObject("a", kept);
    list.AddObject("b", new TCounted());
    list.AddObject("c", new TCounted());
    list.AddObject("d", new TCounted());
    EXPECT_EQ(TCounted::alive, 4);
    list.SetObjects(0, kept);  // the same object again: not freed
    EXPECT_EQ(TCounted::alive, 4);
    list.SetObjects(0, new TCounted());  // the old one goes
    EXPECT_EQ(TCounted::alive, 4);
    list.Delete(1);
    EXPECT_EQ(TCounted::alive, 3);
    list.Move(0, 1);  // moving keeps the object
    list.Exchange(0, 1);
    EXPECT_EQ(TCounted::alive, 3);
    list.SetStrings(0, "renamed");  // so does a new text
    EXPECT_EQ(TCounted::alive, 3);
    list.Clear();
    EXPECT_EQ(TCounted::alive, 0);
    list.AddObject("e", new TCounted());
  }
  EXPECT_EQ(TCounted::alive, 0);

  TStringList notOwning;
  TCounted object;
  notOwning.AddObject("x", &object);
  notOwning.Clear();
  EXPECT_EQ(TCounted::alive, 1);
}

TEST(StringList, FindNeedsASortedList) {
  TStringList list;
  list.Add("b");
  list.Add("a");
  int index = 42;
  EXPECT_FALSE(list.Find("a", index));
  EXPECT_EQ(index, 42);
  list.SetSorted(true);
  EXPECT_TRUE(list.Find("A", index));
  EXPECT_EQ(index, 0);
  EXPECT_FALSE(list.Find("ab", index));
  EXPECT_EQ(index, 1);
}

TEST(StringList, DuplicatesOutsideTheKnownSettingsAreAccepted) {
  TStringList list;
  list.SetSorted(true);
  list.SetDuplicates(static_cast<TDuplicates>(7));
  list.Add("a");
  EXPECT_EQ(list.Add("a"), 0);
  EXPECT_EQ(list.Count(), 2);
  list.SetDuplicates(dupError);
  try {
    list.Add("A");
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), "String list does not allow duplicates");
  }
}

TEST(StringList, CustomSortAndCaseOrder) {
  TStringList list;
  list.SetCommaText("bb,a,ccc,Ё,е,Ж");
  list.CustomSort([](TStringList& l, int a, int b) {
    return static_cast<int>(l[a].size()) - static_cast<int>(l[b].size());
  });
  EXPECT_EQ(list[list.Count() - 1], "ccc");
  list.Sort();
  EXPECT_EQ(list.CommaText(), "a,bb,ccc,е,Ё,Ж");
  list.SetSorted(true);
  EXPECT_EQ(list.IndexOf("ё"), 4);
  EXPECT_EQ(list.IndexOf("ж"), 5);
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf("ж"), -1);
}

TEST(StringList, AssignEqualsAndAddStrings) {
  TStringList a, b;
  a.SetDelimiter(';');
  a.SetText("x\ny\n");
  a.SetObjects(1, &a);
  b.Assign(&a);
  EXPECT_TRUE(b.Equals(a));
  EXPECT_EQ(b.Objects(1), &a);
  EXPECT_EQ(b.Delimiter(), ';');
  b.SetStrings(0, "X");
  EXPECT_FALSE(b.Equals(a));
  b.AddStrings(b);  // itself, once
  EXPECT_EQ(b.Text(), "X\ny\nX\ny\n");
  try {
    b.Assign(nullptr);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a nil to a TStringList");
  }
}

// A list that keeps its texts elsewhere: lookups go through Get.
class TVectorStrings : public TStrings {
public:
  std::vector<std::string> lines;
  std::string Get(int index) const override { return lines.at(static_cast<size_t>(index)); }
  int GetCount() const override { return static_cast<int>(lines.size()); }
  void Clear() override { lines.clear(); }
  void Delete(int index) override { lines.erase(lines.begin() + index); }
  void Insert(int index, const std::string& s) override { lines.insert(lines.begin() + index, s); }
};

// Names are the text before the first separator, compared as the list
// compares texts; the value is everything after it.
TEST(StringList, NamesAndValuesByTheListsComparison) {
  const std::vector<std::string> lines = {"Код2=второй", "Код=1", "ИМЯ=Иван=Петров", "пусто=",
                                          "без разделителя", "=без имени"};
  struct Case {
    const char* name;
    int index;
    const char* value;
  };
  const Case cases[] = {
      {"код", 1, "1"},                 // Cyrillic case folded; a longer name is another name
      {"КОД2", 0, "второй"},
      {"имя", 2, "Иван=Петров"},       // later separators belong to the value
      {"пусто", 3, ""},
      {"без разделителя", -1, ""},     // a line without a separator has no name
      {"", 5, "без имени"},
      {"Ко", -1, ""},
  };
  TStringList list;
  TVectorStrings elsewhere;
  for (const std::string& line : lines) {
    list.Add(line);
    elsewhere.Add(line);
  }
  for (TStrings* strings : {static_cast<TStrings*>(&list), static_cast<TStrings*>(&elsewhere)}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(strings->IndexOfName(c.name), c.index);
      EXPECT_EQ(strings->Values(c.name), c.value);
    }
    EXPECT_EQ(strings->Names(2), "ИМЯ");
    EXPECT_EQ(strings->Names(4), "");
    EXPECT_EQ(strings->ValueFromIndex(2), "Иван=Петров");
    EXPECT_EQ(strings->ValueFromIndex(4), "без разделителя");
    EXPECT_EQ(strings->IndexOf("код=1"), 1);
  }
  // A list that tells case apart tells names apart too.
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOfName("код"), -1);
  EXPECT_EQ(list.IndexOfName("Код"), 1);
  // Another separator.
  list.SetNameValueSeparator(':');
  list.Add("ключ:значение");
  EXPECT_EQ(list.Values("ключ"), "значение");
  EXPECT_EQ(list.IndexOfName("Код"), -1);
}

// A name looked up again and again: the first lookup after a change scans
// the list, the later ones go through the index the list keeps for them.
// Every one must give the answer written here.
void ExpectNameAt(const TStringList& list, const std::string& name, int index) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list.IndexOfName(name), index) << name << ", lookup " << i;
}

TEST(StringList, RepeatedNameLookupsFollowEveryChange) {
  TStringList list;
  for (int i = 0; i < 10; ++i) list.Add("a" + std::to_string(i) + "=" + std::to_string(i));
  list.Add("A3=again");
  list.Add("Ёж=ё");
  list.Add("plain");
  ExpectNameAt(list, "a3", 3);  // the first line of a name, case folded
  ExpectNameAt(list, "ёЖ", 11);
  ExpectNameAt(list, "plain", -1);
  ExpectNameAt(list, "a10", -1);
  ExpectNameAt(list, "a", -1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list.Values("A5"), "5");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list.IndexOf("PLAIN"), 12);
  // Names asked for in turn, as a loop over keys asks: each answer stands
  // whatever was asked just before it, in whichever case.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(list.IndexOfName("a3"), 3);
    EXPECT_EQ(list.IndexOfName("A3"), 3);
    EXPECT_EQ(list.IndexOfName("a10"), -1);
    EXPECT_EQ(list.IndexOfName("a10"), -1);
    EXPECT_EQ(list.IndexOfName("ёЖ"), 11);
    EXPECT_EQ(list.IndexOfName("Ёж"), 11);
    EXPECT_EQ(list.IndexOfName("a1"), 1);
  }

  list.Delete(3);  // a0 a1 a2 a4 .. a9 A3=again Ёж plain
  ExpectNameAt(list, "a3", 9);
  ExpectNameAt(list, "a4", 3);
  list.Put(0, "z=0");  // z a1 a2 a4 ..
  ExpectNameAt(list, "a0", -1);
  ExpectNameAt(list, "z", 0);
  list.Insert(0, "a4=front");  // a4=front z a1 a2 a4=4 ..
  ExpectNameAt(list, "a4", 0);
  list.Exchange(0, 1);  // z a4=front a1 a2 a4=4 ..
  ExpectNameAt(list, "a4", 1);
  ExpectNameAt(list, "z", 0);
  list.Move(1, 12);  // z a1 a2 a4=4 a5 .. a9 A3=again Ёж plain a4=front
  ExpectNameAt(list, "a4", 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list.Values("a4"), "4");

  // The separator changes without the list being told.
  list.SetNameValueSeparator(':');
  ExpectNameAt(list, "z", -1);
  list.SetNameValueSeparator('=');
  ExpectNameAt(list, "z", 0);

  list.SetCaseSensitive(true);
  ExpectNameAt(list, "a3", -1);
  ExpectNameAt(list, "A3", 9);
  ExpectNameAt(list, "ёж", -1);
  ExpectNameAt(list, "Ёж", 10);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list.IndexOf("PLAIN"), -1);

  list.Sort();  // a1 a2 A3=again a4=4 a4=front a5 .. a9 plain z=0 Ёж=ё
  ExpectNameAt(list, "a4", 3);
  ExpectNameAt(list, "z", 11);
  list.Clear();
  ExpectNameAt(list, "z", -1);
}

// Find in a sorted list looked up again and again, across changes: found
// texts at their place, missing ones where they would go.
TEST(StringList, RepeatedFindFollowsEveryChange) {
  TStringList list;
  list.SetSorted(true);
  for (int i = 19; i >= 0; --i) list.Add(std::string(i < 10 ? "k0" : "k") + std::to_string(i));
  auto expectFind = [&](const std::string& text, bool found, int at) {
    for (int i = 0; i < 3; ++i) {
      int index = -1;
      EXPECT_EQ(list.Find(text, index), found) << text << ", lookup " << i;
      EXPECT_EQ(index, at) << text << ", lookup " << i;
    }
  };
  expectFind("K05", true, 5);
  expectFind("k055", false, 6);
  expectFind("k20", false, 20);
  list.Add("k050");  // k00 .. k05 k050 k06 ..
  expectFind("k06", true, 7);
  list.SetDuplicates(dupAccept);
  list.Add("K07");  // before the equal text: k06 K07 k07 k08
  expectFind("k07", true, 8);
  expectFind("k08", true, 10);
  list.Delete(8);
  expectFind("k07", true, 8);
  list.SetCaseSensitive(true);  // lower case before upper case
  expectFind("K05", false, 6);
  expectFind("k05", true, 5);
}

// Values asked with the same name block again and again, as a script's
// constant is: the same answer block while the list stands, and after any
// change, of the texts, their order, the case rule or the separator, the
// answer the list gives now.
TEST(StringList, ValueTextsFollowEveryChange) {
  TStringList list;
  for (int i = 0; i < 10; ++i) list.Add("k" + std::to_string(i) + "=v" + std::to_string(i));
  const Variant name(std::string("K3"));
  auto expectValue = [&](const std::string& value) {
    const Variant first = list.ValueOfText(name);
    ASSERT_EQ(first.VarType(), varString);
    EXPECT_EQ(first.RawString(), value);
    for (int i = 0; i < 2; ++i) {
      const Variant again = list.ValueOfText(name);
      ASSERT_EQ(again.VarType(), varString);
      EXPECT_EQ(&again.RawString(), &first.RawString()) << value << ": the kept answer";
    }
  };
  expectValue("v3");
  EXPECT_EQ(list.ValueOfText(Variant(std::string("k4"))).RawString(), "v4");
  expectValue("v3");
  list.SetValues("k3", "three");
  expectValue("three");
  list.SetCaseSensitive(true);
  expectValue("");
  list.SetCaseSensitive(false);
  expectValue("three");
  // The separator changes without the list being told.
  list.SetNameValueSeparator(':');
  expectValue("");
  list.SetNameValueSeparator('=');
  expectValue("three");
  list.Delete(list.IndexOfName("k3"));  // k0 k1 k2 k4 .. k9
  expectValue("");
  list.Add("K3=added");
  expectValue("added");
  list.Insert(0, "k3=first");  // k3=first k0 k1 k2 k4 .. k9 K3=added
  expectValue("first");
  list.Put(0, "k3=put");
  expectValue("put");
  list.Exchange(0, 10);  // K3=added k0 .. k9 k3=put
  expectValue("added");
  list.Move(0, 10);  // k0 .. k9 k3=put K3=added
  expectValue("put");
  list.Sort();  // .. K3=added k3=put ..
  expectValue("added");
  list.Clear();
  expectValue("");
  list.SetText("K3=text\n");
  expectValue("text");
}

// Values put into a variable, as a script reads them in a loop: a variable
// holding the kept answer is told so and left alone; one holding anything
// else (a number, the name itself, an equal text of its own, an answer the
// list no longer gives) gets the answer the list gives now.
TEST(StringList, ValueTextsPutIntoAVariable) {
  TStringList list;
  for (int i = 0; i < 5; ++i) list.Add("k" + std::to_string(i) + "=v" + std::to_string(i));
  const Variant name(std::string("K2"));
  Variant into(12);
  EXPECT_FALSE(list.HoldsValueOfText(into, name));
  list.PutValueOfText(into, name);
  ASSERT_EQ(into.VarType(), varString);
  EXPECT_EQ(into.RawString(), "v2");
  EXPECT_TRUE(list.HoldsValueOfText(into, name));
  EXPECT_EQ(&into.RawString(), &list.ValueOfText(name).RawString());
  // An equal text of its own is not the kept answer.
  Variant equal(std::string("v2"));
  EXPECT_FALSE(list.HoldsValueOfText(equal, name));
  // Another block of the same name is another name.
  EXPECT_FALSE(list.HoldsValueOfText(into, Variant(std::string("K2"))));
  // The variable that holds the name is given the answer.
  Variant both(std::string("k3"));
  list.PutValueOfText(both, both);
  EXPECT_EQ(both.RawString(), "v3");
  list.PutValueOfText(both, both);  // the name "v3" is no name of the list
  EXPECT_EQ(both.RawString(), "");
  // Each change: the kept answer is gone, the variable keeps its text.
  list.PutValueOfText(into, name);
  const Variant held = into;
  list.SetValues("k2", "two");
  EXPECT_FALSE(list.HoldsValueOfText(into, name));
  EXPECT_EQ(held.RawString(), "v2");
  list.PutValueOfText(into, name);
  EXPECT_EQ(into.RawString(), "two");
  EXPECT_TRUE(list.HoldsValueOfText(into, name));
  // The separator changes without the list being told.
  list.SetNameValueSeparator(':');
  EXPECT_FALSE(list.HoldsValueOfText(into, name));
  list.PutValueOfText(into, name);
  EXPECT_EQ(into.RawString(), "");
  list.SetNameValueSeparator('=');
  list.PutValueOfText(into, name);
  EXPECT_EQ(into.RawString(), "two");
  list.Clear();
  EXPECT_FALSE(list.HoldsValueOfText(into, name));
  list.PutValueOfText(into, name);
  EXPECT_EQ(into.RawString(), "");
  EXPECT_EQ(held.RawString(), "v2");
}

// A sorted list that Exchange put out of order is searched as it stands,
// as the binary search finds its texts there, until it is sorted again.
TEST(StringList, FindInAListPutOutOfOrder) {
  TStringList list;
  list.SetSorted(true);
  for (int i = 10; i < 20; ++i) list.Add("line" + std::to_string(i));
  auto expectFind = [&](const std::string& text, bool found, int at) {
    for (int i = 0; i < 3; ++i) {
      int index = -1;
      EXPECT_EQ(list.Find(text, index), found) << text << ", lookup " << i;
      EXPECT_EQ(index, at) << text << ", lookup " << i;
    }
  };
  expectFind("line10", true, 0);
  list.Exchange(0, 9);  // line19 line11 .. line18 line10
  expectFind("line10", false, 0);
  expectFind("line19", false, 10);
  expectFind("line15", true, 5);
  list.SetSorted(false);
  list.SetSorted(true);
  expectFind("line10", true, 0);
  expectFind("line19", true, 9);
}

// FindText keeps the answer for the text block it was asked with, and gives
// Find's own answer after each change of the lines, the duplicates rule,
// the order and the case rule. The texts: a b b b c, then as each step
// leaves them.
TEST(StringList, FindTextFollowsEveryRuleOfFind) {
  TStringList list;
  list.SetSorted(true);
  list.SetDuplicates(dupAccept);
  for (const char* text : {"b", "a", "c", "b", "b"}) list.Add(text);
  struct Asked {
    Variant text;
    Variant sameText;  // the same text in a block of its own
  };
  std::map<std::string, Asked> asked;
  auto expectFindText = [&](const std::string& text, bool found, int at, const char* step) {
    Asked& a = asked.try_emplace(text, Asked{Variant(text), Variant(text)}).first->second;
    for (int i = 0; i < 3; ++i) {
      int index = -1;
      EXPECT_EQ(list.FindText(a.text, index), found) << step << ": " << text << ", lookup " << i;
      EXPECT_EQ(index, at) << step << ": " << text << ", lookup " << i;
    }
    int index = -1;
    EXPECT_EQ(list.FindText(a.sameText, index), found) << step << ": " << text << " again";
    EXPECT_EQ(index, at) << step << ": " << text << " again";
  };
  expectFindText("b", true, 1, "duplicates accepted: the first");
  expectFindText("bb", false, 4, "duplicates accepted");
  list.SetDuplicates(dupIgnore);
  expectFindText("b", true, 2, "duplicates ignored: the one the search meets");
  list.Exchange(0, 4);  // c b b b a
  expectFindText("a", false, 0, "out of order");
  expectFindText("b", true, 2, "out of order");
  list.SetSorted(false);
  list.SetSorted(true);  // a b b b c
  expectFindText("a", true, 0, "sorted again");
  expectFindText("B", true, 2, "sorted again");
  list.SetCaseSensitive(true);
  int index = -1;
  EXPECT_FALSE(list.FindText(asked.at("B").text, index)) << "case sensitive";
  expectFindText("b", true, 2, "case sensitive");
  list.Delete(0);  // b b b c
  expectFindText("a", false, 0, "deleted");
  expectFindText("b", true, 1, "deleted");
  list.Add("a");  // a b b b c
  expectFindText("a", true, 0, "added");
  list.SetSorted(false);
  index = 7;
  EXPECT_FALSE(list.FindText(asked.at("a").text, index)) << "not sorted";
  EXPECT_EQ(index, 7) << "not sorted: the position stays as it came";
}

TEST(StringList, FilesAndStreams) {
  std::string path = "/tmp/qel-strings-" + std::to_string(getpid());
  TStringList list;
  list.SetText("один\r\nдва\n");
  list.SaveToFile(path);
  TMemoryStream file;
  file.LoadFromFile(path);
  EXPECT_EQ(file.Bytes(), "один\nдва\n");
  TStringList back;
  back.LoadFromFile(path);
  EXPECT_TRUE(back.Equals(list));
  std::remove(path.c_str());
  EXPECT_THROW(back.LoadFromFile(path), EFOpenError);
  EXPECT_EQ(back.Count(), 2);  // a failed load changes nothing

  TStringStream stream("skip\nthis\nand that");
  stream.SetPosition(5);
  back.LoadFromStream(stream);
  EXPECT_EQ(back.CommaText(), "this,\"and that\"");
  back.SetLineBreak("\r\n");
  EXPECT_EQ(back.Text(), "this\r\nand that\r\n");
}

}  // namespace
}  // namespace qel
