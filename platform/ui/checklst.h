// A list box whose items carry check boxes (two or three states), each of
// which can be disabled on its own.
#pragma once

#include "platform/ui/stdctrls.h"

namespace qel {

class TCheckListBox : public TCustomListBox {
  QEL_CLASS(TCheckListBox, TCustomListBox)

public:
  explicit TCheckListBox(TComponent* owner);

  bool AllowGrayed() const noexcept { return allowGrayed_; }
  void SetAllowGrayed(bool value) { allowGrayed_ = value; }
  // EListError "List index (%d) out of bounds" outside the items.
  bool Checked(int index) const;
  void SetChecked(int index, bool checked);
  TCheckBoxState State(int index) const;
  void SetState(int index, TCheckBoxState state);
  bool ItemEnabled(int index) const;
  void SetItemEnabled(int index, bool enabled);
  // Every item to the state (grayed only when allowed; disabled items only
  // when allowed).
  void CheckAll(TCheckBoxState state, bool allowGrayed = true, bool allowDisabled = true);

  // After the user changed an item's check.
  TNotifyEvent OnClickCheck;

protected:
  detail::QtPeer* CreatePeer() override;
  void PushItems() override;
  virtual void ClickCheck();

private:
  bool allowGrayed_ = false;
};

}  // namespace qel
