// A small window for the end-to-end tests: a draggable bar with a label and three boxes that
// light up under the pointer and can be clicked, in a borderless window with the toolkit's
// 6-pixel resize border. It reports on stdout what the shell hands the UI and what each frame
// cost, one line each:
//   frame <n> waits <wait returns so far> size <w>x<h> max <0|1>
//   presented <bytes handed to SDL by the frame before>  (said when the next frame starts)
//   press <x> <y> / release <x> <y>  (primary button, window coordinates)
//   click box <n>
// Keys: Ctrl+Q quits, Ctrl+C copies a fixed text, M toggles maximised. Lines on stdin reach the
// loop from a worker thread: "wake" wakes it, "animate" wakes it to ask for three redraws
// 100 ms apart (a line "tick <left>" each), "push <mouse|touch> <sx> <sy> <x> <y>" has the
// loop hear of a primary press the X server saw at (sx, sy), then SDL's pointer move, press
// and release at (x, y), from the mouse or emulated from a touch, as SDL would put them.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <variant>

#include "tovu/resize_border.h"
#include "tovu/ui_handler.h"
#include "tovu_gfx/display/paint.h"
#include "tovu_gfx/display/shape.h"
#include "tovu_platform/window_backend/application.h"
#include "tovu_ui/style/theme.h"
#include "tovu_ui/widget/canvas_widget.h"
#include "tovu_ui/widget/container.h"
#include "tovu_ui/widget/label.h"

// Xlib's macros (None, Status, Bool) clash with names above: it comes last, and the one that
// names a toolkit type below goes.
#include <SDL.h>
#include <SDL_syswm.h>
#undef CursorShape

namespace {

namespace input = tovu_core::input;
using namespace std::chrono_literals;
using tovu_core::color::Color;
using tovu_platform::window_backend::LoopCounters;
using tovu_ui::layout::Size;
using tovu_ui::style::Style;
using tovu_ui::ui::Ui;

constexpr Color kBackground = Color::from_rgba8(30, 30, 33, 255);
constexpr Color kBar = Color::from_rgba8(42, 42, 46, 255);
constexpr Color kBox = Color::from_rgba8(49, 49, 54, 255);
constexpr Color kHover = Color::from_rgba8(245, 192, 74, 255);
constexpr float kBorder = 6;

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

tovu_ui::interaction::Shortcut key(char c, bool ctrl = false) {
  return {{false, false, false, ctrl}, input::Key::from_char(static_cast<char32_t>(c))};
}

std::atomic<bool> g_animate{false};

// A "push" line, kept for the main thread: SDL's event filter, which records the server's
// presses, runs on the thread that pushes.
struct Pushed {
  bool touch = false;
  int server_x = 0, server_y = 0, x = 0, y = 0;
};
std::mutex g_pushed_lock;
std::optional<Pushed> g_pushed;

SDL_Window* scene_window() {
  for (Uint32 id = 1; id < 64; ++id) {
    if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
  }
  return nullptr;
}

void push(const Pushed& p) {
  SDL_Window* window = scene_window();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    say("push failed: no X window");
    return;
  }
  SDL_SysWMmsg msg{};
  SDL_VERSION(&msg.version);
  msg.subsystem = SDL_SYSWM_X11;
  XEvent& x = msg.msg.x11.event;
  x.xbutton.type = ButtonPress;
  x.xbutton.display = info.info.x11.display;
  x.xbutton.window = info.info.x11.window;
  x.xbutton.button = Button1;
  x.xbutton.x = p.server_x;
  x.xbutton.y = p.server_y;
  SDL_Event server{};
  server.type = SDL_SYSWMEVENT;
  server.syswm.msg = &msg;
  SDL_PushEvent(&server);
  const Uint32 id = SDL_GetWindowID(window);
  const Uint32 which = p.touch ? SDL_TOUCH_MOUSEID : 0;
  SDL_Event moved{};
  moved.type = SDL_MOUSEMOTION;
  moved.motion.windowID = id;
  moved.motion.which = which;
  moved.motion.x = p.x;
  moved.motion.y = p.y;
  SDL_PushEvent(&moved);
  for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event b{};
    b.type = type;
    b.button.windowID = id;
    b.button.which = which;
    b.button.button = SDL_BUTTON_LEFT;
    b.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    b.button.clicks = 1;
    b.button.x = p.x;
    b.button.y = p.y;
    SDL_PushEvent(&b);
  }
}

// The timed redraws asked for on stdin.
struct Ticks {
  int left = 0;
  tovu_ui::Duration next{};
};

void build(Ui& root) {
  if (root.shortcut(key('q', true))) root.quit();
  if (root.shortcut(key('c', true))) {
    say("copied");
    root.context.shared().lend_mut(
        "scene copy", [](tovu_ui::ContextState& s) { s.copied_text = "from the scene"; });
  }
  if (root.shortcut(key('m'))) root.toggle_maximized();
  std::optional<Pushed> pushed;
  {
    const std::lock_guard lock(g_pushed_lock);
    pushed = std::exchange(g_pushed, std::nullopt);
  }
  if (pushed) push(*pushed);
  const tovu_ui::Id ticks_id = tovu_ui::Id::with(root.scope, "ticks");
  if (g_animate.exchange(false)) {
    const tovu_ui::Duration now = root.time();
    root.memory<Ticks>(ticks_id, [&](Ticks& t) { t = {3, now + 100ms}; });
  }
  if (root.once_per_frame(tovu_ui::Id::with(root.scope, "tick once"))) {
    const tovu_ui::Duration now = root.time();
    bool ticked = false;
    const Ticks ticks = root.memory<Ticks>(ticks_id, [&](Ticks& t) {
      ticked = t.left > 0 && now >= t.next;
      if (ticked) t = {t.left - 1, now + 100ms};
      return t;
    });
    if (ticked) say("tick " + std::to_string(ticks.left));
    if (ticks.left > 0) root.request_redraw_after(ticks.next - now);
  }

  root.column()
      .style([](Style s) {
        s.width = Size::fraction(1);
        s.height = Size::fraction(1);
        s.background = tovu_gfx::Paint::solid(kBackground);
        return s;
      })
      .show([](Ui& page) {
        tovu_ui::Senses drags;
        drags.click = drags.drag = drags.hover = true;
        const tovu_ui::Response bar = page.row()
                                          .style([](Style s) {
                                            s.width = Size::fraction(1);
                                            s.min_height = 32;
                                            s.padding = {0, 12, 0, 12};
                                            s.align_items = tovu_ui::style::Align::Center;
                                            s.background = tovu_gfx::Paint::solid(kBar);
                                            return s;
                                          })
                                          .senses(drags)
                                          .show([](Ui& row) { row.label("shell scene"); });
        if (bar.drag_started) page.drag_window();

        page.row()
            .style([](Style s) {
              s.padding = {24, 24, 24, 24};
              s.gap = 16;
              return s;
            })
            .show([](Ui& row) {
              for (int i = 1; i <= 3; ++i) {
                tovu_ui::Senses senses;
                senses.hover = senses.click = true;
                const Ui box = row.with_scope(tovu_ui::Id::with(row.scope, i));
                const tovu_ui::Response pressed =
                    box.canvas()
                        .name("box " + std::to_string(i))
                        .senses(senses)
                        .style([](Style s) {
                          s.width = Size::fixed(60);
                          s.height = Size::fixed(40);
                          return s;
                        })
                        .node()
                        .show_painted([](tovu_ui::ui::UiCanvas& c, tovu_core::geom::Rect rect,
                                         const tovu_ui::Response& r) {
                          c.canvas.fill(tovu_gfx::Paint::solid(r.hovered ? kHover : kBox),
                                        tovu_gfx::Shape{rect});
                        });
                if (pressed.clicked) say("click box " + std::to_string(i));
              }
            });
      });
}

// Reports the events that reach the UI and each frame, then hands them on.
class Reporting final : public tovu_platform::WindowHandler {
 public:
  Reporting(tovu::UiHandler& inner, const LoopCounters& counters)
      : inner_(inner), counters_(counters) {}

  std::uint8_t claim(const tovu_platform::Event& e) override { return inner_.claim(e); }
  void event(const tovu_platform::Event& e, tovu_platform::Duration t) override {
    if (const auto* p = std::get_if<input::Paste>(&e)) say("paste " + p->text);
    if (const auto* k = std::get_if<input::KeyDown>(&e)) {
      if (k->key.kind == input::KeyKind::Character) {
        say(std::string("key ") + (k->modifiers.cmd ? "cmd+" : "") +
            static_cast<char>(k->key.character));
      }
    }
    if (const auto* p = std::get_if<input::PointerPressed>(&e)) {
      if (p->button == input::PointerButton::primary()) {
        say("press " + std::to_string(static_cast<int>(p->position.x)) + " " +
            std::to_string(static_cast<int>(p->position.y)));
      }
    }
    if (const auto* r = std::get_if<input::PointerReleased>(&e)) {
      say("release " + std::to_string(static_cast<int>(r->position.x)) + " " +
          std::to_string(static_cast<int>(r->position.y)));
    }
    inner_.event(e, t);
  }
  tovu_platform::FrameOutput frame(const tovu_platform::FrameParams& p,
                                   tovu_platform::Frame& f) override {
    // The shell counts a frame's bytes when it presents them: the previous frame's are known.
    if (counters_.frames > 1) say("presented " + std::to_string(counters_.present_bytes));
    auto out = inner_.frame(p, f);
    say("frame " + std::to_string(counters_.frames) + " waits " +
        std::to_string(counters_.wait_returns) + " size " + std::to_string(p.width) + "x" +
        std::to_string(p.height) + " max " + (p.window.maximized ? "1" : "0"));
    return out;
  }
  std::optional<tovu_ui::CursorShape> cursor_override(
      const tovu_platform::FrameParams& p) override {
    return inner_.cursor_override(p);
  }

 private:
  tovu::UiHandler& inner_;
  const LoopCounters& counters_;
};

}  // namespace

int main() {
  tovu_platform::WakeHandle wake;
  // A worker thread that wakes the loop when the test says so.
  std::thread([w = wake] {
    for (std::string line; std::getline(std::cin, line);) {
      if (line == "animate") g_animate = true;
      if (line.rfind("push ", 0) == 0) {
        std::istringstream in(line.substr(5));
        std::string from;
        Pushed p;
        in >> from >> p.server_x >> p.server_y >> p.x >> p.y;
        p.touch = from == "touch";
        const std::lock_guard lock(g_pushed_lock);
        g_pushed = p;
      }
      if (line == "wake" || line == "animate" || line.rfind("push ", 0) == 0) w.wake();
    }
  }).detach();

  tovu::ResizeBorder border;
  border.width = kBorder;
  border.window_size = {480, 300};
  tovu::UiHandler ui(tovu_ui::Context::with_theme(tovu_ui::style::Theme::dark()), build, border);
  LoopCounters counters;
  Reporting reporting(ui, counters);
  tovu_platform::WindowConfig config;
  config.title = "shell-scene";
  config.size = border.window_size;
  config.native_title_bar = false;
  config = std::move(config).with_wake_handle(wake);
  auto result = tovu_platform::window_backend::run(std::move(config), reporting, &counters);
  if (!result) {
    say("error " + result.error().debug());
    return 1;
  }
  say("end frames " + std::to_string(counters.frames) + " waits " +
      std::to_string(counters.wait_returns));
  return 0;
}
