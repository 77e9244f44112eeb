#pragma once

// Putting the launcher's own loader into a game folder, as the mod actions ask for it.

#include <filesystem>

#include "app/messages.h"
#include "instances/name.h"

namespace orvik::app::mods {

// Pre-2.2 folders without Geode only; Mega Hack's extensions move over to the own loader.
Notice install_loader(const instances::InstanceName& name, const std::filesystem::path& game,
                      bool before_2_2);

}  // namespace orvik::app::mods
