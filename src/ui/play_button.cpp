#include "ui/play_button.h"

namespace orvik::ui::play_button {

Offer play(const app::App&, const instances::Instance*) { return Offer{"Play", "", std::nullopt}; }

}  // namespace orvik::ui::play_button
