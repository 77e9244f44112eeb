#pragma once

// The two-column forms of the launcher's dialogs: labels in a fixed first column, fields
// filling the rest, hints under fields and a button row at the end.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tovu_ui/ui/ui.h"

namespace orvik::ui::form {

inline constexpr float kLabelWidth = 112;
inline constexpr float kColumnGap = 12;
inline constexpr float kRowGap = 8;
inline constexpr float kHintHeight = 18;

// The grid of label and field pairs; `rows` adds them, a label and then a field each time.
void show_form(const tovu_ui::ui::Ui& ui, const std::function<void(tovu_ui::ui::Ui&)>& rows);
void field_label(const tovu_ui::ui::Ui& ui, std::string_view text);
// A hint row under a field: an empty first cell, then the hint.
void hint_row(const tovu_ui::ui::Ui& ui, std::optional<std::string_view> message);
void show_field_hint(const tovu_ui::ui::Ui& ui, std::optional<std::string_view> message);
// The hint for a validation message: the reason after its ": ", capitalised; empty for none.
std::string hint_text(std::optional<std::string_view> message);
// Buttons at the right end, the cancelling one first and the confirming one last. With `wrap`,
// buttons wider together than the dialog go on over more lines, each kept at the right end.
void button_row(const tovu_ui::ui::Ui& ui, const std::function<void(tovu_ui::ui::Ui&)>& buttons,
                bool wrap = false);

}  // namespace orvik::ui::form
