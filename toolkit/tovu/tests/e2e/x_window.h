#pragma once

// What the tests ask of the X server directly, beside what xdotool does: a window's pixels, its
// place and size, and the window manager's close message. Xlib stays in x_window.cpp.

#include <chrono>
#include <optional>
#include <string>

#include "../../../tovu_gfx/tests/golden.h"

namespace tovu::testing {

// The window's pixels as the server holds them (XGetImage), opaque 0xFFRRGGBB.
std::optional<tovu_gfx::testing::Image> grab_window(const std::string& display,
                                                    const std::string& window);

// Where the window is on the screen and its inner size; none when the server could not say.
struct WindowGeometry {
  int x = 0, y = 0, width = 0, height = 0;
};
std::optional<WindowGeometry> window_geometry(const std::string& display,
                                              const std::string& window);

// Sends the client message a window manager sends when the user closes a window
// (WM_PROTOCOLS with WM_DELETE_WINDOW); false when the server could not be reached.
bool send_delete_window(const std::string& display, const std::string& window);

// Whether nobody holds the pointer: a window manager's move or resize keeps it until the
// manager took the release. False also when the server could not be reached.
bool pointer_free(const std::string& display);

// Whether the window manager handled all that reached it before this call, within `within`:
// it is asked for the frame extents of a window of the caller's own and answers in order.
bool manager_caught_up(const std::string& display, std::chrono::milliseconds within);

// Presses and releases the left button where the pointer is, in one go, as automation and some
// remote desktops do: the release has happened before any other program can ask the server.
// False when the server could not be reached or lacks XTest.
bool click_at_once(const std::string& display);

}  // namespace tovu::testing
