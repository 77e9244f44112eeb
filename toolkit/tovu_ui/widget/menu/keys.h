#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "tovu_ui/widget/menu/build_state.h"

namespace tovu_ui::widget::menu::keys {

using build_state::ItemInfo;

// One frame's menu keys.
struct MenuKeys {
  std::optional<char32_t> typed;  // a letter or digit typed, lower-cased
  bool down = false;
  bool up = false;
  bool home = false;
  bool end = false;
  bool left = false;
  bool right = false;
};

// What a frame's keys do to an open menu level.
struct MenuStep {
  enum class Kind : std::uint8_t { None = 0, Move = 1, Open = 2, Close = 3, Switch = 4 };
  enum class Direction : std::uint8_t { Next = 0, Previous = 1 };
  Kind kind = Kind::None;
  Id item;                                // Move, Open
  Direction direction = Direction::Next;  // Switch

  friend bool operator==(const MenuStep&, const MenuStep&) = default;
};

// The step the keys take over the level's items, from the focused node.
MenuStep step(std::span<const ItemInfo> items, std::optional<Id> focused, const MenuKeys& keys,
              bool is_submenu, bool in_bar);

// The first character of the typed text when it is a letter or digit (General_Category L or
// N), in lower case.
std::optional<char32_t> typed_mnemonic(std::string_view typed);
// The lower-case first character of a label; none for an empty one.
std::optional<char32_t> mnemonic_of(std::string_view label);

}  // namespace tovu_ui::widget::menu::keys
