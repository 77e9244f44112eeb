#include "ui/mods/geode.h"

namespace orvik::ui::mods {

void show_geode_mods(const tovu_ui::ui::Ui&, const app::App&, const instances::Instance&,
                     const app::mods::GeodeModList&, std::vector<app::Action>&) {}

}  // namespace orvik::ui::mods
