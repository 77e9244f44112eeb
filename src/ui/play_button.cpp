/*
 * Turns the state of the controller and one instance into the label, tooltip and click of a play
 * button. play() tests its cases in order and the first match wins: no instance, files present, a
 * tool being fetched, a download running, and last a download that could start. ready_offer()
 * answers once the files are present and no game is open; download_offer() answers when they are
 * not and nothing is being fetched. Nothing is started here, so the caller has to carry out the
 * click it gets back.
 */
#include "ui/play_button.h"

#include <fmt/format.h>

#include "app/play.h"
#include "app/play/coordinator.h"
#include "common/overloaded.h"
#include "format/format.h"
#include "instances/game_files.h"
#include "launch/wine/setup.h"

namespace orvik::ui::play_button {

namespace {

using app::Action;
using app::LaunchReadiness;
using instances::GameFiles;
using instances::Instance;

// The visitor has one branch per readiness alternative and no catch-all, so an alternative added
// later does not compile until it gets an offer here.
Offer ready_offer(const app::App& app, const Instance& instance) {
  const std::string& name = instance.name.as_str();
  const gd::GdVersion& version = instance.config.version;
  return std::visit(
      common::Overloaded{
          [&](const LaunchReadiness::Ready&) {
            return Offer{"Play", "", Click{Action{Action::Play{instance.name}}}};
          },
          [&](const LaunchReadiness::NeedsWine&) {
            return Offer{"Set up", "Set up Wine to play Windows builds",
                         Click{OpenWineSetup{name}}};
          },
          [&](const LaunchReadiness::SettingUpWine& setup) {
            std::optional<app::WineProgress> progress = app.wine.progress();
            // The setup's own progress text wins; while there is none, the name of the step stands
            // in.
            std::string text = progress ? progress->describe()
                                        : fmt::format("{}\u2026", app::setup_step_name(setup.step));
            return Offer{"Setting up", std::move(text), std::nullopt};
          },
          [&](const LaunchReadiness::Blocked& blocked) {
            return Offer{"Play", app::launch_blocker_message(blocked.blocker, version),
                         std::nullopt};
          },
      },
      launch_readiness(app, instance).value);
}

// Expects an instance whose files are not all present, with no download or tool fetch running;
// play() has ruled those out.
Offer download_offer(const app::App& app, const Instance& instance) {
  const std::string& name = instance.name.as_str();
  const std::string label =
      instance.files == GameFiles::Unfinished ? "Finish download" : "Download";
  const std::optional<std::string>& user = app.settings.steam_username;
  const Click download = Action{Action::StartDownload{instance.name}};
  const gd::GdVersion& version = instance.config.version;

  if (app.downloads.tool) {
    // With the tool at hand only the account can be missing, and then the click opens the sign-in
    // instead of queueing a download.
    if (user) return Offer{label, fmt::format("Download {} as {}", version, *user), download};
    return Offer{label, fmt::format("Sign in to Steam to download {}", version),
                 Click{OpenSignIn{name}}};
  }
  // The controller fetches DepotDownloader first when the download starts.
  if (app.downloads.tools_dir) {
    return Offer{label, fmt::format("Download {}", version),
                 user ? download : Click{OpenSignIn{name}}};
  }
  // With neither the tool nor a folder to fetch it into, the offer has no click and the tooltip is
  // all the help there is.
  std::optional<std::filesystem::path> tools = app.library.tools_dir();
  std::string tooltip =
      tools ? fmt::format("DepotDownloader not found, put it in {}", format::home_relative(*tools))
            : std::string("DepotDownloader not found");
  return Offer{label, std::move(tooltip), std::nullopt};
}

}  // namespace

Offer play(const app::App& app, const Instance* instance) {
  if (!instance) return Offer{"Play", "Make an instance first", std::nullopt};
  if (instance->files == GameFiles::Present) {
    // Any open game disables the button for every instance with files, not just its own; the
    // tooltip names the game that is open.
    if (app.play.game) {
      return Offer{"Playing", fmt::format("{} is open", app.play.game->name), std::nullopt};
    }
    return ready_offer(app, *instance);
  }
  // Tested before the current download, so a tool fetch gives the same answer whichever instance
  // is shown.
  if (app.downloads.tool_fetch) return Offer{"Preparing", "Getting DepotDownloader", std::nullopt};
  if (const auto& current = app.downloads.current) {
    if (current->name == instance->name) return Offer{"Downloading", "", std::nullopt};
    return Offer{"Download", "Another download is running", std::nullopt};
  }
  return download_offer(app, *instance);
}

}  // namespace orvik::ui::play_button
