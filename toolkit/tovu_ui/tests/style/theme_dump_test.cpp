/*
 * Pins the derived theme and the dark preset in two ways: as whole text dumps compared with
 * committed files, and as lists of entries. The themes are built fresh in each test and turned
 * into text by the helpers of theme_dump.h, so a change of a dumped value shows as a text
 * difference. The later tests then say which kinds have entries and which entries the dark rules
 * change.
 */
#include "build_paths.h"
#include "theme_dump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tovu_ui/style/preset.h"
#include "tovu_ui/style/preset/carbon.h"

namespace tovu_ui::style {
namespace {

// A file that cannot be opened reads as an empty string, so a missing dump ends up as a mismatch
// instead of an error of its own.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Compares with the committed dump byte for byte; a mismatch leaves the new dump in the
// working folder to diff against and copy over.
void expect_matches_dump(const std::string& actual, const std::string& name) {
  const std::filesystem::path expected_path = std::filesystem::path(ORVIK_TEST_DATA) / name;
  const std::string expected = read_file(expected_path);
  if (actual == expected) return;
  const std::filesystem::path written = std::filesystem::current_path() / name;
  // The temporary stream closes at the end of this statement, so the dump is complete before the
  // failure names it.
  std::ofstream(written, std::ios::binary) << actual;
  ADD_FAILURE() << "the theme differs from " << expected_path << "; the new dump is in " << written;
}

TEST(DerivedTheme, MatchesTheCommittedDumps) {
  expect_matches_dump(testing::dump_theme(Theme::from_tokens(preset::carbon::dark_tokens())),
                      "dark_tokens_derived.txt");
  expect_matches_dump(testing::dump_theme(Theme::dark()), "dark_preset.txt");
}

TEST(DerivedTheme, OneEntryPerKindExceptThePlainOnes) {
  const Theme theme = Theme::from_tokens(preset::carbon::dark_tokens());
  std::vector<int> seen(WidgetKind::BUILTIN_COUNT, 0);
  for (const WidgetStyle& e : theme.widget_styles) {
    // Stops at a kind that is not built in, since its number is about to index seen.
    ASSERT_TRUE(e.kind.is_builtin());
    ++seen[e.kind.builtin()];
  }
  for (int k = 0; k < WidgetKind::BUILTIN_COUNT; ++k) {
    const auto kind = static_cast<WidgetKind::Builtin>(k);
    const bool plain = kind == WidgetKind::Plain || kind == WidgetKind::Label ||
                       kind == WidgetKind::Image || kind == WidgetKind::Icon;
    EXPECT_EQ(seen[k], plain ? 0 : 1) << builtin_kind_name(kind);
  }
  // Together with the loop above this fixes the number of built-in kinds at 86: 82 with one entry
  // each and the 4 plain ones.
  EXPECT_EQ(theme.widget_styles.size(), 82u);
  EXPECT_EQ(theme.variant_styles.size(), 38u);
  for (std::size_t i = 0; i < theme.variant_styles.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      EXPECT_FALSE(theme.variant_styles[i].kind == theme.variant_styles[j].kind &&
                   theme.variant_styles[i].variant == theme.variant_styles[j].variant)
          << testing::dump_entry(theme.variant_styles[i]);
    }
  }
  // WindowContent is listed but adds nothing.
  EXPECT_EQ(testing::dump_style_text(*theme.widget_style(WidgetKind::WindowContent)), "");
}

TEST(DerivedTheme, DarkRulesRestyleExactlyTheirEntries) {
  const Theme derived = Theme::from_tokens(preset::carbon::dark_tokens());
  const Theme dark = Theme::dark();
  const std::vector<std::string> changed = testing::changed_entries(derived, dark);
  // In the derivation's order.
  const std::vector<std::string> expected = {
      "Heading",        "TextInput",      "ColorArea",     "ColorSlider",    "ColorSwatch",
      "Button",         "CheckboxBox",    "CheckMarkLong", "CheckMarkShort", "SliderTrack",
      "SliderFill",     "SliderThumb",    "RadioCircle",   "ToggleTrack",    "Segmented",
      "Badge",          "Chip",           "StepperButton", "ScrollThumb",    "Window",
      "WindowTitleBar", "Button primary", "Button danger"};
  // Order counts in this comparison: the kinds come first and the two Button variants last.
  EXPECT_EQ(changed, expected);
  EXPECT_EQ(dark.tokens, derived.tokens);
  EXPECT_EQ(testing::dump_theme(preset::Preset::dark(preset::Preset::Carbon)),
            testing::dump_theme(dark));
}

}  // namespace
}  // namespace tovu_ui::style
