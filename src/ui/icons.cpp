#include "ui/icons.h"

namespace orvik::ui::icons {

void draw(Icon, tovu_gfx::Canvas&, tovu_core::color::Color, float, float, float) {}

tovu_ui::Response icon_button(const tovu_ui::ui::Ui& ui, Icon, std::string_view) {
  return tovu_ui::Response::blank(ui.parent_id);
}

}  // namespace orvik::ui::icons
