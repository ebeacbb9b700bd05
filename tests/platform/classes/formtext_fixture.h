// Component classes for the form-text tests: a root with a published
// handler, and a widget with a property of every kind, a sub-object, a
// string list, a collection, a component reference and an event.
#pragma once

#include <string>
#include <vector>

#include "platform/classes/collection.h"
#include "platform/classes/component.h"
#include "platform/classes/events.h"
#include "platform/classes/rtti.h"
#include "platform/classes/stringlist.h"
#include "platform/rtl/currency.h"
#include "platform/rtl/variant.h"

namespace qel::fixture {

QEL_ENUM(TShape, stRect, stCircle, stTriangle)
QEL_SET(TShapes, TShape)

class TTestFont : public TPersistent {
  QEL_CLASS(TTestFont, TPersistent)

public:
  std::string Name = "Arial";
  Integer Size = 8;
  TShapes Style;
};

class TTestItem : public TCollectionItem {
  QEL_CLASS(TTestItem, TCollectionItem)

public:
  explicit TTestItem(TCollection* collection) : TCollectionItem(collection) {}
  std::string Caption;
  Integer Width = 0;
  TComponent* Link = nullptr;
};

class TTestWidget : public TComponent {
  QEL_CLASS(TTestWidget, TComponent)

public:
  explicit TTestWidget(TComponent* owner);
  ~TTestWidget() override;

  Integer Left = 0;
  std::string Caption;
  bool Enabled = true;
  bool Visible = true;  // never stored
  TShape Shape = stRect;
  TShapes Shapes;
  double Ratio = 0;
  Int64 Big = 0;
  Currency Price;
  TDateTime When = 0;
  Variant Extra;
  char Letter = '\0';
  Integer Color = 0;  // a "TColor": written by name where it has one
  TComponent* Link = nullptr;
  TNotifyEvent OnClick;

  TTestFont* Font() const { return font_; }
  TStringList* Lines() const { return lines_; }
  void SetLines(TStringList* lines) { lines_->Assign(lines); }
  TOwnedCollection* Items() const { return items_; }

  // The widget this one sits in (nil: directly in the form).
  bool HasParent() const override { return parent_ != nullptr; }
  TComponent* GetParentComponent() const override { return parent_; }
  void SetParentComponent(TComponent* parent) override;
  void GetChildren(const TGetChildProc& proc, TComponent* root) override;
  void Loaded() override;
  int LoadedCalls = 0;

private:
  TTestFont* font_;
  TStringList* lines_;
  TOwnedCollection* items_;
  TComponent* parent_ = nullptr;
};

class TTestForm : public TComponent {
  QEL_CLASS(TTestForm, TComponent)

public:
  explicit TTestForm(TComponent* owner) : TComponent(owner) {}
  std::string Caption;
  int Clicks = 0;
  void ButtonClick(TObject*) { ++Clicks; }
  void WrongShape(int) {}
  // The widgets sitting directly in the form and the other owned components.
  void GetChildren(const TGetChildProc& proc, TComponent* root) override;
};

// A form class derived from another one, with a property of its own.
class TDerivedForm : public TTestForm {
  QEL_CLASS(TDerivedForm, TTestForm)

public:
  explicit TDerivedForm(TComponent* owner) : TTestForm(owner) {}
  Integer Level = 0;
};

// Registers the classes and the "TColor" names clRed and clBlue once.
void RegisterFixtureClasses();

}  // namespace qel::fixture
