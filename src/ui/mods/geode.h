#pragma once

// The installed Geode mods of an instance, as cards with a details sheet.

#include <memory>
#include <vector>

#include "app/app.h"
#include "app/messages.h"
#include "app/mods/cache.h"
#include "instances/instance.h"
#include "tovu_ui/ui/ui.h"

namespace orvik::ui::mods {

void show_geode_mods(const tovu_ui::ui::Ui& ui, const app::App& app,
                     const instances::Instance& instance, const app::mods::GeodeModList& mods,
                     std::vector<app::Action>& actions);

}  // namespace orvik::ui::mods
