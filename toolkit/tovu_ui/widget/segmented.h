#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovu_ui/widget/attachment.h"
#include "tovu_ui/widget/choice_access.h"
#include "tovu_ui/widget/frame_decision.h"
#include "tovu_ui/widget/label_row.h"
#include "tovu_ui/widget/option_label.h"
#include "tovu_ui/widget/roving_choice.h"

namespace tovu_ui::widget {

// What the value-independent part of a segmented control needs to build its nodes.
struct SegmentedParts {
  Id id;
  std::vector<Id> segments;
  std::vector<std::string> labels;
  std::optional<std::size_t> current;
  std::optional<Rect> indicator;  // relative to the control's top-left corner
  style::Style own_style;
  std::optional<style::Variant> variant;
  access::AccessNode description;
  bool radio = false;
  bool enabled = true;

  // The control node with the indicator and the segments.
  Response show(const ui::Ui& ui) &&;
};

// The segment ids of a control.
std::vector<Id> segment_ids(Id control, std::size_t n);
// The same, written into `ids`, whose storage is kept.
void fill_segment_ids(std::vector<Id>& ids, Id control, std::size_t n);

// The lists a control fills every frame, kept between frames under its id so a warm frame
// reuses their storage.
struct SegmentedRoom {
  std::vector<Id> segments;
  std::vector<std::string> labels;
};
// Swaps the parts' lists with the ones kept for the control.
void swap_room(const ui::Ui& ui, Id control, SegmentedParts& parts);
// Where the indicator sits this frame: under the current segment, sliding from where it was.
// None until the control and the segment were laid out.
std::optional<Rect> segment_indicator(const ui::Ui& ui, Id control, Id segment);

// Picks one of a short list of values, drawn as a row of equal segments with a sliding
// indicator under the chosen one. A dropped control that was never shown builds nothing.
template <class T>
class Segmented {
 public:
  Segmented(T& value, std::vector<T> choices) : choices(std::move(choices)), value(&value) {}
  Segmented(Segmented&&) noexcept = default;
  Segmented& operator=(Segmented&&) noexcept = default;

  Segmented&& attach(ui::Ui ui, std::optional<Id> site) && {
    attachment.attach(std::move(ui), site);
    return std::move(*this);
  }
  Segmented&& labels(std::vector<std::string> texts) && {
    labels_ = std::move(texts);
    return std::move(*this);
  }
  Segmented&& caption(std::string_view text) && {
    caption_.emplace(text);
    return std::move(*this);
  }
  Segmented&& name(std::string_view text) && {
    access_name.emplace(text);
    return std::move(*this);
  }
  Segmented&& variant(style::Variant v) && {
    variant_ = std::move(v);
    return std::move(*this);
  }
  // Segments announce themselves as radio buttons in a radio group.
  Segmented&& radio(bool on) && {
    radio_ = on;
    return std::move(*this);
  }
  // Only Left and Right move the choice; Up and Down are left to the surroundings.
  Segmented&& horizontal_keys_only(bool on) && {
    horizontal_only = on;
    return std::move(*this);
  }
  Segmented&& enabled(bool on) && {
    enabled_ = on;
    return std::move(*this);
  }
  template <class F>
  Segmented&& style(F&& make) && {
    own_style = std::forward<F>(make)(std::move(own_style));
    return std::move(*this);
  }

  Response show() { return commit(attachment.take_ui("Segmented", "segmented")); }
  Response commit(ui::Ui under);

  Attachment attachment;
  style::Style own_style;
  std::vector<T> choices;
  T* value;
  std::optional<std::vector<std::string>> labels_;
  std::optional<std::string> caption_;
  std::optional<std::string> access_name;
  std::optional<style::Variant> variant_;
  bool radio_ = false;
  bool horizontal_only = false;
  bool enabled_ = true;

 private:
  std::optional<std::size_t> index_of_value() const {
    for (std::size_t i = 0; i < choices.size(); ++i) {
      if (choices[i] == *value) return i;
    }
    return std::nullopt;
  }
};

template <class T>
Response Segmented<T>::commit(ui::Ui under) {
  attachment.ui.reset();
  const std::string_view key = caption_ ? std::string_view(*caption_)
                               : access_name ? std::string_view(*access_name)
                                             : std::string_view("segmented");
  const Id id = attachment.resolve_id(under, key, caption_ || access_name);
  const std::size_t n = choices.size();
  SegmentedParts parts;
  swap_room(under, id, parts);
  fill_segment_ids(parts.segments, id, n);
  const std::vector<Id>& segments = parts.segments;

  const std::optional<std::size_t> found = index_of_value();
  const std::optional<std::size_t> before = decide_once_per_frame<std::optional<std::size_t>>(
      under, key_mix(id, "position before"), [&] { return found; });

  std::optional<std::size_t> picked;
  bool replayed = false;
  if (enabled_ && n > 0) {
    const Decided<std::optional<std::size_t>> pick =
        index_picked_by(under, id, segments, horizontal_only);
    picked = pick.value;
    replayed = pick.replayed;
    if (picked) {
      *value = choices[*picked];
      under.request_focus(segments[*picked]);
    }
  }

  parts.current = index_of_value();
  parts.labels.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Assigned, not replaced: each label keeps the room it had last frame.
    if (labels_ && i < labels_->size()) {
      parts.labels[i].assign((*labels_)[i]);
    } else {
      parts.labels[i].assign(debug_label(choices[i]));
    }
  }
  if (parts.current) parts.indicator = segment_indicator(under, id, segments[*parts.current]);
  parts.description.role = radio_ ? access::AccessRole::RadioGroup : access::AccessRole::None;
  if (access_name) {
    parts.description.name = access_name;
  } else if (caption_) {
    parts.description.name = caption_;
  }
  parts.id = id;
  parts.own_style = std::exchange(own_style, style::Style{});
  parts.variant = std::move(variant_);
  parts.radio = radio_;
  parts.enabled = enabled_;

  Response response =
      LabelRow::show(key_mix(id, "segmented row"), style::Align::Center, under, std::move(caption_),
                     [&](const ui::Ui& row) { return std::move(parts).show(row); });
  swap_room(under, id, parts);
  response.changed = picked && !replayed && (!before || *picked != *before);
  return response;
}

}  // namespace tovu_ui::widget

namespace tovu_ui::ui {

template <class T>
widget::Segmented<T> Ui::segmented(T& value, std::vector<T> choices,
                                   std::source_location loc) const {
  return widget::Segmented<T>(value, std::move(choices)).attach(*this, scope_child_id(loc));
}

}  // namespace tovu_ui::ui
