// The document card wizard: the wizard page on which a user works a
// document through its route. The upper part shows the document (the
// client panel, filled by form text); the lower part, on tabs, shows the
// resolutions of the current state beside the receivers of the next ones,
// and the attached documents. From it the document moves into its next
// state, which may write notification letters.
//
// The grids are bound by form text to the card data module of the window
// ("CardDM"); the page finds the rest of the route through them:
//
//   object data set (ObjDM)  -> states (the master of the resolutions)
//                             -> resolutions, receivers of the next ones
//
// Posting a resolution whose NEXTSTATE is set asks whether to move on:
// Yes inserts the new state (or, for a state that goes to the document
// administrator, only refreshes the documents), No turns the resolution
// back to its event so that it does not ask again.
#pragma once

#include <vector>

#include "forms/qelwizf.h"

namespace qel {

class TDataSet;
class TPageControl;
class TPanel;
class TQELDataSource;
class TQELDBGrid;
class TQELFilterGroupBox;
class TQELSplitter;
class TTabSheet;

// Gives a data grid of a card page its place and hint.
void PlaceCardPageGrid(TQELDBGrid* grid, TAlign align, const char* hint);

class TWizCardForm : public TWizForm {
  QEL_CLASS(TWizCardForm, TWizForm)

public:
  explicit TWizCardForm(TComponent* owner) : TWizForm(owner) {}
  ~TWizCardForm() override;
  // The grids' settings once the form text has made them.
  void AfterConstruction() override;

  TQELSpeedButton* NextStateBtn = nullptr;
  TShape* Shape1c = nullptr;
  TPanel* NextStatePanel = nullptr;
  TQELSplitter* EventsSplitter = nullptr;
  TPanel* OperPanel = nullptr;
  TPageControl* CardPageControl = nullptr;
  TTabSheet* EventsTabSheet = nullptr;
  TTabSheet* BasedTabSheet = nullptr;
  TPanel* Panel2 = nullptr;
  TPanel* AllGridsPanel = nullptr;
  TPanel* EventsPanel = nullptr;
  TQELFilterGroupBox* EventsGroupBox = nullptr;
  TQELDBGrid* EventsDBGrid = nullptr;
  TQELSplitter* Splitter1 = nullptr;
  TQELDBGrid* NextEventsDBGrid = nullptr;
  TPanel* BasedPanel = nullptr;
  TQELDBGrid* ChildDBGrid = nullptr;
  TMenuItem* AddSendersMI = nullptr;

  // The form of the document administrator: the resolutions are read-only
  // and the transition button shows.
  bool DocAdminForm() const noexcept { return docAdminForm_; }
  void SetDocAdminForm(bool value) noexcept { docAdminForm_ = value; }

  // Whether the tab area is collapsed to its tab row.
  bool TabAreaCollapsed() const noexcept { return collapsed_; }
  // Whether the receivers of the next resolutions may be chosen.
  bool ReceiversChoosable() const noexcept { return receiversChoosable_; }
  TDataSet* StatesData() const noexcept { return states_; }
  TDataSet* EventsData() const noexcept { return events_; }
  TDataSet* ReceiversData() const noexcept { return receivers_; }
  TDataSet* ObjectData() const noexcept { return object_; }

  // Installed as the resolutions' after-scroll.
  virtual void EventsAfterScroll(TDataSet* dataSet);

  void FormCreate(TObject* sender);
  void FormShow(TObject* sender);
  void FormClose(TObject* sender, TCloseAction& action);
  void NextStateBtnClick(TObject* sender);
  void NextEventsDBGridDblClick(TObject* sender);
  void PopupMenuPopup(TObject* sender);
  void AddSendersMIClick(TObject* sender);
  void WizCopyRecMIClick(TObject* sender);
  void CardPageControlChange(TObject* sender);
  void CardPageControlChanging(TObject* sender, bool& allowChange);
  void CardPageControlMouseDown(TObject* sender, TMouseButton button, TShiftState shift, Integer x, Integer y);
  void CardPageControlMouseUp(TObject* sender, TMouseButton button, TShiftState shift, Integer x, Integer y);
  void EventsSplitterDblClick(TObject* sender);
  // The after-post of the resolutions: a resolution that names a next
  // state asks whether to move there.
  void EventsAfterPost(TDataSet* dataSet);

  void Notification(TComponent* component, TOperation operation) override;

protected:
  // Collapses the tab area to its tab row; expands it back.
  void CollapseTabArea();
  void ExpandTabArea();
  // Attaches the form to the sources of the tab shown, each only when its
  // data set is closed.
  virtual void AttachVisibleTabSources();
  // The panel of each tab; the one of the tab chosen shows.
  virtual TPanel* TabPanel(TTabSheet* sheet);
  // The data source of a grid, when it is the framework's and has a data set.
  static TQELDataSource* GridSource(TQELDBGrid* grid);
  // The page is told when a data set or source it keeps is freed.
  void Watch(TComponent* component);
  // The page is a client of each source at most once.
  void AttachOnce(TQELDataSource* source);
  void DetachOnce(TQELDataSource* source);
  // Lets go of the sources on close (descendants add theirs).
  virtual void DetachSources();

private:
  void RememberSources();
  void AskViewingNotice();
  void SetEventsWidth();
  bool RouteOpen() const;
  void CheckState();
  void DoStateTransition();
  // Turns a declined resolution back to its event, with the check muted.
  void RevertResolution();
  std::string NextStateQuestion();

  TQELDataSource* eventsSource_ = nullptr;
  TQELDataSource* receiversSource_ = nullptr;
  TQELDataSource* childSource_ = nullptr;
  TQELDataSource* statesSource_ = nullptr;
  TDataSet* events_ = nullptr;
  TDataSet* receivers_ = nullptr;
  TDataSet* child_ = nullptr;
  TDataSet* states_ = nullptr;
  TDataSet* object_ = nullptr;
  std::vector<TQELDataSource*> attached_;  // the sources the page is a client of
  Integer savedOperHeight_ = 0;  // 0: never collapsed
  bool collapsed_ = false;
  bool docAdminForm_ = false;
  bool receiversChoosable_ = false;
  bool eventsMuted_ = false;  // the resolution events do nothing meanwhile
  bool tabPressed_ = false;
  bool checking_ = false;  // the after-post check runs
  bool showing_ = false;
};

}  // namespace qel
