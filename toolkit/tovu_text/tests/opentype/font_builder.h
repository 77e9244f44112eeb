#pragma once

// Small synthetic fonts for the reader's tests: each table is written from a few values, so a
// test can break exactly one thing.

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tovu_text/tag.h"

namespace tovu_text::opentype::testing {

struct Be {
  std::vector<std::uint8_t> bytes;

  Be& u8(std::uint32_t v) {
    bytes.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  Be& u16(std::uint32_t v) { return u8(v >> 8).u8(v); }
  Be& i16(std::int32_t v) { return u16(static_cast<std::uint16_t>(v)); }
  Be& u24(std::uint32_t v) { return u8(v >> 16).u8(v >> 8).u8(v); }
  Be& u32(std::uint32_t v) { return u16(v >> 16).u16(v); }
  Be& tag(const char (&t)[5]) { return u8(t[0]).u8(t[1]).u8(t[2]).u8(t[3]); }
  Be& raw(const std::vector<std::uint8_t>& b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
  }
  Be& zeros(std::size_t n) {
    bytes.insert(bytes.end(), n, 0);
    return *this;
  }
  std::size_t size() const { return bytes.size(); }
  void put_u16(std::size_t at, std::uint32_t v) {
    bytes[at] = static_cast<std::uint8_t>(v >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(v);
  }
};

struct TableBytes {
  std::string tag;  // four characters
  std::vector<std::uint8_t> bytes;
};

// An sfnt file with the tables in the given order, each 4-byte aligned.
inline std::vector<std::uint8_t> sfnt(const std::vector<TableBytes>& tables,
                                      std::uint32_t version = 0x00010000) {
  Be out;
  out.u32(version).u16(tables.size()).u16(0).u16(0).u16(0);
  std::size_t offset = 12 + 16 * tables.size();
  std::vector<std::size_t> offsets;
  for (const TableBytes& t : tables) {
    offsets.push_back(offset);
    offset += (t.bytes.size() + 3) & ~std::size_t{3};
  }
  for (std::size_t i = 0; i < tables.size(); ++i) {
    for (char c : tables[i].tag) out.u8(static_cast<std::uint8_t>(c));
    out.u32(0).u32(offsets[i]).u32(tables[i].bytes.size());
  }
  for (const TableBytes& t : tables) {
    out.raw(t.bytes);
    out.zeros(((t.bytes.size() + 3) & ~std::size_t{3}) - t.bytes.size());
  }
  return out.bytes;
}

inline std::vector<std::uint8_t> head_table(std::uint16_t upem = 1000, std::int16_t loc_format = 0,
                                            std::uint16_t mac_style = 0) {
  Be b;
  b.u32(0x00010000).u32(0).u32(0).u32(0x5F0F3CF5).u16(0).u16(upem);
  b.zeros(16);                            // created, modified
  b.i16(-10).i16(-20).i16(900).i16(800);  // bounding box
  b.u16(mac_style).u16(8).i16(2).i16(loc_format).i16(0);
  return b.bytes;
}

inline std::vector<std::uint8_t> hhea_table(std::int16_t ascender, std::int16_t descender,
                                            std::int16_t line_gap, std::uint16_t metrics) {
  Be b;
  b.u32(0x00010000).i16(ascender).i16(descender).i16(line_gap).u16(1000);
  b.zeros(22);
  b.u16(metrics);
  return b.bytes;
}

inline std::vector<std::uint8_t> maxp_table(std::uint16_t glyphs) {
  Be b;
  b.u32(0x00005000).u16(glyphs);
  return b.bytes;
}

// Version, length, and the fields the reader keeps; the rest is zero.
struct Os2Values {
  std::uint16_t version = 4;
  std::size_t length = 96;
  std::uint16_t weight = 400;
  std::uint16_t fs_selection = 0;
  std::int16_t typo_ascender = 0, typo_descender = 0, typo_line_gap = 0;
  std::int16_t strikeout_size = 0, strikeout_position = 0;
  std::int16_t x_height = 0, cap_height = 0;
};

inline std::vector<std::uint8_t> os2_table(const Os2Values& v) {
  Be b;
  b.zeros(std::max<std::size_t>(v.length, 90));
  b.put_u16(0, v.version);
  b.put_u16(4, v.weight);
  b.put_u16(6, 5);
  b.put_u16(26, static_cast<std::uint16_t>(v.strikeout_size));
  b.put_u16(28, static_cast<std::uint16_t>(v.strikeout_position));
  b.put_u16(62, v.fs_selection);
  b.put_u16(68, static_cast<std::uint16_t>(v.typo_ascender));
  b.put_u16(70, static_cast<std::uint16_t>(v.typo_descender));
  b.put_u16(72, static_cast<std::uint16_t>(v.typo_line_gap));
  b.put_u16(86, static_cast<std::uint16_t>(v.x_height));
  b.put_u16(88, static_cast<std::uint16_t>(v.cap_height));
  b.bytes.resize(v.length);
  return b.bytes;
}

inline std::vector<std::uint8_t> post_table(std::int16_t position, std::int16_t thickness) {
  Be b;
  b.u32(0x00030000).u32(0).i16(position).i16(thickness).zeros(20);
  return b.bytes;
}

struct NameEntry {
  std::uint16_t platform, encoding, language, name_id;
  std::vector<std::uint8_t> bytes;
};

inline std::vector<std::uint8_t> utf16(const std::u16string& s) {
  Be b;
  for (char16_t c : s) b.u16(c);
  return b.bytes;
}

inline std::vector<std::uint8_t> name_table(const std::vector<NameEntry>& entries) {
  Be b;
  b.u16(0).u16(entries.size()).u16(6 + 12 * entries.size());
  std::size_t offset = 0;
  for (const NameEntry& e : entries) {
    b.u16(e.platform).u16(e.encoding).u16(e.language).u16(e.name_id);
    b.u16(e.bytes.size()).u16(offset);
    offset += e.bytes.size();
  }
  for (const NameEntry& e : entries) b.raw(e.bytes);
  return b.bytes;
}

// Format 4: one segment per mapped character, then the closing 0xFFFF segment.
inline std::vector<std::uint8_t> cmap_format4(const std::map<char32_t, std::uint16_t>& map) {
  std::vector<std::pair<char32_t, std::uint16_t>> segs(map.begin(), map.end());
  std::size_t n = segs.size() + 1;
  Be b;
  b.u16(4).u16(16 + 8 * n).u16(0).u16(2 * n).u16(0).u16(0).u16(0);
  for (auto& [c, g] : segs) b.u16(c);
  b.u16(0xFFFF).u16(0);
  for (auto& [c, g] : segs) b.u16(c);
  b.u16(0xFFFF);
  for (auto& [c, g] : segs) b.u16((g - c) & 0xFFFF);
  b.u16(1);
  for (std::size_t i = 0; i < n; ++i) b.u16(0);
  return b.bytes;
}

// Format 12: one group per mapped character.
inline std::vector<std::uint8_t> cmap_format12(const std::map<char32_t, std::uint16_t>& map) {
  Be b;
  b.u16(12).u16(0).u32(16 + 12 * map.size()).u32(0).u32(map.size());
  for (auto& [c, g] : map) b.u32(c).u32(c).u32(g);
  return b.bytes;
}

struct CmapEntry {
  std::uint16_t platform, encoding;
  std::vector<std::uint8_t> subtable;
};

inline std::vector<std::uint8_t> cmap_table(const std::vector<CmapEntry>& entries) {
  Be b;
  b.u16(0).u16(entries.size());
  std::size_t offset = 4 + 8 * entries.size();
  for (const CmapEntry& e : entries) {
    b.u16(e.platform).u16(e.encoding).u32(offset);
    offset += e.subtable.size();
  }
  for (const CmapEntry& e : entries) b.raw(e.subtable);
  return b.bytes;
}

struct KernPair {
  std::uint16_t left, right;
  std::int16_t value;
};

// Version 0 kern table of format 0 subtables: (coverage, pairs sorted by the caller).
inline std::vector<std::uint8_t> kern_table(
    const std::vector<std::pair<std::uint16_t, std::vector<KernPair>>>& subtables) {
  Be b;
  b.u16(0).u16(subtables.size());
  for (auto& [coverage, pairs] : subtables) {
    b.u16(0).u16(14 + 6 * pairs.size()).u16(coverage);
    b.u16(pairs.size()).u16(0).u16(0).u16(0);
    for (const KernPair& p : pairs) b.u16(p.left).u16(p.right).i16(p.value);
  }
  return b.bytes;
}

// A simple glyph from contours of (x, y, on-curve) points, written with full 16-bit deltas.
struct Point {
  std::int16_t x, y;
  bool on;
};

inline std::vector<std::uint8_t> simple_glyph(const std::vector<std::vector<Point>>& contours) {
  Be b;
  b.i16(static_cast<std::int16_t>(contours.size())).zeros(8);
  std::size_t end = 0;
  for (const auto& c : contours) {
    end += c.size();
    b.u16(end - 1);
  }
  b.u16(0);  // no instructions
  for (const auto& c : contours) {
    for (const Point& p : c) b.u8(p.on ? 1 : 0);
  }
  std::int16_t prev = 0;
  for (const auto& c : contours) {
    for (const Point& p : c) {
      b.i16(p.x - prev);
      prev = p.x;
    }
  }
  prev = 0;
  for (const auto& c : contours) {
    for (const Point& p : c) {
      b.i16(p.y - prev);
      prev = p.y;
    }
  }
  return b.bytes;
}

// A glyph font: glyph i of `glyphs` (raw glyf data) is mapped from no character; the cmap maps
// 'A' to glyph 1 when there is one.
struct FontSpec {
  std::vector<std::vector<std::uint8_t>> glyphs = {{}, {}};
  std::optional<std::vector<std::uint8_t>> os2;
  std::optional<std::vector<std::uint8_t>> post;
  std::optional<std::vector<std::uint8_t>> kern;
  std::optional<std::vector<std::uint8_t>> cmap;
  std::optional<std::vector<std::uint8_t>> name;
  std::vector<TableBytes> extra;  // appended after the others
  std::vector<std::string> drop;  // tags of required tables to leave out
  std::uint16_t units_per_em = 1000;
  std::int16_t ascender = 800, descender = -200, line_gap = 0;
  std::uint32_t version = 0x00010000;
  bool sort_tables = false;  // by tag, as readers that search the directory expect

  std::vector<std::uint8_t> build() const {
    Be glyf;
    Be loca;
    loca.u16(0);
    for (const auto& g : glyphs) {
      glyf.raw(g);
      if (glyf.size() % 2) glyf.u8(0);
      loca.u16(glyf.size() / 2);
    }
    Be hmtx;
    for (std::size_t i = 0; i < glyphs.size(); ++i) hmtx.u16(500 + i).i16(0);
    std::vector<TableBytes> tables = {
        {"cmap", cmap.value_or(cmap_table({{3, 1, cmap_format4({{U'A', 1}})}}))},
        {"glyf", glyf.bytes},
        {"head", head_table(units_per_em)},
        {"hhea", hhea_table(ascender, descender, line_gap, glyphs.size())},
        {"hmtx", hmtx.bytes},
        {"loca", loca.bytes},
        {"maxp", maxp_table(glyphs.size())},
        {"name", name.value_or(name_table({{3, 1, 1033, 1, utf16(u"Test")}}))},
    };
    if (os2) tables.push_back({"OS/2", *os2});
    if (post) tables.push_back({"post", *post});
    if (kern) tables.push_back({"kern", *kern});
    tables.insert(tables.end(), extra.begin(), extra.end());
    std::erase_if(tables, [&](const TableBytes& t) {
      return std::find(drop.begin(), drop.end(), t.tag) != drop.end();
    });
    if (sort_tables) {
      std::sort(tables.begin(), tables.end(),
                [](const TableBytes& a, const TableBytes& b) { return a.tag < b.tag; });
    }
    return sfnt(tables, version);
  }
};

// [SECTION] Layout tables: GSUB, GPOS and GDEF from their parts.

// A structure whose 16- or 32-bit offsets point at children appended after it, in order.
struct Offsets {
  Be b;
  std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>> children16, children32;

  Offsets& off16(std::vector<std::uint8_t> child) {
    children16.push_back({b.size(), std::move(child)});
    b.u16(0);
    return *this;
  }
  Offsets& off32(std::vector<std::uint8_t> child) {
    children32.push_back({b.size(), std::move(child)});
    b.u32(0);
    return *this;
  }
  std::vector<std::uint8_t> finish() {
    for (auto& [at, child] : children16) {
      b.put_u16(at, b.size());
      b.raw(child);
    }
    for (auto& [at, child] : children32) {
      std::size_t o = b.size();
      b.put_u16(at, o >> 16);
      b.put_u16(at + 2, o & 0xFFFF);
      b.raw(child);
    }
    return b.bytes;
  }
};

inline std::vector<std::uint8_t> coverage1(const std::vector<std::uint16_t>& glyphs) {
  Be b;
  b.u16(1).u16(glyphs.size());
  for (auto g : glyphs) b.u16(g);
  return b.bytes;
}

struct GlyphRange {
  std::uint16_t first, last, value;  // value: start coverage index or class
};

inline std::vector<std::uint8_t> coverage2(const std::vector<GlyphRange>& ranges) {
  Be b;
  b.u16(2).u16(ranges.size());
  for (auto r : ranges) b.u16(r.first).u16(r.last).u16(r.value);
  return b.bytes;
}

inline std::vector<std::uint8_t> class_def1(std::uint16_t start,
                                            const std::vector<std::uint16_t>& classes) {
  Be b;
  b.u16(1).u16(start).u16(classes.size());
  for (auto c : classes) b.u16(c);
  return b.bytes;
}

inline std::vector<std::uint8_t> class_def2(const std::vector<GlyphRange>& ranges) {
  Be b;
  b.u16(2).u16(ranges.size());
  for (auto r : ranges) b.u16(r.first).u16(r.last).u16(r.value);
  return b.bytes;
}

struct LookupSpec {
  std::uint16_t type;
  std::uint16_t flag = 0;
  std::vector<std::vector<std::uint8_t>> subtables = {};
  std::uint16_t mark_filtering_set = 0;
};

struct FeatureSpec {
  std::string tag;
  std::vector<std::uint16_t> lookups;
};

struct LangSysSpec {
  std::string tag;  // empty: the script's default language system
  std::vector<std::uint16_t> features = {};
  std::uint16_t required = 0xFFFF;
};

struct ScriptSpec {
  std::string tag = "DFLT";
  std::vector<LangSysSpec> lang_systems = {};  // none: a default one listing every feature
};

inline std::vector<std::uint8_t> lang_sys(const LangSysSpec& l) {
  Be b;
  b.u16(0).u16(l.required).u16(l.features.size());
  for (auto f : l.features) b.u16(f);
  return b.bytes;
}

inline std::vector<std::uint8_t> layout_table(const std::vector<ScriptSpec>& scripts,
                                              const std::vector<FeatureSpec>& features,
                                              const std::vector<LookupSpec>& lookups) {
  Offsets script_list;
  script_list.b.u16(scripts.size());
  for (const ScriptSpec& s : scripts) {
    std::vector<LangSysSpec> systems = s.lang_systems;
    if (systems.empty()) {
      LangSysSpec all;
      for (std::size_t i = 0; i < features.size(); ++i) all.features.push_back(i);
      systems.push_back(all);
    }
    Offsets st;
    const LangSysSpec* dflt = nullptr;
    std::vector<const LangSysSpec*> tagged;
    for (const auto& l : systems) (l.tag.empty() ? dflt : tagged.emplace_back()) = &l;
    if (dflt) {
      st.off16(lang_sys(*dflt));
    } else {
      st.b.u16(0);
    }
    st.b.u16(tagged.size());
    for (const LangSysSpec* l : tagged) {
      for (char c : l->tag) st.b.u8(c);
      st.off16(lang_sys(*l));
    }
    for (char c : s.tag) script_list.b.u8(c);
    script_list.off16(st.finish());
  }
  Offsets feature_list;
  feature_list.b.u16(features.size());
  for (const FeatureSpec& f : features) {
    Be ft;
    ft.u16(0).u16(f.lookups.size());
    for (auto l : f.lookups) ft.u16(l);
    for (char c : f.tag) feature_list.b.u8(c);
    feature_list.off16(ft.bytes);
  }
  Offsets lookup_list;
  lookup_list.b.u16(lookups.size());
  for (const LookupSpec& l : lookups) {
    Offsets lt;
    lt.b.u16(l.type).u16(l.flag).u16(l.subtables.size());
    for (std::size_t i = 0; i < l.subtables.size(); ++i) lt.off16(l.subtables[i]);
    if (l.flag & 0x0010) {
      // The filtering set word sits between the offsets and the subtables.
      lt.b.u16(l.mark_filtering_set);
    }
    lookup_list.off16(lt.finish());
  }
  Offsets header;
  header.b.u16(1).u16(0);
  header.off16(script_list.finish()).off16(feature_list.finish()).off16(lookup_list.finish());
  return header.finish();
}

// GDEF version 1.0, or 1.2 with mark glyph sets (coverages) when any are given.
inline std::vector<std::uint8_t> gdef_table(
    const std::optional<std::vector<std::uint8_t>>& glyph_classes,
    const std::optional<std::vector<std::uint8_t>>& mark_attach_classes = std::nullopt,
    const std::vector<std::vector<std::uint8_t>>& mark_glyph_sets = {}) {
  Offsets g;
  g.b.u16(1).u16(mark_glyph_sets.empty() ? 0 : 2);
  if (glyph_classes) {
    g.off16(*glyph_classes);
  } else {
    g.b.u16(0);
  }
  g.b.u16(0).u16(0);
  if (mark_attach_classes) {
    g.off16(*mark_attach_classes);
  } else {
    g.b.u16(0);
  }
  if (!mark_glyph_sets.empty()) {
    Offsets sets;
    sets.b.u16(1).u16(mark_glyph_sets.size());
    for (const auto& cov : mark_glyph_sets) sets.off32(cov);
    g.off16(sets.finish());
  }
  return g.finish();
}

// A font whose cmap maps the given characters; every glyph advances 500 + its id.
inline std::vector<std::uint8_t> layout_font(std::uint16_t glyph_count,
                                             const std::map<char32_t, std::uint16_t>& cmap,
                                             const std::vector<TableBytes>& layout_tables,
                                             std::uint16_t units_per_em = 1000,
                                             std::optional<std::vector<std::uint8_t>> kern = {}) {
  FontSpec spec;
  spec.glyphs.assign(glyph_count, {});
  spec.cmap = cmap_table({{3, 1, cmap_format4(cmap)}});
  spec.extra = layout_tables;
  spec.units_per_em = units_per_em;
  spec.kern = std::move(kern);
  spec.sort_tables = true;
  return spec.build();
}

}  // namespace tovu_text::opentype::testing
