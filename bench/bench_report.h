#pragma once

#include <algorithm>
#include <chrono>
#include <string_view>

namespace bench {

// Prints the one line every benchmark case ends with: "name: ours X, reference Y, ratio Y/X".
// Times are per operation in the given unit.
void report(std::string_view name, double ours, double reference, std::string_view unit);
// The same for rates (more is better): the ratio is ours ÷ the reference's, so above 1 still
// means we are faster.
void report_rate(std::string_view name, double ours, double reference, std::string_view unit);

// Runs fn repeatedly for about min_seconds and returns seconds per call.
template <class Fn>
double seconds_per_call(Fn&& fn, double min_seconds = 0.2) {
  using clock = std::chrono::steady_clock;
  fn();  // warm caches and lazy state
  long calls = 0;
  auto start = clock::now();
  double elapsed = 0;
  do {
    fn();
    ++calls;
    elapsed = std::chrono::duration<double>(clock::now() - start).count();
  } while (elapsed < min_seconds);
  return elapsed / static_cast<double>(calls);
}

// Seconds per call of two sides measured in turns, each side's best round kept, so a busy
// machine slows both alike.
struct BestTimes {
  double ours = 0;
  double reference = 0;
};
template <class Ours, class Reference>
BestTimes best_of_rounds(Ours&& ours, Reference&& reference, int rounds = 5,
                         double min_seconds = 0.05) {
  BestTimes best{1e9, 1e9};
  for (int round = 0; round < rounds; ++round) {
    best.ours = std::min(best.ours, seconds_per_call(ours, min_seconds));
    best.reference = std::min(best.reference, seconds_per_call(reference, min_seconds));
  }
  return best;
}

}  // namespace bench
