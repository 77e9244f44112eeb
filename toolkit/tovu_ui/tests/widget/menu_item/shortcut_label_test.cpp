/*
 * Pins the text shown for a keyboard shortcut under the Linux naming. Each row pairs modifiers and
 * a key with the exact label expected from shortcut_label(), covering modifier order, shortened
 * key names, characters whose capital form is longer than one character, and a key that could not
 * be identified.
 */
#include "tovu_ui/widget/menu_item/shortcut_label.h"

#include <gtest/gtest.h>

namespace tovu_ui::widget::menu_item {
namespace {

using tovu_core::input::Key;
using tovu_core::input::Modifiers;
using tovu_core::input::NamedKey;

Shortcut with(Modifiers m, Key k) {
  return {m, k};
}

TEST(ShortcutLabelTest, LinuxLabels) {
  // The flags are positional: shift, control, alt, then the command flag. Control and command both
  // read "Ctrl" here, and with all four set the word appears once: "Ctrl+Alt+Shift+X". The order
  // in the label is Ctrl, Alt, Shift, whatever the order of the flags.
  const Modifiers none{}, ctrl{false, true, false, false}, cmd{false, false, false, true},
      cmd_alt{false, false, true, true}, ctrl_shift{true, true, false, false},
      all{true, true, true, true}, shift_alt{true, false, true, false};
  const struct {
    Shortcut shortcut;
    const char* label;
  } cases[] = {
      {with(ctrl_shift, Key::from_char(U's')), "Ctrl+Shift+S"},
      {with(cmd, Key::from_char(U's')), "Ctrl+S"},
      {with(cmd_alt, Key::from_named(NamedKey::Delete)), "Ctrl+Alt+Del"},
      {with(ctrl, Key::from_named(NamedKey::F5)), "Ctrl+F5"},
      {with(all, Key::from_char(U'x')), "Ctrl+Alt+Shift+X"},
      {with(shift_alt, Key::from_named(NamedKey::Tab)), "Alt+Shift+Tab"},
      {with(none, Key::from_named(NamedKey::Home)), "Home"},
      {with(none, Key::from_named(NamedKey::Escape)), "Esc"},
      {with(none, Key::from_named(NamedKey::Insert)), "Ins"},
      {with(none, Key::from_named(NamedKey::ArrowLeft)), "Left"},
      {with(none, Key::from_named(NamedKey::ArrowRight)), "Right"},
      {with(none, Key::from_named(NamedKey::ArrowUp)), "Up"},
      {with(none, Key::from_named(NamedKey::ArrowDown)), "Down"},
      {with(none, Key::from_named(NamedKey::PageUp)), "PgUp"},
      {with(none, Key::from_named(NamedKey::PageDown)), "PgDn"},
      {with(none, Key::from_named(NamedKey::F24)), "F24"},
      {with(none, Key::from_named(NamedKey::ContextMenu)), "ContextMenu"},
      {with(none, Key::from_named(NamedKey::Enter)), "Enter"},
      {with(none, Key::from_char(U'ß')), "SS"},
      {with(none, Key::from_char(U'\u0149')), "\xCA\xBCN"},  // ŉ: two characters
      {with(none, Key::from_char(U'+')), "+"},
      {with(none, Key::unidentified()), "?"},
  };
  for (const auto& c : cases) EXPECT_EQ(shortcut_label(c.shortcut), c.label);
}

}  // namespace
}  // namespace tovu_ui::widget::menu_item
