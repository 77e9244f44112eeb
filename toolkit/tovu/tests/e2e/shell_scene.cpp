// A small window for the end-to-end tests: it reports on stdout what the shell hands the UI,
// one line each, and quits on Ctrl+Q.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <variant>

#include "tovu/ui_handler.h"
#include "tovu_platform/window_backend/application.h"
#include "tovu_ui/style/theme.h"

namespace {

namespace input = tovu_core::input;
using tovu_platform::window_backend::LoopCounters;

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// Reports the events that reach the UI, then hands them on.
class Reporting final : public tovu_platform::WindowHandler {
 public:
  Reporting(tovu::UiHandler& inner, tovu_platform::WakeHandle wake)
      : inner_(inner), wake_(std::move(wake)) {}

  std::uint8_t claim(const tovu_platform::Event& e) override { return inner_.claim(e); }
  void event(const tovu_platform::Event& e, tovu_platform::Duration t) override {
    if (const auto* p = std::get_if<input::Paste>(&e)) say("paste " + p->text);
    if (const auto* k = std::get_if<input::KeyDown>(&e)) {
      if (k->key.kind == input::KeyKind::Character) {
        char32_t c = k->key.character;
        say(std::string("key ") + (k->modifiers.cmd ? "cmd+" : "") + static_cast<char>(c));
        // A worker thread's wake, once the key's own frames are done, for the one-frame check.
        if (c == U'w' && !k->modifiers.cmd) {
          std::thread([w = wake_] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            say("waking");
            w.wake();
          }).detach();
        }
      }
    }
    if (const auto* r = std::get_if<input::PointerReleased>(&e)) {
      say("release " + std::to_string(static_cast<int>(r->position.x)));
    }
    inner_.event(e, t);
  }
  tovu_platform::FrameOutput frame(const tovu_platform::FrameParams& p,
                                   tovu_platform::Frame& f) override {
    auto out = inner_.frame(p, f);
    say("frame " + std::to_string(++frames_));
    return out;
  }
  std::uint8_t cursor_override(const tovu_platform::FrameParams& p) override {
    return inner_.cursor_override(p);
  }
  void message(tovu_platform::Message m, tovu_platform::Control& c) override {
    inner_.message(std::move(m), c);
  }

 private:
  tovu::UiHandler& inner_;
  tovu_platform::WakeHandle wake_;
  int frames_ = 0;
};

}  // namespace

int main() {
  tovu_platform::WakeHandle wake;
  auto context = tovu_ui::Context::with_theme(tovu_ui::style::Theme::dark());
  tovu::UiHandler ui(std::move(context), [](tovu_ui::ui::Ui& root) {
    tovu_ui::interaction::Shortcut quit{{false, false, false, true}, input::Key::from_char(U'q')};
    if (root.shortcut(quit)) root.quit();
  }, std::nullopt);
  Reporting reporting(ui, wake);
  tovu_platform::WindowConfig config;
  config.title = "shell-scene";
  config.size = {320, 200};
  config = std::move(config).with_wake_handle(wake);
  LoopCounters counters;
  auto result = tovu_platform::window_backend::run(std::move(config), reporting, &counters);
  if (!result) {
    say("error " + result.error().debug());
    return 1;
  }
  say("end frames " + std::to_string(counters.frames) + " waits " +
      std::to_string(counters.wait_returns));
  return 0;
}
