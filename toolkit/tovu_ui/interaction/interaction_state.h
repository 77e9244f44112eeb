#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "tovu_core/input/event.h"
#include "tovu_core/input/input_state.h"
#include "tovu_ui/interaction/focus_state.h"
#include "tovu_ui/interaction/hit_test.h"
#include "tovu_ui/overlay/overlay_state.h"
#include "tovu_ui/response.h"

// [SECTION] records
// [SECTION] the interaction state

namespace tovu_ui::interaction {

using tovu_core::input::Duration;
using tovu_core::input::Event;
using tovu_core::input::InputState;
using tovu_core::input::Key;
using tovu_core::input::Modifiers;
using tovu_core::input::PointerButton;

// [SECTION] records

// The running drag: the press position it began from and the last pointer position applied.
struct Drag {
  Id id{};
  Vec2 origin{};
  Vec2 last{};
};

// The running touch pan of a scroll area.
struct Pan {
  Id id{};
  Vec2 last{};
};

struct Press {
  bool can_pan = false;  // a touch press inside a scroll area
  Id pan_target{};       // then the innermost scroll area around the pressed node
  Duration time{};
  Id id{};
  Vec2 position{};
  PointerButton button{};
  std::uint32_t click_count = 0;
  bool held = false;  // the long press has fired
};

// A key with exactly these modifiers held.
struct Shortcut {
  Modifiers modifiers{};
  Key key{};
};

// What a requested accessibility action does to interaction; the caller maps its actions
// (click and toggle click, focus focuses, show-context-menu secondary-clicks) and keeps the
// requested actions themselves.
enum class ActionEffect : std::uint8_t { None, Click, Focus, ShowContextMenu };

inline constexpr float kDragSlopSquared = 36;  // 6 logical pixels
inline constexpr Duration kLongPressDelay = std::chrono::milliseconds(500);
inline constexpr float kWheelLinePixels = 40;

// [SECTION] the interaction state

// Turns a frame's input events into facts per node id, applied once on the frame's first pass
// against the previous frame's hit targets; each node's response is its fact filtered by what
// it senses.
struct InteractionState {
  // An id's events of the frame, and the pass that took them: the first to ask for them. A
  // later pass of the same frame is answered the states but none of the events, so whatever a
  // screen does on a click happens once however often the frame is built.
  struct Fact {
    Response response;
    mutable std::uint8_t taken_in = 0;  // 0: not asked for yet
  };
  using Facts = std::unordered_map<Id, Fact, tovu_core::PassThroughHasher>;

  std::optional<Id> hovered;
  std::optional<Drag> drag;
  std::optional<Pan> pan;
  std::optional<std::uint64_t> touch;  // while set, mouse pointer events are ignored
  std::optional<Press> press;
  std::optional<Vec2> pointer;
  bool touch_mode = false;  // the last pointer input came from touch
  FocusState focus;
  bool focus_visible = false;     // the focus came from the keyboard and is shown
  std::vector<Key> claimed_keys;  // this frame's
  Facts facts;                    // this frame's
  std::uint8_t pass = 1;          // of the frame being built; the context state sets it

  // A frame's first pass starts: facts and claimed keys are emptied.
  void begin_frame();
  // One queued event, after the input state took it.
  void apply_event(const Event& event, Duration now, const InputState& input,
                   const HitTestTree& targets, overlay::OverlayState& overlays);
  // A held press turns into a long press.
  void update_time(Duration now);
  void apply_action(Id id, ActionEffect effect);

  // The pointer steps of apply_event.
  void move_pointer(const HitTestTree& targets, Vec2 position);
  void press_button(PointerButton button, Duration now, std::uint32_t click_count,
                    const HitTestTree& targets, Vec2 position);
  void release_button(PointerButton button, const HitTestTree& targets, Vec2 position);

  // True once per key and frame when the key was pressed this frame with exactly the
  // shortcut's modifiers; a true answer claims the key.
  bool shortcut_pressed(const Shortcut& shortcut, const InputState& input);
  bool key_claimed(const Key& key) const;

  // The id's fact of this frame, made blank when missing.
  Response& fact(Id id);
  // The id's answer for a node with these senses; without events in a later pass than the one
  // that first asked.
  Response response(Id id, const Senses& senses) const;

 private:
  void end_drag();
  void start_drag(Vec2 position, Vec2 moved);
  void start_pan(Vec2 position, Vec2 moved);
  void apply_key(const tovu_core::input::KeyDown& key, overlay::OverlayState& overlays);
  void apply_touch(const tovu_core::input::Touch& touch, Duration now, const HitTestTree& targets);
  void lose_window_focus(overlay::OverlayState& overlays);
};

}  // namespace tovu_ui::interaction
