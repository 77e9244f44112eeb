#include "tovu_ui/context.h"

#include <limits>

#include "tovu_ui/stop.h"

// The widget library's toast stack, above the context: every pass ends by building it.
namespace tovu_ui::widget::toast_stack {
void build_toast_stack(Context& context);
}

namespace tovu_ui {

namespace {

void add_holder(std::size_t& count) {
  if (count == std::numeric_limits<std::size_t>::max()) {
    stop_program("too many handles to one UI context");
  }
  count += 1;
}

}  // namespace

Context Context::with_theme(style::Theme theme) {
  return Context(new Box{SharedState(ContextState(std::move(theme))), 1});
}

Context::Context(const Context& other) : box_(other.box_) {
  add_holder(box_->count);
}

Context& Context::operator=(const Context& other) {
  if (box_ != other.box_) {
    add_holder(other.box_->count);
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

Context::~Context() {
  release();
}

void Context::release() {
  if (box_ && --box_->count == 0) delete box_;
  box_ = nullptr;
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
  widget::toast_stack::build_toast_stack(*this);
  auto state = shared().borrow_mut();
  return state->end_pass();
}

void Context::recycle(tovu_gfx::DisplayList list) {
  shared().borrow_mut()->spare_list = std::move(list);
}

bool Context::wants_redraw() {
  auto state = shared().borrow();
  return state->redraw_requested || !state->animating.empty() || state->ghosts.running() ||
         !state->access_actions.empty();
}

style::Theme Context::theme() {
  auto state = shared().borrow();
  return state->theme;
}

}  // namespace tovu_ui
