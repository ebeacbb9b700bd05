// A debugging aid for finding objects that are created and never destroyed
// (or destroyed without a counted creation). Code under investigation calls
// ProtCreate in a constructor and ProtDestroy in a destructor; each call
// updates the class's pair of counters in a file of fixed-size records, and
// ProtReport turns the file into a text report. Nothing in the program calls
// these routines: a developer wires them in for a while.
//
// The counter file holds one 68-byte record per class, sorted by class name
// in byte order: the name's length (0 to 56), the name padded to 56 bytes,
// three alignment bytes, then the creations and the destructions as 32-bit
// signed little-endian numbers.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/classes/collection.h"
#include "platform/classes/rtti.h"

namespace qel {

class TObject;

// The counter file; cleared when the unit goes down.
extern std::string ProtFileName;

// Where ProtInit puts the file: as named, in the temporary folder, in the
// program's folder, in the current folder.
QEL_ENUM(TDirType, dtDefault, dtTemp, dtExe, dtWork)

constexpr int ProtRecSize = 68;
constexpr int ProtNameSize = 56;

// One record as it lies in the file.
struct TProtRec {
  std::string Name;  // at most ProtNameSize bytes
  std::int32_t Created = 0;
  std::int32_t Destroyed = 0;

  std::array<unsigned char, ProtRecSize> Encode() const;
  static TProtRec Decode(const unsigned char* bytes);
};

class TProtRecItem : public TCollectionItem {
  QEL_CLASS(TProtRecItem, TCollectionItem)

public:
  using TCollectionItem::TCollectionItem;
  TProtRec Rec;
};

class TProtRecItems : public TCollection {
  QEL_CLASS(TProtRecItems, TCollection)

public:
  TProtRecItems() : TCollection(TProtRecItem::StaticClass()) {}
  TProtRecItem* Item(int index) const { return static_cast<TProtRecItem*>(Items(index)); }
  TProtRecItem* AddRec(const TProtRec& rec);
};

// FileName (when not empty) becomes ProtFileName; with a folder other than
// dtDefault its file-name part goes there. Rewrite, or a missing file,
// creates an empty counter file.
void ProtInit(bool rewrite, TDirType dir, const std::string& fileName);
// One creation of the object's class (an empty name for nil).
void ProtCreate(const TObject* object);
// One destruction; a class never counted gets 0 and 1 and the message
// "Уничтожение объекта без его Create. Тип: " with its name.
void ProtDestroy(const TObject* object);
// The text report of a counter file. File errors raise EInOutError, as does
// a counter file that is not a whole number of records.
void ProtReport(const std::string& protFile, const std::string& reportFile);

}  // namespace qel
