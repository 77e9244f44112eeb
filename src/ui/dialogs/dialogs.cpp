/*
 * Defines a show() that does nothing with its two arguments.
 */
#include "ui/dialogs/dialogs.h"

#include "ui/window/window.h"

namespace orvik::ui::dialogs {

void show(tovu_ui::ui::Ui&, window::Window&) {}

}  // namespace orvik::ui::dialogs
