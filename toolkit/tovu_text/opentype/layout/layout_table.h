#pragma once

// The header of GSUB and GPOS: the script, feature and lookup lists, as views over the table.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "tovu_text/opentype/reader.h"
#include "tovu_text/tag.h"

namespace tovu_text::opentype::layout {

enum class GlyphTableKind : std::uint8_t { Gsub, Gpos };

// A list: its bytes (from its offset to the end of the table) and its record array.
struct ListView {
  Bytes bytes;
  Bytes records;
  std::size_t record_size = 0;

  std::size_t count() const { return record_size ? records.size() / record_size : 0; }
};

struct Lookup {
  Bytes bytes;  // from the lookup table to the end of the lookup list
  Bytes subtable_offsets;
  std::uint16_t lookup_type = 0;
  std::optional<std::uint16_t> mark_filtering_set;
  std::uint16_t lookup_flag = 0;

  std::size_t subtable_count() const { return subtable_offsets.size() / 2; }
  // The subtable bytes of entry i; none when its offset is not inside the lookup.
  std::optional<Bytes> subtable(std::size_t i) const {
    std::uint16_t off = u16_unchecked(subtable_offsets.data() + 2 * i);
    if (off >= bytes.size()) return std::nullopt;
    return bytes.subspan(off);
  }
};

struct LookupList {
  ListView list;
  std::optional<Lookup> lookup(std::uint16_t index) const;
};

// A feature table's lookup indices (u16 each).
struct FeatureTable {
  Bytes lookup_indices;
  std::size_t count() const { return lookup_indices.size() / 2; }
  std::uint16_t operator[](std::size_t i) const {
    return u16_unchecked(lookup_indices.data() + 2 * i);
  }
};

struct FeatureRecord {
  Tag tag;
  FeatureTable table;
};

struct LayoutTable {
  Bytes bytes;
  ListView script_list;
  ListView feature_list;
  LookupList lookup_list;

  static std::optional<LayoutTable> parse(Bytes b);
  // The feature record at an index, when it exists and its feature table is valid.
  std::optional<FeatureRecord> feature(std::uint16_t index) const;
};

// A subtable with its lookup type, extensions followed.
struct ResolvedSubtable {
  std::uint16_t type;
  Bytes bytes;
};

// An extension subtable (`extension_type`: 7 in GSUB, 9 in GPOS) points at the real one; an
// extension of an extension, or one pointing outside its bytes, is skipped (none).
std::optional<ResolvedSubtable> resolve_extension(std::uint16_t type, Bytes s,
                                                  std::uint16_t extension_type);

}  // namespace tovu_text::opentype::layout
