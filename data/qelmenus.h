// Menu items that scripts build from data (with a script identifier and a
// shortcut written as text) and the menu entries of a list: caption, script
// identifier and shortcut, the first of them the list's default entry,
// whose script identifier is the list's key.
#pragma once

#include <memory>
#include <string>

#include "core/qelclasses.h"
#include "core/qelco.h"
#include "data/qeldbintf.h"
#include "platform/classes/shortcuts.h"
#include "platform/ui/menus.h"

namespace qel {

class TQELMenuItem : public TMenuItem {
  QEL_CLASS(TQELMenuItem, TMenuItem)

public:
  explicit TQELMenuItem(TComponent* owner) : TMenuItem(owner) {}

  const std::string& ScriptID() const noexcept { return scriptID_; }
  void SetScriptID(const std::string& id) { scriptID_ = id; }
  std::string ShortCutText() const { return ShortCutToText(ShortCut()); }
  // A text that names no shortcut gives none.
  void SetShortCutText(const std::string& text);

private:
  std::string scriptID_;
};

class TQELEntryItem : public TDisplayedObjectDesc {
  QEL_CLASS(TQELEntryItem, TDisplayedObjectDesc)

public:
  explicit TQELEntryItem(TCollection* collection) : TDisplayedObjectDesc(collection) {}

  const std::string& ScriptID() const noexcept { return scriptID_; }
  void SetScriptID(const std::string& id) { scriptID_ = id; }
  TShortCut ShortCut() const noexcept { return shortCut_; }
  void SetShortCut(TShortCut value) noexcept { shortCut_ = value; }
  std::string ShortCutText() const { return ShortCutToText(shortCut_); }
  void SetShortCutText(const std::string& text);

  // Another entry gives its caption, script identifier and shortcut.
  void Assign(TPersistent* source) override;

private:
  std::string scriptID_;
  TShortCut shortCut_ = scNone;
};

class TQELEntries : public TObjectDescList {
  QEL_CLASS(TQELEntries, TObjectDescList)

public:
  TQELEntries() : TObjectDescList(TQELEntryItem::StaticClass()) {}

  TQELEntryItem* Entry(int index) const { return static_cast<TQELEntryItem*>(Items(index)); }
};

// The menu entries of a list.
class TQELEntryDesc : public TCoPersistent, public IrEntryDesc {
  QEL_CLASS(TQELEntryDesc, TCoPersistent)

public:
  static constexpr const char* kDefaultEntryCaption = "&_. По умолчанию";

  TQELEntryDesc();
  ~TQELEntryDesc() override;

  TQELEntries* Entries() const noexcept { return entries_.get(); }
  void SetEntries(TQELEntries* entries);
  // The first entry's script identifier; empty without entries.
  std::string Key() const;
  // The first entry gets the key; a default entry is made when there is none.
  void SetKey(const std::string& text);

  std::string GetKey() override { return Key(); }

  std::int32_t QueryInterface(const TGUID& iid, void** out) override {
    return TCoPersistent::QueryInterface(iid, out);
  }
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

private:
  bool IsEntriesStored() const;

  std::unique_ptr<TQELEntries> entries_;
};

// Lets scripts and form text make menu items of this kind; called once the
// script host is up.
void RegisterMenuClasses();

}  // namespace qel
