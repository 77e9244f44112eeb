/*
 * Measures, builds and drives the scroll bars of an area. BarLayout::of reads track, thumb and
 * area rectangles from the previous frame, and ScrollBar::build uses them with the current
 * ScrollState to place this frame's nodes. The input helpers work on the same measures, since the
 * pointer acts on the bars as they were laid out. They write to the state, where offset is the
 * present position and target a pending one.
 */
#include "tovu_ui/widget/scroll_bar.h"

#include <algorithm>
#include <cmath>

#include "tovu_ui/ui/node_builder.h"
#include "tovu_ui/widget/state_view.h"

namespace tovu_ui::widget {

namespace {

using layout::Size;
using style::Anchor;
using style::WidgetKind;

float along(Vec2 v, bool vertical) {
  return vertical ? v.y : v.x;
}

float& along_mut(Vec2& v, bool vertical) {
  return vertical ? v.y : v.x;
}

float clamp_axis(float v, float max) {
  // std::clamp would let NaN through, so it is caught first. Raising max to at least 0 keeps the
  // bounds in order, as std::clamp requires.
  if (std::isnan(v)) return 0;
  return std::clamp(v, 0.0f, std::fmax(max, 0.0f));
}

BarMeasure measure(const ui::Ui& ui, Id area, const std::optional<frame::PreviousLayout>& laid,
                   Vec2 limit, bool vertical, ScrollAxes axes, BarStyle style) {
  BarMeasure m;
  const std::optional<frame::PreviousLayout> track =
      ui.previous_layout(scroll_bar::track_id(area, vertical));
  const std::optional<frame::PreviousLayout> thumb =
      ui.previous_layout(scroll_bar::thumb_id(area, vertical));
  if (track) {
    m.thickness = along(track->rect.size(), !vertical);
    m.track_length = along(track->rect.size(), vertical);
  }
  if (thumb) {
    m.thumb_present = true;
    m.thumb = thumb->rect;
    m.thumb_length = along(thumb->rect.size(), vertical);
    const float across = along(thumb->rect.size(), !vertical);
    // The gap beside the thumb doubles as the gap at the track's ends: a 10 thick track with a 6
    // thick thumb gives 2.
    if (across > 0) m.inset = std::fmax((m.thickness - across) * 0.5f, 0.0f);
  }
  if (laid) m.viewport_length = along(laid->rect.size(), vertical);
  const bool axis_scrolls =
      vertical ? axes != ScrollAxes::Horizontal : axes != ScrollAxes::Vertical;
  // The limit comes from the previous layout, so a bar appears one frame after its content first
  // overflows.
  m.shown = axis_scrolls && style != BarStyle::Hidden && along(limit, vertical) > 0;
  return m;
}

}  // namespace

// [SECTION] ids and small helpers

Id scroll_bar::track_id(Id area, bool vertical) {
  // measure looks up the previous frame's nodes by the ids that build gave them, so both must go
  // through these helpers.
  return Id::with(area, vertical ? "vertical bar" : "horizontal bar");
}

Id scroll_bar::thumb_id(Id area, bool vertical) {
  return Id::with(area, vertical ? "vertical thumb" : "horizontal thumb");
}

Vec2 scroll_bar::bar_limit(const std::optional<frame::PreviousLayout>& area) {
  if (!area) return {0, 0};
  const Vec2 size = area->rect.size();
  return {std::fmax(0.0f, area->content_size.x - size.x),
          std::fmax(0.0f, area->content_size.y - size.y)};
}

bool scroll_bar::inside(const Rect& r, Vec2 p) {
  return p.x >= r.min.x && p.x < r.max.x && p.y >= r.min.y && p.y < r.max.y;
}

Vec2 scroll_bar::heading(const scroll::ScrollState& state) {
  return state.target.value_or(state.offset);
}

void scroll_bar::aim_at(scroll::ScrollState& state, Vec2 to) {
  const Vec2 dest{clamp_axis(to.x, state.max_offset.x), clamp_axis(to.y, state.max_offset.y)};
  state.velocity = {0, 0};
  // Already there: clearing the target lets still_moving report rest instead of asking for more
  // frames.
  if (dest == state.offset) {
    state.target.reset();
  } else {
    state.target = dest;
  }
}

bool scroll_bar::still_moving(const scroll::ScrollState& state) {
  return state.velocity.x != 0 || state.velocity.y != 0 || state.target.has_value();
}

// [SECTION] measuring

BarLayout BarLayout::of(const ui::Ui& ui, Id area, ScrollAxes axes, BarStyle style) {
  BarLayout out;
  const std::optional<frame::PreviousLayout> laid = ui.previous_layout(area);
  const Vec2 limit = scroll_bar::bar_limit(laid);
  if (laid) {
    out.area_laid_out = true;
    out.area = laid->rect;
  }
  out.vertical = measure(ui, area, laid, limit, true, axes, style);
  out.horizontal = measure(ui, area, laid, limit, false, axes, style);
  out.style = style;
  return out;
}

ThumbPlace place_thumb(const BarMeasure& bar, float track, float max_offset, float offset,
                       float min_length) {
  // Example: a track of 204 with inset 2 has room 200. A viewport of 200 with a maximum offset of
  // 600 shows a quarter, so the thumb is 50 long if the minimum is no larger. At offset 300 it
  // starts at 2 + 150 * 0.5 = 77.
  const float room = std::fmax(track - 2 * bar.inset, 0.0f);
  const float view = bar.viewport_length;
  float proportional = room;
  if (view + max_offset > 0)
    proportional = room * std::clamp(view / (view + max_offset), 0.0f, 1.0f);
  // The theme's minimum keeps a long content's thumb grabbable; a thumb only ever as long as
  // the last frame's would stay full length while a log grows under it.
  const float length = std::fmin(std::fmax(proportional, min_length), room);
  float f = 0;
  if (max_offset > 0) f = std::clamp(offset / max_offset, 0.0f, 1.0f);
  // A NaN offset passes through std::clamp, so it is turned into the start of the track here.
  if (std::isnan(f)) f = 0;
  return {length, bar.inset + std::fmax(room - length, 0.0f) * f};
}

// [SECTION] building

Response ScrollBar::build(const ui::Ui& ui, const BarLayout& layout,
                          const scroll::ScrollState& state) const {
  const BarMeasure& bar = layout.bar(vertical);
  const BarMeasure& other = layout.bar(!vertical);
  float track = bar.viewport_length;
  Size track_size = Size::percent(100);
  if (layout.area_laid_out) {
    // Leave the corner to the other bar: a 300 high area with a 10 thick horizontal bar gets a 290
    // vertical track. The thickness is last frame's, so it is 0 until the other bar has been laid
    // out.
    track = std::fmax(along(layout.area.size(), vertical) - (other.shown ? other.thickness : 0.0f),
                      0.0f);
    track_size = Size::fixed(track);
  }
  const float min_length = read_state(ui.context, "ScrollBar::build",
                                      [](StateView s) { return s.tokens().scroll_thumb_min; });
  const ThumbPlace thumb = place_thumb(bar, track, along(state.max_offset, vertical),
                                       along(state.offset, vertical), min_length);

  // A vertical bar that is not classic sets no variant.
  std::optional<style::Variant> variant;
  if (classic) {
    variant = style::Variant(vertical ? "classic" : "classic horizontal");
  } else if (!vertical) {
    variant = style::Variant("horizontal");
  }

  Senses senses;
  senses.click = senses.drag = senses.hover = true;
  // Set in place: a chained call would move the whole builder at every step.
  ui::NodeBuilder track_node(ui, scroll_bar::track_id(area, vertical));
  track_node.kind_ = WidgetKind::ScrollBar;
  track_node.senses_ = senses;
  if (variant) track_node.variant_ = *variant;
  track_node.style_->opacity = opacity;
  if (vertical) {
    track_node.style_->height = track_size;
    track_node.style_->pin = style::Pin{Anchor::TopRight, 0, 0};
  } else {
    track_node.style_->width = track_size;
    track_node.style_->pin = style::Pin{Anchor::BottomLeft, 0, 0};
  }
  auto [response, inner] = std::move(track_node).begin();

  ui::NodeBuilder thumb_node(inner, scroll_bar::thumb_id(area, vertical));
  thumb_node.kind_ = WidgetKind::ScrollThumb;
  // The variant is moved here, after the track node took its copy; swapping the two would leave
  // the track an emptied one.
  if (variant) thumb_node.variant_ = std::move(variant);
  // The thumb is given no senses of its own; clicks and drags are reported by the track's
  // response.
  thumb_node.inherit_state = true;
  if (vertical) {
    thumb_node.style_->height = Size::fixed(thumb.length);
    thumb_node.style_->pin = style::Pin{Anchor::Top, 0, thumb.position};
  } else {
    thumb_node.style_->width = Size::fixed(thumb.length);
    thumb_node.style_->pin = style::Pin{Anchor::Left, thumb.position, 0};
  }
  std::move(thumb_node).show();
  return response;
}

// [SECTION] input

void scroll_bar::drag_thumb(scroll::ScrollState& state, const BarMeasure& bar, bool vertical,
                            const Response& track, bool held) {
  const float moved = along(track.drag_delta, vertical);
  // The track senses drags along its whole length, so held is what separates dragging the thumb
  // from dragging beside it.
  if (!track.dragged || !held || moved == 0) return;
  const float travel = std::fmax(bar.track_length - 2 * bar.inset, 0.0f) - bar.thumb_length;
  // Scales thumb travel to content: with travel 150 and a maximum offset of 600, a drag of 10
  // scrolls 40. Without travel the factor is 0, which avoids dividing by zero.
  const float factor = travel > 0 ? along(state.max_offset, vertical) / travel : 0.0f;
  along_mut(state.offset, vertical) += moved * factor;
  state.offset = {clamp_axis(state.offset.x, state.max_offset.x),
                  clamp_axis(state.offset.y, state.max_offset.y)};
  // Drop any pending easing, or it would pull the content away from the dragged position.
  state.target.reset();
  state.velocity = {0, 0};
}

void scroll_bar::page_by_track(scroll::ScrollState& state, const BarMeasure& bar, bool vertical,
                               const Response& track, std::optional<Vec2> pointer) {
  if (!track.clicked || !pointer || !bar.thumb_present || inside(bar.thumb, *pointer)) return;
  // Pages overlap by 40 and are at least 40 long: a viewport of 300 moves by 260.
  const float page = std::fmax(bar.viewport_length - 40, 40.0f);
  const bool beyond = along(*pointer, vertical) > along(bar.thumb.center(), vertical);
  // Starting from the heading lets quick clicks add up while an earlier page is still easing.
  Vec2 to = heading(state);
  along_mut(to, vertical) += beyond ? page : -page;
  aim_at(state, to);
}

}  // namespace tovu_ui::widget
