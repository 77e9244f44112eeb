/*
 * Passes wakes from other threads to the UI loop through a mailbox guarded by one mutex. Wakes
 * that come before take() merge into one. The waker runs with the mutex held, so it must not call
 * back into the same handle.
 */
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

bool WakeHandle::show_window() const {
  return lock([](Mailbox& m) {
    if (m.closed) return false;
    m.pending = true;
    m.show_window = true;
    m.notify();
    return true;
  });
}

std::optional<Wake> WakeHandle::take() const {
  return lock([](Mailbox& m) -> std::optional<Wake> {
    if (!m.pending) return std::nullopt;
    m.pending = false;
    return Wake{.show_window = std::exchange(m.show_window, false)};
  });
}

void WakeHandle::connect(std::function<void()> waker) const {
  lock([&](Mailbox& m) {
    m.waker = std::move(waker);
    if (m.pending) m.notify();
  });
}

// Nothing clears closed again, so later wakes return false.
void WakeHandle::close() const {
  lock([](Mailbox& m) {
    m.closed = true;
    m.waker = nullptr;
    m.pending = false;
    m.show_window = false;
  });
}

}  // namespace tovu_platform
