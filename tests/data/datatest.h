// What the data layer's headless tests share: in-memory tables made from a
// list of field definitions, and a data set that records its data events.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/qelcls.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/db/memdataset.h"

namespace qel::datatest {

struct FieldSpec {
  const char* name;
  TFieldType type;
  int size = 0;
  bool required = false;
};

// A data set that remembers the data events it was sent.
class TEventDataSet : public TMemDataSet {
  QEL_CLASS(TEventDataSet, TMemDataSet)

public:
  explicit TEventDataSet(TComponent* owner) : TMemDataSet(owner) {}

  void DataEvent(TDataEvent event, std::intptr_t info) override {
    events.emplace_back(event, info);
    TMemDataSet::DataEvent(event, info);
  }
  int Count(TDataEvent event) const {
    int n = 0;
    for (const auto& e : events)
      if (e.first == event) ++n;
    return n;
  }

  std::vector<std::pair<TDataEvent, std::intptr_t>> events;
};

// A fresh environment in RootEnv for the life of a test.
class ScopedRootEnv {
public:
  ScopedRootEnv() : saved_(RootEnv), env_(Create<TRootEnv>()) { RootEnv = env_; }
  ~ScopedRootEnv() {
    RootEnv = saved_;
    delete env_;
  }
  ScopedRootEnv(const ScopedRootEnv&) = delete;
  ScopedRootEnv& operator=(const ScopedRootEnv&) = delete;
  TRootEnv* operator->() const { return env_; }

private:
  TRootEnv* saved_;
  TRootEnv* env_;
};

// An open, empty table of these fields (owned by `owner` when given).
template <class T = TMemDataSet>
T* MakeTable(std::initializer_list<FieldSpec> specs, TComponent* owner = nullptr) {
  auto* table = Create<T>(owner);
  for (const FieldSpec& spec : specs) table->FieldDefs()->Add(spec.name, spec.type, spec.size, spec.required);
  table->CreateDataSet();
  return table;
}

template <class T = TMemDataSet>
std::unique_ptr<T> OwnTable(std::initializer_list<FieldSpec> specs) {
  return std::unique_ptr<T>(MakeTable<T>(specs));
}

}  // namespace qel::datatest
