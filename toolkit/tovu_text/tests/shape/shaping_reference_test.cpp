// Shaping checked against HarfBuzz on the carried fonts: every line of the corpora in
// tests/data/shaping/ is shaped by both, and the plans' lookups are compared font by font.
// Where we depart on purpose, known_differences.txt says how the case is compared and why.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "build_paths.h"
#include "common/utf8.h"
#include "tovu_text/shape/script_shaper.h"
#include "tovu_text/shape/shaper.h"
#include "tovu_text/tests/shape/harfbuzz_reference.h"

namespace tovu_text::shape {
namespace {

using testing::clusters_agree;
using testing::describe;
using testing::exactly_equal;
using testing::HbFont;
using testing::HbGlyph;

// Strips spaces at both ends and carriage returns at the end; tabs stay. A string of spaces only
// is emptied by the first loop, and the rest then works on an empty string.
std::string trim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

// Splits off `n` fields separated by '|'; the rest, one leading space dropped, is the last.
std::vector<std::string> fields(const std::string& line, std::size_t n) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t bar = line.find('|', at);
    // Too few bars give an empty list, which callers notice by its size.
    if (bar == std::string::npos) return {};
    out.push_back(trim(line.substr(at, bar - at)));
    at = bar + 1;
  }
  // The last field is not trimmed, because spaces in it are part of the text to shape. With n = 4,
  // a line ending in "ltr |  x " gives the text " x ", and further bars stay in it too.
  std::string rest = line.substr(at);
  if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
  while (!rest.empty() && rest.back() == '\r') rest.pop_back();
  out.push_back(rest);
  return out;
}

// \u{XXXX} stands for a character.
std::string unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    std::size_t close = s.find('}', i);
    if (s.compare(i, 3, "\\u{") == 0 && close != std::string::npos) {
      common::utf8::append(
          out, static_cast<char32_t>(std::stoul(s.substr(i + 3, close - i - 3), nullptr, 16)));
      i = close;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Reads a comma-separated list such as "ss01,aalt=2"; a lone "-" means no features. An item
// without "=" keeps the value a new FeatureSetting starts with.
std::vector<FeatureSetting> parse_features(const std::string& s) {
  std::vector<FeatureSetting> out;
  if (s == "-") return out;
  std::stringstream in(s);
  std::string item;
  while (std::getline(in, item, ',')) {
    item = trim(item);
    FeatureSetting f;
    std::string tag = item.substr(0, item.find('='));
    // Pads a short tag with spaces and cuts a long one, so that the loop below can read exactly
    // four bytes.
    tag.resize(4, ' ');
    for (int i = 0; i < 4; ++i) f.tag.bytes[i] = static_cast<std::uint8_t>(tag[i]);
    if (auto eq = item.find('='); eq != std::string::npos) {
      f.value = static_cast<std::uint32_t>(std::stoul(item.substr(eq + 1)));
    }
    out.push_back(f);
  }
  return out;
}

// Tries every script value until one has this tag, compared exactly, letter case included. A tag
// that matches none gives Unknown.
unicode::Script parse_script(const std::string& tag) {
  for (int v = 0; v < unicode::kScriptCount; ++v) {
    auto s = static_cast<unicode::Script>(v);
    if (unicode::script_tag(s) == tag) return s;
  }
  return unicode::Script::Unknown;
}

// The text is kept with its escapes, because together with the corpus name it is the key into the
// known differences. The line number serves only the messages.
struct Case {
  std::string corpus;
  std::size_t line = 0;
  std::string font, features, script, direction, text;
};

// A case without an entry is compared exactly, so exact is not among the modes listed here.
struct KnownDifference {
  std::string mode;  // drawn_x, mark_set or differs
  std::string reason;
};

std::filesystem::path data_dir() {
  return std::filesystem::path(ORVIK_TEST_DATA) / "shaping";
}

std::vector<Case> read_corpora() {
  std::vector<Case> out;
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(data_dir())) {
    if (e.path().extension() == ".txt" && e.path().filename() != "known_differences.txt") {
      files.push_back(e.path());
    }
  }
  // A directory is listed in no fixed order; sorting makes the cases run in the same order each
  // time.
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    std::ifstream in(path);
    std::string line;
    std::size_t n = 0;
    while (std::getline(in, line)) {
      // Counted before comments and blank lines are skipped, so that the number matches the line
      // in the file.
      ++n;
      if (trim(line).empty() || line[0] == '#') continue;
      auto f = fields(line, 4);
      // Four fields and the text make five. A malformed line fails the test, but reading goes on
      // so that the other cases are still compared.
      if (f.size() != 5) {
        ADD_FAILURE() << path.filename() << ":" << n << ": not font | features | script | "
                      << "direction | text";
        continue;
      }
      out.push_back({path.filename().string(), n, f[0], f[1], f[2], f[3], f[4]});
    }
  }
  return out;
}

// Keyed by corpus file and the text as written there.
std::map<std::pair<std::string, std::string>, KnownDifference> read_known_differences() {
  std::map<std::pair<std::string, std::string>, KnownDifference> out;
  std::ifstream in(data_dir() / "known_differences.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (trim(line).empty() || line[0] == '#') continue;
    auto f = fields(line, 3);
    if (f.size() != 4) continue;
    // The fields are mode, corpus file, reason and text; the second and fourth form the key. If a
    // key is repeated, the later line replaces the earlier one.
    out[{f[1], f[3]}] = {f[0], f[2]};
  }
  return out;
}

// The order of the members matters: the defaulted comparison goes through them as declared, so
// sorting groups glyphs by cluster first.
struct Drawn {
  std::size_t cluster;
  std::uint32_t glyph;
  std::int64_t x, y;
  auto operator<=>(const Drawn&) const = default;
};

// Turns advances and offsets into absolute positions by summing the advances before each glyph.
// Advances 500, 0 with offsets 0, -200 put the second glyph at 300, as do advances 300, 200 with
// no offsets. Both total 500, so the two ways of placing it compare equal.
template <class G>
std::vector<Drawn> drawn(const std::vector<G>& glyphs, std::int64_t& total) {
  std::vector<Drawn> out;
  total = 0;
  for (const auto& g : glyphs) {
    out.push_back({g.cluster, g.glyph, total + g.x_offset, g.y_offset});
    total += g.x_advance;
  }
  return out;
}

// Glyphs, clusters and drawn positions in order, and the total advance.
bool drawn_equal(const std::vector<ShapedGlyph>& ours, const std::vector<HbGlyph>& theirs) {
  std::int64_t t1, t2;
  auto a = drawn(ours, t1);
  auto b = drawn(theirs, t2);
  // The totals are compared as well because the last glyph's advance enters no position.
  return a == b && t1 == t2;
}

// Each cluster's glyphs as a set of (glyph, drawn position), and the total advance.
bool cluster_sets_equal(const std::vector<ShapedGlyph>& ours, const std::vector<HbGlyph>& theirs) {
  std::int64_t t1, t2;
  auto a = drawn(ours, t1);
  auto b = drawn(theirs, t2);
  // Sorting both sides drops the order of glyphs within a cluster, so two marks may come in either
  // order if each is drawn in the same place. A repeated glyph still counts, since whole lists are
  // compared.
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b && t1 == t2;
}

// Shapes each corpus line both ways, then picks the comparison from the known differences, exact
// unless listed. Entries that matched a case are noted, so that leftovers can be reported at the
// end.
TEST(ShapingReferenceTest, CorporaMatchHarfBuzz) {
  auto known = read_known_differences();
  std::set<std::pair<std::string, std::string>> used;
  ShapePlanCache cache;
  std::map<std::string, std::unique_ptr<HbFont>> hb_fonts;
  std::map<std::string, Font> fonts;
  auto cases = read_corpora();
  ASSERT_FALSE(cases.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.corpus + ":" + std::to_string(c.line) + " " + c.text);
    auto bytes = testing::carried_font_bytes(c.font);
    ASSERT_FALSE(bytes.empty()) << "no carried font " << c.font;
    // Each font is set up once for both shapers and then reused. Plan keys contain the font's id,
    // so later cases on the same Font can find plans already in the cache.
    if (!fonts.count(c.font)) {
      fonts.emplace(c.font, *Font::parse(FontData::from_static(bytes), 0));
      hb_fonts[c.font] = std::make_unique<HbFont>(bytes);
    }
    // Both shapers get the unescaped text, while the search in the known differences below uses
    // the text as written.
    const std::string text = unescape(c.text);
    const auto features = parse_features(c.features);
    const auto script = parse_script(c.script);
    const bool rtl = c.direction == "rtl";
    ShapeRequest request{0,      text.size(),  text, features, fonts.at(c.font),
                         script, std::nullopt, rtl};
    ShapedRun run = shape_with_cache(request, cache);
    auto theirs = testing::hb_shape_text(*hb_fonts[c.font], text, script, rtl, features);

    auto k = known.find({c.corpus, c.text});
    std::string mode = k == known.end() ? "exact" : k->second.mode;
    if (k != known.end()) used.insert(k->first);
    if (mode == "exact") {
      EXPECT_TRUE(exactly_equal(run.glyphs, theirs)) << describe(run.glyphs, theirs);
    } else if (mode == "drawn_x") {
      // Positions may be split differently between advances and offsets, but the clusters must
      // still agree and the glyphs keep their order.
      EXPECT_TRUE(clusters_agree(run.glyphs, theirs) && drawn_equal(run.glyphs, theirs))
          << describe(run.glyphs, theirs);
    } else if (mode == "mark_set") {
      EXPECT_TRUE(cluster_sets_equal(run.glyphs, theirs)) << describe(run.glyphs, theirs);
    } else if (mode == "differs") {
      // Keeps the list honest: a case that no longer differs must leave it.
      EXPECT_FALSE(exactly_equal(run.glyphs, theirs)) << "listed as differing but equal";
    } else {
      ADD_FAILURE() << "unknown comparison " << mode;
    }
  }
  // An entry that no case used fails here, so changing or removing a corpus line means updating
  // its entry too.
  for (const auto& [key, diff] : known) {
    EXPECT_TRUE(used.count(key)) << "known difference without a case: " << key.first << " "
                                 << key.second;
  }
}

// The plan's GSUB and GPOS lookups are HarfBuzz's, for the carried fonts in both directions.
TEST(ShapingReferenceTest, PlanLookupsMatchHarfBuzz) {
  // The first request is the default one, and the loop below relies on that place. The others turn
  // a default feature off, turn optional ones on, and ask for a value above 1.
  const std::vector<std::vector<FeatureSetting>> requests = {
      {},
      {{Tag("calt"), 0}},
      {{Tag("dlig"), 1}},
      {{Tag("ss01"), 1}},
      {{Tag("tnum"), 1}},
      {{Tag("aalt"), 2}},
  };
  struct FontScript {
    std::string_view font;
    unicode::Script script;
    bool all_requests;
  };
  // One font may appear under two scripts, as NanumGothic does, because the script selects the
  // shaper and is part of the plan's key.
  std::vector<FontScript> cases = {
      {"Inter-Regular.ttf", unicode::Script::Latin, true},
      {"JetBrainsMono-Regular.ttf", unicode::Script::Latin, true},
      {"NotoSansHebrew-Regular.ttf", unicode::Script::Hebrew, true},
      {"NanumGothic-Regular.ttf", unicode::Script::Latin, true},
      {"NotoSansArabic-Regular.ttf", unicode::Script::Arabic, true},
      {"NanumGothic-Regular.ttf", unicode::Script::Hangul, true},
      {"NotoSansDevanagari-Regular.ttf", unicode::Script::Devanagari, true},
  };
  // The default feature lists, for every carried font.
  for (const auto& f : collection::font_files()) {
    cases.push_back({f.name, unicode::Script::Latin, false});
  }
  for (const FontScript& c : cases) {
    auto bytes = testing::carried_font_bytes(c.font);
    auto font = Font::parse(FontData::from_static(bytes), 0);
    ASSERT_TRUE(font.has_value());
    HbFont hb(bytes);
    for (bool rtl : {false, true}) {
      // Without all_requests only request 0, the default features, is compared.
      for (std::size_t r = 0; r < (c.all_requests ? requests.size() : 1); ++r) {
        SCOPED_TRACE(std::string(c.font) + (rtl ? " rtl" : " ltr") + " request " +
                     std::to_string(r));
        ShapePlanKey key{requests[r], font->id(), static_cast<std::uint8_t>(rtl), std::nullopt,
                         c.script};
        // Built afresh for every combination, with no cache between, so each comparison sees what
        // this key alone produces.
        auto plan = ShapePlan::build(*font, key, shaper_for_script(c.script));
        auto ours = testing::our_plan_lookups(*plan);
        auto theirs = testing::hb_plan_lookups(hb, c.script, rtl, requests[r]);
        // Expectations rather than assertions, so a GSUB mismatch does not hide the GPOS result or
        // the remaining fonts.
        EXPECT_EQ(ours.gsub, theirs.gsub);
        EXPECT_EQ(ours.gpos, theirs.gpos);
      }
    }
  }
}

}  // namespace
}  // namespace tovu_text::shape
