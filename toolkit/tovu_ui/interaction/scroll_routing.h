#pragma once

#include <span>
#include <vector>

#include "tovu_ui/interaction/hit_test.h"

namespace tovu_ui::interaction {

// The share of a scroll movement one scroll area takes.
struct ScrollPart {
  Id id{};
  Vec2 amount{};

  friend bool operator==(const ScrollPart&, const ScrollPart&) = default;
};

// Splits `amount` over the chain, innermost first: each scroll area takes what its room allows,
// anything that is not a scroll area takes all that is left. Only non-zero parts are listed;
// what no area can take is dropped.
std::vector<ScrollPart> divide_along_chain(std::span<const HitTarget* const> chain, Vec2 amount);

}  // namespace tovu_ui::interaction
