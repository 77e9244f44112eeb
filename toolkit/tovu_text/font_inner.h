#pragma once

// The font engine's view of a parsed face: its tables. Private to the engine (the font, the
// collection, their tests); everything else reads a face through Font.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "tovu_text/font_data.h"
#include "tovu_text/font_metrics.h"
#include "tovu_text/opentype/cmap.h"
#include "tovu_text/opentype/glyf.h"
#include "tovu_text/opentype/head.h"
#include "tovu_text/opentype/hhea.h"
#include "tovu_text/opentype/kern.h"
#include "tovu_text/opentype/loca.h"
#include "tovu_text/opentype/maxp.h"
#include "tovu_text/opentype/os2.h"
#include "tovu_text/opentype/table_directory.h"

namespace tovu_text {

// One parsed face. Never changes after parsing; the tables stay in `data` and are kept as
// byte ranges into it.
struct FontInner {
  FontData data;
  std::uint32_t face_index = 0;
  std::vector<opentype::TableRecord> tables;  // directory order
  opentype::Cmap cmap;
  opentype::Head head;
  opentype::Hhea hhea;
  std::uint16_t glyph_count = 0;
  std::size_t hmtx_start = 0;
  std::size_t hmtx_end = 0;
  std::uint16_t number_of_h_metrics = 0;
  opentype::Loca loca;
  opentype::Glyf glyf;
  opentype::FontNames names;
  std::optional<opentype::Os2> os2;
  std::optional<UnderlineMetrics> post;
  std::optional<opentype::Kern> kern;
  FontMetrics metrics;
  std::uint64_t id = 0;
};

}  // namespace tovu_text
