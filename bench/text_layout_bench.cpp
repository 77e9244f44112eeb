// Paragraph layout, cold: our build_layout against a new PangoLayout per call with the same
// family, absolute size, width and word wrapping. Pango sees exactly the font files the program
// carries, through a private fontconfig configuration, unhinted and with unrounded positions.
// Also prints our heap allocations per paragraph, and how many more a paragraph twice as long
// costs per extra break candidate and per extra glyph (the goal: nothing beyond the layout's own
// lists, which grow with lines and runs).
#include <fmt/core.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangofc-fontmap.h>
#include <pango/pangoft2.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_report.h"
#include "test_support/alloc_counter.h"
#include "tovu_text/collection/font_collection.h"
#include "tovu_text/collection/font_files.h"
#include "tovu_text/layout/layout_builder.h"
#include "tovu_text/segment/line_break.h"

namespace {

using namespace tovu_text;

// Lays out paragraphs in several scripts at three widths with our builder and with Pango, and
// compares time per layout. The carried fonts are first written to a temporary folder, from which
// a private fontconfig setup feeds Pango; our side loads them as a bundled collection. Fonts and
// caches on both sides last for the whole run, while each timed call makes a new layout. After
// each timing, separate layouts of the text and of its double show how heap allocations grow. The
// temporary folder is removed at the end.
struct Paragraph {
  const char* name;
  // Given to both engines by name, so it must be a family that the carried files contain.
  const char* family;
  std::string text;
};

// Appends whole copies until the size is reached, so a UTF-8 sequence is never cut and the result
// may run over: a 250-byte text asked for 600 bytes gives 750. The text must not be empty, or the
// loop would not end.
std::string repeat_to(std::string_view s, std::size_t bytes) {
  std::string out;
  while (out.size() < bytes) out += s;
  return out;
}

// The samples differ in what they demand: Latin words, joined Arabic letters, two directions in
// one paragraph, Devanagari clusters and Hangul syllables. The size of 600 is in bytes, so scripts
// with longer UTF-8 sequences get fewer characters.
std::vector<Paragraph> paragraphs() {
  return {
      {"english", "Inter",
       repeat_to("Every instance keeps its own saves, mods and settings, so switching versions "
                 "never touches the levels you have already beaten. ",
                 600)},
      {"arabic", "Noto Sans Arabic",
       repeat_to("\u064a\u062d\u062a\u0641\u0638 \u0643\u0644 \u0625\u0635\u062f\u0627\u0631 "
                 "\u0628\u062d\u0641\u0638\u0627\u062a\u0647 \u0648\u0625\u0636\u0627\u0641\u0627"
                 "\u062a\u0647 \u0627\u0644\u062e\u0627\u0635\u0629\u060c \u0641\u0644\u0627 "
                 "\u062a\u0636\u064a\u0639 \u0627\u0644\u0645\u0633\u062a\u0648\u064a\u0627\u062a "
                 "\u0623\u0628\u062f\u064b\u0627. ",
                 600)},
      {"hebrew_english", "Inter",
       repeat_to("\u05db\u05dc \u05d2\u05e8\u05e1\u05d4 \u05e9\u05d5\u05de\u05e8\u05ea \u05d0\u05ea "
                 "Geometry Dash 2.206 \u05e2\u05dd \u05d4\u05de\u05d5\u05d3\u05d9\u05dd "
                 "\u05e9\u05dc\u05d4, and the saves stay where they are. ",
                 600)},
      {"devanagari", "Noto Sans Devanagari",
       repeat_to("\u0939\u0930 \u0938\u0902\u0938\u094d\u0915\u0930\u0923 \u0905\u092a\u0928\u0947 "
                 "\u0938\u0947\u0935 \u0914\u0930 \u092e\u0949\u0921 \u0905\u0932\u0917 "
                 "\u0930\u0916\u0924\u093e \u0939\u0948, \u0907\u0938\u0932\u093f\u090f "
                 "\u0915\u094b\u0908 \u0938\u094d\u0924\u0930 \u0916\u094b\u0924\u093e "
                 "\u0928\u0939\u0940\u0902\u0964 ",
                 600)},
      {"korean", "NanumGothic",
       repeat_to("\ubaa8\ub4e0 \ubc84\uc804\uc740 \uc790\uc2e0\uc758 \uc800\uc7a5 \ud30c\uc77c"
                 "\uacfc \ubaa8\ub4dc\ub97c \ub530\ub85c \ubcf4\uad00\ud569\ub2c8\ub2e4. "
                 "\ub808\ubca8\uc740 \uc808\ub300 \uc0ac\ub77c\uc9c0\uc9c0 \uc54a\uc2b5\ub2c8"
                 "\ub2e4! ",
                 600)},
  };
}

// Exactly the carried font files, in a folder of their own, and nothing else.
FcConfig* private_fontconfig(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir / "fonts");
  for (const auto& f : collection::font_files()) {
    // The temporary stream is closed at the end of this statement, so each file is complete before
    // fontconfig scans the folder.
    std::ofstream(dir / "fonts" / std::string(f.name), std::ios::binary)
        .write(reinterpret_cast<const char*>(f.bytes.data()),
               static_cast<std::streamsize>(f.bytes.size()));
  }
  // The configuration names one font folder and includes no system configuration, so installed
  // fonts cannot be picked. Its cache goes beside the fonts and is removed with them.
  const std::string conf = fmt::format(
      R"(<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "fonts.dtd"><fontconfig>
<dir>{}</dir><cachedir>{}</cachedir>
<match target="pattern"><edit name="hinting" mode="assign"><bool>false</bool></edit>
<edit name="hintstyle" mode="assign"><const>hintnone</const></edit></match>
</fontconfig>)",
      (dir / "fonts").string(), (dir / "cache").string());
  FcConfig* config = FcConfigCreate();
  FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(conf.c_str()), FcTrue);
  // Scans the folders named by the configuration, so it has to come after the parsing.
  FcConfigBuildFonts(config);
  return config;
}

// The family Pango actually picked: a silent fallback would time the wrong font.
std::string pango_family(PangoContext* context, const PangoFontDescription* desc) {
  // Loading returns the closest match, not necessarily the family asked for, which is why the
  // result is described and its name read back.
  PangoFont* font = pango_context_load_font(context, desc);
  if (!font) return "(none)";
  PangoFontDescription* got = pango_font_describe(font);
  // The returned name belongs to the description, so it is copied into the string before the
  // description is freed.
  std::string family = pango_font_description_get_family(got);
  pango_font_description_free(got);
  g_object_unref(font);
  return family;
}

// What one untimed layout cost and produced. Two of these, for a text and its double, are
// subtracted to get the growth.
struct Counts {
  long allocations = 0;
  std::size_t glyphs = 0;
  std::size_t candidates = 0;
  std::size_t lines = 0;
  std::size_t runs = 0;
};

}  // namespace

int main() {
  // The process id keeps runs at the same time from sharing, and deleting, one folder.
  const auto dir = std::filesystem::temp_directory_path() /
                   fmt::format("text_layout_bench_{}", static_cast<long>(::getpid()));
  FcConfig* config = private_fontconfig(dir);
  PangoFontMap* font_map = pango_ft2_font_map_new();
  // Set before any font is loaded through this map, so that the first lookup already sees the
  // private fonts.
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(font_map), config);
  // At 72 dots per inch a point equals a pixel.
  pango_ft2_font_map_set_resolution(PANGO_FT2_FONT_MAP(font_map), 72, 72);
  PangoContext* context = pango_font_map_create_context(font_map);
  pango_context_set_round_glyph_positions(context, FALSE);

  // The collection, the shaping cache and the scratch are shared by every call, just as Pango
  // keeps its font map and context. "Cold" therefore means a new layout, not newly loaded fonts.
  collection::FontCollection fonts = collection::FontCollection::with_bundled_fonts();
  shape::ShapePlanCache cache;
  bidi::BidiScratch bidi_scratch;
  const float size = 14;

  for (const Paragraph& p : paragraphs()) {
    layout::TextStyle style;
    style.family = collection::FontFamily::named(p.family);
    style.size = size;
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, p.family);
    // Pango counts in units of 1/1024 pixel, so 14 px is passed as 14,336. An absolute size does
    // not depend on the resolution.
    pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
    // A mismatch is printed and the run goes on, so check for this line before trusting the ratios
    // that follow it.
    if (const std::string got = pango_family(context, desc); got != p.family) {
      fmt::print("layout {}: Pango resolved {} to {}\n", p.name, p.family, got);
    }

    for (float width : {200.0f, 400.0f, 800.0f}) {
      const layout::LayoutOptions options{width,
                                          layout::TextAlign::Start,
                                          layout::WrapMode::Word,
                                          std::nullopt,
                                          layout::TextOverflow::Clip,
                                          layout::TextDirection::Auto};
      std::size_t our_lines = 0;
      int their_lines = 0;
      // Both lambdas leave their line count outside, so the printed report can show whether the
      // two engines broke the paragraph alike.
      auto ours_once = [&] {
        const auto l = layout::build_layout(p.text, style, {}, options, fonts, cache, bidi_scratch);
        our_lines = l.lines().size();
      };
      auto theirs_once = [&] {
        PangoLayout* layout = pango_layout_new(context);
        pango_layout_set_font_description(layout, desc);
        pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
        pango_layout_set_text(layout, p.text.data(), static_cast<int>(p.text.size()));
        PangoRectangle ink, logical;
        // Pango lays text out lazily: the setters above just store their values, and asking for
        // the extents forces the work being timed.
        pango_layout_get_extents(layout, &ink, &logical);
        their_lines = pango_layout_get_line_count(layout);
        g_object_unref(layout);
      };
      const double ours = bench::seconds_per_call(ours_once);
      const double theirs = bench::seconds_per_call(theirs_once);
      const std::string name = fmt::format("layout {} {}px", p.name, width);
      bench::report(name, ours * 1e6, theirs * 1e6, "us");
      // Counts one layout apart from the timing. By now the timed calls have used the shared cache
      // on this paragraph, so what was filled there is not charged to the first count.
      auto count = [&](const std::string& text) {
        Counts c;
        const long before = static_cast<long>(test_support::allocations_so_far());
        const auto l = layout::build_layout(text, style, {}, options, fonts, cache, bidi_scratch);
        // Taken before the break candidates are computed below, so the allocations of that
        // separate call stay out of the figure.
        c.allocations = static_cast<long>(test_support::allocations_so_far()) - before;
        for (const auto& r : l.runs()) c.glyphs += r.glyphs.size();
        c.candidates = segment::line_break_opportunities(text).size();
        c.lines = l.lines().size();
        c.runs = l.runs().size();
        return c;
      };
      const Counts once = count(p.text);
      // The joined string is built before the count starts, so its own allocations are not
      // included.
      const Counts twice = count(p.text + " " + p.text);
      // Subtracting cancels the fixed cost of a layout. With 40 allocations for one text and 60
      // for two, 20 are due to the added text; over 4 more lines that is 5 per line.
      const double extra = static_cast<double>(twice.allocations - once.allocations);
      fmt::print(
          "{}: lines ours {}, reference {}; heap allocations per paragraph: ours {} "
          "({} runs, {} break candidates, {} glyphs); twice the text adds {:.0f}: "
          "{:.2f} per extra line, {:.3f} per extra break candidate, {:.3f} per extra glyph\n",
          name, our_lines, their_lines, once.allocations, once.runs, once.candidates, once.glyphs,
          extra, extra / static_cast<double>(std::max<std::size_t>(1, twice.lines - once.lines)),
          extra / static_cast<double>(twice.candidates - once.candidates),
          extra / static_cast<double>(twice.glyphs - once.glyphs));
    }
    // Freed after the last width, as the timed lambda reads it on each call.
    pango_font_description_free(desc);
  }
  g_object_unref(context);
  g_object_unref(font_map);
  // Deleted after the Pango objects are released, since the fonts they use come from files in this
  // folder.
  std::filesystem::remove_all(dir);
  return 0;
}
