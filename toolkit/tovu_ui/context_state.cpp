#include "tovu_ui/context_state.h"

#include <algorithm>
#include <variant>

#include "common/overloaded.h"
#include "tovu_ui/layout_bridge.h"
#include "tovu_ui/paint/frame_painter.h"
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

// The hit node's id followed by its ancestors' ids in the retained frame; empty on a miss.
std::vector<Id> hit_chain(const frame::RetainedFrame& frame, Vec2 at) {
  std::vector<Id> chain;
  const interaction::HitTarget* hit = frame.hit_test.hit(at);
  if (!hit) return chain;
  std::optional<NodeIndex> i = hit->node;
  while (i) {
    const frame::Node& n = frame.tree.nodes.at(*i);
    chain.push_back(n.id);
    i = n.parent;
  }
  return chain;
}

interaction::ActionEffect effect_of(const access::Action& action) {
  namespace a = access::actions;
  return std::visit(
      common::Overloaded{
          [](const a::Click&) { return interaction::ActionEffect::Click; },
          [](const a::Toggle&) { return interaction::ActionEffect::Click; },
          [](const a::Focus&) { return interaction::ActionEffect::Focus; },
          [](const a::ShowContextMenu&) { return interaction::ActionEffect::ShowContextMenu; },
          [](const auto&) { return interaction::ActionEffect::None; },
      },
      action);
}

constexpr float kLongPressRadiusSquared = 36;  // 6 logical pixels

// Whether an open modal of this pass lies over the node: the node is neither inside the modal
// nor on a layer above it, nor built after it on the modal's own layer (a popup opened from it).
bool covered_by_modal(const frame::FrameTree& tree,
                      std::span<const overlay::OverlayRecord> records, Id id) {
  const std::optional<NodeIndex> node = tree.find(id);
  if (!node) return false;
  for (const overlay::OverlayRecord& record : records) {
    if (!record.modal) continue;
    const std::optional<NodeIndex> modal = tree.find(record.id);
    if (!modal) continue;
    bool inside = false;
    for (std::optional<NodeIndex> i = node; i && !inside; i = tree.nodes[*i].parent) {
      inside = *i == *modal;
    }
    if (inside) continue;
    const std::uint8_t layer = tree.nodes[*node].layer;
    const std::uint8_t modal_layer = tree.nodes[*modal].layer;
    if (layer < modal_layer || (layer == modal_layer && *node < *modal)) return true;
  }
  return false;
}

}  // namespace

frame::LaidOut FramePieces::layout(ContextState& state, const frame::FrameTree& tree) {
  frame::LaidOut out = std::move(state.spare_layout);
  // The memo describes the retained frame only when this layout made it.
  const bool memo_current = state.retained && state.memo_layout == state.layouts_made;
  layout_bridge::layout_frame(tree, state.frame_input.viewport, state.text, state.layout_tree,
                              state.layout_scratch, state.frame_input.scale, out, &state.text_memo,
                              memo_current ? &*state.retained : nullptr);
  state.memo_layout = state.layouts_made + 1;
  return out;
}

void FramePieces::paint(ContextState& state, tovu_gfx::Canvas& canvas) {
  const frame::RetainedFrame& done = *state.retained;
  state.ghosts.begin_frame(done, state.frame_input.time, state.reduced_motion);
  if (state.drawn.alike) {
    // Nothing captured, nothing closing: the ghosts only turn over.
    state.ghosts.end_frame();
    return;
  }
  paint::paint_frame(done, state.text, canvas, state.ghosts, state.painter_memory,
                     state.frame_input.scale);
  if (state.debug_overlay.active() && !done.rects.rects.empty()) {
    state.debug_overlay.paint(canvas, done);
  }
}

ContextState::ContextState(style::Theme t)
    : theme(std::move(t)),
      text(tovu_text::TextContext::create()),
      pieces(std::make_unique<FramePieces>()) {}

void ContextState::request_redraw_at(Duration at) {
  if (!redraw_after || at < *redraw_after) redraw_after = at;
}

frame::Node ContextState::root_node() {
  root_look = theme.base;
  root_look.width = layout::Size::fraction(1);
  root_look.height = layout::Size::fraction(1);
  root_look.background = tovu_gfx::Paint::solid(theme.tokens.background);
  frame::Node root;
  root.style = frame::NodeStyle(root_look);
  root.id = kRootId;
  root.layer = frame::Node::kContentLayer;
  return root;
}

void ContextState::begin_pass(const FrameInput& frame_in) {
  if (passes == 0) {
    // Only a frame's first pass takes input; a repeated pass keeps its time and events.
    frame_number += 1;
    frame_input = frame_in;
    redraw_requested = !events.empty() || !access_actions.empty();
    input.begin_frame();
    std::span<const Id> text_inputs;
    if (retained) text_inputs = retained->text_input_ids;
    edit_events.begin_frame(interaction.focus.focused, text_inputs);
    interaction.begin_frame();
    requested_actions.clear();
    copied_text.reset();
    text_input = TextInputRequest{};
    window_requests.clear();
    quit_requested = false;

    static const interaction::HitTestTree kNoTargets;
    for (const TimedEvent& ev : events) {
      input.apply(ev);
      std::optional<Vec2> pressed_at = press_position(ev.event);
      if (pressed_at || std::holds_alternative<input::KeyDown>(ev.event)) tooltip_intent.press();
      edit_events.record_event(ev.event);
      interaction.apply_event(ev.event, ev.time, input, retained ? retained->hit_test : kNoTargets,
                              overlays);
      if (pressed_at && retained) {
        std::vector<Id> chain = hit_chain(*retained, *pressed_at);
        overlays.press_at(chain);
        floating_order.raise_hit(chain);
      }
    }
    events.clear();

    for (AccessRequest& request : access_actions) {
      if (std::holds_alternative<access::actions::ScrollIntoView>(request.action)) {
        scroll_requests.push_back({request.id, ScrollRequest::Kind::Reveal});
      }
      interaction.apply_action(request.id, effect_of(request.action));
      requested_actions[request.id].push_back(std::move(request.action));
    }
    access_actions.clear();

    interaction.update_time(frame_input.time);
    memory.set_now(frame_input.time);
  }

  passes += 1;
  interaction.pass = passes;
  theme_index.index(theme);
  animating.clear();
  overlays.records.clear();
  tooltip_driven = false;
  discard_requested = false;
  // Anything left of an unfinished pass goes; the root is the first node of the new one.
  if (!frame) frame = std::move(spare_tree);
  frame->restart(root_node());
  // Memory may have been replaced between passes.
  call_sites = &memory.call_site_ids();
  if (resolve_memo.enabled) {
    // The root refers to a copy of its look that stays where it is, so the looks resolved under
    // it can stay from pass to pass as well.
    frame->nodes[0].style =
        frame::NodeStyle(resolve_memo.begin_pass(theme, *frame->nodes[0].style, layouts_made));
  } else {
    resolve_memo.clear();
  }
}

std::optional<FrameOutput> ContextState::end_pass() {
  if (!tooltip_driven) {
    tooltip_intent.hover(false, Id{}, frame_input.time, input.pointer.value_or(Vec2{0, 0}));
  }
  if (!frame) stop_program("end_pass needs a pass in progress, call begin_pass first");
  // A modal opened over a tooltip's anchor closes the tooltip at once, though the pointer that
  // still rests where the anchor was has not moved off it; it stays closed until the pointer
  // leaves. A panel this pass already built is built again without it.
  if (const std::optional<Id> anchor =
          tooltip_intent.open ? tooltip_intent.open
          : tooltip_intent.candidate ? std::optional<Id>(tooltip_intent.candidate->id)
                                     : std::nullopt;
      anchor && covered_by_modal(*frame, overlays.records, *anchor)) {
    const bool was_open = tooltip_intent.open.has_value();
    tooltip_intent.press();
    if (was_open) {
      discard_requested = true;
      redraw_requested = true;
    }
  }
  frame::FrameTree tree = std::move(*frame);
  frame.reset();

  spare_layout.text_sizes.clear();  // only a layout that makes them hands them on
  frame::LaidOut laid_out = pieces->layout(*this, tree);
  layouts_made += 1;
  bool stale = is_stale(tree.answered, laid_out.rects.rects);
  // Whether this frame paints what the list held was painted with, told against the frame it was
  // painted from before that frame's storage goes to the next pass. A frame with ghosts or the
  // debug overlay, now or then, is painted.
  bool alike = drawn.enabled && drawn.held && retained && drawn.painted == drawn.retained_count &&
               drawn.painted_plain && drawn.list.scale == frame_input.scale &&
               !debug_overlay.active() && !ghosts.running() && ghosts.previous.empty() &&
               ghosts.current.empty();
  frame::RetainedFrame reuse;
  if (spare_frame) reuse = std::move(*spare_frame);
  spare_frame.reset();
  frame::RetainedFrame next =
      frame::RetainedFrame::make(std::move(tree), std::move(laid_out.rects), std::move(reuse))
          .with_text_layouts(std::move(laid_out.text_layouts));
  if (laid_out.text_sizes.size() == next.text_layouts.size()) {
    next.text_sizes = std::move(laid_out.text_sizes);
  } else {
    next.text_sizes.clear();
  }
  alike = alike && paint::paints_alike(next, *retained, resolve_memo);
  drawn.retained_count += 1;
  // The next pass and layout write into the lists of the frame being replaced.
  if (retained) {
    spare_layout.rects = std::move(retained->rects);
    spare_layout.text_layouts = std::move(retained->text_layouts);
    spare_layout.text_sizes = std::move(retained->text_sizes);
    spare_tree = std::move(retained->tree);
    spare_frame = std::move(*retained);
  }
  // Requests, outputs and deadlines of a discarded pass carry over into the repeated one.
  if ((stale || discard_requested) && passes < 2) {
    retained = std::move(next);
    return std::nullopt;
  }
  retained = std::move(next);
  const frame::RetainedFrame& done = *retained;

  drawn.alike = alike;
  if (alike) {
    drawn.handed_again += 1;
    canvas.resume(frame_input.scale, std::move(drawn.list));
  } else {
    canvas.restart(frame_input.scale, drawn.held ? std::move(drawn.list) : tovu_gfx::DisplayList{});
  }
  drawn.held = false;
  const bool ghosts_before = ghosts.running();
  pieces->paint(*this, canvas);
  drawn.painted = drawn.retained_count;
  drawn.painted_plain =
      !ghosts_before && !ghosts.running() && ghosts.current.empty() && !debug_overlay.active();
  drawn.alike = false;

  FrameOutput out;
  out.display_list = std::move(canvas).finish();
  drawn.out_at = out.display_list.commands.data();
  drawn.out_len = out.display_list.commands.size();

  if (interaction.hovered) {
    if (std::optional<NodeIndex> i = done.index_of(*interaction.hovered)) {
      out.cursor = done.tree.nodes[*i].style->cursor;
    }
  }

  scroll_requests.clear();
  std::optional<Id> focused_before = interaction.focus.focused;
  interaction.focus.end_frame(done.focus_order);
  std::optional<Id> focused_after = interaction.focus.focused;
  if (focused_after && focused_after != focused_before) {
    redraw_requested = true;
    if (interaction.focus_visible) {
      scroll_requests.push_back({*focused_after, ScrollRequest::Kind::Reveal});
    }
  } else if (!focused_after && focused_before) {
    redraw_requested = true;
  }

  overlay::IdPresent present = [&done](Id id) { return done.index_of(id).has_value(); };
  overlays.dismissed.clear();
  for (Id gone : overlay::anchors_gone(overlays.records, present)) {
    overlays.dismiss_with_children(gone);
  }
  floating_order.end_frame(present);

  memory.gc(kMemoryLifetime);
  text.end_frame();

  const std::optional<Duration> deadlines[] = {
      long_press_deadline(interaction),
      tooltip_intent.wake_at(),
      redraw_after,
  };
  out.wake_after = wake_after(deadlines, frame_input.time);
  redraw_after.reset();

  out.redraw_now = redraw_wanted();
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

std::optional<Duration> long_press_deadline(const interaction::InteractionState& state) {
  const auto& press = state.press;
  if (!press || press->held || state.drag || state.pan || !state.pointer) return std::nullopt;
  Vec2 d = *state.pointer - press->position;
  if (!(d.x * d.x + d.y * d.y <= kLongPressRadiusSquared)) return std::nullopt;
  return press->time + interaction::kLongPressDelay;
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
