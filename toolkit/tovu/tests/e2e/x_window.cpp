// Xlib's macros (None, Status, Bool) clash with names elsewhere: it is included last.
// clang-format off
#include "x_window.h"

#include <poll.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xutil.h>
#include <X11/extensions/xtestproto.h>
// clang-format on

namespace tovu::testing {

namespace {

// One connection per call: the tests ask rarely and each from its own server.
struct Connection {
  // Null when the server could not be reached. Each function below checks it before its first
  // request, and the destructor skips it. Use this only as a local: a copy would close the same
  // display twice.
  Display* display;
  explicit Connection(const std::string& name) : display(XOpenDisplay(name.c_str())) {}
  ~Connection() {
    if (display) XCloseDisplay(display);
  }
};

::Window window_of(const std::string& id) {
  // Parsed as decimal, so "0x1a" would stop at the x and give window 0. An empty or non-numeric id
  // makes std::stoul throw instead of returning an error.
  return static_cast<::Window>(std::stoul(id));
}

}  // namespace

std::optional<tovu_gfx::testing::Image> grab_window(const std::string& display,
                                                    const std::string& window) {
  Connection x(display);
  if (!x.display) return std::nullopt;
  XWindowAttributes attrs;
  if (!XGetWindowAttributes(x.display, window_of(window), &attrs)) return std::nullopt;
  XImage* image = XGetImage(x.display, window_of(window), 0, 0, static_cast<unsigned>(attrs.width),
                            static_cast<unsigned>(attrs.height), AllPlanes, ZPixmap);
  if (!image) return std::nullopt;
  tovu_gfx::testing::Image out;
  out.width = static_cast<std::uint32_t>(attrs.width);
  out.height = static_cast<std::uint32_t>(attrs.height);
  // Widened to size_t before multiplying, so the product is not computed in 32 bits.
  out.pixels.resize(std::size_t{out.width} * out.height);
  // Runs row by row, so pixel (x0, y) lands at y * width + x0: in a 480 wide window, (130, 76) is
  // index 36610.
  std::size_t i = 0;
  for (int y = 0; y < attrs.height; ++y) {
    for (int x0 = 0; x0 < attrs.width; ++x0) {
      // A 24-bit visual: the top byte is padding, not alpha.
      out.pixels[i++] =
          0xFF000000u | (static_cast<std::uint32_t>(XGetPixel(image, x0, y)) & 0x00FFFFFFu);
    }
  }
  // XGetImage allocated the image on the client side; the pixels are copied by now, and each
  // successful grab has to free it.
  XDestroyImage(image);
  return out;
}

std::optional<WindowGeometry> window_geometry(const std::string& display,
                                              const std::string& window) {
  Connection x(display);
  if (!x.display) return std::nullopt;
  XWindowAttributes attrs;
  if (!XGetWindowAttributes(x.display, window_of(window), &attrs)) return std::nullopt;
  // Relative to the root: a window manager puts the window inside a frame of its own.
  int root_x = 0, root_y = 0;
  ::Window child = 0;
  XTranslateCoordinates(x.display, window_of(window), attrs.root, 0, 0, &root_x, &root_y, &child);
  return WindowGeometry{root_x, root_y, attrs.width, attrs.height};
}

bool send_delete_window(const std::string& display, const std::string& window) {
  Connection x(display);
  if (!x.display) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window_of(window);
  e.xclient.message_type = XInternAtom(x.display, "WM_PROTOCOLS", False);
  // Format 32 makes the server treat the data as longs: l[0] carries the protocol atom, l[1] the
  // timestamp.
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(x.display, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers to the client that created the window, whatever
  // events it selected. A nonzero result says only that the request could be encoded, not that the
  // client acted on it.
  const bool sent = XSendEvent(x.display, window_of(window), False, NoEventMask, &e) != 0;
  XSync(x.display, False);
  return sent;
}

bool pointer_free(const std::string& display) {
  Connection x(display);
  if (!x.display) return false;
  const ::Window root = DefaultRootWindow(x.display);
  // Ownership is found out by trying: the grab fails with AlreadyGrabbed while another client
  // holds the pointer, including the implicit grab of a pressed button.
  const int grabbed =
      XGrabPointer(x.display, root, False, 0, GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime);
  if (grabbed != GrabSuccess) return false;
  XUngrabPointer(x.display, CurrentTime);
  // Waits until the server has processed the ungrab, so this probe does not itself hold the
  // pointer when the caller sends its next input.
  XSync(x.display, False);
  return true;
}

bool manager_caught_up(const std::string& display, std::chrono::milliseconds within) {
  Connection x(display);
  if (!x.display) return false;
  const ::Window root = DefaultRootWindow(x.display);
  // Never mapped, so nothing appears on the screen; it only gives the manager a window to set the
  // property on.
  const ::Window asker = XCreateSimpleWindow(x.display, root, 0, 0, 10, 10, 0, 0, 0);
  // Selected before the request goes out, or a quick answer could change the property unnoticed.
  XSelectInput(x.display, asker, PropertyChangeMask);
  const Atom extents = XInternAtom(x.display, "_NET_FRAME_EXTENTS", False);
  XEvent ask{};
  ask.xclient.type = ClientMessage;
  ask.xclient.window = asker;
  ask.xclient.message_type = XInternAtom(x.display, "_NET_REQUEST_FRAME_EXTENTS", False);
  ask.xclient.format = 32;
  // Sent to the root with the substructure masks, which reach the window manager because it
  // selects redirection there.
  XSendEvent(x.display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ask);
  XFlush(x.display);
  const auto until = std::chrono::steady_clock::now() + within;
  bool answered = false;
  // Takes queued events first and sleeps only when none is left, since events Xlib has already
  // read no longer make the socket readable. Sleeps last at most 50 ms, so the deadline is checked
  // regularly. A change of some other property keeps the loop going.
  while (!answered && std::chrono::steady_clock::now() < until) {
    XEvent e;
    if (XCheckTypedWindowEvent(x.display, asker, PropertyNotify, &e)) {
      answered = e.xproperty.atom == extents;
      continue;
    }
    pollfd p{ConnectionNumber(x.display), POLLIN, 0};
    poll(&p, 1, 50);
  }
  XDestroyWindow(x.display, asker);
  XSync(x.display, False);
  return answered;
}

namespace {

// XTest's FakeInput request, written out: the build has the protocol's header but not the
// client library's. The left button at the pointer, at once.
void fake_button(Display* dpy, int opcode, bool press) {
  xXTestFakeInputReq* req = nullptr;
  LockDisplay(dpy);
  // Reserves the request in the display's output buffer, which is why the display is locked until
  // the fields are filled.
  GetReq(XTestFakeInput, req);
  // Replaces the value GetReq put here: an extension request carries the major opcode the server
  // assigned, and its own request number goes in xtReqType.
  req->reqType = static_cast<CARD8>(opcode);
  req->xtReqType = X_XTestFakeInput;
  req->type = press ? ButtonPress : ButtonRelease;
  req->detail = Button1;
  // The server reads this field as a delay, and CurrentTime is 0, so there is none.
  req->time = CurrentTime;
  UnlockDisplay(dpy);
  SyncHandle();
}

}  // namespace

bool click_at_once(const std::string& display) {
  Connection x(display);
  if (!x.display) return false;
  int opcode = 0, first_event = 0, first_error = 0;
  if (!XQueryExtension(x.display, "XTEST", &opcode, &first_event, &first_error)) return false;
  // Nobody's request runs between the two, so whoever hears of the press finds the button up.
  XGrabServer(x.display);
  fake_button(x.display, opcode, true);
  fake_button(x.display, opcode, false);
  XUngrabServer(x.display);
  // Returns once the server has processed press, release and ungrab, so the click is complete
  // before the caller goes on.
  XSync(x.display, False);
  return true;
}

}  // namespace tovu::testing
