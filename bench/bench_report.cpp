#include "bench_report.h"

#include <fmt/core.h>

namespace bench {

void report(std::string_view name, double ours, double reference, std::string_view unit) {
  double ratio = ours > 0 ? reference / ours : 0;
  fmt::print("{}: ours {:.4g} {}, reference {:.4g} {}, ratio {:.3f}\n", name, ours, unit,
             reference, unit, ratio);
}

}  // namespace bench
