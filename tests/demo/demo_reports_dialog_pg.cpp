// The report side of the demo road's report steps: the parameter dialog of
// a report, worked with the mouse and the keyboard, and the progress window
// of a build. Kept apart from the tree window's headers, whose names the
// report engine's own would meet.
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "core/qelsys.h"
#include "platform/ui/checklst.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/uitest.h"
#include "report/output/dialog/qelLirn_DlgForm.h"
#include "report/output/qelLirn_Progress.h"

namespace qel::demoroad {

namespace {

// Finds the first cell whose variable equals `var`. The loop condition tests `form` too, so a
// component of another class gives null, the same answer as an unknown variable.
TDlgCellControls* DialogCell(TComponent* dialog, const std::string& var) {
  auto* form = ClassOrNil<TDlgForm>(dialog);
  for (int i = 0; form && i < form->CellCount(); ++i)
    if (form->CellControls(i)->Cell()->FVar == var) return form->CellControls(i);
  return nullptr;
}

}  // namespace

bool DemoIsReportDialog(TComponent* subject) { return ClassOrNil<TDlgForm>(subject) != nullptr; }

std::map<std::string, std::string> DemoDialogValues(TComponent* dialog) {
  std::map<std::string, std::string> values;
  auto* form = ClassOrNil<TDlgForm>(dialog);
  for (int i = 0; form && i < form->CellCount(); ++i) {
    TDlgCell* cell = form->CellControls(i)->Cell();
    // Cells with no variable are left out. Should two cells share a variable, the later value
    // stays in the map, while DialogCell finds the earlier cell.
    if (!cell->FVar.empty()) values[cell->FVar] = cell->CurrentValue(false);
  }
  return values;
}

// `item` indexes the group's buttons from 0, as in kDemoDocTypes: 2 clicks the button of "RTF". A
// failed ASSERT returns from this helper alone, so the calling test runs on unless it checks for
// the failure.
void DemoDialogChoose(TComponent* dialog, const std::string& var, int item) {
  TDlgCellControls* cell = DialogCell(dialog, var);
  ASSERT_NE(cell, nullptr) << var;
  auto* group = ClassOrNil<TCustomRadioGroup>(cell->Main());
  ASSERT_NE(group, nullptr) << var;
  SimulateClick(group->Buttons(item));
  Application->ProcessMessages();
}

void DemoDialogCheck(TComponent* dialog, const std::string& var, bool checked) {
  TDlgCellControls* cell = DialogCell(dialog, var);
  ASSERT_NE(cell, nullptr) << var;
  auto* list = ClassOrNil<TCheckListBox>(cell->Main());
  ASSERT_NE(list, nullptr) << var;
  list->SetFocus();
  list->SetItemIndex(0);
  // The space bar toggles, so it is pressed only when the state differs: asking for true on a
  // checked item sends no key. The item is made current first because the key acts on the current
  // one.
  if (list->Checked(0) != checked) SimulateKey(VK_SPACE, {}, ' ', list);
  Application->ProcessMessages();
}

void DemoDialogType(TComponent* dialog, const std::string& var, const std::string& text) {
  TDlgCellControls* cell = DialogCell(dialog, var);
  ASSERT_NE(cell, nullptr) << var;
  auto* edit = ClassOrNil<TCustomEdit>(cell->Main());
  ASSERT_NE(edit, nullptr) << var;
  edit->SetFocus();
  // With the old text selected, the first typed character replaces it; otherwise the new text
  // would be added to the old.
  edit->SelectAll();
  SimulateText(text, edit);
  Application->ProcessMessages();
}

TControl* DemoDialogFirstControl(TComponent* dialog) {
  auto* form = ClassOrNil<TDlgForm>(dialog);
  return form && form->CellCount() > 0 ? form->CellControls(0)->Main() : nullptr;
}

void DemoDialogForward(TComponent* dialog) {
  if (auto* form = ClassOrNil<TDlgForm>(dialog)) SimulateClick(form->Button(buttForward));
}

// A missing form or button also answers false, not only a disabled one.
bool DemoDialogForwardEnabled(TComponent* dialog) {
  auto* form = ClassOrNil<TDlgForm>(dialog);
  return form && form->Button(buttForward) && form->Button(buttForward)->Enabled();
}

std::string DemoDialogText(TComponent* dialog, const std::string& var) {
  TDlgCellControls* cell = DialogCell(dialog, var);
  auto* edit = cell ? ClassOrNil<TCustomEdit>(cell->Main()) : nullptr;
  // The placeholder lets a comparison in a test fail with a readable text that names the variable.
  return edit ? edit->Text() : std::string("<no edit of ") + var + ">";
}

std::string DemoDialogFocus(TComponent* dialog) {
  auto* form = ClassOrNil<TDlgForm>(dialog);
  if (!form) return "<no dialog>";
  TWinControl* focused = FocusedControl();
  if (!focused) return "<nothing>";
  if (GetParentForm(focused) != form) return "<another window: " + std::string(focused->ClassName()) + ">";
  for (int i = 0; i < form->CellCount(); ++i) {
    TDlgCellControls* cell = form->CellControls(i);
    // This test comes before the containment test so that an element focused itself answers with
    // its variable alone; the caption is added only for a control inside it, such as a radio
    // button.
    if (cell->Main() == focused) return cell->Cell()->FVar;
    if (cell->Main()->ContainsControl(focused)) return cell->Cell()->FVar + ": " + focused->Caption();
  }
  // The focus is in this dialog but in none of its cells, which leaves its buttons.
  return focused->Caption();
}

void DemoDialogPress(Word key, TShiftState shift) {
  SimulateKey(key, shift, key == VK_SPACE ? ' ' : '\0');
  Application->ProcessMessages();
}

// Null means no visible form bears the title yet; WatchProgress then simply tries again at the
// next record.
TCustomForm* DemoProgressWindow() {
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TCustomForm* form = Screen->Forms(i);
    if (form->Caption() == "Прогресс построения" && form->Visible()) return form;
  }
  return nullptr;
}

namespace {
TLirnProgressFrame* ProgressFrame(TCustomForm* window) {
  for (int i = 0; window && i < window->ComponentCount(); ++i)
    if (auto* frame = ClassOrNil<TLirnProgressFrame>(window->Components(i))) return frame;
  return nullptr;
}
}  // namespace

TControl* DemoProgressState(TCustomForm* window) {
  TLirnProgressFrame* frame = ProgressFrame(window);
  return frame ? frame->lbState : nullptr;
}

void DemoProgressBreak(TCustomForm* window) {
  if (TLirnProgressFrame* frame = ProgressFrame(window)) SimulateClick(frame->butBreak);
}

void DemoWatchBuildRecords(std::function<void()> watch) {
  // Keeps the build's own handler between calls. It is saved only while empty, so a second watch
  // replaces the first instead of wrapping it.
  static std::function<void(TRF*)> refresh;
  if (!refresh) refresh = LirnServices().UpdateProgress;
  if (!watch) {
    LirnServices().UpdateProgress = refresh;
    // Emptied so that the next watch saves whatever handler is installed then.
    refresh = nullptr;
    return;
  }
  // `next` is a copy, so the handler does not depend on the static variable. `watch` stays
  // installed until a call with an empty function, so whatever it refers to must live until then.
  LirnServices().UpdateProgress = [watch = std::move(watch), next = refresh](TRF* run) {
    watch();
    next(run);
  };
}

}  // namespace qel::demoroad
