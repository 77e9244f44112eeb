/*
 * Answers what the mod screens ask for and feeds the mod state its regular refresh. Requests come
 * in by instance name: the instance is looked up in the library, the kind of change picks a
 * branch, and the branch works on the game folder, on the save, or starts a background install
 * through the mod manager. An empty result means there is nothing to tell the user yet: a switch
 * took effect, or an install began whose outcome is announced later. A filled Notice carries
 * either a success text or the reason for a refusal.
 */
#include "app/mods/coordinator.h"

#include <fmt/format.h>

#include <vector>

#include "app/app.h"
#include "app/play/coordinator.h"
#include "app/saves.h"
#include "common/overloaded.h"
#include "format/format.h"
#include "fs/files.h"
#include "mods/dll_mod.h"
#include "mods/echo.h"
#include "mods/geode_install.h"
#include "mods/geode_mod_file.h"
#include "mods/geode_mods.h"
#include "mods/mega_hack.h"
#include "mods/mods_folder.h"
#include "mods/orvik_loader.h"

namespace orvik::app::mods {

namespace om = orvik::mods;

// Both refusals come before the folder is touched. The loader goes in first and the extensions
// follow, so a failure in the first step leaves them where they were. Either step reports its
// error with the same wording.
Notice install_loader(const InstanceName& name, const std::filesystem::path& game,
                      bool before_2_2) {
  if (!before_2_2) return Notice::failure("Orvik Loader is for pre-2.2");
  if (om::has_geode(game)) return Notice::failure(fmt::format("\"{}\" has Geode", name));
  auto failed = [](const om::ModError& error) {
    return Notice::failure(fmt::format("Couldn't install Orvik Loader: {}", error.message()));
  };
  if (auto installed = om::install_orvik_loader(game); !installed) return failed(installed.error());
  if (om::has_mega_hack(game)) {
    if (auto moved = om::take_over_extensions(game); !moved) return failed(moved.error());
  }
  return Notice{fmt::format("Installed Orvik Loader into \"{}\"", name)};
}

}  // namespace orvik::app::mods

namespace orvik::app {

namespace stdfs = std::filesystem;
namespace om = orvik::mods;
using instances::Instance;

void poll_mods(App& app) {
  // Most frames end here: the list is only built when a refresh is due.
  if (!app.mods.refresh_due()) return;
  // The Add existing dialog's folder is looked at again on the same beat.
  app.recognition.recheck();
  // The list holds pointers into the library's entries, so it is built fresh for each refresh and
  // the library must not change before the call below returns.
  std::vector<mods::InstanceSave> listed;
  listed.reserve(app.library.instances.size());
  for (const InstanceEntry& entry : app.library.instances) {
    // An entry that tests false has no instance to point at and is left out, so the list can be
    // shorter than the space reserved.
    if (entry)
      listed.push_back({&*entry, gd_save_dir(app, *entry),
                        save_backups_on_disk(app, *entry, app.mods.backups_path)});
  }
  // The manager asks refresh_due again itself, which keeps any other caller on the same beat.
  app.mods.refresh(listed);
}

std::optional<mods::EchoOffer> echo_offer(const App& app, const Instance& instance) {
  const om::EchoReleases* releases = app.mods.echo.releases();
  // There is no list while the fetch is still running or after it failed, and then nothing is
  // offered.
  if (!releases) return std::nullopt;
  return mods::echo_offer(*releases, app.mods.cache, instance, app.mods.sources.echo_mod_id);
}

// An empty result covers both "nothing to do" and "the loader was just installed"; only a failed
// install holds the start back.
std::optional<Notice> ensure_echo_loads(App& app, const Instance& instance) {
  const stdfs::path game = instance.game_dir();
  std::optional<om::EchoDll> echo = om::find_echo(game);
  // No Echo, an Echo the user switched off, and one that something already loads all need no
  // loader, so the folder stays as it is.
  if (!echo || !echo->mod.enabled || echo->loaded) return std::nullopt;
  if (!gd::is_before_2_2(instance.config.version)) return std::nullopt;
  if (auto installed = om::install_orvik_loader(game); !installed) {
    return Notice::failure(fmt::format("Didn't start, couldn't set up Orvik Loader for Echo: {}",
                                       installed.error().message()));
  }
  app.activity.push_log(
      fmt::format("Installed Orvik Loader into \"{}\" so Echo loads", instance.name));
  // The mod state at hand was read before the loader went in, so a new look is requested instead
  // of waiting for the beat.
  app.mods.force_refresh();
  return std::nullopt;
}

namespace {

// The words fit the gap in the failure text of `switched`: "turn off" with "Mega Hack" reads
// "Couldn't turn off Mega Hack: ...".
std::string_view on_off(bool on) {
  return on ? "turn on" : "turn off";
}

// Switch failures: "Couldn't {verb} {what}: {error}"; success says nothing.
template <class T>
std::optional<Notice> switched(const std::expected<T, om::ModError>& done, std::string_view verb,
                               std::string_view what) {
  if (done) return std::nullopt;
  return Notice::failure(fmt::format("Couldn't {} {}: {}", verb, what, done.error().message()));
}

// The mod is already in place when this runs: a mismatch only lengthens the success text, it does
// not undo the add. A mod made for GD 2.206 put into a 2.2074 instance reads "Added X to "Main",
// but it is made for GD 2.206, not 2.2074".
std::string added_geode_text(const om::AddedGeodeMod& added, const Instance& instance) {
  if (added.gd_matches) return fmt::format("Added {} to \"{}\"", added.name, instance.name);
  std::string reason =
      added.gd
          ? fmt::format("is made for GD {}", *added.gd)
          : fmt::format("doesn't say it supports {}",
                        instance.config.platform == gd::GdPlatform::MacOs ? "macOS" : "Windows");
  return fmt::format("Added {} to \"{}\", but it {}, not {}", added.name, instance.name, reason,
                     instance.config.version);
}

}  // namespace

std::optional<Notice> change_mods(App& app, const InstanceName& name,
                                  const mods::ModChange& change) {
  using C = mods::ModChange;
  // Answered ahead of the lookup, so a running install is reported even when the name is unknown.
  if (std::holds_alternative<C::InstallIndexMod>(change.value) && app.mods.installing()) {
    return Notice::failure("Another install is running");
  }
  // The branches below use the found instance by reference into the library. They run before this
  // function returns; the background installs take copies of what they need.
  const Instance* found = app.library.find(name);
  if (!found) return Notice::failure(fmt::format("There's no instance \"{}\"", name));
  const Instance& instance = *found;
  const stdfs::path game = instance.game_dir();
  const bool mac = instance.config.platform == gd::GdPlatform::MacOs;

  // The DLL mods' folder, for the kinds that need one.
  std::optional<om::ModsFolder> folder;
  // Returns a notice only on failure and fills `folder` on the way. A branch must return that
  // notice first; after that, `folder->path` can be used.
  auto find_folder = [&]() -> std::optional<Notice> {
    folder = om::find_mods_folder(game);
    if (folder) return std::nullopt;
    return Notice::failure(fmt::format("\"{}\" has no mod loader", name));
  };
  const std::string_view kGameOpen = "Close the game first";
  // The loader's switches live in the save: without one they would land in the working folder.
  auto save_for_switches = [&]() -> std::expected<stdfs::path, Notice> {
    // The open game is refused before the save is looked up. Callers pass the notice in the error
    // on as it is.
    if (is_game_open(app, instance)) return std::unexpected(Notice::failure(kGameOpen));
    stdfs::path save = gd_save_dir(app, instance);
    if (save.empty()) return std::unexpected(Notice::failure("Couldn't find your main save"));
    return save;
  };

  // std::visit needs a branch for each kind of change, so adding a kind to ModChange stops the
  // build until it is handled here.
  return std::visit(
      common::Overloaded{
          [&](const C::InstallOrvikLoader&) -> std::optional<Notice> {
            return mods::install_loader(name, game, gd::is_before_2_2(instance.config.version));
          },
          [&](const C::RemoveOrvikLoader&) -> std::optional<Notice> {
            if (auto removed = om::remove_orvik_loader(game); !removed) {
              return Notice::failure(
                  fmt::format("Couldn't remove Orvik Loader: {}", removed.error().message()));
            }
            return Notice{fmt::format("Removed Orvik Loader from \"{}\"", name)};
          },
          [&](const C::SetDllModEnabled& c) -> std::optional<Notice> {
            if (auto missing = find_folder()) return missing;
            return switched(om::set_dll_mod_enabled(folder->path, c.file_name, c.on), on_off(c.on),
                            "the mod");
          },
          [&](const C::AddFile& c) -> std::optional<Notice> {
            // Geode in the folder decides where the file goes: with it, the file is added as a
            // Geode mod and the DLL folder is not considered, not even when that fails. Without
            // it, a folder for DLL mods must exist.
            if (om::has_geode(game)) {
              if (is_game_open(app, instance)) return Notice::failure(kGameOpen);
              auto added = om::add_geode_mod_file(game, c.path, instance.config.version, mac);
              if (!added) {
                return Notice::failure(
                    fmt::format("Couldn't add the mod: {}", added.error().message()));
              }
              return Notice{added_geode_text(*added, instance)};
            }
            if (auto missing = find_folder()) return missing;
            auto added = om::add_dll_mod(folder->path, c.path);
            if (!added) {
              return Notice::failure(
                  fmt::format("Couldn't add the mod: {}", added.error().message()));
            }
            return Notice{fmt::format("Added {} to \"{}\"", added->name, name)};
          },
          [&](const C::RemoveDllMod& c) -> std::optional<Notice> {
            if (auto missing = find_folder()) return missing;
            if (auto removed = om::remove_dll_mod(folder->path, c.file_name); !removed) {
              return Notice::failure(
                  fmt::format("Couldn't remove the mod: {}", removed.error().message()));
            }
            // The file is gone by now, so the name to show is worked out from the file name alone.
            // If that can't be read as a mod, the file name itself is shown.
            std::optional<om::DllMod> mod = om::DllMod::from_file_name(c.file_name);
            return Notice{
                fmt::format("Removed {} from \"{}\"", mod ? mod->name : c.file_name, name)};
          },
          [&](const C::OpenModsFolder&) -> std::optional<Notice> {
            if (auto missing = find_folder()) return missing;
            // Made first, so that a mods folder nobody has used yet opens too.
            if (auto made = fs::make_dirs(folder->path); !made) {
              return Notice::failure(fmt::format(
                  "Couldn't open {}: {}", format::path_text(folder->path), made.error().message()));
            }
            return app.open_folder(folder->path);
          },
          [&](const C::SetMegaHackEnabled& c) -> std::optional<Notice> {
            return switched(om::set_mega_hack_enabled(game, c.on), on_off(c.on), "Mega Hack");
          },
          [&](const C::SetExtensionsEnabled& c) -> std::optional<Notice> {
            return switched(om::set_extensions_enabled(game / om::kExtensionsFolder, c.on),
                            on_off(c.on), "the extensions");
          },
          [&](const C::SetGeodeModEnabled& c) -> std::optional<Notice> {
            // The running loader rewrites its state file on exit: a change now would be lost.
            auto save = save_for_switches();
            if (!save) return save.error();
            return switched(om::set_geode_mod_enabled(*save, c.mod_id, c.on), on_off(c.on),
                            "the mod");
          },
          [&](const C::SetGeodeModPinned& c) -> std::optional<Notice> {
            // Pins are written through the same guard as the switches, so they too need a closed
            // game and a known save.
            auto save = save_for_switches();
            if (!save) return save.error();
            return switched(om::set_geode_mod_pinned(*save, c.mod_id, c.pinned),
                            c.pinned ? "pin" : "unpin", "the mod");
          },
          [&](const C::SetEchoEnabled& c) -> std::optional<Notice> {
            // Echo is switched like any other DLL mod but sits in a folder of its own, so this
            // branch doesn't need `find_folder` and works where no mod loader is found.
            return switched(om::set_dll_mod_enabled(game / om::kEchoFolder, c.file_name, c.on),
                            on_off(c.on), "Echo");
          },
          [&](const C::InstallIndexMod& c) -> std::optional<Notice> {
            // An empty result means the job has started. Its outcome shows up once the manager's
            // poll_install collects it.
            return app.mods.start_index_install(instance, c.mod_id, c.mod_name, app.waker,
                                                is_game_open(app, instance), app.activity);
          },
          [&](const C::InstallEcho&) -> std::optional<Notice> {
            // The change carries no release, so the offer is worked out again at this moment, by
            // the same function the details pane uses.
            std::optional<mods::EchoOffer> offer = echo_offer(app, instance);
            if (!offer) {
              return Notice::failure(fmt::format("{} has no Echo for this version",
                                                 mods::echo_host(app.mods.sources.echo)));
            }
            // The manager itself refuses when another install runs or the game is open, so neither
            // is checked here.
            return app.mods.start_echo_install(instance, *offer, app.waker,
                                               is_game_open(app, instance), app.activity);
          },
      },
      change.value);
}

}  // namespace orvik::app
