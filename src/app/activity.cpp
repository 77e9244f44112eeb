#include "app/activity.h"

#include <utility>

namespace orvik::app {

void Activity::push_log(std::string line) {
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
