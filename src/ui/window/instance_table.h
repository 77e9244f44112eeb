#pragma once

// The left pane: the instances as a sortable, filterable table.

#include "tovu_ui/ui/ui.h"

namespace orvik::ui::window {
struct Window;
}

namespace orvik::ui::window::instance_table {

void show(const tovu_ui::ui::Ui& ui, Window& window);

}  // namespace orvik::ui::window::instance_table
