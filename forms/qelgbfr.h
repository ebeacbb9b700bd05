// A frame in a group box whose caption, image and short-cut live on the
// frame's view action, or on a tab of its own when the frame is put on a
// page control (or a tab frame): a frame dropped there always shows as a
// new tab, named by its caption. Showing the frame opens the trees below
// it; leaving a page can close the data sets of the frame on it.
#pragma once

#include <string>

#include "forms/qelafr.h"

namespace qel {

class TDataSource;
class TQELFilterGroupBox;
class TTabSheet;

class TGroupBoxFrame : public TActionFrame {
  QEL_CLASS(TGroupBoxFrame, TActionFrame)

public:
  // A page control as owner gives the frame a tab of its own; a tab frame
  // puts it on a new tab of its page control.
  explicit TGroupBoxFrame(TComponent* owner);
  ~TGroupBoxFrame() override;
  void AfterConstruction() override;
  void Notification(TComponent* component, TOperation operation) override;
  // Placement: a tab sheet of a page control becomes the frame's own tab;
  // a page control or a tab frame gives it a new one.
  void SetParentComponent(TComponent* value) override;

  TQELFilterGroupBox* GroupBox = nullptr;
  TAction* ViewFrameAction = nullptr;

  std::string Caption() const;
  virtual void SetCaption(const std::string& value);
  Integer ImageIndex() const;
  void SetImageIndex(Integer value);
  // The short-cut as text; a text that names none gives no short-cut.
  std::string ShortCut() const;
  void SetShortCut(const std::string& value);
  bool OpenDataSets() const noexcept { return openDataSets_; }
  void SetOpenDataSets(bool value) noexcept { openDataSets_ = value; }
  bool CloseDataSets() const noexcept { return closeDataSets_; }
  void SetCloseDataSets(bool value) noexcept { closeDataSets_ = value; }
  // Kept for the form text only.
  const std::string& VisField() const noexcept { return visField_; }
  void SetVisField(const std::string& value) { visField_ = value; }
  TDataSource* VisDataSource() const noexcept { return visDataSource_; }
  void SetVisDataSource(TDataSource* value);
  // On a tab whose tab shows, the tab becomes the active page first (and a
  // tab frame fits its host to it).
  void SetVisible(bool value);
  // The tab made for the frame on a page control; nil when none.
  TTabSheet* OwnTabSheet() const noexcept { return ownTabSheet_; }

  // The tab sheet's OnShow: runs the view action's handler.
  virtual void ShowFrame(TObject* sender);
  virtual void ViewFrameActionExecute(TObject* sender);

protected:
  // Moves the frame back onto its own tab when it sits elsewhere.
  void ReturnToOwnTabSheet();

private:
  struct TPlacement {
    TComponent* Owner = nullptr;    // what the frame is constructed with
    TTabSheet* Sheet = nullptr;     // made for a page control
    TComponent* PlaceOn = nullptr;  // placed on after construction
  };
  explicit TGroupBoxFrame(const TPlacement& placement);
  static TPlacement PlacementFor(TComponent* owner);
  static TTabSheet* CreateOwnTabSheet(TComponent* pageControl);
  void AdoptTabSheet(TTabSheet* sheet);
  TTabSheet* ParentSheet() const;

  TTabSheet* ownTabSheet_ = nullptr;  // owned by the page control's owner
  TComponent* placeOn_ = nullptr;  // only until AfterConstruction
  TDataSource* visDataSource_ = nullptr;
  std::string visField_;
  bool openDataSets_ = true;
  bool closeDataSets_ = false;
};

// Opens (the trees) or closes (every data source's data set) below the
// frame, depth first; closing walks from the last control to the first.
void SetFrameDataSetsActive(TWinControl* frame, bool active);

}  // namespace qel
