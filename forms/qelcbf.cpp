#include "forms/qelcbf.h"

#include <algorithm>
#include <vector>

#include "application/qelmdm.h"

#include "core/qelmessages.h"
#include "core/qelsys.h"
#include "forms/qelcbfr.h"
#include "forms/qelstatf.h"
#include "grids/qeldbgrid.h"
#include "platform/classes/actions.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"
#include "core/qellib.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/grids.h"
#include "platform/ui/menus.h"
#include "platform/ui/resources.h"

namespace qel {

namespace {

// Short-cuts: Ctrl+N 16462, Ctrl+Tab 16393, Ctrl+Shift+Tab 24585, Alt+F4 32883.
const TFormText customBrowFormText("TCustomBrowForm", R"(inherited CustomBrowForm: TCustomBrowForm
  FormStyle = fsMDIForm
  PopupMenu = RootPopupMenu
  OnCreate = FormCreate
  inherited FormPanel: TPanel
    Align = alLeft
    Width = 400
  end
  object BrowFormPanel: TPanel
    Align = alClient
    BevelOuter = bvNone
    Visible = False
    object PageControl: TPageControl
      Align = alClient
      Options = [nboShowCloseButtons, nboShowAddTabButton]
      OnCloseTabClicked = PageControlCloseTabClicked
    end
    object StatusBar: TStatusBar
      Panels = <
        item
          Alignment = taCenter
          Width = 72
        end
        item
          Alignment = taCenter
          Width = 56
        end
        item
          Width = 50
        end>
      Visible = False
      OnMouseDown = StatusBarMouseDown
    end
  end
  object ClockTimer: TTimer
    OnTimer = ClockTimerTimer
  end
  object StartToolMenu: TPopupMenu
  end
  inherited ActionList: TActionList
    object NewWinAction: TAction
      Category = 'Окно'
      Caption = 'Новое'
      Hint = 'Открыть новое окно'
      ShortCut = 16462
      OnExecute = NewWinActionExecute
    end
    object NextWinAction: TAction
      Category = 'Окно'
      Caption = 'Следующее'
      ShortCut = 16393
      OnExecute = NextWinActionExecute
    end
    object PrevWinAction: TAction
      Category = 'Окно'
      Caption = 'Предыдущее'
      ShortCut = 24585
      OnExecute = PrevWinActionExecute
    end
    object CloseAllAction: TAction
      Category = 'Окно'
      Caption = 'Закрыть все'
      OnExecute = CloseAllActionExecute
    end
    object ExitAction: TAction
      Category = 'Окно'
      Caption = 'Выйти'
      ShortCut = 32883
      OnExecute = ExitActionExecute
    end
  end
  object WinToolMenu: TPopupMenu
    object NewWinMI: TMenuItem
      Action = NewWinAction
    end
    object CloseAllMI: TMenuItem
      Action = CloseAllAction
    end
    object WinMI_1: TMenuItem
      Caption = '-'
    end
    object NextWinMI: TMenuItem
      Action = NextWinAction
    end
    object PrevWinMI: TMenuItem
      Action = PrevWinAction
    end
    object WinMI_2: TMenuItem
      Caption = '-'
    end
    object CalcMI: TMenuItem
    end
    object CalendarMI: TMenuItem
    end
    object AccessFormMI: TMenuItem
    end
    object JScriptMI: TMenuItem
    end
    object OpFormMI: TMenuItem
    end
    object SizeMenuItem: TMenuItem
      Caption = 'Размер ...'
      OnClick = SizeMenuItemClick
      object SizeMenuItem480: TMenuItem
        Caption = '640x480 (4:3)'
        OnClick = SizeMenuItemClick
      end
      object SizeMenuItem600: TMenuItem
        Caption = '800x600 (4:3)'
        OnClick = SizeMenuItemClick
      end
      object SizeMenuItem768: TMenuItem
        Caption = '1024x768 (4:3)'
        OnClick = SizeMenuItemClick
      end
      object SizeMenuItem16x9: TMenuItem
        Caption = '-'
      end
      object SizeMenuItem576: TMenuItem
        Caption = '1024x576 (16:9)'
        OnClick = SizeMenuItemClick
      end
      object SizeMenuItem640: TMenuItem
        Caption = '1136x640 (16:9)'
        OnClick = SizeMenuItemClick
      end
      object SizeMenuItem720: TMenuItem
        Caption = '1280x720 (16:9)'
        OnClick = SizeMenuItemClick
      end
    end
    object WinMI_0: TMenuItem
      Caption = '-'
    end
  end
end)");

// The panel index for IrStatusPanel: a negative index counts from the end.
int StatusPanelIndex(Integer index, int count) { return index < 0 ? index + count : index; }

// F6 and Shift+F6 go round the panes of the object window in front, as the
// desktop's programs go round theirs.
constexpr TShortCut kNextPaneKey = VK_F6;
constexpr TShortCut kPreviousPaneKey = scShift + VK_F6;

}  // namespace

TCustomBrowForm::TCustomBrowForm(TComponent* owner) : TMainForm(owner) {}

void TCustomBrowForm::AfterConstruction() {
  TMainForm::AfterConstruction();
  // The window menu's tools are the main data module's actions, bound by
  // hand because that module is made apart from this form's text.
  if (MainDM) {
    const std::pair<TMenuItem*, TAction*> tools[] = {{CalcMI, MainDM->CalcAction},
                                                     {CalendarMI, MainDM->CalendarAction},
                                                     {AccessFormMI, MainDM->AccessFormAction},
                                                     {JScriptMI, MainDM->JScriptAction},
                                                     {OpFormMI, MainDM->OpAction}};
    for (const auto& [item, action] : tools)
      if (item && action) item->SetAction(action);
  }
  // Only the login panel shows until the first tree window attaches.
  if (BrowFormPanel) BrowFormPanel->SetVisible(true);
  if (FormPanel) SetWidth(FormPanel->Width());
}

bool TCustomBrowForm::IsShortCut(TWMKey& message) {
  if (TMainForm::IsShortCut(message)) return true;
  const TShortCut shortCut = ShortCut(static_cast<Word>(message.CharCode), KeyDataToShiftState(message.KeyData));
  if (shortCut == scNone) return false;
  if (ExecuteFrontWindowShortCut(shortCut)) return true;
  if (WinToolMenu && WinToolMenu->IsShortCut(message)) return true;
  if (shortCut == kNextPaneKey || shortCut == kPreviousPaneKey) return FocusNextPane(shortCut == kNextPaneKey);
  return false;
}

namespace {

// The panes of an object window: its tree, its element list and its grids,
// the controls where the user works with the keys (a grid keeps Tab for its
// cells, so Tab alone never leads out of it).
bool IsPane(TWinControl* control) {
  return dynamic_cast<TCustomTreeView*>(control) || dynamic_cast<TCustomListView*>(control) ||
         dynamic_cast<TCustomGrid*>(control);
}

}  // namespace

std::vector<TWinControl*> TCustomBrowForm::FrontWindowPanes() const {
  std::vector<TWinControl*> panes;
  TTabSheet* page = PageControl ? PageControl->ActivePage() : nullptr;
  if (!page) return panes;
  std::vector<TWinControl*> order;
  page->GetTabOrderList(order);
  for (TWinControl* control : order)
    if (IsPane(control) && control->CanFocus()) panes.push_back(control);
  return panes;
}

void TCustomBrowForm::FocusFrontWindowTree() {
  for (TWinControl* pane : FrontWindowPanes())
    if (dynamic_cast<TCustomTreeView*>(pane)) {
      pane->SetFocus();
      return;
    }
}

bool TCustomBrowForm::FocusNextPane(bool goForward) {
  const std::vector<TWinControl*> panes = FrontWindowPanes();
  if (panes.empty()) return false;
  // The pane that holds the focus (a grid's cell editor is the grid's);
  // from elsewhere the first pane comes next, or the last one backwards.
  TWinControl* focused = ActiveControl();
  const auto holder = std::find_if(panes.begin(), panes.end(),
                                   [focused](TWinControl* pane) { return focused && pane->ContainsControl(focused); });
  const int count = static_cast<int>(panes.size());
  int next = goForward ? 0 : count - 1;
  if (holder != panes.end()) {
    const int at = static_cast<int>(holder - panes.begin());
    next = (at + (goForward ? 1 : count - 1)) % count;
  }
  panes[static_cast<std::size_t>(next)]->SetFocus();
  return true;
}

namespace {

// The command of the object window's "Меню" that the short-cut names: the
// actions that the window's panel, its prints and its scenarios placed
// there show their keys in that menu, wherever their modules live.
TMenuItem* FrameMenuCommand(TCustomFrame* frame, TShortCut shortCut) {
  auto* window = dynamic_cast<TCustomBrowFrame*>(frame);
  if (!window || !window->MainToolMenu) return nullptr;
  TMenuItem* item = window->MainToolMenu->FindItemByShortCut(shortCut);
  if (item) item->InitiateAction();
  return item;
}

}  // namespace

bool TCustomBrowForm::ExecuteFrontWindowShortCut(TShortCut shortCut) {
  // The object windows are frames on the tabs, owned by the tabs, so the
  // form's own search of its components does not reach their actions.
  TTabSheet* page = PageControl ? PageControl->ActivePage() : nullptr;
  if (!page || shortCut == scNone) return false;
  for (int i = 0; i < page->ControlCount(); ++i) {
    auto* frame = dynamic_cast<TCustomFrame*>(page->Controls(i));
    if (!frame) continue;
    if (DispatchShortCut(frame, shortCut)) return true;
    if (TMenuItem* command = FrameMenuCommand(frame, shortCut); command && command->Enabled()) {
      command->Click();
      return true;
    }
  }
  return false;
}

namespace {

// The action of the frame (or of a frame inside it) that a short-cut runs,
// found as the short-cut's dispatch finds it.
TCustomAction* FrameShortCutAction(TComponent* owner, TShortCut shortCut, int depth) {
  for (int i = 0; i < owner->ComponentCount(); ++i) {
    TComponent* component = owner->Components(i);
    if (auto* list = dynamic_cast<TCustomActionList*>(component)) {
      for (int j = 0; j < list->ActionCount(); ++j)
        if (auto* action = dynamic_cast<TCustomAction*>(list->Actions(j)); action && action->ShortCut() == shortCut)
          return action;
    } else if (depth < 8 && dynamic_cast<TCustomFrame*>(component)) {
      if (TCustomAction* action = FrameShortCutAction(component, shortCut, depth + 1)) return action;
    }
  }
  return nullptr;
}

}  // namespace

bool TCustomBrowForm::FrontWindowShortCutEnabled(TShortCut shortCut) {
  TTabSheet* page = PageControl ? PageControl->ActivePage() : nullptr;
  if (!page || shortCut == scNone) return false;
  for (int i = 0; i < page->ControlCount(); ++i)
    if (auto* frame = dynamic_cast<TCustomFrame*>(page->Controls(i))) {
      if (TCustomAction* action = FrameShortCutAction(frame, shortCut, 0)) return action->Enabled();
      if (TMenuItem* command = FrameMenuCommand(frame, shortCut)) return command->Enabled();
    }
  return false;
}

Integer TCustomBrowForm::GetCount() { return StatusBar ? StatusBar->Panels()->Count() : -1; }

std::string TCustomBrowForm::GetText(Integer index) {
  if (!StatusBar) return " ";
  const int at = StatusPanelIndex(index, StatusBar->Panels()->Count());
  return StatusBar->Panels()->Items(at)->Text();
}

void TCustomBrowForm::SetText(Integer index, const std::string& text) {
  if (!StatusBar || !StatusBar->Visible()) return;
  const int at = StatusPanelIndex(index, StatusBar->Panels()->Count());
  StatusBar->Panels()->Items(at)->SetText(text);
  StatusBar->Invalidate();
}

void TCustomBrowForm::SetStatusText(const std::string& text) {
  SetText(-1, text);
  NeedStatusForm()->AddLine(text);
}

void TCustomBrowForm::FormCreate(TObject* sender) {
  TPassForm::FormCreate(sender);
  std::string helpFile = "QEL.CHM";
  if (RootEnv && RootEnv->Params) helpFile = RootEnv->Params->ReadString("HELP", "File", helpFile);
  if (FileExists(helpFile)) Application->SetHelpFile(helpFile);
  if (StatusBar) {
    TCanvas* canvas = Canvas();
    StatusBar->Panels()->Items(0)->SetWidth(canvas->TextWidth("88.88.8888") + 8);
    StatusBar->Panels()->Items(1)->SetWidth(canvas->TextWidth("88:88:88") + 8);
  }
  Perform(CM_ACTIVATE);
}

void TCustomBrowForm::ClockTimerTimer(TObject*) {
  const TDateTime now = Now();
  SetText(0, FormatDateTime("dd.mm.yyyy", now));
  SetText(1, FormatDateTime("hh:nn:ss", now));
}

void TCustomBrowForm::NextWinActionExecute(TObject*) {
  if (PageControl) PageControl->SelectNextPage(true, true);
}

void TCustomBrowForm::PrevWinActionExecute(TObject*) {
  if (PageControl) PageControl->SelectNextPage(false, true);
}

void TCustomBrowForm::PageControlCloseTabClicked(TObject* sender) {
  auto* sheet = ClassOrNil<TTabSheet>(sender);
  if (!sheet) return;
  // What was typed into a list on the tab is saved as leaving its row saves
  // it; a save the server refuses raises, and the tab stays open with the
  // row in editing while the message is shown.
  PostEditedRows(sheet);
  delete sheet;
  TitleWithoutWindows();
}

void TCustomBrowForm::TitleWithoutWindows() {
  if (PageControl && PageControl->PageCount() == 0) SetCaption(Application->Title());
}

void TCustomBrowForm::SizeMenuItemClick(TObject* sender) {
  auto* item = ClassOrNil<TMenuItem>(sender);
  if (!item) return;
  const std::string caption = item->Caption();
  const int p = Pos("x", caption);
  if (p == 0) return;
  SetWindowState(wsNormal);
  const Integer width = StrToInt(Copy(caption, 1, p - 1));
  std::string rest = Copy(caption, p + 1, 99);
  if (const int blank = Pos(" ", rest); blank > 0) rest = Copy(rest, 1, blank - 1);
  const Integer height = StrToInt(rest);
  SetClientSize(width, height);
}

void TCustomBrowForm::StatusBarMouseDown(TObject*, TMouseButton button, TShiftState, Integer, Integer) {
  if (button == mbRight && StatusForm && IsLiveObject(StatusForm)) ShowModalForm(StatusForm);
}

void TCustomBrowForm::CloseAllActionExecute(TObject*) {
  if (AskYesNo("Закрыть все окна?") != IDYES) return;
  // What was typed into the windows is saved as closing each tab saves it;
  // each window goes with its tab, as its close button closes it, and the
  // roots behind them after.
  PostEditedRowsOfWindows();
  while (PageControl && PageControl->PageCount() > 0) delete PageControl->Pages(PageControl->PageCount() - 1);
  FreeAllRoots();
  TitleWithoutWindows();
}

void TCustomBrowForm::ExitActionExecute(TObject*) { Close(); }

void TCustomBrowForm::NewWinActionExecute(TObject* sender) { TMainForm::NewWinActionExecute(sender); }

QEL_RTTI(TCustomBrowForm) {
  c.Field("BrowFormPanel", &TCustomBrowForm::BrowFormPanel);
  c.Field("PageControl", &TCustomBrowForm::PageControl);
  c.Field("StatusBar", &TCustomBrowForm::StatusBar);
  c.Field("ClockTimer", &TCustomBrowForm::ClockTimer);
  c.Field("StartToolMenu", &TCustomBrowForm::StartToolMenu);
  c.Field("WinToolMenu", &TCustomBrowForm::WinToolMenu);
  c.Field("CalcMI", &TCustomBrowForm::CalcMI);
  c.Field("CalendarMI", &TCustomBrowForm::CalendarMI);
  c.Field("AccessFormMI", &TCustomBrowForm::AccessFormMI);
  c.Field("JScriptMI", &TCustomBrowForm::JScriptMI);
  c.Field("OpFormMI", &TCustomBrowForm::OpFormMI);
  c.Field("NewWinAction", &TCustomBrowForm::NewWinAction);
  c.Field("NextWinAction", &TCustomBrowForm::NextWinAction);
  c.Field("PrevWinAction", &TCustomBrowForm::PrevWinAction);
  c.Field("CloseAllAction", &TCustomBrowForm::CloseAllAction);
  c.Field("ExitAction", &TCustomBrowForm::ExitAction);
  c.Method<&TCustomBrowForm::FormCreate>("FormCreate");
  c.Method<&TCustomBrowForm::ClockTimerTimer>("ClockTimerTimer");
  c.Method<&TCustomBrowForm::NextWinActionExecute>("NextWinActionExecute");
  c.Method<&TCustomBrowForm::PrevWinActionExecute>("PrevWinActionExecute");
  c.Method<&TCustomBrowForm::PageControlCloseTabClicked>("PageControlCloseTabClicked");
  c.Method<&TCustomBrowForm::SizeMenuItemClick>("SizeMenuItemClick");
  c.Method<&TCustomBrowForm::StatusBarMouseDown>("StatusBarMouseDown");
  c.Method<&TCustomBrowForm::CloseAllActionExecute>("CloseAllActionExecute");
  c.Method<&TCustomBrowForm::ExitActionExecute>("ExitActionExecute");
  c.Method<&TCustomBrowForm::NewWinActionExecute>("NewWinActionExecute");
  c.Implements<IrStatusPanel>();
}

}  // namespace qel
