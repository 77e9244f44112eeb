// Shaping side by side with HarfBuzz on the carried fonts: ours with a warm plan cache,
// HarfBuzz with a warm font and a reused buffer, the same texts and features. Also counts our
// heap allocations per shaped run.
#include <fmt/core.h>
#include <hb.h>

#include <string>
#include <vector>

#include "bench_report.h"
#include "test_support/alloc_counter.h"
#include "tovu_text/collection/font_files.h"
#include "tovu_text/font.h"
#include "tovu_text/shape/shaper.h"

namespace {

using tovu_text::shape::FeatureSetting;
using tovu_text::unicode::Script;

volatile std::size_t sink_value = 0;

struct Case {
  const char* name;
  const char* font;
  Script script;
  bool rtl;
  std::string text;
  std::vector<FeatureSetting> features;
};

void bench_case(const Case& c) {
  std::span<const std::uint8_t> bytes;
  for (const auto& f : tovu_text::collection::font_files()) {
    if (f.name == c.font) bytes = f.bytes;
  }
  auto font = tovu_text::Font::parse(tovu_text::FontData::from_static(bytes), 0);
  if (!font) {
    fmt::print("{}: could not open {}\n", c.name, c.font);
    return;
  }
  tovu_text::shape::ShapePlanCache cache;
  tovu_text::shape::ShapeRequest request{0,     c.text.size(), c.text,       c.features,
                                         *font, c.script,      std::nullopt, c.rtl};
  auto ours_once = [&] {
    auto run = tovu_text::shape::shape_with_cache(request, cache);
    sink_value = sink_value + run.glyphs.size();
  };

  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY,
                                   nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* hb_font = hb_font_create(face);
  hb_buffer_t* buffer = hb_buffer_create();
  std::vector<hb_feature_t> features;
  for (const FeatureSetting& f : c.features) {
    features.push_back({HB_TAG(f.tag.bytes[0], f.tag.bytes[1], f.tag.bytes[2], f.tag.bytes[3]),
                        f.value, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END});
  }
  std::string_view tag = tovu_text::unicode::script_tag(c.script);
  hb_script_t script = hb_script_from_string(tag.data(), static_cast<int>(tag.size()));
  auto theirs_once = [&] {
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf8(buffer, c.text.data(), static_cast<int>(c.text.size()), 0,
                       static_cast<int>(c.text.size()));
    hb_buffer_set_direction(buffer, c.rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, script);
    hb_shape(hb_font, buffer, features.data(), static_cast<unsigned>(features.size()));
    sink_value = sink_value + hb_buffer_get_length(buffer);
  };

  double ours = bench::seconds_per_call(ours_once);
  double theirs = bench::seconds_per_call(theirs_once);
  bench::report(c.name, ours * 1e6, theirs * 1e6, "us");

  ours_once();  // warm
  constexpr int kRuns = 100;
  std::size_t per_run;
  {
    test_support::AllocationCounter counter;
    for (int i = 0; i < kRuns; ++i) ours_once();
    per_run = counter.count() / kRuns;
  }
  fmt::print("{} heap allocations per run: ours {}\n", c.name, per_run);

  hb_buffer_destroy(buffer);
  hb_font_destroy(hb_font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
}

}  // namespace

int main() {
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
  };
  for (const Case& c : cases) bench_case(c);
}
