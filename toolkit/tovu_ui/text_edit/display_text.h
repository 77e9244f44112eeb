#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovu_ui/text_edit/edit_state.h"

namespace tovu_ui::text_edit {

// A composition as it is shown: its text begins at display offset `start`.
struct ShownComposition {
  std::optional<TextRange> cursor;
  std::string text;
  std::size_t start = 0;
};

// The text as a field shows it: bullets for a masked field, the composition at the caret.
// Offsets into `shown()` are display offsets; offsets into the field's text are text offsets.
class DisplayText {
 public:
  // One bullet (U+2022) per grapheme cluster of a masked text.
  static constexpr std::string_view kBullet = "\u2022";

  // Borrows `text` when it is shown unchanged: keep it alive and unchanged while this is used.
  static DisplayText create(std::string_view text, const EditState& state);

  std::string_view shown() const { return owned_ ? std::string_view(*owned_) : borrowed_; }
  bool masked() const { return boundaries.has_value(); }

  // An offset at the composition's start stays before it.
  std::size_t display_offset(std::size_t text_offset) const;
  // Inside the composition: its start; inside a bullet: the start of the bullet's cluster.
  std::size_t text_offset(std::size_t display_offset) const;

  std::optional<ShownComposition> composition;
  std::optional<std::vector<std::size_t>> boundaries;  // the real text's, when masked

 private:
  std::size_t masked_offset(std::size_t text_offset) const;

  std::string_view borrowed_;
  std::optional<std::string> owned_;
};

}  // namespace tovu_ui::text_edit
