#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "tovu_ui/ui/ui.h"

namespace tovu_ui::widget::menu::build_state {

using tovu_core::Id;
using ui::Ui;

// One item as its menu level saw it.
struct ItemInfo {
  Id id;
  std::optional<char32_t> mnemonic;  // the label's first character, lower-cased
  bool enabled = true;
  bool has_submenu = false;

  friend bool operator==(const ItemInfo&, const ItemInfo&) = default;
};

// The menu level (or dry run) whose items are being built; items add themselves to the top one.
struct PanelRecord {
  std::vector<ItemInfo> items;
  Id menu;
  std::uint64_t shortcut_count = 0;
  bool dry_run = false;
  bool marks_last_frame = false;
  bool marks_now = false;
  bool submenu_open = false;
};

// The stack of panels being built; one for the whole context.
struct MenuBuild {
  std::vector<PanelRecord> panels;
};

inline constexpr Id kMenuBuildId{0x88D62FB219199942ULL};

void begin_panel(const Ui& ui, PanelRecord record);
// Stops the program when no panel is open.
PanelRecord end_panel(const Ui& ui);

// Runs fn on the top panel; none when no menu is being built.
template <class Fn>
auto with_panel(const Ui& ui, Fn&& fn) {
  using R = std::invoke_result_t<Fn&, PanelRecord&>;
  return ui.memory<MenuBuild>(kMenuBuildId, [&](MenuBuild& b) {
    if constexpr (std::is_void_v<R>) {
      if (!b.panels.empty()) fn(b.panels.back());
    } else {
      return b.panels.empty() ? std::optional<R>() : std::optional<R>(fn(b.panels.back()));
    }
  });
}

}  // namespace tovu_ui::widget::menu::build_state
