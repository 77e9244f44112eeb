/*
 * Builds the nodes of a segmented control whose value type is handled by the Segmented template.
 * commit borrows the kept lists with swap_room, fills them, asks segment_indicator for the sliding
 * mark, runs show and swaps the lists back. Segment ids come from the control's id and a position,
 * so the same position has the same id in the next frame, which focus and the indicator's lookup
 * rely on.
 */
#include "tovu_ui/widget/segmented.h"

#include "tovu_ui/widget/choice_access.h"
#include "tovu_ui/widget/state_view.h"

namespace tovu_ui::widget {

std::vector<Id> segment_ids(Id control, std::size_t n) {
  std::vector<Id> ids;
  fill_segment_ids(ids, control, n);
  return ids;
}

void fill_segment_ids(std::vector<Id>& ids, Id control, std::size_t n) {
  ids.clear();
  for (std::size_t i = 0; i < n; ++i) ids.push_back(Id::with(control, "segment", std::uint64_t{i}));
}

void swap_room(const ui::Ui& ui, Id control, SegmentedParts& parts) {
  ui.memory<SegmentedRoom>(key_mix(control, "segment room"), [&](SegmentedRoom& room) {
    // The same swap serves both ways, so calls must come in pairs: the first hands out last
    // frame's lists with their old contents, the second returns them. Without the second, the
    // storage is lost with the parts.
    room.segments.swap(parts.segments);
    room.labels.swap(parts.labels);
  });
}

std::optional<Rect> segment_indicator(const ui::Ui& ui, Id control, Id segment) {
  std::optional<Rect> outer;
  std::optional<Rect> inner;
  read_state(ui.context, "a segmented control", [&](StateView s) {
    outer = s.previous_rect(control);
    inner = s.previous_rect(segment);
  });
  if (!outer || !inner) return std::nullopt;
  const style::Transition slide{ui.tokens().duration_normal, Duration::zero(),
                                style::Easing::ease_out()};
  // Positions are relative to the control, so moving the whole control does not set the mark
  // sliding: a control at x 100 with its segment at 160 gives 60.
  const float left = ui.animate(key_mix(control, "indicator left"), slide, inner->min.x - outer->min.x);
  const float top = ui.animate(key_mix(control, "indicator top"), slide, inner->min.y - outer->min.y);
  const float width = ui.animate(key_mix(control, "indicator width"), slide, inner->width());
  const float height = ui.animate(key_mix(control, "indicator height"), slide, inner->height());
  return Rect::from_xywh(left, top, width, height);
}

Response SegmentedParts::show(const ui::Ui& ui) && {
  ui::NodeBuilder control = ui.node();
  control.id = id;
  control.disabled = !enabled;
  if (variant) control.variant_ = std::move(*variant);
  auto [response, inside] =
      std::move(control)
          .kind(style::WidgetKind::Segmented)
          .style([&](style::Style s) { return style::Style::merge(std::move(s), own_style); })
          .access(std::move(description))
          .begin();

  // The lists are read but not moved from in this method, although it consumes the parts, because
  // commit swaps them back afterwards.
  if (indicator) {
    ui::NodeBuilder mark = inside.node();
    mark.id = key_mix(id, "segment indicator");
    mark.inherit_state = true;
    const Rect at = *indicator;
    std::move(mark)
        .kind(style::WidgetKind::SegmentIndicator)
        .style([&](style::Style s) {
          s.pin = style::Pin{style::Anchor::TopLeft, at.min.x, at.min.y};
          s.width = layout::Size::fixed(at.width());
          s.height = layout::Size::fixed(at.height());
          return s;
        })
        .show();
  }

  // One segment takes Tab focus: the current one, or the first when the value matches no choice.
  const std::size_t tab_stop = current.value_or(0);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    // An empty current compares unequal to each index, so no segment is then selected.
    const bool selected = current == i;
    access::AccessNode a;
    a.role = radio ? access::AccessRole::Radio : access::AccessRole::ToggleButton;
    a.actions.push_back(access::actions::Click{});
    a.selected = selected;
    if (!radio) toggled_state(a) = selected;
    Senses senses;
    senses.click = senses.hover = true;
    senses.focus = i == tab_stop;
    ui::NodeBuilder segment = inside.node();
    segment.id = segments[i];
    segment.disabled = !enabled;
    segment.name_view_ = labels[i];  // read into room the frame keeps
    auto [seg_response, in_segment] =
        std::move(segment)
            .kind(style::WidgetKind::Segment)
            .style([](style::Style s) { return std::move(s.with_width(layout::Size::fraction(1))); })
            .senses(senses)
            .access(std::move(a))
            .begin();
    // One line: the label's whole width is the least its segment takes, so a long label widens
    // its segment rather than breaking onto a second line outside it.
    ui::NodeBuilder label = in_segment.node();
    label.wrap = false;
    std::move(label).kind(style::WidgetKind::Label).text(labels[i]).show();
  }
  return response;
}

}  // namespace tovu_ui::widget
