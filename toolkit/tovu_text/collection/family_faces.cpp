/*
 * Gives families their case-blind lookup key and picks a family's face for a query by handing the
 * faces' weights and styles to the shared matching routine.
 */
#include "tovu_text/collection/family_faces.h"

#include <array>
#include <span>

#include "common/unicode_case.h"
#include "common/utf8.h"
#include "tovu_text/collection/font_matching.h"

namespace tovu_text::collection {

std::string lower_case_key(std::string_view name) {
  std::string key;
  key.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    auto d = common::utf8::decode(name, i);
    i += d.length;
    // One character can lower-case to several: U+0130 becomes i followed by U+0307.
    char32_t out[3];
    int n = common::to_lower_full(d.c, out);
    for (int k = 0; k < n; ++k) common::utf8::append(key, out[k]);
  }
  return key;
}

const Face* FamilyFaces::best_face(const FontQuery& query) const {
  // Font selection asks this for every text unit: families small enough stay on the stack.
  using Candidate = std::pair<std::uint16_t, FontStyle>;
  constexpr std::size_t kOnStack = 16;
  std::array<Candidate, kOnStack> on_stack;
  std::vector<Candidate> on_heap;
  std::span<Candidate> candidates;
  if (faces.size() <= kOnStack) {
    candidates = std::span(on_stack).first(faces.size());
  } else {
    on_heap.resize(faces.size());
    candidates = on_heap;
  }
  // Candidates keep the order of `faces`, so the matched index serves for both. The pointer
  // returned goes into that vector and may not outlive a change to it.
  for (std::size_t k = 0; k < faces.size(); ++k) candidates[k] = {faces[k].weight, faces[k].style};
  auto i = best_match_index(candidates, query.weight, query.style);
  return i ? &faces[*i] : nullptr;
}

}  // namespace tovu_text::collection
