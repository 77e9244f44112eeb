#pragma once

// A controller on a scratch HOME whose instance list, downloads and mod cache a test sets by
// hand, so the main screen's decisions can be checked without a window or any disk state.

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "../../../tests/app/frame_harness.h"
#include "app/app.h"
#include "app/downloads/transfer.h"
#include "app/mods/cache.h"
#include "common/overloaded.h"
#include "instances/instance.h"
#include "instances/instance_error.h"
#include "ui/play_button.h"

namespace orvik::ui::testing {

using app::test::name;
using app::test::version;
using gd::GdPlatform;
using instances::GameFiles;
using instances::Instance;

struct InstanceSpec {
  std::string_view name;
  std::string_view version = "2.2";
  GameFiles files = GameFiles::Present;
  GdPlatform platform = GdPlatform::Windows;
  bool linked = false;
  const char* game_folder = nullptr;  // outside the instance folder when set
};

// An instance as the library would list it; nothing is written to disk.
inline Instance make_instance(const InstanceSpec& spec, const std::filesystem::path& store) {
  return Instance{.name = name(spec.name),
                  .config = instances::InstanceConfig{.version = version(spec.version),
                                                      .game_folder = spec.game_folder
                                                          ? std::optional<std::filesystem::path>(
                                                                spec.game_folder)
                                                          : std::nullopt,
                                                      .platform = spec.platform,
                                                      .linked = spec.linked},
                  .folder = store / std::string(spec.name),
                  .files = spec.files};
}

// A download of the instance that stays where a test puts it: nothing runs behind it.
inline void hold_download(app::App& app, std::string_view instance,
                          std::optional<float> progress = std::nullopt) {
  app::downloads::DepotStart start{"depot", {}, app.waker};
  app::downloads::Seeding seeding{version("2.2"), std::make_shared<app::downloads::Shared>()};
  auto& current = app.downloads.current.emplace(
      name(instance), version("2.2"), app::downloads::SignIn{app::downloads::SignIn::Qr{}},
      app::downloads::Download::Phase{
          app::downloads::SeedingPhase{std::move(seeding), std::move(start)}});
  current.progress = progress;
}

class MainScreenFixture {
 public:
  app::App& app() { return harness.app(); }

  Instance make(const InstanceSpec& spec) { return make_instance(spec, harness.data()); }
  // The reference stays good while a test adds up to kRoom entries.
  const Instance& add(const InstanceSpec& spec) {
    app().library.instances.reserve(kRoom);
    app().library.instances.emplace_back(make(spec));
    return *app().library.instances.back();
  }
  void add_broken(instances::InstanceError error) {
    app().library.instances.reserve(kRoom);
    app().library.instances.emplace_back(std::unexpected(std::move(error)));
  }

  void download(std::string_view instance, std::optional<float> progress = std::nullopt) {
    hold_download(app(), instance, progress);
  }

  // The mod cache's reading of the instance's game folder.
  app::mods::ModsSnapshot& snapshot(const Instance& instance, app::mods::ModsState state) {
    app::mods::ModsSnapshot& s = app().mods.cache.snapshots[instance.game_dir()];
    s.state = std::move(state);
    return s;
  }

  static constexpr std::size_t kRoom = 256;
  app::test::FrameHarness harness;
};

// A Wine setup that holds still at its first step until the test lets it end.
class HeldWineSetup {
 public:
  app::SetupWork work() {
    return [gate = gate_.get_future().share()](const std::filesystem::path&,
                                               const std::filesystem::path&,
                                               const launch::wine::StepCallback&,
                                               const launch::wine::BytesCallback&)
               -> app::SetupResult {
      gate.wait();
      return std::unexpected(std::string("stopped by the test"));
    };
  }
  ~HeldWineSetup() { gate_.set_value(); }

 private:
  std::promise<void> gate_;
};

// A click in words, so tables of cases can name what pressing should ask for.
inline std::string describe(const std::optional<play_button::Click>& click) {
  if (!click) return "none";
  using app::Action;
  return std::visit(
      common::Overloaded{
          [](const play_button::OpenWineSetup& o) { return "Wine setup for " + o.name; },
          [](const play_button::OpenSignIn& o) { return "sign in for " + o.name; },
          [](const Action& a) {
            return std::visit(common::Overloaded{
                                  [](const Action::Play& p) { return "play " + p.name.as_str(); },
                                  [](const Action::StartDownload& d) {
                                    return "download " + d.name.as_str();
                                  },
                                  [](const auto&) { return std::string("another action"); },
                              },
                              a.value);
          },
      },
      *click);
}

}  // namespace orvik::ui::testing
