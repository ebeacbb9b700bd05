// The clipboard: texts (windows-1251 inside, as everywhere) and pictures.
#pragma once

#include <string>

#include "platform/classes/persistent.h"
#include "platform/ui/graphics.h"

namespace qel {

// Clipboard formats as the library numbers them.
constexpr Word CF_TEXT = 1;
constexpr Word CF_BITMAP = 2;

class TClipboard : public TPersistent {
  QEL_CLASS(TClipboard, TPersistent)

public:
  TClipboard() = default;

  // The text on the clipboard as windows-1251 holds it: characters it has
  // no form for are left out, and the user is told which.
  std::string AsText() const;
  // The same without telling: a look at the text before a paste that tells
  // once its text is in.
  std::string AsTextUntold() const;
  void SetAsText(const std::string& text);
  bool HasFormat(Word format) const;
  void Clear();
  // Puts a picture (TBitmap or TPicture) on the clipboard.
  void Assign(TPersistent* source) override;
  // Nesting counters of the library (each change goes to the clipboard at once).
  void Open() noexcept { ++openCount_; }
  void Close() noexcept {
    if (openCount_ > 0) --openCount_;
  }

protected:
  // A bitmap or picture takes the clipboard's image.
  void AssignTo(TPersistent* dest) override;

private:
  int openCount_ = 0;
};

// The one clipboard object.
TClipboard* Clipboard();

}  // namespace qel
