#pragma once

// The installed Geode mods of an instance, as cards with a details sheet.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "app/messages.h"
#include "app/mods/cache.h"
#include "instances/instance.h"
#include "mods/geode_mods.h"
#include "tovu_ui/ui/ui.h"

namespace orvik::ui::mods {

enum class Sort : std::uint8_t { Name, OnFirst, RecentlyUpdated, Developer };

std::string_view sort_label(Sort sort);

// What the screen keeps between frames, per instance.
struct GridState {
  std::string search;
  std::optional<std::string> opened;  // the mod whose sheet is open
  Sort sort = Sort::Name;
};

// The cards to show: the mods that match the search, pinned ones first, then by `sort`;
// mods that compare equal keep the list's order.
std::vector<const orvik::mods::GeodeMod*> ordered(const std::vector<orvik::mods::GeodeMod>& mods,
                                                  std::string_view search, Sort sort);

// "{} KB" below 1 MiB (rounded up), else "{:.1} MB".
std::string size_text(std::uint64_t bytes);
// How long ago a mod's archive changed, in days or 30-day months.
std::string ago(const orvik::mods::ModTime& then, std::chrono::system_clock::time_point now);
// The version, then the first developer and how many more.
std::string mod_byline(const orvik::mods::GeodeModInfo& info);
// Surrounding white space removed and inner runs turned into one space. Past `max_chars`
// characters the rest is left out, for an ellipsis, and not even looked at.
std::string one_line(std::string_view text, std::size_t max_chars = SIZE_MAX);
// The first `max_chars` characters, then an ellipsis when the text goes on.
std::string first_chars(std::string_view text, std::size_t max_chars);

void show_geode_mods(const tovu_ui::ui::Ui& ui, const app::App& app,
                     const instances::Instance& instance, const app::mods::GeodeModList& mods,
                     std::vector<app::Action>& actions);

}  // namespace orvik::ui::mods
