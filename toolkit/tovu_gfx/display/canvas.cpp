#include "tovu_gfx/display/canvas.h"

#include <fmt/format.h>

#include <iterator>
#include <variant>

#include "tovu_gfx/stop.h"

namespace tovu_gfx {

void Canvas::restart(float scale, DisplayList old) {
  scale_ = scale;
  transforms_.clear();
  clip_bounds_.clear();
  layers_ = 0;
  if (!taken_back_ || old.commands.capacity() != 0) take_back(std::move(old));
  taken_back_ = false;
  commands_.clear();
  // A list not handed back leaves no room: take the last frame's length at once rather than
  // grow into it step by step.
  if (commands_.capacity() < finished_len_) commands_.reserve(finished_len_);
}

void Canvas::take_back(DisplayList old) {
  spare_glyphs_.clear();
  // One walk from the end, so that `glyph_list` hands the lists out first run first. A list
  // keeps its glyphs: a run drawn again where it was overwrites them one by one, and a mask
  // put back over itself costs no count up and down in its shared block.
  while (!old.commands.empty()) {
    if (auto* glyphs = std::get_if<cmd::Glyphs>(&old.commands.back())) {
      if (glyphs->run.glyphs.capacity() != 0) {
        spare_glyphs_.push_back(std::move(glyphs->run.glyphs));
      }
    }
    old.commands.pop_back();
  }
  // Between a finish and the next restart the canvas holds no commands of its own.
  if (commands_.empty() && old.commands.capacity() > commands_.capacity()) {
    commands_.swap(old.commands);
  }
  taken_back_ = true;
}

void Canvas::resume(float scale, DisplayList drawn) {
  scale_ = scale;
  transforms_.clear();
  clip_bounds_.clear();
  layers_ = 0;
  taken_back_ = false;
  // What the canvas held (nothing, after a finish) leaves with the list's old storage.
  commands_.swap(drawn.commands);
}

std::vector<Glyph> Canvas::glyph_list() {
  std::vector<Glyph> out = kept_glyph_list();
  out.clear();
  return out;
}

std::vector<Glyph> Canvas::kept_glyph_list() {
  if (spare_glyphs_.empty()) return {};
  std::vector<Glyph> out = std::move(spare_glyphs_.back());
  spare_glyphs_.pop_back();
  return out;
}

namespace {

// A glyph command made by conversion where the variant keeps it: the run is built in place, where
// constructing it from a run made aside would move the run and its paint once more.
struct GlyphsFrom {
  std::vector<Glyph>& list;
  const Paint& paint;
  operator cmd::Glyphs() const { return cmd::Glyphs{GlyphRun{std::move(list), paint}}; }
};

}  // namespace

std::vector<Glyph>& Canvas::draw_kept_glyphs(const Paint& paint) {
  std::vector<Glyph> none;
  std::vector<Glyph>& list = spare_glyphs_.empty() ? none : spare_glyphs_.back();
  DrawCmd& command =
      commands_.emplace_back(std::in_place_type<cmd::Glyphs>, GlyphsFrom{list, paint});
  if (!spare_glyphs_.empty()) spare_glyphs_.pop_back();
  return std::get_if<cmd::Glyphs>(&command)->run.glyphs;
}

void Canvas::append(std::vector<DrawCmd>&& commands) {
  commands_.insert(commands_.end(), std::make_move_iterator(commands.begin()),
                   std::make_move_iterator(commands.end()));
  commands.clear();
}

void Canvas::append_copies(std::span<const DrawCmd> commands) {
  for (const DrawCmd& command : commands) {
    const auto* glyphs = std::get_if<cmd::Glyphs>(&command);
    if (glyphs && !glyphs->run.glyphs.empty()) {
      std::vector<Glyph> list = kept_glyph_list();
      list.assign(glyphs->run.glyphs.begin(), glyphs->run.glyphs.end());
      emplace<cmd::Glyphs>(GlyphRun{std::move(list), glyphs->run.paint});
    } else {
      commands_.push_back(command);
    }
  }
}

DisplayList Canvas::recorded_since(std::size_t index) const {
  if (index > commands_.size()) {
    stop_program(fmt::format("recorded_since index {} is past the {} recorded commands", index,
                             commands_.size()));
  }
  auto from = commands_.begin() + static_cast<std::ptrdiff_t>(index);
  return DisplayList{std::vector<DrawCmd>(from, commands_.end()), scale_};
}

void Canvas::push_transform(const Transform& local) {
  transforms_.push_back(local.then(current_transform()));
  emplace<cmd::PushTransform>(local);
}

void Canvas::pop_transform() {
  if (transforms_.empty()) stop_program("pop_transform without push_transform");
  transforms_.pop_back();
  emplace<cmd::PopTransform>();
}

Rect transformed_bounds_plain(const Transform& t, const Rect& local) {
  Vec2 corners[4] = {t.apply(local.min), t.apply({local.max.x, local.min.y}), t.apply(local.max),
                     t.apply({local.min.x, local.max.y})};
  return point_bounds(corners, 4);
}

Rect pushed_clip_bounds_plain(const Transform& t, const Rect* open, const Rect& local) {
  Rect bounds = transformed_bounds(t, local);
  if (open) {
    bounds = bounds.intersect(*open);
    if (bounds.is_empty()) bounds = Rect{};
  }
  return bounds;
}

// Inlined into both push_clip: a call and its register saving cost more than the fast route.
[[gnu::always_inline]] inline void Canvas::push_clip_bounds(const Rect& local) {
  clip_bounds_.push_back(pushed_clip_bounds(transform_ref(), clip_bounds_ref(), local));
}

void Canvas::push_clip(const Rect& rect) {
  push_clip_bounds(rect);
  emplace<cmd::PushClip>(rect);
}

void Canvas::push_clip(const RoundedRect& rect) {
  push_clip_bounds(rect.rect);
  emplace<cmd::PushClip>(rect);
}

void Canvas::pop_clip() {
  if (clip_bounds_.empty()) stop_program("pop_clip without push_clip");
  clip_bounds_.pop_back();
  emplace<cmd::PopClip>();
}

void Canvas::push_layer(std::optional<std::uint64_t> cache_key, float opacity, BlendMode blend) {
  ++layers_;
  emplace<cmd::PushLayer>(cache_key, opacity, blend);
}

void Canvas::pop_layer() {
  if (layers_ == 0) stop_program("pop_layer without push_layer");
  --layers_;
  emplace<cmd::PopLayer>();
}

DisplayList Canvas::finish() && {
  finished_len_ = commands_.size();
  return DisplayList{std::move(commands_), scale_};
}

}  // namespace tovu_gfx
