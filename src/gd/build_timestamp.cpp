/*
 * Maps PE time stamps to game versions through one fixed table, and tells whether two versions
 * share a stamp. Both lookups scan the rows from the top and parse a row's text into a GdVersion,
 * so versions compare by value and not by spelling.
 */
#include "gd/build_timestamp.h"

#include <array>
#include <string_view>

#include "platform/fatal.h"

namespace orvik::gd {
namespace {

struct Row {
  std::uint64_t timestamp;
  std::string_view version;
};

// Row order matters where a stamp repeats: 1443077847 stands at 2.011 and then at 2.020, and
// version_for_timestamp returns the first.
constexpr std::array<Row, 30> kRows{{
    {1419173053, "1.900"},  {1419880840, "1.910"},  {1421745341, "1.920"},  {1440638199, "2.000"},
    {1440643927, "2.001"},  {1443053232, "2.010"},  {1443077847, "2.011"},  {1443077847, "2.020"},
    {1484612867, "2.100"},  {1484626658, "2.101"},  {1484737207, "2.102"},  {1510526914, "2.110"},
    {1510538091, "2.111"},  {1510619253, "2.112"},  {1511220108, "2.113"},  {1702921605, "2.200"},
    {1704582672, "2.201"},  {1704601266, "2.202"},  {1704948277, "2.203"},  {1705041028, "2.204"},
    {1717243515, "2.206"},  {1731098609, "2.207"},  {1731117052, "2.2071"}, {1731130219, "2.2072"},
    {1731156923, "2.2073"}, {1731376950, "2.2074"}, {1768823161, "2.208"},  {1768959392, "2.2081"},
    {1791899187, "2.209"},  {1792203143, "2.2091"},
}};

GdVersion parse_row(const Row& row) {
  auto version = GdVersion::from_str(row.version);
  if (!version) platform::fatal("the build table's versions parse");
  return std::move(*version);
}

}  // namespace

std::optional<GdVersion> version_for_timestamp(std::uint32_t timestamp) {
  for (const Row& row : kRows) {
    if (row.timestamp == timestamp) return parse_row(row);
  }
  return std::nullopt;
}

// A version absent from the table shares with nothing, not even itself. For 2.011 and 2.020, the
// outer loop settles on 2.011's row and the inner one finds 2.020 under the same stamp.
bool share_build_timestamp(const GdVersion& a, const GdVersion& b) {
  for (const Row& x : kRows) {
    if (parse_row(x) != a) continue;
    for (const Row& y : kRows) {
      if (y.timestamp == x.timestamp && parse_row(y) == b) return true;
    }
  }
  return false;
}

}  // namespace orvik::gd
