#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>

namespace tovu_platform::window_backend {

// The X11 window class, which window managers and docks group windows by.
void set_window_class(SDL_Window* window, const std::string& app_id);

// Hands the pointer to the window manager to move the window (direction 255) or resize it
// from an edge (0 north … 7 south-west). False when there is no manager that supports it, or
// when the server has the button up already. SDL hears a release of the button right after, in
// place of the one the manager takes; the shell drops it, having told the UI already. `press`
// is where the button went down, in the window's coordinates: the manager measures the drag
// from there, so motion before the hand-off counts. While presses are recorded (below), a
// release this window still hears afterwards came before the manager took the pointer; the
// manager is then told to cancel, so it does not carry on until the next click.
bool start_move_resize(SDL_Window* window, std::uint8_t direction, SDL_Point press);

// Where the server says a button went down, in the window's coordinates. SDL stamps a press
// with the place of the last motion it accepted; after a window manager's move or resize the
// pointer stands elsewhere without any motion SDL kept, and the press would land at the old
// place. Presses are recorded from the X events themselves, on the main thread, from the start
// of recording until it stops.
struct ServerPress {
  std::uint8_t button = 0;  // SDL's numbering
  SDL_Point at{};
};
void record_presses(SDL_Window* window);
void stop_recording_presses();
// The press recorded for the window's latest SDL press of `button`, taken once.
std::optional<ServerPress> take_server_press(std::uint8_t button);

// Restores, raises and focuses the window, asking the window manager where there is one.
void bring_to_front(SDL_Window* window);

// SDL wakes its own wait by sending an event to the window over a second connection, so a
// wake sent just before the window closes can reach the server after it is gone. Xlib's
// default handler ends the process on that error; this lets the late wake go and hands any
// other error on. Installed once, before the window opens.
void tolerate_late_wakeups();

}  // namespace tovu_platform::window_backend
