/*
 * Turns wheel, touch and bar input into a remembered scroll offset and builds the two nested nodes
 * that show it: a viewport carrying the offset and a content node inside. begin gathers last
 * frame's layout and this frame's facts, passes them through update_state, and returns an
 * OpenScrollArea for the caller to fill and end. Input and the physics step apply on the first
 * pass of a frame only; a later pass reuses the stored state, so one wheel turn is not counted
 * twice.
 */
#include "tovu_ui/widget/scroll_area.h"

#include <cmath>

#include "tovu_ui/scroll/scroll_physics.h"
#include "tovu_ui/ui/node_builder.h"
#include "tovu_ui/widget/state_view.h"

namespace tovu_ui::ui {

widget::ScrollArea Ui::scroll_area(std::source_location loc) const {
  return widget::ScrollArea(*this, counted_id(loc));
}

}  // namespace tovu_ui::ui

namespace tovu_ui::widget {

namespace {

using layout::Size;

constexpr float kWheelLine = 40;
constexpr float kFlingMinSpeed = 50;

float clamp_axis(float v, float max) {
  if (std::isnan(v)) return 0;
  // A NaN or negative maximum counts as 0, because std::clamp needs an upper bound that is not
  // below the lower one.
  return std::clamp(v, 0.0f, std::fmax(max, 0.0f));
}

Vec2 on_axes(Vec2 v, ScrollAxes axes) {
  if (axes == ScrollAxes::Vertical) v.x = 0;
  if (axes == ScrollAxes::Horizontal) v.y = 0;
  return v;
}

float fraction_part(float v) {
  return v - std::trunc(v);
}

}  // namespace

Id scroll_area::state_id(Id area) {
  return Id::with(area, "scroll");
}

void scroll_area::update_state(scroll::ScrollState& s, const StateInput& in,
                               const ScrollFacts& facts, const BarLayout& bars) {
  // Without last frame's layout the area was away for a while: keep the maximum it had, so
  // its remembered offset does not count as overscroll and spring away.
  if (in.laid_out) s.max_offset = on_axes(in.limit, in.axes);
  if (!in.first_pass) return;

  const Vec2 d = on_axes(facts.area.scroll_delta, in.axes);
  // A finger on the area takes over from a fling or an easing target, and the release frame still
  // pans by its last delta.
  if (facts.touch_held || facts.touch_released) {
    s.velocity = {0, 0};
    s.target.reset();
    s.offset = {scroll::pan_axis(s.offset.x, d.x, s.max_offset.x),
                scroll::pan_axis(s.offset.y, d.y, s.max_offset.y)};
  } else if (d.x != 0 || d.y != 0) {
    // Whole multiples of kWheelLine on both axes count as wheel lines: 80 / 40 = 2 leaves no
    // fraction and eases, while 50 / 40 = 1.25 leaves 0.25 and applies at once. One fractional
    // axis is enough to treat both as pixels.
    float f = d.x != 0 ? fraction_part(d.x / kWheelLine) : 0.0f;
    if (f == 0 && d.y != 0) f = fraction_part(d.y / kWheelLine);
    if (f != 0) {
      // A trackpad's pixels apply at once.
      s.target.reset();
      s.offset = {clamp_axis(s.offset.x + d.x, s.max_offset.x),
                  clamp_axis(s.offset.y + d.y, s.max_offset.y)};
      s.velocity = {0, 0};
    } else {
      // Whole wheel lines add to where the area is heading and ease there.
      scroll_bar::aim_at(s, scroll_bar::heading(s) + d);
    }
  }
  if (facts.touch_released) {
    const Vec2 v = on_axes(facts.pointer_velocity, in.axes);
    s.target.reset();
    // The speed is the length over both axes: 30 and 40 give 50, which just reaches the limit. The
    // velocity takes the opposite sign because the offset grows as the pointer moves back.
    const bool fast = std::hypot(v.x, v.y) >= kFlingMinSpeed;
    s.velocity = fast ? -v : Vec2{0, 0};
  }
  for (bool vertical : {true, false}) {
    const BarMeasure& bar = bars.bar(vertical);
    scroll_bar::drag_thumb(s, bar, vertical, facts.track(vertical), facts.thumb_held(vertical));
    scroll_bar::page_by_track(s, bar, vertical, facts.track(vertical), facts.pointer);
  }
  // Comes last, so the step starts from the offset, target and velocity that this frame's input
  // left.
  scroll::step(s, in.now, facts.touch_held, in.reduced_motion);
}

OpenScrollArea ScrollArea::begin() && {
  Senses senses;
  senses.scroll = true;
  senses.focus = focusable_;

  const BarLayout bars = BarLayout::of(ui, id, axes_, bars_);
  const std::uint64_t frame_number = ui.frame_number();
  bool first_pass = false;
  ui.memory<ui::FrameMark>(Id::with(id, "scroll frame"), [&](ui::FrameMark& m) {
    // The mark is rewritten at once, so a second build in the same frame finds its own frame
    // number and is not first.
    first_pass = !m.marked || m.frame != frame_number;
    m = {true, frame_number};
  });

  scroll_area::ScrollFacts facts = scroll_area::ScrollFacts::read(ui, id, senses, bars, first_pass);

  scroll_area::StateInput in;
  in.axes = axes_;
  in.first_pass = first_pass;
  read_state(ui.context, "ScrollArea::show", [&](StateView s) {
    in.now = s.now();
    in.reduced_motion = s.reduced_motion();
  });
  const std::optional<frame::PreviousLayout> laid = ui.previous_layout(id);
  in.laid_out = laid.has_value();
  in.limit = scroll_bar::bar_limit(laid);

  // The callback returns a copy, so the nodes below all work from one snapshot of the state.
  const scroll::ScrollState state =
      ui.memory<scroll::ScrollState>(scroll_area::state_id(id), [&](scroll::ScrollState& s) {
        scroll_area::update_state(s, in, facts, bars);
        return s;
      });
  const bool moving = scroll_bar::still_moving(state);
  // Motion needs another frame to carry on, and one request per frame is enough.
  if (first_pass && moving) ui.request_redraw();

  // Set in place: a chained call would move the whole builder at every step.
  ui::NodeBuilder viewport_node(ui, id);
  viewport_node.kind_ = style::WidgetKind::ScrollArea;
  viewport_node.senses_ = senses;
  viewport_node.access_->role = role;
  viewport_node.access_->name = std::move(name_);
  // The own style over the area's filling size, as Style::merge lays one over the other, taken
  // rather than copied: the area is begun only once.
  viewport_node.style_ = std::move(own_style);
  style::Style& look = *viewport_node.style_;
  // A scrolled axis fills its room by default; a size in the caller's style wins, and fitting
  // leaves the axis unset.
  if (axes_ != ScrollAxes::Vertical && !fit_width_ && !look.width) look.width = Size::fraction(1);
  if (axes_ != ScrollAxes::Horizontal && !fit_height_ && !look.height) {
    look.height = Size::fraction(1);
  }
  viewport_node.scroll_offset = state.offset;
  viewport_node.scroll_axes = static_cast<std::uint8_t>(axes_);
  viewport_node.scroll_motion = moving ? 1 : 0;
  auto [response, viewport] = std::move(viewport_node).begin();

  const bool classic = bars_ == BarStyle::Classic;
  // Classic bars take room from the content: a vertical bar 12 thick gives a right padding of 12,
  // while other styles give 0.
  const float right = classic && bars.vertical.shown ? bars.vertical.thickness : 0.0f;
  const float bottom = classic && bars.horizontal.shown ? bars.horizontal.thickness : 0.0f;
  ui::NodeBuilder content_node(viewport, Id::with(id, "scroll content"));
  content_node.kind_ = style::WidgetKind::ScrollContent;
  if (axes_ == ScrollAxes::Vertical) {
    content_node.style_->width = Size::fraction(1);
  } else {
    content_node.style_->align_self = style::Align::Start;
  }
  content_node.style_->padding = style::Sides{0, right, bottom, 0};
  auto [content_response, content] = std::move(content_node).begin();
  (void)content_response;

  OpenScrollArea open{viewport, content, bars,       response, facts,
                      id,       senses,  first_pass, axes_,    bars_};
  return open;
}

}  // namespace tovu_ui::widget
