/*
 * Checks links between list descriptions: a field of one list points at another list, and both
 * ends have to agree on it. The fixture owns a collection of lists and installs it as the global
 * DefaultDescList, so lists and fields named in a test are made there on first use. The link tests
 * set data on a source field's link, then read it back from the link and from the target list's
 * Links(). The last test uses field descriptions as script properties that read and write the
 * fields of a real data set.
 */
#include "data/qellinkdesc.h"

#include <gtest/gtest.h>

#include <string>

#include "core/qelco.h"
#include "datatest.h"
#include "platform/classes/stringlist.h"
#include "platform/db/fields.h"

namespace qel {
namespace {

// Lists of their own, standing as the default list for the test.
class LinkDescTest : public ::testing::Test {
protected:
  // saved_ is declared before lists_, so the global is read before the new collection is built;
  // the body points the global at lists_ only once that is complete.
  LinkDescTest() : saved_(DefaultDescList) { DefaultDescList = &lists_; }
  // Runs before the members are destroyed, so the global no longer points at lists_ while its
  // lists are being freed.
  ~LinkDescTest() override { DefaultDescList = saved_; }

  // Adds the list when it is absent, so a check that a list does not exist has to use
  // FindLinkedList instead.
  TLinkedListDesc* List(const std::string& name) { return lists_.GetOrAddLinkedList(name); }
  // Creates the list as well as the field when either is missing; calling it again with the same
  // names gives the same field.
  TLinkedPropDesc* Field(const std::string& list, const std::string& name) {
    return List(list)->LinkedProps()->GetOrAddLinkedProp(name);
  }

  TDBDescList* saved_;
  TLinkedDescList lists_;
};

// The level is the number of leading dots plus one, and what follows the dots is the name in upper
// case: "..id" gives level 3 and "ID". Text of dots alone still counts them, so "..." is level 4
// with an empty name.
TEST_F(LinkDescTest, ParentFieldLevels) {
  struct Case {
    const char* text;
    Integer level;
    const char* name;
  } cases[] = {{"ID", 1, "ID"}, {".ID", 2, "ID"}, {"..id", 3, "ID"}, {"", 1, ""}, {"...", 4, ""}};
  TLinkedPropDesc* field = Field("A", "F");
  // Level 0 means no parent field was ever set; setting an empty text already gives level 1.
  EXPECT_EQ(field->ParentFieldLevel(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    field->SetParentFieldName(c.text);
    EXPECT_EQ(field->ParentFieldLevel(), c.level);
    EXPECT_EQ(field->ParentFieldName(), c.name);
  }
}

// With no text given, the name is derived from the field: a closing ID is dropped and LISTID
// added, so GOODSID gives GOODSLISTID. IDX does not end in ID and keeps its whole name, and so
// does IDID. A given text is returned as it stands; what follows its dot, less the closing
// bracket, becomes the display fields.
TEST_F(LinkDescTest, ListIDFieldNames) {
  struct Case {
    const char* field;
    const char* text;
    const char* name;
    const char* shown;
  } cases[] = {
      {"GOODSID", "", "GOODSLISTID", ""}, {"ID", "", "LISTID", ""},
      {"IDX", "", "IDXLISTID", ""},       {"PARENTID", "", "PARENTLISTID", ""},
      {"IDID", "", "IDIDLISTID", ""},     {"X", "MYLIST", "MYLIST", ""},
      {"X", "LID.NAME,CODE)", "LID.NAME,CODE)", "NAME,CODE"},
  };
  // The two X rows share one link, so the second also shows that a new text replaces the earlier
  // one.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.text);
    TLinkDesc* link = Field("A", c.field)->Link();
    link->SetListIDFieldName(c.text);
    EXPECT_EQ(link->ListIDFieldName(), c.name);
    EXPECT_EQ(link->DisplayFieldNames(), c.shown);
  }
}

TEST_F(LinkDescTest, NewFieldLinkAndKeyFields) {
  TLinkedPropDesc* field = Field("A", "GOODSID");
  TLinkDesc* link = field->Link();
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->SourcePropDesc(), field);
  EXPECT_EQ(link->SourceListDesc(), List("A"));
  // ROOTID is the lookup key of a link that was told nothing else, even while it has no linked
  // list.
  EXPECT_EQ(link->LookupKeyField(), "ROOTID");
  EXPECT_EQ(link->LookupKeyFields(), "ROOTID");
  EXPECT_EQ(link->ListDesc(), nullptr);
  EXPECT_EQ(link->LinkListID(), "");
  EXPECT_EQ(link->KeyFields(), "GOODSID");

  link->SetKeyFields("a;b");
  // KeyFields adds the field's own name after the keys that were set, while KeyParam and
  // KeyFieldList hold just those two. The singular KeyField is the last one set, B.
  EXPECT_EQ(link->KeyFields(), "A;B;GOODSID");
  EXPECT_EQ(link->KeyField(), "B");
  EXPECT_EQ(link->KeyParam(), "A;B");
  EXPECT_EQ(link->KeyFieldList()->Count(), 2);
  link->SetLookupKeyFields("id;code");
  EXPECT_EQ(link->LookupKeyField(), "CODE");
  EXPECT_EQ(link->LookupKeyParam(), "ID;CODE");
  EXPECT_EQ(link->ListFields()->Count(), 2);
  // An empty text really empties the lookup keys; it does not bring ROOTID back.
  link->SetLookupKeyFields("");
  EXPECT_EQ(link->LookupKeyField(), "");
  EXPECT_EQ(link->ListFields()->Count(), 0);

  // Without key fields of its own a link takes its prior field's.
  TLinkedPropDesc* next = Field("B", "NAME");
  link->SetNextPropDesc(next);
  EXPECT_EQ(link->NextPropDesc(), next);
  EXPECT_EQ(next->Link()->PriorPropDesc(), field);
  EXPECT_EQ(next->Link()->PriorFieldName(), "GOODSID");
  // The prior field contributes its full KeyFields, "A;B;GOODSID", its own name included, and then
  // NAME is added.
  EXPECT_EQ(next->Link()->KeyFields(), "A;B;GOODSID;NAME");
  link->SetNextPropDesc(nullptr);
  EXPECT_EQ(link->NextPropDesc(), nullptr);
}

// Of several list names only the first is linked, and that list is created empty if need be. The
// others stay in ListIDChain as text, which is why PRICES does not come into being.
TEST_F(LinkDescTest, LinksMoveAmongTheLinkedListsLinks) {
  TLinkedPropDesc* goods = Field("ORDERS", "GOODSID");
  TLinkDesc* link = goods->Link();
  link->SetLinkListID("GOODS;PRICES");
  // List() would add GOODS by itself and hide a link that failed to create it.
  TLinkedListDesc* target = lists_.FindLinkedList("GOODS");
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->Props()->Count(), 0);
  EXPECT_EQ(link->ListDesc(), target);
  EXPECT_EQ(link->LinkListID(), "GOODS");
  EXPECT_EQ(link->ListIDChain(), "GOODS;PRICES");
  EXPECT_EQ(target->Links()->Count(), 1);
  EXPECT_EQ(lists_.FindLinkedList("PRICES"), nullptr);

  // Changing the target takes the link out of the old list's Links() and puts it into the new
  // one's, so one link is counted in one list at a time.
  link->SetLinkListID("OTHER");
  EXPECT_EQ(target->Links()->Count(), 0);
  EXPECT_EQ(List("OTHER")->Links()->Count(), 1);
  link->SetLinkListID("");
  EXPECT_EQ(link->ListDesc(), nullptr);
  EXPECT_EQ(List("OTHER")->Links()->Count(), 0);
  // Unlinking detaches the link from the list but does not free it; the field keeps the same
  // object.
  EXPECT_EQ(goods->Link(), link);
}

// Links of a target list are picked by the start of their chain: "X." matches X.Y and X.Z but not
// W, and "*" matches all three. "Q" matches nothing, since the text has to stand at the beginning.
TEST_F(LinkDescTest, LinkedFieldsByChainPrefix) {
  struct Row {
    const char* field;
    const char* chain;
  } rows[] = {{"A1", "X.Y"}, {"A2", "X.Z"}, {"A3", "W"}};
  for (const Row& r : rows) {
    TLinkDesc* link = Field("SRC", r.field)->Link();
    link->SetLinkListID("DST");
    link->SetLinkIDChain(r.chain);
  }
  Field("SRC", "PLAIN")->Link()->SetLinkIDChain("X.Q");  // no linked list
  TLinkList* links = List("DST")->Links();
  EXPECT_EQ(links->LinkedFieldCount("*"), 3);
  EXPECT_EQ(links->LinkedFieldCount("X."), 2);
  EXPECT_EQ(links->LinkedFieldCount("Q"), 0);
  // The index counts matches, not links: for "X." index 1 is A2, and index 2 is past the end and
  // gives null.
  EXPECT_EQ(links->LinkedFieldAt("X.", 1)->Name(), "A2");
  EXPECT_EQ(links->LinkedFieldAt("X.", 2), nullptr);
  EXPECT_EQ(links->LinkedFieldAt("*", 2)->Name(), "A3");
  EXPECT_EQ(List("SRC")->FindLinkedField("X.")->Name(), "A1");
  EXPECT_EQ(List("SRC")->FindLinkedField("W")->Name(), "A3");
  EXPECT_EQ(List("SRC")->FindLinkedField("*")->Name(), "A1");
  // PLAIN carries exactly this chain, yet the search from the source side passes it over because
  // it links to no list.
  EXPECT_EQ(List("SRC")->FindLinkedField("X.Q"), nullptr);
}

// A list takes the links that point at it along when it is freed, but the source fields live on.
// Asked again, they answer with a new, unlinked link, so a link pointer must not be kept across
// the deletion of its target list.
TEST_F(LinkDescTest, FreeingAListsLinksGivesFreshLinks) {
  TLinkedPropDesc* a = Field("SRC", "A");
  TLinkedPropDesc* b = Field("SRC", "B");
  a->Link()->SetLinkListID("DST");
  b->Link()->SetLinkListID("DST");
  TLinkDesc* oldA = a->Link();
  delete List("DST");
  EXPECT_NE(a->Link(), oldA);
  EXPECT_EQ(a->Link()->SourcePropDesc(), a);
  EXPECT_EQ(a->Link()->ListDesc(), nullptr);
  EXPECT_EQ(b->Link()->ListDesc(), nullptr);
  // And a field freed before its linked list leaves that list's links.
  a->Link()->SetLinkListID("DST2");
  delete a;
  EXPECT_EQ(List("DST2")->Links()->Count(), 0);
}

TEST_F(LinkDescTest, LinkDataFromAFieldRow) {
  TLinkedPropDesc* field = Field("SRC", "PARENTID");
  TLinkDesc* link = field->Link();
  // The arguments are the linked list, lookup keys, key fields, list ID field, next field and link
  // ID. Empty ones leave the defaults in force: ROOTID for the lookup keys, and PARENTLISTID
  // derived from PARENTID.
  link->SetLinkData("DST", "", "k1", "", "NEXT", "L1");
  EXPECT_EQ(link->LinkListID(), "DST");
  EXPECT_EQ(link->LookupKeyFields(), "ROOTID");
  EXPECT_EQ(link->KeyParam(), "K1");
  EXPECT_EQ(link->ListIDFieldName(), "PARENTLISTID");
  EXPECT_EQ(link->NextFieldName(), "NEXT");
  EXPECT_EQ(link->LinkID(), "L1");
  link->SetLinkData("DST", "code", "", "LID", "", "L2");
  EXPECT_EQ(link->LookupKeyFields(), "CODE");
  EXPECT_EQ(link->ListIDFieldName(), "LID");

  // Without a linked list only the identifier is taken.
  TLinkDesc* loose = Field("SRC", "X")->Link();
  loose->SetLinkData("", "code", "k", "LID", "N", "L3");
  EXPECT_EQ(loose->LookupKeyFields(), "ROOTID");
  EXPECT_EQ(loose->NextFieldName(), "");
  EXPECT_EQ(loose->LinkID(), "L3");
}

// The checked setter compares the names with the target list's fields. CODE passes while the list
// is empty, gives way to the primary field ID once the list has fields but no CODE, and is
// accepted in any letter case after CODE is added.
TEST_F(LinkDescTest, CheckedLookupKeysFallBackOnThePrimaryFields) {
  TLinkDesc* link = Field("SRC", "G")->Link();
  link->SetLinkListID("DST");
  link->SetLookupKeyFieldsChecked("CODE");
  EXPECT_EQ(link->LookupKeyFields(), "CODE");  // the list has no fields yet
  Field("DST", "ID");
  List("DST")->SetPrimaryFields("ID");
  link->SetLookupKeyFieldsChecked("CODE");
  EXPECT_EQ(link->LookupKeyFields(), "ID");
  Field("DST", "CODE");
  link->SetLookupKeyFieldsChecked("code");
  EXPECT_EQ(link->LookupKeyFields(), "CODE");
}

TEST_F(LinkDescTest, AssignCopiesTheLinkAndRefusesOthers) {
  TLinkDesc* source = Field("SRC", "A")->Link();
  source->SetLinkData("DST", "code", "", "LID", "NEXT", "L1");
  source->SetLinkIDChain("L1.X");
  TLinkDesc* copy = Field("SRC", "B")->Link();
  copy->Assign(source);
  EXPECT_EQ(copy->ListDesc(), List("DST"));
  EXPECT_EQ(copy->LinkID(), "L1");
  EXPECT_EQ(copy->LinkIDChain(), "L1.X");
  EXPECT_EQ(copy->LookupKeyFields(), "CODE");
  EXPECT_EQ(copy->NextFieldName(), "NEXT");
  EXPECT_EQ(copy->ListIDFieldName(), "LID");
  // Assigning also enters the copy among the links of DST, next to the source.
  EXPECT_EQ(List("DST")->Links()->Count(), 2);
  TStringList other;
  EXPECT_THROW(copy->Assign(&other), EConvertError);
  // The refused Assign has left the link ID and chain alone, and the display name uses the copy's
  // own field B, not the source's A.
  EXPECT_EQ(copy->GetDisplayName(), "L1:L1.X. B -> B");
}

// On a rename the property name and link ID change only if they equalled the old field name. Both
// are "OLD" at first and become "NEW"; later "Other" and "L" differ from the field name and stay.
TEST_F(LinkDescTest, RenameCarriesWhatFollowedTheName) {
  TLinkedPropDesc* field = Field("SRC", "OLD");
  field->SetPropertyName("OLD");
  field->Link()->SetLinkID("OLD");
  field->RenameField("NEW");
  EXPECT_EQ(field->Name(), "NEW");
  EXPECT_EQ(field->GetItemComponent()->Name(), "NEW");
  EXPECT_EQ(field->PropertyName(), "NEW");
  EXPECT_EQ(field->Link()->LinkID(), "NEW");
  EXPECT_EQ(List("SRC")->LinkedProps()->FindLinkedProp("NEW"), field);

  field->SetPropertyName("Other");
  field->Link()->SetLinkID("L");
  field->RenameField("THIRD");
  EXPECT_EQ(field->PropertyName(), "Other");
  EXPECT_EQ(field->Link()->LinkID(), "L");
  // Without a script class there is nothing to declare.
  EXPECT_EQ(field->FieldProperty(), nullptr);
  EXPECT_EQ(field->NamedProperty(), nullptr);
  List("SRC")->DeclareScriptClass("TDataSet", "");
  EXPECT_EQ(List("SRC")->Cls(), nullptr);
}

// The first call fixes the key fields of the cache. A later call with other keys gets the same
// object, still keyed by ID, and having a cache does not by itself make the list use it.
TEST_F(LinkDescTest, LookupCacheKeepsTheFirst) {
  TLinkedListDesc* list = List("A");
  TQELLookupList* cache = list->GetLookupCache("ID");
  EXPECT_EQ(list->GetLookupCache("CODE;NAME"), cache);
  EXPECT_EQ(cache->KeyFields(), "ID");
  EXPECT_FALSE(list->UsesLookupCache());
  // No data-set factory here: no lookup data set.
  EXPECT_EQ(list->Links()->LookupDataSet(), nullptr);
  EXPECT_FALSE(list->Links()->HasLookupDataSet());
}

// The description supplies the field name and the instance supplies the data set. The instance may
// be the data set or one of its fields: F is read below through the field S.
TEST_F(LinkDescTest, ScriptPropertyReadsAndWritesTheDataSetField) {
  auto table = datatest::OwnTable({{"S", ftString, 20},
                                   {"I", ftInteger},
                                   {"F", ftFloat},
                                   {"B", ftBoolean},
                                   {"D", ftDateTime},
                                   {"L", ftLargeint},
                                   {"R", ftFloat, 0, true}});
  table->Append();
  table->FieldByName("S")->SetAsString("abc");
  table->FieldByName("I")->SetAsInteger(7);
  table->FieldByName("F")->SetAsFloat(2.5);
  table->FieldByName("B")->SetAsBoolean(true);
  table->FieldByName("D")->SetAsDateTime(45000.5);
  table->FieldByName("L")->SetAsLargeInt(123);

  auto read = [&](const char* name, TObject* instance) {
    TLinkedPropDesc* field = Field("T", name);
    Variant result;
    // Reading takes no arguments, but a C++ array cannot have length zero, so one empty element is
    // passed.
    Variant none[1];
    field->GetFieldValue(result, instance, none);
    return result;
  };
  EXPECT_EQ(VarToStr(read("S", table.get())), "abc");
  EXPECT_EQ(read("I", table.get()).AsDouble(), 7);
  EXPECT_EQ(read("F", table->FieldByName("S")).AsDouble(), 2.5);
  EXPECT_EQ(read("B", table.get()).VarType(), varBoolean);
  EXPECT_EQ(read("D", table.get()).VarType(), varDate);
  EXPECT_EQ(read("L", table.get()).VarType(), varInteger);
  // The description MISSING is created on demand, but the data set has no such field; the result
  // stays empty, as it does for a null instance.
  EXPECT_TRUE(read("MISSING", table.get()).IsEmpty());
  EXPECT_TRUE(read("S", nullptr).IsEmpty());

  auto write = [&](const char* name, const Variant& value) {
    Variant result;
    Variant args[1] = {value};
    Field("T", name)->SetFieldValue(result, table.get(), args);
  };
  write("F", Variant(std::string("3.5")));
  EXPECT_EQ(table->FieldByName("F")->AsFloat(), 3.5);
  // Writing zero clears F to null, whereas R, the float declared with the extra true, keeps a
  // value.
  write("F", Variant(0));
  EXPECT_TRUE(table->FieldByName("F")->IsNull());
  write("R", Variant(0));
  EXPECT_FALSE(table->FieldByName("R")->IsNull());
  write("S", Variant(std::string("xyz")));
  EXPECT_EQ(table->FieldByName("S")->AsString(), "xyz");
  // Writing to a field the data set lacks must pass without an exception; there is nothing else to
  // check.
  write("MISSING", Variant(1));
}

}  // namespace
}  // namespace qel
