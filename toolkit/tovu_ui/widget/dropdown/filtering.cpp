/*
 * Narrows a dropdown's options to those matching a search text. visible_options normalizes the
 * text with search_query and each label with the same lower-casing, then collects matching
 * indices; VisibleOptions translates between option indices and shown positions.
 */
#include "tovu_ui/widget/dropdown/filtering.h"

#include <algorithm>

#include "common/utf8.h"
#include "tovu_text/collection/family_faces.h"
#include "tovu_text/layout/white_space.h"

namespace tovu_ui::widget::dropdown {

namespace utf8 = common::utf8;
using tovu_text::layout::is_white_space;

std::optional<std::size_t> VisibleOptions::position_of(std::size_t option) const {
  if (!filtered) return option < all ? std::optional<std::size_t>(option) : std::nullopt;
  // The binary search relies on the ascending order in which visible_options adds indices. With
  // {2, 5, 9}, option 5 is at position 1 and option 6 has none.
  auto it = std::lower_bound(filtered->begin(), filtered->end(), option);
  if (it == filtered->end() || *it != option) return std::nullopt;
  return static_cast<std::size_t>(it - filtered->begin());
}

std::string search_query(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    utf8::Decoded d = utf8::decode(text, start);
    if (!is_white_space(d.c)) break;
    start += d.length;
  }
  const std::size_t end = tovu_text::layout::trim_trailing_white_space(text, start, text.size());
  return tovu_text::collection::lower_case_key(text.substr(start, end - start));
}

VisibleOptions visible_options(std::size_t n, std::string_view search, const LabelSource& label) {
  VisibleOptions out{n, std::nullopt};
  const std::string query = search_query(search);
  // A search of white space alone leaves filtered unset, meaning all options, whereas an empty
  // vector means no match.
  if (query.empty()) return out;
  out.filtered.emplace();
  for (std::size_t i = 0; i < n; ++i) {
    const std::string lower = tovu_text::collection::lower_case_key(label(i));
    if (lower.find(query) != std::string::npos) {
      out.filtered->push_back(static_cast<std::uint32_t>(i));
    }
  }
  return out;
}

}  // namespace tovu_ui::widget::dropdown
