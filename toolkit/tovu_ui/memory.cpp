#include "tovu_ui/memory.h"

namespace tovu_ui {

void Memory::gc(Duration lifetime) {
  std::erase_if(entries_, [&](const auto& kv) {
    Duration last = kv.second.last_used;
    Duration age = last > now_ ? Duration::zero() : now_ - last;
    return age > lifetime;
  });
}

}  // namespace tovu_ui
