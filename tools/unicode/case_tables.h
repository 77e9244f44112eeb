#pragma once

#include <expected>
#include <string>
#include <vector>

#include "database.h"
#include "writer.h"

namespace ucd {

// The white-space and full case mapping sources of the launcher and of the toolkit's core.
std::expected<std::vector<Output>, std::string> case_outputs(Database& db);

}  // namespace ucd
