#pragma once

#include <expected>
#include <string>
#include <vector>

#include "database.h"
#include "writer.h"

namespace ucd {

// The launcher's white-space table, and the full case mappings the launcher and the toolkit share.
std::expected<std::vector<Output>, std::string> case_outputs(Database& db);

}  // namespace ucd
