#pragma once

#include <SDL.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovu_core/input/event.h"

namespace tovu_platform::window_backend {

using tovu_core::input::Event;
using tovu_core::input::Key;
using tovu_core::input::KeyCode;
using tovu_core::input::Modifiers;
using tovu_core::geom::Vec2;

// Turns one SDL event into toolkit events, in logical pixels. SDL reports modifiers with
// each key, so a change of modifiers is announced before the key that brought it.
class EventTranslator {
 public:
  std::vector<Event> translate(const SDL_Event& event);

  void set_scale_factor(double scale) { scale_ = scale; }
  double scale_factor() const { return scale_; }
  // Touch positions come normalised to the window.
  void set_window_size(Vec2 logical) { window_size_ = logical; }
  Vec2 pointer() const { return pointer_; }
  Modifiers modifiers() const { return modifiers_; }

 private:
  float effective_scale() const;
  void update_modifiers(Uint16 mod, std::vector<Event>& out);

  double scale_ = 1.0;
  Vec2 pointer_;
  Modifiers modifiers_;
  Vec2 window_size_;
  bool composing_ = false;
};

// Control is reported as command, the key of shortcuts and word edits on Linux. Super fills the
// control flag: it still keeps a key from typing, but nothing takes it for Ctrl.
Modifiers modifiers_from_window_system(Uint16 mod);
Key key_from_window_system(SDL_Keycode key);
KeyCode key_code_from_window_system(SDL_Scancode code);
std::optional<std::string> committed_text(std::optional<std::string_view> text,
                                          Modifiers modifiers);

}  // namespace tovu_platform::window_backend
