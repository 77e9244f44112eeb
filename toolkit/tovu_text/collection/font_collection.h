#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tovu_text/collection/fallback_chain.h"
#include "tovu_text/collection/family_faces.h"
#include "tovu_text/collection/font_query.h"
#include "tovu_text/collection/generic_families.h"
#include "tovu_text/collection/system_fallback.h"
#include "tovu_text/font.h"
#include "tovu_text/unicode/script.h"

namespace tovu_text::collection {

// Every font the text engine can use, by family, with the fallback answer for characters the
// requested face lacks. Used from one thread; every added font raises the generation.
class FontCollection {
 public:
  FontCollection() = default;
  // The carried fonts, the generic defaults, no platform source.
  static FontCollection with_bundled_fonts();

  // Files the font under the family, weight and style its tables give.
  void add_font(const Font& font);
  void add_font_as(const Font& font, std::string_view family, std::uint16_t weight,
                   FontStyle style);

  // The family serving a FontFamily: a match by name, else the sans-serif default, else the
  // first family; none for an empty collection.
  std::optional<std::size_t> resolve_family(const FontFamily& family) const;
  std::optional<std::size_t> resolve_family(const FontQuery& query) const {
    return resolve_family(query.family);
  }

  // The font to draw c with: the query's face when it has c, else the first font of the
  // (query, script) fallback chain that has it, else a platform font; none otherwise.
  std::optional<Font> fallback_font(const FontQuery& query, unicode::Script script, char32_t c);

  const std::vector<FamilyFaces>& families() const { return families_; }
  std::uint64_t generation() const { return generation_; }
  const GenericFamilies& generic_families() const { return generics_; }
  void set_platform_source(std::unique_ptr<PlatformFontSource> source) {
    system_.set_source(std::move(source));
  }

 private:
  struct ChainKey {
    FontQuery query;
    unicode::Script script;
    friend bool operator==(const ChainKey&, const ChainKey&) = default;
  };
  struct ChainKeyHash {
    std::size_t operator()(const ChainKey& k) const {
      return k.query.hash_value() * 31 + static_cast<std::size_t>(k.script);
    }
  };

  std::optional<std::size_t> find_key(std::string_view name) const;

  std::vector<FamilyFaces> families_;
  std::unordered_map<ChainKey, FallbackChain, ChainKeyHash> chains_;
  SystemFallback system_;
  GenericFamilies generics_;
  std::uint64_t generation_ = 0;
};

// Family, weight and style of a font as its tables give them.
struct FaceTraits {
  std::string family;
  std::uint16_t weight = 400;
  FontStyle style = FontStyle::Normal;
};
FaceTraits face_traits(const Font& font);

}  // namespace tovu_text::collection
