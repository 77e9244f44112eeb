#pragma once

#include <functional>
#include <optional>

#include "tovu/frame_render.h"
#include "tovu/resize_border.h"
#include "tovu_platform/control.h"
#include "tovu_ui/context.h"
#include "tovu_ui/ui/ui.h"

namespace tovu {

using FrameCallback = std::function<void(tovu_ui::ui::Ui&)>;

// The window handler over a UI context: input goes to the context, frames are built by the
// program's callback and rendered by damage.
class UiHandler final : public tovu_platform::WindowHandler {
 public:
  UiHandler(tovu_ui::Context context, FrameCallback callback,
            std::optional<ResizeBorder> border);

  std::uint8_t claim(const tovu_platform::Event& event) override;
  void event(const tovu_platform::Event& event, tovu_platform::Duration time) override;
  tovu_platform::FrameOutput frame(const tovu_platform::FrameParams& params,
                                   tovu_platform::Frame& frame) override;
  std::optional<tovu_ui::CursorShape> cursor_override(
      const tovu_platform::FrameParams& params) override;

  tovu_ui::Context& context() { return context_; }

 private:
  tovu_ui::Context context_;
  FrameCallback callback_;
  FrameRenderer renderer_;
  std::optional<ResizeBorder> border_;
};

}  // namespace tovu
