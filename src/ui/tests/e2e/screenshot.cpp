// Xlib stays in this file, included last: its macros (None, Status, Success) clash with
// names elsewhere.
// clang-format off
#include "launcher_desktop.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

namespace orvik::ui::testing {

// Copies the window's pixels into a Screenshot, or returns nothing when the display does not open
// or a request reports failure. The window id is a number as text; std::stoul throws if it is not
// one.
std::optional<Screenshot> grab_window(const std::string& display, const std::string& window) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return std::nullopt;
  const ::Window w = static_cast<::Window>(std::stoul(window));
  XWindowAttributes attrs;
  std::optional<Screenshot> out;
  if (XGetWindowAttributes(d, w, &attrs)) {
    if (XImage* img = XGetImage(d, w, 0, 0, static_cast<unsigned>(attrs.width),
                                static_cast<unsigned>(attrs.height), AllPlanes, ZPixmap)) {
      Screenshot s{
          static_cast<std::uint32_t>(attrs.width), static_cast<std::uint32_t>(attrs.height), {}};
      s.argb.reserve(std::size_t{s.width} * s.height);
      for (int y = 0; y < attrs.height; ++y) {
        for (int x = 0; x < attrs.width; ++x) {
          // Keeps the low 24 bits and sets full alpha, since the top byte of an X pixel need not
          // hold any: 0x00123456 becomes 0xFF123456.
          s.argb.push_back(0xFF000000u |
                           (static_cast<std::uint32_t>(XGetPixel(img, x, y)) & 0xFFFFFFu));
        }
      }
      XDestroyImage(img);
      out = std::move(s);
    }
  }
  XCloseDisplay(d);
  return out;
}

}  // namespace orvik::ui::testing
