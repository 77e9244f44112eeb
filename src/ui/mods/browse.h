#pragma once

// The Geode index browser: a search over the index by pages, for one instance.

namespace orvik::ui::mods {

struct GeodeIndex {};

}  // namespace orvik::ui::mods
