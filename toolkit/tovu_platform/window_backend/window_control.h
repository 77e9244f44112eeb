#pragma once

#include <SDL.h>

#include <array>

#include "tovu_platform/control.h"
#include "tovu_ui/context_state.h"

namespace tovu_platform::window_backend {

// Carries out one request; true when the window manager took the pointer for a move or resize.
bool apply_window_request(SDL_Window* window, WindowRequest request, bool pointer_down,
                          SDL_Point press);

tovu_ui::WindowState window_state_of(SDL_Window* window);

// Cursors and input-method calls on an SDL window.
class SdlOutputTarget final : public OutputTarget {
 public:
  explicit SdlOutputTarget(SDL_Window* window) : window_(window) {}
  ~SdlOutputTarget() override;
  SdlOutputTarget(const SdlOutputTarget&) = delete;
  SdlOutputTarget& operator=(const SdlOutputTarget&) = delete;

  void show_cursor(CursorShape shape) override;
  void hide_cursor() override;
  void allow_ime(bool allowed) override;
  void set_ime_purpose(bool) override {}  // SDL has no input purpose
  void set_ime_area(const tovu_core::geom::Rect& area) override;

 private:
  SDL_Window* window_;
  std::array<SDL_Cursor*, SDL_NUM_SYSTEM_CURSORS> cursors_{};
};

}  // namespace tovu_platform::window_backend
