/*
 * Publishes menu items and list entries as properties and turns shortcut text into shortcut
 * values. Both text setters go through ShortCutOf, so text that cannot be read clears the shortcut
 * instead of raising. TQELEntryDesc owns the entry collection and keeps no copy of the key: Key
 * and SetKey read and write the script identifier of entry 0.
 */
#include "data/qelmenus.h"

#include "core/qelcls.h"

namespace qel {

QEL_RTTI(TQELMenuItem) {
  c.Property("ScriptID", &TQELMenuItem::ScriptID, &TQELMenuItem::SetScriptID);
  // Not stored, since the text is only another view of the item's ShortCut.
  c.Property("ShortCutText", &TQELMenuItem::ShortCutText, &TQELMenuItem::SetShortCutText).Stored(false);
}
QEL_RTTI(TQELEntryItem) {
  c.Property("ScriptID", &TQELEntryItem::ScriptID, &TQELEntryItem::SetScriptID);
  c.Property("ShortCut", &TQELEntryItem::ShortCut, &TQELEntryItem::SetShortCut).Default(0);
  c.Property("ShortCutText", &TQELEntryItem::ShortCutText, &TQELEntryItem::SetShortCutText).Stored(false);
}
QEL_RTTI(TQELEntries) {}
QEL_RTTI(TQELEntryDesc) {
  c.Property("Entries", &TQELEntryDesc::Entries, &TQELEntryDesc::SetEntries)
      .Stored(&TQELEntryDesc::IsEntriesStored);
  c.Property("Key", &TQELEntryDesc::Key, &TQELEntryDesc::SetKey).Stored(false);
  c.template Implements<IrEntryDesc>();
}

namespace {

// TextToShortCut answers 0 for what it cannot read; nothing it raises
// reaches the caller.
TShortCut ShortCutOf(const std::string& text) {
  if (text.empty()) return scNone;
  try {
    return TextToShortCut(text);
  } catch (const Exception&) {
    return scNone;
  }
}

}  // namespace

void TQELMenuItem::SetShortCutText(const std::string& text) { SetShortCut(ShortCutOf(text)); }

void TQELEntryItem::SetShortCutText(const std::string& text) { shortCut_ = ShortCutOf(text); }

void TQELEntryItem::Assign(TPersistent* source) {
  auto* other = ClassOrNil<TQELEntryItem>(source);
  if (!other) {
    // A source that is not an entry is left to the inherited Assign.
    inherited::Assign(source);
    return;
  }
  SetDisplayName(other->DisplayName());
  scriptID_ = other->scriptID_;
  shortCut_ = other->shortCut_;
}

TQELEntryDesc::TQELEntryDesc() : entries_(std::make_unique<TQELEntries>()) {}

TQELEntryDesc::~TQELEntryDesc() = default;

void TQELEntryDesc::SetEntries(TQELEntries* entries) {
  // The contents are copied into the owned collection, so the caller keeps its object; nil leaves
  // the entries as they are.
  if (entries) entries_->Assign(entries);
}

std::string TQELEntryDesc::Key() const {
  return entries_->Count() > 0 ? entries_->Entry(0)->ScriptID() : std::string();
}

void TQELEntryDesc::SetKey(const std::string& text) {
  // This also covers an empty key on an empty collection: Key() is already empty, so no default
  // entry is made.
  if (text == Key()) return;
  if (entries_->Count() == 0) static_cast<TQELEntryItem*>(entries_->Add())->SetName(kDefaultEntryCaption);
  entries_->Entry(0)->SetScriptID(text);
}

bool TQELEntryDesc::IsEntriesStored() const {
  if (entries_->Count() != 1) return true;
  const TQELEntryItem* entry = entries_->Entry(0);
  return entry->ShortCut() != scNone || entry->DisplayName() != kDefaultEntryCaption;
}

void RegisterMenuClasses() { RegisterScriptClasses({TQELMenuItem::StaticClass()}); }

}  // namespace qel
