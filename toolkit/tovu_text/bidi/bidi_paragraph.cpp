#include "tovu_text/bidi/bidi_paragraph.h"

#include "tovu_text/bidi/explicit_levels.h"
#include "tovu_text/bidi/isolating_run_sequence.h"
#include "tovu_text/unicode/utf8.h"

namespace tovu_text::bidi {

namespace {

// Everything one paragraph needs besides its result, kept per thread between paragraphs.
struct Scratch {
  std::vector<char32_t> characters;
  std::vector<std::uint8_t> lengths;
  std::vector<BidiClass> classes;
  std::vector<std::size_t> matches;
  std::vector<std::size_t> open_isolates;
  ExplicitLevels explicit_levels;
  std::vector<std::uint8_t> resolved;
  IsolatingRunSequences sequences;
  ResolveScratch resolve;
};

}  // namespace

BidiParagraph BidiParagraph::create(std::string_view text, TextDirection direction) {
  thread_local Scratch s;
  auto& characters = s.characters;
  auto& lengths = s.lengths;
  auto& classes = s.classes;
  characters.resize(text.size());
  lengths.resize(text.size());
  classes.resize(text.size());
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      characters[count] = byte;
      lengths[count] = 1;
      classes[count] = kDirectClasses[byte];
      ++i;
      continue;
    }
    const auto d = unicode::utf8::decode(text, i);
    characters[count] = d.c;
    lengths[count] = static_cast<std::uint8_t>(d.length);
    classes[count] = class_of(d.c);
    i += d.length;
  }
  characters.resize(count);
  lengths.resize(count);
  classes.resize(count);

  match_isolates(classes, s.matches, s.open_isolates);  // BD9
  const std::vector<std::size_t>& matches = s.matches;
  BidiParagraph p;
  p.level = direction == TextDirection::Rtl ? 1
            : direction == TextDirection::Ltr
                ? 0
                : first_strong_level(classes, matches, 0, classes.size());  // P2, P3

  ExplicitLevels& x = s.explicit_levels;
  explicit_levels(classes, matches, p.level, x);  // X1-X8
  std::vector<std::uint8_t>& resolved = s.resolved;
  resolved.assign(x.levels.begin(), x.levels.end());
  find_isolating_run_sequences(x.levels, classes, matches, p.level, s.sequences);
  for (const auto& seq : s.sequences.sequences)
    seq.resolve(characters, x.classes, resolved, s.resolve);  // W, N, I rules

  // Characters that X9 removed take the level of the character before them.
  p.levels.resize(text.size());
  std::uint8_t* out = p.levels.data();
  std::uint8_t carried = p.level;
  for (std::size_t i = 0; i < count; ++i) {
    if (!removed_by_x9(classes[i])) carried = resolved[i];
    for (std::uint8_t b = 0; b < lengths[i]; ++b) *out++ = carried;
  }
  return p;
}

}  // namespace tovu_text::bidi
