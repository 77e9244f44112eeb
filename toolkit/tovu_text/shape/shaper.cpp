#include "tovu_text/shape/shaper.h"

#include <algorithm>
#include <array>
#include <variant>

#include "common/utf8.h"
#include "tovu_text/opentype/layout/apply_context.h"
#include "tovu_text/opentype/layout/gpos/attachment.h"
#include "tovu_text/shape/apply_lookups.h"
#include "tovu_text/shape/fraction_masks.h"
#include "tovu_text/shape/legacy_kerning.h"
#include "tovu_text/shape/script_shaper.h"
#include "tovu_text/shape/tab_advance.h"
#include "tovu_text/unicode/bidi_mirroring.h"
#include "tovu_text/unicode/properties.h"

namespace tovu_text::shape {

using opentype::layout::GlyphTableKind;
using unicode::GeneralCategory;

bool is_default_ignorable(char32_t c) {
  struct Range {
    char32_t first, last;
  };
  static constexpr Range kRanges[] = {
      {0x00AD, 0x00AD},   {0x034F, 0x034F}, {0x061C, 0x061C},   {0x115F, 0x1160},
      {0x17B4, 0x17B5},   {0x180B, 0x180F}, {0x200B, 0x200F},   {0x202A, 0x202E},
      {0x2060, 0x206F},   {0x3164, 0x3164}, {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},
      {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
      {0xE0000, 0xE0FFF},
  };
  // The 256-character blocks of the BMP that hold any of them; most text lies in none.
  static constexpr auto kBlocks = [] {
    std::array<std::uint64_t, 4> blocks{};
    for (const Range& r : kRanges) {
      for (char32_t b = r.first >> 8; b <= r.last >> 8 && b < 256; ++b) {
        blocks[b >> 6] |= 1ull << (b & 63);
      }
    }
    return blocks;
  }();
  if (c < 0xAD) return false;
  if (c <= 0xFFFF && !(kBlocks[c >> 14] >> ((c >> 8) & 63) & 1)) return false;
  for (const Range& r : kRanges) {
    if (c < r.first) return false;
    if (c <= r.last) return true;
  }
  return false;
}

bool is_variation_selector(char32_t c) {
  return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x180B && c <= 0x180D) || c == 0x180F ||
         (c >= 0xE0100 && c <= 0xE01EF);
}

namespace {

bool is_mark(GeneralCategory gc) {
  return gc == GeneralCategory::Mn || gc == GeneralCategory::Mc || gc == GeneralCategory::Me;
}

// Below U+00C0 no character decomposes, composes or has a combining class: normalising
// changes nothing, so the common Latin text skips it.
bool normalization_is_identity(std::span<const ClusteredCharacter> characters) {
  return std::all_of(characters.begin(), characters.end(),
                     [](const ClusteredCharacter& c) { return c.character < 0xC0; });
}

// A character's glyph: from the plan's pages where they cover it, else from the face's map;
// both give the same glyph.
struct CharGlyphs {
  const Font& font;
  const opentype::CmapPages* pages;  // null on the plain route

  std::optional<GlyphId> operator()(char32_t c) const {
    if (pages && pages->covers(c)) return pages->glyph_for_char(c);
    return font.glyph_for_char(c);
  }
};

// True when some glyph is hidden. Only here do glyphs gain the hidden mask, and the glyphs later
// stages make copy their source's, so a run with none hidden keeps none. Also joins each mark
// and joiner to the cluster before it, in the characters too, which later steps read.
bool map_characters(const ShapePlan& plan, const Font& font, const CharGlyphs& glyph_of, bool rtl,
                    std::span<ClusteredCharacter> chars, ShapePlanCache::Scratch& s) {
  bool any_hidden = false;
  GlyphBuffer& buffer = s.buffer;
  const std::optional<GlyphId> space = glyph_of(U' ');
  const std::uint32_t rtlm = plan.feature_1_mask(Tag("rtlm"));
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i].character;
    const GeneralCategory gc = unicode::general_category_of(c);
    if (i > 0 && (c == 0x200C || c == 0x200D || is_mark(gc))) {
      chars[i].cluster = chars[i - 1].cluster;
    }
    const std::size_t cluster = chars[i].cluster;
    std::uint32_t mask = plan.global_mask;
    std::optional<GlyphId> g;
    bool hidden = false;
    if (is_default_ignorable(c)) {
      hidden = true;
      g = glyph_of(c);
      if (!g) g = space;
    } else if (c == U'\t') {
      g = glyph_of(c);
      if (!g) g = space;
    } else if (i + 1 < chars.size() && is_variation_selector(chars[i + 1].character)) {
      g = glyph_of(c);
      auto m = font.variation_glyph(c, chars[i + 1].character);
      if (const GlyphId* specific = std::get_if<GlyphId>(&m)) {
        if (*specific != 0 && *specific < font.glyph_count()) g = *specific;
      }
      chars[i + 1].cluster = cluster;  // a selector is a mark
      ++i;                             // with no glyph of its own
    } else if (auto mirrored = rtl ? unicode::bidi_mirroring_glyph(c) : std::nullopt) {
      g = glyph_of(*mirrored);
      if (!g) {
        g = glyph_of(c);
        mask |= rtlm;
      }
    } else {
      g = glyph_of(c);
    }
    if (!g) {
      if (c == 0xFFFC || gc == GeneralCategory::Cc || gc == GeneralCategory::Cf) {
        hidden = true;
        g = space;
      }
    }
    if (hidden) mask |= kHiddenMask;
    any_hidden |= hidden;
    // Filled in place, never built aside and copied: this runs for every character of every
    // run.
    GlyphInfo& info = buffer.infos.emplace_back();
    info.cluster = cluster;
    info.mask = mask;
    info.glyph = g.value_or(0);
    info.glyph_class = is_mark(gc) ? GlyphClass::Mark : GlyphClass::Base;
    s.glyph_characters.push_back({cluster, c});
  }
  return any_hidden;
}

// One function with the decoder inlined into its loop: it runs for every character of every
// run, and a call per character would cost more than the decoding.
[[gnu::noinline, gnu::flatten]] void decode_characters(std::string_view slice, std::size_t start,
                                                       std::vector<ClusteredCharacter>& out) {
  for (std::size_t i = 0; i < slice.size();) {
    const common::utf8::Decoded d = common::utf8::decode(slice, i);
    out.push_back({start + i, d.c});
    i += d.length;
  }
}

void zero_marks(const ShapePlan& plan, GlyphBuffer& buffer) {
  const bool adjust = !plan.has_gpos_mark_positioning() && !plan.key.right_to_left();
  for (std::size_t i = 0; i < buffer.size(); ++i) {
    if (buffer.infos[i].glyph_class != GlyphClass::Mark) continue;
    GlyphPosition& p = buffer.positions[i];
    if (adjust) {
      p.x_offset -= p.x_advance;
      p.y_offset -= p.y_advance;
    }
    p.x_advance = 0;
    p.y_advance = 0;
  }
}

void hide_ignorables(GlyphBuffer& buffer) {
  for (std::size_t i = 0; i < buffer.size(); ++i) {
    const GlyphInfo& info = buffer.infos[i];
    if ((info.mask & kHiddenMask) && !info.ligated) {
      buffer.positions[i].x_advance = 0;
      buffer.positions[i].y_advance = 0;
    }
  }
}

}  // namespace

ShapedRun shape_with_cache(const ShapeRequest& request, ShapePlanCache& cache) {
  const Font& font = request.font;
  const bool rtl = request.right_to_left;
  const std::uint8_t direction = rtl ? 1 : 0;
  ShapePlanKeyView view(request.features, font.id(), direction, request.language, request.script);
  std::shared_ptr<const ShapePlan> plan = cache.find(view);
  if (!plan) {
    ShapePlanKey key{std::vector<FeatureSetting>(request.features.begin(), request.features.end()),
                     font.id(), direction, request.language, request.script};
    plan = ShapePlan::build(font, std::move(key), shaper_for_script(request.script));
    cache.insert(plan);
  }
  const ScriptShaper& shaper = shaper_for_script(plan->key.script);

  ShapePlanCache::Scratch& s = cache.scratch();
  s.characters.clear();
  s.glyph_characters.clear();
  s.buffer.clear();

  // Total decoding: an ill-formed sequence is one U+FFFD, so no byte range is ever split.
  const std::size_t end = std::min(request.end, request.text.size());
  const std::size_t start = std::min(request.start, end);
  const std::string_view slice = request.text.substr(start, end - start);
  decode_characters(slice, start, s.characters);

  const CharGlyphs glyph_of{
      font, cache.lookup_route() == LookupRoute::Plain ? nullptr : &plan->tables.cmap};
  shaper.preprocess_text(font, s.characters, s.shaper);
  if (!normalization_is_identity(s.characters)) {
    auto has_glyph = [&](char32_t c) { return glyph_of(c).has_value(); };
    normalize_in_place(s.characters, s.normalize, has_glyph, shaper.normalization_mode());
  }
  const bool any_hidden = map_characters(*plan, font, glyph_of, rtl, s.characters, s);
  GlyphBuffer& buffer = s.buffer;
  // The length limit holds for the whole call, so that stages cannot compound it.
  const std::size_t max_len = opentype::layout::work_limit(buffer.size());

  const LayoutTables& tables = plan->tables;
  set_fraction_masks(*plan, s.glyph_characters, buffer);
  s.shaper.route = cache.lookup_route();
  shaper.setup_masks(*plan, font, s.glyph_characters, buffer, s.shaper);

  // Every glyph the buffer holds, carried from stage to stage; the lookup contexts add what
  // they put in, and it is taken anew wherever glyphs change outside them. Glyphs that left
  // the buffer stay in it, so it is rebuilt before positioning to skip as much as before.
  // Only a face with the table reads it.
  // On the skipping route the same glyphs are also kept exactly.
  opentype::layout::GlyphDigest digest;
  opentype::layout::GlyphBits* present =
      cache.lookup_route() == LookupRoute::Skipping ? &s.present : nullptr;
  auto take_digest = [&] {
    opentype::layout::GlyphDigest taken;  // a local, so that it stays in registers
    if (present) {
      present->clear();
      for (const GlyphInfo& info : buffer.infos) {
        taken.add(info.glyph);
        present->add(info.glyph);
      }
    } else {
      for (const GlyphInfo& info : buffer.infos) taken.add(info.glyph);
    }
    digest = taken;
  };
  if (tables.gsub) take_digest();
  for (std::size_t i = 0; i < plan->gsub_stages.size(); ++i) {
    apply_stage(*plan, tables, buffer, GlyphTableKind::Gsub, i, max_len, digest, present,
                cache.lookup_route());
    if (shaper.after_gsub_stage(*plan, font, i, buffer) && tables.gsub) take_digest();
  }

  if (auto space = any_hidden ? font.glyph_for_char(U' ') : std::nullopt) {
    for (GlyphInfo& info : buffer.infos) {
      if ((info.mask & kHiddenMask) && !info.ligated) info.glyph = *space;
    }
  }
  if (tables.gpos) take_digest();

  auto advance = [&](GlyphId g) { return static_cast<std::int32_t>(font.advance_width(g)); };
  buffer.start_positioning(advance);
  if (any_hidden) hide_ignorables(buffer);
  const MarkZeroing zeroing = shaper.mark_zeroing();
  if (zeroing == MarkZeroing::BeforeGpos) zero_marks(*plan, buffer);

  const PlannedFeature* kern = plan->feature(Tag("kern"));
  if (plan->kerning_requested() && !kern->gpos_index) apply_legacy_kerning(buffer, rtl, font);

  for (std::size_t i = 0; i < plan->gpos_stages.size(); ++i) {
    if (buffer.positions.size() != buffer.size()) {
      buffer.start_positioning(advance);
      if (any_hidden) hide_ignorables(buffer);
    }
    apply_stage(*plan, tables, buffer, GlyphTableKind::Gpos, i, max_len, digest, present,
                cache.lookup_route());
  }

  // Marks lose their advances before attachment offsets are resolved: a mark attached over
  // another mark must not be moved back by an advance that is about to vanish.
  if (zeroing == MarkZeroing::AfterGpos) zero_marks(*plan, buffer);
  if (any_hidden) hide_ignorables(buffer);
  for (std::size_t i = 0; i < buffer.positions.size(); ++i) {
    if (buffer.positions[i].attach_chain != 0)
      opentype::layout::gpos::propagate(buffer.positions, i, rtl, 64);
  }
  set_tab_advances(buffer, s.characters, font);
  shaper.postprocess(buffer);

  auto& infos = buffer.infos;
  for (std::size_t i = 1; i < infos.size(); ++i) {
    const std::size_t c = infos[i].cluster;
    for (std::size_t j = i; j > 0 && infos[j - 1].cluster > c; --j) infos[j - 1].cluster = c;
  }
  // A right-to-left run is read out last glyph first, which spares reversing the buffer.
  ShapedRun run{{}, font, start, end, rtl};
  buffer.shaped_glyphs(run.glyphs, rtl);
  return run;
}

}  // namespace tovu_text::shape
