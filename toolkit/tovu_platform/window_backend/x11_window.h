#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

namespace tovu_platform::window_backend {

// The X11 window class, which window managers and docks group windows by.
void set_window_class(SDL_Window* window, const std::string& app_id);

// Hands the pointer to the window manager to move the window (direction 255) or resize it
// from an edge (0 north … 7 south-west). False when there is no manager that supports it.
bool start_move_resize(SDL_Window* window, std::uint8_t direction);

}  // namespace tovu_platform::window_backend
