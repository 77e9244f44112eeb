#include "tovu_text/bidi/bidi_paragraph.h"

#include "common/utf8.h"
#include "tovu_text/bidi/explicit_levels.h"
#include "tovu_text/bidi/isolating_run_sequence.h"

namespace tovu_text::bidi {

namespace {

// Classes whose presence needs rules X1-X10 in full: embeddings, overrides, isolates and the
// characters X9 removes.
constexpr std::uint32_t kExplicitClasses =
    1u << static_cast<unsigned>(BidiClass::BN) | 1u << static_cast<unsigned>(BidiClass::LRE) |
    1u << static_cast<unsigned>(BidiClass::LRO) | 1u << static_cast<unsigned>(BidiClass::RLE) |
    1u << static_cast<unsigned>(BidiClass::RLO) | 1u << static_cast<unsigned>(BidiClass::PDF) |
    1u << static_cast<unsigned>(BidiClass::LRI) | 1u << static_cast<unsigned>(BidiClass::RLI) |
    1u << static_cast<unsigned>(BidiClass::FSI) | 1u << static_cast<unsigned>(BidiClass::PDI);

// `general` takes no shortcut past X1-X10 and resolves rule by rule: the plain route.
BidiParagraph create_paragraph(std::string_view text, TextDirection direction, bool general,
                               BidiScratch& s) {
  auto& characters = s.characters;
  auto& lengths = s.lengths;
  auto& classes = s.classes;
  characters.resize(text.size());
  lengths.resize(text.size());
  classes.resize(text.size());
  std::size_t count = 0;
  std::uint32_t seen = 0;  // one bit per class present
  for (std::size_t i = 0; i < text.size(); ++count) {
    const auto byte = static_cast<unsigned char>(text[i]);
    BidiClass c;
    if (byte < 0x80) {
      characters[count] = byte;
      lengths[count] = 1;
      c = kDirectClasses[byte];
      ++i;
    } else {
      const auto d = common::utf8::decode(text, i);
      characters[count] = d.c;
      lengths[count] = static_cast<std::uint8_t>(d.length);
      c = class_of(d.c);
      i += d.length;
    }
    classes[count] = c;
    seen |= 1u << static_cast<unsigned>(c);
  }
  characters.resize(count);
  lengths.resize(count);
  classes.resize(count);

  BidiParagraph p;
  std::vector<std::uint8_t>& resolved = s.resolved;
  if (!general && (seen & kExplicitClasses) == 0) {
    // No isolates, embeddings or overrides: every character keeps the paragraph level, and the
    // whole paragraph is one level run and one isolating run sequence.
    s.matches.clear();  // P2 only consults it at isolate initiators, and there are none
    p.level = direction == TextDirection::Rtl ? 1
              : direction == TextDirection::Ltr
                  ? 0
                  : first_strong_level(classes, s.matches, 0, count);  // P2, P3
    resolved.resize(count);
    if (count > 0) {
      auto& all = s.all_indices;
      for (std::size_t i = all.size(); i < count; ++i) all.push_back(i);
      IsolatingRunSequence seq;
      seq.indices = std::span<const std::size_t>(all.data(), count);
      seq.level = p.level;
      seq.sos = seq.eos = p.level % 2 ? BidiClass::R : BidiClass::L;
      seq.resolve(characters, classes, resolved, s.resolve);  // W, N, I rules
    }
  } else {
    match_isolates(classes, s.matches, s.open_isolates);  // BD9
    const std::vector<std::size_t>& matches = s.matches;
    p.level = direction == TextDirection::Rtl ? 1
              : direction == TextDirection::Ltr
                  ? 0
                  : first_strong_level(classes, matches, 0, classes.size());  // P2, P3

    ExplicitLevels& x = s.explicit_levels;
    explicit_levels(classes, matches, p.level, x);  // X1-X8
    resolved.assign(x.levels.begin(), x.levels.end());
    find_isolating_run_sequences(x.levels, classes, matches, p.level, s.sequences);
    for (const auto& seq : s.sequences.sequences) {  // W, N, I rules
      if (general)
        seq.resolve_rule_by_rule(characters, x.classes, resolved, s.resolve);
      else
        seq.resolve(characters, x.classes, resolved, s.resolve);
    }
  }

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

}  // namespace

BidiParagraph BidiParagraph::create(std::string_view text, TextDirection direction,
                                    BidiScratch& scratch) {
  return create_paragraph(text, direction, false, scratch);
}

BidiParagraph BidiParagraph::create(std::string_view text, TextDirection direction) {
  BidiScratch scratch;
  return create_paragraph(text, direction, false, scratch);
}

BidiParagraph BidiParagraph::create_general(std::string_view text, TextDirection direction) {
  BidiScratch scratch;
  return create_paragraph(text, direction, true, scratch);
}

}  // namespace tovu_text::bidi
