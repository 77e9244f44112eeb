/*
 * Applies scroll requests and keys to an area's state, then closes the area and builds its bars.
 * Requests are resolved against the previous frame's tree and rectangles, because the current tree
 * is still being built. The results and the key moves become targets in the ScrollState kept under
 * the area's id. OpenScrollArea::end runs this first, then copies the state, so the node's offset
 * and the thumbs built after it agree.
 */
#include "tovu_ui/widget/scroll_area/open_scroll_area.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "tovu_ui/scroll/scroll_physics.h"
#include "tovu_ui/stop.h"
#include "tovu_ui/ui/node_builder.h"
#include "tovu_ui/widget/scroll_area.h"

namespace tovu_ui::widget {

namespace scroll_area {

namespace {

using frame::RetainedFrame;

// Whether the node or one of its ancestors carries the id.
bool within(const RetainedFrame& f, NodeIndex node, Id id) {
  std::optional<NodeIndex> at = node;
  while (at) {
    const frame::Node& n = f.tree.nodes.at(*at);
    if (n.id == id) return true;
    at = n.parent;
  }
  return false;
}

float margin(float extent) {
  // Half the extent, capped at 8, so the two margins cannot cross: an extent of 10 gives 5, one of
  // 100 gives 8.
  return std::fmax(std::fmin(extent / 2, 8.0f), 0.0f);
}

// How far to move so [lo, hi] shows inside [a0, a1] with a margin, the start winning.
float reveal_axis(float lo, float hi, float a0, float a1, float m) {
  if (lo < a0 + m) return lo - (a0 + m);
  // With the area at 0..100 and a margin of 8, a span of 90..130 moves by min(38, 82) = 38. An
  // oversized span of 20..200 moves by min(108, 12) = 12, which puts its start at the margin
  // instead of pushing it out of view.
  if (hi > a1 - m) return std::fmin(hi - (a1 - m), lo - (a0 + m));
  return 0;
}

std::optional<ResolvedRequest> reveal(StateEdit s, const RetainedFrame& f, Id area,
                                      NodeIndex node) {
  Rect t = f.rects.rects.at(node);
  // Nested areas may have moved since the node was laid out.
  Vec2 correction{0, 0};
  std::optional<NodeIndex> at = f.tree.nodes.at(node).parent;
  while (at) {
    const frame::Node& n = f.tree.nodes.at(*at);
    // Stop at the area itself: its own offset is added at the end through laid, so counting it
    // here would apply it twice.
    if (n.id == area) break;
    if (n.is_viewport()) {
      Vec2 now = n.scroll_offset;
      // Without a kept state the offset stays the laid-out one and the correction for this
      // viewport is zero.
      if (const auto* st = s.memory().find<scroll::ScrollState>(state_id(n.id))) now = st->offset;
      correction = correction + (now - n.scroll_offset);
    }
    at = n.parent;
  }
  // Scrolling further moves content back, hence the minus: an inner area that went from 0 to 30
  // since the layout shifts the target by -30.
  t = t.translate(-correction);
  const std::optional<Rect> a = f.rect_of(area);
  if (!a) return std::nullopt;
  const float dx = reveal_axis(t.min.x, t.max.x, a->min.x, a->max.x, margin(a->width()));
  const float dy = reveal_axis(t.min.y, t.max.y, a->min.y, a->max.y, margin(a->height()));
  if (dx == 0 && dy == 0) return std::nullopt;
  Vec2 laid{0, 0};
  // The distance was measured in the previous frame's layout, so it is added to the offset that
  // layout used. The state's present offset may already differ and would give a wrong sum.
  if (auto it = f.scroll_offsets.find(area); it != f.scroll_offsets.end()) laid = it->second;
  return ResolvedRequest{ResolvedRequest::Kind::At, laid + Vec2{dx, dy}};
}

Vec2 destination(const ResolvedRequest& r, Vec2 current, Vec2 max) {
  switch (r.kind) {
    case ResolvedRequest::Kind::Top:
      return {current.x, 0};
    case ResolvedRequest::Kind::Bottom:
      return {current.x, max.y};
    case ResolvedRequest::Kind::AtX:
      return {r.at.x, current.y};
    case ResolvedRequest::Kind::At:
      return r.at;
  }
  return current;
}

}  // namespace

std::vector<ResolvedRequest> resolve_requests(StateEdit s, Id area,
                                              std::span<const ScrollRequest> requests) {
  std::vector<ResolvedRequest> out;
  const RetainedFrame* kept = s.previous_frame();
  // Ids can be placed only through a previous frame, so without one no request resolves.
  if (!kept) return out;
  const RetainedFrame& f = *kept;
  using Kind = ScrollRequest::Kind;
  for (const ScrollRequest& r : requests) {
    const std::optional<NodeIndex> node = f.index_of(r.id);
    if (!node || !within(f, *node, area)) continue;
    switch (r.kind) {
      case Kind::Top:
        out.push_back({ResolvedRequest::Kind::Top, {}});
        break;
      case Kind::Bottom:
        out.push_back({ResolvedRequest::Kind::Bottom, {}});
        break;
      case Kind::Horizontal:
        out.push_back({ResolvedRequest::Kind::AtX, {r.offset, 0}});
        break;
      case Kind::Reveal:
        // Revealing the area's own id asks for no move inside it.
        if (r.id == area) break;
        if (auto done = reveal(s, f, area, *node)) out.push_back(*done);
        break;
      case Kind::Row:
        break;
    }
  }
  return out;
}

bool apply_keys_and_requests(const ui::Ui& viewport, Id area, ScrollAxes axes, bool focus_sense) {
  // Everything read from the previous frame is gathered here first. The key and state calls below
  // open their own access to the context, so they stay outside this callback.
  Vec2 size{0, 0};
  bool focus_inside = false;
  bool area_focused = false;
  std::vector<ResolvedRequest> resolved;
  edit_state(viewport.context, "a scroll area's keys", [&](StateEdit s) {
    if (const RetainedFrame* f = s.previous_frame()) {
      if (std::optional<Rect> r = f->rect_of(area)) size = r->size();
      if (const std::optional<Id> focused = s.focused()) {
        if (std::optional<NodeIndex> i = f->index_of(*focused)) focus_inside = within(*f, *i, area);
        area_focused = focus_inside && focus_sense && *focused == area;
      }
    }
    resolved = resolve_requests(s, area, s.scroll_requests());
  });
  std::vector<KeyMove> moves;
  if (focus_inside) moves = key_moves(viewport, axes, area_focused, size.x, size.y);
  // Focus inside is enough to go on and step the state, even if no key was pressed.
  if (resolved.empty() && !focus_inside) return false;

  Duration now{};
  bool reduced = false;
  read_state(viewport.context, "a scroll area's keys", [&](StateView s) {
    now = s.now();
    reduced = s.reduced_motion();
  });
  const bool moving =
      viewport.memory<scroll::ScrollState>(state_id(area), [&](scroll::ScrollState& st) {
        // Requests go before keys, so a Page Down in the same frame as a Top request lands one
        // page below the top.
        for (const ResolvedRequest& r : resolved) {
          scroll_bar::aim_at(st, destination(r, scroll_bar::heading(st), st.max_offset));
        }
        for (const KeyMove& m : moves) {
          // The heading is read again for each move, so moves add up: from 100, Arrow Down aims at
          // 140 and a page of 260 then aims at 400, if the content reaches that far.
          scroll_bar::aim_at(
              st, scroll_area::destination(m, axes, scroll_bar::heading(st), st.max_offset));
        }
        scroll::step(st, now, false, reduced);
        return scroll_bar::still_moving(st);
      });
  if (moving) viewport.request_redraw();
  return moving;
}

}  // namespace scroll_area

// [SECTION] closing the area

namespace {

constexpr auto kFadeAfter = std::chrono::seconds(1);
constexpr auto kFadeOut = std::chrono::milliseconds(150);

// Overlay bars show while the area is active and for a second after, then fade.
float overlay_opacity(const OpenScrollArea& open, const scroll::ScrollState& state) {
  const ui::Ui& ui = open.viewport;
  bool touch = false;
  Duration now{};
  Vec2 laid{0, 0};
  read_state(ui.context, "a scroll area's bars", [&](StateView s) {
    touch = s.interaction().touch_mode;
    now = s.now();
    if (const frame::RetainedFrame* f = s.previous_frame()) {
      if (auto it = f->scroll_offsets.find(open.id); it != f->scroll_offsets.end())
        laid = it->second;
    }
  });
  // The hover test needs a laid-out area, and a pointer in touch mode does not count.
  const bool hovered = open.facts.pointer && !touch && open.bars.area_laid_out &&
                       scroll_bar::inside(open.bars.area, *open.facts.pointer);
  const auto& v = open.facts.vertical_track;
  const auto& h = open.facts.horizontal_track;
  // Comparing with the laid-out offset catches jumps that leave neither velocity nor target, such
  // as a thumb drag.
  const bool active = scroll_bar::still_moving(state) || hovered || !(state.offset == laid) ||
                      v.hovered || v.pressed || h.hovered || h.pressed;
  const std::optional<Duration> last =
      ui.memory<scroll::ScrollState>(scroll_area::state_id(open.id), [&](scroll::ScrollState& s) {
        // The stamp moves only while the area is active, so at rest it holds the time of the last
        // active frame.
        if (active) s.activity = now;
        return s.activity;
      });
  bool visible = active;
  if (!active && last) {
    const Duration until = *last + std::chrono::duration_cast<Duration>(kFadeAfter);
    if (now < until) {
      visible = true;
      // Ask for a frame at the moment the wait ends, or an idle interface might not start the
      // fade. With activity at 10.0 s and now at 10.4 s, that is 0.6 s ahead.
      ui.request_redraw_after(until - now);
    }
  }
  style::Transition t;
  t.easing = style::Easing::ease_out();
  if (!visible) t.duration = std::chrono::duration_cast<Duration>(kFadeOut);
  return ui.animate(Id::with(open.id, "scroll bars fade"), t, visible ? 1.0f : 0.0f);
}

}  // namespace

Response OpenScrollArea::end() && {
  // A repeated pass skips this, so one key press does not scroll twice.
  if (first_pass) scroll_area::apply_keys_and_requests(viewport, id, axes, senses.focus);

  scroll::ScrollState state =
      edit_state(viewport.context, "a scroll area ending", [&](StateEdit s) {
        return s.memory().get_or_default<scroll::ScrollState>(scroll_area::state_id(id));
      });
  edit_state(viewport.context, "a scroll area ending", [&](StateEdit s) {
    frame::FrameTree* building = s.building();
    if (!building) stop_program("a scroll area ends inside the pass that began it");
    frame::FrameTree& tree = *building;
    const NodeIndex at = viewport.parent;
    // An area holding focusable widgets lets Tab reach them instead of stopping on itself.
    bool holds_focusable = false;
    // Descendants come after the area in the node list. The walk climbs until the index is no
    // longer above the area's: for an area at 5, a chain 9, 7, 5 is inside, while 9, 7, 3 belongs
    // elsewhere. This relies on parents having lower indices than their children.
    for (std::size_t i = static_cast<std::size_t>(at) + 1;
         i < tree.nodes.size() && !holds_focusable; ++i) {
      if (!tree.nodes[i].focusable) continue;
      std::optional<NodeIndex> up = tree.nodes[i].parent;
      while (up && *up > at) up = tree.nodes.at(*up).parent;
      holds_focusable = up && *up == at;
    }
    frame::Node& node = tree.nodes.at(at);
    node.focusable = senses.focus && !holds_focusable;
    node.scroll_offset = state.offset;
    node.scroll_axes = static_cast<std::uint8_t>(axes);
    node.scroll_motion = scroll_bar::still_moving(state) ? 1 : 0;
  });

  if (bar_style == BarStyle::Hidden) return response;
  float opacity = 1;
  if (bar_style == BarStyle::Overlay) {
    opacity = overlay_opacity(*this, state);
  }
  // A fully faded bar builds no nodes, so it cannot catch the pointer either.
  if (!(opacity > 0)) return response;
  for (bool vertical : {true, false}) {
    if (!bars.bar(vertical).shown) continue;
    ScrollBar{id, opacity, vertical, bar_style == BarStyle::Classic}.build(viewport, bars, state);
  }
  return response;
}

}  // namespace tovu_ui::widget
