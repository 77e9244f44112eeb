/*
 * Builds a progress bar as a track node with a fill node inside, optionally captioned through a
 * label row. With a value the fill's width is that share of the track; without one a segment of
 * fixed share sweeps across, placed by the track's width in the previous frame and a running
 * clock. The ids are settled first, since the track id keys both the layout lookup and the clock.
 */
#include "tovu_ui/widget/progress.h"

#include <algorithm>
#include <cmath>

#include "tovu_ui/widget/continuous_motion.h"
#include "tovu_ui/widget/label_row.h"

namespace tovu_ui::widget {

namespace {

constexpr float kPeriodSeconds = 1.6f;
constexpr float kSegmentPercent = 30;

float seconds_of(Duration t) {
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(t);
  const auto nanos = (t - whole).count();
  return static_cast<float>(nanos) / 1e9f + static_cast<float>(whole.count());
}

}  // namespace

float sweep_offset(float width, std::optional<float> seconds) {
  if (!seconds) return 0.35f * width;
  const float segment = width * kSegmentPercent / 100;
  const float cycles = *seconds / kPeriodSeconds;
  const float p = cycles - std::floor(cycles);
  // The eased share p * p * (3 - 2 * p) takes the left edge from one segment before the track to
  // the track's end. For width 200 the segment is 60; at 0.8 s p is 0.5, the share is 0.5, and the
  // edge sits at 260 * 0.5 - 60 = 70.
  return (width + segment) * p * p * (3 - 2 * p) - segment;
}

Response Progress::commit(ui::Ui under) {
  release_ui();
  // The id prefers the caption, while the accessible name set below prefers access_name.
  const std::optional<std::string>& key = caption ? caption : access_name;
  const Id id = key ? attachment.resolve_id(under, *key, true)
                    : attachment.resolve_id(under, "progress", false);
  const Id track_id = key_mix(id, "progress bar");

  style::Style fill_style = std::move(fill);
  access::AccessNode access;
  access.role = access::AccessRole::ProgressBar;
  if (access_name) {
    access.name = access_name;
  } else if (caption) {
    access.name = caption;
  }
  if (value) {
    // NaN is caught first because std::clamp would let it through; a value of 1.3 becomes 1 and
    // fills 100 percent.
    const float v = std::isnan(*value) ? 0.0f : std::clamp(*value, 0.0f, 1.0f);
    fill_style.width = layout::Size::percent(v * 100);
    access.value = access::values::Number{v, 0, 1, 0.01f};
  } else {
    // Without a previous layout the width stays 0, which puts the segment at offset 0.
    float w = 0;
    if (std::optional<frame::PreviousLayout> previous = under.previous_layout(track_id)) {
      w = previous->rect.width();
    }
    std::optional<float> seconds;
    if (std::optional<Duration> t = running_clock(under, track_id)) seconds = seconds_of(*t);
    fill_style.width = layout::Size::percent(kSegmentPercent);
    fill_style.pin = style::Pin{style::Anchor::Left, sweep_offset(w, seconds), 0};
  }

  style::Style base;
  base.clip = !value.has_value();  // the sweep is cut at the track's ends
  style::Style track_style = style::Style::merge(std::move(base), own_style);

  return LabelRow::show(id, style::Align::Center, under, std::move(caption),
                        [&](const ui::Ui& inside) {
                          // The styles and the access data are moved out of the captured locals,
                          // so this callback may run only once.
                          ui::NodeBuilder track = inside.node();
                          track.id = track_id;
                          track.kind_ = style::WidgetKind::ProgressBar;
                          track.style_ = std::move(track_style);
                          track.access_ = std::move(access);
                          track.variant_ = std::move(variant_);
                          auto [response, in_track] = std::move(track).begin();
                          ui::NodeBuilder bar = in_track.node();
                          bar.kind_ = style::WidgetKind::ProgressFill;
                          bar.style_ = std::move(fill_style);
                          std::move(bar).show();
                          return response;
                        });
}

}  // namespace tovu_ui::widget

namespace tovu_ui::ui {

widget::Progress Ui::progress(std::optional<float> value, std::source_location loc) const {
  return widget::Progress(value).attach(*this, scope_child_id(loc));
}

}  // namespace tovu_ui::ui
