#include "tovu_ui/context.h"

#include "tovu_ui/stop.h"

// The widget library's toast stack, above the context: every pass ends by building it.
namespace tovu_ui::widget::toast {
void build_toast_stack(Context& context);
}

namespace tovu_ui {

Context Context::with_theme(style::Theme theme) {
  return Context(new Box{SharedState(ContextState(std::move(theme))), 1});
}

void Context::too_many_holders() {
  stop_program("too many handles to one UI context");
}

void Context::destroy(Box* box) {
  delete box;
}

Context& Context::operator=(const Context& other) {
  if (box_ != other.box_) {
    add_holder(other.box_);
    release();
    box_ = other.box_;
  }
  return *this;
}

Context& Context::operator=(Context&& other) noexcept {
  if (this != &other) {
    release();
    box_ = std::exchange(other.box_, nullptr);
  }
  return *this;
}

void Context::event(Event event, Duration time) {
  auto state = shared().borrow_mut();
  state->events.push_back(TimedEvent{std::move(event), time});
}

void Context::request_action(Id id, access::Action action) {
  auto state = shared().borrow_mut();
  state->access_actions.push_back({id, std::move(action)});
}

std::optional<FrameOutput> Context::end_pass() {
  widget::toast::build_toast_stack(*this);
  auto state = shared().borrow_mut();
  return state->end_pass();
}

void Context::recycle(tovu_gfx::DisplayList list) {
  auto state = shared().borrow_mut();
  ContextState::Drawn& drawn = state->drawn;
  // The last list handed out is kept whole: the next frame may paint just what it holds.
  if (drawn.enabled && list.commands.data() == drawn.out_at &&
      list.commands.size() == drawn.out_len) {
    if (drawn.held) state->canvas.take_back(std::move(drawn.list));
    drawn.list = std::move(list);
    drawn.held = true;
    return;
  }
  // Taken back right after it was drawn (see Canvas::take_back).
  state->canvas.take_back(std::move(list));
}

bool Context::wants_redraw() {
  auto state = shared().borrow();
  return state->redraw_wanted();
}

style::Theme Context::theme() {
  auto state = shared().borrow();
  return state->theme;
}

}  // namespace tovu_ui
