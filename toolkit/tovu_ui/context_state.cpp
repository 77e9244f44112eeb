#include "tovu_ui/context_state.h"

#include <algorithm>
#include <variant>

#include "tovu_ui/stop.h"

namespace tovu_ui {

namespace input = tovu_core::input;

namespace {

// The position of a pointer press or touch start; none for every other event.
std::optional<Vec2> press_position(const Event& event) {
  if (const auto* p = std::get_if<input::PointerPressed>(&event)) return p->position;
  if (const auto* t = std::get_if<input::Touch>(&event)) {
    if (t->phase == input::TouchPhase::Started) return t->position;
  }
  return std::nullopt;
}

constexpr float kLongPressRadiusSquared = 36;  // 6 logical pixels
constexpr Duration kLongPressDelay = std::chrono::milliseconds(500);

}  // namespace

ContextState::ContextState(style::Theme t)
    : theme(std::move(t)), pieces(std::make_unique<FramePieces>()) {}

void ContextState::request_redraw_at(Duration at) {
  if (!redraw_after || at < *redraw_after) redraw_after = at;
}

void ContextState::begin_pass(const FrameInput& frame_in) {
  if (passes == 0) {
    // Only a frame's first pass takes input; a repeated pass keeps its time and events.
    frame_number += 1;
    frame_input = frame_in;
    redraw_requested = !events.empty() || !access_actions.empty();
    input.begin_frame();
    pieces->begin_frame(*this);
    copied_text.reset();
    text_input = TextInputRequest{};
    window_requests.clear();
    quit_requested = false;

    for (const TimedEvent& ev : events) {
      input.apply(ev);
      std::optional<Vec2> pressed_at = press_position(ev.event);
      if (pressed_at || std::holds_alternative<input::KeyDown>(ev.event)) {
        pieces->close_tooltip(*this);
      }
      pieces->apply_event(*this, ev);
      if (pressed_at) {
        std::vector<Id> chain = pieces->press_at(*this, *pressed_at);
        floating_order.raise_hit(chain);
      }
    }
    events.clear();

    for (const AccessRequest& action : access_actions) {
      if (action.kind == AccessRequest::kScrollIntoView) {
        scroll_requests.push_back({action.id, ScrollRequest::Kind::Reveal});
      }
      pieces->apply_action(*this, action);
    }
    access_actions.clear();

    pieces->update_time(*this, frame_input.time);
    memory.set_now(frame_input.time);
  }

  passes += 1;
  animating.clear();
  overlays.records.clear();
  tooltip_driven = false;
  discard_requested = false;
  // Anything left of an unfinished pass goes; the root is the first node of the new one.
  frame.emplace();
  frame->ids.register_id(kRootId, 0, false);
}

std::optional<FrameOutput> ContextState::end_pass() {
  if (!frame) stop_program("end_pass needs a pass in progress, call begin_pass first");
  if (!tooltip_driven) {
    pieces->tooltip_unhovered(*this, frame_input.time, input.pointer.value_or(Vec2{0, 0}));
  }
  PassFrame pass = std::move(*frame);
  frame.reset();

  std::vector<Rect> rects = pieces->layout(*this, pass);
  bool stale = is_stale(pass.answered, rects);
  pieces->retain(*this, std::move(pass), std::move(rects));
  // Requests, outputs and deadlines of a discarded pass carry over into the repeated one.
  if ((stale || discard_requested) && passes < 2) return std::nullopt;

  tovu_gfx::Canvas canvas(frame_input.scale);
  pieces->paint(*this, canvas);

  FrameOutput out;
  out.display_list = std::move(canvas).finish();

  if (std::optional<Id> hovered = pieces->hovered()) {
    out.cursor = pieces->cursor_of(*hovered).value_or(0);
  }

  scroll_requests.clear();
  FocusSettled focus = pieces->end_focus(*this);
  if (focus.after && focus.after != focus.before) {
    redraw_requested = true;
    if (focus.visible) scroll_requests.push_back({*focus.after, ScrollRequest::Kind::Reveal});
  } else if (!focus.after && focus.before) {
    redraw_requested = true;
  }

  overlay::IdPresent present = [this](Id id) { return pieces->retained_contains(id); };
  overlays.dismissed.clear();
  for (Id gone : overlay::anchors_gone(overlays.records, present)) {
    overlays.dismiss_with_children(gone);
  }
  floating_order.end_frame(present);

  memory.gc(kMemoryLifetime);
  pieces->end_text_frame(*this);

  const std::optional<Duration> deadlines[] = {
      long_press_deadline(pieces->pending_press(), input.pointer),
      pieces->tooltip_wake_at(),
      redraw_after,
  };
  out.wake_after = wake_after(deadlines, frame_input.time);
  redraw_after.reset();

  out.redraw_now =
      redraw_requested || !animating.empty() || pieces->ghosts_running() || !access_actions.empty();
  out.window_requests = std::move(window_requests);
  window_requests.clear();
  out.copied_text = std::move(copied_text);
  copied_text.reset();
  out.text_input = text_input;
  text_input = TextInputRequest{};
  out.quit = quit_requested;
  quit_requested = false;
  out.passes = passes;
  passes = 0;
  return out;
}

bool is_stale(std::span<const frame::AnsweredRect> answered, std::span<const Rect> rects) {
  for (const frame::AnsweredRect& a : answered) {
    if (!a.rect || a.node >= rects.size()) return true;
    const Rect& now = rects[a.node];
    if (a.check_position) {
      Rect moved = a.rect->translate(a.shift);
      if (!(moved.min.x == now.min.x && moved.min.y == now.min.y && moved.max.x == now.max.x &&
            moved.max.y == now.max.y)) {
        return true;
      }
    } else if (!(a.rect->width() == now.width() && a.rect->height() == now.height())) {
      return true;
    }
  }
  return false;
}

std::optional<Duration> long_press_deadline(const std::optional<PendingPress>& press,
                                            const std::optional<Vec2>& pointer) {
  if (!press || press->long_press_fired || press->dragging || press->panning || !pointer) {
    return std::nullopt;
  }
  Vec2 d = *pointer - press->position;
  if (!(d.x * d.x + d.y * d.y <= kLongPressRadiusSquared)) return std::nullopt;
  return press->time + kLongPressDelay;
}

std::optional<Duration> wake_after(std::span<const std::optional<Duration>> deadlines,
                                   Duration now) {
  std::optional<Duration> earliest;
  for (const auto& d : deadlines) {
    if (d && (!earliest || *d < *earliest)) earliest = d;
  }
  if (!earliest) return std::nullopt;
  return *earliest > now ? *earliest - now : Duration::zero();
}

}  // namespace tovu_ui
