#pragma once

#include <SDL.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>

#include "tovu_platform/clipboard.h"
#include "tovu_platform/config.h"
#include "tovu_platform/control.h"
#include "tovu_platform/error.h"
#include "tovu_platform/handler.h"
#include "tovu_platform/window_backend/event_translator.h"
#include "tovu_platform/window_backend/window_control.h"
#include "tovu_platform/window_backend/window_surface.h"

namespace tovu_platform::window_backend {

// How often the loop did something: idle windows must do nothing. Kept up to date while the
// loop runs, so a handler can report them from its frames.
struct LoopCounters {
  std::uint64_t frames = 0;
  std::uint64_t wait_returns = 0;
  std::uint64_t present_bytes = 0;  // of the last frame
};

// The shell state of one window over SDL's event loop.
class Application {
 public:
  Application(WindowConfig config, WindowHandler& handler, LoopCounters& counters);

  // Creates the window; an error ends the loop.
  void resumed();
  void window_event(const SDL_Event& event);
  void user_event();
  void about_to_wait();
  void frame();

  bool exiting() const { return exit_; }
  bool redraw_requested() const { return redraw_requested_; }
  std::optional<Duration> wait_for() const { return clock_.wait_flow(control_.redraw_at); }
  std::optional<PlatformError> take_error() { return std::move(error_); }
  LoopCounters& counters() { return *counters_; }

 private:
  void apply_control();
  void fail(PlatformError error);

  WindowHandler& handler_;
  std::optional<PlatformError> error_;
  WindowConfig config_;
  Control control_;
  std::optional<WindowSurface> surface_;
  std::unique_ptr<SdlOutputTarget> outputs_target_;
  Clock clock_;
  EventTranslator translator_;
  AppliedOutputs applied_outputs_;
  std::unique_ptr<Clipboard> clipboard_;
  bool pointer_down_ = false;
  SDL_Point press_{};  // where the left button last went down, in the window's coordinates
  // After a hand-off to the window manager SDL reports one release of the primary button that
  // the UI was already given.
  bool drop_release_ = false;
  bool redraw_requested_ = false;
  bool exit_ = false;
  LoopCounters* counters_;
};

// Runs one window until it closes. A second run in one process is refused. `counters`, when
// given, follows the loop as it runs.
std::expected<void, PlatformError> run(WindowConfig config, WindowHandler& handler,
                                       LoopCounters* counters = nullptr);

}  // namespace tovu_platform::window_backend
