/*
 * Carries out the controller's work at both ends of a frame. The polls gather what background jobs
 * finished and turn it into notices, log lines, settings changes or follow-up work such as
 * restarting a download. Queued actions then go one at a time through the checks in apply_action
 * and on to a visit that does the work and may return one notice. Both halves queue their notices
 * in the App's activity, which apply_actions empties into the toasts it returns, so the polls must
 * run first for their notices to show in the same pass.
 */
#include "app/frame.h"

#include <utility>

#include "app/mods/coordinator.h"
#include "app/play/coordinator.h"
#include "app/save_actions.h"
#include "app/saves.h"
#include "common/overloaded.h"
#include "fmt/format.h"
#include "format/format.h"
#include "platform/os_error.h"
#include "update/applications.h"

namespace orvik::app {

namespace fs = std::filesystem;
using instances::Instance;

namespace {

// The end of a transfer, and a sign-in DepotDownloader remembered for another user.
void take_download_update(App& app, const downloads::DownloadUpdate& update) {
  // Handled before the outcome, so a QrInstead outcome in the same update has the last word on the
  // username. An unchanged name is skipped, which saves writing the settings again.
  if (update.remembered_user && update.remembered_user != app.settings.steam_username) {
    app.settings.steam_username = update.remembered_user;
    app.save_settings();
  }
  if (!update.outcome) return;
  using downloads::Outcome;
  std::visit(
      common::Overloaded{
          [&](const Outcome::Finished& finished) {
            std::string size;
            // Whole megabytes, rounded down: 2,560,999,999 gives " (2560 MB)" and 999,999 gives "
            // (0 MB)". Without a size the text stays empty and the notice ends after the name.
            if (finished.size) size = fmt::format(" ({} MB)", *finished.size / 1'000'000);
            const Instance* instance = app.library.find(update.name);
            // An instance that is no longer in the library has nothing to mark. The default
            // expected counts as success, so the plain notice appears rather than a marking error.
            auto marked = instance ? instance->mark_download_finished()
                                   : std::expected<void, std::error_code>();
            if (marked) {
              app.activity.notice(Notice{fmt::format("Downloaded \"{}\"{}", update.name, size)});
            } else {
              app.activity.notice(Notice::failure(
                  fmt::format("Downloaded \"{}\" but couldn't mark it complete: {}", update.name,
                              platform::os_error_text(marked.error()))));
            }
            // Comes after the marking, so the refresh runs on its result. The instance pointer was
            // found in the library before this, so don't use it past the refresh.
            app.library.refresh(app.activity);
          },
          [&](const Outcome::Failed& failed) {
            app.activity.notice(Notice::failure(
                fmt::format("Download of \"{}\" failed: {}", update.name, failed.reason)));
            app.library.refresh(app.activity);
          },
          [&](const Outcome::QrInstead&) {
            // A QR sign-in that was given up has nothing left to fall back on.
            if (update.qr) return;
            // The username is dropped and saved before the restart, so the new attempt, which gets
            // no credentials either, begins without a remembered user.
            app.settings.steam_username.reset();
            app.save_settings();
            app.activity.push_log("Signing in with a QR code instead");
            if (auto notice = app.start_download(update.name, std::nullopt)) {
              app.activity.notice(std::move(*notice));
            }
          },
      },
      update.outcome->value);
}

}  // namespace

void poll_controller(App& app) {
  // In this order, each collecting what its background work finished: the Echo release
  // fetch; the DepotDownloader fetch (starting the download that waited for it); the running
  // download and its update; a started game that exited.
  app.play.readiness.begin_frame();
  app.mods.poll_echo(app.activity);
  if (auto arrived = app.downloads.poll_tool(app.activity)) {
    // The download that waited is started with the name and credentials kept for it; they are
    // moved out because this is their last use here.
    if (auto notice = app.start_download(arrived->name, std::move(arrived->credentials))) {
      app.activity.notice(std::move(*notice));
    }
  }
  if (auto update = app.downloads.poll(app.activity)) take_download_update(app, *update);
  play::poll_exited_game(app);
  app.wine.poll(app.activity);
  app.mods.poll_install(app.activity);
  app.recognition.poll();
  // Steam's library files on the same beat as the mods, ahead of them: the save folders the
  // refresh reads come from them.
  if (app.mods.refresh_due()) app.play.environment.read_steam_library();
  poll_mods(app);
  // The update check.
  app.updater.poll(app.activity, app.options.update.relaunch);
}

namespace {

// The name an action carries that a running game of that instance must not see changed.
const InstanceName* guarded_name(const Action& action) {
  // The exact overloads win over the generic one, which lets every other action through. A new
  // action that must not touch a running game's instance needs its own line here, since the
  // compiler won't ask for it. A rename is guarded by its old name. The pointer leads into the
  // action and is good only as long as that lives.
  return std::visit(common::Overloaded{
                        [](const Action::SetLinked& a) { return &a.name; },
                        [](const Action::RenameInstance& a) { return &a.from; },
                        [](const Action::DeleteInstance& a) { return &a.name; },
                        [](const auto&) -> const InstanceName* { return nullptr; },
                    },
                    action.value);
}

bool is_web_link(std::string_view text) {
  return text.starts_with("https://") || text.starts_with("http://");
}

}  // namespace

// Changes nothing, so it can be asked at any time. With both a game and a download running, the
// answer is the one about the game; nullopt means that nothing stands in the way.
std::optional<Notice> update_refusal(const App& app) {
  if (app.play.game) return Notice::failure("Close Geometry Dash first");
  if (app.downloads.current) return Notice::failure("Wait for the download to finish");
  if (app.mods.installing()) return Notice::failure("Wait for the mod install to finish");
  return std::nullopt;
}

namespace {

// Ends without a notice when the executable or the home folder is unknown, when there is nothing
// to move, and when the moved copy was started. A failed move, or a moved copy that won't start,
// is told in a notice.
std::optional<Notice> move_to_applications(App& app) {
  auto exe = executable_path(app.options.update);
  std::optional<std::string> home = update::home_folder();
  if (!exe || !home) return std::nullopt;
  std::optional<fs::path> outside =
      update::outside_applications(*exe, update::applications_folder(home));
  if (!outside) return std::nullopt;
  auto moved = update::move_to_applications(*outside, *update::applications_folder(home), *home);
  if (!moved) {
    return Notice::failure(
        fmt::format("Couldn't move Orvik to ~/.local/bin: {}", moved.error().message()));
  }
  // A missing desktop entry doesn't undo the move: it is only logged, and the relaunch goes ahead.
  if (moved->entry_failure) {
    app.activity.push_log(
        fmt::format("Couldn't write the desktop entry: {}", moved->entry_failure->message()));
  }
  const std::string place = format::path_text(moved->path);
  app.activity.push_log(fmt::format("Moved Orvik to {}", place));
  // The file has moved by now, so a failed start can't be reported as a failed move. The notice
  // gives the new place, and the updater's state stays as it was because this returns before
  // setting it.
  if (auto started = app.options.update.relaunch(moved->path); !started) {
    return Notice{fmt::format("Moved Orvik to {}. Open it from there ({})", place,
                              platform::os_error_text(started.error())),
                  false};
  }
  app.updater.state = Updater::Relaunched{};
  return std::nullopt;
}

// The row of the action itself: what it does and the one notice it may end in.
std::optional<Notice> run(App& app, const Action& action) {
  // There is no generic overload, so an action type without a row here doesn't compile. A visit
  // needs the same return type from every row, which is why rows that return a bare nullopt or
  // Notice spell it out.
  return std::visit(
      common::Overloaded{
          [&](const Action::CreateInstance& a) -> std::optional<Notice> {
            // The request alone isn't enough: the main save is used only when this version and
            // platform can be played on it here, otherwise the instance is created without it.
            const bool main_save =
                a.main_save && can_play_on_main_save(app.play.environment, a.version, a.platform);
            // A version the catalog doesn't list still gets an entry, made from the requested
            // version and platform with a default manifest id.
            gd::CatalogEntry release =
                app.catalog.find(a.version, a.platform)
                    .value_or(gd::CatalogEntry{a.version, gd::ManifestId{}, a.platform});
            return app.library.create(a.name, release, main_save, app.activity);
          },
          [&](const Action::SetLinked& a) { return set_linked(app, a.name, a.linked); },
          [&](const Action::SetNewInstanceSave& a) -> std::optional<Notice> {
            app.settings.new_instance_save = a.choice;
            app.save_settings();
            return std::nullopt;
          },
          [&](const Action::CopyMainSave& a) { return copy_main_save(app, a.name); },
          [&](const Action::RestoreBackup& a) { return restore_backup(app, a.name, a.backup); },
          [&](const Action::RenameInstance& a) {
            return app.library.rename(a.from, a.to, app.activity);
          },
          [&](const Action::DeleteInstance& a) {
            std::optional<Notice> notice = app.library.delete_instance(a.name, app.activity);
            // Settings follow the delete only when it returned a notice that isn't a failure, so a
            // failed delete leaves them alone.
            if (notice && !notice->failed) app.sync_settings(action);
            return notice;
          },
          [&](const Action::OpenInstanceFolder& a) {
            const Instance* instance = app.library.find(a.name);
            // A game folder set in the config wins over the store's own folder for that name,
            // which also serves when the library doesn't find the instance.
            if (instance && instance->config.game_folder) {
              return app.open_folder(*instance->config.game_folder);
            }
            return app.open_folder(app.library.store->folder_of(a.name));
          },
          [&](const Action::OpenLink& a) -> std::optional<Notice> {
            if (!is_web_link(a.address)) {
              return Notice::failure(fmt::format("{} isn't a web link", a.address));
            }
            return app.open_folder(a.address);
          },
          [&](const Action::OpenSaveFolder& a) -> std::optional<Notice> {
            const Instance* instance = app.library.find(a.name);
            if (!instance) return std::nullopt;
            fs::path save = gd_save_dir(app, *instance);
            std::error_code ec;
            // The error_code overload doesn't throw: a path that can't be examined counts as no
            // directory and ends in the same notice as an empty one.
            if (save.empty() || !fs::is_directory(save, ec)) {
              return Notice::failure(fmt::format("\"{}\" has no save", a.name));
            }
            return app.open_folder(save);
          },
          [&](const Action::StartDownload& a) { return app.start_download(a.name, std::nullopt); },
          [&](const Action::StartDownloadSignedIn& a) {
            return app.start_download(a.name, a.credentials);
          },
          [&](const Action::AnswerPrompt& a) -> std::optional<Notice> {
            // The download may have ended between the queuing of the action and this point; the
            // answer is then dropped without a notice. The two rows below do the same.
            if (app.downloads.current) app.downloads.current->answer(a.text);
            return std::nullopt;
          },
          [&](const Action::UseQrInstead&) -> std::optional<Notice> {
            if (app.downloads.current) app.downloads.current->use_qr_instead();
            return std::nullopt;
          },
          [&](const Action::CancelDownload&) -> std::optional<Notice> {
            if (app.downloads.current) app.downloads.current->cancel();
            return std::nullopt;
          },
          // The self-update carries out these three.
          [&](const Action::InstallUpdate&) -> std::optional<Notice> {
            if (auto busy = update_refusal(app)) return busy;
            // A request that comes when no update is on offer, such as a second one after the
            // install began, ends here silently.
            if (!std::holds_alternative<Updater::Offered>(app.updater.state)) return std::nullopt;
            auto exe = executable_path(app.options.update);
            if (!exe) {
              return Notice::failure(
                  fmt::format("Couldn't update Orvik: {}", platform::os_error_text(exe.error())));
            }
            app.updater.start_install(app.waker, *exe, app.activity);
            return std::nullopt;
          },
          [&](const Action::MoveToApplications&) -> std::optional<Notice> {
            if (auto busy = update_refusal(app)) return busy;
            // Both replace the executable: the move must not lose a newly installed one.
            if (app.updater.installing()) return Notice::failure("Wait for the update to finish");
            return move_to_applications(app);
          },
          [&](const Action::StayOutsideApplications&) -> std::optional<Notice> {
            app.settings.stay_outside_applications = true;
            app.save_settings();
            return std::nullopt;
          },
          [&](const Action::SignOutOfSteam&) -> std::optional<Notice> {
            app.settings.steam_username.reset();
            app.save_settings();
            return Notice{"Signed out"};
          },
          [&](const Action::SetDefaultInstance& a) -> std::optional<Notice> {
            app.settings.default_instance = a.name;
            app.save_settings();
            return std::nullopt;
          },
          [&](const Action::ToggleFavorite& a) -> std::optional<Notice> {
            auto& favorites = app.settings.favorites;
            // Removing keeps the order of the rest and adding appends, so toggling A twice turns
            // A, B, C into B, C and then B, C, A.
            if (auto it = std::find(favorites.begin(), favorites.end(), a.name);
                it != favorites.end()) {
              favorites.erase(it);
            } else {
              favorites.push_back(a.name);
            }
            app.save_settings();
            return std::nullopt;
          },
          [&](const Action::Play& a) -> std::optional<Notice> {
            // One game at a time, whichever instance it belongs to. The notice names the running
            // one: asking for "B" while "A" runs says that "A" is open.
            if (app.play.game) {
              return Notice::failure(fmt::format("\"{}\" is open", app.play.game->name));
            }
            return start_game(app, a.name);
          },
          [&](const Action::AddExisting& a) {
            std::optional<Notice> notice =
                app.library.add_existing(a.folder, std::nullopt, app.activity);
            // The found installs are refreshed whether or not the folder was added; the notice is
            // held back until that is done.
            app.library.refresh_found(app.play.environment.steam_install());
            return notice;
          },
          [&](const Action::InstallGeode& a) -> std::optional<Notice> {
            // Checked before the lookup, so a running install is reported even when the named
            // instance is gone; a missing instance alone ends silently.
            if (app.mods.installing()) return Notice::failure("Another install is running");
            const Instance* instance = app.library.find(a.name);
            if (!instance) return std::nullopt;
            return app.mods.start_loader(*instance, app.waker, is_game_open(app, *instance),
                                         app.activity);
          },
          [&](const Action::RemoveLoader& a) -> std::optional<Notice> {
            const Instance* instance = app.library.find(a.name);
            if (!instance) return std::nullopt;
            return app.mods.remove_loader(*instance, is_game_open(app, *instance));
          },
          [&](const Action::ChangeMods& a) { return change_mods(app, a.name, a.change); },
      },
      action.value);
}

// One action with the checks before it; its notice, if any, is queued in the activity.
void apply_action(App& app, const Action& action, std::optional<std::string>& selected) {
  if (const auto* rename = std::get_if<Action::RenameInstance>(&action.value)) {
    // The selection follows the request, also when the rename then fails.
    if (selected == rename->from.as_str()) selected = rename->to.as_str();
  }
  // Comes before the checks, so an action that is refused or dropped below still brings a mods
  // refresh.
  app.mods.force_refresh();
  // Without a data folder the action ends here with no notice, whatever its kind.
  if (!app.library.data_dir()) return;
  if (const InstanceName* name = guarded_name(action)) {
    // Only the open instance is protected: with "A" running, renaming "A" is refused while
    // deleting "B" goes on.
    if (app.play.game && app.play.game->name == *name) {
      app.activity.notice(Notice::failure(fmt::format("\"{}\" is open", *name)));
      return;
    }
  }
  if (const auto* del = std::get_if<Action::DeleteInstance>(&action.value)) {
    // Noted before the delete is tried, so the note is made also when the delete then fails.
    app.library.note_deleted(del->name, app.play.environment.steam_install());
  }
  // Favourites and the default follow a delete only once it went through (run), and every
  // rename that took effect, whichever action finished it.
  if (std::optional<Notice> notice = run(app, action)) app.activity.notice(std::move(*notice));
  app.follow_renames();
}

}  // namespace

Applied apply_actions(App& app, std::vector<Action>& queued, std::optional<std::string>& selected,
                      const std::function<bool()>& once_per_frame) {
  // The list is emptied before anything runs, so an action queued meanwhile waits for the next
  // pass and can't disturb the loop.
  std::vector<Action> actions = std::exchange(queued, {});
  if (!actions.empty() && once_per_frame()) {
    for (const Action& action : actions) apply_action(app, action, selected);
  }
  Applied applied;
  applied.toasts = app.activity.take_notices();
  // Notices from the polls count here as much as those from actions.
  if (!applied.toasts.empty()) {
    app.mods.force_refresh();
    applied.redraw = true;
  }
  // Exchanged for an empty list, so a withdrawn text is handed out once. It asks for a redraw even
  // when there are no toasts.
  applied.withdrawn = std::exchange(app.activity.withdrawn, {});
  if (!applied.withdrawn.empty()) applied.redraw = true;
  return applied;
}

}  // namespace orvik::app
