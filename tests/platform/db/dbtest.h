// Fixtures shared by the tests of the data-set model: an in-memory table of
// numbered rows, and a data link that records what it hears.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/db/datasource.h"
#include "platform/db/memdataset.h"

namespace qel::dbtest {

// A closed table with ID (integer, required), NAME (string 20), PRICE
// (float) and DAY (date).
std::unique_ptr<TMemDataSet> MakeTable(const std::string& name = "Table");

// The same table opened with rows ID = 1..count, NAME "Row<ID>",
// PRICE ID * 1.5, DAY 45000 + ID.
std::unique_ptr<TMemDataSet> MakeFilledTable(int count, const std::string& name = "Table");

// The IDs of every row from the first to the last (moves the cursor).
std::vector<int> Ids(TDataSet& dataSet);

// A data link that writes each notification into a log.
class TLogLink : public TDataLink {
public:
  std::vector<std::string> log;
  int lastScroll = 0;

protected:
  void ActiveChanged() override { log.push_back(Active() ? "active" : "inactive"); }
  void DataSetChanged() override { log.push_back("changed"); }
  void DataSetScrolled(int distance) override {
    lastScroll = distance;
    log.push_back("scrolled " + std::to_string(distance));
  }
  void EditingChanged() override { log.push_back(Editing() ? "editing" : "browsing"); }
  void RecordChanged(TField* field) override {
    log.push_back(field ? "record " + field->FieldName() : "record");
  }
  void LayoutChanged() override { log.push_back("layout"); }
  void UpdateData() override { log.push_back("update"); }
};

}  // namespace qel::dbtest
