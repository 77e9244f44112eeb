#include "ui/mods/browse.h"

namespace orvik::ui::mods {

GeodeIndex GeodeIndex::new_(const instances::Instance&, const platform::Waker&,
                            orvik::mods::GeodeServer server) {
  GeodeIndex index;
  index.server = std::move(server);
  return index;
}

void GeodeIndex::search(const platform::Waker&) {}

void GeodeIndex::load_page(std::uint32_t, const platform::Waker&) {}

void GeodeIndex::show(const tovu_ui::ui::Ui&, bool&, const app::App&, std::vector<app::Action>&) {}

}  // namespace orvik::ui::mods
