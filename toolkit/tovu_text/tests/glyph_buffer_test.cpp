/*
 * Checks how a GlyphBuffer merges clusters, flags unsafe breaks, replaces glyphs and is read out
 * as ShapedGlyph records. Buffers are made by with_clusters, which fills only infos; positions
 * stay empty until start_positioning runs or a test adds them, and from then on the two lists must
 * keep the same length and order.
 */
#include "tovu_text/glyph_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace tovu_text {
namespace {

GlyphBuffer with_clusters(const std::vector<std::size_t>& clusters) {
  GlyphBuffer b;
  for (std::size_t c : clusters) b.infos.push_back({.cluster = c, .glyph = 1});
  return b;
}

std::vector<std::size_t> clusters(const GlyphBuffer& b) {
  std::vector<std::size_t> out;
  for (const auto& i : b.infos) out.push_back(i.cluster);
  return out;
}

TEST(GlyphBufferTest, MergeClustersWidensOverWholeClusters) {
  struct Case {
    std::vector<std::size_t> before;
    std::size_t start, end;
    std::vector<std::size_t> after;
    std::size_t returned;
  };
  // Ranges are half-open, and the result is the start after any growth. In the third case glyphs 1
  // and 2 hold clusters 4 and 2; the smallest is 2, and glyph 0 shares cluster 4, so it is pulled
  // in and 0 is returned.
  const Case cases[] = {
      {{0, 3, 3, 5}, 0, 2, {0, 0, 0, 5}, 0},  // grows forward over cluster 3
      {{0, 3, 3, 5}, 1, 2, {0, 3, 3, 5}, 1},  // one glyph: nothing
      {{4, 4, 2, 6}, 1, 3, {2, 2, 2, 6}, 0},  // grows backward over cluster 4
      {{2, 2, 4, 6}, 1, 3, {2, 2, 2, 6}, 1},  // first already smallest: no backward growth
      {{5, 1, 7}, 0, 99, {1, 1, 1}, 0},       // end clamped
  };
  for (const Case& c : cases) {
    GlyphBuffer b = with_clusters(c.before);
    EXPECT_EQ(b.merge_clusters(c.start, c.end), c.returned);
    EXPECT_EQ(clusters(b), c.after);
  }
}

TEST(GlyphBufferTest, UnsafeToBreakFlagsGlyphsOutsideTheSmallestCluster) {
  GlyphBuffer same = with_clusters({3, 3, 3});
  same.unsafe_to_break(0, 3);
  for (const auto& i : same.infos) EXPECT_FALSE(i.unsafe_to_break);

  GlyphBuffer b = with_clusters({0, 1, 1, 2});
  // The end is clamped to 4, leaving clusters 1, 1 and 2. Only the last differs from the smallest;
  // glyph 0 lies outside the range and stays unflagged.
  b.unsafe_to_break(1, 10);
  std::vector<bool> flags;
  for (const auto& i : b.infos) flags.push_back(i.unsafe_to_break);
  EXPECT_EQ(flags, (std::vector<bool>{false, false, false, true}));
}

TEST(GlyphBufferTest, ReplaceWithSequenceCopiesRecordAndPosition) {
  GlyphBuffer b = with_clusters({0, 4});
  b.infos[1].mask = 7;
  b.infos[1].glyph_class = GlyphClass::Mark;
  // This has to come before positions[1] is written, because the list is empty until then.
  b.start_positioning([](GlyphId) { return 100; });
  b.positions[1].y_offset = 9;
  const GlyphId two[] = {20, 21};
  b.replace_with_sequence(1, two);
  ASSERT_EQ(b.size(), 3u);
  ASSERT_EQ(b.positions.size(), 3u);
  for (std::size_t i : {1, 2}) {
    EXPECT_EQ(b.infos[i].cluster, 4u);
    EXPECT_EQ(b.infos[i].mask, 7u);
    EXPECT_EQ(b.infos[i].glyph_class, GlyphClass::Mark);
    EXPECT_EQ(b.positions[i], b.positions[1]);
  }
  EXPECT_EQ(b.infos[1].glyph, 20);
  EXPECT_EQ(b.infos[2].glyph, 21);
  // An empty sequence deletes the glyph, and its position must go with it.
  b.replace_with_sequence(0, {});
  EXPECT_EQ(b.size(), 2u);
  EXPECT_EQ(b.positions.size(), 2u);
}

TEST(GlyphBufferTest, ShapedGlyphsMarkClusterStartsInEitherOrder) {
  for (auto order : {std::vector<std::size_t>{0, 0, 2, 5}, std::vector<std::size_t>{5, 2, 2, 0}}) {
    GlyphBuffer b = with_clusters(order);
    std::vector<ShapedGlyph> out;
    b.shaped_glyphs(out);
    ASSERT_EQ(out.size(), 4u);
    std::vector<bool> starts;
    for (const auto& g : out) starts.push_back(g.cluster_start);
    bool first_pair_shared = order[0] == order[1];
    // The two orders give true, false, true, true and true, true, false, true.
    EXPECT_EQ(starts, (std::vector<bool>{true, !first_pair_shared, order[2] != order[1], true}));
    EXPECT_EQ(out[0].x_advance, 0);  // no positions yet
  }
}

// Reading out last glyph first must give what reversing the buffer gives, cluster starts
// included, whether or not positioning has started.
TEST(GlyphBufferTest, ShapedGlyphsReversedMatchAReversedBuffer) {
  for (bool positioned : {false, true}) {
    // Start flags depend on the reading direction. Forwards they are T F T T F T; read from the
    // end, clusters 7 5 5 2 0 0 need T T F T T F, so turning the finished flags round would be
    // wrong.
    GlyphBuffer b = with_clusters({0, 0, 2, 5, 5, 7});
    for (std::size_t i = 0; i < b.size(); ++i) {
      b.infos[i].glyph = static_cast<GlyphId>(10 + i);
      b.infos[i].unsafe_to_break = i % 2 == 1;
      if (positioned) {
        const auto v = static_cast<std::int32_t>(i);
        b.positions.push_back({.x_advance = v, .y_advance = -v, .x_offset = 3 * v, .y_offset = 7});
      }
    }
    std::vector<ShapedGlyph> reversed, expected;
    b.shaped_glyphs(reversed, true);
    // Both lists are reversed so that each glyph keeps its own position, and only after the
    // reversed read-out above has used the original order.
    std::reverse(b.infos.begin(), b.infos.end());
    std::reverse(b.positions.begin(), b.positions.end());
    b.shaped_glyphs(expected);
    EXPECT_EQ(reversed, expected);
  }
}

}  // namespace
}  // namespace tovu_text
