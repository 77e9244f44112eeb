#include "tovu_platform/window_backend/application.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "tovu_platform/window_backend/system_clipboard.h"
#include "tovu_platform/window_backend/x11_window.h"

namespace tovu_platform::window_backend {

namespace input = tovu_core::input;

Application::Application(WindowConfig config, WindowHandler& handler, LoopCounters& counters)
    : handler_(handler),
      config_(std::move(config)),
      clipboard_(default_clipboard()),
      counters_(&counters) {}

void Application::fail(PlatformError error) {
  error_ = std::move(error);
  exit_ = true;
}

void Application::resumed() {
  if (surface_) return;
  auto s = WindowSurface::create(config_);
  if (!s) {
    fail(std::move(s.error()));
    return;
  }
  surface_.emplace(std::move(*s));
  record_presses(surface_->window());
  outputs_target_ = std::make_unique<SdlOutputTarget>(surface_->window());
  // SDL starts with text input on; the UI turns it on when a field takes focus.
  SDL_StopTextInput();
  int w = 0, h = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(surface_->window(), &w, &h);
  SDL_GetWindowSizeInPixels(surface_->window(), &pw, &ph);
  double scale = w > 0 ? static_cast<double>(pw) / w : 1.0;
  translator_.set_scale_factor(scale);
  translator_.set_window_size({static_cast<float>(w), static_cast<float>(h)});
  redraw_requested_ = true;
}

void Application::window_event(const SDL_Event& e) {
  if (!surface_) return;
  Uint32 id = 0;
  switch (e.type) {
    case SDL_WINDOWEVENT: id = e.window.windowID; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: id = e.key.windowID; break;
    case SDL_TEXTINPUT: id = e.text.windowID; break;
    case SDL_TEXTEDITING: id = e.edit.windowID; break;
    case SDL_MOUSEMOTION: id = e.motion.windowID; break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: id = e.button.windowID; break;
    case SDL_MOUSEWHEEL: id = e.wheel.windowID; break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: id = e.tfinger.windowID; break;
    case SDL_QUIT: id = surface_->window_id(); break;
    default: return;
  }
  // Keyboard events may come with no window when the focus is elsewhere.
  if (id != 0 && id != surface_->window_id()) return;
  if (e.type == SDL_WINDOWEVENT) {
    switch (e.window.event) {
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      case SDL_WINDOWEVENT_MOVED:
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_MAXIMIZED:
      case SDL_WINDOWEVENT_RESTORED:
        surface_->reshaped();
        redraw_requested_ = true;
        break;
      default:
        break;
    }
  }
  if (e.type == SDL_MOUSEBUTTONDOWN && e.button.which != SDL_TOUCH_MOUSEID) {
    std::optional<ServerPress> server = take_server_press(e.button.button);
    if (server && (server->at.x != e.button.x || server->at.y != e.button.y)) {
      // The pointer got here unheard of (a window manager's move or resize ends so): the
      // motion comes first, then the press where it really was.
      SDL_Event moved{};
      moved.type = SDL_MOUSEMOTION;
      moved.motion.timestamp = e.button.timestamp;
      moved.motion.windowID = e.button.windowID;
      moved.motion.which = e.button.which;
      moved.motion.x = server->at.x;
      moved.motion.y = server->at.y;
      window_event(moved);
      SDL_Event pressed = e;
      pressed.button.x = server->at.x;
      pressed.button.y = server->at.y;
      window_event(pressed);
      return;
    }
  }
  if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) {
    drop_release_ = false;
    press_ = {e.button.x, e.button.y};
  }
  if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT && drop_release_) {
    drop_release_ = false;
    return;
  }
  if (e.type == SDL_MOUSEBUTTONDOWN) pointer_down_ = true;
  if (e.type == SDL_MOUSEBUTTONUP) pointer_down_ = false;
  if (e.type == SDL_FINGERDOWN) pointer_down_ = true;
  if (e.type == SDL_FINGERUP) pointer_down_ = false;
  std::vector<Event> events = translator_.translate(e);
  for (const Event& ev : events) control_.deliver(handler_, ev, clock_.elapsed(), *clipboard_);
  if (!events.empty()) apply_control();
}

void Application::frame() {
  redraw_requested_ = false;
  control_.redraw = false;
  control_.now = clock_.elapsed();
  if (control_.redraw_at && *control_.redraw_at <= control_.now) control_.redraw_at.reset();
  if (!surface_) return;
  tovu_ui::WindowState state = window_state_of(surface_->window());
  std::uint32_t width = 0, height = 0;
  surface_->size_in_pixels(width, height);
  if (width == 0 || height == 0) {
    control_.flush_copied_text(*clipboard_);
    return;
  }
  std::optional<Frame> frame = surface_->begin_frame(width, height);
  if (!frame) {
    fail({PlatformError::Kind::Surface, SDL_GetError()});
    return;
  }
  if (frame->width == 0 || frame->height == 0) {
    control_.flush_copied_text(*clipboard_);
    return;
  }
  ++counters_->frames;
  float scale = static_cast<float>(translator_.scale_factor());
  if (!(scale > 0)) scale = 1;
  // The surface may be smaller than the window for a moment while it is being resized.
  FrameParams params{control_.now, frame->width, frame->height, scale, state};
  FrameOutput output = handler_.frame(params, *frame);
  pass_to_platform(std::move(output), control_);
  if (auto c = handler_.cursor_override(params)) control_.cursor = *c;
  auto rects = present_rects(frame->damage, params.width, params.height);
  auto presented = surface_->present(rects);
  counters_->present_bytes = surface_->last_present_bytes();
  control_.flush_copied_text(*clipboard_);
  if (!presented) {
    fail(std::move(presented.error()));
    return;
  }
  apply_control();
}

void Application::user_event() {
  if (!config_.wake_handle) return;
  std::optional<Wake> wake = config_.wake_handle->take();
  if (!wake) return;
  control_.redraw = true;
  control_.now = clock_.elapsed();
  if (wake->show_window && surface_) bring_to_front(surface_->window());
  control_.flush_copied_text(*clipboard_);
  apply_control();
}

void Application::apply_control() {
  if (control_.close) {
    exit_ = true;
    return;
  }
  auto requests = std::exchange(control_.requests, {});
  while (surface_ && !requests.empty()) {
    bool started = false;
    for (const WindowRequest& r : requests) {
      started = apply_window_request(surface_->window(), r, pointer_down_, press_) || started;
    }
    if (!started) break;
    // The window manager swallows the real release.
    pointer_down_ = false;
    drop_release_ = true;
    control_.deliver(handler_,
                     input::PointerReleased{input::PointerButton::primary(), translator_.pointer()},
                     clock_.elapsed(), *clipboard_);
    requests = std::exchange(control_.requests, {});
  }
  if (control_.close) {
    exit_ = true;
    return;
  }
  if (surface_) {
    applied_outputs_.apply(*outputs_target_, control_);
    if (control_.redraw) redraw_requested_ = true;
  }
}

void Application::about_to_wait() {
  if (control_.redraw_at && *control_.redraw_at <= clock_.elapsed()) {
    control_.redraw_at.reset();
    redraw_requested_ = true;
  }
}

namespace {

std::atomic<bool> g_ran{false};

// SDL's own fallbacks when no display answers draw into memory nobody sees: a window there would
// run unseen and keep whatever the program holds, so they never serve, even asked for by name,
// in any case: SDL reads the names without regard to it.
bool draws_nowhere(const std::string& driver) {
  for (const char* nowhere : {"offscreen", "dummy", "evdev"}) {
    if (SDL_strcasecmp(driver.c_str(), nowhere) == 0) return true;
  }
  return false;
}

// Only video: joysticks and sensors would make SDL poll instead of sleeping.
std::expected<void, PlatformError> init_video() {
  // The drivers named in SDL_VIDEODRIVER (a list SDL tries in order), else all SDL has.
  std::vector<std::string> candidates;
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (asked && *asked) {
    std::string_view names(asked);
    while (!names.empty()) {
      const std::size_t comma = names.find(',');
      candidates.emplace_back(names.substr(0, comma));
      names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
    }
  } else {
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
      if (const char* name = SDL_GetVideoDriver(i)) candidates.emplace_back(name);
    }
  }
  std::string drivers;
  for (const std::string& name : candidates) {
    if (name.empty() || draws_nowhere(name)) continue;
    if (!drivers.empty()) drivers += ',';
    drivers += name;
  }
  if (drivers.empty() && asked && *asked) {
    return std::unexpected(PlatformError{
        PlatformError::Kind::EventLoop,
        fmt::format("no display to open the window on (SDL_VIDEODRIVER={} shows no window)",
                    asked)});
  }
  if (drivers.empty()) {
    return std::unexpected(
        PlatformError{PlatformError::Kind::EventLoop, "no display to open the window on"});
  }
  // Over the environment's list, which SDL would otherwise prefer; back to it once one driver
  // answered or none did. SDL's own text by then says only that video is not initialised: the
  // drivers tried say more.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
  const bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (!ok) {
    std::replace(drivers.begin(), drivers.end(), ',', ' ');
    return std::unexpected(
        PlatformError{PlatformError::Kind::EventLoop,
                      fmt::format("no display to open the window on (tried {})", drivers)});
  }
  return {};
}

}  // namespace

std::expected<void, PlatformError> run(WindowConfig config, WindowHandler& handler,
                                       LoopCounters* counters) {
  if (g_ran.exchange(true)) {
    return std::unexpected(
        PlatformError{PlatformError::Kind::EventLoop, "the event loop already ran in this process"});
  }
  // The window surface is our own pixels, presented by damaged rectangles: SDL's texture
  // framebuffer would upload the whole window for every one of them.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  // Before SDL takes its own X connections, so SDL's handler hands errors on to ours.
  tolerate_late_wakeups();
  if (auto video = init_video(); !video) return std::unexpected(std::move(video.error()));
  Uint32 wake_type = SDL_RegisterEvents(1);
  if (wake_type == static_cast<Uint32>(-1)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return std::unexpected(PlatformError{PlatformError::Kind::EventLoop, "no user event left"});
  }
  std::optional<WakeHandle> wake = config.wake_handle;
  std::optional<PlatformError> error;
  LoopCounters own;
  {
    Application app(std::move(config), handler, counters ? *counters : own);
    if (wake) {
      wake->connect([wake_type] {
        SDL_Event e{};
        e.type = wake_type;
        SDL_PushEvent(&e);
      });
    }
    app.resumed();
    auto handle = [&](const SDL_Event& e) {
      if (e.type == wake_type) {
        app.user_event();
      } else {
        app.window_event(e);
      }
    };
    while (!app.exiting()) {
      SDL_Event e;
      int got = 0;
      if (app.redraw_requested()) {
        got = SDL_PollEvent(&e);
      } else if (auto wait = app.wait_for()) {
        auto ms = std::chrono::ceil<std::chrono::milliseconds>(*wait).count();
        got = SDL_WaitEventTimeout(&e, static_cast<int>(std::min<long long>(ms, 1 << 30)));
        ++app.counters().wait_returns;
      } else {
        got = SDL_WaitEvent(&e);
        ++app.counters().wait_returns;
      }
      if (got) {
        handle(e);
        while (!app.exiting() && SDL_PollEvent(&e)) handle(e);
      }
      if (app.exiting()) break;
      app.about_to_wait();
      if (app.redraw_requested()) app.frame();
    }
    error = app.take_error();
  }
  stop_recording_presses();
  if (wake) wake->close();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (error) return std::unexpected(std::move(*error));
  return {};
}

}  // namespace tovu_platform::window_backend
