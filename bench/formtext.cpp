// What loading and freeing object windows costs: reading and writing form
// text, and creating and freeing components with their free-notification
// links. Each section prints its own figures.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/classes/component.h"
#include "platform/classes/datamodule.h"
#include "platform/classes/formtext.h"
#include "platform/classes/rtti.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// ---- Form text -------------------------------------------------------------------

QEL_ENUM(TBenchAlign, baNone, baTop, baBottom, baLeft, baRight, baClient)

// A component with ten published properties of the usual kinds.
class TBenchItem : public qel::TComponent {
  QEL_CLASS(TBenchItem, qel::TComponent)

public:
  explicit TBenchItem(qel::TComponent* owner) : qel::TComponent(owner) {}
  qel::Integer Left = 0, Top = 0, Width = 0, Height = 0, HelpContext = 0;
  std::string Caption, Hint;
  bool Enabled = true, Visible = true;
  TBenchAlign Align = baNone;
};

QEL_RTTI(TBenchItem) {
  c.Property("Left", &TBenchItem::Left, &TBenchItem::Left);
  c.Property("Top", &TBenchItem::Top, &TBenchItem::Top);
  c.Property("Width", &TBenchItem::Width, &TBenchItem::Width);
  c.Property("Height", &TBenchItem::Height, &TBenchItem::Height);
  c.Property("HelpContext", &TBenchItem::HelpContext, &TBenchItem::HelpContext);
  c.Property("Caption", &TBenchItem::Caption, &TBenchItem::Caption);
  c.Property("Hint", &TBenchItem::Hint, &TBenchItem::Hint);
  c.Property("Enabled", &TBenchItem::Enabled, &TBenchItem::Enabled).Default(true);
  c.Property("Visible", &TBenchItem::Visible, &TBenchItem::Visible).Default(true);
  c.Property("Align", &TBenchItem::Align, &TBenchItem::Align).Default(baNone);
}

// A data module of 2,000 components with ten properties each, read from form
// text into a fresh module (text to binary, then the reader) and written
// back to text.
void RunFormTextSection() {
  constexpr int kComponents = 2'000;
  constexpr int kRounds = 5;
  qel::RegisterClass(TBenchItem::StaticClass());
  std::string text = "object Module: TDataModule\n";
  for (int i = 0; i < kComponents; ++i) {
    std::string n = std::to_string(i);
    text += "  object Item";
    text += n + ": TBenchItem\n    Left = " + n + "\n    Top = " + std::to_string(i * 3);
    text += "\n    Width = 120\n    Height = 21\n    HelpContext = " + std::to_string(i % 7);
    text += "\n    Caption = 'Поле №" + n + "'\n    Hint = 'Подсказка'#13#10'вторая строка'";
    text += "\n    Enabled = False\n    Visible = False\n    Align = baClient\n  end\n";
  }
  text += "end\n";

  double bestRead = 1e9, bestWrite = 1e9;
  std::size_t written = 0;
  for (int round = 0; round < kRounds; ++round) {
    auto* module = new qel::TDataModule(nullptr);
    auto start = Clock::now();
    qel::ReadComponentFromText(text, module);
    bestRead = std::min(bestRead, Seconds(start));
    if (module->ComponentCount() != kComponents ||
        static_cast<TBenchItem*>(module->Components(kComponents - 1))->Align != baClient) {
      std::fprintf(stderr, "the module was not read as expected\n");
      std::exit(1);
    }
    start = Clock::now();
    written = qel::WriteComponentToText(module).size();
    bestWrite = std::min(bestWrite, Seconds(start));
    delete module;
  }
  std::printf("form text: %d components with 10 properties each, %zu bytes (best of %d)\n",
              kComponents, text.size(), kRounds);
  std::printf("  read:    %8.1f ms  %6.0f ns per component\n", bestRead * 1e3,
              bestRead * 1e9 / kComponents);
  std::printf("  write:   %8.1f ms  %6.0f ns per component (%zu bytes)\n", bestWrite * 1e3,
              bestWrite * 1e9 / kComponents, written);
}

// ---- Component lifetimes -------------------------------------------------------

// Named components under one root, each linked for free notification with
// one watcher that holds them all (a watch list) and with the component made
// before it (references between neighbours). Freeing the root frees them all
// and tells the watcher and the neighbours of each.
//
// Made with Create<T> (as form text and scripts make them) the root knows
// that plain components need not hear of each insertion; made with plain new
// every component is told of every later sibling, as the library does, so
// that run is quadratic and is measured on fewer components.
template <class Make>
void MeasureComponents(const char* how, int count, Make make) {
  constexpr int kRounds = 3;
  double bestCreate = 1e9, bestFree = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    std::size_t liveBefore = qel::LiveObjectCount();
    auto start = Clock::now();
    auto* root = make(nullptr);
    auto* watcher = make(nullptr);
    qel::TComponent* previous = nullptr;
    for (int i = 0; i < count; ++i) {
      qel::TComponent* component = make(root);
      component->SetName("C" + std::to_string(i));
      component->FreeNotification(watcher);
      if (previous) component->FreeNotification(previous);
      previous = component;
    }
    bestCreate = std::min(bestCreate, Seconds(start));
    if (root->ComponentCount() != count || watcher->FreeNotifyCount() != count) {
      std::fprintf(stderr, "component tree was not built as expected\n");
      std::exit(1);
    }
    start = Clock::now();
    delete root;
    bestFree = std::min(bestFree, Seconds(start));
    if (watcher->FreeNotifyCount() != 0) {
      std::fprintf(stderr, "the watcher still holds links after the tree went\n");
      std::exit(1);
    }
    delete watcher;
    if (qel::LiveObjectCount() != liveBefore) {
      std::fprintf(stderr, "objects outlived the tree\n");
      std::exit(1);
    }
  }
  std::printf("components (%s): %d named under one root, each linked with a watcher and a neighbour (best of %d)\n",
              how, count, kRounds);
  std::printf("  create:  %8.1f ms  %6.0f ns per component\n", bestCreate * 1e3, bestCreate * 1e9 / count);
  std::printf("  free:    %8.1f ms  %6.0f ns per component\n", bestFree * 1e3, bestFree * 1e9 / count);
}

void RunComponentSection() {
  MeasureComponents("Create<T>", 100'000, [](qel::TComponent* owner) { return qel::Create<qel::TComponent>(owner); });
  MeasureComponents("plain new", 10'000, [](qel::TComponent* owner) { return new qel::TComponent(owner); });
}

}  // namespace

int main() {
  RunFormTextSection();
  RunComponentSection();
  return 0;
}
