/*
 * Keeps a list of equally sized ARGB images and tells registered links when it changes. Pictures
 * enter as horizontal strips: the Add, Insert, Replace and load calls all reach AddStrip, which
 * cuts the strip into width_ by height_ pieces and decides transparency pixel by pixel. Edits end
 * in Change, which notifies the links and OnChange, or only notes the change while updateCount_ is
 * above zero. Drawing, bitmap export and icons read the stored images, and form streaming packs
 * them into one PNG strip. A link and its list point at each other, so each side's destructor
 * undoes the connection.
 */
#include "platform/ui/imglist.h"

#include <QBuffer>
#include <QIcon>
#include <QPixmap>

#include <algorithm>

#include "platform/classes/streams.h"
#include "platform/ui/qtdraw_p.h"
#include "platform/ui/resources.h"

namespace qel {

QEL_RTTI(TChangeLink) {}

TChangeLink::~TChangeLink() {
  if (sender_) sender_->UnRegisterChanges(this);
}

QEL_RTTI(TCustomImageList) {}

QEL_RTTI(TImageList) {
  c.Property("AllocBy", &TImageList::AllocBy, &TImageList::SetAllocBy).Default(4);
  c.Property("BkColor", &TImageList::BkColor, &TImageList::SetBkColor).Type(ColorTypeInfo()).Default(clNone);
  c.Property("BlendColor", &TImageList::BlendColor, &TImageList::SetBlendColor).Type(ColorTypeInfo()).Default(clNone);
  c.Property("DrawingStyle", &TImageList::DrawingStyle, &TImageList::SetDrawingStyle).Default(dsNormal);
  c.Property("Height", &TImageList::Height, &TImageList::SetHeight).Default(16);
  c.Property("ImageType", &TImageList::ImageType, &TImageList::SetImageType).Default(itImage);
  c.Property("Masked", &TImageList::Masked, &TImageList::SetMasked).Default(true);
  c.Property("ShareImages", &TImageList::ShareImages, &TImageList::SetShareImages).Default(false);
  c.Property("Width", &TImageList::Width, &TImageList::SetWidth).Default(16);
  c.Property("OnChange", &TImageList::OnChange, &TImageList::OnChange);
}

TCustomImageList::TCustomImageList(TComponent* owner) : TComponent(owner), images_(new detail::ImageListImages) {}

TCustomImageList::~TCustomImageList() {
  // Links may outlive the list. Clearing sender_ keeps their destructors from calling
  // UnRegisterChanges on a list that is gone.
  for (TChangeLink* link : links_) link->sender_ = nullptr;
  delete images_;
}

int TCustomImageList::Count() const { return static_cast<int>(images_->images.size()); }

void TCustomImageList::CheckIndex(int index, bool allowEnd) const {
  // With three images, 0 to 2 are valid; allowEnd also admits 3, the position for inserting after
  // the last one.
  if (index < 0 || index > Count() || (index == Count() && !allowEnd))
    throw EInvalidOperation("Invalid ImageList Index");
}

void TCustomImageList::Change() {
  // Inside an update any number of changes collapses into one flag, which EndUpdate turns into a
  // single notification.
  if (updateCount_ > 0) {
    changedWhileUpdating_ = true;
    return;
  }
  // Walks a copy of links_, because an OnChange handler may register or unregister links and so
  // alter the vector during the loop.
  for (TChangeLink* link : std::vector<TChangeLink*>(links_)) link->OnChange(this);
  OnChange(this);
}

void TCustomImageList::EndUpdate() {
  // Only the outermost EndUpdate notifies, and only if something changed. An EndUpdate at count
  // zero does nothing, so the count never goes negative.
  if (updateCount_ > 0 && --updateCount_ == 0 && changedWhileUpdating_) {
    changedWhileUpdating_ = false;
    Change();
  }
}

void TCustomImageList::RegisterChanges(TChangeLink* link) {
  if (!link) return;
  // A link listens to one list at a time, so registering it here first takes it off its former
  // list.
  if (link->sender_ && link->sender_ != this) link->sender_->UnRegisterChanges(link);
  link->sender_ = this;
  // Registering the same link twice keeps one entry, so it is notified once per change.
  if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* link) {
  std::erase(links_, link);
  if (link && link->sender_ == this) link->sender_ = nullptr;
}

void TCustomImageList::SetWidth(Integer width) {
  // Sizes of zero or less are ignored, which keeps the division by width_ in AddStrip valid. A
  // real change empties the list, since the stored images have the old size.
  if (width == width_ || width <= 0) return;
  width_ = width;
  Clear();
}

void TCustomImageList::SetHeight(Integer height) {
  if (height == height_ || height <= 0) return;
  height_ = height;
  Clear();
}

void TCustomImageList::SetBkColor(TColor color) {
  if (color == bkColor_) return;
  bkColor_ = color;
  Change();
}

void TCustomImageList::Assign(TPersistent* source) {
  if (auto* list = dynamic_cast<TCustomImageList*>(source)) {
    width_ = list->width_;
    height_ = list->height_;
    masked_ = list->masked_;
    bkColor_ = list->bkColor_;
    // QImage shares its pixels until one copy is written to, so this copies handles rather than
    // pixel data. The links are not copied; this list's own links hear of the change.
    images_->images = list->images_->images;
    Change();
    return;
  }
  TComponent::Assign(source);
}

// Every image as one strip, left to right, with its transparency.
void TCustomImageList::AddStrip(int index, TBitmap* image, const std::function<bool(int x, int y)>& transparent) {
  CheckIndex(index, true);
  if (!image || image->Empty()) return;
  image->Image()->Flush();
  QImage source = image->Image()->image.convertToFormat(QImage::Format_ARGB32);
  // Only whole pieces count once the strip is at least one image wide: at width 16, a 40 pixel
  // strip gives two images and its last 8 columns are dropped. A 10 pixel strip still gives one
  // image, with 6 transparent columns at its right.
  int count = std::max(1, source.width() / width_);
  std::vector<QImage> added;
  for (int i = 0; i < count; ++i) {
    QImage part(width_, height_, QImage::Format_ARGB32);
    part.fill(Qt::transparent);
    for (int y = 0; y < std::min(height_, source.height()); ++y)
      for (int x = 0; x < width_ && i * width_ + x < source.width(); ++x) {
        int sx = i * width_ + x;
        // The source's own alpha is overridden: a pixel is stored either fully opaque or, when the
        // predicate picks it, left fully transparent from the fill above.
        if (!transparent(sx, y)) part.setPixel(x, y, source.pixel(sx, y) | 0xFF000000u);
      }
    added.push_back(part);
  }
  auto& images = images_->images;
  images.insert(images.begin() + index, added.begin(), added.end());
  Change();
}

int TCustomImageList::Add(TBitmap* image, TBitmap* mask) {
  int index = Count();
  Insert(index, image, mask);
  return index;
}

int TCustomImageList::AddMasked(TBitmap* image, TColor maskColor) {
  int index = Count();
  InsertMasked(index, image, maskColor);
  return index;
}

void TCustomImageList::Insert(int index, TBitmap* image, TBitmap* mask) {
  if (mask && !mask->Empty()) {
    mask->Image()->Flush();
    QImage maskImage = mask->Image()->image;
    AddStrip(index, image, [&](int x, int y) {
      // Any mask pixel that is not black makes the image pixel transparent. Pixels beyond the edge
      // of a smaller mask stay opaque.
      return maskImage.valid(x, y) && (maskImage.pixel(x, y) & 0xFFFFFF) != 0;
    });
  } else {
    AddStrip(index, image, [](int, int) { return false; });
  }
}

void TCustomImageList::InsertMasked(int index, TBitmap* image, TColor maskColor) {
  // The bitmap is used below before AddStrip makes its own null check.
  if (!image) return;
  // clDefault means the bitmap's own transparent colour. Alpha is masked off both sides of the
  // comparison, so only red, green and blue have to match.
  TColor key = maskColor == clDefault ? image->TransparentColor() : maskColor;
  QRgb rgb = ToQColor(key).rgb() & 0xFFFFFF;
  image->Image()->Flush();
  const QImage& pixels = image->Image()->image;
  AddStrip(index, image, [&](int x, int y) { return (pixels.pixel(x, y) & 0xFFFFFF) == rgb; });
}

void TCustomImageList::Replace(int index, TBitmap* image, TBitmap* mask) {
  // Checked before BeginUpdate, so a bad index throws without leaving the update count raised. The
  // update then makes the deletion and insertion one notification.
  CheckIndex(index);
  BeginUpdate();
  Delete(index);
  Insert(index, image, mask);
  EndUpdate();
}

void TCustomImageList::ReplaceMasked(int index, TBitmap* image, TColor maskColor) {
  CheckIndex(index);
  BeginUpdate();
  Delete(index);
  InsertMasked(index, image, maskColor);
  EndUpdate();
}

void TCustomImageList::Delete(int index) {
  CheckIndex(index);
  images_->images.erase(images_->images.begin() + index);
  Change();
}

void TCustomImageList::Move(int currentIndex, int newIndex) {
  CheckIndex(currentIndex);
  CheckIndex(newIndex);
  QImage image = images_->images[static_cast<std::size_t>(currentIndex)];
  images_->images.erase(images_->images.begin() + currentIndex);
  // newIndex counts positions after the removal: moving 0 to 2 in A B C D gives B C A D.
  images_->images.insert(images_->images.begin() + newIndex, image);
  Change();
}

void TCustomImageList::Clear() {
  images_->images.clear();
  Change();
}

void TCustomImageList::Draw(TCanvas* canvas, Integer x, Integer y, int index, bool enabled) {
  // An index outside the list, such as -1, draws nothing instead of throwing.
  if (!canvas || index < 0 || index >= Count()) return;
  QPainter* p = canvas->Painter()->Ready();
  if (!p) {
    return;
  }
  QImage image = images_->images[static_cast<std::size_t>(index)];
  if (!enabled) {
    QImage grey = image.convertToFormat(QImage::Format_ARGB32);
    for (int yy = 0; yy < grey.height(); ++yy)
      for (int xx = 0; xx < grey.width(); ++xx) {
        QRgb px = grey.pixel(xx, yy);
        // Halves the grey level and lifts it, so black becomes 96 and white 223: a pale,
        // low-contrast picture. Alpha is kept, so the outline stays the same.
        int g = qGray(px) / 2 + 96;
        grey.setPixel(xx, yy, qRgba(g, g, g, qAlpha(px)));
      }
    image = grey;
  }
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (bkColor_ != clNone) p->fillRect(x, y, width_, height_, ToQColor(bkColor_));
  p->drawImage(x, y, image);
}

void TCustomImageList::GetBitmap(int index, TBitmap* image) {
  if (!image || index < 0 || index >= Count()) return;
  // Without a background colour, fuchsia fills the see-through areas and is then declared the
  // bitmap's transparent colour.
  TColor background = bkColor_ == clNone ? clFuchsia : bkColor_;
  image->SetSize(width_, height_);
  image->Image()->Flush();
  QImage& pixels = image->Image()->image;
  pixels.fill(ToQColor(background));
  {
    // The inner block ends the painter before the bitmap is used further.
    QPainter p(&pixels);
    p.drawImage(0, 0, images_->images[static_cast<std::size_t>(index)]);
  }
  if (bkColor_ == clNone) {
    image->SetTransparentColor(clFuchsia);
    image->SetTransparent(true);
  }
  image->ImageChanged();
}

bool TCustomImageList::GetResource(const std::string& name, Integer width, TColor maskColor) {
  const std::string* bytes = FindResource(name);
  if (!bytes) return false;
  TBitmap bitmap;
  bitmap.LoadFromBytes(*bytes);
  if (width > 0 && width != width_) {
    width_ = width;
    height_ = bitmap.Height();
    // Old images do not fit the new size. They are cleared directly, not through Clear, so no
    // notification goes out for the emptied list; InsertMasked reports the change once the new
    // images are in.
    images_->images.clear();
  }
  InsertMasked(Count(), &bitmap, maskColor);
  return true;
}

bool TCustomImageList::FileLoad(const std::string& fileName, TColor maskColor) {
  TBitmap bitmap;
  bitmap.LoadFromFile(fileName);
  InsertMasked(Count(), &bitmap, maskColor);
  return true;
}

// Form text keeps the images as one PNG strip (with their transparency).
void TCustomImageList::DefineProperties(TFiler& filer) {
  TComponent::DefineProperties(filer);
  filer.DefineBinaryProperty(
      "Bitmap",
      [this](TStream& stream) {
        std::string bytes = stream.ReadToEnd();
        QImage strip;
        if (!strip.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size())))
          throw EInvalidGraphic("Invalid graphic format");
        strip = strip.convertToFormat(QImage::Format_ARGB32);
        images_->images.clear();
        // Cuts with the current width_ and height_, so both must be set before this data is read;
        // setting a different size afterwards would clear the images. A 48 pixel strip at width 16
        // gives three images, and a remainder narrower than one image is ignored.
        for (int x = 0; x + width_ <= strip.width(); x += width_) images_->images.push_back(strip.copy(x, 0, width_, height_));
        Change();
      },
      [this](TStream& stream) {
        QImage strip(width_ * Count(), height_, QImage::Format_ARGB32);
        // A new QImage holds uninitialised pixels, so the strip must be cleared before images with
        // transparent areas are painted over it.
        strip.fill(Qt::transparent);
        {
          QPainter p(&strip);
          for (int i = 0; i < Count(); ++i) p.drawImage(i * width_, 0, images_->images[static_cast<std::size_t>(i)]);
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        strip.save(&buffer, "PNG");
        stream.WriteString(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
      },
      Count() > 0);
}

QIcon ImageListIcon(TCustomImageList* list, int index) {
  if (!list || index < 0 || index >= list->Count()) return QIcon();
  return QIcon(QPixmap::fromImage(list->Images()->images[static_cast<std::size_t>(index)]));
}

namespace {
// Form text names the class.
[[maybe_unused]] const bool imglistClassRegistered = (RegisterClass(TImageList::StaticClass()), true);
}  // namespace

}  // namespace qel
