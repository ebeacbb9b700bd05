/*
 * Binds the tree frame's tool buttons to commands that live elsewhere and runs its searches over
 * the element list of the tree's data module. Once the form text is loaded, the buttons get the
 * actions of the main window and of the main data module, and buttons left without one are hidden.
 * A search is steered by the list's parameters "Ident", "TOP" and "FILTER": a find command sets
 * them, and LocateResult judges the outcome by the row the list then stands on. The parameters
 * outlive a command, so each command sets or empties what the next reading must see.
 */
#include "forms/qelclnfr.h"

#include <memory>

#include "application/qelmdm.h"
#include "core/qelmessages.h"
#include "core/qelunits.h"
#include "data/qelappserverintf.h"
#include "data/qeldbintf.h"
#include "data/qeldsutil.h"
#include "data/qellib.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "forms/qelbrowf.h"
#include "forms/qelobjdm.h"
#include "forms/qelsearchf.h"
#include "grids/qelsearchgrid.h"
#include "core/qellib.h"
#include "platform/ui/forms.h"
#include "platform/classes/actions.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/menus.h"
#include "platform/ui/resources.h"

namespace qel {

namespace {

// Short-cuts: Ctrl+F 16454, F3 114, Shift+F3 8306.
const TFormText clientFrameText("TClientFrame", R"(inherited ClientFrame: TClientFrame
  inherited ToolFormPanel: TPanel
    inherited ToolBarPanel: TPanel
      inherited ToolBarSecPanel: TPanel
        inherited ToolBar: TToolBar
          inherited StartMenuTB: TToolButton
            Visible = False
          end
          object SearchTB: TToolButton
          end
          object SelectTB: TToolButton
          end
          object BuildExcelTB: TToolButton
          end
          object CopyTB: TToolButton
          end
          object CommitTB: TToolButton
          end
          object RollbackTB: TToolButton
          end
          object CopyContTB: TToolButton
          end
        end
      end
    end
  end
  inherited ActionList: TActionList
    object FindFirstAction: TAction
      Category = '0\Поиск'
      Caption = 'Найти элемент'
      Hint = 'Найти элемент дерева по условию'
      ShortCut = 16454
      OnExecute = FindFirstActionExecute
    end
    object FindNextAction: TAction
      Category = '0\Поиск'
      Caption = 'Следующий'
      Enabled = False
      Hint = 'Найти следующий элемент'
      ShortCut = 114
      OnExecute = FindNextActionExecute
    end
    object FindPrevAction: TAction
      Category = '0\Поиск'
      Caption = 'Предыдущий'
      Enabled = False
      Hint = 'Найти предыдущий элемент'
      ShortCut = 8306
      OnExecute = FindPrevActionExecute
    end
  end
  inherited MainToolMenu: TPopupMenu
    object WizDivMI: TMenuItem
      Caption = 'Сценарии ...'
      Enabled = False
    end
    object WizMI: TMenuItem
      Caption = 'Сценарии'
      Enabled = False
      Visible = False
    end
    object PrintDivMI: TMenuItem
      Caption = 'Печать ...'
      Enabled = False
    end
    object PrintMI: TMenuItem
      Caption = 'Печать'
      Enabled = False
      Visible = False
    end
  end
end)");

// Both frames are registered for form text and for scripts; TToolButton is added here for scripts
// alone.
void InitializeQelclnfr() {
  RegisterClasses({TClientFrame::StaticClass(), TClientForm::StaticClass()});
  RegisterScriptClasses({TClientFrame::StaticClass(), TClientForm::StaticClass(), TToolButton::StaticClass()});
}
// The constant exists for its initialiser, which hands the set-up function to RegisterUnit during
// static initialisation. The classes become known when that function is called, not here.
[[maybe_unused]] const bool qelclnfrRegistered =
    RegisterUnit({UnitRank::frameUnits, "qelclnfr", &InitializeQelclnfr, nullptr});

// Setting an action copies its caption to the button, so the caption is emptied afterwards; in the
// other order the text would come back. With no button or no action nothing changes, and
// AfterConstruction later finds such a button by its missing action.
void clnfrBind(TToolButton* button, TBasicAction* action, bool withCaption) {
  if (!button || !action) return;
  button->SetAction(action);
  if (!withCaption) button->SetCaption("");
}

}  // namespace

// The owner of the frame's own tab is tried first, so that the buttons act on the window the frame
// sits in; the global BrowForm serves a frame without a tab or with a tab owned by something else.
// With neither, five of the seven buttons get no action, and without MainDM the commit and
// rollback buttons get none.
void TClientFrame::AfterConstruction() {
  TBrowFrame::AfterConstruction();
  auto* window = TabSheet() ? ClassOrNil<TBrowForm>(TabSheet()->Owner()) : nullptr;
  if (!window) window = BrowForm;
  if (window) {
    clnfrBind(SearchTB, window->SearchAction, true);
    clnfrBind(SelectTB, window->SelectAction, false);
    clnfrBind(BuildExcelTB, window->BuildExcelAction, true);
    clnfrBind(CopyTB, window->CopyAction, false);
    clnfrBind(CopyContTB, window->CopyContAction, false);
  }
  if (MainDM) {
    clnfrBind(CommitTB, MainDM->CommitAction, true);
    clnfrBind(RollbackTB, MainDM->RollbackAction, false);
  }
  // A button without a command is not shown.
  for (TToolButton* button : {SearchTB, SelectTB, BuildExcelTB, CopyTB, CommitTB, RollbackTB, CopyContTB})
    if (button && !button->Action()) button->SetVisible(false);
}

// The data object answers for its own interface, so the reference taken here counts on that object
// and not on the frame. The result is stored before the test, so a caller that gets E_NOINTERFACE
// also finds nil in its pointer. Other interfaces are left to the base class.
std::int32_t TClientFrame::QueryInterface(const TGUID& iid, void** out) {
  if (iid == IXQELGetAppData::IID) {
    IXQELGetAppData* data = GetAppData();
    *out = data;
    if (!data) return E_NOINTERFACE;
    data->AddRef();
    return S_OK;
  }
  return TBrowFrame::QueryInterface(iid, out);
}

// ---- Finding elements

TDataSet* TClientFrame::ElementList() const { return DataModule() ? DataModule()->ObjTable() : nullptr; }

// The two modes differ in who reads the list. With `reopenAfter` the current contents are judged
// as they stand; without it the list is first read again with the parameters the caller has just
// set.
bool TClientFrame::LocateResult(bool reopenAfter) {
  TDataSet* table = ElementList();
  if (!table) return false;
  // Held until the method returns, so it spans the first reading, the notice and the reading after
  // a miss.
  const TIntfRef<IInterface> controls = AutoDisableControls(table, true);
  if (!reopenAfter) {
    table->Close();
    table->Open();
  }
  // An ID that reads as 0 counts as no element, which covers an empty list as well.
  const bool found = FieldAsIntegerDef(table->FindField("ID"), 0) != 0;
  if (!found) {
    ShowNotice("Элемент не найден!");
    // Emptied before the list is reopened, so that this reading no longer carries the search's
    // value. Without `reopenAfter` the change waits for the next reading.
    SetParamValueByName(table, "TOP", Variant(), ftUnknown);
    if (reopenAfter) {
      table->Close();
      table->Open();
    }
  }
  return found;
}

// The search form works on the tree's own list, not on a copy, so its effects are still there when
// the form closes. "Ident" and "TOP" start at 0, which clears what an earlier next or previous
// search left in them.
void TClientFrame::FindFirstActionExecute(TObject*) {
  TDataSet* table = ElementList();
  if (!table) return;
  std::unique_ptr<TSearchForm> form(Create<TSearchForm>(Application));
  // Read before the form is shown, because it decides at the end whether the list had a filter of
  // its own.
  const Variant filterBefore = GetParamValueByName(table, "FILTER");
  form->SearchGrid->SetDataSet(table);
  SetParamValueByName(table, "Ident", 0, ftInteger);
  SetParamValueByName(table, "TOP", 0, ftInteger);
  ShowModalForm(form.get());
  const bool found = LocateResult(true);
  form.reset();
  if (FindNextAction) FindNextAction->SetEnabled(found);
  if (FindPrevAction) FindPrevAction->SetEnabled(found);
  // Null, an unset value and an empty string all count as no filter. The search's filter is then
  // dropped and "Ident" is set to the current row's ID. The list is not read again here, so the
  // rows stay and the new values act at the next reading. A list that had a filter keeps its
  // parameters as the search left them.
  if (VarIsNull(filterBefore) || VarIsEmpty(filterBefore) || VarToStr(filterBefore).empty()) {
    SetParamValueByName(table, "Ident", FieldAsIntegerDef(table->FindField("ID"), 0), ftInteger);
    SetParamValueByName(table, "TOP", Variant(), ftUnknown);
    SetParamValueByName(table, "FILTER", Variant(), ftUnknown);
  }
}

// Searches onward from the current row. Its ID must be read before LocateResult closes the list:
// standing on ID 57, the list is reopened with "Ident" 57 and the "TOP" value of the caller.
void TClientFrame::FindFromCurrent(Integer top) {
  TDataSet* table = ElementList();
  if (!table) return;
  SetParamValueByName(table, "Ident", FieldAsIntegerDef(table->FindField("ID"), 0), ftInteger);
  SetParamValueByName(table, "TOP", top, ftInteger);
  LocateResult(false);
}

// Next and previous differ only in the "TOP" value they pass, 1 against 255.
void TClientFrame::FindNextActionExecute(TObject*) { FindFromCurrent(1); }
void TClientFrame::FindPrevActionExecute(TObject*) { FindFromCurrent(255); }

void TClientFrame::CopyActionExecute(TObject*) {}
void TClientFrame::CutActionExecute(TObject*) {}
void TClientFrame::PasteActionExecute(TObject*) {}
void TClientFrame::PrintSetupActionExecute(TObject*) {}
void TClientFrame::SearchAllActionExecute(TObject*) {}
void TClientFrame::XActionExecute(TObject*) {}

// The names must match the form text exactly: an object such as FindFirstAction is stored in the
// field of that name, and its OnExecute is looked up among the methods.
QEL_RTTI(TClientFrame) {
  c.Field("SearchTB", &TClientFrame::SearchTB);
  c.Field("SelectTB", &TClientFrame::SelectTB);
  c.Field("BuildExcelTB", &TClientFrame::BuildExcelTB);
  c.Field("CopyTB", &TClientFrame::CopyTB);
  c.Field("CommitTB", &TClientFrame::CommitTB);
  c.Field("RollbackTB", &TClientFrame::RollbackTB);
  c.Field("CopyContTB", &TClientFrame::CopyContTB);
  c.Field("WizDivMI", &TClientFrame::WizDivMI);
  c.Field("WizMI", &TClientFrame::WizMI);
  c.Field("PrintDivMI", &TClientFrame::PrintDivMI);
  c.Field("PrintMI", &TClientFrame::PrintMI);
  c.Field("FindFirstAction", &TClientFrame::FindFirstAction);
  c.Field("FindNextAction", &TClientFrame::FindNextAction);
  c.Field("FindPrevAction", &TClientFrame::FindPrevAction);
  c.Method<&TClientFrame::FindFirstActionExecute>("FindFirstActionExecute");
  c.Method<&TClientFrame::FindNextActionExecute>("FindNextActionExecute");
  c.Method<&TClientFrame::FindPrevActionExecute>("FindPrevActionExecute");
  c.Method<&TClientFrame::CopyActionExecute>("CopyActionExecute");
  c.Method<&TClientFrame::CutActionExecute>("CutActionExecute");
  c.Method<&TClientFrame::PasteActionExecute>("PasteActionExecute");
  c.Method<&TClientFrame::PrintSetupActionExecute>("PrintSetupActionExecute");
  c.Method<&TClientFrame::SearchAllActionExecute>("SearchAllActionExecute");
  c.Method<&TClientFrame::XActionExecute>("XActionExecute");
  c.Implements<IrRunner>();
}

QEL_RTTI(TClientForm) {}

}  // namespace qel
