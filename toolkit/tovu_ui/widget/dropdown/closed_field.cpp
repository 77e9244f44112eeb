/*
 * Builds the closed field of a dropdown and turns arrow keys and wheel movement into a new option
 * index. step_by_input sums both sources into one signed step and stepped_index applies the
 * bounds; neither stores the value, so the caller has to act on the returned index. Wheel travel
 * short of a whole step stays in the ChoiceMemory under ids.state. show_field builds the node with
 * its label and chevron and returns the field's response.
 */
#include "tovu_ui/widget/dropdown/closed_field.h"

#include <cmath>

#include "tovu_ui/ui/node_builder.h"
#include "tovu_ui/widget/choice_access.h"
#include "tovu_ui/widget/collapsing.h"
#include "tovu_ui/widget/frame_decision.h"
#include "tovu_ui/widget/roving_choice.h"
#include "tovu_ui/widget/state_view.h"

namespace tovu_ui::widget::dropdown {

namespace {

constexpr float kWheelStep = interaction::kWheelLinePixels;

bool field_hovered(const ui::Ui& ui, Id field) {
  return read_state(ui.context, "a dropdown", [&](StateView s) { return s.mouse_over(field); });
}

}  // namespace

std::optional<std::size_t> stepped_index(std::optional<std::size_t> current, std::size_t n,
                                         long step) {
  if (n == 0 || step == 0) return std::nullopt;
  // Without a current value only the direction counts: over 5 options a step of -3 gives 4 and a
  // step of 3 gives 0.
  if (!current) return step < 0 ? n - 1 : 0;
  const long last = static_cast<long>(n) - 1;
  // Signed arithmetic lets a step run below zero before the clamp: index 1 with step -3 gives 0,
  // and 3 with step 4 over 5 options gives 4. At an end the result can equal the current index, so
  // a value returned does not prove a change.
  const long to = std::clamp(static_cast<long>(*current) + step, 0L, last);
  return static_cast<std::size_t>(to);
}

std::optional<std::size_t> step_by_input(const ui::Ui& ui, const ChoiceIds& ids,
                                         std::optional<std::size_t> current, std::size_t n,
                                         bool wheel_steps) {
  // The body claims keys and uses up wheel travel, so running it twice in one frame would count
  // the same input twice.
  return decide_once_per_frame<std::optional<std::size_t>>(
      ui, key_mix(ids.state, "closed step"), [&]() -> std::optional<std::size_t> {
        // While the list is open the arrows belong to open_list_keys and must not step the value
        // as well.
        if (ui.memory<ChoiceMemory>(ids.state, [](ChoiceMemory& m) { return m.open; })) {
          return std::nullopt;
        }
        long step = 0;
        const bool focused = read_state(ui.context, "a dropdown",
                                        [&](StateView s) { return s.focused() == ids.field; });
        if (focused) {
          if (ui.key_pressed_or_repeated(NamedKey::ArrowDown)) {
            claim_key(ui, NamedKey::ArrowDown);
            step += 1;
          }
          if (ui.key_pressed_or_repeated(NamedKey::ArrowUp)) {
            claim_key(ui, NamedKey::ArrowUp);
            step -= 1;
          }
        } else if (!wheel_steps) {
          return std::nullopt;
        }
        if (wheel_steps) {
          Senses senses;
          senses.hover = senses.scroll = true;
          const float delta = read_state(ui.context, "a dropdown", [&](StateView s) {
            return s.response(ids.field, senses).scroll_delta.y;
          });
          step += ui.memory<ChoiceMemory>(ids.state, [&](ChoiceMemory& m) {
            const float total = delta + m.wheel_remainder;
            // Truncation toward zero keeps the remainder's sign: a delta of 30 on a remainder of
            // 20 gives one step and leaves 10, while -50 in total gives -1 and leaves -10.
            const float whole = std::trunc(total / kWheelStep);
            m.wheel_remainder = total - whole * kWheelStep;
            return static_cast<long>(whole);
          });
        }
        return stepped_index(current, n, step);
      });
}

Response show_field(const ui::Ui& ui, FieldParts parts) {
  access::AccessNode description;
  description.role = access::AccessRole::ComboBox;
  description.name = std::move(parts.name);
  // A placeholder is not a choice, so it is not reported as the field's value.
  if (!parts.placeholder) description.value = access::values::Text{parts.text};
  description.actions.push_back(access::actions::Click{});
  description.active_descendant = parts.highlighted;

  Senses senses;
  senses.hover = true;
  senses.click = senses.focus = parts.enabled;
  // The wheel is taken only over a hovered field, so one moving past it still scrolls the page.
  senses.scroll = parts.wheel_steps && parts.enabled && field_hovered(ui, parts.field);

  ui::NodeBuilder field = ui.node();
  field.id = parts.field;
  field.disabled = !parts.enabled;
  if (parts.variant) field.variant_ = std::move(*parts.variant);
  auto [response, inside] =
      std::move(field)
          .kind(style::WidgetKind::Dropdown)
          .style([&](style::Style s) { return style::Style::merge(std::move(s), parts.own_style); })
          .senses(senses)
          .access(std::move(description))
          .begin();

  ui::NodeBuilder text = inside.node();
  if (parts.placeholder) text.variant_ = style::Variant("muted");
  std::move(text).kind(style::WidgetKind::Label).text(parts.text).show();

  const tovu_core::color::Color muted = ui.tokens().text_muted;
  ui::NodeBuilder chevron = inside.node();
  chevron.inherit_state = true;
  // The id is copied now because the builder is moved from in the chain below, where the painter
  // still needs it.
  const Id chevron_id = chevron.id;
  std::move(chevron)
      .kind(style::WidgetKind::DropdownChevron)
      .style([](style::Style s) { return std::move(s.with_transform(chevron_turn(1))); })
      .paint(chevron_painter(inside, chevron_id, muted))
      .show();
  return response;
}

}  // namespace tovu_ui::widget::dropdown
