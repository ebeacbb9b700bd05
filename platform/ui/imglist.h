// Image lists: equally sized images, drawn by index (menus, buttons, tree
// and list views, grids). Images come in as bitmaps, masked by a
// transparent colour, or as a strip of several images side by side; form
// text keeps the list as one strip (a PNG, "Bitmap = {...}").
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/classes/component.h"
#include "platform/classes/events.h"
#include "platform/ui/graphics.h"

namespace qel {

class TCustomImageList;

namespace detail {
class ImageListImages;  // the images (qtdraw_p.h)
}

QEL_ENUM(TDrawingStyle, dsFocus, dsSelected, dsNormal, dsTransparent)
QEL_ENUM(TImageType, itImage, itMask)

// Tells a holder of an image list that its images changed.
class TChangeLink : public TObject {
  QEL_CLASS(TChangeLink, TObject)

public:
  TChangeLink() = default;
  ~TChangeLink() override;
  TCustomImageList* Sender() const noexcept { return sender_; }
  TNotifyEvent OnChange;

private:
  friend class TCustomImageList;
  TCustomImageList* sender_ = nullptr;
};

class TCustomImageList : public TComponent {
  QEL_CLASS(TCustomImageList, TComponent)

public:
  explicit TCustomImageList(TComponent* owner);
  ~TCustomImageList() override;

  void Assign(TPersistent* source) override;
  void DefineProperties(TFiler& filer) override;

  Integer Width() const noexcept { return width_; }
  // Changing the size empties the list.
  void SetWidth(Integer width);
  Integer Height() const noexcept { return height_; }
  void SetHeight(Integer height);
  int Count() const;
  bool Masked() const noexcept { return masked_; }
  void SetMasked(bool masked) { masked_ = masked; }
  TColor BkColor() const noexcept { return bkColor_; }
  void SetBkColor(TColor color);
  TColor BlendColor() const noexcept { return blendColor_; }
  void SetBlendColor(TColor color) { blendColor_ = color; }
  TDrawingStyle DrawingStyle() const noexcept { return drawingStyle_; }
  void SetDrawingStyle(TDrawingStyle style) { drawingStyle_ = style; }
  TImageType ImageType() const noexcept { return imageType_; }
  void SetImageType(TImageType type) { imageType_ = type; }
  Integer AllocBy() const noexcept { return allocBy_; }
  void SetAllocBy(Integer value) { allocBy_ = value; }
  bool ShareImages() const noexcept { return shareImages_; }
  void SetShareImages(bool value) { shareImages_ = value; }

  // Adds the image (a bitmap wider than the list holds several, side by
  // side); the mask's black pixels are shown, the others transparent.
  // Answers the index of the first image added.
  int Add(TBitmap* image, TBitmap* mask);
  // The pixels of maskColor become transparent.
  int AddMasked(TBitmap* image, TColor maskColor);
  void Insert(int index, TBitmap* image, TBitmap* mask);
  void InsertMasked(int index, TBitmap* image, TColor maskColor);
  void Replace(int index, TBitmap* image, TBitmap* mask);
  void ReplaceMasked(int index, TBitmap* image, TColor maskColor);
  void Delete(int index);
  void Move(int currentIndex, int newIndex);
  void Clear();
  // Draws the image; a disabled one is drawn greyed. An index outside the
  // list draws nothing.
  void Draw(TCanvas* canvas, Integer x, Integer y, int index, bool enabled = true);
  // The image on a background of BkColor (clNone: the transparent colour
  // clFuchsia, with Transparent set).
  void GetBitmap(int index, TBitmap* image);
  // Images from a named resource (resources.h) split by the list's width;
  // the pixels of maskColor (clDefault: the bottom-left pixel) transparent.
  bool GetResource(const std::string& name, Integer width, TColor maskColor);
  // The same from a file of any image format.
  bool FileLoad(const std::string& fileName, TColor maskColor);

  void RegisterChanges(TChangeLink* link);
  void UnRegisterChanges(TChangeLink* link);
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();

  TNotifyEvent OnChange;

  // The images (platform/ui only).
  detail::ImageListImages* Images() const noexcept { return images_; }

protected:
  virtual void Change();

private:
  void CheckIndex(int index, bool allowEnd = false) const;
  void AddStrip(int index, TBitmap* image, const std::function<bool(int x, int y)>& transparent);

  Integer width_ = 16;
  Integer height_ = 16;
  bool masked_ = true;
  TColor bkColor_ = clNone;
  TColor blendColor_ = clNone;
  TDrawingStyle drawingStyle_ = dsNormal;
  TImageType imageType_ = itImage;
  Integer allocBy_ = 4;
  bool shareImages_ = false;
  int updateCount_ = 0;
  bool changedWhileUpdating_ = false;
  std::vector<TChangeLink*> links_;
  detail::ImageListImages* images_;  // owned
};

class TImageList : public TCustomImageList {
  QEL_CLASS(TImageList, TCustomImageList)

public:
  explicit TImageList(TComponent* owner) : TCustomImageList(owner) {}
};

}  // namespace qel
