/*
 * Lays out two read-only grids side by side and switches them on and off together with their data.
 * AfterConstruction creates the grids once the form text has made their group boxes, and binds
 * them to the card module's sources. From then on ViewCardActionExecute does the work: it flips
 * the parent's visibility and derives from it the state of the data sets, the source clients and
 * the action's check mark. The card module must be reachable from the current root when the frame
 * is constructed, because the sources are looked up only then.
 */
#include "forms/qelcardfr.h"

#include "core/qelcls.h"
#include "core/qelunits.h"
#include "data/qeldatasource.h"
#include "forms/qelctrls.h"
#include "forms/qelgridfr.h"
#include "grids/qeldbgrids.h"
#include "platform/classes/actions.h"
#include "platform/db/dataset.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/resources.h"

namespace qel {

namespace {

const TFormText cardFrameText("TCardFrame", R"(inherited CardFrame: TCardFrame
  inherited GroupBox: TQELFilterGroupBox
    Width = 240
    Align = alLeft
    Caption = '&'
  end
  object EventsSplitter: TQELSplitter
    Width = 4
    Align = alLeft
  end
  object OperPanel: TPanel
    Align = alClient
    BevelOuter = bvNone
    object EventsGroupBox: TQELFilterGroupBox
      Align = alClient
      Caption = '&'
    end
  end
  inherited ActionList: TActionList
    inherited ViewFrameAction: TAction
      ImageIndex = 501
    end
    object ViewCardAction: TAction
      Category = '*\Вид'
      AutoCheck = True
      Caption = 'Резолюции'
      Hint = 'Скрыть/отобразить состояния и резолюции'
      ImageIndex = 501
      OnExecute = ViewCardActionExecute
    end
  end
end)");

void InitializeQelcardfr() {
  RegisterClasses({TCardFrame::StaticClass()});
  RegisterScriptClasses({TCardFrame::StaticClass()});
}
[[maybe_unused]] const bool qelcardfrRegistered =
    RegisterUnit({UnitRank::frameUnits, "qelcardfr", &InitializeQelcardfr, nullptr});

constexpr TQELDBGridOptions kCardGridOptions{dgTitles,   dgIndicator,     dgColumnResize, dgColLines,
                                             dgRowLines, dgConfirmDelete, dgCancelOnExit};

// The owner frees the grid, while the parent only determines where it appears. Alignment to the
// client area makes it fill its group box.
TQELDBGrid* PlaceCardGrid(TComponent* owner, TWinControl* parent, const char* name, const char* hint,
                          const char* sourcePath) {
  auto* grid = Create<TQELDBGrid>(owner);
  grid->SetName(name);
  grid->SetParent(parent);
  grid->SetAlign(alClient);
  grid->SetOptions(kCardGridOptions);
  grid->SetReadOnly(true);
  grid->SetHint(hint);
  grid->SetDataSource(CurrentRootDataSource(sourcePath));
  return grid;
}

// The cast covers a missing grid, a grid without a source and a source of another class; in each
// case nothing happens.
void SetCardClient(TQELDBGrid* grid, TComponent* client, bool attached) {
  if (auto* source = dynamic_cast<TQELDataSource*>(grid ? grid->DataSource() : nullptr))
    source->SetClientAttached(client, attached);
}

TDataSet* CardGridData(TQELDBGrid* grid) { return grid ? grid->DataSet() : nullptr; }

}  // namespace

void TCardFrame::AfterConstruction() {
  TGroupBoxFrame::AfterConstruction();
  // A grid that already exists is kept, and a missing group box means no grid; the other methods
  // accept nil for either one.
  if (!StatesDBGrid && GroupBox)
    StatesDBGrid = PlaceCardGrid(this, GroupBox, "StatesDBGrid", "Перечень состояний документа", "CardDM.StateDS");
  if (!EventsDBGrid && EventsGroupBox)
    EventsDBGrid = PlaceCardGrid(this, EventsGroupBox, "EventsDBGrid", "Перечень резолюций", "CardDM.EventDS");
}

// Without a parent the frame counts as hidden, so both lists are closed and their sources
// released.
void TCardFrame::ViewCardActionExecute(TObject*) {
  if (EventsDBGrid) EventsDBGrid->SetHiddenFields("SENDER_NAME");
  TWinControl* parent = Parent();
  if (parent) parent->SetVisible(!parent->Visible());
  // Read back after the switch: a parent that was visible is now hidden, so shown is false and the
  // lists stay closed.
  const bool shown = parent && parent->Visible();
  TDataSet* events = CardGridData(EventsDBGrid);
  TDataSet* states = CardGridData(StatesDBGrid);
  // Both lists are closed even when the frame is about to appear, so showing it always fetches
  // fresh rows. The resolutions go first because they depend on the states.
  if (events) events->Close();
  if (states) states->Close();
  if (shown) {
    // Master before detail: the resolutions take their parameters from the current state row,
    // which must exist when they open.
    if (states) states->Open();
    if (events) events->Open();
  }
  SetCardClient(StatesDBGrid, this, shown);
  SetCardClient(EventsDBGrid, this, shown);
  // Set explicitly because AutoCheck flips the mark by itself; this ties it to the real
  // visibility.
  if (ViewCardAction) ViewCardAction->SetChecked(shown);
}

// The two grids are not listed, as they are created in code and not read from the form text.
QEL_RTTI(TCardFrame) {
  c.Field("EventsSplitter", &TCardFrame::EventsSplitter);
  c.Field("OperPanel", &TCardFrame::OperPanel);
  c.Field("EventsGroupBox", &TCardFrame::EventsGroupBox);
  c.Field("ViewCardAction", &TCardFrame::ViewCardAction);
  c.Method<&TCardFrame::ViewCardActionExecute>("ViewCardActionExecute");
}

}  // namespace qel
