/*
 * Carries the toolkit's window requests, cursor shapes and input-method calls over to SDL. Moves
 * and resizes go on to start_move_resize, which hands the pointer to the window manager; the rest
 * are plain SDL calls. System cursors are created on first use and kept until the output target is
 * destroyed.
 */
#include "tovu_platform/window_backend/window_control.h"

#include <cmath>

#include "tovu_platform/window_backend/x11_window.h"

namespace tovu_platform::window_backend {

// Only a move or resize can return true. Minimizing, maximizing and restoring leave the pointer
// with the program, so they report false.
bool apply_window_request(SDL_Window* window, WindowRequest request, bool pointer_down,
                          SDL_Point press) {
  switch (request.kind) {
    case WindowRequest::Kind::StartDrag:
      return pointer_down && start_move_resize(window, kNoDirection, press);
    case WindowRequest::Kind::DragResize:
      // Directions run from 0 to 7. The check matters because start_move_resize treats 8 and above
      // as a move, so a bad value would drag the window instead of being refused.
      return pointer_down && request.value < 8 && start_move_resize(window, request.value, press);
    case WindowRequest::Kind::SetMinimized:
      if (request.value) {
        SDL_MinimizeWindow(window);
      } else {
        SDL_RestoreWindow(window);
      }
      return false;
    case WindowRequest::Kind::SetMaximized:
      if (request.value) {
        SDL_MaximizeWindow(window);
      } else {
        SDL_RestoreWindow(window);
      }
      return false;
  }
  return false;
}

tovu_ui::WindowState window_state_of(SDL_Window* window) {
  Uint32 f = SDL_GetWindowFlags(window);
  return {(f & SDL_WINDOW_MAXIMIZED) != 0, (f & SDL_WINDOW_MINIMIZED) != 0,
          (f & SDL_WINDOW_INPUT_FOCUS) != 0};
}

namespace {

// CursorShape order. SDL2 has no grab cursors: the hand stands in.
constexpr SDL_SystemCursor kCursors[] = {
    SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_HAND,     SDL_SYSTEM_CURSOR_IBEAM,
    SDL_SYSTEM_CURSOR_SIZEALL,  SDL_SYSTEM_CURSOR_HAND,     SDL_SYSTEM_CURSOR_HAND,
    SDL_SYSTEM_CURSOR_SIZEWE,   SDL_SYSTEM_CURSOR_SIZENS,   SDL_SYSTEM_CURSOR_SIZENESW,
    SDL_SYSTEM_CURSOR_SIZENWSE, SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_NO,
    SDL_SYSTEM_CURSOR_WAIT,
};

}  // namespace

SdlOutputTarget::~SdlOutputTarget() {
  for (SDL_Cursor* c : cursors_) {
    if (c) SDL_FreeCursor(c);
  }
}

void SdlOutputTarget::show_cursor(CursorShape shape) {
  const auto at = static_cast<std::size_t>(shape);
  SDL_SystemCursor id = at < std::size(kCursors) ? kCursors[at] : SDL_SYSTEM_CURSOR_ARROW;
  // Slots are indexed by SDL cursor id, not by shape, so shapes that share the hand share one
  // cursor. A failed creation leaves the slot null: the current cursor stays, and the next call
  // tries again.
  if (!cursors_[id]) cursors_[id] = SDL_CreateSystemCursor(id);
  if (cursors_[id]) SDL_SetCursor(cursors_[id]);
  SDL_ShowCursor(SDL_ENABLE);
}

void SdlOutputTarget::hide_cursor() {
  SDL_ShowCursor(SDL_DISABLE);
}

void SdlOutputTarget::allow_ime(bool allowed) {
  if (allowed) {
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();
  }
}

void SdlOutputTarget::set_ime_area(const tovu_core::geom::Rect& area) {
  SDL_Rect r{static_cast<int>(std::floor(area.min.x)), static_cast<int>(std::floor(area.min.y)),
             static_cast<int>(std::ceil(area.width())), static_cast<int>(std::ceil(area.height()))};
  SDL_SetTextInputRect(&r);
}

}  // namespace tovu_platform::window_backend
