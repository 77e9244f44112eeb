/*
 * Checks the catalog of game releases from two sides: the bundled table by its counts, order and
 * lookups, and Catalog::parse by feeding it short texts and comparing the entries or the error
 * that come back. Versions are compared as parsed values built by v, so 2.200 and 2.2 mean one
 * release. Errors are compared as objects, line numbers included, and also by the text of
 * message().
 */
#include "gd/catalog.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvik::gd {

// GoogleTest finds this by argument-dependent lookup, which doesn't look into the unnamed
// namespace below, so it has to stay outside it.
void PrintTo(const CatalogError& e, std::ostream* os) {
  *os << e.message();
}

namespace {

GdVersion v(std::string_view text) {
  return *GdVersion::from_str(text);
}

CatalogError parse_error(std::string_view text) {
  auto catalog = Catalog::parse(text);
  EXPECT_FALSE(catalog.has_value()) << text;
  // EXPECT doesn't stop the function, so an accepted text still needs a return value; error() may
  // not be called on a success.
  return catalog ? CatalogError{CatalogError::Invalid{}} : catalog.error();
}

TEST(Catalog, BundledTableHasEveryReleaseSorted) {
  Catalog catalog = Catalog::bundled();
  const auto& entries = catalog.entries();
  // Stops the test here on a wrong count, since the fixed indexes below need it: 30 Windows rows
  // take 0 to 29 and the Mac rows start at 30.
  ASSERT_EQ(entries.size(), 55u);
  EXPECT_EQ(catalog.for_platform(GdPlatform::Windows).size(), 30u);
  EXPECT_EQ(catalog.for_platform(GdPlatform::MacOs).size(), 25u);
  EXPECT_EQ(entries.front(), (CatalogEntry{v("2.2091"), {73633010031412782}, GdPlatform::Windows}));
  EXPECT_EQ(entries[29], (CatalogEntry{v("1.9"), {1667324974366136291}, GdPlatform::Windows}));
  EXPECT_EQ(entries[30].platform, GdPlatform::MacOs);
  EXPECT_TRUE(std::ranges::is_sorted(entries, [](const CatalogEntry& a, const CatalogEntry& b) {
    return a.platform != b.platform ? a.platform < b.platform : a.version > b.version;
  }));
}

TEST(Catalog, FindsByVersionValueAndPlatform) {
  Catalog catalog = Catalog::bundled();
  auto mac_2_2 = catalog.find(v("2.2"), GdPlatform::MacOs);
  ASSERT_TRUE(mac_2_2);
  EXPECT_EQ(mac_2_2->manifest.value, 5480421616064682096u);
  // 2.110 finds the 2.11 row, as trailing zeros of the fraction don't count.
  EXPECT_EQ(catalog.find(v("2.110"), GdPlatform::Windows)->manifest.value, 4631472650007457724u);
  EXPECT_FALSE(catalog.find(v("1.91"), GdPlatform::MacOs));
  EXPECT_TRUE(catalog.find(v("1.91"), GdPlatform::Windows));
  EXPECT_FALSE(catalog.find(v("2.205"), GdPlatform::Windows));
}

TEST(Catalog, SortIsStableAndSkipsComments) {
  auto catalog = Catalog::parse(
      "# header\n"
      "   # indented comment\n"
      "\r\n"
      "1.9 macos 1\n"
      "2.2 windows 2\r\n"
      "\t2.02  Windows\t3  \n"
      "2.2 MACOS 4");
  ASSERT_TRUE(catalog.has_value());
  std::vector<std::string> order;
  for (const auto& e : *catalog)
    order.push_back(fmt::format("{} {} {}", e.version, e.platform, e.manifest));
  EXPECT_EQ(order, (std::vector<std::string>{"2.2 windows 2", "2.02 windows 3", "2.2 macos 4",
                                             "1.9 macos 1"}));
}

TEST(Catalog, BadRowsNameTheirLine) {
  using Invalid = CatalogError::Invalid;
  struct Case {
    std::string_view text;
    CatalogError error;
  };
  // Comments and blank lines count towards the line number. A # after a row's fields starts no
  // comment: "#" and "note" make it 5 fields. In "2.x win 1" both fields are bad and the version
  // is reported.
  for (const Case& c : {
           Case{"2.2 windows",
                {Invalid{1, "expected \"version platform manifest\", got 2 fields"}}},
           Case{"# c\n\n2.2 windows 1 2",
                {Invalid{3, "expected \"version platform manifest\", got 4 fields"}}},
           Case{"2.2 windows 1 # note",
                {Invalid{1, "expected \"version platform manifest\", got 5 fields"}}},
           Case{"2.2 win 1", {Invalid{1, "unknown platform \"win\""}}},
           Case{"2.x win 1", {Invalid{1, "\"2.x\" isn't a GD version"}}},
           Case{"2.2 windows -1", {Invalid{1, "\"-1\" isn't a manifest id"}}},
           Case{"2.200 windows 5\n#\n2.2 windows 1",
                {CatalogError::Duplicate{3, 1, v("2.2"), GdPlatform::Windows}}},
       }) {
    EXPECT_EQ(parse_error(c.text), c.error) << c.text;
  }
  // The same version on two platforms is no duplicate.
  EXPECT_TRUE(Catalog::parse("2.200 windows 5\n2.2 macos 1").has_value());
}

TEST(Catalog, ErrorsHaveADebugForm) {
  EXPECT_EQ(parse_error("2.2 windows").message(),
            "Invalid { line_number: 1, reason: \"expected \"version platform manifest\", got 2 "
            "fields\" }");
  EXPECT_EQ(parse_error("2.2 macos 1\n2.20 macos 2").message(),
            "Duplicate { line_number: 2, first_line_number: 1, version: GdVersion { major: 2, "
            "fraction: \"2\" }, platform: MacOs }");
}

}  // namespace
}  // namespace orvik::gd
