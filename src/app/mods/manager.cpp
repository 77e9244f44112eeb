/*
 * Keeps the mod state of the instances up to date and runs at most one mod install at a time.
 * Starting an install checks for a running task and an open game, spawns the job and records it in
 * `task`; poll_install later takes the result, clears the task and announces the outcome. The same
 * record lets the loader state show an install in progress. The refresh goes over the instances on
 * a beat and stores what it finds in the cache, from which cheaper questions are answered. Job
 * bodies get copies, so all shared state stays with the caller's thread.
 */
#include "app/mods/manager.h"

#include <fmt/format.h>

#include <utility>

#include "app/kept_path.h"
#include "fs/files.h"
#include "mods/geode_install.h"

namespace orvik::app::mods {

namespace stdfs = std::filesystem;
namespace om = orvik::mods;
using instances::Instance;

namespace {

constexpr std::string_view kInstallRunning = "Another install is running";
constexpr std::string_view kGameOpen = "Close the game first";

}  // namespace

// For an instance with its own game folder the path is built in a buffer the manager reuses, even
// though the method is const. Use the result before asking for another instance, and don't call
// this from a job.
const stdfs::path& ModManager::game_dir(const Instance& instance) const {
  if (instance.config.game_folder) return *instance.config.game_folder;
  orvik::fs::join_into(game_path.text(), instance.folder, "game");
  return game_path.of(game_path.text());
}

gd::GdVersion first_geode_version() {
  // Dereferenced without a check, so the text must stay one that parses as a version.
  return *gd::GdVersion::from_str("2.2");
}

ModManager::ModManager(ModOptions options)
    : sources(std::move(options.sources)), clock(std::move(options.clock)) {}

namespace {

ModLoader loader_of(const std::optional<GeodeTask>& task, const Instance& instance, bool geode) {
  // Comes before the look at the files, because a running install may already have written some of
  // them. A task with a mod is an Echo or index install and doesn't count.
  if (task && !task->mod && task->instance == instance.name) return ModLoader::InstallingGeode;
  if (geode) return ModLoader::GeodeInstalled;
  // Offered only for the instance's own game folder; an imported one falls through to NoGeode.
  if (!instance.config.game_folder && instance.files == instances::GameFiles::Present &&
      instance.config.version >= first_geode_version()) {
    return ModLoader::GeodeInstallable;
  }
  return ModLoader::NoGeode;
}

}  // namespace

ModLoader ModManager::mod_loader(const Instance& instance) const {
  // Looks at the disk now, unlike `known_loader`, which relies on the last refresh.
  return loader_of(task, instance, om::has_geode(game_dir(instance), geode_files));
}

ModLoader ModManager::known_loader(const Instance& instance) const {
  const ModsSnapshot* seen = cache.snapshot(instance);
  // An instance the cache hasn't seen counts as having no Geode until the next refresh.
  return loader_of(task, instance, seen && seen->has_geode);
}

namespace {

// An empty clock means the real steady one; a set clock lets the caller decide what time it is.
std::chrono::steady_clock::time_point now_of(const Clock& clock) {
  return clock ? clock() : std::chrono::steady_clock::now();
}

}  // namespace

bool ModManager::refresh_due() const {
  if (!cache.refreshed_at) return true;
  auto whole_seconds =
      std::chrono::duration_cast<std::chrono::seconds>(now_of(clock) - *cache.refreshed_at);
  // The cast drops fractions: 1.9 seconds count as 1 and are not due, 2.0 seconds are. The beat is
  // therefore two seconds.
  return whole_seconds.count() > 1;
}

void ModManager::refresh(const std::vector<InstanceSave>& instances) {
  if (!refresh_due()) return;
  const auto now = now_of(clock);
  std::vector<ModsEntry> entries;
  entries.reserve(instances.size());
  for (const InstanceSave& each : instances) {
    // Checked once per instance and used twice, for the loader state and for the entry's own flag,
    // so the two agree.
    const bool geode = om::has_geode(game_dir(*each.instance), geode_files);
    entries.push_back({each.instance, each.save, loader_of(task, *each.instance, geode), geode,
                       each.has_backups});
  }
  cache.refresh(entries, now);
}

void ModManager::poll_echo(Activity& activity) {
  // Nothing happens before a start or once the list is in, so this can be called as often as
  // wanted.
  auto* running = std::get_if<EchoFetch::Running>(&echo.state);
  if (!running) return;
  std::optional<EchoFetchResult> result = running->job.take();
  if (!result) return;
  if (*result) {
    echo.state = EchoFetch::Done{std::move(**result)};
    return;
  }
  activity.push_log(
      fmt::format("Couldn't check {} for Echo: {}", echo_host(sources.echo), result->error()));
  // Back to Idle: there is no list, so no Echo is offered, and the failure is logged only once.
  echo.state = EchoFetch::Idle{};
}

void ModManager::poll_install(Activity& activity) {
  if (!task) return;
  std::optional<InstallResult> result = task->job.take();
  if (!result) return;
  // The result is already out of the job here. Clearing the task before the notice frees the slot
  // for the next install, whether this one worked or not.
  GeodeTask done = std::move(*std::exchange(task, std::nullopt));
  if (!done.mod) {
    activity.notice(
        *result ? Notice{fmt::format("Installed Geode {} into \"{}\"", **result, done.instance)}
                : Notice::failure(fmt::format("Couldn't install Geode: {}", result->error())));
    return;
  }
  // On success the job's own text names what went in, which can be more than the mod asked for. On
  // failure the name recorded at the start is used.
  activity.notice(*result ? Notice{fmt::format("Installed {} into \"{}\"", **result, done.instance)}
                          : Notice::failure(fmt::format("Couldn't install {}: {}", done.mod->name,
                                                        result->error())));
}

std::optional<Notice> ModManager::start_loader(const Instance& instance,
                                               const platform::Waker& waker, bool game_open,
                                               Activity& activity) {
  if (task) return Notice::failure(kInstallRunning);
  // Geode's files must not change under the running game.
  if (game_open) return Notice::failure(kGameOpen);
  // The job works on copies, so the instance may change or leave the library while it runs.
  auto job = platform::Job<InstallResult>::spawn(
      waker, [version = instance.config.version, game = instance.game_dir(),
              platform = instance.config.platform, server = sources.geode] {
        return loader_install_work(version, game, platform, server);
      });
  activity.push_log(fmt::format("Installing Geode into \"{}\"", instance.name));
  // No mod in the task marks it as a loader install, both for the loader state and for the final
  // notice.
  task.emplace(GeodeTask{instance.name, std::nullopt, std::move(job)});
  return std::nullopt;
}

Notice ModManager::remove_loader(const Instance& instance, bool game_open) {
  if (instance.config.game_folder) {
    return Notice::failure("Orvik doesn't change imported installs");
  }
  // Neither an install writing Geode's files nor the game reading them may see them go.
  if (task) return Notice::failure(kInstallRunning);
  if (game_open) return Notice::failure(kGameOpen);
  // Imported installs were turned away above, so the game folder is the one inside the instance's
  // own folder.
  if (auto removed = om::remove_geode(instance.folder / "game"); !removed) {
    return Notice::failure(fmt::format("Couldn't remove Geode: {}", removed.error().message()));
  }
  return Notice{fmt::format("Removed Geode from \"{}\"", instance.name)};
}

std::optional<Notice> ModManager::start_echo_install(const Instance& instance,
                                                     const EchoOffer& offer,
                                                     const platform::Waker& waker, bool game_open,
                                                     Activity& activity) {
  if (task) return Notice::failure(kInstallRunning);
  if (game_open) return Notice::failure(kGameOpen);
  EchoInstall install{instance.game_dir(), offer.release,
                      fmt::format("Echo v{}", offer.release.version), offer.dll,
                      sources.echo_mod_id};
  // Logged before the spawn, because the label is moved into the job with the rest of `install`.
  activity.push_log(fmt::format("Installing {} from {} into \"{}\"", install.label,
                                echo_host(sources.echo), instance.name));
  auto job = platform::Job<InstallResult>::spawn(
      waker, [install = std::move(install)] { return echo_install_work(install); });
  // The task carries a mod even for the DLL build, so the outcome is reported as Echo's and not as
  // a loader install.
  task.emplace(GeodeTask{instance.name, ModRef{sources.echo_mod_id, "Echo"}, std::move(job)});
  return std::nullopt;
}

std::optional<Notice> ModManager::start_index_install(const Instance& instance,
                                                      const std::string& mod_id,
                                                      const std::string& mod_name,
                                                      const platform::Waker& waker, bool game_open,
                                                      Activity& activity) {
  if (task) return Notice::failure(kInstallRunning);
  const stdfs::path game = instance.game_dir();
  // Checked on disk, not in the cache, so a loader added or removed since the last refresh is
  // noticed.
  if (!om::has_geode(game)) return Notice::failure("Install Geode first");
  if (game_open) return Notice::failure(kGameOpen);
  auto job = platform::Job<InstallResult>::spawn(
      waker, [game, mod_id, version = instance.config.version,
              mac = instance.config.platform == gd::GdPlatform::MacOs, server = sources.geode] {
        return index_install_work(game, mod_id, version, mac, server);
      });
  activity.push_log(fmt::format("Installing {} ({}) into \"{}\"", mod_name, mod_id, instance.name));
  task.emplace(GeodeTask{instance.name, ModRef{mod_id, mod_name}, std::move(job)});
  return std::nullopt;
}

}  // namespace orvik::app::mods
