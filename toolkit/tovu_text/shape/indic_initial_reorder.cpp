/*
 * Prepares one syllable for the font's substitutions: it probes the font about the consonants,
 * picks a base, sorts the glyphs by position and then sets feature masks. The order matters, since
 * the probes decide which consonants can be the base, the base decides the positions of the rest,
 * and the masks depend on where the sort puts each glyph. Category and position are stored in the
 * glyph infos, so they travel with a glyph when it moves. Indexes taken before the sort are stale
 * after it.
 */
#include "tovu_text/shape/indic_initial_reorder.h"

#include <algorithm>
#include <array>

#include "tovu_text/shape/would_substitute.h"

namespace tovu_text::shape {
namespace {

using C = IndicCategory;
using P = IndicPosition;

}  // namespace

void initial_reorder_syllable(const ShapePlan& plan, const Font& font,
                              const IndicScriptConfig& config, const IndicMasks& masks,
                              GlyphBuffer& buffer, std::size_t start, std::size_t end,
                              bool word_start, ConsonantPositions* known, GlyphBuffer& probe,
                              LookupRoute route) {
  end = std::min(end, buffer.size());
  if (start >= end) return;
  auto& info = buffer.infos;
  auto cat = [&](std::size_t i) { return static_cast<C>(info[i].shaper_category); };
  auto pos = [&](std::size_t i) {
    return static_cast<P>(std::min<int>(info[i].shaper_position, 14));
  };
  auto set_pos = [&](std::size_t i, P p) {
    info[i].shaper_position = static_cast<std::uint8_t>(p);
  };
  auto substitutes = [&](Tag tag, std::span<const GlyphId> glyphs) {
    return would_substitute(plan, tag, glyphs, probe, route);
  };

  // Which consonants the font gives below or post-base forms.
  if (auto virama = font.glyph_for_char(config.virama)) {
    for (std::size_t i = start; i < end; ++i) {
      if (!is_consonant_like(cat(i)) || pos(i) != P::BaseConsonant) continue;
      if (auto p = known ? known->find(info[i].glyph) : std::nullopt) {
        set_pos(i, *p);
        continue;
      }
      // Both orders are tried because a font may write its rule with the virama after the
      // consonant or before it.
      const std::array<GlyphId, 2> after = {info[i].glyph, *virama};
      const std::array<GlyphId, 2> before = {*virama, info[i].glyph};
      auto either = [&](Tag tag) { return substitutes(tag, after) || substitutes(tag, before); };
      if (either(Tag("blwf"))) {
        set_pos(i, P::BelowConsonant);
      } else if (either(Tag("pstf")) || either(Tag("pref"))) {
        set_pos(i, P::PostConsonant);
      }
      // A consonant that keeps BaseConsonant is stored too, so a negative answer is not probed
      // again in the next syllable.
      if (known) known->add(info[i].glyph, pos(i));
    }
  }

  bool has_reph = false;
  std::size_t limit = start;
  std::size_t base = end;
  // Without a usable rphf feature, or in LogicalRepha mode, just a character of category Repha
  // makes a reph. The other modes need at least three glyphs, so a syllable of two never gets one
  // here.
  if (config.reph_mode == RephMode::LogicalRepha || masks.rphf == 0) {
    if (cat(start) == C::Repha) {
      has_reph = true;
      limit = start + 1;
    }
  } else if (start + 3 <= end) {
    const std::array<GlyphId, 3> first = {info[start].glyph, info[start + 1].glyph,
                                          info[start + 2].glyph};
    const std::span<const GlyphId> two(first.data(), 2);
    // Implicit mode refuses the reph when a joiner follows the first two glyphs, while the other
    // branch requires a Joiner there.
    if (config.reph_mode == RephMode::Implicit) {
      has_reph = !is_joiner(cat(start + 2)) && substitutes(Tag("rphf"), two);
    } else {
      has_reph = cat(start + 2) == C::Joiner &&
                 (substitutes(Tag("rphf"), two) || substitutes(Tag("rphf"), first));
    }
    if (has_reph) limit = start + 2;
  }
  if (has_reph) {
    while (limit < end && is_joiner(cat(limit))) ++limit;
    // This is the fallback base if the search below meets no consonant. The search stops at
    // `limit`, so it does not reach the glyphs that form the reph.
    base = start;
  }

  // The base is the last consonant that takes no below or post-base form.
  bool seen_below = false;
  // Walks backwards and keeps the latest candidate, so if all the consonants it meets have below
  // or post-base forms, the earliest of them becomes the base. A post-base consonant standing
  // before a below-base one also ends the search. Halant followed by Joiner stops it too, leaving
  // the consonants before that pair ahead of the base.
  for (std::size_t i = end; i-- > 0;) {
    if (is_consonant_like(cat(i))) {
      const P p = pos(i);
      if (p != P::BelowConsonant && (p != P::PostConsonant || seen_below)) {
        base = i;
        break;
      }
      if (p == P::BelowConsonant) seen_below = true;
      base = i;
    } else if (i > start && cat(i) == C::Joiner && cat(i - 1) == C::Halant) {
      break;
    }
    if (i <= limit) break;
  }

  // The minimum leaves glyphs with a smaller position, such as pre-base matras, where they are and
  // pulls the others in front of the base.
  for (std::size_t i = start; i < base && i < end; ++i)
    set_pos(i, std::min(pos(i), P::PreConsonant));
  if (base < end) set_pos(base, P::BaseConsonant);
  // If the first glyph is itself the base, it becomes a reph only when a joiner was skipped after
  // it: `limit` is then at least start + 3 rather than start + 2.
  if (has_reph && (base != start || limit >= base + 3)) set_pos(start, P::RaToBecomeReph);

  // Marks and joiners go with what they follow.
  P last = P::Start;
  for (std::size_t i = start; i < end; ++i) {
    const C c = cat(i);
    if (is_joiner(c) || c == C::Nukta || c == C::Halant || c == C::RegisterShifter ||
        c == C::ConsonantMedial) {
      // A halant typed after a pre-base matra must not move to the front with it, so it takes the
      // position of the nearest earlier glyph that is not a pre-base matra.
      if (c == C::Halant && last == P::PreMatra) {
        for (std::size_t j = i; j > start; --j) {
          if (pos(j - 1) != P::PreMatra) {
            set_pos(i, pos(j - 1));
            break;
          }
        }
      } else {
        set_pos(i, last);
      }
    } else if (pos(i) != P::SmvdMark) {
      last = pos(i);
    }
  }
  // Post-base consonants take the marks before them.
  if (base < end) {
    // For base, halant, below-base consonant, the loop above gave the halant the base's position.
    // Here it takes BelowConsonant, so the sort keeps it beside its consonant. A matra becomes the
    // new owner and so keeps its own position.
    std::size_t owner = base;
    for (std::size_t i = base + 1; i < end; ++i) {
      if (is_consonant_like(cat(i))) {
        for (std::size_t j = owner + 1; j < i; ++j) {
          if (pos(j) < P::SmvdMark) set_pos(j, pos(i));
        }
        owner = i;
      } else if (cat(i) == C::Matra) {
        owner = i;
      }
    }
  }

  auto before = [](const GlyphInfo& a, const GlyphInfo& b) {
    return std::min<int>(a.shaper_position, 15) < std::min<int>(b.shaper_position, 15);
  };
  // Syllables are short: an insertion sort is stable without the merge sort's heap buffer.
  constexpr std::size_t kInsertionSortMax = 32;
  if (end - start <= kInsertionSortMax) {
    for (std::size_t i = start + 1; i < end; ++i) {
      const GlyphInfo moving = info[i];
      std::size_t j = i;
      // The comparison is strict, so glyphs of equal position never pass each other; the marks
      // rely on this to stay behind what they follow.
      for (; j > start && before(moving, info[j - 1]); --j) info[j] = info[j - 1];
      info[j] = moving;
    }
  } else {
    std::stable_sort(info.begin() + static_cast<std::ptrdiff_t>(start),
                     info.begin() + static_cast<std::ptrdiff_t>(end), before);
  }

  // If no glyph holds BaseConsonant, `base` stays at `end`: the whole syllable then gets the
  // pre-base masks and the post-base loops do nothing.
  base = end;
  for (std::size_t i = start; i < end; ++i) {
    if (pos(i) == P::BaseConsonant) {
      base = i;
      break;
    }
  }
  // Several pre-base matras keep their typed order, each with the marks that follow it.
  std::size_t first_pre = end, last_pre = end;
  for (std::size_t i = start; i < base; ++i) {
    if (pos(i) != P::PreMatra) continue;
    if (first_pre == end) first_pre = i;
    last_pre = i;
  }
  if (first_pre != end && last_pre > first_pre) {
    auto at = [&](std::size_t i) { return info.begin() + static_cast<std::ptrdiff_t>(i); };
    // With matras M1 and M2 and a mark n1, the order M1 n1 M2 first reverses to M2 n1 M1. Each run
    // ending at a matra is then flipped back, giving M2 M1 n1 with the mark behind its own matra.
    std::reverse(at(first_pre), at(last_pre + 1));
    std::size_t run = first_pre;
    for (std::size_t i = first_pre; i <= last_pre; ++i) {
      if (cat(i) == C::Matra) {
        std::reverse(at(run), at(i + 1));
        run = i + 1;
      }
    }
  }

  // The halant after the ra inherited RaToBecomeReph, so both glyphs receive the mask that the
  // two-glyph substitution needs.
  for (std::size_t i = start; i < end && pos(i) == P::RaToBecomeReph; ++i)
    info[i].mask |= masks.rphf;
  const std::uint32_t pre = masks.half | (config.below_forms_before_base ? masks.blwf : 0);
  for (std::size_t i = start; i < base; ++i) info[i].mask |= pre;
  const std::uint32_t post = masks.blwf | masks.abvf | masks.pstf;
  for (std::size_t i = base + 1; i < end; ++i) info[i].mask |= post;

  // Two glyphs must follow the base, and just the first pair that the font accepts is marked.
  if (masks.pref != 0 && base + 2 < end) {
    for (std::size_t i = base + 1; i + 1 < end; ++i) {
      const std::array<GlyphId, 2> pair = {info[i].glyph, info[i + 1].glyph};
      if (substitutes(Tag("pref"), pair)) {
        info[i].mask |= masks.pref;
        info[i + 1].mask |= masks.pref;
        break;
      }
    }
  }

  // A zero width non-joiner keeps the consonant before it whole.
  for (std::size_t i = start + 1; i < end; ++i) {
    if (cat(i) != C::NonJoiner) continue;
    // The half bit is cleared on the non-joiner and back through the nearest consonant; consonants
    // further back may still take half forms.
    for (std::size_t j = i; j-- > start;) {
      info[j].mask &= ~masks.half;
      if (is_consonant_like(cat(j))) break;
    }
  }

  // Whether the leading matra takes its initial form depends on the text before the syllable, so
  // inside a word a line break at this point would need reshaping.
  if (pos(start) == P::PreMatra) {
    if (word_start) {
      info[start].mask |= masks.init;
    } else if (start > 0) {
      buffer.unsafe_to_break(start - 1, start + 1);
    }
  }
}

}  // namespace tovu_text::shape
