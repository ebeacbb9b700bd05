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

  // The text on the clipboard; "" when it holds none or one that
  // windows-1251 cannot spell.
  std::string AsText() const;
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
