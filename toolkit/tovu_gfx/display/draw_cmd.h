#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "tovu_gfx/display/glyph_run.h"
#include "tovu_gfx/display/paint.h"
#include "tovu_gfx/display/shadow.h"
#include "tovu_gfx/display/shape.h"
#include "tovu_gfx/display/stroke.h"

namespace tovu_gfx {

// The drawing commands, in variant order. Coordinates are those of the enclosing
// PushTransform chain; copies share paths, stops, images and masks.
namespace cmd {

// Replaces the pixels inside the current clip by the colour.
struct Clear {
  Color color;
  friend bool operator==(const Clear&, const Clear&) = default;
};
struct Fill {
  Paint paint;
  Shape shape;
  friend bool operator==(const Fill&, const Fill&) = default;
};
struct Stroke {
  Paint paint;
  Shape shape;
  StrokeStyle style;
  friend bool operator==(const Stroke&, const Stroke&) = default;
};
struct Glyphs {
  GlyphRun run;
  friend bool operator==(const Glyphs&, const Glyphs&) = default;
};
// The shadow cast by the rounded rectangle.
struct Shadow {
  RoundedRect rect;
  BoxShadow shadow;
  friend bool operator==(const Shadow&, const Shadow&) = default;
};
// Blurs what is already drawn behind the rounded rectangle.
struct BackdropBlur {
  RoundedRect rect;
  float radius = 0;
  friend bool operator==(const BackdropBlur&, const BackdropBlur&) = default;
};
// Maps the following commands into the enclosing space.
struct PushTransform {
  Transform transform;
  friend bool operator==(const PushTransform&, const PushTransform&) = default;
};
struct PopTransform {
  friend bool operator==(const PopTransform&, const PopTransform&) = default;
};
struct PushClip {
  Shape shape;
  friend bool operator==(const PushClip&, const PushClip&) = default;
};
struct PopClip {
  friend bool operator==(const PopClip&, const PopClip&) = default;
};
// Following commands go to an offscreen layer composited at the matching PopLayer; a cache
// key lets the renderer serve it from its layer cache.
struct PushLayer {
  std::optional<std::uint64_t> cache_key;
  float opacity = 1;
  BlendMode blend = BlendMode::SrcOver;
  friend bool operator==(const PushLayer&, const PushLayer&) = default;
};
struct PopLayer {
  friend bool operator==(const PopLayer&, const PopLayer&) = default;
};

}  // namespace cmd

using DrawCmd = std::variant<cmd::Clear, cmd::Fill, cmd::Stroke, cmd::Glyphs, cmd::Shadow,
                             cmd::BackdropBlur, cmd::PushTransform, cmd::PopTransform,
                             cmd::PushClip, cmd::PopClip, cmd::PushLayer, cmd::PopLayer>;

}  // namespace tovu_gfx
