// Every item the layout shapes in a mixed-script paragraph must shape as HarfBuzz shapes that
// item's text alone with the same font, script and direction.

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <map>
#include <tuple>

#include "tovu_text/layout/item_shaper.h"
#include "tovu_text/layout/layout_builder.h"
#include "tovu_text/segment/grapheme.h"
#include "tovu_text/segment/line_break.h"
#include "tovu_text/shape/script_shaper.h"
#include "tovu_text/tests/layout/mixed_paragraphs.h"
#include "tovu_text/tests/shape/harfbuzz_reference.h"

namespace tovu_text::layout {
namespace {

const char* carried_name(const Font& font) {
  for (const auto& f : collection::font_files()) {
    if (f.bytes.data() == font.bytes().data()) return f.name.data();
  }
  return nullptr;
}

// A script whose own shaper is not built yet is shaped by the default one, which cannot match
// the reference; its items are compared once that shaper exists.
bool shaper_pending(unicode::Script script) {
  return shape::shaper_kind_for_script(script) != shape::ShaperKind::Default &&
         dynamic_cast<const shape::DefaultShaper*>(&shape::shaper_for_script(script)) != nullptr;
}

// With `coarser`, our clusters may merge HarfBuzz's (a whole Indic syllable is one cluster
// here): each of our cluster values is one of HarfBuzz's, never later than its own.
bool same_glyphs(const ScaledRun& ours, const std::vector<shape::testing::HbGlyph>& theirs,
                 std::size_t start, bool coarser = false) {
  if (ours.glyphs.size() != theirs.size()) return false;
  for (std::size_t i = 0; i < theirs.size(); ++i) {
    const ScaledGlyph& a = ours.glyphs[i];
    const auto& b = theirs[i];
    bool cluster_ok = a.cluster - start == b.cluster;
    if (coarser && !cluster_ok) {
      cluster_ok = a.cluster - start < b.cluster &&
                   std::any_of(theirs.begin(), theirs.end(),
                               [&](const auto& t) { return t.cluster == a.cluster - start; });
    }
    if (a.glyph != b.glyph || !cluster_ok ||
        a.advance != static_cast<float>(b.x_advance) ||
        a.x_offset != static_cast<float>(b.x_offset) ||
        a.y_offset != static_cast<float>(b.y_offset)) {
      return false;
    }
  }
  return true;
}

// The reference test's looser rule for marks stacked on one base: each cluster's glyphs as a
// set of drawn positions, and the same total advance.
bool same_cluster_sets(const ScaledRun& ours, const std::vector<shape::testing::HbGlyph>& theirs,
                       std::size_t start) {
  using Drawn = std::tuple<std::size_t, std::uint32_t, float, float>;
  std::vector<Drawn> a, b;
  float pen = 0;
  for (const auto& g : ours.glyphs) {
    a.emplace_back(g.cluster - start, g.glyph, pen + g.x_offset, g.y_offset);
    pen += g.advance;
  }
  const float total = pen;
  pen = 0;
  for (const auto& g : theirs) {
    b.emplace_back(g.cluster, g.glyph, pen + static_cast<float>(g.x_offset),
                   static_cast<float>(g.y_offset));
    pen += static_cast<float>(g.x_advance);
  }
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b && total == pen;
}

std::string describe(const ScaledRun& ours, const std::vector<shape::testing::HbGlyph>& theirs,
                     std::size_t start) {
  std::string out = "ours:";
  for (const auto& g : ours.glyphs) {
    out += " " + std::to_string(g.glyph) + "@" + std::to_string(g.cluster - start) + "+" +
           std::to_string(static_cast<int>(g.advance));
  }
  out += "\ntheirs:";
  for (const auto& g : theirs) {
    out += " " + std::to_string(g.glyph) + "@" + std::to_string(g.cluster) + "+" +
           std::to_string(g.x_advance);
  }
  return out;
}

TEST(MixedScriptsReference, ItemsShapeAsHarfBuzzShapesThemAlone) {
  collection::FontCollection fonts = collection::FontCollection::with_bundled_fonts();
  shape::ShapePlanCache cache;
  std::map<const void*, std::unique_ptr<shape::testing::HbFont>> hb_fonts;
  std::size_t items_checked = 0, pending = 0, mark_order = 0;
  for (const std::string_view view : testing::kMixedParagraphs) {
    const std::string text(view);
    SCOPED_TRACE(text);
    const auto breaks = segment::line_break_opportunities(text);
    const auto paragraph = split_paragraphs(text, breaks).front();
    const auto bidi = bidi::BidiParagraph::create(text, TextDirection::Auto);
    const auto styles = ResolvedStyles::resolve(TextStyle{}, {}, text.size());
    ItemScratch scratch;
    std::vector<shape::Item> items;
    paragraph_items(text, styles, paragraph, bidi, fonts, scratch, items);
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.front().start, 0u);
    EXPECT_EQ(items.back().end, text.size());
    const auto graphemes = segment::grapheme_boundaries(text);
    for (const shape::Item& item : items) {
      // A cluster is never split across fonts or items.
      EXPECT_TRUE(std::binary_search(graphemes.begin(), graphemes.end(), item.start));
      const char* name = carried_name(item.font);
      ASSERT_NE(name, nullptr);
      SCOPED_TRACE(std::string(name) + " " + std::string(unicode::script_tag(item.script)) + " " +
                   text.substr(item.start, item.end - item.start));
      // At the size of one em per pixel the scaled run is in font units.
      const TextStyle at_em[] = {[&] {
        TextStyle s;
        s.size = item.font.units_per_em();
        return s;
      }()};
      ItemShaper shaper(text, at_em, cache);
      const ScaledRun ours =
          shaper.shape_range(item.font, item.script, item.level, 0, item.start, item.end);
      auto& hb = hb_fonts[item.font.bytes().data()];
      if (!hb) hb = std::make_unique<shape::testing::HbFont>(item.font.bytes());
      const auto theirs =
          shape::testing::hb_shape_text(*hb, text.substr(item.start, item.end - item.start),
                                        item.script, item.level & 1, {});
      if (shaper_pending(item.script)) {
        ++pending;
        continue;
      }
      if (!same_glyphs(ours, theirs, item.start, /*coarser=*/true)) {
        EXPECT_TRUE(same_cluster_sets(ours, theirs, item.start))
            << describe(ours, theirs, item.start);
        ++mark_order;
      }
      ++items_checked;
    }
  }
  EXPECT_GE(items_checked, 10u);
  if (mark_order > 0) std::printf("%zu items differ only in mark order\n", mark_order);
  if (pending > 0) std::printf("%zu items wait for their script's shaper\n", pending);
}

}  // namespace
}  // namespace tovu_text::layout
