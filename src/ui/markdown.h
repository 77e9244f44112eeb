#pragma once

// A small markdown viewer for mod descriptions.

#include <string_view>

#include "tovu_ui/ui/ui.h"

namespace orvik::ui::markdown {

void show_markdown(const tovu_ui::ui::Ui& ui, std::string_view text);

}  // namespace orvik::ui::markdown
