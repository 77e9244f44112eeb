/*
 * Applies contextual subtables that have an input sequence but no backtrack or lookahead, and
 * supplies the offset-array reader that chaining subtables use too. With a resolved chain in the
 * context, apply_context hands over to apply_chaining_context; otherwise it reads the bytes, picks
 * a rule set by coverage index or class, or takes the single rule of format 3. The first rule to
 * match is applied through apply_matched_rule. None stands for an unreadable subtable, false for
 * one that does not apply here.
 */
#include "tovu_text/opentype/layout/context.h"

#include "tovu_text/opentype/layout/chaining_context.h"
#include "tovu_text/opentype/layout/lookup_digest.h"
#include "tovu_text/opentype/layout/sequence_lookup.h"

namespace tovu_text::opentype::layout {

// Keeps a broken array apart from an entry that is merely absent: callers that apply a subtable
// turn the first into none and the second into false. With the count at 4, entry 2 has its offset
// at 4 + 2 + 4 = 10.
Indexed indexed_subtable(Bytes subtable, std::size_t at, std::size_t index) {
  auto count = read_u16_at(subtable, at);
  if (!count) return {true, std::nullopt};
  if (index >= *count) return {};
  auto off = read_u16_at(subtable, at + 2 + 2 * index);
  if (!off) return {true, std::nullopt};
  if (*off == 0) return {};
  if (*off > subtable.size()) return {true, std::nullopt};
  return {false, subtable.subspan(*off)};
}

void apply_matched_rule(ApplyContext& ctx, const InputMatch& match, Bytes records) {
  // Marked before the nested lookups run, since they can change the buffer and so make `match.end`
  // out of date.
  ctx.buffer.unsafe_to_break(ctx.position, match.end);
  apply_sequence_lookups(ctx, match, records);
}

namespace {

// Rules of formats 1 and 2: glyph count, record count, the input after the first, records.
std::optional<bool> apply_rule_set(ApplyContext& ctx, Bytes set, SequenceMatcher matcher) {
  auto count = read_u16_at(set, 0);
  if (!count) return std::nullopt;
  InputMatch match;
  for (std::size_t r = 0; r < *count; ++r) {
    auto off = read_u16_at(set, 2 + 2 * r);
    if (!off || *off > set.size()) return std::nullopt;
    Bytes rule = set.subspan(*off);
    // A truncated rule, or one with a glyph count of 0, is skipped and the next one tried; only a
    // bad offset gives up the whole set.
    if (rule.size() < 4) continue;
    std::size_t glyphs = *read_u16_at(rule, 0), lookups = *read_u16_at(rule, 2);
    if (glyphs == 0 || rule.size() - 4 < 2 * (glyphs - 1) + 4 * lookups) continue;
    matcher.items = rule.subspan(4, 2 * (glyphs - 1));
    if (!match_input(ctx, matcher, match)) continue;
    apply_matched_rule(ctx, match, rule.subspan(4 + 2 * (glyphs - 1), 4 * lookups));
    return true;
  }
  return false;
}

}  // namespace

std::optional<bool> apply_context(Bytes s, ApplyContext& ctx) {
  // Resolved, the subtable is a chain with no backtrack or lookahead.
  if (ctx.resolved && ctx.resolved->chain) return apply_chaining_context(s, ctx);
  auto format = read_u16_at(s, 0);
  if (!format) return std::nullopt;
  const GlyphId g = ctx.current().glyph;
  if (*format == 1 || *format == 2) {
    auto cov = Coverage::at_offset(s, 2);
    if (!cov) return std::nullopt;
    auto index = cov->index(g);
    if (!index) return false;
    SequenceMatcher matcher;
    std::size_t set_at = 4;
    std::size_t set_index = *index;
    if (*format == 2) {
      auto defs = offset16(s, 4);
      if (!defs) return std::nullopt;
      auto class_def = ClassDef::parse(*defs);
      if (!class_def) return std::nullopt;
      matcher.kind = SequenceMatcher::Kind::Classes;
      matcher.class_def = *class_def;
      set_at = 6;
      // The class replaces the coverage index as the set number; the coverage has only decided
      // that the glyph may start a match.
      set_index = class_def->class_of(g);
    }
    Indexed set = indexed_subtable(s, set_at, set_index);
    if (set.malformed) return std::nullopt;
    if (!set.bytes) return false;
    return apply_rule_set(ctx, *set.bytes, matcher);
  }
  if (*format == 3) {
    auto glyphs = read_u16_at(s, 2);
    auto lookups = read_u16_at(s, 4);
    // Three glyphs and two records need 2 * 3 + 4 * 2 = 14 bytes after the 6-byte header.
    if (!glyphs || !lookups || s.size() - 6 < 2u * *glyphs + 4u * *lookups) return std::nullopt;
    // Must come before `*glyphs - 1` is used below, which would go negative for 0.
    if (*glyphs == 0) return false;
    auto cov = Coverage::at_offset(s, 6);
    if (!cov) return std::nullopt;
    if (!cov->contains(g)) return false;
    // The coverage offset at 6 was tested above, so the matcher's items start at 8. The records
    // come after all the offsets, at 6 + 2 * glyphs.
    SequenceMatcher matcher{SequenceMatcher::Kind::Coverages, s.subspan(8, 2u * (*glyphs - 1)),
                            ClassDef{}, s};
    InputMatch match;
    if (!match_input(ctx, matcher, match)) return false;
    apply_matched_rule(ctx, match, s.subspan(6 + 2u * *glyphs, 4u * *lookups));
    return true;
  }
  return std::nullopt;
}

// Finds the coverage that must hold the current glyph before apply_context can match. Format 3 has
// its glyph and record counts first, which puts the offset at 6 instead of 2.
std::optional<Coverage> first_input_coverage(Bytes s) {
  auto format = read_u16_at(s, 0);
  if (format == 1 || format == 2) return Coverage::at_offset(s, 2);
  if (format == 3) {
    auto glyphs = read_u16_at(s, 2);
    if (!glyphs || *glyphs == 0 || s.size() < 8) return std::nullopt;
    return Coverage::at_offset(s, 6);
  }
  return std::nullopt;
}

}  // namespace tovu_text::opentype::layout
