#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <unordered_map>
#include <vector>

#include "test_support/alloc_counter.h"
#include "tovu_ui/style/gradient_blend.h"
#include "tovu_ui/style/presence_motion.h"
#include "tovu_ui/style/style_motion.h"

namespace tovu_ui::style {
namespace {

using presence_motion::EnterMotion;
using presence_motion::MotionContext;
using presence_motion::start_enter;
using std::chrono::milliseconds;
using style_motion::animate_style;
using tovu_core::color::Color;
using tovu_gfx::Paint;

const Color RED{1, 0, 0, 1}, BLUE{0, 0, 1, 1};
const Id kNode{0x42};

ResolvedStyle look(Color bg, Transition tr = {milliseconds(100), {}, Easing::linear()}) {
  ResolvedStyle s;
  s.background = Paint::solid(bg);
  s.transition = tr;
  return s;
}

Color background(const ResolvedStyle& s) {
  return std::get<Color>(s.background->source);
}

// One node's frames against a real memory and a test clock.
struct Node {
  Memory memory;
  bool reduced = false;
  // Resolves `target` at `ms`, runs the motion and returns what the node shows.
  std::pair<bool, ResolvedStyle> frame(int ms, const ResolvedStyle& target) {
    memory.set_now(milliseconds(ms));
    ResolvedStyle s = target;
    bool running = animate_style(memory, kNode, s, milliseconds(ms), reduced);
    return {running, s};
  }
};

TEST(StyleMotion, FirstLookHoverAndReversal) {
  Node n;
  auto [r0, first] = n.frame(0, look(BLUE));
  EXPECT_FALSE(r0) << "no animation into a node's first look";
  EXPECT_EQ(background(first), BLUE);

  Node hover;
  hover.frame(0, look(RED));
  auto [r1, start] = hover.frame(1000, look(BLUE));
  EXPECT_TRUE(r1);
  EXPECT_EQ(background(start), RED);
  auto [r2, half] = hover.frame(1050, look(BLUE));
  EXPECT_TRUE(r2);
  const Color mid = gradient_blend::blend_color(RED, BLUE, 0.5f);
  EXPECT_EQ(background(half), mid);

  // The pointer leaves half-way: the way back starts from the colour on screen.
  auto [r3, back] = hover.frame(1050, look(RED));
  EXPECT_TRUE(r3);
  EXPECT_EQ(background(back), mid);
  auto [r4, back_half] = hover.frame(1100, look(RED));
  EXPECT_EQ(background(back_half), gradient_blend::blend_color(mid, RED, 0.5f));
  auto [r5, done] = hover.frame(1150, look(RED));
  EXPECT_FALSE(r5);
  EXPECT_EQ(background(done), RED);
}

TEST(StyleMotion, DelaysZeroTransitionsReducedMotionAndExpiry) {
  Node delayed;
  const Transition with_delay{milliseconds(100), milliseconds(50), Easing::linear()};
  delayed.frame(0, look(RED, with_delay));
  delayed.frame(1000, look(BLUE, with_delay));
  auto [held, during_delay] = delayed.frame(1040, look(BLUE, with_delay));
  EXPECT_TRUE(held);
  EXPECT_EQ(background(during_delay), RED) << "the delay holds the old look";

  Node instant;
  const Transition zero{{}, {}, Easing::linear()};
  instant.frame(0, look(RED, zero));
  for (int ms : {1000, 1001}) {
    auto [running, s] = instant.frame(ms, look(BLUE, zero));
    EXPECT_FALSE(running);
    EXPECT_EQ(background(s), BLUE) << "nothing written";
  }

  Node reduced;
  reduced.frame(0, look(RED));
  reduced.frame(1000, look(BLUE));
  reduced.reduced = true;
  auto [running, s] = reduced.frame(1050, look(BLUE));
  EXPECT_FALSE(running);
  EXPECT_EQ(background(s), BLUE);
  EXPECT_FALSE(style_motion::holds_motion(reduced.memory, kNode)) << "the transition is dropped";

  // Unused for more than 5 s, the entry goes and the next look is a first look again.
  Node expired;
  expired.frame(0, look(RED));
  expired.memory.set_now(milliseconds(5001));
  expired.memory.gc(kMemoryLifetime);
  auto [again, fresh] = expired.frame(5001, look(BLUE));
  EXPECT_FALSE(again);
  EXPECT_EQ(background(fresh), BLUE);
}

TEST(PresenceMotion, EntrancesRunOncePerAppearance) {
  Memory memory;
  std::vector<Id> animating;
  ResolvedStyle s;
  s.enter = Presence{0, 8, 0, 0, milliseconds(200), {}, Easing::linear(), 0, 0.9f};
  std::optional<EnterMotion> slot;
  auto commit = [&](std::uint64_t frame, int ms, bool reduced = false) {
    animating.clear();
    memory.set_now(milliseconds(ms));
    MotionContext ctx{memory, frame, milliseconds(ms), reduced, animating};
    start_enter(ctx, kNode, s, slot);
  };
  struct Step {
    const char* what;
    std::uint64_t frame;
    int ms;
    std::optional<float> weight;  // none: no entrance running
  };
  const Step steps[] = {
      {"first commit", 1, 1000, 1.0f},
      {"next frame", 2, 1100, 0.5f},
      {"second pass of that frame", 2, 1100, 0.5f},
      {"entrance over", 3, 1200, std::nullopt},
      {"still committed", 4, 1300, std::nullopt},
      {"back after missing frame 5", 6, 1400, 1.0f},
      {"continues", 7, 1450, 0.75f},
  };
  for (const Step& st : steps) {
    commit(st.frame, st.ms);
    ASSERT_EQ(slot.has_value(), st.weight.has_value()) << st.what;
    if (slot) {
      EXPECT_FLOAT_EQ(slot->weight, *st.weight) << st.what;
      EXPECT_EQ(slot->presence, *s.enter) << st.what;
    }
    EXPECT_EQ(animating, slot ? std::vector<Id>{kNode} : std::vector<Id>{}) << st.what;
  }

  commit(8, 1460, /*reduced=*/true);
  EXPECT_FALSE(slot);
  EXPECT_FALSE(memory.contains(presence_motion::appeared_at_key(kNode)));
  s.enter.reset();
  slot = EnterMotion{};
  commit(9, 1470);
  EXPECT_FALSE(slot);
}

TEST(StyleMotion, IdleNodesAndRunningSolidColoursAllocateNothing) {
  Node n;
  ResolvedStyle red = look(RED), blue = look(BLUE);
  n.frame(0, red);
  ResolvedStyle s = red;
  {
    test_support::AllocationCounter count;
    EXPECT_FALSE(animate_style(n.memory, kNode, s, milliseconds(16), false));
    EXPECT_EQ(count.count(), 0u) << "idle";
  }
  n.frame(100, blue);
  s = blue;
  {
    test_support::AllocationCounter count;
    EXPECT_TRUE(animate_style(n.memory, kNode, s, milliseconds(150), false));
    EXPECT_EQ(count.count(), 0u) << "running, no lists or gradients to write";
  }
}

// FNV-1a 64 over the id's bytes, the text and 0xFF, then the 64-bit finaliser, written out.
std::uint64_t key_by_hand(std::uint64_t id, std::string_view text) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  auto byte = [&](unsigned char b) { h = (h ^ b) * 0x100000001b3ULL; };
  for (int i = 0; i < 8; ++i) byte(static_cast<unsigned char>(id >> (8 * i)));
  for (char c : text) byte(static_cast<unsigned char>(c));
  byte(0xFF);
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

TEST(PresenceMotion, MemoryKey) {
  const Id node{0x0123456789abcdefULL};
  EXPECT_EQ(presence_motion::appeared_at_key(node).value, key_by_hand(node.value, "appeared at"));
}

// Many nodes, each moving its motion in or out, mostly in the order of a frame before: a node's
// motion is its own, and one that was dropped never comes back (its next look is a first look).
TEST(StyleMotion, EachNodesMotionIsItsOwn) {
  Memory memory;
  std::mt19937_64 rng(9);
  std::vector<Id> nodes;
  for (int i = 0; i < 3000; ++i) nodes.push_back(Id{rng()});
  std::unordered_map<std::uint64_t, bool> target_red;  // the nodes holding motion, their target
  std::size_t at = 0;
  for (int step = 0; step < 40000; ++step) {
    // Mostly the next node of the frame, sometimes one anywhere.
    at = rng() % 8 ? (at + 1) % nodes.size() : rng() % nodes.size();
    const Id node = nodes[at];
    const bool moving = rng() % 2;
    const bool red = rng() % 2;
    ResolvedStyle s = look(red ? RED : BLUE);
    if (!moving) s.transition.reset();
    const auto before = target_red.find(node.value);
    const bool running = animate_style(memory, node, s, milliseconds(step), false);
    if (before == target_red.end()) {
      ASSERT_FALSE(running) << "a first look never moves, step " << step;
    } else if (moving && red != before->second) {
      ASSERT_TRUE(running) << "a new target moves, step " << step;
    }
    if (moving) {
      target_red[node.value] = red;
    } else {
      target_red.erase(node.value);
    }
    ASSERT_EQ(style_motion::holds_motion(memory, node), moving) << step;
  }
}

// Random looks: solid and gradient paints (a zero and a minus zero are the same colour, a
// transparent paint at opacity 0 is still a paint), blend modes, shadows, transforms, radii.
struct RandomLooks {
  std::mt19937 rng;
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  static constexpr Color kColors[] = {RED, BLUE, {0, 1, 0, 0.5f}, {-0.0f, 0, 1, 1}, {0, 0, 0, 0}};
  Paint paint() {
    Paint p = Paint::solid(kColors[pick(5)]);
    if (pick(5) == 0) {
      tovu_gfx::Gradient g;
      g.stops = tovu_gfx::Gradient::make_stops({{kColors[pick(4)], 0}, {RED, 1}});
      g.kind = tovu_gfx::LinearGradient{{0, 0}, {1, static_cast<float>(pick(2))}};
      p = Paint::gradient(std::move(g));
    }
    if (pick(6) == 0) p.blend = tovu_gfx::BlendMode::Multiply;
    if (pick(6) == 0) p.opacity = 0;
    return p;
  }
  // Without shadows more often than not, so that most looks have a summary.
  ResolvedStyle style() {
    ResolvedStyle s;
    if (pick(2)) s.background = paint();
    if (pick(3) == 0) s.border.paint = paint();
    s.text_paint = paint();
    s.text_paint.opacity = pick(2) ? 1.0f : 0.5f;
    if (pick(4) == 0)
      s.box_shadows.push_back({{0, 1}, static_cast<float>(pick(3)), 0, kColors[pick(3)], false});
    if (pick(5) == 0) s.text_shadows.push_back({1, 1, 1, kColors[pick(3)]});
    if (pick(3) == 0) s.transform = tovu_core::geom::Transform::scale(pick(2) ? 1.0f : 1.05f);
    s.corner_radii[pick(4)] = static_cast<float>(pick(2) * 4);
    s.opacity = pick(4) ? 1.0f : 0.5f;
    s.backdrop_blur = static_cast<float>(pick(2));
    s.gap = static_cast<float>(pick(10));  // not animated: never part of the comparison
    s.transition = Transition{milliseconds(100 * pick(3)), milliseconds(20 * pick(2)),
                              pick(2) ? Easing::linear() : Easing::ease_in_out()};
    return s;
  }
};

// The in-place comparison of an idle node and the summaries agree with building its properties
// and comparing.
TEST(StyleMotion, InPlaceComparisonAndSummariesAgreeWithTheRecord) {
  RandomLooks r{std::mt19937(11)};
  auto pick = [&](int n) { return r.pick(n); };
  auto random_paint = [&] { return r.paint(); };
  auto random_style = [&] { return r.style(); };
  int same = 0, summarised = 0, summarised_same = 0;
  for (int i = 0; i < 3000; ++i) {
    ResolvedStyle a = random_style(), b = a;
    // Usually one property apart, sometimes none, sometimes everything.
    switch (pick(23)) {
      case 0:
        b.background.reset();
        break;
      case 1:
        b.border.paint = Paint::solid(RED);
        break;
      case 11:
        b.background = random_paint();
        break;
      case 12:
        b.text_paint.blend = tovu_gfx::BlendMode::Screen;
        break;
      case 2:
        b.text_paint.opacity = 0.25f;
        break;
      case 3:
        b.box_shadows.push_back({});
        break;
      case 4:
        b.text_shadows.clear();
        break;
      case 16:
        b.text_shadows.push_back({1, 1, 1, RED});
        break;
      case 17:
        if (b.border.paint) b.border.paint->blend = tovu_gfx::BlendMode::Screen;
        break;
      case 18:
        if (b.background) b.background->opacity = 0.25f;
        break;
      case 21:
        if (b.background) b.background->blend = tovu_gfx::BlendMode::Screen;
        break;
      case 19:
        if (b.border.paint) b.border.paint->opacity = 0.25f;
        break;
      case 5:
        b.transform = tovu_core::geom::Transform::translate(0, 1);
        break;
      case 6:
        b.corner_radii[static_cast<std::size_t>(pick(4))] += 1;
        break;
      case 20:
        if (b.transform) {
          tovu_core::geom::Transform& m = *b.transform;
          float* lanes[] = {&m.a, &m.b, &m.c, &m.d, &m.e, &m.f};
          *lanes[pick(6)] += 0.5f;
        }
        break;
      case 7:
        b.opacity = 0.75f;
        break;
      case 8:
        b.backdrop_blur = 3;
        break;
      case 13:
        b.border.paint.reset();
        break;
      case 14:
        if (std::holds_alternative<Color>(b.text_paint.source))
          b.text_paint.source = RandomLooks::kColors[pick(5)];
        break;
      case 15:
        b.transform.reset();
        break;
      case 9:
        b.gap += 1;
        break;
      case 10:
        b = random_style();
        break;
      default:
        break;
    }
    AnimatedProperties stored = AnimatedProperties::of(a);
    bool plain = AnimatedProperties::of(b) == stored;
    EXPECT_EQ(stored.same_as(b), plain) << i;
    EXPECT_TRUE(stored.same_as(a));
    same += plain;
    std::optional<LookSummary> sa = LookSummary::of(a), sb = LookSummary::of(b);
    auto solid = [](const std::optional<Paint>& p) {
      return !p || std::holds_alternative<Color>(p->source);
    };
    ASSERT_EQ(sa.has_value(), a.box_shadows.empty() && a.text_shadows.empty() &&
                                  solid(a.text_paint) && solid(a.background) &&
                                  solid(a.border.paint))
        << i;
    if (sa) {
      EXPECT_TRUE(sa->look() == stored) << "a summary holds the whole look, " << i;
    }
    if (sa) {
      EXPECT_EQ(sa->matches(b), sb && *sa == *sb) << i;
    }
    if (sa && sb) {
      EXPECT_EQ(*sa == *sb, plain) << i;
      ++summarised;
      summarised_same += plain;
      // A mix of two summaries is the summary of the mix of their looks, and writes that look.
      for (float t : {-0.25f, 0.0f, 0.3f, 0.5f, 0.75f, 1.0f, 1.5f}) {
        const LookSummary mixed = LookSummary::blend(*sa, *sb, t);
        const AnimatedProperties whole = AnimatedProperties::blend(sa->look(), sb->look(), t);
        ASSERT_TRUE(mixed.look() == whole) << i << " at " << t;
        ASSERT_TRUE(LookSummary::blend(*sa, *sb, t, LookSummary::Labs::of(*sa, *sb)) == mixed)
            << i << " at " << t;
        ResolvedStyle written = random_style();
        mixed.write_to(written);
        ASSERT_TRUE(AnimatedProperties::of(written) == whole) << i << " at " << t;
      }
    }
  }
  EXPECT_GT(summarised_same, 0);
  EXPECT_GT(summarised - summarised_same, 0);
  EXPECT_GT(same, 0) << "the random styles should sometimes match";

  // A NaN channel is unequal even to itself, as in the record's comparison.
  ResolvedStyle odd;
  odd.text_paint = Paint::solid({std::numeric_limits<float>::quiet_NaN(), 0, 0, 1});
  EXPECT_FALSE(AnimatedProperties::of(odd) == AnimatedProperties::of(odd));
  EXPECT_FALSE(AnimatedProperties::of(odd).same_as(odd));
  EXPECT_FALSE(LookSummary::of(odd)->matches(odd));

  // An absent paint and a clear one at opacity 0 are told apart.
  const ResolvedStyle bare;
  ResolvedStyle clear_background = bare, clear_border = bare;
  clear_background.background = Paint{Color{0, 0, 0, 0}, 0, tovu_gfx::BlendMode::SrcOver};
  clear_border.border.paint = clear_background.background;
  for (const ResolvedStyle* s : {&clear_background, &clear_border}) {
    EXPECT_FALSE(LookSummary::of(bare)->matches(*s));
    EXPECT_FALSE(LookSummary::of(*s)->matches(bare));
    EXPECT_FALSE(AnimatedProperties::of(bare).same_as(*s));
  }
}

// Nodes moving between random looks, mostly in frame order, mostly keeping their look for a few
// frames, now and then losing their transition or missing long enough to expire: the summary
// route shows what the plain route shows, frame by frame, whether written into the style or
// handed back as properties.
TEST(StyleMotion, SummaryRouteAgreesWithThePlainRoute) {
  RandomLooks r{std::mt19937(23)};
  constexpr int kNodes = 40;
  std::vector<ResolvedStyle> target(kNodes);
  for (ResolvedStyle& t : target) t = r.style();
  Memory summary_memory, plain_memory, handed_memory;
  int ms = 0, moving = 0;
  for (int frame = 0; frame < 600; ++frame) {
    ms += 8 + r.pick(40);
    if (r.pick(50) == 0) ms += 6000;  // everything expires
    for (Memory* m : {&summary_memory, &plain_memory, &handed_memory}) {
      m->set_now(milliseconds(ms));
      m->gc(kMemoryLifetime);
    }
    for (int n = 0; n < kNodes; ++n) {
      const int at = r.pick(10) ? n : r.pick(kNodes);
      if (r.pick(6) == 0) target[at] = r.pick(4) ? r.style() : target[(at + 1) % kNodes];
      ResolvedStyle s = target[at];
      if (r.pick(30) == 0) s.transition.reset();
      ResolvedStyle via_summary = s, via_plain = s;
      const Id node{0x1000u + static_cast<std::uint64_t>(at) * 64};
      const bool a = animate_style(summary_memory, node, via_summary, milliseconds(ms), false,
                                   style_motion::MotionRoute::Summary);
      const bool b = animate_style(plain_memory, node, via_plain, milliseconds(ms), false,
                                   style_motion::MotionRoute::Plain);
      const std::optional<AnimatedProperties> handed =
          style_motion::animated_look(handed_memory, node, s, milliseconds(ms), false);
      ASSERT_EQ(a, b) << "frame " << frame << " node " << at;
      ASSERT_EQ(handed.has_value(), b) << "frame " << frame << " node " << at;
      ASSERT_TRUE(AnimatedProperties::of(via_summary) == AnimatedProperties::of(via_plain))
          << "frame " << frame << " node " << at;
      if (handed) {
        ASSERT_TRUE(*handed == AnimatedProperties::of(via_plain))
            << "frame " << frame << " node " << at;
      }
      ASSERT_EQ(style_motion::holds_motion(summary_memory, node),
                style_motion::holds_motion(plain_memory, node));
      ASSERT_EQ(style_motion::holds_motion(handed_memory, node),
                style_motion::holds_motion(plain_memory, node));
      moving += a;
    }
  }
  EXPECT_GT(moving, 1000) << "transitions should run often";
}

// A node missing for longer than the lifetime in the middle of a transition leaves nothing
// behind, and comes back with a first look.
TEST(StyleMotion, RunningMotionExpiresWhole) {
  Node n;
  n.frame(0, look(RED));
  EXPECT_TRUE(n.frame(1000, look(BLUE)).first);
  n.memory.set_now(milliseconds(7000));
  n.memory.gc(kMemoryLifetime);
  EXPECT_FALSE(style_motion::holds_motion(n.memory, kNode));
  auto [running, s] = n.frame(7000, look(RED));
  EXPECT_FALSE(running);
  EXPECT_EQ(background(s), RED);
}

}  // namespace
}  // namespace tovu_ui::style
