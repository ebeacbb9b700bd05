/*
 * Publishes the properties of the form-level grids, builds the flat grid's grouped title rows,
 * maps the toolkit's option set onto the data grid's, and registers the classes for forms and
 * scripts. When a TQELDBGrid applies its layout, the base class goes first, then
 * BuildExtendedTitles hands the list's field descriptors to a DBGridTitleBuilder. The builder
 * makes one pass with running state, in which a heading covers the shown fields that come before
 * it. Both option properties of TQELObjGrid end in the one option set of the record grid.
 */
#include "grids/qeldbgrids.h"

#include "core/qelcls.h"
#include "core/qellib.h"
#include "data/qeldblists.h"
#include "data/qellistdesc.h"
#include "core/qelunits.h"
#include "platform/db/datasource.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/graphics.h"

namespace qel {

namespace {

// What the record grids and the flat grid publish alike. OnRowEnter and
// OnRowExit are OnColEnter and OnColExit under a second name, so that a
// flipped grid can be wired by rows.
template <class Grid, class Builder>
void PublishDBGridCommon(Builder& c) {
  // Where the grid stands and whether it takes the focus, so that form text
  // can place it beside other controls.
  c.Property("Align", &TControl::Align, &TControl::SetAlign).Default(alNone);
  c.Property("Color", &Grid::Color, &Grid::SetColor).Type(ColorTypeInfo());
  c.Property("Enabled", &TControl::Enabled, &TControl::SetEnabled).Default(true);
  c.Property("Visible", &TControl::Visible, &TControl::SetVisible).Default(true);
  c.Property("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder);
  c.Property("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop);
  c.Property("PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu);
  c.Property("DataSource", &Grid::DataSource, &Grid::SetDataSource);
  c.Property("Options", &Grid::Options, &Grid::SetOptions).Default(DefaultQELGridOptions);
  c.Property("ReadOnly", &Grid::GetReadOnly, &Grid::SetReadOnly).Default(false);
  c.Property("TabOnReturn", &Grid::TabOnReturn, &Grid::SetTabOnReturn).Default(false);
  c.Property("OnColEnter", &Grid::OnColEnter, &Grid::OnColEnter);
  c.Property("OnColExit", &Grid::OnColExit, &Grid::OnColExit);
  // Both names reach the same member, so the handler assigned last under either name is the one
  // kept.
  c.Property("OnRowEnter", &Grid::OnColEnter, &Grid::OnColEnter);
  c.Property("OnRowExit", &Grid::OnColExit, &Grid::OnColExit);
  c.Property("OnCellClick", &Grid::OnCellClick, &Grid::OnCellClick);
  c.Property("OnTitleClick", &Grid::OnTitleClick, &Grid::OnTitleClick);
  c.Property("OnDrawColumnCell", &Grid::OnDrawColumnCell, &Grid::OnDrawColumnCell);
  c.Property("OnEditButtonClick", &Grid::OnEditButtonClick, &Grid::OnEditButtonClick);
  c.Property("OnEllipsisClick", &Grid::OnEllipsisClick, &Grid::OnEllipsisClick);
}

}  // namespace

QEL_RTTI(TQELDBGrid) {
  PublishDBGridCommon<TQELDBGrid>(c);
  c.Property("OnDrawTitleCell", &TQELDBGrid::OnDrawTitleCell, &TQELDBGrid::OnDrawTitleCell);
}

QEL_RTTI(TQELDBRecGrid) { PublishDBGridCommon<TQELDBRecGrid>(c); }

// Options, which the other grids publish with the data grid's set, means the toolkit's set here;
// the data grid's set goes by the name DBOptions.
QEL_RTTI(TQELObjGrid) {
  c.Property("DBOptions", &TQELObjGrid::DBOptions, &TQELObjGrid::SetDBOptions).Default(DefaultQELGridOptions);
  c.Property("Options", &TQELObjGrid::GridOptions, &TQELObjGrid::SetGridOptions);
  c.Property("ConfirmDelete", &TQELObjGrid::ConfirmDelete, &TQELObjGrid::SetConfirmDelete);
}

// ---- TQELDBGrid -----------------------------------------------------------------------------------

// The cell's column is turned into a vector index first.
bool TQELDBGrid::IsComboCell(Integer col, Integer row) {
  return TQELFlatDBGrid::IsComboCell(GridIndexToVector(col), row);
}

// The flat grid's code counts vectors, not grid columns, so an unconverted index could ask about
// another column.
bool TQELDBGrid::HasCellButton(Integer col) { return TQELFlatDBGrid::HasCellButton(GridIndexToVector(col)); }

// The base layout must come first: the titles are matched against the columns present when the
// builder runs.
void TQELDBGrid::ApplyLayout() {
  TQELFlatDBGrid::ApplyLayout();
  BuildExtendedTitles();
  // Grouped titles take rows of their own above the records: the records
  // the grid shows are counted again under them, or the last that fits
  // would stay out of the window until the user moved to it.
  UpdateRowCount();
}

namespace {

// Walks the list's field descriptors placing the headings among them as
// grouped titles: the state of one rebuild.
class DBGridTitleBuilder {
public:
  DBGridTitleBuilder(TQELDBGrid* grid, TExtendedTitles* titles) : grid_(grid), titles_(titles) {}

  void Build(TPropDescList* props);

private:
  void AddTitleGroup(const std::string& heading, std::string caption, int index);
  void AddTitle(Integer level, const std::string& caption, TAlignment alignment, Integer childCount, Integer size,
                TFontStyles style);
  // Heading rows for the line breaks of a label.
  void AddBreaks(const std::string& label, int index, bool openGroup);
  bool Shown(const std::string& upperName) const;

  TQELDBGrid* grid_;
  TExtendedTitles* titles_;
  // Level the next heading takes: back to 0 at a field, one more after each heading added.
  Integer level_ = 0;
  // Number of heading levels in use, one more than the highest level index.
  Integer highest_ = 0;
  // Shown fields since the last added heading; the child count of the next level 0 title.
  Integer span_ = 0;
  // Headings still to drop because their group has no shown field; -1 once the group has one.
  Integer skip_ = 0;
  Integer lastLevel_ = -1;
  // Descriptor index of the last heading added, -1 while there is none; the shown fields after it
  // need filler titles.
  int lastHeading_ = -1;
  bool firstField_ = true;
  bool groupOpen_ = false;
  bool newField_ = true;
};

// Expects the name in upper case already, and looks at the columns the grid really has, not at the
// visible list.
bool DBGridTitleBuilder::Shown(const std::string& upperName) const {
  for (int i = 0; i < grid_->Columns()->Count(); ++i)
    if (UpperCase(grid_->Column(i)->FieldName()) == upperName) return true;
  return false;
}

void DBGridTitleBuilder::AddTitle(Integer level, const std::string& caption, TAlignment alignment,
                                  Integer childCount, Integer size, TFontStyles style) {
  auto* title = new TExtendedTitle(caption, alignment, childCount);
  title->SetFontSize(size);
  title->SetFontStyle(style);
  // Titles are appended to their level, so they must be made in column order.
  titles_->AddTitle(level, titles_->TitleCount(level) + 1, title);
}

void DBGridTitleBuilder::AddTitleGroup(const std::string& heading, std::string caption, int index) {
  if (newField_) {
    newField_ = false;
    // The first heading after a field counts only if a field let through by the setup or the
    // visible list came since the last heading. This also drops a heading that stands before the
    // fields.
    if (!groupOpen_) return;
  }
  groupOpen_ = false;
  firstField_ = true;
  if (skip_ >= 1) {
    --skip_;
    return;
  }
  if (!caption.empty() && caption[0] == '-') caption.clear();
  lastHeading_ = index;
  int pos = static_cast<int>(heading.size());
  // pos starts at the end of the name and is shared by the three parsers, so size, style and
  // alignment must be taken in this order.
  const Integer size = ParseTrailingNumber(heading, pos, grid_->Font()->Size());
  const int styles = ParseFontStyleSuffix(heading, pos);
  TFontStyles style;
  if (styles & 1) style.Include(fsBold);
  if (styles & 2) style.Include(fsItalic);
  if (styles & 4) style.Include(fsStrikeOut);
  if (styles & 8) style.Include(fsUnderline);
  const auto alignment = static_cast<TAlignment>(ParseAlignSuffix(heading, pos));
  // Only a level 0 title is given a number of columns; the levels above pass -1.
  AddTitle(level_, caption, alignment, level_ == 0 ? span_ : -1, size, style);
  span_ = 0;
  ++level_;
  highest_ = std::max(highest_, level_);
  lastLevel_ = level_ - 1;
  skip_ = 0;
}

void DBGridTitleBuilder::AddBreaks(const std::string& label, int index, bool openGroup) {
  for (char c : label)
    if (c == '\r') {
      AddTitleGroup("-10CB", "", index);
      if (openGroup) groupOpen_ = true;
    }
}

// With fields A and B, heading -G, then field C, all shown: A and B bring span_ to 2, -G becomes a
// level 0 title over two columns, and C gets an empty title of its own after the loop.
void DBGridTitleBuilder::Build(TPropDescList* props) {
  titles_->Clear();
  const std::string& visibleList = grid_->Columns()->VisibleList();
  const std::string visible = ";" + UpperCase(visibleList) + ";";
  // With "*;" in the list the names beside it are the exceptions, so being listed then means
  // hidden.
  const bool all = visibleList.find("*;") != std::string::npos;
  const bool sumTitle = grid_->HasSumTitle();
  for (int k = 0; k < props->Count(); ++k) {
    TPropDesc* prop = props->PropDesc(k);
    const std::string name = UpperCase(prop->Name());
    const std::string label = prop->DisplayLabel();
    if (!name.empty() && name[0] == '-') {
      const std::string before = k > 0 ? UpperCase(props->PropDesc(k - 1)->Name()) : std::string("-");
      const bool afterHiddenField = before[0] != '-' && !Shown(before);
      if (!(sumTitle && afterHiddenField)) {
        AddTitleGroup(name, label, k);
        AddBreaks(label, k, false);
      }
      continue;
    }
    newField_ = true;
    const bool listed = visible.find(";" + name + ";") != std::string::npos;
    TFieldView* entry = prop->ViewFor(grid_->View());
    const bool setupVisible = entry && entry->Visible();
    if (!setupVisible && visibleList != "*" && all == listed) continue;
    if (setupVisible || (listed && !all) || (all && !listed)) groupOpen_ = true;
    if (Shown(name)) {
      level_ = 0;
      ++span_;
      firstField_ = false;
      skip_ = -1;
    } else {
      if (sumTitle) continue;
      level_ = 0;
      if (firstField_) skip_ = 0;
      firstField_ = false;
      // A group with no shown field must lose its headings. If the last heading added was at level
      // 1, two headings are skipped, one for each level.
      if (skip_ != -1) skip_ = lastLevel_ + 1;
    }
    AddBreaks(label, k, true);
  }

  // One row for each heading level and one for the column titles themselves.
  if (grid_->Options().Contains(dgTitles)) grid_->SetFixedItemCount(highest_ + 1);
  if (lastHeading_ >= 0) {
    // The last heading may have fewer levels above it than an earlier one; empty titles fill them
    // up to the highest.
    for (Integer level = lastLevel_ + 1; level <= highest_ - 1; ++level)
      AddTitle(level, "", taLeftJustify, -1, grid_->Font()->Size(), {});
    for (int k = lastHeading_ + 1; k < props->Count(); ++k) {
      const std::string name = UpperCase(props->PropDesc(k)->Name());
      if (name.empty() || name[0] == '-' || !Shown(name)) continue;
      for (Integer level = 0; level <= highest_ - 1; ++level)
        AddTitle(level, "", taLeftJustify, 1, grid_->Font()->Size(), {});
    }
  }
  titles_->AdjustHeights();
}

}  // namespace

void TQELDBGrid::BuildExtendedTitles() {
  TExtendedTitles* titles = ExtendedTitles();
  // Titles marked as changed are left as they are, and without columns or a data source there is
  // nothing to group.
  if (Columns()->Count() == 0 || !titles || titles->Changed() || !DataSource()) return;
  TIntfRef<IListDesc> list = IntfOf<IListDesc>(DataSet());
  TPropDescList* props = list ? list->GetProps() : nullptr;
  if (!props) return;
  DBGridTitleBuilder(this, titles).Build(props);
}

// ---- TQELObjGrid ----------------------------------------------------------------------------------

// The toolkit set the grid reads is made from its own options and says
// nothing of the titles, the indicator or the delete question; so the write
// is skipped when it would change nothing, not merely when the toolkit set
// reads the same.
void TQELObjGrid::SetGridOptions(TGridOptions value) {
  TQELDBGridOptions options;
  // Either toolkit flag is enough, since the data grid has one flag for the lines of fixed and
  // data cells together.
  if (value.Contains(goFixedVertLine) || value.Contains(goVertLine)) options.Include(dgColLines);
  if (value.Contains(goFixedHorzLine) || value.Contains(goHorzLine)) options.Include(dgRowLines);
  if (value.Contains(goColSizing) || value.Contains(goColMoving)) options.Include(dgColumnResize);
  if (value.Contains(goTabs)) options.Include(dgTabs);
  if (value.Contains(goEditing)) options.Include(dgEditing);
  if (value.Contains(goRowSelect)) options.Include(dgRowSelect);
  if (value.Contains(goAlwaysShowEditor)) options.Include(dgAlwaysShowEditor);
  if (value == GridOptions() && options == DBOptions()) return;
  SetDBOptions(options);
  SetFirstColWidth(FirstColWidth());
}

void TQELObjGrid::SetConfirmDelete(bool value) {
  TQELDBGridOptions options = DBOptions();
  if (value)
    options.Include(dgConfirmDelete);
  else
    options.Exclude(dgConfirmDelete);
  options.Exclude(dgIndicator);
  SetDBOptions(options);
}

// ---- Start-up ---------------------------------------------------------------------------------------

namespace {

void InitializeQelDBGrids() {
  RegisterClasses({TQELDBGrid::StaticClass(), TQELDBRecGrid::StaticClass(), TQELObjGrid::StaticClass()});
  RegisterScriptClasses({TQELDBGrid::StaticClass()});
  RegisterScriptClasses({TQELDBRecGrid::StaticClass()});
  RegisterScriptClasses({TQELObjGrid::StaticClass()});
}

// The constant exists for its initializer, which hands the unit to RegisterUnit during static
// initialization; the classes themselves are registered when InitializeQelDBGrids is called.
[[maybe_unused]] const bool qelDBGridsRegistered =
    RegisterUnit({UnitRank::qeltextstyles + 60, "qeldbgrids", &InitializeQelDBGrids, nullptr});

}  // namespace

}  // namespace qel
