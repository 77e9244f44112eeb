#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tovu_ui::overlay {

using Duration = std::chrono::nanoseconds;

struct ToastRequest {
  std::string message;
  std::optional<std::string> action;  // the action button's label
  std::function<void()> callback;     // run when the action is chosen
  bool sticky = false;
};

struct ToastEntry {
  std::string message;
  std::optional<std::string> action;
  std::function<void()> callback;
  std::optional<Duration> shown_at;
  std::optional<Duration> expires_at;  // none: stays until dismissed
  std::uint64_t sequence = 0;
  std::uint64_t key = 0;
  bool sticky = false;
  bool persistent = false;  // sticky, or has an action
};

// The toasts waiting to be shown or on screen, oldest first.
struct ToastQueue {
  std::vector<ToastEntry> entries;
  std::uint64_t next_sequence = 0;
  std::uint8_t position = 7;  // where the stack sits: an anchor of the window, bottom-centre

  // Refuses a message already queued under the same key.
  bool push(ToastRequest request, std::uint64_t key);
  // Drops every toast whose time is up.
  void expire(Duration now);
  void dismiss(std::uint64_t sequence);
};

}  // namespace tovu_ui::overlay
