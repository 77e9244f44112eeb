#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "tovu_ui/tests/ui/ui_harness.h"

namespace tovu_ui::widget::testing {

using ui::Ui;
using ui::testing::milliseconds;
namespace input = tovu_core::input;

// A window of real layout: widgets are built, laid out and answered as on screen.
struct WidgetScreen : ui::testing::Screen {
  explicit WidgetScreen(Rect viewport = Rect::from_xywh(0, 0, 800, 600)) : viewport(viewport) {
    layout = nullptr;
    state().pieces = std::make_unique<FramePieces>();
  }

  FrameOutput frame(int ms, const std::function<void(Ui&)>& build) {
    for (;;) {
      Ui root = ctx.begin_pass(FrameInput{milliseconds(ms), viewport, 1, window});
      ++passes_built;
      build(root);
      if (std::optional<FrameOutput> out = ctx.end_pass()) return std::move(*out);
    }
  }
  // Enough frames for every rectangle read during building to settle.
  void settle(int ms, const std::function<void(Ui&)>& build) {
    frame(ms, build);
    frame(ms + 1, build);
  }
  std::optional<Rect> rect(Id id) { return retained().rect_of(id); }
  // The nodes of the last frame under the one with `id`, in order.
  std::vector<const frame::Node*> children(Id id) {
    std::vector<const frame::Node*> out;
    for (NodeIndex i : node(id.value).children) out.push_back(&retained().tree.nodes.at(i));
    return out;
  }
  // The non-root nodes of the last frame.
  std::vector<const frame::Node*> nodes() {
    std::vector<const frame::Node*> out;
    for (const frame::Node& n : retained().tree.nodes) {
      if (n.parent) out.push_back(&n);
    }
    return out;
  }
  const tovu_text::layout::TextLayout* text_layout(Id id) {
    const frame::RetainedFrame& f = retained();
    const auto& l = f.text_layouts.at(*f.index_of(id));
    return l ? &*l : nullptr;
  }

  Rect viewport;
};

}  // namespace tovu_ui::widget::testing
