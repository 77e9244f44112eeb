/*
 * Turns a shortcut into the text drawn in a menu row: modifiers in a fixed order, then the key's
 * name or character. Ctrl, Alt and the left arrow read "Ctrl+Alt+Left".
 */
#include "tovu_ui/widget/menu_item/shortcut_label.h"

#include "common/unicode_case.h"
#include "common/utf8.h"

namespace tovu_ui::widget::menu_item {

namespace {

using tovu_core::input::KeyKind;
using tovu_core::input::NamedKey;

std::string_view short_name(NamedKey k) {
  switch (k) {
    case NamedKey::Delete:
      return "Del";
    case NamedKey::Escape:
      return "Esc";
    case NamedKey::Insert:
      return "Ins";
    case NamedKey::ArrowLeft:
      return "Left";
    case NamedKey::ArrowRight:
      return "Right";
    case NamedKey::ArrowUp:
      return "Up";
    case NamedKey::ArrowDown:
      return "Down";
    case NamedKey::PageUp:
      return "PgUp";
    case NamedKey::PageDown:
      return "PgDn";
    default:
      // Keys without a shorter form here are shown under the name the input library gives them.
      return tovu_core::input::named_key_name(k);
  }
}

}  // namespace

std::string shortcut_label(const Shortcut& shortcut) {
  const auto& m = shortcut.modifiers;
  std::string out;
  if (m.ctrl || m.cmd) out += "Ctrl+";
  if (m.alt) out += "Alt+";
  if (m.shift) out += "Shift+";
  const auto& key = shortcut.key;
  switch (key.kind) {
    case KeyKind::Named:
      out += short_name(key.named);
      break;
    case KeyKind::Character: {
      // Full upper-casing can turn one character into up to three, hence the array; "ß" gives
      // "SS", so both are appended.
      char32_t upper[3];
      const int n = common::to_upper_full(key.character, upper);
      for (int i = 0; i < n; ++i) common::utf8::append(out, upper[i]);
      break;
    }
    case KeyKind::Unidentified:
      out += "?";
      break;
  }
  return out;
}

}  // namespace tovu_ui::widget::menu_item
