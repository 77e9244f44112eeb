#pragma once

#include <optional>

#include "tovu_text/opentype/layout/apply_context.h"

namespace tovu_text::opentype::layout::gsub {

// Alternate substitution (GSUB 3): the alternate numbered by the feature's value.
std::optional<bool> apply_alternate_substitution(Bytes subtable, ApplyContext& ctx);

}  // namespace tovu_text::opentype::layout::gsub
