/*
 * Reads the mod setup of each game folder into snapshots and answers the screens from them without
 * touching the disk. A refresh reads every entry and then swaps the whole map, so pointers that
 * snapshot gave out don't survive it. Refresh and lookup must build the same key text for a
 * folder, or the lookup finds nothing.
 */
#include "app/mods/cache.h"

#include "gd/version.h"
#include "mods/mods_folder.h"
#include "mods/orvik_loader.h"

namespace orvik::app::mods {

namespace stdfs = std::filesystem;
namespace om = orvik::mods;

ModsState read_mods_state(const instances::Instance& instance, om::GeodeModsReader& reader,
                          ModLoader loader, const stdfs::path& save) {
  const stdfs::path game = instance.game_dir();
  if (loader == ModLoader::GeodeInstalled || loader == ModLoader::InstallingGeode) {
    auto listed = reader.list(game, save);
    // A failed listing keeps its kind and carries the message, so it isn't mistaken for a folder
    // without a loader.
    if (!listed) return {ModsState::Geode{std::unexpected(listed.error().message())}};
    return {
        ModsState::Geode{std::make_shared<const std::vector<om::GeodeMod>>(std::move(*listed))}};
  }
  const bool mega_hack = om::has_mega_hack(game);
  const bool own_loader = om::has_orvik_loader(game);
  if (mega_hack || own_loader) {
    // Beside Mega Hack the own loader reads "orvik-mods" only once it took the extensions over.
    const bool own = own_loader && (!mega_hack || om::has_taken_over_extensions(game));
    auto listed = om::list_dll_mods(game / (own ? om::kOwnModsFolder : om::kExtensionsFolder));
    if (!listed) return {ModsState::Dll{std::unexpected(listed.error().message()), own}};
    return {ModsState::Dll{std::move(*listed), own}};
  }
  // Only folders without Geode, Mega Hack or the own loader get this far; the version is asked
  // before the platform, so a macOS build from 2.2 on is NoGeode.
  if (!gd::is_before_2_2(instance.config.version)) return {ModsState::NoGeode{}};
  if (instance.config.platform == gd::GdPlatform::MacOs) return {ModsState::MacTooOld{}};
  return {ModsState::NoLoader{instance.files == instances::GameFiles::Present}};
}

void ModsCache::refresh(const std::vector<ModsEntry>& entries,
                        std::chrono::steady_clock::time_point now) {
  // Built aside, so `snapshots` keeps the old readings until all entries are read. Each entry's
  // instance must not be null.
  std::map<std::string, ModsSnapshot, std::less<>> fresh;
  backed_up.clear();
  for (const ModsEntry& entry : entries) {
    if (entry.has_backups) backed_up.emplace(entry.instance->name.as_str());
    const stdfs::path game = entry.instance->game_dir();
    ModsSnapshot snapshot{
        .state = read_mods_state(*entry.instance, reader, entry.loader, entry.save),
        .echo = om::find_echo(game),
        .mega_hack = om::find_mega_hack_loader(game),
        .extensions_on = om::extensions_enabled(game / om::kExtensionsFolder),
        .has_geode = entry.has_geode,
    };
    fresh.insert_or_assign(game.native(), std::move(snapshot));
  }
  snapshots = std::move(fresh);
  refreshed_at = now;
}

const ModsSnapshot* ModsCache::snapshot(const instances::Instance& instance) const {
  // The text of instance.game_dir(): `/` adds a separator only after a file name.
  if (instance.config.game_folder) {
    key_.assign(instance.config.game_folder->native());
  } else {
    key_.assign(instance.folder.native());
    // "/d/a" becomes "/d/a/game"; "/d/a/" has no file name and gets no second separator.
    if (instance.folder.has_filename()) key_ += '/';
    key_ += "game";
  }
  auto found = snapshots.find(key_);
  return found == snapshots.end() ? nullptr : &found->second;
}

bool ModsCache::has_backups(const instances::Instance& instance) const {
  return backed_up.contains(instance.name.as_str());
}

ModsState ModsCache::mods_state(const instances::Instance& instance) const {
  const ModsSnapshot* found = snapshot(instance);
  return found ? found->state : ModsState{};
}

}  // namespace orvik::app::mods
