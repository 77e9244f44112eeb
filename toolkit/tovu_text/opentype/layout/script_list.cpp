/*
 * Finds the language system for a script by walking tag and offset records. ScriptList::select
 * settles on one ScriptTable first, then looks for a language inside it through lang_sys_tagged
 * and lang_sys. Each helper returns nullopt when a count or offset runs past its bytes, which
 * select treats like a missing tag, going on to its next candidate while it has one.
 */
#include "tovu_text/opentype/layout/script_list.h"

namespace tovu_text::opentype::layout {

namespace {

std::optional<ScriptTable> script_table(const ListView& scripts, Tag tag) {
  for (std::size_t i = 0; i < scripts.count(); ++i) {
    const std::uint8_t* r = scripts.records.data() + 6 * i;
    if (Tag::from_u32(u32_unchecked(r)) != tag) continue;
    // Only the first record with the tag counts.
    std::uint16_t off = u16_unchecked(r + 4);
    // These 4 bytes hold the default offset and the record count, so the two dereferenced reads
    // below cannot fail.
    if (off > scripts.bytes.size() || scripts.bytes.size() - off < 4) return std::nullopt;
    Bytes s = scripts.bytes.subspan(off);
    std::uint16_t dflt = *read_u16_at(s, 0);
    std::size_t count = *read_u16_at(s, 2);
    // The subtraction cannot wrap, as s has at least 4 bytes; 3 records need 18 bytes after the
    // header, 22 in all.
    if (dflt > s.size() || s.size() - 4 < 6 * count) return std::nullopt;
    ScriptTable t{s, s.subspan(4, 6 * count), std::nullopt};
    if (dflt != 0) t.default_lang_sys = s.subspan(dflt);
    return t;
  }
  return std::nullopt;
}

std::optional<LangSys> lang_sys(Bytes b) {
  if (b.size() < 6) return std::nullopt;
  std::uint16_t required = *read_u16_at(b, 2);
  std::size_t count = *read_u16_at(b, 4);
  if (b.size() - 6 < 2 * count) return std::nullopt;
  LangSys l{b.subspan(6, 2 * count), std::nullopt};
  // 0xFFFF is the format's mark for no required feature, so it must not be stored as an index.
  if (required != 0xFFFF) l.required_feature = required;
  return l;
}

std::optional<LangSys> lang_sys_tagged(const ScriptTable& s, Tag tag) {
  for (std::size_t i = 0; i < s.lang_sys_records.size() / 6; ++i) {
    const std::uint8_t* r = s.lang_sys_records.data() + 6 * i;
    if (Tag::from_u32(u32_unchecked(r)) != tag) continue;
    std::uint16_t off = u16_unchecked(r + 4);
    if (off > s.bytes.size()) return std::nullopt;
    return lang_sys(s.bytes.subspan(off));
  }
  return std::nullopt;
}

}  // namespace

std::optional<LangSys> ScriptList::select(const ListView& scripts, std::span<const Tag> tags,
                                          std::optional<Tag> language) {
  std::optional<ScriptTable> script;
  for (Tag t : tags) {
    if ((script = script_table(scripts, t))) break;
  }
  if (!script) {
    for (Tag t : {Tag("DFLT"), Tag("dflt"), Tag("latn")}) {
      if ((script = script_table(scripts, t))) break;
    }
  }
  if (!script) return std::nullopt;
  // The script is settled from here on: if none of its language systems can be read, the result is
  // empty and no other script is tried.
  if (language) {
    if (auto l = lang_sys_tagged(*script, *language)) return l;
  }
  if (auto l = lang_sys_tagged(*script, Tag("dflt"))) return l;
  if (script->default_lang_sys) return lang_sys(*script->default_lang_sys);
  return std::nullopt;
}

}  // namespace tovu_text::opentype::layout
