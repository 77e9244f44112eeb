#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "tovu_ui/id_scope.h"

namespace tovu_ui::interaction {

// A focus move asked for during a frame, carried out when the frame ends.
struct FocusRequest {
  enum class Kind : std::uint8_t { Focus = 0, Next = 1, Previous = 2, Clear = 3 };
  Kind kind = Kind::Clear;
  Id id{};  // Focus only

  static constexpr FocusRequest focus(Id id) { return {Kind::Focus, id}; }
  static constexpr FocusRequest next() { return {Kind::Next, {}}; }
  static constexpr FocusRequest previous() { return {Kind::Previous, {}}; }
  static constexpr FocusRequest clear() { return {Kind::Clear, {}}; }

  friend constexpr bool operator==(const FocusRequest&, const FocusRequest&) = default;
};

struct FocusState {
  std::optional<Id> focused;
  std::optional<Id> previous;  // the focus at the end of the previous pass
  std::optional<FocusRequest> request;

  // Settles the focus against the finished frame's focusable ids, in tab order, and takes the
  // pending request.
  void end_frame(std::span<const Id> focusables);
};

}  // namespace tovu_ui::interaction
