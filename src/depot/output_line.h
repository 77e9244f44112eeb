#pragma once

// Classifying DepotDownloader's console output, one line (or one unterminated prompt) at a
// time. The tool's English texts are matched exactly, case included.

#include <optional>
#include <string_view>
#include <vector>

#include "depot/depot_event.h"

namespace orvik::depot {

// One line as read, line end included.
std::optional<DepotEvent> parse_output_line(std::string_view line);

// A password or Steam Guard code prompt, which the tool writes without a line end.
std::optional<DepotEvent> parse_prompt(std::string_view text);

// The pieces parse_output_line tries in turn.
std::optional<std::vector<bool>> qr_row(std::string_view line);
std::optional<DepotEvent> manifest_found(std::string_view trimmed);
std::optional<DepotEvent> progress(std::string_view line);
std::optional<DepotEvent> finished(std::string_view trimmed);
bool is_failure(std::string_view trimmed);

}  // namespace orvik::depot
