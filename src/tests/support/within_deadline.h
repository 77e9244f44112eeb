#pragma once

// Runs a read that could block (a FIFO, a special file) in a forked child under a deadline that
// tells a hang from slowness, so that a reader that blocks fails its test within seconds instead
// of hanging the suite until ctest gives up. Fork only while the test runs on one thread.

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "child_run.h"

namespace orvik::testing {

// What `work` returned in the child; none when the child was stuck (it is then killed and the
// test fails) or didn't end normally.
inline std::optional<std::string> within_deadline(const std::function<std::string()>& work,
                                                  ChildDeadline deadline = kSpecialFileDeadline) {
  ChildRun run = run_in_child([] {}, work, deadline);
  if (!run.finished) return std::nullopt;
  return std::move(run.result);
}

}  // namespace orvik::testing
