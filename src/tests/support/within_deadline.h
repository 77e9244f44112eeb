#pragma once

// Runs a read that could block (a FIFO, a special file) in a forked child under a deadline of a
// few seconds, so that a reader that blocks fails its test at once instead of hanging the suite
// until ctest gives up. Fork only while the test runs on one thread.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "child_run.h"

namespace orvik::testing {

// Far more than any of these reads takes, even under the sanitizer on a loaded machine.
inline constexpr std::chrono::seconds kBlockingReadDeadline{10};

// What `work` returned in the child; none when the child didn't finish in time (it is then
// killed and the test fails) or didn't end normally.
inline std::optional<std::string> within_deadline(
    const std::function<std::string()>& work,
    std::chrono::seconds patience = kBlockingReadDeadline) {
  ChildRun run = run_in_child([] {}, work, patience);
  if (!run.finished) return std::nullopt;
  return std::move(run.result);
}

}  // namespace orvik::testing
