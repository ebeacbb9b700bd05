/*
 * Runs the card page on which a document's resolutions and their receivers are edited and the
 * document is moved to its next state. Showing the page finds the data sets through the grids and
 * their master sources, attaches the lists and hooks the resolutions' events. A posted resolution
 * leads to CheckState, which asks the user and then either makes the transition or takes the
 * resolution back. Flags keep the page's own scrolling and posting from starting that path again.
 * The lists may be freed before the page, so it watches them and clears its pointers when they go.
 */
#include "forms/qelwizcardf.h"

#include <algorithm>
#include <memory>

#include "core/qelcls.h"
#include "core/qelmessages.h"
#include "core/qelunits.h"
#include "data/qeldatasource.h"
#include "data/qeldbintf.h"
#include "data/qeldsutil.h"
#include "data/qelfieldutil.h"
#include "data/qellib.h"
#include "forms/qelActnCtrls.h"
#include "forms/qelaccessctrls.h"
#include "forms/qelcardletters.h"
#include "forms/qelctrls.h"
#include "forms/qeldllintf.h"
#include "grids/qeldbgrids.h"
#include "platform/classes/actions.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/rtl/format.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/menus.h"
#include "platform/ui/resources.h"

namespace qel {

namespace {

// Colours: 14155735 the light green of the receivers, 15793151 cream, 11368280
// the button row's blue, on which the next state is written; the spacer is a
// gap, drawn as nothing.
const TFormText wizCardFormText("TWizCardForm", R"(inherited WizCardForm: TWizCardForm
  inherited ButtomPanel: TPanel
    object NextStateBtn: TQELSpeedButton
      Align = alLeft
      Width = 88
      Caption = 'Переход'
      Hint = 'Переход в следующее состояние'
      ShowHint = True
      Visible = False
      OnClick = NextStateBtnClick
    end
    object Shape1c: TShape
      Align = alLeft
      Width = 12
      Brush.Style = bsClear
      Pen.Style = psClear
    end
    object NextStatePanel: TPanel
      Align = alClient
      BevelOuter = bvNone
      Color = 11368280
      Hint = 'Следующее состояние'
      ShowHint = True
      ParentFont = False
      Font.Color = 15793151
      Font.Height = -16
      Font.Style = [fsBold]
    end
  end
  object OperPanel: TPanel
    Top = 240
    Height = 160
    Align = alBottom
    BevelOuter = bvNone
    object CardPageControl: TPageControl
      Height = 28
      Align = alBottom
      TabPosition = tpBottom
      OnChange = CardPageControlChange
      OnChanging = CardPageControlChanging
      OnMouseDown = CardPageControlMouseDown
      OnMouseUp = CardPageControlMouseUp
      object EventsTabSheet: TTabSheet
        Caption = 'Резолюции'
        Hint = 'Перечень резолюций и их авторов'
        ImageIndex = 501
      end
      object BasedTabSheet: TTabSheet
        Caption = 'Приложения'
        Hint = 'Перечень документов-приложений, ссылающихся на данный документ'
        ImageIndex = 558
      end
    end
    object Panel2: TPanel
      Height = 2
      Align = alTop
      BevelOuter = bvNone
    end
    object AllGridsPanel: TPanel
      Align = alClient
      BevelOuter = bvNone
      object EventsPanel: TPanel
        Align = alClient
        BevelOuter = bvNone
        object EventsGroupBox: TQELFilterGroupBox
          Align = alClient
          DataSource = CardDM.EventDS
          object EventsDBGrid: TQELDBGrid
            DataSource = CardDM.EventDS
          end
          object Splitter1: TQELSplitter
            Width = 4
            Align = alLeft
          end
          object NextEventsDBGrid: TQELDBGrid
            DataSource = CardDM.NextEventsDS
          end
        end
      end
      object BasedPanel: TPanel
        Align = alClient
        BevelOuter = bvNone
        Visible = False
        object ChildDBGrid: TQELDBGrid
          DataSource = CardDM.ChildDS
          ReadOnly = True
        end
      end
    end
  end
  object EventsSplitter: TQELSplitter
    Top = 236
    Height = 4
    Align = alBottom
  end
  inherited RootPopupMenu: TPopupMenu
    OnPopup = PopupMenuPopup
    object AddSendersMI: TMenuItem
      Caption = 'Добавить получателей по умолчанию'
      OnClick = AddSendersMIClick
    end
  end
end)");

void InitializeQelwizcardf() {
  RegisterClasses({TWizCardForm::StaticClass()});
  RegisterScriptClasses({TWizCardForm::StaticClass()});
}
[[maybe_unused]] const bool qelwizcardfRegistered =
    RegisterUnit({UnitRank::frameUnits, "qelwizcardf", &InitializeQelwizcardf, nullptr});

// Equals the height of the page control in the form text, so the collapsed area shows the tabs and
// nothing else.
constexpr Integer kCollapsedTabArea = 28;
constexpr const char* kCardReadOnlyFields = "*;EVENT_NAME;SENDER_NAME";

// Uses the data set unchecked, as does the integer reader below: callers test it beforehand.
std::string CardFieldText(TDataSet* dataSet, const char* name) { return dataSet->FieldByName(name)->AsString(); }

Integer CardFieldInteger(TDataSet* dataSet, const char* name) {
  return dataSet->FieldByName(name)->AsInteger();
}

// The text before the first blank.
std::string CardFirstWord(const std::string& text) { return text.substr(0, text.find(' ')); }

// Null counts as closed, so members cleared by Notification can be passed as they are.
bool CardDataOpen(TDataSet* dataSet) { return dataSet && dataSet->Active(); }

// Raises a flag for the time of a scope, and drops it also when the scope
// is left by an exception.
class TCardFlagGuard {
public:
  // Keeps the former value instead of assuming false: a guard nested in another on the same flag
  // leaves it raised for the outer one.
  explicit TCardFlagGuard(bool& flag) : flag_(flag), saved_(flag) { flag_ = true; }
  ~TCardFlagGuard() { flag_ = saved_; }
  // A copy would restore the flag a second time, at the end of its own life.
  TCardFlagGuard(const TCardFlagGuard&) = delete;
  TCardFlagGuard& operator=(const TCardFlagGuard&) = delete;

private:
  bool& flag_;
  bool saved_;
};

// Runs a statement of the procedures on the alias "QEL".
void ExecCardStatement(const std::string& sql) {
  // Made without an owner, so this pointer alone frees the query, also when the statement raises
  // an exception.
  std::unique_ptr<TDataSet> query(NewQueryDataSet(nullptr));
  if (!query) throw Exception("Нет фабрики наборов данных");
  SetDataSetListID(query.get(), "QEL");
  SetQuerySQL(query.get(), sql);
  ExecQuerySQL(query.get());
}

}  // namespace

// ==== Construction ===========================================================================

TWizCardForm::~TWizCardForm() {
  // The resolutions outlive the page: they must not call it once it is gone.
  if (events_) {
    // Another page may have put its own handler on the same data set since; only a handler that
    // still points to this page is removed.
    if (events_->AfterScroll.Method().Data == this) events_->AfterScroll = {};
    if (events_->AfterPost.Method().Data == this) events_->AfterPost = {};
  }
  // Takes back each notification that RememberSources asked for. A newly watched member has to be
  // added here and in Notification too.
  for (TComponent* kept : std::initializer_list<TComponent*>{eventsSource_, receiversSource_, childSource_,
                                                             statesSource_, events_, receivers_, child_, states_,
                                                             object_})
    if (kept) kept->RemoveFreeNotification(this);
}

void PlaceCardPageGrid(TQELDBGrid* grid, TAlign align, const char* hint) {
  if (!grid) return;
  grid->SetAlign(align);
  grid->SetHint(hint);
  // A null Boolean shows as nothing, not as false.
  grid->SetNullIsFalse(false);
}

void TWizCardForm::AfterConstruction() {
  TWizForm::AfterConstruction();
  // The data grids publish none of a control's own properties: their place,
  // colour and events are given here.
  PlaceCardPageGrid(EventsDBGrid, alLeft, "Перечень резолюций");
  PlaceCardPageGrid(NextEventsDBGrid, alClient, "Перечень получателей резолюций");
  PlaceCardPageGrid(ChildDBGrid, alClient, "Перечень связываемых документов");
  // The splitter publishes no double click.
  if (EventsSplitter) EventsSplitter->OnDblClick = EventOf<&TWizCardForm::EventsSplitterDblClick>(this);
  if (NextEventsDBGrid) {
    NextEventsDBGrid->SetColor(14155735);
    NextEventsDBGrid->OnDblClick = EventOf<&TWizCardForm::NextEventsDBGridDblClick>(this);
  }
  if (EventsDBGrid) {
    EventsDBGrid->SetHiddenFields("SENDER_NAME");
    EventsDBGrid->SetReadOnlyFields(kCardReadOnlyFields);
  }
  if (NextEventsDBGrid) NextEventsDBGrid->SetReadOnlyFields(kCardReadOnlyFields);
}

void TWizCardForm::FormCreate(TObject* sender) {
  TWizForm::FormCreate(sender);
  // With no page active, a first click on either tab counts as a change of page, which shows its
  // panel and expands the area. Until then AttachVisibleTabSources has nothing to attach.
  if (CardPageControl) CardPageControl->SetActivePage(nullptr);
}

void TWizCardForm::Watch(TComponent* component) {
  if (component) component->FreeNotification(this);
}

// Gives null unless the source is of the library's own class and has a data set, so a remembered
// source comes with its data.
TQELDataSource* TWizCardForm::GridSource(TQELDBGrid* grid) {
  auto* source = grid ? dynamic_cast<TQELDataSource*>(grid->DataSource()) : nullptr;
  return source && source->DataSet() ? source : nullptr;
}

// ==== Showing ================================================================================

void TWizCardForm::FormShow(TObject* sender) {
  // Stays raised for the whole method: the scrolling caused by opening and locating below must not
  // reach EventsAfterScroll's work.
  TCardFlagGuard showing(showing_);
  TWizForm::FormShow(sender);
  eventsMuted_ = false;
  SetEventsWidth();
  for (TPanel* panel : {EventsPanel, BasedPanel})
    if (panel) panel->SetAlign(alClient);

  // The saved height is 0 only before the first collapse. A page shown again keeps the tab area as
  // the user left it.
  if (savedOperHeight_ == 0) CollapseTabArea();
  // Everything below works on the members filled here, so this has to come first.
  RememberSources();

  // Resolutions and receivers left open while their states are closed would show old rows; closed
  // here, they are opened after the states.
  if (states_ && !states_->Active()) {
    if (events_) events_->Close();
    if (receivers_) receivers_->Close();
  }
  // The states are the master list and are attached before the resolutions and receivers that
  // depend on them.
  AttachOnce(statesSource_);
  if (CardDataOpen(states_)) {
    const Variant document = states_->FieldByName("BASEID")->Value();
    // Moves to the state row whose ID equals the current row's BASEID; the flag read next is taken
    // from that row. Only "T" makes the receivers editable, and without open states they are
    // read-only.
    states_->Locate("ID", document, {});
    receiversChoosable_ = CardFieldText(states_, "SELRECEIV") == "T";
  } else {
    receiversChoosable_ = false;
  }
  if (NextEventsDBGrid) NextEventsDBGrid->SetReadOnly(!receiversChoosable_);

  if (events_) {
    // The handlers are set at each showing, since the data set may have served another page in
    // between.
    events_->BeforeScroll = {};
    events_->AfterScroll = EventOf<&TWizCardForm::EventsAfterScroll>(this);
    events_->AfterPost = EventOf<&TWizCardForm::EventsAfterPost>(this);
  }

  // An expanded area needs the lists of its current tab, which can include the child documents.
  // The resolutions and receivers are attached in any case below; AttachOnce makes the overlap
  // harmless.
  if (!collapsed_) AttachVisibleTabSources();
  AttachOnce(eventsSource_);
  AttachOnce(receiversSource_);
  if (TXQELFormRefs* refs = SelectionRefs()) refs->UpdateActions();

  // Has to follow the attaching of the states: it takes the document from them and does nothing
  // while they are closed.
  AskViewingNotice();

  SetEventsWidth();
  if (docAdminForm_) {
    // In this mode resolutions cannot be edited, so the button, hidden in the form text, becomes
    // the way to the next state. The caption set below is also what its question quotes.
    if (EventsDBGrid) EventsDBGrid->SetReadOnly(true);
    if (NextStateBtn) NextStateBtn->SetVisible(true);
    if (NextStatePanel && CardDataOpen(events_))
      NextStatePanel->SetCaption(events_->FieldByName("NEXTSTATENAME")->DisplayText());
  }
}

void TWizCardForm::RememberSources() {
  // Takes the source and data members by reference, so one call fills a pair. A grid without a
  // usable source sets both to null.
  auto remember = [this](TQELDataSource*& source, TDataSet*& data, TQELDBGrid* grid) {
    source = GridSource(grid);
    data = source ? source->DataSet() : nullptr;
    Watch(source);
    Watch(data);
  };
  remember(eventsSource_, events_, EventsDBGrid);
  remember(receiversSource_, receivers_, NextEventsDBGrid);
  remember(childSource_, child_, ChildDBGrid);
  // The states are the resolutions' master, the object the states'.
  TDataSource* statesSource = events_ ? events_->DataSource() : nullptr;
  // A master source of another class leaves this member null, and so never attached, while its
  // data set is still used as the states.
  statesSource_ = dynamic_cast<TQELDataSource*>(statesSource);
  states_ = statesSource ? statesSource->DataSet() : nullptr;
  TDataSource* objectSource = states_ ? states_->DataSource() : nullptr;
  object_ = objectSource ? objectSource->DataSet() : nullptr;
  Watch(statesSource_);
  Watch(states_);
  Watch(object_);
}

// The list of attached sources keeps the calls in balance: however often the page asks, a source
// gets one attach until it is detached.
void TWizCardForm::AttachOnce(TQELDataSource* source) {
  if (!source || std::find(attached_.begin(), attached_.end(), source) != attached_.end()) return;
  attached_.push_back(source);
  source->AttachClient(this);
}

// A source that this page did not attach, or has already let go, is skipped.
void TWizCardForm::DetachOnce(TQELDataSource* source) {
  auto found = std::find(attached_.begin(), attached_.end(), source);
  if (!source || found == attached_.end()) return;
  attached_.erase(found);
  source->DetachClient(this);
}

// Asks whether to record that the user has seen the document. The question is switched on by a
// setting: when the setting or the parameters are absent, the value is "0" and nothing is asked.
void TWizCardForm::AskViewingNotice() {
  IrParams* params = RootEnv ? RootEnv->Params.Get() : nullptr;
  const std::string confirm = params ? params->ReadString("Confirm", "OpenCardEvent", "0") : std::string("0");
  if (confirm == "0" || !CardDataOpen(states_)) return;
  const Integer document = CardFieldInteger(states_, "BASEID");
  std::unique_ptr<TDataSet> test(NewSelectProcDataSet(nullptr));
  if (!test) return;
  SetDataSetListID(test.get(), "QEL");
  SetProcName(test.get(), "FP_TESTVIEWDOC");
  SetProcParamsText(test.get(), IntToStr(document));
  test->Open();
  // An empty answer counts as already viewed, so the user is not asked.
  const bool viewed = test->IsEmpty() || test->FieldByName("VIEWFLAG")->AsBoolean();
  // Frees the test query before the question, so that it is not held open while the user decides.
  test.reset();
  if (viewed || AskYesNo("Известить об ознакомлении с документом?") != mrYes) return;
  ExecCardStatement("EXEC FP_SETVIEWFLAG " + IntToStr(document));
  // Reached only after a Yes; reads the resolutions again so that they show what the statement
  // changed.
  RefreshDataSet(events_);
}

void TWizCardForm::SetEventsWidth() {
  // Multiplies before dividing, as integer 3 / 5 would be 0. A box 501 wide gives 1503 / 5 = 300.
  if (EventsDBGrid && EventsGroupBox) EventsDBGrid->SetWidth(EventsGroupBox->Width() * 3 / 5);
}

// Callers rely on this test to read all four data sets without further checks.
bool TWizCardForm::RouteOpen() const {
  return CardDataOpen(events_) && CardDataOpen(receivers_) && CardDataOpen(states_) && CardDataOpen(object_);
}

void TWizCardForm::EventsAfterScroll(TDataSet*) {
  if (eventsMuted_ || showing_ || !RouteOpen()) return;
  SetEventsWidth();
}

// ==== Closing ================================================================================

void TWizCardForm::FormClose(TObject* sender, TCloseAction& action) {
  // The base class goes first because it may change the action, which decides below whether the
  // lists are let go.
  TWizForm::FormClose(sender, action);
  // A page kept open keeps its lists.
  if (action != caNone) DetachSources();
}

// Lets go of the receivers and resolutions before the states they depend on, the reverse of the
// order in FormShow.
void TWizCardForm::DetachSources() {
  DetachOnce(receiversSource_);
  DetachOnce(eventsSource_);
  DetachOnce(statesSource_);
  DetachOnce(childSource_);
}

void TWizCardForm::Notification(TComponent* component, TOperation operation) {
  TWizForm::Notification(component, operation);
  if (operation != opRemove) return;
  // Takes the dying source out of the attached list too, or a later DetachOnce would call it. The
  // component is only compared here, never used.
  std::erase_if(attached_, [component](TQELDataSource* source) { return source == component; });
  for (TQELDataSource** source : {&eventsSource_, &receiversSource_, &childSource_, &statesSource_})
    if (*source == component) *source = nullptr;
  for (TDataSet** data : {&events_, &receivers_, &child_, &states_, &object_})
    if (*data == component) *data = nullptr;
}

// ==== The tab area ===========================================================================

void TWizCardForm::CollapseTabArea() {
  // A disabled splitter marks an area that is already collapsed. Returning here keeps a second
  // call from saving the collapsed height of 28 as the height to restore.
  if (!EventsSplitter || !EventsSplitter->Enabled() || !OperPanel) return;
  EventsSplitter->SetEnabled(false);
  if (AllGridsPanel) AllGridsPanel->SetVisible(false);
  // The strip that parts the tabs from the grids goes with the grids: the
  // collapsed area is the tab strip's height, which it would lie over.
  if (Panel2) Panel2->SetVisible(false);
  // Must be read before the height is set: with the form text's sizes 160 is kept and 28 takes its
  // place.
  savedOperHeight_ = OperPanel->Height();
  OperPanel->SetHeight(kCollapsedTabArea);
  // Bottom-aligned controls are stacked by their position, so the tops are set anew from the
  // splitter down. With the form text's numbers the area starts at 236 + 4 = 240 and the buttons
  // at 240 + 28 = 268.
  OperPanel->SetTop(EventsSplitter->Top() + EventsSplitter->Height());
  if (ButtomPanel) ButtomPanel->SetTop(OperPanel->Top() + OperPanel->Height());
  collapsed_ = true;
  // Lets pending messages through, so other handlers can run inside this call. The height and the
  // collapsed flag are therefore set before it.
  Application->ProcessMessages();
}

void TWizCardForm::ExpandTabArea() {
  if (!OperPanel || !EventsSplitter) return;
  // Zero means that the area was never collapsed, and its present height is kept.
  if (savedOperHeight_ > 0) OperPanel->SetHeight(savedOperHeight_);
  EventsSplitter->SetEnabled(true);
  if (AllGridsPanel) AllGridsPanel->SetVisible(true);
  if (Panel2) Panel2->SetVisible(true);
  // The splitter stays above the area, the buttons below it.
  OperPanel->SetTop(EventsSplitter->Top() + EventsSplitter->Height());
  if (ButtomPanel) ButtomPanel->SetTop(OperPanel->Top() + OperPanel->Height());
  collapsed_ = false;
  // Lists of the chosen tab that stayed unattached while the area was collapsed are attached now.
  AttachVisibleTabSources();
}

// The test for null keeps a missing sheet from matching a sheet member that is null as well.
TPanel* TWizCardForm::TabPanel(TTabSheet* sheet) {
  if (sheet && sheet == EventsTabSheet) return EventsPanel;
  if (sheet && sheet == BasedTabSheet) return BasedPanel;
  return nullptr;
}

// Attaches only lists that are still closed. With no active page, as after creation, there is
// nothing to do.
void TWizCardForm::AttachVisibleTabSources() {
  TTabSheet* sheet = CardPageControl ? CardPageControl->ActivePage() : nullptr;
  if (!sheet) return;
  if (sheet == EventsTabSheet) {
    if (!CardDataOpen(events_)) AttachOnce(eventsSource_);
    if (!CardDataOpen(receivers_)) AttachOnce(receiversSource_);
  } else if (sheet == BasedTabSheet) {
    if (!CardDataOpen(child_)) AttachOnce(childSource_);
  }
}

// Shows the panel that belongs to the chosen tab and hides the other, since both fill the same
// client area.
void TWizCardForm::CardPageControlChange(TObject*) {
  TTabSheet* chosen = CardPageControl ? CardPageControl->ActivePage() : nullptr;
  if (CardPageControl)
    for (int i = 0; i < CardPageControl->PageCount(); ++i)
      if (TPanel* panel = TabPanel(CardPageControl->Pages(i))) panel->SetVisible(CardPageControl->Pages(i) == chosen);
  AttachVisibleTabSources();
  if (collapsed_) ExpandTabArea();
  // A click that changed the page must not toggle the area as well: with the flag down, the
  // mouse-up returns early.
  tabPressed_ = false;
}

// Leaves the permission flag as it came. The form text names this handler, so it has to exist.
void TWizCardForm::CardPageControlChanging(TObject*, bool&) {}

void TWizCardForm::CardPageControlMouseDown(TObject*, TMouseButton, TShiftState, Integer, Integer) {
  tabPressed_ = true;
}

// Gets past the first test only when the press did not change the page, that is, on a click on the
// tab already chosen; this collapses or expands the area.
void TWizCardForm::CardPageControlMouseUp(TObject*, TMouseButton, TShiftState, Integer, Integer) {
  if (!tabPressed_) return;
  tabPressed_ = false;
  if (collapsed_)
    ExpandTabArea();
  else
    CollapseTabArea();
}

void TWizCardForm::EventsSplitterDblClick(TObject*) { CollapseTabArea(); }

// ==== Receivers ==============================================================================

void TWizCardForm::PopupMenuPopup(TObject*) {
  // The receivers grid must have the focus and open data. A row with an ID can then be copied,
  // while a row with ID 0 offers the default receivers instead.
  const bool onReceivers = NextEventsDBGrid && ActiveControl() == NextEventsDBGrid && CardDataOpen(receivers_);
  const bool hasID = onReceivers && CardFieldInteger(receivers_, "ID") != 0;
  if (CopyRecAction) CopyRecAction->SetEnabled(hasID);
  // An empty list also reads as ID 0, so the end-of-data test is needed to keep the command hidden
  // there. The null check on the receivers is already part of the first flag.
  if (AddSendersMI) AddSendersMI->SetVisible(onReceivers && !hasID && !receivers_->Eof());
}

void TWizCardForm::WizCopyRecMIClick(TObject* sender) {
  // Repeats the menu's conditions, so the command does not depend on the menu having been opened
  // first.
  if (!NextEventsDBGrid || ActiveControl() != NextEventsDBGrid || !CardDataOpen(receivers_)) return;
  if (CardFieldInteger(receivers_, "ID") == 0) return;
  TWizForm::WizCopyRecMIClick(sender);
}

void TWizCardForm::AddSendersMIClick(TObject*) {
  if (!CardDataOpen(states_) || !CardDataOpen(receivers_)) return;
  // Document 12, state type 3 and document type 7 give "EXEC FP_CARDEVENTS_CREATE 12,3,7". The
  // values are read as integers, so no quoting is needed.
  const std::string sql = "EXEC FP_CARDEVENTS_CREATE " + IntToStr(CardFieldInteger(states_, "BASEID")) + "," +
                          IntToStr(CardFieldInteger(receivers_, "STATETYPEID")) + "," +
                          IntToStr(CardFieldInteger(receivers_, "DOCTYPEID"));
  // The receivers hold changes now: the list must be read anew.
  if (auto table = IntfOf<ITableDesc>(receivers_)) table->SetUpdated(true);
  ExecCardStatement(sql);
  RefreshDataSet(receivers_);
}

// For a receiver row with ID 0, looks for a resolution type whose name starts with the same word
// as the receiver's job and sets it on the resolutions. A job "Head of office" thus matches a type
// "Head approves".
void TWizCardForm::NextEventsDBGridDblClick(TObject*) {
  if (!CardDataOpen(receivers_) || !CardDataOpen(events_)) return;
  if (CardFieldInteger(receivers_, "ID") != 0) return;
  const std::string job = CardFirstWord(CardFieldText(receivers_, "JOBNAME"));
  // The types come from the lookup list behind the resolution's name field; without one the rows
  // stay as they are and only the final check runs.
  TDataSet* types = events_->FieldByName("EVENT_NAME")->LookupDataSet();
  if (types) {
    if (!types->Active()) types->Open();
    // Each Post in the loop would otherwise run CheckState and ask the user once per resolution.
    // The guard ends with this block, and one check follows after it.
    TCardFlagGuard muted(eventsMuted_);
    struct {
      const char* param;
      const char* field;
    } const params[] = {{"CEVTID", "ETYPEID"}, {"DOCTYPEID", "DOCTYPEID"}, {"STATETYPEID", "STATETYPEID"},
                        {"SENDER", "SENDER"}};
    for (events_->First(); !events_->Eof(); events_->Next()) {
      for (const auto& p : params) {
        TField* field = events_->FieldByName(p.field);
        // The types depend on the resolution, so their parameters are set and the list read again
        // for each row. Parameter and field share a name except in the first pair, where CEVTID is
        // filled from ETYPEID.
        AssignDataSetParam(types, p.param, field->Value(), field->DataType());
      }
      RefreshDataSet(types);
      for (types->First(); !types->Eof(); types->Next()) {
        if (CardFirstWord(CardFieldText(types, "EVENTNAME")) != job) continue;
        events_->Edit();
        events_->FieldByName("ETYPEID")->SetValue(types->FieldByName("EVTID")->Value());
        events_->Post();
        // The first matching type wins; a resolution without a match is left unchanged.
        break;
      }
    }
  }
  CheckState();
}

// ==== Moving the document on =================================================================

void TWizCardForm::EventsAfterPost(TDataSet*) {
  // Posts made by the page itself, in the double click and in RevertResolution, must not ask the
  // question again.
  if (eventsMuted_) return;
  CheckState();
}

// Puts the name of the next state in brackets on a line of its own. Reads both data sets
// unchecked, so the route has to be open.
std::string TWizCardForm::NextStateQuestion() {
  const std::string question = CardFieldText(states_, "GOTOADMIN") == "T"
                                   ? "Передать администратору документооборота для перевода в следующее состояние?"
                                   : "Сохранить изменения и перейти в следующее состояние?";
  return question + "\r(" + CardFieldText(events_, "NEXTSTATENAME") + ")";
}

void TWizCardForm::CheckState() {
  // Saving and asking below can lead back here through the post event; the flag makes such an
  // inner call return at once.
  if (checking_ || !RouteOpen()) return;
  TCardFlagGuard checking(checking_);
  // The receivers are saved before the next state is read, so pending edits are stored whichever
  // answer follows.
  PostDataSet(receivers_);
  // Zero means that the resolution leads to no other state, and there is nothing to ask.
  if (CardFieldInteger(events_, "NEXTSTATE") == 0) return;
  if (AskYesNo(NextStateQuestion()) == mrYes)
    DoStateTransition();
  else
    RevertResolution();
}

// Undoes the choice after a No: the type goes back to the one held in EVTID and the date is
// cleared. The posting is muted, as it is no new decision by the user.
void TWizCardForm::RevertResolution() {
  TCardFlagGuard muted(eventsMuted_);
  events_->Edit();
  events_->FieldByName("ETYPEID")->SetValue(events_->FieldByName("EVTID")->Value());
  events_->FieldByName("ADATE")->Clear();
  events_->Post();
}

void TWizCardForm::NextStateBtnClick(TObject*) {
  RunCommandOnce([this] {
    // Quotes the caption that FormShow wrote; a form without the panel shows empty brackets.
    const std::string target = NextStatePanel ? NextStatePanel->Caption() : std::string();
    if (AskYesNo("Сохранить изменения и перейти в следующее состояние?\r(" + target + ")") == mrYes)
      DoStateTransition();
  });
}

void TWizCardForm::DoStateTransition() {
  if (!RouteOpen()) return;
  // A state marked "T" is moved on by the administrator: only the administrator's form makes the
  // transition then, and another page just refreshes the object and closes.
  if (CardFieldText(states_, "GOTOADMIN") != "T" || docAdminForm_) {
    // The ID of the state being left and the number of the next one are read before Insert, which
    // makes the new row current.
    const Variant left = states_->FieldByName("ID")->Value();
    const Integer newState = CardFieldInteger(events_, "NEXTSTATE");
    states_->Insert();
    states_->FieldByName("TYPEID")->SetAsInteger(newState);
    states_->Post();
    states_->First();
    // Goes back to the state that was left: its flag, not that of the new state, decides whether
    // letters are written. If the row is no longer found, none are.
    if (states_->Locate("ID", left, {}) && CardFieldText(states_, "NOTIFYMAIL") == "T")
      WriteCardLetters(newState, object_, receivers_);
    Close();
    // The object may have gone with the lists the page let go of.
    if (object_) {
      // The transition has been made, so the object's pending next state is cleared and saved.
      ClearField(object_->FieldByName("NEXTSTATE"));
      PostDataSet(object_);
    }
    Close();
  } else {
    RefreshDataSet(object_);
    Close();
  }
  // Commits last, after both branches have finished their work. The early return for a closed
  // route does not commit.
  if (RootEnv && RootEnv->TrnCtrl) RootEnv->TrnCtrl->Commit();
}

// ==== Published members ======================================================================

QEL_RTTI(TWizCardForm) {
  // Form text and scripts reach members by these strings, so a handler named in the text must keep
  // the same name here.
  c.Field("NextStateBtn", &TWizCardForm::NextStateBtn);
  c.Field("Shape1c", &TWizCardForm::Shape1c);
  c.Field("NextStatePanel", &TWizCardForm::NextStatePanel);
  c.Field("EventsSplitter", &TWizCardForm::EventsSplitter);
  c.Field("OperPanel", &TWizCardForm::OperPanel);
  c.Field("CardPageControl", &TWizCardForm::CardPageControl);
  c.Field("EventsTabSheet", &TWizCardForm::EventsTabSheet);
  c.Field("BasedTabSheet", &TWizCardForm::BasedTabSheet);
  c.Field("Panel2", &TWizCardForm::Panel2);
  c.Field("AllGridsPanel", &TWizCardForm::AllGridsPanel);
  c.Field("EventsPanel", &TWizCardForm::EventsPanel);
  c.Field("EventsGroupBox", &TWizCardForm::EventsGroupBox);
  c.Field("EventsDBGrid", &TWizCardForm::EventsDBGrid);
  c.Field("Splitter1", &TWizCardForm::Splitter1);
  c.Field("NextEventsDBGrid", &TWizCardForm::NextEventsDBGrid);
  c.Field("BasedPanel", &TWizCardForm::BasedPanel);
  c.Field("ChildDBGrid", &TWizCardForm::ChildDBGrid);
  c.Field("AddSendersMI", &TWizCardForm::AddSendersMI);
  c.Property("DocAdminForm", &TWizCardForm::DocAdminForm, &TWizCardForm::SetDocAdminForm).Default(false);
  c.Method<&TWizCardForm::FormCreate>("FormCreate");
  c.Method<&TWizCardForm::FormShow>("FormShow");
  c.Method<&TWizCardForm::FormClose>("FormClose");
  c.Method<&TWizCardForm::NextStateBtnClick>("NextStateBtnClick");
  c.Method<&TWizCardForm::NextEventsDBGridDblClick>("NextEventsDBGridDblClick");
  c.Method<&TWizCardForm::PopupMenuPopup>("PopupMenuPopup");
  c.Method<&TWizCardForm::AddSendersMIClick>("AddSendersMIClick");
  c.Method<&TWizCardForm::WizCopyRecMIClick>("WizCopyRecMIClick");
  c.Method<&TWizCardForm::CardPageControlChange>("CardPageControlChange");
  c.Method<&TWizCardForm::CardPageControlChanging>("CardPageControlChanging");
  c.Method<&TWizCardForm::CardPageControlMouseDown>("CardPageControlMouseDown");
  c.Method<&TWizCardForm::CardPageControlMouseUp>("CardPageControlMouseUp");
  c.Method<&TWizCardForm::EventsSplitterDblClick>("EventsSplitterDblClick");
  c.Method<&TWizCardForm::EventsAfterScroll>("EventsAfterScroll");
  c.Method<&TWizCardForm::EventsAfterPost>("EventsAfterPost");
}

}  // namespace qel
