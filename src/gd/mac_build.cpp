/*
 * Finds the macOS game version for an executable's UUID by writing the UUID as text and comparing
 * that with a fixed table.
 */
#include "gd/mac_build.h"

#include <fmt/format.h>

#include <string_view>

#include "platform/fatal.h"

namespace orvik::gd {
namespace {

struct Row {
  std::string_view uuid;
  std::string_view version;
};

// A version may have several rows, one for each UUID, but a UUID must appear once, as the first
// match wins. Keep new rows in upper case with the dashes of uuid_text: the comparison is exact,
// so other spellings would never match.
constexpr Row kRows[] = {
    {"7D7A5372-349C-38A6-B108-032666E979F2", "1.900"},
    {"DB5CADC0-E533-3123-8A63-5A434FE391ED", "2.2074"},
    {"27044C8B-76BD-303C-A035-5314AF1D9E6E", "2.2074"},
    {"3FBF9F72-5A83-3918-A82A-37BD3C019D7A", "2.2081"},
    {"ABCA9EC8-DDEE-317A-BC32-3F41A842311D", "2.2081"},
    {"06795129-83C4-37DD-9A90-F41302886C58", "2.2091"},
    {"2906A39D-2B5E-393C-ABD8-3C08F2547455", "2.2091"},
};

}  // namespace

std::string uuid_text(const Uuid& u) {
  return fmt::format(
      "{:02X}{:02X}{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}-"
      "{:02X}{:02X}{:02X}{:02X}{:02X}{:02X}",
      u[0], u[1], u[2], u[3], u[4], u[5], u[6], u[7], u[8], u[9], u[10], u[11], u[12], u[13], u[14],
      u[15]);
}

std::optional<GdVersion> version_for_uuid(const Uuid& uuid) {
  std::string text = uuid_text(uuid);
  for (const Row& row : kRows) {
    if (row.uuid != text) continue;
    auto version = GdVersion::from_str(row.version);
    if (!version) platform::fatal("the build table's versions parse");
    return std::move(*version);
  }
  return std::nullopt;
}

}  // namespace orvik::gd
