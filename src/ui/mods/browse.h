#pragma once

// The Geode index browser: a search over the index by pages, for one instance.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/messages.h"
#include "gd/platform.h"
#include "gd/version.h"
#include "instances/instance.h"
#include "mods/geode_index.h"
#include "mods/geode_server.h"
#include "platform/job.h"
#include "platform/waker.h"
#include "tovu_ui/ui/ui.h"
#include "tovu_ui/widget/modal.h"

namespace orvik::ui::mods {

// The instance the browser installs into.
struct Target {
  std::string name;
  gd::GdVersion version;
  gd::GdPlatform platform = gd::GdPlatform::Windows;
};

// A page, or the message of its failure, ready to show.
using PageResult = std::expected<orvik::mods::IndexPage, std::string>;

// What a result row's button offers.
enum class InstallState : std::uint8_t { Install, Update, Installed, Installing, Busy, GameOpen };

// The footer's one button, when it has one.
enum class FooterButton : std::uint8_t { Loading, TryAgain, LoadMore };

struct GeodeIndex {
  std::string query;
  std::string searched;  // the trimmed query the results belong to
  std::vector<orvik::mods::IndexMod> mods;
  std::optional<Target> target;
  std::optional<std::string> error;
  std::uint64_t total = 0;
  std::optional<platform::Job<PageResult>> job;
  std::uint32_t page = 0;  // the last page asked for
  orvik::mods::GeodeServer server;

  // Starts listing the whole index for the instance at once. `new` is taken by the language.
  static GeodeIndex new_(const instances::Instance& instance, const platform::Waker& waker,
                         orvik::mods::GeodeServer server = {});

  void search(const platform::Waker& waker);
  // Abandons a page still loading.
  void load_page(std::uint32_t number, const platform::Waker& waker);
  // Takes a page that arrived; true when one did.
  bool collect();
  std::optional<FooterButton> footer_button() const;
  std::string footer_text() const;

  // One frame of the dialog in `panel`, the modal the dispatch keeps for the browser (so a
  // browser replaced by another dialog opens afresh next time); clears the panel's open flag
  // once the instance is gone.
  void show(tovu_ui::widget::modal::Modal panel, const app::App& app,
            std::vector<app::Action>& actions);
};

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
