/*
 * Resolves the wanted folder once, then each candidate in turn until one matches; an empty list
 * gives false.
 */
#include "launch/running_games.h"

#include "steam/files.h"

namespace orvik::launch {

bool is_running_in(std::span<const std::filesystem::path> folders,
                   const std::filesystem::path& folder) {
  const std::filesystem::path target = steam::canonical_or_given(folder);
  for (const auto& f : folders) {
    if (steam::canonical_or_given(f) == target) return true;
  }
  return false;
}

}  // namespace orvik::launch
