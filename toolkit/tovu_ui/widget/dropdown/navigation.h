#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tovu_ui::widget::dropdown {

using Duration = std::chrono::nanoseconds;

// How long typed letters keep adding to one type-ahead prefix.
inline constexpr Duration kTypeAheadWindow = std::chrono::seconds(1);

// The label of the option at a visible position.
using PositionLabel = std::function<std::string(std::size_t)>;

// Typed text without control characters (C0, DEL and C1).
std::string printable_text(std::string_view typed);

// The prefix after this frame's typing: the stored one continued while its last key is at most
// a second old (a clock that went backwards counts as recent), else the typed text alone.
std::string extended_type_ahead(std::string_view prefix, std::optional<Duration> last_key,
                                Duration now, std::string_view typed);

// The first visible position whose label starts with the prefix, searching on from the
// highlight and wrapping. A single character starts past the highlight, and so does one letter
// repeated ("bb" looks for b), so repeating a letter walks its options; a longer prefix keeps a
// highlight that already matches.
std::optional<std::size_t> type_ahead_target(std::size_t visible, std::size_t highlight,
                                             std::string_view prefix, const PositionLabel& label);

}  // namespace tovu_ui::widget::dropdown
