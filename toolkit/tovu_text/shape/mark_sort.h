#pragma once

// Orders a run of marks by a key, keeping equal keys in order, as a stable sort does. Real
// text's runs of marks are short and insertion needs no buffer; a long run, which only a
// hostile text has, would make insertion quadratic and takes the library's sort.

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace tovu_text::shape {

template <class It, class Key>
void stable_sort_marks(It first, It last, Key key) {
  constexpr std::ptrdiff_t kShortRun = 32;
  if (last - first > kShortRun) {
    std::stable_sort(first, last, [&](const auto& a, const auto& b) { return key(a) < key(b); });
    return;
  }
  for (It k = first; k != last; ++k) {
    auto moving = std::move(*k);
    const auto moving_key = key(moving);
    It j = k;
    for (; j != first && key(*std::prev(j)) > moving_key; --j) *j = std::move(*std::prev(j));
    *j = std::move(moving);
  }
}

}  // namespace tovu_text::shape
