#pragma once

#include <cstdint>
#include <optional>

#include "tovu_ui/scroll/scroll_state.h"
#include "tovu_ui/ui/ui.h"

namespace tovu_ui::widget {

// Directions a scroll area moves in; the other direction's maximum is held at 0.
enum class ScrollAxes : std::uint8_t { Vertical = 0, Horizontal = 1, Both = 2 };

// Overlay bars float over the content and fade once the area rests; classic bars are always
// there when needed and the content makes room for them; hidden areas have none.
enum class BarStyle : std::uint8_t { Overlay = 0, Classic = 1, Hidden = 2 };

namespace scroll_bar {

Id track_id(Id area, bool vertical);
Id thumb_id(Id area, bool vertical);

// How far the area's content reached past its viewport last frame: (0, 0) without a layout.
Vec2 bar_limit(const std::optional<frame::PreviousLayout>& area);

// Whether the point lies in the rectangle, minimum edges in and maximum edges out.
bool inside(const Rect& r, Vec2 p);

// Where a scroll is heading: the pending target, else the offset.
Vec2 heading(const scroll::ScrollState& state);
// Clamps `to` into 0..maximum per axis (NaN as 0) and eases there from rest: the target is
// pending only when it differs from the offset.
void aim_at(scroll::ScrollState& state, Vec2 to);
// Whether more frames are needed: a velocity or a pending target.
bool still_moving(const scroll::ScrollState& state);

}  // namespace scroll_bar

// One bar as it was laid out last frame.
struct BarMeasure {
  bool thumb_present = false;
  Rect thumb;
  float track_length = 0;
  float thumb_length = 0;
  float thickness = 0;
  float inset = 0;  // the gap at each end of the track
  float viewport_length = 0;
  bool shown = false;  // built this frame
};

// Both bars of one area, read back from the previous frame.
struct BarLayout {
  bool area_laid_out = false;
  Rect area;
  BarMeasure vertical;
  BarMeasure horizontal;
  BarStyle style = BarStyle::Classic;

  static BarLayout of(const ui::Ui& ui, Id area, ScrollAxes axes, BarStyle style);
  const BarMeasure& bar(bool vertical) const { return vertical ? this->vertical : horizontal; }
};

// The request to build one bar.
struct ScrollBar {
  Id area;
  float opacity = 1;
  bool vertical = true;
  bool classic = true;

  // Builds track and thumb under `ui`; the track's response.
  Response build(const ui::Ui& ui, const BarLayout& layout, const scroll::ScrollState& state) const;
};

// The thumb's length and its start along the track, in track coordinates.
struct ThumbPlace {
  float length = 0;
  float position = 0;
};
// `track` is the track's length this frame, `min_length` the theme's shortest thumb.
ThumbPlace place_thumb(const BarMeasure& bar, float track, float max_offset, float offset,
                       float min_length);

namespace scroll_bar {

// A held thumb dragged by the track's movement: the offset follows in proportion.
void drag_thumb(scroll::ScrollState& state, const BarMeasure& bar, bool vertical,
                const Response& track, bool held);
// A click on the track beside the thumb pages towards the click.
void page_by_track(scroll::ScrollState& state, const BarMeasure& bar, bool vertical,
                   const Response& track, std::optional<Vec2> pointer);

}  // namespace scroll_bar

}  // namespace tovu_ui::widget
