#pragma once

#include <cstdint>
#include <optional>

#include "tovu_core/input/event.h"
#include "tovu_platform/frame.h"
#include "tovu_platform/wake_handle.h"
#include "tovu_ui/context_state.h"
#include "tovu_ui/frame_output.h"

namespace tovu_platform {

using tovu_core::input::Event;
using tovu_ui::Duration;
using tovu_ui::FrameOutput;

inline constexpr std::uint8_t kNoDirection = 255;

struct Control;

// One frame's place in the world: when, how big in physical pixels, at what scale.
struct FrameParams {
  Duration time{};
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float scale = 1;
  tovu_ui::WindowState window;
};

// What the shell drives for one window.
class WindowHandler {
 public:
  virtual ~WindowHandler() = default;
  // A resize direction when a toolkit-drawn edge takes the event, else kNoDirection.
  virtual std::uint8_t claim(const Event&) { return kNoDirection; }
  virtual void event(const Event& event, Duration time) = 0;
  // Builds one frame, renders it into `frame` and fills its damage.
  virtual FrameOutput frame(const FrameParams& params, Frame& frame) = 0;
  // A cursor that replaces the frame's.
  virtual std::optional<tovu_ui::CursorShape> cursor_override(const FrameParams&) {
    return std::nullopt;
  }
};

}  // namespace tovu_platform
