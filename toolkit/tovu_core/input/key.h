#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace tovu_core::input {

// The named, non-character keys; the enumerator names are also their debug text.
enum class NamedKey : std::uint8_t {
  Enter, Tab, Space, Backspace, Delete, Escape, Insert, ArrowLeft, ArrowRight, ArrowUp,
  ArrowDown, Home, End, PageUp, PageDown, Shift, Control, Alt, Super, CapsLock, NumLock,
  ScrollLock, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15, F16, F17, F18,
  F19, F20, F21, F22, F23, F24, PrintScreen, Pause, ContextMenu, MediaPlayPause, MediaStop,
  MediaNext, MediaPrevious, VolumeUp, VolumeDown, VolumeMute,
};
inline constexpr std::size_t NAMED_KEY_COUNT = 56;

std::string_view named_key_name(NamedKey k);

enum class KeyKind : std::uint8_t { Named = 0, Character = 1, Unidentified = 2 };

// A logical key: a named key, a character or unidentified. Eight bytes.
struct Key {
  KeyKind kind = KeyKind::Unidentified;
  NamedKey named = NamedKey::Enter;  // meaningful for Named only
  std::uint16_t reserved = 0;
  char32_t character = 0;            // meaningful for Character only

  static constexpr Key from_named(NamedKey k) { return {KeyKind::Named, k, 0, 0}; }
  static constexpr Key from_char(char32_t c) { return {KeyKind::Character, NamedKey::Enter, 0, c}; }
  static constexpr Key unidentified() { return {}; }

  friend constexpr bool operator==(const Key& p, const Key& q) {
    if (p.kind != q.kind) return false;
    if (p.kind == KeyKind::Named) return p.named == q.named;
    if (p.kind == KeyKind::Character) return p.character == q.character;
    return true;
  }

  static bool slice_contains(std::span<const Key> keys, const Key& key);
};
static_assert(sizeof(Key) == 8);

// A character whose lower case is exactly one character becomes it; all else is unchanged.
Key fold_case(Key key);

// Shift, ctrl, alt and cmd (the platform's command or super key).
struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool cmd = false;

  friend constexpr bool operator==(Modifiers, Modifiers) = default;
};

struct KeyHash {
  std::size_t operator()(const Key& k) const {
    std::uint64_t v = static_cast<std::uint64_t>(k.kind) << 32;
    if (k.kind == KeyKind::Named) v |= static_cast<std::uint64_t>(k.named);
    if (k.kind == KeyKind::Character) v |= k.character;
    return std::hash<std::uint64_t>{}(v);
  }
};

}  // namespace tovu_core::input
