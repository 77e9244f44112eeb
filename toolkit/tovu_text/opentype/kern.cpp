/*
 * Finds which subtables of a kern table hold usable pairs, then looks up a glyph pair's adjustment
 * in them. Parsing copies no pairs: it keeps offsets into the font and, for sorted pairs, an index
 * by left glyph, so look-ups must be given the same font bytes. A look-up walks the subtables in
 * table order, bisects each one's pairs and folds the values found into one running value.
 */
#include "tovu_text/opentype/kern.h"

#include <algorithm>

namespace tovu_text::opentype {

namespace {

// The index of where each left glyph's pairs start, or empty when the keys are out of order.
std::vector<std::uint16_t> index_by_left(Bytes pairs, std::uint16_t count) {
  std::vector<std::uint16_t> first;
  if (count == 0) return first;
  std::uint32_t previous = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // A pair takes six bytes: left glyph, right glyph, value. The first four read as one number
    // order pairs by left, then right.
    const std::uint32_t key = u32_unchecked(pairs.data() + 6 * i);
    if (i > 0 && key < previous) return {};
    previous = key;
  }
  const std::size_t last_left = u16_unchecked(pairs.data() + 6 * (count - 1));
  // One entry for each left glyph from 0 to last_left, and one more to end the last run.
  first.assign(last_left + 2, 0);
  // first[l] is the number of pairs whose left glyph is below l.
  std::size_t at = 0;
  // Left glyphs 2, 2, 5 give 0, 0, 0, 2, 2, 2, 3: glyph 2 has pairs [0, 2), glyph 5 has [2, 3),
  // and glyph 3 has an empty run. `at` never goes back, so the pairs are walked once.
  for (std::size_t left = 0; left <= last_left + 1; ++left) {
    while (at < count && u16_unchecked(pairs.data() + 6 * at) < left) ++at;
    first[left] = static_cast<std::uint16_t>(at);
  }
  return first;
}

// The first pair in [lo, hi) whose key is not below `key`, or `hi`.
std::size_t lower_bound_pair(Bytes pairs, std::size_t lo, std::size_t hi, std::uint32_t key) {
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    if (u32_unchecked(pairs.data() + 6 * mid) < key) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

}  // namespace

std::expected<Kern, FontError> Kern::parse(Bytes font, std::size_t start, std::size_t end) {
  constexpr Tag tag("kern");
  // The order of the tests matters: `end - start` would wrap if start were above end.
  if (start > end || end > font.size() || end - start < 4) {
    return std::unexpected(FontError::truncated(tag));
  }
  Bytes t = font.subspan(start, end - start);
  Kern kern;
  // Only the version 0 header is read; the 32-bit header variant gives no kerning.
  if (u16_unchecked(&t[0]) != 0) return kern;
  std::uint16_t count = u16_unchecked(&t[2]);
  std::size_t at = 4;
  for (std::uint16_t i = 0; i < count; ++i) {
    if (at > t.size() || t.size() - at < 6) return std::unexpected(FontError::truncated(tag));
    std::size_t length = u16_unchecked(&t[at + 2]);
    std::uint16_t coverage = u16_unchecked(&t[at + 4]);
    if (coverage < 256) {
      // Format 0: the subtable's length field is unreliable in the wild (it overflows 16
      // bits), so the pair count decides where the next subtable starts.
      auto pairs = read_u16_at(t, at + 6);
      if (!pairs) return std::unexpected(FontError::truncated(tag));
      std::size_t pairs_start = at + 14;
      // With `at` at 4 and three pairs, the pairs start at 18 and the next subtable at 36.
      std::size_t next = pairs_start + 6 * std::size_t{*pairs};
      if (next > t.size()) return std::unexpected(FontError::truncated(tag));
      // Bit 0 set means horizontal; bits 1 and 2, minimum values and cross-stream, must be clear.
      // Other subtables are stepped over.
      if ((coverage & 7) == 1) {
        kern.subtables.push_back({start + pairs_start, start + next, *pairs, (coverage & 0x08) != 0,
                                  index_by_left(t.subspan(pairs_start), *pairs)});
      }
      at = next;
    } else {
      // Without a lower limit, a length of 0 would leave `at` on the same subtable.
      if (length < 6) {
        return std::unexpected(
            FontError::malformed(tag, "subtable length is shorter than its header"));
      }
      // This may pass the table's end; the test at the top of the loop catches it before the next
      // header is read.
      at += length;
    }
  }
  return kern;
}

std::int16_t Kern::pair_value(Bytes font, GlyphId left, GlyphId right) const {
  std::uint32_t key = (std::uint32_t{left} << 16) | right;
  std::int32_t value = 0;
  for (const PairListSubtable& s : subtables) {
    // A range that does not fit the font given is skipped. Within it, parse has set six bytes for
    // each pair, which the unchecked reads below rely on.
    if (s.pairs_start > s.pairs_end || s.pairs_end > font.size()) continue;
    Bytes pairs = font.subspan(s.pairs_start, s.pairs_end - s.pairs_start);
    std::size_t lo = 0, hi = s.pair_count;
    if (!s.first_pair_of_left.empty()) {
      // The left glyph is above the last one with pairs; the value from earlier subtables stands.
      if (std::size_t{left} + 1 >= s.first_pair_of_left.size()) continue;
      lo = s.first_pair_of_left[left];
      hi = s.first_pair_of_left[left + 1];
    }
    std::size_t at = lower_bound_pair(pairs, lo, hi, key);
    // `at` is compared with `hi` first, as it may stand one past the last pair.
    if (at >= hi || u32_unchecked(pairs.data() + 6 * at) != key) continue;
    const auto v = static_cast<std::int16_t>(u16_unchecked(pairs.data() + 6 * at + 4));
    // Clamping at each step makes the order count: 30000, 10000, then -100 gives 32667, not the
    // clamped total. An override drops the sum so far, and later subtables add to it again.
    value = s.override_values ? v : std::clamp(value + v, -32768, 32767);
  }
  return static_cast<std::int16_t>(value);
}

std::int16_t Kern::pair_value_plain(Bytes font, GlyphId left, GlyphId right) const {
  std::uint32_t key = (std::uint32_t{left} << 16) | right;
  std::int32_t value = 0;
  for (const PairListSubtable& s : subtables) {
    if (s.pairs_start > s.pairs_end || s.pairs_end > font.size()) continue;
    Bytes pairs = font.subspan(s.pairs_start, s.pairs_end - s.pairs_start);
    std::size_t lo = 0;
    std::size_t hi = s.pair_count;
    bool abandoned = false;
    while (lo < hi) {
      std::size_t mid = lo + (hi - lo) / 2;
      auto k = read_u32_at(pairs, 6 * mid);
      // A failed read gives up this subtable only, keeping the value so far.
      if (!k) {
        abandoned = true;
        break;
      }
      if (*k < key) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    if (abandoned || lo >= s.pair_count) continue;
    auto k = read_u32_at(pairs, 6 * lo);
    auto v = read_i16_at(pairs, 6 * lo + 4);
    if (!k || !v || *k != key) continue;
    value = s.override_values ? *v : std::clamp(value + *v, -32768, 32767);
  }
  return static_cast<std::int16_t>(value);
}

}  // namespace tovu_text::opentype
