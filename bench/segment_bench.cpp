// Grapheme, word and line segmentation of UTF-8 text against ICU's BreakIterator over the same
// bytes (through a UTF-8 UText), per script. Times are nanoseconds per input byte.
#include <fmt/core.h>
#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_report.h"
#include "tovu_text/segment/grapheme.h"
#include "tovu_text/segment/line_break.h"
#include "tovu_text/segment/word.h"

namespace {

// Measures how fast text is split into graphemes, words and line-break opportunities, beside ICU
// doing the same. main stretches each sample sentence to at least 64 KiB, opens one UText over it,
// and for each kind of boundary times Ours::run against a full walk of an ICU iterator in the root
// locale. Both sides collect their boundaries into vectors that are reused between rounds, and the
// best times become nanoseconds per byte and megabytes per second.
struct Sample {
  const char* name;
  const char* sentence;
};

const Sample kSamples[] = {
    {"english",
     "The quick brown fox can't jump over 3.14 lazy dogs, or can it? \"Yes\", she said. "},
    {"arabic",
     "\u0627\u0644\u0633\u0644\u0627\u0645 \u0639\u0644\u064A\u0643\u0645 "
     "\u0648\u0631\u062D\u0645\u0629 "
     "\u0627\u0644\u0644\u0647\u060C \u0643\u064A\u0641 \u062D\u0627\u0644\u0643 "
     "\u0627\u0644\u064A\u0648\u0645\u061F "},
    {"devanagari",
     "\u0928\u092E\u0938\u094D\u0924\u0947 \u0926\u0941\u0928\u093F\u092F\u093E\u0964 "
     "\u0915\u094D\u0937\u0924\u094D\u0930\u093F\u092F \u0938\u094D\u0935\u093E\u0917\u0924 "
     "\u0939\u0948\u0964 "},
    {"korean",
     "\uC548\uB155\uD558\uC138\uC694 \uC138\uACC4\uC5D0 \uC624\uC2E0 \uAC83\uC744 "
     "\uD658\uC601\uD569\uB2C8\uB2E4. "},
    {"emoji",
     "Hi \U0001F44B\U0001F3FD \U0001F468\u200D\U0001F469\u200D\U0001F467 "
     "\U0001F1F3\U0001F1F4\U0001F1E9\U0001F1EA \u2764\uFE0F ok \U0001F600! "},
};

// Appends whole sentences, so the result may run past `bytes` but never ends inside a UTF-8
// sequence. The sentence must not be empty, or the loop would not end.
std::string repeated(const char* sentence, std::size_t bytes) {
  std::string s;
  while (s.size() < bytes) s += sentence;
  return s;
}

// The enumerators' order must match the kinds array in main, which is indexed by their values.
enum class Kind { Grapheme, Word, Line };

// Both sides write their boundaries into lists kept across calls, as a layout's scratch is.
struct Ours {
  std::vector<std::size_t> offsets;
  std::vector<tovu_text::segment::BreakOpportunity> breaks;
  tovu_text::segment::RuleContext scratch;

  std::size_t run(Kind kind, const std::string& text) {
    switch (kind) {
      case Kind::Grapheme:
        tovu_text::segment::grapheme_boundaries(text, offsets);
        return offsets.size();
      case Kind::Word:
        tovu_text::segment::word_boundaries(text, offsets);
        return offsets.size();
      case Kind::Line:
        tovu_text::segment::line_break_opportunities(text, scratch, breaks);
        return breaks.size();
    }
    return 0;
  }
};

std::unique_ptr<icu::BreakIterator> icu_iterator(Kind kind) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale root = icu::Locale::getRoot();
  icu::BreakIterator* it =
      kind == Kind::Grapheme ? icu::BreakIterator::createCharacterInstance(root, status)
      : kind == Kind::Word   ? icu::BreakIterator::createWordInstance(root, status)
                             : icu::BreakIterator::createLineInstance(root, status);
  return std::unique_ptr<icu::BreakIterator>(U_SUCCESS(status) ? it : nullptr);
}

}  // namespace

int main() {
  fmt::print("segmentation, nanoseconds per byte of UTF-8 (ratio above 1: ours is faster)\n");
  const char* kinds[] = {"grapheme", "word", "line"};
  for (const Sample& sample : kSamples) {
    const std::string text = repeated(sample.sentence, 64 * 1024);
    UErrorCode status = U_ZERO_ERROR;
    // The UText reads the string's bytes in place, so text must stay alive and unchanged until
    // utext_close.
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    for (Kind kind : {Kind::Grapheme, Kind::Word, Kind::Line}) {
      auto it = icu_iterator(kind);
      // status still holds the result of utext_openUTF8, so a failed open skips all three kinds
      // for this sample.
      if (!it || U_FAILURE(status)) {
        fmt::print("{} {}: ICU iterator unavailable\n", kinds[int(kind)], sample.name);
        continue;
      }
      std::size_t sink = 0;
      Ours ours;
      std::vector<int32_t> icu_breaks;
      // Each side's best round, measured in turns, so a busy machine slows both alike.
      const bench::BestTimes best = bench::best_of_rounds(
          [&] { sink += ours.run(kind, text); },
          [&] {
            UErrorCode s = U_ZERO_ERROR;
            it->setText(utext, s);
            icu_breaks.clear();
            // first() yields position 0, so the start of the text is counted as a boundary.
            // Positions are byte offsets, since the UText is over UTF-8.
            for (int32_t b = it->first(); b != icu::BreakIterator::DONE; b = it->next())
              icu_breaks.push_back(b);
            sink += icu_breaks.size();
          });
      const double t_ours = best.ours, t_icu = best.reference;
      const double bytes = static_cast<double>(text.size());
      std::string name = fmt::format("{} {}", kinds[int(kind)], sample.name);
      // For example, 65,536 bytes in 0.65536 ms come to 10 ns/B here and 100 MB/s in the rate
      // below.
      bench::report(name, t_ours * 1e9 / bytes, t_icu * 1e9 / bytes, "ns/B");
      // The count printed is ICU's, left in icu_breaks by its last round; testing sink also keeps
      // the results of both sides in use.
      bench::report_rate(
          fmt::format("{} throughput, {} boundaries", name, sink > 0 ? icu_breaks.size() : 0),
          bytes / t_ours / 1e6, bytes / t_icu / 1e6, "MB/s");
    }
    utext_close(utext);
  }
}
