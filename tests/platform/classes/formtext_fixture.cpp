/*
 * Publishes the properties and methods of a small set of test classes, fonts, items, widgets and
 * forms, and gives the widgets the parent and child behaviour that form streaming relies on. The
 * widget's property list covers many kinds of value, from sets and dates to sub-objects,
 * collections and events. RegisterFixtureClasses makes the classes and the colour names known to
 * the library and has to run before anything looks them up by name.
 */
#include "formtext_fixture.h"

#include "platform/classes/reader.h"
#include "platform/classes/rtti.h"

namespace qel::fixture {

QEL_RTTI(TTestFont) {
  c.Property("Name", &TTestFont::Name, &TTestFont::Name);
  c.Property("Size", &TTestFont::Size, &TTestFont::Size).Default(8);
  c.Property("Style", &TTestFont::Style, &TTestFont::Style);
}

QEL_RTTI(TTestItem) {
  c.Property("Caption", &TTestItem::Caption, &TTestItem::Caption);
  c.Property("Width", &TTestItem::Width, &TTestItem::Width).Default(0);
  c.Property("Link", &TTestItem::Link, &TTestItem::Link);
}

namespace {

// An integer type with a name of its own, as a colour type is.
class TNamedIntegerType final : public TOrdinalTypeInfo {
public:
  using TOrdinalTypeInfo::TOrdinalTypeInfo;
};
// The type name is the key under which the colour names are registered below. Having a type of its
// own keeps those names away from plain integer properties such as Left.
const TNamedIntegerType colorType(tkInteger, "TColor", TOrdType::SLong, INT32_MIN, INT32_MAX);

// Returns false for a value without a name and leaves the text untouched: 0xFF gives clRed, while
// 0xFE gives nothing.
bool ColorToIdent(Int64 value, std::string& ident) {
  if (value == 0xFF) ident = "clRed";
  else if (value == 0xFF0000) ident = "clBlue";
  else return false;
  return true;
}

// The reverse of ColorToIdent; the two must list the same pairs for a named colour to survive
// writing and reading. The comparison here is case-sensitive.
bool IdentToColor(const std::string& ident, Int64& value) {
  if (ident == "clRed") value = 0xFF;
  else if (ident == "clBlue") value = 0xFF0000;
  else return false;
  return true;
}

}  // namespace

QEL_RTTI(TTestWidget) {
  c.Property("Left", &TTestWidget::Left, &TTestWidget::Left).Default(0);
  c.Property("Caption", &TTestWidget::Caption, &TTestWidget::Caption);
  c.Property("Enabled", &TTestWidget::Enabled, &TTestWidget::Enabled).Default(true);
  c.Property("Visible", &TTestWidget::Visible, &TTestWidget::Visible).Stored(false);
  c.Property("Shape", &TTestWidget::Shape, &TTestWidget::Shape).Default(stRect);
  c.Property("Shapes", &TTestWidget::Shapes, &TTestWidget::Shapes);
  c.Property("Ratio", &TTestWidget::Ratio, &TTestWidget::Ratio);
  c.Property("Big", &TTestWidget::Big, &TTestWidget::Big);
  c.Property("Price", &TTestWidget::Price, &TTestWidget::Price);
  // The type is given by hand here, so that the value is treated as a date and not as whatever its
  // C++ type alone suggests.
  c.Property("When", &TTestWidget::When, &TTestWidget::When).Type(DateTimeTypeInfo());
  c.Property("Extra", &TTestWidget::Extra, &TTestWidget::Extra);
  c.Property("Letter", &TTestWidget::Letter, &TTestWidget::Letter);
  c.Property("Color", &TTestWidget::Color, &TTestWidget::Color).Type(&colorType);
  // Font and Items have no setter, so their objects can be changed in place but not replaced;
  // Lines below does have one.
  c.Property("Font", &TTestWidget::Font);
  c.Property("Lines", &TTestWidget::Lines, &TTestWidget::SetLines);
  c.Property("Items", &TTestWidget::Items);
  c.Property("Link", &TTestWidget::Link, &TTestWidget::Link);
  c.Property("OnClick", &TTestWidget::OnClick, &TTestWidget::OnClick);
}

// The collection gets the widget as its owner, so the base part has to exist before it is made.
TTestWidget::TTestWidget(TComponent* owner)
    : TComponent(owner),
      font_(new TTestFont()),
      lines_(new TStringList()),
      items_(new TOwnedCollection(this, TTestItem::StaticClass())) {}

// These three are plain objects and not owned components, so the base destructor would not free
// them.
TTestWidget::~TTestWidget() {
  delete items_;
  delete lines_;
  delete font_;
}

// Only another widget can be a parent; anything else, a form included, leaves the parent null. The
// form's GetChildren counts on that to recognise its top-level components.
void TTestWidget::SetParentComponent(TComponent* parent) {
  parent_ = parent && parent->Is<TTestWidget>() ? parent : nullptr;
}

// Ownership is flat and parentage is separate: the components belong to the root, so a widget
// finds its children by searching the root's list for those that name it as parent. Without a root
// there is nothing to search.
void TTestWidget::GetChildren(const TGetChildProc& proc, TComponent* root) {
  if (!root) return;
  for (int i = 0; i < root->ComponentCount(); ++i)
    if (root->Components(i)->GetParentComponent() == this) proc(root->Components(i));
}

void TTestWidget::Loaded() {
  TComponent::Loaded();
  ++LoadedCalls;
}

QEL_RTTI(TTestForm) {
  c.Property("Caption", &TTestForm::Caption, &TTestForm::Caption);
  c.Method<&TTestForm::ButtonClick>("ButtonClick");
  c.Method<&TTestForm::WrongShape>("WrongShape");
}

QEL_RTTI(TDerivedForm) { c.Property("Level", &TDerivedForm::Level, &TDerivedForm::Level).Default(0); }

// Passes on just the components without a parent. The others are reported by their parent widget,
// so none is listed twice.
void TTestForm::GetChildren(const TGetChildProc& proc, TComponent*) {
  for (int i = 0; i < ComponentCount(); ++i)
    if (!Components(i)->GetParentComponent()) proc(Components(i));
}

void RegisterFixtureClasses() {
  // The initialiser of a static runs once, so tests can call this function repeatedly without
  // registering anything a second time.
  static bool done = [] {
    RegisterClasses({TTestForm::StaticClass(), TTestWidget::StaticClass(), TDerivedForm::StaticClass()});
    RegisterIntegerConsts("TColor", &IdentToColor, &ColorToIdent);
    return true;
  }();
  (void)done;
}

}  // namespace qel::fixture
