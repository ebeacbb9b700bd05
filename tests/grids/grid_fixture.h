// A custom grid over a table of texts held in memory, for the grid tests:
// items are rows of the table, one current record, a set of selected items,
// and a record of what the painter and the layout did.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "../platform/ui/gui_fixture.h"
#include "grids/qelgrid.h"
#include "grids/qeltextstyles.h"
#include "platform/ui/forms.h"

namespace qel {

class TestGrid;

class TestVector : public TQELVector {
  QEL_CLASS(TestVector, TQELVector)

public:
  explicit TestVector(TCollection* collection) : TQELVector(collection) {}

  std::vector<std::string> texts;  // by item
  char password = '\0';
  std::vector<int> kindsAsked;
  std::vector<std::string> edits;

  bool IsNull() override { return false; }
  void GetValue(Variant& value) override { value = Variant(); }
  void GetDisplayText(std::string& text) override;
  char GetPasswordChar() override { return password; }
  void SetEditText(const std::string& text) override { edits.push_back(text); }
  TTextFormat* GetFormatOfKind(int kind) override {
    kindsAsked.push_back(kind);
    return TQELVector::GetFormatOfKind(kind);
  }
};

class TestGrid : public TQELCustomGrid {
  QEL_CLASS(TestGrid, TQELCustomGrid)

public:
  explicit TestGrid(TComponent* owner) : TQELCustomGrid(owner) {}

  bool active = true;
  Integer activeItem = 0;
  Integer positioned = 0;  // where MoveToItem left the data
  std::set<Integer> selected;
  Integer stateGlyph = Glyph::Arrow;
  int applied = 0;
  int cleared = 0;
  int vectorNotices = 0;
  std::vector<Integer> indicatorGlyphs;  // by painted indicator cell, via DrawFormattedText
  std::map<Integer, Integer> buttons;   // column -> drawn count
  std::set<Integer> buttonLines;

  void Flip() { SetFlipped(true); }
  void SetMouseDownHere() { mouseDownHere_ = true; }
  void Press(Integer col, Integer row) {
    pressedCol_ = col;
    pressedRow_ = row;
  }
  // The data positioned on `item` when painting asks.
  Integer Positioned() const { return positioned; }

  int GetEditState() override { return 1; }
  bool IsDataActive() override { return active; }
  void ClearSelection() override {
    ++cleared;
    selected.clear();
  }
  void ApplyLayout() override { ++applied; }
  void VectorChanged(TTextVector* vector) override {
    ++vectorNotices;
    TQELCustomGrid::VectorChanged(vector);
  }
  Integer GetActiveItem() override { return positioned; }
  Integer GetIndicatorGlyph() override { return stateGlyph; }
  bool IsItemSelected() override { return selected.count(positioned) > 0; }
  void MoveToItem(Integer item) override { positioned = item; }
  bool HasCellButton(Integer line) override { return buttonLines.count(line) > 0; }
  TTextVectors* CreateVectors() override { return new TQELGridVectors(this, TestVector::StaticClass()); }
  void DrawCellButton(Integer col, Integer row, Integer pressed) override {
    ++buttons[col];
    TQELCustomGrid::DrawCellButton(col, row, pressed);
  }

  TestVector* Vec(int i) { return static_cast<TestVector*>(Vectors()->Items(i)); }
  TestVector* AddVector(const std::string& caption, std::vector<std::string> texts = {}) {
    auto* v = static_cast<TestVector*>(Vectors()->Add());
    v->Title()->SetCaption(caption);
    v->texts = std::move(texts);
    return v;
  }
};

inline void TestVector::GetDisplayText(std::string& text) {
  auto* grid = dynamic_cast<TestGrid*>(Grid());
  const Integer item = grid ? grid->Positioned() : 0;
  text = item >= 0 && item < static_cast<Integer>(texts.size()) ? texts[static_cast<std::size_t>(item)] : "";
}

struct GridTest : GuiTest {
  TForm* form = nullptr;
  void SetUp() override {
    GuiTest::SetUp();
    CreateTextStyles();
    form = Own(Create<TForm>(nullptr, 0));
    form->SetBounds(0, 0, 600, 400);
  }
  // A grid with an indicator column and a title row, `vectors` vectors and
  // `items` items; the data positioned on item 0.
  TestGrid* Put(int vectors = 3, int items = 4, Integer width = 500, Integer height = 300) {
    auto* grid = Create<TestGrid>(form);
    grid->SetParent(form);
    grid->SetBounds(0, 0, width, height);
    grid->SetFixedVectorCount(1);
    grid->SetFixedItemCount(1);
    for (int v = 0; v < vectors; ++v) {
      std::vector<std::string> texts;
      for (int i = 0; i < items; ++i) texts.push_back("v" + std::to_string(v) + "i" + std::to_string(i));
      grid->AddVector("Title" + std::to_string(v), texts);
    }
    grid->SetDataVectorCount(vectors);
    grid->SetDataItemCount(items);
    return grid;
  }
  void ShowFocused(TWinControl* control) {
    form->Show();
    control->SetFocus();
  }
};

}  // namespace qel
