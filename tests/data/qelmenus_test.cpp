/*
 * Checks the menu entry descriptors: how a script key turns into an entry, how entries are copied
 * and which shortcut texts are understood. The key is tied to the entries: setting it on an empty
 * descriptor makes one, and with a single entry it reads as that entry's script ID.
 */
#include "data/qelmenus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/classes/intf.h"
#include "platform/classes/rtti.h"

namespace qel {
namespace {

TEST(EntryDesc, KeyMakesTheDefaultEntryOnce) {
  TQELEntryDesc desc;
  EXPECT_EQ(desc.Key(), "");
  // An empty key on an empty descriptor makes no entry.
  desc.SetKey("");
  EXPECT_EQ(desc.Entries()->Count(), 0);
  desc.SetKey("X");
  ASSERT_EQ(desc.Entries()->Count(), 1);
  EXPECT_EQ(desc.Entries()->Entry(0)->Name(), "&_. По умолчанию");
  EXPECT_EQ(desc.Entries()->Entry(0)->DisplayName(), "&_. По умолчанию");
  EXPECT_EQ(desc.Key(), "X");
  const TPropInfo& entries = FindPropInfo(&desc, "Entries");
  // Entries is not stored while it holds just the default entry with its key. The shortcut set at
  // the end changes that entry, and from then on the list is stored.
  EXPECT_FALSE(IsStoredProp(&desc, entries));
  desc.SetKey("X");
  desc.SetKey("Y");
  EXPECT_EQ(desc.Entries()->Count(), 1);
  EXPECT_EQ(desc.Key(), "Y");
  IrEntryDesc* intf = nullptr;
  ASSERT_TRUE(Supports(static_cast<TObject*>(&desc), &intf));
  EXPECT_EQ(intf->GetKey(), "Y");

  desc.Entries()->Entry(0)->SetShortCutText("Ctrl+F4");
  EXPECT_TRUE(IsStoredProp(&desc, entries));
}

TEST(EntryDesc, EntriesAssignCaptionScriptAndShortCut) {
  TQELEntryDesc source;
  auto* first = static_cast<TQELEntryItem*>(source.Entries()->Add());
  first->SetName("OPEN");
  first->SetDisplayName("Открыть");
  first->SetScriptID("S1");
  first->SetShortCutText("F4");
  TQELEntryDesc copy;
  copy.SetEntries(source.Entries());
  ASSERT_EQ(copy.Entries()->Count(), 1);
  EXPECT_EQ(copy.Entries()->Entry(0)->DisplayName(), "Открыть");
  EXPECT_EQ(copy.Entries()->Entry(0)->ScriptID(), "S1");
  EXPECT_EQ(copy.Entries()->Entry(0)->ShortCutText(), "F4");
  // SetKey was not called on the copy: its key comes from the script ID of the copied entry.
  EXPECT_EQ(copy.Key(), "S1");
}

TEST(EntryDesc, ShortCutTexts) {
  struct Case {
    const char* text;
    bool some;
  } cases[] = {{"Ctrl+F4", true}, {"", false}, {"no such key", false}, {"Ctrl+", false}, {"+++", false}};
  TQELEntryItem entry(nullptr);
  std::unique_ptr<TQELMenuItem> item(Create<TQELMenuItem>(nullptr));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    entry.SetShortCutText(c.text);
    item->SetShortCutText(c.text);
    // Text that names no key gives scNone instead of an exception, be it empty, unknown or cut
    // short as in "Ctrl+".
    EXPECT_EQ(entry.ShortCut() != scNone, c.some);
    EXPECT_EQ(item->ShortCut() != scNone, c.some);
    if (c.some) {
      EXPECT_EQ(item->ShortCutText(), c.text);
    }
  }
  item->SetScriptID("ID");
  EXPECT_EQ(GetStrProp(item.get(), "ScriptID"), "ID");
}

}  // namespace
}  // namespace qel
