/*
 * Folds queued events into the input facts of one frame. begin_frame empties the per-frame sets
 * and deltas, then apply takes the events one by one in order, while held keys, buttons and the
 * click sequence carry over. Mouse moves, presses and releases share one lambda that feeds the
 * delta, the click slop and the velocity tracker; touches feed only the tracker.
 */
#include "tovu_core/input/input_state.h"

#include <type_traits>

namespace tovu_core::input {

namespace {

using namespace std::chrono_literals;

// Compared with squared distances, which spares a square root: an offset of (3, 2) gives 13 and is
// within the slop, (3, 3) gives 18 and is not.
constexpr float CLICK_SLOP_SQUARED = 16;  // 4 logical pixels
constexpr Duration DOUBLE_CLICK_TIME = 500ms;
constexpr Duration VELOCITY_WINDOW = 100ms;
// record() pushes before it trims, so the ring's capacity must stay at least one above this.
constexpr std::size_t MAX_SAMPLES = 128;
constexpr float PIXELS_PER_LINE = 40;

float distance_squared(Vec2 p, Vec2 q) {
  Vec2 d = p - q;
  return d.x * d.x + d.y * d.y;
}

}  // namespace

void PointerVelocityTracker::record(Vec2 position, Duration time) {
  // Samples must stay in time order; if the clock steps back, the old ones are dropped.
  if (!samples_.empty() && samples_.back().time > time) samples_.clear();
  samples_.push_back({position, time});
  while (!samples_.empty()) {
    Duration age = time - samples_.front().time;
    // The sample just pushed has age 0, so trimming always stops before removing it.
    if (samples_.size() > MAX_SAMPLES || age > VELOCITY_WINDOW) {
      samples_.pop_front();
    } else {
      break;
    }
  }
}

Vec2 PointerVelocityTracker::velocity(Duration now) const {
  Duration cutoff = now < VELOCITY_WINDOW ? Duration::zero() : now - VELOCITY_WINDOW;
  std::size_t first = 0;
  while (first < samples_.size() && samples_[first].time < cutoff) ++first;
  // Speed needs two samples inside the window; this also covers an empty tracker and one whose
  // samples are all too old.
  if (first + 1 >= samples_.size()) return {0, 0};
  const Sample& a = samples_[first];
  const Sample& b = samples_.back();
  auto span = b.time - a.time;
  // Whole seconds and the remaining nanoseconds are converted apart. A 50 ms span gives 0 + 0.05,
  // so 10 pixels of travel make 200 pixels per second.
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(span);
  float dt = static_cast<float>(secs.count()) + static_cast<float>((span - secs).count()) / 1e9f;
  // Samples that share one timestamp would otherwise divide by zero.
  if (!(dt > 0)) return {0, 0};
  return (b.position - a.position) / dt;
}

void InputState::begin_frame() {
  keys_pressed.clear();
  pressed_modifiers.clear();
  keys_repeated.clear();
  keys_released.clear();
  codes_pressed.clear();
  codes_released.clear();
  buttons_pressed.clear();
  buttons_released.clear();
  text.clear();
  // `pointer` is kept, so the next frame's first move is measured from the last known position.
  pointer_delta = {};
  scroll_delta = {};
}

// Copies each held set into its released set before clearing it. A key-up or button release that
// arrives later finds nothing held and is not reported twice.
void InputState::release_everything() {
  for (auto& [k, t] : keys_down) keys_released.insert(k);
  keys_down.clear();
  for (KeyCode c : codes_down) codes_released.insert(c);
  codes_down.clear();
  for (auto& [b, t] : buttons_down) buttons_released.insert(b);
  buttons_down.clear();
  last_press.button.reset();
  velocity.clear();
  active_touch.reset();
  code_keys.clear();
  modifiers = {};
}

void InputState::apply(const TimedEvent& timed) {
  const Duration now = timed.time;
  auto pointer_update = [&](Vec2 p) {
    // With no earlier position, as after PointerLeft, there is nothing to measure from and the
    // delta stays as it is.
    if (pointer) pointer_delta += p - *pointer;
    pointer = p;
    // Measured from the press itself, so a slow drift in small steps still ends the click
    // sequence.
    if (last_press.button && distance_squared(last_press.position, p) > CLICK_SLOP_SQUARED) {
      last_press.button.reset();
    }
    velocity.record(p, now);
  };
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, PointerMoved>) {
          pointer_update(e.position);
        } else if constexpr (std::is_same_v<E, PointerPressed>) {
          pointer_update(e.position);
          // A repeated press of a held button only updates the pointer; the first press time and
          // the click count stay.
          if (buttons_down.contains(e.button)) return;
          buttons_down.emplace(e.button, now);
          buttons_pressed.insert(e.button);
          std::uint32_t count = 1;
          const LastPress& lp = last_press;
          // Each press is compared with the one before it, not with the first: presses at 1000,
          // 1400 and 1800 ms in one place count 1, 2, 3.
          if (lp.button && *lp.button == e.button && lp.time && now >= *lp.time &&
              now - *lp.time <= DOUBLE_CLICK_TIME &&
              distance_squared(lp.position, e.position) <= CLICK_SLOP_SQUARED) {
            count = lp.count + 1;
          }
          last_press = {e.button, e.position, count, now};
        } else if constexpr (std::is_same_v<E, PointerReleased>) {
          pointer_update(e.position);
          if (buttons_down.erase(e.button) > 0) buttons_released.insert(e.button);
        } else if constexpr (std::is_same_v<E, PointerLeft>) {
          pointer.reset();
          last_press.button.reset();
          velocity.clear();
        } else if constexpr (std::is_same_v<E, Scroll>) {
          scroll_delta += e.unit == ScrollUnit::Pixels ? e.delta : e.delta * PIXELS_PER_LINE;
        } else if constexpr (std::is_same_v<E, Touch>) {
          switch (e.phase) {
            case TouchPhase::Started:
              // The first finger down owns the tracker until it ends or is cancelled.
              if (!active_touch) {
                active_touch = e.id;
                velocity.clear();
                velocity.record(e.position, now);
              }
              break;
            case TouchPhase::Moved:
              if (active_touch == e.id) velocity.record(e.position, now);
              break;
            case TouchPhase::Ended:
              if (active_touch == e.id) {
                // The samples outlive the touch, so the release speed can still be read; a
                // cancelled touch discards them.
                velocity.record(e.position, now);
                active_touch.reset();
              }
              break;
            case TouchPhase::Cancelled:
              if (active_touch == e.id) {
                active_touch.reset();
                velocity.clear();
              }
              break;
          }
        } else if constexpr (std::is_same_v<E, KeyDown>) {
          modifiers = e.modifiers;
          // Folding makes "A" and "a" one key, so a change of Shift between press and release does
          // not leave it held.
          Key k = fold_case(e.key);
          if (!keys_down.contains(k)) {
            keys_down.emplace(k, now);
            // A repeat with no press seen before marks the key held but is not reported as
            // pressed.
            if (!e.repeat) {
              keys_pressed.insert(k);
              pressed_modifiers[k] = e.modifiers;
            }
          }
          if (e.repeat) keys_repeated.insert(k);
          if (codes_down.insert(e.code).second) codes_pressed.insert(e.code);
          code_keys[e.code] = k;
        } else if constexpr (std::is_same_v<E, KeyUp>) {
          modifiers = e.modifiers;
          Key k = fold_case(e.key);
          std::optional<Key> by_code;
          // The release may carry another character than the press: "!" typed with Shift can come
          // up as "1" once Shift is let go. The key remembered for this code is therefore released
          // as well.
          if (auto it = code_keys.find(e.code); it != code_keys.end()) {
            by_code = it->second;
            code_keys.erase(it);
          }
          auto release = [&](const Key& key) {
            if (keys_down.erase(key) > 0) keys_released.insert(key);
          };
          release(k);
          if (by_code) release(*by_code);
          if (codes_down.erase(e.code) > 0) codes_released.insert(e.code);
        } else if constexpr (std::is_same_v<E, ModifiersChanged>) {
          modifiers = e.modifiers;
        } else if constexpr (std::is_same_v<E, Text>) {
          text += e.text;
        } else if constexpr (std::is_same_v<E, FocusChanged>) {
          if (!e.focused) release_everything();
        }
      },
      timed.event);
}

}  // namespace tovu_core::input
