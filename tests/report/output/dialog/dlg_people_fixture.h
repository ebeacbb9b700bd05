// The table people that the tests of data in a report's SQL work on: a
// Cyrillic name, a name with an apostrophe, a name no report may list by
// mistake, and a name that reads as a format command.
#pragma once

#include "tests/report/output/lirn_road_pg_fixture.h"

namespace qel {

class LirnPeopleRoad : public LirnServerRoad {
protected:
  void SetUp() override {
    LirnServerRoad::SetUp();
    if (!connection_) return;
    Sql("CREATE TABLE people (id integer PRIMARY KEY, name text)");
    Sql(kPeople);
  }
  // The four people again, whatever a case did to the table.
  void RefillPeople() {
    Sql("DELETE FROM people");
    Sql(kPeople);
  }

private:
  static constexpr const char* kPeople =
      "INSERT INTO people VALUES (1, 'Иванов'), (2, 'O''Brien'), (3, 'secret'), (4, '[?6*7]')";
};

}  // namespace qel
