// The grid of vectors: a vector is one field of the data, shown as a column,
// or as a row when the grid is flipped; an item is one record across the
// vectors. The grids above this one address their cells by vector and item
// and never by column and row, so one painter serves both orientations.
//
//   TFlippedGrid  the orientation and the translation between (vector,
//                 item) and (column, row);
//   TTextGrid     the grid's seven formats, its vectors and their titles,
//                 the ten built-in glyphs, and the drawing primitives with
//                 which the higher grids paint their cells.
//
// Axis names: FixedItemCount is the fixed rows (fixed columns when flipped),
// FixedVectorCount the fixed columns (rows), and so on. The fixed area
// across the vector axis is the indicator plus the frozen data vectors
// (FixedDataVectors); vector 0 is the first frozen one.
#pragma once

#include <string>
#include <unordered_map>

#include "grids/QelFirstGrid.h"
#include "grids/qelformat.h"
#include "platform/ui/imglist.h"

namespace qel {

class TTextGrid;
class TTextVectors;

// ---- TFlippedGrid --------------------------------------------------------------------------

class TFlippedGrid : public TQELFirstGrid {
  QEL_CLASS(TFlippedGrid, TQELFirstGrid)

public:
  explicit TFlippedGrid(TComponent* owner) : TQELFirstGrid(owner) {}

  bool Flipped() const noexcept { return flipped_; }
  Integer FixedDataVectors() const noexcept { return fixedDataVectors_; }
  void SetFixedDataVectors(Integer value) { fixedDataVectors_ = value; }

  // A count never goes below the fixed count plus one.
  void SetColCount(Integer value);
  void SetRowCount(Integer value);

  Integer FixedItemCount() const { return flipped_ ? FixedCols() : FixedRows(); }
  Integer FixedVectorCount() const { return flipped_ ? FixedRows() : FixedCols(); }
  // A fixed count not below the count first raises the count to n + 1.
  void SetFixedItemCount(Integer value);
  void SetFixedVectorCount(Integer value);
  Integer CurrentItem() const { return flipped_ ? Col() : Row(); }
  void SetCurrentItem(Integer value);
  Integer CurrentVector() const { return flipped_ ? Row() : Col(); }
  void SetCurrentVector(Integer value);
  Integer ItemCount() const { return flipped_ ? ColCount() : RowCount(); }
  void SetItemCount(Integer value);
  Integer VectorCount() const { return flipped_ ? RowCount() : ColCount(); }
  void SetVectorCount(Integer value);
  Integer VisibleItemCount() const { return flipped_ ? VisibleColCount() : VisibleRowCount(); }
  Integer TopItem() const { return flipped_ ? LeftCol() : TopRow(); }
  void SetTopItem(Integer value);
  void InvalidateItem(Integer gridIndex);
  void InvalidateVector(Integer gridIndex);

  // Data indices and grid indices.
  Integer ItemToGridIndex(Integer item) const { return item + FixedItemCount(); }
  Integer GridIndexToItem(Integer index) const { return index - FixedItemCount(); }
  Integer VectorToGridIndex(Integer vector) const { return vector + FixedVectorCount() - fixedDataVectors_; }
  Integer GridIndexToVector(Integer index) const { return index - FixedVectorCount() + fixedDataVectors_; }
  Integer DataItem() const { return CurrentItem() - FixedItemCount(); }
  Integer DataItemCount() const { return ItemCount() - FixedItemCount(); }
  Integer DataVector() const { return CurrentVector() + fixedDataVectors_ - FixedVectorCount(); }
  Integer DataVectorCount() const { return VectorCount() + fixedDataVectors_ - FixedVectorCount(); }
  void SetDataItemCount(Integer count) { SetItemCount(count + FixedItemCount()); }
  void SetDataVectorCount(Integer count) { SetVectorCount(count + FixedVectorCount() - fixedDataVectors_); }
  void SetDataVector(Integer vector) { SetCurrentVector(VectorToGridIndex(vector)); }
  void SetDataTopItem(Integer item) { SetTopItem(item + FixedItemCount()); }

  // A negative vector is a fixed vector that holds no data (the indicator);
  // a negative item is a title line.
  void ColRowToVectorItem(Integer col, Integer row, Integer& vector, Integer& item) const;
  void MouseToVectorItem(Integer x, Integer y, Integer& vector, Integer& item) const;

protected:
  // Each concrete grid sets it once, in its constructor.
  void SetFlipped(bool value) noexcept { flipped_ = value; }

  bool flipped_ = false;
  Integer fixedDataVectors_ = 0;
};

// ---- Vectors and titles ---------------------------------------------------------------------

QEL_ENUM(TVectorValue, vvTitleCaption, vvTitleIndIndex, vvTitleIndOffset, vvWidth, vvReadOnly,
         vvImageDisplay)
QEL_SET(TVectorValues, TVectorValue)

class TTextVector;

// The title of a vector: a format whose parent is its vector and whose
// defaults come from the grid's fixed format. Which of its own values are
// assigned is kept in the vector.
class TTextTitle : public TTextFormat {
  QEL_CLASS(TTextTitle, TTextFormat)

public:
  TTextTitle(TCollection* collection, TTextVector* vector);
  explicit TTextTitle(TCollection* collection) : TTextTitle(collection, nullptr) {}

  void Assign(TPersistent* source) override;
  TAlignment GetDefaultAlignment() const override { return taCenter; }
  TTextFormat* GetParentFormat() const override;
  void RestoreDefaults() override;

  TTextVector* Vector() const noexcept { return vector_; }
  std::string Caption() const;
  virtual void SetCaption(const std::string& value);
  // The glyph shown in the title (8 and 9 sort markers at its right edge).
  Integer IndIndex() const;
  virtual void SetIndIndex(Integer value);
  Integer IndOffset() const;
  virtual void SetIndOffset(Integer value);

  bool IsCaptionStored() const;
  bool IsIndIndexStored() const;
  bool IsIndOffsetStored() const;

private:
  bool Has(TVectorValue value) const;
  void Mark(TVectorValue value);

  TTextVector* vector_;
  std::string caption_;
  Integer indIndex_ = -1;
  Integer indOffset_ = -1;
};

// The title class of vectors that a data-bound grid makes from its data
// rather than from a stored layout.
class TPassthroughVectorTitle : public TTextTitle {
  QEL_CLASS(TPassthroughVectorTitle, TTextTitle)

public:
  using TTextTitle::TTextTitle;
};

class TTextVector : public TTextFormat {
  QEL_CLASS(TTextVector, TTextFormat)

public:
  // Always made in a grid's vector collection: the grid's layout bracket is
  // open while it is made.
  explicit TTextVector(TCollection* collection);
  ~TTextVector() override;
  void AfterConstruction() override;

  // A vector of the same class gives its width, read-only flag, title and
  // visibility, not its colour or font; anything else as a format assigns.
  void Assign(TPersistent* source) override;
  TTextFormat* GetParentFormat() const override;
  void RestoreDefaults() override;

  virtual TTextTitle* CreateTitle(TCollection* collection);
  virtual std::string GetDefaultCaption() const { return ""; }
  virtual bool GetDefaultImageDisplay() const { return false; }
  virtual Integer GetDefaultIndIndex() const { return -1; }
  virtual Integer GetDefaultIndOffset() const { return -1; }
  virtual bool GetReadOnly() const;
  virtual void AssignVectorValues(TTextVector* source);
  virtual void SetImageDisplay(bool value);
  virtual void SetReadOnly(bool value);
  virtual void SetWidth(Integer value);
  virtual bool GetDefaultReadOnly() const;
  virtual Integer GetDefaultWidth() const;

  TTextGrid* Grid() const;
  TTextVectors* Vectors() const;
  bool ImageDisplay() const;
  bool ReadOnly() const { return GetReadOnly(); }
  TTextTitle* Title() const noexcept { return title_; }
  void SetTitle(TTextTitle* title) { title_->Assign(title); }
  // -1 for an invisible vector of a grid that is not flipped.
  Integer Width() const;
  bool Visible() const noexcept { return visible_; }
  void SetVisible(bool value);

  TVectorValues AssignedVectorValues() const noexcept { return assignedVectorValues_; }
  bool IsImageDisplayStored() const;
  bool IsReadOnlyStored() const;
  bool IsWidthStored() const;

protected:
  friend class TTextTitle;
  TVectorValues assignedVectorValues_;

private:
  bool imageDisplay_ = false;
  bool readOnly_ = false;
  TTextTitle* title_ = nullptr;  // owned, kept in the grid's title collection
  Integer width_ = 0;
  bool visible_ = true;
};

class TTextVectors : public TNamedCollection {
  QEL_CLASS(TTextVectors, TNamedCollection)

public:
  TTextVectors(TTextGrid* grid, TClass itemClass);

  TTextGrid* Grid() const noexcept { return grid_; }
  void SetGrid(TTextGrid* grid) noexcept { grid_ = grid; }
  TTextVector* Items(int index) const { return static_cast<TTextVector*>(ItemAt(index)); }
  TPersistent* GetOwner() const override;
  // Fills the collection from the data; the data-bound grid does.
  virtual void BuildDefaultVectors() {}

protected:
  // A vector's change repaints its line; a change of the whole collection
  // re-lays the grid. Nothing while the grid loads.
  void Update(TCollectionItem* item) override;

private:
  TTextGrid* grid_;
};

// ---- TTextGrid ---------------------------------------------------------------------------------

// The grid's formats by index.
namespace GridFormat {
inline constexpr int Base = 0;
inline constexpr int Fixed = 1;
inline constexpr int Group = 2;
inline constexpr int GroupFixed = 3;
inline constexpr int Sunk = 4;
inline constexpr int SunkFixed = 5;
inline constexpr int Highlight = 6;
inline constexpr int Count = 7;
}  // namespace GridFormat

// The built-in glyphs by index.
namespace Glyph {
inline constexpr int Plus = 0;
inline constexpr int Minus = 1;
inline constexpr int Arrow = 2;
inline constexpr int Edit = 3;
inline constexpr int Insert = 4;
inline constexpr int MultiDot = 5;
inline constexpr int MultiArrow = 6;
inline constexpr int Unsorted = 7;
inline constexpr int SortedAZ = 8;
inline constexpr int SortedZA = 9;
inline constexpr int Count = 10;
}  // namespace Glyph

// The resource names of the glyphs, by index.
extern const char* const GlyphResourceNames[Glyph::Count];

class TTextGrid : public TFlippedGrid {
  QEL_CLASS(TTextGrid, TFlippedGrid)

public:
  explicit TTextGrid(TComponent* owner);
  ~TTextGrid() override;
  void AfterConstruction() override;
  // Whether the grid as a whole refuses editing (its columns may add their own).
  bool GridReadOnly() const { return GetReadOnly(); }
  void Notification(TComponent* component, TOperation operation) override;

  // 1 browsing, 2 editing, 3 inserting, 0 any other state of the data.
  virtual int GetEditState() = 0;
  virtual void BeginLayout() {}
  virtual TTextVectors* CreateVectors();
  virtual void EndLayout() {}
  virtual void FormatChanged(TObject* sender);
  virtual bool GetReadOnly() const;
  virtual void LayoutChanged() {}
  virtual void SetReadOnly(bool value) { readOnly_ = value; }
  virtual void VectorChanged(TTextVector* vector);

  // The vector collection (made on first need, so that a descendant's
  // CreateVectors is the one asked).
  TTextVectors* Vectors();
  TTextFormats* Formats() const noexcept { return formats_; }
  TTextFormat* Formats(int index) const { return formats_->Items(index); }
  TNamedCollection* Titles() const noexcept { return titles_; }
  TImageList* Glyphs() const noexcept { return glyphs_; }
  TCustomImageList* Images() const noexcept { return images_; }
  void SetImages(TCustomImageList* images);
  bool CustomVisibleUpdate() const noexcept { return customVisibleUpdate_; }
  void SetCustomVisibleUpdate(bool value) noexcept { customVisibleUpdate_ = value; }
  Integer RowLines() const noexcept { return rowLines_; }
  Integer TitleLines() const noexcept { return titleLines_; }
  // The vectors exist and were not made from the data.
  bool VectorsDefined();

  // The published formats.
  TTextFormat* Format() const { return Formats(GridFormat::Base); }
  void SetFormat(TTextFormat* f) { Format()->Assign(f); }
  TTextFormat* FixedFormat() const { return Formats(GridFormat::Fixed); }
  void SetFixedFormat(TTextFormat* f) { FixedFormat()->Assign(f); }
  TTextFormat* GroupFormat() const { return Formats(GridFormat::Group); }
  void SetGroupFormat(TTextFormat* f) { GroupFormat()->Assign(f); }
  TTextFormat* GroupFixedFormat() const { return Formats(GridFormat::GroupFixed); }
  void SetGroupFixedFormat(TTextFormat* f) { GroupFixedFormat()->Assign(f); }
  TTextFormat* SunkFormat() const { return Formats(GridFormat::Sunk); }
  void SetSunkFormat(TTextFormat* f) { SunkFormat()->Assign(f); }
  TTextFormat* SunkFixedFormat() const { return Formats(GridFormat::SunkFixed); }
  void SetSunkFixedFormat(TTextFormat* f) { SunkFixedFormat()->Assign(f); }
  TTextFormat* HighlightFormat() const { return Formats(GridFormat::Highlight); }
  void SetHighlightFormat(TTextFormat* f) { HighlightFormat()->Assign(f); }
  TColor FixedColor() const { return FixedFormat()->Color(); }
  void SetFixedColor(TColor color) { FixedFormat()->SetColor(color); }
  TFont* TitleFont() const { return FixedFormat()->Font(); }
  void SetTitleFont(TFont* font) { FixedFormat()->Font()->Assign(font); }
  // A named format is stored when it differs from its style, an unnamed one
  // (or one named after no style) when it is customised.
  bool IsFormatStored(int index) const;
  bool IsBaseFormatStored() const { return IsFormatStored(GridFormat::Base); }
  bool IsGroupFormatStored() const { return IsFormatStored(GridFormat::Group); }
  bool IsGroupFixedFormatStored() const { return IsFormatStored(GridFormat::GroupFixed); }
  bool IsSunkFormatStored() const { return IsFormatStored(GridFormat::Sunk); }
  bool IsSunkFixedFormatStored() const { return IsFormatStored(GridFormat::SunkFixed); }
  bool IsHighlightFormatStored() const { return IsFormatStored(GridFormat::Highlight); }

  // ---- Drawing primitives (the higher grids' cell painters call them)
  // The format's bevel pens along the rectangle's edges; the rectangle loses
  // what they cover.
  void DrawBorders(TRect& rect, TTextFormat* format);
  // With `measure` non-zero only answers the glyph width in it. Otherwise
  // fills the rectangle, draws the borders and the glyph `step` glyph
  // widths in, and moves the rectangle's left edge past it.
  void DrawGlyph(TRect& rect, TTextFormat* format, Integer glyphIndex, Integer step,
                 TCustomImageList* imageList, Integer& measure, Integer gap, Integer offset);
  void DrawFormattedText(TRect rect, TTextFormat* format, const std::string& text, Integer glyphIndex,
                         Integer step);
  // The brush in the format's colour, the font in `fontColor` (-1: the
  // format font's colour).
  void SetCanvasColors(TTextFormat* format, TColor fontColor);
  void DrawAlignedText(TRect rect, TTextFormat* layoutFormat, const std::string& text, TAlignment alignment);
  // The text as it fits into `width` pixels with `reserved` pixels kept for
  // something else: whole when it fits, else cut and ended with "...",
  // keeping one character while that fits. `space` is the room wished for
  // beside the text; it becomes 0 once the text does not fit with it.
  std::string FitText(const std::string& text, Integer width, Integer reserved, Integer& space,
                      bool& truncated);
  void DrawCellText(TRect rect, TTextFormat* format, TTextFormat* vectorFormat, const std::string& text,
                    Integer glyphIndex, Integer step, TColor fontColor, TAlignment alignment);
  void DrawTitleCell(TRect rect, TTextFormat* format, TTextTitle* title, const std::string& text,
                     Integer glyphIndex, TColor fontColor, TAlignment alignment);

  // The grid's colour is its data format's colour.
  void CMColorChanged(TMessage& message);

protected:
  // The height of a data row: "Fj" in the data font plus padding and line.
  void UpdateDefaultRowHeight();
  bool IsCreating() const noexcept { return creating_; }

private:
  TTextFormat* AddFormat(const char* style);
  void LoadGlyphs();

  TTextFormats* formats_ = nullptr;       // owned
  TCustomImageList* images_ = nullptr;
  TImageList* glyphs_ = nullptr;          // owned
  bool readOnly_ = false;
  TTextVectors* vectors_ = nullptr;       // owned
  bool customVisibleUpdate_ = false;
  Integer rowLines_ = 1;
  Integer titleLines_ = 1;
  TNamedCollection* titles_ = nullptr;    // owned
  bool creating_ = true;
};

}  // namespace qel
