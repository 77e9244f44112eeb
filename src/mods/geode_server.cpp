/*
 * Sends the Geode requests and prepares values for their addresses. get_text and download both
 * keep only the body of an answer and report a failed request as Unreachable, so a caller sees no
 * status code.
 */
#include "mods/geode_server.h"

namespace orvik::mods {

std::expected<std::string, GeodeError> get_text(std::string address, net::QueryPairs query) {
  auto answer = net::read_text(net::text_request(std::move(address), std::move(query)));
  if (!answer)
    return std::unexpected(GeodeError{GeodeError::Unreachable{answer.error().message()}});
  return std::move(answer->body);
}

std::expected<std::string, GeodeError> download(std::string address) {
  auto answer = net::read_bytes(net::download_request(std::move(address)));
  if (!answer)
    return std::unexpected(GeodeError{GeodeError::Unreachable{answer.error().message()}});
  return std::move(answer->body);
}

std::string path_segment(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Unsigned, because a plain char may be negative from 0x80 up and the shift below would then
    // index outside kDigits.
    const auto b = static_cast<unsigned char>(c);
    const bool keep = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                      b == '-' || b == '.' || b == '_' || b == '~';
    if (keep) {
      out += c;
    } else {
      out += '%';
      // High half first: a space, 0x20, becomes "%20", and a two-byte UTF-8 letter becomes two
      // such groups.
      out += kDigits[b >> 4];
      out += kDigits[b & 0x0f];
    }
  }
  return out;
}

std::string server_gd(const gd::GdVersion& version) {
  std::string text = version.to_string();
  return text == "2.2" ? "2.200" : text;
}

}  // namespace orvik::mods
