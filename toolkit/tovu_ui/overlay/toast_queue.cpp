/*
 * Keeps toasts in the order they were pushed and drops them by time or by sequence number.
 */
#include "tovu_ui/overlay/toast_queue.h"

#include <algorithm>

namespace tovu_ui::overlay {

bool ToastQueue::push(ToastRequest request, std::uint64_t key) {
  for (const ToastEntry& e : entries) {
    // Both must match: the same key with another message is queued as a separate toast.
    if (e.key == key && e.message == request.message) return false;
  }
  const bool persistent = request.sticky || request.action.has_value();
  // Both times start empty, so expire passes a toast over until expires_at is set.
  entries.push_back(ToastEntry{std::move(request.message), std::move(request.action),
                               std::move(request.callback), std::nullopt, std::nullopt,
                               next_sequence++, key, request.sticky, persistent});
  return true;
}

void ToastQueue::expire(Duration now) {
  std::erase_if(entries,
                [now](const ToastEntry& e) { return e.expires_at && *e.expires_at <= now; });
}

void ToastQueue::dismiss(std::uint64_t sequence) {
  std::erase_if(entries, [sequence](const ToastEntry& e) { return e.sequence == sequence; });
}

}  // namespace tovu_ui::overlay
