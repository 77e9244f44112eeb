/*
 * Names the named keys and folds character keys to lower case, so that InputState can treat both
 * cases of a letter as one key.
 */
#include "tovu_core/input/key.h"

#include <algorithm>

#include "common/unicode_case.h"

namespace tovu_core::input {

namespace {

// Indexed by enumerator value, so the order must match NamedKey exactly.
constexpr std::string_view NAMES[NAMED_KEY_COUNT] = {
    "Enter", "Tab", "Space", "Backspace", "Delete", "Escape", "Insert", "ArrowLeft",
    "ArrowRight", "ArrowUp", "ArrowDown", "Home", "End", "PageUp", "PageDown", "Shift",
    "Control", "Alt", "Super", "CapsLock", "NumLock", "ScrollLock", "F1", "F2", "F3", "F4",
    "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "F13", "F14", "F15", "F16", "F17",
    "F18", "F19", "F20", "F21", "F22", "F23", "F24", "PrintScreen", "Pause", "ContextMenu",
    "MediaPlayPause", "MediaStop", "MediaNext", "MediaPrevious", "VolumeUp", "VolumeDown",
    "VolumeMute",
};

}  // namespace

std::string_view named_key_name(NamedKey k) {
  auto i = static_cast<std::size_t>(k);
  // A value cast from outside the enumeration gets a fallback instead of reading past the table.
  return i < NAMED_KEY_COUNT ? NAMES[i] : std::string_view("Unknown");
}

bool Key::slice_contains(std::span<const Key> keys, const Key& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

Key fold_case(Key key) {
  if (key.kind != KeyKind::Character) return key;
  char32_t out[3];
  // 'A' becomes 'a', but U+0130, whose full lower case is two characters, stays unchanged because
  // a Key holds only one.
  if (common::to_lower_full(key.character, out) == 1) return Key::from_char(out[0]);
  return key;
}

}  // namespace tovu_core::input
