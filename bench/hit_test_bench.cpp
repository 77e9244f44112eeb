// A pointer move over a launcher-like screen of 2,000 hit targets: title bar, toolbar, an
// instance table of 320 rows of six cells inside a clipped scroll area, a details pane, a status
// bar and an open menu. The floor is a plain loop of rectangle containment over the same
// rectangles, last first, with no layers, clips or shapes.
#include <fmt/core.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench_report.h"
#include "tovu_ui/interaction/interaction_state.h"

namespace {

using tovu_core::Id;
using tovu_core::geom::Rect;
using tovu_core::geom::RoundedRect;
using tovu_core::geom::Transform;
using tovu_core::geom::Vec2;
using tovu_ui::Senses;
using tovu_ui::interaction::HitClip;
using tovu_ui::interaction::HitClipKind;
using tovu_ui::interaction::HitTarget;
using tovu_ui::interaction::HitTestTree;
using tovu_ui::interaction::ScrollMotion;

struct Screen {
  std::vector<HitTarget> targets;
  std::vector<Rect> rects;  // window space, for the floor

  void add(HitTarget t, Rect window) {
    t.id = Id{targets.size() + 1};
    t.node = static_cast<std::uint32_t>(targets.size());
    targets.push_back(std::move(t));
    rects.push_back(window);
  }
  void button(Rect r, std::uint8_t layer = 1) {
    HitTarget t;
    t.shape = RoundedRect::make(r, 6);
    t.senses = {.click = true, .hover = true, .focus = true};
    t.layer = layer;
    add(std::move(t), r);
  }
};

Screen launcher_screen() {
  Screen s;
  for (int i = 0; i < 3; ++i) s.button(Rect::from_xywh(1000 + 30.0f * i, 6, 24, 24));
  for (int i = 0; i < 12; ++i) s.button(Rect::from_xywh(12 + 90.0f * i, 44, 84, 30));

  // The table scrolls under a clip; its rows sit in layout space shifted by the offset.
  const Rect viewport = Rect::from_xywh(0, 90, 700, 580);
  const float offset = 1200;
  HitTarget table;
  table.shape = RoundedRect::make(viewport, 0);
  table.senses = {.scroll = true};
  table.motion = ScrollMotion::Rest;
  table.max_offset = {0, 320 * 28 - 580};
  table.offset = {0, offset};
  s.add(table, viewport);
  const Id table_id = s.targets.back().id;
  const float widths[6] = {200, 90, 90, 120, 100, 100};
  for (int row = 0; row < 320; ++row) {
    float x = 0;
    for (float w : widths) {
      const Rect cell = Rect::from_xywh(x, 90 + 28.0f * row, w, 28);
      HitTarget t;
      t.shape = RoundedRect::make(cell, 0);
      t.transform = Transform::translate(0, -offset);
      t.clips = {HitClip{HitClipKind::Transformed, Transform{}, viewport}};
      t.clip_bound = viewport;
      t.scroll_parent = table_id;
      t.senses = {.click = true, .drag = true, .hover = true};
      s.add(std::move(t), cell.translate({0, -offset}).intersect(viewport));
      x += w;
    }
  }
  for (int i = 0; i < 40; ++i) s.button(Rect::from_xywh(720, 100 + 14.0f * i, 360, 12));
  for (int i = 0; i < 6; ++i) s.button(Rect::from_xywh(12 + 110.0f * i, 690, 100, 24));
  // An open menu above everything, then filler targets that sense nothing the pointer takes.
  for (int i = 0; i < 14; ++i) s.button(Rect::from_xywh(300, 200 + 26.0f * i, 180, 24), 3);
  while (s.targets.size() < 2000) {
    HitTarget t;
    t.shape = RoundedRect::make(Rect::from_xywh(720, 700, 300, 20), 0);
    t.senses = {.focus = true};
    s.add(std::move(t), Rect{});
  }
  return s;
}

// The floor: the last rectangle holding the point.
std::uint64_t plain_hit(const std::vector<Rect>& rects, Vec2 p) {
  for (std::size_t i = rects.size(); i-- > 0;) {
    if (rects[i].contains(p)) return i + 1;
  }
  return 0;
}

}  // namespace

int main() {
  Screen screen = launcher_screen();
  const std::vector<Rect> rects = screen.rects;
  const HitTestTree tree(std::move(screen.targets));
  tovu_ui::interaction::InteractionState state;

  std::mt19937 rng(5);
  std::uniform_real_distribution<float> x(0, 1100), y(0, 720);
  std::vector<Vec2> moves(512);
  for (Vec2& p : moves) p = {x(rng), y(rng)};

  std::size_t next = 0;
  std::uint64_t sink = 0;
  auto ours = [&] {
    state.move_pointer(tree, moves[next++ % moves.size()]);
    sink += state.hovered ? state.hovered->value : 0;
  };
  auto reference = [&] { sink += plain_hit(rects, moves[next++ % moves.size()]); };
  const double t_ours = bench::seconds_per_call(ours) * 1e9;
  const double t_ref = bench::seconds_per_call(reference) * 1e9;
  bench::report("pointer_move_hit_test_2000_targets", t_ours, t_ref, "ns/move");
  return sink == 42 ? 1 : 0;
}
