#pragma once

namespace tovu_ui {

// What input a node takes. Hit targets carry the same flags.
struct Senses {
  bool click = false;
  bool drag = false;
  bool hover = false;
  bool focus = false;
  bool scroll = false;

  // A node that only takes focus is transparent to the pointer.
  constexpr bool takes_pointer() const { return click || drag || hover || scroll; }

  friend constexpr bool operator==(const Senses&, const Senses&) = default;
};

}  // namespace tovu_ui
