#include "ui/window/instance_table.h"

#include "ui/window/window.h"

namespace orvik::ui::window::instance_table {

void show(const tovu_ui::ui::Ui&, Window&) {}

}  // namespace orvik::ui::window::instance_table
