// What the script interpreter pays for running on Variant: ten million rounds
// of an integer addition, a float addition, an integer comparison and the
// concatenation of two short texts, once over Variants and once over plain
// C++ values (the floor), in the same run. Each loop runs three times and the
// fastest run counts, so that a busy machine disturbs the figures less.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/rtl/variant.h"

namespace {

using Clock = std::chrono::steady_clock;

// Keeps a value alive in the optimiser's eyes without costing a store.
template <class T>
inline void Keep(const T& value) {
  asm volatile("" : : "r,m"(value) : "memory");
}

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

}  // namespace

int main(int argc, char**) {
  using qel::Variant;
  constexpr int kRounds = 10'000'000;
  // Inputs the compiler cannot know, so neither loop folds away.
  volatile int step = argc;
  volatile double fstep = 0.5 * argc;
  const std::string left = "ab" + std::to_string(argc), right = "cd";

  long long plainHits = 0;
  const auto plainLoop = [&] {
    int sum = 0;
    double fsum = 0;
    const int limit = 1 << 30;
    for (int i = 0; i < kRounds; ++i) {
      sum = sum + step;
      fsum = fsum + fstep;
      if (sum < limit) ++plainHits;
      std::string text = left + right;
      Keep(text);
      plainHits += static_cast<long long>(text.size());
    }
    Keep(sum);
    Keep(fsum);
  };

  long long variantHits = 0;
  const auto variantLoop = [&] {
    Variant sum(0), fsum(0.0), one(static_cast<int>(step)), half(static_cast<double>(fstep));
    const Variant limit(1 << 30), a(left), b(right);
    for (int i = 0; i < kRounds; ++i) {
      sum = sum + one;
      fsum = fsum + half;
      if (sum < limit) ++variantHits;
      Variant text = a + b;
      Keep(text);
      variantHits += static_cast<long long>(text.RawString().size());
    }
    Keep(sum);
    Keep(fsum);
  };

  double plain = 1e9, variant = 1e9;
  for (int run = 0; run < 3; ++run) {
    auto start = Clock::now();
    plainLoop();
    plain = std::min(plain, Seconds(start));
    start = Clock::now();
    variantLoop();
    variant = std::min(variant, Seconds(start));
  }

  std::printf("rounds: %d (integer add, float add, integer compare, short concatenation), best of 3\n", kRounds);
  std::printf("plain C++: %.3f s\n", plain);
  std::printf("Variant:   %.3f s\n", variant);
  std::printf("ratio:     %.2f\n", variant / plain);
  return plainHits == variantHits ? 0 : 1;
}
