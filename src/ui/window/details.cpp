#include "ui/window/details.h"

#include "ui/window/window.h"

namespace orvik::ui::window::details {

void show(const tovu_ui::ui::Ui&, Window&) {}

}  // namespace orvik::ui::window::details
