#include "tovu_ui/widget/toast.h"

#include "tovu_ui/ui/ui.h"
#include "tovu_ui/widget/state_view.h"

namespace tovu_ui::widget {

Toast::Toast(Context context, std::string_view message)
    : request_(overlay::ToastRequest{std::string(message), std::nullopt, {}, false}),
      context_(std::move(context)) {}

Toast::Toast(const ui::Ui& ui, std::string_view message) : Toast(ui.context, message) {}

Toast&& Toast::action(std::string_view label, std::function<void()> callback) && {
  if (request_) {
    request_->action.emplace(label);
    request_->callback = std::move(callback);
  }
  return std::move(*this);
}

Toast&& Toast::danger() && {
  if (request_) request_->sticky = true;
  return std::move(*this);
}

Toast::~Toast() {
  if (!request_) return;
  overlay::ToastRequest request = std::move(*request_);
  request_.reset();
  // A refused duplicate takes its callback with it, unrun, when it goes out of scope here.
  edit_state(context_, "a toast", [&](StateEdit s) {
    // The frame the toast first shows in: this one while a pass runs, else the next.
    const std::uint64_t key = s.frame_number() + (s.passes() == 0 ? 1 : 0);
    s.toasts().push(std::move(request), key);
  });
}

void toast::set_stack_position(const Context& context, style::Anchor anchor) {
  edit_state(context, "the toast stack",
             [&](StateEdit s) { s.toasts().position = static_cast<std::uint8_t>(anchor); });
}

}  // namespace tovu_ui::widget
