/*
 * Maps a Unicode script to the OpenType tags to look up, best first. A script in kNewer gets its
 * newer tag and then its own code in lower case, one in kSpecial gets a single fixed tag, and the
 * rest get only the lower-cased code.
 */
#include "tovu_text/opentype/layout/script_tag.h"

#include <cctype>
#include <string_view>

namespace tovu_text::opentype::layout {

namespace {

Tag tag_of(std::string_view s) {
  Tag t;
  // Reads four characters unchecked, so shorter tags must be padded with spaces, as "yi  " is.
  for (std::size_t i = 0; i < 4; ++i) t.bytes[i] = static_cast<std::uint8_t>(s[i]);
  return t;
}

}  // namespace

ScriptTags opentype_script_tags(unicode::Script script) {
  ScriptTags out;
  if (!unicode::is_real_script(script)) return out;
  std::string_view code = unicode::script_tag(script);
  // Scripts with a second-generation shaping tag, tried first.
  static constexpr std::string_view kNewer[][2] = {
      {"Beng", "bng2"}, {"Deva", "dev2"}, {"Gujr", "gjr2"}, {"Guru", "gur2"}, {"Knda", "knd2"},
      {"Mlym", "mlm2"}, {"Mymr", "mym2"}, {"Orya", "ory2"}, {"Taml", "tml2"}, {"Telu", "tel2"},
  };
  for (const auto& pair : kNewer) {
    // There is no return here, so Deva gives dev2 and then deva.
    if (pair[0] == code) out.tags[out.count++] = tag_of(pair[1]);
  }
  static constexpr std::string_view kSpecial[][2] = {
      {"Hira", "kana"}, {"Kana", "kana"}, {"Laoo", "lao "},
      {"Nkoo", "nko "}, {"Vaii", "vai "}, {"Yiii", "yi  "},
  };
  for (const auto& pair : kSpecial) {
    if (pair[0] == code) {
      out.tags[out.count++] = tag_of(pair[1]);
      // Returning now keeps the lower-cased code out: Hira gives kana alone.
      return out;
    }
  }
  Tag own = tag_of(code);
  own.bytes[0] = static_cast<std::uint8_t>(std::tolower(own.bytes[0]));
  out.tags[out.count++] = own;
  return out;
}

}  // namespace tovu_text::opentype::layout
