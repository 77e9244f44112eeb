/*
 * Opens a two-pane container and keeps the divider's position from frame to frame. begin takes the
 * extent from the previous layout, lets the handle's input move the position, then builds the
 * container and the first pane. The handle and the second pane wait in OpenSplit until second is
 * called, so the first pane's content can be built before them. The position lives in the caller's
 * variable or in SplitMemory, which also records the frame of the last move.
 */
#include "tovu_ui/widget/split.h"

#include <algorithm>
#include <cmath>

#include "tovu_ui/ui/node_builder.h"
#include "tovu_ui/widget/state_view.h"

namespace tovu_ui::ui {

widget::Split Ui::split_remembered(std::source_location loc) const {
  return widget::Split(*this, scope_child_id(loc), nullptr, true);
}

}  // namespace tovu_ui::ui

namespace tovu_ui::widget {

namespace {

using layout::Size;

// Taken off the split's length below, so it must equal the thickness show_splitter gives the
// handle.
constexpr float kHandle = 6;

}  // namespace

// The id comes from the member ui, as ui_in has been moved from by then; ui must therefore stay
// declared before id in the class.
Split::Split(ui::Ui ui_in, Id id_in, float* binding_in, bool fractional_in)
    : ui(std::move(ui_in)),
      id(ui.implicit_id(id_in)),
      binding(binding_in),
      fractional(fractional_in) {}

OpenSplit Split::begin() && {
  // The tokens alone: the whole theme is a deep copy.
  const style::ThemeTokens tokens =
      read_state(ui.context, "Split::begin", [](StateView s) { return s.tokens(); });
  const float fallback = initial_.value_or(fractional ? 0.5f : tokens.control_width);

  split::SplitLayout l;
  if (const std::optional<frame::PreviousLayout> laid = ui.previous_layout(id)) {
    l.extent_known = true;
    // A split laid out 406 px long leaves 400 px for the panes.
    l.extent = (stacked_ ? laid->rect.height() : laid->rect.width()) - kHandle;
  }
  l.min_first = min_first;
  l.min_second = min_second;
  l.initial = initial_;
  l.split = id;
  l.step = tokens.space_md;
  l.stacked = stacked_;
  l.fractional = fractional;

  const Id memory = split::memory_id(id);
  float position = binding ? *binding : ui.memory<split::SplitMemory>(memory, [&](auto& m) {
    // The fallback is stored only once, so a later change of initial does not move a remembered
    // divider.
    if (!m.position) m.position = fallback;
    return *m.position;
  });
  const std::uint64_t frame = ui.frame_number();
  // Input is applied in one pass per frame; a second pass would add the same drag delta or key
  // step again.
  if (ui.once_per_frame(Id::with(id, "split moved"))) {
    const split::Moved moved = split::moved_value(position, ui, memory, l);
    if (moved.moved) {
      position = moved.position;
      ui.memory<split::SplitMemory>(memory, [&](split::SplitMemory& m) {
        m.moved = true;
        m.moved_frame = frame;
        if (!binding) m.position = position;
      });
      if (binding) *binding = position;
    }
  }
  // Passes that skipped the block above still learn of the move through the stored frame number.
  const bool moved_now = ui.memory<split::SplitMemory>(
      memory, [&](split::SplitMemory& m) { return m.moved && m.moved_frame == frame; });

  // The clamped value is used for layout and not stored, so a divider squeezed by a small window
  // returns when the space does.
  const float p = split::clamp_position(position, l);
  const bool stacked = stacked_;
  ui::NodeBuilder split_node =
      ui::NodeBuilder(ui, id)
          .kind(stacked ? style::WidgetKind::Column : style::WidgetKind::Row)
          .style([&](style::Style) {
            style::Style base;
            base.width = Size::fraction(1);
            base.height = Size::fraction(1);
            base.gap = 0;
            base.clip = true;
            base.align_items = style::Align::Stretch;
            return style::Style::merge(base, own_style);
          });
  if (variant_) split_node = std::move(split_node).variant(*variant_);
  auto [response, split_ui] = std::move(split_node).begin();

  auto pane = [&](Id pane_id, Size along, float min_along) {
    return ui::NodeBuilder(split_ui, pane_id)
        .kind(style::WidgetKind::Column)
        .style([&](style::Style s) {
          if (stacked) {
            s.height = along;
            s.min_height = min_along;
          } else {
            s.width = along;
            s.min_width = min_along;
          }
          s.clip = true;
          return s;
        })
        .begin()
        .second;
  };
  // A fraction of 0.3 leaves 0.7 to the second pane; a pixel size leaves it all the remaining
  // space.
  const Size first_size = fractional ? Size::fraction(p) : Size::fixed(p);
  ui::Ui first = pane(Id::with(id, "first pane"), first_size, min_first);

  // Filled by position, so the order must follow OpenSplit's fields; the empty braces are value,
  // set below.
  OpenSplit open{std::move(handle_name_),
                 split_ui,
                 first,
                 response,
                 std::nullopt,
                 fractional ? Size::fraction(1 - p) : Size::fraction(1),
                 id,
                 {},
                 min_second,
                 stacked};
  if (l.extent_known && l.extent > 0) {
    // Pixels become the position's unit: with extent 400, minimums of 24 and a step of 8, the
    // fractional range is 0.06 to 0.94 in steps of 0.02.
    const float div = fractional ? l.extent : 1.0f;
    open.value = {p, min_first / div, std::fmax(l.extent - min_second, min_first) / div,
                  l.step / div};
  } else {
    // With no usable extent the range shrinks to the current value and the step to 0.
    open.value = {p, p, p, 0};
  }
  open.response.changed = moved_now;
  return open;
}

const ui::Ui& OpenSplit::second() {
  if (second_) return *second_;
  // The handle is built before the pane so that it lies between the two.
  split::show_splitter(split_ui, id, stacked, value, handle_name);
  const Size size = second_size;
  const float min_along = min_second;
  const bool s_stacked = stacked;
  second_ = ui::NodeBuilder(split_ui, Id::with(id, "second pane"))
                .kind(style::WidgetKind::Column)
                .style([&](style::Style s) {
                  if (s_stacked) {
                    s.height = size;
                    s.min_height = min_along;
                  } else {
                    s.width = size;
                    s.min_width = min_along;
                  }
                  s.clip = true;
                  return s;
                })
                .begin()
                .second;
  return *second_;
}

Response OpenSplit::end() && {
  // Builds the handle and second pane if the caller never asked for them.
  second();
  return response;
}

}  // namespace tovu_ui::widget
