#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "database.h"
#include "writer.h"

namespace ucd {

using Values = std::vector<std::uint32_t>;

// The one-byte character properties of the text engine, the Script property with its
// extensions, the bidi bracket and mirroring tables, and the canonical (de)composition tables.
std::expected<std::vector<Output>, std::string> property_outputs(Database& db);
std::expected<std::vector<Output>, std::string> script_outputs(Database& db);
std::expected<std::vector<Output>, std::string> pair_outputs(Database& db);

// A per-code-point property read from a range file: the value of entry e is named by e[key];
// names index into `names`, code points without an entry keep the value already there.
std::expected<void, std::string> fill_from_ranges(Database& db, const std::string& file,
                                                  const std::string& key,
                                                  const std::vector<std::string>& names,
                                                  std::vector<std::uint32_t>& values);

}  // namespace ucd
