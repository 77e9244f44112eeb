#pragma once

// A controller on a scratch HOME whose instance list, downloads and mod cache a test sets by
// hand, so the main screen's decisions can be checked without a window or any disk state.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../../../tests/app/frame_harness.h"
#include "app/app.h"
#include "app/downloads/transfer.h"
#include "app/mods/cache.h"
#include "common/overloaded.h"
#include "instances/instance.h"
#include "instances/instance_error.h"
#include "tovu_gfx/damage/damage_region.h"
#include "tovu_gfx/renderer/cpu_renderer.h"
#include "tovu_ui/context.h"
#include "tovu_ui/context_state.h"
#include "tovu_ui/ui/ui.h"
#include "ui/play_button.h"
#include "ui/theme.h"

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

// The pixels of `build` drawn in the launcher's theme by a fresh context, after a few frames so
// fit-content columns and scroll requests have settled. `texts`, when given, receives the last
// frame's text nodes in tree order as the accessibility layer sees them: role, name and text.
inline std::vector<std::uint32_t> draw_pixels(const std::function<void(tovu_ui::ui::Ui&)>& build,
                                              std::uint32_t width = 700,
                                              std::uint32_t height = 300,
                                              std::vector<std::string>* texts = nullptr) {
  tovu_ui::Context ctx = tovu_ui::Context::with_theme(theme::orvik_theme());
  ctx.shared().lend_mut("test", [](tovu_ui::ContextState& s) { s.reduced_motion = true; });
  const auto w = static_cast<float>(width);
  const auto h = static_cast<float>(height);
  std::optional<tovu_ui::FrameOutput> out;
  for (int frame = 0; frame < 4; ++frame) {
    const tovu_ui::FrameInput input{
        std::chrono::milliseconds(16 * frame), tovu_core::geom::Rect::from_xywh(0, 0, w, h), 1, {}};
    for (out.reset(); !out;) {
      tovu_ui::ui::Ui root = ctx.begin_pass(input);
      build(root);
      out = ctx.end_pass();
    }
  }
  if (texts) {
    ctx.shared().lend("test", [texts](const tovu_ui::ContextState& s) {
      for (const tovu_ui::frame::Node& node : s.retained->tree.nodes) {
        const auto* text = std::get_if<tovu_ui::frame::content::Text>(&node.content);
        if (!text) continue;
        texts->push_back(std::to_string(static_cast<int>(node.access->role)) + " " +
                         node.access->name.value_or("(no name)") + " | " + text->text);
      }
    });
  }
  std::vector<std::uint32_t> argb(std::size_t{width} * height);
  tovu_gfx::renderer::CpuRenderer renderer;
  renderer.render_damage(
      out->display_list, tovu_gfx::PixmapMut::make(width, height, argb),
      tovu_gfx::damage::DamageRegion::whole(
          {0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)}));
  return argb;
}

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
