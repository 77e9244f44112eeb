#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "tovu_ui/ui/node_builder.h"

namespace tovu_ui::widget {

// Panels are no wider than this, or the room beside the anchor when that is less.
inline constexpr float kTooltipMaxWidth = 320;
// The tooltip layer: above popups and toasts.
inline constexpr std::uint8_t kTooltipLayer = 5;

// A tooltip's own copy of its text: inline while it is short, as tooltips are, so a warm frame
// copies it without allocating.
class TooltipText {
 public:
  explicit TooltipText(std::string_view text) { assign(text); }
  TooltipText(const TooltipText& other) { assign(other.view()); }
  TooltipText& operator=(const TooltipText& other) {
    if (this != &other) assign(other.view());
    return *this;
  }
  std::string_view view() const {
    return size_ <= kInline ? std::string_view(inline_.data(), size_) : std::string_view(long_);
  }

 private:
  static constexpr std::size_t kInline = 120;
  void assign(std::string_view text) {
    size_ = text.size();
    if (size_ <= kInline) {
      std::copy(text.begin(), text.end(), inline_.begin());
      long_.clear();
    } else {
      long_.assign(text);
    }
  }
  std::array<char, kInline> inline_{};
  std::size_t size_ = 0;
  std::string long_;
};

// A short text shown in a panel above a widget once the pointer has rested on it. Handled once,
// when dropped (or handled explicitly): the anchor is described by the text in every frame, and
// the panel opens when the hover intent says so. The tooltip keeps a copy of its text, so one
// kept past the statement that made it reads nothing freed.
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

  TooltipText text;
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
