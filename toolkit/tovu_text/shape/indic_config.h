#pragma once

// What differs between the Indic scripts, and the feature masks reordering hands out.

#include <cstdint>

#include "tovu_text/shape/indic_categories.h"
#include "tovu_text/unicode/script.h"

namespace tovu_text::shape {

enum class RephMode : std::uint8_t { Implicit = 0, Explicit = 1, LogicalRepha = 2 };

struct IndicScriptConfig {
  char32_t virama = 0x094D;
  bool below_forms_before_base = true;
  RephMode reph_mode = RephMode::Implicit;
  IndicPosition reph_position = IndicPosition::BeforePost;
  unicode::Script script = unicode::Script::Devanagari;

  // Devanagari's for scripts without a row of their own.
  static IndicScriptConfig of(unicode::Script script);
};

// The plan's 1-masks of the features reordering assigns; 0 where the font lacks one.
struct IndicMasks {
  std::uint32_t rphf = 0, pref = 0, blwf = 0, abvf = 0, half = 0, pstf = 0, init = 0;
};

}  // namespace tovu_text::shape
