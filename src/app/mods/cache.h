#pragma once

// What each game folder holds of mods, read from disk at most every 2 seconds and kept for the
// screens: which kind of mod setup it has, its mods, Echo's DLL and Mega Hack's loader. Main
// thread only.

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "app/mods/install.h"
#include "instances/instance.h"
#include "mods/dll_mod.h"
#include "mods/echo.h"
#include "mods/geode_mods.h"
#include "mods/mega_hack.h"

namespace orvik::app::mods {

using GeodeModList = std::shared_ptr<const std::vector<orvik::mods::GeodeMod>>;

struct ModsState {
  // Geode is installed, or an install into the instance runs. The list is shared with the
  // snapshot, never copied.
  struct Geode {
    std::expected<GeodeModList, std::string> mods;
  };
  // 2.2 or later without any loader.
  struct NoGeode {};
  // A Windows build before 2.2 without any loader.
  struct NoLoader {
    bool game_files = false;
  };
  // A macOS build before 2.2 without any loader.
  struct MacTooOld {};
  // The own loader or Mega Hack loads DLL mods.
  struct Dll {
    std::expected<std::vector<orvik::mods::DllMod>, std::string> mods;
    bool own = false;  // from "orvik-mods", else from Mega Hack's "extensions"
  };

  std::variant<Geode, NoGeode, NoLoader, MacTooOld, Dll> value = NoLoader{};
};

struct ModsSnapshot {
  ModsState state;
  std::optional<orvik::mods::EchoDll> echo;
  std::optional<orvik::mods::MegaHackLoader> mega_hack;
  bool extensions_on = true;
  bool has_geode = false;
};

// One instance to read, with the save folder the game uses for it now.
struct ModsEntry {
  const instances::Instance* instance = nullptr;
  std::filesystem::path save;
  ModLoader loader = ModLoader::NoGeode;
  bool has_geode = false;
  bool has_backups = false;
};

struct ModsCache {
  // Kept across refreshes: unchanged archives are not opened again.
  orvik::mods::GeodeModsReader reader;
  // By game folder (its path's text); a folder missing here has not been read.
  std::map<std::string, ModsSnapshot, std::less<>> snapshots;
  // None before the first refresh, or once a refresh was asked for.
  std::optional<std::chrono::steady_clock::time_point> refreshed_at;
  // The instances (by name) whose save had backups, or a backups folder that can't be read, at
  // the last refresh.
  std::set<std::string, std::less<>> backed_up;

  // Reads every listed game folder and replaces all snapshots; when two instances share a
  // game folder the later one's snapshot wins.
  void refresh(const std::vector<ModsEntry>& entries, std::chrono::steady_clock::time_point now);
  const ModsSnapshot* snapshot(const instances::Instance& instance) const;
  // NoLoader without game files when the folder has not been read.
  ModsState mods_state(const instances::Instance& instance) const;
  bool has_backups(const instances::Instance& instance) const;

 private:
  // The screens look a snapshot up for every shown row in every frame: the key's text is built
  // here rather than as a new path each time.
  mutable std::string key_;
};

ModsState read_mods_state(const instances::Instance& instance, orvik::mods::GeodeModsReader& reader,
                          ModLoader loader, const std::filesystem::path& save);

}  // namespace orvik::app::mods
