#pragma once

// Canonical normalisation (UAX #15) guided by what a font can show: characters are decomposed
// only as far as every piece has a glyph, marks are put in canonical order, and pieces are
// recomposed only where the font has the composite.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tovu_text::shape {

struct ClusteredCharacter {
  std::size_t cluster = 0;  // byte offset of the cluster the character belongs to
  char32_t character = 0;

  friend bool operator==(const ClusteredCharacter&, const ClusteredCharacter&) = default;
};

// What a script shaper asks of normalisation.
enum class NormalizationMode : std::uint8_t {
  Skip,       // characters pass unchanged (the Hangul shaper handles jamo itself)
  Decompose,  // decomposition and mark reordering
  Compose,    // and recomposition
};

// Whether the font has a glyph for a character; a non-owning reference to a callable.
class GlyphTest {
 public:
  template <class Fn>
  GlyphTest(const Fn& fn)  // NOLINT: implicit, so that lambdas pass directly
      : object_(&fn),
        call_([](const void* o, char32_t c) { return (*static_cast<const Fn*>(o))(c); }) {}

  bool operator()(char32_t c) const { return call_(object_, c); }

 private:
  const void* object_;
  bool (*call_)(const void*, char32_t);
};

bool can_be_shown(char32_t c, GlyphTest has_glyph);
void decompose_into(std::size_t cluster, char32_t c, GlyphTest has_glyph,
                    std::vector<ClusteredCharacter>& out);
// Hangul syllable arithmetic first, then the primary composites of the database.
std::optional<char32_t> compose_pair(char32_t first, char32_t second);

// Whether the character can be the second of a pair that composes; a pair whose second cannot
// is left alone without searching the compositions.
bool composes_as_second(char32_t c);

std::vector<ClusteredCharacter> normalize_with(std::vector<ClusteredCharacter> characters,
                                               GlyphTest has_glyph, bool compose);
std::vector<ClusteredCharacter> normalize(std::vector<ClusteredCharacter> characters,
                                          GlyphTest has_glyph, NormalizationMode mode);

// The lists normalize_in_place works in, kept between calls.
struct NormalizeScratch {
  std::vector<ClusteredCharacter> decomposed;
  std::vector<ClusteredCharacter> normalized;
};
// normalize, the result replacing `characters`, allocating nothing once the lists have room.
void normalize_in_place(std::vector<ClusteredCharacter>& characters, NormalizeScratch& scratch,
                        GlyphTest has_glyph, NormalizationMode mode);

}  // namespace tovu_text::shape
