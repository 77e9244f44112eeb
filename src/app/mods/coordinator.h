#pragma once

// The controller's side of mods: the refresh every frame asks for, the Echo offer, Echo's
// loader before a start, and the changes the mod screens ask for. Free functions over the App,
// as the screens call them.

#include <filesystem>
#include <optional>

#include "app/messages.h"
#include "app/mods/echo.h"
#include "app/mods/mod_change.h"
#include "instance_name.h"
#include "instances/instance.h"

namespace orvik::app {

struct App;

// Every frame: the mod state of the loaded instances with their current save folders.
void poll_mods(App& app);
// The Echo build the details pane offers for the instance, once Echo's releases are known.
std::optional<mods::EchoOffer> echo_offer(const App& app, const instances::Instance& instance);
// Before the game starts: a pre-2.2 folder whose Echo DLL nothing would load gets the own
// loader. A notice means the game must not start.
std::optional<Notice> ensure_echo_loads(App& app, const instances::Instance& instance);
// One change to the mods of an instance (the ChangeMods action).
std::optional<Notice> change_mods(App& app, const InstanceName& name,
                                  const mods::ModChange& change);

}  // namespace orvik::app

namespace orvik::app::mods {

// Pre-2.2 folders without Geode only; Mega Hack's extensions move over to the own loader.
Notice install_loader(const InstanceName& name, const std::filesystem::path& game, bool before_2_2);

}  // namespace orvik::app::mods
