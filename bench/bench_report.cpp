/*
 * Formats one result line per call; times and rates differ only in which side is divided by the
 * other.
 */
#include "bench_report.h"

#include <fmt/core.h>

namespace bench {
namespace {

void print_line(std::string_view name, double ours, double reference, std::string_view unit,
                double ratio) {
  fmt::print("{}: ours {:.4g} {}, reference {:.4g} {}, ratio {:.3f}\n", name, ours, unit,
             reference, unit, ratio);
}

}  // namespace

void report(std::string_view name, double ours, double reference, std::string_view unit) {
  // Times of 2 against a reference of 3 give ratio 1.500; a divisor of zero or less prints 0
  // instead.
  print_line(name, ours, reference, unit, ours > 0 ? reference / ours : 0);
}

void report_rate(std::string_view name, double ours, double reference, std::string_view unit) {
  print_line(name, ours, reference, unit, reference > 0 ? ours / reference : 0);
}

}  // namespace bench
