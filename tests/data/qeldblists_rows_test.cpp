// List and field descriptors as LISTS and LISTFLD rows make them, their
// component twins in form text, and the alignment of multi-line titles.
#include "data/qeldblists.h"

#include <gtest/gtest.h>

#include <string>

#include "data/qeltextutil.h"
#include "platform/classes/datamodule.h"
#include "platform/classes/formtext.h"
#include "tests/data/registry_fixture.h"

namespace qel::datatest {
namespace {

using ListRowsTest = RegistryTest;

// ---- LISTFLD rows ------------------------------------------------------------------------

TEST_F(ListRowsTest, FieldRowsReadEachColumnWithItsDefault) {
  // These are the second-choice columns, added while the first choices such as INDEX, TAG and
  // ISIMAGEINDEX are left out, so the values must come through the fallbacks.
  auto table = FieldTable({{"PROPERTYNAME", ftString, 30},
                           {"AINDEX", ftInteger},
                           {"FIELDINDEX", ftInteger},
                           {"ATAG", ftInteger},
                           {"LOOKUPKEYFIELDS", ftString, 30},
                           {"KEYFIELDS", ftString, 30},
                           {"NEXTFIELDNAME", ftString, 30},
                           {"IMAGEDISPLAY", ftBoolean},
                           {"TITLESTYLE", ftString, 20},
                           {"SELECTEDCELLSTYLE", ftString, 20},
                           {"ROLE", ftInteger}});
  // The pair ~' in a caption or label stands for a line break: "Дата~'документа" is read as two
  // lines joined by a carriage return. Field names are put in capitals, so docdate is found as
  // DOCDATE and a.b reads back as A.B.
  AddRow(table.get(), {{"FIELDNAME", Variant("docdate")},
                       {"SELFFIELDNAME", Variant("a.b")},
                       {"NAME", Variant("Дата~'документа")},
                       {"DISPLAYLABEL", Variant("Дата~'док.")},
                       {"HINT", Variant("Когда")},
                       {"VISIBLE", Variant(true)},
                       {"AINDEX", Variant(5)},
                       {"FIELDINDEX", Variant(9)},
                       {"ATAG", Variant(7)},
                       {"DISPLAYWIDTH", Variant(12)},
                       {"EDITFORMAT", Variant(";;")},
                       {"IMAGEDISPLAY", Variant(true)},
                       {"TITLESTYLE", Variant("Bold")},
                       {"SELECTEDCELLSTYLE", Variant("Sel")},
                       {"ROLE", Variant(3)}});
  // This row covers the link columns, and it sets PROPERTYVISIBLE apart from VISIBLE, which the
  // first row leaves null.
  AddRow(table.get(), {{"FIELDNAME", Variant("GOODSID")},
                       {"LINKLISTID", Variant("GOODS")},
                       {"LOOKUPKEYFIELDS", Variant("ID")},
                       {"KEYFIELDS", Variant("parentid")},
                       {"NEXTFIELDNAME", Variant("UNITID")},
                       {"PROPERTYNAME", Variant("Goods")},
                       {"VISIBLE", Variant(true)},
                       {"PROPERTYVISIBLE", Variant(false)},
                       {"FIELDINDEX", Variant(2)}});
  ReadFields("L", table.get());

  TPropDesc* date = List("L")->FindPropDesc("DOCDATE");
  ASSERT_NE(date, nullptr);
  EXPECT_EQ(date->Name(), "DOCDATE");
  EXPECT_EQ(date->Owner()->Name(), "DOCDATE");
  EXPECT_EQ(date->SelfFieldName(), "A.B");
  EXPECT_EQ(date->Caption(), "Дата\rдокумента");
  EXPECT_EQ(date->DisplayLabel(), "Дата\rдок.");
  EXPECT_EQ(date->FieldHint(), "Когда");
  EXPECT_EQ(date->Field()->Index(), 5);  // INDEX absent, AINDEX before FIELDINDEX
  EXPECT_EQ(date->Owner()->Tag(), 7);    // TAG absent: ATAG
  EXPECT_EQ(date->Field()->DisplayWidth(), 12);
  EXPECT_TRUE(date->Field()->Visible());
  EXPECT_TRUE(date->Field()->PropertyVisible());  // null: as VISIBLE
  EXPECT_TRUE(date->ReadOnly());
  // The format ";;" is a marker: it makes the field read-only and is not kept as a format, so
  // EditFormat reads back empty.
  EXPECT_EQ(date->EditFormat(), "");
  EXPECT_TRUE(date->ImageDisplay());  // ISIMAGEINDEX absent: IMAGEDISPLAY
  EXPECT_EQ(date->TitleStyleName(), "Bold");
  EXPECT_EQ(date->StandardStyleName(), "");
  EXPECT_EQ(date->SelectedCellStyleName(), "Sel");
  EXPECT_EQ(date->Role(), 3);
  EXPECT_FALSE(date->CustomField());
  EXPECT_FALSE(date->Required());
  // Without a property name the field name takes its place, and the LinkID in turn follows the
  // property name. That gives DOCDATE for both here, and Goods for both in the second row.
  EXPECT_EQ(date->PropertyName(), "DOCDATE");
  EXPECT_EQ(date->Link()->LinkID(), "DOCDATE");
  EXPECT_EQ(date->Link()->LinkListID(), "");

  TPropDesc* goods = List("L")->FindPropDesc("GOODSID");
  ASSERT_NE(goods, nullptr);
  EXPECT_EQ(goods->Link()->LinkListID(), "GOODS");
  EXPECT_EQ(goods->Link()->LookupKeyFields(), "ID");  // LISTFIELDNAME absent
  // The key from the row is put in capitals and the field's own name is added behind it, so
  // "parentid" on GOODSID becomes "PARENTID;GOODSID".
  EXPECT_EQ(goods->Link()->KeyFields(), "PARENTID;GOODSID");
  EXPECT_EQ(goods->Link()->NextFieldName(), "UNITID");
  EXPECT_EQ(goods->PropertyName(), "Goods");
  EXPECT_EQ(goods->Link()->LinkID(), "Goods");
  EXPECT_TRUE(goods->Field()->Visible());
  EXPECT_FALSE(goods->Field()->PropertyVisible());
  EXPECT_EQ(goods->Field()->Index(), 2);
  EXPECT_EQ(goods->Owner()->Tag(), 0);
  // Naming GOODS as the linked list also enters this link among the Links of that list.
  EXPECT_EQ(List("GOODS")->Links()->Count(), 1);
}

TEST_F(ListRowsTest, CustomFieldsFollowTheColumnOrTheKeyNames) {
  struct Case {
    bool column;     // the table has CUSTOMFIELD
    Variant value;   // its value
    const char* name;
    bool custom;
  };
  // Without the column, ID and ROOTID are custom in any case and other names are not. With the
  // column, a value decides, so false makes even ID an ordinary field. A null there falls back to
  // the names: ID is custom and NAME is not.
  const Case cases[] = {
      {false, Variant(), "ID", true},          {false, Variant(), "rootid", true},
      {false, Variant(), "NAME", false},       {true, Variant(), "ID", true},
      {true, Variant(false), "ID", false},     {true, Variant(true), "NAME", true},
      {true, Variant(), "NAME", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    auto table = c.column ? FieldTable({{"CUSTOMFIELD", ftBoolean}}) : FieldTable();
    // Each case gets a list of its own, C0, C1 and so on, so that its field is the first one there
    // and no earlier case has touched it.
    const std::string list = "C" + std::to_string(n++);
    // The CUSTOMFIELD cell is given just where the table has that column, which keeps the absent
    // column and the null value apart as two cases.
    if (c.column) AddRow(table.get(), {{"FIELDNAME", Variant(c.name)}, {"CUSTOMFIELD", c.value}});
    else AddRow(table.get(), {{"FIELDNAME", Variant(c.name)}});
    ReadFields(list, table.get());
    EXPECT_EQ(List(list)->PropList()->PropDesc(0)->CustomField(), c.custom) << c.name << " " << c.column;
  }
}

TEST_F(ListRowsTest, IndexAndTagColumnsFallBackInOrder) {
  struct Case {
    Variant index, aindex, fieldIndex, tag, atag;
    Integer viewIndex, componentTag;
  };
  // All five columns exist here, so what passes the choice on is a null value and not a missing
  // column. The index comes from INDEX, then AINDEX, then FIELDINDEX, and the tag from TAG, then
  // ATAG. With nothing but nulls each ends at 0, as the index in the last case does.
  const Case cases[] = {
      {Variant(3), Variant(5), Variant(7), Variant(1), Variant(2), 3, 1},
      {Variant(), Variant(5), Variant(7), Variant(), Variant(2), 5, 2},
      {Variant(), Variant(), Variant(7), Variant(), Variant(), 7, 0},
      {Variant(), Variant(), Variant(), Variant(4), Variant(), 0, 4},
  };
  int n = 0;
  for (const Case& c : cases) {
    auto table = FieldTable({{"INDEX", ftInteger}, {"AINDEX", ftInteger}, {"FIELDINDEX", ftInteger},
                             {"TAG", ftInteger}, {"ATAG", ftInteger}});
    AddRow(table.get(), {{"FIELDNAME", Variant("F")}, {"INDEX", c.index}, {"AINDEX", c.aindex},
                         {"FIELDINDEX", c.fieldIndex}, {"TAG", c.tag}, {"ATAG", c.atag}});
    // The counter moves on here, so the number printed by a failing check below is one more than
    // the position of its case in the array.
    const std::string list = "I" + std::to_string(n++);
    ReadFields(list, table.get());
    TPropDesc* field = List(list)->FindPropDesc("F");
    EXPECT_EQ(field->Field()->Index(), c.viewIndex) << n;
    EXPECT_EQ(field->Owner()->Tag(), c.componentTag) << n;
  }
}

TEST_F(ListRowsTest, SumTitleListsFollowEachFieldWithItsTitle) {
  // The parent ID is what makes HasSumTitle true, and it must be set before the rows are read,
  // since the title fields are made during that read.
  List("S")->SetParentID(777);
  EXPECT_TRUE(List("S")->HasSumTitle());
  auto table = FieldTable({{"INDEX", ftInteger}});
  AddRow(table.get(), {{"FIELDNAME", Variant("QTY")}, {"INDEX", Variant(2)}, {"NAME", Variant("Кол-во")},
                       {"DISPLAYLABEL", Variant("Кол.")}, {"HINT", Variant("Сколько")}});
  AddRow(table.get(), {{"FIELDNAME", Variant("-X")}, {"INDEX", Variant(3)}});
  ReadFields("S", table.get());
  TPropDesc* qty = List("S")->FindPropDesc("QTY");
  // Indexes are doubled to leave room for the titles: QTY goes from 2 to 4 and its title takes 5.
  // The title's name is a minus, the field's doubled index and a C, hence -4C.
  TPropDesc* title = List("S")->FindPropDesc("-4C");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(qty->Field()->Index(), 4);
  EXPECT_EQ(title->Field()->Index(), 5);
  EXPECT_EQ(title->Caption(), "Кол-во");
  EXPECT_EQ(title->DisplayLabel(), "Кол.");
  EXPECT_EQ(title->FieldHint(), "Сколько");
  // A title field gets no title of its own.
  EXPECT_EQ(List("S")->FindPropDesc("-6C"), nullptr);
  EXPECT_EQ(List("S")->FindPropDesc("-X")->Field()->Index(), 6);
  EXPECT_EQ(List("S")->Props()->Count(), 3);

  // HasSumTitle follows the parent ID as it is now, so another value turns it off again.
  List("S")->SetParentID(776);
  EXPECT_FALSE(List("S")->HasSumTitle());
}

TEST_F(ListRowsTest, EditFormatMarksReadOnlyOnlyWhileItIsTwoSemicolons) {
  TPropDesc* field = FindOrAddPropDesc(ListComponent("E"), "F");
  field->SetEditFormat(";;");
  EXPECT_TRUE(field->ReadOnly());
  // Read-only is worked out anew with each format set, so an ordinary format lifts the mark left
  // by ";;".
  field->SetEditFormat("0.00");
  EXPECT_FALSE(field->ReadOnly());
  EXPECT_EQ(field->EditFormat(), "0.00");
}

TEST_F(ListRowsTest, EveryListKeepsAnEmptyUserSetupListThatNamesIt) {
  TListDesc* list = List("U");
  ASSERT_NE(list->UserSetupObjects(), nullptr);
  // The setup list is there from the start, not made on first use by a caller, and it points back
  // to the list it belongs to.
  EXPECT_EQ(list->UserSetupObjects()->ListDesc(), list);
  EXPECT_EQ(list->UserSetupObjects()->Count(), 0);
}

TFieldType ColumnType(const std::string& name) {
  // Types for the columns of the next test, which builds its table by hand so that it can leave
  // one out. Names not listed here become strings.
  if (name == "SEARCH" || name == "VISIBLE" || name == "PROPERTYVISIBLE") return ftBoolean;
  return name == "DISPLAYWIDTH" ? ftInteger : ftString;
}

TEST_F(ListRowsTest, AMissingRequiredColumnRaisesTheFieldNotFoundError) {
  // Three of the sixteen columns are tried, one of each type of use: a flag, a link name and a
  // default value. The rest of the table is complete, so the error can be put down to the one left
  // out.
  for (const char* missing : {"VISIBLE", "LINKID", "DEFAULTVALUE"}) {
    auto* table = Create<TMemDataSet>(nullptr);
    std::unique_ptr<TMemDataSet> owned(table);
    for (const char* name : {"FIELDNAME", "LINKLISTID", "LINKID", "DISPLAYFORMAT", "EDITFORMAT", "NAME",
                             "DISPLAYLABEL", "HINT", "SELFFIELDNAME", "PARENTFIELDNAME", "PARAMNAME",
                             "DEFAULTVALUE", "SEARCH", "VISIBLE", "PROPERTYVISIBLE", "DISPLAYWIDTH"})
      if (std::string(name) != missing) table->FieldDefs()->Add(name, ColumnType(name), 20, false);
    table->CreateDataSet();
    AddRow(table, {{"FIELDNAME", Variant("F")}});
    // ReadFieldRow reads the current record and does not move the cursor itself, so the table is
    // put on its row first.
    table->First();
    TPropDesc* field = FindOrAddPropDesc(ListComponent("M"), "F");
    try {
      ReadFieldRow(field->Owner(), table);
      // Reached when no exception came. ADD_FAILURE records this and lets the loop go on with the
      // other columns, where FAIL would leave the test.
      ADD_FAILURE() << missing;
    } catch (const Exception& e) {
      // The message must name the column, or whoever loads a table could not tell which one it
      // lacks.
      EXPECT_NE(e.Message().find(missing), std::string::npos) << e.Message();
    }
  }
}

TEST_F(ListRowsTest, NullRowsAndDuplicateNamesLoadQuietly) {
  auto table = FieldTable();
  AddRow(table.get(), {{"FIELDNAME", Variant("Name")}});
  // A second row for the same field updates it and adds nothing, so the width 8 from this row is
  // found under the first row's field.
  AddRow(table.get(), {{"FIELDNAME", Variant("NAME")}, {"DISPLAYWIDTH", Variant(8)}});
  AddRow(table.get(), {});
  ReadFields("N", table.get());
  // The two spellings are one field; the null row is the field without name.
  EXPECT_EQ(List("N")->Props()->Count(), 2);
  EXPECT_EQ(List("N")->FindPropDesc("name")->Field()->DisplayWidth(), 8);
}

TEST_F(ListRowsTest, TheListIDFieldIsTheOneNamedSo) {
  TPropDesc* field = FindOrAddPropDesc(ListComponent("D"), "-listid-");
  // The name is matched in any case, since the field was added in small letters.
  EXPECT_EQ(List("D")->PropList()->ListIDPropDesc(), field);
  field->RenameField("OTHER");
  EXPECT_EQ(List("D")->PropList()->ListIDPropDesc(), nullptr);
  // The name is given back before the delete. Under the name OTHER the lookup already returns
  // null, and the last check would prove nothing about deleting.
  field->RenameField("-LISTID-");
  delete field;
  EXPECT_EQ(List("D")->PropList()->ListIDPropDesc(), nullptr);
}

TEST_F(ListRowsTest, FieldsAnswerTheirInterfaces) {
  TPropDesc* field = FindOrAddPropDesc(ListComponent("Q"), "F");
  field->SetDisplayName("Поле");
  // The leading dots are dropped when the name is stored or read: "..P" comes back as "P" through
  // the interface below.
  field->SetParentFieldName("..P");
  auto prop = IntfOf<IrPropDesc>(field);
  ASSERT_TRUE(prop);
  EXPECT_EQ(prop->GetName(), "F");
  EXPECT_EQ(prop->GetDisplayName(), "Поле");
  // Values are set through the interface and read from the object, or the other way round, to show
  // that both work on the same state.
  prop->SetTemporarilyHidden(true);
  EXPECT_TRUE(field->TemporarilyHidden());
  prop->SetValueChanged(true);
  EXPECT_TRUE(prop->GetValueChanged());
  EXPECT_EQ(prop->GetParentFieldName(), "P");
  EXPECT_EQ(prop->GetLinkDesc(), static_cast<IrLinkDesc*>(field->Link()));

  auto list = IntfOf<IrListDesc>(List("Q"));
  ASSERT_TRUE(list);
  EXPECT_EQ(list->GetPropCount(), 1);
  EXPECT_EQ(list->GetPropDesc(0), static_cast<IrPropDesc*>(field));
  // The list has one field, so index 1 is just past the end; it gives null and no exception.
  EXPECT_EQ(list->GetPropDesc(1), nullptr);
  EXPECT_EQ(list->GetListName(), "Q");
  EXPECT_EQ(list->GetListKind(), 0);
  EXPECT_EQ(GetListDescOf(List("Q")), List("Q"));
  // GetListDescOf accepts a list but does not climb from a field to its list. For a field,
  // PropDescListDesc is the call that finds it.
  EXPECT_EQ(GetListDescOf(field), nullptr);
  EXPECT_EQ(PropDescListDesc(field), List("Q"));
}

// ---- LISTS rows ---------------------------------------------------------------------------

std::unique_ptr<TMemDataSet> ListTable(std::initializer_list<FieldSpec> columns) {
  auto* table = Create<TMemDataSet>(nullptr);
  // ROOTID is in every table and the other columns are those asked for, so a test can tell a
  // column that is absent from one that is null.
  table->FieldDefs()->Add("ROOTID", ftString, 40, false);
  for (const FieldSpec& spec : columns) table->FieldDefs()->Add(spec.name, spec.type, spec.size, false);
  table->CreateDataSet();
  return std::unique_ptr<TMemDataSet>(table);
}

// Here the choice goes by which columns exist, not by which have a value. This differs from the
// index and tag columns of field rows, where a null passes on to the next column.
TEST_F(ListRowsTest, ListRowsTakeTheFirstExistingColumnOfEachKind) {
  struct Case {
    std::initializer_list<FieldSpec> columns;
    std::initializer_list<TCell> cells;
    const char* table;
    const char* alias;
    const char* key;
  };
  // In the first case OBJECTNAME exists but is null, so the table name is empty although TABLE
  // holds T1. In the second, TABLE comes before TABLENAME and gives T1. Likewise MOVESALIAS goes
  // before ALIASID, and KEY before SCRIPTID.
  const Case cases[] = {
      // The first table column there wins, even when it is empty.
      // Without an alias column the list lives on the first (setup) alias.
      {{{"OBJECTNAME", ftString, 20}, {"TABLE", ftString, 20}}, {{"TABLE", Variant("T1")}}, "", "  SETUP  ", ""},
      {{{"TABLE", ftString, 20}, {"TABLENAME", ftString, 20}},
       {{"TABLE", Variant("T1")}, {"TABLENAME", Variant("T2")}}, "T1", "  SETUP  ", ""},
      {{{"MOVESTABLE", ftString, 20}}, {{"MOVESTABLE", Variant("T4")}}, "T4", "  SETUP  ", ""},
      {{{"MOVESALIAS", ftString, 20}, {"ALIASID", ftString, 20}},
       {{"MOVESALIAS", Variant("  SETUP  ")}, {"ALIASID", Variant("QEL")}}, "", "  SETUP  ", ""},
      {{{"ALIASID", ftString, 20}}, {{"ALIASID", Variant("QEL")}}, "", "QEL", ""},
      {{{"KEY", ftString, 20}, {"SCRIPTID", ftString, 20}},
       {{"KEY", Variant("K")}, {"SCRIPTID", Variant("S")}}, "", "  SETUP  ", "K"},
      {{{"SCRIPTID", ftString, 20}}, {{"SCRIPTID", Variant("S")}}, "", "  SETUP  ", "S"},
      {{}, {}, "", "  SETUP  ", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    auto table = ListTable(c.columns);
    AddRow(table.get(), c.cells);
    table->First();
    const std::string name = "R" + std::to_string(n++);
    // The rows leave ROOTID null; the list to fill is settled by the component passed in, not by
    // the row.
    ReadListRow(ListComponent(name), table.get());
    TListDesc* list = List(name);
    EXPECT_EQ(list->TableName(), c.table) << n;
    EXPECT_EQ(list->AliasID(), c.alias) << n;
    EXPECT_EQ(list->EntryDesc()->Key(), c.key) << n;
  }
}

TEST_F(ListRowsTest, ListHeaderNamesTheComponentAndSetsTheRest) {
  auto table = ListTable({{"NAME", ftString, 40},
                          {"COMPONENTNAME", ftString, 20},
                          {"CUSTOMFIELDS", ftString, 20},
                          {"PARENTID", ftInteger},
                          {"OBJECTNAME", ftString, 40},
                          {"TTLALIASES", ftString, 40},
                          {"PRIMARYFIELDS", ftString, 20},
                          {"INSERTSQL", ftString, 40}});
  // Several cells are taken apart on reading. The component name loses the blank and the tab
  // around it. OBJECTNAME is split at the blank after the name, giving the table SP_GOODS and the
  // parameters ":ID, NULL". From TTLALIASES the part ORD=(NAME) yields the order NAME without its
  // brackets.
  AddRow(table.get(), {{"ROOTID", Variant("A")},
                       {"NAME", Variant("Товары")},
                       {"COMPONENTNAME", Variant(" Word\t")},
                       {"CUSTOMFIELDS", Variant("CODE;NAME")},
                       {"PARENTID", Variant(777)},
                       {"OBJECTNAME", Variant("SP_GOODS :ID, NULL")},
                       {"TTLALIASES", Variant("ORD=(NAME)")},
                       {"PRIMARYFIELDS", Variant("ID")},
                       {"INSERTSQL", Variant("EXEC GOODS_I :1")}});
  AddRow(table.get(), {{"ROOTID", Variant("B")}, {"PARENTID", Variant()}});
  table->First();
  ReadListRow(ListComponent("A"), table.get());
  // ReadListRow leaves the cursor where it is, so the test steps to the second row itself.
  table->Next();
  ReadListRow(ListComponent("B"), table.get());

  TListDesc* a = List("A");
  EXPECT_EQ(a->Owner()->Name(), "Word");
  EXPECT_TRUE(a->IsTemplate());
  EXPECT_EQ(a->Caption(), "Товары");
  EXPECT_EQ(a->CustomFields(), "CODE;NAME");
  EXPECT_EQ(a->ParentID(), 777);
  EXPECT_TRUE(a->HasSumTitle());
  EXPECT_EQ(a->TableName(), "SP_GOODS");
  EXPECT_EQ(a->Params(), ":ID, NULL");
  EXPECT_EQ(a->OrderBy(), "NAME");
  EXPECT_EQ(a->PrimaryFields(), "ID");
  EXPECT_EQ(a->InsertSQL(), "EXEC GOODS_I :1");
  // The table has no column for the class names. The parent class then reads as TDataSet, while
  // the class name itself stays empty.
  EXPECT_EQ(a->ClsParentName(), "TDataSet");
  EXPECT_EQ(a->ClsName(), "");

  TListDesc* b = List("B");
  // Without a component name, one is made from the list name: the prefix MD5_ and the digest of
  // "B". Four characters and 32 hex digits make the 36 checked next.
  EXPECT_EQ(b->Owner()->Name(), "MD5_" + Str2Md5("B"));
  EXPECT_EQ(b->Owner()->Name().size(), 36u);
  EXPECT_FALSE(b->IsTemplate());
  // A null PARENTID reads as 0, which in turn leaves HasSumTitle false.
  EXPECT_EQ(b->ParentID(), 0);
  EXPECT_FALSE(b->HasSumTitle());
  EXPECT_EQ(b->TableName(), "");
}

TEST_F(ListRowsTest, MovesColumnsChangeTheListOnlyWhenPresent) {
  auto table = ListTable({{"MOVESFLDORDER", ftString, 40},
                          {"PRICEPREFIX", ftString, 20},
                          {"PRICESUFFIX", ftString, 20},
                          {"VCSDSTFIELDS", ftString, 20},
                          {"VCSGRPFIELDS", ftString, 20},
                          {"VCSSRCFIELDS", ftString, 20},
                          {"VCSSUMFIELDS", ftString, 20}});
  AddRow(table.get(), {{"MOVESFLDORDER", Variant("qty;price")},
                       {"PRICEPREFIX", Variant("P_")},
                       {"PRICESUFFIX", Variant("_S")},
                       {"VCSDSTFIELDS", Variant("D")},
                       {"VCSGRPFIELDS", Variant("G")},
                       {"VCSSRCFIELDS", Variant("S")},
                       {"VCSSUMFIELDS", Variant("M")}});
  table->First();
  ReadListRow(ListComponent("MV"), table.get());
  TListDesc* list = List("MV");
  ASSERT_NE(list->FieldOrder(), nullptr);
  // The field order is split at the semicolon, so "qty;price" gives two entries.
  EXPECT_EQ(list->FieldOrder()->Count(), 2);
  EXPECT_EQ(list->PricePrefix(), "P_");
  EXPECT_EQ(list->PriceSuffix(), "_S");
  EXPECT_EQ(list->VCSDSTFieldNames(), "D");
  EXPECT_EQ(list->VCSGRPFieldNames(), "G");
  EXPECT_EQ(list->VCSSRCFieldNames(), "S");
  EXPECT_EQ(list->VCSSUMFieldNames(), "M");
  // No field was loaded into this list, so there is no price field to be found, in spite of the
  // prefix and suffix being set.
  EXPECT_EQ(list->PricePropDesc(), nullptr);

  // Without the columns, what was read stays.
  auto plain = ListTable({});
  AddRow(plain.get(), {{"ROOTID", Variant("MV")}});
  plain->First();
  // The second read goes into the same component with a table that has ROOTID and nothing more. A
  // loader that treated absent columns as empty would wipe the values checked below.
  ReadListRow(ListComponent("MV"), plain.get());
  EXPECT_EQ(list->PricePrefix(), "P_");
  EXPECT_EQ(list->FieldOrder()->Count(), 2);
}

// ---- Title alignment -------------------------------------------------------------------------

std::string Labels(TListDesc* list) {
  std::string result;
  for (int i = 0; i < list->Props()->Count(); ++i) {
    // The label is a copy, so swapping its line breaks for bars, the notation used in the cases,
    // leaves the field itself as it was.
    std::string label = list->PropList()->PropDesc(i)->DisplayLabel();
    for (char& ch : label)
      if (ch == '\r') ch = '|';
    result += (i ? "," : "") + label;
  }
  return result;
}

// Fields whose names start with a minus are the group titles. Labels are padded with empty lines
// at the end, and how far depends on where these titles stand among the plain fields.
TEST_F(ListRowsTest, AlignFieldTitlesPadsNeighboursToTheSameLines) {
  struct Case {
    const char* fields;  // name=label pairs, "|" for a line break
    const char* aligned;
  };
  // In the first case B has two line breaks and A none, so A gets two. In the third, A and B are
  // matched in front of -G, while C behind it stays one line high. In the fourth, C has two
  // breaks, but D stands under another first-level title and is not padded to match. In the last,
  // -G is padded like a plain field.
  const Case cases[] = {
      // No group titles: every label as high as the highest.
      {"A=a,B=b||", "a||,b||"},
      {"A=a,B=b", "a,b"},
      // One level: the plain fields before a group title match each other.
      {"A=a,B=b|,-G=g,C=c", "a|,b|,g,c"},
      // Two levels of group titles: the plain fields under each first-level
      // title are aligned; the titles themselves keep their lines.
      {"A=a,B=b|,-G1=g,-H=h,C=c||,-G2=k,D=d", "a|,b|,g,h,c||,k,d"},
      // A run of group titles at the very end does not count: the list is
      // aligned as one without group titles.
      {"A=a,B=b|,-G=g", "a|,b|,g|"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "T" + std::to_string(n++);
    std::string spec = c.fields;
    // Cuts the text at the commas. For the last item find gives npos, which is replaced by the
    // length of the text, so start then moves one past the end and the loop stops.
    for (std::size_t start = 0; start < spec.size();) {
      std::size_t end = spec.find(',', start);
      if (end == std::string::npos) end = spec.size();
      const std::string item = spec.substr(start, end - start);
      const std::size_t eq = item.find('=');
      std::string label = item.substr(eq + 1);
      for (char& ch : label)
        if (ch == '|') ch = '\r';
      // Fields are added in the order they are written, and that order decides which group title a
      // plain field falls under. Adding them differently would change the expected result.
      FindOrAddPropDesc(ListComponent(name), item.substr(0, eq))->SetDisplayLabel(label);
      start = end + 1;
    }
    AlignFieldTitles(List(name));
    EXPECT_EQ(Labels(List(name)), c.aligned) << c.fields;
  }
}

// ---- Form text ---------------------------------------------------------------------------

constexpr const char* kModuleText = R"(object GoodsModule: TDataModule
  object GoodsList: TQELListDesc
    TableName = 'GOODS'
    InsertSQL = 'EXEC GOODS_I :1'
    ListKey = 42
    Key = 'GOODS_SCRIPT'
    CustomFields = 'CODE'
    object CODE: TQELPropDesc
      FieldCaption = 'Код'
      DisplayWidth = 8
    end
    object NAME: TQELPropDesc
      FieldCaption = 'Наименование'
      DisplayWidth = 30
      Link.ListID = 'UNITS'
      ParamName = '=A20'
      LookupKeyFields = 'UNITID'
      Visible = False
    end
    object PRICE: TQELPropDesc
      Index = 4
    end
  end
end
)";

TEST_F(ListRowsTest, FormTextDescribesAListThroughItsComponents) {
  RegisterClass(TDataModule::StaticClass());
  // The links are marked as resolved first, so that the last check on the flag shows a change made
  // by the load and not the state at the start.
  Registry()->UpdateLinks();
  ASSERT_TRUE(Registry()->LinksUpdated());
  std::unique_ptr<TDataModule> module(Create<TDataModule>(nullptr));
  ReadComponentFromText(kModuleText, module.get());

  // The component is looked up in the registry by the name it has in the text. The module that the
  // text nests it in does not get it, as the check below shows.
  auto* component = static_cast<TQELListDesc*>(Registry()->FindComponent("GoodsList"));
  ASSERT_NE(component, nullptr);
  EXPECT_EQ(module->FindComponent("GoodsList"), nullptr);  // the registry owns it
  TListDesc* list = component->GetListDesc();
  ASSERT_NE(list, nullptr);
  // Loading the component has made the list descriptor as well and put it into the registry's
  // collection, where it can be found like a list read from a row.
  EXPECT_EQ(list->Collection(), Registry()->Lists());
  EXPECT_EQ(list->TableName(), "GOODS");
  EXPECT_EQ(list->InsertSQL(), "EXEC GOODS_I :1");
  EXPECT_EQ(list->ListKey(), 42);
  EXPECT_EQ(list->EntryDesc()->Key(), "GOODS_SCRIPT");
  EXPECT_EQ(list->CustomFields(), "CODE");

  ASSERT_EQ(list->Props()->Count(), 3);
  TPropDesc* code = list->FindPropDesc("CODE");
  TPropDesc* name = list->FindPropDesc("NAME");
  ASSERT_NE(code, nullptr);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(code->Owner()->Owner(), component);
  EXPECT_EQ(code->Caption(), "Код");
  EXPECT_EQ(code->Field()->DisplayWidth(), 8);
  EXPECT_EQ(name->Caption(), "Наименование");
  EXPECT_EQ(name->Field()->DisplayWidth(), 30);
  EXPECT_FALSE(name->Field()->Visible());
  // The dotted property Link.ListID is passed on to the field's link object, while LookupKeyFields
  // reaches the same link without a dot.
  EXPECT_EQ(name->Link()->LinkListID(), "UNITS");
  EXPECT_EQ(name->Link()->LookupKeyFields(), "UNITID");
  // Type and size both come from the one property ParamName: '=A20' makes a string field of size
  // 20.
  EXPECT_EQ(name->FieldType(), ftString);
  EXPECT_EQ(name->DataSize(), 20);
  // The second field goes after the first.
  EXPECT_EQ(code->Field()->Index(), 0);
  EXPECT_EQ(name->Field()->Index(), 1);
  // A property of the field's view, set on the field's component.
  EXPECT_EQ(list->FindPropDesc("PRICE")->Field()->Index(), 4);
  // Loading asks for the links to be resolved again.
  EXPECT_FALSE(Registry()->LinksUpdated());

  // Children come back in field order.
  std::vector<TComponent*> children;
  component->GetChildren([&children](TComponent* child) { children.push_back(child); }, nullptr);
  // An ASSERT, because the next line takes the first element, which must exist.
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[0], code->Owner());
}

TEST_F(ListRowsTest, UnknownPropertiesInFormTextNameTheirLine) {
  RegisterClass(TDataModule::StaticClass());
  std::unique_ptr<TDataModule> module(Create<TDataModule>(nullptr));
  const std::string text =
      "object M: TDataModule\n  object L: TQELListDesc\n    object F: TQELPropDesc\n"
      "      NoSuchThing = 1\n    end\n  end\nend\n";
  // The bad property stands on the fourth line of the text, counting from 1: module, list, field,
  // then NoSuchThing. The message has to give both the name and that line for a form's author to
  // find the spot.
  try {
    ReadComponentFromText(text, module.get());
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("NoSuchThing"), std::string::npos) << e.Message();
    EXPECT_NE(e.Message().find("line 4"), std::string::npos) << e.Message();
  }
}

TEST_F(ListRowsTest, ListComponentsAlwaysBelongToTheRegistry) {
  TComponent owner(nullptr);
  // The owner passed in is not the one the component gets: it goes to the registry, as list
  // descriptors live in the registry's collection.
  auto* component = Create<TQELListDesc>(&owner);
  EXPECT_EQ(component->Owner(), Registry());
  ASSERT_NE(component->GetListDesc(), nullptr);
  EXPECT_EQ(component->GetListDesc()->Collection(), Registry()->Lists());
  // Deleted by hand, since the local owner does not hold it and so will not free it at the end of
  // the test.
  delete component;
}

TEST_F(ListRowsTest, FieldChangesReachTheEvent) {
  TQELListDesc* component = ListComponent("EV");
  TField* seen = nullptr;
  // The handler writes through a pointer to the test's own variable, so the check can see which
  // field the event passed on.
  struct Listener : TObject {
    TField** seen = nullptr;
    void Changed(TField* field) { *seen = field; }
  } listener;
  listener.seen = &seen;
  // With no handler assigned the call must return quietly, even for a null field.
  component->DoFieldChange(nullptr);  // nothing assigned: nothing happens
  component->OnFieldChange = EventOf<&Listener::Changed>(&listener);
  auto table = ListTable({});
  // The handler must get the very field object passed in, which the pointer comparison below
  // checks.
  component->DoFieldChange(table->FieldByName("ROOTID"));
  EXPECT_EQ(seen, table->FieldByName("ROOTID"));
}

}  // namespace
}  // namespace qel::datatest
