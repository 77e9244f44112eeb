#pragma once

// The save-swap journal: which instance's save is swapped into the game's save folder, where
// that save lives otherwise, whether the player's usual save was parked, and how far the swap
// got. Four "key value" lines, always in this order:
//
//   instance My Level Pack
//   save /path/to/instances/My Level Pack/save
//   had-usual yes
//   state swapped-in

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "fs/files.h"
#include "instance_name.h"

namespace orvik::instances {

enum class SwapState { SwappingIn, SwappedIn, SwappingOut };

std::string_view swap_state_text(SwapState state);

struct SwapLock {
  InstanceName instance;
  std::filesystem::path save;
  bool had_usual = false;
  SwapState state = SwapState::SwappingIn;

  // No journal is not an error. A journal that is not UTF-8, lacks a field or holds an
  // invalid one is ("bad swap lock {path}"). The last line of a key wins.
  static std::expected<std::optional<SwapLock>, orvik::fs::IoError> read(
      const std::filesystem::path& path);
  // Through "<journal>.partial", flushed and renamed into place; the journal's name ends in
  // ".lock", so that is its extension replaced by "lock.partial".
  std::expected<void, orvik::fs::IoError> write(const std::filesystem::path& path) const;

  std::string to_text() const;
  static std::expected<SwapLock, orvik::fs::IoError> from_text(std::string_view text,
                                                               const std::filesystem::path& path);

  friend bool operator==(const SwapLock&, const SwapLock&) = default;
};

}  // namespace orvik::instances
