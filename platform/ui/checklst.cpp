/*
 * Adds a check state and an enabled mark to each item of a list box. Both are kept in the item
 * records behind ListItems, and the QListWidget only mirrors them. Setters write the record first
 * and then the row, if there is a widget; PushItems writes all rows anew from the records. A
 * user's click travels the other way, from itemChanged through SetState to ClickCheck.
 */
#include "platform/ui/checklst.h"

#include <QListWidget>

#include "platform/ui/published_p.h"
#include "platform/ui/qtpeer_p.h"

namespace qel {

QEL_RTTI(TCheckListBox) {
  published::CommonWinControl(c, true);
  c.Property("AllowGrayed", &TCheckListBox::AllowGrayed, &TCheckListBox::SetAllowGrayed).Default(false);
  c.Property("BorderStyle", &TCheckListBox::BorderStyle, &TCheckListBox::SetBorderStyle)
      .Default(TBorderStyle::bsSingle);
  published::Color(c, clWindow);
  c.Property("Columns", &TCheckListBox::Columns, &TCheckListBox::SetColumns).Default(0);
  published::Font(c);
  c.Property("ItemHeight", &TCheckListBox::ItemHeight, &TCheckListBox::SetItemHeight);
  c.Property("ItemIndex", &TCheckListBox::ItemIndex, &TCheckListBox::SetItemIndex).Default(-1);
  c.Property("Items", &TCheckListBox::Items, &TCheckListBox::SetItems);
  c.Property("Sorted", &TCheckListBox::Sorted, &TCheckListBox::SetSorted).Default(false);
  c.Property("OnClickCheck", &TCheckListBox::OnClickCheck, &TCheckListBox::OnClickCheck);
}

TCheckListBox::TCheckListBox(TComponent* owner) : TCustomListBox(owner) {}

// A grayed item counts as not checked.
bool TCheckListBox::Checked(int index) const { return State(index) == cbChecked; }

void TCheckListBox::SetChecked(int index, bool checked) { SetState(index, checked ? cbChecked : cbUnchecked); }

TCheckBoxState TCheckListBox::State(int index) const { return ListItems()->At(index).state; }

// A bad index raises its error in At, before the widget is touched. The update mark keeps the
// row's itemChanged from being taken for a click, so setting a state from the program doesn't run
// OnClickCheck.
void TCheckListBox::SetState(int index, TCheckBoxState state) {
  ListItems()->At(index).state = state;
  if (auto* list = detail::WidgetOf<QListWidget>(this)) {
    detail::PeerUpdate update(this);
    if (QListWidgetItem* item = list->item(index)) item->setCheckState(CheckStateToQt(state));
  }
}

bool TCheckListBox::ItemEnabled(int index) const { return ListItems()->At(index).enabled; }

void TCheckListBox::SetItemEnabled(int index, bool enabled) {
  ListItems()->At(index).enabled = enabled;
  if (auto* list = detail::WidgetOf<QListWidget>(this)) {
    detail::PeerUpdate update(this);
    if (QListWidgetItem* item = list->item(index)) {
      Qt::ItemFlags flags = item->flags();
      item->setFlags(enabled ? flags | Qt::ItemIsEnabled : flags & ~Qt::ItemIsEnabled);
    }
  }
}

void TCheckListBox::CheckAll(TCheckBoxState state, bool allowGrayed, bool allowDisabled) {
  for (int i = 0; i < Items()->Count(); ++i) {
    if (!allowDisabled && !ItemEnabled(i)) continue;
    // What counts is the item's present state, not the one being set. For unchecked, grayed and
    // checked items, CheckAll(cbChecked, false) leaves the second grayed and checks the first.
    if (!allowGrayed && State(i) == cbGrayed) continue;
    SetState(i, state);
  }
}

void TCheckListBox::ClickCheck() { OnClickCheck(this); }

detail::QtPeer* TCheckListBox::CreatePeer() {
  detail::QtPeer* peer = TCustomListBox::CreatePeer();
  // The cast relies on the inherited CreatePeer having made a QListWidget.
  auto* list = static_cast<QListWidget*>(peer->Widget());
  QObject::connect(list, &QListWidget::itemChanged, list, [this, peer, list](QListWidgetItem* item) {
    if (peer->updating) return;
    int row = list->row(item);
    if (row < 0 || row >= Items()->Count()) return;
    TCheckBoxState state = CheckStateFromQt(item->checkState());
    // itemChanged also reports changes of text or flags; an equal state means the check was not
    // what changed.
    if (state == ListItems()->At(row).state) return;
    // SetState below writes the replaced state back to the row, so the widget doesn't stay grayed.
    if (state == cbGrayed && !allowGrayed_) state = cbUnchecked;
    detail::GuardEvent(this, [&] {
      SetState(row, state);
      ClickCheck();
    });
  });
  return peer;
}

void TCheckListBox::PushItems() {
  // The inherited method must come first, as it fills the rows that are given their boxes here.
  TCustomListBox::PushItems();
  auto* list = detail::WidgetOf<QListWidget>(this);
  if (!list) return;
  detail::PeerUpdate update(this);
  for (int i = 0; i < list->count() && i < Items()->Count(); ++i) {
    QListWidgetItem* item = list->item(i);
    Qt::ItemFlags flags = item->flags() | Qt::ItemIsUserCheckable;
    // With this flag a click steps through three states instead of two.
    if (allowGrayed_) flags |= Qt::ItemIsUserTristate;
    if (!ListItems()->At(i).enabled) flags &= ~Qt::ItemIsEnabled;
    item->setFlags(flags);
    item->setCheckState(CheckStateToQt(ListItems()->At(i).state));
  }
}

namespace {
// Form text names the class.
[[maybe_unused]] const bool checklstClassRegistered = (RegisterClass(TCheckListBox::StaticClass()), true);
}  // namespace

}  // namespace qel
