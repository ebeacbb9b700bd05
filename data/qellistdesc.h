// How a list is shown: which fields are visible in the grid and on the
// property card, in which order, how wide, with which caption, hint and
// cell styles, and which column titles group other titles.
//
// A list owns its list views; every field owns one field view per list
// view, and a list view keeps its field views in display order, so each
// field view stands in two lists at once and leaves both when it goes. The
// first view of a field, the default field view, is what grids and cards
// use.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/qelco.h"
#include "data/qellinkdesc.h"
#include "platform/classes/alignment.h"
#include "platform/ui/graphics.h"

namespace qel {

class TFieldView;
class TListDescView;
class TListDescViews;
class TViewedFieldDesc;
class TViewedFieldDescList;
class TViewedListDesc;

// The field views of one list view, in display order; the first
// IndexedCount of them are in index order.
class TViewFields : public TObject {
  QEL_CLASS(TViewFields, TObject)

public:
  TViewFields() = default;
  // Each view leaves its field and is freed, the last first.
  ~TViewFields() override;

  int Count() const noexcept { return static_cast<int>(views_.size()); }
  TFieldView* Items(int index) const { return views_.at(static_cast<std::size_t>(index)); }
  int IndexOf(const TFieldView* view) const;
  void Add(TFieldView* view);
  void Insert(int index, TFieldView* view);
  // Takes the view out (not freed); nothing when absent.
  void Remove(TFieldView* view);
  int IndexedCount() const noexcept { return indexedCount_; }
  void SetIndexedCount(int count) noexcept { indexedCount_ = count; }

private:
  std::vector<TFieldView*> views_;  // not owned
  int indexedCount_ = 0;
};

// The views of one field, one per list view; position 0 is the default one.
class TFieldViews : public TObject {
  QEL_CLASS(TFieldViews, TObject)

public:
  TFieldViews() = default;
  // Frees the views, the last first.
  ~TFieldViews() override;

  int Count() const noexcept { return static_cast<int>(views_.size()); }
  TFieldView* Items(int index) const { return views_.at(static_cast<std::size_t>(index)); }
  int IndexOf(const TFieldView* view) const;

private:
  friend class TFieldView;
  friend class TViewFields;
  std::vector<TFieldView*> views_;  // owned
};

class TFieldView : public TCoPersistent {
  QEL_CLASS(TFieldView, TCoPersistent)

public:
  // Joins the field's views at the end and, when the field's list has list
  // views, the list view at that position, in index order.
  explicit TFieldView(TViewedFieldDesc* field);
  // Leaves the field's views and its list view.
  ~TFieldView() override;

  TViewedFieldDesc* Field() const noexcept { return field_; }
  bool Indexed() const noexcept { return indexed_; }
  TViewFields* ViewFields() const noexcept { return viewFields_; }
  virtual int GetIndex() const;
  virtual void SetIndex(int value);
  int Index() const { return GetIndex(); }
  bool Visible() const noexcept { return visible_; }
  void SetVisible(bool value);
  bool PropertyVisible() const noexcept { return propertyVisible_; }
  void SetPropertyVisible(bool value);
  Integer DisplayWidth() const noexcept { return displayWidth_; }
  void SetDisplayWidth(Integer value);

protected:
  virtual void ViewChanged() {}

  TViewedFieldDesc* field_;
  bool indexed_ = false;
  Integer index_ = 0;
  TViewFields* viewFields_ = nullptr;  // the list view's
  bool visible_ = true;
  bool propertyVisible_ = true;
  Integer displayWidth_ = 0;

private:
  friend class TViewFields;
  friend class TFieldViews;
  bool changeNotifies_ = false;
  template <class V>
  void Change(V& field, V value);
};

// The field's own view: its Index places the field among the list's fields.
class TDefaultFieldView : public TFieldView {
  QEL_CLASS(TDefaultFieldView, TFieldView)

public:
  explicit TDefaultFieldView(TViewedFieldDesc* field) : TFieldView(field) {}

  int GetIndex() const override;
  // Puts the view in its place in the list view: after the fields the
  // list's field order fixes, by Index and then by name.
  void SetIndex(int value) override;

private:
  void PlaceInOrder(int value);
};

// The fields grouped under a title field.
class TTitleGroup : public TObject {
  QEL_CLASS(TTitleGroup, TObject)

public:
  explicit TTitleGroup(TViewedFieldDesc* owner) : owner_(owner) {}
  ~TTitleGroup() override { Clear(); }

  TViewedFieldDesc* Owner() const noexcept { return owner_; }
  int Count() const noexcept { return static_cast<int>(members_.size()); }
  TViewedFieldDesc* Items(int index) const { return members_.at(static_cast<std::size_t>(index)); }
  // The member's GroupField becomes the owner.
  void Add(TViewedFieldDesc* member);
  void Remove(TViewedFieldDesc* member);
  // Every member loses its GroupField.
  void Clear();

private:
  TViewedFieldDesc* owner_;
  std::vector<TViewedFieldDesc*> members_;
};

class TViewedFieldDesc : public TLinkedPropDesc {
  QEL_CLASS(TViewedFieldDesc, TLinkedPropDesc)

public:
  explicit TViewedFieldDesc(TCollection* collection);
  ~TViewedFieldDesc() override;

  TAlignment Alignment() const noexcept { return alignment_; }
  TFontStyles FontStyle() const noexcept { return fontStyle_; }
  Integer FontSize() const noexcept { return fontSize_; }
  TViewedFieldDesc* GroupField() const noexcept { return groupField_; }
  TTitleGroup* TitleGroup() const noexcept { return titleGroup_.get(); }
  TFieldViews* FieldViews() const noexcept { return views_.get(); }
  // The default field view, made when missing.
  TFieldView* Field();
  // The member names joined with ";"; setting it changes nothing.
  std::string GroupFieldNames() const;
  void SetGroupFieldNames(const std::string&) {}
  bool IsTitleField() const { return !Name().empty() && Name()[0] == '-'; }

  // The field's view for the list view (0 without one), added, with the
  // default view's visibility and width, while missing.
  TFieldView* ViewFor(TListDescView* listView);
  TViewedListDesc* ViewedList() const;

  // A title name ("-" first) on the last field reads its font and
  // alignment from its end and gathers the title fields before it.
  void SetName(const std::string& name) override;

private:
  friend class TTitleGroup;
  void GatherTitleFields();

  TAlignment alignment_ = taLeftJustify;
  TFontStyles fontStyle_;
  Integer fontSize_ = 0;
  TViewedFieldDesc* groupField_ = nullptr;
  std::unique_ptr<TTitleGroup> titleGroup_;
  std::unique_ptr<TFieldViews> views_;
};

class TDisplayedFieldDesc;

// A field as a grid cell, a flipped-grid cell or a search-grid cell: each
// shows its own part of the field's style names.
class TFieldCellDesc : public TObject, public IrFlippedCellDesc, public IrSearchCellDesc {
  QEL_CLASS(TFieldCellDesc, TObject)

public:
  enum Kind { ckCell, ckFlipped, ckSearch };
  TFieldCellDesc(TDisplayedFieldDesc* field, Kind kind) : field_(field), kind_(kind) {}

  std::string GetName() override;
  std::string GetDisplayName() override { return GetDisplayLabel(); }
  std::string GetDisplayLabel() override;
  std::string GetStyleName(TCellDisplayType displayType) override;

  std::int32_t QueryInterface(const TGUID& iid, void** out) override;
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

private:
  TDisplayedFieldDesc* field_;
  Kind kind_;
};

class TDisplayedFieldDesc : public TViewedFieldDesc, public IrDisplayedFieldDesc {
  QEL_CLASS(TDisplayedFieldDesc, TViewedFieldDesc)

public:
  explicit TDisplayedFieldDesc(TCollection* collection);
  ~TDisplayedFieldDesc() override;

  TColor Color() const noexcept { return color_; }
  void SetColor(TColor value) noexcept { color_ = value; }
  const std::string& DisplayFormat() const noexcept { return displayFormat_; }
  void SetDisplayFormat(const std::string& format) { displayFormat_ = format; }
  // The own label, else the caption.
  std::string DisplayLabel() const;
  void SetDisplayLabel(const std::string& text);
  const std::string& FieldHint() const noexcept { return fieldHint_; }
  void SetFieldHint(const std::string& text);
  bool ImageDisplay() const noexcept { return imageDisplay_; }
  void SetImageDisplay(bool value) noexcept { imageDisplay_ = value; }
  // 0 title, 1 standard, 2 selected row, 3 selected cell.
  std::string StyleName(int index) const;
  void SetStyleName(int index, const std::string& name);
  std::string TitleStyleName() const { return StyleName(0); }
  void SetTitleStyleName(const std::string& name) { SetStyleName(0, name); }
  std::string StandardStyleName() const { return StyleName(1); }
  void SetStandardStyleName(const std::string& name) { SetStyleName(1, name); }
  std::string SelectedRowStyleName() const { return StyleName(2); }
  void SetSelectedRowStyleName(const std::string& name) { SetStyleName(2, name); }
  std::string SelectedCellStyleName() const { return StyleName(3); }
  void SetSelectedCellStyleName(const std::string& name) { SetStyleName(3, name); }
  TColor TitleColor() const noexcept { return titleColor_; }
  void SetTitleColor(TColor value) noexcept { titleColor_ = value; }

  // Label and hint follow the caption while they equal it.
  void SetDisplayName(const std::string& caption) override;
  void CopyCaptions(TDisplayedFieldDesc* source);
  void SetCaptions(const std::string& caption, const std::string& label, const std::string& hint);

  using TViewedFieldDesc::GetName;
  using TViewedFieldDesc::GetDisplayName;
  std::string GetName() override { return Name(); }
  std::string GetDisplayName() override { return DisplayName(); }
  IrCellDesc* GetCellDesc(bool flipped) override;
  std::string GetFieldHint() override;
  bool GetImageDisplay() override { return imageDisplay_; }
  TStrings* GetParamValues() override { return ParamValues(); }
  IrCellDesc* CellDesc(TFieldCellDesc::Kind kind);

  std::int32_t QueryInterface(const TGUID& iid, void** out) override;
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

private:
  bool IsDisplayLabelStored() const;
  bool IsFieldHintStored() const;

  TColor color_ = 0;
  std::string displayFormat_;
  std::string displayLabel_;
  std::string fieldHint_;
  bool imageDisplay_ = false;
  std::array<std::string, 4> styleNames_;
  TColor titleColor_ = 0;
  std::array<std::unique_ptr<TFieldCellDesc>, 3> cellDescs_;
};

class TViewedFieldDescList : public TLinkedPropDescList {
  QEL_CLASS(TViewedFieldDescList, TLinkedPropDescList)

public:
  TViewedFieldDescList(TDataSetDesc* owner, TClass itemClass) : TLinkedPropDescList(owner, itemClass) {}

  TViewedFieldDesc* ViewedField(int index) const { return static_cast<TViewedFieldDesc*>(Items(index)); }
};

class TListDescView : public TIndexedCollectionItem {
  QEL_CLASS(TListDescView, TIndexedCollectionItem)

public:
  explicit TListDescView(TCollection* collection);
  ~TListDescView() override;

  TViewFields* Fields() const noexcept { return fields_.get(); }
  TViewedListDesc* GetListDesc() const;
  // ViewFor of the list's field of that name (a nil field without one).
  TFieldView* FieldView(const std::string& fieldName);
  // A new view of the same field for each view of the source, in order.
  void CopyFieldViews(TListDescView* source);

private:
  std::unique_ptr<TViewFields> fields_;
};

class TListDescViews : public TCollection {
  QEL_CLASS(TListDescViews, TCollection)

public:
  TListDescViews(TViewedListDesc* owner, TClass itemClass);

  TViewedListDesc* OwnerList() const noexcept { return owner_; }
  TPersistent* GetOwner() const override;
  // Adds views until the index is in range.
  TListDescView* ViewAt(int index);

private:
  TViewedListDesc* owner_;
};

class TViewedListDesc : public TLinkedListDesc {
  QEL_CLASS(TViewedListDesc, TLinkedListDesc)

public:
  explicit TViewedListDesc(TCollection* collection) : TLinkedListDesc(collection) {}
  ~TViewedListDesc() override;
  // Makes the views (through CreateViews) with two list views.
  void AfterConstruction() override;

  TListDescViews* Views() const noexcept { return views_; }
  TViewedFieldDescList* ViewedProps() const { return static_cast<TViewedFieldDescList*>(Props()); }
  // Upper-case names whose order the list row fixes; nil until set.
  TStringList* FieldOrder() const noexcept { return fieldOrder_.get(); }
  // The ";"-separated names of the trimmed text; an empty text changes
  // nothing.
  void SetFieldOrder(const std::string& text);

protected:
  TFieldDescList* CreateProps() override;
  virtual TListDescViews* CreateViews();

private:
  std::unique_ptr<TStringList> fieldOrder_;
  TListDescViews* views_ = nullptr;  // owned
};

}  // namespace qel
