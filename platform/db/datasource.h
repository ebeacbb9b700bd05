// TDataSource joins a data set to the controls that show it; TDataLink is
// what a control holds to hear the data set and to see its window of
// records.
//
// A link sees BufferCount records of the data set's window, starting at its
// own first record; the data set keeps as many buffers as its busiest link
// asks for. ActiveRecord is the current record within the link's window, and
// setting it lets a grid read every visible row in turn (set it back when
// done). When the data set scrolls, the link's first record follows only as
// far as needed to keep the current record inside the window, and
// DataSetScrolled tells the control by how many rows its window moved.
//
// TMasterDataLink is the link of a detail data set to its master: when the
// master scrolls or changes, the detail's parameters take the values of the
// master's fields of the same names and the detail re-reads.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/classes/component.h"
#include "platform/classes/events.h"
#include "platform/db/db.h"

namespace qel {

class TDataSet;
class TDataLink;
class TField;

QEL_EVENT(TDataChangeEvent, void, TObject* Sender, TField* Field);

class TDataSource : public TComponent {
  QEL_CLASS(TDataSource, TComponent)

public:
  explicit TDataSource(TComponent* owner);
  ~TDataSource() override;
  void BeforeDestruction() override;

  TDataSet* DataSet() const noexcept { return dataSet_; }
  // Raises "Circular datasource references are not allowed." when the data
  // set's own master chain leads back here.
  void SetDataSet(TDataSet* dataSet);
  bool Enabled() const noexcept { return enabled_; }
  void SetEnabled(bool value);
  bool AutoEdit() const noexcept { return autoEdit_; }
  void SetAutoEdit(bool value) noexcept { autoEdit_ = value; }
  TDataSetState State() const noexcept { return state_; }
  // Puts the data set into edit state when browsing and AutoEdit is set.
  void Edit();
  // The library answers false whatever the argument.
  bool IsLinkedTo(TDataSet* dataSet) const;

  // Published events.
  TNotifyEvent OnStateChange;
  TDataChangeEvent OnDataChange;
  TNotifyEvent OnUpdateData;

  // ---- For data sets and links
  void DataEvent(TDataEvent event, std::intptr_t info);
  void AddDataLink(TDataLink* link);
  void RemoveDataLink(TDataLink* link);
  const std::vector<TDataLink*>& DataLinks() const noexcept { return links_; }

  void Notification(TComponent* component, TOperation operation) override;

private:
  void UpdateState();
  void SetState(TDataSetState value);
  void NotifyLinks(TDataEvent event, std::intptr_t info);

  TDataSet* dataSet_ = nullptr;
  std::vector<TDataLink*> links_;
  TDataSetState state_ = dsInactive;
  bool enabled_ = true;
  bool autoEdit_ = true;
};

class TDataLink : public TPersistent {
  QEL_CLASS(TDataLink, TPersistent)

public:
  TDataLink();
  ~TDataLink() override;

  TDataSource* DataSource() const noexcept { return dataSource_; }
  void SetDataSource(TDataSource* source);
  TDataSet* DataSet() const;
  // A fixed link refuses another data source (a grid's own link in design).
  bool DataSourceFixed() const noexcept { return dataSourceFixed_; }
  void SetDataSourceFixed(bool value) noexcept { dataSourceFixed_ = value; }

  bool Active() const noexcept { return active_; }
  // The current record within this link's window.
  int ActiveRecord() const;
  void SetActiveRecord(int value);
  int BufferCount() const noexcept { return bufferCount_; }
  void SetBufferCount(int value);
  // The records in this link's window (at most BufferCount).
  int RecordCount() const;
  // The window's first record among the data set's buffers.
  int FirstRecord() const noexcept { return firstRecord_; }
  bool Editing() const noexcept { return editing_; }
  bool ReadOnly() const noexcept { return readOnly_; }
  void SetReadOnly(bool value);
  // Puts the data set into edit state (through the data source's AutoEdit)
  // unless the link is read only; answers whether the link is editing.
  bool Edit();
  // Writes the control's pending edit (UpdateData), once.
  void UpdateRecord();
  int MoveBy(int distance);
  bool Bof() const;
  bool Eof() const;

  // What the data source passes on.
  virtual void DataEvent(TDataEvent event, std::intptr_t info);

protected:
  virtual void ActiveChanged() {}
  virtual void CheckBrowseMode() {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  // The library routes a scroll to DataSetChanged unless a link listens.
  virtual void DataSetScrolled(int distance);
  virtual void EditingChanged() {}
  virtual void FocusControl(TField** field) { (void)field; }
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void RecordChanged(TField* field) { (void)field; }
  virtual void UpdateData() {}

private:
  friend class TDataSource;
  friend class TDataSet;
  void SetActive(bool value);
  void UpdateState();
  void SetEditing(bool value);
  void UpdateRange();

  TDataSource* dataSource_ = nullptr;
  int firstRecord_ = 0;
  int bufferCount_ = 1;
  bool active_ = false;
  bool editing_ = false;
  bool readOnly_ = false;
  bool updating_ = false;
  bool dataSourceFixed_ = false;
};

// The link of a detail data set to its master's data source.
class TMasterDataLink : public TDataLink {
  QEL_CLASS(TMasterDataLink, TDataLink)

public:
  explicit TMasterDataLink(TDataSet* detail);

  TDataSet* Detail() const noexcept { return detail_; }
  // Copies the master's field values into the detail's parameters of the
  // same names (the others keep theirs).
  void CopyParamsFromMaster();
  // Refuses a master whose chain of masters leads back to the detail, which
  // would then follow itself.
  static void CheckNotCircular(const TDataSet* detail, TDataSource* master);

protected:
  void ActiveChanged() override;
  void CheckBrowseMode() override;
  void DataSetChanged() override;
  void DataSetScrolled(int distance) override;
  void RecordChanged(TField* field) override;

private:
  void MasterMoved();

  TDataSet* detail_;
};

}  // namespace qel
