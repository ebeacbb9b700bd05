// The framework's own group boxes, splitter and splitter panel: a group box
// whose title shows its data set's record count and search condition, a
// splitter whose end markers collapse and restore it, and a panel that
// brings its splitter along.
#pragma once

#include <string>

#include "forms/qelpanel.h"
#include "platform/db/datasource.h"
#include "platform/db/fields.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/messages.h"
#include "platform/ui/stdctrls.h"

namespace qel {

class TQELGroupBox : public TGroupBox {
  QEL_CLASS(TQELGroupBox, TGroupBox)

public:
  explicit TQELGroupBox(TComponent* owner) : TGroupBox(owner) {}
};

class TQELFilterGroupBox;

// Refreshes its group box's title when it becomes active and whenever the
// data set changes.
class TFilterGroupBoxDataLink : public TDataLink {
  QEL_CLASS(TFilterGroupBoxDataLink, TDataLink)

public:
  explicit TFilterGroupBoxDataLink(TQELFilterGroupBox* box) : box_(box) {}

protected:
  void ActiveChanged() override;
  void DataSetChanged() override;

private:
  TQELFilterGroupBox* box_;
};

class TQELFilterGroupBox : public TQELGroupBox {
  QEL_CLASS(TQELFilterGroupBox, TQELGroupBox)

public:
  explicit TQELFilterGroupBox(TComponent* owner);
  ~TQELFilterGroupBox() override;

  TDataSource* DataSource() const { return link_->DataSource(); }
  void SetDataSource(TDataSource* source);
  bool FilterVisible() const noexcept { return filterVisible_; }
  void SetFilterVisible(bool value) { filterVisible_ = value; }
  bool RecCountVisible() const noexcept { return recCountVisible_; }
  void SetRecCountVisible(bool value) { recCountVisible_ = value; }
  // The caption as stored; the displayed title adds the count and the filter.
  const std::string& FilterCaption() const noexcept { return caption_; }
  void SetFilterCaption(const std::string& caption);
  // Builds the displayed title again.
  void UpdateTitle();

  void Notification(TComponent* component, TOperation operation) override;

private:
  TFilterGroupBoxDataLink* link_;  // owned
  std::string caption_;
  bool filterVisible_ = true;
  bool recCountVisible_ = true;
};

class TQELSplitter : public TSplitter {
  QEL_CLASS(TQELSplitter, TSplitter)

public:
  explicit TQELSplitter(TComponent* owner);
  // The centre remembered by the marker click that collapsed it; 0: none.
  Integer RememberedCentre() const noexcept { return centre_; }

protected:
  void Paint() override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;

private:
  Integer TargetPosition(Integer position, Integer thickness, Integer along, Integer length);

  Integer centre_ = 0;
  bool dragging_ = false;  // while the marker click drags the splitter
};

class TSplitterPanel : public TQELPanel {
  QEL_CLASS(TSplitterPanel, TQELPanel)

public:
  explicit TSplitterPanel(TComponent* owner);
  ~TSplitterPanel() override;

  TSplitter* Splitter() const noexcept { return splitter_; }
  void SetAlign(TAlign align) override;
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;
  void CMVisibleChanged(TMessage& message);

private:
  bool SplitterShouldShow() const;
  void PlaceSplitter();

  TSplitter* splitter_ = nullptr;  // owned by the panel's owner
  Integer savedWidth_ = 0;
  Integer savedHeight_ = 0;
};

}  // namespace qel
