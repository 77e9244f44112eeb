#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "tovu_ui/ui/ui.h"
#include "tovu_ui/widget/frame_decision.h"

namespace tovu_ui::widget {

using tovu_core::input::NamedKey;

// Claims a key for the rest of the frame: widgets built later no longer see it.
void claim_key(const ui::Ui& ui, NamedKey key);

// The navigation keys of one frame over a group with focus on item f of n.
struct RovingKeys {
  bool next = false;
  bool previous = false;
  bool home = false;
  bool end = false;
};

// Where the keys move the focus item: next and previous wrap; next beats previous, and both
// beat Home and End.
std::optional<std::size_t> roving_step(std::size_t focused, std::size_t n, RovingKeys keys);

// The item of a group this frame's keys or clicks picked: the keys (decided once per frame,
// while focus is on an item) before the highest clicked item. A key pick claims the group's
// navigation keys and moves visible focus to the picked item. A repeated pass of the frame
// replays the key pick, marked replayed, and sees no clicks.
Decided<std::optional<std::size_t>> index_picked_by(const ui::Ui& ui, Id group,
                                                    std::span<const Id> items,
                                                    bool horizontal_keys_only);

}  // namespace tovu_ui::widget
