#include "forms/qelbrowf.h"

#include <algorithm>

#include "application/qellib99.h"
#include "application/qelmdm.h"
#include "core/qelsys.h"
#include "core/qelunits.h"
#include "data/qeldbintf.h"
#include "data/qeldsutil.h"
#include "forms/qelcbfr.h"
#include "forms/qeltoolfr.h"
#include "forms/qelopf.h"
#include "grids/qeldbgrid.h"
#include "platform/db/datasource.h"
#include "platform/db/fields.h"
#include "platform/ui/dbgridsource.h"
#include "platform/classes/actions.h"
#include "platform/db/dataset.h"
#include "platform/ui/menus.h"
#include "platform/ui/messages.h"
#include "platform/ui/resources.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"

namespace qel {

TBrowForm* BrowForm = nullptr;

namespace {

// Short-cuts: Ctrl+F4 16499, Ctrl+F7 16502, Ctrl+Shift+Alt+X 57432,
// Ctrl+F 16454, F3 114, Shift+F3 8306, Ctrl+Backspace 16392, Ctrl+Enter 16397.
//
// Ctrl+F4 closes the object window in front: the main window is no wizard,
// and its wizard exit, never enabled here, would take the key first.
// The bar's window menu holds the window commands, so that a user finds
// "Новое" with the keys and the mouse once the last tab, and with it the
// tree's "Окна" button, is gone; it shows once the login panel has.
const TFormText browFormText("TBrowForm", R"(inherited BrowForm: TBrowForm
  Menu = MainMenu
  OnActivate = FormActivate
  OnClose = FormClose
  OnDestroy = FormDestroy
  inherited BrowFormPanel: TPanel
    BevelOuter = bvRaised
  end
  inherited ActionList: TActionList
    inherited WizCancelAction: TAction
      ShortCut = 0
    end
    object PrintSetupAction: TAction
      Category = 'Печать'
      Caption = 'Настройка'
      Hint = 'Настройка печати'
      OnExecute = PrintSetupActionExecute
    end
    object CloseAction: TAction
      Category = 'Окно'
      Caption = 'Закрыть'
      Hint = 'Закрыть окно'
      ShortCut = 16499
      OnExecute = CloseActionExecute
      OnUpdate = CloseActionUpdate
    end
    object CutAction: TAction
      Category = 'Операции'
      Caption = 'Вырезать'
      Hint = 'Вырезать элемент'
      Visible = False
      OnExecute = CutActionExecute
    end
    object CopyAction: TAction
      Category = 'Операции'
      Caption = 'Копировать'
      Hint = 'Копировать элемент'
      Visible = False
      OnExecute = CopyActionExecute
    end
    object PasteAction: TAction
      Category = 'Операции'
      Caption = 'Вставить'
      Enabled = False
      Hint = 'Вставить элемент'
      Visible = False
      OnExecute = PasteActionExecute
    end
    object SearchAllAction: TAction
      Category = 'Поиск'
      Caption = 'Искать везде'
      Hint = 'Найти по заданному условию'
      ShortCut = 16502
      Visible = False
      OnExecute = SearchAllActionExecute
    end
    object CopyContAction: TAction
      Category = 'Операции'
      Caption = 'Полная копия'
      Hint = 'Сделать полную копию'
      Visible = False
      OnExecute = CopyContActionExecute
    end
  end
  inherited MainMenu: TMainMenu
    object N4: TMenuItem
      Caption = 'Операции'
      GroupIndex = 5
      object N28: TMenuItem
        Action = CopyContAction
      end
      object N32: TMenuItem
        Action = CopyRecAction
      end
      object N34: TMenuItem
        Caption = '-'
      end
      object N35: TMenuItem
        Action = SelectAction
      end
      object N36: TMenuItem
        Caption = '-'
      end
      object N55: TMenuItem
        Caption = 'Обмен'
        Hint = 'Обмен данными'
        ShortCut = 57432
      end
    end
    object N5: TMenuItem
      Caption = 'Поиск'
      GroupIndex = 5
      object N22: TMenuItem
        Action = SearchAction
      end
      object N23: TMenuItem
        Caption = '-'
      end
      object N24: TMenuItem
        Action = SearchAllAction
      end
      object N25: TMenuItem
        Caption = 'Найти элемент'
        Hint = 'Найти элемент по заданному условию'
        ShortCut = 16454
        OnClick = FrontWindowMIClick
      end
      object N26: TMenuItem
        Caption = 'Следующий'
        Enabled = False
        Hint = 'Найти следующий элемент по заданному условию'
        ShortCut = 114
        OnClick = FrontWindowMIClick
      end
      object N27: TMenuItem
        Caption = 'Предыдущий'
        Enabled = False
        Hint = 'Найти предыдущий элемент по заданному условию'
        ShortCut = 8306
        OnClick = FrontWindowMIClick
      end
    end
    object PrintMenuItem: TMenuItem
      Caption = 'Печать'
      GroupIndex = 5
      object N21: TMenuItem
        Action = PrintSetupAction
      end
      object PrintDivMI: TMenuItem
        Caption = '-'
      end
    end
    object WizMenuItem: TMenuItem
      Caption = 'Сценарии'
      GroupIndex = 5
      object N9: TMenuItem
        Caption = 'Назад'
        Enabled = False
        Hint = 'Вернуться к предыдущему действию'
        ShortCut = 16392
      end
      object N10: TMenuItem
        Caption = 'Далее'
        Enabled = False
        Hint = 'Перейти к следующему действию'
        ShortCut = 16397
      end
      object WizDivMI: TMenuItem
        Caption = '-'
      end
    end
    object WinMenuItem: TMenuItem
      Caption = 'Окна'
      GroupIndex = 5
      Visible = False
      object WinNewMI: TMenuItem
        Action = NewWinAction
      end
      object WinCloseMI: TMenuItem
        Action = CloseAction
      end
      object WinCloseAllMI: TMenuItem
        Action = CloseAllAction
      end
      object WinMI_3: TMenuItem
        Caption = '-'
      end
      object WinNextMI: TMenuItem
        Action = NextWinAction
      end
      object WinPrevMI: TMenuItem
        Action = PrevWinAction
      end
      object WinMI_4: TMenuItem
        Caption = '-'
      end
      object WinExitMI: TMenuItem
        Action = ExitAction
      end
    end
  end
  inherited WinToolMenu: TPopupMenu
    object DesignMI: TMenuItem
    end
    inherited SizeMenuItem: TMenuItem
      inherited SizeMenuItem480: TMenuItem
        Caption = '640x480'
      end
      inherited SizeMenuItem600: TMenuItem
        Caption = '800x600'
      end
      inherited SizeMenuItem768: TMenuItem
        Caption = '1024x768'
      end
    end
  end
end)");

void InitializeQelbrowf() { RegisterScriptClasses({TBrowForm::StaticClass(), TToolButton::StaticClass()}); }
[[maybe_unused]] const bool qelbrowfRegistered =
    RegisterUnit({UnitRank::qelbrowf, "qelbrowf", &InitializeQelbrowf, nullptr});

}  // namespace

void ClearOpenDataSetCaches(TComponent* owner) {
  if (!owner) return;
  for (int i = 0; i < owner->ComponentCount(); ++i) {
    TComponent* component = owner->Components(i);
    if (auto* dataSet = ClassOrNil<TDataSet>(component); dataSet && dataSet->Active())
      ClearDataSetCaches(dataSet);
    ClearOpenDataSetCaches(component);
  }
}

TBrowForm::TBrowForm(TComponent* owner) : TCustomBrowForm(owner) {
  SetName("BrowForm");
  BrowForm = this;
}

TBrowForm::~TBrowForm() {
  for (TCustomActionList* list : actionLists_) list->RemoveFreeNotification(this);
  if (BrowForm == this) BrowForm = nullptr;
}

void TBrowForm::AfterConstruction() {
  TCustomBrowForm::AfterConstruction();
  if (MainDM && MainDM->DesignAction) {
    if (DesignMI) DesignMI->SetAction(MainDM->DesignAction);
    MainDM->DesignAction->SetEnabled(AdminMode);
  }
}

void TBrowForm::AddActionList(TCustomActionList* list) {
  if (!list || std::find(actionLists_.begin(), actionLists_.end(), list) != actionLists_.end()) return;
  actionLists_.push_back(list);
  list->FreeNotification(this);
}

void TBrowForm::RemoveActionList(TCustomActionList* list) {
  std::erase(actionLists_, list);
  if (list) list->RemoveFreeNotification(this);
}

void TBrowForm::Notification(TComponent* component, TOperation operation) {
  TCustomBrowForm::Notification(component, operation);
  if (operation == opRemove) std::erase_if(actionLists_, [component](TCustomActionList* list) { return list == component; });
}

namespace {

// The data source of the active control when it is a data-bound grid that
// may copy into its record. The class library's grid must allow editing;
// the framework's grid must too for the enabling, while executing takes it
// as it is, so a grid switched to read-only between update and click still
// reaches the data set, which then refuses what it must.
TDataSource* CopyContGridSource(TWinControl* control, bool updating) {
  if (TDataSource* source = EditableDBGridDataSource(control)) return source;
  if (auto* grid = ClassOrNil<TQELCustomDBGrid>(control)) {
    if (updating && (grid->GridReadOnly() || !grid->Options().Contains(dgEditing)))
      return nullptr;
    return grid->DataSource();
  }
  return nullptr;
}

// The list data set behind that grid; nil when the grid shows no list.
TDataSet* CopyContListDataSet(TWinControl* control, bool updating) {
  TDataSet* dataSet = DataSourceDataSet(CopyContGridSource(control, updating));
  return dataSet && GetListControl(dataSet) ? dataSet : nullptr;
}

}  // namespace

// The selection references leave "Полная копия" to this rule, the last
// word on it, so that the action changes only when the answer does.
void TBrowForm::UpdateActions() {
  TCustomBrowForm::UpdateActions();
  if (CopyContAction) CopyContAction->SetEnabled(CopyContListDataSet(ActiveControl(), true) != nullptr);
  CloseActionUpdate(this);
  ShowWindowMenu();
  ShowFrontWindowCommands();
  const std::vector<TCustomActionList*> lists = actionLists_;
  for (TCustomActionList* list : lists)
    for (int i = 0; i < list->ActionCount(); ++i) list->Actions(i)->Update();
  // The search menu's "Следующий" and "Предыдущий" run the front window's
  // find commands by their short-cuts: they are offered as those commands
  // are, once a find has found an element there.
  for (const char* name : {"N26", "N27"})
    if (auto* item = dynamic_cast<TMenuItem*>(FindComponent(name)))
      item->SetEnabled(FrontWindowShortCutEnabled(item->ShortCut()));
  // The updates may have shown or hidden tool buttons of the windows.
  for (int page = 0; PageControl && page < PageControl->PageCount(); ++page) {
    TTabSheet* sheet = PageControl->Pages(page);
    for (int i = 0; i < sheet->ControlCount(); ++i)
      if (auto* tools = dynamic_cast<TToolFrame*>(sheet->Controls(i))) tools->FitToolBars();
  }
}

// The bar's window menu is for a user who is logged in: it shows as the
// login panel goes, when the first tree window opens.
void TBrowForm::ShowWindowMenu() {
  if (WinMenuItem) WinMenuItem->SetVisible(!(FormPanel && FormPanel->Visible()));
}

namespace {

// The menu the "Меню" button of the tree window in front drops down.
TPopupMenu* FrontWindowToolMenu(TPageControl* pages) {
  TTabSheet* page = pages ? pages->ActivePage() : nullptr;
  for (int i = 0; page && i < page->ControlCount(); ++i)
    if (auto* frame = dynamic_cast<TCustomBrowFrame*>(page->Controls(i))) return frame->MainToolMenu;
  return nullptr;
}

// The sub-menu of that caption the menu shows; nil while it holds nothing
// (the tree window keeps its "Печать" and "Сценарии" hidden till then).
TMenuItem* ShownSubMenu(TPopupMenu* menu, const std::string& caption) {
  TMenuItem* item = menu ? menu->Items()->Find(caption) : nullptr;
  return item && item->Visible() && item->Count() > 0 ? item : nullptr;
}

// Whether the item stands for the source item: the same action, or, for
// an item without one, the same caption and the same items under it.
bool SameCommands(const TMenuItem* menu, int first, const TMenuItem* source);

bool SameCommand(const TMenuItem* item, const TMenuItem* source) {
  if (item->Action() != source->Action()) return false;
  if (source->Action()) return true;
  return item->Caption() == source->Caption() && SameCommands(item, 0, source);
}

// Whether the items of the menu from `first` on stand for the source's
// items one by one (for no source: whether there are none).
bool SameCommands(const TMenuItem* menu, int first, const TMenuItem* source) {
  const int count = source ? source->Count() : 0;
  if (menu->Count() - first != count) return false;
  for (int i = 0; i < count; ++i)
    if (!SameCommand(menu->Items(first + i), source->Items(i))) return false;
  return true;
}

// Items owned by the owner that stand for the source's items, added under
// the menu: bound to the same actions, so that they are enabled, shown and
// run as those are.
void AddCommands(TComponent* owner, TMenuItem* menu, const TMenuItem* source) {
  for (int i = 0; i < source->Count(); ++i) {
    const TMenuItem* command = source->Items(i);
    auto* item = new TMenuItem(owner);
    if (command->Action()) {
      item->SetAction(command->Action());
    } else {
      item->SetCaption(command->Caption());
      item->SetImageIndex(command->ImageIndex());
      AddCommands(owner, item, command);
    }
    menu->Add(item);
  }
}

}  // namespace

// A node's prints and scenarios are placed on its tree window's "Меню"
// button; the bar lists them as well, after its dividers, so that F10 and
// the arrow keys reach them as the mouse does. The bar follows the window
// in front whenever the form updates its actions, and changes only when
// what it lists does.
void TBrowForm::ShowFrontWindowCommands() {
  TPopupMenu* front = FrontWindowToolMenu(PageControl);
  for (const auto& [menu, divider] : {std::pair{PrintMenuItem, PrintDivMI}, std::pair{WizMenuItem, WizDivMI}}) {
    if (!menu || !divider || divider->Parent() != menu) continue;
    const TMenuItem* source = ShownSubMenu(front, menu->Caption());
    const int first = menu->IndexOf(divider) + 1;
    if (SameCommands(menu, first, source)) continue;
    while (menu->Count() > first) delete menu->Items(menu->Count() - 1);
    if (source) AddCommands(this, menu, source);
  }
}

void TBrowForm::OpenTreeWindow() {
  TCustomBrowForm::OpenTreeWindow();
  ShowWindowMenu();
  FocusFrontWindowTree();
}

// "Закрыть" has a window to close only while a tab is open; it asks as its
// key or its item is about to run, so it never waits for the idle pass.
void TBrowForm::CloseActionUpdate(TObject*) {
  if (CloseAction) CloseAction->SetEnabled(PageControl && PageControl->ActivePage());
}

// "Закрыть" closes the object window in front as the close button of its
// tab does, through the same event; without one the main window closes.
void TBrowForm::CloseActionExecute(TObject*) {
  if (TTabSheet* page = PageControl ? PageControl->ActivePage() : nullptr) {
    PageControl->OnCloseTabClicked(page);
    return;
  }
  SetModalResult(mrCancel);
  Close();
}

// "Полная копия": the current record becomes a copy that remembers the
// record it came from (BASEID) and has no type of its own yet.
void TBrowForm::CopyContActionExecute(TObject*) {
  TDataSet* dataSet = CopyContListDataSet(ActiveControl(), false);
  if (!dataSet) return;
  TField* id = dataSet->FindField("ID");
  if (!id || !dataSet->FindField("BASEID") || !dataSet->FindField("TYPEID")) return;
  const Variant copiedId = id->Value();
  if (id->AsInteger() == 0) return;
  dataSet->FieldByName("BASEID")->SetValue(copiedId);
  dataSet->FieldByName("TYPEID")->SetAsInteger(0);
}
void TBrowForm::FrontWindowMIClick(TObject* sender) {
  if (auto* item = ClassOrNil<TMenuItem>(sender)) ExecuteFrontWindowShortCut(item->ShortCut());
}
void TBrowForm::CopyActionExecute(TObject*) {}
void TBrowForm::CutActionExecute(TObject*) {}
void TBrowForm::PasteActionExecute(TObject*) {}
void TBrowForm::PrintSetupActionExecute(TObject*) {}
void TBrowForm::SearchAllActionExecute(TObject*) {}
void TBrowForm::AddStartMenuMIClick(TObject*) {}
void TBrowForm::DelStartMenuMIClick(TObject*) {}
void TBrowForm::ClearStartMenuMIClick(TObject*) {}
void TBrowForm::FormActivate(TObject*) {}
void TBrowForm::FormDestroy(TObject*) {}

// The options form's timer saves what is pending as the timer itself: the
// main data module then asks first only when the options say so, and it
// commits every connection, which a save in the module's own name leaves
// open.
void TBrowForm::AMAutosave(TMessage&) {
  if (!MainDM || !MainDM->CommitAction || !MainDM->CommitAction->Enabled()) return;
  MainDM->CommitActionExecute(OpForm ? OpForm->AutosaveTimer : nullptr);
}

void TBrowForm::AMRefreshLookups(TMessage&) {
  ClearOpenDataSetCaches(Application);
  if (TQELApp* app = QELAppOrNil(); app && app->Owner() != Application) ClearOpenDataSetCaches(app);
}

QEL_RTTI(TBrowForm) {
  c.Field("PrintSetupAction", &TBrowForm::PrintSetupAction);
  c.Field("CloseAction", &TBrowForm::CloseAction);
  c.Field("CutAction", &TBrowForm::CutAction);
  c.Field("CopyAction", &TBrowForm::CopyAction);
  c.Field("PasteAction", &TBrowForm::PasteAction);
  c.Field("SearchAllAction", &TBrowForm::SearchAllAction);
  c.Field("CopyContAction", &TBrowForm::CopyContAction);
  c.Field("DesignMI", &TBrowForm::DesignMI);
  c.Field("WinMenuItem", &TBrowForm::WinMenuItem);
  c.Field("PrintMenuItem", &TBrowForm::PrintMenuItem);
  c.Field("PrintDivMI", &TBrowForm::PrintDivMI);
  c.Field("WizMenuItem", &TBrowForm::WizMenuItem);
  c.Field("WizDivMI", &TBrowForm::WizDivMI);
  c.Method<&TBrowForm::CloseActionExecute>("CloseActionExecute");
  c.Method<&TBrowForm::CloseActionUpdate>("CloseActionUpdate");
  c.Method<&TBrowForm::CopyContActionExecute>("CopyContActionExecute");
  c.Method<&TBrowForm::CopyActionExecute>("CopyActionExecute");
  c.Method<&TBrowForm::FrontWindowMIClick>("FrontWindowMIClick");
  c.Method<&TBrowForm::CutActionExecute>("CutActionExecute");
  c.Method<&TBrowForm::PasteActionExecute>("PasteActionExecute");
  c.Method<&TBrowForm::PrintSetupActionExecute>("PrintSetupActionExecute");
  c.Method<&TBrowForm::SearchAllActionExecute>("SearchAllActionExecute");
  c.Method<&TBrowForm::AddStartMenuMIClick>("AddStartMenuMIClick");
  c.Method<&TBrowForm::DelStartMenuMIClick>("DelStartMenuMIClick");
  c.Method<&TBrowForm::ClearStartMenuMIClick>("ClearStartMenuMIClick");
  c.Method<&TBrowForm::FormActivate>("FormActivate");
  c.Method<&TBrowForm::FormDestroy>("FormDestroy");
  c.Implements<IXQELActionLists>();
}

QEL_MESSAGES(TBrowForm) {
  m.Handle<&TBrowForm::AMAutosave>(AM_AUTOSAVE);
  m.Handle<&TBrowForm::AMRefreshLookups>(AM_REFRESHLOOKUPS);
}

}  // namespace qel
