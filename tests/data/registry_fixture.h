// A fresh list registry for each test, in an environment of its own, with
// in-memory LISTS and LISTFLD tables whose columns each test chooses.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/qelmessages.h"
#include "data/qeldblists.h"
#include "tests/data/datatest.h"

namespace qel::datatest {

// A column value of a row: name and value (a missing name stays null).
using TCell = std::pair<const char*, Variant>;

class RegistryTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterListDescClasses();
    savedDefault_ = DefaultDescList;
    DefaultDescList = nullptr;
    registry_ = GetDescList();
    DefaultDescList = registry_->Lists();
  }
  void TearDown() override {
    delete CurrentDescList();
    DefaultDescList = savedDefault_;
  }

  TQELDescList* Registry() const { return registry_; }
  // A test that freed the registry and made another hands it over here.
  void SetRegistryForTearDown(TQELDescList* registry) {
    registry_ = registry;
    DefaultDescList = registry->Lists();
  }
  TListDesc* List(const std::string& name) { return registry_->AddListDesc(name); }
  TQELListDesc* ListComponent(const std::string& name) { return List(name)->Owner(); }

  // One appended row; the cells name their columns.
  static void AddRow(TDataSet* table, std::initializer_list<TCell> cells) {
    table->Append();
    for (const TCell& cell : cells) table->FieldByName(cell.first)->SetValue(cell.second);
    table->Post();
  }

  // The LISTFLD columns a row must have, then `extra`.
  static std::unique_ptr<TMemDataSet> FieldTable(std::initializer_list<FieldSpec> extra = {}) {
    auto* table = Create<TMemDataSet>(nullptr);
    for (const char* name : {"ROOTID", "FIELDNAME", "LINKLISTID", "LINKID", "DISPLAYFORMAT", "EDITFORMAT",
                             "NAME", "DISPLAYLABEL", "HINT", "SELFFIELDNAME", "PARENTFIELDNAME", "PARAMNAME",
                             "DEFAULTVALUE"})
      table->FieldDefs()->Add(name, ftString, 60, false);
    for (const char* name : {"SEARCH", "VISIBLE", "PROPERTYVISIBLE"})
      table->FieldDefs()->Add(name, ftBoolean, 0, false);
    table->FieldDefs()->Add("DISPLAYWIDTH", ftInteger, 0, false);
    for (const FieldSpec& spec : extra) table->FieldDefs()->Add(spec.name, spec.type, spec.size, spec.required);
    table->CreateDataSet();
    return std::unique_ptr<TMemDataSet>(table);
  }

  // Reads every row of the table into the list's fields.
  void ReadFields(const std::string& listName, TDataSet* table) {
    table->First();
    while (!table->Eof()) {
      TPropDesc* field = FindOrAddPropDesc(ListComponent(listName), table->FieldByName("FIELDNAME")->AsString());
      ReadFieldRow(field->Owner(), table);
      table->Next();
    }
  }

private:
  TDBDescList* savedDefault_ = nullptr;
  TQELDescList* registry_ = nullptr;
  ScopedRootEnv env_;
};

// Collects what goes to the debug hook while it lives.
class DebugTexts {
public:
  DebugTexts() : saved_(DebugProc) {
    texts_ = &lines;
    DebugProc = [](const std::string& text) { texts_->push_back(text); };
  }
  ~DebugTexts() {
    DebugProc = saved_;
    texts_ = nullptr;
  }
  DebugTexts(const DebugTexts&) = delete;
  DebugTexts& operator=(const DebugTexts&) = delete;

  std::vector<std::string> lines;

private:
  inline static std::vector<std::string>* texts_ = nullptr;
  TDebugProc saved_;
};

}  // namespace qel::datatest
