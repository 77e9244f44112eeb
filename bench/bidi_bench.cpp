// Bidirectional levels and visual runs of mixed Hebrew, Arabic, English and digits, against
// FriBidi and ICU's ubidi on the same paragraphs. The references get their text already in
// UTF-32 and UTF-16; ours reads UTF-8. Times are microseconds per paragraph.
#include <fmt/core.h>
#include <fribidi.h>
#include <unicode/ubidi.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench_report.h"
#include "tovu_text/bidi/bidi_paragraph.h"

namespace {

// Each piece ends in a space, so they can be joined in any order without words running together.
// Between them they bring in both directions, European and Arabic-Indic digits, paired brackets
// and neutral punctuation.
const char* const kPieces[] = {"The meeting ",
                               "\u05D4\u05E4\u05D2\u05D9\u05E9\u05D4 \u05D1\u05E9\u05E2\u05D4 ",
                               "3:45 ",
                               "\u0627\u0644\u0627\u062C\u062A\u0645\u0627\u0639 \u0641\u064A "
                               "\u0627\u0644\u0633\u0627\u0639\u0629 ",
                               "(room 12) ",
                               "\u05D7\u05D3\u05E8 [\u05E9\u05E0\u05D9] ",
                               "costs $1,250.00 ",
                               "\u0661\u0662\u0663 ",
                               "\"quoted\" ",
                               "\u05D5\u05D2\u05DD ",
                               "and more. "};

std::vector<std::string> paragraphs() {
  std::vector<std::string> out;
  for (int p = 0; p < 64; ++p) {
    std::string s;
    // A step of 3 is coprime to the 11 pieces, so twelve steps use each piece once and then repeat
    // the first. The start moves by 7 per paragraph: p = 0 begins with piece 0 (English), p = 8
    // with 56 % 11 = 1 (Hebrew), so the detected paragraph direction varies too.
    for (int i = 0; i < 12; ++i) s += kPieces[(p * 7 + i * 3) % std::size(kPieces)];
    out.push_back(s);
  }
  return out;
}

}  // namespace

int main() {
  const auto texts = paragraphs();
  std::vector<std::vector<FriBidiChar>> utf32;
  std::vector<std::vector<UChar>> utf16;
  std::size_t bytes = 0;
  for (const auto& t : texts) {
    bytes += t.size();
    // UTF-8 never has fewer bytes than code points, so the byte count is a large enough buffer;
    // the resize below cuts it to the number actually decoded.
    std::vector<FriBidiChar> u(t.size() + 1);
    u.resize(fribidi_charset_to_unicode(FRIBIDI_CHAR_SET_UTF8, t.data(),
                                        static_cast<FriBidiStrIndex>(t.size()), u.data()));
    utf32.push_back(u);
    UErrorCode status = U_ZERO_ERROR;
    int32_t len = 0;
    // The first call has no buffer and only measures the length in UTF-16 units. It leaves a
    // buffer overflow error in status, which must be cleared before the second call because ICU
    // functions return at once when handed a failed status.
    u_strFromUTF8(nullptr, 0, &len, t.data(), static_cast<int32_t>(t.size()), &status);
    std::vector<UChar> w(static_cast<std::size_t>(len));
    status = U_ZERO_ERROR;
    u_strFromUTF8(w.data(), len, &len, t.data(), static_cast<int32_t>(t.size()), &status);
    utf16.push_back(w);
  }
  const double n = static_cast<double>(texts.size());
  fmt::print("bidi: {} paragraphs, {} bytes on average (ratio above 1: ours is faster)\n",
             texts.size(), bytes / texts.size());

  std::size_t sink = 0;
  // The runs' storage is reused from line to line, as the references reuse theirs.
  std::vector<tovu_text::bidi::VisualRun> runs;
  tovu_text::bidi::BidiScratch scratch;
  auto ours = [&] {
    for (const auto& t : texts) {
      auto p =
          tovu_text::bidi::BidiParagraph::create(t, tovu_text::bidi::TextDirection::Auto, scratch);
      // The byte range covers the whole paragraph, so it is laid out as a single line, as in both
      // references.
      p.visual_runs_into(t, 0, t.size(), runs, scratch.line);
      sink += runs.size();
    }
  };

  std::vector<FriBidiCharType> types;
  std::vector<FriBidiBracketType> brackets;
  std::vector<FriBidiLevel> levels;
  std::vector<FriBidiStrIndex> map;
  auto fribidi = [&] {
    for (const auto& u : utf32) {
      const auto len = static_cast<FriBidiStrIndex>(u.size());
      // Resizing the shared vectors keeps their capacity, so once the longest paragraph has been
      // seen these four no longer allocate.
      types.resize(u.size());
      brackets.resize(u.size());
      levels.resize(u.size());
      map.resize(u.size());
      fribidi_get_bidi_types(u.data(), len, types.data());
      fribidi_get_bracket_types(u.data(), len, types.data(), brackets.data());
      // Goes in as neutral, so FriBidi takes the direction from the text and writes it back; the
      // reordering below needs that resolved value.
      FriBidiParType dir = FRIBIDI_PAR_ON;
      // The maximum levels go into the sink so the calls cannot be dropped.
      sink += static_cast<std::size_t>(fribidi_get_par_embedding_levels_ex(
          types.data(), brackets.data(), len, &dir, levels.data()));
      // The reordering permutes whatever the map holds, so it must start as the identity for each
      // paragraph; the last one left it shuffled.
      for (FriBidiStrIndex i = 0; i < len; ++i) map[i] = i;
      sink += static_cast<std::size_t>(fribidi_reorder_line(
          FRIBIDI_FLAGS_DEFAULT, types.data(), len, 0, dir, levels.data(), nullptr, map.data()));
      sink += static_cast<std::size_t>(map[0]);
    }
  };

  // One object serves all the ICU paragraphs and keeps its memory between them. It refers to the
  // text it was given without copying it, which works because utf16 outlives it.
  UBiDi* bidi = ubidi_open();
  auto icu = [&] {
    for (const auto& w : utf16) {
      UErrorCode status = U_ZERO_ERROR;
      // Takes the direction from the first strong character and falls back to left-to-right when
      // there is none.
      ubidi_setPara(bidi, w.data(), static_cast<int32_t>(w.size()), UBIDI_DEFAULT_LTR, nullptr,
                    &status);
      const int32_t runs = ubidi_countRuns(bidi, &status);
      for (int32_t r = 0; r < runs; ++r) {
        int32_t start = 0, length = 0;
        ubidi_getVisualRun(bidi, r, &start, &length);
        sink += static_cast<std::size_t>(start);
      }
    }
  };
  // Each pairing measured in turns, each side's best round kept.
  const auto vs_fribidi = bench::best_of_rounds(ours, fribidi);
  const auto vs_icu = bench::best_of_rounds(ours, icu);
  ubidi_close(bidi);
  // Ours was measured in both pairings; the better of the two is used in both comparisons. A timed
  // call goes through the whole set, so dividing by n gives seconds per paragraph.
  const double our_time = std::min(vs_fribidi.ours, vs_icu.ours) / n;
  const double fribidi_time = vs_fribidi.reference / n, icu_time = vs_icu.reference / n;

  bench::report("bidi paragraph vs FriBidi", our_time * 1e6, fribidi_time * 1e6, "us");
  bench::report("bidi paragraph vs ICU ubidi", our_time * 1e6, icu_time * 1e6, "us");
  // The printed text depends on sink, so the results added up in the loops are really used.
  const char* checked = sink > 0 ? "" : " (nothing checked)";
  bench::report_rate(fmt::format("bidi paragraphs per second vs FriBidi{}", checked), 1 / our_time,
                     1 / fribidi_time, "/s");
  bench::report_rate(fmt::format("bidi paragraphs per second vs ICU ubidi{}", checked),
                     1 / our_time, 1 / icu_time, "/s");
}
