#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tovu_ui/ui/ui.h"
#include "tovu_ui/widget/state_view.h"

namespace tovu_ui::widget::toast {

using ui::Ui;

// What the stack builds of one queued toast.
struct ToastView {
  std::string message;
  std::optional<std::string> action;
  std::uint64_t sequence = 0;
  bool danger = false;
};

// How far a toast has been dragged sideways, under the toast's "swipe" id.
struct Swipe {
  float offset = 0;
};

inline constexpr Id kStackId{0x382A3D2F0A35F6D2ULL};
inline constexpr float kSwipeDistance = 40;
inline constexpr std::chrono::seconds kToastLifetime{4};

Id toast_id(Id stack, std::uint64_t sequence);

// Called at the end of every pass: times the queue, drops expired toasts, asks for a wake-up at
// the next expiry and builds the stack in the toast layer.
void build_toast_stack(Context& context);

// Starts the clocks of new toasts, restarts the held ones' and drops the expired ones; the
// toasts left to build, oldest first.
std::vector<ToastView> plan_stack(StateEdit state);

// One toast; dismisses it or runs its action when asked to.
void build_toast(const Ui& stack, Id stack_id, const ToastView& view);
// The "×" button; whether it was clicked.
bool close_button(const Ui& toast);

}  // namespace tovu_ui::widget::toast
