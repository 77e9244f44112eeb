/*
 * Runs one pass of an open menu level around the list of items its last build recorded. run
 * advances the hover timing first, then lets decide_keys step over that same list, and only then
 * runs the content, whose items record themselves into a PanelRecord; the finished record replaces
 * the list for the next pass. The lasting state sits in LevelMemory under the level's id, so
 * hover, keys and items all meet there. Reading keys, choosing a step, applying it and claiming
 * the keys happen in that order.
 */
#include "tovu_ui/widget/menu/panel.h"

#include "tovu_ui/widget/frame_decision.h"
#include "tovu_ui/widget/menu/bar.h"
#include "tovu_ui/widget/menu/level.h"
#include "tovu_ui/widget/state_view.h"

namespace tovu_ui::widget::menu::panel {

namespace {

using keys::MenuKeys;
using keys::MenuStep;
using level::LevelMemory;
using tovu_core::input::Key;
using tovu_core::input::NamedKey;

void apply(const Ui& ui, Id menu, const KeysContext& context, const MenuStep& step) {
  switch (step.kind) {
    case MenuStep::Kind::None:
      break;
    case MenuStep::Kind::Move: {
      ui.request_focus(step.item);
      edit_state(ui.context, "a menu's keys", [](StateEdit s) { s.set_focus_visible(true); });
      break;
    }
    case MenuStep::Kind::Open:
      ui.memory<LevelMemory>(level::level_id(menu),
                             [&](LevelMemory& l) { l.open_by_keys(step.item); });
      break;
    case MenuStep::Kind::Close:
      edit_state(ui.context, "a menu's keys", [&](StateEdit s) { s.dismiss_with_children(menu); });
      break;
    case MenuStep::Kind::Switch:
      if (context.bar) {
        menu::bar::switch_menu(ui, context.bar->bar, menu,
                               step.direction == MenuStep::Direction::Next
                                   ? menu::bar::Direction::Next
                                   : menu::bar::Direction::Previous);
      }
      break;
  }
}

}  // namespace

std::optional<Id> hovered_item(const Ui& ui) {
  return read_state(ui.context, "a menu's items", [](StateView s) { return s.mouse_hovered(); });
}

MenuKeys read_keys(const Ui& ui) {
  MenuKeys k;
  k.typed = ui.with_input(
      [](const tovu_core::input::InputState& in) { return keys::typed_mnemonic(in.text); });
  // Down and Up also answer to key repeat, so holding one walks through the items; the other four
  // act once per press.
  k.down = ui.key_pressed_or_repeated(NamedKey::ArrowDown);
  k.up = ui.key_pressed_or_repeated(NamedKey::ArrowUp);
  k.home = ui.key_pressed(NamedKey::Home);
  k.end = ui.key_pressed(NamedKey::End);
  k.left = ui.key_pressed(NamedKey::ArrowLeft);
  k.right = ui.key_pressed(NamedKey::ArrowRight);
  return k;
}

void consume_menu_keys(const Ui& ui, const MenuKeys& k) {
  const std::pair<bool, NamedKey> read[] = {
      {k.down, NamedKey::ArrowDown}, {k.up, NamedKey::ArrowUp},     {k.home, NamedKey::Home},
      {k.end, NamedKey::End},        {k.left, NamedKey::ArrowLeft}, {k.right, NamedKey::ArrowRight},
  };
  edit_state(ui.context, "a menu's keys", [&](StateEdit s) {
    for (const auto& [set, key] : read)
      if (set) s.claim_key(Key::from_named(key));
  });
}

MenuStep decide_keys(const Ui& ui, Id menu, const KeysContext& context) {
  // A further pass in the same frame gets the stored step back, so one press of Down cannot move
  // the focus twice.
  return decide_once_per_frame<MenuStep>(ui, Id::with(menu, "menu keys"), [&] {
    const MenuKeys k = read_keys(ui);
    const std::optional<Id> focused =
        read_state(ui.context, "a menu's keys", [](StateView s) { return s.focused(); });
    // Stepped over the items where they are kept, not over a copy of them.
    const MenuStep step = ui.memory<LevelMemory>(level::level_id(menu), [&](LevelMemory& l) {
      return keys::step(l.items, focused, k, context.is_submenu, context.bar.has_value());
    });
    // Keys that lead to no step stay unclaimed here and are left for other readers.
    if (step.kind != MenuStep::Kind::None) {
      apply(ui, menu, context, step);
      consume_menu_keys(ui, k);
    }
    return step;
  });
}

void run(Ui& panel, const KeysContext& keys_context, MenuContent& content) {
  const Id menu = panel.parent_id;
  const Id level_key = level::level_id(menu);
  const std::uint64_t frame = panel.frame_number();
  const Duration now = panel.time();
  const Vec2 pointer = panel.pointer_position().value_or(Vec2{0, 0});
  const std::optional<Id> hovered = hovered_item(panel);

  struct Read {
    std::optional<Duration> wake;
    bool open_item = false;
    bool marks = false;
    std::vector<build_state::ItemInfo> items;  // room for this build's items
  };
  Read read = panel.memory<LevelMemory>(level_key, [&](LevelMemory& l) {
    l.begin_pass(frame);
    std::optional<Id> target;
    // A hovered node counts as a target only if the last build listed it; on a level's first pass
    // the list is empty, so the hover timing has no target yet.
    if (hovered && std::any_of(l.items.begin(), l.items.end(),
                               [&](const build_state::ItemInfo& i) { return i.id == *hovered; })) {
      target = hovered;
    }
    l.hover.hover(target.has_value(), target.value_or(Id{}), now, pointer);
    // Moving the spare list out lends its storage to this pass; run stores a list there again at
    // its end.
    return Read{l.hover.wake_at(), l.open_item(), l.marks, std::move(l.spare_items)};
  });
  // With a wake at 500 ms and now at 420 ms the redraw comes after 80 ms; a wake already past asks
  // for zero rather than a negative wait.
  if (read.wake) panel.request_redraw_after(*read.wake > now ? *read.wake - now : Duration::zero());

  // Keys go before the content, so a submenu they open is already open when its item is built;
  // read.open_item was taken earlier and still tells the state before the keys.
  decide_keys(panel, menu, keys_context);

  build_state::PanelRecord record;
  record.items = std::move(read.items);
  record.items.clear();
  record.menu = menu;
  record.marks_last_frame = read.marks;
  record.submenu_open = read.open_item;
  build_state::begin_panel(panel, std::move(record));
  content(panel);
  build_state::PanelRecord done = build_state::end_panel(panel);
  dry_run::note_run(panel, menu, done.shortcut_count);
  panel.memory<LevelMemory>(level_key, [&](LevelMemory& l) {
    // The last build's list becomes the next one's room.
    std::swap(l.items, done.items);
    l.spare_items = std::move(done.items);
    l.marks = done.marks_now;
  });
}

}  // namespace tovu_ui::widget::menu::panel
