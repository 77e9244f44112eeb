/*
 * Applies a chaining contextual subtable at the current glyph and, on a match, runs the nested
 * lookups its rule lists. One route decodes the subtable's bytes on each call; the other works
 * from a ResolvedChain built beforehand by ResolvedChain::of or of_context. Both end in
 * apply_matched_chain_rule. The first glyph's coverage index or class picks a rule set, and the
 * first rule whose input, backtrack and lookahead all match wins. In the bytes route none means
 * that the subtable could not be read, false that it was read but did not apply.
 */
#include "tovu_text/opentype/layout/chaining_context.h"

#include <utility>

#include "tovu_text/opentype/layout/context.h"
#include "tovu_text/opentype/layout/lookup_digest.h"
#include "tovu_text/opentype/layout/sequence_lookup.h"
#include "tovu_text/opentype/layout/sequence_match.h"

namespace tovu_text::opentype::layout {

namespace {

// One rule in the form the matchers take. While a rule set is walked, the kind and class tables of
// the three matchers stay fixed and only their items and the records change. The input matcher
// leaves out the first glyph, which coverage or class has settled by then.
struct ChainRule {
  SequenceMatcher backtrack, input, lookahead;
  Bytes records;
};

// The rest of a rule once its input matched.
bool apply_matched_chain_rule(ApplyContext& ctx, const ChainRule& rule, const InputMatch& match) {
  // Only the two outer sequences are measured here, before either is matched; a rule over the
  // limit does not match, and the caller may go on to the next one.
  if (rule.backtrack.count() > kMaxContextLength || rule.lookahead.count() > kMaxContextLength) {
    return false;
  }
  auto start = match_backtrack(ctx, rule.backtrack);
  if (!start) return false;
  // The lookahead begins where the input ended, so the input has to be matched before this
  // function is called.
  auto end = match_lookahead(ctx, rule.lookahead, match.end);
  if (!end) return false;
  // The range runs from the start of the backtrack to the end of the lookahead, because a break
  // anywhere in it could change whether the rule matches. It is marked before the nested lookups
  // run, since these can change the buffer and leave both ends out of date.
  ctx.buffer.unsafe_to_break(*start, *end);
  apply_sequence_lookups(ctx, match, rule.records);
  return true;
}

// Serves format 3, whose single rule is fully known before matching. Rule sets call the two steps
// separately so that they can put off work until the input matches.
bool apply_chain_rule(ApplyContext& ctx, const ChainRule& rule) {
  InputMatch match;
  return match_input(ctx, rule.input, match) && apply_matched_chain_rule(ctx, rule, match);
}

// An empty class definition for offset 0; none when the one at the offset is malformed.
std::optional<ClassDef> read_class_def(Bytes s, std::size_t at) {
  auto off = read_u16_at(s, at);
  if (!off) return std::nullopt;
  // Offset 0 has to be caught before the subspan below, which would otherwise parse the subtable's
  // own header as a class definition.
  if (*off == 0) return ClassDef{};
  if (*off > s.size()) return std::nullopt;
  return ClassDef::parse(s.subspan(*off));
}

// Reads a u16 count and that many u16 items at `at`, advancing it.
std::optional<Bytes> counted(Bytes b, std::size_t& at, std::size_t item_size,
                             std::size_t less = 0) {
  auto count = read_u16_at(b, at);
  // `less` is the number of items counted but not stored. An input count of 3 with `less` 1 leaves
  // 2 items, or 4 bytes; a count of 0 is refused, as the subtraction would wrap. `at` moves only
  // on success.
  if (!count || *count < less) return std::nullopt;
  std::size_t n = (*count - less) * item_size;
  // The count was read at `at`, so `at + 2` is within the bytes and this subtraction cannot wrap.
  if (b.size() - (at + 2) < n) return std::nullopt;
  Bytes out = b.subspan(at + 2, n);
  at += 2 + n;
  return out;
}

// Tries the rules in stored order. A missing count or a bad rule offset gives none and ends the
// walk, while a rule whose own body is cut short is only passed over. `rule` arrives with the
// matchers' kinds and class tables set, and its items are filled in for each rule.
std::optional<bool> apply_rule_set_chained(ApplyContext& ctx, Bytes set, ChainRule rule) {
  auto count = read_u16_at(set, 0);
  if (!count) return std::nullopt;
  InputMatch match;
  for (std::size_t r = 0; r < *count; ++r) {
    auto off = read_u16_at(set, 2 + 2 * r);
    if (!off || *off > set.size()) return std::nullopt;
    Bytes b = set.subspan(*off);
    // The four sequences lie one after another, each with its own count, so the backtrack must be
    // read first to find the input, even though the input is matched first.
    std::size_t at = 0;
    auto back = counted(b, at, 2);
    if (!back) continue;
    auto input = counted(b, at, 2, 1);  // the first input glyph is not stored
    if (!input) continue;
    // The input decides most rules: the rest is read only when it matches.
    rule.input.items = *input;
    if (!match_input(ctx, rule.input, match)) continue;
    auto ahead = counted(b, at, 2);
    if (!ahead) continue;
    auto records = counted(b, at, 4);
    if (!records) continue;
    rule.backtrack.items = *back;
    rule.lookahead.items = *ahead;
    rule.records = *records;
    if (apply_matched_chain_rule(ctx, rule, match)) return true;
  }
  return false;
}

// The rules of a set, each read by `read` (none: the rule is passed over, as the bytes route
// passes it over); stops where the bytes route would return none.
template <class Read>
std::vector<ChainRuleView> split_rules(Bytes set, Read read) {
  std::vector<ChainRuleView> out;
  auto count = read_u16_at(set, 0);
  if (!count) return out;
  for (std::size_t r = 0; r < *count; ++r) {
    auto off = read_u16_at(set, 2 + 2 * r);
    // Rules split before the bad offset are kept, because the bytes route would have tried them
    // too. If none of them matches, the resolved route answers false where the bytes route answers
    // none.
    if (!off || *off > set.size()) break;
    if (std::optional<ChainRuleView> rule = read(set.subspan(*off))) out.push_back(*rule);
  }
  return out;
}

// The rules of a set of formats 1 and 2 with their sequences split out.
std::vector<ChainRuleView> split_rule_set(Bytes set) {
  // All four sequences are read up front, so a rule with a truncated lookahead or record list is
  // dropped here. The bytes route notices that only after matching the input, but does not apply
  // the rule either.
  return split_rules(set, [](Bytes b) -> std::optional<ChainRuleView> {
    std::size_t at = 0;
    auto back = counted(b, at, 2);
    if (!back) return std::nullopt;
    auto input = counted(b, at, 2, 1);
    if (!input) return std::nullopt;
    auto ahead = counted(b, at, 2);
    if (!ahead) return std::nullopt;
    auto records = counted(b, at, 4);
    if (!records) return std::nullopt;
    return ChainRuleView{*back, *input, *ahead, *records};
  });
}

// Turns an array of 16-bit coverage offsets into membership bits, one pointer per offset and in
// the same order, so that entry i answers for item i of the sequence.
std::vector<const CoverageBits*> pooled_coverages(Bytes s, Bytes offsets, CoverageBitsPool& pool,
                                                  ResolvedChain& out) {
  std::vector<const CoverageBits*> covs;
  for (std::size_t i = 0; i + 2 <= offsets.size(); i += 2) {
    const std::uint16_t off = u16_unchecked(offsets.data() + i);
    // An offset past the subtable names no glyph, as does a coverage that does not parse.
    const Bytes bytes = off > s.size() ? Bytes{} : s.subspan(off);
    // The key is the address and length of the coverage's bytes, so a coverage reached again
    // through the same view is expanded once. Offsets past the subtable all share one empty entry.
    auto& slot = pool[{bytes.data(), bytes.size()}];
    if (!slot) {
      std::optional<Coverage> cov;
      if (off <= s.size()) cov = Coverage::parse(bytes);
      // A coverage that cannot be parsed still takes its place as bits that contain nothing.
      // Leaving it out would shift the later pointers against their items.
      slot = std::make_shared<const CoverageBits>(cov ? CoverageBits::of(*cov) : CoverageBits{});
    }
    covs.push_back(slot.get());
    // The returned pointers are bare; this shared ownership keeps their targets alive even if the
    // pool goes first.
    out.owned.push_back(slot);
  }
  return covs;
}

// A context rule set's rules as chain rules with no backtrack or lookahead.
std::vector<ChainRuleView> split_context_rule_set(Bytes set) {
  return split_rules(set, [](Bytes rule) -> std::optional<ChainRuleView> {
    if (rule.size() < 4) return std::nullopt;
    std::size_t glyphs = *read_u16_at(rule, 0), lookups = *read_u16_at(rule, 2);
    // `glyphs` counts the first input glyph, which is not stored: 3 glyphs and 1 record need 2 * 2
    // + 4 = 8 bytes after the header. Testing for 0 first keeps `glyphs - 1` from wrapping.
    if (glyphs == 0 || rule.size() - 4 < 2 * (glyphs - 1) + 4 * lookups) return std::nullopt;
    return ChainRuleView{
        {}, rule.subspan(4, 2 * (glyphs - 1)), {}, rule.subspan(4 + 2 * (glyphs - 1), 4 * lookups)};
  });
}

// The same steps as the bytes route below, from the resolved tables.
bool apply_resolved(const ResolvedChain& chain, ApplyContext& ctx) {
  const GlyphId g = ctx.current().glyph;
  if (chain.format == 3) {
    // Both builders refuse a format 3 subtable with no input, so element 0 exists.
    if (!chain.input[0]->contains(g)) return false;
    ChainRule rule;
    rule.backtrack.kind = rule.input.kind = rule.lookahead.kind =
        SequenceMatcher::Kind::ResolvedCoverages;
    rule.backtrack.items = chain.rule.backtrack;
    rule.backtrack.coverages = chain.backtrack.data();
    rule.input.items = chain.rule.input;
    // Skips the first coverage, just as `chain.rule.input` lacks the first offset; the two must
    // stay in step.
    rule.input.coverages = chain.input.data() + 1;
    rule.lookahead.items = chain.rule.lookahead;
    rule.lookahead.coverages = chain.lookahead.data();
    rule.records = chain.rule.records;
    return apply_chain_rule(ctx, rule);
  }
  // In format 1 the coverage index is also the set index. In format 2 the coverage only decides
  // whether to go on, and the glyph's input class picks the set.
  auto index = chain.coverage.index(g);
  if (!index) return false;
  ChainRule rule;
  std::size_t set_index = *index;
  if (chain.format == 2) {
    rule.backtrack.kind = rule.input.kind = rule.lookahead.kind =
        SequenceMatcher::Kind::ResolvedClasses;
    rule.backtrack.classes = &chain.backtrack_classes;
    rule.input.classes = &chain.input_classes;
    rule.lookahead.classes = &chain.lookahead_classes;
    set_index = chain.input_classes.class_of(g);
  }
  if (set_index >= chain.sets.size()) return false;
  InputMatch match;
  for (const ChainRuleView& r : chain.sets[set_index]) {
    rule.input.items = r.input;
    if (!match_input(ctx, rule.input, match)) continue;
    rule.backtrack.items = r.backtrack;
    rule.lookahead.items = r.lookahead;
    rule.records = r.records;
    if (apply_matched_chain_rule(ctx, rule, match)) return true;
  }
  return false;
}

// Format 1 or 2's first coverage, resolved into `out`; false where it cannot be.
bool resolve_first_coverage(Bytes s, ResolvedChain& out) {
  auto cov = Coverage::at_offset(s, 2);
  if (!cov) return false;
  // The span limit bounds the array's size. A wider coverage makes the whole subtable unresolvable
  // rather than partly resolved.
  auto resolved = ResolvedCoverage::of(*cov, ResolvedChain::kMaxSpan);
  if (!resolved) return false;
  out.coverage = std::move(*resolved);
  return true;
}

// The rule sets counted at `set_at`, each split by `split`; false when the count is missing.
template <class Split>
bool resolve_rule_sets(Bytes s, std::size_t set_at, ResolvedChain& out, Split split) {
  auto count = read_u16_at(s, set_at);
  if (!count) return false;
  // Sized up front so that set i stays at index i. A set that is absent or malformed remains empty
  // and applies nothing.
  out.sets.resize(*count);
  for (std::size_t i = 0; i < *count; ++i) {
    Indexed set = indexed_subtable(s, set_at, i);
    if (set.bytes) out.sets[i] = split(*set.bytes);
  }
  return true;
}

}  // namespace

// Decodes a subtable once so that it can be applied many times. None means there is no resolved
// form: the format is unknown, a needed part cannot be read, or a coverage or class span is too
// wide. A context without a resolved chain makes apply_chaining_context read the bytes instead.
std::optional<ResolvedChain> ResolvedChain::of(Bytes s, CoverageBitsPool& pool) {
  auto format = read_u16_at(s, 0);
  if (!format) return std::nullopt;
  ResolvedChain out;
  out.format = *format;
  if (*format == 1 || *format == 2) {
    if (!resolve_first_coverage(s, out)) return std::nullopt;
    std::size_t set_at = 4;
    if (*format == 2) {
      // The order matters: the offsets at 4, 6 and 8 belong to backtrack, input and lookahead. The
      // rule set count follows at 10.
      ResolvedClassDef* defs[] = {&out.backtrack_classes, &out.input_classes,
                                  &out.lookahead_classes};
      for (std::size_t i = 0; i < 3; ++i) {
        auto def = read_class_def(s, 4 + 2 * i);
        if (!def) return std::nullopt;
        auto r = ResolvedClassDef::of(*def, kMaxSpan);
        if (!r) return std::nullopt;
        *defs[i] = std::move(*r);
      }
      set_at = 10;
    }
    if (!resolve_rule_sets(s, set_at, out, split_rule_set)) return std::nullopt;
    return out;
  }
  if (*format != 3) return std::nullopt;
  std::size_t at = 2;
  auto back = counted(s, at, 2);
  // Each read needs the position the one before left in `at`, so a failure is passed down the line
  // and the test of `records` covers all four.
  auto input = back ? counted(s, at, 2) : std::nullopt;
  auto ahead = input ? counted(s, at, 2) : std::nullopt;
  auto records = ahead ? counted(s, at, 4) : std::nullopt;
  if (!records || input->empty()) return std::nullopt;
  const std::uint16_t first = u16_unchecked(input->data());
  // The first coverage is parsed here just as a check. The bytes route answers none when it is
  // malformed, whereas pooled_coverages would quietly turn it into an empty one.
  if (first > s.size() || !Coverage::parse(s.subspan(first))) return std::nullopt;
  out.backtrack = pooled_coverages(s, *back, pool, out);
  out.input = pooled_coverages(s, *input, pool, out);
  out.lookahead = pooled_coverages(s, *ahead, pool, out);
  // The rule's input drops the first offset, while `out.input` keeps every coverage, the first
  // included.
  out.rule = {*back, input->subspan(2), *ahead, *records};
  return out;
}

// Gives a context subtable the shape of a chain whose backtrack and lookahead are empty, so that
// apply_resolved serves both kinds.
std::optional<ResolvedChain> ResolvedChain::of_context(Bytes s, CoverageBitsPool& pool) {
  auto format = read_u16_at(s, 0);
  if (!format) return std::nullopt;
  ResolvedChain out;
  out.format = *format;
  if (*format == 1 || *format == 2) {
    if (!resolve_first_coverage(s, out)) return std::nullopt;
    std::size_t set_at = 4;
    if (*format == 2) {
      // Read as the bytes route reads it: offset 0 is not an empty definition here.
      auto defs = offset16(s, 4);
      if (!defs) return std::nullopt;
      auto def = ClassDef::parse(*defs);
      if (!def) return std::nullopt;
      auto r = ResolvedClassDef::of(*def, kMaxSpan);
      if (!r) return std::nullopt;
      out.input_classes = std::move(*r);
      set_at = 6;
    }
    if (!resolve_rule_sets(s, set_at, out, split_context_rule_set)) return std::nullopt;
    return out;
  }
  if (*format != 3) return std::nullopt;
  auto glyphs = read_u16_at(s, 2);
  auto lookups = read_u16_at(s, 4);
  // Reading the word at 4 proved that 6 bytes exist, so the subtraction cannot wrap. At least one
  // glyph is required because the first offset is cut from the input below.
  if (!glyphs || !lookups || *glyphs == 0 || s.size() - 6 < 2u * *glyphs + 4u * *lookups) {
    return std::nullopt;
  }
  if (!Coverage::at_offset(s, 6)) return std::nullopt;
  const Bytes input = s.subspan(6, 2u * *glyphs);
  out.input = pooled_coverages(s, input, pool, out);
  out.rule = {{}, input.subspan(2), {}, s.subspan(6 + 2u * *glyphs, 4u * *lookups)};
  return out;
}

std::optional<bool> apply_chaining_context(Bytes s, ApplyContext& ctx) {
  // `s` is not read on this branch, which is what lets apply_context pass a subtable of a
  // different layout.
  if (ctx.resolved && ctx.resolved->chain) return apply_resolved(*ctx.resolved->chain, ctx);
  auto format = read_u16_at(s, 0);
  if (!format) return std::nullopt;
  const GlyphId g = ctx.current().glyph;
  if (*format == 1 || *format == 2) {
    auto cov = Coverage::at_offset(s, 2);
    if (!cov) return std::nullopt;
    auto index = cov->index(g);
    // An uncovered glyph leaves before the class definitions are read, so a malformed definition
    // gives none only for covered glyphs.
    if (!index) return false;
    ChainRule rule;
    std::size_t set_at = 4, set_index = *index;
    if (*format == 2) {
      auto back = read_class_def(s, 4);
      if (!back) return std::nullopt;
      auto input = read_class_def(s, 6);
      if (!input) return std::nullopt;
      auto ahead = read_class_def(s, 8);
      if (!ahead) return std::nullopt;
      rule.backtrack = {SequenceMatcher::Kind::Classes, {}, *back, {}};
      rule.input = {SequenceMatcher::Kind::Classes, {}, *input, {}};
      rule.lookahead = {SequenceMatcher::Kind::Classes, {}, *ahead, {}};
      set_at = 10;
      set_index = input->class_of(g);
    }
    Indexed set = indexed_subtable(s, set_at, set_index);
    if (set.malformed) return std::nullopt;
    if (!set.bytes) return false;
    return apply_rule_set_chained(ctx, *set.bytes, rule);
  }
  if (*format == 3) {
    std::size_t at = 2;
    auto back = counted(s, at, 2);
    if (!back) return std::nullopt;
    auto input = counted(s, at, 2);
    if (!input) return std::nullopt;
    auto ahead = counted(s, at, 2);
    if (!ahead) return std::nullopt;
    auto records = counted(s, at, 4);
    if (!records) return std::nullopt;
    if (input->empty()) return false;
    // Coverage offsets are relative to the subtable, not to the array.
    std::uint16_t first = u16_unchecked(input->data());
    if (first > s.size()) return std::nullopt;
    auto cov = Coverage::parse(s.subspan(first));
    if (!cov) return std::nullopt;
    if (!cov->contains(g)) return false;
    // The first input coverage was tested above, so the matcher gets the offsets after it. `s`
    // goes along as the base from which the coverage offsets count.
    ChainRule rule{{SequenceMatcher::Kind::Coverages, *back, {}, s},
                   {SequenceMatcher::Kind::Coverages, input->subspan(2), {}, s},
                   {SequenceMatcher::Kind::Coverages, *ahead, {}, s},
                   *records};
    return apply_chain_rule(ctx, rule);
  }
  return std::nullopt;
}

// Finds the coverage that must hold the current glyph before the subtable can apply. Formats 1 and
// 2 keep its offset at 2; in format 3 it is the first entry of the input array.
std::optional<Coverage> chaining_first_input_coverage(Bytes s) {
  auto format = read_u16_at(s, 0);
  if (format == 1 || format == 2) return Coverage::at_offset(s, 2);
  if (format != 3) return std::nullopt;
  std::size_t at = 2;
  // Called to move `at` past the backtrack, whose length varies.
  if (!counted(s, at, 2)) return std::nullopt;
  auto input = counted(s, at, 2);
  if (!input || input->empty()) return std::nullopt;
  std::uint16_t first = u16_unchecked(input->data());
  if (first > s.size()) return std::nullopt;
  return Coverage::parse(s.subspan(first));
}

}  // namespace tovu_text::opentype::layout
