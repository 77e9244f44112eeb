#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// UTF-8 and the text rules the launcher's files and messages share.
namespace orvik::format {

bool is_utf8(std::string_view s);

// Invalid sequences become U+FFFD, one per maximal invalid subpart.
std::string lossy_utf8(std::string_view s);
// The same written over `out`, which keeps its room.
void lossy_utf8_into(std::string& out, std::string_view s);

// Decodes one scalar value at pos and advances pos past it. False at the end of the text or
// on an invalid sequence (pos is left unchanged then).
bool decode_utf8(std::string_view s, std::size_t& pos, char32_t& out);

void append_utf8(std::string& out, char32_t c);

// Counts scalar values; invalid bytes count one each.
std::size_t count_code_points(std::string_view s);

// Unicode White_Space at both ends. The input is expected to be UTF-8; invalid bytes are
// never white space.
std::string_view trim_white_space(std::string_view s);

// Fields separated by runs of Unicode White_Space; no empty fields.
std::vector<std::string_view> split_white_space(std::string_view s);

// Full, context-free case mappings (one character may become several).
std::string to_upper(std::string_view s);
std::string to_lower(std::string_view s);

// ASCII decimal digits only: no sign, no spaces, not empty, no overflow.
bool parse_u64(std::string_view s, std::uint64_t& out);

}  // namespace orvik::format
