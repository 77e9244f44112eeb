#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tovu_ui/context.h"
#include "tovu_ui/overlay/toast_queue.h"
#include "tovu_ui/style/style.h"

namespace tovu_ui::ui {
class Ui;
}

namespace tovu_ui::widget {

// A request for a toast: set it up, then let it go; the toast is queued when the handle drops.
class Toast {
 public:
  Toast(Context context, std::string_view message);
  Toast(const ui::Ui& ui, std::string_view message);
  Toast(Toast&& other) noexcept = default;
  Toast& operator=(Toast&&) = delete;
  Toast(const Toast&) = delete;
  ~Toast();

  // A button with the label that runs the callback once and dismisses the toast.
  Toast&& action(std::string_view label, std::function<void()> callback) &&;
  // A danger toast stays until the user dismisses it.
  Toast&& danger() &&;

 private:
  std::optional<overlay::ToastRequest> request_;
  Context context_;
};

namespace toast {

// Where the stack sits: one of the window's nine anchors (bottom-centre unless set).
void set_stack_position(const Context& context, style::Anchor anchor);

}  // namespace toast

}  // namespace tovu_ui::widget
