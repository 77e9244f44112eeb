#include "tovu_platform/wake_handle.h"

#include <utility>

namespace tovu_platform {

bool WakeHandle::wake() const {
  return lock([](Mailbox& m) {
    if (m.closed) return false;
    m.pending = true;
    // Under the lock, so a close cannot slip between the check and the call.
    m.notify();
    return true;
  });
}

bool WakeHandle::take() const {
  return lock([](Mailbox& m) { return std::exchange(m.pending, false); });
}

void WakeHandle::connect(std::function<void()> waker) const {
  lock([&](Mailbox& m) {
    m.waker = std::move(waker);
    if (m.pending) m.notify();
  });
}

void WakeHandle::close() const {
  lock([](Mailbox& m) {
    m.closed = true;
    m.waker = nullptr;
    m.pending = false;
  });
}

}  // namespace tovu_platform
