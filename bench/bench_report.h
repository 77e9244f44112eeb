#pragma once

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

}  // namespace bench
