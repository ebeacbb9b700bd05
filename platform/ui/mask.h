// Edits with an input mask in the library's notation:
//   "!99/99/0000;1;_"  digits (0 required, 9 optional, # digit or sign), L/l
//   letters, A/a letters or digits, C/c any character (upper case letters
//   required, lower case optional), > and < change the case, \ takes the
//   next character literally, / and : stand for the date and time
//   separators; after ";" whether Text keeps the literals (1) or not (0),
//   and after a second ";" the character shown for blanks.
#pragma once

#include <string>

#include "platform/ui/stdctrls.h"

namespace qel {

QEL_DECLARE_EXCEPTION(EDBEditError, Exception);

class TCustomMaskEdit : public TCustomEdit {
  QEL_CLASS(TCustomMaskEdit, TCustomEdit)

public:
  explicit TCustomMaskEdit(TComponent* owner);

  const std::string& EditMask() const noexcept { return editMask_; }
  void SetEditMask(const std::string& mask);
  bool IsMasked() const { return !editMask_.empty(); }
  // The text as shown, blanks included.
  std::string EditText() const;
  void SetEditText(const std::string& text);
  // Raises EDBEditError "Invalid input value.  Use escape key to abandon
  // changes" when a required position is empty.
  virtual void ValidateEdit();

protected:
  std::string GetText() const override;
  void InitializePeer() override;

private:
  bool SavesLiterals() const;

  std::string editMask_;
};

class TMaskEdit : public TCustomMaskEdit {
  QEL_CLASS(TMaskEdit, TCustomMaskEdit)

public:
  explicit TMaskEdit(TComponent* owner) : TCustomMaskEdit(owner) {}
};

// The toolkit's input mask for a mask of the library's notation (exposed
// for the tests of the notation).
std::string MaskToInputMask(const std::string& mask, char dateSeparator, char timeSeparator);

}  // namespace qel
