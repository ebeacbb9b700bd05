// The framework's panel, which form text stored in the database places on
// object windows, its transparent variant, buttons that form text can align,
// and the per-form list of panels.
#pragma once

#include <string>

#include "forms/qeldllintf.h"
#include "platform/classes/intf.h"
#include "platform/classes/lists.h"
#include "platform/ui/buttons.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/stdctrls.h"

namespace qel {

// A container that stored form text may name; the framework never makes one.
class TQELxForm : public TWinControl {
  QEL_CLASS(TQELxForm, TWinControl)

public:
  explicit TQELxForm(TComponent* owner) : TWinControl(owner) {}
};

class TQELPanel : public TPanel {
  QEL_CLASS(TQELPanel, TPanel)

public:
  explicit TQELPanel(TComponent* owner);
  ~TQELPanel() override;

  // Stored for the form text that sets them; nothing reads them.
  std::string ActiveClassID;
  std::string ActiveEventIID;
  bool Gradient = false;
  bool Transparent = false;
  TQELxForm* ActivePanel() const noexcept { return activePanel_; }
  // "Script@file.ext" records the newest file.ext of the program's folder
  // (file1.ext, file2.ext ... compared by name) as the module path, then
  // handles "Script"; only with an application object registered.
  void SetScriptID(const std::string& value);
  const std::string& ModulePath() const noexcept { return modulePath_; }

  void Notification(TComponent* component, TOperation operation) override;

private:
  void LeavePanelLists();

  TQELxForm* activePanel_ = nullptr;
  std::string modulePath_;
};

// Paints as an ordinary panel.
class TTransparentPanel : public TQELPanel {
  QEL_CLASS(TTransparentPanel, TQELPanel)

public:
  explicit TTransparentPanel(TComponent* owner) : TQELPanel(owner) {}

protected:
  void Paint() override { TQELPanel::Paint(); }
};

class TAlignedButton : public TButton {
  QEL_CLASS(TAlignedButton, TButton)

public:
  explicit TAlignedButton(TComponent* owner) : TButton(owner) {}
};

class TAlignedBitBtn : public TBitBtn {
  QEL_CLASS(TAlignedBitBtn, TBitBtn)

public:
  explicit TAlignedBitBtn(TComponent* owner) : TBitBtn(owner) {}
};

class TAlignedSpeedButton : public TSpeedButton {
  QEL_CLASS(TAlignedSpeedButton, TSpeedButton)

public:
  explicit TAlignedSpeedButton(TComponent* owner) : TSpeedButton(owner) {}
};

// The panels of one form; it does not own them. Counted: the form holds it
// through IQELPanelList.
class TQELPanelList : public TInterfacedObject, public IQELPanelList {
  QEL_CLASS(TQELPanelList, TInterfacedObject)
  QEL_INTERFACES

public:
  TQELPanelList();
  ~TQELPanelList() override;

  Integer Add(TQELPanel* panel) override;
  Integer Remove(TQELPanel* panel) override;
  TQELPanel* Items(Integer index) override;
  Integer Count() override;

private:
  TList* list_;  // owned; the panels are not
};

// The file name the folder holds under the name's stem followed by anything
// and its extension that sorts last (ignoring case), or the name itself when
// none sorts after it; with the folder before it.
std::string FindNewestFile(const std::string& folder, const std::string& fileName);

}  // namespace qel
