#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "tovu_core/input/event.h"

namespace tovu_core::input {

// Recent pointer positions, oldest first: at most 128, none older than 100 ms before the
// newest.
class PointerVelocityTracker {
 public:
  struct Sample {
    Vec2 position;
    Duration time{};
  };

  void record(Vec2 position, Duration time);
  // Logical pixels per second over the last 100 ms before `now`.
  Vec2 velocity(Duration now) const;
  void clear() { samples_.clear(); }
  const std::deque<Sample>& samples() const { return samples_; }

 private:
  std::deque<Sample> samples_;
};

// The open click sequence: consecutive presses of one button close in time and place.
struct LastPress {
  std::optional<PointerButton> button;
  Vec2 position;
  std::uint32_t count = 0;
  std::optional<Duration> time;
};

struct KeyCodeHash {
  std::size_t operator()(KeyCode c) const { return static_cast<std::size_t>(c); }
};

// The input facts of one frame, folded from the events queued since the previous one.
struct InputState {
  std::unordered_map<Key, Duration, KeyHash> keys_down;
  std::unordered_set<Key, KeyHash> keys_pressed;
  // The modifiers held as each key of `keys_pressed` went down: a modifier can be let go
  // before the frame that reads the press is built.
  std::unordered_map<Key, Modifiers, KeyHash> pressed_modifiers;
  std::unordered_set<Key, KeyHash> keys_repeated;
  std::unordered_set<Key, KeyHash> keys_released;

  std::unordered_set<KeyCode, KeyCodeHash> codes_down;
  std::unordered_set<KeyCode, KeyCodeHash> codes_pressed;
  std::unordered_set<KeyCode, KeyCodeHash> codes_released;
  std::unordered_map<KeyCode, Key, KeyCodeHash> code_keys;

  std::unordered_map<PointerButton, Duration, PointerButtonHash> buttons_down;
  std::unordered_set<PointerButton, PointerButtonHash> buttons_pressed;
  std::unordered_set<PointerButton, PointerButtonHash> buttons_released;

  std::string text;
  std::optional<Vec2> pointer;
  Vec2 pointer_delta;
  Vec2 scroll_delta;
  Modifiers modifiers;
  LastPress last_press;
  std::optional<std::uint64_t> active_touch;
  PointerVelocityTracker velocity;

  // Clears the per-frame facts; held state, the pointer and the click sequence carry over.
  void begin_frame();
  void apply(const TimedEvent& event);
  Vec2 pointer_velocity(Duration now) const { return velocity.velocity(now); }
  // Focus loss: everything held is reported released.
  void release_everything();

  bool key_down(const Key& k) const { return keys_down.contains(k); }
  bool key_pressed(const Key& k) const { return keys_pressed.contains(k); }
  bool button_down(PointerButton b) const { return buttons_down.contains(b); }
  bool button_pressed(PointerButton b) const { return buttons_pressed.contains(b); }
  bool button_released(PointerButton b) const { return buttons_released.contains(b); }
};

}  // namespace tovu_core::input
