#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tovu_core/geom/vec2.h"
#include "tovu_platform/wake_handle.h"

namespace tovu_platform {

using tovu_core::geom::Vec2;

// RGBA, four bytes a pixel, rows top to bottom.
struct Icon {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct WindowConfig {
  std::string title = "tovu";
  std::optional<std::string> app_id;  // the X11 window class
  std::optional<Icon> icon;
  Vec2 size{800, 600};  // inner size, logical pixels
  std::optional<Vec2> min_size;
  std::optional<WakeHandle> wake_handle;
  bool resizable = true;
  bool native_title_bar = true;
  bool keep_native_buttons = false;

  WindowConfig with_app_id(std::string id) &&;
  WindowConfig with_icon(Icon icon) &&;
  WindowConfig with_wake_handle(WakeHandle handle) &&;
};

}  // namespace tovu_platform
