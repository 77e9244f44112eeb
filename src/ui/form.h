#pragma once

// The two-column forms of the launcher's dialogs.

#include <optional>
#include <string_view>

#include "tovu_ui/ui/ui.h"

namespace orvik::ui::form {

void field_label(const tovu_ui::ui::Ui& ui, std::string_view text);
void show_field_hint(const tovu_ui::ui::Ui& ui, std::optional<std::string_view> message);

}  // namespace orvik::ui::form
