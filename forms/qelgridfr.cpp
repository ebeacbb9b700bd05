/*
 * Puts a data grid into a frame's group box and runs its pop-up menu and the dropping of tree
 * nodes on it. Loaded places the grid, binds its events and looks for a data source when none is
 * set. Opening the pop-up finds the column under the pointer and keeps its field for the rounding
 * commands, while the menu of hidden columns is rebuilt from the list descriptor on each click.
 * Menu tags carry a property index, with a level times 1024 added for a heading. A drop depends on
 * an earlier drag-over, which remembers the node. The field and tree kept between events are
 * watched through free notifications.
 */
#include "forms/qelgridfr.h"

#include <vector>

#include "application/qellib99.h"
#include "core/qelcls.h"
#include "core/qellib.h"
#include "core/qelsys.h"
#include "core/qelunits.h"
#include "data/qeldblists.h"
#include "data/qeldsutil.h"
#include "forms/qelActnCtrls.h"
#include "forms/qelctrls.h"
#include "grids/qeldbgrids.h"
#include "grids/qeldbnodeobject.h"
#include "grids/qeldbtreeview.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/fields.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/menus.h"
#include "platform/ui/resources.h"

namespace qel {

namespace {

// Ctrl+C 16451, Ctrl+V 16470, Ctrl+D 16452.
const TFormText gridFrameText("TGridFrame", R"(inherited GridFrame: TGridFrame
  inherited GroupBox: TQELFilterGroupBox
    Caption = 'Перечень'
    object DBGrid: TQELDBGrid
      Options = [dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgConfirmDelete]
      TabOnReturn = True
      OnCellClick = DBGridCellClick
    end
  end
  object DBGridPopupMenu: TPopupMenu
    OnPopup = DBGridPopupMenuPopup
    object CancelN1: TMenuItem
      Caption = 'Отменить'
      Default = True
    end
    object GridN1: TMenuItem
      Caption = '-'
    end
    object GridCreateItemMI: TMenuItem
      Caption = 'Создать'
      Visible = False
      OnClick = GridCreateItemMIClick
      object GridCreateCancelMI: TMenuItem
        Caption = 'Отменить'
      end
      object GridN2: TMenuItem
        Caption = '-'
      end
    end
    object GridN3: TMenuItem
      Caption = '-'
    end
    object RefreshGridMI: TMenuItem
      Caption = 'Обновить (F9)'
      OnClick = RefreshGridMIClick
    end
    object GridN4: TMenuItem
      Caption = '-'
    end
    object CopyCellMI: TMenuItem
      Caption = 'Копировать ячейку'
      ShortCut = 16451
      OnClick = CopyCellMIClick
    end
    object CopyTGridMI: TMenuItem
      Caption = 'Копировать всё c заголовками'
      OnClick = CopyTGridMIClick
    end
    object CopyGridMI: TMenuItem
      Caption = 'Копировать всё без заголовков'
      OnClick = CopyGridMIClick
    end
    object PasteMI: TMenuItem
      Caption = 'Вставить'
      ShortCut = 16470
      OnClick = PasteMIClick
    end
    object PasteAllMI: TMenuItem
      Caption = 'Вставить для всех'
      ShortCut = 16452
      OnClick = PasteAllMIClick
    end
    object GridN5: TMenuItem
      Caption = '-'
    end
    object HideGridColumnMI: TMenuItem
      Caption = 'Скрыть'
      OnClick = HideGridColumnMIClick
    end
    object ShowGridColumnsMI: TMenuItem
      Caption = 'Показать'
      OnClick = ShowGridColumnsMIClick
      object ShowGridCancelMI: TMenuItem
        Caption = 'Отменить'
      end
      object GridN6: TMenuItem
        Caption = '-'
      end
    end
    object GridN7: TMenuItem
      Caption = '-'
    end
    object SaveSetupMI: TMenuItem
      Caption = 'Сохранить настройки'
      OnClick = SaveSetupMIClick
    end
    object RestoreDefaultSetupMI: TMenuItem
      Caption = 'Настройки по умолчанию'
      OnClick = RestoreDefaultSetupMIClick
    end
    object SumColumnMI: TMenuItem
      Caption = 'Сумма'
      ImageIndex = 345
      Visible = False
    end
    object OkruglDataMI: TMenuItem
      Caption = 'Показать значения округленными'
      object OkruglDataMI1: TMenuItem
        Tag = 1
        Caption = 'до целого'
        OnClick = OkruglDataMI1Click
      end
      object OkruglDataMI10: TMenuItem
        Tag = 10
        Caption = 'до 0.1'
        OnClick = OkruglDataMI1Click
      end
      object OkruglDataMI100: TMenuItem
        Tag = 100
        Caption = 'до 0.01'
        OnClick = OkruglDataMI1Click
      end
      object OkruglDataMI1000: TMenuItem
        Tag = 1000
        Caption = 'до 0.001'
        OnClick = OkruglDataMI1Click
      end
      object OkruglDataMI10000: TMenuItem
        Tag = 10000
        Caption = 'до 0.0001'
        OnClick = OkruglDataMI1Click
      end
      object OkruglDataMI100000: TMenuItem
        Tag = 100000
        Caption = 'до 0.00001'
        OnClick = OkruglDataMI1Click
      end
      object OkruglDataMI1000000: TMenuItem
        Tag = 1000000
        Caption = 'до 0.000001'
        OnClick = OkruglDataMI1Click
      end
    end
    object GridN8: TMenuItem
      Caption = '-'
    end
    object MIMSAll: TMenuItem
      Tag = 65
      Caption = 'Выбрать всё (Ctrl+A)'
      Visible = False
      OnClick = MIMSAllClick
    end
    object MIMSClear: TMenuItem
      Tag = 79
      Caption = 'Отменить выбор (Ctrl+O)'
      Visible = False
      OnClick = MIMSAllClick
    end
    object MIMSInv: TMenuItem
      Tag = 73
      Caption = 'Инвертировать выбор (Ctrl+I)'
      Visible = False
      OnClick = MIMSAllClick
    end
    object GridN9: TMenuItem
      Caption = '-'
    end
    object GoSetup: TMenuItem
      Caption = 'Перейти на '
      OnClick = GoSetupClick
    end
    object GoScript: TMenuItem
      Caption = 'Перейти на'
      OnClick = GoScriptClick
    end
    object GridN10: TMenuItem
      Caption = '-'
    end
    object ActionsGridMI: TMenuItem
      Caption = '&Действия'
      Visible = False
    end
  end
end)");

void InitializeQelgridfr() {
  RegisterClasses({TGridFrame::StaticClass()});
  RegisterScriptClasses({TGridFrame::StaticClass()});
}
[[maybe_unused]] const bool qelgridfrRegistered =
    RegisterUnit({UnitRank::qelgridfr, "qelgridfr", &InitializeQelgridfr, nullptr});

// The caption of a field descriptor: its own, else its name.
std::string gridfrPropCaption(TPropDesc* prop) {
  return prop->Caption().empty() ? prop->Name() : prop->Caption();
}

// A property whose caption starts with "-" is a heading for a group of columns, not a column:
// "-Totals" is shown as "Totals" once the callers cut the first character. The name is tested when
// there is no caption.
bool gridfrIsHeading(TPropDesc* prop) {
  const std::string caption = gridfrPropCaption(prop);
  return !caption.empty() && caption[0] == '-';
}

// The rows of titles the grid shows over its data.
Integer gridfrTitleRows(TQELCustomDBGrid* grid) {
  return grid->Options().Contains(dgTitles) ? grid->FixedRows() : 0;
}

// Gives nil for a missing grid or data set, so callers need to test only the result.
TListDesc* gridfrListDesc(TQELCustomDBGrid* grid) {
  TDataSet* dataSet = grid ? grid->DataSet() : nullptr;
  return dataSet ? GetListDescOf(dataSet) : nullptr;
}

// The comparison ignores case. Nil means the grid has no column for the field, which is how the
// menu of hidden columns tells what to offer. The grid itself must not be nil.
TQELDBVector* gridfrVectorOfField(TQELCustomDBGrid* grid, const std::string& fieldName) {
  for (int i = 0; i < grid->Columns()->Count(); ++i)
    if (SameText(grid->Column(i)->FieldName(), fieldName)) return grid->Column(i);
  return nullptr;
}

// The sub-menu of that caption under the item, made when missing.
TMenuItem* gridfrSubMenu(TComponent* owner, TMenuItem* parent, const std::string& caption, Integer tag) {
  // Only an item that already has children matches, so a column with the same caption as a heading
  // is not mistaken for its sub-menu. A new sub-menu is empty and would not be found again until
  // the caller adds something to it. The tag is set only when the item is made.
  for (int i = 0; i < parent->Count(); ++i) {
    TMenuItem* item = parent->Items(i);
    if (item->Count() > 0 && item->Caption() == caption) return item;
  }
  auto* item = Create<TMenuItem>(owner);
  item->SetCaption(caption);
  item->SetTag(tag);
  parent->Add(item);
  return item;
}

// Every sub-menu of more than one item gets "Показать все" and a separator
// first.
void gridfrAddShowAllItems(TComponent* owner, TMenuItem* menu, const TNotifyEvent& onClick) {
  // New items go into the sub-menus and not into the menu being walked, so the index stays right.
  for (int i = 0; i < menu->Count(); ++i) {
    TMenuItem* sub = menu->Items(i);
    if (sub->Count() == 0) continue;
    gridfrAddShowAllItems(owner, sub, onClick);
    // The children are handled first, and only then is this level counted; a single item needs no
    // command for all of them.
    if (sub->Count() < 2) continue;
    auto* all = Create<TMenuItem>(owner);
    all->SetCaption("Показать все");
    // The copied tag names the heading, so the click handler can tell which group is meant.
    all->SetTag(sub->Tag());
    all->SetDefault(true);
    all->OnClick = onClick;
    auto* line = Create<TMenuItem>(owner);
    line->SetCaption("-");
    // Both go in at position 0, the separator first, so that the command ends up above it.
    sub->Insert(0, line);
    sub->Insert(0, all);
  }
}

}  // namespace

// Gives nil at every failure: no application, no root, no component on the path, or one that is no
// data source.
TDataSource* CurrentRootDataSource(const std::string& path) {
  TQELApp* app = QELAppOrNil();
  TQELRoot* root = app ? app->LastRoot() : nullptr;
  return root ? dynamic_cast<TDataSource*>(FindComponentPath(root, path)) : nullptr;
}

// Makes a title of several lines fit a menu item: a carriage return becomes a space and a line
// feed is dropped, so "Price\r\nTotal" turns into "Price Total". A line feed alone joins the two
// words.
std::string GridMenuCaption(const std::string& caption) {
  std::string text;
  for (char c : caption) {
    if (c == '\r') text += ' ';
    else if (c != '\n') text += c;
  }
  return text;
}

// The field and the tree can outlive the frame and must not go on notifying it.
TGridFrame::~TGridFrame() {
  if (popupField_) popupField_->RemoveFreeNotification(this);
  ForgetDragNode();
}

void PlaceFrameGrid(TQELCustomDBGrid* grid, TWinControl* parent, TPopupMenu* popup) {
  if (!grid) return;
  grid->SetParent(parent);
  grid->SetAlign(alClient);
  grid->SetPopupMenu(popup);
}

void TGridFrame::Loaded() {
  // The data grids publish none of a control's own properties: the grid's
  // place, colour, pop-up and events of the control are given here.
  if (DBGrid && !gridPlaced_) {
    // The flag makes a further Loaded call leave the grid alone, so event handlers assigned after
    // the first one are not overwritten.
    gridPlaced_ = true;
    PlaceFrameGrid(DBGrid, GroupBox, DBGridPopupMenu);
    DBGrid->SetColor(15138790);
    DBGrid->OnDblClick = EventOf<&TGridFrame::DBGridDblClick>(this);
    DBGrid->OnDragDrop = EventOf<&TGridFrame::DBGridDragDrop>(this);
    DBGrid->OnDragOver = EventOf<&TGridFrame::DBGridDragOver>(this);
    DBGrid->OnKeyPress = EventOf<&TActionFrame::DBGridKeyPress>(this);
  }
  TDBGroupBoxFrame::Loaded();
  // A data source already on the grid is kept. Otherwise the one of the current root is taken,
  // through the frame's own setter, so that frame and grid both get it.
  if (!DBGrid || DBGrid->DataSource()) return;
  if (TDataSource* source = CurrentRootDataSource("ObjDM.ObjDS")) SetDataSource(source);
}

void TGridFrame::Notification(TComponent* component, TOperation operation) {
  TDBGroupBoxFrame::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == popupField_) popupField_ = nullptr;
  // The node belongs to the tree, so both pointers are dropped together.
  if (component == dragTree_) {
    dragTree_ = nullptr;
    dragNode_ = nullptr;
  }
}

// The frame and its grid must show the same source, so each change goes to both.
void TGridFrame::SetDataSource(TDataSource* value) {
  TDBGroupBoxFrame::SetDataSource(value);
  if (DBGrid) DBGrid->SetDataSource(value);
}

// Options and ReadOnly have no copy in the frame. Without a grid, reading gives an empty set or
// false, and a written value is lost.
TQELDBGridOptions TGridFrame::Options() const { return DBGrid ? DBGrid->Options() : TQELDBGridOptions{}; }

void TGridFrame::SetOptions(TQELDBGridOptions value) {
  if (DBGrid) DBGrid->SetOptions(value);
}

bool TGridFrame::ReadOnly() const { return DBGrid && DBGrid->GetReadOnly(); }

void TGridFrame::SetReadOnly(bool value) {
  if (DBGrid) DBGrid->SetReadOnly(value);
}

// ---- The pop-up

void TGridFrame::PrepareGoToItems(TComponent* frame, TQELCustomDBGrid* grid, TMenuItem* goSetup,
                                  TMenuItem* goScript) {
  // Both items appear only when MakerUser is set and the grid has a data set. Either menu item may
  // be nil.
  TDataSet* dataSet = grid ? grid->DataSet() : nullptr;
  if (!MakerUser || !dataSet) {
    if (goSetup) goSetup->SetVisible(false);
    if (goScript) goScript->SetVisible(false);
    return;
  }
  const std::string setupName = GetListDescName(dataSet);
  const std::string listName = GetDataSetListID(dataSet);
  if (goSetup) {
    goSetup->SetVisible(true);
    // The list is added in brackets only when its name differs: setup "Orders" on list "Base"
    // gives "Orders(Base)", and equal names are shown once.
    goSetup->SetCaption(setupName != listName ? "Перейти на " + setupName + "(" + listName + ")"
                                              : "Перейти на " + listName);
  }
  if (!goScript) return;
  IXQELClientForm* client = nullptr;
  std::string scriptName;
  // The interface is looked for along the frame's owners. The reference received has to be
  // released here, after the text has been copied; without a client form the name stays empty and
  // the item is hidden.
  if (frame && OwnersGetIntf(frame, IXQELClientForm::IID, reinterpret_cast<void**>(&client)) && client) {
    scriptName = client->GetObjectText();
    client->Release();
  }
  goScript->SetVisible(!scriptName.empty());
  if (!scriptName.empty()) goScript->SetCaption("Перейти на " + scriptName);
}

std::string GridHeadingName(TPropDescList* props, int propIndex, Integer titleRows, Integer row, Integer& tag) {
  // Headings follow the properties they group: walking on from the
  // column's property, a run of headings goes one level deeper per heading
  // and a plain property after a run comes back one level.
  const Integer wanted = titleRows - row;
  // The level is the present nesting and deepest the greatest reached so far. Only a heading that
  // goes beyond deepest counts for the column; one at a level already seen belongs to a
  // neighbouring group.
  Integer level = 0, deepest = 0;
  bool inRun = false, reached = false;
  std::string taken, first;
  Integer firstTag = 0, takenTag = 0;
  for (int i = propIndex + 1; props && i < props->Count(); ++i) {
    TPropDesc* prop = props->PropDesc(i);
    if (!gridfrIsHeading(prop)) {
      // Clearing inRun makes only the first plain property after a run lower the level, however
      // many follow.
      if (inRun) --level;
      inRun = false;
      continue;
    }
    inRun = true;
    ++level;
    if (level > deepest) {
      deepest = level;
      const std::string caption = gridfrPropCaption(prop).substr(1);
      if (!caption.empty()) {
        if (first.empty()) {
          first = caption;
          // Packs level and index into one number: a heading at level 2 with index 6 gives 2 *
          // 1024 + 6 = 2054. The two can be told apart only while the index is below 1024. The tag
          // of a single column is its bare index.
          firstTag = level * 1024 + i;
        }
        // Take three title rows, a click in row 1 and so a wanted level of 2, with "-A" at index 5
        // and "-B" at index 6 after the column. A is only stored, as level 1 is too low; B reaches
        // level 2 and gives "B / A" with tag 2054. The outer heading stands first.
        if (level >= wanted) {
          taken = taken.empty() ? caption : caption + " / " + taken;
          reached = true;
        } else {
          taken = caption;
        }
        takenTag = level * 1024 + i;
      }
    }
    // There cannot be more levels than title rows, so the walk ends here.
    if (level >= titleRows) break;
  }
  if (reached) {
    tag = takenTag;
    return taken;
  }
  // When the wanted level was never reached, the innermost named heading is the answer: in the
  // example, a click in row 0 wants level 3 and gets "A" with tag 1029. Without any heading the
  // text is empty and the tag is left as the caller set it.
  if (!first.empty()) tag = firstTag;
  return first;
}

Integer TGridFrame::TitleRowCount() const { return DBGrid ? gridfrTitleRows(DBGrid) : 0; }

// Decides whether the hide command means one column or a whole group. A heading is looked for only
// when the field has a property in the list and there are at least two title rows; otherwise the
// column's title is used, or its field name if it has no title.
std::string TGridFrame::HideItemName(TQELDBVector* vector, TField* field, Integer row, Integer& tag) {
  std::string name = vector->Title() ? vector->Title()->Caption() : vector->FieldName();
  TListDesc* list = gridfrListDesc(DBGrid);
  TPropDesc* own = list && field ? list->FindPropDesc(field->FieldName()) : nullptr;
  tag = own ? own->Index() : 0;
  const Integer titleRows = TitleRowCount();
  if (!own || titleRows < 2) return name;
  Integer headingTag = tag;
  std::string heading = GridHeadingName(list->PropList(), own->Index(), titleRows, row, headingTag);
  if (heading.empty()) return name;
  tag = headingTag;
  return heading;
}

void TGridFrame::DBGridPopupMenuPopup(TObject*) {
  PrepareGoToItems(this, DBGrid, GoSetup, GoScript);
  // Lets go of the field from the previous opening before any early return, so the rounding
  // commands cannot work on an old column.
  if (popupField_) popupField_->RemoveFreeNotification(this);
  popupField_ = nullptr;
  if (OkruglDataMI) OkruglDataMI->SetVisible(false);
  if (!DBGrid || !HideGridColumnMI) return;
  const TPoint at = DBGrid->ScreenToClient(DBGridPopupMenu->PopupPoint());
  const TGridCoord cell = DBGrid->MouseCoord(at.X, at.Y);
  // The indicator takes the first grid column: with it, cell 3 is data column 2, and a click on
  // the indicator itself gives -1.
  const Integer column = cell.X - (DBGrid->Options().Contains(dgIndicator) ? 1 : 0);
  TQELDBVector* vector = column >= 0 ? DBGrid->Columns()->Items(column) : nullptr;
  // The last remaining column cannot be hidden, so with fewer than two columns the command is
  // disabled.
  if (DBGrid->Columns()->Count() < 2 || column < 0 || !vector) {
    HideGridColumnMI->SetCaption("Скрыть");
    HideGridColumnMI->SetEnabled(false);
  } else {
    TField* field = vector->GetField();
    // Rounding is offered for float fields only.
    if (OkruglDataMI) OkruglDataMI->SetVisible(dynamic_cast<TFloatField*>(field) != nullptr);
    popupField_ = field;
    // The field is used later, when a menu item is clicked, and may be freed in between;
    // Notification then clears it.
    if (field) field->FreeNotification(this);
    Integer tag = 0;
    const std::string name = HideItemName(vector, field, cell.Y, tag);
    HideGridColumnMI->SetEnabled(true);
    // The tag is a property index or a packed heading tag, as HideItemName found.
    HideGridColumnMI->SetTag(tag);
    HideGridColumnMI->SetCaption("Скрыть \"" + GridMenuCaption(name) + "\"");
  }
  if (SaveSetupMI) SaveSetupMI->SetCaption(MakerUser ? "Редактировать настройки" : "Сохранить настройки");
  if (RestoreDefaultSetupMI) RestoreDefaultSetupMI->SetVisible(!MakerUser);
}

void TGridFrame::ShowGridColumnsMIClick(TObject*) {
  TMenuItem* menu = ShowGridColumnsMI;
  if (!menu) return;
  menu->SetTag(-1);
  auto* head = Create<TMenuItem>(this);
  // The new item goes in before the old ones are deleted, so the menu is never empty. The loop
  // ends because a deleted item takes itself out of its parent; items from the form text go the
  // same way.
  menu->Insert(0, head);
  while (menu->Count() > 1) delete menu->Items(1);
  TListDesc* list = gridfrListDesc(DBGrid);
  TDataSet* dataSet = DBGrid ? DBGrid->DataSet() : nullptr;
  bool added = false;
  // A VisibleFields of "*" stands for all fields, so there is nothing hidden to list.
  if (DBGrid && dataSet && list && DBGrid->VisibleFields() != "*") {
    const Integer titleRows = TitleRowCount();
    // The last title row belongs to the columns themselves: three rows leave two levels of
    // headings, and one row or none leaves no sub-menus.
    const std::size_t deepest = titleRows > 1 ? static_cast<std::size_t>(titleRows - 1) : 0;
    std::vector<std::pair<std::string, int>> headings;  // the outermost first
    TPropDescList* props = list->PropList();
    // Headings stand after the columns they group, so walking from the end meets each heading
    // before its columns.
    for (int i = props->Count() - 1; i >= 0; --i) {
      TPropDesc* prop = props->PropDesc(i);
      if (gridfrIsHeading(prop)) {
        if (deepest == 0) continue;
        headings.emplace_back(GridMenuCaption(gridfrPropCaption(prop).substr(1)), i);
        // Keeps only the headings nearest to the columns still to come. With room for one level,
        // meeting "-A" after "-B" pushes B out.
        if (headings.size() > deepest) headings.erase(headings.begin());
        continue;
      }
      // Offers only columns that the data set can supply and the grid does not show yet. A field
      // that is itself set invisible is left out by the next test.
      if (!dataSet->FindField(prop->Name()) || gridfrVectorOfField(DBGrid, prop->Name())) continue;
      if (prop->Field() && !prop->Field()->Visible()) continue;
      TMenuItem* parent = menu;
      // Walks down the path of headings, making the sub-menus that are missing. The tags match
      // those of GridHeadingName: with three title rows and the path B (index 6), A (index 5), the
      // tags are 2 * 1024 + 6 = 2054 and 1 * 1024 + 5 = 1029.
      for (std::size_t depth = 0; depth < headings.size(); ++depth)
        parent = gridfrSubMenu(this, parent, headings[depth].first,
                               static_cast<Integer>((titleRows - static_cast<Integer>(depth + 1)) * 1024 +
                                                    headings[depth].second));
      auto* item = Create<TMenuItem>(this);
      item->SetCaption(GridMenuCaption(gridfrPropCaption(prop)));
      item->SetTag(i);
      item->OnClick = EventOf<&TGridFrame::ShowGridColumnMIClick>(this);
      parent->Add(item);
      added = true;
    }
    // Has to come after the loop, because it counts the finished sub-menus.
    gridfrAddShowAllItems(this, menu, EventOf<&TGridFrame::ShowGridColumnMIClick>(this));
  }
  if (!added) {
    // With no column to offer, the placeholder put in at the start becomes the cancel item.
    head->SetCaption("Отменить");
    head->SetDefault(true);
  }
}

// ---- Commands

void TGridFrame::CopyCellMIClick(TObject*) {
  // The three copy commands differ in the first two flags: both off for the cell, the first on for
  // the whole grid, and both on for the grid with its titles.
  if (DBGrid) DBGrid->CopyToClipboard(false, false, '.', false);
}

void TGridFrame::CopyTGridMIClick(TObject*) {
  if (DBGrid) DBGrid->CopyToClipboard(true, true, '.', false);
}

void TGridFrame::CopyGridMIClick(TObject*) {
  if (DBGrid) DBGrid->CopyToClipboard(true, false, '.', false);
}

void TGridFrame::PasteMIClick(TObject*) {
  if (DBGrid) DBGrid->PasteFromClipboard({});
}

void TGridFrame::PasteAllMIClick(TObject*) {
  // Flags 6: Alt and Ctrl, the current column into every row.
  if (DBGrid) DBGrid->PasteFromClipboard({ssAlt, ssCtrl});
}

void TGridFrame::MIMSAllClick(TObject* sender) {
  auto* item = dynamic_cast<TComponent*>(sender);
  if (!DBGrid || !item) return;
  // The item's Tag is the key code, 65 for Ctrl+A in the form text. The grid gets it as a key
  // press, so menu and keyboard share one path.
  Word key = static_cast<Word>(item->Tag());
  DBGrid->CallKeyDown(key, {ssCtrl});
}

void TGridFrame::OkruglDataMI1Click(TObject* sender) {
  auto* item = dynamic_cast<TComponent*>(sender);
  if (!item || !popupField_ || !DBGrid) return;
  std::string format = "0";
  // The Tag is the divisor, and each factor of ten adds a decimal: 100 passes through the loop as
  // 100 and 10 and gives "0.00", while 1 keeps "0". The leading comma of the display format asks
  // for thousands separators.
  if (item->Tag() > 1) {
    format += ".";
    for (Integer divisor = item->Tag(); divisor > 1; divisor /= 10) format += "0";
  }
  TListDesc* list = gridfrListDesc(DBGrid);
  if (TPropDesc* prop = list ? list->FindPropDesc(popupField_->FieldName()) : nullptr) {
    prop->SetEditFormat(format);
    prop->SetDisplayFormat("," + format);
  }
  // The live field gets the format as well as the descriptor, and the grid is then repainted with
  // it.
  if (auto* numeric = dynamic_cast<TNumericField*>(popupField_)) numeric->SetDisplayFormat("," + format);
  DBGrid->Invalidate();
}

// A missing main form or settings panel is reported to the user by an exception, as in GoToScript.
void TGridFrame::GoToSetup(TQELCustomDBGrid* grid) {
  IrMainF* mainForm = RootEnv ? RootEnv->MainF.Get() : nullptr;
  if (!mainForm) throw Exception("Панель настроек не найдена");
  IrSetupFr* panel = mainForm->NeedSetupPanel();
  if (!panel) throw Exception("Панель настроек не найдена");
  panel->SetupPanelGoSetup(GetListDescName(grid ? grid->DataSet() : nullptr));
}

void TGridFrame::GoToScript(TComponent* frame) {
  IrMainF* mainForm = RootEnv ? RootEnv->MainF.Get() : nullptr;
  if (!mainForm) throw Exception("Панель настроек не найдена");
  IrSetupFr* panel = mainForm->NeedSetupPanel();
  if (!panel) throw Exception("Панель настроек не найдена");
  std::string scriptName;
  // The name comes from the client form in the frame's references. For a component that is no
  // action frame, or has no client form, an empty name is passed on.
  auto* actionFrame = dynamic_cast<TActionFrame*>(frame);
  if (actionFrame && actionFrame->Refs() && actionFrame->Refs()->ClientForm())
    scriptName = actionFrame->Refs()->ClientForm()->GetObjectText();
  panel->SetupPanelGoScript(scriptName, 0, "0");
}

void TGridFrame::GoSetupClick(TObject*) { GoToSetup(DBGrid); }

void TGridFrame::GoScriptClick(TObject*) { GoToScript(this); }

void TGridFrame::GridCreateItemMIClick(TObject*) {}
void TGridFrame::HideGridColumnMIClick(TObject*) {}
void TGridFrame::RefreshGridMIClick(TObject*) {}
void TGridFrame::RestoreDefaultSetupMIClick(TObject*) {}
void TGridFrame::SaveSetupMIClick(TObject*) {}
void TGridFrame::ShowGridColumnMIClick(TObject*) {}
void TGridFrame::DBGridDblClick(TObject*) {}

// ---- Tree nodes dropped on the grid

void TGridFrame::ForgetDragNode() {
  // Ends the watch on the tree before the pointers are cleared; also used when the drag comes from
  // another tree.
  if (dragTree_) dragTree_->RemoveFreeNotification(this);
  dragTree_ = nullptr;
  dragNode_ = nullptr;
}

void TGridFrame::DBGridDragOver(TObject* sender, TObject* source, Integer, Integer, TDragState, bool& accept) {
  // Refusal is the starting answer. A drop is accepted only from a tree with a selected node, over
  // this frame's own grid, and when a field to fill is named.
  accept = false;
  auto* tree = dynamic_cast<TDBTreeView*>(source);
  if (dropFieldName_.empty() || !DBGrid || sender != DBGrid || !tree || !tree->Selected()) return;
  // The event comes again and again during one drag, so the tree is registered only when it
  // changes, while the node is taken afresh each time.
  if (dragTree_ != tree) {
    ForgetDragNode();
    dragTree_ = tree;
    tree->FreeNotification(this);
  }
  dragNode_ = tree->Selected();
  accept = true;
}

void TGridFrame::DBGridDragDrop(TObject*, TObject*, Integer, Integer) {
  // The drop does not look at its source and relies on the node that DBGridDragOver stored.
  if (dropFieldName_.empty() || !DBGrid || !dragNode_) return;
  TDataSet* dataSet = DBGrid->DataSet();
  if (!dataSet) return;
  const Variant id = DBTreeNodeID(dragNode_);
  // A node that names nothing adds nothing.
  if (VarIsBlank(id)) return;
  dataSet->Append();
  dataSet->FieldByName(dropFieldName_)->SetValue(id);
  dataSet->Post();
  // Closing and opening reads the rows again and loses the position, so a row with the dropped id
  // is then looked up.
  dataSet->Close();
  dataSet->Open();
  dataSet->Locate(dropFieldName_, id, {});
}

// The names must match the form text: components are bound through the fields, handlers through
// the methods, here or in a base class. A handler whose body is empty is needed here too if the
// text names it. ShowGridColumnMIClick is bound in code and so needs no entry.
QEL_RTTI(TGridFrame) {
  c.Field("DBGrid", &TGridFrame::DBGrid);
  c.Field("DBGridPopupMenu", &TGridFrame::DBGridPopupMenu);
  c.Field("CancelN1", &TGridFrame::CancelN1);
  c.Field("GridCreateItemMI", &TGridFrame::GridCreateItemMI);
  c.Field("RefreshGridMI", &TGridFrame::RefreshGridMI);
  c.Field("CopyCellMI", &TGridFrame::CopyCellMI);
  c.Field("CopyTGridMI", &TGridFrame::CopyTGridMI);
  c.Field("CopyGridMI", &TGridFrame::CopyGridMI);
  c.Field("PasteMI", &TGridFrame::PasteMI);
  c.Field("PasteAllMI", &TGridFrame::PasteAllMI);
  c.Field("HideGridColumnMI", &TGridFrame::HideGridColumnMI);
  c.Field("ShowGridColumnsMI", &TGridFrame::ShowGridColumnsMI);
  c.Field("SaveSetupMI", &TGridFrame::SaveSetupMI);
  c.Field("RestoreDefaultSetupMI", &TGridFrame::RestoreDefaultSetupMI);
  c.Field("SumColumnMI", &TGridFrame::SumColumnMI);
  c.Field("OkruglDataMI", &TGridFrame::OkruglDataMI);
  c.Field("MIMSAll", &TGridFrame::MIMSAll);
  c.Field("MIMSClear", &TGridFrame::MIMSClear);
  c.Field("MIMSInv", &TGridFrame::MIMSInv);
  c.Field("GoSetup", &TGridFrame::GoSetup);
  c.Field("GoScript", &TGridFrame::GoScript);
  c.Field("ActionsGridMI", &TGridFrame::ActionsGridMI);
  c.Property("DropFieldName", &TGridFrame::DropFieldName, &TGridFrame::SetDropFieldName);
  c.Property("ActionsScript", &TGridFrame::ActionsScript, &TGridFrame::SetActionsScript);
  c.Property("MemoryDataSource", &TGridFrame::MemoryDataSource, &TGridFrame::SetMemoryDataSource);
  // Options and ReadOnly are not written with the frame, because their values live in the grid.
  c.Property("Options", &TGridFrame::Options, &TGridFrame::SetOptions).Stored(false);
  c.Property("ReadOnly", &TGridFrame::ReadOnly, &TGridFrame::SetReadOnly).Stored(false);
  c.Property("DataSource", &TGridFrame::DataSource, &TGridFrame::SetDataSource);
  c.Method<&TGridFrame::DBGridPopupMenuPopup>("DBGridPopupMenuPopup");
  c.Method<&TGridFrame::CopyCellMIClick>("CopyCellMIClick");
  c.Method<&TGridFrame::CopyTGridMIClick>("CopyTGridMIClick");
  c.Method<&TGridFrame::CopyGridMIClick>("CopyGridMIClick");
  c.Method<&TGridFrame::PasteMIClick>("PasteMIClick");
  c.Method<&TGridFrame::PasteAllMIClick>("PasteAllMIClick");
  c.Method<&TGridFrame::MIMSAllClick>("MIMSAllClick");
  c.Method<&TGridFrame::OkruglDataMI1Click>("OkruglDataMI1Click");
  c.Method<&TGridFrame::ShowGridColumnsMIClick>("ShowGridColumnsMIClick");
  c.Method<&TGridFrame::GoSetupClick>("GoSetupClick");
  c.Method<&TGridFrame::GoScriptClick>("GoScriptClick");
  c.Method<&TGridFrame::GridCreateItemMIClick>("GridCreateItemMIClick");
  c.Method<&TGridFrame::HideGridColumnMIClick>("HideGridColumnMIClick");
  c.Method<&TGridFrame::RefreshGridMIClick>("RefreshGridMIClick");
  c.Method<&TGridFrame::RestoreDefaultSetupMIClick>("RestoreDefaultSetupMIClick");
  c.Method<&TGridFrame::SaveSetupMIClick>("SaveSetupMIClick");
  c.Method<&TGridFrame::DBGridDblClick>("DBGridDblClick");
  c.Method<&TGridFrame::DBGridDragOver>("DBGridDragOver");
  c.Method<&TGridFrame::DBGridDragDrop>("DBGridDragDrop");
}

}  // namespace qel
