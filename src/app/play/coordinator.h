#pragma once

// The controller's side of playing: launch readiness, the Play action from the readiness
// check to a recorded game, and the report once that game has ended.
//
// On this system a Windows build runs through Proton when Steam for Linux has one, else
// through the launcher's Wine; a macOS build can't run here at all, which readiness says
// instead of letting a start fail. The native route and the save swap are complete but
// unreachable through readiness here.

#include <optional>

#include "app/app.h"
#include "app/messages.h"
#include "instances/instance.h"

namespace orvik::app {

// Asked every frame for the shown instances: within a frame the Wine install is looked at once
// (the frame starts in poll_controller).
LaunchReadiness launch_readiness(const App& app, const instances::Instance& instance);
// The Play action: readiness, the save's backup, the route, the record of the started game.
std::optional<Notice> start_game(App& app, const InstanceName& name);
// The instance's game runs: the game the launcher follows, or one started from its folder.
bool is_game_open(const App& app, const instances::Instance& instance);

}  // namespace orvik::app

namespace orvik::app::play {

// Steps 3 on of the Play action for a ready instance: the backup of the save the run will
// use, then the route, then the record of the started game. Its one notice, if any.
std::optional<Notice> start_ready(App& app, const instances::Instance& instance, LaunchRoute route);

// Part of every frame's polls: when the followed game has ended, reports a crash log, a run
// of a few seconds with its likely cause, or a plain close, and puts a swapped save back.
void poll_exited_game(App& app);

}  // namespace orvik::app::play
