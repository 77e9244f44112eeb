/*
 * Turns input events into facts per node, which are read back as responses. apply_event moves one
 * gesture along: a press may become a long press, a drag or a pan, and a release without drag or
 * pan may become a click. What happened adds up in `facts` until begin_frame clears it, while
 * `press`, `drag`, `pan` and `touch` carry over from frame to frame. response then filters a
 * node's fact by what the node senses and by the pass that asks. Focus moves are only requested
 * here and settled by FocusState::end_frame.
 */
#include "tovu_ui/interaction/interaction_state.h"

#include <cmath>
#include <concepts>
#include <variant>

#include "common/overloaded.h"
#include "tovu_ui/interaction/scroll_routing.h"

namespace tovu_ui::interaction {

namespace input = tovu_core::input;

namespace {

// Limits the do-nothing arm of apply_event to the kinds it lists, so a new kind of event fails to
// compile until someone decides how to treat it.
template <class T, class... Kinds>
concept OneOf = (std::same_as<T, Kinds> || ...);

float squared_length(Vec2 v) {
  return v.x * v.x + v.y * v.y;
}

std::optional<Id> id_of(const HitTarget* target) {
  return target ? std::optional<Id>(target->id) : std::nullopt;
}

}  // namespace

void InteractionState::begin_frame() {
  facts.clear();
  claimed_keys.clear();
}

// The node's fact for this frame, blank on first use. Callers add to it, so several events in one
// frame build up a single response.
Response& InteractionState::fact(Id id) {
  return facts.try_emplace(id, Fact{Response::blank(id)}).first->second.response;
}

void InteractionState::apply_event(const Event& event, Duration now, const InputState& in,
                                   const HitTestTree& targets, overlay::OverlayState& overlays) {
  // Runs before the event itself, so a long press that has come due is judged by where the pointer
  // was until now. A late touch release then finds `held` set and does not click as well.
  update_time(now);
  std::visit(
      common::Overloaded{
          [&](const input::PointerMoved& e) {
            // While a finger is followed, mouse events are ignored, so the two cannot both steer
            // the pointer and the press.
            if (touch) return;
            touch_mode = false;
            move_pointer(targets, e.position);
          },
          [&](const input::PointerPressed& e) {
            if (touch) return;
            touch_mode = false;
            move_pointer(targets, e.position);
            // A last press by another button gives a count of 0, so it can never make a double
            // click.
            const std::uint32_t count = in.last_press.button == e.button ? in.last_press.count : 0;
            press_button(e.button, now, count, targets, e.position);
          },
          [&](const input::PointerReleased& e) {
            if (touch) return;
            move_pointer(targets, e.position);
            release_button(e.button, targets, e.position);
          },
          [&](const input::PointerLeft&) {
            if (touch) return;
            pointer.reset();
            // During a press `hovered` stays on the pressed node even outside the window; the
            // release looks again.
            if (!press) hovered.reset();
          },
          [&](const input::Scroll& e) {
            const HitTarget* hit = targets.hit(e.position);
            if (!hit) return;
            // Scroll amounts run against the wheel's delta: (0, -2) lines become +2 *
            // kWheelLinePixels down, or the same to the right with Shift.
            const Vec2 delta =
                e.unit == input::ScrollUnit::Lines ? e.delta * kWheelLinePixels : e.delta;
            // Shift turns a vertical wheel sideways.
            const Vec2 amount =
                delta.x == 0 && delta.y != 0 && in.modifiers.shift ? Vec2{-delta.y, 0} : -delta;
            for (const ScrollPart& part : divide_along_chain(targets.scroll_chain(*hit), amount)) {
              fact(part.id).scroll_delta += part.amount;
            }
          },
          [&](const input::Pinch& e) {
            const HitTarget* hit = targets.hit(e.position);
            if (!hit) return;
            const std::optional<Id> id = hit->senses.scroll ? hit->id : hit->scroll_parent;
            // Scales multiply within a frame: pinches of 1.1 and 1.2 together change the zoom by
            // 1.32.
            if (id) fact(*id).zoom *= e.scale;
          },
          [&](const input::Touch& e) { apply_touch(e, now, targets); },
          [&](const input::KeyDown& e) { apply_key(e, overlays); },
          [&](const input::FocusChanged& e) {
            if (!e.focused) lose_window_focus(overlays);
          },
          [](const OneOf<input::KeyUp, input::ModifiersChanged, input::Text, input::Paste,
                         input::ImePreedit, input::ImeEnabled, input::ImeDisabled, input::Resized,
                         input::ScaleFactorChanged, input::CloseRequested> auto&) {},
      },
      event);
}

// Follows one finger as if it were the primary button. Other fingers are ignored until it ends or
// is cancelled, and a touch that starts during a mouse press is ignored too.
void InteractionState::apply_touch(const input::Touch& e, Duration now,
                                   const HitTestTree& targets) {
  switch (e.phase) {
    case input::TouchPhase::Started:
      if (touch || press) return;
      touch = e.id;
      // Must be set before press_button, which reads it to decide whether the press can pan. It
      // stays set after the finger lifts, until the mouse next moves or presses.
      touch_mode = true;
      pointer = e.position;
      hovered.reset();
      press_button(PointerButton::primary(), now, 1, targets, e.position);
      return;
    case input::TouchPhase::Moved:
      if (touch == e.id) move_pointer(targets, e.position);
      return;
    case input::TouchPhase::Ended:
      if (touch != e.id) return;
      move_pointer(targets, e.position);
      release_button(PointerButton::primary(), targets, e.position);
      break;
    case input::TouchPhase::Cancelled:
      if (touch != e.id) return;
      // A cancelled touch skips release_button: a drag still reports its end, but nothing is
      // clicked.
      end_drag();
      pan.reset();
      press.reset();
      break;
  }
  touch.reset();
  pointer.reset();
  hovered.reset();
}

void InteractionState::apply_key(const input::KeyDown& e, overlay::OverlayState& overlays) {
  if (e.key.kind != input::KeyKind::Named) return;
  const Modifiers& m = e.modifiers;
  switch (e.key.named) {
    case input::NamedKey::Tab:
      // Ctrl+Tab and the like belong to the application.
      if (m.ctrl || m.alt || m.cmd) return;
      focus.request = m.shift ? FocusRequest::previous() : FocusRequest::next();
      focus_visible = true;
      // A claimed key no longer answers shortcut_pressed, so Tab cannot both move the focus and
      // fire a shortcut.
      claimed_keys.push_back(e.key);
      return;
    case input::NamedKey::Enter:
    case input::NamedKey::Space:
      if (m != Modifiers{} || e.repeat) return;
      // Recorded whatever the node senses; response drops the click again for a node that does not
      // sense clicks.
      if (focus.focused) fact(*focus.focused).clicked = true;
      return;
    case input::NamedKey::Escape:
      if (e.repeat) return;
      // Overlays get Escape first. The focus is cleared only when none of them used the key.
      if (overlays.escape_pressed()) {
        claimed_keys.push_back(e.key);
      } else {
        focus.request = FocusRequest::clear();
      }
      return;
    default:
      return;
  }
}

void InteractionState::lose_window_focus(overlay::OverlayState& overlays) {
  end_drag();
  pan.reset();
  press.reset();
  hovered.reset();
  touch.reset();
  // Popups and menus close with the window's focus; modals stay.
  for (Id id : overlay::closed_by_focus_loss(overlays.records)) overlays.dismiss_with_children(id);
}

// Marks a press as held once it has lasted kLongPressDelay with the pointer still within the drag
// slop. `held` makes this happen once per press, and a drag or pan rules it out. By touch it also
// counts as a secondary click.
void InteractionState::update_time(Duration now) {
  if (!press || press->held || drag || pan || !pointer) return;
  if (squared_length(*pointer - press->position) > kDragSlopSquared) return;
  if (now - press->time < kLongPressDelay) return;
  press->held = true;
  Response& f = fact(press->id);
  f.long_pressed = true;
  if (touch_mode) f.secondary_clicked = true;
}

// Leaves the same facts and focus requests as real input would, so a node cannot tell the
// difference. Focus given this way is visible, as with Tab.
void InteractionState::apply_action(Id id, ActionEffect effect) {
  switch (effect) {
    case ActionEffect::None:
      return;
    case ActionEffect::Click:
      fact(id).clicked = true;
      return;
    case ActionEffect::Focus:
      focus.request = FocusRequest::focus(id);
      focus_visible = true;
      return;
    case ActionEffect::ShowContextMenu:
      fact(id).secondary_clicked = true;
      return;
  }
}

void InteractionState::end_drag() {
  if (!drag) return;
  fact(drag->id).drag_ended = true;
  drag.reset();
}

// Needs a press. `moved` is the whole way since the press, slop included, so the dragged thing
// does not lag behind: pressed at (10, 10) and first past the slop at (10, 30), it gets a delta of
// (0, 20).
void InteractionState::start_drag(Vec2 position, Vec2 moved) {
  drag = Drag{press->id, press->position, position};
  Response& f = fact(press->id);
  f.drag_started = true;
  f.dragged = true;
  f.drag_delta += moved;
}

void InteractionState::start_pan(Vec2 position, Vec2 moved) {
  // The scroll area takes the press over from the node under the finger.
  press->id = press->pan_target;
  hovered = press->pan_target;
  pan = Pan{press->pan_target, position};
  // Content follows the finger, so the offset goes the other way: a move of (0, -20) scrolls by
  // +20.
  fact(press->pan_target).scroll_delta -= moved;
}

// Without a press this only updates the hover. With one, the hover stays on the pressed node, and
// the movement feeds the running pan or drag, or starts one once it leaves the slop.
void InteractionState::move_pointer(const HitTestTree& targets, Vec2 position) {
  pointer = position;
  if (!press) {
    hovered = id_of(targets.hit(position));
    return;
  }
  hovered = press->id;
  if (pan) {
    fact(pan->id).scroll_delta -= position - pan->last;
    pan->last = position;
    return;
  }
  if (drag) {
    Response& f = fact(drag->id);
    f.dragged = true;
    f.drag_delta += position - drag->last;
    drag->last = position;
    return;
  }
  const Vec2 d = position - press->position;
  // A distance of exactly the slop is still no movement, and a NaN distance starts nothing.
  if (!(squared_length(d) > kDragSlopSquared)) return;

  const HitTarget* pressed = targets.find(press->id);
  const HitTarget* area = press->can_pan ? targets.find(press->pan_target) : nullptr;
  // The pressed node may have gone from the tree since the press; its scroll area can still pan.
  if (!pressed) {
    if (area) start_pan(position, d);
    return;
  }
  const bool drags = pressed->senses.drag;
  if (!press->can_pan || !area) {
    if (drags) start_drag(position, d);
    return;
  }
  bool pans = !drags;
  if (area->is_scroll_area() && !pans) {
    // A draggable node inside a scroll area: the area pans when it can scroll along the
    // movement's main direction.
    const float room = std::abs(d.x) > std::abs(d.y) ? area->max_offset.x : area->max_offset.y;
    // With max_offset (0, 500), a move of (3, -40) is mainly vertical and pans, while (40, 3)
    // finds no room sideways and drags the node.
    pans = room > 0;
  }
  if (pans) {
    start_pan(position, d);
  } else {
    start_drag(position, d);
  }
}

void InteractionState::press_button(PointerButton button, Duration now, std::uint32_t click_count,
                                    const HitTestTree& targets, Vec2 position) {
  // One press at a time: a second button is ignored until the first is released.
  if (press) return;
  const HitTarget* hit = targets.hit(position);
  const std::vector<const HitTarget*> chain =
      hit ? targets.scroll_chain(*hit) : std::vector<const HitTarget*>{};
  const HitTarget* pressed = hit;
  const HitTarget* moving = nullptr;
  if (touch_mode) {
    // The chain runs from the innermost area outwards, so the innermost moving one is caught.
    for (const HitTarget* t : chain) {
      if (t->motion == ScrollMotion::Moving) {
        moving = t;
        break;
      }
    }
  }
  if (moving) {
    // A touch on a coasting scroll area catches the area, not what lies inside it.
    pressed = moving;
    press = Press{true, chain.front()->id, now, moving->id, position, button, click_count, false};
    hovered = moving->id;
    // The pan starts at once, without waiting for the slop, so lifting the finger again does not
    // click.
    pan = Pan{moving->id, position};
  } else if (hit) {
    // The blank id is never looked up, because the press cannot pan when the chain is empty.
    const Id pan_target = chain.empty() ? Id{} : chain.front()->id;
    press = Press{touch_mode && !chain.empty(),
                  pan_target,
                  now,
                  hit->id,
                  position,
                  button,
                  click_count,
                  false};
    hovered = hit->id;
  }
  // Only the primary button moves the focus. Pressing empty space or a node that takes no focus
  // clears it.
  if (button == PointerButton::primary()) {
    if (pressed && pressed->senses.focus) {
      focus.request = FocusRequest::focus(pressed->id);
      focus_visible = false;
    } else {
      focus.request = FocusRequest::clear();
    }
  }
}

void InteractionState::release_button(PointerButton button, const HitTestTree& targets,
                                      Vec2 position) {
  // Releasing any button other than the one that began the press changes nothing.
  if (!press || !(press->button == button)) return;
  const Press p = *press;
  press.reset();
  const HitTarget* hit = targets.hit(position);
  const bool over = hit && hit->id == p.id;
  // Read before `pan` is reset, since a finished pan must not end in a click.
  const bool panned = pan.has_value();
  pan.reset();
  if (drag) {
    // A click needs the release to land on the pressed node. A touch already held long gave its
    // secondary click, so it gives no other; a mouse press held long still clicks.
    end_drag();
  } else if (!panned && over && !(p.held && touch_mode)) {
    if (button == PointerButton::primary()) {
      Response& f = fact(p.id);
      f.clicked = true;
      // Exactly two, so the third click of a quick series is not a second double click.
      f.double_clicked = p.click_count == 2;
    } else if (button == PointerButton::secondary()) {
      fact(p.id).secondary_clicked = true;
    }
  }
  hovered = id_of(hit);
}

bool InteractionState::key_claimed(const Key& key) const {
  return Key::slice_contains(claimed_keys, key);
}

// True for the first caller whose key and modifiers match. That claims the key, so later callers
// get false until the claims are cleared.
bool InteractionState::shortcut_pressed(const Shortcut& shortcut, const InputState& in) {
  if (key_claimed(shortcut.key)) return false;
  const tovu_core::input::Key folded = tovu_core::input::fold_case(shortcut.key);
  if (!in.keys_pressed.contains(folded)) return false;
  // The modifiers of the press itself: Control may be up again by the time the frame is built.
  auto held = in.pressed_modifiers.find(folded);
  // A shortcut written with Ctrl means the Control key, which the shell reports as command; the
  // control flag carries Super and never stands for it.
  Modifiers wanted = shortcut.modifiers;
  if (wanted.ctrl) {
    wanted.ctrl = false;
    wanted.cmd = true;
  }
  // The match is exact: Ctrl+S does not fire while Shift is held too.
  if ((held != in.pressed_modifiers.end() ? held->second : in.modifiers) != wanted) {
    return false;
  }
  claimed_keys.push_back(shortcut.key);
  return true;
}

// Combines the lasting state (hover, press, focus) with the frame's facts, keeping only what
// `senses` allows.
Response InteractionState::response(Id id, const Senses& senses) const {
  // Most passes have no facts at all: every node asks, so the hash is skipped then.
  const auto found = facts.empty() ? facts.end() : facts.find(id);
  Response r = found != facts.end() ? found->second.response : Response::blank(id);
  // A finger does not hover, so nothing reads as hovered in touch mode.
  r.hovered = senses.hover && !touch_mode && hovered == id;
  r.pressed = (senses.click || senses.drag || senses.scroll) && press && press->id == id;
  if (senses.focus) {
    r.focused = focus.focused == id;
    r.gained_focus = r.focused && focus.previous != id;
    r.lost_focus = !r.focused && focus.previous == id;
  } else {
    r.focused = r.gained_focus = r.lost_focus = false;
  }
  // A blank answer has no clicks, drags or scrolls to take back.
  if (found == facts.end()) return r;
  const Fact& fact = found->second;
  // The first pass to ask takes the fact, with 0 meaning none has yet. Later passes of the frame
  // get it without clicks and drags, so rebuilding a frame does not act on one click twice.
  if (fact.taken_in == 0) fact.taken_in = pass;
  if (fact.taken_in != pass) {
    r.clicked = r.secondary_clicked = r.double_clicked = r.long_pressed = false;
    r.drag_started = r.dragged = r.drag_ended = false;
    r.drag_delta = {};
    // A wheel's turn is kept: a scroll offset changed in a discarded pass is discarded with it.
    if (!senses.scroll) r.scroll_delta = {};
    r.zoom = 1;
    return r;
  }
  if (!senses.click) {
    r.clicked = r.secondary_clicked = r.double_clicked = r.long_pressed = false;
  }
  if (!senses.drag) {
    r.drag_started = r.dragged = r.drag_ended = false;
    r.drag_delta = {};
  }
  if (!senses.scroll) {
    r.scroll_delta = {};
    r.zoom = 1;
  }
  return r;
}

}  // namespace tovu_ui::interaction
