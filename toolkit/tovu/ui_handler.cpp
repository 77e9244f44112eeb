/*
 * Connects one UI context to the window's callbacks. Input goes straight to the context, while a
 * frame runs UI passes until one yields output, then renders it. The optional border answers
 * claims and cursor queries.
 */
#include "tovu/ui_handler.h"

#include <utility>

namespace tovu {

UiHandler::UiHandler(tovu_ui::Context context, FrameCallback callback,
                     std::optional<ResizeBorder> border)
    : context_(std::move(context)), callback_(std::move(callback)), border_(border) {}

std::uint8_t UiHandler::claim(const tovu_platform::Event& event) {
  return border_ ? border_->event(event) : tovu_platform::kNoDirection;
}

void UiHandler::event(const tovu_platform::Event& event, tovu_platform::Duration time) {
  context_.event(event, time);
}

tovu_platform::FrameOutput UiHandler::frame(const tovu_platform::FrameParams& params,
                                            tovu_platform::Frame& frame) {
  tovu_ui::FrameInput input;
  input.time = params.time;
  input.scale = params.scale;
  // Dividing by scale turns pixels into UI units: 1200 pixels at scale 1.5 become 800. Scale must
  // not be zero.
  input.viewport = tovu_core::geom::Rect::from_xywh(
      0, 0, static_cast<float>(params.width) / params.scale,
      static_cast<float>(params.height) / params.scale);
  input.window = params.window;
  std::optional<tovu_ui::FrameOutput> output;
  // A pass may end without output, so the callback can run several times per frame, with the same
  // input.
  while (!output) {
    tovu_ui::ui::Ui root = context_.begin_pass(input);
    if (callback_) callback_(root);
    output = context_.end_pass();
  }
  renderer_.render(*output, frame);
  // Rendering must come first, because this gives the display list away.
  context_.recycle(std::move(output->display_list));
  return std::move(*output);
}

std::optional<tovu_ui::CursorShape> UiHandler::cursor_override(
    const tovu_platform::FrameParams& params) {
  if (!border_) return std::nullopt;
  // The border keeps these values, so later claims use the size last stored here.
  border_->window_size = {static_cast<float>(params.width) / params.scale,
                          static_cast<float>(params.height) / params.scale};
  border_->maximized = params.window.maximized;
  return border_->cursor();
}

}  // namespace tovu
