#include "tovu_ui/widget/dropdown/filtering.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovu_ui::widget::dropdown {
namespace {

LabelSource labels_of(const std::vector<std::string>& labels) {
  return [&labels](std::size_t i) { return labels[i]; };
}

TEST(Filtering, QueriesAreTrimmedOfUnicodeWhiteSpaceAndFullyLowerCased) {
  struct Case {
    std::string text;
    std::string query;
  };
  const Case cases[] = {
      {"  Ab  ", "ab"},
      {"\u3000\u00a0Ab\u2028", "ab"},        // ideographic, no-break and line separator spaces
      {"a b", "a b"},                        // inner space stays
      {"\u0130", "i\u0307"},                 // dotted capital I: two characters in full mapping
      {"\u00c9T\u00c9", "\u00e9t\u00e9"},    // not left alone as under the C locale
      {"\u1e9e", "\u00df"},                  // capital sharp s
      {"\u200b", "\u200b"},                  // zero width space is not White_Space
      {" \t\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(search_query(c.text), c.query) << c.text;
}

TEST(Filtering, KeepsOptionsWhoseLowerCasedLabelContainsTheQueryInOrder) {
  const std::vector<std::string> labels = {"Abacus", "cab", "2.2074", "\u0130stanbul", "ABBA"};
  const LabelSource label = labels_of(labels);

  VisibleOptions all = visible_options(labels.size(), "   ", label);
  EXPECT_FALSE(all.filtered);
  EXPECT_EQ(all.size(), 5u);
  EXPECT_EQ(all.option_at(3), 3u);

  VisibleOptions ab = visible_options(labels.size(), " Ab ", label);
  ASSERT_TRUE(ab.filtered);
  EXPECT_EQ(*ab.filtered, (std::vector<std::uint32_t>{0, 1, 4}));
  EXPECT_EQ(ab.option_at(2), 4u);
  EXPECT_EQ(ab.position_of(4), 2u);
  EXPECT_EQ(ab.position_of(2), std::nullopt);

  EXPECT_EQ(*visible_options(labels.size(), "\u0130ST", label).filtered,
            (std::vector<std::uint32_t>{3}));
  VisibleOptions none = visible_options(labels.size(), "zz", label);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.position_of(0), std::nullopt);
}

}  // namespace
}  // namespace tovu_ui::widget::dropdown
