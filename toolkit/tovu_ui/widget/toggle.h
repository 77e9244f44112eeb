#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tovu_ui/widget/attachment.h"

namespace tovu_ui::widget {

// Which side of the track's centre a drag was last on.
enum class DragSide : std::uint8_t { Off = 0, On = 1, Unset = 2 };

// Kept under the toggle's "toggle drag side" id.
struct RememberedDragSide {
  DragSide side = DragSide::Unset;
};

// A flip decided from input: the value it sets and the value it found.
struct ToggleFlip {
  bool value = false;
  bool before = false;
};

// The side a drag at x stands on: only strictly right of the centre is on.
DragSide drag_side_at(float x, float centre);
// What releasing a drag sets: nothing when no side was recorded or the value already has it.
std::optional<bool> released_value(DragSide side, bool value);

// The value's track: a knob between two spacers sharing the free space p : 1 - p.
void show_track(const ui::Ui& inside, Id track, bool value, float knob);
// This frame's flip of the toggle, decided once per frame.
std::optional<ToggleFlip> decide(const ui::Ui& ui, Id toggle, Id track, bool value);

// A switch bound to the caller's boolean: a click, Enter or Space flips it, a drag across the
// track's centre sets it to the side released on.
class Toggle : public BoundBuilder<Toggle> {
 public:
  Toggle(bool& value, std::string_view label) : label(label), value(&value) {}
  Toggle(Toggle&&) noexcept = default;
  Toggle& operator=(Toggle&&) noexcept = default;
  ~Toggle() { build_if_bound(); }

  Toggle&& attach(ui::Ui ui, std::optional<Id> site) && {
    attachment.attach(std::move(ui), site);
    return std::move(*this);
  }
  Toggle&& name(std::string_view text) && {
    access_name.emplace(text);
    return std::move(*this);
  }
  Toggle&& variant(style::Variant v) && {
    variant_ = std::move(v);
    return std::move(*this);
  }
  Toggle&& enabled(bool on) && {
    enabled_ = on;
    return std::move(*this);
  }
  template <class F>
  Toggle&& style(F&& make) && {
    own_style = std::forward<F>(make)(std::move(own_style));
    return std::move(*this);
  }

  Response show() { return commit(attachment.take_ui("Toggle", "toggle")); }
  bool changed() { return show().changed; }
  Response commit(ui::Ui under);

  style::Style own_style;
  std::string label;
  std::optional<std::string> access_name;
  std::optional<style::Variant> variant_;
  bool* value;
  bool enabled_ = true;
};

}  // namespace tovu_ui::widget
