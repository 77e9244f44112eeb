#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

  // The samples in a fixed ring, so that recording one a frame never allocates.
  class Samples {
   public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const Sample& operator[](std::size_t i) const { return items_[(head_ + i) % kCapacity]; }
    const Sample& front() const { return (*this)[0]; }
    const Sample& back() const { return (*this)[size_ - 1]; }
    void push_back(const Sample& sample) {
      if (size_ == kCapacity) pop_front();
      items_[(head_ + size_) % kCapacity] = sample;
      ++size_;
    }
    void pop_front() {
      head_ = (head_ + 1) % kCapacity;
      --size_;
    }
    void clear() { head_ = size_ = 0; }

   private:
    static constexpr std::size_t kCapacity = 129;  // the most kept, and the one just recorded
    std::array<Sample, kCapacity> items_{};
    std::size_t head_ = 0;
    std::size_t size_ = 0;
  };

  void record(Vec2 position, Duration time);
  // Logical pixels per second over the last 100 ms before `now`.
  Vec2 velocity(Duration now) const;
  void clear() { samples_.clear(); }
  const Samples& samples() const { return samples_; }

 private:
  Samples samples_;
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
  bool button_pressed(PointerButton b) const { return buttons_pressed.contains(b); }
  bool button_released(PointerButton b) const { return buttons_released.contains(b); }
};

}  // namespace tovu_core::input
