/*
 * Gives a form its selection, search, copy, export and wizard commands, as actions, pop-up items
 * and grid events, and leaves the selection work to a references object. Setting up takes two
 * steps: the constructor creates the references, and AfterConstruction binds them and adds the
 * panel list. Notifications and action updates then run through the base class first and the
 * references second, while QueryInterface passes requests for two interfaces to these helpers.
 * Showing the form sends AM_UPDATESELECTION, whose handler updates the actions.
 */
#include "forms/qelbasef.h"

#include <utility>

#include "core/qelcls.h"
#include "core/qelunits.h"
#include "forms/qelActnCtrls.h"
#include "forms/qelpanel.h"
#include "platform/classes/actions.h"
#include "platform/ui/menus.h"
#include "platform/ui/messages.h"
#include "platform/ui/resources.h"

namespace qel {

namespace {

// Short-cuts: F7 118, Ctrl+Backspace 16392, Ctrl+Enter 16397, Ctrl+F4
// 16499, F4 115, F5 116.
const TFormText baseFormText("TBaseForm", R"(inherited BaseForm: TBaseForm
  OnShow = FormShow
  inherited ActionList: TActionList
    object SelectAction: TAction
      Category = 'Операции'
      Caption = 'Выбрать'
      Enabled = False
      Hint = 'Выбрать элемент из справочника или указать значение'
      ShortCut = 118
      OnExecute = WizSelectedFieldMIClick
    end
    object WizBackAction: TAction
      Category = 'Операции'
      Caption = 'Назад'
      Enabled = False
      Hint = 'Вернуться назад'
      ShortCut = 16392
      Visible = False
      OnExecute = WizBackMIClick
    end
    object WizNextAction: TAction
      Category = 'Операции'
      Caption = 'Далее'
      Enabled = False
      Hint = 'Далее >> (Ctrl+Enter)'
      ShortCut = 16397
      Visible = False
      OnExecute = WizNextMIClick
    end
    object WizCancelAction: TAction
      Category = 'Операции'
      Caption = 'Выход'
      Enabled = False
      Hint = 'Выход (Ctrl+F4)'
      ShortCut = 16499
      Visible = False
      OnExecute = WizCancelMIClick
    end
    object SearchAction: TAction
      Category = 'Поиск'
      Caption = 'Отбор'
      Hint = 'Отобрать элементы из перечня'
      ShortCut = 115
      OnExecute = WizSearchMIClick
    end
    object CopyRecAction: TAction
      Category = 'Операции'
      Caption = 'Копировать'
      Hint = 'Копировать текущий элемент'
      ShortCut = 116
      OnExecute = WizCopyRecMIClick
    end
    object BuildExcelAction: TAction
      Category = 'Операции'
      Caption = 'Выгрузить'
      Hint = 'Выгрузить в Excel'
      OnExecute = BuildExcelActionExecute
    end
  end
  inherited RootPopupMenu: TPopupMenu
    object WizBackMI: TMenuItem
      Action = WizBackAction
      GroupIndex = 1
    end
    object WizNextMI: TMenuItem
      Action = WizNextAction
      GroupIndex = 1
    end
    object WizCancelMI: TMenuItem
      Action = WizCancelAction
      GroupIndex = 1
    end
    object WizSelectedFieldMI: TMenuItem
      Action = SelectAction
      GroupIndex = 1
    end
    object WizSearchMI: TMenuItem
      Action = SearchAction
      GroupIndex = 1
    end
    object WizCopyRecMI: TMenuItem
      Action = CopyRecAction
      GroupIndex = 1
    end
  end
end)");

void InitializeQelbasef() { RegisterScriptClasses({TBaseForm::StaticClass()}); }
[[maybe_unused]] const bool qelbasefRegistered =
    RegisterUnit({UnitRank::qelbasef, "qelbasef", &InitializeQelbasef, nullptr});

}  // namespace

TBaseForm::TBaseForm(TComponent* owner) : TRootForm(owner), refs_(new TXQELFormRefs) { refs_->AddRef(); }

// Both constructors set up the references alike and take the form's own count on them; dummy
// concerns the base class alone.
TBaseForm::TBaseForm(TComponent* owner, int dummy) : TRootForm(owner, dummy), refs_(new TXQELFormRefs) {
  refs_->AddRef();
}

TBaseForm::~TBaseForm() {
  // The member is emptied before Release, so a notification or query arriving during the release
  // finds null and goes to the base class only. The panel list is still null here if
  // AfterConstruction never ran.
  if (TXQELFormRefs* refs = std::exchange(refs_, nullptr)) refs->Release();
  if (TQELPanelList* panels = std::exchange(panelList_, nullptr)) panels->Release();
}

void TBaseForm::AfterConstruction() {
  TRootForm::AfterConstruction();
  if (refs_) refs_->Bind(this);
  // Until this point the member is null, and QueryInterface leaves a request for IQELPanelList to
  // the base class.
  panelList_ = new TQELPanelList;
  panelList_->AddRef();
}

std::int32_t TBaseForm::QueryInterface(const TGUID& iid, void** out) {
  // Each helper answers for its own interface, so the form drops only its own count in the
  // destructor. A helper that is not there leaves the question to the base class.
  if (iid == IXQELSelection::IID && refs_) return refs_->QueryInterface(iid, out);
  if (iid == IQELPanelList::IID && panelList_) return panelList_->QueryInterface(iid, out);
  return TRootForm::QueryInterface(iid, out);
}

void TBaseForm::Notification(TComponent* component, TOperation operation) {
  TRootForm::Notification(component, operation);
  if (refs_) refs_->Notification(component, operation);
}

void TBaseForm::UpdateActions() {
  // The base class goes first, so what the references set has the last word.
  TRootForm::UpdateActions();
  if (refs_) refs_->UpdateActions();
}

// These four do nothing here, yet the actions in the form text name them, so they must stay
// registered.
void TBaseForm::WizBackMIClick(TObject*) {}
void TBaseForm::WizNextMIClick(TObject*) {}
void TBaseForm::WizCancelMIClick(TObject*) {}
void TBaseForm::WizSelectedFieldMIClick(TObject*) {}
void TBaseForm::WizSearchMIClick(TObject* sender) {
  if (refs_) refs_->Search(sender);
}
void TBaseForm::WizCopyRecMIClick(TObject* sender) {
  if (refs_) refs_->CopyRecord(sender);
}
// Grid events take the same path as the actions and menu items, so a change to WizSearchMIClick or
// WizCopyRecMIClick reaches all of them.
void TBaseForm::DBGridSearchClick(TObject* sender) { WizSearchMIClick(sender); }
void TBaseForm::DBGridCopyRecClick(TObject* sender) { WizCopyRecMIClick(sender); }
void TBaseForm::DBGridEllipsisClick(TObject*) {
  if (refs_) refs_->Select();
}
// The export reaches the references' operation after CopyRecord, which
// does nothing.
void TBaseForm::BuildExcelActionExecute(TObject*) {
  if (refs_) refs_->SelectionReserved7();
}

// Perform runs the handler before it returns, so the actions are brought up to date within the
// show event. Other code can ask for the same update by sending this message.
void TBaseForm::FormShow(TObject*) { Perform(AM_UPDATESELECTION); }

void TBaseForm::AMUpdateSelection(TMessage&) { UpdateActions(); }

// The names tie the form text to the members: OnExecute = WizSearchMIClick finds its method
// through this table, so a rename has to be made in both places.
QEL_RTTI(TBaseForm) {
  c.Field("SelectAction", &TBaseForm::SelectAction);
  c.Field("WizBackAction", &TBaseForm::WizBackAction);
  c.Field("WizNextAction", &TBaseForm::WizNextAction);
  c.Field("WizCancelAction", &TBaseForm::WizCancelAction);
  c.Field("SearchAction", &TBaseForm::SearchAction);
  c.Field("CopyRecAction", &TBaseForm::CopyRecAction);
  c.Field("BuildExcelAction", &TBaseForm::BuildExcelAction);
  c.Field("WizBackMI", &TBaseForm::WizBackMI);
  c.Field("WizNextMI", &TBaseForm::WizNextMI);
  c.Field("WizCancelMI", &TBaseForm::WizCancelMI);
  c.Field("WizSelectedFieldMI", &TBaseForm::WizSelectedFieldMI);
  c.Field("WizSearchMI", &TBaseForm::WizSearchMI);
  c.Field("WizCopyRecMI", &TBaseForm::WizCopyRecMI);
  c.Method<&TBaseForm::WizBackMIClick>("WizBackMIClick");
  c.Method<&TBaseForm::WizNextMIClick>("WizNextMIClick");
  c.Method<&TBaseForm::WizCancelMIClick>("WizCancelMIClick");
  c.Method<&TBaseForm::WizSelectedFieldMIClick>("WizSelectedFieldMIClick");
  c.Method<&TBaseForm::WizSearchMIClick>("WizSearchMIClick");
  c.Method<&TBaseForm::WizCopyRecMIClick>("WizCopyRecMIClick");
  c.Method<&TBaseForm::DBGridSearchClick>("DBGridSearchClick");
  c.Method<&TBaseForm::DBGridCopyRecClick>("DBGridCopyRecClick");
  c.Method<&TBaseForm::DBGridEllipsisClick>("DBGridEllipsisClick");
  c.Method<&TBaseForm::BuildExcelActionExecute>("BuildExcelActionExecute");
  c.Method<&TBaseForm::FormShow>("FormShow");
}

// This entry leads the message sent by FormShow to AMUpdateSelection; without it the form's own
// handler would not be called.
QEL_MESSAGES(TBaseForm) { m.Handle<&TBaseForm::AMUpdateSelection>(AM_UPDATESELECTION); }

}  // namespace qel
