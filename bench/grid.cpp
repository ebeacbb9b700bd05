// A draw grid of a thousand, a million and ten million rows on the offscreen
// platform: the time to open it and paint the first screen, to jump to the
// last row, and then per page while paging up through 1,000 pages, each
// page painted at once. Cells are drawn with a text, as a data grid draws
// them. The cost per page should not depend on the row count.
//
//   bench/grid [pages]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/ui/forms.h"
#include "platform/ui/grids.h"
#include "platform/ui/uitest.h"

using namespace qel;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

class TextGrid : public TDrawGrid {
public:
  explicit TextGrid(TComponent* owner) : TDrawGrid(owner) {}
  long long cellsDrawn = 0;

protected:
  void DrawCell(Integer col, Integer row, const TRect& rect, TGridDrawState state) override {
    ++cellsDrawn;
    TDrawGrid::DrawCell(col, row, rect, state);
    Canvas()->TextOut(rect.Left + 2, rect.Top + 2, std::to_string(row) + ":" + std::to_string(col));
  }
};

void Run(Integer rows, int pages) {
  TForm* form = Create<TForm>(nullptr, 0);
  form->SetBounds(0, 0, 800, 600);
  auto* grid = Create<TextGrid>(form);
  grid->SetParent(form);
  grid->SetAlign(alClient);
  grid->SetColCount(10);

  Clock::time_point start = Clock::now();
  grid->SetRowCount(rows + 1);
  form->Show();
  Application->ProcessMessages();  // the window is exposed
  grid->SetFocus();
  grid->Repaint();
  double open = Seconds(start);

  start = Clock::now();
  SimulateKey(VK_END, {ssCtrl});
  grid->Update();
  double toEnd = Seconds(start);

  grid->cellsDrawn = 0;
  Integer topBefore = grid->TopRow();
  start = Clock::now();
  for (int i = 0; i < pages; ++i) {
    SimulateKey(VK_PRIOR);
    grid->Update();
  }
  double paging = Seconds(start);
  Integer moved = topBefore - grid->TopRow();

  std::printf("%9d rows: open %7.2f ms   to the end %6.2f ms   %5d pages of %3d rows: %7.1f us/page "
              "(%4.0f cells painted per page)\n",
              rows, open * 1e3, toEnd * 1e3, pages, moved / pages, paging * 1e6 / pages,
              static_cast<double>(grid->cellsDrawn) / pages);
  delete form;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const int pages = argc > 1 ? std::atoi(argv[1]) : 1000;
  Application->Initialize();
  // The first run also pays for the toolkit's start (fonts, the window).
  for (Integer rows : {1'000, 1'000'000, 10'000'000}) Run(rows, pages);
  return 0;
}
