#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tovu_ui/widget/attachment.h"

namespace tovu_ui::widget {

// A track with a fill for the done fraction, or without one a segment sweeping across it.
class Progress : public BoundBuilder<Progress> {
 public:
  explicit Progress(std::optional<float> value) : value(value) {}
  Progress(Progress&&) noexcept = default;
  Progress& operator=(Progress&&) noexcept = default;
  ~Progress() { build_if_bound(); }

  Progress&& attach(ui::Ui ui, std::optional<Id> site) && {
    attachment.attach(std::move(ui), site);
    return std::move(*this);
  }
  template <class F>
  Progress&& style(F&& make) && {
    own_style = std::forward<F>(make)(std::move(own_style));
    return std::move(*this);
  }
  // The look of the fill or the sweeping segment.
  template <class F>
  Progress&& fill_style(F&& make) && {
    fill = std::forward<F>(make)(std::move(fill));
    return std::move(*this);
  }
  // A caption before the bar, in a label row.
  Progress&& label(std::string_view text) && {
    caption.emplace(text);
    return std::move(*this);
  }
  Progress&& name(std::string_view text) && {
    access_name.emplace(text);
    return std::move(*this);
  }
  Progress&& variant(style::Variant v) && {
    variant_.emplace(std::move(v));
    return std::move(*this);
  }

  // The track's response.
  Response commit(ui::Ui under);

  style::Style own_style;
  style::Style fill;
  std::optional<std::string> caption;
  std::optional<std::string> access_name;
  std::optional<style::Variant> variant_;
  std::optional<float> value;
};

// Where the sweeping segment's left edge sits on a track `width` wide at `seconds`; at rest
// (no clock) it stays at 35 % of the track.
float sweep_offset(float width, std::optional<float> seconds);

}  // namespace tovu_ui::widget
