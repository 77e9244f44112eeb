#include "tovu_text/bidi/bidi_paragraph.h"

#include "tovu_text/bidi/explicit_levels.h"
#include "tovu_text/bidi/isolating_run_sequence.h"
#include "tovu_text/unicode/utf8.h"

namespace tovu_text::bidi {

BidiParagraph BidiParagraph::create(std::string_view text, TextDirection direction) {
  std::vector<char32_t> characters;
  std::vector<std::uint32_t> lengths;
  std::vector<BidiClass> classes;
  characters.reserve(text.size());
  lengths.reserve(text.size());
  classes.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto d = unicode::utf8::decode(text, i);
    characters.push_back(d.c);
    lengths.push_back(d.length);
    classes.push_back(unicode::bidi_class_of(d.c));
    i += d.length;
  }
  const std::vector<std::size_t> matches = match_isolates(classes);  // BD9
  BidiParagraph p;
  p.level = direction == TextDirection::Rtl ? 1
            : direction == TextDirection::Ltr
                ? 0
                : first_strong_level(classes, matches, 0, classes.size());  // P2, P3

  ExplicitLevels x = explicit_levels(classes, matches, p.level);  // X1-X8
  std::vector<std::uint8_t> resolved = x.levels;
  for (const auto& seq : find_isolating_run_sequences(x.levels, classes, matches, p.level))
    seq.resolve(characters, x.classes, resolved);  // W, N, I rules

  // Characters that X9 removed take the level of the character before them.
  p.levels.reserve(text.size());
  std::uint8_t carried = p.level;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    if (!removed_by_x9(classes[i])) carried = resolved[i];
    p.levels.insert(p.levels.end(), lengths[i], carried);
  }
  return p;
}

}  // namespace tovu_text::bidi
