/*
 * Adds a list view to the tree frame and lets the user switch how it draws its items. The form
 * text makes the list view, four actions and their menu items, and the table at the end ties the
 * names in that text to fields and handlers. AfterConstruction then sets up the list view and
 * hands it to the tree view. After that, three of the actions go through ShowViewStyle, which
 * keeps the view style, the checked action and the icon of ListViewAction in step, while the
 * fourth only lays the items out again.
 */
#include "forms/qelbfr.h"

#include "application/qel0dm.h"
#include "core/qelunits.h"
#include "grids/qeldbnodeobject.h"
#include "grids/qeldbtreelistview.h"
#include "grids/qeldbtreeview.h"
#include "platform/classes/actions.h"
#include "platform/ui/resources.h"
#include "platform/ui/stdctrls.h"

namespace qel {

namespace {

// Entries marked inherited adjust objects that the ancestor's form text makes, while object
// entries add new ones. The starting state is written twice and must agree: ViewStyle is vsList
// and SimpleListAction is the checked action.
const TFormText browFrameText("TBrowFrame", R"(inherited BrowFrame: TBrowFrame
  inherited TreePanel: TPanel
    inherited TreeListViewPanel: TPanel
      object TreeListViewGroupBox: TGroupBox
        Align = alClient
        Caption = 'Элементы дерева'
        object DBTreeListView: TDBTreeListView
          Align = alClient
          Color = 15138790
          ReadOnly = True
          ViewStyle = vsList
          OnCustomDrawItem = DBTreeListViewCustomDrawItem
          OnEnter = SelectionChanged
        end
      end
    end
  end
  inherited ActionList: TActionList
    object IconListAction: TAction
      Category = 'Вид'
      Caption = 'Крупные значки'
      GroupIndex = 2
      Hint = 'Отображать в виде крупных значков'
      OnExecute = IconListActionExecute
    end
    object SmallIconAction: TAction
      Category = 'Вид'
      Caption = 'Мелкие значки'
      GroupIndex = 2
      Hint = 'Отображать в виде мелких значков'
      OnExecute = SmallIconListActionExecute
    end
    object SimpleListAction: TAction
      Category = 'Вид'
      Caption = 'Список'
      Checked = True
      GroupIndex = 2
      Hint = 'Отображать в виде списка'
      OnExecute = SimpleListActionExecute
    end
    object ListViewAction: TAction
      Category = 'Вид'
      Caption = 'Вид списка'
      GroupIndex = 2
      Hint = 'Выбрать вид отображения списка'
      OnExecute = ListViewActionExecute
    end
  end
  inherited RootPopupMenu: TPopupMenu
    inherited ViewMI: TMenuItem
      object N11: TMenuItem
        Action = IconListAction
      end
      object N12: TMenuItem
        Action = SmallIconAction
      end
      object N13: TMenuItem
        Action = SimpleListAction
      end
      object N14: TMenuItem
        Caption = '-'
      end
    end
  end
end)");

void InitializeQelbfr() {
  RegisterClasses({TBrowFrame::StaticClass()});
  RegisterScriptClasses({TBrowFrame::StaticClass()});
}
// The flag is never read; initializing it is what registers the unit during static initialization.
[[maybe_unused]] const bool qelbfrRegistered =
    RegisterUnit({UnitRank::frameUnits, "qelbfr", &InitializeQelbfr, nullptr});

}  // namespace

void TBrowFrame::AfterConstruction() {
  TCustomBrowFrame::AfterConstruction();
  // Without a list view there is nothing to set up, and the tree view is left unbound.
  if (!DBTreeListView) return;
  DBTreeListView->IconOptions()->SetArrangement(iaLeft);
  DBTreeListView->IconOptions()->SetAutoArrange(true);
  if (QELMainDM) {
    DBTreeListView->SetLargeImages(QELMainDM->NavigatorImages);
    DBTreeListView->SetSmallImages(QELMainDM->SmallImages);
  }
  if (DBTreeView) DBTreeView->SetListView(DBTreeListView);
}

// Each pointer is tested on its own, so a missing action still lets the style change. For example,
// IconListActionExecute passes vsIcon and IconListAction: the view changes, that action is
// checked, and ListViewAction takes over its image index.
void TBrowFrame::ShowViewStyle(TViewStyle style, TAction* action) {
  if (DBTreeListView) DBTreeListView->SetViewStyle(style);
  if (action) action->SetChecked(true);
  if (ListViewAction && action) ListViewAction->SetImageIndex(action->ImageIndex());
}

void TBrowFrame::IconListActionExecute(TObject*) { ShowViewStyle(vsIcon, IconListAction); }
void TBrowFrame::SmallIconListActionExecute(TObject*) { ShowViewStyle(vsSmallIcon, SmallIconAction); }
void TBrowFrame::SimpleListActionExecute(TObject*) { ShowViewStyle(vsList, SimpleListAction); }

void TBrowFrame::ListViewActionExecute(TObject*) {
  if (!DBTreeListView) return;
  // The style is read first because the next two calls overwrite it. Passing through two styles
  // guarantees a real change from any start: vsList goes to vsIcon, vsSmallIcon and back, and even
  // vsIcon leaves for vsSmallIcon before returning. The checked action stays right, since the
  // style ends as it began.
  const TViewStyle style = DBTreeListView->ViewStyle();
  DBTreeListView->SetViewStyle(vsIcon);
  DBTreeListView->SetViewStyle(vsSmallIcon);
  DBTreeListView->SetViewStyle(style);
}

void TBrowFrame::DBTreeListViewCustomDrawItem(TCustomListView* sender, TListItem* item, TCustomDrawState state,
                                              bool& defaultDraw) {
  DrawListItemStyle(sender, item, state, defaultDraw);
}

// The quoted names must match the form text exactly. Note that SmallIconAction runs
// SmallIconListActionExecute, so the two names differ.
QEL_RTTI(TBrowFrame) {
  c.Field("TreeListViewGroupBox", &TBrowFrame::TreeListViewGroupBox);
  c.Field("DBTreeListView", &TBrowFrame::DBTreeListView);
  c.Field("IconListAction", &TBrowFrame::IconListAction);
  c.Field("SmallIconAction", &TBrowFrame::SmallIconAction);
  c.Field("SimpleListAction", &TBrowFrame::SimpleListAction);
  c.Field("ListViewAction", &TBrowFrame::ListViewAction);
  c.Method<&TBrowFrame::IconListActionExecute>("IconListActionExecute");
  c.Method<&TBrowFrame::SmallIconListActionExecute>("SmallIconListActionExecute");
  c.Method<&TBrowFrame::SimpleListActionExecute>("SimpleListActionExecute");
  c.Method<&TBrowFrame::ListViewActionExecute>("ListViewActionExecute");
  c.Method<&TBrowFrame::DBTreeListViewCustomDrawItem>("DBTreeListViewCustomDrawItem");
}

}  // namespace qel
