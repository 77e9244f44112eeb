/*
 * Checks which target a point reaches and how a scroll amount is shared out among nested scroll
 * areas. A tree is built from a list of targets and asked about window points; layer, list order,
 * senses, shape, transform, bound and clips all have a say. Worked cases fix the rules one at a
 * time, then random scenes compare the tree with a plain loop over the same targets. The scroll
 * tests follow scroll_parent links from a target to a chain of areas and divide an amount along
 * it, innermost first.
 */
#include "tovu_ui/interaction/hit_test.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <span>
#include <vector>

#include "tovu_ui/interaction/scroll_routing.h"

namespace tovu_ui::interaction {
namespace {

using tovu_core::geom::Transform;

constexpr Senses kClick{.click = true};

// The plain target the tests start from: square corners, no transform, no clip. A test then
// changes just the fields its rule is about.
HitTarget box(std::uint64_t id, Rect r, std::uint8_t layer = 1, Senses senses = kClick) {
  HitTarget t;
  t.id = Id{id};
  t.shape = RoundedRect::make(r, 0);
  t.layer = layer;
  t.senses = senses;
  return t;
}

std::optional<std::uint64_t> hit_id(const HitTestTree& tree, Vec2 p) {
  const HitTarget* t = tree.hit(p);
  return t ? std::optional(t->id.value) : std::nullopt;
}

const Rect kFull = Rect::from_xywh(0, 0, 100, 100);

// All targets cover the same square and the probe is its centre, so geometry cannot decide a case;
// layer, order and senses do.
TEST(HitTest, LayersThenListOrderDecide) {
  struct Case {
    const char* name;
    std::vector<HitTarget> targets;
    std::optional<std::uint64_t> expected;
  };
  const Case cases[] = {
      {"the top layer is drawn but never hit", {box(1, kFull, 1), box(2, kFull, 6)}, 1},
      {"layer 5 beats 0 to 4 wherever it is listed",
       {box(5, kFull, 5), box(1, kFull, 0), box(2, kFull, 1), box(3, kFull, 3), box(4, kFull, 4)},
       5},
      {"within a layer the later target wins", {box(1, kFull), box(2, kFull), box(3, kFull, 0)}, 2},
      {"a focus-only node lets the pointer through",
       {box(1, kFull), box(2, kFull, 1, Senses{.focus = true})},
       1},
      {"hover alone is enough", {box(1, kFull), box(2, kFull, 1, Senses{.hover = true})}, 2},
      {"only layer 6 under the point", {box(1, kFull, 6)}, std::nullopt},
  };
  for (const Case& c : cases) {
    const HitTestTree tree(c.targets);
    EXPECT_EQ(hit_id(tree, {50, 50}), c.expected) << c.name;
  }
}

TEST(HitTest, ClipsAndBoundsAreHalfOpen) {
  // The same window square (10, 10)-(30, 30) as a bound and as a clip in a space scaled by 2.
  HitTarget bound = box(1, kFull);
  bound.clip_bound = Rect::from_xywh(10, 10, 20, 20);
  HitTarget clipped = box(2, kFull);
  // The transform takes a window point into the clip's space: (10, 10) becomes (20, 20), on the
  // minimum edge and inside, while x = 30 becomes 60, on the maximum edge and outside.
  clipped.clips = {
      HitClip{HitClipKind::Transformed, Transform::scale(2), Rect::from_xywh(20, 20, 40, 40)}};
  struct Case {
    Vec2 point;
    bool inside;
  };
  const Case cases[] = {
      {{10, 10}, true},                             // minimum edges are inside
      {{29.99f, 29.99f}, true}, {{30, 15}, false},  // maximum edges are outside
      {{15, 30}, false},        {{9.99f, 15}, false},
  };
  for (const Case& c : cases) {
    const HitTestTree by_bound({bound}), by_clip({clipped});
    EXPECT_EQ(by_bound.hit(c.point) != nullptr, c.inside) << c.point.x << "," << c.point.y;
    EXPECT_EQ(by_clip.hit(c.point) != nullptr, c.inside) << c.point.x << "," << c.point.y;
  }

  HitTarget opaque = box(3, kFull);
  // The point passes the first clip, so one clip that lets it through is not enough: each of them
  // has to.
  opaque.clips = {HitClip{HitClipKind::Transformed, Transform{}, kFull},
                  HitClip{HitClipKind::Opaque, Transform{}, kFull}};
  EXPECT_EQ(HitTestTree({box(1, kFull, 0), opaque}).hit({50, 50})->id, Id{1})
      << "nothing is hit through a clip that shows nothing";
}

TEST(HitTest, TransformsAndShapes) {
  HitTarget flat = box(1, kFull);
  // Every x collapses to 0, so the probe lies on the line that is left, yet no inverse exists to
  // take it back to layout space.
  flat.transform = Transform::scale(0, 1);
  EXPECT_EQ(hit_id(HitTestTree({flat}), {0, 50}), std::nullopt) << "determinant 0";

  // A quarter turn clockwise about the origin, then moved right: layout (x, y) lands on
  // (200 - y, x), so the 100 x 20 bar stands upright at x 180..200.
  HitTarget turned = box(1, Rect::from_xywh(0, 0, 100, 20));
  turned.transform = Transform::rotate(1.5707963f).then(Transform::translate(200, 0));
  const HitTestTree tree({turned});
  // Taken back to layout space, (190, 90) is (90, 10), inside the bar, and (150, 10) is (10, 50),
  // below its height of 20.
  EXPECT_EQ(hit_id(tree, {190, 90}), 1u);
  EXPECT_EQ(hit_id(tree, {150, 10}), std::nullopt);

  HitTarget round = box(1, kFull);
  round.shape = RoundedRect::make(kFull, 30);
  const HitTestTree rounded({round});
  // The corner arc has its centre at (30, 30) and radius 30: (2, 2) is about 39.6 away and misses,
  // (10, 10) about 28.3 and hits. The point (50, 1) lies beside the straight part of the top edge,
  // where no arc applies.
  EXPECT_EQ(hit_id(rounded, {2, 2}), std::nullopt) << "inside the box, outside the corner arc";
  EXPECT_EQ(hit_id(rounded, {10, 10}), 1u);
  EXPECT_EQ(hit_id(rounded, {50, 1}), 1u);
}

// The hit order written out as the rule states it, with no sieve in front of the exact test.
const HitTarget* plain_hit(std::span<const HitTarget> targets, Vec2 p) {
  // Starts at 5 because layer 6 is never hit. Within a layer the index runs backwards, so the
  // first match is the target listed last.
  for (int layer = 5; layer >= 0; --layer) {
    for (std::size_t i = targets.size(); i-- > 0;) {
      const HitTarget& t = targets[i];
      if (t.layer == layer && t.senses.takes_pointer() && t.contains(p)) return &t;
    }
  }
  return nullptr;
}

TEST(HitTest, AgreesWithThePlainRuleOverRandomScenes) {
  // The fixed seed repeats the same number sequence on every run, so a failing scene can be
  // reached again.
  std::mt19937 rng(23);
  std::uniform_real_distribution<float> coord(-50, 250), size(0, 120), unit(0, 1);
  std::uniform_int_distribution<int> layer(0, 6), pick(0, 9);
  for (int scene = 0; scene < 200; ++scene) {
    std::vector<HitTarget> targets;
    std::vector<Vec2> probes;
    for (int i = 0; i < 12; ++i) {
      const Rect r = Rect::from_xywh(coord(rng), coord(rng), size(rng), size(rng));
      // About one target in ten senses focus alone and has to let the pointer through.
      HitTarget t = box(static_cast<std::uint64_t>(i + 1), r, static_cast<std::uint8_t>(layer(rng)),
                        Senses{.click = pick(rng) > 0, .focus = true});
      t.shape = RoundedRect::make(r, size(rng) * 0.3f);
      // Each remainder from 0 to 4 is equally likely, so two targets in five keep no transform at
      // all.
      switch (pick(rng) % 5) {
        case 0:
          t.transform = Transform::rotate(unit(rng) * 6.3f)
                            .then(Transform::translate(coord(rng), coord(rng)));
          break;
        case 1:
          t.transform = Transform::scale(unit(rng) * 2, unit(rng) * 2);
          break;
        case 2:
          t.transform = Transform{1, unit(rng), unit(rng), 1, coord(rng), coord(rng)};
          break;
        default:
          break;
      }
      if (pick(rng) < 3)
        t.clip_bound = Rect::from_xywh(coord(rng), coord(rng), size(rng), size(rng));
      if (pick(rng) < 2) {
        t.clips = {HitClip{HitClipKind::Transformed, Transform::translate(coord(rng), 0),
                           Rect::from_xywh(coord(rng), coord(rng), size(rng) * 2, size(rng) * 2)}};
      }
      // Points on the exact edges and corners, where rounding could fool a coarse test.
      const Transform to_window = t.transform.value_or(Transform{});
      probes.push_back(to_window.apply(r.min));
      probes.push_back(to_window.apply({r.max.x, r.min.y}));
      probes.push_back(to_window.apply({r.min.x, r.center().y}));
      if (t.clip_bound) probes.push_back(t.clip_bound->min);
      targets.push_back(std::move(t));
    }
    for (int i = 0; i < 60; ++i) probes.push_back({coord(rng), coord(rng)});
    const HitTestTree tree(targets);
    for (const Vec2& p : probes) {
      // The plain loop runs over the tree's own targets, not the local vector, because the
      // comparison is between addresses: equal targets in two arrays would still differ.
      const HitTarget* expected = plain_hit(tree.targets(), p);
      ASSERT_EQ(tree.hit(p), expected) << "scene " << scene << " at " << p.x << "," << p.y;
    }
  }
}

// An inner list inside an outer page; the button in the list senses no scroll.
struct Nested {
  HitTarget page = box(10, kFull, 1, Senses{.scroll = true});
  HitTarget list = box(11, kFull, 1, Senses{.scroll = true});
  HitTarget button = box(12, kFull);

  Nested() {
    page.motion = ScrollMotion::Rest;
    page.max_offset = {0, 300};
    // The page stands at 100 of 300, which leaves it room for 200 downwards and 100 upwards; the
    // expected parts below rest on these numbers.
    page.offset = {0, 100};
    list.motion = ScrollMotion::Rest;
    list.scroll_parent = page.id;
    list.max_offset = {0, 500};
    button.scroll_parent = list.id;
  }
  // Builds the tree anew from the current fields, so a test can change an offset or motion first
  // and then divide. The chain points into that local tree, but the returned parts name their
  // areas by id and outlive it.
  std::vector<ScrollPart> divide(Vec2 amount) const {
    const HitTestTree tree({page, list, button});
    return divide_along_chain(tree.scroll_chain(*tree.find(button.id)), amount);
  }
};

TEST(ScrollRouting, ChainRunsInnermostFirst) {
  Nested n;
  const HitTestTree tree({n.page, n.list, n.button});
  const std::vector<const HitTarget*> chain = tree.scroll_chain(*tree.find(n.button.id));
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(chain[0]->id, n.list.id);
  EXPECT_EQ(chain[1]->id, n.page.id);
  EXPECT_EQ(tree.scroll_chain(*tree.find(n.list.id)).size(), 2u)
      << "a scroll area starts its own chain";

  // Scroll parents that point at each other end when the list runs out.
  HitTarget a = box(1, kFull, 1, Senses{.scroll = true});
  HitTarget b = box(2, kFull, 1, Senses{.scroll = true});
  a.scroll_parent = b.id;
  b.scroll_parent = a.id;
  const HitTestTree loop({a, b});
  EXPECT_EQ(loop.scroll_chain(*loop.find(a.id)).size(), 2u);
}

TEST(ScrollRouting, DividesOverTheChain) {
  struct Case {
    const char* name;
    Vec2 list_offset;
    Vec2 amount;
    std::vector<ScrollPart> expected;
  };
  const Id list{11}, page{10};
  // Each area takes at most the room left in the wheel's direction, and the rest goes outwards. At
  // 480 of 500 the list takes 20 of 50 and the page 30; upwards from 10 it gives 10 and the page
  // 40. For an upward amount at -20, the way back to 0 is +20, the wrong sign, so the list takes
  // nothing.
  const Case cases[] = {
      {"the list takes what it can", {0, 0}, {0, 40}, {{list, {0, 40}}}},
      {"a list at its end passes everything on", {0, 500}, {0, 40}, {{page, {0, 40}}}},
      {"more than the list's room is split", {0, 480}, {0, 50}, {{list, {0, 20}}, {page, {0, 30}}}},
      {"upwards the same way", {0, 10}, {0, -50}, {{list, {0, -10}}, {page, {0, -40}}}},
      {"what nobody can take is dropped", {0, 500}, {0, 1000}, {{page, {0, 200}}}},
      {"no area scrolls sideways", {0, 0}, {30, 0}, {}},
      {"nothing to divide", {0, 0}, {0, 0}, {}},
      // Overscrolled past the top while springing back: a downward wheel still moves it down,
      // by no more than its room.
      {"an overscrolled list never moves against the wheel", {0, -20}, {0, 5}, {{list, {0, 5}}}},
      {"nor takes an amount towards the end it is past", {0, -20}, {0, -5}, {{page, {0, -5}}}},
  };
  for (const Case& c : cases) {
    Nested n;
    n.list.offset = c.list_offset;
    EXPECT_EQ(n.divide(c.amount), c.expected) << c.name;
  }

  // Something that senses scroll without being a scroll area takes all that is left.
  Nested n;
  // With NotArea the page's max_offset no longer limits it: it takes the sideways 7 too, although
  // its horizontal room is 0. The list is at its end and has no sideways room, so the whole amount
  // reaches the page.
  n.page.motion = ScrollMotion::NotArea;
  n.list.offset = {0, 500};
  EXPECT_EQ(n.divide({7, 9}), (std::vector<ScrollPart>{{page, {7, 9}}}));
}

}  // namespace
}  // namespace tovu_ui::interaction
