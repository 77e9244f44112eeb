#pragma once

#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "tovu_core/id.h"

namespace tovu_ui::overlay {

using tovu_core::Id;

// One open overlay as it registered in the current pass.
struct OverlayRecord {
  std::optional<Id> anchor;  // the widget that opened it
  std::optional<Id> parent;  // the overlay it was opened from
  Id id;
  bool modal = false;
  bool dismiss_on_outside_press = false;
  bool close_on_escape = false;
};

// Whether an id is a node of a finished frame.
using IdPresent = std::function<bool(Id)>;

// The open overlays, bottom to top, and the ones dismissed and not yet told.
struct OverlayState {
  std::vector<OverlayRecord> records;
  std::vector<Id> dismissed;
  std::vector<std::pair<Id, std::optional<Id>>> focus_before;

  // Lists the overlay as dismissed (once), then every overlay opened from it, recursively.
  void dismiss_with_children(Id id);
  // A pointer press or touch start hit the node whose id and ancestors' ids are `hit_chain`
  // (hit node first; empty when nothing was hit): the top-most overlay that closes on outside
  // presses goes when the press is not its own, then its parents the same way. A modal above
  // them keeps everything below it open.
  void press_at(std::span<const Id> hit_chain);
  // Whether the press belongs to the overlay: its anchor, inside it, or inside an overlay
  // opened from it.
  bool press_belongs_to(const OverlayRecord& record, std::span<const Id> hit_chain) const;
  // The top-most modal or Escape-closing overlay takes the key and closes when it closes on
  // Escape. False when no overlay takes it.
  bool escape_pressed();
  // Where focus was before the overlay opened; none forgets it.
  void remember_focus(Id overlay, std::optional<Id> focused);

 private:
  const OverlayRecord* record_of(Id id) const;
  bool belongs(const OverlayRecord& record, std::span<const Id> hit_chain, std::size_t depth) const;
};

// Record selections, each in record order.
// Records whose anchor is not a node of the finished frame.
std::vector<Id> anchors_gone(const std::vector<OverlayRecord>& records, const IdPresent& present);
// Records a loss of window focus closes: not modal and closed by an outside press.
std::vector<Id> closed_by_focus_loss(const std::vector<OverlayRecord>& records);
// Records opened from `parent`.
std::vector<Id> children_of(const std::vector<OverlayRecord>& records, Id parent);

}  // namespace tovu_ui::overlay
