// The server fixture of the grid tests over real list data sets: the data
// layer's test database (the GOODS list with its insert, modify and delete
// functions), with a few lists of the grids' own added once per program: a
// list with a heading among its fields, a list of list definitions whose
// SQL texts carry parameter references, and a list of a million rows that
// its routine makes as they are read (MILLION).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../platform/ui/gui_fixture.h"
#include "grids/qeldbgrids.h"
#include "platform/db/datasource.h"
#include "platform/ui/forms.h"

namespace qel {

class TComponent;
class TQELDescList;
class TDBDescList;
class TZConnection;
class TQELZeosSPList;

class ListGridServer : public GuiTest {
protected:
  ListGridServer();
  ~ListGridServer() override;
  void SetUp() override;
  void TearDown() override;

  // A list data set over the procedure of that list, not yet open.
  TQELZeosSPList* List(const std::string& listId, const std::string& params = ":ID, NULL, :FILTER, :ORDER",
                       const std::string& keys = "ID");
  TDataSource* Source(TDataSet* dataSet);
  // The program's own factory, select-procedure data sets included, so that
  // grids read their setups from the server.
  void UseTheProgramsFactory();
  template <class Grid>
  Grid* Put(Integer width = 500, Integer height = 300) {
    auto* grid = Create<Grid>(form);
    grid->SetParent(form);
    grid->SetBounds(0, 0, width, height);
    form->Show();
    return grid;
  }
  // What another connection sees.
  Variant Scalar(const std::string& sql);
  void Exec(const std::string& sql);

  TForm* form = nullptr;

private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace qel
