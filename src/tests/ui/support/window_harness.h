#pragma once

// The launcher window without a window: a real controller on a scratch HOME and data folder,
// the real theme and layout at 1100 × 720 (or the `size` a test gives), frames built as the
// shell builds them (a second pass when the first asks for it), input fed as events.
//
//   WindowHarness h;                              // scratch folders; nothing runs yet
//   app::test::make_instance(h.env, "a", "2.2");  // lay out files before the first frame
//   h.settings.steam_username = "ana";            // written to settings.txt at start
//   h.frame();                                    // starts the controller and the Window
//   h.click("New instance");                      // pointer to the node's centre, one frame
//   h.key(NamedKey::F2); h.frame();               // events go to the next frame
//   h.window().dialog; h.actions(); h.toasts(); h.find("0 instances")->rect;
//
// With `twice` on (or ORVIK_TWICE_BUILT_FRAMES set in the environment) every frame is built in
// two passes, and the jobs its first pass started finish before the second is built, as when
// a job's wake-up lands between the passes: a screen that acts on the same input in both passes
// shows it.
//
// `env` is the controller tests' frame harness, used here for its folders, its options (set
// them before the first frame) and its file helpers only: never call env.app().

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../../../tests/app/frame_harness.h"
#include "app/app.h"
#include "app/messages.h"
#include "platform/job.h"
#include "settings.h"
#include "tovu_core/input/event.h"
#include "tovu_ui/context.h"
#include "tovu_ui/context_state.h"
#include "tovu_ui/ui/ui.h"
#include "tovu_ui/widget/state_view.h"
#include "ui/theme.h"
#include "ui/window/layout_dump.h"
#include "ui/window/window.h"

namespace orvik::ui::testing {

namespace input = tovu_core::input;
using input::Modifiers;
using input::NamedKey;
using tovu_core::geom::Vec2;
using window::layout_dump::NamedRect;

inline constexpr Modifiers kCommand{false, false, false, true};
inline constexpr Modifiers kCommandShift{true, false, false, true};

// One frame as the harness saw it.
struct FrameRecord {
  std::vector<std::vector<app::Action>> queued;  // per pass, just before apply took them
  std::vector<app::Notice> toasts;
  tovu_ui::FrameOutput output;
};

class WindowHarness {
 public:
  WindowHarness(const WindowHarness&) = delete;
  WindowHarness& operator=(const WindowHarness&) = delete;
  WindowHarness() {
    // Start-up asks nothing of the user unless a test wants the move question.
    settings.stay_outside_applications = true;
  }

  app::test::FrameHarness env;
  // Written into the data folder when the controller starts, unless `write_settings` is off.
  Settings settings;
  bool write_settings = true;
  // What the shell reports of the window.
  tovu_ui::WindowState window_state;
  // The window's inner size in logical pixels, as the user left it.
  Vec2 size{1100, 720};
  // Every frame in two passes, with the first pass's jobs finished in between.
  bool twice = std::getenv("ORVIK_TWICE_BUILT_FRAMES") != nullptr;

  // Built at first use: the settings file, the controller, the Window.
  window::Window& window() {
    if (!window_) start();
    return *window_;
  }
  app::App& app() { return window().app; }

  // One frame, 16 ms after the last.
  const FrameRecord& frame() {
    window::Window& w = window();
    time_ += std::chrono::milliseconds(16);
    last_ = FrameRecord{};
    for (bool first = true;; first = false) {
      const platform::JobCounts before = platform::job_counts();
      tovu_ui::ui::Ui root = ctx_.begin_pass(tovu_ui::FrameInput{
          time_, tovu_core::geom::Rect::from_xywh(0, 0, size.x, size.y), 1, window_state});
      if (first && (twice || !inject_.empty())) root.request_discard();
      w.build(root);
      if (std::optional<tovu_ui::FrameOutput> out = ctx_.end_pass()) {
        last_.output = std::move(*out);
        return last_;
      }
      if (twice) let_jobs_finish(before);
    }
  }
  // One frame built in two passes, as when the first pass's layout moved something the
  // screens read; passes[i] is added to what the screens queue in pass i.
  const FrameRecord& frame_twice(std::vector<std::vector<app::Action>> passes) {
    passes.resize(2);
    inject_ = std::move(passes);
    frame();
    inject_.clear();
    return last_;
  }
  // Frames until `done` holds, waiting on the controller's wake-ups in between; false when
  // the limit passed first.
  bool frames_until(const std::function<bool()>& done,
                    std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const int seen = env.wakes.count();
      frame();
      if (done()) return true;
      const auto left = until - std::chrono::steady_clock::now();
      if (left <= std::chrono::seconds(0)) return false;
      env.wakes.wait_for(seen + 1, std::chrono::ceil<std::chrono::seconds>(left));
    }
  }
  void advance(std::chrono::milliseconds ms) { time_ += ms; }
  tovu_ui::Context& context() { return ctx_; }
  const FrameRecord& last() const { return last_; }

  // What the screens queued in the last frame, all passes in order.
  std::vector<app::Action> queued() const {
    std::vector<app::Action> all;
    for (const auto& pass : last_.queued) all.insert(all.end(), pass.begin(), pass.end());
    return all;
  }
  // The actions the last frame carried out: those of its first pass that queued any.
  std::vector<app::Action> actions() const {
    for (const auto& pass : last_.queued) {
      if (!pass.empty()) return pass;
    }
    return {};
  }
  std::vector<std::string> toasts() const {
    std::vector<std::string> out;
    for (const app::Notice& n : last_.toasts) out.push_back(n.text);
    return out;
  }

  // Input for the next frame.
  void event(input::Event e) { ctx_.event(std::move(e), time_); }
  void key(NamedKey k, Modifiers mods = {}) {
    event(input::KeyDown{mods, input::Key::from_named(k), false, {}});
    event(input::KeyUp{mods, input::Key::from_named(k), {}});
  }
  void key(char32_t c, Modifiers mods = {}) {
    event(input::KeyDown{mods, input::Key::from_char(c), false, {}});
    event(input::KeyUp{mods, input::Key::from_char(c), {}});
  }
  void type(std::string_view text) { event(input::Text{std::string(text)}); }
  void move(Vec2 p) { event(input::PointerMoved{p}); }
  void press(Vec2 p) { event(input::PointerPressed{input::PointerButton::primary(), p}); }
  void release(Vec2 p) { event(input::PointerReleased{input::PointerButton::primary(), p}); }

  // The nodes of the last laid-out frame named so (accessible name, else text).
  std::vector<NamedRect> find_all(std::string_view name) {
    std::vector<NamedRect> out;
    for (NamedRect& r : rects()) {
      if (r.name == name) out.push_back(std::move(r));
    }
    return out;
  }
  std::optional<NamedRect> find(std::string_view name) {
    std::vector<NamedRect> all = find_all(name);
    if (all.empty()) return std::nullopt;
    return all.front();
  }
  std::vector<NamedRect> rects() {
    if (!window_) return {};
    return tovu_ui::widget::read_state(
        ctx_, "WindowHarness::rects", [](const tovu_ui::widget::StateView& s) {
          const tovu_ui::frame::RetainedFrame* drawn = s.previous_frame();
          return drawn ? window::layout_dump::named_rects(*drawn) : std::vector<NamedRect>{};
        });
  }
  // A primary click at the centre of the first node named so, then one frame. A frame is
  // built first when none was, and the click comes a while after the last so it is never
  // taken for a double click.
  bool click(std::string_view name) {
    if (!window_) frame();
    std::optional<NamedRect> target = find(name);
    if (!target) {
      ADD_FAILURE() << "nothing named \"" << name << "\" in the last frame";
      return false;
    }
    advance(std::chrono::milliseconds(600));
    click_at(target->rect.center());
    return true;
  }
  void click_at(Vec2 p) {
    move(p);
    press(p);
    release(p);
    frame();
  }
  // Hovers the first node named `anchor` until its tooltip shows; true when a node with the
  // text appeared.
  bool tooltip_shows(std::string_view anchor, std::string_view text) {
    std::optional<NamedRect> target = find(anchor);
    if (!target) return false;
    move(target->rect.center());
    frame();
    for (int i = 0; i < 4 && !find(text); ++i) {
      advance(std::chrono::milliseconds(700));
      frame();
    }
    return find(text).has_value();
  }

 private:
  // Waits until as many jobs finished as the pass since `before` started. A job held back by
  // its test (a server told to wait) is given up on after a while: the pass is then built as
  // it would be without the wait.
  void let_jobs_finish(platform::JobCounts before) {
    const std::uint64_t started = platform::job_counts().started - before.started;
    if (started == 0) return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      const int seen = env.wakes.count();
      if (platform::job_counts().finished - before.finished >= started) return;
      const auto left = until - std::chrono::steady_clock::now();
      if (left <= std::chrono::seconds(0)) return;
      // A second at a time: a job may wake someone other than the controller.
      env.wakes.wait_for(seen + 1, std::chrono::seconds(1));
    }
  }

  void start() {
    if (write_settings) {
      std::filesystem::create_directories(env.data());
      auto saved = settings.save(env.data());
      ASSERT_TRUE(saved.has_value()) << "settings.txt";
    }
    window_ = std::make_unique<window::Window>(app::App(env.wakes.waker(), env.options));
    window_->probe.queued = [this](std::vector<app::Action>& queued) {
      const std::size_t pass = last_.queued.size();
      if (pass < inject_.size())
        queued.insert(queued.end(), inject_[pass].begin(), inject_[pass].end());
      last_.queued.push_back(queued);
    };
    window_->probe.toast = [this](const app::Notice& n) { last_.toasts.push_back(n); };
  }

  tovu_ui::Context ctx_ = [] {
    tovu_ui::Context c = tovu_ui::Context::with_theme(theme::orvik_theme());
    // Still pictures: rectangles don't wander with entrance motion.
    c.shared().lend_mut("WindowHarness", [](tovu_ui::ContextState& s) { s.reduced_motion = true; });
    return c;
  }();
  std::unique_ptr<window::Window> window_;
  FrameRecord last_;
  std::vector<std::vector<app::Action>> inject_;
  tovu_ui::Duration time_{std::chrono::seconds(1)};
};

}  // namespace orvik::ui::testing
