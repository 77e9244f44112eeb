#pragma once

// The Geode index browser: the dialog over the controller's search of the index for one
// instance, with an install button on each row.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/messages.h"
#include "app/mods/index_search.h"
#include "mods/geode_index.h"
#include "tovu_ui/ui/ui.h"
#include "tovu_ui/widget/modal.h"

namespace orvik::ui::mods {

// What a result row's button offers.
enum class InstallState : std::uint8_t { Install, Update, Installed, Installing, Busy, GameOpen };

// The footer's one button, when it has one.
enum class FooterButton : std::uint8_t { Loading, TryAgain, LoadMore };

// The search the browser shows: the controller's, kept by the dialog.
using GeodeIndex = app::mods::GeodeIndex;

std::optional<FooterButton> footer_button(const GeodeIndex& index);
std::string footer_text(const GeodeIndex& index);

// One frame of the dialog in `panel`, the modal the dispatch keeps for the browser (so a
// browser replaced by another dialog opens afresh next time): takes a page that arrived, and
// starts the search or the page the user asked for. Clears the panel's open flag once the
// instance is gone.
void show_browser(GeodeIndex& index, tovu_ui::widget::Modal panel, const app::App& app,
                  std::vector<app::Action>& actions);

// A row shows a line or two of each text; the mod's page has the whole of it. Laying out more
// would let one mod with a huge text slow down every frame.
inline constexpr std::size_t kRowTextChars = 400;

// The version, the developers and the download count of an index mod, as far as it has them.
std::string byline(const orvik::mods::IndexMod& mod);

// What the instance has and does, as the rows' buttons see it.
struct RowFacts {
  std::vector<std::string> installed;     // ids of its readable Geode mods
  std::optional<std::string> installing;  // the mod going into this instance now
  bool game_open = false;
  bool busy = false;  // any mod install runs
};
InstallState row_state(const RowFacts& facts, const std::string& id);
InstallState echo_state(const RowFacts& facts, app::mods::EchoInstalled installed,
                        const std::string& echo_id);

}  // namespace orvik::ui::mods
