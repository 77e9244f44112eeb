#include "tovu_platform/window_backend/x11_window.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>

#include <utility>
#include <vector>

namespace tovu_platform::window_backend {

namespace {

struct X11Window {
  Display* display = nullptr;
  Window window = 0;
};

bool x11_of(SDL_Window* w, X11Window& out) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  out = {info.info.x11.display, info.info.x11.window};
  return true;
}

// Whether the running window manager lists the atom among what it supports.
bool manager_supports(Display* d, Atom wanted) {
  Atom supported = XInternAtom(d, "_NET_SUPPORTED", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, DefaultRootWindow(d), supported, 0, 4096, False, XA_ATOM, &type,
                         &format, &count, &after, &data) != Success || !data) {
    return false;
  }
  bool found = false;
  if (type == XA_ATOM && format == 32) {
    auto* atoms = reinterpret_cast<Atom*>(data);
    for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == wanted;
  }
  XFree(data);
  return found;
}

// EWMH numbers the edges clockwise from the top-left corner; 8 is a move.
long ewmh_direction(std::uint8_t direction) {
  constexpr long kByDirection[] = {1, 5, 3, 7, 2, 0, 4, 6};
  return direction < 8 ? kByDirection[direction] : 8;
}

XErrorHandler g_previous_handler = nullptr;

// The window whose presses are recorded, and its latest one. SDL reads X events on the main
// thread only, so only that thread's pass through the filter touches these.
Window g_pressed_window = 0;
std::optional<ServerPress> g_server_press;
// Set while the window manager should hold the left button of a move or resize handed to it.
Display* g_handed_display = nullptr;
Window g_handed_window = 0;

constexpr long kMoveResizeCancel = 11;

void send_move_resize(Display* d, Window w, long x, long y, long what) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(d, "_NET_WM_MOVERESIZE", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = x;
  ev.xclient.data.l[1] = y;
  ev.xclient.data.l[2] = what;
  ev.xclient.data.l[3] = Button1;
  ev.xclient.data.l[4] = 1;  // a normal application
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &ev);
  XFlush(d);
}

// SDL numbers the side buttons 4 and 5 after X's wheel "buttons" 4 to 7; those are no press.
std::uint8_t sdl_button_of(unsigned int x_button) {
  if (x_button >= 4 && x_button <= 7) return 0;
  return static_cast<std::uint8_t>(x_button > 7 ? x_button - 4 : x_button);
}

// Sees every X event SDL reads, before SDL turns it into events of its own; nothing else asks
// for them, so none is queued.
int note_server_press(void*, SDL_Event* event) {
  if (event->type != SDL_SYSWMEVENT) return 1;
  const SDL_SysWMmsg* msg = event->syswm.msg;
  if (msg && msg->subsystem == SDL_SYSWM_X11) {
    const XEvent& x = msg->msg.x11.event;
    if (x.type == ButtonPress && x.xbutton.window == g_pressed_window) {
      if (std::uint8_t button = sdl_button_of(x.xbutton.button)) {
        g_server_press = ServerPress{button, {x.xbutton.x, x.xbutton.y}};
      }
      if (x.xbutton.button == Button1) g_handed_window = 0;
    }
    // A release that came here after the hand-off was let go before the manager took the
    // pointer: the manager would wait for it and resize until the next click. The one put
    // back at the hand-off carries no server time.
    if (x.type == ButtonRelease && x.xbutton.button == Button1 && g_handed_window != 0 &&
        x.xbutton.window == g_handed_window && x.xbutton.time != CurrentTime) {
      send_move_resize(g_handed_display, g_handed_window, x.xbutton.x_root, x.xbutton.y_root,
                       kMoveResizeCancel);
      g_handed_window = 0;
    }
  }
  return 0;
}

int late_wakeup_filter(Display* d, XErrorEvent* e) {
  if (e->error_code == BadWindow && e->request_code == X_SendEvent) return 0;
  return g_previous_handler ? g_previous_handler(d, e) : 0;
}

}  // namespace

void set_window_class(SDL_Window* window, const std::string& app_id) {
  X11Window x;
  if (!x11_of(window, x)) return;
  XClassHint* hint = XAllocClassHint();
  if (!hint) return;
  std::vector<char> name(app_id.begin(), app_id.end());
  name.push_back('\0');
  hint->res_name = name.data();
  hint->res_class = name.data();
  XSetClassHint(x.display, x.window, hint);
  XFree(hint);
  XFlush(x.display);
}

bool start_move_resize(SDL_Window* window, std::uint8_t direction, SDL_Point press) {
  X11Window x;
  if (!x11_of(window, x)) return false;
  Atom moveresize = XInternAtom(x.display, "_NET_WM_MOVERESIZE", False);
  if (!manager_supports(x.display, moveresize)) return false;
  Window root_return = 0, child = 0;
  int root_x = 0, root_y = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  XQueryPointer(x.display, x.window, &root_return, &child, &root_x, &root_y, &wx, &wy, &mask);
  // Automation and remote desktops can send the release with the press. Handed over then, the
  // manager would wait for a release that came already and end at the next click, wherever
  // that lands. A release that comes after this look is met by a cancel when it arrives.
  if (!(mask & Button1Mask)) return false;
  int press_x = root_x, press_y = root_y;
  Window press_child = 0;
  XTranslateCoordinates(x.display, x.window, root_return, press.x, press.y, &press_x, &press_y,
                        &press_child);
  // The manager can only take the pointer once nobody holds it.
  SDL_CaptureMouse(SDL_FALSE);
  XUngrabPointer(x.display, CurrentTime);
  send_move_resize(x.display, x.window, press_x, press_y, ewmh_direction(direction));
  if (x.window == g_pressed_window) {
    g_handed_display = x.display;
    g_handed_window = x.window;
  }
  // The manager now owns the button and takes its release, so SDL never hears of it and still
  // counts the button held: it would drop the next press as no change. A release of our own at
  // the head of SDL's queue sets its count right before any later press is read.
  XEvent release{};
  release.xbutton.type = ButtonRelease;
  release.xbutton.display = x.display;
  release.xbutton.window = x.window;
  release.xbutton.root = root_return;
  release.xbutton.time = CurrentTime;
  release.xbutton.x = wx;
  release.xbutton.y = wy;
  release.xbutton.x_root = root_x;
  release.xbutton.y_root = root_y;
  release.xbutton.state = mask;
  release.xbutton.button = Button1;
  release.xbutton.same_screen = True;
  XPutBackEvent(x.display, &release);
  return true;
}

void record_presses(SDL_Window* window) {
  X11Window x;
  if (!x11_of(window, x)) return;
  g_pressed_window = x.window;
  g_server_press.reset();
  SDL_SetEventFilter(note_server_press, nullptr);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void stop_recording_presses() {
  if (g_pressed_window == 0) return;
  SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
  SDL_SetEventFilter(nullptr, nullptr);
  g_pressed_window = 0;
  g_server_press.reset();
  g_handed_window = 0;
}

std::optional<ServerPress> take_server_press(std::uint8_t button) {
  std::optional<ServerPress> p = std::exchange(g_server_press, std::nullopt);
  if (p && p->button != button) return std::nullopt;
  return p;
}

void bring_to_front(SDL_Window* window) {
  X11Window x;
  if (!x11_of(window, x)) {
    SDL_RestoreWindow(window);
    SDL_RaiseWindow(window);
    return;
  }
  Atom active = XInternAtom(x.display, "_NET_ACTIVE_WINDOW", False);
  if (!manager_supports(x.display, active)) {
    XMapRaised(x.display, x.window);
    XFlush(x.display);
    return;
  }
  // Asked for as the user's own tools ask: the user did start the launcher again, and a
  // manager that guards focus against programs would keep the window behind.
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = x.window;
  ev.xclient.message_type = active;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = 2;
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(x.display, DefaultRootWindow(x.display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  XFlush(x.display);
}

void tolerate_late_wakeups() {
  static const bool installed = [] {
    g_previous_handler = XSetErrorHandler(late_wakeup_filter);
    return true;
  }();
  (void)installed;
}

}  // namespace tovu_platform::window_backend
