/*
 * Builds the in-memory tables the data-set tests run on and reads their IDs back through the
 * cursor. The filled table is the closed one opened by CreateDataSet, which has to come before the
 * rows are appended.
 */
#include "dbtest.h"

namespace qel::dbtest {

std::unique_ptr<TMemDataSet> MakeTable(const std::string& name) {
  auto table = std::make_unique<TMemDataSet>(nullptr);
  table->SetName(name);
  table->FieldDefs()->Add("ID", ftInteger, 0, true);
  table->FieldDefs()->Add("NAME", ftString, 20);
  table->FieldDefs()->Add("PRICE", ftFloat);
  table->FieldDefs()->Add("DAY", ftDate);
  return table;
}

std::unique_ptr<TMemDataSet> MakeFilledTable(int count, const std::string& name) {
  auto table = MakeTable(name);
  table->CreateDataSet();
  for (int id = 1; id <= count; ++id)
    table->AppendRecord({Variant(id), Variant("Row" + std::to_string(id)), Variant(id * 1.5),
                         Variant::FromDate(45000 + id)});
  // Appending moves the cursor, so this lets callers start on row 1.
  table->First();
  return table;
}

std::vector<int> Ids(TDataSet& dataSet) {
  std::vector<int> ids;
  dataSet.First();
  while (!dataSet.Eof()) {
    ids.push_back(dataSet.FieldByName("ID")->AsInteger());
    dataSet.Next();
  }
  return ids;
}

}  // namespace qel::dbtest
