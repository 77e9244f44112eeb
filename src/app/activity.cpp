/*
 * Holds notices and withdrawals until they are collected, beside a log of bounded length; a
 * notice's text enters the log when it is taken, not when it is queued.
 */
#include "app/activity.h"

#include <utility>

#include "format/shown_text.h"

namespace orvik::app {

void Activity::notice(Notice n) {
  format::shorten_for_display(n.text);
  notices.push_back(std::move(n));
}

void Activity::withdraw(std::string text) {
  // Cut as the notice was, so it names the toast shown.
  format::shorten_for_display(text);
  withdrawn.push_back(std::move(text));
}

void Activity::push_log(std::string line) {
  format::shorten_for_display(line);
  // Dropping before adding keeps the log within its limit: at 2000 lines the oldest goes, leaving
  // 1999, and the new one makes 2000 again.
  if (log.size() >= kMaxLines) log.pop_front();
  log.push_back(std::move(line));
  ++changes;
}

std::vector<Notice> Activity::take_notices() {
  std::vector<Notice> taken = std::move(notices);
  notices.clear();
  for (const Notice& n : taken) push_log(n.text);
  return taken;
}

}  // namespace orvik::app
