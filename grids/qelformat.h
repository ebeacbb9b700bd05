// Text formats: how a cell, a title or a tree node is drawn (background
// colour, font, alignment, vertical layout, four border pens and a bevel).
//
// Every value of a format is either assigned on the format itself or
// inherited: from the parent format when there is one (a vector's title takes
// its vector's values, a vector the grid's), else from a built-in default. So
// a grid column can change its colour alone and keep following the grid's
// font. Form text stores a value only when it is assigned and differs from
// what would be inherited.
//
// The styles a format falls back on by kind (titles, data cells, the current
// cell, totals) are the global text styles of qeltextstyles.
#pragma once

#include <string>

#include "core/qelclasses.h"
#include "platform/classes/alignment.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/graphics.h"

namespace qel {

// One bit per value that a format may hold itself.
QEL_ENUM(TFormatValue, fvLeft, fvTop, fvRight, fvBottom, fvAlignment, fvColor, fvFont, fvLayout)
QEL_SET(TFormatValues, TFormatValue)

using TGraphicsBevelCut = TBevelCut;

// The kinds of format the grid painters ask for (GetFormatOfKind).
namespace FormatKind {
inline constexpr int Fixed = 0;      // titles and other fixed cells
inline constexpr int Data = 1;       // a data cell
inline constexpr int FlippedCurrent = 2;  // the current item's cell of a flipped grid
inline constexpr int Highlight = 3;  // the current cell of a focused grid
inline constexpr int Sum = 4;        // totals
}  // namespace FormatKind

class TTextFormat : public TNamedCollectionItem {
  QEL_CLASS(TTextFormat, TNamedCollectionItem)

public:
  explicit TTextFormat(TCollection* collection);
  // A format whose defaults come from `parent` (a vector's title and its
  // vector); the two are linked, so the parent's going clears the reference.
  TTextFormat(TCollection* collection, TTextFormat* parent);
  ~TTextFormat() override;

  // Another format gives what it has assigned (AssignDefined); anything else
  // as a named item assigns.
  void Assign(TPersistent* source) override;
  // Copies only the values assigned in `source`; the rest stay as they are.
  void AssignDefined(TTextFormat* source);

  // The format the painters use for a kind of cell (FormatKind): here the
  // global style's, whatever this format holds; data-bound vectors answer
  // their own.
  virtual TTextFormat* GetFormatOfKind(int kind);
  virtual TAlignment GetDefaultAlignment() const;
  // The format the defaults come from: the parent, or the format itself
  // when it has none.
  virtual TTextFormat* GetParentFormat() const;
  // Every value back to inherited; the parent hears of it, of all its items
  // when the font had been assigned (row heights may change).
  virtual void RestoreDefaults();
  virtual void SetAlignment(TAlignment value);

  TAlignment Alignment() const;
  TColor Color() const;
  // Marks the colour assigned, even when it equals the inherited one; tells
  // no one (a colour never changes a layout).
  void SetColor(TColor value);
  TTextLayout Layout() const;
  void SetLayout(TTextLayout value);
  TFont* Font() const noexcept { return font_; }
  void SetFont(TFont* font) { font_->Assign(font); }
  TGraphicsBevelCut Bevel() const noexcept { return bevel_; }
  void SetBevel(TGraphicsBevelCut value);
  void SetBevelAndColor(TGraphicsBevelCut bevel, TColor color);
  void SetFontBevelAndColor(TColor fontColor, TGraphicsBevelCut bevel, TColor color);

  // 0 left, 1 top, 2 right, 3 bottom.
  TPen* Pens(int index) const noexcept { return pens_[index]; }
  TPen* Left() const noexcept { return pens_[0]; }
  TPen* Top() const noexcept { return pens_[1]; }
  TPen* Right() const noexcept { return pens_[2]; }
  TPen* Bottom() const noexcept { return pens_[3]; }
  void SetLeft(TPen* pen) { pens_[0]->Assign(pen); }
  void SetTop(TPen* pen) { pens_[1]->Assign(pen); }
  void SetRight(TPen* pen) { pens_[2]->Assign(pen); }
  void SetBottom(TPen* pen) { pens_[3]->Assign(pen); }

  TFormatValues AssignedValues() const noexcept { return assigned_; }
  void SetAssignedValues(TFormatValues values) noexcept { assigned_ = values; }
  bool IsAssigned(TFormatValue value) const noexcept { return assigned_.Contains(value); }

  // Whether form text would store anything of the format's look.
  bool IsCustomized() const;
  // Alignment, colour, font colour and layout as read are equal; the font's
  // name, size and style do not count.
  static bool SameFormat(const TTextFormat* a, const TTextFormat* b);

  // The stored tests of the published values.
  bool IsAlignmentStored() const;
  bool IsColorStored() const;
  bool IsFontStored() const { return assigned_.Contains(fvFont); }
  bool IsLayoutStored() const;
  bool IsLeftStored() const { return IsPenStored(0); }
  bool IsTopStored() const { return IsPenStored(1); }
  bool IsRightStored() const { return IsPenStored(2); }
  bool IsBottomStored() const { return IsPenStored(3); }

  // Told of every change of the format (the grid that owns it binds it).
  TNotifyEvent OnChange;

  void Notification(TComponent* component, TOperation operation) override;

protected:
  void DoChanged(TObject* sender);
  // The parent hears of a change of this format.
  void ParentChanged(bool allItems);
  // The font as the parent format has it, unless this format assigned one;
  // marks nothing.
  void ResetFont();
  TTextFormat* ParentFormatField() const noexcept { return parentFormat_; }

private:
  void Initialize();
  void FontChanged(TObject* sender);
  void PenChanged(TObject* sender);
  void SetUpBevelPens(TColor color);
  bool IsPenStored(int index) const;
  TColor InheritedColor() const;
  TTextLayout InheritedLayout() const;

  TAlignment alignment_ = taLeftJustify;
  TFormatValues assigned_;
  TColor color_ = clBtnFace;
  TFont* font_ = nullptr;  // owned
  TTextLayout layout_ = tlCenter;
  TTextFormat* parentFormat_ = nullptr;
  TPen* pens_[4] = {};  // owned
  TGraphicsBevelCut bevel_ = bvNone;
};

// The formats a grid owns, found by name.
class TTextFormats : public TNamedCollection {
  QEL_CLASS(TTextFormats, TNamedCollection)

public:
  TTextFormats() : TNamedCollection(TTextFormat::StaticClass()) {}
  explicit TTextFormats(TClass itemClass) : TNamedCollection(itemClass) {}
  TTextFormat* Items(int index) const { return static_cast<TTextFormat*>(ItemAt(index)); }
};

}  // namespace qel
