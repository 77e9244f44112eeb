/*
 * Turns this frame's key presses into scroll moves, and a move into a target offset. key_moves
 * walks a rule table, claims the keys that fire and returns their moves in table order.
 * destination applies one move to the heading it is given and leaves clamping to aim_at, so moves
 * can be chained by passing in the new heading.
 */
#include "tovu_ui/widget/scroll_area/keyboard.h"

#include <algorithm>
#include <cmath>

#include "tovu_ui/widget/state_view.h"

namespace tovu_ui::widget::scroll_area {

namespace {

using tovu_core::input::NamedKey;

constexpr float kLine = 40;

}  // namespace

void claim_key(const ui::Ui& ui, NamedKey key) {
  edit_state(ui.context, "a scroll area's keys",
             [&](StateEdit s) { s.claim_key(tovu_core::input::Key::from_named(key)); });
}

std::vector<KeyMove> key_moves(const ui::Ui& ui, ScrollAxes axes, bool area_focused,
                               float viewport_width, float viewport_height) {
  const bool horizontal = axes == ScrollAxes::Horizontal;
  // A page leaves one line of overlap and is at least one line: a 300 high viewport pages by 260,
  // one without a size yet by 40.
  const float page = std::fmax((horizontal ? viewport_width : viewport_height) - kLine, kLine);
  auto on_main = [&](float amount) { return horizontal ? Vec2{amount, 0} : Vec2{0, amount}; };
  const bool shift = ui.with_input([](const auto& in) { return in.modifiers.shift; });

  struct Rule {
    NamedKey key;
    bool applies;
    bool repeats;
    KeyMove move;
  };
  // A rule that does not apply leaves its key unclaimed. Space needs focus on the area itself, so
  // a focused widget inside it keeps the key.
  const Rule rules[] = {
      {NamedKey::ArrowUp, !horizontal, true, {KeyMove::Kind::By, {0, -kLine}}},
      {NamedKey::ArrowDown, !horizontal, true, {KeyMove::Kind::By, {0, kLine}}},
      {NamedKey::ArrowLeft, axes != ScrollAxes::Vertical, true, {KeyMove::Kind::By, {-kLine, 0}}},
      {NamedKey::ArrowRight, axes != ScrollAxes::Vertical, true, {KeyMove::Kind::By, {kLine, 0}}},
      {NamedKey::PageUp, true, true, {KeyMove::Kind::By, on_main(-page)}},
      {NamedKey::PageDown, true, true, {KeyMove::Kind::By, on_main(page)}},
      {NamedKey::Space, area_focused, true, {KeyMove::Kind::By, on_main(shift ? -page : page)}},
      {NamedKey::Home, true, false, {KeyMove::Kind::ToStart, {}}},
      {NamedKey::End, true, false, {KeyMove::Kind::ToEnd, {}}},
  };
  std::vector<KeyMove> moves;
  for (const Rule& r : rules) {
    if (!r.applies) continue;
    const bool down = r.repeats ? ui.key_pressed_or_repeated(r.key) : ui.key_pressed(r.key);
    if (!down) continue;
    claim_key(ui, r.key);
    moves.push_back(r.move);
  }
  return moves;
}

Vec2 destination(const KeyMove& move, ScrollAxes axes, Vec2 current, Vec2 max) {
  const bool horizontal = axes == ScrollAxes::Horizontal;
  switch (move.kind) {
    case KeyMove::Kind::By: {
      Vec2 to = current;
      if (axes != ScrollAxes::Vertical) to.x += move.by.x;
      if (!horizontal) to.y += move.by.y;
      return to;
    }
    case KeyMove::Kind::ToStart:
      // Home and End change the main axis alone; an area that scrolls both ways keeps its x.
      return horizontal ? Vec2{0, current.y} : Vec2{current.x, 0};
    case KeyMove::Kind::ToEnd:
      return horizontal ? Vec2{max.x, current.y} : Vec2{current.x, max.y};
  }
  return current;
}

}  // namespace tovu_ui::widget::scroll_area
