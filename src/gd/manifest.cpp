/*
 * Parses a manifest id from decimal text, with separate errors for text that isn't a number and
 * for one too large.
 */
#include "gd/manifest.h"

#include <algorithm>

#include "format/text.h"

namespace orvik::gd {

std::expected<ManifestId, ParseError> ManifestId::from_str(std::string_view text) {
  bool digits =
      !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
  if (!digits) return std::unexpected(ParseError(fmt::format("\"{}\" isn't a manifest id", text)));
  ManifestId id;
  // Only digits get this far, so a failure is reported as size.
  if (!format::parse_u64(text, id.value)) {
    return std::unexpected(ParseError(fmt::format("\"{}\" is too big for a manifest id", text)));
  }
  return id;
}

}  // namespace orvik::gd
