// Shaping side by side with HarfBuzz on the carried fonts: ours with a warm plan cache,
// HarfBuzz with a warm font and a reused buffer, the same texts and features. Also counts our
// heap allocations per shaped run.
#include <fmt/core.h>
#include <hb.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bench_report.h"
#include "test_support/alloc_counter.h"
#include "tovu_text/collection/font_files.h"
#include "tovu_text/font.h"
#include "tovu_text/shape/shaper.h"

namespace {

using tovu_text::shape::FeatureSetting;
using tovu_text::unicode::Script;

// Compares the time to shape one run of text with the project's shaper and with HarfBuzz, then
// counts the project's heap allocations per run. main holds the table of cases and filters it by
// name; bench_case finds the font, builds one request and one plan cache, and wraps each shaper in
// a lambda that can be called repeatedly. With a call count it runs only the project's side and
// returns before any HarfBuzz object exists. Both lambdas add their glyph counts to this volatile,
// so the compiler must keep the work.
volatile std::size_t sink_value = 0;

// Kept out of line so a profiler can collect exactly these calls (callgrind's
// --toggle-collect=*warm_calls*).
template <class Fn>
[[gnu::noinline]] void warm_calls(Fn& fn, long calls) {
  for (long i = 0; i < calls; ++i) fn();
}

// One run to shape. The font is looked up by file name among the carried fonts, and script and
// direction are given to both shapers rather than detected from the text.
struct Case {
  const char* name;
  const char* font;
  Script script;
  bool rtl;
  std::string text;
  std::vector<FeatureSetting> features;
};

// `calls` above 0 runs only ours, warm, that many times, for instruction counts.
void bench_case(const Case& c, long calls) {
  // A name that matches no carried font leaves this span empty, so the outcome then rests on
  // Font::parse; when that fails, the case is reported and skipped while the others still run.
  std::span<const std::uint8_t> bytes;
  for (const auto& f : tovu_text::collection::font_files()) {
    if (f.name == c.font) bytes = f.bytes;
  }
  auto font = tovu_text::Font::parse(tovu_text::FontData::from_static(bytes), 0);
  if (!font) {
    fmt::print("{}: could not open {}\n", c.name, c.font);
    return;
  }
  // The cache lives for one case, so each case starts cold and its first call does the work that
  // later calls reuse.
  tovu_text::shape::ShapePlanCache cache;
  tovu_text::shape::ShapeRequest request{0,     c.text.size(), c.text,       c.features,
                                         *font, c.script,      std::nullopt, c.rtl};
  auto ours_once = [&] {
    auto run = tovu_text::shape::shape_with_cache(request, cache);
    // Written as a plain assignment because compound assignment to a volatile is deprecated in
    // C++20.
    sink_value = sink_value + run.glyphs.size();
  };
  if (calls > 0) {
    // This first call fills the cache outside warm_calls, so a profiler collecting only that
    // function does not see the cost of building the plan.
    ours_once();
    warm_calls(ours_once, calls);
    return;
  }

  // Read-only mode with no destroy callback makes the blob refer to the font bytes without copying
  // or owning them, so they must outlive it.
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY,
                                   nullptr, nullptr);
  // Face index 0 matches the index given to Font::parse, so both sides shape with the same face.
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* hb_font = hb_font_create(face);
  hb_buffer_t* buffer = hb_buffer_create();
  std::vector<hb_feature_t> features;
  for (const FeatureSetting& f : c.features) {
    // HB_TAG packs the four bytes with the first one highest, so 'kern' becomes 0x6B65726E. The
    // global start and end apply each feature to the whole text.
    features.push_back({HB_TAG(f.tag.bytes[0], f.tag.bytes[1], f.tag.bytes[2], f.tag.bytes[3]),
                        f.value, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END});
  }
  std::string_view tag = tovu_text::unicode::script_tag(c.script);
  // The length is passed along, so the tag needs no terminating null.
  hb_script_t script = hb_script_from_string(tag.data(), static_cast<int>(tag.size()));
  auto theirs_once = [&] {
    // Shaping leaves glyphs in the buffer, so it must be emptied before text can be added again.
    // Clearing also resets direction and script, which is why both are set on every call; the
    // allocated storage stays for reuse.
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf8(buffer, c.text.data(), static_cast<int>(c.text.size()), 0,
                       static_cast<int>(c.text.size()));
    hb_buffer_set_direction(buffer, c.rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, script);
    hb_shape(hb_font, buffer, features.data(), static_cast<unsigned>(features.size()));
    // hb_shape replaces the characters with glyphs in place, so the length is now the glyph count,
    // the same quantity ours_once adds.
    sink_value = sink_value + hb_buffer_get_length(buffer);
  };

  double ours = bench::seconds_per_call(ours_once);
  double theirs = bench::seconds_per_call(theirs_once);
  bench::report(c.name, ours * 1e6, theirs * 1e6, "us");

  ours_once();  // warm
  constexpr int kRuns = 100;
  std::size_t per_run;
  {
    // The counter's scope covers just the loop, so the printing and the HarfBuzz clean-up below
    // stay out of the count.
    test_support::AllocationCounter counter;
    for (int i = 0; i < kRuns; ++i) ours_once();
    // Integer division rounds down: 250 allocations over 100 runs print as 2, and a printed 0
    // means fewer than 100 in total, not necessarily none.
    per_run = counter.count() / kRuns;
  }
  fmt::print("{} heap allocations per run: ours {}\n", c.name, per_run);

  // HarfBuzz objects are reference counted: the font holds its face and the face its blob, so
  // these calls drop this function's own references.
  hb_buffer_destroy(buffer);
  hb_font_destroy(hb_font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
}

}  // namespace

// An argument keeps only the cases whose name holds it, for profiling one case; a second, a
// count, runs only our side that many times.
int main(int argc, char** argv) {
  const std::string_view only = argc > 1 ? argv[1] : "";
  // atol gives 0 for text that is not a number, and bench_case tests for a count above 0, so such
  // an argument or a negative one runs the full comparison.
  const long calls = argc > 2 ? std::atol(argv[2]) : 0;
  // Some literals are split right after an escape because a hex escape takes in every hex digit
  // that follows: \x84 directly followed by 4 would be read as one value too large for a char.
  // Keep those splits when editing the texts.
  const std::vector<Case> cases = {
      {"Inter Latin paragraph",
       "Inter-Regular.ttf",
       Script::Latin,
       false,
       "The launcher keeps every version of the game side by side, each with its own mods and "
       "saves. AVATAR, Type, WAVE: kerning pairs and \"quotes\", 1/2 and 3\xE2\x81\x84"
       "4, "
       "office affluent fjord - all shaped in one run of about two hundred characters here.",
       {}},
      {"JetBrains Mono code",
       "JetBrainsMono-Regular.ttf",
       Script::Latin,
       false,
       "fn apply(ctx: &mut Context) -> Result<(), Error> { if a != b && c >= d || e === f "
       "{ return x->y; } // done <!-- --> :: ... }",
       {}},
      {"Noto Sans Hebrew pointed",
       "NotoSansHebrew-Regular.ttf",
       Script::Hebrew,
       true,
       "\xD7\x91\xD6\xB0\xD6\xBC\xD7\xA8\xD6\xB5\xD7\x90\xD7\xA9\xD7\x81\xD6\xB4\xD7\x99\xD7\xAA "
       "\xD7\x91\xD6\xB8\xD6\xBC\xD7\xA8\xD6\xB8\xD7\x90 \xD7\x90\xD6\xB1\xD7\x9C\xD6\xB9\xD7\x94"
       "\xD6\xB4\xD7\x99\xD7\x9D \xD7\xA9\xD7\x81\xD6\xB8\xD7\x9C\xD7\x95\xD6\xB9\xD7\x9D "
       "\xD7\xA2\xD7\x95\xD6\xB9\xD7\x9C\xD6\xB8\xD7\x9D (123)",
       {}},
      {"NanumGothic Latin",
       "NanumGothic-Regular.ttf",
       Script::Latin,
       false,
       "AVATAR Type To. The quick brown fox jumps over the lazy dog 0123456789.",
       {}},
      {"Noto Sans Arabic paragraph",
       "NotoSansArabic-Regular.ttf",
       Script::Arabic,
       true,
       "\xD8\xA7\xD9\x84\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD8\xB9\xD9\x84\xD9\x8A\xD9\x83\xD9\x85"
       " \xD9\x88\xD8\xB1\xD8\xAD\xD9\x85\xD8\xA9 \xD8\xA7\xD9\x84\xD9\x84\xD9\x87 \xD9\x88\xD8"
       "\xA8\xD8\xB1\xD9\x83\xD8\xA7\xD8\xAA\xD9\x87. \xD9\x87\xD8\xB0\xD8\xA7 \xD9\x86\xD8\xB5"
       " \xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A \xD9\x82\xD8\xB5\xD9\x8A\xD8\xB1 \xD9\x84\xD8\xA7\xD8"
       "\xAE\xD8\xAA\xD8\xA8\xD8\xA7\xD8\xB1 \xD8\xAA\xD8\xB4\xD9\x83\xD9\x8A\xD9\x84 \xD8\xA7"
       "\xD9\x84\xD8\xAD\xD8\xB1\xD9\x88\xD9\x81: \xD8\xA8\xD9\x8E\xD9\x86\xD9\x8E\xD9\x89 \xD9"
       "\x83\xD9\x90\xD8\xAA\xD9\x8E\xD8\xA7\xD8\xA8\xD9\x8C \xD9\x85\xD9\x8F\xD8\xAD\xD9\x8E\xD9"
       "\x85\xD9\x8E\xD9\x91\xD8\xAF\xD9\x8C\xD8\x8C \xD9\x84\xD8\xA7 \xD8\xA5\xD9\x84\xD9\x87"
       " \xD8\xA5\xD9\x84\xD8\xA7 \xD8\xA7\xD9\x84\xD9\x84\xD9\x87\xD8\x8C \xD9\xA1\xD9\xA2\xD9"
       "\xA3 \xD9\x88"
       "456\xD8\x9F",
       {}},
      {"Noto Sans Devanagari paragraph",
       "NotoSansDevanagari-Regular.ttf",
       Script::Devanagari,
       false,
       "\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\xA8\xE0\xA5\x8D\xE0\xA4\xA6\xE0\xA5\x80 \xE0\xA4\xAD\xE0"
       "\xA4\xBE\xE0\xA4\xB0\xE0\xA4\xA4 \xE0\xA4\x95\xE0\xA5\x80 \xE0\xA4\xB0\xE0\xA4\xBE\xE0"
       "\xA4\x9C\xE0\xA4\xAD\xE0\xA4\xBE\xE0\xA4\xB7\xE0\xA4\xBE \xE0\xA4\xB9\xE0\xA5\x88\xE0\xA5"
       "\xA4 \xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87 \xE0\xA4"
       "\xA6\xE0\xA5\x81\xE0\xA4\xA8\xE0\xA4\xBF\xE0\xA4\xAF\xE0\xA4\xBE, \xE0\xA4\xA7\xE0\xA4"
       "\xB0\xE0\xA5\x8D\xE0\xA4\xAE\xE0\xA5\x8B\xE0\xA4\x82 \xE0\xA4\x94\xE0\xA4\xB0 \xE0\xA4"
       "\x95\xE0\xA4\xB0\xE0\xA5\x8D\xE0\xA4\xAE \xE0\xA4\x95\xE0\xA5\x80 \xE0\xA4\xAC\xE0\xA4"
       "\xBE\xE0\xA4\xA4, \xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7\xE0\xA4\xA4\xE0\xA5\x8D\xE0\xA4"
       "\xB0\xE0\xA4\xBF\xE0\xA4\xAF \xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x8D\xE0\xA4\xB0"
       "\xE0\xA5\x80 \xE0\xA4\xAA\xE0\xA5\x8D\xE0\xA4\xAF\xE0\xA4\xBE\xE0\xA4\xB0 \xE0\xA4\xB8"
       "\xE0\xA5\x87 \xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xB5\xE0\xA4\xBE\xE0\xA4\x97\xE0\xA4\xA4 "
       "\xE0\xA4\x95\xE0\xA4\xB0\xE0\xA4\xA4\xE0\xA5\x80 \xE0\xA4\xB9\xE0\xA5\x88: \xE0\xA4\xA6"
       "\xE0\xA5\x81\xE0\xA4\x83\xE0\xA4\x96, \xE0\xA4\x85\xE0\xA4\xA4\xE0\xA4\x83, \xE0\xA4\xB9"
       "\xE0\xA4\x81\xE0\xA4\xB8\xE0\xA5\x80\xE0\xA5\xA4",
       {}},
      {"NanumGothic Korean",
       "NanumGothic-Regular.ttf",
       Script::Hangul,
       false,
       "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4\xEB\x8A\x94 \xEB\x8C\x80\xED\x95\x9C\xEB\xAF\xBC\xEA"
       "\xB5\xAD\xEA\xB3\xBC \xEC\xA1\xB0\xEC\x84\xA0\xEB\xAF\xBC\xEC\xA3\xBC\xEC\xA3\xBC\xEC\x9D"
       "\x98\xEC\x9D\xB8\xEB\xAF\xBC\xEA\xB3\xB5\xED\x99\x94\xEA\xB5\xAD\xEC\x9D\x98 \xEA\xB3\xB5"
       "\xEC\x9A\xA9\xEC\x96\xB4\xEC\x9D\xB4\xEB\x8B\xA4. \xED\x9B\x88\xEB\xAF\xBC\xEC\xA0\x95"
       "\xEC\x9D\x8C\xEC\x9D\x80 1443\xEB\x85\x84\xEC\x97\x90 \xEC\xB0\xBD\xEC\xA0\x9C\xEB\x90"
       "\x98\xEC\x97\x88\xEB\x8B\xA4. \xEA\xB0\x80\xEB\x82\x98\xEB\x8B\xA4\xEB\x9D\xBC\xEB\xA7"
       "\x88\xEB\xB0\x94\xEC\x82\xAC \xEC\x95\x84\xEC\x9E\x90\xEC\xB0\xA8\xEC\xB9\xB4\xED\x83\x80"
       "\xED\x8C\x8C\xED\x95\x98.",
       {}},
  };
  for (const Case& c : cases) {
    // The match is a case-sensitive substring, so "Noto" selects the Hebrew, Arabic and Devanagari
    // cases, while a name found nowhere runs nothing and prints nothing.
    if (std::string_view(c.name).find(only) != std::string_view::npos) bench_case(c, calls);
  }
}
