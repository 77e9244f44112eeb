#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "tovu/error.h"
#include "tovu/ui_handler.h"
#include "tovu_platform/config.h"
#include "tovu_ui/style/theme.h"

namespace tovu {

// A program with one window.
struct App {
  std::optional<tovu_ui::style::Theme> theme;
  tovu_platform::WindowConfig config;
  std::optional<float> resize_border;
  tovu_platform::WakeHandle wake_handle;

  App icon(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) &&;
  App with_theme(tovu_ui::style::Theme theme) &&;

  // Runs the window on this thread until it closes.
  std::expected<void, Error> run_ui(FrameCallback callback) &&;

  // The toolkit-drawn border, present only for a resizable window without the system's title
  // bar.
  std::optional<ResizeBorder> border() const;
};

}  // namespace tovu
