/*
 * Puts the glyphs of one Indic syllable into their final order once substitution has shown which
 * forms the font made. It first settles where the base is, then moves pre-base matras, the reph
 * and a pre-base consonant in that order. The moves are judged by the category, position and
 * ligature flags in the glyphs. The base index is corrected when a move shifts it, because the
 * later steps measure from it.
 */
#include "tovu_text/shape/indic_final_reorder.h"

#include <algorithm>

namespace tovu_text::shape {
namespace {

using C = IndicCategory;
using P = IndicPosition;
using unicode::Script;

// Moves infos[from] to `to`, shifting the glyphs between by one.
void move_glyph(std::vector<GlyphInfo>& infos, std::size_t from, std::size_t to) {
  // The glyph ends at index `to` itself: moving 0 to 2 in a b c d gives b c a d.
  auto at = [&](std::size_t i) { return infos.begin() + static_cast<std::ptrdiff_t>(i); };
  if (from < to) {
    std::rotate(at(from), at(from + 1), at(to + 1));
  } else if (to < from) {
    std::rotate(at(to), at(from), at(from + 1));
  }
}

}  // namespace

void final_reorder_syllable(const IndicScriptConfig& config, const IndicMasks& masks,
                            std::optional<GlyphId> virama, GlyphBuffer& buffer, std::size_t start,
                            std::size_t end) {
  // The range is cut to the buffer, and an empty one is left alone.
  end = std::min(end, buffer.size());
  if (start >= end) return;
  auto& info = buffer.infos;
  auto cat = [&](std::size_t i) { return static_cast<C>(info[i].shaper_category); };
  auto pos = [&](std::size_t i) { return static_cast<P>(std::min<int>(info[i].shaper_position, 14)); };
  // A ligature that was split up again does not count as formed.
  auto formed = [&](std::size_t i) { return info[i].ligated && !info[i].multiplied; };
  const bool malayalam_or_tamil =
      config.script == Script::Malayalam || config.script == Script::Tamil;

  // A virama that a ligature gave back is a halant again.
  if (virama) {
    for (std::size_t i = start; i < end; ++i) {
      GlyphInfo& g = info[i];
      if (g.glyph == *virama && g.ligated && g.multiplied) {
        g.shaper_category = static_cast<std::uint8_t>(C::Halant);
        g.ligated = g.multiplied = false;
      }
    }
  }

  // `base` stays at `end` when no glyph has a position of BaseConsonant or later; the steps below
  // allow for that.
  std::size_t base = end;
  for (std::size_t i = start; i < end; ++i) {
    if (pos(i) >= P::BaseConsonant) {
      base = i;
      break;
    }
  }
  // Stays true only while no unformed pre-base form has been found; the last move depends on it.
  // Just the first glyph with the mask is looked at.
  bool try_pref = masks.pref != 0;
  if (try_pref && base < end) {
    for (std::size_t i = base + 1; i < end; ++i) {
      if (!(info[i].mask & masks.pref)) continue;
      // An unformed pre-base form stays a post-base consonant: it becomes the base.
      if (!(info[i].substituted && formed(i))) {
        base = i;
        while (base < end && cat(base) == C::Halant) ++base;
        if (base < end) info[base].shaper_position = static_cast<std::uint8_t>(P::BaseConsonant);
        try_pref = false;
      }
      break;
    }
  }
  if (config.script == Script::Malayalam && base < end) {
    std::size_t i = base + 1;
    while (i < end && is_joiner(cat(i))) ++i;
    // A halant still standing before a below-base consonant shows that the two did not combine, so
    // that consonant becomes the base.
    if (i < end && cat(i) == C::Halant) {
      ++i;
      while (i < end && is_joiner(cat(i))) ++i;
      if (i < end && is_consonant_like(cat(i)) && pos(i) == P::BelowConsonant) {
        base = i;
        info[base].shaper_position = static_cast<std::uint8_t>(P::BaseConsonant);
      }
    }
  }
  // The glyph found lies past the base position, so the one before it serves as base.
  if (start < base && base < end && pos(base) > P::BaseConsonant) --base;
  if (base == end && start < base && cat(base - 1) == C::Joiner) --base;
  if (base < end) {
    while (start < base && (cat(base) == C::Nukta || cat(base) == C::Halant)) --base;
  }

  // Pre-base matras go after the last halant that GSUB left before the base.
  if (start + 1 < end && start < base) {
    // The syllable has at least two glyphs here, so `base - 2` cannot fall before `start`.
    std::size_t target = base == end ? base - 2 : base - 1;
    if (!malayalam_or_tamil) {
      for (;;) {
        while (target > start && cat(target) != C::Matra && cat(target) != C::Halant) --target;
        if (cat(target) == C::Halant && pos(target) != P::PreMatra) {
          // A halant followed by a joiner is passed over, and the search goes on further back.
          if (target + 1 < end && cat(target + 1) == C::Joiner && target > start) {
            --target;
            continue;
          }
        } else {
          // Meeting a matra, or no halant at all, means the matras stay where they are.
          target = start;
        }
        break;
      }
    }
    if (start < target && pos(target) != P::PreMatra) {
      // Going backwards and lowering the target keeps several matras in order. With matra,
      // consonant, halant, base the target is 2, and the result is consonant, halant, matra, base.
      for (std::size_t i = target; i > start; --i) {
        if (pos(i - 1) != P::PreMatra) continue;
        move_glyph(info, i - 1, target);
        --target;
      }
    }
  }

  // The reph, once formed, moves to the place its script gives it.
  if (start + 1 < end && pos(start) == P::RaToBecomeReph &&
      (cat(start) == C::Repha ? !formed(start) : formed(start))) {
    // The places are tried in turn: after a halant before the base, then the script's AfterMain or
    // AfterSub place, then the end of the syllable ahead of its trailing SmvdMark glyphs.
    const P reph_position = config.reph_position;
    std::size_t target = start + 1;
    bool found = false;
    while (target < base && cat(target) != C::Halant) ++target;
    if (target < base && cat(target) == C::Halant) {
      if (target + 1 < base && is_joiner(cat(target + 1))) ++target;
      found = true;
    }
    if (!found && reph_position == P::AfterMain && base < end) {
      target = base;
      while (target + 1 < end && pos(target + 1) <= P::AfterMain) ++target;
      found = true;
    }
    if (!found && reph_position == P::AfterSub && base < end) {
      target = base;
      while (target + 1 < end) {
        const P p = pos(target + 1);
        if (p == P::PostConsonant || p == P::AfterPost || p == P::SmvdMark) break;
        ++target;
      }
      found = true;
    }
    if (!found) {
      target = end - 1;
      while (target > start && pos(target) == P::SmvdMark) --target;
      // A final halant must stay behind the reph. For reph, base, matra, halant the target drops
      // from 3 to 2, which gives base, matra, reph, halant.
      if (cat(target) == C::Halant && base < end && target > base + 1) {
        for (std::size_t i = base + 1; i < target; ++i) {
          if (cat(i) == C::Matra) --target;
        }
      }
    }
    move_glyph(info, start, target);
    // Taking the reph from in front of the base moves the base down by one.
    if (start < base && base <= target) --base;
  }

  // A formed pre-base consonant moves in front of the base.
  if (try_pref && base + 1 < end) {
    for (std::size_t i = base + 1; i < end; ++i) {
      if (!(info[i].mask & masks.pref)) continue;
      if (formed(i)) {
        std::size_t target = base;
        // Other scripts look back for a matra or halant to stand behind and fall back to the
        // syllable's start; these two put the consonant right at the base.
        if (!malayalam_or_tamil) {
          while (target > start && cat(target - 1) != C::Matra && cat(target - 1) != C::Halant) {
            --target;
          }
        }
        if (target > start && cat(target - 1) == C::Halant && target < end &&
            is_joiner(cat(target))) {
          ++target;
        }
        move_glyph(info, i, target);
        if (target <= base && base < i) ++base;
      }
      break;
    }
  }

  // The `init` bit survives only if the syllable begins with a pre-base matra, which is known only
  // after the moves.
  if (pos(start) != P::PreMatra) {
    for (std::size_t i = start; i < end; ++i) info[i].mask &= ~masks.init;
  }
  // The moves break text order, so the syllable becomes one cluster.
  buffer.merge_clusters(start, end);
}

}  // namespace tovu_text::shape
