#pragma once

#include <cstdint>
#include <initializer_list>

#include "tovu_core/id.h"

namespace tovu_ui::widget {

// An id from whole 64-bit values: FNV-1a over their little-endian bytes without the text end
// mark, then the finaliser.
inline tovu_core::Id raw_id(std::initializer_list<std::uint64_t> parts) {
  tovu_core::IdHasher h;
  for (std::uint64_t v : parts) h.write_int(v);
  return tovu_core::Id{h.finish()};
}

}  // namespace tovu_ui::widget
