#pragma once

// The top strip: the launcher's picture and name, the update notice, moving and maximising
// the window, and (where the system draws none) the window's own buttons.

#include "app/app.h"
#include "tovu_core/color/srgb.h"
#include "tovu_core/geom/rect.h"
#include "tovu_ui/response.h"
#include "tovu_ui/ui/node_builder.h"
#include "tovu_ui/ui/ui.h"
#include "ui/icons.h"

namespace orvik::ui::window {
struct Window;
}

namespace orvik::ui::window::title_bar {

inline constexpr char kTitle[] = "orvik launcher | version 0.1.1";

// `keep_native_buttons`: the system's window buttons stay, so room is left for them and none
// are drawn here.
void show(const tovu_ui::ui::Ui& ui, Window& window, bool keep_native_buttons);
// "Updating to {}…" while a newer release installs; nothing otherwise.
void update_button(const tovu_ui::ui::Ui& ui, const app::App& app);
// Minimize, Maximize or Restore, and Close.
void window_buttons(const tovu_ui::ui::Ui& ui);
// Paints one own window button into its node-sized canvas.
void window_button(tovu_gfx::Canvas& canvas, icons::Outlines& kept, icons::Icon icon,
                   tovu_core::color::Color hover, tovu_core::color::Color pressed,
                   tovu_core::geom::Rect rect, const tovu_ui::Response& response);

}  // namespace orvik::ui::window::title_bar
