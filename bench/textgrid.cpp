// The framework's text grid on the offscreen platform: a full 1920 x 1080
// screen of a 40-column grid with three levels of extended titles painted
// again and again (the goal: a screen well inside one frame, 16 ms), and
// FitText over 100,000 texts of mixed lengths in cells of mixed widths.
//
//   bench/textgrid [screens] [texts]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "grids/qelgrid.h"
#include "grids/qeltextstyles.h"
#include "platform/ui/forms.h"
#include "platform/ui/uitest.h"

namespace qel {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The process's processor time: on a machine shared with other work the
// wall clock counts the waits for a core too.
double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Takes a copy because nth_element reorders the values. An even count gives the upper of the two
// middle values: of four, the third smallest.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  const std::size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
  return values[middle];
}

// A column without a data source: its value is empty but never null, and the text it shows is made
// up on each call.
class BenchVector : public TQELVector {
  QEL_CLASS(BenchVector, TQELVector)

public:
  explicit BenchVector(TCollection* collection) : TQELVector(collection) {}
  bool IsNull() override { return false; }
  void GetValue(Variant& value) override { value = Variant(); }
  void GetDisplayText(std::string& text) override;
};

// Items are numbered rows; a cell shows its vector and item.
class BenchGrid : public TQELCustomGrid {
  QEL_CLASS(BenchGrid, TQELCustomGrid)

public:
  explicit BenchGrid(TComponent* owner) : TQELCustomGrid(owner) {}
  Integer positioned = 0;
  // Counts the DrawCell calls. PaintScreens sets it back to 0 before timing, so the first paints
  // are left out.
  long long cells = 0;

  // These overrides replace a dataset with fixed answers. The current item is just a number:
  // MoveToItem stores it and GetActiveItem returns it.
  int GetEditState() override { return 1; }
  bool IsDataActive() override { return true; }
  void ClearSelection() override {}
  void ApplyLayout() override {}
  Integer GetActiveItem() override { return positioned; }
  Integer GetIndicatorGlyph() override { return Glyph::Arrow; }
  void MoveToItem(Integer item) override { positioned = item; }
  TTextVectors* CreateVectors() override { return new TQELGridVectors(this, BenchVector::StaticClass()); }

protected:
  void DrawCell(Integer col, Integer row, const TRect& rect, TGridDrawState state) override {
    ++cells;
    TQELCustomGrid::DrawCell(col, row, rect, state);
  }
};

QEL_RTTI(BenchVector) {}
QEL_RTTI(BenchGrid) {}

// Defined after BenchGrid because the cast and the access to positioned need the complete class.
// Vector 3 with the grid at item 17 shows "Значение 3/17". Building the string is part of the
// measured painting time.
void BenchVector::GetDisplayText(std::string& text) {
  auto* grid = static_cast<BenchGrid*>(Grid());
  text = "Значение " + std::to_string(Index()) + "/" + std::to_string(grid->positioned);
}

constexpr int kVectors = 40;

// The form owns the grid, so callers delete only the form.
BenchGrid* MakeGrid(TForm* form) {
  auto* grid = Create<BenchGrid>(form);
  grid->SetParent(form);
  grid->SetAlign(alClient);
  grid->BeginLayout();
  for (int v = 0; v < kVectors; ++v) {
    auto* vector = static_cast<TQELVector*>(grid->Vectors()->Add());
    vector->Title()->SetCaption("Поле " + std::to_string(v));
    vector->SetWidth(90);
    // Vectors 0, 3, 6 and so on up to 39 get a sort glyph, 14 of the 40; the others pass -1.
    vector->Title()->SetIndIndex(v % 3 == 0 ? Glyph::SortedAZ : -1);
  }
  grid->EndLayout();
  // Level 0 pairs the vectors, level 1 pairs the pairs, level 2 spans all.
  TExtendedTitles* titles = grid->ExtendedTitles();
  // The 40 vectors make 20 titles here, and numbers 4, 9, 14 and 19 have "-" as their caption.
  for (int i = 0; i < kVectors / 2; ++i)
    titles->AddTitle(0, i, new TExtendedTitle(i % 5 == 4 ? "-" : "Пара " + std::to_string(i), taCenter, 2));
  // Ten titles, each over two of the level below and so over four vectors.
  for (int i = 0; i < kVectors / 4; ++i)
    titles->AddTitle(1, i, new TExtendedTitle("Группа " + std::to_string(i), taCenter, 2));
  titles->AddTitle(2, 0, new TExtendedTitle("Все поля", taCenter, -1));
  grid->SetFixedVectorCount(1);
  grid->SetFixedItemCount(4);
  grid->SetDataVectorCount(kVectors);
  grid->SetDataItemCount(100'000);
  // Widths are set by grid index, not by vector number, hence the conversion. The 40 columns add
  // up to 3,600, wider than the 1,920 of the form in PaintScreens, so a screen shows only part of
  // them.
  for (int v = 0; v < kVectors; ++v) grid->SetColWidths(grid->VectorToGridIndex(v), 90);
  titles->AdjustHeights();
  return grid;
}

void PaintScreens(int screens) {
  TForm* form = Create<TForm>(nullptr, 0);
  form->SetBounds(0, 0, 1920, 1080);
  BenchGrid* grid = MakeGrid(form);
  form->Show();
  Application->ProcessMessages();
  grid->SetFocus();
  // One repaint ahead of the timing keeps the costs of the first paint out of the figures.
  grid->Repaint();
  grid->cells = 0;
  std::vector<double> cpu;
  // Reserving up front keeps the vector from growing inside the timed loop.
  cpu.reserve(static_cast<std::size_t>(screens));
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < screens; ++i) {
    // Processor time is taken for each repaint and wall time for the whole loop. The output can so
    // set a mean that includes waiting beside a median that a few slow repaints hardly move.
    const double before = CpuSeconds();
    grid->Repaint();
    cpu.push_back(CpuSeconds() - before);
  }
  const double seconds = Seconds(start);
  std::printf("%d screens of %d x %d: %.3f ms per screen, processor time median %.3f ms (%lld cells per screen)\n",
              screens, grid->ClientWidth(), grid->ClientHeight(), seconds * 1e3 / screens, Median(cpu) * 1e3,
              screens ? grid->cells / screens : 0);
  delete form;
}

void FitTexts(int count) {
  // This form is never shown; the grid is only needed to call FitText on it.
  TForm* form = Create<TForm>(nullptr, 0);
  BenchGrid* grid = MakeGrid(form);
  // The fixed seed gives the same texts and widths on every run, so that timings can be compared.
  std::mt19937 random(27);
  std::vector<std::string> texts;
  std::vector<Integer> widths;
  texts.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    // About one text in four has up to 1,999 characters, the rest at most 39, and empty texts
    // occur. Each repeats one letter from a to z, and widths run from 0 to 299.
    const std::size_t length = random() % 4 == 0 ? random() % 2000 : random() % 40;
    texts.emplace_back(length, static_cast<char>('a' + random() % 26));
    widths.push_back(static_cast<Integer>(random() % 300));
  }
  std::size_t truncatedCount = 0;
  // The clock starts only after all texts exist, so making them is not measured.
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < count; ++i) {
    // Both variables are set afresh for each text, so no call sees what the one before left in
    // them.
    Integer space = 10;
    bool truncated = false;
    grid->FitText(texts[static_cast<std::size_t>(i)], widths[static_cast<std::size_t>(i)], 0, space, truncated);
    // The bool adds 0 or 1, which counts the texts that were cut.
    truncatedCount += truncated;
  }
  const double seconds = Seconds(start);
  std::printf("FitText over %d texts (%zu cut): %.3f us per text\n", count, truncatedCount, seconds * 1e6 / count);
  delete form;
}

}  // namespace
}  // namespace qel

int main(int argc, char** argv) {
  // Must come before Initialize to have an effect on the platform chosen. The last argument 0
  // leaves a value that is already set in the environment, so the bench can also run on a real
  // screen.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // "bench/textgrid 200 5000" paints 200 screens and fits 5,000 texts; without arguments it is
  // 1,000 and 100,000.
  const int screens = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int texts = argc > 2 ? std::atoi(argv[2]) : 100'000;
  qel::Application->Initialize();
  qel::CreateTextStyles();
  qel::PaintScreens(screens);
  qel::FitTexts(texts);
  return 0;
}
