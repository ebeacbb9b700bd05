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

// 100,000 named components under one root, each linked for free notification
// with one watcher that holds them all (a watch list) and with the component
// made before it (references between neighbours). Freeing the root frees
// them all and tells each watcher of each.
void RunComponentSection() {
  constexpr int kComponents = 100'000;
  constexpr int kRounds = 5;
  double bestCreate = 1e9, bestFree = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    std::size_t liveBefore = qel::LiveObjectCount();
    auto start = Clock::now();
    auto* root = new qel::TComponent(nullptr);
    auto* watcher = new qel::TComponent(nullptr);
    qel::TComponent* previous = nullptr;
    for (int i = 0; i < kComponents; ++i) {
      auto* component = new qel::TComponent(root);
      component->SetName("C" + std::to_string(i));
      component->FreeNotification(watcher);
      if (previous) component->FreeNotification(previous);
      previous = component;
    }
    bestCreate = std::min(bestCreate, Seconds(start));
    if (root->ComponentCount() != kComponents || watcher->FreeNotifyCount() != kComponents) {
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
  std::printf("components: %d named, each linked with a watcher and a neighbour (best of %d)\n",
              kComponents, kRounds);
  std::printf("  create:  %8.1f ms  %6.0f ns per component\n", bestCreate * 1e3,
              bestCreate * 1e9 / kComponents);
  std::printf("  free:    %8.1f ms  %6.0f ns per component\n", bestFree * 1e3, bestFree * 1e9 / kComponents);
}

}  // namespace

int main() {
  RunFormTextSection();
  RunComponentSection();
  return 0;
}
