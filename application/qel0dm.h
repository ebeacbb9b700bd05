// The application's image lists: the navigator's pictures of 30 x 20 pixels,
// normal and hot, and the small pictures of 16 x 16 that action lists,
// tabs, grids and trees show by the image indices their actions carry.
#pragma once

#include "platform/classes/datamodule.h"
#include "platform/ui/imglist.h"

namespace qel {

class TQELMainDM : public TDataModule {
  QEL_CLASS(TQELMainDM, TDataModule)

public:
  using TDataModule::TDataModule;
  ~TQELMainDM() override;

  // The pictures come in once the module's form text has made the lists.
  void AfterConstruction() override;

  TImageList* NavigatorImages = nullptr;
  TImageList* NavigatorHotImages = nullptr;
  TImageList* SmallImages = nullptr;
};

// The number of pictures in each list: every image index of the program's
// actions names one.
constexpr int QELMainImageCount = 600;

// The module the main block created; nil before.
extern TQELMainDM* QELMainDM;

}  // namespace qel
