/*
 * Presents a grid as vectors crossed by items, so the same code serves vectors laid out as columns
 * or, when flipped, as rows, and paints cells through text formats. A vector and its title fall
 * back on defaults for values not set on them; one flag set, kept in the vector, records the
 * assigned values of both. Change notices from a vector go through its collection, which makes the
 * grid repaint that vector or redo its layout. The drawing methods share one canvas, so the font
 * must be on it before text is measured and the background painted before the text.
 */
#include "grids/qeltextgrid.h"

#include "core/qelcls.h"
#include "core/qelunits.h"
#include <algorithm>
#include <memory>

#include "core/qellib.h"
#include "grids/qeltextstyles.h"
#include "platform/classes/events.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/messages.h"

namespace qel {

// The order matters: LoadGlyphs adds the bitmaps in this order, and the drawing code uses Glyph
// constants such as Glyph::SortedAZ directly as image indexes. A new name must take the same
// position as its constant.
const char* const GlyphResourceNames[Glyph::Count] = {
    "QELGPLUS",     "QELGMINUS",      "QELGARROW",    "QELGEDIT",     "QELGINSERT",
    "QELGMULTIDOT", "QELGMULTIARROW", "QELGUNSORTED", "QELGSORTEDAZ", "QELGSORTEDZA"};

// ---- TFlippedGrid --------------------------------------------------------------------------

QEL_RTTI(TFlippedGrid) {}

// Keeps at least one scrolling column beside the fixed ones. With 2 fixed columns, a request for
// 0, 1 or 2 gives 3, while 4 passes unchanged.
void TFlippedGrid::SetColCount(Integer value) {
  TCustomGrid::SetColCount(value <= FixedCols() ? FixedCols() + 1 : value);
}

void TFlippedGrid::SetRowCount(Integer value) {
  TCustomGrid::SetRowCount(value <= FixedRows() ? FixedRows() + 1 : value);
}

// The total grows before the fixed part does, so the fixed items never take up the whole grid.
// With 3 items, asking for 3 fixed ones first raises the count to 4 and then fixes 3.
void TFlippedGrid::SetFixedItemCount(Integer value) {
  if (value >= ItemCount()) SetItemCount(value + 1);
  if (flipped_)
    SetFixedCols(value);
  else
    SetFixedRows(value);
}

void TFlippedGrid::SetFixedVectorCount(Integer value) {
  if (value >= VectorCount()) SetVectorCount(value + 1);
  if (flipped_)
    SetFixedRows(value);
  else
    SetFixedCols(value);
}

// Unflipped, an item is a row and a vector a column; flipped, they change places. The other
// setters and the invalidate methods below follow the same mapping.
void TFlippedGrid::SetCurrentItem(Integer value) {
  if (flipped_)
    SetCol(value);
  else
    SetRow(value);
}

void TFlippedGrid::SetCurrentVector(Integer value) {
  if (flipped_)
    SetRow(value);
  else
    SetCol(value);
}

void TFlippedGrid::SetItemCount(Integer value) {
  if (flipped_)
    SetColCount(value);
  else
    SetRowCount(value);
}

void TFlippedGrid::SetVectorCount(Integer value) {
  if (flipped_)
    SetRowCount(value);
  else
    SetColCount(value);
}

void TFlippedGrid::SetTopItem(Integer value) {
  if (flipped_)
    SetLeftCol(value);
  else
    SetTopRow(value);
}

void TFlippedGrid::InvalidateItem(Integer gridIndex) {
  if (flipped_)
    InvalidateCol(gridIndex);
  else
    InvalidateRow(gridIndex);
}

void TFlippedGrid::InvalidateVector(Integer gridIndex) {
  if (flipped_)
    InvalidateRow(gridIndex);
  else
    InvalidateCol(gridIndex);
}

// Takes plain grid coordinates and swaps them first if flipped, then converts each to its own
// index. Column 3, row 5 is looked up as vector 3, item 5 when unflipped and as vector 5, item 3
// when flipped, before the conversion.
void TFlippedGrid::ColRowToVectorItem(Integer col, Integer row, Integer& vector, Integer& item) const {
  vector = GridIndexToVector(flipped_ ? row : col);
  item = GridIndexToItem(flipped_ ? col : row);
}

void TFlippedGrid::MouseToVectorItem(Integer x, Integer y, Integer& vector, Integer& item) const {
  const TGridCoord cell = MouseCoord(x, y);
  ColRowToVectorItem(cell.X, cell.Y, vector, item);
}

// ---- TTextTitle ------------------------------------------------------------------------------

QEL_RTTI(TTextTitle) {
  // The Stored predicates keep a value out of the form when it was never assigned or equals the
  // current default.
  c.Property("Caption", &TTextTitle::Caption, &TTextTitle::SetCaption).Stored(&TTextTitle::IsCaptionStored);
  c.Property("IndIndex", &TTextTitle::IndIndex, &TTextTitle::SetIndIndex).Stored(&TTextTitle::IsIndIndexStored);
  c.Property("IndOffset", &TTextTitle::IndOffset, &TTextTitle::SetIndOffset)
      .Stored(&TTextTitle::IsIndOffsetStored);
}

QEL_RTTI(TPassthroughVectorTitle) {}

TTextTitle::TTextTitle(TCollection* collection, TTextVector* vector)
    : TTextFormat(collection, vector), vector_(vector) {
  ResetFont();
}

// The assigned flags of a title live in its vector. A title without a vector therefore never
// counts a value as assigned, and its getters return the raw fields.
bool TTextTitle::Has(TVectorValue value) const {
  return vector_ && vector_->assignedVectorValues_.Contains(value);
}

void TTextTitle::Mark(TVectorValue value) {
  if (vector_) vector_->assignedVectorValues_.Include(value);
}

// Titles inherit from the grid's fixed format, whereas the vectors themselves inherit from its
// base format.
TTextFormat* TTextTitle::GetParentFormat() const {
  TTextGrid* grid = vector_ ? vector_->Grid() : nullptr;
  return grid ? grid->FixedFormat() : inherited::GetParentFormat();
}

// An assigned caption wins even when it is empty, because the flag decides and not the text.
// Otherwise the vector supplies its default.
std::string TTextTitle::Caption() const {
  if (Has(vvTitleCaption)) return caption_;
  return vector_ ? vector_->GetDefaultCaption() : caption_;
}

Integer TTextTitle::IndIndex() const {
  if (Has(vvTitleIndIndex)) return indIndex_;
  return vector_ ? vector_->GetDefaultIndIndex() : indIndex_;
}

Integer TTextTitle::IndOffset() const {
  if (Has(vvTitleIndOffset)) return indOffset_;
  return vector_ ? vector_->GetDefaultIndOffset() : indOffset_;
}

bool TTextTitle::IsCaptionStored() const {
  return Has(vvTitleCaption) && (!vector_ || caption_ != vector_->GetDefaultCaption());
}

bool TTextTitle::IsIndIndexStored() const {
  return Has(vvTitleIndIndex) && (!vector_ || indIndex_ != vector_->GetDefaultIndIndex());
}

bool TTextTitle::IsIndOffsetStored() const {
  return Has(vvTitleIndOffset) && (!vector_ || indOffset_ != vector_->GetDefaultIndOffset());
}

// The flag is part of the equality test: the first assignment must go through even if the text
// matches the field, since it pins the caption against later changes of the default.
void TTextTitle::SetCaption(const std::string& value) {
  if (Has(vvTitleCaption) && caption_ == value) return;
  caption_ = value;
  Mark(vvTitleCaption);
  if (vector_) vector_->Changed(false);
}

// The glyph and its offset change no layout and repaint with the title.
void TTextTitle::SetIndIndex(Integer value) {
  if (Has(vvTitleIndIndex) && indIndex_ == value) return;
  indIndex_ = value;
  Mark(vvTitleIndIndex);
}

void TTextTitle::SetIndOffset(Integer value) {
  if (Has(vvTitleIndOffset) && indOffset_ == value) return;
  indOffset_ = value;
  Mark(vvTitleIndOffset);
}

// Copies only what is assigned in the source; a value the source leaves at its default does not
// reset the one here. TTextVector::Assign gets a full reset by calling RestoreDefaults beforehand.
void TTextTitle::Assign(TPersistent* source) {
  inherited::Assign(source);
  auto* title = dynamic_cast<TTextTitle*>(source);
  if (!title) return;
  if (title->Has(vvTitleCaption)) SetCaption(title->caption_);
  if (title->Has(vvTitleIndIndex)) SetIndIndex(title->indIndex_);
  if (title->Has(vvTitleIndOffset)) SetIndOffset(title->indOffset_);
}

void TTextTitle::RestoreDefaults() {
  caption_.clear();
  indIndex_ = -1;
  indOffset_ = -1;
  // Only the title's three flags are removed, since the set also holds the vector's own, such as
  // vvWidth and vvReadOnly.
  if (vector_) vector_->assignedVectorValues_ = vector_->assignedVectorValues_ -
                                                TVectorValues{vvTitleCaption, vvTitleIndIndex, vvTitleIndOffset};
  inherited::RestoreDefaults();
}

// ---- TTextVector -----------------------------------------------------------------------------

QEL_RTTI(TTextVector) {
  c.Property("ImageDisplay", &TTextVector::ImageDisplay, &TTextVector::SetImageDisplay)
      .Stored(&TTextVector::IsImageDisplayStored);
  c.Property("ReadOnly", &TTextVector::ReadOnly, &TTextVector::SetReadOnly).Stored(&TTextVector::IsReadOnlyStored);
  c.Property("Title", &TTextVector::Title, &TTextVector::SetTitle);
  c.Property("Width", &TTextVector::Width, &TTextVector::SetWidth).Stored(&TTextVector::IsWidthStored);
  c.Property("Visible", &TTextVector::Visible, &TTextVector::SetVisible);
}

namespace {

// Gives null for a null collection or one of another class, and the layout bracket is then skipped
// at both ends.
TTextGrid* GridOfCollection(TCollection* collection) {
  auto* vectors = dynamic_cast<TTextVectors*>(collection);
  return vectors ? vectors->Grid() : nullptr;
}

// The bracket opens before the vector joins its collection, so that the
// collection's notice of the new item falls inside it.
TCollection* OpenLayoutFor(TCollection* collection) {
  if (TTextGrid* grid = GridOfCollection(collection)) grid->BeginLayout();
  return collection;
}

void CloseLayoutFor(TCollection* collection) {
  if (TTextGrid* grid = GridOfCollection(collection)) grid->EndLayout();
}

}  // namespace

TTextVector::TTextVector(TCollection* collection) try : TTextFormat(OpenLayoutFor(collection)) {
  ResetFont();
  visible_ = true;
  CloseLayoutFor(collection);
} catch (...) {
  // The handler of a constructor's function-try block rethrows by itself on reaching its end, so
  // the caller still gets the exception. All that is needed here is to close the bracket;
  // otherwise the grid would stay in its layout state.
  CloseLayoutFor(collection);
}

// The title comes from CreateTitle once the vector is whole, so that a
// descendant's title class is the one made (vectors are made through their
// collection, which runs this).
void TTextVector::AfterConstruction() {
  inherited::AfterConstruction();
  if (!title_) {
    TTextGrid* grid = Grid();
    // Without a grid the title belongs to no collection, and the vector's destructor is what frees
    // it.
    title_ = CreateTitle(grid ? grid->Titles() : nullptr);
  }
}

TTextVector::~TTextVector() { delete title_; }

TTextTitle* TTextVector::CreateTitle(TCollection* collection) { return new TTextTitle(collection, this); }

TTextVectors* TTextVector::Vectors() const { return dynamic_cast<TTextVectors*>(Collection()); }

TTextGrid* TTextVector::Grid() const {
  TTextVectors* vectors = Vectors();
  return vectors ? vectors->Grid() : nullptr;
}

TTextFormat* TTextVector::GetParentFormat() const {
  TTextGrid* grid = Grid();
  return grid ? grid->Format() : inherited::GetParentFormat();
}

void TTextVector::RestoreDefaults() {
  inherited::RestoreDefaults();
  title_->RestoreDefaults();
}

// Only a source of exactly the same class takes the first branch; a descendant, another format or
// null goes to the base method. The update bracket folds the notices of the individual setters
// into one, and it is closed on the exception path too, as a collection left in update would send
// no more notices.
void TTextVector::Assign(TPersistent* source) {
  if (source && source->ClassType() == ClassType()) {
    TCollection* collection = Collection();
    if (collection) collection->BeginUpdate();
    try {
      RestoreDefaults();
      AssignVectorValues(static_cast<TTextVector*>(source));
    } catch (...) {
      if (collection) collection->EndUpdate();
      throw;
    }
    if (collection) collection->EndUpdate();
    return;
  }
  TTextFormat::Assign(source);
}

void TTextVector::AssignVectorValues(TTextVector* source) {
  if (source->assignedVectorValues_.Contains(vvWidth)) SetWidth(source->width_);
  if (source->assignedVectorValues_.Contains(vvReadOnly)) SetReadOnly(source->readOnly_);
  title_->Assign(source->title_);
  // Written straight to the field, without the notice SetVisible sends. When Assign is the caller,
  // the collection's EndUpdate reports the change for the whole layout.
  visible_ = source->visible_;
}

bool TTextVector::ImageDisplay() const {
  return assignedVectorValues_.Contains(vvImageDisplay) ? imageDisplay_ : GetDefaultImageDisplay();
}

// An assigned value overrides the grid in both directions: a vector set to false answers false
// even when the grid is read-only.
bool TTextVector::GetReadOnly() const {
  return assignedVectorValues_.Contains(vvReadOnly) ? readOnly_ : GetDefaultReadOnly();
}

bool TTextVector::GetDefaultReadOnly() const {
  TTextGrid* grid = Grid();
  return grid && (grid->GetReadOnly() || !grid->Options().Contains(goEditing));
}

Integer TTextVector::GetDefaultWidth() const {
  TTextGrid* grid = Grid();
  return grid ? grid->DefaultColWidth() : 64;
}

// A hidden vector reports -1 only while vectors are columns; flipped, it is a row and its width
// says nothing about whether it shows. The field width_ is left alone, so showing the vector again
// brings its old width back, and IsWidthStored never compares the -1.
Integer TTextVector::Width() const {
  TTextGrid* grid = Grid();
  if (!visible_ && grid && !grid->Flipped()) return -1;
  return assignedVectorValues_.Contains(vvWidth) ? width_ : GetDefaultWidth();
}

bool TTextVector::IsImageDisplayStored() const {
  return assignedVectorValues_.Contains(vvImageDisplay) && imageDisplay_ != GetDefaultImageDisplay();
}

bool TTextVector::IsReadOnlyStored() const {
  return assignedVectorValues_.Contains(vvReadOnly) && readOnly_ != GetDefaultReadOnly();
}

bool TTextVector::IsWidthStored() const {
  return assignedVectorValues_.Contains(vvWidth) && width_ != GetDefaultWidth();
}

// Setting the default width on an unassigned vector does not mark it, so it goes on following the
// grid. With a default of 64, setting 64 stores nothing and setting 80 assigns 80; a later 64 is
// then kept as assigned, but IsWidthStored leaves it out of the form. The notice goes out in every
// case.
void TTextVector::SetWidth(Integer value) {
  if (assignedVectorValues_.Contains(vvWidth) || value != GetDefaultWidth()) {
    width_ = value;
    assignedVectorValues_.Include(vvWidth);
  }
  Changed(false);
}

// Unlike SetWidth, this marks the value even if it equals the default. Setting false on a vector
// in an editable grid keeps it false if the grid becomes read-only later.
void TTextVector::SetReadOnly(bool value) {
  if (assignedVectorValues_.Contains(vvReadOnly) && readOnly_ == value) return;
  readOnly_ = value;
  assignedVectorValues_.Include(vvReadOnly);
  Changed(false);
}

void TTextVector::SetImageDisplay(bool value) {
  if (assignedVectorValues_.Contains(vvImageDisplay) && imageDisplay_ == value) return;
  imageDisplay_ = value;
  assignedVectorValues_.Include(vvImageDisplay);
  Changed(false);
}

// Visibility affects the whole layout, hence Changed(true), which reaches the grid as
// LayoutChanged. A grid with CustomVisibleUpdate set gets no notice from here.
void TTextVector::SetVisible(bool value) {
  if (visible_ == value) return;
  visible_ = value;
  TTextGrid* grid = Grid();
  if (!grid || !grid->CustomVisibleUpdate()) Changed(true);
}

// ---- TTextVectors ----------------------------------------------------------------------------

QEL_RTTI(TTextVectors) {}

TTextVectors::TTextVectors(TTextGrid* grid, TClass itemClass) : TNamedCollection(itemClass), grid_(grid) {}

TPersistent* TTextVectors::GetOwner() const { return grid_; }

// A null item stands for the collection as a whole, as after EndUpdate or a notice sent with
// Changed(true). Nothing is passed on while the grid is loading. The cast relies on the item class
// being TTextVector or a descendant.
void TTextVectors::Update(TCollectionItem* item) {
  if (!grid_ || grid_->IsLoading()) return;
  if (item)
    grid_->VectorChanged(static_cast<TTextVector*>(item));
  else
    grid_->LayoutChanged();
}

// ---- TTextGrid -------------------------------------------------------------------------------

QEL_RTTI(TTextGrid) {
  c.Property("FixedColor", &TTextGrid::FixedColor, &TTextGrid::SetFixedColor).Type(ColorTypeInfo()).Stored(false);
  c.Property("FixedFormat", &TTextGrid::FixedFormat, &TTextGrid::SetFixedFormat).Stored(false);
  c.Property("Format", &TTextGrid::Format, &TTextGrid::SetFormat).Stored(&TTextGrid::IsBaseFormatStored);
  c.Property("GroupFormat", &TTextGrid::GroupFormat, &TTextGrid::SetGroupFormat)
      .Stored(&TTextGrid::IsGroupFormatStored);
  c.Property("GroupFixedFormat", &TTextGrid::GroupFixedFormat, &TTextGrid::SetGroupFixedFormat)
      .Stored(&TTextGrid::IsGroupFixedFormatStored);
  c.Property("SunkFormat", &TTextGrid::SunkFormat, &TTextGrid::SetSunkFormat).Stored(&TTextGrid::IsSunkFormatStored);
  c.Property("SunkFixedFormat", &TTextGrid::SunkFixedFormat, &TTextGrid::SetSunkFixedFormat)
      .Stored(&TTextGrid::IsSunkFixedFormatStored);
  c.Property("HighlightFormat", &TTextGrid::HighlightFormat, &TTextGrid::SetHighlightFormat)
      .Stored(&TTextGrid::IsHighlightFormatStored);
  c.Property("Images", &TTextGrid::Images, &TTextGrid::SetImages);
  c.Property("TitleFont", &TTextGrid::TitleFont, &TTextGrid::SetTitleFont).Stored(false);
  c.Property("CustomVisibleUpdate", &TTextGrid::CustomVisibleUpdate, &TTextGrid::SetCustomVisibleUpdate)
      .Default(false);
}

QEL_MESSAGES(TTextGrid) { m.Handle<&TTextGrid::CMColorChanged>(CM_COLORCHANGED); }

// The order of the steps counts. The format list and its base format exist before SetColor,
// because the colour message writes into Format(). The font turns black before the other formats
// are added, because AddFormat copies the grid's font into each. The row height comes after them,
// as it is measured with the base format's font.
TTextGrid::TTextGrid(TComponent* owner) : TFlippedGrid(owner) {
  LoadGlyphs();
  AcquireWorkBitmap();
  SetParentFont(false);
  formats_ = new TTextFormats;
  titles_ = new TNamedCollection(TTextTitle::StaticClass());
  AddFormat("BaseFormat");
  SetColor(0xE1FFFF);
  Font()->SetColor(clBlack);
  for (const char* style :
       {"FixedFormat", "GroupFormat", "GroupFixedFormat", "SunkFormat", "SunkFixedFormat", "HighlightFormat"})
    AddFormat(style);
  SetParentColor(false);
  UpdateDefaultRowHeight();
  rowLines_ = 1;
  titleLines_ = 1;
  customVisibleUpdate_ = false;
}

// Vectors() is called for its side effect of creating the collection, now that the whole object is
// constructed. Clearing creating_ comes last: until then FormatChanged ignores font changes, so
// none of them touches a layout that is not ready.
void TTextGrid::AfterConstruction() {
  inherited::AfterConstruction();
  Vectors();
  creating_ = false;
}

TTextGrid::~TTextGrid() {
  // The vectors leave without telling a grid that is half gone.
  if (vectors_) vectors_->SetGrid(nullptr);
  delete vectors_;
  vectors_ = nullptr;
  delete formats_;
  // CMColorChanged tests this pointer, so a colour message arriving later in the teardown does not
  // reach a deleted format.
  formats_ = nullptr;
  delete glyphs_;
  // Must follow the deletion of the vectors. Each vector deletes its own title, which then leaves
  // this collection; were the collection freed first, it would take the titles with it and the
  // vectors would delete them a second time.
  delete titles_;
  ReleaseWorkBitmap();
}

// A grid format takes the grid's font, then what its style assigns.
TTextFormat* TTextGrid::AddFormat(const char* style) {
  auto* format = static_cast<TTextFormat*>(formats_->Add());
  format->Font()->Assign(Font());
  format->SetName(style);
  if (qeltextstyles::TTextStyle* found = FindTextStyle(TextStyles, style)) format->AssignDefined(found->Format());
  // Hooked up last, so that copying the font and the style above does not call FormatChanged. A
  // name without a matching style simply leaves the format with the grid's font.
  format->OnChange = EventOf<&TTextGrid::FormatChanged>(this);
  return format;
}

void TTextGrid::LoadGlyphs() {
  glyphs_ = new TImageList(nullptr);
  TBitmap bitmap;
  for (int i = 0; i < Glyph::Count; ++i) {
    bitmap.LoadFromResourceName(GlyphResourceNames[i]);
    // The first bitmap sets the image size for the whole list. This has to happen before anything
    // is added, because resizing an image list empties it.
    if (i == 0) {
      glyphs_->SetWidth(bitmap.Width());
      glyphs_->SetHeight(bitmap.Height());
    }
    // Olive pixels become transparent.
    glyphs_->AddMasked(&bitmap, clOlive);
  }
}

// The sample text has a tall letter and one with a descender, so the height covers both. A text
// height of 13 gives 18, or 19 with horizontal lines one pixel wide. Rows do not follow a later
// font change unless this is called again.
void TTextGrid::UpdateDefaultRowHeight() {
  TBitmap measure;
  measure.Canvas()->Font()->Assign(Format()->Font());
  Integer height = measure.Canvas()->TextHeight("Fj") + 5;
  if (Options().Contains(goHorzLine)) height += GridLineWidth();
  SetDefaultRowHeight(height);
}

// Creates the collection on first use, so callers need no null check. The grid is set again here,
// which also covers a CreateVectors that does not pass it on.
TTextVectors* TTextGrid::Vectors() {
  if (!vectors_) {
    vectors_ = CreateVectors();
    vectors_->SetGrid(this);
  }
  return vectors_;
}

TTextVectors* TTextGrid::CreateVectors() { return new TTextVectors(this, TTextVector::StaticClass()); }

// The grid does not own the list. It asks to be told when the list is destroyed, and Notification
// then clears the pointer so that no later paint uses it; the old list is released from that duty
// first.
void TTextGrid::SetImages(TCustomImageList* images) {
  if (images_ == images) return;
  if (images_) images_->RemoveFreeNotification(this);
  images_ = images;
  if (images_) images_->FreeNotification(this);
  Invalidate();
}

void TTextGrid::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation == opRemove && component == images_) images_ = nullptr;
}

void TTextGrid::CMColorChanged(TMessage& message) {
  InheritedMessage<TTextGrid>(this, message);
  // The message can arrive before the constructor has made the formats, hence the test. Afterwards
  // the base format's colour follows the grid's.
  if (formats_) Format()->SetColor(Color());
}

bool TTextGrid::GetReadOnly() const { return readOnly_ || !Options().Contains(goEditing); }

// Reacts only to fonts, since they can change the size of text; a null sender or any other object
// is ignored. With no fixed items a repaint is enough, otherwise the layout is redone.
void TTextGrid::FormatChanged(TObject* sender) {
  if (!sender || !sender->Is<TFont>() || IsLoading() || creating_) return;
  if (FixedItemCount() < 1)
    Invalidate();
  else
    LayoutChanged();
}

void TTextGrid::VectorChanged(TTextVector* vector) { InvalidateVector(VectorToGridIndex(vector->Index())); }

// The class of the first title decides for all vectors: a passthrough title there means that the
// vectors do not count as defined, whatever follows it. An empty collection gives false as well.
bool TTextGrid::VectorsDefined() {
  TTextVectors* vectors = Vectors();
  return vectors->Count() > 0 && !vectors->Items(0)->Title()->Is<TPassthroughVectorTitle>();
}

// A format whose name matches a text style is stored only if it differs from that style. One
// without a name, or with a name no style has, is stored if it was customized.
bool TTextGrid::IsFormatStored(int index) const {
  TTextFormat* format = Formats(index);
  if (!format->Name().empty())
    if (qeltextstyles::TTextStyle* style = FindTextStyle(TextStyles, format->Name()))
      return !TTextFormat::SameFormat(format, style->Format());
  return format->IsCustomized();
}

// ---- Drawing primitives ----------------------------------------------------------------------

namespace {

// Restores the canvas pen when the borders are drawn.
class PenKeeper {
public:
  // Keeps a copy of the pen rather than its pointer, because DrawBorders assigns into the canvas's
  // own pen object. The destructor restores it on every way out, exceptions included.
  explicit PenKeeper(TCanvas* canvas) : canvas_(canvas) { saved_.Assign(canvas->Pen()); }
  ~PenKeeper() { canvas_->Pen()->Assign(&saved_); }

private:
  TCanvas* canvas_;
  TPen saved_;
};

}  // namespace

// Draws the edges whose pen is not clear and shrinks rect by their widths, so the caller goes on
// inside the border. With four pens of width 1, a rect of (0, 0, 100, 20) gets lines at x 0 and 99
// and y 0 and 19 and becomes (1, 1, 99, 19). Without a bevel rect stays as it is.
void TTextGrid::DrawBorders(TRect& rect, TTextFormat* format) {
  if (!CanPaint() || format->Bevel() == bvNone) return;
  TCanvas* canvas = Canvas();
  PenKeeper keeper(canvas);
  const Integer l = rect.Left, t = rect.Top, r = rect.Right - 1, b = rect.Bottom - 1;
  // Counter-clockwise from the top-left corner: left, bottom, right, top.
  struct Edge {
    int pen;
    Integer x, y;
  };
  // Pen numbers are 0 left, 1 top, 2 right and 3 bottom, and taken uses the same numbers. LineTo
  // leaves out its end point, so going round in one path lets each edge paint the corner where the
  // one before it stopped.
  const Edge edges[4] = {{0, l, b}, {3, r, b}, {2, r, t}, {1, l, t}};
  Integer taken[4] = {0, 0, 0, 0};
  canvas->MoveTo(l, t);
  for (const Edge& edge : edges) {
    TPen* pen = format->Pens(edge.pen);
    if (pen->Style() == psClear) {
      // A skipped edge still moves the pen position on, so the next edge starts at its proper
      // corner.
      canvas->MoveTo(edge.x, edge.y);
      continue;
    }
    canvas->Pen()->Assign(pen);
    canvas->LineTo(edge.x, edge.y);
    taken[edge.pen] = pen->Width();
  }
  rect.Left += taken[0];
  rect.Top += taken[1];
  rect.Right -= taken[2];
  rect.Bottom -= taken[3];
}

// A nonzero measure on entry asks only for the image width and draws nothing. With zero it fills
// the cell, draws the borders and the glyph, and moves rect.Left to where the text may begin.
void TTextGrid::DrawGlyph(TRect& rect, TTextFormat* format, Integer glyphIndex, Integer step,
                          TCustomImageList* imageList, Integer& measure, Integer gap, Integer offset) {
  if (!CanPaint()) return;
  if (measure != 0) {
    measure = imageList->Width();
    return;
  }
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetColor(format->Color());
  canvas->FillRect(rect);
  DrawBorders(rect, format);
  const Integer width = imageList->Width();
  if (glyphIndex >= 0 && glyphIndex < imageList->Count()) {
    // The sort markers ignore the indent level and stay at the left. The list is compared as well,
    // because the same index in another image list is an unrelated picture.
    const Integer level = imageList == glyphs_ && (glyphIndex == Glyph::SortedAZ || glyphIndex == Glyph::SortedZA)
                              ? 0
                              : step;
    imageList->Draw(canvas, rect.Left + level * width + offset,
                    (rect.Top + rect.Bottom - imageList->Height()) / 2, glyphIndex);
  } else {
    // The gap separates a glyph from the text, so it goes when there is no glyph to draw.
    gap = 0;
  }
  // The indent is kept even without a glyph, so texts on one level line up. With images 16 wide,
  // step 0 moves the text by 16, step 2 by 48 and step -1 not at all, before offset and gap.
  rect.Left += (step + 1) * width + offset + gap;
}

void TTextGrid::DrawFormattedText(TRect rect, TTextFormat* format, const std::string& text, Integer glyphIndex,
                                  Integer step) {
  if (!CanPaint()) return;
  Integer measure = 0;
  // Comes before the text because it paints the background; it moves only this method's own copy
  // of rect.
  DrawGlyph(rect, format, glyphIndex, step, glyphs_, measure, 0, 0);
  TCanvas* canvas = Canvas();
  canvas->Font()->Assign(format->Font());
  DrawTextInRect(canvas, rect, text, format->Alignment(), format->Layout());
}

// A fontColor of -1 means the format's own font colour.
void TTextGrid::SetCanvasColors(TTextFormat* format, TColor fontColor) {
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetColor(ColorToRGB(format->Color()));
  canvas->Font()->SetColor(ColorToRGB(fontColor == -1 ? format->Font()->Color() : fontColor));
}

void TTextGrid::DrawAlignedText(TRect rect, TTextFormat* layoutFormat, const std::string& text,
                                TAlignment alignment) {
  if (!CanPaint()) return;
  TCanvas* canvas = Canvas();
  const Integer top = (rect.Top + rect.Bottom - LineHeight(canvas)) / 2;
  if (rect.Top < top) rect.Top = top;
  DrawTextInRect(canvas, rect, text, flipped_ ? taLeftJustify : alignment, layoutFormat->Layout());
}

// Returns the text whole or cut with dots, measured with the font on the canvas. On entry space is
// the margin the caller would like; it becomes 0 if the text fits only without it. With width 100,
// reserved 0 and space 10, a text 80 wide fits with its margin (93), one 90 wide fits without it
// (93 against 98), and one 96 wide is cut (99 against 98).
std::string TTextGrid::FitText(const std::string& text, Integer width, Integer reserved, Integer& space,
                               bool& truncated) {
  truncated = false;
  // Most texts fit and are drawn next; the canvas keeps every width for its
  // font, so the cut heads tried below are measured once per screen too.
  TCanvas* canvas = Canvas();
  const Integer textWidth = canvas->DrawnTextWidth(text);
  if (width >= textWidth + reserved + space + 3) return text;
  width -= reserved + 2;
  space = 0;
  if (width >= textWidth + 3) return text;
  // The longest head (at least one character) that fits with the dots. A
  // head is never wider than a longer one, so halving finds the same head
  // as trying the lengths one by one from the whole text down, with a few
  // measurements instead of one per character.
  auto fits = [&](std::size_t n) { return canvas->TextWidth(text.substr(0, n) + "...") + 3 <= width; };
  std::size_t low = 1, high = text.size();
  // A long text is searched near where its average character width puts
  // the cut, once a measurement shows the head cannot reach further.
  if (high > 64 && textWidth > 0) {
    // Width 95 for 400 characters measuring 2800 gives a guess of 13 and a bound of 34. If 35
    // characters do not fit, no longer head does, and the search runs from 1 to 34. The clamp to 0
    // stops a negative width from wrapping to a huge unsigned number.
    const std::size_t guess = static_cast<std::size_t>(std::max<Integer>(width, 0)) * text.size() /
                              static_cast<std::size_t>(textWidth);
    const std::size_t bound = 2 * guess + 8;
    if (bound < high && !fits(bound + 1)) high = bound;
  }
  while (low < high) {
    // Rounded up so that the range always shrinks: with low 4 and high 5, mid is 5. Rounded down
    // it would be 4, and a head that fits would set low to 4 again without end.
    const std::size_t mid = low + (high - low + 1) / 2;
    if (fits(mid))
      low = mid;
    else
      high = mid - 1;
  }
  // An empty text skips the search with low still at 1, hence the separate case. The trimming
  // below runs at most n + 2 times on n + 3 characters, so at least one character is left however
  // narrow the cell.
  std::size_t n = text.empty() ? 0 : low;
  std::string result = text.substr(0, n) + "...";
  truncated = true;
  // One character or none is left: drop from the end what still sticks out.
  if (n + 3 < 5)
    for (std::size_t i = 0; i < n + 2 && !result.empty(); ++i)
      if (canvas->TextWidth(result) + 3 > width) result.pop_back();
  return result;
}

void TTextGrid::DrawCellText(TRect rect, TTextFormat* format, TTextFormat* vectorFormat, const std::string& text,
                             Integer glyphIndex, Integer step, TColor fontColor, TAlignment alignment) {
  if (!CanPaint()) return;
  Integer measure = 0;
  auto* vector = dynamic_cast<TTextVector*>(vectorFormat);
  Integer image = 0;
  // In a vector that displays images, a text that reads as an integer is an index into Images: "7"
  // draws image 7. A number outside the list leaves the cell blank instead of showing the digits,
  // while a text that is no number is drawn as usual.
  if (vector && vector->ImageDisplay() && images_ && !text.empty() && TryStrToInt(text, image)) {
    DrawGlyph(rect, format, image, 0, images_, measure, 0, 0);
    return;
  }
  TCanvas* canvas = Canvas();
  // Set before FitText, which measures with whatever font the canvas holds.
  canvas->Font()->Assign(format->Font());
  Integer space = 10;
  bool truncated = false;
  const std::string fitted = FitText(text, rect.Right - rect.Left + 1, 0, space, truncated);
  DrawGlyph(rect, format, glyphIndex, step, glyphs_, measure, 0, 0);
  // Must follow DrawGlyph, which sets the brush to the format's colour, and the font assignment,
  // which would undo a font colour passed by the caller.
  SetCanvasColors(format, fontColor);
  DrawAlignedText(rect, vectorFormat, fitted, alignment);
}

void TTextGrid::DrawTitleCell(TRect rect, TTextFormat* format, TTextTitle* title, const std::string& text,
                              Integer glyphIndex, TColor fontColor, TAlignment alignment) {
  if (!CanPaint()) return;
  TCanvas* canvas = Canvas();
  canvas->Font()->Assign(format->Font());
  canvas->Brush()->SetColor(format->Color());
  canvas->FillRect(rect);
  DrawBorders(rect, format);
  const bool sortMarker = glyphIndex == Glyph::SortedAZ || glyphIndex == Glyph::SortedZA;
  // The sort marker sits at the right edge inside the border, at x 84 for a right edge of 100 and
  // glyphs 16 wide. The caption is then aligned left, away from it. A flipped grid shows no marker
  // here.
  if (!flipped_ && sortMarker && glyphIndex < glyphs_->Count()) {
    glyphs_->Draw(canvas, rect.Right - glyphs_->Width(), (rect.Top + rect.Bottom - glyphs_->Height()) / 2,
                  glyphIndex);
    alignment = taLeftJustify;
  }
  SetCanvasColors(format, fontColor);
  // A caption that fits on one line is placed as any cell's text; a longer
  // one, or one with line breaks of its own, takes the lines it needs.
  if (text.find_first_of("\r\n") == std::string::npos &&
      (text.find(' ') == std::string::npos ||
       canvas->TextWidth(text) <= rect.Right - rect.Left - 2 * CellTextPadding - 1))
    DrawAlignedText(rect, title, text, alignment);
  else
    DrawCaptionInRect(canvas, rect, text, flipped_ ? taLeftJustify : alignment);
}

// ---- Start-up ---------------------------------------------------------------------------------

namespace {

// Form text and scripts name these classes.
void InitializeTextGrid() {
  RegisterClasses({TFlippedGrid::StaticClass(), TTextGrid::StaticClass(), TTextVector::StaticClass(), TTextTitle::StaticClass(), TPassthroughVectorTitle::StaticClass(), TTextVectors::StaticClass()});
  RegisterScriptClasses({TFlippedGrid::StaticClass(), TTextGrid::StaticClass(), TTextVector::StaticClass(), TTextTitle::StaticClass(), TPassthroughVectorTitle::StaticClass(), TTextVectors::StaticClass()});
}

// The constant exists for its initializer, which registers the unit during static initialization;
// InitializeTextGrid is only handed over there, not called.
[[maybe_unused]] const bool textGridRegistered = RegisterUnit({UnitRank::qeltextstyles + 10, "qeltextgrid", &InitializeTextGrid, nullptr});

}  // namespace

}  // namespace qel
