#pragma once

#include <string>
#include <string_view>

#include "tovu_ui/ui/node_builder.h"

namespace tovu_ui::widget {

// Panels are no wider than this, or the room beside the anchor when that is less.
inline constexpr float kTooltipMaxWidth = 320;
// The tooltip layer: above popups and toasts.
inline constexpr std::uint8_t kTooltipLayer = 5;

// A short text shown in a panel above a widget once the pointer has rested on it. Handled once,
// when dropped (or handled explicitly): the anchor is described by the text in every frame, and
// the panel opens when the hover intent says so. The text is read when the tooltip is handled:
// it must live until then (a tooltip used as a statement is handled at its end).
class Tooltip {
 public:
  Tooltip(std::string_view text, ui::Ui ui, const Response& anchor)
      : text(text), ui(std::move(ui)), anchor(anchor) {}
  Tooltip(Tooltip&& other) noexcept
      : text(other.text),
        ui(other.ui),
        anchor(other.anchor),
        shown(std::exchange(other.shown, true)) {}
  Tooltip& operator=(Tooltip&&) = delete;
  ~Tooltip() { handle(); }

  // What the drop does; later calls do nothing.
  void handle();
  // Builds the panel against the anchor's rectangle of the previous frame.
  void add(std::string_view shown_text) const;

  std::string_view text;
  ui::Ui ui;
  Response anchor;
  bool shown = false;
};

// The panel node of a tooltip, placed above the anchor (or below when only there is room) at
// the size it was laid out with in the previous pass. A panel never laid out asks for the pass
// to be built again, so the repeat places it at its measured size.
ui::NodeBuilder tooltip_node(const ui::Ui& ui, Id panel, const Rect& anchor,
                             std::string_view text);

}  // namespace tovu_ui::widget
