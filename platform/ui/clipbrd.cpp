/*
 * Passes texts and pictures between the program and the toolkit's clipboard, converting strings on
 * the way in and out. Nothing is cached, so each call sees the clipboard as it is.
 * EnsureQtApplication comes before each access because QGuiApplication::clipboard needs an
 * application object.
 */
#include "platform/ui/clipbrd.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/ui/qtpeer_p.h"

namespace qel {

QEL_RTTI(TClipboard) {}

std::string TClipboard::AsText() const {
  EnsureQtApplication();
  return FromQStringKeepingCp1251(QGuiApplication::clipboard()->text());
}

std::string TClipboard::AsTextUntold() const {
  EnsureQtApplication();
  // Collects the characters that didn't fit; the list is dropped, which is what keeps this reading
  // silent.
  std::vector<char32_t> leftOut;
  return FromQStringLeavingOut(QGuiApplication::clipboard()->text(), leftOut);
}

void TClipboard::SetAsText(const std::string& text) {
  EnsureQtApplication();
  QGuiApplication::clipboard()->setText(ToQString(text));
}

bool TClipboard::HasFormat(Word format) const {
  EnsureQtApplication();
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data) return false;
  switch (format) {
    case CF_TEXT: return data->hasText();
    case CF_BITMAP: return data->hasImage();
    default: return false;
  }
}

void TClipboard::Clear() {
  EnsureQtApplication();
  QGuiApplication::clipboard()->clear();
}

void TClipboard::Assign(TPersistent* source) {
  TGraphic* graphic = dynamic_cast<TGraphic*>(source);
  // A picture stands for the graphic inside it; if it has none, the inherited Assign handles the
  // source.
  if (auto* picture = dynamic_cast<TPicture*>(source)) graphic = picture->Graphic();
  if (graphic) {
    EnsureQtApplication();
    QGuiApplication::clipboard()->setImage(detail::GraphicImage(graphic));
    return;
  }
  TPersistent::Assign(source);
}

void TClipboard::AssignTo(TPersistent* dest) {
  TBitmap* bitmap = dynamic_cast<TBitmap*>(dest);
  if (auto* picture = dynamic_cast<TPicture*>(dest)) bitmap = picture->Bitmap();
  if (!bitmap) {
    TPersistent::AssignTo(dest);
    return;
  }
  EnsureQtApplication();
  QImage image = QGuiApplication::clipboard()->image();
  bitmap->Image()->Flush();
  // Without an image on the clipboard this stores a null image, so the bitmap's old content is
  // gone either way.
  bitmap->Image()->image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  bitmap->ImageChanged();
}

TClipboard* Clipboard() {
  // Made on the first call and not deleted, so the pointer stays valid until the program ends.
  static auto* clipboard = new TClipboard;
  return clipboard;
}

}  // namespace qel
