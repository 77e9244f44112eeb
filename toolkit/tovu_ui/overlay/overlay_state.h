#pragma once

#include <functional>
#include <optional>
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
};

// Record selections, each in record order.
// Records whose anchor is not a node of the finished frame.
std::vector<Id> anchors_gone(const std::vector<OverlayRecord>& records, const IdPresent& present);
// Records a loss of window focus closes: not modal and closed by an outside press.
std::vector<Id> closed_by_focus_loss(const std::vector<OverlayRecord>& records);
// Records opened from `parent`.
std::vector<Id> children_of(const std::vector<OverlayRecord>& records, Id parent);

}  // namespace tovu_ui::overlay
