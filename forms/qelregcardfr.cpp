/*
 * Puts a grid of registers beside the inherited card grid and passes the current register to the
 * cards as the REGID parameter. HookRegisters chains the frame into the register set's
 * after-scroll event; that handler posts a message, and the message runs ApplyRegisterFilter,
 * which sets both the layout and the parameter. regTable_ and savedAfterScroll_ belong together:
 * they describe one hook, which the destructor undoes.
 */
#include "forms/qelregcardfr.h"

#include "core/qelcls.h"
#include "core/qelunits.h"
#include "data/qeldsutil.h"
#include "forms/qelctrls.h"
#include "grids/qeldbgrids.h"
#include "platform/classes/actions.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/ui/messages.h"
#include "platform/ui/resources.h"

namespace qel {

namespace {

const TFormText regCardFrameText("TRegCardFrame", R"(inherited RegCardFrame: TRegCardFrame
  object RegSplitter: TQELSplitter
    Width = 4
    Align = alLeft
    Visible = False
  end
  object RegGroupBox: TQELFilterGroupBox
    Width = 200
    Align = alLeft
    Caption = 'Реестры'
    Visible = False
  end
  inherited ActionList: TActionList
    object RegViewAction: TAction
      Category = '*\Вид'
      Caption = 'Реестры'
      Checked = True
      Hint = 'Группировать по реестрам'
      ImageIndex = 62
      OnExecute = RegViewActionExecute
    end
  end
end)");

void InitializeQelregcardfr() {
  RegisterClasses({TRegCardFrame::StaticClass()});
  RegisterScriptClasses({TRegCardFrame::StaticClass()});
}
[[maybe_unused]] const bool qelregcardfrRegistered =
    RegisterUnit({UnitRank::frameUnits, "qelregcardfr", &InitializeQelregcardfr, nullptr});

}  // namespace

// Without this the register set would go on calling a destroyed frame. If the set was freed first,
// Notification has cleared regTable_ and there is nothing to restore.
TRegCardFrame::~TRegCardFrame() {
  if (regTable_) {
    regTable_->AfterScroll = savedAfterScroll_;
    regTable_->RemoveFreeNotification(this);
  }
}

void TRegCardFrame::AfterConstruction() {
  TGridFrame::AfterConstruction();
  if (!RegDBGrid && RegGroupBox) {
    RegDBGrid = Create<TQELDBGrid>(this);
    RegDBGrid->SetName("RegDBGrid");
    PlaceFrameGrid(RegDBGrid, RegGroupBox, DBGridPopupMenu);
    RegDBGrid->OnEllipsisClick = EventOf<&TActionFrame::DBGridEllipsisClick>(this);
    // The grid and its group box get the same source; if the lookup gives null, HookRegisters
    // finds no data set and leaves the hook for a later call.
    TDataSource* registers = CurrentRootDataSource("RegCardDM.RegDS");
    RegDBGrid->SetDataSource(registers);
    RegGroupBox->SetDataSource(registers);
  }
  HookRegisters();
}

void TRegCardFrame::Loaded() {
  TGridFrame::Loaded();
  // A second try, for a register set that could not be reached earlier; it does nothing once the
  // hook is in place.
  HookRegisters();
}

void TRegCardFrame::HookRegisters() {
  TDataSet* registers = RegDBGrid ? RegDBGrid->DataSet() : nullptr;
  // Hooking twice would save the frame's own handler as the previous event, and
  // RegTableAfterScroll would then call itself without end.
  if (regTable_ || !registers) return;
  regTable_ = registers;
  regTable_->FreeNotification(this);
  savedAfterScroll_ = regTable_->AfterScroll;
  regTable_->AfterScroll = EventOf<&TRegCardFrame::RegTableAfterScroll>(this);
  // A set that is already open may not scroll again by itself, so its current row is applied at
  // once.
  if (regTable_->Active()) ApplyRegisterFilter();
}

void TRegCardFrame::RegTableAfterScroll(TDataSet* dataSet) {
  if (savedAfterScroll_) savedAfterScroll_(dataSet);
  // Posting lets the scroll finish before the cards are read again. If the row moves from 5 to 7
  // and three messages wait, the first sets the current ID and the others find it unchanged and
  // stop.
  PostMessage(this, AM_REGCARDFILTER);
}

void TRegCardFrame::RegViewActionExecute(TObject*) {
  if (RegViewAction) RegViewAction->SetChecked(!RegViewAction->Checked());
  // Takes the same route as a scroll, so the saved event runs here too although the row has not
  // moved.
  if (regTable_) RegTableAfterScroll(regTable_);
}

void TRegCardFrame::AMRegCardFilter(TMessage&) { ApplyRegisterFilter(); }

void TRegCardFrame::ApplyRegisterFilter() {
  TDataSet* registers = regTable_;
  const bool any = registers && registers->Active() && !registers->IsEmpty();
  // Disabling leaves the check mark alone, so the panel returns by itself when registers appear
  // again.
  if (RegViewAction) RegViewAction->SetEnabled(any);
  const bool shown = any && RegViewAction && RegViewAction->Checked();
  if (RegGroupBox) RegGroupBox->SetVisible(shown);
  if (RegSplitter) {
    RegSplitter->SetVisible(shown);
    // Left-aligned controls are ordered by Left: with the box at 0 and 200 wide the splitter goes
    // to 200, on the box's right side.
    if (RegGroupBox) RegSplitter->SetLeft(RegGroupBox->Left() + RegGroupBox->Width());
  }
  TField* id = registers && registers->Active() ? registers->FindField("ID") : nullptr;
  // Hiding the registers also lifts the restriction: unchecked, empty or closed, the value is
  // unassigned.
  const Variant value = shown && id ? id->AsVariant() : Variant();
  const TFieldType type = id ? id->DataType() : ftInteger;
  TDataSet* cards = DBGrid ? DBGrid->DataSet() : nullptr;
  // An unchanged value ends here, which spares the cards a needless re-read.
  if (!cards || !HasParam(cards, "REGID") || SameParamValueByName(cards, "REGID", value, type)) return;
  SetParamValueByName(cards, "REGID", value, type);
  // An open card set must be reopened to use the new value; a closed one stays closed and keeps it
  // for its next opening.
  if (cards->Active()) {
    cards->Close();
    cards->Open();
  }
}

void TRegCardFrame::Notification(TComponent* component, TOperation operation) {
  TGridFrame::Notification(component, operation);
  if (operation == opRemove && component == regTable_) regTable_ = nullptr;
}

QEL_RTTI(TRegCardFrame) {
  c.Field("RegSplitter", &TRegCardFrame::RegSplitter);
  c.Field("RegGroupBox", &TRegCardFrame::RegGroupBox);
  c.Field("RegViewAction", &TRegCardFrame::RegViewAction);
  c.Method<&TRegCardFrame::RegViewActionExecute>("RegViewActionExecute");
}

QEL_MESSAGES(TRegCardFrame) { m.Handle<&TRegCardFrame::AMRegCardFilter>(AM_REGCARDFILTER); }

}  // namespace qel
