/*
 * Tests the value helpers of qelsys: published properties reached by name, names and texts of
 * objects, components written to text, blobs and files, variants turned into display and SQL
 * texts, dates with local separators, and dataset fields bound to arrays. TPropProbe publishes one
 * property of each kind and serves the property tests as well as the streaming ones. Many tests
 * walk a table of inputs and expected results and use an entry of the row as the failure label.
 * Tests that depend on separators hold a FormatSettingsScope as a local, so the settings stay in
 * force until the test ends.
 */
#include "core/qelsys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/classes/component.h"
#include "platform/classes/events.h"
#include "platform/classes/rtti.h"
#include "platform/classes/streams.h"
#include "platform/classes/stringlist.h"
#include "platform/db/memdataset.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/process.h"
#include "platform/rtl/strutils.h"

namespace qel {
namespace {

// Ordinals run from 0 in the order written, so psDark is 2. The property test sets it by the text
// "2", and the streaming test expects its name in the form text.
QEL_ENUM(TProbeShade, psLight, psMedium, psDark)

class IProbeService : public IInterface {
public:
  static constexpr TGUID IID{0x6C1E0B2A, 0x7F11, 0x4C55, {0x9A, 0x10, 0x21, 0x33, 0x45, 0x57, 0x69, 0x7B}};
  virtual int Answer() = 0;

protected:
  ~IProbeService() = default;
};

// The object that can be put into TPropProbe's Service property; the answer 42 shows that the
// stored interface leads back to it.
class TServiceProvider : public TComponent, public IProbeService {
  QEL_CLASS(TServiceProvider, TComponent)
  QEL_INTERFACES

public:
  explicit TServiceProvider(TComponent* owner) : TComponent(owner) {}
  int Answer() override { return 42; }
};

QEL_RTTI(TServiceProvider) { c.Implements<IProbeService>(); }

// A component with a published property of every kind the routines handle.
class TPropProbe : public TComponent {
  QEL_CLASS(TPropProbe, TComponent)

public:
  explicit TPropProbe(TComponent* owner) : TComponent(owner) {}
  // Handler for OnChange. It keeps the sender, so a test can see on which object the event ran and
  // who raised it.
  void Changed(TObject* sender) { changedBy = sender; }

  std::string Caption;
  Integer Count = 0;
  Byte Small = 0;
  char Letter = 'a';
  char16_t Wide = u'a';
  TProbeShade Shade = psLight;
  bool Flag = false;
  Int64 Big = 0;
  double Ratio = 0;
  // Link and Service are plain pointers that the probe neither owns nor clears, so their targets
  // must live as long as they are used.
  TComponent* Link = nullptr;
  IProbeService* Service = nullptr;
  TNotifyEvent OnChange;
  Integer Fixed = 7;
  TObject* changedBy = nullptr;
};

QEL_RTTI(TPropProbe) {
  // The same field serves for reading and writing, so a write by name shows up at once in the
  // member, and a test can check either side.
  c.Property("Caption", &TPropProbe::Caption, &TPropProbe::Caption);
  // The declared defaults equal the member initialisers. Keep them equal: a value left out of a
  // stream as a default must match what a new probe already holds.
  c.Property("Count", &TPropProbe::Count, &TPropProbe::Count).Default(0);
  c.Property("Small", &TPropProbe::Small, &TPropProbe::Small).Default(0);
  c.Property("Letter", &TPropProbe::Letter, &TPropProbe::Letter);
  c.Property("Wide", &TPropProbe::Wide, &TPropProbe::Wide);
  c.Property("Shade", &TPropProbe::Shade, &TPropProbe::Shade).Default(psLight);
  c.Property("Flag", &TPropProbe::Flag, &TPropProbe::Flag).Default(false);
  c.Property("Big", &TPropProbe::Big, &TPropProbe::Big);
  c.Property("Ratio", &TPropProbe::Ratio, &TPropProbe::Ratio);
  c.Property("Link", &TPropProbe::Link, &TPropProbe::Link);
  c.Property("Service", &TPropProbe::Service, &TPropProbe::Service);
  c.Property("OnChange", &TPropProbe::OnChange, &TPropProbe::OnChange);
  // Only a getter is given, which makes the property read-only; it stays at 7 whatever a test
  // tries to write.
  c.Property("Fixed", &TPropProbe::Fixed);
  // Registers the handler under its name, which is how MethodAddress finds its code in the event
  // test.
  c.Method<&TPropProbe::Changed>("Changed");
}

// A folder of its own for the files of a test, removed afterwards (other
// tests may point the temporary folder elsewhere).
class ScratchFolder {
public:
  ScratchFolder() {
    // mkdtemp writes the unique suffix over the six X characters, so this must be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/qelsys_values_XXXXXX";
    if (mkdtemp(pattern)) path_ = std::string(pattern) + "/";
  }
  ~ScratchFolder() {
    // The overload with an error code does not throw when the removal fails, which matters inside
    // a destructor. The path is empty when no folder was made, and then there is nothing to
    // remove.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return path_ + name; }

private:
  std::string path_;
};

// Separators of a Russian desktop.
TFormatSettings RussianSettings() {
  // Starts from the library settings and overrides only the separators and the short date; the
  // other fields stay as the library gives them.
  TFormatSettings s = LibraryFormatSettings();
  s.DecimalSeparator = ',';
  s.ThousandSeparator = ' ';
  s.DateSeparator = '.';
  s.TimeSeparator = ':';
  s.ShortDateFormat = "dd.mm.yyyy";
  return s;
}

// ---- Published properties by name -------------------------------------------------------

TEST(QelSysProps, OrdinalKinds) {
  TPropProbe probe(nullptr);
  struct Case {
    const char* name;
    Int64 value;
    bool settable;  // by SetOrdPropByName
    bool readable;  // by GetOrdPropByName
  };
  // "small" finds Small, so names are matched without regard to case. 0x0416 needs more than one
  // byte and 9000000000 more than 32 bits, which catches a value cut short on its way.
  const Case cases[] = {
      {"Count", -12, true, true},   {"small", 200, true, true}, {"Letter", 'Z', true, true},
      {"Wide", 0x0416, true, true}, {"Shade", psDark, true, true}, {"Flag", 1, true, true},
      {"Big", 9000000000, true, false},  // 64-bit integers are written only
      {"Ratio", 3, false, false},   {"Caption", 3, false, false}, {"OnChange", 3, false, false},
      {"Fixed", 3, false, true},    // read-only
      {"Missing", 3, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SetOrdPropByName(&probe, c.name, c.value), c.settable) << c.name;
    // The one readable property that cannot be set is Fixed, hence the 7. Where nothing can be
    // read the answer is 0, so a 0 alone does not tell a missing property from a zero value.
    if (c.readable) EXPECT_EQ(GetOrdPropByName(&probe, c.name), c.settable ? c.value : 7) << c.name;
    else EXPECT_EQ(GetOrdPropByName(&probe, c.name), 0) << c.name;
  }
  // Big is checked in the member because the read by name does not return it. Ratio and Caption
  // show that refused writes left them untouched.
  EXPECT_EQ(probe.Big, 9000000000);
  EXPECT_EQ(probe.Ratio, 0);
  EXPECT_EQ(probe.Caption, "");
  EXPECT_EQ(GetOrdPropByName(nullptr, "Count"), 0);
  EXPECT_FALSE(SetOrdPropByName(nullptr, "Count", 1));
}

TEST(QelSysProps, ObjectAndInterfaceKindsTakeOnlyLiveObjects) {
  // Frees the three components created below. The string list is alive but not a component, which
  // makes it the wrong-class case.
  TComponent owner(nullptr);
  auto* probe = Create<TPropProbe>(&owner);
  auto* target = Create<TComponent>(&owner);
  auto* provider = Create<TServiceProvider>(&owner);
  TStringList notAComponent;

  // An object goes through the ordinal routines as an integer made by ObjectToBits. It is stored
  // only if it is a live object of the property's class; a refused value leaves the old one in
  // place.
  EXPECT_TRUE(SetOrdPropByName(probe, "Link", ObjectToBits(target)));
  EXPECT_EQ(probe->Link, target);
  EXPECT_EQ(GetOrdPropByName(probe, "Link"), ObjectToBits(target));
  EXPECT_FALSE(SetOrdPropByName(probe, "Link", ObjectToBits(&notAComponent)));  // wrong class
  EXPECT_FALSE(SetOrdPropByName(probe, "Link", 0x1234568));                      // no object
  EXPECT_EQ(probe->Link, target);
  // Zero stands for nil and clears the property here, whereas SetObjectPropByName further down
  // refuses nil.
  EXPECT_TRUE(SetOrdPropByName(probe, "Link", 0));
  EXPECT_EQ(probe->Link, nullptr);

  // The bits are those of the object, not of the interface; the routine finds IProbeService on it
  // and stores that pointer.
  EXPECT_TRUE(SetOrdPropByName(probe, "Service", ObjectToBits(provider)));
  ASSERT_NE(probe->Service, nullptr);
  EXPECT_EQ(probe->Service->Answer(), 42);
  // Tested only for being non-zero, because an interface pointer need not equal the address of its
  // object.
  EXPECT_NE(GetOrdPropByName(probe, "Service"), 0);
  EXPECT_FALSE(SetOrdPropByName(probe, "Service", ObjectToBits(target)));  // lacks the interface
  EXPECT_TRUE(SetOrdPropByName(probe, "Service", 0));
  EXPECT_EQ(probe->Service, nullptr);

  // By class: the declared class must be of the class asked for, and so must the value.
  EXPECT_TRUE(SetObjectPropByName(probe, "Link", TComponent::StaticClass(), target));
  EXPECT_EQ(GetObjectPropByName(probe, "Link", TPersistent::StaticClass()), target);
  EXPECT_EQ(GetObjectPropByName(probe, "Link", nullptr), target);
  // TServiceProvider descends from the declared TComponent and not the other way round, so the
  // read gives nil although Link holds an object.
  EXPECT_EQ(GetObjectPropByName(probe, "Link", TServiceProvider::StaticClass()), nullptr);
  EXPECT_FALSE(SetObjectPropByName(probe, "Link", TPersistent::StaticClass(), &notAComponent));
  // The value would fit Link, but the declared TComponent is no TStream, so the class asked for
  // rules the property out.
  EXPECT_FALSE(SetObjectPropByName(probe, "Link", TStream::StaticClass(), target));
  EXPECT_FALSE(SetObjectPropByName(probe, "Link", TComponent::StaticClass(), nullptr));  // nil refused
  EXPECT_EQ(probe->Link, target);
  EXPECT_FALSE(SetObjectPropByName(probe, "Caption", TComponent::StaticClass(), target));
  EXPECT_EQ(GetObjectPropByName(nullptr, "Link", nullptr), nullptr);
}

TEST(QelSysProps, StringsMethodsAndTexts) {
  TPropProbe probe(nullptr);
  EXPECT_TRUE(SetStrPropByName(&probe, "caption", "Список"));
  EXPECT_EQ(GetStrPropByName(&probe, "Caption"), "Список");
  // The string routines do not convert: an integer property is refused on writing and reads as an
  // empty text. SetPropTextByName below is the one that parses.
  EXPECT_FALSE(SetStrPropByName(&probe, "Count", "5"));
  EXPECT_EQ(GetStrPropByName(&probe, "Count"), "");
  EXPECT_EQ(GetStrPropByName(nullptr, "Caption"), "");

  TPropProbe handler(nullptr);
  // A method is code plus the object it runs on. Here the object is handler, so firing the event
  // of probe must set changedBy on handler.
  const TMethod method{handler.MethodAddress("Changed"), &handler};
  ASSERT_NE(method.Code, nullptr);
  EXPECT_TRUE(SetMethodPropByName(&probe, "OnChange", method));
  EXPECT_EQ(GetMethodPropByName(&probe, "OnChange"), method);
  probe.OnChange(&probe);
  EXPECT_EQ(handler.changedBy, &probe);
  EXPECT_TRUE(SetMethodPropByName(&probe, "OnChange", nullptr, nullptr));
  EXPECT_FALSE(GetMethodPropByName(&probe, "OnChange").Assigned());
  // This overload takes the object first and the code second, the reverse of the order inside
  // TMethod.
  EXPECT_TRUE(SetMethodPropByName(&probe, "OnChange", &handler, method.Code));
  EXPECT_EQ(GetMethodPropByName(&probe, "OnChange"), method);
  EXPECT_FALSE(SetMethodPropByName(&probe, "Caption", method));
  EXPECT_EQ(GetMethodPropByName(&probe, "Missing"), TMethod{});

  struct Case {
    const char* name;
    const char* text;
    bool set;
  };
  // The rows run in order on one probe: Count becomes 42, then "abc" is accepted and stores 0,
  // which is what the check after the loop expects. Float, object and read-only properties take no
  // text.
  const Case texts[] = {
      {"Count", "42", true}, {"Count", "abc", true},  // not a number: 0
      {"Big", "9000000000", true}, {"Shade", "2", true}, {"Caption", "Счёт", true},
      {"Ratio", "1.5", false}, {"Link", "0", false}, {"Fixed", "1", false}, {"Missing", "1", false},
  };
  for (const Case& c : texts) EXPECT_EQ(SetPropTextByName(&probe, c.name, c.text), c.set) << c.name;
  EXPECT_EQ(probe.Count, 0);
  EXPECT_EQ(probe.Big, 9000000000);
  EXPECT_EQ(probe.Shade, psDark);
  EXPECT_EQ(probe.Caption, "Счёт");
  EXPECT_FALSE(SetPropTextByName(nullptr, "Count", "1"));
}

TEST(QelSysProps, RegisterClassOnceKeepsTheFirst) {
  EXPECT_EQ(GetClass("TPropProbe"), nullptr);
  RegisterClassOnce(TPropProbe::StaticClass());
  EXPECT_EQ(GetClass("TPropProbe"), TPropProbe::StaticClass());
  RegisterClassOnce(TPropProbe::StaticClass());
  // One removal is enough after two registrations, so the second call added no further entry. It
  // also leaves the class registry as the test found it.
  UnRegisterClass(TPropProbe::StaticClass());
  EXPECT_EQ(GetClass("TPropProbe"), nullptr);
}

// ---- Names and texts of objects ---------------------------------------------------------

TComponent* probeModule = nullptr;
// The callback takes only a name, so the test hands over its module through the variable above;
// while that is nil, nothing is found.
TComponent* FindProbeModule(const std::string& name) {
  return probeModule && SameText(name, probeModule->Name()) ? probeModule : nullptr;
}

TEST(QelSysNames, DisplayNamesAndPaths) {
  TComponent owner(nullptr);
  auto* query = Create<TPropProbe>(&owner);
  query->SetName("Query1");
  query->Caption = "Список";
  // Empty name and caption arguments are filled in from the object; texts that are passed in take
  // their place, as the next line shows.
  EXPECT_EQ(ObjectDisplayName("", "", query), "Query1: TPropProbe // Список");
  EXPECT_EQ(ObjectDisplayName("Other", "Иной", query), "Other: TPropProbe // Иной");
  TStringList plain;
  // With neither a name nor a caption to show, the class name stands alone, without the colon or
  // the slashes.
  EXPECT_EQ(ObjectDisplayName("", "", &plain), "TStringList");
  EXPECT_EQ(ObjectDisplayName("", "", nullptr), "");

  TComponent module(nullptr);
  module.SetName("DataModule9");
  auto* inModule = Create<TComponent>(&module);
  inModule->SetName("Table1");
  // Set before the finder is registered and cleared after it is removed, so the finder does not
  // answer with a module that has gone.
  probeModule = &module;
  RegisterFindGlobalComponentProc(&FindProbeModule);
  EXPECT_EQ(FindComponentPath(&owner, "Query1"), query);
  // The part before the dot names no component of owner, so it goes to the registered finder; the
  // rest is then looked up inside the module found.
  EXPECT_EQ(FindComponentPath(&owner, "DataModule9.Table1"), inModule);
  EXPECT_EQ(FindComponentPath(&owner, "Nowhere.Table1"), nullptr);
  EXPECT_EQ(FindComponentPath(nullptr, "Query1"), nullptr);
  UnregisterFindGlobalComponentProc(&FindProbeModule);
  probeModule = nullptr;
}

TEST(QelSysNames, ChangeOwner) {
  TComponent first(nullptr), second(nullptr);
  auto* moved = Create<TComponent>(&first);
  ChangeOwner(moved, &second);
  EXPECT_EQ(moved->Owner(), &second);
  EXPECT_EQ(first.ComponentCount(), 0);
  EXPECT_EQ(second.ComponentCount(), 1);
  // Moving a component to the owner it already has must not list it twice, so the count stays 1.
  ChangeOwner(moved, &second);
  EXPECT_EQ(second.ComponentCount(), 1);
  ChangeOwner(moved, nullptr);
  EXPECT_EQ(moved->Owner(), nullptr);
  EXPECT_EQ(second.ComponentCount(), 0);
  // Without an owner nobody else frees the component, so the test has to.
  delete moved;
  ChangeOwner(nullptr, &first);
}

TEST(QelSysNames, SmallTexts) {
  // A repeated extension goes as a whole: "a.txt.txt" becomes "a". The repeat must match in case,
  // so "x.TXT.txt" loses only its last part. A dot in a folder name does not start an extension.
  const std::pair<const char*, const char*> names[] = {
      {"report.txt", "report"}, {"a.txt.txt", "a"},  {"/dir.v1/file", "/dir.v1/file"},
      {"name", "name"},         {"x.TXT.txt", "x.TXT"},
  };
  for (const auto& [name, expected] : names) EXPECT_EQ(RemoveFileExt(name), expected) << name;

  TStringList lines;
  EXPECT_EQ(JoinStrings(lines, 0, ","), "");
  lines.SetText("a\nb\nc\n");
  // A count of 0, a negative one or one beyond the end takes all lines; otherwise the first count
  // lines are joined, so 2 gives "a,b".
  const std::pair<int, const char*> joins[] = {{0, "a,b,c"}, {-1, "a,b,c"}, {2, "a,b"}, {5, "a,b,c"}, {1, "a"}};
  for (const auto& [count, expected] : joins) EXPECT_EQ(JoinStrings(lines, count, ","), expected) << count;

  EXPECT_EQ(QuoteText("It's", '\'', false), "'It''s'");
  // With the flag set, a backquote turns into an apostrophe before quotes are doubled: a`b becomes
  // a'b and then a''b. In the next case the quote is a double one, so the apostrophe stays single.
  EXPECT_EQ(QuoteText("a`b", '\'', true), "'a''b'");
  EXPECT_EQ(QuoteText("a`b", '"', true), "\"a'b\"");
  EXPECT_EQ(QuoteText("a`b", '"', false), "\"a`b\"");
  EXPECT_EQ(QuoteText("say \"hi\"", '"', false), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(MinInt(-3, 2), -3);
  EXPECT_EQ(MaxInt(-3, 2), 2);
}

TEST(QelSysNames, LighterAndDarkerColours) {
  struct Case {
    TColor color, lighter, darker;
  };
  // A channel moves by half its distance to the nearer end, rounded down. Red 200 is 55 from 255,
  // so it moves by 27 to 227 or 173; green 100 moves by 50 to 150 or 50. A channel at 0 or 255 has
  // no distance and stays.
  const Case cases[] = {
      {0xFFFFFF, 0xFFFFFF, 0xFFFFFF},  // white stays
      {0x000000, 0x000000, 0x000000},  // black stays
      {0x808080, 0xBFBFBF, 0x414141},  // a middle grey
      {0x0000FF, 0x0000FF, 0x0000FF},  // pure red: every channel at an end
      {0x3264C8, 0x4B96E3, 0x1932AD},  // red 200, green 100, blue 50
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LighterColor(c.color), c.lighter) << std::hex << c.color;
    EXPECT_EQ(DarkerColor(c.color), c.darker) << std::hex << c.color;
  }
}

TEST(QelSysNames, ObjectsAsDecimalTexts) {
  auto* object = Create<TComponent>(nullptr);
  const std::string text = PtrToStr(object);
  EXPECT_EQ(StrToObj(text), object);
  EXPECT_EQ(text, PtrToStr(ObjectToBits(object)));
  delete object;
  // The text still spells the old address, so StrToObj has to check that a live object is there
  // before answering.
  EXPECT_EQ(StrToObj(text), nullptr);  // freed: no reference comes back
  EXPECT_EQ(StrToObj("12345"), nullptr);
  // A text that is no number raises, while a number that matches no object just gives nil.
  EXPECT_THROW(StrToObj("abc"), EConvertError);
}

// ---- Components, blobs, streams and files -----------------------------------------------

TEST(QelSysStreams, ComponentToTextAndBack) {
  TPropProbe probe(nullptr);
  probe.SetName("Probe1");
  probe.Caption = "Счёт";
  probe.Count = 5;
  probe.Shade = psDark;
  const std::string text = ComponentToText(&probe);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(text.rfind("object Probe1: TPropProbe", 0), 0u) << text;
  EXPECT_NE(text.find("Shade = psDark"), std::string::npos) << text;

  // Neither component has an owner, so both can carry the name Probe1 without a clash.
  TPropProbe copy(nullptr);
  EXPECT_TRUE(TextToComponent(text, &copy));
  EXPECT_EQ(copy.Name(), "Probe1");
  EXPECT_EQ(copy.Caption, "Счёт");
  EXPECT_EQ(copy.Count, 5);
  EXPECT_EQ(copy.Shade, psDark);
  EXPECT_FALSE(TextToComponent(text, nullptr));
  // A text that cannot be parsed raises, while a missing target on the line above only answers
  // false.
  EXPECT_THROW(TextToComponent("object X: TPropProbe\n  Count = \nend", &copy), Exception);

  EXPECT_EQ(ComponentToText(nullptr), "");
  TStringStream stream;
  // A nil on either side makes the call do nothing; the size check covers the nil component.
  ComponentToTextStream(&probe, nullptr);
  ComponentToTextStream(nullptr, &stream);
  EXPECT_EQ(stream.Size(), 0);
}

// Gives each test a fresh in-memory table with a memo, a blob and a string field, and a filled
// probe. The row is appended but not posted, so the fields can be written straight away.
class QelSysBlobs : public ::testing::Test {
protected:
  void SetUp() override {
    table.FieldDefs()->Add("MEMO", ftMemo);
    table.FieldDefs()->Add("DOC", ftBlob);
    table.FieldDefs()->Add("NAME", ftString, 20);
    table.CreateDataSet();
    table.Append();
    probe.SetName("Probe1");
    probe.Caption = "Документ";
    probe.Count = 3;
  }
  TField* Memo() { return table.FieldByName("MEMO"); }
  TField* Doc() { return table.FieldByName("DOC"); }
  TField* Name() { return table.FieldByName("NAME"); }

  TMemDataSet table{nullptr};
  TPropProbe probe{nullptr};
};

TEST_F(QelSysBlobs, MemoHoldsFormTextAndBlobTheBinaryForm) {
  ComponentToBlob(&probe, Memo());
  ComponentToBlob(&probe, Doc());
  table.Post();
  EXPECT_EQ(Memo()->AsString().rfind("object Probe1: TPropProbe", 0), 0u);
  // TPF0 is the signature that opens a binary form stream.
  EXPECT_EQ(Doc()->AsString().rfind("TPF0", 0), 0u);

  for (TField* field : {Memo(), Doc()}) {
    // A new copy for each field, so values read from the memo cannot hide a failed read of the
    // blob.
    TPropProbe copy(nullptr);
    EXPECT_TRUE(BlobToComponent(field, &copy)) << field->FieldName();
    EXPECT_EQ(copy.Caption, "Документ");
    EXPECT_EQ(copy.Count, 3);
  }

  // A data set at rest is put into edit mode first.
  probe.Count = 4;
  ComponentToBlob(&probe, Memo());
  // The write leaves the record in edit mode; posting is up to the caller.
  EXPECT_EQ(table.State(), dsEdit);
  table.Post();
  TPropProbe copy(nullptr);
  EXPECT_TRUE(BlobToComponent(Memo(), &copy));
  EXPECT_EQ(copy.Count, 4);
}

TEST_F(QelSysBlobs, WhatHoldsNoComponent) {
  TPropProbe copy(nullptr);
  EXPECT_FALSE(BlobToComponent(Memo(), &copy));  // an empty memo
  EXPECT_FALSE(BlobToComponent(Name(), &copy));  // not a blob
  EXPECT_FALSE(BlobToComponent(nullptr, &copy));
  EXPECT_FALSE(BlobToComponent(Memo(), nullptr));
  TMemoryStream stream;
  EXPECT_FALSE(BlobToComponentStream(Name(), &stream));
  // The call passes over a field that is not a blob without raising, so NAME stays null.
  ComponentToBlob(&probe, Name());
  EXPECT_TRUE(Name()->IsNull());
}

TEST_F(QelSysBlobs, BlobsThroughStreams) {
  // The length is given because the data starts with a zero byte and would otherwise end there.
  // The bytes are 0, 1, 0xFF, z, i and p; z is no hex digit, so the escape stops before it.
  TStringStream in(std::string("\0\1\xFFzip", 6));
  EXPECT_EQ(StreamToBlob(&in, Doc()), "");
  TStringStream out;
  EXPECT_EQ(BlobToStream(Doc(), &out), "");
  EXPECT_EQ(out.DataString(), std::string("\0\1\xFFzip", 6));

  // Other fields do nothing.
  TStringStream untouched;
  Name()->SetAsString("abc");
  EXPECT_EQ(BlobToStream(Name(), &untouched), "");
  EXPECT_EQ(untouched.Size(), 0);
  EXPECT_EQ(StreamToBlob(&in, Name()), "");
  EXPECT_EQ(Name()->AsString(), "abc");

  // A failure comes back as its message.
  ScratchFolder folder;
  const std::string path = folder.File("readonly.bin");
  StringToFile(path, "x");
  {
    // Opened for reading only, to make the writes fail. The file has to exist first, because this
    // mode does not create one.
    TFileStream readOnly(path, fmOpenRead);
    EXPECT_EQ(BlobToStream(Doc(), &readOnly), "Stream write error");
    TStringList lines;
    lines.Add("line");
    EXPECT_EQ(StringsToStream(&lines, &readOnly), "Stream write error");
  }
}

TEST(QelSysFiles, StringsAndTextsToFiles) {
  TStringList lines;
  lines.Add("first");
  lines.Add("второй");
  TStringStream stream;
  EXPECT_EQ(StringsToStream(&lines, &stream), "");
  // Each line gets a line feed, the last one included.
  EXPECT_EQ(stream.DataString(), "first\nвторой\n");

  ScratchFolder folder;
  const std::string path = folder.File("text.txt");
  // The zero byte inside shows that the text is written by its length and not up to a terminator.
  EXPECT_EQ(TextToFile(std::string("a\0б", 3), path), "");
  EXPECT_EQ(FileToString(path), std::string("a\0б", 3));
  EXPECT_EQ(TextToFile("short", path), "");  // an existing file is replaced
  EXPECT_EQ(FileToString(path), "short");
  // Missing folders are not created, and the failure is raised here instead of coming back as a
  // message, as it does from the stream routines.
  EXPECT_THROW(TextToFile("x", folder.File("no/such/folder/file.txt")), EFCreateError);
}

// ---- Variants ---------------------------------------------------------------------------

TEST(QelSysVariants, Elements) {
  const Variant list = VarArrayOf({1, 2, 3});
  EXPECT_EQ(VarElementCount(list), 3);
  EXPECT_EQ(VarElementCount(5), 1);
  // Negative indexes count from the end: with three elements -1 is the third and -3 the first. The
  // valid range is -3 to 2, so the 3 and -4 below raise.
  const std::pair<int, int> elements[] = {{0, 1}, {2, 3}, {-1, 3}, {-3, 1}};
  for (const auto& [index, expected] : elements) EXPECT_EQ(VarElement(list, index).AsInteger(), expected) << index;
  EXPECT_THROW(VarElement(list, 3), EVariantError);
  EXPECT_THROW(VarElement(list, -4), EVariantError);

  // A plain value acts as an array of one element, so only 0 and -1 are valid.
  EXPECT_EQ(VarElement(5, -1).AsInteger(), 5);
  EXPECT_EQ(VarElement(5, 0).AsInteger(), 5);
  EXPECT_THROW(VarElement(5, 1), EVariantError);

  // This array runs from 1 to 2, yet VarElement counts from 0 whatever the bounds: index 0 reads
  // the element stored at 1.
  Variant fromOne = VarArrayCreate({1, 2}, varVariant);
  VarArrayPut(fromOne, "a", {1});
  VarArrayPut(fromOne, "b", {2});
  EXPECT_EQ(VarElement(fromOne, 0).AsString(), "a");
  EXPECT_EQ(VarElement(fromOne, -1).AsString(), "b");
  EXPECT_EQ(VarElementCount(fromOne), 2);
}

TEST(QelSysVariants, ElementsEqualAcrossTypes) {
  struct Case {
    Variant a, b;
    bool equal;
    const char* what;
  };
  // A number equals the text that spells it, but two texts must match exactly. A plain value is
  // treated as a one-element array, in line with VarElementCount.
  const Case cases[] = {
      {VarArrayOf({1, "a"}), VarArrayOf({"1", "a"}), true, "[1, a] and [\"1\", a]"},
      {VarArrayOf({1, 2}), VarArrayOf({1}), false, "different lengths"},
      {5, VarArrayOf({5}), true, "a value and a one-element array"},
      {1, "1", true, "1 and \"1\""},
      {1, 2, false, "1 and 2"},
      {"a", "A", false, "texts keep their case"},
      {Variant::Null(), Variant::Null(), true, "two nulls"},
      {Variant(1.5), "1.5", true, "a float and its text"},
      {Variant(std::int64_t{7}), 7, true, "int64 and integer"},
  };
  for (const Case& c : cases) EXPECT_EQ(VarElementsEqual(c.a, c.b), c.equal) << c.what;
}

TEST(QelSysVariants, FieldTypes) {
  // A byte reaches 255 and fits a signed 16-bit field, while a word reaches 65535 and needs the
  // integer type. The larger unsigned types go to float. The array flag makes the type unknown
  // whatever its elements are.
  const std::pair<TVarType, TFieldType> types[] = {
      {varSmallint, ftSmallint}, {varShortInt, ftSmallint}, {varByte, ftSmallint},
      {varInteger, ftInteger},   {varWord, ftInteger},      {varSingle, ftFloat},
      {varDouble, ftFloat},      {varLongWord, ftFloat},    {varQWord, ftFloat},
      {varCurrency, ftBCD},      {varDate, ftDateTime},     {varOleStr, ftString},
      {varString, ftString},     {varBoolean, ftBoolean},   {varInt64, ftLargeint},
      {varNull, ftUnknown},      {varVariant, ftUnknown},   {varArray | varInteger, ftUnknown},
  };
  for (const auto& [varType, fieldType] : types) EXPECT_EQ(VarTypeToFieldType(varType), fieldType) << varType;
}

TEST(QelSysVariants, DisplayTexts) {
  FormatSettingsScope russian(RussianSettings());
  // One value has no time part and the other no date part, so the three date cases show that the
  // display drops a part that is zero and prints both for the sum.
  const TDateTime day = EncodeDate(2016, 6, 21);
  const TDateTime time = EncodeTime(13, 5, 9, 0);
  // The by-reference case keeps a pointer to this variable, so it is declared before the cases and
  // outlives them.
  Variant target = 5;
  struct Case {
    Variant value;
    const char* display;
    const char* plain;
  };
  // The display groups thousands and fixes the decimals: six for a double, three for a single, two
  // for currency. The plain text has no grouping and keeps the digits, so 0.1 + 0.2 shows as
  // 0,300000 but stays 0,30000000000000004. Raw currency counts ten-thousandths: 12345000 is
  // 1234.5.
  const Case cases[] = {
      {42, "42", "42"},
      {Variant::FromSmallint(-7), "-7", "-7"},
      {Variant(std::int64_t{9000000000}), "9000000000", "9000000000"},
      {Variant(std::uint64_t{18000000000000000000u}), "18000000000000000000", "18000000000000000000"},
      {1234.5, "1 234,500000", "1234,5"},
      {0.1 + 0.2, "0,300000", "0,30000000000000004"},
      {Variant::FromSingle(0.1f), "0,100", "0,1"},
      {Currency::FromRaw(12345000), "1 234,50", "1234,5"},
      {Variant::FromDate(time), "13:05:09", ""},
      {Variant::FromDate(day), "21.06.2016", ""},
      {Variant::FromDate(day + time), "21.06.2016 13:05:09", ""},
      {"abc", "'abc'", ""},
      {u"юникод", "'юникод'", ""},
      {true, "Да!", ""},
      {false, "Нет!", ""},
      {Variant(), " ", ""},
      {Variant::Null(), " ", ""},
      {Variant::FromByte(5), " ", ""},  // no display for the other integer types
      {Variant::FromError(3), "(VError)", ""},
      {Variant::FromInterface(nullptr, true), "(VDispatch)", ""},
      {Variant::FromInterface(nullptr), "(VUnknown)", ""},
      {VarArrayOf({1}), "(VArray)", ""},
      {Variant::ByRef(&target), "(VPointer)", ""},
  };
  for (const Case& c : cases) {
    // Preset to show that kinds without a plain text clear the variable instead of leaving it as
    // it was.
    std::string plain = "stale";
    EXPECT_EQ(VarToDisplayText(c.value, "'", plain), c.display) << c.display;
    EXPECT_EQ(plain, c.plain) << c.display;
  }
  EXPECT_EQ(VarToDisplayText("x", "\""), "\"x\"");
}

TEST(QelSysVariants, SqlLiterals) {
  // The Russian separators are installed to show that literals ignore them: decimals keep the
  // point, and dates come out in year-month-day order with colons.
  FormatSettingsScope russian(RussianSettings());
  const TDateTime moment = EncodeDate(2016, 6, 21) + EncodeTime(13, 5, 9, 0);
  struct Case {
    Variant value;
    const char* literal;
  };
  // The apostrophes around a text are not part of the result; only those inside it are doubled, so
  // two become four. The caller adds the outer pair.
  const Case cases[] = {
      {1.5, "1.5"},
      {-1234567.25, "-1234567.25"},
      {Variant::FromSingle(2.5f), "2.5"},
      {Currency::FromRaw(12345000), "1234.5"},
      {Variant::FromDate(moment), "2016-06-21 13:05:09"},
      {true, "1"},
      {false, "0"},
      {42, "42"},
      {Variant(std::int64_t{-9000000000}), "-9000000000"},
      {"O'Brien", "O''Brien"},  // between apostrophes, a text never ends the literal
      {"'; drop table LISTS; --", "''; drop table LISTS; --"},
      {"''", "''''"},
      {u"Иванов", "Иванов"},
      {"", ""},
      {Variant::Null(), ""},
      {Variant(), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(VarToSQLText(c.value), c.literal) << c.literal;
}

// ---- Dates with the user's separators ---------------------------------------------------

TEST(QelSysDates, LocalPatterns) {
  TFormatSettings odd = RussianSettings();
  odd.DateSeparator = '/';
  odd.TimeSeparator = '-';
  FormatSettingsScope scope(odd);
  // The dots and colons written in the pattern stand for the user's separators and are replaced
  // before the date is formatted.
  EXPECT_EQ(LocalDateTimePattern("dd.mm.yyyy hh:nn"), "dd/mm/yyyy hh-nn");
  EXPECT_EQ(LocalFormatDateTime("dd.mm.yyyy hh:nn", EncodeDate(2016, 6, 21) + EncodeTime(13, 5, 0, 0)),
            "21/06/2016 13-05");
  EXPECT_TRUE(HasDateSeparator("21/06"));
  EXPECT_FALSE(HasDateSeparator("21.06"));
  EXPECT_TRUE(HasTimeSeparator("13-05"));
  EXPECT_FALSE(HasTimeSeparator("13:05"));

  // The time separators go in first and the date separators after them: a
  // time separator of "." becomes the date separator too.
  TFormatSettings dotted = RussianSettings();
  dotted.TimeSeparator = '.';
  dotted.DateSeparator = '-';
  FormatSettingsScope dots(dotted);
  // Traced: "dd.mm hh:nn" first becomes "dd.mm hh.nn", and then each dot turns into a dash, giving
  // "dd-mm hh-nn".
  EXPECT_EQ(LocalDateTimePattern("dd.mm hh:nn"), "dd-mm hh-nn");
}

// ---- Fields bound by name ---------------------------------------------------------------

class QelSysBinding : public ::testing::Test {
protected:
  // More than one row is needed so that Next can leave the first record. First puts the cursor
  // back where a pass begins.
  void SetUp() override {
    table.FieldDefs()->Add("ID", ftInteger);
    table.FieldDefs()->Add("NAME", ftString, 10);
    table.CreateDataSet();
    for (int id = 1; id <= 3; ++id) table.AppendRecord({id, "Row" + std::to_string(id)});
    table.First();
  }
  TMemDataSet table{nullptr};
};

TEST_F(QelSysBinding, OptionalFieldsBindOncePerPass) {
  TField* fields[2] = {nullptr, nullptr};
  const std::string names[2] = {"id", "MISSING"};
  // On the first record the array is bound and the answer is true. A name the table lacks leaves
  // its slot nil instead of raising.
  EXPECT_TRUE(BindFieldsOptional(&table, fields, names));
  EXPECT_EQ(fields[0], table.FieldByName("ID"));
  EXPECT_EQ(fields[1], nullptr);

  table.Next();
  fields[0] = table.FieldByName("NAME");  // a bound array is left alone inside the pass
  // False means that nothing was bound in this call. The slot holds NAME on purpose: a new bind
  // would have put ID back.
  EXPECT_FALSE(BindFieldsOptional(&table, fields, names));
  EXPECT_EQ(fields[0], table.FieldByName("NAME"));

  table.First();  // a new pass binds again
  EXPECT_TRUE(BindFieldsOptional(&table, fields, names));
  EXPECT_EQ(fields[0], table.FieldByName("ID"));

  table.Next();
  // The slot of the missing field has been nil all along without causing a new bind, so it is the
  // first slot going nil that does it here.
  fields[0] = nullptr;  // an unbound array binds anywhere
  EXPECT_TRUE(BindFieldsOptional(&table, fields, names));
  EXPECT_EQ(fields[0], table.FieldByName("ID"));

  // One name for two slots: the two arrays must have the same length, or the call raises.
  const std::string tooFew[1] = {"ID"};
  EXPECT_THROW(BindFieldsOptional(&table, fields, tooFew), EArgumentException);
}

TEST_F(QelSysBinding, RequiredFieldsAndIndexes) {
  TField* fields[2] = {nullptr, nullptr};
  const std::string names[2] = {"NAME", "ID"};
  EXPECT_TRUE(BindFields(&table, fields, names));
  EXPECT_EQ(fields[1], table.FieldByName("ID"));
  const std::string missing[2] = {"NAME", "NOPE"};
  // With the slot cleared the array counts as unbound, so the bind runs and meets the unknown
  // name, which raises here instead of leaving nil.
  fields[0] = nullptr;
  EXPECT_THROW(BindFields(&table, fields, missing), EDatabaseError);

  // Preset to -1, so the 0 expected for ID can only come from the call. Positions count from 0 in
  // the order the fields were defined, which makes NAME 1.
  int indexes[2] = {-1, -1};
  FieldIndexes(&table, indexes, names);
  EXPECT_EQ(indexes[0], 1);
  EXPECT_EQ(indexes[1], 0);
}

}  // namespace
}  // namespace qel
