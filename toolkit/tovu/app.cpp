/*
 * Turns the settings gathered in App into a running window: run_ui builds the UI context and its
 * handler, then gives both the handler and the window's configuration to the platform loop. The
 * methods that consume the App return it moved, so calls can be chained.
 */
#include "tovu/app.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "tovu_platform/window_backend/application.h"

namespace tovu {

App App::icon(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) && {
  config = std::move(config).with_icon({std::move(rgba), width, height});
  return std::move(*this);
}

App App::with_theme(tovu_ui::style::Theme t) && {
  theme = std::move(t);
  return std::move(*this);
}

std::optional<ResizeBorder> App::border() const {
  if (!resize_border || config.native_title_bar || !config.resizable) return std::nullopt;
  ResizeBorder b;
  // NaN is handled apart because std::max would pass it through as its first argument.
  b.width = std::isnan(*resize_border) ? 0.0f : std::max(*resize_border, 0.0f);
  b.window_size = config.size;
  return b;
}

std::expected<void, Error> App::run_ui(FrameCallback callback) && {
  tovu_ui::style::Theme start = theme ? *theme : tovu_ui::style::Theme::dark();
  tovu_ui::Context context = tovu_ui::Context::with_theme(std::move(start));
  const char* reduced = std::getenv("TOVU_REDUCED_MOTION");
  if (reduced && std::strcmp(reduced, "1") == 0) {
    context.shared().lend_mut("App::run_ui",
                              [](tovu_ui::ContextState& s) { s.reduced_motion = true; });
  }
  // border() reads config, so it must run before the next line moves config away.
  UiHandler handler(std::move(context), std::move(callback), border());
  tovu_platform::WindowConfig cfg = std::move(config).with_wake_handle(wake_handle);
  auto result = tovu_platform::window_backend::run(std::move(cfg), handler);
  theme.reset();
  if (!result) return std::unexpected(Error{std::move(result.error())});
  return {};
}

}  // namespace tovu
