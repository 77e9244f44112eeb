/*
 * Lays out dialog forms on a two-column grid whose cells fill in call order, so rows must add
 * their children in pairs, and shortens validation messages into hints.
 */
#include "ui/form.h"

#include "format/format.h"
#include "tovu_ui/widget/container.h"
#include "tovu_ui/widget/grid.h"
#include "tovu_ui/widget/label.h"

namespace orvik::ui::form {

using tovu_ui::layout::Size;
using tovu_ui::style::Align;
using tovu_ui::style::Justify;
using tovu_ui::style::Style;

void show_form(const tovu_ui::ui::Ui& ui, const std::function<void(tovu_ui::ui::Ui&)>& rows) {
  ui.grid()
      .columns({Size::fixed(kLabelWidth), Size::fraction(1)})
      .column_gap(kColumnGap)
      .row_gap(kRowGap)
      .show(rows);
}

void field_label(const tovu_ui::ui::Ui& ui, std::string_view text) {
  ui.label(text).style([](Style s) {
    s.align_self = Align::Center;
    return s;
  });
}

void hint_row(const tovu_ui::ui::Ui& ui, std::optional<std::string_view> message) {
  // Takes up the label column; without it the hint would land there and shift the cells after it.
  ui.label("");
  show_field_hint(ui, message);
}

void show_field_hint(const tovu_ui::ui::Ui& ui, std::optional<std::string_view> message) {
  // The fixed minimum height keeps the form still while a hint comes and goes.
  ui.label(hint_text(message)).muted().font_size(12).style([](Style s) {
    s.min_height = kHintHeight;
    return s;
  });
}

std::string hint_text(std::optional<std::string_view> message) {
  // No message gives empty text, yet the label is still added, so its row stays.
  if (!message) return {};
  std::string_view reason = *message;
  // The last separator: a name message quotes the typed text first, which may hold ": ".
  if (std::size_t colon = reason.rfind(": "); colon != std::string_view::npos) {
    // In "Name: too long" the separator is at 4, so 6 bytes go and "too long" stays; without a
    // separator the whole message is kept.
    reason.remove_prefix(colon + 2);
  }
  return format::capitalized(reason);
}

void button_row(const tovu_ui::ui::Ui& ui, const std::function<void(tovu_ui::ui::Ui&)>& buttons,
                bool wrap) {
  ui.row()
      .style([wrap](Style s) {
        s.gap = kRowGap;
        s.justify = Justify::End;
        // Set only on request; otherwise the incoming style's own value stands.
        if (wrap) s.wrap = true;
        return s;
      })
      .show(buttons);
}

}  // namespace orvik::ui::form
