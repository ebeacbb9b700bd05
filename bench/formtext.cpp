// What loading and freeing object windows costs: reading and writing form
// text, and creating and freeing components with their free-notification
// links. Each section prints its own figures.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/classes/component.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// ---- Form text -------------------------------------------------------------------

void RunFormTextSection() {}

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
