#pragma once

#include <vector>

#include "tovu_gfx/display/draw_cmd.h"

namespace tovu_gfx {

// The recorded drawing of a frame; the renderer starts from a uniform scale by `scale`.
struct DisplayList {
  std::vector<DrawCmd> commands;
  float scale = 1;  // device pixels per logical pixel

  friend bool operator==(const DisplayList&, const DisplayList&) = default;
};

}  // namespace tovu_gfx
