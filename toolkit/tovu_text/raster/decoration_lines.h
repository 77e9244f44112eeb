#pragma once
// Underline and strikethrough rectangles of a draw call's runs, snapped to device pixels so
// that neighbouring runs of one line meet without a gap or an overlap.

#include <optional>

#include "tovu_core/geom/rect.h"
#include "tovu_text/layout/positioned_run.h"
#include "tovu_text/raster/device_mapping.h"

namespace tovu_text::raster {

struct DecorationRects {
  std::optional<tovu_core::geom::Rect> underline;
  std::optional<tovu_core::geom::Rect> strikethrough;
};

class DecorationLines {
 public:
  // `origin` is the layout's origin; the run's own x and baseline are added to it.
  DecorationRects rects_for(const layout::PositionedRun& run, const DeviceMapping& device,
                            tovu_core::geom::Vec2 origin);

 private:
  // Where the previous run's line of one kind ended, unrounded and rounded, device x.
  struct LineEnd {
    bool drawn = false;
    float end = 0;
    float rounded_end = 0;
  };

  std::optional<tovu_core::geom::Rect> line(LineEnd& memory, const layout::PositionedRun& run,
                                            const DeviceMapping& device,
                                            tovu_core::geom::Vec2 start, float offset,
                                            float thickness);

  LineEnd underline_;
  LineEnd strikethrough_;
};

}  // namespace tovu_text::raster
