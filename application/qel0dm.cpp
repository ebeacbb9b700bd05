/*
 * Creates the data module that holds the program's image lists and fills them with pictures drawn
 * in code. For each list a strip of tiles is built as a bitmap in memory, registered as a resource
 * and then loaded through the list's own resource call. The form text must have made the lists
 * first, because their width and height size the strip. QELMainDM points to the first module
 * constructed, until that module is destroyed.
 */
#include "application/qel0dm.h"

#include <cstdint>
#include <string>

#include "platform/ui/graphics.h"
#include "platform/ui/resources.h"

namespace qel {

TQELMainDM* QELMainDM = nullptr;

namespace {

// The object names have to match the field names registered in QEL_RTTI at the end.
const TFormText qelMainDMFormText("TQELMainDM", R"(object QELMainDM: TQELMainDM
  OldCreateOrder = False
  object NavigatorImages: TImageList
    Height = 20
    Width = 30
  end
  object NavigatorHotImages: TImageList
    Height = 20
    Width = 30
  end
  object SmallImages: TImageList
  end
end)");

// Appends the lowest byte first, as BMP headers need: the value 54 in 4 bytes becomes 54, 0, 0, 0.
void PutQELMainImageBytes(std::string& bytes, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A strip of `count` pictures side by side as a 24-bit BMP: each a tile of
// its own colour framed in a darker one, on the transparent fuchsia that
// fills the bottom-left corner. The hot strip is lighter.
std::string QELMainImageStrip(int width, int height, int count, bool hot) {
  const int stripWidth = width * count;
  // BMP rows are padded to a multiple of 4 bytes: one picture 30 wide takes 90 bytes, rounded up
  // to 92.
  const int rowSize = (stripWidth * 3 + 3) / 4 * 4;
  std::string bytes = "BM";
  // The pixels start at 54, after a 14-byte file header and a 40-byte info header. A positive
  // height means that rows run from the bottom up.
  PutQELMainImageBytes(bytes, 54 + rowSize * height, 4);
  PutQELMainImageBytes(bytes, 0, 4);
  PutQELMainImageBytes(bytes, 54, 4);
  PutQELMainImageBytes(bytes, 40, 4);
  PutQELMainImageBytes(bytes, stripWidth, 4);
  PutQELMainImageBytes(bytes, height, 4);
  PutQELMainImageBytes(bytes, 1, 2);
  PutQELMainImageBytes(bytes, 24, 2);
  PutQELMainImageBytes(bytes, 0, 4);
  PutQELMainImageBytes(bytes, rowSize * height, 4);
  for (int i = 0; i < 4; ++i) PutQELMainImageBytes(bytes, 0, 4);
  for (int row = 0; row < height; ++row) {  // bottom row first
    std::string line;
    for (int x = 0; x < stripWidth; ++x) {
      const int index = x / width;
      const int tx = x % width;
      const bool corner = (tx == 0 || tx == width - 1) && (row == 0 || row == height - 1);
      const bool frame = tx <= 1 || tx >= width - 2 || row <= 1 || row >= height - 2;
      // Colours stay between 40 and 199, so the hot strip's extra 50 reaches 249 at most and
      // cannot wrap around a byte. Picture 1 gets 93, 137, 71.
      std::uint8_t r = static_cast<std::uint8_t>(40 + (index * 53) % 160);
      std::uint8_t g = static_cast<std::uint8_t>(40 + (index * 97) % 160);
      std::uint8_t b = static_cast<std::uint8_t>(40 + (index * 31) % 160);
      if (hot) r += 50, g += 50, b += 50;
      if (frame) r /= 2, g /= 2, b /= 2;
      // Comes last because corner pixels also count as frame and must stay pure fuchsia to match
      // the mask colour.
      if (corner) r = 255, g = 0, b = 255;
      line.push_back(static_cast<char>(b));
      line.push_back(static_cast<char>(g));
      line.push_back(static_cast<char>(r));
    }
    line.resize(rowSize, '\0');
    bytes += line;
  }
  return bytes;
}

// Registered on first use: a program that never shows them pays nothing.
void LoadQELMainImages(TImageList* list, const char* resourceName, bool hot) {
  if (!list) return;
  if (!FindResource(resourceName))
    RegisterResource(resourceName, QELMainImageStrip(list->Width(), list->Height(), QELMainImageCount, hot));
  // Emptying the list first keeps a repeated load from appending a second set and shifting the
  // image indices.
  list->Clear();
  list->GetResource(resourceName, list->Width(), clFuchsia);
}

}  // namespace

void TQELMainDM::AfterConstruction() {
  TDataModule::AfterConstruction();
  LoadQELMainImages(NavigatorImages, "QELNAVIGATORIMAGES", false);
  LoadQELMainImages(NavigatorHotImages, "QELNAVIGATORHOTIMAGES", true);
  LoadQELMainImages(SmallImages, "QELSMALLIMAGES", false);
  if (!QELMainDM) QELMainDM = this;
}

TQELMainDM::~TQELMainDM() {
  // A second module never took over the pointer, so its end must not clear it.
  if (QELMainDM == this) QELMainDM = nullptr;
}

QEL_RTTI(TQELMainDM) {
  c.Field("NavigatorImages", &TQELMainDM::NavigatorImages);
  c.Field("NavigatorHotImages", &TQELMainDM::NavigatorHotImages);
  c.Field("SmallImages", &TQELMainDM::SmallImages);
}

}  // namespace qel
