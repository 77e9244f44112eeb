#pragma once

// What pressing a play button asks for: an action for the controller, or a dialog that must
// come first.

#include <optional>
#include <string>
#include <variant>

#include "app/app.h"
#include "app/messages.h"
#include "instances/instance.h"

namespace orvik::ui::play_button {

struct OpenWineSetup {
  std::string name;
};
struct OpenSignIn {
  std::string name;
};

using Click = std::variant<app::Action, OpenWineSetup, OpenSignIn>;

// What the play button shows for an instance, and what pressing it asks for; no click means
// the button is disabled.
struct Offer {
  std::string label;
  std::string tooltip;
  std::optional<Click> click;
};

// Reads the controller; changes nothing. `instance` may be null: nothing selected.
Offer play(const app::App& app, const instances::Instance* instance);

}  // namespace orvik::ui::play_button
