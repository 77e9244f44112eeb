#include "app/mods/coordinator.h"

#include <fmt/format.h>

#include "mods/geode_install.h"
#include "mods/mods_folder.h"
#include "mods/orvik_loader.h"

namespace orvik::app::mods {

namespace om = orvik::mods;

Notice install_loader(const instances::InstanceName& name, const std::filesystem::path& game,
                      bool before_2_2) {
  if (!before_2_2) return Notice::failure("Orvik Loader is for pre-2.2");
  if (om::has_geode(game)) return Notice::failure(fmt::format("\"{}\" has Geode", name));
  auto failed = [](const om::ModError& error) {
    return Notice::failure(fmt::format("Couldn't install Orvik Loader: {}", error.message()));
  };
  if (auto installed = om::install_orvik_loader(game); !installed) return failed(installed.error());
  if (om::has_mega_hack(game)) {
    if (auto moved = om::take_over_extensions(game); !moved) return failed(moved.error());
  }
  return Notice{fmt::format("Installed Orvik Loader into \"{}\"", name)};
}

}  // namespace orvik::app::mods
