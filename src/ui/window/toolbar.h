#pragma once

// The strip under the title bar: play, the dialog buttons, the instance filter and the switch
// to the log tab.

#include <optional>
#include <string>

#include "app/app.h"
#include "gd/catalog.h"
#include "instances/instance.h"
#include "tovu_gfx/display/canvas.h"
#include "tovu_ui/id_scope.h"
#include "tovu_ui/ui/ui.h"
#include "ui/dialogs/dialog.h"

namespace orvik::ui::window {
struct Window;
}

namespace orvik::ui::window::toolbar {

// The filter field's id: fixed, so the focus shortcut reaches it wherever the field sits.
inline constexpr tovu_ui::Id kFilterId{0x6f72'7669'6b66'6c74ULL};

void show(const tovu_ui::ui::Ui& ui, Window& window);
// A one-pixel vertical line through the middle of a node of that size.
void divider(tovu_gfx::Canvas& canvas, float width, float height);
// The loaded instance of that name, or null.
const instances::Instance* loaded(const app::App& app, const std::optional<std::string>& name);

}  // namespace orvik::ui::window::toolbar
