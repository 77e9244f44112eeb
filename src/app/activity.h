#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "app/messages.h"

namespace orvik::app {

// The activity log shown in the log tab, and the notices waiting to be shown. Main thread
// only; there is no log file.
struct Activity {
  static constexpr std::size_t kMaxLines = 2000;

  std::vector<Notice> notices;
  // Texts of notices withdrawn since the window last looked.
  std::vector<std::string> withdrawn;
  std::deque<std::string> log;
  // Raised by one with every line, also when the oldest is dropped, so a view can tell new
  // lines arrived while the count stays at kMaxLines.
  std::uint64_t changes = 0;

  // Texts longer than a line can show are cut short with an ellipsis, here and in the log.
  void notice(Notice n);
  // A notice given earlier that no longer holds: its toast is taken down, its log line stays.
  void withdraw(std::string text);

  // Stored unchanged but for that cut: no time stamp, no splitting at line breaks.
  void push_log(std::string line);

  // Moves the queued notices out and copies each text into the log, in queue order. The
  // window then shows them as toasts.
  std::vector<Notice> take_notices();
};

}  // namespace orvik::app
