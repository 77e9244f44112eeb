// Xlib stays in this file, included last: its macros (None, Status, Success) clash with
// names elsewhere.
// clang-format off
#include "launcher_desktop.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
// clang-format on

namespace orvik::ui::testing {

// Gives the tests what they need from the X server: a window's pixels, the pointer's place and
// state, and how much has been redrawn. The free functions each open a connection and close it
// again, while DamageCounter holds one for its lifetime, because its events queue up there between
// calls to take(). A display that can't be opened is reported through the return value or ok().
// Window ids arrive as decimal text, and std::stoul throws on text that isn't a number.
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
          // Sets the alpha byte to opaque whatever the server left there: 0x00123456 becomes
          // 0xFF123456. Pixels go in row by row from the top left.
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

std::optional<std::pair<int, int>> pointer_in_window(const std::string& display,
                                                     const std::string& window) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return std::nullopt;
  ::Window root = 0, child = 0;
  int root_x = 0, root_y = 0, x = 0, y = 0;
  unsigned int mask = 0;
  const bool same_screen = XQueryPointer(d, static_cast<::Window>(std::stoul(window)), &root,
                                         &child, &root_x, &root_y, &x, &y, &mask);
  XCloseDisplay(d);
  // False means the pointer is on another screen, where x and y say nothing. Otherwise they count
  // from the window's corner and may lie outside it.
  if (!same_screen) return std::nullopt;
  return std::pair{x, y};
}

bool pointer_free(const std::string& display, const std::string& window) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  // On the window the pointer is in, the grab moves it nowhere: the program gets no crossing
  // event from it.
  const int grabbed = XGrabPointer(d, static_cast<::Window>(std::stoul(window)), False, 0,
                                   GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime);
  // Only a granted grab is given back, at once, so that the program gets its input again.
  if (grabbed == GrabSuccess) XUngrabPointer(d, CurrentTime);
  XCloseDisplay(d);
  return grabbed != AlreadyGrabbed && grabbed != GrabFrozen;
}

// A damage of 0 means that counting never began; ok() and take() go by it.
struct DamageCounter::State {
  Display* display = nullptr;
  Damage damage = 0;
  int event_base = 0;
};

DamageCounter::DamageCounter(const std::string& display, const std::string& window)
    : state_(std::make_unique<State>()) {
  state_->display = XOpenDisplay(display.c_str());
  if (!state_->display) return;
  int error_base = 0;
  // The connection stays open on this path, and the destructor closes it.
  if (!XDamageQueryExtension(state_->display, &state_->event_base, &error_base)) return;
  // Raw rectangles report each drawing separately, so an area drawn twice counts twice.
  state_->damage = XDamageCreate(state_->display, static_cast<::Window>(std::stoul(window)),
                                 XDamageReportRawRectangles);
  // Waits until the server has set up the counter, so drawing after the constructor is counted.
  XSync(state_->display, False);
}

DamageCounter::~DamageCounter() {
  if (!state_->display) return;
  if (state_->damage) XDamageDestroy(state_->display, state_->damage);
  XCloseDisplay(state_->display);
}

bool DamageCounter::ok() const {
  return state_->damage != 0;
}

std::uint64_t DamageCounter::take() {
  std::uint64_t pixels = 0;
  if (!state_->damage) return 0;
  // Fetches the events the server has sent so far. The loop empties the queue, so each call counts
  // from the last one: areas of 100x20 and 10x10 give 2100.
  XSync(state_->display, False);
  while (XPending(state_->display) > 0) {
    XEvent event;
    XNextEvent(state_->display, &event);
    if (event.type == state_->event_base + XDamageNotify) {
      const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(event);
      pixels += std::uint64_t{d.area.width} * d.area.height;
    }
  }
  return pixels;
}

}  // namespace orvik::ui::testing
