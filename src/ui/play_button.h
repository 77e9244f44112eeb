#pragma once

// What pressing a play button asks for: an action for the controller, or a dialog that must
// come first.

#include <string>
#include <variant>

#include "app/messages.h"

namespace orvik::ui::play_button {

struct OpenWineSetup {
  std::string name;
};
struct OpenSignIn {
  std::string name;
};

using Click = std::variant<app::Action, OpenWineSetup, OpenSignIn>;

}  // namespace orvik::ui::play_button
