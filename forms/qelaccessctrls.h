// Controls that hide or disable themselves by the access rights: a page
// control, a tab sheet, a button panel and a speed button. Each asks the
// application's access objects with the "visible" key.
#pragma once

#include <string>

#include "application/qelappIntf.h"
#include "forms/qelctrls.h"
#include "platform/ui/comctrls.h"

namespace qel {

// The key every access control asks with: "visible".
inline constexpr Integer AccessKeyVisible = -9997521;

class TQELPageControl : public TPageControl, public IAccessControl {
  QEL_CLASS(TQELPageControl, TPageControl)
  QEL_INTERFACES

public:
  explicit TQELPageControl(TComponent* owner) : TPageControl(owner) {}

  const std::string& AccessIdent() const noexcept { return accessIdent_; }
  // Takes only the first non-empty name, and applies the rights at once.
  void SetAccessIdent(const std::string& value);

  // Shows the control as the rights allow; hidden, it also hides the
  // splitter panel it stands on.
  void ApplyAccess() override;
  Integer GetAccessId() override { return -300300; }

private:
  std::string accessIdent_;
};

class TQELTabSheet : public TTabSheet, public IAccessControl {
  QEL_CLASS(TQELTabSheet, TTabSheet)
  QEL_INTERFACES

public:
  explicit TQELTabSheet(TComponent* owner) : TTabSheet(owner) {}

  // True makes it the active page; False, on the active page, moves to the
  // next tab (after the last, the first).
  void SetActive(bool value);

  void ApplyAccess() override;
  Integer GetAccessId() override { return -300350; }
};

class TQELButtonPanel : public TQELPanel, public IAccessControl {
  QEL_CLASS(TQELButtonPanel, TQELPanel)
  QEL_INTERFACES

public:
  explicit TQELButtonPanel(TComponent* owner) : TQELPanel(owner) {}

  const std::string& AccessIdent() const noexcept { return accessIdent_; }
  void SetAccessIdent(const std::string& value);

  void ApplyAccess() override;
  Integer GetAccessId() override { return -300480; }

private:
  std::string accessIdent_;
};

class TQELSpeedButton : public TAlignedSpeedButton, public IAccessControl {
  QEL_CLASS(TQELSpeedButton, TAlignedSpeedButton)
  QEL_INTERFACES

public:
  explicit TQELSpeedButton(TComponent* owner) : TAlignedSpeedButton(owner) {}

  void ApplyAccess() override;
  Integer GetAccessId() override { return -300490; }
};

}  // namespace qel
